// MOVEP: the alternate bytes in order (most significant at EA) in both directions and
// both sizes, the lanes of even and odd addresses (no address error), a negative
// displacement from the active stack pointer, sr untouched, and the register written
// or read at the steps the splits show.
#include "unary_fixture.h"

using namespace m68k_unary_test;

namespace {

class MovepTest : public unary_fixture {};

// MOVEP with Dx and Ay: bits 7-6 the operation (0 load word, 1 load long, 2 store
// word, 3 store long).
constexpr uint16_t movep(int dx, int op, int ay) { return uint16_t(0x0108 | dx << 9 | op << 6 | ay); }

TEST_F(MovepTest, LoadsGatherAlternateBytes) {
    for (uint32_t base : {0x3000u, 0x3001u}) {
        SCOPED_TRACE(base);
        const uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
        // Word: the low word of D0 from EA and EA + 2, the high word kept.
        place({movep(0, 0, 0), 0x0000, 0x4E71}, 0x271F);
        cpu().regs[0] = 0xAAAA5555;
        cpu().regs[8] = base;
        for (uint32_t i = 0; i < 4; i++) {
            b.poke(base + 2 * i, bytes[i]);
            b.poke((base ^ 1) + 2 * i, 0xEE);  // the other lane
        }
        EXPECT_EQ(run().cycles, 16);
        EXPECT_EQ(cpu().regs[0], 0xAAAA1234u);
        EXPECT_EQ(cpu().sr, 0x271F);
        // Long: all of D1 from four bytes.
        place({movep(1, 1, 0), 0x0000, 0x4E71}, 0x2700);
        cpu().regs[8] = base;
        for (uint32_t i = 0; i < 4; i++) b.poke(base + 2 * i, bytes[i]);
        EXPECT_EQ(run().cycles, 24);
        EXPECT_EQ(cpu().regs[1], 0x12345678u);
        EXPECT_EQ(cpu().sr, 0x2700);
        ASSERT_EQ(b.log.size(), 6u);
        for (uint32_t i = 0; i < 4; i++) {
            const auto& a = b.log[1 + i];
            EXPECT_FALSE(a.write);
            EXPECT_EQ(a.status, 0x11);
            EXPECT_EQ(a.lanes, (base & 1) ? 0x00FF : 0xFF00);
            EXPECT_EQ(access_byte_address(a), base + 2 * i);
        }
    }
}

TEST_F(MovepTest, StoresScatterAlternateBytes) {
    for (uint16_t disp : {uint16_t(0x0002), uint16_t(0x0003)}) {
        SCOPED_TRACE(disp);
        place({movep(0, 3, 1), disp, 0x4E71}, 0x2704);
        cpu().regs[0] = 0x12345678;
        cpu().regs[9] = 0x3000;
        for (uint32_t a = 0x3000; a < 0x3010; a++) b.poke(a, 0xEE);
        EXPECT_EQ(run().cycles, 24);
        ASSERT_EQ(b.log.size(), 6u);
        const uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
        const uint32_t ea = 0x3000 + disp;
        for (uint32_t i = 0; i < 4; i++) {
            const auto& w = b.log[1 + i];
            EXPECT_TRUE(w.write);
            EXPECT_EQ(w.status, 0x01);
            EXPECT_EQ(access_byte_address(w), ea + 2 * i);
            EXPECT_EQ(w.data, uint16_t(bytes[i] * 0x0101));
            EXPECT_EQ(w.lanes, (ea & 1) ? 0x00FF : 0xFF00);
            EXPECT_EQ(b.peek(ea + 2 * i), bytes[i]);
            EXPECT_EQ(b.peek(ea + 2 * i + 1), 0xEE);
        }
        EXPECT_EQ(cpu().sr, 0x2704);
        EXPECT_EQ(cpu().regs[9], 0x3000u);
        // Word: the low word's two bytes only.
        place({movep(2, 2, 1), disp, 0x4E71});
        cpu().regs[2] = 0xFFFFABCD;
        cpu().regs[9] = 0x3000;
        EXPECT_EQ(run().cycles, 16);
        EXPECT_EQ(b.peek(ea), 0xAB);
        EXPECT_EQ(b.peek(ea + 2), 0xCD);
        EXPECT_EQ(b.peek(ea + 4), 0x00);
    }
}

// A negative displacement from A7, the active stack pointer.
TEST_F(MovepTest, StackPointerAndNegativeDisplacement) {
    for (uint16_t sr : {uint16_t(0x2700), uint16_t(0x0700)}) {
        SCOPED_TRACE(sr);
        place({movep(3, 3, 7), 0xFFFE, 0x4E71}, sr);
        cpu().regs[3] = 0x01020304;
        run();
        const uint32_t ea = ((sr & 0x2000) ? 0x5000u : 0x4000u) - 2;
        for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(b.peek(ea + 2 * i), i + 1);
        EXPECT_EQ(cpu().regs[15], 0x4000u);
        EXPECT_EQ(cpu().regs[16], 0x5000u);
    }
}

// A long load writes the register's high word behind its second byte and the low word
// behind its last; a split at a byte leaves that byte in bus_value, merged on resumption.
TEST_F(MovepTest, LoadWritesTheRegisterInHalves) {
    place({movep(4, 1, 0), 0x0000, 0x4E71});
    cpu().regs[4] = 0xAAAABBBB;
    cpu().regs[8] = 0x3000;
    for (uint32_t i = 0; i < 4; i++) b.poke(0x3000 + 2 * i, uint8_t(0x11 * (i + 1)));
    EXPECT_EQ(call(12), 0);  // P Rb Rb
    EXPECT_EQ(cpu().substate, 6);
    EXPECT_EQ(cpu().regs[4], 0xAAAABBBBu);
    EXPECT_EQ(cpu().data_in >> 8, 0x11) << "the second byte is merged after the split";
    EXPECT_EQ(call(4), 0);  // the third byte
    EXPECT_EQ(cpu().substate, 8);
    EXPECT_EQ(cpu().regs[4], 0x1122BBBBu);
    EXPECT_EQ(call(4), 0);  // the last byte: the low word is written behind it
    EXPECT_EQ(cpu().substate, 10);
    EXPECT_EQ(cpu().regs[4], 0x1122BBBBu);
    EXPECT_EQ(call(100), 96);
    EXPECT_EQ(cpu().regs[4], 0x11223344u);
    EXPECT_EQ(cpu().substate, 0);
    EXPECT_EQ(cpu().pc, 0x1006u);
}

// A store takes each byte from the register as its write is set up: a register changed
// while the state waits at a split shows in the bytes written after it.
TEST_F(MovepTest, StoreTakesEachByteAtItsWrite) {
    place({movep(5, 3, 0), 0x0000, 0x4E71});
    cpu().regs[5] = 0x11223344;
    cpu().regs[8] = 0x3000;
    EXPECT_EQ(call(8), 0);  // P Wb
    EXPECT_EQ(b.peek(0x3000), 0x11);
    cpu().regs[5] = 0x55667788;
    call(100);
    EXPECT_EQ(b.peek(0x3002), 0x66);
    EXPECT_EQ(b.peek(0x3004), 0x77);
    EXPECT_EQ(b.peek(0x3006), 0x88);
}

}  // namespace

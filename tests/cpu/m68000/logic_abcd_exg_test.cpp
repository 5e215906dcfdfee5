// ABCD over every pair of valid decimal bytes and the flag rules over invalid digits,
// in the register and the memory form (Z only ever cleared, the -(A7) steps, the
// order of its accesses), and EXG in its three forms.
#include "logic_fixture.h"

using namespace m68k_logic_test;

namespace {

uint8_t to_bcd(int v) { return uint8_t((v / 10) << 4 | (v % 10)); }

class Abcd : public logic_fixture {
protected:
    // ABCD D1,D0 (the register form) with D0 = d, D1 = s; returns the ccr after it.
    uint16_t add_registers(uint8_t d, uint8_t s, uint16_t ccr_in) {
        place({0xC101}, uint16_t(0x2700 | ccr_in));
        cpu().regs[0] = 0x12345600u | d;
        cpu().regs[1] = 0xABCDEF00u | s;
        boundary();
        call(100);
        return uint16_t(cpu().sr & 0x1F);
    }
};

// Every pair of two-digit decimal numbers with X clear and set: the decimal sum and
// carry; Z cleared by a non-zero result and kept otherwise; bits 8-31 of Dx kept.
TEST_F(Abcd, EveryPairOfDecimalBytes) {
    int failed = 0;
    for (int x = 0; x < 2; x++)
        for (int a = 0; a < 100; a++)
            for (int s = 0; s < 100; s++) {
                const int sum = a + s + x;
                const uint16_t ccr = add_registers(to_bcd(a), to_bcd(s), uint16_t(x ? 0x14 : 0x04));
                const uint8_t want = to_bcd(sum % 100);
                const bool carry = sum >= 100;
                const bool ok = cpu().regs[0] == (0x12345600u | want) && (ccr & 0x11) == (carry ? 0x11 : 0) &&
                                (ccr & 0x04) == (want == 0 ? 0x04 : 0) && cpu().regs[1] == (0xABCDEF00u | to_bcd(s));
                if (!ok && ++failed <= 10)
                    ADD_FAILURE() << a << " + " << s << " + X " << x << ": D0 " << std::hex << cpu().regs[0] << " ccr "
                                  << ccr;
            }
    EXPECT_EQ(failed, 0);
}

// The flags of the rule over boundary and invalid digits: N from bit 7 of the
// corrected sum, V when that bit was clear before the correction, the digits above 9
// corrected by the same tests as any other.
TEST_F(Abcd, FlagsOverInvalidDigits) {
    struct {
        uint8_t d, s;
        uint16_t ccr_in;
        uint8_t result;
        uint16_t ccr_out;
        uint16_t alu_result;
    } cases[] = {
        {0x45, 0x45, 0x04, 0x90, 0x08, 0x090}, {0x99, 0x01, 0x04, 0x00, 0x15, 0x100}, {0x99, 0x01, 0x00, 0x00, 0x11, 0x100},
        {0x99, 0x00, 0x14, 0x00, 0x15, 0x100}, {0x79, 0x01, 0x00, 0x80, 0x0A, 0x080}, {0x3D, 0x3D, 0x04, 0x80, 0x0A, 0x080},
        {0xFF, 0xFF, 0x10, 0x65, 0x11, 0x265}, {0x00, 0x00, 0x04, 0x00, 0x04, 0x000}, {0x00, 0x00, 0x0B, 0x00, 0x00, 0x000},
        {0x99, 0x99, 0x10, 0x99, 0x1B, 0x199}, {0x38, 0x45, 0x00, 0x83, 0x0A, 0x083}, {0x00, 0x00, 0x14, 0x01, 0x00, 0x001},
        {0x0A, 0x00, 0x00, 0x10, 0x00, 0x010}, {0x0F, 0x0F, 0x00, 0x24, 0x00, 0x024}, {0xA0, 0x00, 0x04, 0x00, 0x15, 0x100},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(add_registers(k.d, k.s, k.ccr_in), k.ccr_out) << std::hex << int(k.d) << " + " << int(k.s);
        EXPECT_EQ(cpu().regs[0] & 0xFF, k.result) << std::hex << int(k.d) << " + " << int(k.s);
        EXPECT_EQ(cpu().alu_result, k.alu_result) << std::hex << int(k.d) << " + " << int(k.s);
    }
}

// -(A7),-(A7): both steps are 2, the source at A7 - 2, the destination at A7 - 4, and
// the write is the last access, after the prefetch; -(A3),-(A3) steps by 1 each.
TEST_F(Abcd, MemoryFormSteps) {
    place({0xCF0F});  // ABCD -(A7),-(A7)
    b.poke(0x4FFE, 0x25);
    b.poke(0x4FFC, 0x17);
    boundary();
    EXPECT_EQ(run().cycles, 18);
    EXPECT_EQ(cpu().regs[16], 0x4FFCu);
    EXPECT_EQ(b.peek(0x4FFC), 0x42);
    ASSERT_EQ(b.log.size(), 4u);
    EXPECT_EQ(b.log[0].address, 0x4FFEu);
    EXPECT_EQ(b.log[1].address, 0x4FFCu);
    EXPECT_EQ(b.log[2].status, 0x12);
    EXPECT_TRUE(b.log[3].write);

    place({0xC70B});  // ABCD -(A3),-(A3)
    cpu().regs[11] = 0x2002;
    b.poke(0x2001, 0x01);
    b.poke(0x2000, 0x09);
    boundary();
    run();
    EXPECT_EQ(cpu().regs[11], 0x2000u);
    EXPECT_EQ(b.peek(0x2000), 0x10);
    EXPECT_EQ(b.peek(0x2001), 0x01);
    // The odd source read and the even destination read and write take their lanes.
    EXPECT_EQ(b.log[0].lanes, 0x00FF);
    EXPECT_EQ(b.log[1].lanes, 0xFF00);
    EXPECT_EQ(b.log[3].lanes, 0xFF00);
    EXPECT_EQ(b.log[3].data, 0x1010);
}

// A chain over a multi-byte number keeps Z only when every byte is zero.
TEST_F(Abcd, ZeroFlagOverAChain) {
    place({0xC109, 0xC109});  // ABCD -(A1),-(A0) twice
    cpu().regs[8] = 0x2002;
    cpu().regs[9] = 0x3002;
    b.poke(0x2000, 0x00);
    b.poke(0x2001, 0x00);
    b.poke(0x3000, 0x00);
    b.poke(0x3001, 0x00);
    cpu().sr = 0x2704;  // Z set, X clear, as a chain starts
    boundary();
    run();
    b.boundary_at(code + 2);
    run();
    EXPECT_EQ(cpu().sr & 0x04, 0x04);
    place({0xC109, 0xC109}, 0x2704);
    cpu().regs[8] = 0x2002;
    cpu().regs[9] = 0x3002;
    b.poke(0x2001, 0x01);  // the low byte is not zero
    b.poke(0x3001, 0x99);
    boundary();
    run();
    b.boundary_at(code + 2);
    run();
    EXPECT_EQ(b.peek(0x2001), 0x00);
    EXPECT_EQ(b.peek(0x2000), 0x01);  // the carry went on
    EXPECT_EQ(cpu().sr & 0x04, 0x00);
}

// Stopped at its prefetch, ABCD Dy,Dx shows the new flags while Dx still holds its
// old byte.
TEST_F(Abcd, RegisterFormSplitAtThePrefetch) {
    place({0xC101}, 0x2704);
    cpu().regs[0] = 0x99;
    cpu().regs[1] = 0x01;
    boundary();
    EXPECT_EQ(call(4), 0);
    EXPECT_EQ(cpu().sr & 0x1F, 0x15);
    EXPECT_EQ(cpu().regs[0], 0x99u);
    EXPECT_EQ(call(10), 8);
    EXPECT_EQ(cpu().regs[0], 0u);
}

class Exg : public logic_fixture {};

TEST_F(Exg, ThreeForms) {
    struct {
        const char* what;
        uint16_t opcode;
        int rx, ry;  // entries of regs
    } forms[] = {
        {"EXG D1,D2", 0xC342, 1, 2}, {"EXG A1,A2", 0xC34A, 9, 10}, {"EXG D1,A2", 0xC38A, 1, 10},
        {"EXG D3,A3", 0xC78B, 3, 11}, {"EXG A7,A2 (supervisor)", 0xCF4A, 16, 10},
    };
    for (const auto& f : forms) {
        place({f.opcode}, 0x271F);
        for (int i = 0; i < 15; i++) cpu().regs[i] = 0x11111111u * uint32_t(i);
        cpu().alu_flags = 0x0A;
        boundary();
        const uint32_t x = cpu().regs[f.rx], y = cpu().regs[f.ry];
        EXPECT_EQ(run().cycles, 6) << f.what;
        EXPECT_EQ(cpu().regs[f.rx], y) << f.what;
        EXPECT_EQ(cpu().regs[f.ry], x) << f.what;
        EXPECT_EQ(cpu().regs[15], 0x4000u) << f.what << ": the user stack pointer stays";
        EXPECT_EQ(cpu().sr, 0x271F) << f.what;
        EXPECT_EQ(cpu().alu_flags, 0x0A) << f.what;
    }
    // The same register twice changes nothing.
    for (uint16_t opcode : {0xC743, 0xC74B}) {  // EXG D3,D3; EXG A3,A3
        place({opcode});
        cpu().regs[3] = 0x33;
        cpu().regs[11] = 0x3333;
        boundary();
        run();
        EXPECT_EQ(cpu().regs[3], 0x33u);
        EXPECT_EQ(cpu().regs[11], 0x3333u);
    }
    // In user mode A7 is the user stack pointer.
    place({0xCF4A}, 0x0000);
    cpu().regs[10] = 0xAAAA;
    boundary();
    run();
    EXPECT_EQ(cpu().regs[15], 0xAAAAu);
    EXPECT_EQ(cpu().regs[10], 0x4000u);
    EXPECT_EQ(cpu().regs[16], 0x5000u);
}

// Stopped at the prefetch the registers are exchanged already.
TEST_F(Exg, SplitAtThePrefetch) {
    place({0xC342});
    cpu().regs[1] = 1;
    cpu().regs[2] = 2;
    boundary();
    EXPECT_EQ(call(4), 0);
    EXPECT_EQ(cpu().regs[1], 2u);
    EXPECT_EQ(cpu().regs[2], 1u);
    EXPECT_EQ(call(10), 8);
    EXPECT_EQ(cpu().substate, 0);
}

}  // namespace

// SBCD over all 65,536 byte pairs with X clear and set (and Z clear and set coming
// in), in the register form and the -(Ay),-(Ax) form, against a model written here:
// decimal arithmetic for valid digits, and for every pair the digit corrections on
// signed integers. Then the stack-pointer steps, one register named twice, the lanes
// of odd and even bytes, and splits with save and load.
#include <cstdint>

#include "arith_fixture.h"

using namespace m68k_arith_test;

namespace {

struct bcd_model {
    uint8_t result;
    uint16_t wide;  // the corrected difference as 16 bits
    bool borrow, negative, overflow;
};

// The digit corrections of the rules on signed integers: 6 when the low digit
// borrowed, 0x60 when the byte did, both decided on the uncorrected difference.
bcd_model sbcd_model(int d, int s, int x) {
    const int low = (d & 15) - (s & 15) - x;
    const int diff = d - s - x;
    const int res = diff - (low < 0 ? 6 : 0) - (diff < 0 ? 0x60 : 0);
    bcd_model m;
    m.result = uint8_t(res & 0xFF);
    m.wide = uint16_t(res & 0xFFFF);
    m.borrow = res < 0;
    m.negative = m.result & 0x80;
    m.overflow = (diff & 0x80) && !(m.result & 0x80);
    return m;
}

bool valid_bcd(int v) { return (v & 15) <= 9 && (v >> 4) <= 9; }
int decimal(int v) { return 10 * (v >> 4) + (v & 15); }
int packed(int n) { return ((n / 10) << 4) | (n % 10); }

uint16_t model_ccr(const bcd_model& m, bool z_in) {
    return uint16_t((m.borrow ? 0x11 : 0) | (m.negative ? 0x08 : 0) | (z_in && m.result == 0 ? 0x04 : 0) |
                    (m.overflow ? 0x02 : 0));
}

class Sbcd : public arith_fixture {};

TEST_F(Sbcd, ModelAgreesWithDecimalArithmeticOnValidDigits) {
    int checked = 0;
    for (int d = 0; d < 256; d++)
        for (int s = 0; s < 256; s++)
            for (int x = 0; x < 2; x++) {
                if (!valid_bcd(d) || !valid_bcd(s)) continue;
                int n = decimal(d) - decimal(s) - x;
                const bool borrow = n < 0;
                if (borrow) n += 100;
                const bcd_model m = sbcd_model(d, s, x);
                ASSERT_EQ(m.result, packed(n)) << d << " - " << s << " - " << x;
                ASSERT_EQ(m.borrow, borrow);
                checked++;
            }
    EXPECT_EQ(checked, 100 * 100 * 2);
    // The invalid-digit example of the rules: 0x12 - 0x0F = 0xFD with a borrow and N.
    const bcd_model m = sbcd_model(0x12, 0x0F, 0);
    EXPECT_EQ(m.result, 0xFD);
    EXPECT_TRUE(m.borrow && m.negative);
    EXPECT_EQ(sbcd_model(0x00, 0x01, 0).wide, 0xFF99);
}

// SBCD D5,D3 over every pair, X and Z in both states.
TEST_F(Sbcd, RegisterFormOverAllPairs) {
    place({0x8705, 0x4E71});  // SBCD D5,D3
    int failures = 0, runs = 0;
    for (int flags = 0; flags < 4; flags++) {
        const int x = flags & 1;
        const bool z = flags & 2;
        const uint16_t sr = uint16_t(0x2700 | (x ? 0x10 : 0) | (z ? 0x04 : 0) | 0x0B);
        for (int d = 0; d < 256 && failures < 20; d++)
            for (int s = 0; s < 256; s++) {
                m68000_device& c = cpu();
                c.regs[3] = 0xA5A5A500u | uint32_t(d);
                c.regs[5] = 0x5A5A5A00u | uint32_t(s);
                c.sr = sr;
                boundary();
                b.log.clear();
                const int32_t left = call(100);
                runs++;
                const bcd_model m = sbcd_model(d, s, x);
                const uint16_t want_sr = uint16_t(0x2700 | model_ccr(m, z));
                if (c.regs[3] != (0xA5A5A500u | m.result) || c.regs[5] != (0x5A5A5A00u | uint32_t(s)) || c.sr != want_sr ||
                    c.alu_result != m.wide || 100 - left != 6) {
                    ADD_FAILURE() << std::hex << d << " - " << s << " x " << x << " z " << z << ": d3 " << c.regs[3]
                                  << " sr " << c.sr << " want " << want_sr << " alu_result " << c.alu_result;
                    failures++;
                }
            }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(runs, 4 * 65536);
}

// SBCD -(A0),-(A1) over every pair, X in both states, at odd and even addresses.
TEST_F(Sbcd, MemoryFormOverAllPairs) {
    place({0x8308, 0x4E71});  // SBCD -(A0),-(A1)
    int failures = 0, runs = 0;
    for (int x = 0; x < 2; x++)
        for (int d = 0; d < 256 && failures < 20; d++)
            for (int s = 0; s < 256; s++) {
                m68000_device& c = cpu();
                const uint32_t src = 0x3000 + uint32_t(s & 1), dst = 0x3100 + uint32_t(d & 1);
                b.poke(src - 1, uint8_t(s));
                b.poke(dst - 1, uint8_t(d));
                b.poke((dst - 1) ^ 1, 0x77);  // the other byte of the destination word
                c.regs[8] = src;
                c.regs[9] = dst;
                c.sr = uint16_t(0x2704 | (x ? 0x10 : 0));
                boundary();
                b.log.clear();
                const int32_t left = call(100);
                runs++;
                const bcd_model m = sbcd_model(d, s, x);
                const bool lanes_ok = b.log.size() == 4 && b.log[3].write &&
                                      b.log[3].lanes == (((dst - 1) & 1) ? 0x00FF : 0xFF00) &&
                                      b.log[3].data == uint16_t(m.result * 0x0101);
                if (b.peek(dst - 1) != m.result || b.peek((dst - 1) ^ 1) != 0x77 || b.peek(src - 1) != s ||
                    c.regs[8] != src - 1 || c.regs[9] != dst - 1 || c.sr != uint16_t(0x2700 | model_ccr(m, true)) ||
                    100 - left != 18 || !lanes_ok) {
                    ADD_FAILURE() << std::hex << d << " - " << s << " x " << x << ": " << unsigned(b.peek(dst - 1))
                                  << " sr " << c.sr;
                    failures++;
                }
            }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(runs, 2 * 65536);
}

// A7 steps by 2 on the stack pointer that S selects; a register named twice is
// lowered twice, the destination below the source.
TEST_F(Sbcd, PredecrementStepsAndOneRegisterNamedTwice) {
    place({0x8F0F, 0x4E71});  // SBCD -(A7),-(A7)
    b.poke(0x4FFE, 0x17);
    b.poke(0x4FFC, 0x42);
    cpu().sr = 0x2710;
    boundary();
    run();
    EXPECT_EQ(cpu().regs[16], 0x4FFCu);
    EXPECT_EQ(cpu().regs[15], 0x4000u);
    EXPECT_EQ(b.peek(0x4FFC), 0x24);

    place({0x8F0F, 0x4E71}, 0x0700);  // user mode: the user stack pointer
    b.poke(0x3FFE, 0x50);
    b.poke(0x3FFC, 0x00);
    boundary();
    run();
    EXPECT_EQ(cpu().regs[15], 0x3FFCu);
    EXPECT_EQ(cpu().regs[16], 0x5000u);
    EXPECT_EQ(b.peek(0x3FFC), 0x50);
    EXPECT_EQ(cpu().sr & 0x1F, 0x13) << "0 - 0x50: X, C and V";

    place({0x8108, 0x4E71});  // SBCD -(A0),-(A0)
    cpu().regs[8] = 0x3001;
    b.poke(0x3000, 0x10);
    b.poke(0x2FFF, 0x55);
    boundary();
    run();
    EXPECT_EQ(cpu().regs[8], 0x2FFFu);
    EXPECT_EQ(b.peek(0x2FFF), 0x45) << "0x55 - 0x10";
}

TEST_F(Sbcd, SplitsAtEveryCycleGiveTheSameRun) {
    for (uint16_t op : {uint16_t(0x8705), uint16_t(0x8308), uint16_t(0x8F0F)}) {
        const std::string why = split_sweep([&] {
            place({op, 0x4E71}, 0x2714);
            cpu().regs[3] = 0x42;
            cpu().regs[5] = 0x17;
            cpu().regs[8] = 0x3001;
            cpu().regs[9] = 0x3102;
            b.poke(0x3000, 0x99);
            b.poke(0x3101, 0x05);
            b.poke(0x4FFE, 0x01);
            b.poke(0x4FFC, 0x00);
            boundary();
        });
        EXPECT_EQ(why, "") << std::hex << op;
    }
}

}  // namespace

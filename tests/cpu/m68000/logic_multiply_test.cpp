// MULU and MULS: products and flags over multipliers that reach every step count from
// 0 to 16 (and many more operands), the bit-pattern-dependent cycles of both, what the
// state leaves in its ALU members, and a split at its final prefetch, after which the
// whole loop is charged in the resuming call.
#include <cstdio>

#include "logic_fixture.h"

using namespace m68k_logic_test;

namespace {

// The number of 2-cycle add or subtract steps: MULU adds for every 1 bit; MULS adds or
// subtracts wherever a bit differs from the one below it (bit -1 being 0).
int steps(bool is_signed, uint16_t multiplier) {
    int n = 0;
    int below = 0;
    for (int i = 0; i < 16; i++) {
        const int bit = (multiplier >> i) & 1;
        if (is_signed ? bit != below : bit != 0) n++;
        below = bit;
    }
    return n;
}

uint32_t product(bool is_signed, uint16_t multiplicand, uint16_t multiplier) {
    if (!is_signed) return uint32_t(multiplicand) * multiplier;
    return uint32_t(int64_t(int16_t(multiplicand)) * int64_t(int16_t(multiplier)));
}

class Multiply : public logic_fixture {
protected:
    // MULU.W D1,D0 or MULS.W D1,D0 with D0's high word set to junk: checks Dx, the
    // flags, the members the state leaves and the cycles.
    void check(bool is_signed, uint16_t multiplicand, uint16_t multiplier, bool x) {
        place({uint16_t(is_signed ? 0xC1C1 : 0xC0C1)}, uint16_t(0x2700 | (x ? 0x1F : 0x0F)));
        m68000_device& c = cpu();
        c.regs[0] = 0xA5A50000u | multiplicand;
        c.regs[1] = 0x5A5A0000u | multiplier;
        boundary();
        const int32_t left = call(1000);
        const uint32_t p = product(is_signed, multiplicand, multiplier);
        char what[80];
        std::snprintf(what, sizeof what, "%s %04X x %04X", is_signed ? "MULS" : "MULU", multiplicand, multiplier);
        ASSERT_EQ(c.regs[0], p) << what;
        EXPECT_EQ(c.regs[1], 0x5A5A0000u | multiplier) << what;
        EXPECT_EQ(1000 - left, 38 + 2 * steps(is_signed, multiplier)) << what;
        const uint16_t nz = uint16_t((p == 0 ? 0x04 : 0) | (p & 0x80000000u ? 0x08 : 0));
        EXPECT_EQ(c.sr, uint16_t(0x2700 | (x ? 0x10 : 0) | nz)) << what;
        EXPECT_EQ(c.alu_result, uint16_t(p >> 16)) << what;
        EXPECT_EQ(c.alu_temp, uint16_t(p)) << what;
        EXPECT_EQ(c.alu_source, multiplicand) << what;
        // The ending's flags look at the high word only.
        const uint16_t high = uint16_t(p >> 16);
        EXPECT_EQ(c.alu_flags, uint16_t((x ? 0x10 : 0) | (high == 0 ? 0x04 : (high & 0x8000) ? 0x08 : 0))) << what;
        EXPECT_EQ(c.micro_cond, 0u) << what;
        EXPECT_EQ(c.pc, code + 4) << what;
        EXPECT_EQ(c.prefetch_addr, code + 6) << what;
        EXPECT_EQ(c.substate, 0) << what;
    }
};

// For each instruction and each count n from 0 to 16 a few multipliers with n steps,
// against multiplicands at the edges of both number ranges.
TEST_F(Multiply, EveryStepCountFromZeroToSixteen) {
    const uint16_t multiplicands[] = {0x0000, 0x0001, 0x0003, 0x7FFF, 0x8000, 0x8001, 0xFFFF, 0x1234};
    for (bool is_signed : {false, true}) {
        int found[17] = {};
        uint32_t seed = 12345;
        for (int tries = 0; tries < 200000; tries++) {
            // Every multiplier once (0x9E37 is odd, so the products run through all of
            // them), then random ones.
            seed = seed * 1103515245u + 12345u;
            const uint16_t m = tries < 0x10000 ? uint16_t(tries * 0x9E37u) : uint16_t(seed >> 8);
            const int n = steps(is_signed, m);
            if (found[n] >= 3) continue;
            found[n]++;
            for (uint16_t a : multiplicands) check(is_signed, a, m, (found[n] + a) & 1);
        }
        // (0 and 16 steps have one multiplier each: 0, and 0xFFFF for MULU, 0x5555 for MULS.)
        for (int n = 0; n <= 16; n++) EXPECT_GE(found[n], 1) << (is_signed ? "MULS" : "MULU") << " n = " << n;
    }
}

TEST_F(Multiply, RandomOperands) {
    uint32_t seed = 99;
    for (int i = 0; i < 3000; i++) {
        seed = seed * 1664525u + 1013904223u;
        const uint16_t a = uint16_t(seed >> 16);
        seed = seed * 1664525u + 1013904223u;
        const uint16_t m = uint16_t(seed >> 16);
        check(i & 1, a, m, (i >> 1) & 1);
    }
}

// The Parts' examples, with the cycles of the Dn form.
TEST_F(Multiply, WorkedExamples) {
    struct {
        bool is_signed;
        uint16_t multiplicand, multiplier;
        uint32_t product;
        int cycles;
    } examples[] = {
        {true, 0x0003, 0x0006, 0x00000012, 42},  {true, 0x8000, 0x8000, 0x40000000, 40},
        {true, 0x8000, 0x7FFF, 0xC0008000, 42},  {true, 0x0002, 0x8000, 0xFFFF0000, 40},
        {true, 0xFFFF, 0x8000, 0x00008000, 40},  {true, 0xFFFF, 0xFFFF, 0x00000001, 40},
        {true, 0x0003, 0xFFFF, 0xFFFFFFFD, 40},  {true, 0x0000, 0x1234, 0x00000000, 54},
        {true, 0x1111, 0x5555, 0x05B04FA5, 70},  {true, 0x1111, 0xAAAA, 0xFA4F9F4A, 68},
        {false, 0xFFFF, 0xFFFF, 0xFFFE0001, 70}, {false, 0x0003, 0xFFFF, 0x0002FFFD, 70},
        {false, 0x8000, 0x0002, 0x00010000, 40}, {false, 0x0001, 0x0001, 0x00000001, 40},
        {false, 0x1234, 0x0000, 0x00000000, 38},
    };
    for (const auto& e : examples) {
        ASSERT_EQ(product(e.is_signed, e.multiplicand, e.multiplier), e.product);
        ASSERT_EQ(38 + 2 * steps(e.is_signed, e.multiplier), e.cycles);
        check(e.is_signed, e.multiplicand, e.multiplier, false);
    }
}

// MULU.W D3,D3 squares the low word; the high word of Dx never takes part.
TEST_F(Multiply, SourceIsTheDestination) {
    place({0xC6C3});  // MULU.W D3,D3
    cpu().regs[3] = 0xABCD0003;
    boundary();
    run();
    EXPECT_EQ(cpu().regs[3], 9u);
    place({0xC7C3});  // MULS.W D3,D3
    cpu().regs[3] = 0x1234FFFD;
    boundary();
    run();
    EXPECT_EQ(cpu().regs[3], 9u);
}

// Stopped at the final prefetch the state shows Dx with a zero low word, sr with Z
// alone, the counter (15) in prefetch_addr and the pair set up; the resuming call runs
// the whole loop (leaving cycles far below 0) and samples a pending interrupt.
TEST_F(Multiply, SplitAtTheFinalPrefetch) {
    place({0xC0D2}, 0x2013);  // MULU.W (A2),D0
    m68000_device& c = cpu();
    c.regs[0] = 0x1234FFFF;
    c.regs[10] = 0x2000;
    b.poke_word(0x2000, 0xFFFF);
    boundary();
    EXPECT_EQ(call(8), 0);
    EXPECT_EQ(c.substate, 4);
    EXPECT_EQ(c.regs[0], 0x12340000u);
    EXPECT_EQ(c.sr, 0x2014);
    EXPECT_EQ(c.prefetch_addr, 15u);
    EXPECT_EQ(c.alu_result, 0);
    EXPECT_EQ(c.alu_temp, 0xFFFF);
    EXPECT_EQ(c.alu_source, 0xFFFF);
    EXPECT_EQ(c.micro_cond, 1u);
    c.set_input_line(6, 1);
    EXPECT_EQ(call(4), 4 - 66);
    EXPECT_EQ(c.regs[0], 0xFFFE0001u);
    EXPECT_EQ(c.sr, 0x2018);
    EXPECT_EQ(c.state, state_interrupt);

    // In slices of one cycle the instruction takes as long as in one piece.
    place({0xC1D2});  // MULS.W (A2),D0
    c.regs[10] = 0x2000;
    b.poke_word(0x2000, 0x5555);
    boundary();
    const int64_t whole = run().cycles;
    place({0xC1D2});
    c.regs[10] = 0x2000;
    b.poke_word(0x2000, 0x5555);
    boundary();
    EXPECT_EQ(run(1).cycles, whole);
    EXPECT_EQ(whole, 42 + 32);
}

// With the trace bit set the multiply ends with the trace request in next_state.
TEST_F(Multiply, TraceAfterTheLoop) {
    place({0xC0C1}, 0xA700);
    cpu().regs[1] = 7;
    boundary();
    call(1000);
    EXPECT_EQ(cpu().next_state, 5u);
}

}  // namespace

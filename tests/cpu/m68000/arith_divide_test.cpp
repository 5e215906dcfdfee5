// DIVU.W and DIVS.W: quotient, remainder, flags and the data-dependent cycle count
// over dividend/divisor pairs that reach every path (quotient steps that meet a
// 17-bit partial remainder, early and late overflow, each pair of signs, the
// divide-by-zero trap), checked against a model of the divide written here; the
// trap's frame, its mode changes and its faults; every source mode's extra cycles;
// the interrupt sample of both endings; splits at every cycle with save and load.
#include <cstdint>
#include <cstdlib>

#include "arith_fixture.h"

using namespace m68k_arith_test;

namespace {

constexpr uint16_t divu_d0_d1 = 0x82C0, divs_d0_d1 = 0x83C0;

struct divide_model {
    bool trap = false;
    bool overflow = false;
    uint32_t dx = 0;     // D1 after the instruction
    uint16_t ccr = 0;    // sr bits 0-4 after it (the trap: the stacked status word's)
    int64_t cycles = 0;  // of the Dn form
};

int zeros_15_to_1(uint32_t q) {
    int z = 0;
    for (int bit = 15; bit >= 1; bit--) z += !((q >> bit) & 1);
    return z;
}

// DIVU by restoring division on a 17-bit partial remainder, one quotient bit at a
// time; the quotient steps that form bits 15-1 cost 4 when the remainder that left
// the pair had its top bit set, else 6 for a 1 bit and 8 for a 0 bit.
divide_model divu_model(uint32_t x, uint16_t d, uint16_t ccr_in) {
    divide_model m;
    const uint16_t x_flag = ccr_in & 0x10;
    const uint32_t h = x >> 16;
    if (d == 0) {
        m.trap = true;
        m.dx = x;
        m.ccr = uint16_t(x_flag | (h == 0 ? 0x04 : 0) | ((x & 0x80000000u) ? 0x08 : 0));
        m.cycles = 38;
        return m;
    }
    if (h >= d) {
        m.overflow = true;
        m.dx = x;
        m.ccr = uint16_t(x_flag | 0x0A);
        m.cycles = 10;
        return m;
    }
    uint32_t rem = h, q = 0;
    int64_t steps = 0;
    int tops = 0;
    for (int bit = 15; bit >= 0; bit--) {
        const bool top = rem & 0x8000;
        rem = (rem << 1) | ((x >> bit) & 1);
        const bool one = rem >= d;
        if (one) rem -= d;
        q = (q << 1) | (one ? 1 : 0);
        if (bit >= 1) {
            steps += top ? 4 : one ? 6 : 8;
            tops += top;
        }
    }
    // The host's division agrees (the divisor is not 0 here).
    EXPECT_EQ(q, x / d);
    EXPECT_EQ(rem, x % d);
    m.dx = (rem << 16) | q;
    m.ccr = uint16_t(x_flag | (q == 0 ? 0x04 : 0) | ((q & 0x8000) ? 0x08 : 0));
    m.cycles = 16 + steps;
    EXPECT_EQ(m.cycles, 106 + 2 * zeros_15_to_1(q) - 2 * tops) << "the closed form of the cycle rule";
    return m;
}

// DIVS: the signed quotient and remainder by the host's truncating division; the
// cycles from the magnitudes and the signs.
divide_model divs_model(uint32_t x, uint16_t s, uint16_t ccr_in) {
    divide_model m;
    const uint16_t x_flag = ccr_in & 0x10;
    if (s == 0) {
        m.trap = true;
        m.dx = x;
        m.ccr = uint16_t(x_flag | 0x04);
        m.cycles = 38;
        return m;
    }
    const int64_t xs = int32_t(x), ss = int16_t(s);
    const uint64_t mag = uint64_t(std::llabs(xs)), d = uint64_t(std::llabs(ss));
    if ((mag >> 16) >= d) {
        m.overflow = true;
        m.dx = x;
        m.ccr = uint16_t(x_flag | 0x0A);
        m.cycles = xs < 0 ? 18 : 16;
        return m;
    }
    const uint32_t qmag = uint32_t(mag / d);
    const int k = ss > 0 ? (xs >= 0 ? 0 : 6) : (xs >= 0 ? 2 : 4);
    m.cycles = 120 + 2 * zeros_15_to_1(qmag) + k;
    const int64_t q = xs / ss, r = xs % ss;
    if (q < -32768 || q > 32767) {
        m.overflow = true;
        m.dx = x;
        m.ccr = uint16_t(x_flag | 0x0A);
        return m;
    }
    const uint32_t qw = uint32_t(q) & 0xFFFF;
    m.dx = ((uint32_t(r) & 0xFFFF) << 16) | qw;
    m.ccr = uint16_t(x_flag | (qw == 0 ? 0x04 : 0) | ((qw & 0x8000) ? 0x08 : 0));
    return m;
}

class Divide : public arith_fixture {
protected:
    // DIVU or DIVS D0,D1 with D1 = x and D0 = 0xABCD0000 | divisor (the high word of
    // the divisor register takes no part).
    void place_divide(bool is_signed, uint32_t x, uint16_t divisor, uint16_t sr = 0x2700) {
        place({is_signed ? divs_d0_d1 : divu_d0_d1, 0x4E71}, sr);
        cpu().regs[0] = 0xABCD0000u | divisor;
        cpu().regs[1] = x;
    }
    void expect_model(bool is_signed, uint32_t x, uint16_t divisor, uint16_t sr, const char* what) {
        const divide_model m = is_signed ? divs_model(x, divisor, sr) : divu_model(x, divisor, sr);
        place_divide(is_signed, x, divisor, sr);
        const auto o = run();
        const m68000_device& c = cpu();
        SCOPED_TRACE(testing::Message() << what << (is_signed ? " DIVS " : " DIVU ") << std::hex << x << " / "
                                        << divisor << " sr " << sr);
        EXPECT_EQ(o.cycles, m.cycles);
        EXPECT_EQ(c.regs[1], m.dx);
        EXPECT_EQ(c.regs[0], 0xABCD0000u | divisor);
        if (m.trap) {
            EXPECT_EQ(b.peek_word(0x5000 - 6), uint16_t((sr & 0xFFE0) | m.ccr)) << "the stacked status word";
            EXPECT_EQ(c.sr, uint16_t(((sr & 0xFFE0) | m.ccr | 0x2000) & 0x7FFF));
        } else {
            EXPECT_EQ(c.sr, uint16_t((sr & 0xFFE0) | m.ccr));
            EXPECT_EQ(c.alu_flags & 0x0F, m.overflow ? 0x0A : (m.ccr & 0x0F));
        }
    }
};

struct pair_case {
    uint32_t x;
    uint16_t divisor;
    int64_t cycles;  // of the Dn form, as the rules give it
    const char* what;
};

// Every path of DIVU: quotient steps that meet the top bit, 0 and 1 quotient bits,
// the overflow at h = d and above, the zero divisor.
const pair_case divu_pairs[] = {
    {0, 1, 136, "0 / 1"},
    {1, 1, 136, "1 / 1"},
    {0x0000FFFF, 1, 106, "a quotient of 0xFFFF"},
    {0xFFFEFFFF, 0xFFFF, 76, "every step meets a 17-bit remainder"},
    {0xFFFE0000, 0xFFFF, 76, "quotient 0xFFFE, remainder 0xFFFE"},
    {0x7FFFFFFF, 0xFFFF, 134, "quotient 0x8000"},
    {100, 7, 130, "100 / 7"},
    {0x8000FFFF, 0x8001, 0, "a divisor above 0x8000, mixed steps"},
    {0x12340000, 0x8000, 0, "the divisor 0x8000"},
    {0x00010000, 1, 10, "h = d overflows"},
    {0xFFFFFFFF, 0xFFFF, 10, "h = d at the top"},
    {0x12345678, 0x1234, 10, "a 17-bit quotient"},
    {0xFFFF0000, 0x8000, 10, "h above d"},
    {5, 0, 38, "a zero divisor"},
    {0x80000000, 0, 38, "a zero divisor with the top bit set"},
    {0x0000FFFF, 0, 38, "a zero divisor with the high word 0"},
};

// Every path of DIVS: the four pairs of signs, early overflow on a positive and a
// negative dividend, late overflow, the quotient -32768, the zero divisor.
const pair_case divs_pairs[] = {
    {100, 7, 144, "100 / 7"},
    {uint32_t(-100), 7, 150, "-100 / 7"},
    {100, uint16_t(-7), 146, "100 / -7"},
    {uint32_t(-100), uint16_t(-7), 148, "-100 / -7"},
    {0, 5, 150, "0 / 5"},
    {uint32_t(-3), 5, 156, "the longest divide"},
    {3 * 0x7FFF, 3, 122, "the quotient 0x7FFF"},
    {0x7FFEFFFF, 0x7FFF, 120, "late overflow after the full divide"},
    {0x7FFFFFFF, 1, 16, "early overflow"},
    {0x00010000, 1, 16, "early overflow at the boundary"},
    {0x80000000, 1, 18, "the most negative dividend by 1"},
    {0x80000000, 0xFFFF, 18, "the most negative dividend by -1"},
    {0x80000000, 0x8000, 18, "the most negative dividend by -32768"},
    {0x00008000, 1, 148, "a quotient of +32768 overflows"},
    {0xFFFF8000, 0xFFFF, 152, "-32768 / -1 overflows"},
    {0xC0000000, 0x8000, 152, "0xC0000000 / -32768 overflows"},
    {0xFFFF8000, 1, 154, "the quotient -32768 fits"},
    {0x00008000, 0xFFFF, 150, "32768 / -1 fits"},
    {0x40000000, 0x8000, 150, "0x40000000 / -32768 fits"},
    {uint32_t(-0x7FFF), 0xFFFF, 126, "-0x7FFF / -1"},
    {uint32_t(-1), 0xFFFF, 154, "-1 / -1"},
    {5, 0, 38, "a zero divisor"},
    {0x80000000, 0, 38, "a zero divisor, negative dividend"},
};

TEST_F(Divide, EveryPathOfDivuGivesTheModelsResultAndCycles) {
    for (const pair_case& p : divu_pairs) {
        if (p.cycles) {
            EXPECT_EQ(divu_model(p.x, p.divisor, 0).cycles, p.cycles) << p.what;
        }
        for (uint16_t sr : {0x2700, 0x271F, 0x2010}) expect_model(false, p.x, p.divisor, sr, p.what);
    }
}

TEST_F(Divide, EveryPathOfDivsGivesTheModelsResultAndCycles) {
    for (const pair_case& p : divs_pairs) {
        EXPECT_EQ(divs_model(p.x, p.divisor, 0).cycles, p.cycles) << p.what;
        for (uint16_t sr : {0x2700, 0x271F, 0x2010}) expect_model(true, p.x, p.divisor, sr, p.what);
    }
}

// Pairs drawn from a fixed sequence, the divisor often small or near a power of two
// and the dividend's high word near the divisor, so that every kind of quotient step
// and both overflows occur many times.
TEST_F(Divide, DrawnPairsGiveTheModelsResultAndCycles) {
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(seed >> 32);
    };
    for (int i = 0; i < 3000; i++) {
        const uint32_t r = next();
        uint16_t d = uint16_t(next());
        switch (r & 3) {
        case 0: d &= 0x000F; break;
        case 1: d = uint16_t(0x8000 + (d & 0x00FF) - 0x80); break;
        default: break;
        }
        uint32_t x = next();
        if (r & 4) x = (uint32_t(uint16_t(d + (int16_t(r >> 8) % 3) - 1)) << 16) | (x & 0xFFFF);
        if ((r & 0x18) == 0x18) x = uint32_t(-int32_t(x & 0x7FFFFFFF));
        expect_model(false, x, d, 0x2700, "drawn");
        expect_model(true, x, d, 0x2700, "drawn");
    }
}

// Each source mode adds the cycles of its operand accesses (and the 2 internal
// cycles of -(An) and the indexed modes) to the Dn form's total, on every path.
TEST_F(Divide, EverySourceModeAddsItsOperandCycles) {
    struct form {
        uint16_t opcode;  // DIVU <ea>,D1
        uint16_t ext[2];
        int words;
        uint32_t at;  // where the divisor lies (0: the extension word is the divisor)
        int extra;
        int trap;     // cycles of the zero divisor
    };
    const form forms[] = {
        {0x82D0, {0, 0}, 0, 0x3000, 4, 42},        {0x82D8, {0, 0}, 0, 0x3000, 4, 42},
        {0x82E0, {0, 0}, 0, 0x2FFE, 6, 44},        {0x82E8, {0x0010, 0}, 1, 0x3010, 8, 46},
        {0x82F0, {0x3004, 0}, 1, 0x3004, 10, 48},  {0x82F0, {0x3804, 0}, 1, 0x3004, 10, 48},
        {0x82F8, {0x2000, 0}, 1, 0x2000, 8, 46},   {0x82F9, {0x0000, 0x2000}, 2, 0x2000, 12, 50},
        {0x82FA, {0x0010, 0}, 1, 0x1012, 8, 46},   {0x82FB, {0x3004, 0}, 1, 0x1006, 10, 48},
        {0x82FC, {0, 0}, 1, 0, 4, 42},
    };
    const struct {
        uint32_t x;
        uint16_t d;
    } pairs[] = {{100, 7}, {0xFFFEFFFF, 0xFFFF}, {0x00010000, 1}, {uint32_t(-3), 5}, {0x80000000, 1}, {5, 0}};
    for (bool is_signed : {false, true})
        for (const form& f : forms)
            for (const auto& p : pairs) {
                const uint16_t op = uint16_t(f.opcode | (is_signed ? 0x0100 : 0));
                const uint16_t ext0 = f.at == 0 ? p.d : f.ext[0];
                if (f.words == 0) place({op, 0x4E71});
                else if (f.words == 1) place({op, ext0, 0x4E71});
                else place({op, f.ext[0], f.ext[1], 0x4E71});
                cpu().regs[8] = 0x3000;
                cpu().regs[1] = p.x;
                if (f.at) b.poke_word(f.at, p.d);
                boundary();
                const divide_model m = is_signed ? divs_model(p.x, p.d, 0x2700) : divu_model(p.x, p.d, 0x2700);
                const auto o = run();
                SCOPED_TRACE(testing::Message() << std::hex << "opcode " << op << " x " << p.x << " d " << p.d);
                EXPECT_EQ(o.cycles, m.trap ? f.trap : m.cycles + f.extra);
                EXPECT_EQ(cpu().regs[1], m.dx);
            }
}

// The trap: the frame (the low word of the next instruction's address at SSP - 2,
// the status word at SSP - 6, the high word at SSP - 4, in that order), the vector
// at 0x14, supervisor mode with T clear, and no trace after it.
TEST_F(Divide, ZeroDivisorTrapsThroughVectorFive) {
    for (bool is_signed : {false, true}) {
        place({uint16_t((is_signed ? divs_d0_d1 : divu_d0_d1) | 0x0018), 0x4E71});  // D?.W (A0)+,D1
        b.poke_long(0x14, 0x00000F00);
        cpu().regs[8] = 0x3000;
        cpu().regs[1] = 0x00000005;
        cpu().regs[15] = 0x4000;
        cpu().regs[16] = 0x8000;
        cpu().sr = 0x8000;  // user mode, trace on
        cpu().alu_flags = 0;
        boundary();
        const auto o = run();
        const m68000_device& c = cpu();
        EXPECT_EQ(o.cycles, 42);
        EXPECT_EQ(c.regs[8], 0x3002u) << "(An)+ stays advanced";
        EXPECT_EQ(c.regs[1], 5u);
        EXPECT_EQ(c.regs[16], 0x8000u - 6);
        EXPECT_EQ(c.regs[15], 0x4000u);
        EXPECT_EQ(c.sr, 0x2004) << "S set, T clear, Z from the zero high word of the dividend (DIVU) or the zero divisor";
        EXPECT_EQ(b.peek_word(0x8000 - 6), 0x8004);
        EXPECT_EQ(b.peek_word(0x8000 - 4), 0x0000);
        EXPECT_EQ(b.peek_word(0x8000 - 2), 0x1002) << "the next instruction's address";
        EXPECT_EQ(c.pc, 0x0F02u);
        EXPECT_EQ(c.next_state, 0u) << "no trace follows the trap";
        // The accesses: the operand, three frame writes in the order -2, -6, -4, the
        // vector's two words, the handler's two words.
        const uint32_t want[][2] = {{0x11, 0x3000}, {0x01, 0x7FFE}, {0x01, 0x7FFA}, {0x01, 0x7FFC},
                                    {0x11, 0x0014}, {0x11, 0x0016}, {0x12, 0x0F00}, {0x12, 0x0F02}};
        ASSERT_EQ(b.log.size(), 8u);
        for (size_t i = 0; i < 8; i++) {
            EXPECT_EQ(b.log[i].status, want[i][0]) << i;
            EXPECT_EQ(b.log[i].address & 0xFFFFFF, want[i][1]) << i;
        }
    }
}

TEST_F(Divide, ZeroDivisorSavesTheFlagsOfTheFirstStep) {
    // DIVU: N from bit 31 of the dividend, Z from its zero high word; DIVS: Z alone.
    const struct {
        bool is_signed;
        uint32_t x;
        uint16_t sr;
        uint16_t saved;
    } cases[] = {
        {false, 0x80000000, 0x2700, 0x2708}, {false, 0x0000FFFF, 0x271B, 0x2714}, {false, 0x00010000, 0x2710, 0x2710},
        {true, 0x80000000, 0x2700, 0x2704},  {true, 0x12345678, 0x271F, 0x2714},
    };
    for (const auto& k : cases) {
        place_divide(k.is_signed, k.x, 0, k.sr);
        run();
        EXPECT_EQ(b.peek_word(0x5000 - 6), k.saved) << std::hex << k.x;
        EXPECT_EQ(cpu().sr, k.saved);
        EXPECT_EQ(cpu().regs[1], k.x);
    }
}

// An odd supervisor stack pointer: the first frame write is made (at the even address
// below) and faults, 16 cycles in all in the Dn form, with S set, pc at the next
// instruction and the stack pointer not lowered. An odd handler address: the frame
// is complete and the fetch at the handler faults after 36 cycles.
TEST_F(Divide, TrapFaultsOnAnOddStackPointerOrHandler) {
    place_divide(false, 5, 0);
    cpu().regs[16] = 0x5001;
    boundary();
    int32_t left = call(1000);
    EXPECT_EQ(1000 - left, 16);
    EXPECT_EQ(cpu().state, state_address_error);
    EXPECT_EQ(cpu().substate, 0);
    EXPECT_EQ(cpu().regs[16], 0x5001u);
    EXPECT_EQ(cpu().pc, 0x1002u);
    EXPECT_EQ(cpu().sr & 0xA000, 0x2000);
    ASSERT_EQ(b.log.size(), 1u);
    EXPECT_EQ(b.log[0].address & 0xFFFFFF, 0x004FFEu);
    EXPECT_TRUE(b.log[0].faulting);

    place_divide(true, 5, 0);
    b.poke_long(0x14, 0x00000F01);
    boundary();
    left = call(1000);
    EXPECT_EQ(1000 - left, 36);
    EXPECT_EQ(cpu().state, state_address_error);
    EXPECT_EQ(cpu().regs[16], 0x5000u - 6);
    EXPECT_EQ(cpu().bus_addr, 0x0F01u);
    EXPECT_EQ(cpu().pc, 0x14u);
}

// The normal and the overflow ending sample a pending interrupt before their
// prefetch: one that arrives while the state stands stopped at the prefetch waits
// for the next instruction; one pending before is taken right after the divide.
TEST_F(Divide, EndingsSampleTheInterruptBeforeTheirPrefetch) {
    for (bool is_signed : {false, true})
        for (const bool overflow : {false, true}) {
            const uint32_t x = overflow ? 0x00010000 : 100;
            const uint16_t d = overflow ? 1 : 7;
            const int64_t total = is_signed ? divs_model(x, d, 0).cycles : divu_model(x, d, 0).cycles;
            place_divide(is_signed, x, d, 0x2000);
            EXPECT_EQ(call(int32_t(total)), 0);
            EXPECT_EQ(cpu().substate, overflow ? 2 : 4);
            cpu().set_input_line(3, 1);
            call(100);
            EXPECT_EQ(cpu().substate, 0);
            EXPECT_EQ(cpu().state, state_nop) << "sampled before the interrupt arrived";
            cpu().set_input_line(3, 0);

            place_divide(is_signed, x, d, 0x2000);
            cpu().set_input_line(3, 1);
            call(1000);
            EXPECT_EQ(cpu().state, state_interrupt);
            cpu().set_input_line(3, 0);
        }
}

TEST_F(Divide, TraceFollowsTheEndingsButNotTheTrap) {
    for (bool is_signed : {false, true}) {
        for (uint32_t x : {100u, 0x00010000u}) {
            place_divide(is_signed, x, x == 100 ? 7 : 1, 0xA700);
            call(1000);
            EXPECT_EQ(cpu().next_state, 5u);
        }
        place_divide(is_signed, 100, 0, 0xA700);
        run();
        EXPECT_EQ(cpu().sr & 0x8000, 0);
        EXPECT_EQ(cpu().next_state, 0u);
    }
}

// Splits after every access, each resumed from a saved and loaded machine state, on
// the quotient, overflow and trap paths of a memory source, and on the long-index
// path of the indexed form.
TEST_F(Divide, SplitsAtEveryCycleGiveTheSameRun) {
    const struct {
        uint16_t words[3];
        int n;
        uint32_t x;
        uint16_t divisor;
    } cases[] = {
        {{0x82E8, 0x0010, 0x4E71}, 3, 100, 7},         {{0x83E8, 0x0010, 0x4E71}, 3, uint32_t(-100), 7},
        {{0x82E8, 0x0010, 0x4E71}, 3, 0x00010000, 1},  {{0x83E8, 0x0010, 0x4E71}, 3, 0x00008000, 1},
        {{0x83E8, 0x0010, 0x4E71}, 3, 5, 0},           {{0x82F0, 0x3804, 0x4E71}, 3, 0xFFFEFFFF, 0xFFFF},
        {{0x83F0, 0x3804, 0x4E71}, 3, 5, 0},           {{0x82C0, 0x4E71, 0}, 2, 5, 0},
    };
    for (const auto& k : cases) {
        const std::string why = split_sweep([&] {
            if (k.n == 2) place({k.words[0], k.words[1]});
            else place({k.words[0], k.words[1], k.words[2]});
            cpu().regs[8] = 0x3000;
            cpu().regs[1] = k.x;
            b.poke_word(0x3010, k.divisor);
            b.poke_word(0x3004, k.divisor);
            b.poke_long(0x14, 0x00000F00);
            boundary();
        });
        EXPECT_EQ(why, "") << std::hex << k.words[0] << " " << k.x << " / " << k.divisor;
    }
}

// The quotient counter is the low 6 bits of prefetch_addr from opcode_constant + 1:
// a state block loaded with another opcode_constant still ends in bounded time.
TEST_F(Divide, AnyLoadedStepCountEndsTheDivide) {
    for (uint16_t k : {0, 1, 62, 63, 0xFFFF}) {
        place_divide(false, 100, 7);
        cpu().opcode_constant = k;
        const auto o = run();
        EXPECT_FALSE(o.runaway);
        EXPECT_LT(o.cycles, 600) << k;
    }
}

}  // namespace

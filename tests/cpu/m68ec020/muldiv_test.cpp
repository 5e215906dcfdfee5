// Multiply and divide: results, flags, overflow and zero divide of every form
// through assembled programs; a sweep over the word and long boundaries against
// a model in 128-bit arithmetic; every handler in its source mode.
#include "cpu/m68ec020/m68ec020_rows.h"
#include "tests/cpu/m68ec020/muldiv_snippets.h"

#include <gtest/gtest.h>

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i64 = std::int64_t;
using i128 = __int128;

// A zero divide leaves the pc here through vector 5, so comparing the pc with this address tells a
// trap from normal completion.
constexpr u32 zero_divide_handler = 0x7000;

// Rewrites every input before a step, since one bench runs many cases and each step changes
// registers and flags. D0 is the destination or low long, D1 the source, D2 the high long or
// remainder. Vector 5 is set for each case, so a divide that traps unexpectedly also lands at a
// known address.
void prepare(m68ec020_bench& b, u32 at, u32 d0, u32 d1, u32 d2, u32 ccr) {
    b.start_at(at);
    b.set_vector(5, zero_divide_handler);
    b.cpu.regs[0] = d0;
    b.cpu.regs[1] = d1;
    b.cpu.regs[2] = d2;
    b.cpu.set_ccr(ccr);
}

// ---- the cases the instruction set singles out -------------------------------------------
struct stated_case {
    const char* what;
    const char* snippet;
    u32 d0, d1, d2, ccr;
    // There is no expected D1 because the source must come out unchanged in each case. want_ccr
    // covers the whole CCR including X, so a flag that should be kept is checked as strictly as
    // one that is computed.
    u32 want_d0, want_d2, want_ccr;
    // When set, the want fields repeat the inputs: a zero divide changes neither registers nor
    // flags, and costs extra cycles for the exception.
    bool zero_divide = false;
};

// clang-format off
const stated_case stated_cases[] = {
    {"mulu.w 0xffff * 0xffff", "mulu_w", 0xFFFF, 0xFFFF, 0, 0x13, 0xFFFE0001, 0, 0x18},
    {"muls.w 0x8000 * 0x8000", "muls_w", 0x8000, 0x8000, 0, 0x0F, 0x40000000, 0, 0x00},
    {"mulu.w ignores the upper word", "mulu_w", 0xABCD0002, 0x12340003, 0, 0x00, 6, 0, 0x00},
    {"muls.w -1 * 1", "muls_w", 0x0000FFFF, 1, 0, 0x00, 0xFFFFFFFF, 0, 0x08},
    {"muls.w zero product", "muls_w", 0x12340000, 0x7FFF, 0, 0x1B, 0, 0, 0x14},
    {"muls.l 0x10000 * 0x10000 overflows to 0", "muls_l", 0x10000, 0x10000, 0x5555, 0x00, 0, 0x5555, 0x06},
    {"mulu.l 32 leaves the Dh field's register alone", "mulu_l_dh2", 0x10000, 0x10000, 0x5555, 0x00, 0, 0x5555,
     0x06},
    {"mulu.l 0xffffffff * 2 overflows", "mulu_l", 0xFFFFFFFF, 2, 0, 0x01, 0xFFFFFFFE, 0, 0x0A},
    {"muls.l -1 * 1 fits", "muls_l", 0xFFFFFFFF, 1, 0, 0x12, 0xFFFFFFFF, 0, 0x18},
    {"muls.l 2^31 does not fit signed", "muls_l", 0x8000, 0x10000, 0, 0x00, 0x80000000, 0, 0x0A},
    {"mulu.l 2^31 fits unsigned", "mulu_l", 0x8000, 0x10000, 0, 0x00, 0x80000000, 0, 0x08},
    {"muls.l -2^31 fits", "muls_l", 0xFFFF8000, 0x10000, 0, 0x00, 0x80000000, 0, 0x08},
    {"mulu.l 64 0xffffffff^2", "mulu_l64", 0xFFFFFFFF, 0xFFFFFFFF, 0x1111, 0x00, 1, 0xFFFFFFFE, 0x08},
    {"muls.l 64 -1 * -1", "muls_l64", 0xFFFFFFFF, 0xFFFFFFFF, 0x1111, 0x0F, 1, 0, 0x00},
    {"muls.l 64 -2^31 * -2^31", "muls_l64", 0x80000000, 0x80000000, 0, 0x00, 0, 0x40000000, 0x00},
    {"muls.l 64 -2^31 * (2^31-1)", "muls_l64", 0x80000000, 0x7FFFFFFF, 0, 0x00, 0x80000000, 0xC0000000, 0x08},
    {"muls.l 64 zero sets Z over 64 bits", "muls_l64", 0, 0x12345678, 0x1111, 0x1B, 0, 0, 0x14},
    {"mulu.l 64 low long zero is not Z", "mulu_l64", 0x10000, 0x10000, 0, 0x00, 0, 1, 0x00},
    {"mulu.l 64 Dh = Dl keeps the low long", "mulu_l64_same", 0xC0000000, 4, 0x2222, 0x00, 0, 0x2222, 0x00},
    {"divu.w 0x20000 / 1 overflows", "divu_w", 0x00020000, 1, 0, 0x1D, 0x00020000, 0, 0x1E},
    {"divu.w 0x1fffe / 2 just fits", "divu_w", 0x0001FFFE, 2, 0, 0x00, 0x0000FFFF, 0, 0x08},
    {"divu.w 100 / 7", "divu_w", 100, 0xFFFF0007, 0, 0x11, 0x0002000E, 0, 0x10},
    {"divu.w 0 / 5", "divu_w", 0, 5, 0, 0x0B, 0, 0, 0x04},
    {"divu.w by zero keeps C", "divu_w", 0x1234, 0xFFFF0000, 0, 0x01, 0x1234, 0, 0x01, true},
    {"divs.w by zero keeps everything", "divs_w", 0x1234, 0x10000, 0, 0x1E, 0x1234, 0, 0x1E, true},
    {"divs.w 0x80000000 / -1 overflows", "divs_w", 0x80000000, 0xFFFF, 0, 0x04, 0x80000000, 0, 0x06},
    {"divs.w -7 / 2", "divs_w", 0xFFFFFFF9, 2, 0, 0x00, 0xFFFFFFFD, 0, 0x08},
    {"divs.w 7 / -2", "divs_w", 7, 0xFFFE, 0, 0x00, 0x0001FFFD, 0, 0x08},
    {"divs.w -65536 / 2 = -32768", "divs_w", 0xFFFF0000, 2, 0, 0x00, 0x00008000, 0, 0x08},
    {"divs.w 65536 / 2 overflows", "divs_w", 0x00010000, 2, 0, 0x00, 0x00010000, 0, 0x02},
    {"divs.w -65538 / 2 overflows", "divs_w", 0xFFFEFFFE, 2, 0, 0x00, 0xFFFEFFFE, 0, 0x02},
    {"divs.l 0x80000000 / -1 overflows", "divs_l", 0x80000000, 0xFFFFFFFF, 0, 0x09, 0x80000000, 0, 0x0A},
    {"divs.l 64 -2^63 / -1 overflows", "divs_l64", 0, 0xFFFFFFFF, 0x80000000, 0x04, 0, 0x80000000, 0x06},
    {"divs.l 64 -2^63 / 1 overflows", "divs_l64", 0, 1, 0x80000000, 0x00, 0, 0x80000000, 0x02},
    {"divs.l 64 -2^32 / 2 = -2^31", "divs_l64", 0, 2, 0xFFFFFFFF, 0x00, 0x80000000, 0, 0x08},
    {"divs.l 64 -2^32 / -2 overflows", "divs_l64", 0, 0xFFFFFFFE, 0xFFFFFFFF, 0x00, 0, 0xFFFFFFFF, 0x02},
    {"divs.l 64 remainder takes the dividend's sign", "divs_l64", 0xFFFFFFF9, 2, 0xFFFFFFFF, 0x00, 0xFFFFFFFD,
     0xFFFFFFFF, 0x08},
    {"divu.l 64 0x100000000 / 1 overflows", "divu_l64", 0, 1, 1, 0x00, 0, 1, 0x02},
    {"divu.l 64 0x100000000 / 2", "divu_l64", 0, 2, 1, 0x00, 0x80000000, 0, 0x08},
    {"divu.l Dr = Dq 100 / 7", "divu_l", 100, 7, 0x3333, 0x00, 14, 0x3333, 0x00},
    {"divu.l overflow clears C", "divu_l64", 0, 1, 1, 0x19, 0, 1, 0x1A},
    {"divul.l 100 / 7 with remainder", "divul_l", 100, 7, 0x3333, 0x00, 14, 2, 0x00},
    {"divsl.l -100 / 7", "divsl_l", 0xFFFFFF9C, 7, 0, 0x00, 0xFFFFFFF2, 0xFFFFFFFE, 0x08},
    {"divsl.l ignores Dr as a dividend", "divsl_l", 100, 7, 0xFFFFFFFF, 0x00, 14, 2, 0x00},
    {"divu.l 64 with Dr = Dq", "divu_l64_same", 1, 0x10, 0, 0x00, 0x10000000, 0, 0x00},
    {"divu.l by zero", "divu_l", 5, 0, 0x4444, 0x1F, 5, 0x4444, 0x1F, true},
    {"divs.l 64 by zero", "divs_l64", 5, 0, 0x4444, 0x00, 5, 0x4444, 0x00, true},
};
// clang-format on

int base_cycles(const std::string& snippet) {
    // rfind with position 0 is a starts-with test. "mulu_l64" passes it, has no "_w" and costs 43;
    // "muls_w" costs 27.
    if (snippet.rfind("mul", 0) == 0) return snippet.find("_w") != std::string::npos ? 27 : 43;
    if (snippet == "divu_w") return 44;
    if (snippet == "divs_w") return 56;
    // All the long divides end here, signed or unsigned, with a 32-bit or a 64-bit dividend. The
    // word divides were matched by their full names, so "divu_l" cannot be taken for "divu_w".
    return 84;
}

// Runs each case as one step of an assembled snippet. Overflow cases take the same branch as
// ordinary results: they fall through to the next instruction and pay the full base cost, so
// divu.w 0x20000 / 1 must still take 44 cycles.
TEST(m68ec020_muldiv, stated_cases) {
    m68ec020_bench b;
    snippet_table at;
    ASSERT_TRUE(at.load(b, "muldiv_cases"));
    for (const stated_case& t : stated_cases) {
        SCOPED_TRACE(t.what);
        const u32 start = at(t.snippet);
        // The word forms are a single opcode word. The long forms add an extension word that names
        // the second register, hence 4 bytes. The "_w" in the snippet name decides, so a new long
        // form must not contain it.
        const u32 next = start + (std::string(t.snippet).find("_w") != std::string::npos ? 2 : 4);
        prepare(b, start, t.d0, t.d1, t.d2, t.ccr);
        const int cycles = b.step();
        EXPECT_EQ(b.cpu.regs[0], t.want_d0);
        EXPECT_EQ(b.cpu.regs[1], t.d1);
        EXPECT_EQ(b.cpu.regs[2], t.want_d2);
        EXPECT_EQ(b.cpu.get_ccr(), t.want_ccr);
        if (t.zero_divide) {
            EXPECT_TRUE(took_trap(b, 5, zero_divide_handler, start, next));
            // After the exception A7 points at the stacked status register. Its low five bits must
            // be the flags from before the divide, which is what an exception handler would see
            // and restore.
            EXPECT_EQ(b.peek16(b.cpu.regs[15]) & 0x1F, t.ccr);
            // The exception comes on top of the divide's own cost: divu.w gives 44 + 38 = 82, a
            // long divide 84 + 38 = 122.
            EXPECT_EQ(cycles, base_cycles(t.snippet) + 38);
        } else {
            EXPECT_EQ(b.cpu.pc, next);
            EXPECT_EQ(cycles, base_cycles(t.snippet));
        }
    }
}

// ---- sweep against a model in 128-bit arithmetic ----------------------------------------
enum class op { mulu_w, muls_w, divu_w, divs_w, mull, divl };

struct form {
    const char* snippet;
    op kind;
    // Read for the long forms only. The word forms carry their signedness in kind, so muls_w and
    // divs_w leave this false.
    bool is_signed = false;
    bool wide = false;       // 64-bit product or dividend
    bool remainder = false;  // DIVUL/DIVSL: 32-bit dividend, remainder kept in D2
    bool same = false;       // Dh/Dr and Dl/Dq are both D0
};

// clang-format off
const form forms[] = {
    {"mulu_w", op::mulu_w}, {"muls_w", op::muls_w}, {"divu_w", op::divu_w}, {"divs_w", op::divs_w},
    {"mulu_l", op::mull}, {"muls_l", op::mull, true},
    {"mulu_l64", op::mull, false, true}, {"muls_l64", op::mull, true, true},
    {"mulu_l64_same", op::mull, false, true, false, true},
    {"divu_l", op::divl, false, false, false, true}, {"divs_l", op::divl, true, false, false, true},
    {"divul_l", op::divl, false, false, true}, {"divsl_l", op::divl, true, false, true},
    {"divu_l64", op::divl, false, true}, {"divs_l64", op::divl, true, true},
    {"divu_l64_same", op::divl, false, true, false, true},
};
// clang-format on

struct outcome {
    // The complete flags and both registers an instruction may write. D1 is left out, since
    // callers require it to be unchanged.
    u32 d0, d2, ccr;
    bool trap;
};

// Widens a register by sign or by zeros: 0xFFFFFFFF becomes -1 or 4294967295. Working in 128 bits
// keeps the later products and quotients exact, so overflow is a plain range check on the true
// value.
i128 wide_value(u32 v, bool is_signed) { return is_signed ? i128{static_cast<std::int32_t>(v)} : i128{v}; }

// Computes the registers and flags one instruction must leave. It starts from the inputs and each
// case overwrites what the instruction changes, so an early return means "unchanged". X is never
// altered. A zero divisor returns with all flags kept, while a divide overflow clears C, sets V
// and keeps N, Z and both registers.
outcome model(const form& f, u32 d0, u32 d1, u32 d2, u32 ccr) {
    const u32 x = ccr & 0x10;
    u32 n = ccr & 8, z = ccr & 4, v = ccr & 2, c = ccr & 1;
    outcome o{d0, d2, 0, false};
    // Captures by reference, so the flags are assembled from their values at the moment of return
    // and not from those at this definition.
    auto finish = [&] {
        o.ccr = x | n | z | v | c;
        return o;
    };
    switch (f.kind) {
    case op::mulu_w:
    case op::muls_w: {
        const bool s = f.kind == op::muls_w;
        // The operands are the low words; upper halves are dropped before widening. 0x8000 squared
        // is 0x40000000 either way, but 0xFFFF * 1 is -1 signed and 65535 unsigned.
        const i128 p = (s ? i128{static_cast<std::int16_t>(d0)} : i128{d0 & 0xFFFF}) *
                       (s ? i128{static_cast<std::int16_t>(d1)} : i128{d1 & 0xFFFF});
        o.d0 = static_cast<u32>(p);
        n = (o.d0 >> 31) ? 8 : 0;
        z = o.d0 == 0 ? 4 : 0;
        // A product of two 16-bit values always fits 32 bits; the largest unsigned one is
        // 0xFFFE0001. V is therefore cleared without a test.
        v = c = 0;
        return finish();
    }
    case op::mull: {
        const i128 p = wide_value(d0, f.is_signed) * wide_value(d1, f.is_signed);
        // The shift of a negative product carries the sign down, so -1 * 1 gives 0xFFFFFFFF in
        // both halves, as a 64-bit two's complement result needs.
        const u32 lo = static_cast<u32>(p), hi = static_cast<u32>(p >> 32);
        c = 0;
        if (f.wide) {
            // With Dh = Dl both halves go to D0 and the low long is the one that stays, so D2 must
            // keep its input.
            o.d2 = f.same ? o.d2 : hi;
            o.d0 = lo;
            // N and Z describe all 64 bits even when Dh = Dl discards the high half. 0xC0000000 *
            // 4 is 0x300000000: D0 becomes 0, yet Z stays clear because the high long is 3.
            n = (hi >> 31) ? 8 : 0;
            z = (hi | lo) == 0 ? 4 : 0;
            v = 0;
        } else {
            o.d0 = lo;
            n = (lo >> 31) ? 8 : 0;
            z = lo == 0 ? 4 : 0;
            // The product fits exactly when widening its low long again gives the same number.
            // 0x8000 * 0x10000 has low long 0x80000000: unsigned that is 2^31 and V is clear,
            // signed it reads back as -2^31 and V is set. D0, N and Z take the truncated long in
            // either case.
            v = p == wide_value(lo, f.is_signed) ? 0 : 2;
        }
        return finish();
    }
    case op::divu_w:
    case op::divs_w: {
        const bool s = f.kind == op::divs_w;
        // Only the low word divides, so 0xFFFF0000 in D1 counts as zero and traps.
        const i128 divisor = s ? i128{static_cast<std::int16_t>(d1)} : i128{d1 & 0xFFFF};
        if (divisor == 0) {
            o.trap = true;
            // Must come before C is cleared below: a zero divide keeps C along with the other
            // flags.
            return finish();
        }
        const i128 dividend = wide_value(d0, s);
        // C++ division truncates toward zero and gives the remainder the dividend's sign, which
        // matches these instructions. -7 / 2 is -3 remainder -1, packed as 0xFFFFFFFD.
        const i128 q = dividend / divisor, r = dividend % divisor;
        c = 0;
        // The signed range has one more value below zero: -65536 / 2 = -32768 fits, 65536 / 2 =
        // 32768 does not. On overflow D0 still holds the dividend, and N and Z hold their input
        // values.
        if (s ? (q < -32768 || q > 32767) : q > 0xFFFF) {
            v = 2;
            return finish();
        }
        // Remainder in the upper word, quotient in the lower: 100 / 7 gives 0x0002000E. The flags
        // below look at the quotient word alone, so N is bit 15 and a nonzero remainder does not
        // stop Z.
        o.d0 = (static_cast<u32>(r) << 16) | (static_cast<u32>(q) & 0xFFFF);
        n = (o.d0 & 0x8000) ? 8 : 0;
        z = (o.d0 & 0xFFFF) == 0 ? 4 : 0;
        v = 0;
        return finish();
    }
    case op::divl: {
        const i128 divisor = wide_value(d1, f.is_signed);
        if (divisor == 0) {
            o.trap = true;
            return finish();
        }
        // With Dr = Dq the same register supplies both halves of the dividend. D0 = 1 stands for
        // 0x100000001, and divided by 0x10 that is 0x10000000.
        const u32 high = f.same ? d0 : d2;
        i128 dividend;
        if (f.wide) {
            const u64 bits = (u64{high} << 32) | d0;
            dividend = f.is_signed ? i128{static_cast<i64>(bits)} : i128{bits};
        } else {
            // A 32-bit dividend ignores D2 on input, though the forms with a separate remainder
            // register still write it.
            dividend = wide_value(d0, f.is_signed);
        }
        // -2^63 / -1 would overflow a 64-bit division, which C++ leaves undefined. In 128 bits it
        // is simply 2^63 and fails the range check below.
        const i128 q = dividend / divisor, r = dividend % divisor;
        c = 0;
        const bool fits = f.is_signed ? (q >= -(i128{1} << 31) && q < (i128{1} << 31)) : q <= 0xFFFFFFFF;
        if (!fits) {
            v = 2;
            return finish();
        }
        o.d0 = static_cast<u32>(q);
        // When both fields name one register the quotient wins and the remainder is lost, so D2
        // must survive. This also covers the plain 32-bit divides, whose forms are marked same.
        if (!f.same) o.d2 = static_cast<u32>(r);
        n = (o.d0 >> 31) ? 8 : 0;
        z = o.d0 == 0 ? 4 : 0;
        v = 0;
        return finish();
    }
    }
    return finish();
}

// Values on both sides of the signed and unsigned word and long limits, plus small divisors;
// 0x1FFFE / 2 = 0xFFFF is the largest word quotient that fits. The first entry doubles as a marker
// in the sweep loop, so it must not occur again further down.
constexpr u32 sweep_values[] = {
    0x00000000, 0x00000001, 0x00000002, 0x00000007, 0x0000007F, 0x00000080, 0x00007FFF, 0x00008000,
    0x00008001, 0x0000FFFF, 0x00010000, 0x0001FFFE, 0x12345678, 0x7FFFFFFF, 0x80000000, 0x80000001,
    0xFFFF0000, 0xFFFF8000, 0xFFFFFFF9, 0xFFFFFFFE, 0xFFFFFFFF,
};

// Runs the combinations of D0, D1 and two flag settings through every form and compares the step
// with the model. Forms with a separate high dividend register also sweep D2: 21 * 21 * 21 * 2 =
// 18522 steps, against 882 for the others.
TEST(m68ec020_muldiv, sweep_over_the_boundaries) {
    m68ec020_bench b;
    snippet_table at;
    ASSERT_TRUE(at.load(b, "muldiv_cases"));
    for (const form& f : forms) {
        SCOPED_TRACE(f.snippet);
        const u32 start = at(f.snippet);
        const bool word = f.kind == op::mulu_w || f.kind == op::muls_w || f.kind == op::divu_w || f.kind == op::divs_w;
        const u32 next = start + (word ? 2 : 4);
        const int base = base_cycles(f.snippet);
        // D2 only matters as the high long of a 64-bit dividend.
        const bool high_matters = f.kind == op::divl && f.wide && !f.same;
        int failures = 0;
        for (u32 d0 : sweep_values) {
            for (u32 d1 : sweep_values) {
                for (u32 d2 : sweep_values) {
                    // Where D2 is no input, one pass through this loop is enough; the remaining
                    // values are skipped.
                    if (!high_matters && d2 != sweep_values[0]) continue;
                    // d2 is a copy, so the table is untouched. The nonzero pattern exposes a form
                    // that wrongly reads D2 as a high long or writes it when it should not.
                    if (!high_matters) d2 = 0x5A5A5A5A;
                    // All flags clear, then all set: a flag that is wrongly kept, cleared or set
                    // differs from the model in at least one of the two runs.
                    for (u32 ccr : {0x00u, 0x1Fu}) {
                        const outcome want = model(f, d0, d1, d2, ccr);
                        prepare(b, start, d0, d1, d2, ccr);
                        const int cycles = b.step();
                        const bool ok = b.cpu.regs[0] == want.d0 && b.cpu.regs[2] == want.d2 &&
                                        b.cpu.get_ccr() == want.ccr && b.cpu.regs[1] == d1 &&
                                        b.cpu.pc == (want.trap ? zero_divide_handler : next) &&
                                        cycles == base + (want.trap ? 38 : 0);
                        // The count goes up only for a failing case because && stops early. It
                        // keeps counting beyond five, so the check after the loops reports the
                        // full total while the log stays short.
                        if (!ok && ++failures <= 5) {
                            ADD_FAILURE() << std::hex << "d0 0x" << d0 << " d1 0x" << d1 << " d2 0x" << d2
                                          << " ccr 0x" << ccr << ": d0 0x" << b.cpu.regs[0] << " (want 0x"
                                          << want.d0 << ") d2 0x" << b.cpu.regs[2] << " (want 0x" << want.d2
                                          << ") ccr 0x" << b.cpu.get_ccr() << " (want 0x" << want.ccr << ") pc 0x"
                                          << b.cpu.pc << std::dec << " cycles " << cycles;
                        }
                    }
                }
            }
        }
        EXPECT_EQ(failures, 0);
    }
}

// ---- every handler in its source mode ------------------------------------------------------
struct mode_cost {
    // The last part of a snippet name, as in "divu_w_pcdisp"; the same token completes the
    // handler's name.
    const char* token;
    int cycles[6];  // mulu.w/muls.w, mull, divu.w, divs.w, divl (index by instruction below)
};

struct instruction {
    const char* name;     // snippet and handler prefix
    unsigned size;        // source operand bytes
    unsigned column;      // cost column
    u32 operand, d0;
};

// clang-format off
const mode_cost mode_costs[] = {
    {"d",      {27, 43, 44, 56, 84}}, {"ind",  {31, 47, 48, 60, 88}}, {"inc",    {31, 47, 48, 60, 88}},
    {"dec",    {32, 48, 49, 61, 89}}, {"disp", {32, 48, 49, 61, 89}}, {"idx",    {34, 50, 51, 63, 91}},
    {"absw",   {31, 47, 48, 60, 88}}, {"absl", {31, 47, 48, 60, 88}}, {"pcdisp", {32, 48, 49, 61, 89}},
    {"pcidx",  {34, 50, 51, 63, 91}}, {"imm",  {29, 47, 46, 58, 88}},
};
// The values are picked so that the divides fit and D0 visibly changes: 0xCDEF / 0xFF07 is 52719 /
// -249 = -211 remainder 180. An overflowing pair would leave D0 alone and fail the ASSERT_NE on
// the reference result.
const instruction instructions[] = {
    {"mulu_w", 2, 0, 0x8001, 0x1234FFFF}, {"muls_w", 2, 0, 0x8001, 0x1234FFFF},
    {"divu_w", 2, 2, 0x0107, 0x00ABCDEF}, {"divs_w", 2, 3, 0xFF07, 0x0000CDEF},
    {"mull_l", 4, 1, 0x12345679, 0x0000ABCD}, {"divl_l", 4, 4, 0x00012345, 0x87654321},
};
// clang-format on

void place_operand(m68ec020_bench& b, u32 address, unsigned size, u32 value) {
    // A word operand replaces two bytes only. The rest of the 0xDEADBEEF filler at 0x3000 stays,
    // so reading a long where a word is meant gives a different operand.
    if (size == 2) b.poke16(address, value);
    else b.poke32(address, value);
}

// Prepares the addressing modes so that the operand is at 0x3000. A3 starts one operand size above
// it because -(A3) steps down before the access. A4 starts 0x10 below, leaving the rest to
// displacement and index.
void set_mode_registers(m68ec020_bench& b, unsigned size) {
    b.cpu.regs[8 + 1] = 0x3000;
    b.cpu.regs[8 + 3] = 0x3000 + size;
    b.cpu.regs[8 + 4] = 0x2FF0;
    b.cpu.regs[7] = 4;
    b.cpu.regs[5] = 2;
}

// Takes the register form's result as the reference and then requires the same D0 and flags from
// each mode, so a mode can differ only in its cost, its length and its address register.
TEST(m68ec020_muldiv, every_handler_in_its_source_mode) {
    m68ec020_bench b;
    snippet_table at;
    ASSERT_TRUE(at.load(b, "muldiv_modes"));
    for (const instruction& insn : instructions) {
        // The register form gives the result every other mode must reproduce.
        const u32 reference_at = at(std::string(insn.name) + "_d");
        b.start_at(reference_at);
        b.cpu.regs[0] = insn.d0;
        b.cpu.regs[1] = insn.operand;
        b.step();
        const u32 want_d0 = b.cpu.regs[0];
        const u32 want_ccr = b.cpu.get_ccr();
        // Guards the reference itself: if the instruction left D0 as it was, a handler that does
        // nothing would pass every comparison below.
        ASSERT_NE(want_d0, insn.d0) << insn.name;
        for (const mode_cost& m : mode_costs) {
            const std::string name = std::string(insn.name) + "_" + m.token;
            SCOPED_TRACE(name);
            const u32 start = at(name);
            const std::string op_entry = name + "_op";
            // A snippet with its own "_op" label keeps its operand at that label; the others use
            // 0x3000.
            const u32 operand_at = at.has(op_entry) ? at(op_entry) : 0x3000;
            // Wipes the operand of the previous mode, so a handler that goes to 0x3000 instead of
            // its own operand address cannot find the right value there by chance.
            b.poke32(0x3000, 0xDEADBEEF);
            if (std::string(m.token) != "d") place_operand(b, operand_at, insn.size, insn.operand);
            // Confirms through the decode table that the assembled opcode really selects the
            // handler named after this mode. Without it a snippet could pass while exercising
            // another handler.
            EXPECT_EQ(m68ec020_row_of(static_cast<std::uint16_t>(b.peek16(start))).name, "op_" + name);
            b.start_at(start);
            set_mode_registers(b, insn.size);
            b.cpu.regs[0] = insn.d0;
            b.cpu.regs[1] = insn.operand;
            const int cycles = b.step();
            EXPECT_EQ(cycles, m.cycles[insn.column]);
            EXPECT_EQ(b.cpu.regs[0], want_d0);
            EXPECT_EQ(b.cpu.get_ccr(), want_ccr);
            // The marker word follows the instruction, so this proves that all extension words
            // were consumed, whatever their number in this mode.
            EXPECT_EQ(b.peek16(b.cpu.pc), 0x50F9u) << "pc must be at the end marker";
            // A1 moves by the operand size for (A1)+ and must stay put in the other modes; the
            // next check does the same for A3 and -(A3).
            EXPECT_EQ(b.cpu.regs[8 + 1], std::string(m.token) == "inc" ? 0x3000 + insn.size : 0x3000u);
            EXPECT_EQ(b.cpu.regs[8 + 3], std::string(m.token) == "dec" ? 0x3000u : 0x3000 + insn.size);
        }
    }
}

// A zero divisor in memory: the (An)+ step has happened when the exception is taken.
TEST(m68ec020_muldiv, zero_divisor_after_the_address_step) {
    m68ec020_bench b;
    snippet_table at;
    ASSERT_TRUE(at.load(b, "muldiv_modes"));
    for (const char* name : {"divu_w_inc", "divs_w_dec", "divl_l_inc", "divl_l_imm"}) {
        SCOPED_TRACE(name);
        const u32 start = at(name);
        const bool is_long = std::string(name).rfind("divl", 0) == 0;
        const bool is_imm = std::string(name).find("imm") != std::string::npos;
        const unsigned size = is_long ? 4 : 2;
        // An immediate divisor sits in the instruction itself, so the zero is poked into the code
        // at its label.
        place_operand(b, is_imm ? at(std::string(name) + "_op") : 0x3000, size, 0);
        b.start_at(start);
        b.set_vector(5, zero_divide_handler);
        set_mode_registers(b, size);
        b.cpu.regs[0] = 0x11112222;
        b.cpu.set_ccr(0x0F);
        // Taken after the mode registers are set and before the step, as the base for the address
        // checks at the end.
        const u32 a1 = b.cpu.regs[9], a3 = b.cpu.regs[11];
        b.step();
        // Opcode word, extension word for the long form, then the immediate: divl_l_imm is 4 + 4 =
        // 8 bytes. The trap check needs the address after the whole instruction.
        const u32 length = (is_long ? 4 : 2) + (is_imm ? size : 0);
        EXPECT_TRUE(took_trap(b, 5, zero_divide_handler, start, start + length));
        EXPECT_EQ(b.cpu.regs[0], 0x11112222u);
        EXPECT_EQ(b.cpu.get_ccr() & 0x1F, 0x0Fu);
        const std::string n = name;
        EXPECT_EQ(b.cpu.regs[9], n.find("_inc") != std::string::npos ? a1 + size : a1);
        EXPECT_EQ(b.cpu.regs[11], n.find("_dec") != std::string::npos ? a3 - size : a3);
    }
}

}  // namespace

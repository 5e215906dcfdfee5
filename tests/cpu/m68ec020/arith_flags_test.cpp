// Condition codes and register results of the add, subtract, compare, negate,
// test and extend instructions, over the carry and overflow boundaries of each
// size and every state of X and Z coming in. The model below works on the sign
// bits of source, destination and result, as the instruction set states them.
#include "tests/cpu/m68ec020/arith_programs.h"

#include <gtest/gtest.h>

namespace {

using u32 = std::uint32_t;

// Selects the branch of model and, in the sweep, the operand registers: cmpa, adda and suba take
// A0 as destination, the others D0. A new kind needs a case in model and, if it has one operand or
// works on A0, a place in the sweep's binary or on_a0 test.
enum class kind { add, sub, addx, subx, cmp, neg, negx, tst, cmpa, adda, suba, ext };

// The rows fill this by position and drop trailing defaults, so a row that differs only in cycles
// still spells out from, fixed and src, as cmpa_w does. New fields belong at the end.
struct flag_family {
    const char* snippet;
    kind k;
    unsigned size;         // bytes; for EXT the size of the result
    // Read only by the ext case, so 0 in the other rows is never used as a size.
    unsigned from = 0;     // EXT: the size extended
    // When set, model takes src in place of D1, and the sweep runs one source value instead of all
    // of them.
    bool fixed = false;    // the source is the instruction's own immediate
    u32 src = 0;
    // Must equal what step() returns for the snippet in every run of the sweep.
    int cycles = 2;
};

// clang-format off
const flag_family families[] = {
    {"add_b", kind::add, 1},   {"add_w", kind::add, 2},   {"add_l", kind::add, 4},
    {"sub_b", kind::sub, 1},   {"sub_w", kind::sub, 2},   {"sub_l", kind::sub, 4},
    {"addx_b", kind::addx, 1}, {"addx_w", kind::addx, 2}, {"addx_l", kind::addx, 4},
    {"subx_b", kind::subx, 1}, {"subx_w", kind::subx, 2}, {"subx_l", kind::subx, 4},
    {"cmp_b", kind::cmp, 1},   {"cmp_w", kind::cmp, 2},   {"cmp_l", kind::cmp, 4},
    {"neg_b", kind::neg, 1},   {"neg_w", kind::neg, 2},   {"neg_l", kind::neg, 4},
    {"negx_b", kind::negx, 1}, {"negx_w", kind::negx, 2}, {"negx_l", kind::negx, 4},
    {"tst_b", kind::tst, 1},   {"tst_w", kind::tst, 2},   {"tst_l", kind::tst, 4},
    {"cmpa_w", kind::cmpa, 2, 0, false, 0, 4}, {"cmpa_l", kind::cmpa, 4, 0, false, 0, 4},
    {"adda_w", kind::adda, 2}, {"adda_l", kind::adda, 4},
    {"suba_w", kind::suba, 2}, {"suba_l", kind::suba, 4},
    {"ext_w", kind::ext, 2, 1, false, 0, 4}, {"ext_l", kind::ext, 4, 2, false, 0, 4},
    {"extb_l", kind::ext, 4, 1, false, 0, 4},
    {"addq_b_1", kind::add, 1, 0, true, 1},  {"addq_w_8", kind::add, 2, 0, true, 8},
    {"addq_l_1", kind::add, 4, 0, true, 1},  {"subq_b_1", kind::sub, 1, 0, true, 1},
    {"subq_w_1", kind::sub, 2, 0, true, 1},  {"subq_l_8", kind::sub, 4, 0, true, 8},
    {"addi_b_80", kind::add, 1, 0, true, 0x80},       {"addi_w_7fff", kind::add, 2, 0, true, 0x7FFF},
    {"addi_l_80000000", kind::add, 4, 0, true, 0x80000000},
    {"subi_b_7f", kind::sub, 1, 0, true, 0x7F},       {"subi_w_8000", kind::sub, 2, 0, true, 0x8000},
    {"subi_l_ffffffff", kind::sub, 4, 0, true, 0xFFFFFFFF},
    {"cmpi_b_ff", kind::cmp, 1, 0, true, 0xFF},       {"cmpi_w_8000", kind::cmp, 2, 0, true, 0x8000},
    {"cmpi_l_7fffffff", kind::cmp, 4, 0, true, 0x7FFFFFFF},
};
// clang-format on

// The boundaries of all three sizes, with other bits above the byte and word.
constexpr u32 values[] = {
    0x00000000, 0x00000001, 0x00000002, 0x0000007E, 0x0000007F, 0x00000080, 0x00000081, 0x000000FE,
    0x000000FF, 0x00000100, 0x00007FFF, 0x00008000, 0x00008001, 0x0000FFFF, 0x00010000, 0x7FFFFFFF,
    0x80000000, 0x80000001, 0xFFFFFFFE, 0xFFFFFFFF, 0x12345678, 0xA5A5A5A5, 0x5A5AFF80, 0xFFFF7F00,
};
// X, N, Z, V, C coming in: none, all, Z alone, X alone, X and Z, N V C.
constexpr u32 ccr_in[] = {0x00, 0x1F, 0x04, 0x10, 0x14, 0x0B};

u32 mask_of(unsigned size) { return size == 1 ? 0xFF : size == 2 ? 0xFFFF : 0xFFFFFFFF; }
// Picks out a single bit, so callers may pass a value whose higher bits are still set. The size
// must be 1, 2 or 4; 0 would make the shift count out of range.
bool sign_of(u32 v, unsigned size) { return (v >> (8 * size - 1)) & 1; }
// Bits above the size are dropped before the sign is copied up: 0x5A5AFF80 as a byte becomes 0x80,
// then 0xFFFFFF80. A long is returned as it is.
u32 sext(u32 v, unsigned size) {
    v &= mask_of(size);
    return size < 4 && sign_of(v, size) ? v | ~mask_of(size) : v;
}

// D1 is left out because no modelled instruction writes it; the sweep compares it with its input
// instead.
struct outcome {
    u32 d0, a0, ccr;
};

// Works out the expected D0, A0 and CCR from the register values before the instruction. Each case
// changes only what its instruction changes; the rest passes through from the input.
outcome model(const flag_family& f, u32 d0, u32 d1, u32 a0, u32 ccr) {
    const bool x_in = ccr & 0x10, z_in = ccr & 0x04;
    // The flags start at their incoming values, so a case that does not assign one leaves it
    // unchanged: ADDA and SUBA keep all five, while CMP, CMPA, TST and EXT keep X.
    bool x = x_in, n = ccr & 8, z = z_in, v = ccr & 2, c = ccr & 1;
    const unsigned sz = f.size;
    const u32 m = mask_of(sz);
    // Kept at full width, because the address forms sign-extend it while the data forms mask it
    // themselves.
    const u32 s = (f.fixed ? f.src : d1);
    const u32 d = d0 & m;
    u32 r = 0;
    outcome out{d0, a0, 0};
    switch (f.k) {
    case kind::add:
    case kind::addx: {
        const u32 xi = f.k == kind::addx && x_in ? 1 : 0;
        r = (d + (s & m) + xi) & m;
        const bool sm = sign_of(s, sz), dm = sign_of(d, sz), rm = sign_of(r, sz);
        v = (sm && dm && !rm) || (!sm && !dm && rm);
        // Carry out of the top bit, from signs alone: both operands have it set, or one has it and
        // the result lost it. For bytes, 0x80 + 0x80 gives 0x00, so C and V are both set.
        c = (sm && dm) || (!rm && dm) || (sm && !rm);
        x = c;
        n = rm;
        // The extended form can clear Z but not set it, so after a chain of ADDX over a long
        // number Z tells whether every part was zero.
        z = f.k == kind::add ? r == 0 : (r == 0 && z_in);
        out.d0 = (d0 & ~m) | r;
        break;
    }
    // CMP shares the subtraction with no X coming in, and differs only in what it stores.
    case kind::sub:
    case kind::subx:
    case kind::cmp: {
        const u32 xi = f.k == kind::subx && x_in ? 1 : 0;
        r = (d - (s & m) - xi) & m;
        const bool sm = sign_of(s, sz), dm = sign_of(d, sz), rm = sign_of(r, sz);
        v = (!sm && dm && !rm) || (sm && !dm && rm);
        // The borrow, from signs alone. For word 1 - 2 the result is 0xFFFF: its sign is set and
        // the destination's is not, so C is set.
        c = (sm && !dm) || (rm && !dm) || (sm && rm);
        n = rm;
        z = f.k == kind::subx ? (r == 0 && z_in) : r == 0;
        // CMP discards the difference and leaves X alone, so only the subtractions write D0 and
        // copy C into X.
        if (f.k != kind::cmp) {
            x = c;
            out.d0 = (d0 & ~m) | r;
        }
        break;
    }
    // A subtraction from 0, so the general rules shrink to two signs. V needs operand and result
    // both negative, as with byte 0x80, which negates to itself. C is clear only when operand and
    // incoming X are both 0.
    case kind::neg:
    case kind::negx: {
        const u32 xi = f.k == kind::negx && x_in ? 1 : 0;
        r = (0 - d - xi) & m;
        const bool dm = sign_of(d, sz), rm = sign_of(r, sz);
        v = dm && rm;
        c = dm || rm;
        x = c;
        n = rm;
        z = f.k == kind::neg ? r == 0 : (r == 0 && z_in);
        out.d0 = (d0 & ~m) | r;
        break;
    }
    case kind::tst:
        n = sign_of(d, sz);
        z = d == 0;
        v = c = false;
        break;
    // Compares all 32 bits even for the word size: source 0xFFFF is extended to 0xFFFFFFFF, so
    // against A0 = 0xFFFFFFFF the result is 0 and Z is set.
    case kind::cmpa: {
        const u32 s32 = sext(s, sz);
        r = a0 - s32;
        const bool sm = sign_of(s32, 4), dm = sign_of(a0, 4), rm = sign_of(r, 4);
        v = (!sm && dm && !rm) || (sm && !dm && rm);
        c = (sm && !dm) || (rm && !dm) || (sm && rm);
        n = rm;
        z = r == 0;
        break;
    }
    case kind::adda: out.a0 = a0 + sext(s, sz); break;
    case kind::suba: out.a0 = a0 - sext(s, sz); break;
    // The mask limits the write to the result size: EXT.W on 0x12340080 changes the low word to
    // 0xFF80 and keeps 0x1234 above it.
    case kind::ext:
        r = sext(d0, f.from) & m;
        out.d0 = (d0 & ~m) | r;
        n = sign_of(r, sz);
        z = r == 0;
        v = c = false;
        break;
    }
    out.ccr = (x ? 0x10 : 0) | (n ? 8 : 0) | (z ? 4 : 0) | (v ? 2 : 0) | (c ? 1 : 0);
    return out;
}

TEST(arith_flags, every_family_over_the_boundaries_and_incoming_flags) {
    m68ec020_bench b;
    ASSERT_TRUE(b.load_program("arith_flags"));
    for (const flag_family& f : families) {
        SCOPED_TRACE(f.snippet);
        const u32 at = arith_snippet_at(b, f.snippet);
        // Ends the whole test, so the families after a missing snippet are not run.
        ASSERT_NE(at, 0u);
        const bool binary = !f.fixed && f.k != kind::neg && f.k != kind::negx && f.k != kind::tst && f.k != kind::ext;
        const bool on_a0 = f.k == kind::cmpa || f.k == kind::adda || f.k == kind::suba;
        int failures = 0;
        for (u32 dst : values) {
            for (u32 src : values) {
                // The first source value is 0, so D1 holds 0 for these rows and each destination
                // runs once per incoming CCR.
                if (!binary && src != values[0]) continue;  // one operand only
                for (u32 ccr : ccr_in) {
                    // The register that is not the destination gets a fixed pattern, so a stray
                    // write to it fails the comparison.
                    const u32 d0 = on_a0 ? 0x5A5A5A5A : dst;
                    const u32 a0 = on_a0 ? dst : 0x00C0FFEE;
                    const u32 d1 = src;
                    b.start_at(at);
                    b.cpu.regs[0] = d0;
                    b.cpu.regs[1] = d1;
                    b.cpu.regs[8] = a0;
                    b.cpu.set_ccr(ccr);
                    const int cycles = b.step();
                    const outcome want = model(f, d0, d1, a0, ccr);
                    const bool ok = cycles == f.cycles && b.cpu.regs[0] == want.d0 && b.cpu.regs[8] == want.a0 &&
                                    b.cpu.regs[1] == d1 && b.cpu.get_ccr() == want.ccr;
                    // The count rises on every failure, but only the first five of a family are
                    // printed; the check after the loops reports the total.
                    if (!ok && ++failures <= 5) {
                        ADD_FAILURE() << std::hex << "dst 0x" << dst << " src 0x" << src << " ccr 0x" << ccr
                                      << ": d0 0x" << b.cpu.regs[0] << " (want 0x" << want.d0 << ") a0 0x"
                                      << b.cpu.regs[8] << " (want 0x" << want.a0 << ") ccr 0x" << b.cpu.get_ccr()
                                      << " (want 0x" << want.ccr << ") d1 0x" << b.cpu.regs[1] << std::dec
                                      << " cycles " << cycles << " (want " << f.cycles << ")";
                    }
                }
            }
        }
        EXPECT_EQ(failures, 0);
    }
}

// The cases the instruction set singles out, each stated on its own.
struct named_case {
    const char* what;
    const char* snippet;
    u32 d0, d1, a0, ccr;
    u32 want_d0, want_a0, want_ccr;
};

// Expected values are written out by hand and do not pass through model, so an error in model
// cannot hide here. Cycles are not compared.
TEST(arith_flags, stated_edge_cases) {
    const named_case cases[] = {
        {"add.b d0,d0 of 0x80 (as d1,d0)", "add_b", 0x12345680, 0x80, 0, 0x00, 0x12345600, 0, 0x17},
        {"add.w 1 to 0x7fff", "add_w", 0xFFFF7FFF, 1, 0, 0x00, 0xFFFF8000, 0, 0x0A},
        {"addq.b #1 to 0x7f", "addq_b_1", 0x7F, 0, 0, 0x00, 0x80, 0, 0x0A},
        {"sub.l 1 from 0", "sub_l", 0, 1, 0, 0x00, 0xFFFFFFFF, 0, 0x19},
        {"sub.l 1 from 0x80000000", "sub_l", 0x80000000, 1, 0, 0x00, 0x7FFFFFFF, 0, 0x02},
        {"addx.l 0 + 0xffffffff + X keeps Z", "addx_l", 0xFFFFFFFF, 0, 0, 0x14, 0, 0, 0x15},
        {"addx.l 0 + 0xffffffff + X, Z clear stays clear", "addx_l", 0xFFFFFFFF, 0, 0, 0x10, 0, 0, 0x11},
        {"addx.l non-zero result clears Z", "addx_l", 0xFFFFFFFF, 1, 0, 0x14, 1, 0, 0x11},
        {"cmp.w 1 - 2", "cmp_w", 0xAAAA0001, 0x55550002, 0, 0x10, 0xAAAA0001, 0, 0x19},
        {"cmpa.w #0xffff against 0xffffffff", "cmpa_w", 0, 0xFFFF, 0xFFFFFFFF, 0x00, 0, 0xFFFFFFFF, 0x04},
        {"neg.b 0x80", "neg_b", 0x80, 0, 0, 0x00, 0x80, 0, 0x1B},
        {"neg of 0", "neg_l", 0, 0, 0, 0x1F, 0, 0, 0x04},
        {"negx.w 0 with X", "negx_w", 0, 0, 0, 0x14, 0xFFFF, 0, 0x19},
        {"negx.w 0 without X keeps Z", "negx_w", 0, 0, 0, 0x04, 0, 0, 0x04},
        {"ext.w of 0x80", "ext_w", 0x12340080, 0, 0, 0x13, 0x1234FF80, 0, 0x18},
        {"ext.l of 0x8000", "ext_l", 0x00008000, 0, 0, 0x00, 0xFFFF8000, 0, 0x08},
        {"extb.l of 0x7f", "extb_l", 0xFFFFFF7F, 0, 0, 0x03, 0x0000007F, 0, 0x00},
        {"adda.w 0x8000 subtracts", "adda_w", 0, 0x8000, 0x00010000, 0x1F, 0, 0x00008000, 0x1F},
        {"adda.w uses the low word", "adda_w", 0, 0xFFFF0001, 0x100, 0x00, 0, 0x101, 0x00},
    };
    m68ec020_bench b;
    ASSERT_TRUE(b.load_program("arith_flags"));
    for (const named_case& t : cases) {
        SCOPED_TRACE(t.what);
        const u32 at = arith_snippet_at(b, t.snippet);
        ASSERT_NE(at, 0u);
        b.start_at(at);
        b.cpu.regs[0] = t.d0;
        b.cpu.regs[1] = t.d1;
        b.cpu.regs[8] = t.a0;
        b.cpu.set_ccr(t.ccr);
        b.step();
        EXPECT_EQ(b.cpu.regs[0], t.want_d0);
        EXPECT_EQ(b.cpu.regs[8], t.want_a0);
        EXPECT_EQ(b.cpu.get_ccr(), t.want_ccr);
    }
}

}  // namespace

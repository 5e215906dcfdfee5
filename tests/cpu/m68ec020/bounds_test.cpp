// Bounds checks and compare-and-swap: CHK, CHK2/CMP2 (signed or unsigned by
// the lower bound), CAS and CAS2 (with the register loads of a failed compare)
// through assembled programs, and every handler in its operand mode.
#include "cpu/m68ec020/m68ec020_rows.h"
#include "tests/cpu/m68ec020/muldiv_snippets.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using u32 = std::uint32_t;

// The vector targets, chk_handler for vector 6 and trace_handler for vector 9, differ from each
// other and from the operand addresses, so a step that ends at one of them shows that the
// exception was taken.
constexpr u32 chk_handler = 0x7000;
constexpr u32 trace_handler = 0x7100;
// Added to an instruction's own cycles when its check fails: a register CHK costs 8 when it passes
// and 8 + 40 = 48 when it traps.
constexpr int chk_exception_cycles = 40;

// ---- CHK ------------------------------------------------------------------------------------
struct chk_case {
    const char* what;
    const char* snippet;
    // value goes into D1 and bound into D2. ccr is loaded before the step, so a row shows which
    // flags move: 0x17 turning into 0x10 clears Z, V and C and keeps X.
    u32 value, bound, ccr;
    u32 want_ccr;
    bool trap;
};

// The comparison is signed and has the operand's size: 0x12340005 counts as 5 for a word, and
// 0x0000FFFF is -1. A negative value traps even when it equals the bound, as the 0xFFFF against
// 0xFFFF row shows. N is set for a negative value, cleared for one above the bound and kept when
// the value is in range.
TEST(m68ec020_bounds, chk) {
    // clang-format off
    const chk_case cases[] = {
        {"word -1 traps with N whatever the bound", "chk_w", 0x0000FFFF, 0x7FFF, 0x00, 0x08, true},
        {"word -1 traps, bound negative too", "chk_w", 0x0000FFFF, 0xFFFF, 0x17, 0x18, true},
        {"in range leaves N, clears V and C", "chk_w", 0x12340005, 5, 0x0B, 0x08, false},
        {"in range with N clear", "chk_w", 0x12340005, 5, 0x17, 0x10, false},
        {"zero word sets Z", "chk_w", 0x00010000, 5, 0x00, 0x04, false},
        {"negative bound, value 0: N clear", "chk_w", 0, 0xFFF0, 0x08, 0x04, true},
        {"above the bound", "chk_w", 6, 5, 0x0F, 0x00, true},
        {"equal to 0x7fff", "chk_w", 0x7FFF, 0x7FFF, 0x00, 0x00, false},
        {"long negative", "chk_l", 0x80000000, 0x7FFFFFFF, 0x00, 0x08, true},
        {"long at the bound", "chk_l", 0x7FFFFFFF, 0x7FFFFFFF, 0x03, 0x00, false},
        {"long uses all 32 bits", "chk_l", 0x00010000, 0xFFFF, 0x00, 0x00, true},
        {"long zero", "chk_l", 0, 0, 0x1B, 0x1C, false},
    };
    // clang-format on
    m68ec020_bench b;
    snippet_table at;
    ASSERT_TRUE(at.load(b, "bounds_cases"));
    for (const chk_case& t : cases) {
        SCOPED_TRACE(t.what);
        // The snippet name selects the code address, so rows that share an instruction share its
        // assembled code.
        const u32 start = at(t.snippet);
        b.start_at(start);
        b.set_vector(6, chk_handler);
        b.cpu.regs[1] = t.value;
        b.cpu.regs[2] = t.bound;
        // Set after start_at, which takes a status register value of its own (see the trace test)
        // and would otherwise replace these flags.
        b.cpu.set_ccr(t.ccr);
        const int cycles = b.step();
        // The check reads the value and must not alter it, whether or not it traps.
        EXPECT_EQ(b.cpu.regs[1], t.value);
        EXPECT_EQ(b.cpu.get_ccr(), t.want_ccr);
        if (t.trap) {
            // The instruction is one word long, so start is its own address and start + 2 that of
            // the next instruction.
            EXPECT_TRUE(took_trap(b, 6, chk_handler, start, start + 2));
            // The exception frame begins with the status register, so the word at A7 holds the
            // flags as they were stacked. This shows that they were updated before the frame was
            // written, not afterwards.
            EXPECT_EQ(b.peek16(b.cpu.regs[15]) & 0x1F, t.want_ccr);
            EXPECT_EQ(cycles, 8 + chk_exception_cycles);
        } else {
            EXPECT_EQ(b.cpu.pc, start + 2);
            EXPECT_EQ(cycles, 8);
        }
    }
}

// ---- CHK2 and CMP2 ---------------------------------------------------------------------------
struct chk2_case {
    const char* what;
    const char* snippet;
    // The bounds lie next to each other, lower first: for a word the lower one is at 0x3000 and
    // the upper one at 0x3002.
    u32 lower, upper;  // stored at A0 with the instruction's size
    u32 value;         // D0 or A1
    // Only Z and C are left to change: 0x1A means strictly inside, 0x1E (Z added) equal to a
    // bound, and 0x1B (C added) outside.
    u32 want_ccr;      // from CCR 0x1A coming in (X, N and V stay)
    // Rows that leave this out expect no exception. That includes the CMP2 rows outside the
    // bounds, which just set C.
    bool trap = false;
};

// The size letter sits at index 5, after a four-letter mnemonic and the underscore, so a suffix
// such as "_a1" does not disturb it. Any letter other than b or w counts as long.
unsigned size_of(const std::string& snippet) {
    const char s = snippet[5];  // "cmp2_b", "chk2_w", ...
    return s == 'b' ? 1 : s == 'w' ? 2 : 4;
}

// A lower bound with its sign bit set makes the comparison signed: with 0xF0 and 0x10 the range is
// -16 to 16, so 0xF8 (-8) is inside and 0x20 (32) outside. For A1 the bounds are sign-extended and
// the whole register is compared: 0x115 is outside 0x10 to 0x20 although its low byte 0x15 would
// be inside.
TEST(m68ec020_bounds, chk2_and_cmp2) {
    // clang-format off
    const chk2_case cases[] = {
        {"byte inside", "cmp2_b", 0x10, 0x20, 0xFFFFFF15, 0x1A},
        {"byte at the lower bound", "cmp2_b", 0x10, 0x20, 0x10, 0x1E},
        {"byte at the upper bound", "cmp2_b", 0x10, 0x20, 0x20, 0x1E},
        {"byte above", "cmp2_b", 0x10, 0x20, 0x21, 0x1B},
        {"byte below", "cmp2_b", 0x10, 0x20, 0x0F, 0x1B},
        {"byte: the upper 24 bits play no part", "cmp2_b", 0x10, 0x20, 0x12345610, 0x1E},
        {"byte 0x80 unsigned above", "cmp2_b", 0x10, 0x7F, 0x80, 0x1B},
        {"byte upper bound 0xf0 stays unsigned", "cmp2_b", 0x10, 0xF0, 0x80, 0x1A},
        {"byte signed bounds: -8 inside", "cmp2_b", 0xF0, 0x10, 0xF8, 0x1A},
        {"byte signed bounds: 0x20 outside", "cmp2_b", 0xF0, 0x10, 0x20, 0x1B},
        {"byte signed bounds: -17 outside", "cmp2_b", 0xF0, 0x10, 0xEF, 0x1B},
        {"byte signed bounds: -16 on the bound", "cmp2_b", 0xF0, 0x10, 0x123456F0, 0x1E},
        {"word on A1 inside", "cmp2_w_a1", 0x0800, 0x2000, 0x00001000, 0x1A},
        {"word on A1: 0x80001000 below, signed long", "cmp2_w_a1", 0x0800, 0x2000, 0x80001000, 0x1B},
        {"word on A1 with signed bounds, A1 not extended", "cmp2_w_a1", 0xFF00, 0x0100, 0x0000FF80, 0x1B},
        {"word on A1 with signed bounds, -128 inside", "cmp2_w_a1", 0xFF00, 0x0100, 0xFFFFFF80, 0x1A},
        {"byte on A1 compares the whole register", "cmp2_b_a1", 0x10, 0x20, 0x00000115, 0x1B},
        {"word full signed range", "cmp2_w", 0x8000, 0x7FFF, 0xFFFF, 0x1A},
        {"word unsigned above", "cmp2_w", 0x0000, 0x7FFF, 0x8000, 0x1B},
        {"long unsigned: 0x7fffffff inside", "cmp2_l", 0x10, 0x80000000, 0x7FFFFFFF, 0x1A},
        {"long unsigned: 0x90000000 above", "cmp2_l", 0x10, 0x80000000, 0x90000000, 0x1B},
        {"long unsigned: on the upper bound", "cmp2_l", 0x10, 0x80000000, 0x80000000, 0x1E},
        {"long signed: 0xfffffff8 inside", "cmp2_l", 0xFFFFFFF0, 0x10, 0xFFFFFFF8, 0x1A},
        {"long signed: 0x80000000 below", "cmp2_l", 0xFFFFFFF0, 0x10, 0x80000000, 0x1B},
        {"long signed: 0x11 above", "cmp2_l", 0xFFFFFFF0, 0x10, 0x11, 0x1B},
        {"long on A1 signed", "cmp2_l_a1", 0xFFFFFFF0, 0x10, 0xFFFFFFF0, 0x1E},
        {"chk2 inside takes no exception", "chk2_b", 0x10, 0x20, 0x15, 0x1A},
        {"chk2 on a bound takes no exception", "chk2_l", 0x10, 0x20, 0x20, 0x1E},
        {"chk2 above traps", "chk2_w", 0x0010, 0x0020, 0x0021, 0x1B, true},
        {"chk2 below traps", "chk2_l", 0x10, 0x20, 0x0F, 0x1B, true},
        {"chk2 on A1 below traps", "chk2_w_a1", 0x0800, 0x2000, 0x80001000, 0x1B, true},
    };
    // clang-format on
    m68ec020_bench b;
    snippet_table at;
    ASSERT_TRUE(at.load(b, "bounds_cases"));
    for (const chk2_case& t : cases) {
        SCOPED_TRACE(t.what);
        const u32 start = at(t.snippet);
        const unsigned size = size_of(t.snippet);
        b.start_at(start);
        b.set_vector(6, chk_handler);
        b.cpu.regs[8] = 0x3000;
        if (size == 1) {
            b.poke8(0x3000, t.lower);
            b.poke8(0x3001, t.upper);
        } else if (size == 2) {
            b.poke16(0x3000, t.lower);
            b.poke16(0x3002, t.upper);
        } else {
            b.poke32(0x3000, t.lower);
            b.poke32(0x3004, t.upper);
        }
        // The "_a1" suffix marks the snippets that compare an address register; the others compare
        // D0.
        const bool on_a1 = std::string(t.snippet).find("_a1") != std::string::npos;
        // The register not under test gets a filler. With bounds 0x10 and 0x20, for example,
        // 0x5A5A is outside, so a handler that read the wrong register would set C where the row
        // expects it clear.
        b.cpu.regs[0] = on_a1 ? 0x5A5A5A5A : t.value;
        b.cpu.regs[9] = on_a1 ? t.value : 0x00005A5A;
        // X, N and V start set and Z and C clear, so a change in any of the five shows up in the
        // expected value.
        b.cpu.set_ccr(0x1A);
        const int cycles = b.step();
        EXPECT_EQ(b.cpu.get_ccr(), t.want_ccr);
        EXPECT_EQ(b.cpu.regs[on_a1 ? 9 : 0], t.value);
        if (t.trap) {
            // Opcode and extension word make four bytes, so the next instruction is at start + 4.
            EXPECT_TRUE(took_trap(b, 6, chk_handler, start, start + 4));
            EXPECT_EQ(cycles, 22 + chk_exception_cycles);
        } else {
            EXPECT_EQ(b.cpu.pc, start + 4);
            // An out-of-bounds CMP2 costs the same 22 cycles as one inside; only a trapping CHK2
            // adds the exception, for 62.
            EXPECT_EQ(cycles, 22);
        }
    }
}

// ---- CAS -------------------------------------------------------------------------------------
struct cas_case {
    const char* what;
    const char* snippet;
    // Must fit the operand's size, because the test compares it directly with the masked Dc to
    // decide whether the swap should happen.
    u32 memory;      // operand at A0 (its size)
    u32 dc, du;      // D1, D2
    u32 ccr;
    // When the compare fails, memory keeps its value and Dc receives it in its low part: a word
    // 0x1234 turns 0xAAAA0001 into 0xAAAA1234.
    u32 want_memory, want_dc, want_ccr;
};

// Sizes are in bytes; a size other than 1 or 2 is treated as a long.
u32 peek_sized(m68ec020_bench& b, u32 a, unsigned size) {
    return size == 1 ? b.peek8(a) : size == 2 ? b.peek16(a) : b.peek32(a);
}
void poke_sized(m68ec020_bench& b, u32 a, unsigned size, u32 v) {
    if (size == 1) b.poke8(a, v);
    else if (size == 2) b.poke16(a, v);
    else b.poke32(a, v);
}

// The flags are those of memory minus Dc, with X kept. Byte 0x01 - 0x02 gives 0xFF with a borrow,
// so N and C are set (0x09); long 0x80000000 - 1 gives 0x7FFFFFFF, a signed overflow, so only V is
// set (0x02).
TEST(m68ec020_bounds, cas) {
    // clang-format off
    const cas_case cases[] = {
        {"word equal stores Du", "cas_w", 0x1234, 0xAAAA1234, 0xBBBB5678, 0x10, 0x5678, 0xAAAA1234, 0x14},
        {"word not equal loads Dc's low word", "cas_w", 0x1234, 0xAAAA0001, 0xBBBB5678, 0x1F, 0x1234, 0xAAAA1234, 0x10},
        {"byte borrow", "cas_b", 0x01, 0x12345602, 0x99, 0x00, 0x01, 0x12345601, 0x09},
        {"byte equal", "cas_b", 0x80, 0xFFFFFF80, 0x7F, 0x0B, 0x7F, 0xFFFFFF80, 0x04},
        {"long overflow of the compare", "cas_l", 0x80000000, 1, 2, 0x00, 0x80000000, 0x80000000, 0x02},
        {"long equal", "cas_l", 0xCAFEF00D, 0xCAFEF00D, 0x12345678, 0x00, 0x12345678, 0xCAFEF00D, 0x04},
    };
    // clang-format on
    m68ec020_bench b;
    snippet_table at;
    ASSERT_TRUE(at.load(b, "bounds_cases"));
    for (const cas_case& t : cases) {
        SCOPED_TRACE(t.what);
        const u32 start = at(t.snippet);
        // Here the size letter is at index 4, since "cas" is one letter shorter than "cmp2" and
        // size_of would look in the wrong place.
        const unsigned size = t.snippet[4] == 'b' ? 1 : t.snippet[4] == 'w' ? 2 : 4;
        b.start_at(start);
        b.cpu.regs[8] = 0x3001;  // odd: CAS accesses are split, never faulted
        // The filler covers 0x3000 to 0x3007 and has to go in before the operand, or it would
        // overwrite it. It leaves a known 0x5A on both sides of the operand at its largest size,
        // 0x3001 to 0x3004.
        b.poke32(0x3000, 0x5A5A5A5A);
        b.poke32(0x3004, 0x5A5A5A5A);
        poke_sized(b, 0x3001, size, t.memory);
        b.cpu.regs[1] = t.dc;
        b.cpu.regs[2] = t.du;
        b.cpu.set_ccr(t.ccr);
        b.logging = true;
        // The bench is shared by all rows, so the log is emptied just before the step; otherwise
        // writes from earlier rows would be counted again.
        b.clear_log();
        const int cycles = b.step();
        b.logging = false;
        // Only the operand-sized low part of Dc takes part: 0xAAAA1234 & 0xFFFF equals a memory
        // word of 0x1234.
        const bool equal = (t.dc & (size == 1 ? 0xFF : size == 2 ? 0xFFFF : 0xFFFFFFFF)) == t.memory;
        EXPECT_EQ(peek_sized(b, 0x3001, size), t.want_memory);
        // The bytes just before and just after the operand must keep the filler, which catches a
        // split write that spills over.
        EXPECT_EQ(b.peek8(0x3000), 0x5Au);
        EXPECT_EQ(b.peek8(0x3001 + size), 0x5Au);
        EXPECT_EQ(b.cpu.regs[1], t.want_dc);
        EXPECT_EQ(b.cpu.regs[2], t.du);
        EXPECT_EQ(b.cpu.get_ccr(), t.want_ccr);
        // The three extra cycles belong to the store of Du, which a failed compare leaves out.
        EXPECT_EQ(cycles, equal ? 19 : 16);
        std::size_t writes = 0;
        for (const bench_access& x : b.log) writes += x.kind == 'w';
        // A word at 0x3001 stays within the aligned long at 0x3000 and takes one write, while a
        // long reaches into the one at 0x3004.
        EXPECT_EQ(writes, equal ? (size == 4 ? 2u : 1u) : 0u) << "a long at an odd address is two bus writes";
    }
}

TEST(m68ec020_bounds, cas_with_t0_is_traced) {
    m68ec020_bench b;
    snippet_table at;
    ASSERT_TRUE(at.load(b, "bounds_cases"));
    for (const char* name : {"cas_w", "cas2_l"}) {
        SCOPED_TRACE(name);
        // 0x6700 is supervisor state with T0 set and T1 clear, the trace on change of flow. CAS
        // and CAS2 are expected to count as such a change although the program counter just moves
        // on.
        b.start_at(at(name), 0x6700);
        b.set_vector(9, trace_handler);
        b.cpu.regs[8] = 0x3000;
        b.cpu.regs[9] = 0x3010;
        b.cpu.regs[1] = 0x1111;  // not equal: the trace does not depend on the swap
        b.step();
        EXPECT_EQ(b.cpu.pc, trace_handler);
        // The word at A7 + 6 holds the frame format and vector offset: 0x2024 is format 2 with
        // offset 0x24, which is 9 * 4.
        EXPECT_EQ(b.peek16(b.cpu.regs[15] + 6), 0x2024u);
    }
}

// ---- CAS2 ------------------------------------------------------------------------------------
struct cas2_case {
    const char* what;
    const char* snippet;
    u32 mem1, mem2;   // at the first and second address
    u32 d1, d3;       // Dc1, Dc2
    // On a failed compare both Dc registers are loaded, including the one whose own compare
    // matched.
    u32 want_d1, want_d3;
    u32 want_ccr;     // from CCR 0x10
    // Also selects the expected cycles and bus accesses: two reads and two writes when true, two
    // reads otherwise.
    bool swapped;
};

// The flags come from the first compare that fails, or from the second if the first matches: 5 - 6
// sets N and C, which with X gives 0x19. A failed word compare sign-extends into Dc when the
// matching Rn is an address register (0x8001 becomes 0xFFFF8001), but replaces just the low word
// when it is a data register. With one Dc for both operands the second load wins, so D1 ends as
// 0x22222222.
TEST(m68ec020_bounds, cas2) {
    // clang-format off
    const cas2_case cases[] = {
        {"long both equal", "cas2_l", 0x11111111, 0x22222222, 0x11111111, 0x22222222, 0x11111111, 0x22222222, 0x14, true},
        {"long first fails: flags from it alone, both loaded", "cas2_l", 5, 0x22222222, 6, 0x22222222, 5, 0x22222222,
         0x19, false},
        {"long second fails: flags from it", "cas2_l", 0x11111111, 0x80000000, 0x11111111, 1, 0x11111111, 0x80000000,
         0x12, false},
        {"word both equal", "cas2_w", 0x1234, 0x5678, 0xAAAA1234, 0xBBBB5678, 0xAAAA1234, 0xBBBB5678, 0x14, true},
        {"word failing with address registers sign-extends", "cas2_w", 0x8001, 0x9002, 0xAAAA0000, 0xBBBB0000,
         0xFFFF8001, 0xFFFF9002, 0x18, false},
        {"word failing with Rn1 = D6 changes only the low word", "cas2_w_d6", 0x8001, 0x9002, 0xAAAA0000, 0xBBBB0000,
         0xAAAA8001, 0xFFFF9002, 0x18, false},
        {"word failing with data registers", "cas2_w_d6_d7", 0x8001, 0x0002, 0xAAAA8001, 0xBBBB0000, 0xAAAA8001,
         0xBBBB0002, 0x10, false},
        {"same Dc register ends with the second operand", "cas2_l_same", 0x11111111, 0x22222222, 0x33333333, 0x33333333,
         0x22222222, 0x33333333, 0x19, false},
    };
    // clang-format on
    m68ec020_bench b;
    snippet_table at;
    ASSERT_TRUE(at.load(b, "bounds_cases"));
    for (const cas2_case& t : cases) {
        SCOPED_TRACE(t.what);
        // Searched for rather than indexed, because names such as "cas2_w_d6" carry a suffix; a
        // name without "_w" is a long.
        const unsigned size = std::string(t.snippet).find("_w") != std::string::npos ? 2 : 4;
        const u32 start = at(t.snippet);
        b.start_at(start);
        // A0 and D6 hold the same address, as do A1 and D7, so the snippets can use either kind of
        // pointer register and still reach the same two operands.
        b.cpu.regs[8] = 0x3000;   // A0
        b.cpu.regs[6] = 0x3000;   // D6
        b.cpu.regs[9] = 0x3010;   // A1
        b.cpu.regs[7] = 0x3010;   // D7
        poke_sized(b, 0x3000, size, t.mem1);
        poke_sized(b, 0x3010, size, t.mem2);
        b.cpu.regs[1] = t.d1;
        b.cpu.regs[3] = t.d3;
        // D2 and D4 are the two update values. Their different patterns show a swap that stored
        // them the wrong way round.
        b.cpu.regs[2] = 0xD2D2D2D2;
        b.cpu.regs[4] = 0xD4D4D4D4;
        b.cpu.set_ccr(0x10);
        b.logging = true;
        b.clear_log();
        const int cycles = b.step();
        b.logging = false;
        EXPECT_EQ(b.cpu.get_ccr(), t.want_ccr);
        EXPECT_EQ(b.cpu.regs[1], t.want_d1);
        EXPECT_EQ(b.cpu.regs[3], t.want_d3);
        // CAS2 has two extension words after the opcode, six bytes in total.
        EXPECT_EQ(b.cpu.pc, start + 6);
        EXPECT_EQ(cycles, t.swapped ? 15 : 12);
        std::vector<bench_access> accesses;
        // Instruction fetches are logged too and are dropped here, so the positions below count
        // operand accesses alone.
        for (const bench_access& x : b.log)
            if (x.kind != 'f') accesses.push_back(x);
        if (t.swapped) {
            EXPECT_EQ(peek_sized(b, 0x3000, size), 0xD2D2D2D2 & (size == 2 ? 0xFFFF : 0xFFFFFFFF));
            EXPECT_EQ(peek_sized(b, 0x3010, size), 0xD4D4D4D4 & (size == 2 ? 0xFFFF : 0xFFFFFFFF));
            // Both reads come before the first write, since nothing may be stored until both
            // compares have matched; the writes then follow in operand order.
            ASSERT_EQ(accesses.size(), 4u);
            EXPECT_EQ(accesses[2].kind, 'w');
            EXPECT_EQ(accesses[2].address, 0x3000u);
            EXPECT_EQ(accesses[3].address, 0x3010u);
        } else {
            EXPECT_EQ(peek_sized(b, 0x3000, size), t.mem1);
            EXPECT_EQ(peek_sized(b, 0x3010, size), t.mem2);
            ASSERT_EQ(accesses.size(), 2u) << "both operands are read, nothing written";
            EXPECT_EQ(accesses[0].kind, 'r');
            EXPECT_EQ(accesses[0].address, 0x3000u);
            EXPECT_EQ(accesses[1].address, 0x3010u);
        }
    }
}

// ---- every handler in its operand mode --------------------------------------------------------
struct mode_row {
    // Last part of the snippet name and of the handler name, as in "chk_w_ind" and "op_chk_w_ind".
    const char* token;
    int chk_w, chk_l, chk2, cas;  // base cycles; 0: not a mode of that instruction
};

// clang-format off
const mode_row mode_rows[] = {
    {"d", 8, 8, 0, 0},          {"ind", 12, 12, 22, 16},   {"inc", 12, 12, 0, 16},    {"dec", 13, 13, 0, 17},
    {"disp", 13, 13, 23, 17},   {"idx", 15, 15, 25, 19},   {"absw", 12, 12, 22, 16},  {"absl", 12, 12, 22, 16},
    {"pcdisp", 13, 13, 23, 0},  {"pcidx", 15, 15, 23, 0},  {"imm", 10, 12, 0, 0},     {"inc7", 0, 0, 0, 16},
    {"dec7", 0, 0, 0, 17},
};
// clang-format on

void set_mode_registers(m68ec020_bench& b, unsigned size) {
    // Index 8 + n is An. A1 points at the operand and A3 one operand past it, so that predecrement
    // lands on 0x3000. A4 starts 0x10 below. These values have to agree with the displacements and
    // indexes assembled into the snippets.
    b.cpu.regs[8 + 1] = 0x3000;
    b.cpu.regs[8 + 3] = 0x3000 + size;
    b.cpu.regs[8 + 4] = 0x2FF0;
    b.cpu.regs[7] = 4;
    b.cpu.regs[5] = 2;
}

u32 operand_address(const snippet_table& at, const std::string& name) {
    // A mode whose operand lies within the program has a label with the suffix "_op"; the others
    // use the common address 0x3000.
    return at.has(name + "_op") ? at(name + "_op") : 0x3000;
}

const char* size_token(unsigned size) { return size == 1 ? "b" : size == 2 ? "w" : "l"; }

// CHK against a bound of 0x100 in each mode: 0x100 passes, 0x101 traps (the
// register form checks D1 against itself and always passes).
TEST(m68ec020_bounds, chk_in_every_mode) {
    m68ec020_bench b;
    snippet_table at;
    ASSERT_TRUE(at.load(b, "bounds_modes"));
    for (unsigned size : {2u, 4u}) {
        for (const mode_row& m : mode_rows) {
            // Word and long have separate columns because the immediate form differs: 10 cycles
            // for a word, 12 for a long.
            const int base = size == 2 ? m.chk_w : m.chk_l;
            if (!base) continue;
            const std::string name = std::string("chk_") + size_token(size) + "_" + m.token;
            SCOPED_TRACE(name);
            const u32 start = at(name);
            const bool is_d = std::string(m.token) == "d";
            constexpr u32 bound = 0x100;
            // Removes the bound left by the previous mode. Should a mode with its operand
            // elsewhere read 0x3000 by mistake, it would get 0xDEAD, a negative word, and trap at
            // 0x100 where it should pass.
            b.poke32(0x3000, 0xDEADBEEF);
            if (!is_d) poke_sized(b, operand_address(at, name), size, bound);
            // Looks up the opcode word in the handler table, so the test fails if a mode is served
            // by another handler that happens to give the same result.
            EXPECT_EQ(m68ec020_row_of(static_cast<std::uint16_t>(b.peek16(start))).name, "op_" + name);
            for (u32 value : {bound, bound + 1}) {
                const bool trap = !is_d && value > bound;
                b.start_at(start);
                b.set_vector(6, chk_handler);
                // Repeated for each value, because the postincrement and predecrement forms have
                // moved A1 or A3 in the previous step.
                set_mode_registers(b, size);
                b.cpu.regs[1] = value;
                const int cycles = b.step();
                EXPECT_EQ(cycles, base + (trap ? chk_exception_cycles : 0)) << "value " << value;
                EXPECT_EQ(b.cpu.pc == chk_handler, trap) << "value " << value;
                // The address register steps by the operand size on the trapping pass as well as
                // on the passing one.
                EXPECT_EQ(b.cpu.regs[8 + 1], std::string(m.token) == "inc" ? 0x3000 + size : 0x3000u);
                EXPECT_EQ(b.cpu.regs[8 + 3], std::string(m.token) == "dec" ? 0x3000u : 0x3000 + size);
            }
        }
    }
}

// CHK2 with bounds 0x10 and 0x20 in each mode: 0x20 passes with Z, 0x21 traps.
TEST(m68ec020_bounds, chk2_in_every_mode) {
    m68ec020_bench b;
    snippet_table at;
    ASSERT_TRUE(at.load(b, "bounds_modes"));
    for (unsigned size : {1u, 2u, 4u}) {
        for (const mode_row& m : mode_rows) {
            if (!m.chk2) continue;
            const std::string name = std::string("chk2_") + size_token(size) + "_" + m.token;
            SCOPED_TRACE(name);
            const u32 start = at(name);
            const u32 where = operand_address(at, name);
            // Two longs are filled because a pair of long bounds takes eight bytes.
            b.poke32(0x3000, 0xDEADBEEF);
            b.poke32(0x3004, 0xDEADBEEF);
            poke_sized(b, where, size, 0x10);
            poke_sized(b, where + size, size, 0x20);
            EXPECT_EQ(m68ec020_row_of(static_cast<std::uint16_t>(b.peek16(start))).name, "op_" + name);
            for (u32 value : {0x20u, 0x21u}) {
                const bool trap = value == 0x21;
                b.start_at(start);
                b.set_vector(6, chk_handler);
                set_mode_registers(b, size);
                // CHK2 compares D0 here, whereas the CHK snippets take their value from D1.
                b.cpu.regs[0] = value;
                const int cycles = b.step();
                EXPECT_EQ(cycles, m.chk2 + (trap ? chk_exception_cycles : 0)) << "value " << value;
                EXPECT_EQ(b.cpu.pc == chk_handler, trap) << "value " << value;
                if (!trap) {
                    // Mask 5 picks Z and C: 0x20 equals the upper bound, so Z must be set and C
                    // clear.
                    EXPECT_EQ(b.cpu.get_ccr() & 5, 4u);
                }
            }
        }
    }
}

// CAS in each mode with the operand equal to Dc: Du is stored there. A byte on
// A7 steps it by 2; words and longs on A7 use the general handlers.
TEST(m68ec020_bounds, cas_in_every_mode) {
    m68ec020_bench b;
    snippet_table at;
    ASSERT_TRUE(at.load(b, "bounds_modes"));
    for (unsigned size : {1u, 2u, 4u}) {
        for (const mode_row& m : mode_rows) {
            if (!m.cas) continue;
            const std::string token = m.token;
            const std::string name = std::string("cas_") + size_token(size) + "_" + token;
            SCOPED_TRACE(name);
            const u32 start = at(name);
            const bool on_a7 = token == "inc7" || token == "dec7";
            // A7 must stay even, so a byte moves it by 2; words and longs move it by their own
            // size.
            const u32 step = on_a7 && size == 1 ? 2 : size;
            std::string handler = "op_" + name;
            // For words and longs A7 steps like any other address register, so "cas_w_inc7" is
            // expected to resolve to "op_cas_w_inc".
            if (on_a7 && size != 1) handler = std::string("op_cas_") + size_token(size) + (token == "inc7" ? "_inc" : "_dec");
            EXPECT_EQ(m68ec020_row_of(static_cast<std::uint16_t>(b.peek16(start))).name, handler);
            b.poke32(0x3000, 0xDEADBEEF);
            // Memory and D1 get the same number, so the compare matches at each size; for a byte
            // just the low part, 0x21, takes part.
            poke_sized(b, 0x3000, size, 0x4321);
            // The third argument is the initial A7. For predecrement it starts one step above the
            // operand, at 0x3002 for a byte, so that the access falls on 0x3000.
            b.start_at(start, 0x2700, token == "dec7" ? 0x3000 + step : 0x3000);
            set_mode_registers(b, size);
            b.cpu.regs[1] = 0x4321;
            b.cpu.regs[2] = 0x8765;
            const int cycles = b.step();
            // The table holds the cost of a failed compare; the successful swap here adds the same
            // three cycles as 19 against 16 in the cas test.
            EXPECT_EQ(cycles, m.cas + 3);
            // A byte store leaves 0x65. The 0xFFFF mask also serves longs, since 0x8765 has no
            // higher bits.
            EXPECT_EQ(peek_sized(b, 0x3000, size), 0x8765u & (size == 1 ? 0xFF : 0xFFFF));
            EXPECT_EQ(b.cpu.get_ccr() & 4, 4u);
            EXPECT_EQ(b.cpu.regs[8 + 1], token == "inc" ? 0x3000 + size : 0x3000u);
            EXPECT_EQ(b.cpu.regs[8 + 3], token == "dec" ? 0x3000u : 0x3000 + size);
            if (on_a7) {
                EXPECT_EQ(b.cpu.regs[15], token == "inc7" ? 0x3000 + step : 0x3000u);
            }
        }
    }
}

}  // namespace

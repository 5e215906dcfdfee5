// MOVE, MOVEA and MOVEQ: every size and mode combination against an operand
// model, the order of side effects on shared registers, the two-word long
// push, PC-relative reads and costs.
#include "cpu/m68ec020/m68ec020_rows.h"
#include "tests/cpu/m68ec020/bench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using u32 = std::uint32_t;

// The operand modes as the tests name them (independent of the core's tables).
enum class om { d, a, ind, inc, dec, inc7, dec7, disp, idx, absw, absl, pcdisp, pcidx, imm };

// Gives the mode's part of a row name, so that MOVE.W (A1)+,D2 is looked up as op_move_w_inc_d.
const char* token(om m) {
    // The names stand in the order of the om enumerators, since the enumerator's value is the
    // index. A mode inserted in one list must go to the same place in the other.
    static const char* const names[] = {"d",    "a",   "ind",  "inc",  "dec",    "inc7",  "dec7",
                                        "disp", "idx", "absw", "absl", "pcdisp", "pcidx", "imm"};
    return names[static_cast<int>(m)];
}

// The architecture's 6-bit field (mode << 3 | register) for a register r.
u32 field(om m, u32 r) {
    // The modes that share mode number 7 and the two A7 forms ignore r. For example, disp with r =
    // 2 gives 40 | 2 = 42, while inc7 gives 31, the same bits as inc would with r = 7; the
    // separate enumerators exist because a byte step on A7 is 2.
    switch (m) {
    case om::d: return r;
    case om::a: return 8 | r;
    case om::ind: return 16 | r;
    case om::inc: return 24 | r;
    case om::dec: return 32 | r;
    case om::inc7: return 24 | 7;
    case om::dec7: return 32 | 7;
    case om::disp: return 40 | r;
    case om::idx: return 48 | r;
    case om::absw: return 56;
    case om::absl: return 57;
    case om::pcdisp: return 58;
    case om::pcidx: return 59;
    case om::imm: return 60;
    }
    // No enumerator gets here, as the switch returns for all of them; the line gives the function
    // a value on every path.
    return 0;
}

// Sizes are byte counts, and anything other than 1 or 2 is taken as a long, here and in the
// helpers below.
u32 size_mask(unsigned size) { return size == 1 ? 0xFF : (size == 2 ? 0xFFFF : 0xFFFFFFFF); }
u32 sext(u32 v, unsigned size) {
    // The narrowing cast drops the upper bits and the conversion back to u32 repeats the sign:
    // 0x80 becomes 0xFFFFFF80. The word case turns 0x8001 into 0xFFFF8001 in the same way.
    if (size == 1) return static_cast<u32>(static_cast<std::int8_t>(v));
    if (size == 2) return static_cast<u32>(static_cast<std::int16_t>(v));
    return v;
}
// MOVE codes its size in bits 13-12 as 1 for byte, 3 for word and 2 for long, so the values do not
// rise with the size.
u32 size_bits(unsigned size) { return size == 1 ? 0x1000 : (size == 2 ? 0x3000 : 0x2000); }
const char* size_token(unsigned size) { return size == 1 ? "b" : (size == 2 ? "w" : "l"); }

// Cost of MOVE by source row and destination column, as the processor's
// timing table gives it (the A7 byte forms cost as (An)+ and -(An)).
int reference_cycles(om s, om d, unsigned size) {
    // The row depends on the size only for an immediate source, where a long takes row 12 and the
    // shorter sizes row 11.
    const auto row = [&]() -> int {
        switch (s) {
        case om::d: return 0;
        case om::a: return 1;
        case om::ind: return 2;
        case om::inc: case om::inc7: return 3;
        case om::dec: case om::dec7: return 4;
        case om::disp: return 5;
        case om::idx: return 6;
        case om::absw: return 7;
        case om::absl: return 8;
        case om::pcdisp: return 9;
        case om::pcidx: return 10;
        default: return size == 4 ? 12 : 11;
        }
    }();
    // Only absl is meant to reach the default; the PC-relative and immediate modes are not in the
    // destination lists of all_combinations.
    const auto col = [&]() -> int {
        switch (d) {
        case om::d: return 0;
        case om::a: return 1;
        case om::ind: return 2;
        case om::inc: case om::inc7: return 3;
        case om::dec: case om::dec7: return 4;
        case om::disp: return 5;
        case om::idx: return 6;
        case om::absw: return 7;
        default: return 8;
        }
    }();
    // Each row is the first one plus a constant for fetching the source, which is a quick check
    // when editing: an indexed source adds 7, so 2 becomes 9 in column 0 and 7 becomes 14 in
    // column 6. MOVE.L D0,-(A1) is row 0, column 4, which gives 5.
    static const int table[13][9] = {
        {2, 2, 4, 4, 5, 5, 7, 4, 6},      {2, 2, 4, 4, 5, 5, 7, 4, 6},     {6, 6, 8, 8, 9, 9, 11, 8, 10},
        {6, 6, 8, 8, 9, 9, 11, 8, 10},    {7, 7, 9, 9, 10, 10, 12, 9, 11}, {7, 7, 9, 9, 10, 10, 12, 9, 11},
        {9, 9, 11, 11, 12, 12, 14, 11, 13}, {6, 6, 8, 8, 9, 9, 11, 8, 10}, {6, 6, 8, 8, 9, 9, 11, 8, 10},
        {7, 7, 9, 9, 10, 10, 12, 9, 11},  {9, 9, 11, 11, 12, 12, 14, 11, 13}, {4, 4, 6, 6, 7, 7, 9, 6, 8},
        {6, 6, 8, 8, 9, 9, 11, 8, 10},
    };
    return table[row][col];
}

constexpr u32 code = 0x1000;  // the instruction under test

// Fills the areas the operands use with a byte pattern that no value repeats.
void fill_pattern(m68ec020_bench& b) {
    // The first area begins above the longest instruction, five words ending at 0x1009, and covers
    // the PC-relative operands at 0x102A and 0x1102. The others surround the source and
    // destination addresses that the two setup functions choose, including the absolute long ones
    // above 0x10000. Since 7 is odd, the low eight bits differ between any two addresses less than
    // 256 apart.
    const u32 areas[][2] = {{0x1010, 0x1200}, {0x2F00, 0x3100}, {0x3F00, 0x4100}, {0x13040, 0x13070}, {0x14050, 0x14080}};
    for (const auto& r : areas)
        for (u32 a = r[0]; a < r[1]; ++a) b.poke8(a, (a * 7) ^ 0x5A);
}

void put(m68ec020_bench& b, u32 a, u32 v, unsigned size) {
    if (size == 1) b.poke8(a, v);
    else if (size == 2) b.poke16(a, v);
    else b.poke32(a, v);
}
u32 get(m68ec020_bench& b, u32 a, unsigned size) {
    return size == 1 ? b.peek8(a) : (size == 2 ? b.peek16(a) : b.peek32(a));
}

// The register file the instruction should leave, and what it must access.
struct expectation {
    // Starts as a copy of the bench registers once the source is prepared, then gets the source
    // step and the destination's result.
    u32 regs[16];
    // -1 means the source mode steps nothing; 15 tells setup_destination that A7 has already
    // moved.
    int src_step_reg = -1;   // register the source mode steps, and its value after
    u32 src_step_value = 0;
    std::vector<u32> words;  // extension words in stream order
    u32 dst_address = 0;     // memory destination
    bool dst_memory = false;
    // Stays false for PC-relative sources, whose operand is read as a program fetch and is logged
    // as 'f' instead of 'r'.
    bool src_data_read = false;
};

// Source on register 1 (A7 for the byte forms): places value where the mode
// takes it from and records the register step.
void setup_source(m68ec020_bench& b, expectation& e, om m, unsigned size, u32 value) {
    // This is the live register file: the cases write start values here, while the values after
    // the step go only into the expectation.
    u32* r = b.cpu.regs;
    const u32 k = size;
    u32 addr = 0;
    // The step is held back until the register copy has been made at the end; recorded earlier, it
    // would be overwritten by that copy.
    const auto step = [&](int reg, u32 v) {
        e.src_step_reg = reg;
        e.src_step_value = v;
    };
    switch (m) {
    // The bits above the operand are filled with 0xC3 bytes, so a byte value of 0x81 gives
    // 0xC3C3C381 and a move that takes too much of the register shows up.
    case om::d: r[1] = (0xC3C3C3C3 & ~size_mask(size)) | value; break;
    case om::a: r[9] = (0xC3C3C3C3 & ~size_mask(size)) | value; break;
    case om::ind: r[9] = addr = 0x3000; break;
    case om::inc: r[9] = addr = 0x3000; step(9, 0x3000 + k); break;
    case om::dec: r[9] = 0x3010; addr = 0x3010 - k; step(9, addr); break;
    // A byte step on A7 is 2, which keeps the stack pointer even: 0x3000 goes to 0x3002 here, and
    // 0x3010 goes to 0x300E in the predecrement form.
    case om::inc7: r[15] = addr = 0x3000; step(15, 0x3002); break;
    case om::dec7: r[15] = 0x3010; addr = 0x300E; step(15, addr); break;
    case om::disp: r[9] = 0x3000; addr = 0x3010; e.words.push_back(0x0010); break;
    case om::idx: r[9] = 0x3000; r[5] = 0x20; addr = 0x3028; e.words.push_back(0x5008); break;  // (8,A1,D5.W)
    case om::absw: addr = 0x3040; e.words.push_back(0x3040); break;
    case om::absl: addr = 0x13050; e.words.push_back(0x0001); e.words.push_back(0x3050); break;
    // The base is the address of the extension word, not of the opcode: 0x1002 + 0x100 = 0x1102.
    // The source's words come first after the opcode, so this holds whatever the destination adds.
    case om::pcdisp: addr = code + 2 + 0x100; e.words.push_back(0x0100); break;
    case om::pcidx: r[5] = 0x20; addr = code + 2 + 0x20 + 8; e.words.push_back(0x5008); break;
    case om::imm:
        if (size == 1) e.words.push_back(0xAB00 | value);  // the high byte is ignored
        else if (size == 2) e.words.push_back(value);
        else {
            e.words.push_back(value >> 16);
            e.words.push_back(value & 0xFFFF);
        }
        break;
    }
    // PC-relative operands are placed in memory as well, over the fill pattern, so this has to run
    // after fill_pattern.
    if (m != om::d && m != om::a && m != om::imm) put(b, addr, value, size);
    e.src_data_read = m != om::d && m != om::a && m != om::imm && m != om::pcdisp && m != om::pcidx;
    // Copied after the switch so that the source registers set above are included, and before the
    // step is applied.
    for (unsigned i = 0; i < 16; ++i) e.regs[i] = r[i];
    if (e.src_step_reg >= 0) e.regs[e.src_step_reg] = e.src_step_value;
}

// Destination on register 2 (A7 for the byte forms; after a source step on A7
// the destination starts from the stepped value).
void setup_destination(m68ec020_bench& b, expectation& e, om m, unsigned size, u32 value) {
    const u32 k = size;
    // Gives a register the same start value in the bench and in the expectation; the cases then
    // change only the expectation to the result.
    const auto set = [&](unsigned i, u32 v) { b.cpu.regs[i] = e.regs[i] = v; };
    // With A7 stepped by the source, resetting it here would destroy the source address. The
    // destination continues from the expected value instead: (A7)+,-(A7) reads at 0x3000, steps to
    // 0x3002 and writes at 0x3000 again. This is why setup_source must run first; its extension
    // words must also precede those added here.
    const bool a7_shared = e.src_step_reg == 15;
    e.dst_memory = m != om::d && m != om::a;
    switch (m) {
    case om::d: set(2, 0x5A5A5A5A); e.regs[2] = (0x5A5A5A5A & ~size_mask(size)) | value; break;
    // MOVEA writes the whole register, so a word of 0x8001 must arrive as 0xFFFF8001 with nothing
    // left of the 0x5A filler.
    case om::a: set(10, 0x5A5A5A5A); e.regs[10] = sext(value, size); break;
    case om::ind: set(10, 0x4000); e.dst_address = 0x4000; break;
    case om::inc: set(10, 0x4000); e.dst_address = 0x4000; e.regs[10] = 0x4000 + k; break;
    case om::dec: set(10, 0x4010); e.dst_address = e.regs[10] = 0x4010 - k; break;
    case om::inc7:
        // The address is taken before the step here, and after it in the predecrement case below.
        if (!a7_shared) set(15, 0x4000);
        e.dst_address = e.regs[15];
        e.regs[15] += 2;
        break;
    case om::dec7:
        if (!a7_shared) set(15, 0x4010);
        e.regs[15] -= 2;
        e.dst_address = e.regs[15];
        break;
    case om::disp: set(10, 0x4000); e.dst_address = 0x4010; e.words.push_back(0x0010); break;
    // The extension word 0x6010 selects D6.W with displacement 0x10, so the address is 0x4000 +
    // 0x40 + 0x10 = 0x4050.
    case om::idx: set(10, 0x4000); set(6, 0x40); e.dst_address = 0x4050; e.words.push_back(0x6010); break;  // (16,A2,D6.W)
    case om::absw: e.dst_address = 0x4070; e.words.push_back(0x4070); break;
    case om::absl: e.dst_address = 0x14060; e.words.push_back(0x0001); e.words.push_back(0x4060); break;
    default: break;
    }
}

struct combo {
    unsigned size;
    om src;
    om dst;
};

// Bytes have the A7 step modes as separate entries and no address register on either side. Words
// and longs have address registers but no A7 entries, as their step on A7 is the ordinary operand
// size.
std::vector<combo> all_combinations() {
    const om src_b[] = {om::d,    om::ind,  om::inc,  om::dec,    om::inc7,  om::dec7, om::disp,
                        om::idx,  om::absw, om::absl, om::pcdisp, om::pcidx, om::imm};
    const om src_wl[] = {om::d,   om::a,    om::ind,  om::inc,    om::dec,   om::disp,
                         om::idx, om::absw, om::absl, om::pcdisp, om::pcidx, om::imm};
    const om dst_b[] = {om::d, om::ind, om::inc, om::dec, om::inc7, om::dec7, om::disp, om::idx, om::absw, om::absl};
    const om dst_wl[] = {om::d, om::a, om::ind, om::inc, om::dec, om::disp, om::idx, om::absw, om::absl};
    std::vector<combo> out;
    for (om s : src_b)
        for (om d : dst_b) out.push_back({1, s, d});
    for (unsigned size : {2u, 4u})
        for (om s : src_wl)
            for (om d : dst_wl) out.push_back({size, s, d});
    return out;
}

TEST(m68ec020_move, every_combination_moves_its_operand) {
    const std::vector<combo> combos = all_combinations();
    // 13 sources by 10 destinations for bytes is 130, and 12 by 9 for each of the two larger sizes
    // is 216, which makes 346.
    ASSERT_EQ(combos.size(), 346u) << "MOVE and MOVEA without MOVEQ";
    // One bench serves all the runs, so each pass must set memory, registers and flags again
    // before it steps.
    m68ec020_bench b;
    for (const combo& t : combos) {
        const bool movea = t.dst == om::a;
        const std::string name = std::string(movea ? "op_movea_" : "op_move_") + size_token(t.size) + "_" +
                                 token(t.src) + "_" + token(t.dst);
        // The first value has the top bit and bit 0 set (0x81, 0x8001 or 0x80000001) to test N and
        // both ends of the operand, the second tests Z, and the third is positive with distinct
        // bytes.
        const u32 values[3] = {0x80u << (8 * (t.size - 1)) | 1, 0, t.size == 1 ? 0x5Cu : (t.size == 2 ? 0x1234u : 0x12345678u)};
        for (int vi = 0; vi < 3; ++vi) {
            const u32 value = values[vi] & size_mask(t.size);
            SCOPED_TRACE(name + " value " + std::to_string(value));
            fill_pattern(b);
            b.start_at(code);
            for (unsigned i = 0; i < 15; ++i) b.cpu.regs[i] = 0x11110000 + i;
            b.cpu.regs[15] = 0x8000;
            // The negative value starts with all five flags set, so the step must clear Z, V and C
            // and keep X: 0x1F becomes 0x18. The other two start with none set.
            const u32 ccr = vi == 0 ? 0x1F : 0x00;
            b.cpu.set_ccr(ccr);
            expectation e;
            setup_source(b, e, t.src, t.size, value);
            setup_destination(b, e, t.dst, t.size, value);
            // The destination field has its halves swapped against the source field: register in
            // bits 11-9, mode in bits 8-6. MOVE.W (A1)+,(16,A2) is 0x3000 | 2 << 9 | 5 << 6 | 0x19
            // = 0x3559.
            const u32 opcode = size_bits(t.size) | ((field(t.dst, 2) & 7) << 9) | ((field(t.dst, 2) >> 3) << 6) |
                               field(t.src, 1);
            // Being an assertion, a wrong row name ends the whole test, since the remaining checks
            // would exercise another instruction.
            ASSERT_EQ(m68ec020_row_of(static_cast<std::uint16_t>(opcode)).name, name);
            b.poke16(code, opcode);
            for (std::size_t i = 0; i < e.words.size(); ++i) b.poke16(code + 2 + 2 * static_cast<u32>(i), e.words[i]);

            // Memory as it should be afterwards around the destination.
            std::vector<std::uint8_t> window;
            // The window runs from four bytes below the destination to seven above its first byte,
            // so a write that is too wide or misplaced is seen in the pattern. For a register
            // destination the subtraction wraps, but the value is then not used.
            const u32 w0 = e.dst_address - 4;
            if (e.dst_memory) {
                for (u32 a = w0; a < e.dst_address + 8; ++a) window.push_back(static_cast<std::uint8_t>(b.peek8(a)));
                // The operand is laid over the saved bytes in big-endian order: 0x1234 puts 0x12
                // at index 4 and 0x34 at index 5.
                for (unsigned i = 0; i < t.size; ++i)
                    window[4 + i] = static_cast<std::uint8_t>(value >> (8 * (t.size - 1 - i)));
            }

            b.logging = true;
            b.clear_log();
            EXPECT_EQ(b.step(), reference_cycles(t.src, t.dst, t.size));
            b.logging = false;
            EXPECT_EQ(b.cpu.pc, code + 2 + 2 * static_cast<u32>(e.words.size()));
            for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(b.cpu.regs[i], e.regs[i]) << "register " << i;
            if (e.dst_memory) {
                for (u32 i = 0; i < window.size(); ++i) EXPECT_EQ(b.peek8(w0 + i), window[i]) << "byte at " << std::hex << w0 + i;
            }
            if (movea) {
                EXPECT_EQ(b.cpu.get_ccr(), ccr) << "MOVEA changes no flag";
            } else {
                // The sign is the operand's own top bit, bit 7, 15 or 31. V and C are absent from
                // the expected value below, so they must read as zero.
                const u32 n = (value >> (8 * t.size - 1)) & 1;
                EXPECT_EQ(b.cpu.get_ccr(), (ccr & 0x10) | (n << 3) | (value == 0 ? 4u : 0u));
            }
            int reads = 0, writes = 0;
            for (const bench_access& x : b.log) {
                reads += x.kind == 'r';
                writes += x.kind == 'w';
            }
            // Every memory operand here lies within one aligned long, so a single access is enough
            // and a second one would be an error.
            EXPECT_EQ(reads, e.src_data_read ? 1 : 0);
            // A long to -(An) is the exception with two word writes; their order is checked in
            // long_to_predecrement_writes_the_low_word_first.
            EXPECT_EQ(writes, !e.dst_memory ? 0 : (t.size == 4 && t.dst == om::dec ? 2 : 1));
        }
    }
}

struct order_case {
    const char* what;
    std::vector<u32> words;
    u32 a0, a1, a7;           // before
    u32 a0_after, a1_after, a7_after;
    u32 address;              // where the value must be
    // An address of 0 above means that the result goes to D0; the value field is then ignored.
    unsigned size;
    u32 value;
};

// Preset memory: the long at 0x3000 is 0x11223344, at 0x2FFC 0x55667788.
TEST(m68ec020_move, side_effects_on_shared_registers_in_order) {
    // When both operands use one register, the source is finished first. In move.w a0,-(a0) the
    // word stored is 0x3000, from A0 before the decrement. In move.l -(a1),-(a1), A1 goes from
    // 0x3004 to 0x3000 for the read and on to 0x2FFC for the write.
    const order_case cases[] = {
        {"move.b (a7)+,d0", {0x101F}, 0, 0, 0x3000, 0, 0, 0x3002, 0, 1, 0},
        {"move.b d0,-(a7)", {0x1F00}, 0, 0, 0x3002, 0, 0, 0x3000, 0x3000, 1, 0xD0},
        {"move.b (a7)+,-(a7)", {0x1F1F}, 0, 0, 0x3000, 0, 0, 0x3000, 0x3000, 1, 0x11},
        {"move.b (a0)+,d0", {0x1018}, 0x3000, 0, 0x8000, 0x3001, 0, 0x8000, 0, 1, 0},
        {"move.w (a7)+,d0", {0x301F}, 0, 0, 0x3000, 0, 0, 0x3002, 0, 2, 0},
        {"move.l (a7)+,d0", {0x201F}, 0, 0, 0x3000, 0, 0, 0x3004, 0, 4, 0},
        {"move.w a0,-(a0)", {0x3108}, 0x12343000, 0, 0x8000, 0x12342FFE, 0, 0x8000, 0x12342FFE, 2, 0x3000},
        {"move.l a0,(a0)+", {0x20C8}, 0x3000, 0, 0x8000, 0x3004, 0, 0x8000, 0x3000, 4, 0x3000},
        {"move.w (a0)+,(a0)+", {0x30D8}, 0x3000, 0, 0x8000, 0x3004, 0, 0x8000, 0x3002, 2, 0x1122},
        {"move.l -(a1),-(a1)", {0x2321}, 0, 0x3004, 0x8000, 0, 0x2FFC, 0x8000, 0x2FFC, 4, 0x11223344},
    };
    for (const order_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        b.poke32(0x3000, 0x11223344);
        b.poke32(0x2FFC, 0x55667788);
        for (std::size_t i = 0; i < t.words.size(); ++i) b.poke16(code + 2 * static_cast<u32>(i), t.words[i]);
        b.start_at(code);
        b.cpu.regs[0] = 0xD0D0D0D0;
        b.cpu.regs[8] = t.a0;
        b.cpu.regs[9] = t.a1;
        b.cpu.regs[15] = t.a7;
        b.step();
        EXPECT_EQ(b.cpu.regs[8], t.a0_after);
        EXPECT_EQ(b.cpu.regs[9], t.a1_after);
        EXPECT_EQ(b.cpu.regs[15], t.a7_after);
        if (t.address) {
            EXPECT_EQ(get(b, t.address, t.size), t.value);
        } else {
            // The upper part of D0 must survive a short move: the byte case gives 0xD0D0D011, the
            // word case 0xD0D01122 and the long case 0x11223344. Rereading 0x3000 works because
            // these cases write no memory.
            EXPECT_EQ(b.cpu.regs[0], (0xD0D0D0D0 & ~size_mask(t.size)) | get(b, 0x3000, t.size)) << "d0 takes the value";
        }
    }
}

// Keeps the order of the log, which the caller compares; logging must have been on during the
// step.
std::vector<bench_access> writes_of(const m68ec020_bench& b) {
    std::vector<bench_access> out;
    for (const bench_access& x : b.log)
        if (x.kind == 'w') out.push_back(x);
    return out;
}

struct push_case {
    const char* what;
    std::vector<u32> words;
    int cycles;
};

TEST(m68ec020_move, long_to_predecrement_writes_the_low_word_first) {
    const push_case cases[] = {
        {"move.l d0,-(a1)", {0x2300}, 5},
        {"move.l #imm,-(a1)", {0x233C, 0x1122, 0x3344}, 9},
        {"move.l (a0)+,-(a1)", {0x2318}, 9},
    };
    for (const push_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        for (std::size_t i = 0; i < t.words.size(); ++i) b.poke16(code + 2 * static_cast<u32>(i), t.words[i]);
        b.poke32(0x3000, 0x11223344);
        b.start_at(code);
        b.cpu.regs[0] = 0x11223344;
        b.cpu.regs[8] = 0x3000;
        b.cpu.regs[9] = 0x5000;
        b.logging = true;
        EXPECT_EQ(b.step(), t.cycles);
        const std::vector<bench_access> w = writes_of(b);
        // Both writes carry the address of the long and differ in their mask, with the data in the
        // position that the mask selects. The half at 0x4FFE therefore appears as 0x4FFC with mask
        // 0x0000FFFF.
        const std::vector<bench_access> expected = {{'w', 0x4FFC, 0x0000FFFF, 0x3344}, {'w', 0x4FFC, 0xFFFF0000, 0x11220000}};
        EXPECT_EQ(w, expected);
        EXPECT_EQ(b.cpu.regs[9], 0x4FFCu);
        EXPECT_EQ(b.peek32(0x4FFC), 0x11223344u);
    }
}

TEST(m68ec020_move, memory_indirect_on_both_sides_keeps_source_before_destination) {
    // MOVE.L ([0x10,A0]),([0x20,A1]): full format, base displacement word, no index.
    m68ec020_bench b;
    // In each 0x0161, bit 8 selects the full format, bit 6 suppresses the index, 0x20 asks for a
    // word base displacement and the low 1 for memory indirection without outer displacement. The
    // source's pair of words precedes the destination's.
    b.place(code, {0x23B0, 0x0161, 0x0010, 0x0161, 0x0020});
    b.start_at(code);
    b.cpu.regs[8] = 0x3000;
    b.cpu.regs[9] = 0x4000;
    b.poke32(0x3010, 0x00006000);  // source pointer
    b.poke32(0x6000, 0xCAFEF00D);
    b.poke32(0x4020, 0x00007000);  // destination pointer
    b.logging = true;
    // Base 14, and each full-format word with a word base displacement and
    // memory indirection without outer displacement costs 7.
    EXPECT_EQ(b.step(), 14 + 7 + 7);
    std::vector<bench_access> data;
    for (const bench_access& x : b.log)
        if (x.kind != 'f') data.push_back(x);
    // The destination pointer is read only after the source operand, so the two address
    // calculations may not be done together up front.
    const std::vector<bench_access> expected = {{'r', 0x3010, 0xFFFFFFFF, 0x6000},
                                                {'r', 0x6000, 0xFFFFFFFF, 0xCAFEF00D},
                                                {'r', 0x4020, 0xFFFFFFFF, 0x7000},
                                                {'w', 0x7000, 0xFFFFFFFF, 0xCAFEF00D}};
    EXPECT_EQ(data, expected);
    EXPECT_EQ(b.cpu.pc, code + 10);
}

struct pcrel_case {
    const char* what;
    u32 opcode;
    u32 displacement;
    u32 d0_after;
    unsigned ccr;
};

// Program bytes at 0x1102..0x1105: 12 00 00 34.
TEST(m68ec020_move, pc_relative_sources_come_from_program_space) {
    // Displacements count from 0x1002, so 0x0100 reaches 0x1102 and 0x00FF reaches 0x1101. The
    // long at 0x1101 is 00 12 00 00, hence 0x00120000.
    const pcrel_case cases[] = {
        {"move.b (d16,pc),d0 even", 0x103A, 0x0100, 0xFFFFFF12, 0},
        {"move.b (d16,pc),d0 odd", 0x103A, 0x0101, 0xFFFFFF00, 4},
        {"move.w (d16,pc),d0 odd: the two bytes at the address", 0x303A, 0x0101, 0xFFFF0000, 4},
        {"move.w (d16,pc),d0 odd, across two words", 0x303A, 0x00FF, 0xFFFF0012, 0},
        {"move.w (d16,pc),d0 even", 0x303A, 0x0100, 0xFFFF1200, 0},
        {"move.l (d16,pc),d0 odd", 0x203A, 0x00FF, 0x00120000, 0},
    };
    for (const pcrel_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        b.place(code, {t.opcode, t.displacement});
        b.place(0x1100, {0x0000, 0x1200, 0x0034});
        b.start_at(code);
        b.cpu.regs[0] = 0xFFFFFFFF;
        // N, V and C start set and X clear, so the expected flags are 0 or just Z.
        b.cpu.set_ccr(0x0B);
        b.logging = true;
        EXPECT_EQ(b.step(), 7);
        EXPECT_EQ(b.cpu.regs[0], t.d0_after);
        EXPECT_EQ(b.cpu.get_ccr(), t.ccr);
        for (const bench_access& x : b.log) EXPECT_EQ(x.kind, 'f') << "read through program space only";
    }
}

TEST(m68ec020_move, index_costs_and_immediate_costs) {
    struct cost_case {
        const char* what;
        std::vector<u32> words;
        int cycles;
    };
    // The added 6 is the cost of a full-format extension word with a long base displacement, on
    // top of the table's figure for an indexed operand. Only cycles and length are checked, so the
    // address that the index produces does not matter.
    const cost_case cases[] = {
        {"move.l (8,a0,d1.w),(8,a1,d2.w)", {0x23B0, 0x1008, 0x2008}, 14},
        {"move.l (bd.l,a0,d1.w),d0 full format", {0x2030, 0x1130, 0x0000, 0x0010}, 9 + 6},
        {"move.l (8,a0,d1.w),(bd.l,a1,d2.w) full format", {0x23B0, 0x1008, 0x2130, 0x0000, 0x0010}, 14 + 6},
        {"move.w #data,abs.l", {0x33FC, 0x1234, 0x0000, 0x4000}, 8},
        {"move.l #data,abs.l", {0x23FC, 0x1234, 0x5678, 0x0000, 0x4000}, 10},
        {"moveq", {0x7001}, 2},
    };
    for (const cost_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        for (std::size_t i = 0; i < t.words.size(); ++i) b.poke16(code + 2 * static_cast<u32>(i), t.words[i]);
        b.start_at(code);
        b.cpu.regs[8] = 0x3000;
        b.cpu.regs[9] = 0x4000;
        EXPECT_EQ(b.step(), t.cycles);
        // Each word list must be exactly one instruction, because its length is also the expected
        // advance of the PC.
        EXPECT_EQ(b.cpu.pc, code + 2 * static_cast<u32>(t.words.size()));
    }
}

TEST(m68ec020_move, moveq_sign_extends_its_byte) {
    struct moveq_case {
        u32 opcode;
        unsigned reg;
        u32 value;
        unsigned nz;  // CCR N and Z
    };
    // Bits 11-9 of the opcode name the register and the low byte is the data: 0x7280 loads D1 with
    // 0x80, which extends to 0xFFFFFF80.
    const moveq_case cases[] = {{0x76FF, 3, 0xFFFFFFFF, 8}, {0x7000, 0, 0, 4}, {0x7E7F, 7, 0x7F, 0}, {0x7280, 1, 0xFFFFFF80, 8}};
    for (const moveq_case& t : cases) {
        SCOPED_TRACE(t.opcode);
        // Running with the flags all clear and all set shows that X is kept while N, Z, V and C
        // are replaced: 0x7F with 0x1F before leaves 0x10.
        for (unsigned ccr : {0x00u, 0x1Fu}) {
            m68ec020_bench b;
            b.place(code, {t.opcode});
            b.start_at(code);
            b.cpu.regs[t.reg] = 0x12345678;
            b.cpu.set_ccr(ccr);
            EXPECT_EQ(b.step(), 2);
            EXPECT_EQ(b.cpu.regs[t.reg], t.value);
            EXPECT_EQ(b.cpu.get_ccr(), (ccr & 0x10) | t.nz);
        }
    }
}

TEST(m68ec020_move, encodings_outside_the_legal_set_are_illegal) {
    // MOVEQ with bit 8, MOVE.B from An, a byte move to An, PC-relative and
    // immediate destinations, source field 7/5.
    for (u32 opcode : {0x7100u, 0x7FFFu, 0x1008u, 0x1040u, 0x15C0u, 0x17C0u, 0x19C0u, 0x103Du, 0x303Eu, 0x203Fu}) {
        // The last three opcodes have source mode 7 with registers 5, 6 and 7, none of which names
        // an addressing mode.
        SCOPED_TRACE(opcode);
        m68ec020_bench b;
        b.place(code, {opcode});
        // Vector 4 is the illegal instruction exception, and arriving at 0x2000 shows that it was
        // taken.
        b.set_vector(4, 0x2000);
        b.start_at(code);
        EXPECT_EQ(m68ec020_row_of(static_cast<std::uint16_t>(opcode)).name, "op_illegal");
        EXPECT_EQ(b.step(), 20);
        EXPECT_EQ(b.cpu.pc, 0x2000u);
        // The frame is four words below 0x8000, with SR at the bottom and the PC two bytes above
        // it, hence the offset of 6.
        EXPECT_EQ(b.peek32(0x8000 - 6), code) << "frame holds the instruction's address";
    }
}

TEST(m68ec020_move, program_copies_through_every_mode) {
    m68ec020_bench b;
    ASSERT_TRUE(b.load_program("move_modes"));
    b.boot();
    ASSERT_TRUE(b.run_to_end());
    // Checked first, because an exception on the way would make the results below misleading.
    EXPECT_EQ(b.peek8(0x2F00), 0x00u) << "the unexpected-exception handler did not run";
    struct result {
        u32 address;
        unsigned size;
        u32 value;
    };
    // The entries from 0x2000 to 0x201C are written through one advancing A0 and lie end to end,
    // so a wrong step in one instruction also moves the later results. Those from 0x2100 on have
    // fixed places of their own.
    const result results[] = {
        {0x2000, 4, 0x12345678},  // move.l d0,(a0)+
        {0x2004, 2, 0x5678},      // move.w d0,(a0)+
        {0x2006, 1, 0x78},        // move.b d0,(a0)+
        {0x2007, 1, 0x78},        // move.b (a1),(a0)+  (odd destination)
        {0x2008, 4, 0xA1B2C3D4},  // move.l table(pc),(a0)+
        {0x200C, 2, 0xB2C3},      // move.w table+1(pc),(a0)+ (odd program word)
        {0x200E, 2, 0x1234},      // move.w #0x1234,(a0)+
        {0x2010, 4, 0x12345678},  // move.l (8,a2,d1.w*2),(a0)+
        {0x2014, 4, 0xFFFF8000},  // movea.w #0x8000,a3, then move.l a3,(a0)+
        {0x2018, 4, 0xFFFFFFFE},  // moveq #-2
        {0x201C, 4, 0x201C},      // move.l a0,(a0)+ stores a0 from before the step
        {0x2100, 4, 0x00001122},  // move.w -(a4),d2 with d2 cleared: low word at 0x20FE
        {0x2104, 2, 0x0004},      // CCR after move.l #0,d3: Z
        {0x2106, 2, 0x0018},      // CCR after move.b #0x80,d3 with X set: X N
        {0x2108, 4, 0x00003344},  // move.w #0x3344,(0x210a).w
        {0x2110, 4, 0x8000},      // a7 back after a byte pushed and pulled
        {0x2114, 1, 0x5A},        // the byte pulled by move.b (a7)+
    };
    for (const result& r : results) {
        // Shows the address in hexadecimal, to match the table.
        SCOPED_TRACE(testing::Message() << std::hex << r.address);
        EXPECT_EQ(get(b, r.address, r.size), r.value);
    }
}

}  // namespace

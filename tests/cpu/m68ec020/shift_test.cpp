// Shifts and rotates: assembled programs run tables of cases through every
// register and memory handler; the results are compared with a bit-serial
// model (one bit position per step, as the instructions are defined) and, for
// the boundary cases, with results worked out by hand.
#include "tests/cpu/m68ec020/bench.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using u32 = std::uint32_t;

// In the order of the programs' instruction lists.
enum class kind { asl, asr, lsl, lsr, rol, ror, roxl, roxr };
// This order drives the slot list and the case streams, and must match the assembled programs,
// which receive no indication of which instruction a table belongs to.
constexpr kind all_kinds[] = {kind::asl, kind::asr, kind::lsl, kind::lsr, kind::rol, kind::ror, kind::roxl, kind::roxr};
// Indexed by the numeric value of kind, so it has to follow the enum's order.
constexpr const char* kind_names[] = {"asl", "asr", "lsl", "lsr", "rol", "ror", "roxl", "roxr"};

constexpr unsigned ccr_x = 0x10, ccr_n = 8, ccr_z = 4, ccr_v = 2, ccr_c = 1;

struct shifted {
    // Bits above the operand size are zero here; the register test merges the untouched upper part
    // of D0 back in.
    u32 value;     // the low bits of the size
    unsigned ccr;
};

// n single-bit steps on a bits-wide value; X in and out through ccr.
shifted reference_shift(kind k, unsigned bits, u32 op, unsigned n, unsigned ccr) {
    // Shifting a 32-bit value by 32 is undefined in C++, so the long mask is written out.
    const u32 mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    const u32 msb = 1u << (bits - 1);
    u32 r = op & mask;
    bool x = ccr & ccr_x;
    // With a count of zero C is cleared, except that the rotates through X copy X into it. For
    // larger counts each step below overwrites this value.
    bool c = n == 0 && (k == kind::roxl || k == kind::roxr) && x;
    bool v = false;
    for (unsigned i = 0; i < n; ++i) {
        const bool top = r & msb, bottom = r & 1;
        switch (k) {
        case kind::asl:
            r = (r << 1) & mask;
            // V is sticky: one change of the sign bit at any step sets it for good. Byte 0xD1
            // shifted by 3 goes A2, 44, 88; the sign ends as it began but changed on the way, so V
            // is set. 0xF1 goes E2, C4, 88 and V stays clear.
            if (bool(r & msb) != top) v = true;
            c = x = top;
            break;
        case kind::lsl:
            r = (r << 1) & mask;
            c = x = top;
            break;
        case kind::asr:
            // The sign bit is fed back in at each step, so counts at or beyond the width end in
            // all ones or all zeros.
            r = (r >> 1) | (r & msb);
            c = x = bottom;
            break;
        case kind::lsr:
            r >>= 1;
            c = x = bottom;
            break;
        case kind::rol:
            r = ((r << 1) & mask) | (top ? 1 : 0);
            // Plain rotates set C but leave x alone, so X leaves as it came in.
            c = top;
            break;
        case kind::ror:
            r = (r >> 1) | (bottom ? msb : 0);
            c = bottom;
            break;
        case kind::roxl:
            // The old X enters at the bottom before the bit pushed out replaces it; swapping these
            // two lines would feed the bit straight back. X thus acts as one more position, and a
            // byte returns to its start after 9 steps, not 8.
            r = ((r << 1) & mask) | (x ? 1 : 0);
            c = x = top;
            break;
        case kind::roxr:
            r = (r >> 1) | (x ? msb : 0);
            c = x = bottom;
            break;
        }
    }
    // N and Z describe the final value only. X is the input X unless a shift or a rotate through X
    // moved a bit into it, so a count of zero keeps it.
    return {r, (x ? ccr_x : 0) | ((r & msb) ? ccr_n : 0) | (r == 0 ? ccr_z : 0) | (v ? ccr_v : 0) | (c ? ccr_c : 0)};
}

// ---- the register program ---------------------------------------------------------

struct reg_slot {
    kind k;
    unsigned size;   // bytes
    unsigned count;  // opcode count 1-8, or 0: the count is D1 (64: D0, the shifted register)
};

// Lists the instructions in the order the program executes them: 8 kinds * 3 sizes * 4 counts,
// then LSL.L D0,D0, 97 in all. Reordering the loops or the counts would pair tables with the wrong
// instruction.
std::vector<reg_slot> reg_slots() {
    std::vector<reg_slot> s;
    for (kind k : all_kinds)
        for (unsigned size : {1u, 2u, 4u})
            for (unsigned count : {0u, 1u, 8u, 3u}) s.push_back({k, size, count});
    s.push_back({kind::lsl, 4, 64});
    return s;
}

struct reg_case {
    u32 d0, d1;
    unsigned ccr;
    // Set for entries copied from edge_cases. For generated entries it is false, the two fields
    // below are placeholders, and only the model supplies the expectation.
    bool worked;            // the expectation below was worked out by hand
    u32 want_d0;
    unsigned want_ccr;
};

// Gives the effective count. Register counts are taken modulo 64, so D1 = 0x108 shifts by 8 and
// 0x40 by 0. The value 64 marks the form whose count is the low six bits of D0 itself.
unsigned count_of(const reg_slot& s, const reg_case& t) {
    if (s.count == 64) return t.d0 & 63;
    return s.count ? s.count : (t.d1 & 63);
}

struct edge_case {
    kind k;
    unsigned size;
    unsigned count;  // as reg_slot::count
    // Whole registers, including bits above the operand size, which the expected D0 must show
    // unchanged.
    u32 d0, d1;
    unsigned ccr;
    u32 want_d0;
    unsigned want_ccr;
};

// The boundary cases: the sign fill and the overflow rule at and beyond the
// width, counts from a register above the width and with bits above bit 5,
// count 0, rotates by a multiple of their width (9, 17 and 33 through X).
const edge_case edge_cases[] = {
    {kind::asr, 1, 8, 0x12345680, 0, 0, 0x123456FF, ccr_x | ccr_n | ccr_c},
    {kind::asr, 1, 8, 0x1234567F, 0, 0x1F, 0x12345600, ccr_z},
    {kind::asr, 4, 0, 0x80000000, 40, 0, 0xFFFFFFFF, ccr_x | ccr_n | ccr_c},
    {kind::asr, 4, 0, 0x7FFFFFFF, 32, 0, 0, ccr_z},
    {kind::asr, 2, 0, 0xAAAA8001, 63, 0, 0xAAAAFFFF, ccr_x | ccr_n | ccr_c},
    {kind::asl, 1, 8, 0x000000FF, 0, 0, 0, ccr_x | ccr_z | ccr_v | ccr_c},
    {kind::asl, 1, 8, 0xFFFFFF00, 0, 0x1F, 0xFFFFFF00, ccr_z},
    {kind::asl, 2, 1, 0x00004000, 0, 0, 0x8000, ccr_n | ccr_v},
    {kind::asl, 2, 1, 0x0000C000, 0, 0, 0x8000, ccr_x | ccr_n | ccr_c},
    {kind::asl, 4, 0, 1, 32, 0, 0, ccr_x | ccr_z | ccr_v | ccr_c},
    {kind::asl, 4, 0, 1, 33, ccr_x | ccr_c, 0, ccr_z | ccr_v},
    {kind::asl, 4, 0, 0xFFFFFFFF, 31, 0, 0x80000000, ccr_x | ccr_n | ccr_c},
    {kind::asl, 4, 0, 0xFFFFFFFF, 32, 0, 0, ccr_x | ccr_z | ccr_v | ccr_c},
    {kind::asl, 1, 3, 0x000000E1, 0, 0, 0x08, ccr_x | ccr_v | ccr_c},
    {kind::asl, 1, 3, 0x000000F1, 0, 0, 0x88, ccr_x | ccr_n | ccr_c},
    {kind::asl, 1, 3, 0x000000D1, 0, 0, 0x88, ccr_n | ccr_v},
    {kind::lsr, 2, 0, 0x00008000, 16, 0, 0, ccr_x | ccr_z | ccr_c},
    {kind::lsr, 2, 0, 0x00008000, 17, 0x1F, 0, ccr_z},
    {kind::lsr, 1, 8, 0x00000080, 0, 0, 0, ccr_x | ccr_z | ccr_c},
    {kind::lsr, 4, 0, 0x0000FF00, 0x108, 0, 0x000000FF, 0},
    {kind::lsl, 4, 0, 0x80000001, 0x41, 0, 2, ccr_x | ccr_c},
    {kind::lsl, 4, 0, 0x80000000, 0x40, ccr_x | ccr_v | ccr_c, 0x80000000, ccr_x | ccr_n},
    {kind::lsl, 4, 0, 0x12345678, 40, ccr_x, 0, ccr_z},
    {kind::lsl, 4, 0, 0x00000001, 32, 0, 0, ccr_x | ccr_z | ccr_c},
    {kind::ror, 1, 8, 0x00000081, 0, 0, 0x81, ccr_n | ccr_c},
    {kind::ror, 1, 8, 0x00000081, 0, ccr_x, 0x81, ccr_x | ccr_n | ccr_c},
    {kind::ror, 4, 0, 0x00000001, 33, 0, 0x80000000, ccr_n | ccr_c},
    {kind::rol, 2, 0, 0x00008001, 16, 0, 0x8001, ccr_n | ccr_c},
    {kind::rol, 2, 0, 0x00008001, 16, ccr_x, 0x8001, ccr_x | ccr_n | ccr_c},
    {kind::rol, 4, 0, 0x80000000, 32, 0, 0x80000000, ccr_n},
    {kind::roxr, 2, 0, 0x00001234, 17, ccr_x, 0x1234, ccr_x | ccr_c},
    {kind::roxr, 2, 0, 0x00001234, 17, ccr_c, 0x1234, 0},
    {kind::roxr, 1, 0, 0x00000001, 9, ccr_x, 0x01, ccr_x | ccr_c},
    {kind::roxr, 4, 0, 0x00000001, 33, 0, 1, 0},
    {kind::roxr, 4, 0, 0x00000001, 1, 0, 0, ccr_x | ccr_z | ccr_c},
    {kind::roxr, 4, 0, 0x00000000, 32, ccr_x, 1, 0},
    {kind::roxl, 1, 1, 0x00000080, 0, ccr_x, 0x01, ccr_x | ccr_c},
    {kind::roxl, 4, 0, 0x00000000, 0, ccr_x, 0, ccr_x | ccr_z | ccr_c},
    {kind::roxl, 4, 0, 0x80000000, 0, 0, 0x80000000, ccr_n},
    {kind::roxl, 4, 0, 0x80000000, 33, ccr_x, 0x80000000, ccr_x | ccr_n | ccr_c},
    {kind::roxl, 4, 0, 0x80000000, 32, ccr_x, 0xC0000000, ccr_n},
    {kind::roxl, 2, 0, 0x00008000, 17, 0, 0x8000, ccr_n},
    {kind::roxl, 1, 8, 0x00000001, 0, ccr_x, 0x80, ccr_x | ccr_n | ccr_c},
    // LSL.L D0,D0: the count is bits 5-0 of D0 before the shift.
    {kind::lsl, 4, 64, 0x00000041, 0, 0, 0x82, 0},
    {kind::lsl, 4, 64, 0x80000020, 0, 0, 0, ccr_z},
    {kind::lsl, 4, 64, 0x0000001F, 0, 0, 0x80000000, ccr_x | ccr_n | ccr_c},
    {kind::lsl, 4, 64, 0x80000040, 0, ccr_x, 0x80000040, ccr_x | ccr_n},
};

// Operand patterns: zero, single bits at both ends, all ones, alternating
// bits, the patterns that decide ASL's overflow, and garbage above the size.
constexpr u32 operand_patterns[] = {0x00000000, 0x00000001, 0x80000000, 0xFFFFFFFF, 0x55555555, 0xAAAAAAAA,
                                    0x40004040, 0xC000C0C0, 0x12348001, 0xDEAD7F80, 0x0F0F00FF, 0x9ABC0100};

// Builds one table per slot from every combination of count, operand pattern and start flags, then
// appends the matching edge cases. A slot with its count in D1 gets 69 * 12 * 3 = 2484 generated
// cases, the others 36.
std::vector<std::vector<reg_case>> reg_tables(const std::vector<reg_slot>& slots) {
    std::vector<std::vector<reg_case>> tables(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const reg_slot& s = slots[i];
        std::vector<u32> counts;
        if (s.count == 0) {
            for (u32 n = 0; n < 64; ++n) counts.push_back(n);
            // Counts with bits above bit 5, which must be ignored: 0x41 acts as 1, 0xFFFFFFE0 as
            // 32 and 0xFFFFFF9F as 31.
            for (u32 n : {0x40u, 0x41u, 0x108u, 0xFFFFFFE0u, 0xFFFFFF9Fu}) counts.push_back(n);
        } else {
            counts.push_back(0x5A5A5A5A);  // D1 is not the count
        }
        for (u32 d1 : counts)
            for (u32 op : operand_patterns)
                for (unsigned ccr : {0u, ccr_x | ccr_n | ccr_z | ccr_v | ccr_c, ccr_x}) {
                    // For LSL.L D0,D0 the operand's low six bits are also the count, so they are
                    // replaced: 0x5A5A5A5A & 63 = 26. Other slots use the pattern as it is.
                    const u32 d0 = s.count == 64 ? (op & ~63u) | (d1 & 63) : op;
                    tables[i].push_back({d0, d1, ccr, false, 0, 0});
                }
        // An edge case is used only if some slot has its exact kind, size and count. The total of
        // worked cases checked at the end of the register test catches one that matches no slot.
        for (const edge_case& e : edge_cases)
            if (e.k == s.k && e.size == s.size && e.count == s.count)
                tables[i].push_back({e.d0, e.d1, e.ccr, true, e.want_d0, e.want_ccr});
    }
    return tables;
}

std::string slot_name(const reg_slot& s) {
    // Indexed by the size in bytes, 1, 2 or 4; the question marks fill the unused positions.
    const char* sizes = "?bw?l";
    std::string n = std::string(kind_names[static_cast<int>(s.k)]) + "." + sizes[s.size];
    if (s.count == 64) return n + " d0,d0";
    if (s.count == 0) return n + " d1,d0";
    return n + " #" + std::to_string(s.count) + ",d0";
}

// The input grows upward from here and must end below result_stream, or the program's output would
// overwrite cases not yet read. The register test asserts this.
constexpr u32 case_stream = 0x100000;
constexpr u32 result_stream = 0x400000;

// Writes all tables into memory, lets one program run through them, then walks the results in the
// same order. Nothing in the results says which case they belong to, so this loop, the case
// records and the program must agree exactly.
TEST(m68ec020_shift, register_forms_over_tables_of_cases) {
    const std::vector<reg_slot> slots = reg_slots();
    const std::vector<std::vector<reg_case>> tables = reg_tables(slots);
    m68ec020_bench b;
    ASSERT_TRUE(b.load_program("shift_reg_cases"));
    u32 a = case_stream;
    for (const auto& table : tables) {
        // Each table begins with a word holding its number of cases, so a table may not exceed
        // 65535 entries.
        b.poke16(a, static_cast<u32>(table.size()));
        a += 2;
        for (const reg_case& t : table) {
            // One record is 10 bytes: D0, D1 and a word with the start CCR.
            b.poke32(a, t.d0);
            b.poke32(a + 4, t.d1);
            b.poke16(a + 8, t.ccr);
            a += 10;
        }
    }
    ASSERT_LT(a, result_stream);
    b.cpu.regs[8] = case_stream;
    b.cpu.regs[9] = result_stream;
    b.boot();
    // The limit makes a program that never reaches its end fail instead of hanging the test.
    ASSERT_TRUE(b.run_to_end(100000000));
    // A0 must stop exactly at the end of the input. If not, results and cases would be out of step
    // and the comparisons below would mean nothing.
    ASSERT_EQ(b.cpu.regs[8], a) << "the program did not take every case";

    u32 out = result_stream;
    std::size_t checked = 0, worked = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const reg_slot& s = slots[i];
        const u32 mask = s.size == 4 ? 0xFFFFFFFFu : (1u << (8 * s.size)) - 1;
        for (const reg_case& t : tables[i]) {
            const u32 got_d0 = b.peek32(out);
            const unsigned got_ccr = b.peek16(out + 4);
            // A result is 6 bytes: the long D0 followed by the CCR as a word.
            out += 6;
            const shifted want = reference_shift(s.k, 8 * s.size, t.d0, count_of(s, t), t.ccr);
            // Byte and word forms must leave the upper bits of D0 alone: asr.b #8 on 0x12345680
            // gives 0x123456FF.
            const u32 want_d0 = (t.d0 & ~mask) | want.value;
            SCOPED_TRACE(testing::Message() << slot_name(s) << std::hex << " d0 0x" << t.d0 << " d1 0x" << t.d1
                                            << " ccr 0x" << t.ccr);
            EXPECT_EQ(got_d0, want_d0);
            EXPECT_EQ(got_ccr, want.ccr);
            // Worked cases are held against both the model and the hand result, so an error shared
            // by the model and the handler still shows.
            if (t.worked) {
                EXPECT_EQ(got_d0, t.want_d0);
                EXPECT_EQ(got_ccr, t.want_ccr);
                ++worked;
            }
            ++checked;
        }
    }
    // Every edge case must have found one slot; an entry with an unsupported size or count would
    // otherwise be dropped silently.
    EXPECT_EQ(worked, std::size(edge_cases));
    // Guards against tables that shrink unnoticed, as when a change to the generator leaves most
    // combinations out.
    EXPECT_GT(checked, 30000u);
}

// ---- cycles -----------------------------------------------------------------------

struct cycle_case {
    const char* what;
    std::vector<u32> words;
    u32 d1;
    int cycles;
};

// The cost is a base per kind of instruction plus one per bit position: lsl.l by D1 takes 6 + 40 =
// 46, asl.l 8 + 63 = 71, roxl.b #3 takes 12 + 3 = 15. The count is reduced modulo 64 first, so
// 0x40 costs only the base of 6. Memory forms shift by one and vary with the addressing mode.
TEST(m68ec020_shift, cycles_add_one_per_bit_position_of_the_count) {
    const cycle_case cases[] = {
        {"lsl.l d1,d0 count 40", {0xE3A8}, 40, 46},
        {"lsr.b #8,d0", {0xE008}, 0, 12},
        {"lsr.w d1,d0 count 17", {0xE268}, 17, 23},
        {"lsl.l d1,d0 count 0x40 (0)", {0xE3A8}, 0x40, 6},
        {"asl.l d1,d0 count 63", {0xE3A0}, 63, 71},
        {"asl.b #1,d0", {0xE300}, 0, 9},
        {"asr.w #8,d0", {0xE040}, 0, 14},
        {"roxr.l d1,d0 count 0", {0xE2B0}, 0, 12},
        {"roxl.b #3,d0", {0xE710}, 0, 15},
        {"ror.l d1,d0 count 32", {0xE2B8}, 32, 40},
        {"rol.w #2,d0", {0xE558}, 0, 10},
        {"asr.w (a0)", {0xE0D0}, 0, 9},
        {"asl.w -(a0)", {0xE1E0}, 0, 11},
        {"lsr.w 4(a0)", {0xE2E8, 0x0004}, 0, 10},
        {"roxl.w (a0)+", {0xE5D8}, 0, 9},
        {"ror.w (0,a0,d1.w)", {0xE6F0, 0x1000}, 0, 14},
        {"rol.w (0x2000).w", {0xE7F8, 0x2000}, 0, 11},
        {"asl.w (0x2000).l", {0xE1F9, 0x0000, 0x2000}, 0, 10},
        {"lsl.w (bd.l,a0,d1.w) full format, long base displacement", {0xE3F0, 0x1130, 0x0000, 0x0010}, 0, 12 + 6},
    };
    for (const cycle_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        u32 a = 0x1000;
        for (u32 w : t.words) {
            b.poke16(a, w);
            a += 2;
        }
        b.start_at(0x1000);
        b.cpu.regs[0] = 0x87654321;
        b.cpu.regs[1] = t.d1;
        b.cpu.regs[8] = 0x2000;
        EXPECT_EQ(b.step(), t.cycles);
        // a has advanced past the last word of the case, so this also checks that the extension
        // words were consumed.
        EXPECT_EQ(b.cpu.pc, a);
    }
}

// ---- the memory program ------------------------------------------------------------

u32 word_at(m68ec020_bench& b, u32 a) { return b.peek16(a); }

// Runs two parts in one program: tables of words shifted in place through (a2)+, then one 16-byte
// block per kind in which every addressing mode shifts its own word. The flag results of both
// parts follow each other in one output stream.
TEST(m68ec020_shift, memory_forms_over_tables_of_cases_and_every_mode) {
    constexpr u32 operands = 0x200000;
    constexpr u32 blocks = 0x3000;
    const u32 words[] = {0x0000, 0x0001, 0x8000, 0xFFFF, 0x8001, 0x4000, 0xC000, 0x7FFF, 0x5555, 0xAAAA, 0x1234};
    const unsigned ccrs[] = {0, ccr_x, ccr_x | ccr_n | ccr_z | ccr_v | ccr_c};
    m68ec020_bench b;
    ASSERT_TRUE(b.load_program("shift_mem_cases"));
    u32 in = case_stream, w = operands;
    for (std::size_t k = 0; k < std::size(all_kinds); ++k) {
        b.poke16(in, static_cast<u32>(std::size(words) * std::size(ccrs)));
        in += 2;
        for (u32 v : words)
            for (unsigned ccr : ccrs) {
                // The flags go to the case stream and the word to the separate operand array. Both
                // advance together, so the n-th flags belong to the n-th word.
                b.poke16(in, ccr);
                b.poke16(w, v);
                in += 2;
                w += 2;
            }
    }
    // Mode blocks: a start CCR each (X alternating so that both reach the rotates through X).
    for (std::size_t k = 0; k < std::size(all_kinds); ++k) {
        b.poke16(in, k & 1 ? ccr_x : 0);
        in += 2;
    }
    // Multiplying by an odd number modulo 256 makes all 128 bytes different, so a shift applied to
    // the wrong word changes the picture.
    for (u32 i = 0; i < 0x80; ++i) b.poke8(blocks + i, (i * 0x9D + 0x31) & 0xFF);
    // Copied before the run because the program shifts the blocks in place; the expected bytes are
    // computed from this copy.
    std::vector<std::uint8_t> before(b.mem.begin() + blocks, b.mem.begin() + blocks + 0x80);
    b.cpu.regs[8] = case_stream;
    b.cpu.regs[9] = result_stream;
    b.cpu.regs[10] = operands;
    b.cpu.regs[2] = 0xFFFF0002;  // the index is the sign-extended low word
    b.boot();
    ASSERT_TRUE(b.run_to_end(10000000));
    ASSERT_EQ(b.cpu.regs[8], in);

    u32 out = result_stream;
    w = operands;
    // The nesting must repeat the one that built the streams, since out and w simply step along.
    for (kind k : all_kinds)
        for (u32 v : words)
            for (unsigned ccr : ccrs) {
                SCOPED_TRACE(testing::Message() << kind_names[static_cast<int>(k)] << ".w (a2)+ " << std::hex << v
                                                << " ccr " << ccr);
                const shifted want = reference_shift(k, 16, v, 1, ccr);
                EXPECT_EQ(word_at(b, w), want.value);
                EXPECT_EQ(b.peek16(out), want.ccr);
                w += 2;
                out += 2;
            }
    EXPECT_EQ(b.cpu.regs[10], w);

    // Every mode of a block names its own word (the last one at an odd address).
    const u32 offsets[] = {0, 2, 4, 6, 8, 10, 13};
    // -(a3) leaves A3 at offset 4 of the block. From there 2(a3) reaches offset 6, and the index,
    // low word 2 scaled by 2, reaches offset 8.
    const char* mode_names[] = {"(a3)", "(a3)+", "-(a3)", "2(a3)", "(0,a3,d2.w*2)", "abs.w", "abs.l odd"};
    for (std::size_t k = 0; k < std::size(all_kinds); ++k) {
        std::vector<std::uint8_t> mem(before.begin() + 16 * k, before.begin() + 16 * k + 16);
        unsigned ccr = k & 1 ? ccr_x : 0;
        for (std::size_t m = 0; m < std::size(offsets); ++m) {
            SCOPED_TRACE(testing::Message() << kind_names[k] << ".w " << mode_names[m]);
            const u32 o = offsets[m];
            // Words are big-endian, so the byte at the lower address is the upper half. Offset 13
            // joins bytes 13 and 14.
            const shifted r = reference_shift(all_kinds[k], 16, (u32{mem[o]} << 8) | mem[o + 1], 1, ccr);
            mem[o] = static_cast<std::uint8_t>(r.value >> 8);
            mem[o + 1] = static_cast<std::uint8_t>(r.value);
            // Each mode starts with the flags the previous one left, so X travels through the
            // whole block. One wrong flag can therefore show up as failures in later modes too.
            ccr = r.ccr;
            EXPECT_EQ(b.peek16(out), ccr);
            out += 2;
        }
        // Compares all 16 bytes, including 12 and 15, which no mode touches.
        for (u32 i = 0; i < 16; ++i) EXPECT_EQ(b.peek8(blocks + 16 * k + i), mem[i]) << kind_names[k] << " byte " << i;
    }
    // A3 ends in the last block, at 0x70, on the offset 4 where the predecrement left it; the
    // later modes must not move it.
    EXPECT_EQ(b.cpu.regs[11], blocks + 0x70 + 4);
}

// Boundary cases of the memory forms, one step each, with the bus accesses.
TEST(m68ec020_shift, memory_form_reads_once_then_writes_the_same_word) {
    struct mem_case {
        const char* what;
        u32 opcode, word;
        // The count is always one here, so C is the bit pushed out; for the rotates through X the
        // start X moves into the word.
        unsigned ccr, want_word, want_ccr;
    };
    const mem_case cases[] = {
        {"asr.w (a0) 0x8001", 0xE0D0, 0x8001, 0, 0xC000, ccr_x | ccr_n | ccr_c},
        {"roxr.w (a0) X=1 0x0000", 0xE4D0, 0x0000, ccr_x | ccr_c, 0x8000, ccr_n},
        {"roxl.w (a0) X=1 0x8000", 0xE5D0, 0x8000, ccr_x, 0x0001, ccr_x | ccr_c},
        {"asl.w (a0) 0x4000", 0xE1D0, 0x4000, 0, 0x8000, ccr_n | ccr_v},
        {"asl.w (a0) 0xC000", 0xE1D0, 0xC000, 0, 0x8000, ccr_x | ccr_n | ccr_c},
        {"lsr.w (a0) 0x8001", 0xE2D0, 0x8001, 0, 0x4000, ccr_x | ccr_c},
        {"ror.w (a0) 0x0001 keeps X", 0xE6D0, 0x0001, ccr_x, 0x8000, ccr_x | ccr_n | ccr_c},
        {"rol.w (a0) 0x8000", 0xE7D0, 0x8000, 0, 0x0001, ccr_c},
    };
    for (const mem_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        b.poke16(0x1000, t.opcode);
        b.start_at(0x1000);
        b.cpu.regs[8] = 0x2001;  // odd: the word is split over two longs' lanes
        b.poke16(0x2001, t.word);
        b.cpu.set_ccr(t.ccr);
        b.logging = true;
        b.step();
        EXPECT_EQ(b.peek16(0x2001), t.want_word);
        EXPECT_EQ(b.cpu.get_ccr(), t.want_ccr);
        std::vector<bench_access> data;
        // Drops instruction fetches, so that only the accesses to the operand are left to count.
        for (const bench_access& x : b.log)
            if (x.kind != 'f') data.push_back(x);
        // Exactly one read and one write. This is an ASSERT because the lines below index both
        // entries.
        ASSERT_EQ(data.size(), 2u);
        EXPECT_EQ(data[0].kind, 'r');
        EXPECT_EQ(data[0].address, 0x2000u);
        // The word covers 0x2001 and 0x2002, the two middle bytes of the long at 0x2000, so both
        // transfers report the aligned address and use the middle lanes.
        EXPECT_EQ(data[0].mask, 0x00FFFF00u);
        EXPECT_EQ(data[1].kind, 'w');
        EXPECT_EQ(data[1].address, 0x2000u);
        EXPECT_EQ(data[1].mask, 0x00FFFF00u);
        EXPECT_EQ(b.cpu.access_fc, 5u);
        EXPECT_EQ(b.cpu.access_read, 0u);
        EXPECT_EQ(b.cpu.access_size, 2u);
    }
}

// The memory shifts need an alterable memory operand. The opcodes name D0, A0, the two pc-relative
// modes and an immediate in the effective address field; each must go through vector 4, the
// illegal instruction exception, in 20 cycles.
TEST(m68ec020_shift, memory_pattern_on_registers_and_pc_relative_is_illegal) {
    for (u32 opcode : {0xE0C0u, 0xE1C8u, 0xE7FAu, 0xE6FBu, 0xE2FCu}) {
        SCOPED_TRACE(testing::Message() << std::hex << opcode);
        m68ec020_bench b;
        b.poke16(0x1000, opcode);
        b.set_vector(4, 0x3000);
        b.start_at(0x1000);
        EXPECT_EQ(b.step(), 20);
        EXPECT_EQ(b.cpu.pc, 0x3000u);
    }
}

}  // namespace

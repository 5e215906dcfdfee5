// ABCD, SBCD, NBCD, PACK and UNPK: assembled programs run tables of cases
// (every pair of valid decimal bytes, both X values, both Z values) through
// the register and memory forms, chains over several bytes and every memory
// form with A7; results of valid digits are checked against decimal
// arithmetic, invalid digits and the N and V values against cases worked out
// by hand.
#include "tests/cpu/m68ec020/bench.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using u32 = std::uint32_t;

// Checks the decimal instructions against small reference functions that work in ordinary decimal
// arithmetic. Two tests write a stream of counted cases into emulated memory, let an assembled
// program work through it, and read back a stream of results in the same order. A third replays a
// fixed list of memory forms on a copy of memory and compares the two. The last tests place single
// instructions and check bus accesses, cycles and the illegal encodings. The streams carry no
// tags, so the order of cases, the record sizes and the program's own order must agree exactly.
constexpr unsigned ccr_x = 0x10, ccr_n = 8, ccr_z = 4, ccr_v = 2, ccr_c = 1;

// Holds for 0-99: 42 becomes 4 << 4 | 2 = 0x42. Callers reduce their results to that range first.
u32 to_bcd(unsigned n) { return ((n / 10) << 4) | (n % 10); }
// Meaningful for digits 0-9 alone, so cases with invalid digits carry worked results instead of
// going through the reference functions.
unsigned from_bcd(u32 b) { return (b >> 4) * 10 + (b & 15); }

// Valid digits: the decimal result and carry; N from bit 7; Z only cleared;
// V as the instructions define it (bit 7 of the result cleared by the
// decimal correction: result AND NOT the binary sum for ABCD, the binary
// difference AND NOT the result for SBCD and NBCD).
struct decimal_result {
    // The byte expected in the destination, also when nothing is written, in which case it is the
    // unchanged operand.
    u32 value;
    unsigned ccr;
    bool written;  // NBCD of 0 with X clear writes nothing
};

// Carry sets X and C together. Z survives just when it was set on entry and this byte is zero,
// which lets a chain of bytes report zero for the whole number.
unsigned flags_of(u32 value, bool carry, bool v, unsigned ccr_in) {
    const bool z = (ccr_in & ccr_z) && value == 0;
    return (carry ? ccr_x | ccr_c : 0) | ((value & 0x80) ? ccr_n : 0) | (z ? ccr_z : 0) | (v ? ccr_v : 0);
}

// Adds as decimal numbers and keeps two digits. For 45 + 38 the sum is 83, so the value is 0x83
// with no carry; the binary sum 0x7D has bit 7 clear, so N and V are both set.
decimal_result decimal_add(u32 src, u32 dst, unsigned ccr) {
    const unsigned x = (ccr & ccr_x) ? 1 : 0;
    const unsigned sum = from_bcd(src) + from_bcd(dst) + x;
    const u32 value = to_bcd(sum % 100);
    // The binary sum may pass 0xFF, but the mask looks at bit 7 alone: 0x99 + 0x99 + 1 = 0x133 has
    // it clear while the result 0x99 has it set, so V is set.
    const bool v = value & ~(src + dst + x) & 0x80;
    return {value, flags_of(value, sum >= 100, v, ccr), true};
}

// Computes dst - src - X and borrows 100 when that is negative. For 00 - 21 the value is 79 with
// carry; the binary difference 0xDF has bit 7 set and 0x79 does not, so V is set.
decimal_result decimal_sub(u32 src, u32 dst, unsigned ccr) {
    const int x = (ccr & ccr_x) ? 1 : 0;
    // Both operands go to int before the subtraction; in unsigned arithmetic the test for a borrow
    // could never be true.
    const int diff = static_cast<int>(from_bcd(dst)) - static_cast<int>(from_bcd(src)) - x;
    const u32 value = to_bcd(static_cast<unsigned>(diff < 0 ? diff + 100 : diff));
    const u32 binary = static_cast<u32>(static_cast<int>(dst) - static_cast<int>(src) - x);
    const bool v = binary & ~value & 0x80;
    return {value, flags_of(value, diff < 0, v, ccr), true};
}

// Subtracts the operand and X from zero. With 0x42 and X set, b is 43 and the value 57, so the
// result is 0x57; the binary 0xBD loses bit 7, so V is set along with X and C.
decimal_result decimal_negate(u32 operand, unsigned ccr) {
    const unsigned b = from_bcd(operand) + ((ccr & ccr_x) ? 1 : 0);
    // The one case without a borrow: X, N, V and C come out clear and Z keeps its old value. In
    // the other cases b is 1-100, so the carry below is constant and 100 - b stays within 0-99.
    if (b == 0) return {operand, ccr & ccr_z, false};
    const u32 value = to_bcd(100 - b);
    // Unsigned wraparound is intended; the V test uses bit 7 of the difference and ignores the
    // upper bits.
    const u32 binary = 0u - (operand + ((ccr & ccr_x) ? 1 : 0));
    return {value, flags_of(value, true, binary & ~value & 0x80, ccr), true};
}

// Adds the adjustment modulo 0x10000, then joins the low digit of each byte. ASCII 0x3135 + 0xCFD0
// wraps to 0x0105, which packs to 0x15. Bits of w above 15 have no effect.
u32 pack_reference(u32 w, u32 adjustment) {
    const u32 t = (w + adjustment) & 0xFFFF;
    return (((t >> 8) & 15) << 4) | (t & 15);
}
// Spreads the two digits over two bytes before the adjustment is added: 0x47 becomes 0x0407, and
// adding 0x3030 gives 0x3437. With 0xFFFF the carry is dropped and 0x0406 remains.
u32 unpack_reference(u32 s, u32 adjustment) { return ((((s >> 4) & 15) << 8 | (s & 15)) + adjustment) & 0xFFFF; }

// ---- the register program ----------------------------------------------------------

enum class slot_kind { abcd, sbcd, nbcd, pack, unpk };
// One instruction of the register program. The position in reg_slots ties it to its case table,
// its part of both streams and the slot numbers in edge_cases, so inserting an entry shifts all of
// them.
struct reg_slot {
    slot_kind kind;
    // Used by PACK and UNPK; the expected value for the other kinds ignores it.
    u32 adjustment;
    const char* what;
};
// In the order of the program's list.
const reg_slot reg_slots[] = {
    {slot_kind::abcd, 0, "abcd d1,d0"},           {slot_kind::sbcd, 0, "sbcd d1,d0"},
    {slot_kind::nbcd, 0, "nbcd d0"},              {slot_kind::pack, 0, "pack d1,d0,#0"},
    {slot_kind::pack, 0xCFD0, "pack d1,d0,#0xcfd0"}, {slot_kind::unpk, 0x3030, "unpk d1,d0,#0x3030"},
    {slot_kind::unpk, 0xFFFF, "unpk d1,d0,#0xffff"}, {slot_kind::unpk, 0, "unpk d1,d0,#0"},
};

// One run of a register instruction: D0 is the destination, or the sole operand of NBCD, and D1
// the source.
struct reg_case {
    u32 d0, d1;
    unsigned ccr;
    // True means want_d0 and want_ccr hold the expected result; false means they are placeholders
    // and the reference functions supply it.
    bool worked;
    u32 want_d0;
    unsigned want_ccr;
};

// Puts a worked case into the table of reg_slots[slot].
struct edge_case {
    std::size_t slot;
    reg_case c;
};

// Worked by hand, each with its N and V; digits above 9 included.
const edge_case edge_cases[] = {
    {0, {0x00000045, 0x38, 0, true, 0x83, ccr_n | ccr_v}},                       // 45 + 38
    {0, {0xFFFFFF99, 0x01, ccr_z, true, 0xFFFFFF00, ccr_x | ccr_z | ccr_c}},       // Z kept
    {0, {0xFFFFFF99, 0x01, 0, true, 0xFFFFFF00, ccr_x | ccr_c}},                   // Z not set
    {0, {0x00000099, 0x99, ccr_x, true, 0x99, ccr_x | ccr_n | ccr_v | ccr_c}},     // 99 + 99 + 1
    {0, {0x0000000F, 0x0F, 0, true, 0x24, 0}},                                     // lo 30 > 9
    {0, {0x000000FF, 0xFF, ccr_x, true, 0x65, ccr_x | ccr_c}},
    {0, {0x0000009A, 0x00, 0, true, 0x00, ccr_x | ccr_c}},                         // 0x9A + 6 - 0xA0
    {0, {0x000000A0, 0x00, 0, true, 0x00, ccr_x | ccr_c}},
    {1, {0x00000000, 0x01, 0, true, 0x99, ccr_x | ccr_n | ccr_c}},                 // 00 - 01
    {1, {0x00000010, 0x05, 0, true, 0x05, 0}},
    {1, {0x00000010, 0x09, ccr_x | ccr_z, true, 0x00, ccr_z}},                     // Z unchanged
    {1, {0x00000010, 0x0F, 0, true, 0xFB, ccr_x | ccr_n | ccr_c}},                 // invalid digits
    {1, {0x00000000, 0x00, ccr_x, true, 0x99, ccr_x | ccr_n | ccr_c}},
    {1, {0x00000080, 0x01, 0, true, 0x79, 0}},                                     // 80 - 01
    {1, {0x00000000, 0x21, 0, true, 0x79, ccr_x | ccr_v | ccr_c}},                 // 00 - 21
    {1, {0x00000090, 0x0B, 0, true, 0x7F, ccr_v}},                                 // low borrow, diff 0x85
    {1, {0x000000FF, 0x00, 0, true, 0xFF, ccr_n}},
    {1, {0x0000000A, 0x00, 0, true, 0x0A, 0}},
    {2, {0x00000000, 0, ccr_z | ccr_c | ccr_n | ccr_v, true, 0, ccr_z}},           // nothing written
    {2, {0x00000000, 0, ccr_x, true, 0x99, ccr_x | ccr_n | ccr_c}},
    {2, {0x12345610, 0, 0, true, 0x12345690, ccr_x | ccr_n | ccr_c}},
    {2, {0x00000099, 0, 0, true, 0x01, ccr_x | ccr_c}},
    {2, {0x00000001, 0, 0, true, 0x99, ccr_x | ccr_n | ccr_c}},
    {2, {0x0000000F, 0, 0, true, 0x8B, ccr_x | ccr_n | ccr_c}},                    // invalid digits
    {2, {0x000000FF, 0, 0, true, 0x9B, ccr_x | ccr_n | ccr_c}},
    {2, {0x000000A0, 0, ccr_z, true, 0x00, ccr_x | ccr_z | ccr_c}},  // corrected to 0: Z kept
    {3, {0xFFFFFFFF, 0x0304, 0x1F, true, 0xFFFFFF34, 0x1F}},                      // no flag changes
    {4, {0x00000000, 0x3135, 0, true, 0x15, 0}},                                   // ASCII "15"
    {5, {0xABCD0000, 0x47, 0, true, 0xABCD3437, 0}},
    {6, {0x00000000, 0x47, 0x1F, true, 0x0406, 0x1F}},                             // carry out dropped
};

// Input and result areas sit far apart; the register test asserts that its input ends before the
// results begin, as the program writes results while it is still reading cases.
constexpr u32 case_stream = 0x100000;
constexpr u32 result_stream = 0x600000;

// Builds one table per instruction, streams them all through the program in a single run and then
// walks the same tables again beside the results.
TEST(m68ec020_bcd, register_forms_over_tables_of_cases) {
    std::vector<std::vector<reg_case>> tables(std::size(reg_slots));
    for (std::size_t i = 0; i < std::size(reg_slots); ++i) {
        auto& t = tables[i];
        switch (reg_slots[i].kind) {
        case slot_kind::abcd:
        case slot_kind::sbcd:
            // 100 x 100 digit pairs with two CCR values make 20000 cases. The first CCR has Z set
            // and X clear, the second the reverse. The filled upper bytes of D0 must come back
            // unchanged.
            for (unsigned s = 0; s < 100; ++s)
                for (unsigned d = 0; d < 100; ++d)
                    for (unsigned ccr : {ccr_z, ccr_x | ccr_n | ccr_v | ccr_c})
                        t.push_back({0xABCDEF00 | to_bcd(d), 0x12345600 | to_bcd(s), ccr, false, 0, 0});
            break;
        case slot_kind::nbcd:
            // All four combinations of X and Z, because an operand of 0 is written or not
            // depending on X and keeps or loses Z.
            for (unsigned d = 0; d < 100; ++d)
                for (unsigned ccr : {0u, ccr_z, ccr_x | ccr_n | ccr_v | ccr_c, ccr_x | ccr_z})
                    t.push_back({0x87654300 | to_bcd(d), 0, ccr, false, 0, 0});
            break;
        case slot_kind::pack:
            // The multiplier is odd, so the 256 values of k give 256 distinct source words modulo
            // 0x10000. CCR 0 and 0x1F together show that no flag is set or cleared.
            for (u32 k = 0; k < 256; ++k)
                for (unsigned ccr : {0u, 0x1Fu}) t.push_back({0x5A5A5A5A, 0x12340000 | ((k * 0x9E37u) & 0xFFFF), ccr, false, 0, 0});
            break;
        case slot_kind::unpk:
            // Every source byte once per CCR value; the filled upper bytes of D1 would show up in
            // the result if more than the low byte were used.
            for (u32 k = 0; k < 256; ++k)
                for (unsigned ccr : {0u, 0x1Fu}) t.push_back({0x5A5A5A5A, 0xFEDCBA00 | k, ccr, false, 0, 0});
            break;
        }
    }
    // Has to happen before the stream is written, since the table sizes become the counts there.
    for (const edge_case& e : edge_cases) tables[e.slot].push_back(e.c);

    m68ec020_bench b;
    ASSERT_TRUE(b.load_program("bcd_cases"));
    u32 in = case_stream;
    for (const auto& table : tables) {
        // The count is a single word; the largest tables, 20000 pairs plus a few worked cases, fit
        // well within it.
        b.poke16(in, static_cast<u32>(table.size()));
        in += 2;
        // Each record takes 10 bytes: D0 and D1 as longs, then the CCR as a word.
        for (const reg_case& t : table) {
            b.poke32(in, t.d0);
            b.poke32(in + 4, t.d1);
            b.poke16(in + 8, t.ccr);
            in += 10;
        }
    }
    // No memory cases here: three empty lists, two empty chains (count and start CCR).
    for (int word = 0; word < 7; ++word) {
        // The empty lists still need their counts, because the program goes on to read them after
        // the register cases.
        b.poke16(in, 0);
        in += 2;
    }
    ASSERT_LT(in, result_stream);
    // A0 leads through the input and A1 through the results.
    b.cpu.regs[8] = case_stream;
    b.cpu.regs[9] = result_stream;
    b.boot();
    ASSERT_TRUE(b.run_to_end(100000000));
    // A0 must stop exactly behind the last word written. Any other value means that program and
    // test disagree on the layout, and every later comparison would be off.
    ASSERT_EQ(b.cpu.regs[8], in) << "the program did not take every case";

    u32 out = result_stream;
    std::size_t worked = 0;
    for (std::size_t i = 0; i < std::size(reg_slots); ++i) {
        const reg_slot& s = reg_slots[i];
        for (const reg_case& t : tables[i]) {
            // A result record is 6 bytes: D0 as a long and the CCR as a word.
            const u32 got_d0 = b.peek32(out);
            const unsigned got_ccr = b.peek16(out + 4);
            out += 6;
            SCOPED_TRACE(testing::Message() << s.what << std::hex << " d0 0x" << t.d0 << " d1 0x" << t.d1
                                            << " ccr 0x" << t.ccr);
            // Worked cases are compared with their own numbers and must skip the reference
            // functions, which don't cover invalid digits.
            if (t.worked) {
                EXPECT_EQ(got_d0, t.want_d0);
                EXPECT_EQ(got_ccr, t.want_ccr);
                ++worked;
                continue;
            }
            // Starts from the inputs, so for PACK and UNPK, which touch no flags, the expected CCR
            // stays what went in.
            u32 want_d0 = t.d0;
            unsigned want_ccr = t.ccr;
            if (s.kind == slot_kind::abcd || s.kind == slot_kind::sbcd || s.kind == slot_kind::nbcd) {
                const decimal_result r = s.kind == slot_kind::abcd   ? decimal_add(t.d1 & 0xFF, t.d0 & 0xFF, t.ccr)
                                         : s.kind == slot_kind::sbcd ? decimal_sub(t.d1 & 0xFF, t.d0 & 0xFF, t.ccr)
                                                                     : decimal_negate(t.d0 & 0xFF, t.ccr);
                // The operation is byte-sized: with D0 = 0xABCDEF45 and a result of 0x83, the
                // register must read 0xABCDEF83.
                want_d0 = (t.d0 & ~0xFFu) | r.value;
                want_ccr = r.ccr;
            } else if (s.kind == slot_kind::pack) {
                want_d0 = (t.d0 & ~0xFFu) | pack_reference(t.d1, s.adjustment);
            } else {
                // UNPK replaces the low word, where the other instructions replace the low byte.
                want_d0 = (t.d0 & ~0xFFFFu) | unpack_reference(t.d1 & 0xFF, s.adjustment);
            }
            EXPECT_EQ(got_d0, want_d0);
            EXPECT_EQ(got_ccr, want_ccr);
        }
    }
    // Makes sure that each worked case was really compared and none was lost between the tables.
    EXPECT_EQ(worked, std::size(edge_cases));
}

// ---- memory forms and chains -------------------------------------------------------

TEST(m68ec020_bcd, memory_forms_and_chains_over_tables_of_cases) {
    // The predecrement forms walk down from src_top and dst_top while NBCD walks up from
    // nbcd_bytes, so the three areas must not meet.
    constexpr u32 src_top = 0x300000, dst_top = 0x380000, nbcd_bytes = 0x200000;
    // One byte pair; in the chains ccr is unused, because each byte takes its flags from the one
    // before.
    struct pair_case {
        u32 src, dst;
        unsigned ccr;
    };
    std::vector<pair_case> add_cases, sub_cases;
    // 37 and 53 share no factor with 100, so the computed operand also takes each value 0-99 once
    // while i runs through the other.
    for (unsigned i = 0; i < 100; ++i)
        for (unsigned ccr : {ccr_z, ccr_x}) {
            add_cases.push_back({to_bcd(i), to_bcd((i * 37 + 11) % 100), ccr});
            sub_cases.push_back({to_bcd((i * 53 + 7) % 100), to_bcd(i), ccr});
        }
    // Chains: 12345678 + 87654322 = 100000000 (every byte 0, Z stays set); then
    // 5000 - 5001 across two bytes (borrow through, 9999).
    const pair_case add_chain[] = {{0x78, 0x22, 0}, {0x56, 0x43, 0}, {0x34, 0x65, 0}, {0x12, 0x87, 0}};
    // Least significant byte first, since -(An) meets the highest address first. 00 - 01 gives 99
    // with a borrow, then 50 - 50 - 1 gives 99 again.
    const pair_case sub_chain[] = {{0x01, 0x00, 0}, {0x50, 0x50, 0}};

    m68ec020_bench b;
    ASSERT_TRUE(b.load_program("bcd_cases"));
    u32 in = case_stream;
    // One zero count for each entry of reg_slots; a change in that list has to be matched here.
    for (int i = 0; i < 8; ++i) {  // no register cases
        b.poke16(in, 0);
        in += 2;
    }
    u32 walk = 0;  // bytes taken by the -(Ay),-(Ax) forms so far
    // Lays pairs downward from the two tops in the order the program takes them. With ccr_each a
    // CCR word per pair goes into the stream; a chain has just the start CCR that was written
    // beside its count.
    const auto place_pairs = [&](const auto& cases, bool ccr_each) {
        for (const pair_case& t : cases) {
            b.poke8(src_top - 1 - walk, t.src);
            b.poke8(dst_top - 1 - walk, t.dst);
            ++walk;
            if (ccr_each) {
                b.poke16(in, t.ccr);
                in += 2;
            }
        }
    };
    b.poke16(in, static_cast<u32>(add_cases.size()));
    in += 2;
    place_pairs(add_cases, true);
    b.poke16(in, static_cast<u32>(sub_cases.size()));
    in += 2;
    place_pairs(sub_cases, true);
    b.poke16(in, 100 * 3);
    in += 2;
    for (unsigned i = 0; i < 300; ++i) {
        // Three rounds over 0-99 at rising addresses, one per CCR below: X alone, Z alone and
        // neither.
        b.poke8(nbcd_bytes + i, to_bcd(i % 100));
        b.poke16(in, i < 100 ? ccr_x : (i < 200 ? ccr_z : 0));
        in += 2;
    }
    b.poke16(in, static_cast<u32>(std::size(add_chain)));
    // A chain starts with Z set and X clear, as a multi-byte operation must, because the
    // instructions themselves can't set Z.
    b.poke16(in + 2, ccr_z);
    in += 4;
    place_pairs(add_chain, false);
    b.poke16(in, static_cast<u32>(std::size(sub_chain)));
    b.poke16(in + 2, ccr_z);
    in += 4;
    place_pairs(sub_chain, false);

    // A0 and A1 lead through the streams, A2 and A3 through the pairs from above, A4 through the
    // NBCD bytes.
    b.cpu.regs[8] = case_stream;
    b.cpu.regs[9] = result_stream;
    b.cpu.regs[10] = src_top;
    b.cpu.regs[11] = dst_top;
    b.cpu.regs[12] = nbcd_bytes;
    b.boot();
    ASSERT_TRUE(b.run_to_end(10000000));
    ASSERT_EQ(b.cpu.regs[8], in);

    u32 out = result_stream;
    // The checks retrace the same addresses, so they must run over the lists in the order in which
    // place_pairs() laid them out.
    walk = 0;
    // Compares each destination byte, the untouched source byte and the stored CCR word. It moves
    // walk and out along, so successive calls continue where the last one stopped, and it returns
    // the final expected CCR.
    const auto check_pairs = [&](const auto& cases, bool add, bool chained, unsigned start_ccr, const char* what) {
        unsigned ccr = start_ccr;
        for (const pair_case& t : cases) {
            // In a chain the expected flags of one byte feed the next, so X carries over and Z
            // accumulates; otherwise each pair brings its own CCR.
            const unsigned in_ccr = chained ? ccr : t.ccr;
            SCOPED_TRACE(testing::Message() << what << std::hex << " src 0x" << t.src << " dst 0x" << t.dst
                                            << " ccr 0x" << in_ccr);
            const decimal_result r = add ? decimal_add(t.src, t.dst, in_ccr) : decimal_sub(t.src, t.dst, in_ccr);
            EXPECT_EQ(b.peek8(dst_top - 1 - walk), r.value);
            EXPECT_EQ(b.peek8(src_top - 1 - walk), t.src);
            EXPECT_EQ(b.peek16(out), r.ccr);
            ccr = r.ccr;
            ++walk;
            out += 2;
        }
        return ccr;
    };
    check_pairs(add_cases, true, false, 0, "abcd -(a2),-(a3)");
    check_pairs(sub_cases, false, false, 0, "sbcd -(a2),-(a3)");
    for (unsigned i = 0; i < 300; ++i) {
        const unsigned ccr = i < 100 ? ccr_x : (i < 200 ? ccr_z : 0);
        SCOPED_TRACE(testing::Message() << "nbcd (a4)+ " << i % 100 << " ccr " << ccr);
        const decimal_result r = decimal_negate(to_bcd(i % 100), ccr);
        // For 0 with X clear nothing is written, and r.value is then the operand itself, so the
        // same comparison holds.
        EXPECT_EQ(b.peek8(nbcd_bytes + i), r.value);
        EXPECT_EQ(b.peek16(out), r.ccr);
        out += 2;
    }
    // Each byte sums to 100, for example 56 + 43 + 1, so every result is 00, the carry leaves the
    // top and Z is still set.
    EXPECT_EQ(check_pairs(add_chain, true, true, ccr_z, "abcd chain"), ccr_x | ccr_z | ccr_c);
    EXPECT_EQ(check_pairs(sub_chain, false, true, ccr_z, "sbcd chain"), ccr_x | ccr_n | ccr_c);
    // walk has already moved past the last pair, so dst_top - walk is the last byte written, the
    // high half of 9999.
    EXPECT_EQ(b.peek8(dst_top - walk), 0x99u);
    EXPECT_EQ(b.peek8(dst_top - walk + 1), 0x99u);
    // One byte per pair on A2 and A3, for single pairs and chains alike.
    EXPECT_EQ(b.cpu.regs[10], src_top - walk);
    EXPECT_EQ(b.cpu.regs[11], dst_top - walk);
    EXPECT_EQ(b.cpu.regs[12], nbcd_bytes + 300);
}

// ---- every memory form, with A7 -------------------------------------------------------

TEST(m68ec020_bcd, every_memory_form_with_a7_steps_by_two) {
    // Keeps a model of memory, applies the expected effect of every step to it and compares it
    // with the emulated memory at the end.
    m68ec020_bench b;
    ASSERT_TRUE(b.load_program("bcd_forms"));
    // Valid digits everywhere the program reads.
    for (u32 a = 0x3000; a < 0x3050; ++a) b.poke8(a, to_bcd((a * 7) % 100));
    // The stack side of the data, below the initial A7 of 0x8000; each byte operand there takes up
    // two addresses.
    for (u32 a = 0x7FC0; a < 0x8000; ++a) b.poke8(a, to_bcd((a * 11 + 3) % 100));
    // PACK sources: two unpacked digits each (ASCII for the 0xCFD0 adjustment).
    const u32 pack_sources[][2] = {{0x300A, 0x31}, {0x300B, 0x35}, {0x7FEC, 0x03}, {0x7FEE, 0x04},
                                   {0x3008, 0x37}, {0x3009, 0x32}, {0x7FE6, 0x08}, {0x7FE8, 0x06}};
    // Replaces the fill values, since these bytes are to hold separate digits. For A7 the two
    // bytes of a pair lie two apart, as at 0x7FEC and 0x7FEE.
    for (const auto& p : pack_sources) b.poke8(p[0], p[1]);
    b.poke8(0x3007, 0x47);
    b.poke8(0x7FE2, 0x90);
    b.poke8(0x3006, 0x05);
    b.poke8(0x7FDC, 0x47);
    // Taken after all operands are in place and before the program runs; it becomes the model that
    // the steps below change.
    std::vector<std::uint8_t> mem(b.mem.begin(), b.mem.begin() + 0x8000);

    enum kind { add, sub, pack, unpk, neg };
    // One instruction with the addresses it ends up using, after any predecrement. Fields a kind
    // doesn't need are 0.
    struct step {
        kind k;
        u32 src, src2;  // pack: the high byte's and low byte's addresses
        u32 dst, dst2;  // unpk: the high byte's and low byte's addresses
        u32 adjustment;
    };
    // Must follow the order of the program. A7 can be traced through the rows: 0x7FFE, 0x7FFC,
    // 0x7FFA and so on down to 0x7FD8, two per byte, while A2 goes 0x300F, 0x300E, 0x300D in ones.
    const step steps[] = {
        {add, 0x300F, 0, 0x301F, 0, 0},          {add, 0x7FFE, 0, 0x301E, 0, 0},
        {add, 0x300E, 0, 0x7FFC, 0, 0},          {add, 0x7FFA, 0, 0x7FF8, 0, 0},
        {add, 0x302F, 0, 0x302E, 0, 0},          {sub, 0x300D, 0, 0x301D, 0, 0},
        {sub, 0x7FF6, 0, 0x301C, 0, 0},          {sub, 0x300C, 0, 0x7FF4, 0, 0},
        {sub, 0x7FF2, 0, 0x7FF0, 0, 0},          {sub, 0x302D, 0, 0x302C, 0, 0},
        {pack, 0x300A, 0x300B, 0x301B, 0, 0x0102}, {pack, 0x7FEC, 0x7FEE, 0x301A, 0, 0},
        {pack, 0x3008, 0x3009, 0x7FEA, 0, 0xCFD0}, {pack, 0x7FE6, 0x7FE8, 0x7FE4, 0, 0},
        {unpk, 0x3007, 0, 0x3018, 0x3019, 0},    {unpk, 0x7FE2, 0, 0x3016, 0x3017, 0x3030},
        {unpk, 0x3006, 0, 0x7FDE, 0x7FE0, 0x3030}, {unpk, 0x7FDC, 0, 0x7FD8, 0x7FDA, 0xFFFF},
        {neg, 0, 0, 0x3040, 0, 0},               {neg, 0, 0, 0x3040, 0, 0},
        {neg, 0, 0, 0x304F, 0, 0},               {neg, 0, 0, 0x3043, 0, 0},
        {neg, 0, 0, 0x3046, 0, 0},               {neg, 0, 0, 0x3048, 0, 0},
        {neg, 0, 0, 0x3049, 0, 0},               {neg, 0, 0, 0x7FD8, 0, 0},
        {neg, 0, 0, 0x7FD8, 0, 0},
    };
    // Two start values: the first for the ABCD and SBCD run, the second for the NBCD run.
    b.poke16(0x100000, ccr_z);
    b.poke16(0x100002, ccr_x | ccr_z);
    b.cpu.regs[8] = 0x100000;
    b.cpu.regs[9] = result_stream;
    b.cpu.regs[10] = 0x3010;
    b.cpu.regs[11] = 0x3020;
    b.cpu.regs[12] = 0x3030;
    b.cpu.regs[13] = 0x3040;
    b.cpu.regs[14] = 0x3050;
    // The upper bytes are filled so that the check on D3 at the end shows they were kept.
    b.cpu.regs[3] = 0xFFFFFF42;
    b.cpu.regs[2] = 0x00010002;
    b.boot();
    ASSERT_TRUE(b.run_to_end());

    // The flags run from one start CCR through ABCD and SBCD (PACK and UNPK
    // change none), then NBCD from a second one, D3 first (0 - 0x42 - X = 0x57).
    unsigned ccr = ccr_z;
    u32 out = result_stream;
    const decimal_result d3 = decimal_negate(0x42, ccr_x | ccr_z);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const step& s = steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i);
        if (s.k == add || s.k == sub) {
            const decimal_result r = s.k == add ? decimal_add(mem[s.src], mem[s.dst], ccr) : decimal_sub(mem[s.src], mem[s.dst], ccr);
            // The model is updated at once, because later steps may read what earlier ones wrote:
            // 0x7FD8 is filled by UNPK and then negated twice.
            mem[s.dst] = static_cast<std::uint8_t>(r.value);
            ccr = r.ccr;
            // One CCR word is stored for each flag-setting instruction; PACK and UNPK leave no
            // entry, so out doesn't move for them.
            EXPECT_EQ(b.peek16(out), ccr);
            out += 2;
        } else if (s.k == pack) {
            // The byte at src becomes the high half of the word: 0x31 and 0x35 plus 0x0102 give
            // 0x3237, which packs to 0x27.
            mem[s.dst] = static_cast<std::uint8_t>(pack_reference((u32{mem[s.src]} << 8) | mem[s.src2], s.adjustment));
        } else if (s.k == unpk) {
            const u32 u = unpack_reference(mem[s.src], s.adjustment);
            // The high byte goes to dst, the lower address, and the low byte to dst2, two
            // addresses further on when the destination is A7.
            mem[s.dst] = static_cast<std::uint8_t>(u >> 8);
            mem[s.dst2] = static_cast<std::uint8_t>(u);
        } else {
            // 18 is the index of the first neg row, so adding or removing a row before it means
            // changing this number.
            if (i == 18) {  // NBCD D3 comes first, with the second start CCR
                EXPECT_EQ(b.peek16(out), d3.ccr);
                ccr = d3.ccr;
                out += 2;
            }
            const decimal_result r = decimal_negate(mem[s.dst], ccr);
            mem[s.dst] = static_cast<std::uint8_t>(r.value);
            ccr = r.ccr;
            EXPECT_EQ(b.peek16(out), ccr);
            out += 2;
        }
    }
    EXPECT_EQ(b.cpu.regs[3], 0xFFFFFF00u | d3.value);
    EXPECT_EQ(d3.value, 0x57u);
    // Covers the whole range and not just the destinations, so a stray write is caught too, such
    // as one into the gap byte of an A7 step.
    for (u32 a = 0x3000; a < 0x8000; ++a) {
        if (b.peek8(a) != mem[a]) ADD_FAILURE() << std::hex << "byte 0x" << a << " is 0x" << b.peek8(a) << ", want 0x" << u32{mem[a]};
    }
    // The worked PACK and UNPK results among them.
    EXPECT_EQ(b.peek8(0x301B), 0x27u);  // 0x3135 + 0x0102
    // 0x03 and 0x04 form 0x0304, which packs to 0x34 without an adjustment.
    EXPECT_EQ(b.peek8(0x301A), 0x34u);
    EXPECT_EQ(b.peek8(0x7FEA), 0x72u);  // ASCII "72"
    EXPECT_EQ(b.peek16(0x3018), 0x0407u);
    // 0x90 unpacks to 0x0900, and adding 0x3030 gives 0x3930.
    EXPECT_EQ(b.peek16(0x3016), 0x3930u);
    // Low byte of 0x0407 + 0xFFFF = 0x0406. The high byte at 0x7FD8 isn't checked here, since the
    // NBCD steps change it afterwards.
    EXPECT_EQ(b.peek8(0x7FDA), 0x06u);
    // Ten predecrements by 1 from 0x3010.
    EXPECT_EQ(b.cpu.regs[10], 0x3006u);
    EXPECT_EQ(b.cpu.regs[11], 0x3016u);
    EXPECT_EQ(b.cpu.regs[12], 0x302Cu);
    EXPECT_EQ(b.cpu.regs[13], 0x3041u);
    EXPECT_EQ(b.cpu.regs[14], 0x304Fu);
    // Twenty byte steps of 2 from 0x8000 make 0x28; the NBCD steps on A7 must cancel out.
    EXPECT_EQ(b.cpu.regs[15], 0x7FD8u);
}

// ---- single steps: bus order and cycles -------------------------------------------------

struct step_case {
    // One instruction run by itself on a fresh bench.
    const char* what;
    // The opcode and its extension words, placed from 0x1000 on.
    std::vector<u32> words;
    int cycles;
    std::vector<bench_access> data;  // the data accesses in order (kind, aligned address, mask)
};

// Pins down the order of the bus accesses: PACK reads the byte at the higher address first, and
// UNPK writes its low byte there before the high byte.
TEST(m68ec020_bcd, access_order_and_cycles) {
    const step_case cases[] = {
        {"abcd d1,d0", {0xC101}, 4, {}},
        {"sbcd -(a0),-(a0)", {0x8108}, 16, {{'r', 0x2000, 0x0000FF00, 0}, {'r', 0x2000, 0x00FF0000, 0}, {'w', 0x2000, 0x00FF0000, 0}}},
        {"abcd -(a7),-(a7)", {0xCF0F}, 16, {{'r', 0x6FFC, 0x0000FF00, 0}, {'r', 0x6FFC, 0xFF000000, 0}, {'w', 0x6FFC, 0xFF000000, 0}}},
        {"nbcd d0", {0x4800}, 6, {}},
        {"nbcd (a0)", {0x4810}, 10, {{'r', 0x2000, 0x000000FF, 0}, {'w', 0x2000, 0x000000FF, 0}}},
        {"nbcd -(a7)", {0x4827}, 11, {{'r', 0x6FFC, 0x0000FF00, 0}, {'w', 0x6FFC, 0x0000FF00, 0}}},
        {"nbcd -2(a0)", {0x4828, 0xFFFE}, 11, {{'r', 0x2000, 0x00FF0000, 0}, {'w', 0x2000, 0x00FF0000, 0}}},
        {"nbcd (-3,a0,d1.w)", {0x4830, 0x10FD}, 13, {{'r', 0x2000, 0x000000FF, 0}, {'w', 0x2000, 0x000000FF, 0}}},
        {"nbcd (0x2001).l", {0x4839, 0x0000, 0x2001}, 10, {{'r', 0x2000, 0x00FF0000, 0}, {'w', 0x2000, 0x00FF0000, 0}}},
        {"pack d1,d0,#0", {0x8141, 0x0000}, 6, {}},
        {"unpk d1,d0,#0", {0x8181, 0x0000}, 8, {}},
        {"pack -(a0),-(a1),#0", {0x8348, 0x0000}, 13,
         {{'r', 0x2000, 0x0000FF00, 0}, {'r', 0x2000, 0x00FF0000, 0}, {'w', 0x3000, 0x000000FF, 0}}},
        {"unpk -(a0),-(a1),#0", {0x8388, 0x0000}, 13,
         {{'r', 0x2000, 0x0000FF00, 0}, {'w', 0x3000, 0x000000FF, 0}, {'w', 0x3000, 0x0000FF00, 0}}},
        {"unpk -(a0),-(a7),#0", {0x8F88, 0x0000}, 13,
         {{'r', 0x2000, 0x0000FF00, 0}, {'w', 0x6FFC, 0x0000FF00, 0}, {'w', 0x6FFC, 0xFF000000, 0}}},
    };
    for (const step_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        u32 a = 0x1000;
        for (u32 w : t.words) {
            b.poke16(a, w);
            // After the loop a is the address behind the last word, which doubles as the expected
            // PC.
            a += 2;
        }
        // A7 starts at 0x7000, so the first -(A7) byte is at 0x6FFE, seen as lane 0x0000FF00 of
        // the long at 0x6FFC.
        b.start_at(0x1000, 0x2700, 0x7000);
        b.cpu.regs[0] = 0x11;
        // Also the index for (-3,a0,d1.w): 0x2003 - 3 + 3 leads back to 0x2003.
        b.cpu.regs[1] = 3;
        // The last byte of a long, so two predecrements reach 0x2002 and 0x2001 and each access
        // shows a different lane mask.
        b.cpu.regs[8] = 0x2003;
        b.cpu.regs[9] = 0x3004;
        b.poke32(0x2000, 0x12345678);
        b.poke32(0x6FFC, 0x11223344);
        b.logging = true;
        EXPECT_EQ(b.step(), t.cycles);
        EXPECT_EQ(b.cpu.pc, a);
        std::vector<bench_access> data;
        // Data values are set to 0 on both sides, so the comparison covers kind, address and
        // lanes; the tests above check the results.
        for (const bench_access& x : b.log)
            if (x.kind != 'f') data.push_back({x.kind, x.address, x.mask, 0});
        EXPECT_EQ(data, t.data);
    }
}

TEST(m68ec020_bcd, nbcd_on_address_register_pc_relative_and_immediate_is_illegal) {
    // Modes 111 010, 111 011 and 111 100: the two PC-relative forms and the immediate, none of
    // which NBCD can write to.
    for (u32 opcode : {0x483Au, 0x483Bu, 0x483Cu}) {
        SCOPED_TRACE(testing::Message() << std::hex << opcode);
        m68ec020_bench b;
        b.place(0x1000, {opcode, 0x0001});
        // Vector 4 is the illegal instruction exception, so one step must end at its handler
        // address, with the cost of the exception instead of that of an NBCD.
        b.set_vector(4, 0x3000);
        b.start_at(0x1000);
        EXPECT_EQ(b.step(), 20);
        EXPECT_EQ(b.cpu.pc, 0x3000u);
    }
}

}  // namespace

// Assembled programs run through the core's own run loop, in short slices so that
// instructions split at every kind of access: 16-digit decimal sums by ABCD chains,
// a table of MULU and MULS products, every shift and rotate by every count 0-63 in
// every size, and a sort by CMP and EXG with EOR/AND checksums and a CMPM string
// compare. The programs leave their results in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bench_bus.h"
#include "shift_model.h"

using m68k_bench::bench;

namespace {

// The polled byte lies below the tables the tests place from 0x2000 up, and each test hands its
// address to the program in A3 (regs[11]).
constexpr uint32_t done_flag = 0x1F00;

// Loads the program, lets the test set registers and memory, and runs from the reset
// exception in slices of `slice` cycles until the program sets its done flag (bounded).
template <class Setup>
bool run_program(bench& b, const char* name, int32_t slice, Setup setup, int64_t limit = 2000000) {
    b.reset();
    if (!b.load_program(name)) return false;
    // The setup comes after the reset and the load and before the first cycle, so the program
    // starts with its registers and tables in place.
    setup(b);
    // The flag is looked at only between chunks of 1024 cycles, so the core may run on after
    // setting it, and the results must stay put meanwhile. The default limit allows 1954 chunks; a
    // program that hangs then returns false, just as a failed load does.
    for (int64_t done = 0; done < limit && b.peek(done_flag) != 0xFF; done += 1024) b.run_cycles(1024, slice);
    return b.peek(done_flag) == 0xFF;
}

uint64_t to_bcd(uint64_t v) {
    // Decimal digit i goes into bits 4i to 4i+3, so 1234 becomes 0x1234. Sixteen digits fill the
    // result, and higher ones are dropped.
    uint64_t r = 0;
    for (int i = 0; i < 16; i++, v /= 10) r |= (v % 10) << (4 * i);
    return r;
}

TEST(LogicPrograms, DecimalSumsByAbcdChains) {
    const uint64_t ten16 = 10000000000000000ull;
    // The second pair carries through every digit and out of the top, leaving zero; the third sums
    // to sixteen nines with no carry at all; the fifth carries out of every digit but the highest.
    const uint64_t pairs[][2] = {
        {0, 0},
        {9999999999999999ull, 1},
        {1234567890123456ull, 8765432109876543ull},
        {5000000000000000ull, 5000000000000000ull},
        {4999999999999999ull, 4999999999999999ull},
        {31415926535897ull, 27182818284590ull},
        {0, 7},
    };
    const size_t n = sizeof pairs / sizeof pairs[0];
    for (int32_t slice : {3, 512}) {
        bench b;
        ASSERT_TRUE(run_program(b, "logic_bcd_sum", slice, [&](bench& bb) {
            for (size_t i = 0; i < n; i++)
                for (int k = 0; k < 8; k++) {
                    // Each pair takes 16 bytes, the first operand and then the second, with the
                    // most significant digits at the lowest address. The sum is later read back
                    // from the second operand's place.
                    bb.poke(0x2000 + 16 * uint32_t(i) + uint32_t(k), uint8_t(to_bcd(pairs[i][0]) >> (56 - 8 * k)));
                    bb.poke(0x2008 + 16 * uint32_t(i) + uint32_t(k), uint8_t(to_bcd(pairs[i][1]) >> (56 - 8 * k)));
                }
            m68000_device& c = *bb.cpu;
            // A0 and A1 point just past the two operands of the first pair, because a predecrement
            // ABCD chain works from the last byte, the lowest digits, down.
            c.regs[8] = 0x2008;
            c.regs[9] = 0x2010;
            c.regs[10] = 0x3000;
            c.regs[11] = done_flag;
            // One less than the number of pairs, since a DBF loop runs its count plus one times.
            c.regs[1] = uint32_t(n - 1);
        })) << "the program did not finish (or is not built)";
        for (size_t i = 0; i < n; i++) {
            const uint64_t sum = pairs[i][0] + pairs[i][1];
            const uint64_t want = to_bcd(sum % ten16);
            uint64_t got = 0;
            for (int k = 0; k < 8; k++) got = got << 8 | b.peek(0x2008 + 16 * uint32_t(i) + uint32_t(k));
            EXPECT_EQ(got, want) << "pair " << i << " in slices of " << slice;
            // One sr word is kept per pair. X and C both hold the decimal carry out of the top
            // digit. ABCD can only clear Z, so Z survives a chain only when all eight result bytes
            // are zero, as for 9999999999999999 + 1.
            const uint16_t sr = b.peek_word(0x3000 + 2 * uint32_t(i));
            EXPECT_EQ(sr & 0x11, sum >= ten16 ? 0x11 : 0) << "pair " << i;
            EXPECT_EQ(sr & 0x04, sum % ten16 == 0 ? 0x04 : 0) << "pair " << i;
        }
    }
}

TEST(LogicPrograms, MultiplyTable) {
    std::vector<std::pair<uint16_t, uint16_t>> table = {
        {0, 0}, {0xFFFF, 0xFFFF}, {0x8000, 0x8000}, {0x7FFF, 0x8000}, {0x8000, 0x7FFF}, {3, 6}, {1, 0xFFFF}, {0x1234, 0x5555},
    };
    uint32_t seed = 7;
    while (table.size() < 64) {
        seed = seed * 1664525u + 1013904223u;
        table.push_back({uint16_t(seed >> 16), uint16_t(seed)});
    }
    for (int32_t slice : {5, 512}) {
        bench b;
        ASSERT_TRUE(run_program(b, "logic_multiply_table", slice, [&](bench& bb) {
            for (size_t i = 0; i < table.size(); i++) {
                bb.poke_word(0x2000 + 4 * uint32_t(i), table[i].first);
                bb.poke_word(0x2002 + 4 * uint32_t(i), table[i].second);
            }
            m68000_device& c = *bb.cpu;
            c.regs[8] = 0x2000;
            c.regs[9] = 0x3000;
            c.regs[11] = done_flag;
            c.regs[1] = uint32_t(table.size() - 1);
        })) << "the program did not finish (or is not built)";
        for (size_t i = 0; i < table.size(); i++) {
            // A result record is 12 bytes: sr and the long product of MULU, then sr and the long
            // product of MULS, high words first.
            const uint32_t at = 0x3000 + 12 * uint32_t(i);
            const uint32_t u = uint32_t(table[i].first) * table[i].second;
            const uint32_t s = uint32_t(int64_t(int16_t(table[i].first)) * int16_t(table[i].second));
            // The mask 0x0F in the checks below also demands that V and C are clear; X is not
            // looked at.
            const auto ccr = [](uint32_t p) { return (p == 0 ? 0x04 : 0) | (p & 0x80000000u ? 0x08 : 0); };
            EXPECT_EQ(b.peek_word(at) & 0x0F, ccr(u)) << i;
            EXPECT_EQ(uint32_t(b.peek_word(at + 2)) << 16 | b.peek_word(at + 4), u) << i;
            EXPECT_EQ(b.peek_word(at + 6) & 0x0F, ccr(s)) << i;
            EXPECT_EQ(uint32_t(b.peek_word(at + 8)) << 16 | b.peek_word(at + 10), s) << i;
        }
    }
}

TEST(LogicPrograms, EveryShiftByEveryCount) {
    using namespace m68k_shift_model;
    // This order and the loops below must follow the order in which the program stores its
    // records, because a record carries no label.
    const op order[] = {asl, asr, lsl, lsr, rol, ror, roxl, roxr};
    struct {
        uint32_t operand;
        uint16_t ccr;
        int32_t slice;
    } runs[] = {{0x80000001, 0x10, 7}, {0x12345678, 0x00, 512}, {0x0000C0C0, 0x1F, 512}};
    for (const auto& r : runs) {
        bench b;
        ASSERT_TRUE(run_program(b, "shift_all_counts", r.slice, [&](bench& bb) {
            m68000_device& c = *bb.cpu;
            c.regs[6] = r.operand;
            // The starting flags matter for X, which ROXL and ROXR rotate through the operand; the
            // runs cover it both set and clear.
            c.regs[5] = r.ccr;
            c.regs[8] = 0x10000;
            c.regs[11] = done_flag;
        })) << "the program did not finish (or is not built)";
        int failed = 0;
        // 64 counts, 3 sizes and 8 operations give 1536 records of 6 bytes (sr, then the long
        // result), ending at 0x12400.
        uint32_t at = 0x10000;
        for (int count = 63; count >= 0; count--)
            for (int size : {1, 2, 4})
                for (op o : order) {
                    const model_result m = model(o, size, r.operand, count, r.ccr);
                    const uint32_t mask = size == 4 ? 0xFFFFFFFFu : size == 2 ? 0xFFFFu : 0xFFu;
                    // Byte and word shifts keep the register's upper bits: for 0x12345678 in byte
                    // size, 0x12345600 is combined with the model's value.
                    const uint32_t want = (r.operand & ~mask) | m.value;
                    const uint16_t sr = b.peek_word(at);
                    const uint32_t got = uint32_t(b.peek_word(at + 2)) << 16 | b.peek_word(at + 4);
                    // The short circuit counts mismatches only. The first ten are printed, and the
                    // total is checked after the loops.
                    if ((got != want || (sr & 0x1F) != m.sr) && ++failed <= 10)
                        ADD_FAILURE() << op_names[o] << " size " << size << " by " << count << " of " << std::hex
                                      << r.operand << ": " << got << " sr " << sr << ", want " << want << " sr "
                                      << m.sr;
                    at += 6;
                }
        EXPECT_EQ(failed, 0) << "slices of " << r.slice;
    }
}

TEST(LogicPrograms, SortChecksumsAndStringCompare) {
    // Values on both sides of the sign boundary tell a signed sort from an unsigned one: 0x8000
    // must come first and 0x7FFF last.
    std::vector<uint16_t> words = {0x7FFF, 0x8000, 0x0000, 0xFFFF, 0x0001, 0x1234, 0x8001, 0x4000, 0xC000, 0x0002};
    uint32_t seed = 3;
    while (words.size() < 24) {
        seed = seed * 1103515245u + 12345u;
        words.push_back(uint16_t(seed >> 12));
    }
    const char* left = "sound board dsp!";
    // 11 replaces the second space of the string; -1 leaves both strings equal.
    for (int differ_at : {11, -1}) {
        std::string right = left;
        if (differ_at >= 0) right[size_t(differ_at)] = 'X';
        bench b;
        ASSERT_TRUE(run_program(b, "logic_sort_compare", 6, [&](bench& bb) {
            for (size_t i = 0; i < words.size(); i++) bb.poke_word(0x2000 + 2 * uint32_t(i), words[i]);
            for (size_t i = 0; i < 16; i++) {
                bb.poke(0x2100 + uint32_t(i), uint8_t(left[i]));
                bb.poke(0x2200 + uint32_t(i), uint8_t(right[i]));
            }
            m68000_device& c = *bb.cpu;
            c.regs[8] = 0x2000;
            c.regs[9] = 0x2100;
            c.regs[10] = 0x2200;
            c.regs[11] = done_flag;
            c.regs[12] = 0x2300;
            c.regs[7] = uint32_t(words.size() - 1);
            c.regs[1] = uint32_t(words.size() - 2);
            c.regs[3] = 15;
        })) << "the program did not finish (or is not built)";
        // XOR and AND do not depend on order, so the expected checksums hold for the words sorted
        // or unsorted.
        uint16_t x = 0, a = 0xFFFF;
        for (uint16_t w : words) {
            x ^= w;
            a &= w;
        }
        EXPECT_EQ(b.peek_word(0x2302), x);
        EXPECT_EQ(b.peek_word(0x2304), a);
        std::vector<int16_t> sorted(words.begin(), words.end());
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 0; i < sorted.size(); i++) EXPECT_EQ(int16_t(b.peek_word(0x2000 + 2 * uint32_t(i))), sorted[i]) << i;
        // DBNE stops at the first difference without counting it, or runs out at -1.
        const m68000_device& c = *b.cpu;
        // With the difference at 11, D3 stops at 15 - 11 = 4. CMPM steps its pointers past the
        // differing bytes too, so A1 ends at 0x210C; for equal strings it ends at 0x2110.
        EXPECT_EQ(c.regs[3] & 0xFFFF, differ_at >= 0 ? uint32_t(15 - differ_at) : 0xFFFFu);
        EXPECT_EQ(c.regs[9], 0x2100u + (differ_at >= 0 ? uint32_t(differ_at) + 1 : 16u));
        EXPECT_EQ(c.regs[10], c.regs[9] + 0x100);
        EXPECT_EQ(b.peek_word(0x2300) & 0x04, differ_at >= 0 ? 0 : 0x04);
    }
}

}  // namespace

// The move states run as programs through the core's own run loop: assembled
// programs that copy buffers through every pair of source and destination mode, run
// in slices of several sizes, checked element by element.
#include <gtest/gtest.h>

#include <set>

#include "bench_bus.h"

using namespace m68k_bench;

namespace {

std::set<uint16_t>* executed = nullptr;
void record_state(m68000_device& c) {
    if (executed) executed->insert(c.state);
}

// From the reset exception until the program's closing ILLEGAL, in slices of
// `slice` cycles; false when the ILLEGAL is not reached within `limit` cycles.
bool run_program(bench& b, int32_t slice, int64_t limit, std::set<uint16_t>& states) {
    b.cpu->reset();
    executed = &states;
    m68000_instruction_hook = record_state;
    int64_t used = 0;
    while (used < limit && b.cpu->state != state_illegal) {
        b.cpu->cycles = slice;
        b.cpu->run();
        used += slice;
    }
    m68000_instruction_hook = nullptr;
    executed = nullptr;
    return b.cpu->state == state_illegal;
}

// The states of a family that a run executed, as a list of the missing ones.
std::string missing_states(const std::set<uint16_t>& ran, uint16_t first, uint16_t last) {
    std::string out;
    for (uint16_t s = first; s <= last; s++)
        if (!ran.count(s)) out += std::string(" ") + m68000_device::state_stem(s);
    return out;
}

// Where move_copy.s places its buffers.
constexpr uint32_t bsrc = 0x3000, bdst = 0x3100, wsrc = 0x3200, wdst = 0x3400, steps = 0x3600, done = 0x360C;

}  // namespace

TEST(MovePrograms, ByteAndWordCopyThroughEveryModePair) {
    for (int32_t slice : {1, 7, 600}) {
        SCOPED_TRACE("slices of " + std::to_string(slice));
        bench b;
        ASSERT_TRUE(b.load_program("move_copy"));
        // A destination element that no move writes keeps the complement of its source.
        for (uint32_t k = 0; k < 88; k++) b.poke(bdst + k, uint8_t(~b.peek(bsrc + k)));
        for (uint32_t k = 0; k < 108; k++) b.poke_word(wdst + 2 * k, uint16_t(~b.peek_word(wsrc + 2 * k)));
        std::set<uint16_t> states;
        ASSERT_TRUE(run_program(b, slice, 200000, states));
        EXPECT_EQ(b.peek_word(done), 0xD0DE);
        for (uint32_t k = 0; k < 88; k++) EXPECT_EQ(b.peek(bdst + k), b.peek(bsrc + k)) << "byte pair " << k;
        for (uint32_t k = 0; k < 108; k++)
            EXPECT_EQ(b.peek_word(wdst + 2 * k), b.peek_word(wsrc + 2 * k)) << "word pair " << k;
        // (An)+ and -(An) steps: 1 for a byte, 2 for a byte on A7, 2 for a word.
        EXPECT_EQ(b.peek_word(steps), bsrc + 2);
        EXPECT_EQ(b.peek_word(steps + 2), bsrc + 1);
        EXPECT_EQ(b.peek_word(steps + 4), 0x7FFE);
        EXPECT_EQ(b.peek(steps + 6), 0x5A);
        EXPECT_EQ(b.peek_word(steps + 8), 0x8000);
        EXPECT_EQ(b.peek_word(steps + 10), wsrc - 2);
        EXPECT_EQ(missing_states(states, state_move_b_dn_dn, state_move_b_imm_absl), "");
        EXPECT_EQ(missing_states(states, state_move_w_dn_dn, state_move_w_imm_absl), "");
    }
}

TEST(MovePrograms, LongCopyThroughEveryModePair) {
    // Where move_long_copy.s places its buffers.
    constexpr uint32_t lsrc = 0x3000, ldst = 0x3400, lsteps = 0x3600, ldone = 0x3618;
    for (int32_t slice : {1, 7, 600}) {
        SCOPED_TRACE("slices of " + std::to_string(slice));
        bench b;
        ASSERT_TRUE(b.load_program("move_long_copy"));
        for (uint32_t k = 0; k < 108; k++) {
            const uint32_t v = uint32_t(b.peek_word(lsrc + 4 * k)) << 16 | b.peek_word(lsrc + 4 * k + 2);
            b.poke_long(ldst + 4 * k, ~v);
        }
        std::set<uint16_t> states;
        ASSERT_TRUE(run_program(b, slice, 200000, states));
        EXPECT_EQ(b.peek_word(ldone + 2), 0xD0DE);
        for (uint32_t k = 0; k < 108; k++) {
            EXPECT_EQ(b.peek_word(ldst + 4 * k), b.peek_word(lsrc + 4 * k)) << "pair " << k;
            EXPECT_EQ(b.peek_word(ldst + 4 * k + 2), b.peek_word(lsrc + 4 * k + 2)) << "pair " << k;
        }
        auto long_at = [&](uint32_t a) { return uint32_t(b.peek_word(a)) << 16 | b.peek_word(a + 2); };
        EXPECT_EQ(long_at(lsteps), lsrc + 4);
        EXPECT_EQ(long_at(lsteps + 4), lsrc - 4);
        EXPECT_EQ(long_at(lsteps + 8), 0x7FFCu);
        EXPECT_EQ(long_at(lsteps + 12), 0x5A5AA5A5u);
        EXPECT_EQ(long_at(lsteps + 16), 0x8000u);
        EXPECT_EQ(long_at(lsteps + 20), long_at(lsrc));
        EXPECT_EQ(missing_states(states, state_move_l_dn_dn, state_move_l_imm_absl), "");
    }
}

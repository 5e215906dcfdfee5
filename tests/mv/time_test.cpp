/*
 * Checks the arithmetic on emulated time, a pair of whole seconds and attoseconds, at the points
 * where it carries, borrows, saturates or rounds. Sums and differences must keep the attoseconds
 * from 0 to 10^18 - 1, leaving any sign to the seconds. Conversions to and from clock cycles must
 * drop the fraction, yet stay exact where the cycles make up whole seconds.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "mv/emu_time.h"

using namespace mv;

TEST(EmuTime, AdditionCarriesAndSaturates) {
    struct Case { emu_time_t a, b, want; };
    // In the first case the carry alone takes 999999999.6 s + 0.5 s to 10^9 seconds, which must
    // turn into never; the last case gets there without a carry.
    const Case cases[] = {
        {{999999999, 600000000000000000}, {0, 500000000000000000}, emu_time_t::never},
        {{1, 600000000000000000}, {0, 500000000000000000}, {2, 100000000000000000}},
        {{0, 5}, {0, 7}, {0, 12}},
        {emu_time_t::never, {0, 1}, emu_time_t::never},
        {{0, 1}, emu_time_t::never, emu_time_t::never},
        {{999999999, 0}, {1, 0}, emu_time_t::never},
    };
    for (const Case& c : cases) {
        emu_time_t r = time_add(c.a, c.b);
        // Comparing field by field demands the exact value of never, where is_never() would also
        // accept 1000000005 seconds.
        EXPECT_EQ(r.seconds, c.want.seconds);
        EXPECT_EQ(r.attoseconds, c.want.attoseconds);
    }
}

TEST(EmuTime, SubtractionBorrowsAndMayGoNegative) {
    emu_time_t r = time_sub({2, 100000000000000000}, {0, 300000000000000000});
    EXPECT_EQ(r, (emu_time_t{1, 800000000000000000}));
    // One attosecond below zero is stored as -1 s plus 10^18 - 1 attoseconds.
    r = time_sub({0, 1}, {0, 2});
    EXPECT_EQ(r.seconds, -1);
    EXPECT_EQ(r.attoseconds, attoseconds_per_second - 1);
    EXPECT_TRUE(time_sub(emu_time_t::never, {5, 0}).is_never());
}

TEST(EmuTime, CycleConversions) {
    EXPECT_EQ(time_from_cycles(10000, 16000000), (emu_time_t{0, 625000000000000}));
    // The exact quotient is about 65625022558.6, so this fails if the conversion rounds to
    // nearest.
    EXPECT_EQ(time_from_cycles(1, 15238090), (emu_time_t{0, 65625022558}));
    EXPECT_EQ(time_from_cycles(16000001, 16000000), (emu_time_t{1, 62500000000}));
    EXPECT_TRUE(time_from_cycles(5, 0).is_never());
    EXPECT_EQ(time_to_cycles({0, 625000000000000}, 16000000), 10000u);
    EXPECT_EQ(time_to_cycles({3, 0}, 16000000), 48000000u);
    // The 128-bit product: nearly a whole second at a 4 GHz clock.
    EXPECT_EQ(time_to_cycles({0, attoseconds_per_second - 1}, 4000000000u), 3999999999u);
}

TEST(EmuTime, Ordering) {
    EXPECT_LT((emu_time_t{0, 999}), (emu_time_t{1, 0}));
    EXPECT_LT((emu_time_t{1, 0}), (emu_time_t{1, 1}));
    EXPECT_TRUE((emu_time_t{1000000005, 0}).is_never());
}

// Sums, differences and conversions that land exactly on a whole second: the carry
// and the borrow leave attoseconds 0 to 10^18 - 1, and a second's worth of cycles is
// a second.
TEST(EmuTime, WholeSecondEdges) {
    constexpr int64_t s = attoseconds_per_second;
    struct Case { emu_time_t got, want; };
    // 15238090 cycles at 15238090 Hz must give exactly {1, 0}; multiplying the truncated one-cycle
    // time by the count would fall 9165780 attoseconds short.
    const Case cases[] = {
        {time_add({0, s - 1}, {0, 1}), {1, 0}},
        {time_add({0, s / 2}, {0, s / 2}), {1, 0}},
        {time_add({3, 400000000000000000}, {2, 600000000000000000}), {6, 0}},
        {time_add({999999998, s - 1}, {0, 1}), {999999999, 0}},
        {time_add({999999999, s - 1}, {0, 1}), emu_time_t::never},
        {time_sub({2, 5}, {0, 5}), {2, 0}},
        {time_sub({2, 5}, {1, 5}), {1, 0}},
        {time_sub({0, 0}, {0, 0}), {0, 0}},
        {time_sub({1, 0}, {0, 1}), {0, s - 1}},
        {time_sub({0, 7}, {1, 7}), {-1, 0}},
        {time_from_cycles(16000000, 16000000), {1, 0}},
        {time_from_cycles(15999999, 16000000), {0, 999999937500000000}},
        {time_from_cycles(32000000, 16000000), {2, 0}},
        {time_from_cycles(15238090, 15238090), {1, 0}},
        {time_from_cycles(10000000, 10000000), {1, 0}},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        EXPECT_EQ(cases[i].got.seconds, cases[i].want.seconds) << "case " << i;
        EXPECT_EQ(cases[i].got.attoseconds, cases[i].want.attoseconds) << "case " << i;
    }
    EXPECT_EQ(time_to_cycles({1, 0}, 16000000), 16000000u);
    // One attosecond short of a second loses the whole last cycle, as partial cycles are not
    // counted.
    EXPECT_EQ(time_to_cycles({0, s - 1}, 16000000), 15999999u);
}

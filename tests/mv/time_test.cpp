#include <gtest/gtest.h>

#include "mv/emu_time.h"

using namespace mv;

TEST(EmuTime, AdditionCarriesAndSaturates) {
    struct Case { emu_time_t a, b, want; };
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
        EXPECT_EQ(r.seconds, c.want.seconds);
        EXPECT_EQ(r.attoseconds, c.want.attoseconds);
    }
}

TEST(EmuTime, SubtractionBorrowsAndMayGoNegative) {
    emu_time_t r = time_sub({2, 100000000000000000}, {0, 300000000000000000});
    EXPECT_EQ(r, (emu_time_t{1, 800000000000000000}));
    r = time_sub({0, 1}, {0, 2});
    EXPECT_EQ(r.seconds, -1);
    EXPECT_EQ(r.attoseconds, attoseconds_per_second - 1);
    EXPECT_TRUE(time_sub(emu_time_t::never, {5, 0}).is_never());
}

TEST(EmuTime, CycleConversions) {
    EXPECT_EQ(time_from_cycles(10000, 16000000), (emu_time_t{0, 625000000000000}));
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

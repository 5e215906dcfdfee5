// The sample clock on its own: periods rounded up to whole attoseconds, the
// ceiling rule that decides which samples are due, the per-second numbering and
// its wrap into the next second, and a rate change that keeps the clock's time.
#include <gtest/gtest.h>

#include "sound/sample_clock.h"

namespace {

constexpr int64_t second = mv::attoseconds_per_second;
constexpr int64_t period_29761 = 33601021471053;  // ceil(10^18 / 29,761)

sample_clock clock_at(uint32_t rate, int32_t s = 0, uint32_t index = 0, uint64_t count = 0) {
    sample_clock c;
    c.set_rate(rate);
    c.second = s;
    c.index = index;
    c.count = count;
    return c;
}

TEST(SampleClock, PeriodIsTheCeilingOfASecondOverTheRate) {
    const struct {
        uint32_t rate;
        int64_t period;
    } cases[] = {
        {29761, period_29761},
        {1000, 1000000000000000},        // divides exactly: no rounding
        {3, 333333333333333334},         // rounded up, not to nearest
        {119047, 8400043680228},          // 15,238,090 / 128: eight voices
        {0, second},                      // no rate: a second per sample
    };
    for (const auto& c : cases) {
        sample_clock k = clock_at(17);
        k.second = 4;
        k.index = 9;
        k.count = 33;
        k.set_rate(c.rate);
        EXPECT_EQ(k.rate, c.rate);
        EXPECT_EQ(k.period, c.period) << c.rate;
        // Only the rate and period change.
        EXPECT_EQ(k.second, 4);
        EXPECT_EQ(k.index, 9u);
        EXPECT_EQ(k.count, 33u);
    }
    // At 29,761 Hz the period is 8,333 attoseconds too long over a whole second.
    EXPECT_EQ(29761 * period_29761 - second, 8333);
}

TEST(SampleClock, AdvanceProducesEverySampleBeforeTheTime) {
    const int64_t p = period_29761;
    const struct {
        const char* what;
        int32_t from_second;
        uint32_t from_index;
        mv::emu_time_t to;
        uint64_t due;
        int32_t second;
        uint32_t index;
    } cases[] = {
        {"time 0: the sample at 0 is not before it", 0, 0, {0, 0}, 0, 0, 0},
        {"1 as: sample 0 falls due", 0, 0, {0, 1}, 1, 0, 1},
        {"exactly on sample 5: 0-4", 0, 0, {0, 5 * p}, 5, 0, 5},
        {"1 as after sample 5: 0-5", 0, 0, {0, 5 * p + 1}, 6, 0, 6},
        {"already there", 0, 6, {0, 5 * p + 1}, 0, 0, 6},
        {"ahead of the time: nothing, position kept", 0, 9, {0, 5 * p + 1}, 0, 0, 9},
        {"the last sample of a second", 0, 29760, {0, 29760 * p + 1}, 1, 1, 0},
        {"the second's start is sample 0 of it", 1, 0, {1, 0}, 0, 1, 0},
        {"one more", 1, 0, {1, 1}, 1, 1, 1},
        {"across a second", 0, 29000, {1, 3 * p}, 761 + 3, 1, 3},
        {"from an earlier second", 2, 5, {4, 0}, 29761 * 2 - 5, 4, 0},
        {"a later second is never behind", 3, 0, {2, 999999999999999999}, 0, 3, 0},
    };
    for (const auto& c : cases) {
        sample_clock k = clock_at(29761, c.from_second, c.from_index, 100);
        EXPECT_EQ(k.advance(c.to), c.due) << c.what;
        EXPECT_EQ(k.second, c.second) << c.what;
        EXPECT_EQ(k.index, c.index) << c.what;
        EXPECT_EQ(k.count, 100 + c.due) << c.what;
        // The position is the first sample at or after the time whenever it moved.
        if (c.due) {
            EXPECT_LE(c.to, k.position()) << c.what;
            EXPECT_LT(mv::time_sub(k.position(), c.to), (mv::emu_time_t{0, p})) << c.what;
        }
    }
}

TEST(SampleClock, PositionIsTheIndexTimesThePeriodWithinItsSecond) {
    sample_clock k = clock_at(29761, 7, 29760);
    EXPECT_EQ(k.position(), (mv::emu_time_t{7, 29760 * period_29761}));
    k = clock_at(29761, 7, 0);
    EXPECT_EQ(k.position(), (mv::emu_time_t{7, 0}));
    // An index past the rate (kept by a rate change of old) reaches into later seconds.
    k = clock_at(1000, 2, 2500);
    EXPECT_EQ(k.position(), (mv::emu_time_t{4, 500000000000000000}));
}

TEST(SampleClock, RateChangeKeepsTheTimeOfTheNextSample) {
    const int64_t p = period_29761;
    const int64_t q = 8400043680228;  // at 119,047 Hz
    const struct {
        const char* what;
        uint32_t from_rate;
        int32_t from_second;
        uint32_t from_index;
        uint32_t to_rate;
        int32_t second;
        uint32_t index;
    } cases[] = {
        {"faster", 29761, 0, 10000, 119047, 0, uint32_t((10000 * p + q - 1) / q)},
        {"slower", 119047, 0, 40000, 29761, 0, uint32_t((40000 * q + p - 1) / p)},
        {"slower, late in a second", 119047, 3, 119040, 29761, 3, 29760},
        {"slower, at the second's end: the next second's first", 119047, 3, 119046, 29761, 4, 0},
        {"at a second's start", 29761, 5, 0, 119047, 5, 0},
        {"the same rate: nothing moves", 29761, 1, 777, 29761, 1, 777},
    };
    for (const auto& c : cases) {
        sample_clock k = clock_at(c.from_rate, c.from_second, c.from_index, 4242);
        const mv::emu_time_t before = k.position();
        k.change_rate(c.to_rate);
        EXPECT_EQ(k.rate, c.to_rate) << c.what;
        EXPECT_EQ(k.period, c.to_rate == 29761 ? p : q) << c.what;
        EXPECT_EQ(k.second, c.second) << c.what;
        EXPECT_EQ(k.index, c.index) << c.what;
        EXPECT_EQ(k.count, 4242u) << c.what;
        // No earlier than the old next sample, and less than one new period after it.
        EXPECT_LE(before, k.position()) << c.what;
        EXPECT_LT(mv::time_sub(k.position(), before), (mv::emu_time_t{0, k.period})) << c.what;
    }
}

}  // namespace

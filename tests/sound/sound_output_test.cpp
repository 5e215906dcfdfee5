// The output timer on the running board: its first firing at one attosecond, one
// firing one attosecond after each sample time, 29,761 a second, the pairs each
// run_frame holds, and a state saved with an ES5505 frame pending that a fresh board
// continues sample for sample.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/board/machine_state_layout.h"
#include "tests/sound/sound_output_rig.h"

namespace {

using namespace sound_output_rig;

// ---- the clocks and the output timer -------------------------------------------------

TEST(SoundOutputTimer, FirstFiringAtOneAttosecondMakesFrameZeroAndOnePair) {
    board b(sound_regions());
    w5_machine& m = *b.m;
    EXPECT_EQ(m.sound_output_timer->expire, at_time(0, 1));
    for (const sample_clock* c : {&m.output_clock, &m.es5505_clock}) {
        EXPECT_EQ(c->rate, rate_32_voices);
        EXPECT_EQ(c->period, P);
        EXPECT_EQ(c->second, 0);
        EXPECT_EQ(c->index, 0u);
        EXPECT_EQ(c->count, 0u);
    }
    play_constant(b, 0, 0x2000, 0, 0xE0, 0);
    // The reset's input-line events at time 0 come first; the output fires next.
    for (int guard = 0; m.output_clock.count == 0; guard++) {
        ASSERT_LT(guard, 10);
        m.scheduler.timeslice();
    }
    EXPECT_EQ(m.scheduler.base_time, at_time(0, 1));
    EXPECT_EQ(m.output_clock.count, 1u);
    EXPECT_EQ(m.es5505_clock.count, 1u);
    EXPECT_EQ(m.es5505_ring[0].pair[0][0], 32768);  // frame 0, made for this pair
    ASSERT_EQ(m.samples.size(), 2u);
    EXPECT_NE(m.samples[0], 0.0f);
    // Armed for sample 1, one attosecond after its time.
    EXPECT_EQ(m.sound_output_timer->expire, at_time(0, P + 1));
}

TEST(SoundOutputTimer, ExactlyTheBoardRatePerEmulatedSecondEachOneAttosecondLate) {
    board b(sound_regions());
    w5_machine& m = *b.m;
    logged log(m);
    run_until(m, at_time(2, 1));
    const std::vector<firing>& f = log.firings;
    ASSERT_EQ(f.size(), 2u * 29761 + 1);
    for (size_t i = 0; i < f.size(); i++) {
        const int32_t s = int32_t(i / 29761);
        const int64_t k = int64_t(i % 29761);
        ASSERT_EQ(f[i].at, at_time(s, k * P + 1)) << i;
        ASSERT_EQ(f[i].floats, 2u) << i;
        ASSERT_EQ(f[i].output_count, i + 1) << i;
        ASSERT_EQ(f[i].es5505_count, i + 1) << i;
    }
    // The last sample of a second lies 8,333 attoseconds short of one period before the
    // next second, whose sample 0 lies exactly on it.
    EXPECT_EQ(f[29761].at, at_time(1, 1));
    EXPECT_EQ(mv::time_sub(f[29761].at, f[29760].at), at_time(0, P - 8333));
    EXPECT_EQ(m.samples.size(), 2 * f.size());
    EXPECT_EQ(m.output_clock.second, 2);
    EXPECT_EQ(m.output_clock.index, 1u);
}

TEST(SoundOutputTimer, RunFrameHoldsThePairsThatFellDueInThatFrame) {
    // One board run frame by frame, one run straight through by time slices.
    board framed(sound_regions());
    play_ramp(framed, 0);
    std::vector<float> joined;
    constexpr int frames = 61;  // past the first second
    for (int n = 1; n <= frames; n++) {
        framed.m->run_frame();
        ASSERT_EQ(framed.m->scheduler.base_time, vblank(n));
        const uint64_t due = firings_until(vblank(n), P, rate_32_voices) -
                             firings_until(vblank(n - 1), P, rate_32_voices);
        ASSERT_EQ(framed.m->samples.size(), 2 * due) << "frame " << n;
        joined.insert(joined.end(), framed.m->samples.begin(), framed.m->samples.end());
    }
    EXPECT_EQ(joined.size() / 2, firings_until(vblank(frames), P, rate_32_voices));
    framed.m.reset();

    board straight(sound_regions());
    play_ramp(straight, 0);
    run_until(*straight.m, vblank(frames));
    EXPECT_EQ(straight.m->samples, joined);
    size_t sounding = 0;
    for (float s : joined) sounding += s != 0.0f;
    EXPECT_GT(sounding, joined.size() / 2);
}

// ---- machine state ---------------------------------------------------------------------

// A register access that lands between a sample's time and the output's firing one
// attosecond later (as a sound CPU instruction that runs past the firing does) makes
// the ES5505's frame before the output takes it: a state saved then holds that frame,
// and a fresh board that loads it continues sample for sample.
TEST(SoundState, SavedWithAFramePendingContinuesSampleForSample) {
    board a(sound_regions());
    w5_machine& m = *a.m;
    play_ramp(a, 0);
    play_constant(a, 1, 12345, 1, 0xFF, 0xFF);
    m.run_frame();
    m.run_frame();
    // Armed before the output timer is armed for the same moment, so it fires first.
    const uint64_t k = m.output_clock.count + 200;
    std::vector<uint8_t> blob;
    size_t mark = 0;
    uint64_t pending = 0;
    es5505_frame pending_frame;
    timed_action access;
    access.action = [&](mv::sched_timer* t) {
        m.sound_read(0x20001A, 0x00FF);
        pending = m.es5505_clock.count - m.output_clock.count;
        pending_frame = m.es5505_ring[k & 1023];
        // Off the active list before the save: the state holds the board's timers only.
        m.scheduler.timer_unlink(t);
        m.scheduler.timer_insert(t);
        m.save_state(blob);
        mark = m.samples.size();
    };
    access.arm(m, at_time(0, int64_t(k) * P + 1));
    m.run_frame();
    ASSERT_TRUE(access.fired);
    ASSERT_EQ(pending, 1u);
    EXPECT_NE(pending_frame.pair[0][0], 0);
    EXPECT_EQ(pending_frame.pair[1][0], 191347);
    const std::vector<float> rest(m.samples.begin() + ptrdiff_t(mark), m.samples.end());
    m.run_frame();
    const std::vector<float> next = m.samples;
    ASSERT_GT(rest.size(), 100u);

    board fresh(sound_regions());
    char error[200] = {};
    ASSERT_TRUE(fresh.m->load_state(blob.data(), blob.size(), error, sizeof(error))) << error;
    EXPECT_EQ(fresh.m->es5505_clock.count, k + 1);
    EXPECT_EQ(fresh.m->output_clock.count, k);
    fresh.m->run_frame();
    EXPECT_EQ(fresh.m->samples, rest);
    fresh.m->run_frame();
    EXPECT_EQ(fresh.m->samples, next);
}

// Two clocks that lie 2,000 samples behind the time (set here directly: a loaded
// state like that is refused, since no run leaves the clocks behind and the catch-up
// would come as one burst): the first output firing catches both up at once, and the
// ES5505 makes every one of those frames, each stepping the voices, not only the
// last ring-full that stays in the ring.
TEST(SoundState, CatchUpStepsTheVoicesThroughEveryFrame) {
    board b(sound_regions());
    w5_machine& m = *b.m;
    b.program(0, {.control = 0x0000, .step = one_word, .start = at(ramp_at), .end = es5505_test::far_end,
                  .position = at(ramp_at)});
    for (int n = 0; n < 5; n++) m.run_frame();
    const uint64_t before = b.position(0);
    const uint32_t index = m.output_clock.index;
    ASSERT_EQ(m.es5505_clock.index, index);
    ASSERT_GT(index, 2000u);
    std::vector<uint8_t> blob;
    m.save_state(blob);
    const board_test::state_layout l = board_test::layout_of(blob);
    for (size_t clock : {l.es5505_clock, l.output_clock}) board_test::put_le<uint32_t>(blob, clock + 20, index - 2000);
    char error[200] = {};
    EXPECT_FALSE(m.load_state(blob.data(), blob.size(), error, sizeof(error)));
    EXPECT_NE(std::string(error).find("sample clock"), std::string::npos) << error;

    m.es5505_clock.index = m.output_clock.index = index - 2000;  // the output timer stays armed
    const uint64_t count = m.output_clock.count;
    logged log(m);
    for (int guard = 0; m.output_clock.count == count; guard++) {
        ASSERT_LT(guard, 100);
        m.scheduler.timeslice();
    }
    ASSERT_EQ(log.firings.size(), 1u);
    EXPECT_EQ(log.firings[0].floats, 2u * 2001);
    EXPECT_EQ(m.es5505_clock.count, count + 2001);
    EXPECT_EQ(b.position(0), before + 2001 * one_word);
}

// Counts close to 2^64 (no run reaches them, and a loaded state with them is
// refused) pass their wrap without a change: the same samples as from counts at 0,
// no ES5505 frame dropped, and a save that holds the one pending frame at most.
TEST(SoundState, CountsPastTheirWrapPlayAndSaveAsAnyOther) {
    board a(sound_regions()), b(sound_regions());
    constexpr uint64_t offset = ~uint64_t(0) - 600;  // wraps within the second frame
    b.m->es5505_clock.count += offset;
    b.m->output_clock.count += offset;
    for (board* x : {&a, &b}) {
        play_ramp(*x, 0);
        release_sound_cpu(*x->m);
    }
    std::vector<uint8_t> blob_a, blob_b;
    for (int n = 0; n < 4; n++) {
        a.m->run_frame();
        b.m->run_frame();
        ASSERT_EQ(a.m->samples, b.m->samples) << "frame " << n;
        EXPECT_EQ(b.m->es5505_clock.count - b.m->output_clock.count,
                  a.m->es5505_clock.count - a.m->output_clock.count);
        a.m->save_state(blob_a);
        b.m->save_state(blob_b);
        ASSERT_EQ(blob_b.size(), blob_a.size()) << "frame " << n;
    }
    EXPECT_LT(b.m->output_clock.count, 2000u);  // past the wrap
}

}  // namespace

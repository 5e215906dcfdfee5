// Changes of the ES5505's rate and the distance between the ES5505 stream and the
// output: a change of the active-voice count applied at the next 20 ms update with
// the output continuous across it, and the bound on how far the ES5505 runs ahead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/board/machine_state_layout.h"
#include "tests/sound/sound_output_rig.h"

namespace {

using namespace sound_output_rig;

// ---- rate changes and the distance between the two streams ---------------------------

// The sound CPU polls the ES5505 throughout; the test sets eight active voices at
// 0.315 s and 32 again at 0.615 s. Each takes effect at the next 20 ms update, and
// the output goes on one pair per firing, with no firing more than one old and one
// new period after the one before, at the new rate in between; the ES5505 never runs
// more than a frame ahead, and the state at the end of every frame loads.
TEST(SoundRate, ActiveVoiceChangeKeepsTheOutputContinuous) {
    board b(sound_regions());
    w5_machine& m = *b.m;
    play_ramp(b, 0);
    release_sound_cpu(m);
    logged log(m);

    struct change {
        mv::emu_time_t when, update;
        uint16_t voices;
        uint32_t rate;
    } changes[] = {
        {at_time(0, 315000000000000000), at_time(0, 320000000000000000), 7, rate_8_voices},
        {at_time(0, 615000000000000000), at_time(0, 620000000000000000), 31, rate_32_voices},
    };
    std::vector<timed_action> actions(std::size(changes));
    std::vector<uint8_t> blob;
    char error[200] = {};
    constexpr int frames = 80;  // to 1.36 s
    for (int n = 1; n <= frames; n++) {
        for (size_t c = 0; c < std::size(changes); c++) {
            if (!(vblank(n - 1) < changes[c].when && changes[c].when <= vblank(n))) continue;
            const change& ch = changes[c];
            actions[c].action = [&m, ch](mv::sched_timer*) {
                const uint32_t old_rate = m.output_clock.rate;
                m.sound_write(0x20001A, ch.voices, 0x00FF);
                // Reported at once, applied at the update.
                EXPECT_EQ(m.pending_es5505_rate, ch.rate);
                EXPECT_EQ(m.pending_output_rate, ch.rate);
                EXPECT_EQ(m.es5505_clock.rate, old_rate);
                EXPECT_EQ(m.output_clock.rate, old_rate);
            };
            actions[c].arm(m, ch.when);
        }
        m.run_frame();
        for (size_t c = 0; c < std::size(changes); c++) {
            if (!(vblank(n - 1) < changes[c].update && changes[c].update <= vblank(n))) continue;
            ASSERT_TRUE(actions[c].fired);
            EXPECT_EQ(actions[c].fired_at, changes[c].when);
            EXPECT_EQ(m.last_rate_update, changes[c].update);
            EXPECT_EQ(m.es5505_clock.rate, changes[c].rate);
            EXPECT_EQ(m.output_clock.rate, changes[c].rate);
            EXPECT_EQ(m.pending_es5505_rate, 0u);
            EXPECT_EQ(m.pending_output_rate, 0u);
        }
        m.save_state(blob);
        ASSERT_TRUE(m.load_state(blob.data(), blob.size(), error, sizeof(error))) << "frame " << n << ": " << error;
    }

    const std::vector<firing>& f = log.firings;
    ASSERT_GT(f.size(), 1000u);
    uint64_t fast = 0, slow = 0;
    for (size_t i = 0; i < f.size(); i++) {
        ASSERT_EQ(f[i].floats, 2u) << "firing " << i << " at " << f[i].at.attoseconds;
        ASSERT_LE(f[i].output_count, f[i].es5505_count + 1) << i;
        ASSERT_LE(f[i].es5505_count, f[i].output_count + 1) << i;
        if (i) {
            const mv::emu_time_t d = mv::time_sub(f[i].at, f[i - 1].at);
            ASSERT_TRUE(d.seconds == 0 && d.attoseconds > 0 && d.attoseconds <= P + Q)
                << "firing " << i << " at " << f[i].at.seconds << " s " << f[i].at.attoseconds << " as";
        }
        if (at_time(0, 400000000000000000) <= f[i].at && f[i].at < at_time(0, 600000000000000000)) fast++;
        if (at_time(0, 800000000000000000) <= f[i].at && f[i].at < at_time(1, 0)) slow++;
    }
    // From each update on, the samples lie on the new rate's grid of the second.
    auto grid = [](int64_t from, int64_t to, int64_t period) {
        return uint64_t((to - 1 + period - 1) / period - (from - 1 + period - 1) / period);
    };
    EXPECT_EQ(fast, grid(400000000000000000, 600000000000000000, Q));
    EXPECT_EQ(slow, grid(800000000000000000, second, P));
    // The output kept up to the end.
    EXPECT_LT(mv::time_sub(vblank(frames), f.back().at), at_time(0, P));
}

// While the output stands still (its timer stopped), the polling sound CPU keeps
// bringing the ES5505 up to date: it runs ahead by 1,023 frames and no further, so
// the state still saves every frame not yet played.
TEST(SoundRate, Es5505RunsAtMostARingLessOneAheadOfTheOutput) {
    board b(sound_regions());
    w5_machine& m = *b.m;
    play_ramp(b, 0);
    release_sound_cpu(m);
    m.run_frame();
    m.run_frame();
    ASSERT_GT(m.audiocpu_exec.total_cycles, 100000);
    const uint64_t out = m.output_clock.count;
    m.sound_output_timer->enable(false);
    for (int n = 0; n < 4; n++) m.run_frame();  // about 2,000 frames' time
    EXPECT_EQ(m.output_clock.count, out);
    EXPECT_TRUE(m.samples.empty());
    EXPECT_EQ(m.es5505_clock.count, out + 1023);
    // The frames the output will play next are the ones the chip made, in order: the
    // ring has overwritten none of them, and a save keeps all 1,023.
    std::vector<uint8_t> blob;
    m.save_state(blob);
    const board_test::state_layout l = board_test::layout_of(blob);
    ASSERT_EQ(l.pending, 1023u);
    for (uint64_t k = 0; k < l.pending; k++)
        for (int i = 0; i < 8; i++)
            ASSERT_EQ(int32_t(board_test::get_le(blob, l.frames + 32 * k + 4 * size_t(i), 4)),
                      m.es5505_ring[(out + k) & 1023].pair[i / 2][i % 2])
                << "frame " << k;
    // No program can stop the output like this: such a state, whose output clock
    // lags the time, is refused.
    char error[200] = {};
    EXPECT_FALSE(m.load_state(blob.data(), blob.size(), error, sizeof(error)));
    EXPECT_NE(std::string(error).find("sample clock"), std::string::npos) << error;
    EXPECT_EQ(m.es5505_clock.count, out + 1023);
}

// A change that the sound program undoes before the update leaves both clocks at the
// rate the chip runs at; a change made and kept is applied at the update.
TEST(SoundRate, ChangeUndoneBeforeTheUpdateChangesNothing) {
    board b(sound_regions());
    w5_machine& m = *b.m;
    run_until(m, at_time(0, 5000000000000000));  // 5 ms: the update at 20 ms is ahead
    m.sound_write(0x20001A, 7, 0x00FF);
    EXPECT_EQ(m.pending_es5505_rate, rate_8_voices);
    EXPECT_EQ(m.pending_output_rate, rate_8_voices);
    m.sound_write(0x20001A, 31, 0x00FF);
    EXPECT_EQ(m.pending_es5505_rate, 0u);
    EXPECT_EQ(m.pending_output_rate, 0u);
    run_until(m, at_time(0, 20000000000000001));
    EXPECT_EQ(m.last_rate_update, at_time(0, 20000000000000000));
    EXPECT_EQ(m.es5505_clock.rate, rate_32_voices);
    EXPECT_EQ(m.output_clock.rate, rate_32_voices);

    // Three voices, then four: the last one reported is applied.
    m.sound_write(0x20001A, 2, 0x00FF);
    m.sound_write(0x20001A, 3, 0x00FF);
    run_until(m, at_time(0, 40000000000000001));
    EXPECT_EQ(m.es5505_clock.rate, 15238090u / 64);
    EXPECT_EQ(m.output_clock.rate, 15238090u / 64);
}

// The board never lets the ES5505 run more than 1,023 frames ahead of the output, so
// a loaded state whose clocks say more is refused like one with more pending frames.
TEST(SoundRate, LoadedStateWithTheEs5505FurtherAheadIsRefused) {
    board b(sound_regions());
    w5_machine& m = *b.m;
    m.run_frame();
    std::vector<uint8_t> blob;
    m.save_state(blob);
    const board_test::state_layout l = board_test::layout_of(blob);
    const size_t es5505_count_at = l.es5505_clock + 24;
    ASSERT_EQ(board_test::get_le(blob, es5505_count_at, 8), m.es5505_clock.count);
    const uint64_t out = m.output_clock.count;
    char error[200] = {};
    std::vector<uint8_t> ahead = blob;
    board_test::put_le<uint64_t>(ahead, es5505_count_at, out + 1023);
    ASSERT_TRUE(m.load_state(ahead.data(), ahead.size(), error, sizeof(error))) << error;
    EXPECT_EQ(m.es5505_clock.count, out + 1023);
    board_test::put_le<uint64_t>(ahead, es5505_count_at, out + 1024);
    EXPECT_FALSE(m.load_state(ahead.data(), ahead.size(), error, sizeof(error)));
    EXPECT_NE(std::string(error).find("ahead of the output"), std::string::npos) << error;
    EXPECT_EQ(m.es5505_clock.count, out + 1023);  // as it was
    EXPECT_EQ(board_test::own_save_refused(m, 4), "");
}

}  // namespace

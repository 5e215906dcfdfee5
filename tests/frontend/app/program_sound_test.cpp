// The real program playing the sound set (tests/board/sound_set.h) headless:
// - on a stand-in device with a clock of its own (tests/frontend/support/
//   sim_audio_device.h), its frames run one by one at the game's rate on a simulated
//   host clock, so the verdict is the same on any host;
// - on SDL's dummy audio driver, whose thread takes one device buffer from the queue
//   per buffer's worth of time as a sound card would, at the program's own pacing
//   (label slow: ctest -L slow; it judges only a host that kept pace).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/app/frame_pacing.h"
#include "frontend/media/picture_output.h"
#include "frontend/session/game_session.h"
#include "tests/board/sound_set.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/sim_audio_device.h"

namespace {

struct queue_sample {
    uint64_t frame;
    uint32_t queued;  // bytes in the device queue after the pass
    double pass_ms;   // host time the pass took
    uint64_t taken;   // device frames the output has seen the device take
    double at_s;      // host time after the pass
};

// The device's shape as the output opened it: bytes of a frame, the queue's limit and
// target, a device buffer and what one game frame queues, in bytes.
struct queue_bounds {
    uint32_t frame_bytes, limit, target, buffer, one_frame;
};

queue_bounds bounds_of(const frontend_app& app) {
    const SDL_AudioSpec& got = app.audio.obtained;
    const uint32_t fb = uint32_t(got.channels) * ((got.format & 0xFF) >> 3);
    const uint32_t bps = fb * uint32_t(got.freq);
    return {fb, audio_queue_limit(bps, app.settings.latency_ms), audio_queue_target(bps, fb, app.settings.latency_ms),
            fb * uint32_t(got.samples), fb * uint32_t(got.freq / 50)};
}

// What was queued is the game's sound: the last frame's samples carry the note.
void expect_the_note(const frontend_app& app) {
    int left = 0, right = 0;
    for (size_t i = 0; i + 1 < app.audio_buffer.size(); i += 2) {
        left = std::max(left, std::abs(int(app.audio_buffer[i])));
        right = std::max(right, std::abs(int(app.audio_buffer[i + 1])));
    }
    EXPECT_GT(left, sound_set::expected_peak(sound_set::index_soft) * 0.9);
    EXPECT_GT(right, sound_set::expected_peak(sound_set::index_soft) * 0.9);
}

// After its start (the first 120 frames, which the output's own underrun count leaves
// out too) the queue never runs dry, and over the last second it is near the target:
// it swings by a device buffer as the device takes them and by the frame a pass
// queues, a device may be up to two buffers behind its rate at any moment, and
// `slack` allows for what a device off its rate moves it by.
void expect_a_steady_queue(const std::vector<queue_sample>& trace, int frames, const queue_bounds& b,
                           uint32_t slack) {
    size_t checked = 0;
    uint32_t lo = UINT32_MAX, hi = 0;
    for (const queue_sample& q : trace) {
        EXPECT_LE(q.queued, b.limit) << "after frame " << q.frame;
        if (q.frame <= 120) continue;
        EXPECT_GT(q.queued, 0u) << "empty after frame " << q.frame;
        checked++;
        if (q.frame + 60 < uint64_t(frames)) continue;
        lo = std::min(lo, q.queued);
        hi = std::max(hi, q.queued);
    }
    EXPECT_GE(checked, size_t(frames - 120) / 4) << "a pass runs at most four frames";
    EXPECT_GT(uint64_t(lo) + slack, b.target / 8);
    EXPECT_LT(hi, b.target + 3 * b.buffer + b.one_frame + slack);
}

struct sound_run : ::testing::Test {
    temp_folder folder{"fe_sound_run"};
    std::string set = folder / "sound.zip";
    std::string home = folder / "home";
    static constexpr int frames = 300;

    void SetUp() override {
        std::string err;
        ASSERT_TRUE(sound_set::build(SOUND_SET_PROG_DIR, set, err)) << err;
        std::filesystem::create_directories(home);
    }
    // The program started on the set, its sound on the stand-in device: the device
    // SDL opened gives way to it, opened as the program opens its own.
    void start_on(harness::app_run& run, sim_audio_device& dev) {
        ASSERT_TRUE(run.start(home, {"--rom", set, "--no-menu"}, harness::renderer_kind::opengl));
        frontend_app& app = *run.app;
        ASSERT_TRUE(app.running);
        harness::guarded("the close of the device SDL opened", [&] { return audio_close(app.audio); });
        g_sim_audio = &dev;
        app.audio.api = &sim_audio_api;
        ASSERT_TRUE(audio_open(app.audio, app.settings, app.game->audio_rate, &app.notify));
    }
};

// The path the program's sound takes, from the board through the game's frames to the
// device queue, timed by a simulated host: each frame comes at the game's rate, a
// little late by a varying amount, and the device plays by its own clock, a little
// fast or slow, its thread waking late by up to a few milliseconds.
TEST_F(sound_run, the_program_plays_the_sound_set_on_a_device_clock_of_its_own) {
    for (const double clock_error : {-0.003, 0.0, 0.003}) {
        harness::in_child([&] {
            harness::app_run run;
            sim_audio_device dev;
            dev.clock_error = clock_error;
            dev.take_jitter_s = 0.004;
            dev.work_s = 0.0005;
            ASSERT_NO_FATAL_FAILURE(start_on(run, dev));
            frontend_app& app = *run.app;
            const queue_bounds b = bounds_of(app);
            ASSERT_GT(b.target, 0u);
            std::vector<queue_sample> trace;
            uint32_t rng = 99;
            for (int f = 0; f < frames && app.running; f++) {
                rng = rng * 1664525u + 1013904223u;
                const double late_s = 0.003 * double(rng >> 8) / double(1u << 24);
                dev.advance_to(double(f) * app.frame_period_ms / 1000.0 + late_s);
                run_game_frame(app);
                trace.push_back({app.frame_count, dev.queued_bytes(), 0, app.audio.taken, dev.host_s});
            }
            EXPECT_EQ(app.frame_count, uint64_t(frames)) << "clock error " << clock_error;
            EXPECT_EQ(app.audio.drops, 0) << "clock error " << clock_error;
            EXPECT_EQ(app.audio.underruns, 0) << "clock error " << clock_error;
            EXPECT_LE(dev.max_queued_bytes, b.limit) << "clock error " << clock_error;
            expect_a_steady_queue(trace, frames, b, 0);
            expect_the_note(app);
            EXPECT_EQ(run.finish(), 0);
            g_sim_audio = nullptr;
        });
    }
}

// A device that starts late (a sound server's first play): the game waits for it,
// and meanwhile each pass uploads the picture as a running game's passes do, so
// the first pass after the release costs what any other does (a renderer left to
// present the same picture for a while can make the next upload wait long, and
// then the queue, at its target just after the release, would run dry). The game
// then plays from its first sound on with nothing cut and no dry buffer.
TEST_F(sound_run, while_a_late_device_starts_the_game_waits_and_its_picture_stays_uploaded) {
    for (const double delay_s : {0.05, 0.2, 1.0}) {
        harness::in_child([&] {
            harness::app_run run;
            sim_audio_device dev;
            dev.start_delay_s = delay_s;
            dev.prefetch_buffers = 1;
            ASSERT_NO_FATAL_FAILURE(start_on(run, dev));
            frontend_app& app = *run.app;
            const double pass_s = 1.0 / 240;
            int held = 0, held_without_upload = 0, frame_passes_without_upload = 0;
            for (int pass = 1; pass <= int((delay_s + 3.0) / pass_s) && app.running; pass++) {
                dev.advance_to(pass * pass_s);
                const uint64_t uploads = app.picture.uploads, frames = app.frame_count;
                const int ran = app_run_frames(app, 1000.0 * pass_s);
                // A pass that ran frames uploads in the main loop, as it does there.
                if (ran > 0) {
                    frame_fetch(app.picture, *app.game);
                    frame_upload(app.picture, app.settings);
                }
                const uint64_t uploaded = app.picture.uploads - uploads;
                if (ran == 0 && app.frame_count == frames && app.audio.game_frames && !app.audio.released) {
                    held++;
                    held_without_upload += uploaded != 1;
                } else if (ran > 0) {
                    frame_passes_without_upload += uploaded != 1;
                }
            }
            SCOPED_TRACE(testing::Message() << "first take " << delay_s << " s after the open");
            EXPECT_GT(held, int(delay_s / pass_s) - 2) << "the game waited for the device";
            EXPECT_EQ(held_without_upload, 0);
            EXPECT_EQ(frame_passes_without_upload, 0);
            EXPECT_TRUE(app.audio.released);
            EXPECT_EQ(app.audio.drops, 0);
            EXPECT_EQ(dev.dry_buffers, 0);
            expect_the_note(app);
            EXPECT_EQ(run.finish(), 0);
            g_sim_audio = nullptr;
        });
    }
}

// Whatever the device does, the game's start hold and its pacing end: a device
// that never plays, one that starts a second late, a server that freezes for
// 5 s 1.4 s in, a device lost 1.4 s in and back 2 s later, the menu opened 1.4 s
// in for a second. Passes of the main loop's shape (the output polled, the
// frames run from the elapsed time) on the stand-in clock: in every 3 s stretch
// the game runs, and over the run it loses no more game time than each case
// allows. What each may lose, by what the user is promised: a device that
// never plays is waited for at the start for a moment, never past 3 s; one
// that plays a second late, that second and the start's short fill; a server
// that freezes later, or a device lost and found again, holds the sound but
// never the game; the menu stops the game for its second, and the resume waits
// for the device to play again (a moment).
TEST_F(sound_run, the_start_hold_and_the_pacing_always_end) {
    enum what { never_plays, starts_late, freezes, lost, menu };
    const struct { what w; double lost_most_s; } cases[] = {
        {never_plays, 3.0}, {starts_late, 1.5}, {freezes, 0.5}, {lost, 0.5}, {menu, 1.5},
    };
    for (const auto& c : cases) {
        const what w = c.w;
        harness::in_child([&] {
            SCOPED_TRACE(int(w));
            harness::app_run run;
            sim_audio_device dev;
            dev.backend = true;
            dev.holds_asked = true;
            if (w == never_plays) dev.start_delay_s = 1e9;
            if (w == starts_late) dev.start_delay_s = 1.0;
            ASSERT_NO_FATAL_FAILURE(start_on(run, dev));
            frontend_app& app = *run.app;
            const double pass_s = 1.0 / 120, run_s = 14;
            std::vector<uint64_t> frames_at;  // the frame count at each whole second
            for (int pass = 1; pass <= int(run_s / pass_s) && app.running; pass++) {
                const double t = pass * pass_s;
                if (std::fabs(t - 1.4) < pass_s / 2) {
                    if (w == freezes) dev.freeze_from_s = t, dev.freeze_to_s = t + 5;
                    if (w == lost) dev.present = false;
                    if (w == menu) menu_open(app, PAGE_PAUSE);
                }
                if (w == lost && std::fabs(t - 3.4) < pass_s / 2) dev.present = true;
                if (w == menu && std::fabs(t - 2.4) < pass_s / 2) menu_close(app);
                dev.advance_to(t);
                audio_poll(app.audio, app.settings);
                if (!app.menu_open) app_run_frames(app, 1000.0 * pass_s);
                if (pass % 120 == 0) frames_at.push_back(app.frame_count);
            }
            ASSERT_EQ(frames_at.size(), size_t(run_s));
            for (size_t k = 3; k < frames_at.size(); k++)
                EXPECT_GT(frames_at[k], frames_at[k - 3]) << "the game stood still up to second " << k;
            const double fps = 1000.0 / app.frame_period_ms;
            EXPECT_GE(double(app.frame_count), fps * (run_s - c.lost_most_s) - 2);
            EXPECT_EQ(run.finish(), 0);
            g_sim_audio = nullptr;
        });
    }
}

// The same on SDL's dummy driver at the program's own pacing. Its thread sleeps a
// buffer's time between takes: on a quiet host its clock runs 1.4-2.3% fast (it sleeps
// whole milliseconds), and on a busy one it wakes late, and a pass held up for longer
// than the queue's headroom empties any queue, whatever the program does. So it first
// measures both, by the device's own count and the host's clock, and judges the queue
// only where both kept pace; the rest holds on any host. Labelled slow (registered
// in tests/frontend/CMakeLists.txt): its verdict takes a host that runs it on time.
TEST_F(sound_run, DISABLED_the_program_plays_the_sound_set_with_a_steady_audio_queue) {
    const std::string skipped = folder / "skipped.txt";
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home, {"--rom", set, "--no-menu", "--frames", std::to_string(frames)},
                              harness::renderer_kind::opengl));
        ASSERT_TRUE(run.app->running);
        // The start's open may still go on in the background.
        ASSERT_TRUE(run.wait_for([&] { return run.app->audio.device != 0; }));
        std::vector<queue_sample> trace;
        int passes = 0;
        const double ticks_per_ms = double(SDL_GetPerformanceFrequency()) / 1000.0;
        while (!run.app->quit && passes < 20 * frames) {
            const uint64_t t0 = SDL_GetPerformanceCounter();
            run.pass();
            const double ms = double(SDL_GetPerformanceCounter() - t0) / ticks_per_ms;
            passes++;
            trace.push_back({run.app->frame_count, SDL_GetQueuedAudioSize(run.app->audio.device), ms,
                             run.app->audio.taken, double(SDL_GetPerformanceCounter()) / (ticks_per_ms * 1000.0)});
        }
        const frontend_app& app = *run.app;
        const queue_bounds b = bounds_of(app);
        const int freq = app.audio.obtained.freq;

        // What holds on any host.
        EXPECT_EQ(app.frame_count, uint64_t(frames));
        ASSERT_GT(b.target, 0u);
        expect_the_note(app);
        EXPECT_EQ(run.finish(), 0);

        // Whether the host kept pace, measured before anything of the queue is judged:
        // over the frames after the start, the longest pass, the longest time the
        // device took nothing, and its rate by its own count against the host's clock.
        const queue_sample* from = nullptr;
        double longest_pass_ms = 0, longest_idle_ms = 0;
        for (const queue_sample& q : trace) {
            if (q.frame <= 120) continue;
            if (!from) from = &q;
            longest_pass_ms = std::max(longest_pass_ms, q.pass_ms);
        }
        ASSERT_NE(from, nullptr);
        double taken_at_s = from->at_s;
        for (const queue_sample* q = from; q <= &trace.back(); q++) {
            if (q > from && q->taken != q[-1].taken) taken_at_s = q->at_s;
            longest_idle_ms = std::max(longest_idle_ms, 1000.0 * (q->at_s - taken_at_s));
        }
        const double took = double(trace.back().taken - from->taken);
        const double due = double(freq) * (trace.back().at_s - from->at_s);
        const double rate_error = due > 0 ? took / due - 1.0 : 1.0;
        // No busy host keeps SDL's thread from taking for seconds on end: a device that
        // took less than half of what fell due was given too little to take.
        ASSERT_GT(took, 0.5 * due) << "the device took " << took << " frames where " << due
                                   << " fell due: the program queued too little";
        // Wider than the dummy clock's own error; inside it the pacing's trim of the
        // resampling leaves a creep of the queue that `slack` allows for.
        constexpr double rate_bound = 0.04;
        const double headroom_ms = app.settings.latency_ms * 3.0 / 4.0;
        char why[300] = {};
        if (std::abs(rate_error) >= rate_bound)
            std::snprintf(why, sizeof why, "the dummy device ran %.2f%% %s (%.0f frames taken where %.0f were due)",
                          100.0 * std::abs(rate_error), rate_error > 0 ? "fast" : "slow", took, due);
        else if (longest_idle_ms > headroom_ms)
            std::snprintf(why, sizeof why, "the dummy device took nothing for %.1f ms: the host woke its thread late",
                          longest_idle_ms);
        else if (longest_pass_ms > headroom_ms)
            std::snprintf(why, sizeof why, "the host held a pass up for %.1f ms; the queue's headroom is %d ms",
                          longest_pass_ms, app.settings.latency_ms);
        if (why[0]) {
            put(skipped, why);
            return;
        }
        const double excess = std::max(0.0, std::abs(rate_error) - audio_max_rate_change);
        const uint32_t slack = uint32_t(excess * due) * b.frame_bytes;
        EXPECT_EQ(app.audio.drops, 0);
        EXPECT_EQ(app.audio.underruns, 0);
        expect_a_steady_queue(trace, frames, b, slack);
        EXPECT_TRUE(harness::contains(get(run.app->paths.log_file), "exit: 300 frames, 0 audio underruns, 0 drops"));
    });
    if (std::filesystem::exists(skipped)) GTEST_SKIP() << get(skipped);
}

}  // namespace

// The real program playing the sound set (tests/board/sound_set.h) headless, on SDL's
// dummy audio driver, whose thread takes one device buffer from the queue per
// buffer's worth of time as a sound card would: a few hundred frames at the
// program's own pacing, with the device queue watched after every pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/board/sound_set.h"
#include "tests/frontend/app/app_harness.h"

namespace {

struct queue_sample {
    uint64_t frame;
    uint32_t queued;  // bytes in the device queue after the pass
    double pass_ms;   // host time the pass took
    uint64_t taken;   // device frames the output has seen the device take
    double at_s;      // host time after the pass
};

TEST(sound_run, the_program_plays_the_sound_set_with_a_steady_audio_queue) {
    temp_folder folder("fe_sound_run");
    const std::string set = folder / "sound.zip";
    std::string err;
    ASSERT_TRUE(sound_set::build(SOUND_SET_PROG_DIR, set, err)) << err;
    const std::string home = folder / "home";
    std::filesystem::create_directories(home);
    constexpr int frames = 300;
    const std::string skipped = folder / "skipped.txt";
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home, {"--rom", set, "--no-menu", "--frames", std::to_string(frames)},
                              harness::renderer_kind::opengl));
        ASSERT_TRUE(run.app->running);
        ASSERT_NE(run.app->audio.device, 0u);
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
        EXPECT_EQ(app.frame_count, uint64_t(frames));
        const SDL_AudioSpec& got = app.audio.obtained;
        const uint32_t frame_bytes = uint32_t(got.channels) * ((got.format & 0xFF) >> 3);
        const uint32_t limit = audio_queue_limit(frame_bytes * uint32_t(got.freq), app.settings.latency_ms);
        const uint32_t target = audio_queue_target(frame_bytes * uint32_t(got.freq), frame_bytes, app.settings.latency_ms);
        ASSERT_GT(target, 0u);
        // Chunks are never dropped: the queue never goes over the limit.
        // The dummy driver's thread sleeps a buffer's time between takes, so on a host
        // too busy to wake it on time its clock runs slow. Past the pacing's ±0.5% the
        // queue must fill, and the output drops its oldest sound to stay near its
        // limit; only a device that keeps its rate can be asked for the rest.
        const queue_sample* from = nullptr;
        for (const queue_sample& q : trace)
            if (q.frame > 120 && !from) from = &q;
        ASSERT_NE(from, nullptr);
        // It takes whole buffers, so over these few seconds its count is known to a
        // buffer or so: two buffers away from its rate's is a device gone off it.
        const double took = double(trace.back().taken - from->taken);
        const double due = double(got.freq) * (trace.back().at_s - from->at_s);
        const bool device_kept_its_rate = std::abs(took - due) < 2.0 * got.samples;
        const uint32_t one_frame = frame_bytes * uint32_t(got.freq / 50);  // what one pass may queue over the limit
        for (const queue_sample& q : trace)
            EXPECT_LE(q.queued, device_kept_its_rate ? limit : limit + one_frame) << "after frame " << q.frame;
        if (device_kept_its_rate) {
            EXPECT_EQ(app.audio.drops, 0);
        }
        // What was queued is the game's sound: the last frame's samples carry the note.
        int left = 0, right = 0;
        for (size_t i = 0; i + 1 < app.audio_buffer.size(); i += 2) {
            left = std::max(left, std::abs(int(app.audio_buffer[i])));
            right = std::max(right, std::abs(int(app.audio_buffer[i + 1])));
        }
        EXPECT_GT(left, sound_set::expected_peak(sound_set::index_soft) * 0.9);
        EXPECT_GT(right, sound_set::expected_peak(sound_set::index_soft) * 0.9);
        EXPECT_EQ(run.finish(), 0);

        // The rest asks the host to keep the program's pace: a pass held up for longer
        // than the queue's headroom (by a host too busy to run it) empties any queue,
        // whatever the program does.
        double longest = 0;
        for (const queue_sample& q : trace)
            if (q.frame > 120) longest = std::max(longest, q.pass_ms);
        if (!device_kept_its_rate) {
            put(skipped, "the dummy device took " + std::to_string(took) + " frames where " + std::to_string(due) +
                             " were due: the host woke its thread late");
            return;
        }
        if (longest > app.settings.latency_ms * 3 / 4) {
            put(skipped, "the host held a pass up for " + std::to_string(longest) + " ms; the queue's headroom is " +
                             std::to_string(app.settings.latency_ms) + " ms");
            return;
        }
        // After its start (the first 120 frames, which the output's own underrun count
        // leaves out too: the first presents and the game's start stall the loop) the
        // queue never runs dry.
        size_t checked = 0;
        for (const queue_sample& q : trace) {
            if (q.frame <= 120) continue;
            EXPECT_GT(q.queued, 0u) << "empty after frame " << q.frame;
            checked++;
        }
        EXPECT_GE(checked, size_t(frames - 120) / 4) << "a pass runs at most four frames";
        // Nor does it creep up or down: over the last second it is near the target. It
        // swings by a device buffer as the device takes them and by the frame a pass
        // queues, and a device counted as keeping its rate may be up to two buffers
        // behind it at any moment.
        uint32_t lo = UINT32_MAX, hi = 0;
        for (const queue_sample& q : trace) {
            if (q.frame + 60 < uint64_t(frames)) continue;
            lo = std::min(lo, q.queued);
            hi = std::max(hi, q.queued);
        }
        EXPECT_GT(lo, target / 8);
        const uint32_t buffer_bytes = frame_bytes * uint32_t(got.samples);
        EXPECT_LT(hi, target + 3 * buffer_bytes + one_frame);
        EXPECT_EQ(app.audio.underruns, 0);
        EXPECT_TRUE(harness::contains(get(run.app->paths.log_file), "exit: 300 frames, 0 audio underruns, 0 drops"));
    });
    if (std::filesystem::exists(skipped)) GTEST_SKIP() << get(skipped);
}

}  // namespace

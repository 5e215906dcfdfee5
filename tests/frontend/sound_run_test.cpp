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
#include "tests/frontend/app_harness.h"

namespace {

struct queue_sample {
    uint64_t frame;
    uint32_t queued;  // bytes in the device queue after the pass
};

TEST(sound_run, the_program_plays_the_sound_set_with_a_steady_audio_queue) {
    temp_folder folder("fe_sound_run");
    const std::string set = folder / "sound.zip";
    std::string err;
    ASSERT_TRUE(sound_set::build(SOUND_SET_PROG_DIR, set, err)) << err;
    const std::string home = folder / "home";
    std::filesystem::create_directories(home);
    constexpr int frames = 300;
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home, {"--rom", set, "--no-menu", "--frames", std::to_string(frames)},
                              harness::renderer_kind::opengl));
        ASSERT_TRUE(run.app->running);
        ASSERT_NE(run.app->audio.device, 0u);
        std::vector<queue_sample> trace;
        int passes = 0;
        while (!run.app->quit && passes < 20 * frames) {
            run.pass();
            passes++;
            trace.push_back({run.app->frame_count, SDL_GetQueuedAudioSize(run.app->audio.device)});
        }
        const frontend_app& app = *run.app;
        EXPECT_EQ(app.frame_count, uint64_t(frames));
        const SDL_AudioSpec& got = app.audio.obtained;
        const uint32_t frame_bytes = uint32_t(got.channels) * ((got.format & 0xFF) >> 3);
        const uint32_t limit = audio_queue_limit(frame_bytes * uint32_t(got.freq), app.settings.latency_ms);
        const uint32_t target = audio_queue_target(frame_bytes * uint32_t(got.freq), frame_bytes, app.settings.latency_ms);
        ASSERT_GT(target, 0u);
        // From the first frame on the queue never runs dry, and it stays under the
        // limit beyond which chunks would be dropped.
        size_t first = 0;
        while (first < trace.size() && trace[first].frame == 0) first++;
        ASSERT_LT(first, trace.size());
        for (size_t i = first; i < trace.size(); i++) {
            EXPECT_GT(trace[i].queued, 0u) << "empty after frame " << trace[i].frame;
            EXPECT_LE(trace[i].queued, limit) << "after frame " << trace[i].frame;
        }
        // Nor does it creep up or down: over the last second it is near the target
        // (it swings by a device buffer as the device takes them).
        uint32_t lo = UINT32_MAX, hi = 0;
        for (const queue_sample& q : trace) {
            if (q.frame + 60 < uint64_t(frames)) continue;
            lo = std::min(lo, q.queued);
            hi = std::max(hi, q.queued);
        }
        EXPECT_GT(lo, target / 8);
        EXPECT_LT(hi, 2 * target);
        EXPECT_EQ(app.audio.underruns, 0);
        EXPECT_EQ(app.audio.drops, 0);
        // What was queued is the game's sound: the last frame's samples carry the note.
        int left = 0, right = 0;
        for (size_t i = 0; i + 1 < app.audio_buffer.size(); i += 2) {
            left = std::max(left, std::abs(int(app.audio_buffer[i])));
            right = std::max(right, std::abs(int(app.audio_buffer[i + 1])));
        }
        EXPECT_GT(left, sound_set::expected_peak(sound_set::index_soft) * 0.9);
        EXPECT_GT(right, sound_set::expected_peak(sound_set::index_soft) * 0.9);
        EXPECT_EQ(run.finish(), 0);
        EXPECT_TRUE(harness::contains(get(run.app->paths.log_file), "exit: 300 frames, 0 audio underruns, 0 drops"));
    });
}

}  // namespace

// The game frame's way into the audio output: silence up to the latency target
// when the device queue is empty, and frames stretched or squeezed so the queue
// stays at the target while the game's and the device's clocks drift apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "frontend/media/audio_output.h"

namespace {

// A device whose queue starts at a size the test sets and plays nothing meanwhile, and a stream that passes its
// bytes straight through (so the device receives the scaled samples as they are).
struct fake_device {
    std::vector<uint8_t> stream_bytes, device_bytes;
    Uint32 queued = 0;
    int freq = 48000, channels = 2;
};
fake_device* g_dev = nullptr;
int g_token;

SDL_AudioDeviceID open_dev(const char*, int, const SDL_AudioSpec* want, SDL_AudioSpec* got, int) {
    *got = *want;
    got->freq = g_dev->freq;
    got->channels = Uint8(g_dev->channels);
    return 3;
}
void close_dev(SDL_AudioDeviceID) {}
void pause_dev(SDL_AudioDeviceID, int) {}
int queue_dev(SDL_AudioDeviceID, const void* data, Uint32 len) {
    auto p = static_cast<const uint8_t*>(data);
    g_dev->device_bytes.insert(g_dev->device_bytes.end(), p, p + len);
    return 0;
}
// The queue holds what it held when the test set it, plus what the call queued.
Uint32 queued_dev(SDL_AudioDeviceID) { return g_dev->queued + Uint32(g_dev->device_bytes.size()); }
void clear_dev(SDL_AudioDeviceID) {}
SDL_AudioStream* new_stream(SDL_AudioFormat, Uint8, int, SDL_AudioFormat, Uint8, int) {
    return reinterpret_cast<SDL_AudioStream*>(&g_token);
}
int put_stream(SDL_AudioStream*, const void* buf, int len) {
    auto p = static_cast<const uint8_t*>(buf);
    g_dev->stream_bytes.insert(g_dev->stream_bytes.end(), p, p + len);
    return 0;
}
int get_stream(SDL_AudioStream*, void* buf, int len) {
    const int n = std::min<int>(len, int(g_dev->stream_bytes.size()));
    std::memcpy(buf, g_dev->stream_bytes.data(), size_t(n));
    g_dev->stream_bytes.erase(g_dev->stream_bytes.begin(), g_dev->stream_bytes.begin() + n);
    return n;
}
void clear_stream(SDL_AudioStream*) {}
void free_stream(SDL_AudioStream*) {}
const char* error_text() { return ""; }

const audio_api fake_api = {open_dev,   close_dev,  pause_dev,  queue_dev,    queued_dev,  clear_dev,
                            new_stream, put_stream, get_stream, clear_stream, free_stream, error_text};

struct audio_pacing : ::testing::Test {
    fake_device dev;
    audio_output out;
    fe_settings s;
    uint32_t target = 0;  // 64 ms at 48 kHz stereo 16-bit

    void SetUp() override {
        g_dev = &dev;
        out.api = &fake_api;
        std::memset(&s, 0, sizeof s);
        s.volume = 100;
        s.latency_ms = 64;
        ASSERT_TRUE(audio_open(out, s, 29761.0, nullptr));
        target = audio_queue_target(192000, 4, 64);
    }
    void TearDown() override { g_dev = nullptr; }

    std::vector<int16_t> device_samples(size_t from_byte = 0) const {
        std::vector<int16_t> v((dev.device_bytes.size() - from_byte) / 2);
        std::memcpy(v.data(), dev.device_bytes.data() + from_byte, v.size() * 2);
        return v;
    }
    // Pairs the device received for one frame of `frames` pairs with the queue at `queued`.
    size_t pairs_for(int frames, Uint32 queued) {
        std::vector<int16_t> frame(2 * size_t(frames), 100);
        dev.queued = queued;
        dev.device_bytes.clear();
        audio_queue_game_frame(out, frame.data(), frames, s, 500);
        return dev.device_bytes.size() / 4;
    }
};

TEST(audio_pacing_sizes, the_target_is_the_latency_in_whole_device_frames) {
    EXPECT_EQ(audio_queue_target(192000, 4, 64), 192u * 64);
    EXPECT_EQ(audio_queue_target(96000, 2, 250), 96u * 250);
    EXPECT_EQ(audio_queue_target(44100 * 6, 6, 16), 264u * 16 - (264u * 16) % 6);
    EXPECT_EQ(audio_queue_target(999, 2, 64), 0u);
    EXPECT_EQ(audio_queue_target(192000, 0, 64), 0u);
}

TEST_F(audio_pacing, at_the_target_the_frame_goes_through_unchanged) {
    std::vector<int16_t> frame(2 * 505);
    for (size_t i = 0; i < frame.size(); i++) frame[i] = int16_t(i * 37 - 9000);
    dev.queued = target;
    audio_queue_game_frame(out, frame.data(), 505, s, 500);
    EXPECT_EQ(device_samples(), frame);
    EXPECT_EQ(out.underruns, 0);
}

TEST_F(audio_pacing, an_empty_queue_gets_the_target_of_silence_first_and_counts_after_frame_120) {
    std::vector<int16_t> frame(2 * 505, 1234);
    dev.queued = 0;
    audio_queue_game_frame(out, frame.data(), 505, s, 120);
    EXPECT_EQ(out.underruns, 0);  // the start of playback
    ASSERT_GT(dev.device_bytes.size(), target);
    for (uint32_t i = 0; i < target; i++) ASSERT_EQ(dev.device_bytes[i], 0) << i;
    // Then the frame, a little longer to fill the queue towards the target.
    const std::vector<int16_t> after = device_samples(target);
    EXPECT_GE(after.size(), 2u * 505);
    for (int16_t v : after) ASSERT_EQ(v, 1234);
    dev.device_bytes.clear();
    audio_queue_game_frame(out, frame.data(), 505, s, 121);
    EXPECT_EQ(out.underruns, 1);
    EXPECT_GT(dev.device_bytes.size(), target);
}

TEST_F(audio_pacing, a_short_queue_stretches_and_a_long_one_squeezes_within_the_bound) {
    const int frames = 505;
    const size_t low = pairs_for(frames, target / 2);
    const size_t high = pairs_for(frames, target * 3 / 2);
    EXPECT_GT(low, size_t(frames));
    EXPECT_LT(high, size_t(frames));
    // Held far off the target, the trim learns the difference up to its bound, and
    // no further: 2% more or fewer pairs, give or take the carried fraction.
    for (int k = 0; k < 400; k++) ASSERT_LE(double(pairs_for(frames, target / 8)), frames * (1 + audio_max_rate_change) + 1);
    EXPECT_NEAR(double(pairs_for(frames, target / 8)), frames * (1 + audio_max_rate_change), 1.0);
    for (int k = 0; k < 800; k++) pairs_for(frames, target * 2);
    EXPECT_NEAR(double(pairs_for(frames, target * 2)), frames * (1 - audio_max_rate_change), 1.0);
    // Back at the target, the learnt trim goes on cancelling the drift it saw, and
    // drains away only as the queue moves off the target.
    const size_t at_target = pairs_for(frames, target);
    EXPECT_LT(at_target, size_t(frames));
}

TEST_F(audio_pacing, a_stretched_frame_keeps_its_shape) {
    // A ramp stays a ramp and a constant a constant, whatever the count.
    std::vector<int16_t> frame(2 * 400);
    for (int i = 0; i < 400; i++) {
        frame[2 * size_t(i)] = int16_t(i * 50);
        frame[2 * size_t(i) + 1] = -700;
    }
    dev.queued = target / 4;
    audio_queue_game_frame(out, frame.data(), 400, s, 500);
    const std::vector<int16_t> got = device_samples();
    const size_t pairs = got.size() / 2;
    ASSERT_GT(pairs, 400u);
    EXPECT_EQ(got[0], 0);
    for (size_t j = 0; j < pairs; j++) {
        ASSERT_EQ(got[2 * j + 1], -700) << j;
        EXPECT_NEAR(got[2 * j], 50.0 * double(j) * 400.0 / double(pairs), 1.0) << j;
    }
}

TEST_F(audio_pacing, without_a_target_the_frame_goes_through_as_it_is) {
    dev.freq = 200;  // 800 bytes per second: no target
    ASSERT_TRUE(audio_open(out, s, 29761.0, nullptr));
    std::vector<int16_t> frame(2 * 50, 77);
    dev.queued = 0;
    audio_queue_game_frame(out, frame.data(), 50, s, 500);
    EXPECT_EQ(device_samples(), frame);
    EXPECT_EQ(out.underruns, 1);  // counted by the output's own rule
}

}  // namespace

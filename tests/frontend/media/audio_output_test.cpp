#include "frontend/media/audio_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/platform/log.h"
#include "tests/frontend/support/notice_recorder.h"

namespace {

// A stand-in for the SDL audio device and stream: records what the output
// asks for and passes the stream's bytes straight through.
struct fake_audio {
    bool named_ok = true, default_ok = true, stream_ok = true;
    int obtained_freq = 48000, obtained_channels = 2;
    std::vector<std::string> opened;  // names tried, "" for the default
    SDL_AudioSpec desired = {};
    int allowed = -1;
    int open_devices = 0, open_streams = 0;
    int stream_src_rate = 0, stream_dst_rate = 0, stream_dst_channels = 0;
    std::vector<uint8_t> stream_bytes;  // put, not yet taken
    std::vector<uint8_t> device_bytes;  // queued on the device
    Uint32 queued_override = 0;         // what queued_size reports
    int pauses = 0, resumes = 0, clears = 0, stream_clears = 0, calls = 0;
};
fake_audio* g_fake = nullptr;
int g_stream_token;

SDL_AudioDeviceID fake_open(const char* name, int, const SDL_AudioSpec* want, SDL_AudioSpec* got, int allowed) {
    g_fake->calls++;
    g_fake->opened.push_back(name ? name : "");
    g_fake->desired = *want;
    g_fake->allowed = allowed;
    if (name ? !g_fake->named_ok : !g_fake->default_ok) return 0;
    *got = *want;
    got->freq = g_fake->obtained_freq;
    got->channels = Uint8(g_fake->obtained_channels);
    g_fake->open_devices++;
    return 7;
}
void fake_close(SDL_AudioDeviceID) { g_fake->calls++, g_fake->open_devices--; }
void fake_pause(SDL_AudioDeviceID, int on) { g_fake->calls++, (on ? g_fake->pauses : g_fake->resumes)++; }
int fake_queue(SDL_AudioDeviceID, const void* data, Uint32 len) {
    g_fake->calls++;
    auto p = static_cast<const uint8_t*>(data);
    g_fake->device_bytes.insert(g_fake->device_bytes.end(), p, p + len);
    return 0;
}
Uint32 fake_queued(SDL_AudioDeviceID) { return g_fake->calls++, g_fake->queued_override; }
void fake_clear(SDL_AudioDeviceID) { g_fake->calls++, g_fake->clears++; }
SDL_AudioStream* fake_new_stream(SDL_AudioFormat, Uint8, int src_rate, SDL_AudioFormat, Uint8 dst_ch, int dst_rate) {
    g_fake->calls++;
    if (!g_fake->stream_ok) return nullptr;
    g_fake->stream_src_rate = src_rate;
    g_fake->stream_dst_rate = dst_rate;
    g_fake->stream_dst_channels = dst_ch;
    g_fake->open_streams++;
    return reinterpret_cast<SDL_AudioStream*>(&g_stream_token);
}
int fake_put(SDL_AudioStream*, const void* buf, int len) {
    g_fake->calls++;
    auto p = static_cast<const uint8_t*>(buf);
    g_fake->stream_bytes.insert(g_fake->stream_bytes.end(), p, p + len);
    return 0;
}
int fake_get(SDL_AudioStream*, void* buf, int len) {
    g_fake->calls++;
    int n = std::min<int>(len, int(g_fake->stream_bytes.size()));
    std::memcpy(buf, g_fake->stream_bytes.data(), size_t(n));
    g_fake->stream_bytes.erase(g_fake->stream_bytes.begin(), g_fake->stream_bytes.begin() + n);
    return n;
}
void fake_stream_clear(SDL_AudioStream*) { g_fake->calls++, g_fake->stream_clears++; }
void fake_free_stream(SDL_AudioStream*) { g_fake->calls++, g_fake->open_streams--; }
const char* fake_error() { return "no such device"; }

const audio_api fake_api = {fake_open, fake_close, fake_pause, fake_queue,
                            fake_queued, fake_clear, fake_new_stream, fake_put, fake_get,
                            fake_stream_clear, fake_free_stream, fake_error};

fe_settings audio_settings() {
    fe_settings s;
    std::memset(&s, 0, sizeof s);
    s.volume = 100;
    s.latency_ms = 64;
    return s;
}

class audio_test : public ::testing::Test {
protected:
    fake_audio fake;
    audio_output out;
    fe_settings s = audio_settings();
    notice_recorder seen;
    fe_notify notify = seen.sink();
    std::string log_path;

    void SetUp() override {
        g_fake = &fake;
        out.api = &fake_api;
        char tmpl[] = "/tmp/audio_test_log.XXXXXX";
        int fd = mkstemp(tmpl);
        ASSERT_GE(fd, 0);
        close(fd);
        log_path = tmpl;
        ASSERT_NE(log_open(log_path.c_str()), nullptr);
    }
    void TearDown() override {
        audio_close(out);
        log_close();
        std::remove(log_path.c_str());
        g_fake = nullptr;
    }
    std::string log_text() {
        std::string text;
        FILE* f = std::fopen(log_path.c_str(), "rb");
        if (!f) return text;
        char buf[1024];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
        return text;
    }
    std::vector<int16_t> queued_samples() {
        std::vector<int16_t> v(fake.device_bytes.size() / 2);
        std::memcpy(v.data(), fake.device_bytes.data(), v.size() * 2);
        return v;
    }
};

TEST(audio_sizes, buffer_samples_follow_the_latency_target) {
    struct { int latency, samples; } cases[] = {
        {16, 256}, {23, 256}, {24, 512}, {43, 512}, {44, 1024}, {64, 1024},
        {87, 1024}, {88, 2048}, {171, 2048}, {172, 4096}, {250, 4096},
    };
    for (auto c : cases) EXPECT_EQ(audio_buffer_samples(c.latency), c.samples) << c.latency;
}

TEST(audio_sizes, gain_and_queue_limit) {
    EXPECT_EQ(audio_gain(80, 0), 204);
    EXPECT_EQ(audio_gain(100, 0), 256);
    EXPECT_EQ(audio_gain(0, 0), 0);
    EXPECT_EQ(audio_gain(100, 1), 0);
    EXPECT_EQ(audio_gain(300, 0), 256);  // never above unity, so samples fit
    EXPECT_EQ(audio_queue_limit(192000, 64), 192u * 84 * 2);
    EXPECT_EQ(audio_queue_limit(999, 64), 0u);
}

TEST_F(audio_test, opens_48khz_stereo_with_the_latency_buffer_and_logs_it) {
    s.latency_ms = 24;
    ASSERT_TRUE(audio_open(out, s, 29760.9999999, &notify));
    EXPECT_EQ(fake.desired.freq, 48000);
    EXPECT_EQ(fake.desired.format, AUDIO_S16LSB);
    EXPECT_EQ(fake.desired.channels, 2);
    EXPECT_EQ(fake.desired.samples, 512);
    EXPECT_EQ(fake.desired.callback, nullptr);
    EXPECT_EQ(fake.allowed, 5);
    EXPECT_EQ(fake.stream_src_rate, 29761);
    EXPECT_EQ(fake.stream_dst_rate, 48000);
    EXPECT_EQ(fake.resumes, 1);  // playing after the open
    EXPECT_NE(log_text().find("audio: 48000 Hz, 2 ch, buffer 512 samples, target latency 24 ms"), std::string::npos);
    EXPECT_TRUE(seen.toasts.empty());

    // Reopening closes what was open first.
    s.latency_ms = 250;
    ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
    EXPECT_EQ(fake.desired.samples, 4096);
    EXPECT_EQ(fake.open_devices, 1);
    EXPECT_EQ(fake.open_streams, 1);
}

TEST_F(audio_test, missing_named_device_falls_back_to_the_default_and_tells_the_user) {
    std::snprintf(s.device, sizeof s.device, "%s", "Nonexistent Speakers");
    fake.named_ok = false;
    ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
    EXPECT_EQ(fake.opened, (std::vector<std::string>{"Nonexistent Speakers", ""}));
    std::string log = log_text();
    EXPECT_NE(log.find("audio device 'Nonexistent Speakers' unavailable (no such device); using default"),
              std::string::npos);
    EXPECT_NE(log.find("audio: 48000 Hz"), std::string::npos);
    EXPECT_NE(seen.last_toast().find("Nonexistent Speakers"), std::string::npos);
    EXPECT_NE(out.device, 0u);
}

TEST_F(audio_test, refused_default_device_disables_sound_and_shows_a_toast) {
    fake.default_ok = false;
    EXPECT_FALSE(audio_open(out, s, 29761.0, &notify));
    EXPECT_EQ(out.device, 0u);
    EXPECT_EQ(out.stream, nullptr);
    EXPECT_NE(log_text().find("audio disabled: no such device"), std::string::npos);
    EXPECT_EQ(seen.last_toast(), "Audio disabled: no such device");
    int calls = fake.calls;
    int16_t frame[8] = {};
    audio_queue_frame(out, frame, 4, s, 500);
    audio_flush(out);
    audio_pause(out);
    audio_resume(out);
    EXPECT_EQ(fake.calls, calls);  // nothing reaches SDL
}

TEST_F(audio_test, missing_stream_gives_up_the_device) {
    fake.stream_ok = false;
    EXPECT_FALSE(audio_open(out, s, 29761.0, &notify));
    EXPECT_EQ(out.device, 0u);
    EXPECT_EQ(fake.open_devices, 0);
    EXPECT_FALSE(seen.toasts.empty());
}

TEST_F(audio_test, volume_scales_and_mute_queues_silence_of_the_same_length) {
    ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
    const int16_t in[6] = {1000, -1000, 32767, -32768, 1, -1};
    audio_queue_frame(out, in, 3, s, 10);
    EXPECT_EQ(queued_samples(), std::vector<int16_t>(in, in + 6));  // volume 100: unchanged

    fake.device_bytes.clear();
    s.volume = 80;
    audio_queue_frame(out, in, 3, s, 10);
    // (s * 204) >> 8, rounding toward minus infinity.
    EXPECT_EQ(queued_samples(), (std::vector<int16_t>{796, -797, 26111, -26112, 0, -1}));

    fake.device_bytes.clear();
    s.mute = 1;
    audio_queue_frame(out, in, 3, s, 10);
    EXPECT_EQ(queued_samples(), std::vector<int16_t>(6, 0));
}

TEST_F(audio_test, long_frames_are_cut_to_4096_and_empty_ones_ignored) {
    ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
    std::vector<int16_t> big(2 * 5000, 3);
    audio_queue_frame(out, big.data(), 5000, s, 10);
    EXPECT_EQ(fake.device_bytes.size(), 4096u * 4);
    int calls = fake.calls;
    audio_queue_frame(out, big.data(), 0, s, 10);
    audio_queue_frame(out, big.data(), -5, s, 10);
    EXPECT_EQ(fake.calls, calls);
}

TEST_F(audio_test, underruns_count_only_after_frame_120) {
    ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
    int16_t frame[2 * 100] = {};
    fake.queued_override = 0;
    audio_queue_frame(out, frame, 100, s, 120);
    EXPECT_EQ(out.underruns, 0);
    audio_queue_frame(out, frame, 100, s, 121);
    EXPECT_EQ(out.underruns, 1);
    fake.queued_override = 4000;
    audio_queue_frame(out, frame, 100, s, 500);
    EXPECT_EQ(out.underruns, 1);
}

TEST_F(audio_test, chunks_over_the_queue_limit_are_dropped) {
    ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
    std::vector<int16_t> frame(2 * 4096, 5);  // one full 16,384-byte chunk
    fake.queued_override = 192 * 84 * 2;    // at the limit: still queued
    audio_queue_frame(out, frame.data(), 4096, s, 500);
    EXPECT_EQ(out.drops, 0);
    EXPECT_EQ(fake.device_bytes.size(), 16384u);
    fake.queued_override += 1;
    audio_queue_frame(out, frame.data(), 4096, s, 500);
    EXPECT_EQ(out.drops, 1);
    EXPECT_EQ(fake.device_bytes.size(), 16384u);
}

TEST_F(audio_test, no_drops_when_the_device_byte_rate_is_tiny) {
    fake.obtained_freq = 400;  // mono 16-bit: 800 bytes per second, below 1,000
    fake.obtained_channels = 1;
    ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
    int16_t frame[2 * 50] = {};
    fake.queued_override = 0xFFFFFFF;
    audio_queue_frame(out, frame, 50, s, 500);
    EXPECT_EQ(out.drops, 0);
    EXPECT_FALSE(fake.device_bytes.empty());
}

TEST_F(audio_test, flush_pause_and_resume_reach_the_device_and_stream) {
    ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
    audio_flush(out);
    EXPECT_EQ(fake.clears, 1);
    EXPECT_EQ(fake.stream_clears, 1);
    audio_pause(out);
    EXPECT_EQ(fake.pauses, 1);
    audio_resume(out);
    EXPECT_EQ(fake.resumes, 2);
    audio_close(out);
    EXPECT_EQ(fake.open_devices, 0);
    EXPECT_EQ(fake.open_streams, 0);
    EXPECT_EQ(out.device, 0u);
}

TEST(audio_sdl, dummy_driver_plays_and_unknown_devices_fall_back) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    audio_output out;
    out.api = nullptr;  // a zeroed record uses the SDL calls
    fe_settings s = audio_settings();
    std::snprintf(s.device, sizeof s.device, "%s", "No Such Device 1234");
    notice_recorder seen;
    const fe_notify notify = seen.sink();
    ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
    EXPECT_NE(out.device, 0u);
    EXPECT_NE(out.stream, nullptr);
    EXPECT_GT(out.obtained.freq, 0);
    std::vector<int16_t> frame(2 * 505, 1000);
    audio_queue_frame(out, frame.data(), 505, s, 1);
    audio_flush(out);
    EXPECT_EQ(SDL_GetQueuedAudioSize(out.device), 0u);
    audio_close(out);
    EXPECT_EQ(out.device, 0u);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

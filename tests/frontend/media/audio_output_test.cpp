#include "frontend/media/audio_output.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "frontend/media/audio_first_message.h"
#include "frontend/platform/log.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/notice_recorder.h"
#include "tests/frontend/support/pulse_server.h"
#include "tests/frontend/support/sim_audio_device.h"

namespace {

fe_settings audio_settings() {
    fe_settings s;
    std::memset(&s, 0, sizeof s);
    s.volume = 100;
    s.latency_ms = 64;
    return s;
}

class audio_test : public ::testing::Test {
protected:
    sim_audio_device dev;
    audio_output out;
    fe_settings s = audio_settings();
    notice_recorder seen;
    fe_notify notify = seen.sink();
    std::string log_path;

    void SetUp() override {
        g_sim_audio = &dev;
        out.api = &sim_audio_api;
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
        g_sim_audio = nullptr;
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
    std::vector<int16_t> queued() const { return std::vector<int16_t>(dev.queue.begin(), dev.queue.end()); }
    uint32_t target() const { return audio_queue_target(uint32_t(dev.freq) * dev.frame_bytes(), dev.frame_bytes(), s.latency_ms); }
    // Queues `frames` pairs of one value per channel, `times` over, at the game's rate.
    void queue_constant(int16_t left, int16_t right, int frames, int times, double rate = 29761.0) {
        std::vector<int16_t> f(2 * size_t(frames));
        for (int i = 0; i < frames; i++) f[2 * size_t(i)] = left, f[2 * size_t(i) + 1] = right;
        for (int k = 0; k < times; k++) audio_queue_frame(out, f.data(), frames, rate, s, 500);
    }
};

TEST(audio_sizes, buffer_samples_follow_the_latency_target) {
    struct { int latency, samples; } cases[] = {
        {16, 256}, {23, 256}, {24, 512}, {43, 512}, {44, 1024}, {64, 1024},
        {87, 1024}, {88, 2048}, {171, 2048}, {172, 4096}, {250, 4096},
    };
    for (auto c : cases) EXPECT_EQ(audio_buffer_samples(c.latency), c.samples) << c.latency;
}

// The latency's shares where the backend can be asked to hold more. The buffer
// B is 256, 512, 1,024, 2,048 or 4,096 frames at 48 kHz (16/3, 32/3, 64/3, 128/3,
// 256/3 ms). The backend's hold swings by a buffer, so it holds B and, beyond
// it, half the latency L (at most 60 ms) against SDL's thread waking late; the
// queue keeps at least 20 ms (a game frame of sound and a little), and the two
// add up to L + B, what the queue alone held before with a buffer in the
// backend, so the latency heard is unchanged. Worked by hand:
//   16: B 16/3; B + 8 would leave the queue 16 + 16/3 - 13.3 = 8 < 20: the
//       backend keeps its buffer, the queue all of L.
//   24: B 32/3; the queue's 20 leaves the backend 24 + 32/3 - 20 = 44/3.
//   40: B 32/3; B + 20 = 92/3 leaves the queue exactly 20.
//   48: B 64/3; B + 24 = 136/3, the queue 24.
//   64: B 64/3; B + 32 = 160/3, the queue 32.
//   120: B 128/3; B + 60 = 308/3, the queue 60.
//   160: B 128/3; half of L is 80, more than 60: B + 60, the queue 100.
//   250: B 256/3; B + 60 = 436/3 is less than the two buffers it held before
//        (512/3; measured, a server asked for less there holds so much less
//        that more is heard in all): 512/3, the queue 494/3 as before.
// Without a backend that takes its share the queue holds all of L.
TEST(audio_sizes, the_backend_holds_a_buffer_and_half_the_latency_and_the_queue_the_rest) {
    struct { int latency; double hold_ms, queue_ms; } cases[] = {
        {16, 16.0 / 3, 16},    {24, 44.0 / 3, 20},     {40, 92.0 / 3, 20},   {48, 136.0 / 3, 24},
        {64, 160.0 / 3, 32},   {120, 308.0 / 3, 60},   {160, 308.0 / 3, 100}, {250, 512.0 / 3, 494.0 / 3},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.latency);
        EXPECT_NEAR(audio_backend_hold_ms(c.latency), c.hold_ms, 1e-9);
        EXPECT_NEAR(audio_queue_target_ms(c.latency, true), c.queue_ms, 1e-9);
        EXPECT_EQ(audio_queue_target_ms(c.latency, false), c.latency);
    }
    // What a server of that length covers against SDL's thread coming late:
    // half of it less half a buffer; a length of one buffer covers nothing.
    EXPECT_NEAR(audio_backend_cover_ms(160.0 / 3, 64.0 / 3), 16, 1e-9);   // the default, now
    EXPECT_NEAR(audio_backend_cover_ms(128.0 / 3, 64.0 / 3), 32.0 / 3, 1e-9);  // two buffers, as before
    EXPECT_NEAR(audio_backend_cover_ms(16.0 / 3, 16.0 / 3), 0, 1e-9);
}

TEST(audio_sizes, gain_queue_limit_and_target) {
    EXPECT_EQ(audio_gain(80, 0), 204);
    EXPECT_EQ(audio_gain(100, 0), 256);
    EXPECT_EQ(audio_gain(0, 0), 0);
    EXPECT_EQ(audio_gain(100, 1), 0);
    EXPECT_EQ(audio_gain(300, 0), 256);  // never above unity, so samples fit
    EXPECT_EQ(audio_queue_limit(192000, 64), 192u * 84 * 2);
    EXPECT_EQ(audio_queue_limit(999, 64), 0u);
    EXPECT_EQ(audio_queue_target(192000, 4, 64), 192u * 64);
    EXPECT_EQ(audio_queue_target(96000, 2, 250), 96u * 250);
    EXPECT_EQ(audio_queue_target(44100 * 6, 6, 16), 264u * 16 - (264u * 16) % 6);
    EXPECT_EQ(audio_queue_target(999, 2, 64), 0u);
    EXPECT_EQ(audio_queue_target(192000, 0, 64), 0u);
}

TEST_F(audio_test, opens_48khz_stereo_primed_to_the_target_and_logs_it) {
    s.latency_ms = 24;
    ASSERT_TRUE(audio_open(out, s, 29760.9999999, &notify));
    EXPECT_EQ(dev.desired.freq, 48000);
    EXPECT_EQ(dev.desired.format, AUDIO_S16LSB);
    EXPECT_EQ(dev.desired.channels, 2);
    EXPECT_EQ(dev.desired.samples, 512);
    EXPECT_EQ(dev.desired.callback, nullptr);
    EXPECT_EQ(dev.allowed, 5);
    EXPECT_EQ(dev.resumes, 1);  // playing after the open
    EXPECT_FALSE(dev.paused);
    // The target's worth of silence went in before playback started.
    EXPECT_EQ(dev.queued_bytes(), target());
    for (int16_t v : dev.queue) ASSERT_EQ(v, 0);
    EXPECT_NE(log_text().find("audio: 48000 Hz, 2 ch, buffer 512 samples, target latency 24 ms"), std::string::npos);
    EXPECT_TRUE(seen.toasts.empty());

    // Reopening closes what was open first; an open always leaves it playing.
    audio_pause(out);
    s.latency_ms = 250;
    ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
    EXPECT_EQ(dev.desired.samples, 4096);
    EXPECT_EQ(dev.open_devices, 1);
    EXPECT_FALSE(dev.paused);
}

TEST_F(audio_test, missing_named_device_falls_back_to_the_default_and_tells_the_user) {
    std::snprintf(s.device, sizeof s.device, "%s", "Nonexistent Speakers");
    dev.named_ok = false;
    ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
    EXPECT_EQ(dev.opened, (std::vector<std::string>{"Nonexistent Speakers", ""}));
    std::string log = log_text();
    EXPECT_NE(log.find("audio device 'Nonexistent Speakers' unavailable (no such device); using default"),
              std::string::npos);
    EXPECT_NE(log.find("audio: 48000 Hz"), std::string::npos);
    EXPECT_NE(seen.last_toast().find("Nonexistent Speakers"), std::string::npos);
    EXPECT_NE(out.device, 0u);
    EXPECT_STREQ(out.open_name, "");  // what plays is the default
    dev.named_ok = true;
    ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
    EXPECT_STREQ(out.open_name, "Nonexistent Speakers");
}

TEST_F(audio_test, a_refused_default_device_or_an_unusable_format_disables_sound) {
    dev.default_ok = false;
    EXPECT_FALSE(audio_open(out, s, 29761.0, &notify));
    EXPECT_EQ(out.device, 0u);
    EXPECT_EQ(seen.toasts, (std::vector<std::string>{"Audio disabled: no such device"}));  // told once
    int calls = dev.calls;
    int16_t frame[8] = {};
    audio_queue_frame(out, frame, 4, 29761.0, s, 500);
    audio_flush(out);
    audio_pause(out);
    audio_resume(out);
    audio_poll(out, s);  // not lost: no retry either
    EXPECT_EQ(dev.calls, calls);  // nothing reaches SDL

    dev.default_ok = true;
    dev.format = AUDIO_F32LSB;  // the open forbids a change of format; a device that makes one anyway is let go
    EXPECT_FALSE(audio_open(out, s, 29761.0, &notify));
    EXPECT_EQ(out.device, 0u);
    EXPECT_EQ(dev.open_devices, 0);
}

// SDL's error texts have no bound of their own (a device's name, a server's
// address, a library's message go into them): a refusal's reason is kept to
// its first 255 bytes. The named device's goes to the log whole; the default's,
// and why SDL's audio did not start (what the first open then tells), end the
// toast, which keeps the reason's end (shortened in its middle to fit).
TEST_F(audio_test, a_refusal_s_reason_is_told_to_its_first_255_bytes) {
    std::string reason;
    for (int i = 0; reason.size() < 400; i++) reason += char('a' + i % 26);
    const std::string kept = reason.substr(0, 255);
    enum class refused { named, default_device, audio_start };
    for (const refused what : {refused::named, refused::default_device, refused::audio_start}) {
        SCOPED_TRACE(what == refused::named ? "the named device" : what == refused::default_device ? "the default"
                                                                                                  : "SDL's audio");
        audio_close(out);
        dev = sim_audio_device{};
        seen.toasts.clear();
        if (what == refused::named) {
            std::snprintf(s.device, sizeof s.device, "%s", "Desk Speakers");
            dev.named_ok = false;
            dev.error_text = reason;
        } else if (what == refused::default_device) {
            s.device[0] = 0;
            dev.default_ok = false;
            dev.error_text = reason;
        } else {
            s.device[0] = 0;
            dev.present = false;
            dev.restart_error_text = reason;
            audio_start(out);
        }
        EXPECT_EQ(audio_open(out, s, 29761.0, &notify), what == refused::named);
        if (what == refused::named) {
            EXPECT_NE(log_text().find("audio device 'Desk Speakers' unavailable (" + kept + "); using default\n"),
                      std::string::npos)
                << log_text();
            continue;
        }
        ASSERT_EQ(seen.toasts.size(), 1u);
        const std::string& toast = seen.toasts[0];
        EXPECT_EQ(toast.rfind("Audio disabled: " + kept.substr(0, 20), 0), 0u) << toast;
        EXPECT_TRUE(harness::ends_with(toast, kept.substr(kept.size() - 60))) << toast;
    }
}

TEST_F(audio_test, volume_scales_and_mute_keeps_the_length_in_silence) {
    dev.freq = 29761;  // the game's rate: the resampler passes a constant level through as it is
    struct { int volume, mute; int16_t in, expected; } cases[] = {
        {100, 0, 10000, 10000}, {100, 0, -12000, -12000}, {80, 0, 10000, 7968}, {80, 0, -1000, -797}, {100, 1, 10000, 0},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " mute " << c.mute << " in " << c.in);
        s.volume = c.volume;
        s.mute = c.mute;
        ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
        const size_t primed = dev.queue.size();
        queue_constant(c.in, int16_t(-c.in / 2), 500, 8);
        const std::vector<int16_t> q = queued();
        // 4,000 frames in: as many out, give or take the trim and what the filter holds.
        EXPECT_NEAR(double(q.size() - primed) / 2, 4000.0, 4000.0 * 0.006 + 64);
        // Past the filter's start and the fade-in, the level is the scaled one on both sides.
        for (size_t i = primed + 2 * 1000; i < q.size(); i += 2) {
            ASSERT_NEAR(q[i], c.expected, 2) << i;
            ASSERT_NEAR(q[i + 1], ((int32_t(-c.in / 2) * audio_gain(c.volume, c.mute)) >> 8), 2) << i;
        }
    }
}

TEST_F(audio_test, the_device_channels_get_the_stereo_frames) {
    dev.freq = 29761;
    struct { int channels; } cases[] = {{1}, {2}, {6}};
    for (auto c : cases) {
        dev.channels = c.channels;
        ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
        const size_t primed = dev.queue.size();
        queue_constant(6000, -2000, 500, 6);
        const std::vector<int16_t> q = queued();
        ASSERT_EQ((q.size() - primed) % size_t(c.channels), 0u);
        for (size_t i = primed + 1000 * size_t(c.channels); i < q.size(); i += size_t(c.channels)) {
            if (c.channels == 1) {
                ASSERT_NEAR(q[i], 2000, 2);  // the two sides mixed
                continue;
            }
            ASSERT_NEAR(q[i], 6000, 2);
            ASSERT_NEAR(q[i + 1], -2000, 2);
            for (int k = 2; k < c.channels; k++) ASSERT_EQ(q[i + size_t(k)], 0);
        }
    }
}

// Full-scale steps between silence and the top (or the bottom) of the range:
// the resampler's filter rings past full scale at each, and what it rings past
// is clipped to the range's end, never wrapped round to the other sign (a loud
// crack where the game's sound is loudest), on a stereo device and on one the
// two sides are mixed for.
TEST_F(audio_test, a_sample_past_full_scale_is_clipped_never_wrapped) {
    struct { int channels; int16_t level; } cases[] = {{2, 32767}, {2, -32768}, {1, 32767}, {1, -32768}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, level " << c.level);
        dev.channels = c.channels;
        ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
        const size_t primed = dev.queue.size();
        // 100 frames of the level, 100 of silence, over and over.
        std::vector<int16_t> f(2 * 500);
        for (size_t i = 0; i < 500; i++) f[2 * i] = f[2 * i + 1] = (i / 100) % 2 ? 0 : c.level;
        for (int k = 0; k < 16; k++) audio_queue_frame(out, f.data(), 500, 29761.0, s, 500);
        const std::vector<int16_t> q = queued();
        // Past the fade-in: the range's end is reached (the filter rings past it),
        // and nothing comes near the other end.
        ASSERT_GT(q.size(), primed + 1500 * size_t(c.channels));
        const auto [lo, hi] = std::minmax_element(q.begin() + std::ptrdiff_t(primed + 1500 * size_t(c.channels)), q.end());
        if (c.level > 0) {
            EXPECT_EQ(*hi, 32767);
            EXPECT_GT(*lo, -16384);
        } else {
            EXPECT_EQ(*lo, -32768);
            EXPECT_LT(*hi, 16384);
        }
    }
}

TEST_F(audio_test, every_frame_is_converted_whatever_its_length_and_bad_ones_are_ignored) {
    ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
    const size_t primed = dev.queue.size();
    // A frame of the game's highest rate: 16,150 pairs at 952,380 Hz are 17 ms.
    queue_constant(3000, 3000, 16150, 1, 952380.0);
    EXPECT_NEAR(double(dev.queue.size() - primed) / 2, 16150.0 * 48000.0 / 952380.0, 0.006 * 814 + 64);
    const int calls = dev.calls;
    std::vector<int16_t> f(16, 1);
    audio_queue_frame(out, f.data(), 0, 29761.0, s, 500);
    audio_queue_frame(out, f.data(), -5, 29761.0, s, 500);
    audio_queue_frame(out, nullptr, 8, 29761.0, s, 500);
    EXPECT_EQ(dev.calls, calls);
    // A rate that is no rate falls back to the game's usual one.
    const size_t before = dev.queue.size();
    audio_queue_frame(out, f.data(), 8, std::nan(""), s, 500);
    audio_queue_frame(out, f.data(), 8, -1.0, s, 500);
    queue_constant(0, 0, 2000, 1, 0.0);
    EXPECT_NEAR(double(dev.queue.size() - before) / 2, 2016.0 * 48000.0 / 29761.0, 0.006 * 3300 + 64);
}

TEST_F(audio_test, underruns_count_only_once_the_device_started_and_after_frame_120) {
    ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
    std::vector<int16_t> f(2 * 100, 0);
    // The device takes what there is, and more: an empty queue is an underrun past frame 120.
    dev.advance_to(0.5);
    ASSERT_TRUE(dev.queue.empty());
    audio_queue_frame(out, f.data(), 100, 29761.0, s, 120);
    EXPECT_EQ(out.underruns, 0);
    dev.advance_to(1.0);
    audio_queue_frame(out, f.data(), 100, 29761.0, s, 121);
    EXPECT_EQ(out.underruns, 1);
    audio_queue_frame(out, f.data(), 100, 29761.0, s, 122);  // not empty now
    EXPECT_EQ(out.underruns, 1);
}

// At the lowest latency (5.3 ms buffers, a queue of three of them, shorter
// than a game frame's sound) the queue runs out between the looks the game's
// frames take at it. What the device made up with silence, and so what a
// listener hears as a gap, is what the underruns count, each gap once:
// - a run of looks that find the queue empty is one gap only while the device
//   takes nothing between them (however many looks there are: frames too short
//   to bring it a device frame, one pair at a rate far above its own, queue
//   nothing); once it has played what came meanwhile (a frame's sound, a
//   flush's fade and silence) and run out again, that is a gap of its own,
//   however the frames fall against its buffers;
// - a take that found the queue short while a frame was being converted is
//   a gap, counted at the next look although the frame has filled the queue
//   again by then.
TEST_F(audio_test, each_gap_at_the_lowest_latency_is_one_underrun_across_the_looks) {
    enum step_kind { frame, crumb, flush, wait_ms };
    struct step {
        step_kind kind;
        double ms;
    };
    struct gap_case {
        const char* name;
        double work_ms;  // the frame's conversion: the device takes meanwhile
        std::vector<step> steps;
        int gaps;
        int empty_looks = 0;  // looks at an empty queue, at least, the device having taken nothing since the last
    };
    const double frame_ms = 1000 / 58.97;
    const gap_case cases[] = {
        {"the queue runs out once", 0, {{wait_ms, 60}, {frame, 0}, {wait_ms, frame_ms}, {frame, 0}}, 1},
        {"the queue runs out at two looks, a frame played between", 0,
         {{wait_ms, 60}, {frame, 0}, {wait_ms, 30}, {frame, 0}}, 2},
        {"a flush after a look that found the queue empty, its silence played out before the next", 0,
         {{wait_ms, 60}, {frame, 0}, {flush, 0}, {wait_ms, 24}, {frame, 0}, {wait_ms, frame_ms}, {frame, 0}}, 2},
        {"three flushes in a row, each played out", 0,
         {{wait_ms, 60}, {frame, 0}, {flush, 0}, {wait_ms, 24}, {frame, 0}, {flush, 0}, {wait_ms, 24}, {frame, 0},
          {flush, 0}, {wait_ms, 24}, {frame, 0}},
         4},
        {"looks at an empty queue across several buffers' time, the frames between them bringing nothing", 0,
         {{crumb, 0}, {wait_ms, 60}, {crumb, 0}, {wait_ms, 2}, {crumb, 0}, {wait_ms, 2}, {crumb, 0}, {wait_ms, 2},
          {crumb, 0}, {wait_ms, 2}, {crumb, 0}, {wait_ms, 2}, {crumb, 0}, {wait_ms, 2}, {crumb, 0}},
         1, 6},
        // The converter's tail at the old rate goes out with the first frame at
        // a new one: after the frame, the first look's crumb brings that, which
        // plays and runs out again (a third gap).
        {"the same, then a frame played and run out again", 0,
         {{crumb, 0}, {wait_ms, 60}, {crumb, 0}, {wait_ms, 3}, {crumb, 0}, {wait_ms, 3}, {crumb, 0}, {frame, 0},
          {wait_ms, 30}, {crumb, 0}, {wait_ms, 3}, {crumb, 0}, {wait_ms, 3}, {crumb, 0}, {wait_ms, 3}, {crumb, 0}},
         3, 3},
        {"a flush the next frame comes in time for", 0,
         {{wait_ms, 60}, {frame, 0}, {flush, 0}, {wait_ms, 8}, {frame, 0}, {wait_ms, frame_ms}, {frame, 0}}, 1},
        {"a short take while the frame is converted, the queue filled again at the next look", 6,
         {{wait_ms, 60}, {frame, 0}, {wait_ms, 5}, {frame, 0}, {wait_ms, frame_ms}, {frame, 0}, {wait_ms, 5},
          {frame, 0}, {wait_ms, 5}, {frame, 0}},
         2},
    };
    for (const gap_case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        dev = sim_audio_device{};
        out.~audio_output();
        new (&out) audio_output();
        SetUp();
        s.latency_ms = 16;
        ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
        ASSERT_EQ(dev.obtained.samples, 256);
        std::vector<int16_t> f(2 * 505, 3000);
        // One pair at 4 MHz: an 83rd of a device frame, which the converter holds.
        const int16_t one_pair[2] = {3000, 3000};
        // Played steadily a while: started, nothing short so far.
        for (int k = 0; k < 30; k++) {
            audio_queue_frame(out, f.data(), 505, 29761.0, s, 500 + uint64_t(k));
            dev.advance_to(dev.host_s + frame_ms / 1000);
        }
        ASSERT_TRUE(out.started);
        ASSERT_EQ(dev.breaks, 0);
        ASSERT_EQ(out.underruns, 0);
        dev.work_s = c.work_ms / 1000;
        uint64_t frame_count = 600;
        // A look finds the queue empty, the device having taken nothing since
        // the last, where the last look's frame left the queue empty too.
        int empty_looks = 0;
        bool left_empty = false;
        for (const step& st : c.steps) {
            if (st.kind == frame || st.kind == crumb) {
                if (left_empty && dev.queue.empty()) empty_looks++;
                if (st.kind == frame) audio_queue_frame(out, f.data(), 505, 29761.0, s, frame_count++);
                else audio_queue_frame(out, one_pair, 1, 4.0e6, s, frame_count++);
                left_empty = dev.queue.empty();
            } else if (st.kind == flush) {
                audio_flush(out);
                left_empty = false;
            } else {
                dev.advance_to(dev.host_s + st.ms / 1000);
            }
        }
        EXPECT_EQ(dev.breaks, c.gaps) << "the case makes its gaps";
        EXPECT_GE(empty_looks, c.empty_looks) << "and its looks at an empty queue";
        EXPECT_EQ(out.underruns, dev.breaks) << "each gap counted once";
    }
}

TEST_F(audio_test, a_tiny_device_byte_rate_has_no_target_and_no_limit) {
    dev.freq = 400;  // mono 16-bit: 800 bytes per second, below 1,000
    dev.channels = 1;
    ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
    EXPECT_TRUE(dev.queue.empty());  // no target to prime
    std::vector<int16_t> f(2 * 3000, 0);
    for (int k = 0; k < 20; k++) audio_queue_frame(out, f.data(), 3000, 29761.0, s, 500 + uint64_t(k));
    EXPECT_EQ(out.drops, 0);
    EXPECT_NEAR(double(dev.queue.size()), 20 * 3000 * 400.0 / 29761.0, 64);
}

TEST_F(audio_test, flush_pause_resume_and_close_reach_the_device) {
    ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
    queue_constant(5000, 5000, 505, 4);
    dev.advance_to(0.08);  // the primed silence has played: the sound is next
    audio_flush(out);
    EXPECT_EQ(dev.clears, 1);
    // What is left is the fade of what was to play next, a few milliseconds down
    // to silence, then silence up to the target.
    const std::vector<int16_t> q = queued();
    ASSERT_EQ(dev.queued_bytes(), target());
    const size_t fade = size_t(2 * audio_ramp_ms * 48);
    EXPECT_GT(q[0], 4000);
    for (size_t i = 2; i < fade; i += 2) ASSERT_LE(q[i], q[i - 2]) << i;
    for (size_t i = fade; i < q.size(); i++) ASSERT_EQ(q[i], 0) << i;
    // The next frame's sound follows it, fading in.
    queue_constant(5000, 5000, 505, 1);
    EXPECT_LT(std::abs(dev.queue[q.size()]), 5000 / 100);
    EXPECT_NEAR(dev.queue.back(), 5000, 2);
    // A pause lets the device play the fade first, then pauses it.
    audio_pause(out);
    EXPECT_EQ(dev.pauses, 0);
    audio_poll(out, s);
    EXPECT_EQ(dev.pauses, 0);
    dev.advance_to(0.2);
    audio_poll(out, s);
    EXPECT_EQ(dev.pauses, 1);
    audio_resume(out);
    EXPECT_EQ(dev.resumes, 2);
    // Resumed before the fade was played, it is never paused.
    audio_pause(out);
    audio_resume(out);
    dev.advance_to(1.0);
    audio_poll(out, s);
    EXPECT_EQ(dev.pauses, 1);
    audio_close(out);
    EXPECT_EQ(dev.open_devices, 0);
    EXPECT_EQ(out.device, 0u);
}

// A flush's fade lasts audio_ramp_ms at whatever rate the device plays: the
// frames of 4 ms (the whole ones), the last of them at 0, then silence. At
// 88,200 and 176,400 Hz those are 352 and 705 frames, where a rounding of the
// rate's thousandth the other way would give one more.
TEST_F(audio_test, a_flush_fades_out_over_the_ramp_s_whole_frames_at_any_device_rate) {
    struct row {
        int freq, channels;
        size_t fade_frames;
    } rows[] = {{48000, 2, 192}, {44100, 2, 176}, {88200, 2, 352}, {176400, 2, 705}, {88200, 1, 352}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.freq << " Hz, " << r.channels << " channels");
        audio_close(out);
        dev = sim_audio_device{};
        dev.freq = r.freq;
        dev.channels = r.channels;
        ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
        queue_constant(5000, 5000, 505, 4);
        dev.advance_to(0.08);  // the primed silence has played: the sound is next
        audio_flush(out);
        const std::vector<int16_t> q = queued();
        const size_t ch = size_t(r.channels);
        ASSERT_GT(q.size(), (r.fade_frames + 10) * ch);
        EXPECT_GT(q[0], 4000);
        for (size_t k = 1; k + 1 < r.fade_frames; k++) {
            ASSERT_GT(q[k * ch], 0) << "frame " << k << " of the fade";
            ASSERT_LE(q[k * ch], q[(k - 1) * ch]) << "frame " << k << " of the fade";
        }
        for (size_t i = (r.fade_frames - 1) * ch; i < q.size(); i++) ASSERT_EQ(q[i], 0) << "frame " << i / ch;
    }
}

TEST_F(audio_test, a_lost_device_is_logged_and_retried_with_the_choice_first) {
    std::snprintf(s.device, sizeof s.device, "%s", "Desk Speakers");
    ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
    dev.present = false;
    dev.advance_to(0.1);
    queue_constant(100, 100, 505, 1);
    EXPECT_EQ(out.device, 0u);
    EXPECT_EQ(seen.toasts, (std::vector<std::string>{"Audio device lost: Desk Speakers"}));  // told once
    dev.opened.clear();
    dev.advance_to(2.0);
    audio_poll(out, s);
    EXPECT_TRUE(dev.opened.empty());  // not yet two seconds
    dev.advance_to(2.2);
    audio_poll(out, s);
    EXPECT_EQ(dev.opened, (std::vector<std::string>{"Desk Speakers", ""}));
    // Back, but only the default: that plays, and the page can tell.
    dev.present = true;
    dev.named_ok = false;
    audio_pause(out);  // a menu is open: the reopened device stays paused
    dev.advance_to(4.3);
    audio_poll(out, s);
    ASSERT_NE(out.device, 0u);
    EXPECT_STREQ(out.open_name, "");
    EXPECT_TRUE(dev.paused);
    EXPECT_EQ(seen.toasts.size(), 2u);  // the retries that failed said nothing
    EXPECT_EQ(seen.last_toast(), "Audio restored: System default");
}

// The ALSA library hands its error handler its message's text and where it
// arose (file, line, function: a build's paths can be long): the first
// message is told in the log at the next open, its first 255 bytes, and the
// later ones are dropped.
TEST_F(audio_test, the_alsa_library_s_first_message_is_logged_to_its_first_255_bytes) {
    using handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa || !dlsym(alsa, "snd_lib_error")) GTEST_SKIP() << "no ALSA library here: nothing hands its messages on";
    harness::in_child([&] {
        audio_prepare_environment();  // takes the library's handler
        const handler said = *static_cast<handler*>(dlsym(alsa, "snd_lib_error"));
        ASSERT_NE(said, nullptr);
        std::string text = "Unknown PCM ";
        for (int i = 0; text.size() < 199; i++) text += char('a' + i % 26);
        const std::string file = "/build/alsa-lib-1.2.8/a/long/build/path/of/its/own/src/pcm/pcm.c";
        said(file.c_str(), 2666, "snd_pcm_open_noupdate", -2, "%s", text.c_str());
        said("pcm.c", 1, "later", -1, "%s", "a later message");
        const std::string whole = text + " (" + file + ":2666 snd_pcm_open_noupdate, error -2)";
        ASSERT_GT(whole.size(), 255u);
        ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
        const std::string log = log_text();
        EXPECT_NE(log.find("audio: the ALSA library said: " + whole.substr(0, 255) +
                           " (its later messages are not shown)\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("a later message"), std::string::npos) << log;
    });
    dlclose(alsa);
}

TEST(audio_sdl, dummy_driver_plays_and_unknown_devices_fall_back) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    // SDL's audio is stopped again however the test ends: the tests after it
    // start children that must not inherit it.
    struct audio_stopper {
        ~audio_stopper() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
    } stopper;
    audio_output out;
    out.api = nullptr;  // a zeroed record uses the SDL calls
    fe_settings s = audio_settings();
    std::snprintf(s.device, sizeof s.device, "%s", "No Such Device 1234");
    notice_recorder seen;
    const fe_notify notify = seen.sink();
    // The open is made in the background and waited for only a moment, which a
    // busy host may not give it: the main loop's polls take it up once it is
    // done (the bound only keeps a broken open from hanging the test).
    audio_open(out, s, 29761.0, &notify);
    for (int i = 0; i < 6000 && out.opening; i++) {
        SDL_Delay(5);
        audio_poll(out, s);
    }
    ASSERT_NE(out.device, 0u);
    EXPECT_GT(out.obtained.freq, 0);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(out.device), SDL_AUDIO_PLAYING);
    // From here SDL's dummy thread takes a buffer from the queue every buffer's time,
    // at whatever moment the host runs it: the queue is judged by the output's own
    // count, or read with the device locked, so that no take falls in between.
    const uint32_t fb = 2 * uint32_t(out.obtained.channels);
    const uint32_t target = audio_queue_target(fb * uint32_t(out.obtained.freq), fb, s.latency_ms);
    EXPECT_EQ(out.unplayed / fb, target / fb) << "primed with the target's worth";
    std::vector<int16_t> frame(2 * 505, 1000);
    SDL_LockAudioDevice(out.device);
    audio_queue_frame(out, frame.data(), 505, 29761.0, s, 1);
    audio_flush(out);
    // Primed again: the fade and silence up to the target.
    EXPECT_EQ(SDL_GetQueuedAudioSize(out.device) / fb, target / fb);
    SDL_UnlockAudioDevice(out.device);
    // A close that waited for good would hold the whole binary: this process
    // ends then, naming the test.
    harness::guarded("audio_sdl.dummy_driver_plays_and_unknown_devices_fall_back: the close",
                     [&] { return audio_close(out); });
    EXPECT_EQ(out.device, 0u);
}

// The PulseAudio client reads PULSE_LATENCY_MSEC for every stream it makes, and
// under SDL's alsa driver the ALSA library's PulseAudio plugin makes one too: the
// program gives it a value only before an open through SDL's pulseaudio driver.
// At its start it adds the variable empty (which the client passes over), and
// under any other driver (here the dummy) an ask to hold more is refused and
// leaves it empty. A value the user set is never touched.
TEST(audio_sdl, only_sdl_s_pulseaudio_driver_is_given_a_pulse_latency) {
    for (const char* users : {static_cast<const char*>(nullptr), "120"}) {
        SCOPED_TRACE(users ? "the user's own value" : "none set");
        harness::in_child([&] {
            if (users) setenv("PULSE_LATENCY_MSEC", users, 1);
            else unsetenv("PULSE_LATENCY_MSEC");
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            audio_prepare_environment();
            const std::string expected = users ? users : "";
            ASSERT_NE(std::getenv("PULSE_LATENCY_MSEC"), nullptr);
            EXPECT_EQ(std::string(std::getenv("PULSE_LATENCY_MSEC")), expected);
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
            ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
            const audio_api& api = sdl_audio_api();
            EXPECT_FALSE(api.hold_in_backend(53.0));
            EXPECT_EQ(std::string(std::getenv("PULSE_LATENCY_MSEC")), expected);
            EXPECT_EQ(api.users_hold_ms(), 0.0) << "a user's value counts only where the PulseAudio client reads it";
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        });
    }
}

// Through SDL's pulseaudio driver (a private server), the PulseAudio client
// takes its length from PULSE_LATENCY_MSEC: the program puts the share it asks
// the server to hold there and counts on it, unless the user set the variable;
// then the user's length is what the server holds, where it is a length the
// program can take (1 to 99,999 ms), and unknown otherwise.
TEST(audio_sdl, through_sdl_s_pulseaudio_driver_the_latency_is_held_in_the_server) {
    pulse_test::pulse_server server;
    if (!server.start()) GTEST_SKIP() << server.why;
    struct row {
        const char* users;  // null: none set
        bool held;
        const char* value;  // the variable's value after the program asked for 53 ms
        double users_hold_ms;
    } rows[] = {
        {nullptr, true, "53", 0.0},   {"120", false, "120", 120.0}, {"99999", false, "99999", 99999.0},
        {"100000", false, "100000", 0.0}, {"0", false, "0", 0.0}, {"12ms", false, "12ms", 0.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.users ? r.users : "none set");
        harness::in_child([&] {
            for (const auto& [name, value] : server.env) setenv(name.c_str(), value.c_str(), 1);
            if (r.users) setenv("PULSE_LATENCY_MSEC", r.users, 1);
            else unsetenv("PULSE_LATENCY_MSEC");
            setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
            audio_prepare_environment();
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
            ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "pulseaudio");
            const audio_api& api = sdl_audio_api();
            EXPECT_EQ(api.hold_in_backend(53.0), r.held);
            ASSERT_NE(std::getenv("PULSE_LATENCY_MSEC"), nullptr);
            EXPECT_STREQ(std::getenv("PULSE_LATENCY_MSEC"), r.value);
            EXPECT_EQ(api.users_hold_ms(), r.users_hold_ms);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        });
    }
}

// The ALSA library's error handler may run on several of SDL's threads at once:
// the first claims the message and writes it, every later one drops its own,
// and the message is read only once it is whole, and only once.
TEST(audio_backend_message, one_writer_claims_it_and_it_is_read_once_and_whole) {
    audio_first_message m;
    EXPECT_EQ(m.take(), nullptr);
    ASSERT_TRUE(m.claim());
    EXPECT_FALSE(m.claim()) << "a second writer while the first writes";
    std::snprintf(m.text, sizeof m.text, "the first");
    EXPECT_EQ(m.take(), nullptr) << "read before it is whole";
    m.publish();
    EXPECT_FALSE(m.claim()) << "a second writer once it is whole";
    EXPECT_STREQ(m.take(), "the first");
    EXPECT_EQ(m.take(), nullptr) << "read twice";

    // Eight writers at once and a reader meanwhile: one writer, and what the
    // reader gets is that writer's text, whole. The reader looks until it has
    // the text or every writer is done, and then once more: a message that is
    // never whole ends the round with nothing read, never a wait for good.
    for (int round = 0; round < 40; round++) {
        audio_first_message many;
        std::atomic<bool> go{false}, writers_done{false};
        std::atomic<int> writers{0};
        std::string read;
        std::thread reader([&] {
            while (!go.load()) std::this_thread::yield();
            for (;;) {
                const bool last_look = writers_done.load();
                if (const char* t = many.take()) {
                    read = t;
                    return;
                }
                if (last_look) return;
                std::this_thread::yield();
            }
        });
        std::vector<std::thread> threads;
        for (int w = 0; w < 8; w++)
            threads.emplace_back([&, w] {
                while (!go.load()) std::this_thread::yield();
                if (!many.claim()) return;
                writers++;
                for (size_t i = 0; i + 1 < sizeof many.text; i++) many.text[i] = char('a' + w);
                many.text[sizeof many.text - 1] = 0;
                many.publish();
            });
        go = true;
        for (std::thread& t : threads) t.join();
        writers_done = true;
        reader.join();
        EXPECT_EQ(writers.load(), 1);
        ASSERT_EQ(read.size(), sizeof many.text - 1) << "the reader got the text whole, round " << round;
        EXPECT_EQ(read, std::string(read.size(), read[0])) << "one writer's text, whole";
    }
}

}  // namespace

// Sound as a user meets it, against the stand-in device and its clock: the main
// loop's side of the audio output (a poll every pass, the game's frame only when
// the output does not hold the game), a device that is missing at start or
// refuses a reopen, one that starts late, and the Audio page's burst of changes.
// Every time here is the stand-in host time, never the test machine's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/media/audio_output.h"
#include "tests/frontend/support/notice_recorder.h"
#include "tests/frontend/support/sim_audio_device.h"
#include "tests/frontend/support/sound_analysis.h"

namespace {

struct audio_recovery : ::testing::Test {
    sim_audio_device dev;
    audio_output out;
    fe_settings s;
    sim_sine_game game;
    notice_recorder seen;
    fe_notify notify = {};
    uint64_t frames_run = 0;
    double pass_s = 1.0 / 240;  // the main loop's pass: four a game frame
    double next_frame_s = 0;
    double longest_pass_s = 0;  // of the audio output's calls in a pass
    int held_passes = 0;

    void SetUp() override {
        g_sim_audio = &dev;
        out.api = &sim_audio_api;
        std::memset(&s, 0, sizeof s);
        s.volume = 100;
        s.latency_ms = 64;
        notify = seen.sink();
    }
    void TearDown() override {
        audio_close(out);
        g_sim_audio = nullptr;
    }
    bool open() { return audio_open(out, s, 29761.0, &notify); }
    // A fresh device, output, game and loop, for the next case of a table.
    void fresh() {
        TearDown();
        dev = sim_audio_device{};
        out.~audio_output();
        new (&out) audio_output();
        seen = notice_recorder{};
        game = sim_sine_game{};
        frames_run = 0;
        next_frame_s = longest_pass_s = 0;
        held_passes = 0;
        SetUp();
    }
    // The main loop for `seconds` of host time: a pass polls the output, and runs
    // the game's frame when one is due and the output does not hold the game (a
    // held game's clock stands still, so the frame comes due again once it goes).
    void run(double seconds) {
        const double end = dev.host_s + seconds;
        while (dev.host_s < end) {
            dev.advance_to(dev.host_s + pass_s);
            const double before = dev.host_s;
            audio_poll(out, s);
            if (audio_holds_game(out)) {
                held_passes++;
                next_frame_s = dev.host_s + 1.0 / game.fps;
            } else if (dev.host_s >= next_frame_s) {
                next_frame_s += 1.0 / game.fps;
                const int n = game.next();
                frames_run++;
                audio_queue_frame(out, game.frame.data(), n, game.rate, s, frames_run);
            }
            longest_pass_s = std::max(longest_pass_s, dev.host_s - before);
        }
    }
    // The device frame at which the sine is first heard, from `from`; the end
    // when it never is.
    size_t first_sound(size_t from = 0) const {
        const std::vector<int16_t> l = dev.left();
        size_t i = from;
        while (i < l.size() && std::abs(int(l[i])) < 200) i++;
        return i;
    }
    double seconds_of(size_t device_frames) const { return double(device_frames) / dev.device_rate(); }
    uint32_t limit() const { return audio_queue_limit(dev.freq * dev.frame_bytes(), s.latency_ms); }
    // The pitch of what was played from device frame `from` on.
    double pitch_from(size_t from) const {
        const std::vector<int16_t> l = dev.left();
        return sound_analysis::measure_pitch(l, dev.device_rate(), from, l.size()).hz;
    }
};

// No sound server when the program starts, one that starts 3 s later: SDL's audio
// had settled without it, so only a retry that starts SDL's audio again finds it.
// The sound plays within 3 s more, the user is told once that sound is off and
// once that it is back, and no pass waits for the restart, however long it takes.
TEST_F(audio_recovery, a_device_missing_at_start_is_found_when_it_comes) {
    for (double restart_s : {0.0, 0.4}) {
        SCOPED_TRACE(testing::Message() << "restart takes " << restart_s << " s");
        fresh();
        dev.present = false;
        dev.needs_restart = true;
        dev.found_at_restart = false;
        dev.restart_s = restart_s;
        EXPECT_FALSE(open());
        run(3.0);
        EXPECT_EQ(out.device, 0u);
        EXPECT_TRUE(out.lost);
        dev.present = true;  // the server starts; the running subsystem does not see it
        const size_t before = dev.played.size() / 2;
        run(3.0);
        ASSERT_NE(out.device, 0u) << "found within 3 s of its start";
        EXPECT_GE(dev.restarts, 1);
        const size_t heard = first_sound(before);
        ASSERT_LT(heard, dev.played.size() / 2) << "sound within 3 s of the server's start";
        run(2.0);
        EXPECT_NEAR(pitch_from(heard + size_t(dev.freq / 10)), game.hz, game.hz * 0.005);
        EXPECT_EQ(seen.toasts, (std::vector<std::string>{"Audio disabled: no such device",
                                                         "Audio restored: System default"}));
        EXPECT_LT(longest_pass_s, 0.05);
        EXPECT_EQ(out.drops, 0);
    }
}

// "Reopen Audio Device" pressed while the server is down fails; once the device
// is back it is found without another press, whether or not SDL's audio has to
// be started again for it.
TEST_F(audio_recovery, a_failed_reopen_recovers_by_itself) {
    for (bool needs_restart : {false, true}) {
        SCOPED_TRACE(testing::Message() << "needs a restart: " << needs_restart);
        fresh();
        dev.needs_restart = needs_restart;
        ASSERT_TRUE(open());
        run(2.0);
        dev.present = false;
        if (needs_restart) dev.found_at_restart = false;
        audio_request_reopen(out, s);  // the press
        EXPECT_EQ(out.device, 0u);
        run(2.5);
        dev.present = true;
        const size_t before = dev.played.size() / 2;
        run(5.0);
        ASSERT_NE(out.device, 0u);
        EXPECT_FALSE(out.lost);
        EXPECT_EQ(seen.last_toast(), "Audio restored: System default");
        const size_t heard = first_sound(before);
        ASSERT_LT(heard + size_t(dev.freq), dev.played.size() / 2);
        EXPECT_NEAR(pitch_from(heard + size_t(dev.freq / 10)), game.hz, game.hz * 0.005);
    }
}

// A device whose first take comes 50, 100 or 200 ms after it is opened, or that
// takes one buffer at once and then plays nothing for a second and a half (an
// idle sound server's first block), each also as a server that takes five
// buffers at once as it starts (it fills its own): the game waits for it, so from the game's
// first frame everything it made is heard, nothing is cut, the queue never
// passes its limit, and the game's first sound comes right after the primed
// silence.
TEST_F(audio_recovery, a_device_that_starts_late_loses_nothing_at_the_start) {
    struct { double delay_s; int prefetch, at_once; } cases[] = {
        {0.05, 0, 1}, {0.1, 0, 1}, {0.2, 0, 1}, {0.2, 1, 1}, {1.5, 1, 1}, {0.2, 0, 5}, {1.5, 1, 5},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "first take after " << c.delay_s << " s, prefetch " << c.prefetch
                                        << ", buffers taken at once " << c.at_once);
        fresh();
        dev.start_delay_s = c.delay_s;
        dev.prefetch_buffers = c.prefetch;
        dev.start_buffers = c.at_once;
        ASSERT_TRUE(open());
        run(c.delay_s + 8.0);
        EXPECT_EQ(out.drops, 0);
        EXPECT_EQ(dev.dry_buffers, 0);
        EXPECT_LE(dev.max_queued_bytes, limit());
        EXPECT_GT(held_passes, int(c.delay_s / pass_s) - 2) << "the game waited for the device";
        // The first sound: after the primed silence (what the device took while
        // it started and filled, then the target), not after a lag.
        const size_t heard = first_sound();
        const double buffer_s = seconds_of(dev.obtained.samples);
        const double primed_s = s.latency_ms / 1000.0 +
                                (audio_start_buffers + c.at_once + c.prefetch + audio_start_fill_buffers) * buffer_s +
                                audio_start_fill_s;
        EXPECT_LE(seconds_of(heard), primed_s + buffer_s + 1.0 / game.fps);
        // Everything the game made reached the device, at the device's rate: what
        // was heard from there and what is still to play is as long as the game ran.
        const double made_s = double(frames_run) / game.fps;
        const size_t to_play = (dev.queue.size() + dev.held.size()) / 2;
        EXPECT_NEAR(seconds_of(dev.played.size() / 2 - heard + to_play), made_s, 0.002 * made_s + 0.002);
        // Heard from there on unbroken, at the note's pitch.
        const std::vector<int16_t> l = dev.left();
        int quiet = 0;
        for (size_t w = heard; w + 96 <= l.size(); w += 96) quiet += sound_analysis::peak(l, w, w + 96) < 1000;
        EXPECT_EQ(quiet, 0);
        EXPECT_NEAR(sound_analysis::measure_pitch(l, dev.device_rate(), heard, heard + size_t(dev.freq)).hz, game.hz,
                    game.hz * 0.002);
    }
}

// Latency Target pressed right five times 0.1 s apart on a device whose close
// waits 2 s for its thread (an idle sound server): the device is opened at most
// twice (at once, and with the last value once the presses stop), no pass of the
// main loop waits for a close, and what plays in the end has the last latency's
// buffers. Where the close is made on the caller's thread, the same presses hold
// a pass for seconds: the check below is one that can fail.
TEST_F(audio_recovery, a_burst_of_latency_changes_opens_the_device_at_most_twice_without_a_stall) {
    dev.close_wait_s = 2.0;
    ASSERT_TRUE(open());
    run(3.0);
    audio_pause(out);  // the menu is open
    const int opens = dev.opens;
    longest_pass_s = 0;
    for (int k = 0; k < 5; k++) {
        s.latency_ms += 40;
        const double before = dev.host_s;
        audio_request_reopen(out, s);
        longest_pass_s = std::max(longest_pass_s, dev.host_s - before);
        run(0.1);
    }
    run(1.0);
    EXPECT_LE(dev.opens - opens, 2);
    EXPECT_GE(dev.opens - opens, 1);
    EXPECT_LT(longest_pass_s, 0.05);
    EXPECT_EQ(dev.blocking_closes, 0);
    ASSERT_NE(out.device, 0u);
    EXPECT_EQ(out.latency_ms, s.latency_ms);
    EXPECT_EQ(dev.obtained.samples, audio_buffer_samples(s.latency_ms));
    EXPECT_TRUE(dev.paused) << "still paused under the menu";
    audio_resume(out);
    const size_t before = dev.played.size() / 2;
    run(2.0);
    const size_t heard = first_sound(before);
    ASSERT_LT(heard + size_t(dev.freq), dev.played.size() / 2);
    EXPECT_NEAR(pitch_from(heard + size_t(dev.freq / 10)), game.hz, game.hz * 0.005);

    // The same presses with every close on the caller's thread.
    audio_api blocking = sim_audio_api;
    blocking.close_later = nullptr;
    out.api = &blocking;
    longest_pass_s = 0;
    double longest = 0;
    for (int k = 0; k < 5; k++) {
        s.latency_ms -= 40;
        const double before_press = dev.host_s;
        audio_request_reopen(out, s);
        longest = std::max(longest, dev.host_s - before_press);
        run(0.1);
    }
    run(1.0);
    EXPECT_GE(std::max(longest, longest_pass_s), 1.9);
    out.api = &sim_audio_api;  // the calls above end with this test; the fixture closes after it
}

// The Audio page's changes while SDL's audio is being started again wait for it,
// and while no device is open nothing but the retry reaches SDL.
TEST_F(audio_recovery, a_change_during_a_restart_waits_for_it) {
    dev.present = false;
    dev.needs_restart = true;
    dev.found_at_restart = false;
    dev.restart_s = 1.0;
    EXPECT_FALSE(open());
    dev.present = true;
    run(2.1);  // the first retry starts SDL's audio again
    ASSERT_TRUE(audio_restarting(out));
    const size_t tried = dev.opened.size();
    audio_request_reopen(out, s);
    EXPECT_EQ(dev.opened.size(), tried) << "no open while SDL's audio starts";
    EXPECT_TRUE(out.reopen_pending);
    run(1.0);
    EXPECT_FALSE(audio_restarting(out));
    EXPECT_NE(out.device, 0u);
    EXPECT_EQ(dev.opened.size(), tried + 1);
}

// The background open, close and restart in every order the main loop can meet
// them, on a slow server (an open takes 0.1 s, a close 0.5 s, SDL's audio a
// 0.4 s start) whose backend has one device (an open is refused while the last
// close is under way). Each case runs a timeline of the Audio page's changes,
// losses of the device and the window's close against the opens under way. In
// the end exactly one device is open, with what was asked for last, and it
// plays the game's sound; no pass waited longer than an open's moment, and no
// close was made on the main thread. A case that closes the program ends with
// no device open and nothing left under way.
TEST_F(audio_recovery, the_background_open_close_and_restart_meet_in_every_order) {
    enum act { change, lose, quit };
    struct step {
        double at_s;
        act what;
    };
    struct order {
        const char* name;
        std::vector<step> steps;
    };
    // The start's open is asked at 0 and done at 0.1; a change's open follows
    // its close (0.5 s), since the backend has one device. A loss at 1 s is
    // retried at 3 s, which fails (the server went with the device), so the
    // retry at 5 s starts SDL's audio again (until 5.4 s).
    const order orders[] = {
        {"a change while the start's open is under way", {{0.05, change}}},
        {"two changes while one open is under way", {{0.02, change}, {0.06, change}}},
        {"a change just as the start's open is done", {{0.1, change}}},
        {"a change while the last close is under way", {{1.0, change}, {1.2, change}}},
        {"a change while the open after a close is under way", {{1.0, change}, {1.55, change}}},
        {"the device lost while an open is under way", {{1.0, change}, {1.55, lose}}},
        {"a change while SDL's audio starts again after a loss", {{1.0, lose}, {5.15, change}, {5.3, change}}},
        {"a loss while a change settles", {{1.0, change}, {1.1, change}, {1.2, lose}}},
        {"the window closed while an open is under way", {{1.0, change}, {1.55, quit}}},
        {"the window closed while a close is under way", {{1.0, change}, {1.1, quit}}},
        {"the window closed while SDL's audio starts again", {{1.0, lose}, {5.15, quit}}},
    };
    for (const order& o : orders) {
        SCOPED_TRACE(o.name);
        fresh();
        out.api = &sim_audio_background_api;
        dev.open_s = 0.1;
        dev.close_wait_s = 0.5;
        dev.restart_s = 0.4;
        dev.one_device = true;
        dev.needs_restart = true;  // a lost device is found again by a restart
        open();
        bool closed = false;
        size_t next = 0;
        while (dev.host_s < 8.0 && !closed) {
            if (next < o.steps.size() && dev.host_s >= o.steps[next].at_s) {
                const step& st = o.steps[next++];
                const double before = dev.host_s;
                if (st.what == change) {
                    s.latency_ms += 8;
                    audio_request_reopen(out, s);
                } else if (st.what == lose) {
                    dev.present = false;
                    audio_device_removed(out, out.device);
                    dev.present = true;
                    dev.found_at_restart = false;
                } else {
                    // The exit's wait (a moment for the fade, then what is under way).
                    ASSERT_TRUE(audio_close(out)) << "everything under way ends within the exit's wait";
                    EXPECT_LE(dev.host_s - before, audio_pause_fade_s + audio_shutdown_wait_ms / 1000.0);
                    closed = true;
                    continue;
                }
                longest_pass_s = std::max(longest_pass_s, dev.host_s - before);
                continue;
            }
            run(pass_s);
        }
        EXPECT_LE(longest_pass_s, (audio_open_wait_ms + 1) / 1000.0 + pass_s);
        EXPECT_EQ(dev.blocking_closes, 0);
        if (closed) {
            EXPECT_EQ(out.device, 0u);
            EXPECT_EQ(dev.open_devices, 0) << "nothing left open";
            EXPECT_FALSE(dev.open_pending);
            continue;
        }
        ASSERT_NE(out.device, 0u);
        EXPECT_EQ(dev.open_devices, 1);
        EXPECT_EQ(out.device, dev.id);
        EXPECT_EQ(out.latency_ms, s.latency_ms) << "the last asked for";
        EXPECT_EQ(dev.obtained.samples, audio_buffer_samples(s.latency_ms));
        const size_t at = dev.played.size() / 2;
        run(1.0);
        const size_t heard = first_sound(at);
        ASSERT_LT(heard + size_t(dev.freq / 2), dev.played.size() / 2) << "the game's sound plays";
    }
}

// A chosen Output Device that is refused is told as at the start, even when
// the change that chose it closed the last device just before (its close still
// under way): the toast names it, and the default plays.
TEST_F(audio_recovery, a_refused_chosen_device_is_told_while_the_last_close_goes_on) {
    out.api = &sim_audio_background_api;
    dev.close_wait_s = 0.5;
    ASSERT_TRUE(open());
    run(1.0);
    std::snprintf(s.device, sizeof s.device, "%s", "USB Speakers");
    dev.named_ok = false;
    audio_request_reopen(out, s);
    run(0.5);
    ASSERT_NE(out.device, 0u) << "the default plays";
    const bool told = std::any_of(seen.toasts.begin(), seen.toasts.end(), [](const std::string& t) {
        return t.find("'USB Speakers' unavailable") != std::string::npos;
    });
    EXPECT_TRUE(told) << seen.last_toast();
}

}  // namespace


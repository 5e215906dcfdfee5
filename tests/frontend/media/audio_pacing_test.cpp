// The audio output against a device with a clock of its own (a stand-in, driven by
// a simulated host time): the game's frames come at its own frame rate on the
// host's clock, a little late by a random amount as a busy host runs them, and the
// device plays by its clock, which runs fast or slow. What the device played is
// measured as a listener would hear it: the pitch from zero crossings, gaps, steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "frontend/media/audio_output.h"
#include "tests/frontend/support/notice_recorder.h"
#include "tests/frontend/support/sim_audio_device.h"
#include "tests/frontend/support/sound_analysis.h"

namespace {

using sound_analysis::measure_pitch;

struct audio_clock : ::testing::Test {
    sim_audio_device dev;
    audio_output out;
    fe_settings s;
    sim_sine_game game;
    uint64_t frame_count = 0;
    uint32_t rng = 12345;
    double jitter_s = 0.004;
    double lost_s = 0;  // host time the game lost to stalls, behind its frames' own time
    std::vector<double> trims;  // the trim after each frame
    std::vector<uint32_t> levels;  // the queue after each frame, in bytes

    void SetUp() override {
        g_sim_audio = &dev;
        dev.work_s = 0.001;  // a frame's conversion takes a while: the device may take meanwhile
        out.api = &sim_audio_api;
        std::memset(&s, 0, sizeof s);
        s.volume = 100;
        s.latency_ms = 64;
    }
    void TearDown() override {
        audio_close(out);
        g_sim_audio = nullptr;
    }
    double random01() {
        rng = rng * 1664525u + 1013904223u;
        return double(rng >> 8) / double(1u << 24);
    }
    bool open() { return audio_open(out, s, 29761.0, nullptr); }
    // A fresh device, output and game, for the next case of a table: each case
    // a host jitter of its own, whatever the cases before it ran.
    uint32_t cases_run = 0;
    void restart() {
        TearDown();
        rng = 12345u + 7919u * ++cases_run;
        dev = sim_audio_device{};
        out.~audio_output();
        new (&out) audio_output();
        SetUp();
        game = sim_sine_game{};
        frame_count = 0;
        lost_s = 0;
        trims.clear();
        levels.clear();
    }
    // Runs the game for `seconds` of its frames from where it is.
    void run(double seconds, bool on = true) {
        const uint64_t last = frame_count + uint64_t(seconds * game.fps);
        while (frame_count < last) {
            const double t = double(frame_count) / game.fps + lost_s + random01() * jitter_s;
            dev.advance_to(std::max(t, dev.host_s));
            audio_poll(out, s);
            const int n = game.next(on);
            frame_count++;
            audio_queue_frame(out, game.frame.data(), n, game.rate, s, frame_count);
            trims.push_back(out.control.trim);
            levels.push_back(dev.queued_bytes());
        }
    }
    // The host stops for `seconds` before the next frame (another program took the
    // machine), the device playing on. The main loop then runs the frames that fell
    // due at once, four at most, as it does: the time of the rest is lost to the game.
    void stall(double seconds) {
        const double at = double(frame_count) / game.fps + lost_s;
        dev.advance_to(std::max(at + seconds, dev.host_s));
        lost_s += std::max(0.0, seconds - 4.0 / game.fps);
    }
    uint32_t target() const { return audio_queue_target(dev.freq * dev.frame_bytes(), dev.frame_bytes(), s.latency_ms); }
    uint32_t limit() const { return audio_queue_limit(dev.freq * dev.frame_bytes(), s.latency_ms); }
    size_t frame_at(double seconds) const { return size_t(seconds * game.fps); }
    // The first sample from `from` on that is part of the note, not the silence
    // the queue was primed with or a fade's tail.
    static size_t first_loud(const std::vector<int16_t>& l, size_t from = 0) {
        while (from < l.size() && std::abs(int(l[from])) < 200) from++;
        return from;
    }
    // The pitch of every 100 ms the device played from its frame `from` on, against
    // the note's: how many windows, and the worst one's share off and its time in
    // seconds after the frame `origin`.
    struct pitch_tenths {
        int windows = 0;
        double worst_share = 0, worst_at_s = 0;
    };
    pitch_tenths pitch_by_tenth(size_t from, size_t origin) const {
        const std::vector<int16_t> l = dev.left();
        const double r = dev.device_rate();
        const size_t tenth = size_t(r / 10);
        pitch_tenths p;
        for (; from + tenth <= l.size(); from += tenth, p.windows++) {
            const double off = std::fabs(measure_pitch(l, r, from, from + tenth).hz - game.hz) / game.hz;
            if (off > p.worst_share) p.worst_share = off, p.worst_at_s = double(from - origin) / r;
        }
        return p;
    }
    // Stretches of at least a millisecond where the device played silence, in its
    // frames from its first.
    struct quiet_run {
        size_t from, frames;
    };
    std::vector<quiet_run> quiet_runs() const {
        const std::vector<int16_t> l = dev.left();
        const size_t shortest = size_t(dev.freq / 1000);
        std::vector<quiet_run> runs;
        const size_t first = first_loud(l);
        for (size_t i = first, from = first; i <= l.size(); i++) {
            if (i < l.size() && std::abs(int(l[i])) < 200) continue;
            if (i - from >= shortest) runs.push_back({from, i - from});
            from = i + 1;
        }
        return runs;
    }
    // The pitch of what the device played over each whole second from `from_s`,
    // in the device's own time from its frame `origin`; a second that holds one of
    // `skip` is left out.
    std::vector<double> pitch_by_second(double from_s, double to_s, size_t origin = 0,
                                        const std::vector<quiet_run>& skip = {}) const {
        const std::vector<int16_t> l = dev.left(origin);
        const double r = dev.device_rate();
        std::vector<double> hz;
        for (double t = from_s; t + 1.0 <= to_s; t += 1.0) {
            const size_t a = size_t(t * r), b = std::min(l.size(), size_t((t + 1.0) * r));
            if (b <= a) break;
            const bool gap = std::any_of(skip.begin(), skip.end(), [&](const quiet_run& q) {
                return q.from < origin + b && q.from + q.frames > origin + a;
            });
            if (!gap) hz.push_back(measure_pitch(l, r, a, b).hz);
        }
        return hz;
    }
    // The sine's steepest step between two device samples, and the largest one in
    // what the device played from its frame `origin`.
    double steepest_step() const {
        return 2.0 * 3.14159265358979323846 * game.hz / dev.device_rate() * game.amplitude;
    }
    // The same from device frame `from`, leaving out the steps into the frames `edges`.
    int largest_step_but(size_t from, const std::vector<size_t>& edges) const {
        const std::vector<int16_t> l = dev.left();
        int worst = 0;
        for (size_t i = std::max<size_t>(from, 1); i < l.size(); i++)
            if (std::find(edges.begin(), edges.end(), i) == edges.end())
                worst = std::max(worst, std::abs(int(l[i]) - int(l[i - 1])));
        return worst;
    }
    size_t ramp_frames() const { return size_t(dev.freq) * audio_ramp_ms / 1000; }
    int largest_step(size_t origin = 0) const {
        const std::vector<int16_t> l = dev.left(origin);
        int worst = 0;
        for (size_t i = 1; i < l.size(); i++) worst = std::max(worst, std::abs(int(l[i]) - int(l[i - 1])));
        return worst;
    }
};

// A device 0.1% fast, one 0.1% slow, one exact, each at the default latency and at
// the longest, some behind a backend that holds a buffer more than SDL's thread
// takes at once, some whose takes come late by a varying few milliseconds or wait
// for the game's frame to be queued (and so come as the frames beat against the
// buffers, off the device's clock by up to a frame): from
// 5 s after the start the queue stays within its bounds, the trim stays where the
// clocks agree (within 0.05%, or 0.1% for the first 5 s after that where the takes
// tell the clock more slowly: the longest latency's buffers, takes that wait), and
// every second's pitch stays within 0.1% of the note's.
TEST_F(audio_clock, the_pitch_holds_and_the_queue_stays_in_bounds_against_a_drifting_device) {
    struct { double clock_error; int latency_ms, held; double jitter_s; bool waits; } cases[] = {
        {0.001, 64, 0, 0, false},     {-0.001, 64, 0, 0, false},   {0, 64, 0, 0, false},
        {0.001, 250, 0, 0, false},    {-0.001, 250, 0, 0, false},  {0, 250, 0, 0, false},
        {0.001, 64, 1, 0, false},     {-0.001, 64, 1, 0, false},   {0.001, 250, 1, 0, false},
        {-0.001, 250, 1, 0, false},   {0, 250, 1, 0, false},       {0.001, 64, 0, 0.002, false},
        {-0.001, 250, 0, 0.002, false}, {0, 250, 1, 0.002, false}, {0, 64, 1, 0, true},
        {0, 250, 1, 0, true},         {0.001, 250, 1, 0, true},
    };
    const double settle_s = 5;
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "clock " << c.clock_error << ", latency " << c.latency_ms << ", held "
                                        << c.held << ", jitter " << c.jitter_s << ", waits " << c.waits);
        restart();
        dev.clock_error = c.clock_error;
        dev.prefetch_buffers = c.held;
        dev.take_jitter_s = c.jitter_s;
        dev.waits_for_host = c.waits;
        s.latency_ms = c.latency_ms;
        ASSERT_TRUE(open());
        run(settle_s + 30);
        EXPECT_EQ(dev.dry_buffers, 0);
        EXPECT_EQ(out.drops, 0);
        EXPECT_EQ(out.underruns, 0);
        EXPECT_LE(dev.max_queued_bytes, limit());
        // The trim never passes its bound, and once settled it stays near the
        // clocks' difference (what the device plays more than the host's second):
        // each second's mean, and the level's, hold still.
        for (double tr : trims) ASSERT_LE(std::fabs(tr), audio_max_rate_change);
        const size_t second = frame_at(1.0);
        const double close_s = c.latency_ms > 100 || c.waits ? settle_s + 5 : settle_s;
        std::vector<double> level_means;
        for (size_t k = frame_at(settle_s); k + second <= trims.size(); k += second) {
            double trim = 0, level = 0;
            for (size_t j = k; j < k + second; j++) trim += trims[j], level += levels[j];
            EXPECT_NEAR(trim / double(second), c.clock_error, k < frame_at(close_s) ? 0.001 : 0.0005)
                << "second " << k / second;
            level_means.push_back(level / double(second));
        }
        const auto [lo, hi] = std::minmax_element(level_means.begin(), level_means.end());
        const double ms = dev.device_rate() * dev.frame_bytes() / 1000.0;
        const double buffer_ms = 1000.0 * dev.obtained.samples / dev.device_rate();
        EXPECT_LT((*hi - *lo) / ms, 2.0 + buffer_ms / 4);
        // Where it was primed: the target and the frame just queued, within half a
        // device buffer.
        EXPECT_NEAR(*lo / ms, c.latency_ms + 1000.0 / game.fps, buffer_ms / 2 + 2 + 1000.0 / game.fps);
        // Each second's pitch, heard at the device's own rate.
        const std::vector<double> hz = pitch_by_second(settle_s, settle_s + 29);
        ASSERT_GE(hz.size(), 28u);
        for (size_t k = 0; k < hz.size(); k++) EXPECT_NEAR(hz[k], game.hz, game.hz * 0.001) << "second " << k;
    }
}

// The host stalls for 90 ms mid-note (another program had the machine), the device
// playing on: at the default latency the queue runs dry and a gap is heard, at the
// longest the queue covers it. Either way the stall costs at most that gap: the
// pitch of every second that does not hold it stays within 0.1% of the note's,
// the queue stays within its bounds and nothing is dropped.
TEST_F(audio_clock, a_host_stall_costs_at_most_a_gap_never_the_pitch) {
    struct { double clock_error; int latency_ms; } cases[] = {
        {0.001, 64}, {-0.001, 64}, {0, 64}, {0.001, 250}, {-0.001, 250}, {0, 250},
    };
    const double stall_s = 0.09;
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "clock " << c.clock_error << ", latency " << c.latency_ms);
        restart();
        dev.clock_error = c.clock_error;
        s.latency_ms = c.latency_ms;
        ASSERT_TRUE(open());
        run(8);
        const size_t at = dev.played.size() / size_t(dev.channels);
        stall(stall_s);
        run(20);
        EXPECT_EQ(out.drops, 0);
        EXPECT_LE(dev.max_queued_bytes, limit());
        // The gap: what the queue could not cover of the stall, and only at the
        // default latency.
        const std::vector<quiet_run> gaps = quiet_runs();
        const double buffer_ms = 1000.0 * dev.obtained.samples / dev.device_rate();
        double quiet_ms = 0;
        for (const quiet_run& g : gaps) {
            EXPECT_GE(g.from, at);
            quiet_ms += 1000.0 * double(g.frames) / dev.device_rate();
        }
        if (c.latency_ms >= 1000 * stall_s + buffer_ms) {
            EXPECT_EQ(gaps.size(), 0u);
        }
        EXPECT_LE(quiet_ms, std::max(0.0, 1000 * stall_s - (c.latency_ms - buffer_ms)));
        const std::vector<double> hz = pitch_by_second(5, 27, 0, gaps);
        ASSERT_GE(hz.size(), 20u);
        for (size_t k = 0; k < hz.size(); k++) EXPECT_NEAR(hz[k], game.hz, game.hz * 0.001) << "window " << k;
    }
}

// The main loop is held now and then (a busy host) for longer than the queue
// covers, at several latencies and lengths: each time SDL's thread finds the
// queue short and makes up the rest of its buffer with silence, and every such
// break is counted once with the underruns, none more, so that the count is
// what a listener hears. A hold the queue covers but for a little (a gap under
// a millisecond) is a break too, and a look that finds the queue short but
// still holding sound sees it only by the take that was part of a buffer.
TEST_F(audio_clock, every_break_a_held_main_loop_leaves_is_counted_once) {
    const struct { int latency_ms; double hold_s; } cases[] = {
        {64, 0.12}, {64, 0.25}, {32, 0.07}, {32, 0.1}, {250, 0.35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "latency " << c.latency_ms << ", held " << c.hold_s * 1000 << " ms");
        restart();
        s.latency_ms = c.latency_ms;
        ASSERT_TRUE(open());
        run(3);
        ASSERT_GT(frame_count, 120u);
        const int breaks_before = dev.breaks, counted_before = out.underruns;
        for (int k = 0; k < 6; k++) {
            stall(c.hold_s + 0.003 * k);
            run(1.5);
        }
        EXPECT_GE(dev.breaks - breaks_before, 6) << "every hold left a gap";
        EXPECT_EQ(out.underruns - counted_before, dev.breaks - breaks_before);
    }
}

// SDL's audio thread is not run for a while now and then (a busy host): the
// backend plays on from what it holds. At the default latency, asked for its
// share it is 53.3 ms long, of which it covers half less half a buffer
// (21.3 ms): 16 ms. A thread 12 ms late loses nothing (the queue never runs
// dry, the pitch holds), one 60 ms late leaves it dry for 44 ms each time. At
// the longest it holds two buffers of 85.3 ms and covers 42.7 ms: a thread
// 30 ms late, later than a look can tell, loses nothing either, and nothing
// is counted. Where the backend holds what SDL asks of it itself, one buffer,
// it covers nothing: every late wake is a gap (the program counts those only
// once later than a buffer: it cannot tell that backend's cover). Every such
// gap is counted with the underruns (the program tells a take's lateness
// within the span of a game frame: a spell longer than that is surely seen).
TEST_F(audio_clock, a_device_thread_late_by_less_than_the_backend_s_cover_loses_no_sound) {
    const struct { int latency_ms; bool asked; double late_s; bool gaps; int late_every; double hold_s; } cases[] = {
        {64, true, 0.012, false, 37, 0.160 / 3},
        {64, true, 0.060, true, 37, 0.160 / 3},
        {64, false, 0.060, true, 37, 0},
        {250, true, 0.030, false, 10, 2 * 4096 / 48000.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "latency " << c.latency_ms << ", "
                                        << (c.asked ? "the backend holds its share, " : "the backend holds a buffer, ")
                                        << c.late_s * 1000 << " ms late");
        restart();
        s.latency_ms = c.latency_ms;
        dev.backend = true;
        dev.holds_asked = c.asked;
        dev.late_every = c.late_every;  // about every 0.8 s at the default latency
        dev.late_s = c.late_s;
        dev.clock_error = 0.0005;
        ASSERT_TRUE(open());
        // The gaps of the first 120 frames, which the program does not count.
        while (frame_count < 120) run(1.5 / game.fps);
        const int gaps_at_start = dev.gaps;
        run(18);
        ASSERT_GT(dev.takes, c.late_every * 10);
        if (c.asked) {
            EXPECT_NEAR(dev.asked_hold_s, c.hold_s, 1e-3);
        }
        if (c.gaps) {
            // (Each dry spell leaves the sound later, which the queue holds until
            // the trim takes it back or, past its limit, a drop.)
            EXPECT_GE(dev.gaps, dev.takes / c.late_every - 1);
            // Each counted once the game has run its first 120 frames (2 s): the
            // late wakes come every 0.8 s or so, so some fall in those frames, and
            // none near their end.
            const int counted_gaps = dev.gaps - gaps_at_start;
            EXPECT_GT(gaps_at_start, 0);
            EXPECT_GE(out.underruns, counted_gaps) << "every gap counted";
            // (The lag's cuts may each find the queue empty once more.)
            EXPECT_LE(out.underruns, counted_gaps + out.drops + 3) << "and little else";
            continue;
        }
        EXPECT_EQ(out.drops, 0);
        EXPECT_EQ(dev.gaps, 0);
        EXPECT_EQ(dev.dry_buffers, 0);
        EXPECT_EQ(out.underruns, 0);
        EXPECT_EQ(quiet_runs().size(), 0u);
        const std::vector<double> hz = pitch_by_second(3, 19);
        ASSERT_GE(hz.size(), 15u);
        for (size_t k = 0; k < hz.size(); k++) EXPECT_NEAR(hz[k], game.hz, game.hz * 0.001) << "second " << k;
    }
}

// A sound server that takes on a timer of its own (8 to 12.5 ms ticks): its takes
// come off the clock's line by up to a tick, in a pattern that beats against the
// buffers, which the spans of the first second's takes do not show, so a range of
// clocks drawn through them alone may be narrow and a percent off.
// From a second after the start, every 100 ms of what is heard stays within 0.3%
// of the note's, for devices fast, slow and exact, and every trim within 0.3% of
// the device's clock.
TEST_F(audio_clock, a_server_whose_takes_scatter_keeps_the_pitch_from_the_start) {
    for (const double clock_error : {0.0, 0.001, -0.001})
        for (const double tick_s : {0.008, 0.010, 0.0125})
            for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
                SCOPED_TRACE(testing::Message() << "clock " << clock_error << ", tick " << tick_s << ", seed " << seed);
                restart();
                rng = seed * 7919u;
                dev.jitter_rng = seed;
                dev.backend = true;
                dev.holds_asked = true;
                dev.clock_error = clock_error;
                dev.take_jitter_s = 0.001;
                dev.server_tick_s = tick_s;
                dev.server_tick_phase_s = 0.001 * seed;
                ASSERT_TRUE(open());
                run(6);
                ASSERT_EQ(out.drops, 0);
                for (size_t k = frame_at(1.0); k < trims.size(); k++)
                    ASSERT_NEAR(trims[k], clock_error, 0.003) << "frame " << k;
                const size_t first = first_loud(dev.left());
                const pitch_tenths p = pitch_by_tenth(first + size_t(dev.device_rate()), first);
                ASSERT_LE(p.worst_share, 0.003) << p.worst_at_s << " s after the first sound";
                EXPECT_GT(p.windows, 40);
            }
}

// The sound server freezes during play, the game running on, then thaws and
// takes at once what its backend holds: the queue is held to its limit
// meanwhile, which is one drop however long the freeze (from a fifth of a
// second to half a minute; a shorter one the queue's room covers, and
// nothing is dropped). From a quarter of a second (the program's stall) that
// drop stands for the break, and no underrun is counted; a shorter freeze
// the program cannot tell from a thread that came late, and its break is an
// underrun (besides its drop, where there is one). Once the device plays
// again the pitch is back within 0.1% within a second (every 100 ms of it),
// the sound whole from there on. Where the thaw falls against the game's
// frames decides which of them first sees the device take again and which
// first steers the level, so the thaw comes at several points of a frame. A
// server may also play, after the silence it renders for the time it was
// frozen, the buffer SDL's thread gave it last before it froze (as a
// PulseAudio null sink does): that piece, like everything the device plays
// around the freeze, ends in a fade. The only steps steeper than the note's
// are the server's own: where the sound stopped as it froze and, when it
// holds that buffer, where its silence meets it.
TEST_F(audio_clock, a_server_freeze_of_any_length_is_one_drop_and_the_pitch_comes_back) {
    struct freeze_case {
        double freeze_s;
        bool asked, holds_last;
        double phase_s;
        int drops, underruns;
    };
    std::vector<freeze_case> cases;
    for (const bool asked : {true, false})
        for (const bool holds_last : {false, true})
            for (const double phase_s : {0.0, 0.006, 0.012}) cases.push_back({5.0, asked, holds_last, phase_s, 1, 0});
    // One the queue's room up to its limit covers; ones just long enough to
    // fill it, shorter than the program's own stall time; and longer ones.
    cases.insert(cases.end(), {{0.08, true, true, 0.006, 0, 1},
                               {0.2, true, true, 0.006, 1, 1},
                               {0.2, false, false, 0.0, 1, 1},
                               {0.4, true, false, 0.012, 1, 0},
                               {1.5, false, true, 0.006, 1, 0},
                               {30.0, true, true, 0.0, 1, 0},
                               {30.0, false, false, 0.006, 1, 0}});
    for (const freeze_case& c : cases) {
        const bool asked = c.asked, holds_last = c.holds_last;
        SCOPED_TRACE(testing::Message() << c.freeze_s << " s, "
                                        << (asked ? "the backend holds its share" : "the backend holds a buffer")
                                        << (holds_last ? ", the server holds the last buffer" : "") << ", thaw "
                                        << c.phase_s * 1000 << " ms into a frame");
        restart();
        dev.backend = true;
        dev.holds_asked = asked;
        dev.freeze_holds_last_take = holds_last;
        dev.clock_error = 0.0008;
        ASSERT_TRUE(open());
        run(10);
        ASSERT_EQ(out.drops, 0);
        dev.freeze_from_s = dev.host_s;
        dev.freeze_to_s = dev.host_s + c.freeze_s + c.phase_s;
        run(c.freeze_s);
        // As it thaws the server takes at once more than the queue may hold
        // then: what runs short does so there, and never after.
        run(0.3);
        ASSERT_TRUE(dev.thawed);
        const int dry_at_thaw = dev.dry_buffers;
        EXPECT_LE(dry_at_thaw, 2);
        run(6);
        EXPECT_EQ(out.drops, c.drops);
        EXPECT_EQ(out.underruns, c.underruns);
        EXPECT_EQ(dev.dry_buffers, dry_at_thaw);
        EXPECT_LE(dev.max_queued_bytes, limit() + uint32_t(game.rate / game.fps + 2) * dev.frame_bytes() * 2);
        for (double tr : trims) ASSERT_LE(std::fabs(tr), audio_max_rate_change);
        // From a second after the thaw, every 100 ms.
        const double r = dev.device_rate();
        const size_t resumed = dev.thawed_at;
        const pitch_tenths p = pitch_by_tenth(resumed + size_t(r), resumed);
        EXPECT_LE(p.worst_share, 0.001) << p.worst_at_s << " s after the resume";
        EXPECT_GT(p.windows, 50);
        // Quiet only from where the sound stopped to a moment after the thaw:
        // the server's silence, the queue's target and what the backend took
        // at once as it thawed (and the game frame in which the output sees
        // the thaw).
        const std::vector<quiet_run> quiet = quiet_runs();
        ASSERT_FALSE(quiet.empty());
        double quiet_s = 0;
        for (const quiet_run& q : quiet) {
            EXPECT_GE(q.from, dev.froze_at);
            EXPECT_LE(q.from, resumed + size_t(0.3 * r));
            quiet_s += double(q.frames) / r;
        }
        const double backend_s = asked ? dev.asked_hold_s : double(dev.obtained.samples) / dev.freq;
        const double silence_s = holds_last ? dev.freeze_silence_s : 0.0;
        EXPECT_LE(quiet_s, silence_s + out.queue_ms / 1000 + backend_s + 1.0 / game.fps);
        // The sound comes back once: between the stop and the last silence,
        // nothing but what was playing as the server froze (the buffer it
        // held, and the fade after it).
        const std::vector<int16_t> l = dev.left();
        const size_t back = quiet.back().from + quiet.back().frames;
        size_t loud = 0;
        for (size_t i = dev.froze_at; i < back; i++) loud += std::abs(int(l[i])) >= 200;
        EXPECT_LE(loud, (holds_last ? dev.obtained.samples : 0) + ramp_frames())
            << "frames of sound before the sound came back";
        // No step but the server's own.
        const size_t from = dev.froze_at - size_t(r / 2);
        EXPECT_LE(largest_step_but(from, {dev.froze_at, dev.held_buffer_at}), steepest_step() * 1.05 + 2);
    }
}

// The takes a device makes as it resumes after it took nothing for longer
// than audio_device_stall_s (a server that thaws takes at once what it holds)
// say nothing of its clock: from the look that first sees them, for
// audio_resume_settle_s, the clock's fit is left as it was; then it takes
// the device's takes again.
TEST_F(audio_clock, the_takes_of_a_resume_after_a_stall_leave_the_clock_s_fit_alone_for_a_while) {
    struct fit_state {
        double cxx, cxt, ctt, weight, takes, last_s;
        int count, stretch;
        bool operator==(const fit_state&) const = default;
    };
    auto state_of = [](const audio_clock_fit& f) {
        return fit_state{f.cxx, f.cxt, f.ctt, f.weight, f.takes, f.last_s, f.count, f.stretch};
    };
    for (const double freeze_s : {0.3, 1.0, 5.0}) {
        SCOPED_TRACE(testing::Message() << "a freeze of " << freeze_s << " s");
        restart();
        dev.backend = true;
        dev.clock_error = 0.0008;
        ASSERT_TRUE(open());
        run(10);
        ASSERT_GT(out.control.clock.takes, 10.0) << "the fit follows the device";
        dev.freeze_from_s = dev.host_s + 0.1;
        dev.freeze_to_s = dev.freeze_from_s + freeze_s;
        // Frame by frame up to the look that sees the device take again.
        const double one_frame = 1.5 / game.fps;
        fit_state before = state_of(out.control.clock);
        double resumed_s = -1;
        for (int k = 0; k < int((freeze_s + 1) * game.fps) && resumed_s < 0; k++) {
            const uint64_t taken = out.taken;
            before = state_of(out.control.clock);
            run(one_frame);
            if (dev.thawed && out.taken > taken) resumed_s = dev.host_s;
        }
        ASSERT_GE(resumed_s, dev.freeze_to_s) << "the device took again";
        // Unchanged from before that look until the settle time is nearly over.
        int judged = 1;
        EXPECT_TRUE(state_of(out.control.clock) == before) << "at the look that saw the resume";
        while (dev.host_s + one_frame < resumed_s + audio_resume_settle_s - 0.005) {
            run(one_frame);
            ASSERT_TRUE(state_of(out.control.clock) == before)
                << dev.host_s - resumed_s << " s after the resume: the fit took a take of it";
            judged++;
        }
        EXPECT_GE(judged, int(audio_resume_settle_s * game.fps) - 2);
        run(1.0);
        EXPECT_GT(out.control.clock.last_s, resumed_s + audio_resume_settle_s) << "the fit follows the device again";
    }
}

// The program quits while the note plays: what the device was playing fades
// out before the device is closed (a close drops what the backend holds), so
// the sound ends without a step steeper than the note's own.
TEST_F(audio_clock, the_sound_fades_out_before_the_device_closes_at_quit) {
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "the backend holds its share" : "the backend holds a buffer");
        restart();
        dev.backend = true;
        dev.holds_asked = asked;
        ASSERT_TRUE(open());
        run(3);
        const size_t at_quit = dev.played.size() / size_t(dev.channels);
        ASSERT_TRUE(audio_close(out));
        EXPECT_EQ(out.device, 0u);
        const std::vector<int16_t> l = dev.left(at_quit);
        ASSERT_FALSE(l.empty()) << "the device played on for the fade";
        EXPECT_LE(largest_step(at_quit), steepest_step() * 1.05);
        EXPECT_EQ(l.back(), 0) << "it ended in silence";
    }
}

// The lowest latency (16 ms: 5.3 ms buffers, a queue shorter than a game
// frame's sound) on a busy host: the frames come up to 8 ms late and SDL's
// thread is late by 10 ms every fifth take, so the queue runs dry again and
// again. That is heard, and counted, but the trim keeps within 0.3% of the
// device's clock: it never sits at its limit for it.
TEST_F(audio_clock, the_lowest_latency_on_a_busy_host_keeps_the_trim_off_its_limit) {
    s.latency_ms = 16;
    jitter_s = 0.008;
    dev.backend = true;
    dev.holds_asked = true;
    dev.late_every = 5;
    dev.late_s = 0.010;
    dev.clock_error = 0.0005;
    ASSERT_TRUE(open());
    run(30);
    EXPECT_GT(out.underruns, 0);
    for (size_t k = frame_at(5); k < trims.size(); k++)
        ASSERT_NEAR(trims[k], dev.clock_error, 0.003) << "frame " << k;
}

// A start on a busy host: the device starts 0.09 s after its first sound was
// queued, so its first second leaves the queue a lag beyond the band the trim
// leaves alone. It is taken back by the trim, at most audio_catch_up_trim, with
// nothing cut: no drop, no gap, and the queue back near its target in under 40 s.
TEST_F(audio_clock, a_late_start_lag_is_taken_back_by_the_trim_not_cut) {
    dev.start_delay_s = 0.09;
    ASSERT_TRUE(open());
    run(40);
    EXPECT_EQ(out.drops, 0);
    EXPECT_EQ(dev.dry_buffers, 0);
    EXPECT_EQ(quiet_runs().size(), 0u);
    double most = 0;
    for (double tr : trims) most = std::max(most, std::fabs(tr));
    EXPECT_GT(most, 0.5 * audio_catch_up_trim) << "the lag was taken back";
    EXPECT_LE(most, audio_catch_up_trim + 0.001);
    EXPECT_FALSE(out.catching_up);
    const double ms = dev.freq * dev.frame_bytes() / 1000.0;
    double level = 0;
    const size_t last = frame_at(2.0);
    for (size_t k = levels.size() - last; k < levels.size(); k++) level += levels[k];
    const double buffer_ms = 1000.0 * dev.obtained.samples / dev.freq;
    EXPECT_LT(level / double(last) / ms, s.latency_ms + 1000.0 / game.fps + buffer_ms);
}

// The menu opens mid-note and closes a second later, as menu_open and menu_close
// do it (a flush and a pause, a resume), the main loop polling the output each
// pass meanwhile: the note fades out before the device is paused, nothing of it
// is left to play when the menu closes, and the new sound fades in. No step is
// steeper than the note's own.
TEST_F(audio_clock, the_menu_fades_the_sound_out_and_in) {
    for (const int latency_ms : {64, 250}) {
        SCOPED_TRACE(latency_ms);
        restart();
        dev.backend = true;
        dev.holds_asked = true;
        s.latency_ms = latency_ms;
        ASSERT_TRUE(open());
        run(3);
        audio_flush(out);
        audio_pause(out);
        const size_t at_open = dev.played.size() / size_t(dev.channels);
        for (int pass = 1; pass <= 120; pass++) {
            dev.advance_to(dev.host_s + 0.008);
            audio_poll(out, s);
        }
        lost_s += 120 * 0.008;  // the game's time stood still meanwhile
        EXPECT_TRUE(dev.paused) << "paused under the menu";
        const size_t at_close = dev.played.size() / size_t(dev.channels);
        audio_resume(out);
        run(3);
        EXPECT_LE(largest_step(), int(steepest_step() * 1.05) + 2);
        const std::vector<int16_t> l = dev.left();
        // The fade (and what was queued and taken before it), then silence up to
        // the close and past it, up to the target primed again.
        const size_t fade_end = at_open + size_t(dev.obtained.samples) + size_t(audio_ramp_ms * dev.freq / 1000);
        ASSERT_LT(fade_end, at_close);
        for (size_t i = fade_end; i < at_close; i++) ASSERT_LT(std::abs(int(l[i])), 2) << i - at_open;
        const size_t first = first_loud(l, at_close);
        ASSERT_LT(first, l.size());
        const double primed_s = out.queue_ms / 1000;
        EXPECT_NEAR(double(first - at_close) / dev.freq, primed_s, double(dev.obtained.samples) / dev.freq + 0.02);
        EXPECT_EQ(out.drops, 0);
    }
}

// The menu is open for a second (the device paused meanwhile, as the menu
// pauses it), then closes, and soon after the device's thread is not run for a
// while, behind a backend that holds a buffer: a gap (60 ms at the default
// latency, 120 ms at the longest, whose buffers are 85 ms: the program counts a
// late wake only once it is later than a buffer, as it cannot tell that
// backend's cover). A device that took nothing while it was paused has not
// stalled, so its takes after the resume tell its clock as before, and that
// gap is counted with the underruns, early after the resume and later. The
// resumed device has the target's worth of silence queued, as at an open: its
// first takes are not short and nothing else is counted.
TEST_F(audio_clock, a_resume_after_the_menu_is_no_stall_and_a_gap_after_it_is_counted) {
    const struct { int latency_ms; double late_after_s, late_s; } cases[] = {
        {64, 0.15, 0.06}, {64, 0.4, 0.06}, {250, 0.15, 0.12}, {250, 0.4, 0.12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "latency " << c.latency_ms << ", " << c.late_s * 1000 << " ms late "
                                        << c.late_after_s << " s after the resume");
        restart();
        dev.backend = true;
        dev.holds_asked = false;
        s.latency_ms = c.latency_ms;
        ASSERT_TRUE(open());
        run(3);
        audio_flush(out);
        audio_pause(out);
        for (int pass = 1; pass <= 120; pass++) {
            dev.advance_to(dev.host_s + 0.008);
            audio_poll(out, s);
        }
        lost_s += 120 * 0.008;  // the game's time stood still meanwhile
        ASSERT_TRUE(dev.paused);
        const int gaps_before = dev.gaps, counted_before = out.underruns;
        audio_resume(out);
        dev.late_once_at_s = dev.host_s + c.late_after_s;
        dev.late_s = c.late_s;
        run(3);
        EXPECT_EQ(dev.gaps - gaps_before, 1);
        EXPECT_EQ(dev.breaks, 0);
        EXPECT_EQ(out.underruns - counted_before, dev.gaps - gaps_before);
        EXPECT_EQ(out.drops, 0);
    }
}

// The menu opened and closed again at once, again and again (its pause as
// short as 5 to 10 ms once the device has played the fade: at the shorter
// latencies, whose buffers are short, the whole pause is over well within a
// game frame or two): the device's count stood still while it was paused, so
// its first take after each resume begins a new stretch of the clock's line.
// The device's clock, as the output knows it, stays where it was before the
// first pause, and the trim with it: the pitch does not move for a pause.
TEST_F(audio_clock, short_pauses_leave_the_device_clock_where_it_was) {
    const struct { int latency_ms; double clock_error, pause_ms; } cases[] = {
        {32, 0.001, 5}, {32, 0.001, 7.5}, {32, -0.001, 10}, {24, 0.001, 5},
        {24, -0.001, 10}, {24, 0, 7.5},   {64, 0.001, 5},   {64, -0.001, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "latency " << c.latency_ms << ", clock " << c.clock_error << ", paused "
                                        << c.pause_ms << " ms");
        restart();
        s.latency_ms = c.latency_ms;
        dev.clock_error = c.clock_error;
        ASSERT_TRUE(open());
        run(8);
        const double before = out.control.device_clock;
        ASSERT_NEAR(before, c.clock_error, 0.0005) << "the clock known before the pauses";
        for (int k = 0; k < 12; k++) {
            const double from = dev.host_s;
            audio_flush(out);
            audio_pause(out);
            // The main loop's passes, a millisecond apart, until the device has
            // played the fade and is paused (within audio_pause_fade_s).
            for (int pass = 0; pass < 1000 && !dev.paused; pass++) {
                dev.advance_to(dev.host_s + 0.001);
                audio_poll(out, s);
            }
            ASSERT_TRUE(dev.paused) << "pause " << k;
            const double paused_at = dev.host_s;
            while (dev.host_s < paused_at + c.pause_ms / 1000) {
                dev.advance_to(dev.host_s + 0.001);
                audio_poll(out, s);
            }
            audio_resume(out);
            lost_s += dev.host_s - from;  // the game's time stood still under the menu
            run(1.0);
            EXPECT_NEAR(out.control.device_clock, before, 0.0003) << "after pause " << k;
        }
        EXPECT_NEAR(out.control.device_clock, c.clock_error, 0.0005);
        EXPECT_NEAR(trims.back(), c.clock_error, 0.001);
        EXPECT_EQ(out.drops, 0);
    }
}

// The menu opened and closed before the device has played the fade (the pause
// still pending): the device never stopped, so the resume is no restart. Its
// queue gets no silence beyond what the flush left, the rate control's
// stretch goes on unbroken, and the device's clock stays where it was.
TEST_F(audio_clock, a_resume_while_the_pause_is_pending_is_no_restart) {
    for (const double after_ms : {0.0, 4.0, 9.0}) {
        SCOPED_TRACE(testing::Message() << "resumed " << after_ms << " ms after the device's first take since");
        restart();
        dev.clock_error = 0.001;
        ASSERT_TRUE(open());
        run(6);
        const double clock_before = out.control.device_clock;
        for (int k = 0; k < 8; k++) {
            const double from = dev.host_s;
            audio_flush(out);
            audio_pause(out);
            // The main loop's passes, a millisecond apart, until the device has
            // taken a buffer of the fade (a take a buffer's time), and a moment
            // more: it takes the fade and a buffer more before it is paused.
            const int takes = dev.takes;
            for (int pass = 0; pass < 1000 && dev.takes == takes; pass++) {
                dev.advance_to(dev.host_s + 0.001);
                audio_poll(out, s);
            }
            ASSERT_GT(dev.takes, takes);
            const double took_at = dev.host_s;
            while (dev.host_s < took_at + after_ms / 1000) {
                dev.advance_to(dev.host_s + 0.001);
                audio_poll(out, s);
            }
            ASSERT_TRUE(out.pause_pending) << "the device has not played the fade yet";
            ASSERT_FALSE(dev.paused);
            const uint32_t queued = dev.queued_bytes();
            ASSERT_LT(queued, target()) << "the device has taken some of what the flush left";
            const bool broken = out.control.broken;
            audio_resume(out);
            EXPECT_EQ(dev.queued_bytes(), queued) << "no silence queued at a resume that is no restart";
            EXPECT_EQ(out.control.broken, broken) << "the clock's stretch goes on";
            EXPECT_EQ(dev.pauses, 0);
            lost_s += dev.host_s - from;
            run(1.0);
        }
        EXPECT_NEAR(out.control.device_clock, clock_before, 0.0003);
        EXPECT_EQ(out.drops, 0);
    }
}

// A device that plays a while after it is opened: a sound server that takes four
// buffers at once when it starts, late; one that takes a buffer at once (SDL's
// thread fills the server's buffer) and plays it only a moment later; and one that
// then plays nothing for a second and a half (an idle server's next turn). The
// game plays a first note of 262 ms and a second one on. The first note is heard
// whole and the second follows it unbroken for the device's first second of
// play; a late start's lag is cut once after that second, and once the pacing has
// settled (as long as against a drifting device) the queue keeps to its target and
// the pitch holds.
TEST_F(audio_clock, a_late_start_keeps_the_first_note_whole) {
    struct { int latency_ms, start_buffers, prefetch; double delay_s; int drops; double settle_s; } cases[] = {
        {64, 4, 0, 0.08, 0, 3}, {64, 1, 1, 0.02, 0, 3},    {250, 1, 1, 0.1, 0, 5},
        {64, 1, 1, 1.5, 1, 3},  {250, 1, 1, 1.5, 1, 5},
    };
    const double note1_hz = 290.6, note1_s = 0.262;
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "latency " << c.latency_ms << ", prefetch " << c.prefetch << ", delay "
                                        << c.delay_s);
        restart();
        s.latency_ms = c.latency_ms;
        dev.start_buffers = c.start_buffers;
        dev.prefetch_buffers = c.prefetch;
        dev.start_delay_s = c.delay_s;
        ASSERT_TRUE(open());
        game.hz = note1_hz;
        run(note1_s);
        game.hz = 435.95;
        run(c.delay_s + c.settle_s + 5);
        EXPECT_EQ(out.drops, c.drops);
        EXPECT_EQ(dev.dry_buffers, 0);
        // The first note: from its first loud sample to the first of three shorter periods.
        const std::vector<int16_t> l = dev.left();
        const double r = dev.device_rate();
        const size_t first = first_loud(l);
        const std::vector<double> x = sound_analysis::rising_crossings(l, first);
        const double short_period = 0.5 * (r / note1_hz + r / game.hz);
        size_t k = 1;
        while (k + 3 < x.size() && !(x[k + 1] - x[k] < short_period && x[k + 2] - x[k + 1] < short_period &&
                                     x[k + 3] - x[k + 2] < short_period))
            k++;
        ASSERT_LT(k + 3, x.size());
        EXPECT_NEAR((x[k] - double(first)) / r, double(frame_at(note1_s)) / game.fps, 0.004);
        // The second, unbroken to the end of the device's first second of play: as
        // many periods as the time holds, and no quiet stretch.
        const size_t second_end = size_t(r * 1.0);
        ASSERT_GT(second_end, size_t(x[k]) + size_t(r / 10));
        EXPECT_NEAR(measure_pitch(l, r, size_t(x[k]), second_end).hz, game.hz, game.hz * 0.002);
        int quiet = 0;
        for (size_t w = first; w + 96 <= second_end; w += 96) quiet += sound_analysis::peak(l, w, w + 96) < 1000;
        EXPECT_EQ(quiet, 0);
        // Settled: the queue within its limit (the lag is gone), the pitch within
        // 0.1% each second.
        const size_t from = frame_at(c.delay_s + 2);
        ASSERT_LT(from, levels.size());
        EXPECT_LE(*std::max_element(levels.begin() + long(from), levels.end()), limit());
        for (double hz : pitch_by_second(c.settle_s, c.settle_s + 5)) EXPECT_NEAR(hz, game.hz, game.hz * 0.001);
    }
}

// The active voices change mid-note, 31 to 15 to 1: the board's rate goes from
// 29,761 Hz to 59,523 Hz to 476,190 Hz. The note keeps its pitch and every sample
// the game made reaches the device, converted.
TEST_F(audio_clock, a_change_of_the_game_rate_keeps_the_pitch_and_loses_no_sound) {
    ASSERT_TRUE(open());
    const double rates[] = {29761, 59523, 476190};
    double seconds_made = 0;
    for (double r : rates) {
        game.rate = r;
        const uint64_t before = out.history_frames;
        run(4);
        seconds_made += 4;
        // What went to the device for these frames is their length at the device's rate.
        const double expected = 4.0 * double(dev.freq) * (1.0 + trims.back());
        EXPECT_NEAR(double(out.history_frames - before), expected, 0.01 * expected) << r;
    }
    EXPECT_EQ(dev.dry_buffers, 0);
    EXPECT_EQ(out.drops, 0);
    for (double hz : pitch_by_second(0.5, seconds_made - 0.5)) EXPECT_NEAR(hz, game.hz, game.hz * 0.001);
    // Around each change too: the two seconds around it, heard as one.
    const std::vector<int16_t> l = dev.left();
    for (double at : {4.0, 8.0}) {
        const double r = dev.device_rate();
        const auto p = measure_pitch(l, r, size_t((at - 1) * r), size_t((at + 1) * r));
        EXPECT_NEAR(p.hz, game.hz, game.hz * 0.001) << at;
    }
}

// A flush in the middle of a note (a state load, a rewind step, a reset): the sound
// the device was about to play fades out and the next sound fades in, so no step
// between two samples is larger than the sine's own steepest one.
TEST_F(audio_clock, a_flush_fades_out_and_in_without_a_step) {
    ASSERT_TRUE(open());
    run(1.0);
    for (int k = 0; k < 3; k++) {
        audio_flush(out);
        game.phase += 0.37;  // the new sound does not go on where the old one stopped
        run(0.5);
    }
    const int worst = largest_step();
    EXPECT_LE(worst, steepest_step() * 1.05 + 2);
    EXPECT_GT(worst, steepest_step() * 0.9);  // the sine was there
    EXPECT_EQ(out.drops, 0);
    EXPECT_EQ(dev.dry_buffers, 0);  // the queue was primed again after each flush
}

// The device goes away mid-game (its server is killed): the output notices through
// the device's status, says so, and while the game runs tries again every couple of
// seconds; once the device is back the sound plays again. SDL's removal event
// reaches the same end.
TEST_F(audio_clock, a_lost_device_is_reopened_when_it_returns) {
    notice_recorder seen;
    const fe_notify notify = seen.sink();
    const std::vector<std::string>& toasts = seen.toasts;
    ASSERT_TRUE(audio_open(out, s, 29761.0, &notify));
    run(2);
    dev.present = false;
    run(5);
    EXPECT_EQ(out.device, 0u);
    EXPECT_TRUE(out.lost);
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.front(), "Audio device lost: System default");
    // Tried every two seconds or so while it was away, and quietly.
    const size_t tries = dev.opened.size() - 1;
    EXPECT_GE(tries, 2u);
    EXPECT_LE(tries, 3u);
    EXPECT_EQ(toasts.size(), 1u);
    dev.present = true;
    const size_t played_before = dev.played.size();
    run(4);
    EXPECT_NE(out.device, 0u);
    EXPECT_FALSE(out.lost);
    EXPECT_EQ(toasts.back(), "Audio restored: System default");
    const std::vector<int16_t> l = dev.left(played_before / 2);
    EXPECT_NEAR(measure_pitch(l, dev.device_rate(), l.size() / 2, l.size()).hz, game.hz, game.hz * 0.005);

    // The removal event for another device changes nothing; for this one it is a loss.
    audio_device_removed(out, out.device + 1);
    EXPECT_NE(out.device, 0u);
    audio_device_removed(out, out.device);
    EXPECT_EQ(out.device, 0u);
    run(3);
    EXPECT_NE(out.device, 0u);
}

// The sound server is killed and started again: the new one takes the reopened
// device's first buffer at once and plays nothing for a second and a half. Once
// it plays, the sound comes back as it should: primed, faded in without a step,
// nothing dropped, the queue within its bounds and the pitch steady.
TEST_F(audio_clock, a_reopened_device_that_starts_late_resumes_cleanly) {
    ASSERT_TRUE(open());
    run(2);
    dev.present = false;
    run(3);
    ASSERT_EQ(out.device, 0u);
    dev.present = true;
    dev.prefetch_buffers = 1;
    dev.start_delay_s = 1.5;
    dev.max_queued_bytes = 0;
    const size_t origin = dev.played.size() / 2, opens = size_t(dev.opens);
    run(12);
    ASSERT_EQ(size_t(dev.opens), opens + 1);
    EXPECT_EQ(out.drops, 0);
    EXPECT_EQ(dev.dry_buffers, 0);
    EXPECT_LE(dev.max_queued_bytes, limit());
    const std::vector<int16_t> l = dev.left(origin);
    size_t first = 0;
    while (first < l.size() && l[first] == 0) first++;
    // Primed: the target's worth of silence and the prefetched buffer came first.
    EXPECT_GE(double(first), double(target() / dev.frame_bytes()) - 1);
    EXPECT_LE(largest_step(origin), steepest_step() * 1.05 + 2);
    const std::vector<double> hz = pitch_by_second(3, 9, origin);
    ASSERT_GE(hz.size(), 5u);
    for (double f : hz) EXPECT_NEAR(f, game.hz, game.hz * 0.001);
}

// A device that stalls (a suspended server): the queue is held under its limit,
// once it is over it, by silence in place of what it held (one drop however long
// the stall), and the game's sound waits for the device to take again, so what
// it takes first when it goes on is the fade of what it was to play next (a
// few milliseconds, so it goes on from where it stopped without a step) and
// silence, never more of the sound from before the stall; then the newest
// sound plays. Nothing is dropped before the device has played for a second.
TEST_F(audio_clock, a_stalled_device_has_its_old_sound_dropped) {
    dev.start_delay_s = 0.6;  // a slow start: the queue goes past its limit
    ASSERT_TRUE(open());
    run(0.9);
    EXPECT_GT(dev.max_queued_bytes, limit());
    EXPECT_EQ(out.drops, 0);
    run(2);
    const int drops = out.drops;
    EXPECT_GE(drops, 1);  // the late start's lag, once its first second of play was over
    sim_audio_calls::pause(dev.id, 1);  // the device stops taking sound; the output is not told
    dev.max_queued_bytes = 0;
    run(0.5);
    EXPECT_EQ(out.drops, drops + 1);
    run(1.0);
    EXPECT_EQ(out.drops, drops + 1) << "one drop however long the stall";
    const uint32_t one_frame = uint32_t(game.rate / game.fps + 1) * dev.frame_bytes() * 2;
    EXPECT_LE(dev.max_queued_bytes, limit() + one_frame);
    const size_t ramp = ramp_frames();
    for (size_t i = 0; i < dev.queue.size(); i++) {
        const size_t k = i / size_t(dev.channels);
        const double fade = k < ramp ? 1.0 - double(k) / double(ramp + 1) : 0.0;
        ASSERT_LE(std::abs(int(dev.queue[i])), game.amplitude * fade + 1) << "a fade, then silence, at " << k;
    }
    EXPECT_GE(dev.queued_bytes() + dev.frame_bytes(), target());
    // The device goes on: the fade and the silence first, then the newest
    // sound, whole, and no step on the way.
    const size_t from = dev.played.size() / 2;
    sim_audio_calls::pause(dev.id, 0);  // (it starts again start_delay_s later)
    run(2.0);
    EXPECT_LE(largest_step(from - size_t(dev.freq / 10)), steepest_step() * 1.05 + 2);
    const std::vector<int16_t> l = dev.left(from);
    const size_t back = first_loud(l, ramp);
    ASSERT_LT(back + size_t(dev.freq / 2), l.size());
    size_t quiet = 0;
    for (size_t i = back; i < l.size(); i++) {
        quiet = std::abs(int(l[i])) < 200 ? quiet + 1 : 0;
        ASSERT_LT(quiet, size_t(dev.freq / 1000))
            << "a silence " << double(i - back) / dev.freq * 1000 << " ms after the sound came back";
    }
    EXPECT_NEAR(measure_pitch(l, dev.freq, back + size_t(dev.freq / 10), l.size()).hz, game.hz, game.hz * 0.01);
}

// A device that takes its first buffer and never plays: nothing is dropped while
// it could still be starting, and after the longest start's wait the queue is held
// under its limit, so it cannot grow without end.
TEST_F(audio_clock, a_device_that_never_plays_keeps_its_queue_bounded) {
    dev.prefetch_buffers = 1;
    dev.start_delay_s = 1e9;
    ASSERT_TRUE(open());
    run(audio_start_wait_s - 0.1);
    EXPECT_EQ(out.drops, 0);
    EXPECT_GT(dev.max_queued_bytes, 10 * limit());
    run(3);
    EXPECT_GE(out.drops, 1);
    const uint32_t one_frame = uint32_t(dev.freq / game.fps + 1) * dev.frame_bytes();
    EXPECT_LE(dev.queued_bytes(), limit() + one_frame);
}

}  // namespace

#include "frontend/media/audio_clock_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A sound server's takes as the main loop sees them: the device plays `rate`
// frames a second and its server's thread takes a buffer of `buffer` frames as
// each falls due, but only on its own timer (every `tick_s`), woken late by up
// to `late_s` more; the loop looks at the count once a game frame (1/60 s, a
// millisecond or two late at times) and hands the fit what it saw, the span
// being the time since its last look, at most a buffer's time.
struct scattered_takes {
    double rate, buffer, tick_s, late_s;
    uint32_t rng;
    double uniform() {
        rng = rng * 1664525u + 1013904223u;
        return double(rng >> 8) / double(1u << 24);
    }
    double take_time(long k) { return std::ceil((0.05 + double(k) * buffer / rate + late_s * uniform()) / tick_s) * tick_s; }

    // Runs for `seconds`, calling seen(host_s, fit) after each look, up to the
    // first failed assertion.
    template <class Seen>
    void run(audio_clock_fit& f, double nominal, double seconds, Seen seen) {
        long taken = 0;
        double next_take = take_time(0), last_look = 0;
        for (int look = 1; look <= int(seconds * 60); look++) {
            const double t = look / 60.0 + 0.002 * uniform();
            const long before = taken;
            while (next_take <= t) next_take = take_time(++taken);
            if (taken != before)
                audio_clock_fit_add(f, double(taken) * buffer, std::max(last_look, t - buffer / nominal), t, false, nominal);
            last_look = t;
            seen(t, f);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
};

// Takes that scatter about the device's line by more than the looks' spans
// allow (a server's timer against the lowest latency's buffers): the clock the
// fit tells has the device's sign from two seconds on and, from five, is
// within a third of it, for devices fast and slow by a little and by more.
TEST(audio_clock_fit, the_clock_from_a_server_s_scattered_takes_has_the_device_s_sign) {
    const double nominal = 48000;
    for (const double clock : {0.002, -0.002, 0.0008, -0.0008})
        for (const double late_s : {0.001, 0.003})
            for (const uint32_t seed : {1u, 2u, 3u}) {
                SCOPED_TRACE(testing::Message() << "clock " << clock << ", late " << late_s << ", seed " << seed);
                audio_clock_fit f;
                scattered_takes takes{nominal * (1 + clock), 256, 0.010, late_s, seed * 2654435761u};
                int judged = 0;
                takes.run(f, nominal, 20, [&](double t, const audio_clock_fit& fit) {
                    if (t < 2.0) return;
                    // The takes are the irregular kind this is about.
                    ASSERT_GT(audio_clock_fit_scatter(fit), 2.0) << t << " s";
                    const double told = audio_clock_fit_clock(fit, nominal);
                    ASSERT_GT(told * clock, 0.0) << t << " s: " << told;
                    if (t >= 5.0) {
                        ASSERT_NEAR(told, clock, std::fabs(clock) / 3) << t << " s";
                    }
                    judged++;
                });
                ASSERT_GT(judged, 60 * 17);
            }
}

// Takes exactly on a line (each known to the instant, at times a double holds
// exactly): the fit's first take is its mean, and from the second on its
// period and the count it gives at any time are the line's, to the last bit
// (the fit a new device's rate control starts from holds nothing of its own).
TEST(audio_clock_fit, takes_on_a_line_give_its_period_and_count_exactly) {
    struct row {
        double rate, first_s;
    } rows[] = {{48000, 0.5}, {48000, 0.0625}, {24000, 0.25}, {192000, 0.125}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.rate << " frames a second from " << r.first_s << " s");
        audio_clock_fit f;
        for (int k = 1; k <= 8; k++) {
            // 3000 frames at 48 kHz are 1/16 s.
            const double x = 3000.0 * (r.rate / 48000) * k, t = r.first_s + k / 16.0;
            audio_clock_fit_add(f, x, t, t, false, r.rate);
            if (k == 1) {
                EXPECT_DOUBLE_EQ(f.mean_x, x);
                EXPECT_DOUBLE_EQ(f.mean_t, t);
                EXPECT_EQ(audio_clock_fit_period(f), 0.0) << "one take tells no period";
                continue;
            }
            EXPECT_DOUBLE_EQ(audio_clock_fit_period(f), 1.0 / r.rate) << k << " takes";
            EXPECT_DOUBLE_EQ(audio_clock_fit_count_at(f, r.first_s + 1.0), r.rate * 1.0) << k << " takes";
        }
    }
}

}  // namespace

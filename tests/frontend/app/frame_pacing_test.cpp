// The pacing rule on the stand-in game with the elapsed time given, never
// measured: frames come from a millisecond accumulator capped at four frame
// periods, at most four a pass.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frontend/app/frame_pacing.h"
#include "tests/frontend/support/stand_in_session.h"

namespace {

TEST(frame_pacing, frames_follow_the_time_given_up_to_four_periods_and_four_frames_a_pass) {
    struct pass {
        double elapsed_periods;  // the time since the pass before, in frame periods
        int frames;              // frames the pass runs
        double left_periods;     // what the accumulator keeps
    };
    struct row {
        const char* what;
        std::vector<pass> passes;
    };
    const row rows[] = {
        {"less than a period runs nothing and keeps the time", {{0.5, 0, 0.5}, {0.25, 0, 0.75}, {0.5, 1, 0.25}}},
        {"one period runs one frame", {{1, 1, 0}, {1, 1, 0}}},
        {"three and a half periods run three frames", {{3.5, 3, 0.5}, {0.75, 1, 0.25}}},
        {"exactly four periods run four frames", {{4, 4, 0}, {0, 0, 0}}},
        {"a stall of ten periods runs four frames and drops the rest", {{10, 4, 0}, {0, 0, 0}, {1, 1, 0}}},
        {"four and a half periods are capped at four", {{4.5, 4, 0}, {0.75, 0, 0.75}}},
        {"a time that is no number counts as none",
         {{std::numeric_limits<double>::quiet_NaN(), 0, 0}, {-3, 0, 0}, {1, 1, 0}}},
    };
    for (const row& r : rows) {
        stand_in_session s;
        ASSERT_TRUE(s.loaded);
        frontend_app& app = *s.app;
        const double period = app.frame_period_ms;
        ASSERT_NEAR(period, 1000.0 / 58.97, 1e-9);
        int step = 0;
        for (const pass& p : r.passes) {
            const uint64_t before = app.frame_count;
            EXPECT_EQ(app_run_frames(app, p.elapsed_periods * period), p.frames) << r.what << ", pass " << step;
            EXPECT_EQ(app.frame_count - before, uint64_t(p.frames)) << r.what << ", pass " << step;
            EXPECT_NEAR(app.pacing_accumulator, p.left_periods * period, 1e-6) << r.what << ", pass " << step;
            step++;
        }
    }
}

TEST(frame_pacing, the_frame_limit_stops_the_frames_of_a_pass) {
    stand_in_session s;
    ASSERT_TRUE(s.loaded);
    frontend_app& app = *s.app;
    app.frames_limit = 6;
    EXPECT_EQ(app_run_frames(app, 4 * app.frame_period_ms), 4);
    EXPECT_EQ(app_run_frames(app, 4 * app.frame_period_ms), 2);
    EXPECT_EQ(app.frame_count, 6u);
    EXPECT_TRUE(app_frames_limit_reached(app));
}

}  // namespace

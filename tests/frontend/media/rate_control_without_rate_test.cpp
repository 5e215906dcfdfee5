// The sound's rate control with no known device rate: the level is never taken as
// caught up, however low, where with a rate it is once it is down to the target.
#include <gtest/gtest.h>

#include "frontend/media/audio_rate_control.h"

namespace {

TEST(RateControlWithoutRate, NoDeviceRateIsNeverCaughtUp) {
    audio_rate_control c;
    c.have_level = true;
    c.level_s = 0.0;
    audio_rate_view v{};
    v.target_frames = 2048;
    v.device_rate = 48000;
    EXPECT_TRUE(audio_rate_control_caught_up(c, v)) << "an empty queue is caught up at a known rate";
    for (double target : {2048.0, 0.0}) {
        v.target_frames = target;
        v.device_rate = 0;
        EXPECT_FALSE(audio_rate_control_caught_up(c, v)) << "target " << target;
    }
}

}  // namespace

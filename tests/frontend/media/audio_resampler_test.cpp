#include "frontend/media/audio_resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Stereo frames of a slow rise, the same on both sides: the sample at input
// frame i is rise * i.
std::vector<float> rising(size_t from, size_t frames, double rise) {
    std::vector<float> v(2 * frames);
    for (size_t i = 0; i < frames; i++) v[2 * i] = v[2 * i + 1] = float(rise * double(from + i));
    return v;
}

// A long call whose ratio glides down far from the last one's (a caller's
// wide glide) makes more output than the room a pass is given for the new
// ratio, more than the converter can hold back of its input: the conversion
// takes a second pass (and more) for the rest of the input. (The output's
// own calls, of 4,096 frames at most gliding by 1% at most, never need one.)
// However many passes, what comes out is the input converted whole and in its
// order: a rise stays a rise, on both sides, every step as small as the rise
// makes it, and (once what the converter holds is let out) it ends where the
// input ends.
TEST(audio_resampler, a_call_that_takes_more_than_one_pass_converts_its_input_in_order) {
    struct row {
        double first_ratio, ratio, glide;
        size_t frames;
    } rows[] = {{2.0, 1.0, 0.6, 400000}, {4.0, 2.0, 0.6, 200000}, {1.1, 1.0, 0.1, 1000000}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.first_ratio << " then " << r.ratio << ", " << r.frames << " frames");
        audio_resampler conv;
        ASSERT_TRUE(audio_resampler_open(conv, nullptr));
        const size_t lead = 1000, total = lead + r.frames;
        const double rise = 0.8 / double(total);
        std::vector<float> out;
        ASSERT_TRUE(audio_resample(conv, rising(0, lead, rise).data(), lead, r.first_ratio, r.glide, out));
        const size_t from = out.size() / 2;
        ASSERT_GT(from, 0u);
        ASSERT_TRUE(audio_resample(conv, rising(lead, r.frames, rise).data(), r.frames, r.ratio, r.glide, out));
        const size_t made = out.size() / 2 - from;
        EXPECT_GE(double(made), double(r.frames) * r.ratio);
        EXPECT_LE(double(made), double(r.frames) * r.first_ratio);
        // Each output frame moves on by the rise over the ratio (the last one's
        // at the call's start).
        const double step = rise / r.ratio;
        for (size_t i = from; i < out.size() / 2; i++) {
            ASSERT_EQ(out[2 * i], out[2 * i + 1]) << "frame " << i - from << ": the sides apart";
            const double d = double(out[2 * i]) - double(out[2 * (i - 1)]);
            ASSERT_GT(d, -step) << "frame " << i - from << " of " << made << ": the rise went back";
            ASSERT_LT(d, 1.5 * step) << "frame " << i - from << " of " << made << ": the rise jumped";
        }
        // What the converter holds back comes out at the next jump of the
        // ratio, at the old one: the rise then reaches the input's last frame.
        const size_t second_end = out.size() / 2;
        const float one[2] = {float(rise * double(total)), float(rise * double(total))};
        ASSERT_TRUE(audio_resample(conv, one, 1, 4 * r.ratio, r.glide, out));
        ASSERT_GT(out.size() / 2, second_end);
        float peak = 0;
        for (size_t i = from; i < out.size() / 2; i++) peak = std::max(peak, out[2 * i]);
        // (It rings past that value as the flush's silence follows.)
        EXPECT_GE(peak, rise * double(total - 1) - 0.001) << "the rise stops short of its end";
    }
}

}  // namespace

// The window's size for a size multiple: any multiple, no overflow, and the
// desktop-fit rule found without stepping through every multiple.
#include <gtest/gtest.h>

#include <cstdint>

#include "frontend/media/window_size.h"

TEST(window_size, a_multiple_gives_the_picture_height_times_it_at_the_aspect) {
    struct row {
        int64_t scale;
        int rotation;
        int w, h;
    } rows[] = {
        {1, 0, 299, 224},      {3, 0, 896, 672},    {12, 0, 3584, 2688}, {3, 1, 672, 896},
        {3, 2, 896, 672},      {3, 3, 672, 896},    // a half turn keeps the sides, either quarter turn swaps them
        {0, 0, 299, 224},      {-5, 0, 299, 224},   // below 1 counts as 1
        {INT32_MAX, 0, window_size_max, window_size_max},  // held, never wrapped
        {INT64_MAX, 3, window_size_max, window_size_max},
    };
    for (const row& r : rows) {
        int w = 0, h = 0;
        window_size_for_scale(r.scale, 224, 4.0 / 3.0, r.rotation, &w, &h);
        EXPECT_EQ(w, r.w) << r.scale << " turned " << r.rotation;
        EXPECT_EQ(h, r.h) << r.scale << " turned " << r.rotation;
    }
}

TEST(window_size, the_desktop_lowers_a_multiple_until_the_window_fits) {
    struct row {
        int32_t scale;
        int rotation, desk_w, desk_h;
        int32_t want;
    } rows[] = {
        {3, 0, 1024, 768, 3},           // 896 x 672 fits below 985 x 689
        {4, 0, 1024, 768, 3},
        {12, 0, 3840, 2160, 9},         // above the menu's 8 when the desktop has room
        {10, 0, 3840, 2900, 10},
        {INT32_MAX, 0, 1920, 1080, 4},  // found at once
        {INT32_MAX, 1, 1920, 1080, 3},  // turned: 672 wide, 896 tall
        {INT32_MAX, 3, 1920, 1080, 3},  // turned the other way: the same
        {5, 0, 320, 240, 1},            // nothing fits: 1
        {1, 0, 100, 100, 1},
    };
    for (const row& r : rows) {
        int32_t s = scale_fitting_desktop(r.scale, 224, 4.0 / 3.0, r.rotation, r.desk_w, r.desk_h);
        int w = 0, h = 0;
        window_size_for_scale(s, 224, 4.0 / 3.0, r.rotation, &w, &h);
        if (s > 1) {
            EXPECT_LT(w, r.desk_w - 39) << r.scale;
            EXPECT_LT(h, r.desk_h - 79) << r.scale;
            window_size_for_scale(int64_t(s) + 1, 224, 4.0 / 3.0, r.rotation, &w, &h);
            if (s < r.scale) {
                EXPECT_TRUE(w >= r.desk_w - 39 || h >= r.desk_h - 79) << "the largest that fits";
            }
        }
        EXPECT_EQ(s, r.want) << r.scale;
    }
}

// Which video drivers can show the window: SDL's memory-only drivers count
// only when SDL_VIDEODRIVER names them (as one of a list, in any case).
#include <gtest/gtest.h>

#include "frontend/app/video_driver.h"

// The request is matched by whole names between commas: "offscreen2" and "offscree" do not ask for
// offscreen, while the empty items in ",offscreen," do no harm. A display driver such as x11 needs
// no request, and an empty driver name stays unusable even with one.
TEST(video_driver, memory_only_drivers_count_only_when_asked_for_by_name) {
    struct row {
        const char* driver;
        // The value of SDL_VIDEODRIVER, null when unset; null and "" both count as no request.
        const char* requested;
        bool usable;
    } rows[] = {
        {"x11", nullptr, true},
        {"wayland", "", true},
        {"KMSDRM", nullptr, true},
        {"offscreen", nullptr, false},  // the fallback with no display
        {"offscreen", "", false},
        {"offscreen", "x11", false},
        {"offscreen", "offscreen", true},
        {"offscreen", "x11,offscreen", true},
        {"offscreen", "X11,OFFSCREEN", true},
        {"offscreen", "offscreen2", false},
        {"offscreen", "offscree", false},
        {"offscreen", ",offscreen,", true},
        {"dummy", nullptr, false},
        {"dummy", "dummy", true},
        {"dummy", "offscreen", false},
        {"evdev", "evdev", true},
        {nullptr, nullptr, false},
        {"", "offscreen", false},
    };
    for (const row& r : rows)
        EXPECT_EQ(video_driver_usable(r.driver, r.requested), r.usable)
            << (r.driver ? r.driver : "(none)") << " asked " << (r.requested ? r.requested : "(none)");
}

// Here the name alone decides, in any case but only as a whole. A null or empty name gives false,
// and video_driver_usable gives false for it too, so the two are not opposites.
TEST(video_driver, the_memory_only_drivers_are_those_that_show_nothing) {
    struct row {
        const char* driver;
        bool shows_nothing;
    } rows[] = {
        {"offscreen", true}, {"OFFSCREEN", true}, {"dummy", true}, {"evdev", true},      {"x11", false},
        {"wayland", false},  {"KMSDRM", false},   {"offscreen2", false}, {"offscree", false}, {"", false},
        {nullptr, false},
    };
    for (const row& r : rows)
        EXPECT_EQ(video_driver_shows_nothing(r.driver), r.shows_nothing) << (r.driver ? r.driver : "(none)");
}

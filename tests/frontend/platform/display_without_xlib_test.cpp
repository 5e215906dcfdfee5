// Where the program is built without Xlib (no X11 development files), its
// hold on the window is a stand-in that watches nothing: the window is never
// lost, whatever SDL's events say, so the main loop goes on until the user
// quits. This build has Xlib, so the stand-in is compiled here on its own, in
// a namespace of its own beside the real one, from the program's own source
// with FE_HAVE_X11 unset (as every build of the tests leaves it: only the
// frontend's own files are compiled with it).
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "frontend/platform/display_connection.h"
#include "frontend/platform/log.h"

#ifdef FE_HAVE_X11
#error "the tests are compiled without FE_HAVE_X11"
#endif
namespace without_xlib {
#include "frontend/platform/display_connection.cpp"
}  // namespace without_xlib

namespace {

int hook_calls = 0;
void count_hook(void*) { hook_calls++; }

TEST(display_without_xlib, the_window_is_never_lost_whatever_the_events_say) {
    without_xlib::display_watch_install();
    EXPECT_FALSE(without_xlib::display_window_lost()) << "lost before any window";
    without_xlib::display_watch_window(nullptr);
    without_xlib::display_on_connection_lost(count_hook, nullptr, 1);
    SDL_Event ev{};
    ev.type = SDL_SYSWMEVENT;
    without_xlib::display_watch_event(ev);
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_CLOSE;
    without_xlib::display_watch_event(ev);
    EXPECT_FALSE(without_xlib::display_window_lost()) << "lost at an event";
    EXPECT_EQ(hook_calls, 0);
    // What a DestroyNotify would mean is the same function in both builds.
    EXPECT_EQ(without_xlib::display_destroy_meaning(7, 7, 0), destroy_meaning::lost);
    EXPECT_EQ(without_xlib::display_destroy_meaning(7, 0, 7), destroy_meaning::another_window);
}

}  // namespace

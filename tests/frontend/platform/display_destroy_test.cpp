// What a DestroyNotify says of the program's window, by what SDL names as its
// window at that moment: SDL is told nothing of a window another program
// destroyed, so it naming the same window (or none) is the loss; only a
// window SDL made anew in the old one's place is not.
#include <gtest/gtest.h>

#include "frontend/platform/display_connection.h"

namespace {

TEST(display_destroy, the_program_s_window_destroyed_is_lost_whatever_sdl_still_names) {
    constexpr unsigned long window = 0x2a00007, other = 0x2a0001c;
    struct row {
        const char* what;
        unsigned long destroyed, watched, sdl_names;
        destroy_meaning want;
    } rows[] = {
        {"SDL still names the window", window, window, window, destroy_meaning::lost},
        {"SDL names no window", window, window, 0, destroy_meaning::lost},
        {"SDL made the window anew", window, window, other, destroy_meaning::made_anew},
        {"another window destroyed", other, window, window, destroy_meaning::another_window},
        {"another window, SDL naming it", other, window, other, destroy_meaning::another_window},
        {"no window watched yet", window, 0, window, destroy_meaning::another_window},
    };
    for (const row& r : rows)
        EXPECT_EQ(display_destroy_meaning(r.destroyed, r.watched, r.sdl_names), r.want) << r.what;
}

}  // namespace

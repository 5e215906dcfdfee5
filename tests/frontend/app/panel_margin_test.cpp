// The panel behind a menu over the running game is wider than the page's list
// by its margin, also in the smallest windows, where 55% of the window is
// narrower than the list: from the list's right edge (the selected row's bar
// ends there) to a margin past it, the panel covers the game's picture, so that
// neither a row nor the list's scroll bar stands on the bare picture. Seen in
// the presented pixels: those columns are as dark as the panel, the picture
// beyond the panel's edge is not. The program runs pass by pass in a child (the
// OpenGL renderer on the offscreen driver), the test game's picture bright
// across the window.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"
#include "tests/frontend/support/test_game.h"

namespace fs = std::filesystem;

namespace {

constexpr int key_escape = 41;

// The mean of the green and blue channels over a column's rows from top to
// bottom: the test game's picture has the same green and blue in every column
// (its red moves across it with the frames).
double column_light(const harness::frame_capture& f, int x, int top, int bottom) {
    double sum = 0;
    for (int y = top; y < bottom; y++) {
        const uint32_t p = f.at(x, y);
        sum += double((p >> 8) & 0xFF) + double(p & 0xFF);
    }
    return sum / (2.0 * (bottom - top));
}

}  // namespace

struct panel_margin : ::testing::TestWithParam<const char*> {};

TEST_P(panel_margin, the_panel_over_the_game_reaches_past_the_list_by_its_margin) {
    temp_folder home("fe_panel");
    const std::string rom = home / "set.zip";
    test_game::write_rom(rom);
    fs::create_directories(program_runner::data_dir(home.path));
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {"--rom", rom, "--no-menu", "--window", GetParam()},
                              harness::renderer_kind::opengl, &test_game::descriptor()));
        ASSERT_TRUE(run.app->running);
        // The game's picture is there once a frame of it has run (frames come
        // at the game's pace, by the host's clock).
        ASSERT_TRUE(run.wait_for([&] { return run.app->frame_count > 0; })) << "no frame of the game ran";
        run.press(key_escape);
        // The Paused page over the game (in a small window its list is longer
        // than its room: its scroll bar is right of it).
        ASSERT_TRUE(run.shown(PAGE_PAUSE));
        run.app->menu.opened_at = 0;  // past the page's opening fade, whatever the host's pace
        const harness::frame_capture f = harness::capture_pass(run);
        const menu_state& m = run.app->menu;
        const menu_layout& lay = m.layout;
        const std::string where = GetParam();
        // The list's right edge: the selected row's bar ends there.
        const int list_right = lay.list_x + lay.list_width;
        const int margin = menu_u(m, 24);
        ASSERT_LT(list_right + margin + 4, f.width) << where << ": no picture right of the panel to compare with";
        // The panel's edge on the pixels: the first column, from the list's
        // edge on, lit as the picture beyond the panel is (at the window's right
        // edge) rather than as dark as the panel is (left of the list).
        const int top = lay.list_top, bottom = lay.list_bottom;
        const double dark = column_light(f, std::max(0, lay.list_x - menu_u(m, 20)), top, bottom);
        const double bare = column_light(f, f.width - 2, top, bottom);
        ASSERT_GT(bare, dark * 3 / 2) << where << ": the picture beyond the panel (" << bare
                                      << ") is not lighter than the panel (" << dark << ")";
        // (The scroll bar, right of a list longer than its room, is passed over.)
        const bool scrolled = m.item_count > lay.visible_rows;
        const int bar = list_right + menu_u(m, 8), bar_end = bar + menu_u(m, 3);
        int edge = list_right;
        while (edge < f.width &&
               ((scrolled && edge >= bar && edge < bar_end) || column_light(f, edge, top, bottom) < (dark + bare) / 2))
            edge++;
        EXPECT_GE(edge - list_right, margin) << where << ": the panel ends " << edge - list_right
                                             << " px past the list (at " << edge << "), short of its margin of "
                                             << margin << " px";
        EXPECT_EQ(run.finish(), 0);
    });
}

// The smallest window, the widths up to where 55% of the window holds the
// list with its margin, and scale 2.
INSTANTIATE_TEST_SUITE_P(windows, panel_margin,
                         ::testing::Values("320x240", "360x270", "400x300", "440x330", "480x360", "597x448"),
                         [](const auto& info) { return std::string(info.param); });

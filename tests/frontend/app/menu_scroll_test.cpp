// At 1280x720 and 1920x1080 the main menu holds more rows than it shows: its
// last row ("Exit") is brought into view by the cursor keys and by the wheel,
// and the mouse then chooses it, through the program's own event loop.
// (Exit with no game running ends the program at once.)
#include <gtest/gtest.h>

#include <string>

#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"

namespace {

struct menu_scroll : ::testing::TestWithParam<const char*> {};

// Whether "Exit" is drawn inside the list's rows of the frame.
bool exit_shown(const harness::app_run& run, const harness::frame_capture& f) {
    const draw_record* r = f.text("Exit");
    const menu_layout& lay = run.app->menu.layout;
    return r && r->y0 >= lay.list_top && r->y1 <= lay.list_bottom;
}

void wheel(int steps) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEWHEEL;
    ev.wheel.y = steps;
    harness::app_run::push(ev);
}

void mouse_to(int x, int y, bool click) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = x;
    ev.motion.y = y;
    ev.motion.xrel = 1;
    harness::app_run::push(ev);
    if (!click) return;
    ev = SDL_Event{};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.state = SDL_PRESSED;
    ev.button.x = x;
    ev.button.y = y;
    harness::app_run::push(ev);
}

}  // namespace

TEST_P(menu_scroll, the_last_row_of_the_main_menu_scrolls_into_view_with_keys_and_mouse) {
    temp_folder home("fe_scroll");
    const std::string set = program_runner::idle_set();
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {"--rom", set, "--window", GetParam()}, harness::renderer_kind::opengl));
        ASSERT_TRUE(run.shown(PAGE_MAIN));
        harness::frame_capture f = harness::capture_pass(run);
        const int rows = run.app->menu.item_count, shown = run.app->menu.layout.visible_rows;
        ASSERT_GT(rows, shown) << "the page scrolls at this size";
        EXPECT_FALSE(exit_shown(run, f));

        // Keys: up from the first row wraps to the last, which comes into view.
        // (A page moves its cursor at its end: the frame after shows the list moved.)
        run.press(SDL_SCANCODE_UP);
        f = harness::capture_pass(run);
        EXPECT_EQ(run.app->menu.cursor[PAGE_MAIN], rows - 1);
        EXPECT_TRUE(exit_shown(run, f));
        // Down wraps back to the first row, and the list with it.
        run.press(SDL_SCANCODE_DOWN);
        f = harness::capture_pass(run);
        EXPECT_EQ(run.app->menu.scroll[PAGE_MAIN], 0);
        EXPECT_FALSE(exit_shown(run, f));

        // The mouse: the wheel toward the user steps down to the last row
        // (and no further), then a click on it chooses it.
        for (int i = 0; i < rows + 2; i++) wheel(-1);
        run.pass();
        f = harness::capture_pass(run);
        EXPECT_EQ(run.app->menu.cursor[PAGE_MAIN], rows - 1);
        ASSERT_TRUE(exit_shown(run, f));
        const draw_record* exit = f.text("Exit");
        mouse_to((exit->x0 + exit->x1) / 2, (exit->y0 + exit->y1) / 2, true);
        run.pass();
        EXPECT_TRUE(run.app->quit) << "Exit, with no game running, ends the program";
        EXPECT_EQ(run.finish(), 0);
    });
}

INSTANTIATE_TEST_SUITE_P(fullscreen_sizes, menu_scroll, ::testing::Values("1280x720", "1920x1080"),
                         [](const auto& info) { return std::string(info.param); });

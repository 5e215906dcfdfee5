// Words a user meets on the way: one name for the controller page on both
// menus, and a hint when the rewind key is held while rewind is off. The
// program runs pass by pass in a child (the OpenGL renderer on the offscreen
// driver), keys reach it through SDL's queue and its polled keyboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frontend/session/game_session.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"

namespace fs = std::filesystem;

TEST(menu_words, the_controller_page_has_one_name_on_the_main_and_the_pause_menu) {
    temp_folder home("fe_words");
    const std::string set = program_runner::idle_set();
    harness::in_child([&] {
        harness::app_run run;
        // Tall enough for every row of both pages.
        ASSERT_TRUE(run.start(home.path, {"--rom", set, "--window", "1280x1080"}, harness::renderer_kind::opengl));
        ASSERT_TRUE(run.shown(PAGE_MAIN));
        const harness::frame_capture main_page = harness::capture_pass(run);
        EXPECT_TRUE(main_page.has_text("Controller Settings"));
        // A game, then its pause page.
        game_start(*run.app);
        menu_close(*run.app);
        run.pass();
        run.press(SDL_SCANCODE_ESCAPE);
        ASSERT_TRUE(run.shown(PAGE_PAUSE));
        const harness::frame_capture pause_page = harness::capture_pass(run);
        EXPECT_TRUE(pause_page.has_text("Controller Settings"));
        EXPECT_FALSE(pause_page.has_text_containing("Controller Configuration"));
        EXPECT_EQ(run.finish(), 0);
    });
}

TEST(menu_words, the_rewind_key_with_rewind_off_says_where_to_turn_it_on_once_a_press) {
    temp_folder home("fe_words");
    const std::string set = program_runner::idle_set();
    const std::string hint = "Rewind is off: turn it on with Rewind on the Extras page of the menu (Esc).";
    struct row {
        const char* what;
        bool rewind_on;
    } rows[] = {{"rewind off", false}, {"rewind on", true}};
    for (const row& r : rows) {
        fs::create_directories(program_runner::data_dir(home.path));
        put(program_runner::data_dir(home.path) + "/settings.ini",
            std::string("[ui]\nrewind = ") + (r.rewind_on ? "1" : "0") + "\n");
        harness::in_child([&] {
            harness::app_run run;
            ASSERT_TRUE(run.start(home.path, {"--rom", set, "--no-menu"}, harness::renderer_kind::opengl)) << r.what;
            ASSERT_TRUE(run.app->running);
            frontend_app& app = *run.app;
            // Some frames first, so a ring has snapshots to step back to.
            ASSERT_TRUE(run.wait_for([&] { return app.frame_count >= 20; })) << r.what;
            app.menu.toast.text[0] = 0;
            run.held.push_back(SDL_SCANCODE_BACKSPACE);
            run.pass();
            if (!r.rewind_on) {
                EXPECT_EQ(std::string(app.menu.toast.text), hint) << r.what;
                EXPECT_FALSE(app.rewinding);
                // Held on, the game runs as ever and the hint is not said again.
                app.menu.toast.text[0] = 0;
                const uint64_t before = app.frame_count;
                ASSERT_TRUE(run.wait_for([&] { return app.frame_count > before + 4; })) << "the game runs";
                EXPECT_STREQ(app.menu.toast.text, "") << "once a press";
                app.menu.toast.expires_at = UINT64_MAX;
                // A new press says it again, and the screen shows it.
                run.held.clear();
                run.pass();
                run.held.push_back(SDL_SCANCODE_BACKSPACE);
                app.menu.toast.expires_at = UINT64_MAX;
                const harness::frame_capture f = harness::capture_pass(run);
                EXPECT_EQ(std::string(app.menu.toast.text), hint);
                EXPECT_TRUE(f.has_text_containing("Rewind is off")) << "on screen";
            } else {
                EXPECT_TRUE(app.rewinding) << r.what << ": the key steps back";
                EXPECT_STREQ(app.menu.toast.text, "") << r.what << ": no hint";
            }
            run.held.clear();
            EXPECT_EQ(run.finish(), 0);
        });
    }
}

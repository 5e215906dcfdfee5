// Details of pages as a user meets them, on the program's own event loop
// (OpenGL renderer, offscreen video): the ROM browser's ".. (parent folder)"
// from a folder reached through a symbolic link goes where the system goes;
// the Extras page shows the data folder whole where the window has room for
// it; the capture prompt of an alternate key says that it is the alternate.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"
#include "tests/frontend/support/test_game.h"

namespace fs = std::filesystem;

namespace {

constexpr int key_return = 40, key_escape = 41, key_right = 79, key_down = 81;

}  // namespace

// sym/link -> real/a/b: ".." from sym/link is real/a (as "cd link/.." in a
// shell without logical paths, or realpath), then real; the folder shown
// keeps the link's name until then.
TEST(page_details, parent_folder_from_a_symbolic_link_is_the_parent_of_its_target) {
    temp_folder root("fe_details");
    fs::create_directories(root / "real/a/b");
    fs::create_directories(root / "sym");
    fs::create_symlink(root / "real/a/b", root / "sym/link");
    test_game::write_rom(root / "real/a/in_a.zip");
    test_game::write_rom(root / "sym/beside_the_link.zip");
    // The system's names (the temporary folder may itself be reached through a link).
    const std::string real_a = fs::canonical(root / "real/a").string(), real = fs::canonical(root / "real").string();
    const std::string data = program_runner::data_dir(root / "home");
    fs::create_directories(data);
    put(data + "/settings.ini", "[paths]\nbrowse_dir = " + (root / "sym/link") + "\n");
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(root / "home", {}, harness::renderer_kind::opengl, &test_game::descriptor()));
        menu_push(run.app->menu, PAGE_ROM_SELECTION);
        harness::frame_capture f = harness::capture_pass(run);
        EXPECT_EQ(std::string(run.app->browse_dir), root / "sym/link");
        ASSERT_EQ(run.app->menu.cursor[PAGE_ROM_SELECTION], 0) << "on \".. (parent folder)\"";
        run.press(key_return);
        f = harness::capture_pass(run);
        EXPECT_EQ(std::string(run.app->browse_dir), real_a);
        EXPECT_TRUE(f.has_text("in_a.zip")) << "the target's parent is listed";
        EXPECT_FALSE(f.has_text("beside_the_link.zip")) << "not the folder that holds the link";
        run.press(key_return);
        EXPECT_EQ(std::string(run.app->browse_dir), real);
        run.press(key_escape);
        EXPECT_EQ(run.finish(), 0);
    });
    EXPECT_TRUE(harness::contains(get(data + "/settings.ini"), "browse_dir = " + real + "\n"));
}

// At scale 8 (and at 1280x720) the data folder's path fits the window: the
// Extras page shows it whole, not cut in its middle.
TEST(page_details, the_data_folder_is_shown_whole_where_the_window_has_room) {
    for (const char* window : {"2389x1792", "1280x720"}) {
        temp_folder home("fe_details");
        harness::in_child([&] {
            harness::app_run run;
            ASSERT_TRUE(run.start(home.path, {"--window", window}, harness::renderer_kind::opengl,
                                  &test_game::descriptor()));
            const std::string folder = run.app->paths.data_dir;
            ASSERT_GT(folder.size(), 40u) << folder;
            menu_push(run.app->menu, PAGE_EXTRAS);
            run.pass();
            const harness::frame_capture f = harness::capture_pass(run);
            EXPECT_EQ(f.text_after("Data Folder"), folder) << window;
            const draw_record* shown = f.text(folder);
            ASSERT_NE(shown, nullptr) << window;
            EXPECT_LE(shown->x1, f.width) << window;
            EXPECT_EQ(run.finish(), 0);
        });
    }
}

// Right on a Controls row asks for its alternate key, Return for its key;
// each prompt says which, and the key pressed goes there.
TEST(page_details, the_capture_prompt_says_which_key_it_sets) {
    temp_folder home("fe_details");
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {}, harness::renderer_kind::opengl, &test_game::descriptor()));
        menu_push(run.app->menu, PAGE_CONTROLS);
        run.pass();
        // The first game input's row (after the four rows above the inputs).
        for (int i = 0; i < 4; i++) run.press(key_down);
        const std::string label = run.app->game->inputs[0].label;
        const input_binding before = run.app->bindings[0];
        run.press(key_right);
        ASSERT_TRUE(run.shown(PAGE_CAPTURE));
        harness::frame_capture f = harness::capture_pass(run);
        EXPECT_EQ(f.text_after("Press an alternate key for"), label);
        EXPECT_FALSE(f.has_text("Press a key for"));
        run.press(SDL_SCANCODE_G);
        EXPECT_EQ(run.app->bindings[0].alt_key, SDL_SCANCODE_G);
        EXPECT_EQ(run.app->bindings[0].key, before.key) << "the main key stays";
        run.press(key_return);
        ASSERT_TRUE(run.shown(PAGE_CAPTURE));
        f = harness::capture_pass(run);
        EXPECT_EQ(f.text_after("Press a key for"), label);
        EXPECT_FALSE(f.has_text("Press an alternate key for"));
        run.press(SDL_SCANCODE_H);
        EXPECT_EQ(run.app->bindings[0].key, SDL_SCANCODE_H);
        EXPECT_EQ(run.app->bindings[0].alt_key, SDL_SCANCODE_G);
        EXPECT_EQ(run.finish(), 0);
    });
}

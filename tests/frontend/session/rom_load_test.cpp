// Loading and choosing a ROM archive: rom_load and rom_choose on the stand-in
// game, with the messages, the NVRAM file, the settings and the page stack.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "frontend/app/app.h"
#include "frontend/input/bindings.h"
#include "frontend/session/rom_loading.h"
#include "tests/frontend/support/temp_folder.h"
#include "tests/frontend/support/test_game.h"

namespace fs = std::filesystem;

namespace {

struct rom_load_fixture : ::testing::Test {
    temp_folder dir{"fe_romload"};
    std::unique_ptr<frontend_app> app{new frontend_app()};
    void SetUp() override {
        app->game_copy = test_game::descriptor();
        // The app points at its own copy of the descriptor, so app must outlive every use of game.
        app->game = &app->game_copy;
        settings_defaults(&app->settings, app->game);
        bindings_set_defaults(app->bindings, app->game);
        app->current_slot = 1;
        std::snprintf(app->paths.data_dir, sizeof app->paths.data_dir, "%s", dir.path.c_str());
        std::snprintf(app->paths.settings_file, sizeof app->paths.settings_file, "%s/settings.ini", dir.path.c_str());
        std::snprintf(app->paths.nvram_dir, sizeof app->paths.nvram_dir, "%s/nvram", dir.path.c_str());
        std::snprintf(app->paths.states_dir, sizeof app->paths.states_dir, "%s/states", dir.path.c_str());
        // The tests put an NVRAM image here before the first load.
        fs::create_directories(dir / "nvram");
        menu_state_init(app->menu);
        app_connect_hooks(*app);
        // The machine is global and would otherwise carry its NVRAM and loaded flag from one test
        // into the next.
        test_game::machine = {};
        test_game::write_rom(dir / "a.zip");
        test_game::write_rom(dir / "b.zip");
        // An archive by name only; its content is what gets it refused.
        put(dir / "other.zip", "PK not the game");
    }
    void TearDown() override {
        // Runs while app still exists, because game points into it.
        if (app->game->unload) app->game->unload();
        ini_free(&app->store);
    }
    // The name under which rom_load looks for this set's image; the 0x5A check below holds only if
    // both agree.
    std::string nv_file() const { return dir / "nvram/vashmere-7E57AB1E.nv"; }
    // Puts the menu where a player choosing a ROM would be, two pages deep. Tests call it again
    // before each choice, since rom_choose changes the page stack.
    void show_rom_selection() {
        app->menu_open = true;
        menu_set_only(app->menu, PAGE_MAIN);
        menu_push(app->menu, PAGE_ROM_SELECTION);
    }
};

}  // namespace

TEST_F(rom_load_fixture, rom_load_loads_restores_the_nvram_and_a_failure_leaves_nothing_loaded) {
    // An empty path is turned down with its own message and never marks a ROM as ready.
    EXPECT_FALSE(rom_load(*app, ""));
    EXPECT_STREQ(app->status_message, "No ROM selected.");
    EXPECT_FALSE(app->rom_ready);

    // 128 bytes is the size the game accepts. 0x5A differs from the erased value 0xFF, so finding
    // it in the machine proves the file was read.
    put(nv_file(), std::string(128, '\x5A'));
    ASSERT_TRUE(rom_load(*app, (dir / "a.zip").c_str()));
    EXPECT_TRUE(app->rom_ready);
    EXPECT_STREQ(app->rom_path, (dir / "a.zip").c_str());
    EXPECT_STREQ(app->status_message, "");
    EXPECT_TRUE(app->slots_stale);
    EXPECT_EQ(test_game::machine.nvram[7], 0x5A) << "the NVRAM file was given to the game";

    // A refused set after a loaded one: nothing stays loaded, the reason shows.
    EXPECT_FALSE(rom_load(*app, (dir / "other.zip").c_str()));
    // The old set is gone too: rom_load does not fall back to a.zip, although rom_path still names
    // it.
    EXPECT_FALSE(app->rom_ready);
    EXPECT_FALSE(test_game::machine.loaded);
    EXPECT_NE(std::string(app->status_message).find("is not a test ROM set."), std::string::npos)
        << app->status_message;
    EXPECT_STREQ(app->rom_path, (dir / "a.zip").c_str()) << "the last path that loaded";

    // A file of the wrong size is ignored and the game starts erased.
    put(nv_file(), std::string(129, '\x11'));
    ASSERT_TRUE(rom_load(*app, (dir / "b.zip").c_str()));
    // 129 bytes is one too many. 0xFF instead of 0x11 shows that not even the first 128 were used.
    EXPECT_EQ(test_game::machine.nvram[7], 0xFF);
    EXPECT_FALSE(rom_load(*app, (dir / "missing.zip").c_str()));
    // The message is joined to the folder as if it were a file name, which yields the full path
    // followed by the text.
    EXPECT_STREQ(app->status_message, (dir / "missing.zip was not found.").c_str());
}

TEST_F(rom_load_fixture, rom_choose_checks_first_and_loads_asks_or_says_why) {
    show_rom_selection();
    rom_choose(*app, (dir / "other.zip").c_str());
    ASSERT_EQ(menu_top(app->menu), PAGE_ERROR);
    EXPECT_STREQ(app->menu.error_box.title, "ROM not usable");
    // The box names the file alone first, then gives the reason with the full path, then what was
    // expected.
    EXPECT_EQ(std::string(app->menu.error_box.text),
              "other.zip\n\n" + (dir / "other.zip") + " is not a test ROM set.\n\nExpected: vashmere.zip (Ostrel set, unmodified).");
    EXPECT_FALSE(app->rom_ready);

    show_rom_selection();
    rom_choose(*app, dir.path.c_str());
    ASSERT_EQ(menu_top(app->menu), PAGE_ERROR);
    EXPECT_NE(std::string(app->menu.error_box.text).find("is a folder, not a ROM archive."), std::string::npos);

    // Without a game: loads, remembers, says so and leaves the browser.
    show_rom_selection();
    rom_choose(*app, (dir / "a.zip").c_str());
    EXPECT_TRUE(app->rom_ready);
    EXPECT_STREQ(app->menu.toast.text, "ROM ready: a.zip");
    // Both the browser and anything above it are closed, leaving the main page alone.
    EXPECT_EQ(app->menu.depth, 1);
    EXPECT_EQ(menu_top(app->menu), PAGE_MAIN);
    // The new path is already in the settings file when rom_choose returns, so it does not depend
    // on a later save.
    EXPECT_NE(get(app->paths.settings_file).find("rom = " + (dir / "a.zip")), std::string::npos);

    // With a game running: asks first and keeps the path for the answer.
    app->running = true;
    show_rom_selection();
    rom_choose(*app, (dir / "b.zip").c_str());
    ASSERT_EQ(menu_top(app->menu), PAGE_CONFIRM);
    EXPECT_EQ(app->menu.dialog.action, CONFIRM_SWITCH_ROM);
    // The dialog carries the chosen path, while rom_path keeps naming the running game until the
    // player answers.
    EXPECT_STREQ(app->menu.dialog.path, (dir / "b.zip").c_str());
    EXPECT_STREQ(app->menu.dialog.message, "Switch to b.zip? The current game will end.");
    EXPECT_STREQ(app->rom_path, (dir / "a.zip").c_str());
    EXPECT_TRUE(app->running);

    // An unusable archive never replaces the running game.
    show_rom_selection();
    // The check comes before the question, so the error page appears instead of the dialog. Unlike
    // a refused rom_load, this leaves the loaded set in place.
    rom_choose(*app, (dir / "other.zip").c_str());
    EXPECT_EQ(menu_top(app->menu), PAGE_ERROR);
    EXPECT_TRUE(app->running);
    EXPECT_TRUE(app->rom_ready);
    EXPECT_TRUE(test_game::machine.loaded);
}

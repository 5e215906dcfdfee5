// The ROM archive search order.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "frontend/session/rom_loading.h"
#include "frontend/vashmere/vashmere_game.h"
#include "tests/frontend/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Makes the parent folders and an empty file. That is enough for rom_find, which goes by the file
// being there and not by its content.
void touch(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) std::fclose(f);
}

// Points HOME into a temporary folder, so that archives in the real home folder cannot change a
// result.
struct rom_search : ::testing::Test {
    std::unique_ptr<frontend_app> app{new frontend_app()};
    temp_folder folder{"fe_romsearch"};
    std::string root, home, data;
    std::string saved_home;
    void SetUp() override {
        app->game_copy = vashmere_game;
        app->game = &app->game_copy;
        root = folder.path;
        home = root + "/home";
        data = root + "/data";
        fs::create_directories(home);
        fs::create_directories(data);
        std::snprintf(app->paths.data_dir, sizeof app->paths.data_dir, "%s", data.c_str());
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* h = getenv("HOME")) saved_home = h;
        setenv("HOME", home.c_str(), 1);
        unsetenv("USERPROFILE");
    }
    void TearDown() override { setenv("HOME", saved_home.c_str(), 1); }
    std::string archive() const { return vashmere_game.rom_archive; }
};

}  // namespace

TEST_F(rom_search, the_downloads_folder_of_home_is_searched) {
    touch(home + "/Downloads/" + archive());
    rom_find(*app);
    EXPECT_EQ(std::string(app->rom_path), home + "/Downloads/" + archive());
}

TEST_F(rom_search, earlier_places_win_in_order) {
    // Listed from the weakest place to the strongest. Files from earlier rounds stay, so each new
    // one must win over all those before it.
    const std::string places[] = {home + "/roms/", home + "/Downloads/", data + "/roms/", data + "/"};
    for (const std::string& p : places) {
        touch(p + archive());
        // The path found in the last round still exists and would be kept without a search.
        app->rom_path[0] = 0;
        rom_find(*app);
        EXPECT_EQ(std::string(app->rom_path), p + archive());
    }
    // The program's own folder comes last and must beat all four places above, which still hold an
    // archive.
    std::snprintf(app->base_path, sizeof app->base_path, "%s/exe/", root.c_str());
    touch(root + "/exe/" + archive());
    app->rom_path[0] = 0;
    rom_find(*app);
    EXPECT_EQ(std::string(app->rom_path), root + "/exe/" + archive());
}

TEST_F(rom_search, an_existing_path_is_kept_and_a_stale_one_replaced) {
    touch(root + "/mine.zip");
    // The file has another name than the archive, and a findable archive exists as well, so only
    // the check of the current path can keep it.
    std::snprintf(app->rom_path, sizeof app->rom_path, "%s/mine.zip", root.c_str());
    touch(data + "/roms/" + archive());
    rom_find(*app);
    EXPECT_EQ(std::string(app->rom_path), root + "/mine.zip");
    std::snprintf(app->rom_path, sizeof app->rom_path, "%s/gone.zip", root.c_str());
    // gone.zip was never made, so the search runs and ends at the data folder's roms.
    rom_find(*app);
    EXPECT_EQ(std::string(app->rom_path), data + "/roms/" + archive());
    EXPECT_TRUE(toast_visible(app->menu.toast, 0));  // the missing path was told
}

TEST_F(rom_search, nothing_found_keeps_the_old_path) {
    std::snprintf(app->rom_path, sizeof app->rom_path, "%s/gone.zip", root.c_str());
    rom_find(*app);
    // A failed search does not clear the setting, even though it names no file.
    EXPECT_EQ(std::string(app->rom_path), root + "/gone.zip");
}

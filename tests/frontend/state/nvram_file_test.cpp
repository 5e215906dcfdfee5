// NVRAM files: written when missing or changed, retried after a failed write,
// and never without a loaded set.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "frontend/session/game_session.h"
#include "frontend/state/nvram_file.h"
#include "tests/frontend/support/temp_folder.h"

namespace {

uint8_t image_byte = 1;
bool board_dirty = false;
int gets = 0;

size_t fake_get(uint8_t* buffer, size_t capacity) {
    gets++;
    board_dirty = false;  // taking the image clears the board's mark
    if (capacity < 128) return 0;
    std::memset(buffer, image_byte, 128);
    return 128;
}
bool fake_dirty() { return board_dirty; }
uint32_t fake_fingerprint() { return 0xABCD1234u; }

struct nvram_fixture : ::testing::Test {
    game_descriptor game{};
    temp_folder folder{"fe_nvram"};
    std::string dir, nvram_dir;
    bool unsaved = false;  // the image differs from the file
    void SetUp() override {
        game.id = "vashmere";
        game.nvram_get = fake_get;
        game.nvram_dirty = fake_dirty;
        game.rom_fingerprint = fake_fingerprint;
        dir = folder.path;
        nvram_dir = dir + "/nvram";
        image_byte = 1;
        board_dirty = false;
        gets = 0;
    }
    bool save() { return nvram_file_save(&game, nvram_dir.c_str(), &unsaved); }
    std::string file() const { return dir + "/nvram/vashmere-ABCD1234.nv"; }
};

}  // namespace

TEST_F(nvram_fixture, the_file_name_carries_the_fingerprint) {
    char path[fe_path_max];
    ASSERT_TRUE(nvram_file_path(&game, nvram_dir.c_str(), path, sizeof path));
    EXPECT_EQ(std::string(path), file());
}

TEST_F(nvram_fixture, written_when_missing_then_only_when_changed) {
    std::filesystem::create_directories(dir + "/nvram");
    save();
    ASSERT_EQ(get(file()), std::string(128, '\x01'));
    image_byte = 2;
    save();  // unchanged: the file stays
    EXPECT_EQ(get(file()), std::string(128, '\x01'));
    board_dirty = true;
    save();
    EXPECT_EQ(get(file()), std::string(128, '\x02'));
}

TEST_F(nvram_fixture, a_failed_write_is_retried_at_the_next_interval) {
    // A file in the nvram folder's place: the write fails after the image was taken.
    put(dir + "/nvram", "a file in the folder's place");
    board_dirty = true;
    save();
    EXPECT_FALSE(std::filesystem::is_directory(dir + "/nvram"));
    EXPECT_FALSE(board_dirty);
    EXPECT_TRUE(unsaved);
    std::filesystem::remove(dir + "/nvram");
    std::filesystem::create_directories(dir + "/nvram");
    // Place an old file so only the kept mark can cause the rewrite.
    { std::FILE* f = std::fopen(file().c_str(), "wb"); std::fputs("old", f); std::fclose(f); }
    image_byte = 3;
    save();
    EXPECT_EQ(get(file()), std::string(128, '\x03'));
    EXPECT_FALSE(unsaved);
}

TEST_F(nvram_fixture, nothing_without_a_loaded_set_or_the_hook) {
    std::filesystem::create_directories(dir + "/nvram");
    // The program's save: nothing while no set is loaded.
    std::unique_ptr<frontend_app> app{new frontend_app()};
    app->game = &game;
    std::snprintf(app->paths.nvram_dir, sizeof app->paths.nvram_dir, "%s", nvram_dir.c_str());
    app->rom_ready = false;
    nvram_save(*app);
    EXPECT_EQ(gets, 0);
    app->rom_ready = true;
    game.nvram_get = nullptr;
    nvram_save(*app);
    EXPECT_FALSE(std::filesystem::exists(file()));
    save();
    EXPECT_FALSE(std::filesystem::exists(file()));
}

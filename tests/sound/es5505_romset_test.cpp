// The sample ROM files of a ROM set, built with the project's builder and loaded by
// the board, reach the ES5505's voices through the bank registers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/sound/es5505_board.h"
#include "tools/romset_builder/romset_builder.h"

namespace {

using es5505_test::at;
using es5505_test::board;
using es5505_test::far_end;

TEST(Es5505RomSet, SampleFilesReachTheVoicesThroughTheBanks) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(SOUND_TEST_DIR) / ("romset_" + std::to_string(::getpid()));
    std::error_code ec;
    fs::create_directories(dir, ec);
    ASSERT_FALSE(ec) << ec.message();

    romset::content c;
    c.fill = romset::fill_kind::zero;
    c.program = {0x00, 0x41, 0xFF, 0xF0, 0x00, 0x00, 0x00, 0x08, 0x60, 0xFE, 0x60, 0xFE};  // a loop, as below
    // "samples_24.rom" holds sample words 0x200000-0x3FFFFF (bank 2), a ramp first;
    // "samples_26.rom" words 0x700000-0x7FFFFF (bank 7), a peak at its word 0x10.
    std::vector<uint8_t> bank2(256);  // the rest of the file is filled, up to its CRC bytes
    for (size_t i = 0; i < 256; i++) bank2[i] = uint8_t(i);
    std::vector<uint8_t> bank7(0x11, 0);
    bank7[0x10] = 0x7F;
    c.rows[24] = bank2;
    c.rows[26] = bank7;
    const std::string zip = (dir / "set.zip").string();
    std::string err;
    const bool built = romset::build_set(zip, c, err);
    rom_regions regions;
    bool loaded = false;
    if (built) {
        w5_machine loader;
        loaded = loader.load_roms(zip.c_str(), err);
        regions = std::move(loader.rom_regions);
    }
    fs::remove_all(dir, ec);
    fs::remove(SOUND_TEST_DIR, ec);  // only when no other test process uses it
    ASSERT_TRUE(built) << err;
    ASSERT_TRUE(loaded) << err;
    regions.sprite_gfx = {};
    regions.sprite_gfx_hi = {};
    regions.tile_gfx = {};
    regions.tile_gfx_hi = {};

    board b(std::move(regions));
    ASSERT_EQ(b.m->es5505.sample_rom_size, rom_regions::samples_words);
    ASSERT_EQ(b.m->es5505.bank_mask, 7u);
    b.bank(0, 2);
    b.page(0);
    b.write_position(10, at(5));
    EXPECT_EQ(b.read_at(32, 6), 0x0500) << "ROM byte 5 in the upper half of its word";
    b.bank(0, 7);
    b.page(0);
    b.write_position(10, at(0x10));
    EXPECT_EQ(b.read_at(32, 6), 0x7F00);
    // A playing voice interpolates along the ramp of bank 2.
    b.bank(1, 2);
    b.program(1, {.control = 0, .step = 0, .end = far_end, .position = at(3, 0x400)});
    EXPECT_EQ(b.interpolated(1, 896), 896);
}

}  // namespace

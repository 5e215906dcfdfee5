// The frame step's periodic work, frame by frame on the stand-in game: the
// NVRAM file on every 120th frame only, a rewind snapshot on every fourth.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/frontend/support/stand_in_session.h"

namespace {

// Runs game frames until the frame count reaches `frame`.
void run_to(frontend_app& app, uint64_t frame) {
    while (app.frame_count < frame && app.running) run_game_frame(app);
}

TEST(frame_step, the_nvram_file_is_written_on_every_120th_frame_and_no_other) {
    stand_in_session s;
    ASSERT_TRUE(s.loaded);
    frontend_app& app = *s.app;
    ASSERT_FALSE(std::filesystem::exists(s.nvram_file()));
    // Missing, the file is due at the first interval; the game wrote its
    // EEPROM on frame 30, which changes nothing before then.
    run_to(app, 119);
    EXPECT_FALSE(std::filesystem::exists(s.nvram_file())) << "frame 119";
    run_to(app, 120);
    ASSERT_TRUE(std::filesystem::exists(s.nvram_file())) << "frame 120";
    EXPECT_EQ(get(s.nvram_file()).size(), 128u);
    EXPECT_EQ(uint8_t(get(s.nvram_file())[0]), 0x12) << "the image as the game left it";

    // A change on frame 150 reaches the file on frame 240, not before.
    run_to(app, 150);
    test_game::machine.nvram[1] = 0x34;
    test_game::machine.nvram_dirty = true;
    run_to(app, 239);
    EXPECT_EQ(uint8_t(get(s.nvram_file())[1]), 0xFF) << "frame 239";
    run_to(app, 240);
    EXPECT_EQ(uint8_t(get(s.nvram_file())[1]), 0x34) << "frame 240";
}

TEST(frame_step, a_rewind_snapshot_is_taken_on_every_fourth_frame) {
    stand_in_session s(true);
    ASSERT_TRUE(s.loaded);
    frontend_app& app = *s.app;
    ASSERT_TRUE(rewind_exists(&app.rewind));
    // The game's start holds one snapshot: frame 0.
    const int32_t want[] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4};
    for (uint64_t frame = 0; frame < std::size(want); frame++) {
        run_to(app, frame);
        EXPECT_EQ(app.rewind.count, want[frame]) << "after frame " << frame;
    }
}

}  // namespace

// The sprite walk's blocks: an entry that does not follow on an axis goes back to
// the block's start there, its size and its zoom fraction both as they were at the
// start; and an entry of no height is dropped as one of no width is.
#include <gtest/gtest.h>

#include <vector>

#include "tests/video/video_rig.h"

namespace {

TEST(SpriteBlock, AnEntryThatDoesNotFollowRestartsTheBlockWithItsFraction) {
    // Zoom 0x38 on both axes: 0x108 - 0x38 = 0xD0, a first size of 13 with fraction 0;
    // each advance adds 0xC8 to the fraction: 12 (fraction 8), then 13 (fraction 0).
    // Entry 2 follows on neither axis: back to (100, 50) and 13, fraction 0 again, so
    // entry 3 repeats entry 1. Entry 4 follows on x only (bits 14, 15) and goes back
    // on y alone.
    struct row {
        uint16_t word4;
        int32_t x, y, w, h;
    } rows[] = {
        {0x0800, 100, 50, 13, 13}, {0xf800, 113, 63, 12, 12}, {0x0800, 100, 50, 13, 13},
        {0xf800, 113, 63, 12, 12}, {0xc000, 125, 50, 13, 13},
    };
    sprite_rig r;
    r.start();
    for (uint32_t i = 0; i < 5; i++)
        r.sprite_entry_words(i, {1, uint16_t(i == 0 ? 0x3838 : 0x7777), uint16_t(i == 0 ? 100 : 7),
                                 uint16_t(i == 0 ? 50 : 9), rows[i].word4, 0, 0, 0});
    r.parse();
    ASSERT_EQ(r.count(), 5u);
    for (uint32_t i = 0; i < 5; i++) {
        EXPECT_EQ(r.at(i).x, rows[i].x) << i;
        EXPECT_EQ(r.at(i).y, rows[i].y) << i;
        EXPECT_EQ(r.at(i).width, rows[i].w) << i;
        EXPECT_EQ(r.at(i).height, rows[i].h) << i;
    }
}

TEST(SpriteBlock, AnEntryOfNoHeightOrNoWidthIsDropped) {
    // Zoom 0xf9 gives a size of 0 on its axis, 0xf8 a size of 1.
    struct row {
        uint16_t zoom;
        bool kept;
    } rows[] = {{0x00f9, false}, {0xf900, false}, {0xf9f9, false}, {0xf8f8, true}, {0x0000, true}};
    for (const row& c : rows) {
        sprite_rig r;
        r.start();
        r.sprite_entry_words(0, {1, c.zoom, 150, 50, 0, 0, 0, 0});
        r.sprite_entry_words(1, {2, 0, 200, 80, 0, 0, 0, 0});
        r.parse();
        ASSERT_EQ(r.count(), c.kept ? 2u : 1u) << std::hex << c.zoom;
        // The entry after it takes the next place whether or not it was kept.
        EXPECT_EQ(r.at(c.kept ? 1 : 0).tile, 2u) << std::hex << c.zoom;
    }
}

}  // namespace

// The sprite walk (jumps, banks, scroll latches, blocks, zoom) and the drawing
// of the parsed list with its priority marks.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "tests/video/video_rig.h"

namespace {

TEST(SpriteWalk, SingleSpritesScrollLatchesAndIgnoreBits) {
    sprite_rig r;
    r.start();
    // 0: tile 0 (never drawn) latches the main scroll (10, 5).
    r.sprite_entry_words(0, {0, 0, 0xa00a, 0x0005, 0, 0, 0, 0});
    // 1: latches the sub scroll (100, 50); its bit 14 makes it ignore that sub scroll itself.
    r.sprite_entry_words(1, {1, 0, 0x5064, 0x0032, 0x0300, 0, 0, 0});
    // 2: ignores both scrolls.
    r.sprite_entry_words(2, {2, 0, 0x8000 | 200, 100, 0x0042, 0, 0, 0});
    // 3: ignores only the sub scroll.
    r.sprite_entry_words(3, {3, 0, 0x4000 | 200, 100, 0x00c0, 0, 0, 0});
    // 4: takes both; tile bit 16 from word 5; y is 12-bit signed -30.
    r.sprite_entry_words(4, {4, 0, 0x0064, 0x0fe2, 0, 1, 0, 0});
    r.parse();
    ASSERT_EQ(r.count(), 4u);
    struct want {
        uint32_t tile;
        int32_t x, y;
        uint8_t colour, fx, fy, pri;
    } wants[] = {
        {1, 100 + 10, 50 + 5, 0, 1, 1, 0},
        {2, 200, 100, 0x42, 0, 0, 1},
        {3, 210, 105, 0xc0, 0, 0, 3},
        {0x10004, 100 + 10 + 100, -30 + 5 + 50, 0, 0, 0, 0},
    };
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(r.at(i).tile, wants[i].tile) << i;
        EXPECT_EQ(r.at(i).x, wants[i].x) << i;
        EXPECT_EQ(r.at(i).y, wants[i].y) << i;
        EXPECT_EQ(r.at(i).colour, wants[i].colour) << i;
        EXPECT_EQ(r.at(i).flip_x, wants[i].fx) << i;
        EXPECT_EQ(r.at(i).flip_y, wants[i].fy) << i;
        EXPECT_EQ(r.at(i).priority, wants[i].pri) << i;
        EXPECT_EQ(r.at(i).width, 16);
        EXPECT_EQ(r.at(i).height, 16);
    }
}

TEST(SpriteWalk, BlocksRowsColumnsAndZoomFractions) {
    struct row {
        const char* name;
        uint16_t zoom;
        std::vector<uint16_t> word4;  // word 4 of each entry (all tile 1 at block start (100, 50))
        std::vector<int32_t> x, y, w, h;
    } rows[] = {
        {"row", 0, {0x0800, 0xc800, 0xc000}, {100, 116, 132}, {50, 50, 50}, {16, 16, 16}, {16, 16, 16}},
        {"column", 0, {0x0800, 0x3000}, {100, 100}, {50, 66}, {16, 16}, {16, 16}},
        {"zoomed row", 0x38, {0x0800, 0xc800, 0xc800, 0xc000}, {100, 113, 125, 138}, {50, 50, 50, 50},
         {13, 12, 13, 12}, {16, 16, 16, 16}},
        {"half size both ways", 0x8080, {0x0800, 0xf800, 0xf000}, {100, 108, 116}, {50, 58, 66}, {8, 8, 8}, {8, 8, 8}},
        // Bit 14 with bit 15 clear: x, width and fraction stay.
        {"stay", 0, {0x0800, 0x4800, 0x5000}, {100, 100, 100}, {50, 50, 50}, {16, 16, 16}, {16, 16, 16}},
    };
    for (const auto& c : rows) {
        sprite_rig r;
        r.start();
        for (size_t i = 0; i < c.word4.size(); i++)
            r.sprite_entry_words(uint32_t(i), {1, uint16_t(i == 0 ? c.zoom : 0x7777), uint16_t(i == 0 ? 100 : 7),
                                               uint16_t(i == 0 ? 50 : 9), c.word4[i], 0, 0, 0});
        r.parse();
        ASSERT_EQ(r.count(), c.word4.size()) << c.name;
        for (size_t i = 0; i < c.word4.size(); i++) {
            EXPECT_EQ(r.at(uint32_t(i)).x, c.x[i]) << c.name << " " << i;
            EXPECT_EQ(r.at(uint32_t(i)).y, c.y[i]) << c.name << " " << i;
            EXPECT_EQ(r.at(uint32_t(i)).width, c.w[i]) << c.name << " " << i;
            EXPECT_EQ(r.at(uint32_t(i)).height, c.h[i]) << c.name << " " << i;
        }
    }
}

TEST(SpriteWalk, BlockColourAndDroppedSizes) {
    sprite_rig r;
    r.start();
    r.sprite_entry_words(0, {1, 0, 100, 50, 0x0815, 0, 0, 0});
    r.sprite_entry_words(1, {1, 0, 0, 0, 0xcc22, 0, 0, 0});   // takes the block colour 0x15
    r.sprite_entry_words(2, {1, 0, 0, 0, 0xc033, 0, 0, 0});   // its own colour
    r.sprite_entry_words(3, {1, 0x00f9, 150, 50, 0, 0, 0, 0});  // x zoom 0xf9: size 0, dropped
    r.sprite_entry_words(4, {1, 0xf800, 150, 50, 0, 0, 0, 0});  // y zoom 0xf8: size 1, kept
    r.parse();
    ASSERT_EQ(r.count(), 4u);
    EXPECT_EQ(r.at(0).colour, 0x15);
    EXPECT_EQ(r.at(1).colour, 0x15);
    EXPECT_EQ(r.at(2).colour, 0x33);
    EXPECT_EQ(r.at(3).height, 1);
    EXPECT_EQ(r.at(3).width, 16);
}

TEST(SpriteWalk, VisibilityAtTheEdges) {
    struct row {
        uint16_t x, y;
        bool placed;
    } rows[] = {{40, 100, true},  {30, 100, false}, {365, 100, true}, {366, 100, false},
                {100, 16, true},  {100, 15, false}, {100, 254, true}, {100, 255, false}};
    for (const auto& c : rows) {
        sprite_rig r;
        r.start();
        r.sprite_entry_words(0, {1, 0, c.x, c.y, 0, 0, 0, 0});
        r.parse();
        EXPECT_EQ(r.count(), c.placed ? 1u : 0u) << c.x << "," << c.y;
    }
}

TEST(SpriteWalk, JumpsBanksAndEnds) {
    struct row {
        const char* name;
        std::vector<std::pair<uint32_t, std::vector<uint16_t>>> entries;  // entry index (bank 2 from 1024)
        std::vector<int32_t> xs;
    } rows[] = {
        {"jump to itself ends at once", {{0, {1, 0, 100, 50, 0, 0, 0x8000, 0}}}, {}},
        // 0 jumps to 3, 3 back to 2, and 2 jumps to itself: 2 is not used.
        {"jumps", {{0, {1, 0, 100, 50, 0, 0, 0x8003, 0}}, {1, {1, 0, 110, 50, 0, 0, 0, 0}},
                   {2, {1, 0, 115, 50, 0, 0, 0x8002, 0}}, {3, {1, 0, 120, 50, 0, 0, 0x8002, 0}}}, {100, 120}},
        // A bank-1 control word with word 5 bit 0 moves to bank 2; with a jump it lands on entry 5 there.
        {"control jump to bank 2", {{0, {0, 0, 0, 0x8000, 0, 1, 0x8005, 0}}, {1, {1, 0, 100, 50, 0, 0, 0, 0}},
                                    {1024 + 5, {1, 0, 130, 50, 0, 0, 0, 0}}, {1024 + 6, {1, 0, 140, 50, 0, 0, 0, 0}}},
         {130, 140}},
        {"control jump to entry 0 of bank 2", {{3, {0, 0, 0, 0x8000, 0, 1, 0x8000, 0}}, {4, {1, 0, 100, 50, 0, 0, 0, 0}},
                                               {1024, {1, 0, 150, 50, 0, 0, 0x8001, 0}},
                                               {1025, {1, 0, 160, 50, 0, 0, 0x8001, 0}}},
         {150}},  // entry 1 of bank 2 jumps to itself: ended before it is used
        {"end of bank 1", {{1023, {1, 0, 160, 50, 0, 0, 0, 0}}}, {160}},
    };
    for (const auto& c : rows) {
        sprite_rig r;
        r.start();
        for (const auto& [entry, words] : c.entries) {
            const uint32_t word = entry >= 1024 ? 0x4000 + (entry - 1024) * 8 : entry * 8;
            for (size_t i = 0; i < words.size(); i++) r.sprite[word + i] = words[i];
        }
        r.parse();
        ASSERT_EQ(r.count(), c.xs.size()) << c.name;
        for (size_t i = 0; i < c.xs.size(); i++) EXPECT_EQ(r.at(uint32_t(i)).x, c.xs[i]) << c.name;
    }
}

TEST(SpriteWalk, PositionsAreTwelveBitSignedAndScrollLatchesAddUp) {
    // Entry 0 latches a scroll (tile 0: never placed); entry 1 is the sprite.
    struct row {
        const char* name;
        uint16_t latch_x, latch_y;  // words 2 and 3 of entry 0
        uint16_t x, y;              // words 2 and 3 of entry 1
        bool placed;
        int32_t want_x, want_y;
    } rows[] = {
        {"negative x", 0xa064, 0x0000, 0x0ff6, 100, true, 100 - 10, 100},      // main scroll (100, 0), x = -10
        {"negative y", 0xa000, 0x0064, 100, 0x0ff6, true, 100, 100 - 10},
        {"negative scroll", 0xafec, 0x0ffb, 120, 100, true, 120 - 20, 100 - 5},
        {"negative x alone is off screen", 0x0000, 0x0000, 0x0ff6, 100, false, 0, 0},
        // 0xB latches both scrolls: a sprite that takes both gets the offset twice.
        {"0xB: main and sub", 0xb01e, 0x0014, 100, 100, true, 100 + 60, 100 + 40},
        {"0xB: bit 14 ignores the sub scroll", 0xb01e, 0x0014, 0x4000 | 100, 100, true, 130, 120},
        {"0xB: bit 15 ignores both", 0xb01e, 0x0014, 0x8000 | 100, 100, true, 100, 100},
        {"0x5: sub alone", 0x501e, 0x0014, 100, 100, true, 130, 120},
        {"0x5: bit 14 ignores it", 0x501e, 0x0014, 0x4000 | 100, 100, true, 100, 100},
        {"other nibbles latch nothing", 0x301e, 0x0014, 100, 100, true, 100, 100},
    };
    for (const auto& c : rows) {
        sprite_rig r;
        r.start();
        r.sprite_entry_words(0, {0, 0, c.latch_x, c.latch_y, 0, 0, 0, 0});
        r.sprite_entry_words(1, {1, 0, c.x, c.y, 0, 0, 0, 0});
        r.parse();
        ASSERT_EQ(r.count(), c.placed ? 1u : 0u) << c.name;
        if (!c.placed) continue;
        EXPECT_EQ(r.at(0).x, c.want_x) << c.name;
        EXPECT_EQ(r.at(0).y, c.want_y) << c.name;
    }
}

TEST(SpriteWalk, EachBankEndsAtItsLimit) {
    struct row {
        const char* name;
        std::vector<std::pair<uint32_t, std::vector<uint16_t>>> words;  // word index, words
        std::vector<int32_t> xs;
    } rows[] = {
        // Entry 0 jumps to entry 1023, the last of bank 1; what follows it at word 0x2000 is not read.
        {"bank 1", {{0x0000, {0, 0, 0, 0, 0, 0, 0x8000 | 1023, 0}}, {0x1ff8, {1, 0, 160, 50, 0, 0, 0, 0}},
                    {0x2000, {1, 0, 170, 50, 0, 0, 0, 0}}}, {160}},
        // A control word moves to bank 2 and jumps to its last entry; word 0x6000 is not read.
        {"bank 2", {{0x0000, {0, 0, 0, 0x8000, 0, 1, 0x8000 | 1023, 0}}, {0x5ff8, {1, 0, 180, 50, 0, 0, 0, 0}},
                    {0x6000, {1, 0, 190, 50, 0, 0, 0, 0}}}, {180}},
    };
    for (const auto& c : rows) {
        sprite_rig r;
        r.start();
        for (const auto& [at, words] : c.words)
            for (size_t i = 0; i < words.size(); i++) r.sprite[at + i] = words[i];
        r.parse();
        ASSERT_EQ(r.count(), c.xs.size()) << c.name;
        for (size_t i = 0; i < c.xs.size(); i++) EXPECT_EQ(r.at(uint32_t(i)).x, c.xs[i]) << c.name;
    }
}

TEST(SpriteWalk, ACyclicJumpChainEnds) {
    sprite_rig r;
    r.start();
    // 0 -> 1 -> 2 -> 0, none of them a sprite: no end condition of the hardware applies.
    r.sprite_entry_words(0, {0, 0, 0, 0, 0, 0, 0x8001, 0});
    r.sprite_entry_words(1, {0, 0, 0, 0, 0, 0, 0x8002, 0});
    r.sprite_entry_words(2, {0, 0, 0, 0, 0, 0, 0x8000, 0});
    r.parse();
    EXPECT_EQ(r.count(), 0u);
    // The same cycle in bank 2 after a bank switch.
    r.sprite_entry_words(0, {0, 0, 0, 0x8000, 0, 1, 0x8001, 0});
    r.sprite[0x4000 + 8 + 6] = 0x8002;
    r.sprite[0x4000 + 16 + 6] = 0x8001;
    r.parse();
    EXPECT_EQ(r.count(), 0u);
}

TEST(SpriteWalk, AtMost1024SpritesEvenInACycle) {
    sprite_rig r;
    r.start();
    r.sprite_entry_words(0, {1, 0, 100, 50, 0, 0, 0x8001, 0});
    r.sprite_entry_words(1, {1, 0, 120, 50, 0, 0, 0x8000, 0});
    r.parse();
    EXPECT_EQ(r.count(), 1024u);
    EXPECT_EQ(r.at(1023).x, 120);
}

TEST(SpriteWalk, ControlWordFlipsTheScreenAndSetsExtraPlanes) {
    sprite_rig r;
    r.start();
    r.sprite_entry_words(0, {0, 0, 0, 0x8000, 0, 0x2301, 0, 0});  // flip, extra planes 3, bank 2
    r.sprite[0x4008 + 0] = 1;
    r.sprite[0x4008 + 2] = 200;
    r.sprite[0x4008 + 3] = 100;
    r.sprite[0x4008 + 4] = 0x0100;  // flip x
    r.parse();
    EXPECT_EQ(r.video.flip_screen, 1);
    EXPECT_EQ(r.video.sprite_extra_planes, 3);
    EXPECT_EQ(r.video.sprite_pen_mask, 0x3f);
    ASSERT_EQ(r.count(), 1u);
    EXPECT_EQ(r.at(0).x, 512 - 16 - 200);
    EXPECT_EQ(r.at(0).y, 256 - 16 - 100);
    EXPECT_EQ(r.at(0).flip_x, 0);
    EXPECT_EQ(r.at(0).flip_y, 1);
}

// On a flipped screen a sprite of w x h at (cx, cy) is placed at (512 - w - cx,
// 256 - h - cy), each axis by its own size, with both flips inverted. Sizes that
// differ in the two axes tell which size each axis took; in a block each entry is
// placed by its own size.
TEST(SpriteWalk, FlippedScreenPlacesEachAxisByItsOwnSize) {
    struct placed {
        int32_t x, y;
        uint16_t w, h;
        uint8_t fx, fy;
    };
    struct row {
        const char* name;
        uint16_t zoom;                // word 1 of the first entry: y zoom high byte, x zoom low byte
        std::vector<uint16_t> word4;  // word 4 of each entry, the first at (200, 100)
        std::vector<placed> want;
    } rows[] = {
        {"8 wide, 16 high", 0x0080, {0}, {{512 - 8 - 200, 256 - 16 - 100, 8, 16, 1, 1}}},
        {"16 wide, 8 high", 0x8000, {0}, {{512 - 16 - 200, 256 - 8 - 100, 16, 8, 1, 1}}},
        {"13 wide, 4 high, flipped in x", 0xC038, {0x0100}, {{512 - 13 - 200, 256 - 4 - 100, 13, 4, 0, 1}}},
        {"4 wide, 13 high, flipped in y", 0x38C0, {0x0200}, {{512 - 4 - 200, 256 - 13 - 100, 4, 13, 1, 0}}},
        {"12 wide, 16 high, flipped both ways", 0x0040, {0x0300}, {{512 - 12 - 200, 256 - 16 - 100, 12, 16, 0, 0}}},
        // A row of zoomed entries 13 and 12 wide: the second starts 13 to the right.
        {"a row 13 then 12 wide, 16 high", 0x0038, {0x0800, 0xc000},
         {{512 - 13 - 200, 256 - 16 - 100, 13, 16, 1, 1}, {512 - 12 - 213, 256 - 16 - 100, 12, 16, 1, 1}}},
        // A column of entries 16 wide, 13 and 12 high: the second starts 13 lower.
        {"a column 16 wide, 13 then 12 high", 0x3800, {0x0800, 0x3000},
         {{512 - 16 - 200, 256 - 13 - 100, 16, 13, 1, 1}, {512 - 16 - 200, 256 - 12 - 113, 16, 12, 1, 1}}},
    };
    for (const auto& c : rows) {
        sprite_rig r;
        r.start();
        r.sprite_entry_words(0, {0, 0, 0, 0x8000, 0, 0x2000, 0, 0});  // control word: flip the screen
        for (size_t i = 0; i < c.word4.size(); i++)
            r.sprite_entry_words(uint32_t(i + 1), {1, uint16_t(i == 0 ? c.zoom : 0x7777), uint16_t(i == 0 ? 200 : 7),
                                                   uint16_t(i == 0 ? 100 : 9), c.word4[i], 0, 0, 0});
        r.parse();
        ASSERT_EQ(r.video.flip_screen, 1) << c.name;
        ASSERT_EQ(r.count(), c.want.size()) << c.name;
        for (size_t i = 0; i < c.want.size(); i++) {
            const sprite_entry& e = r.at(uint32_t(i));
            const placed& w = c.want[i];
            EXPECT_EQ(e.width, w.w) << c.name << " " << i;
            EXPECT_EQ(e.height, w.h) << c.name << " " << i;
            EXPECT_EQ(e.x, w.x) << c.name << " " << i;
            EXPECT_EQ(e.y, w.y) << c.name << " " << i;
            EXPECT_EQ(e.flip_x, w.fx) << c.name << " " << i;
            EXPECT_EQ(e.flip_y, w.fy) << c.name << " " << i;
        }
    }
}

TEST(SpriteDraw, PaletteBasePenMaskAndPriorityMark) {
    sprite_rig r;
    r.fill_sprite(1, 0x13);
    r.start();
    r.set_palette(5139, 0x00112233);
    r.sprite_entry_words(0, {0, 0, 0, 0x8000, 0, 0x0100, 0, 0});  // extra planes 1
    r.sprite_entry_words(1, {1, 0, 100, 50, 0x0041, 0, 0, 0});
    r.parse();
    r.draw();
    EXPECT_EQ(r.video.bitmap.pix(100, 50), 0xff112233u);  // (0x41 & ~1) * 16 + 4096 + 0x13 = 5139
    EXPECT_EQ(r.video.bitmap.pix(115, 65), 0xff112233u);
    EXPECT_EQ(r.video.pri_bitmap.pix(100, 50), 1 << 1);
    EXPECT_EQ(r.video.pri_bitmap.pix(116, 50), 0);
    EXPECT_EQ(r.video.sprite_groups_used, 1 << 1);
}

TEST(SpriteDraw, ExtraPlanesSwapColourBitsForPenBits) {
    // Pen 0x35 under each extra-plane setting, colour byte 0x03.
    struct row {
        uint16_t planes;
        uint32_t entry;
    } rows[] = {{0, 4096 + 3 * 16 + 5}, {1, 4096 + 2 * 16 + 0x15}, {2, 4096 + 1 * 16 + 0x25}, {3, 4096 + 0x35}};
    for (const auto& c : rows) {
        sprite_rig r;
        r.fill_sprite(1, 0x35);
        r.start();
        r.set_palette(c.entry, 0x00abcdef);
        r.sprite_entry_words(0, {0, 0, 0, 0x8000, 0, uint16_t(c.planes << 8), 0, 0});
        r.sprite_entry_words(1, {1, 0, 100, 50, 0x0003, 0, 0, 0});
        r.parse();
        r.draw();
        EXPECT_EQ(r.video.bitmap.pix(105, 55), 0xffabcdefu) << "planes " << c.planes;
    }
}

TEST(SpriteDraw, ZoomAndFlipSampleTheHandComputedColumns) {
    // Tile 1: pen of column x is 1 + x % 15, the same on every row; palette 4096 + pen = pen.
    struct row {
        uint16_t zoom;
        bool flip;
        std::vector<int> columns;  // source column drawn at each target column
    } rows[] = {
        {0x0080, false, {0, 2, 4, 6, 8, 10, 12, 14}},
        {0x0080, true, {14, 12, 10, 8, 6, 4, 2, 0}},
        {0x0038, false, {0, 1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14}},  // width 13: 0x100000 / 13 per pixel
        {0x0000, true, {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
    };
    for (const auto& c : rows) {
        sprite_rig r;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) r.sprite_pen(1, x, y, uint8_t(1 + x % 15));
        r.start();
        for (uint32_t p = 1; p < 16; p++) r.set_palette(4096 + p, p);
        r.sprite_entry_words(0, {1, c.zoom, 100, 50, uint16_t(c.flip ? 0x0100 : 0), 0, 0, 0});
        r.parse();
        r.draw();
        for (size_t k = 0; k < c.columns.size(); k++)
            EXPECT_EQ(r.video.bitmap.pix(100 + int(k), 50) & 0xff, uint32_t(1 + c.columns[k] % 15))
                << "zoom " << c.zoom << " column " << k;
        EXPECT_EQ(r.video.pri_bitmap.pix(100 + int(c.columns.size()), 50), 0);
    }
}

TEST(SpriteDraw, ClippedAtTheVisibleAreaWithTheSourceAdvanced) {
    sprite_rig r;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) r.sprite_pen(1, x, y, uint8_t(1 + x % 15));
    r.start();
    for (uint32_t p = 1; p < 16; p++) r.set_palette(4096 + p, p);
    r.sprite_entry_words(0, {1, 0, 40, 50, 0, 0, 0, 0});
    r.parse();
    r.draw();
    EXPECT_EQ(r.video.pri_bitmap.pix(45, 50), 0);
    EXPECT_EQ(r.video.bitmap.pix(46, 50) & 0xff, 7u);  // source column 6
    EXPECT_EQ(r.video.bitmap.pix(55, 50) & 0xff, 1u);  // column 15 -> pen 1
}

TEST(SpriteDraw, CutAtEachEdgeOfTheVisibleAreaWithTheSourceAdvancedOnItsOwnAxis) {
    // Tile 1: the pen of pixel (x, y) is 1 + y on the left half and 33 + y on the
    // right half (extra planes 3 keep pen bits 4 and 5); palette entry 4,096 + pen is pen.
    struct probe {
        int x, y;
        int pen;  // 0: the pixel is not drawn (frame and priority byte stay 0)
    };
    struct row {
        const char* name;
        uint16_t zoom, x, y, word4;
        std::vector<probe> probes;
    } rows[] = {
        // Half height (8 rows, two source rows a frame row), cut by 4 rows at the top: the first
        // drawn row shows source row 8.
        {"top, half height", 0x8000, 100, 27, 0, {{100, 31, 9}, {100, 34, 15}, {100, 30, 0}, {108, 31, 33 + 8}}},
        // Half width: source column 14 at target column 7; rows one a row.
        {"top, half width", 0x0080, 100, 27, 0, {{100, 31, 5}, {107, 31, 33 + 4}, {108, 31, 0}, {100, 42, 16}}},
        // Flipped in y at half height: source rows 14, 12, ... 0 from the top.
        {"flip y, half height", 0x8000, 100, 100, 0x0200, {{100, 100, 15}, {100, 107, 1}, {100, 108, 0}}},
        {"flip y, cut at the top", 0x8000, 100, 27, 0x0200, {{100, 31, 7}, {100, 34, 1}}},
        {"bottom", 0, 100, 250, 0, {{100, 254, 5}, {100, 255, 0}}},
        {"right", 0, 360, 100, 0, {{365, 100, 1}, {366, 100, 0}}},
        // Flipped in x and cut by 6 columns on the left: source column 9 at column 46.
        {"left, flip x", 0, 40, 100, 0x0100, {{46, 100, 33}, {47, 100, 33}, {48, 100, 1}, {45, 100, 0}}},
    };
    for (const auto& c : rows) {
        sprite_rig r;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) r.sprite_pen(1, x, y, uint8_t(x < 8 ? 1 + y : 33 + y));
        r.start();
        for (uint32_t p = 1; p < 64; p++) r.set_palette(4096 + p, p);
        r.sprite_entry_words(0, {0, 0, 0, 0x8000, 0, 0x0300, 0, 0});  // extra planes 3
        r.sprite_entry_words(1, {1, c.zoom, c.x, c.y, c.word4, 0, 0, 0});
        r.parse();
        ASSERT_EQ(r.count(), 1u) << c.name;
        r.draw();
        for (const probe& p : c.probes) {
            EXPECT_EQ(r.video.bitmap.pix(p.x, p.y) & 0xffffff, uint32_t(p.pen)) << c.name << " at " << p.x << "," << p.y;
            EXPECT_EQ(r.video.pri_bitmap.pix(p.x, p.y), p.pen ? 1 : 0) << c.name << " at " << p.x << "," << p.y;
        }
    }
}

// Drawn on a flipped screen, a sprite 16 wide and 8 high at (200, 100) covers
// columns 296-311 and rows 148-155, turned both ways: its last source column and
// row at the top left. Tile 1: the pen of pixel (x, y) is 1 + y on the left half
// and 33 + y on the right half; the half height samples every other source row.
TEST(SpriteDraw, FlippedScreenDrawsTheSpriteTurnedWhereItWasPlaced) {
    struct probe {
        int x, y;
        int pen;  // 0: not drawn
    } probes[] = {
        {296, 148, 33 + 14}, {303, 148, 33 + 14}, {304, 148, 1 + 14}, {311, 148, 1 + 14}, {296, 155, 33 + 0},
        {311, 155, 1 + 0},   {295, 148, 0},       {312, 148, 0},      {296, 147, 0},      {296, 156, 0},
    };
    sprite_rig r;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) r.sprite_pen(1, x, y, uint8_t(x < 8 ? 1 + y : 33 + y));
    r.start();
    for (uint32_t p = 1; p < 64; p++) r.set_palette(4096 + p, p);
    r.sprite_entry_words(0, {0, 0, 0, 0x8000, 0, 0x2300, 0, 0});  // flip the screen, extra planes 3
    r.sprite_entry_words(1, {1, 0x8000, 200, 100, 0, 0, 0, 0});
    r.parse();
    ASSERT_EQ(r.count(), 1u);
    r.draw();
    for (const probe& p : probes) {
        EXPECT_EQ(r.video.bitmap.pix(p.x, p.y) & 0xffffff, uint32_t(p.pen)) << "at " << p.x << "," << p.y;
        EXPECT_EQ(r.video.pri_bitmap.pix(p.x, p.y), p.pen ? 1 : 0) << "at " << p.x << "," << p.y;
    }
}

TEST(SpriteDraw, LaterEntriesAreInFront) {
    sprite_rig r;
    r.fill_sprite(1, 1);
    r.fill_sprite(2, 2);
    r.start();
    r.set_palette(4096 + 1, 0x111111);
    r.set_palette(0x80 * 16 + 4096 + 2, 0x222222);  // colour byte 0x80
    r.sprite_entry_words(0, {1, 0, 100, 50, 0x00, 0, 0, 0});  // group 0, behind
    r.sprite_entry_words(1, {2, 0, 108, 50, 0x80, 0, 0, 0});  // group 2, in front
    r.parse();
    r.video.pri_bitmap.fill(0);
    r.video.pri_bitmap.pix(100, 50) = 255;  // a pixel marked 255 is drawn over
    r.video.draw_sprites(r.video.bitmap, r.video.visible_area);
    EXPECT_EQ(r.video.bitmap.pix(100, 50), 0xff111111u);
    EXPECT_EQ(r.video.bitmap.pix(108, 50), 0xff222222u);
    EXPECT_EQ(r.video.bitmap.pix(115, 50), 0xff222222u);
    EXPECT_EQ(r.video.pri_bitmap.pix(108, 50), 4);
    EXPECT_EQ(r.video.pri_bitmap.pix(100, 50), 1);
    EXPECT_EQ(r.video.sprite_groups_used, 1 | 4);
}

TEST(SpriteDraw, DamagedEntriesNeverFaultTheHost) {
    sprite_rig r;
    r.fill_sprite(7, 1);
    r.start();
    sprite_entry e;
    e.tile = 0xffffffffu;  // taken modulo the set: tile 7 of 8
    e.width = 16;
    e.height = 16;
    struct row {
        int32_t x, y;
        uint16_t w, h;
        uint8_t pri;
    } rows[] = {{INT32_MIN, INT32_MIN, 16, 16, 0}, {INT32_MAX, 100, 16, 16, 0}, {INT32_MIN + 10, 50, 0xffff, 0xffff, 0},
                {100, 100, 0, 16, 0},                {100, 100, 16, 0, 0},       {100, 100, 16, 16, 0xff}};
    uint32_t i = 0;
    for (const auto& c : rows) {
        sprite_entry& s = r.video.sprite_list[i++];
        s = e;
        s.x = c.x;
        s.y = c.y;
        s.width = c.w;
        s.height = c.h;
        s.priority = c.pri;
    }
    r.video.sprite_end = i;
    r.draw();
    EXPECT_EQ(r.video.pri_bitmap.pix(100, 100), 1 << 3);  // priority 0xff counts as group 3
    EXPECT_EQ(r.video.sprite_groups_used, 1 | 8);
}

}  // namespace

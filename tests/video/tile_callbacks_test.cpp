// Tile words, tile callbacks, write notifications and the palette.
#include <gtest/gtest.h>

#include <vector>

#include "tests/video/video_rig.h"

namespace {

struct tile_result {
    uint32_t code;
    uint32_t palette_base;
    uint8_t flags, category, pen_mask, gfx;
};

tile_result run_callback(mv::tilemap_t* t, uint32_t m) {
    t->callback(*t, t->tile, m);
    return {t->tile.code, t->tile.palette_base, t->tile.flags, t->tile.category, t->tile.pen_mask, t->tile.gfx};
}

TEST(TileCallbacks, PlayfieldTileWords) {
    video_rig rig(8, 8);  // 8 playfield tiles: codes wrap modulo 8
    rig.start();
    struct row {
        uint16_t attr, code;
        tile_result want;
    } rows[] = {
        {0xc000, 5, {5, 0, 3, 0, 0x0f, 3}},
        {0x0e01, 1, {1, 16, 0, 1, 0x2f, 3}},   // extra planes 3 but colour bit 0 masks pen bit 4
        {0x0c02, 2, {2, 32, 0, 0, 0x1f, 3}},   // colour bit 1 masks pen bit 5
        {0x0c00, 2, {2, 0, 0, 0, 0x3f, 3}},
        {0x0403, 2, {2, 48, 0, 0, 0x0f, 3}},
        {0x41ff, 9, {1, 511 * 16, 1, 0, 0x0f, 3}},  // code 9 of 8 tiles wraps to 1
        {0x8000, 0xffff, {0xffff % 8, 0, 2, 0, 0x0f, 3}},
    };
    for (const auto& r : rows) {
        rig.playfield[0x800 * 2 + 2 * 7] = r.attr;  // slot 2, memory index 7
        rig.playfield[0x800 * 2 + 2 * 7 + 1] = r.code;
        tile_result got = run_callback(rig.video.playfield_tilemap[2], 7);
        EXPECT_EQ(got.code, r.want.code) << std::hex << r.attr;
        EXPECT_EQ(got.palette_base, r.want.palette_base) << std::hex << r.attr;
        EXPECT_EQ(got.flags, r.want.flags) << std::hex << r.attr;
        EXPECT_EQ(got.category, r.want.category) << std::hex << r.attr;
        EXPECT_EQ(got.pen_mask, r.want.pen_mask) << std::hex << r.attr;
        EXPECT_EQ(got.gfx, r.want.gfx);
    }
}

TEST(TileCallbacks, TextTileWords) {
    video_rig rig;
    rig.start();
    struct row {
        uint16_t word;
        uint32_t code, palette_base;
        uint8_t flags;
    } rows[] = {{0x8165, 0x65, 0, 3}, {0x7e00, 0, 1008, 0}, {0x0100, 0, 0, 1}, {0x0aff, 0xff, 80, 0}};
    for (const auto& r : rows) {
        rig.text[130] = r.word;
        tile_result got = run_callback(rig.video.text_tilemap, 130);
        EXPECT_EQ(got.code, r.code) << std::hex << r.word;
        EXPECT_EQ(got.palette_base, r.palette_base) << std::hex << r.word;
        EXPECT_EQ(got.flags, r.flags) << std::hex << r.word;
        EXPECT_EQ(got.gfx, 0);
        // The text callback never touches category, group or pen mask.
        EXPECT_EQ(got.category, 0);
        EXPECT_EQ(got.pen_mask, 0xff);
    }
}

TEST(TileCallbacks, PivotTakesColourFromTheTextRamHalfChosenPerRow) {
    video_rig rig;
    rig.start();
    rig.video_ctrl[5] = 0x00f8;
    // Column 3: row 0 at text word 3, row 1 at word 67, each half with its own colour.
    rig.text[3] = 0x0200;            // colour 1 in the lower half
    rig.text[3 + 2048] = 0x0400;     // colour 2 in the upper half
    rig.text[67] = 0x0600;           // colour 3
    rig.text[67 + 2048] = 0x8800;    // colour 4, flip y
    struct row {
        uint8_t flip;
        uint32_t m;
        uint32_t palette_base;
        uint8_t flags;
    } rows[] = {
        {0, 3 * 32 + 0, 16, 0},   // 0xf8 has bit 8 clear: lower half
        {0, 3 * 32 + 1, 64, 2},   // 0xf8 + 8 = 0x100: upper half
        {1, 3 * 32 + 0, 32, 0},   // flipped: the halves swap
        {1, 3 * 32 + 1, 48, 0},
    };
    for (const auto& r : rows) {
        rig.video.flip_screen = r.flip;
        tile_result got = run_callback(rig.video.pivot_tilemap, r.m);
        EXPECT_EQ(got.code, r.m);  // the pivot character is the tile's own position
        EXPECT_EQ(got.palette_base, r.palette_base) << r.m << " flip " << int(r.flip);
        EXPECT_EQ(got.flags, r.flags);
        EXPECT_EQ(got.gfx, 1);
    }
}

TEST(TileCallbacks, PivotKeepsItsHalfUntilRedrawn) {
    video_rig rig;
    rig.start();
    rig.fill_char(rig.pivot, 0, 1);
    rig.text[0] = 0x0200;
    rig.text[2048] = 0x0400;
    mv::tilemap_t* p = rig.video.pivot_tilemap;
    p->update_pixmap();
    EXPECT_EQ(p->pixmap.pix(0, 0), 16 + 1);
    rig.video_ctrl[5] = 0x100;  // alone, this redraws nothing
    p->update_pixmap();
    EXPECT_EQ(p->pixmap.pix(0, 0), 16 + 1);
    rig.video.text_written(2048);
    p->update_pixmap();
    EXPECT_EQ(p->pixmap.pix(0, 0), 32 + 1);
}

TEST(TileCallbacks, NotificationsMarkTheRightTiles) {
    video_rig rig;
    rig.start();
    for (auto& t : rig.video.tilemaps) t->update_pixmap();
    w5_video& v = rig.video;
    auto state_of = [](mv::tilemap_t* t, uint32_t m) { return t->tile_state[t->memory_to_logical[m]]; };

    v.text_written(2113);  // row 33, column 1
    EXPECT_EQ(state_of(v.text_tilemap, 2113), 0xff);
    EXPECT_EQ(state_of(v.pivot_tilemap, 33), 0xff);  // column 1, row 1
    v.text_written(65);    // the same pivot tile from the lower half
    EXPECT_EQ(state_of(v.pivot_tilemap, 33), 0xff);

    v.playfield_written(0x1000 + 2 * 37 + 1);  // slot 2, tile 37, code word
    EXPECT_EQ(state_of(v.playfield_tilemap[2], 37), 0xff);
    EXPECT_NE(state_of(v.playfield_tilemap[2], 36), 0xff);
    EXPECT_TRUE(v.playfield_tilemap[0]->clean);
    v.playfield_written(0x3000);  // no tilemap
    v.playfield_written(0x5fff);
    for (int k = 3; k < 6; k++) EXPECT_TRUE(v.playfield_tilemap[k]->clean);

    const uint32_t before = (*v.gfx_list)[0]->change_count;
    v.chars_written(16 * 5 + 3);
    EXPECT_TRUE((*v.gfx_list)[0]->is_dirty(5));
    EXPECT_EQ((*v.gfx_list)[0]->change_count, before + 1);
    v.chars_written(4096 * 4);  // beyond the set: ignored
    EXPECT_EQ((*v.gfx_list)[0]->change_count, before + 1);
    v.pivot_written(16 * 2047);
    EXPECT_TRUE((*v.gfx_list)[1]->is_dirty(2047));
}

TEST(TileCallbacks, PivotHalfFollowsEachRowOfItsBase) {
    // Colour 1 in the lower half of text RAM and colour 2 in the upper half, for
    // column 0 of every pivot row. A row takes the upper half while bit 8 of
    // (base + 8 row) differs from the flip.
    video_rig rig;
    rig.start();
    for (uint32_t row = 0; row < 32; row++) {
        rig.text[row * 64] = 1 << 9;
        rig.text[2048 + row * 64] = 2 << 9;
    }
    struct row {
        uint16_t base;
        uint8_t flip;
        uint32_t first_upper, last_upper;  // rows that read the upper half; first > last: none
    } rows[] = {
        {0x0000, 0, 1, 0},    // 0x000-0x0f8: bit 8 clear on every row
        {0x0040, 0, 24, 31},  // 0x040 + 8 * 24 = 0x100
        {0x00f8, 0, 1, 31},   // row 0 at 0x0f8, row 1 at 0x100
        {0x0100, 0, 0, 31},
        {0x01c0, 0, 0, 7},    // 0x1c0-0x1f8, then 0x200 from row 8 on
        {0x0040, 1, 0, 23},   // flipped: the halves swap
        {0x01c0, 1, 8, 31},
    };
    for (const auto& c : rows) {
        rig.video_ctrl[5] = c.base;
        rig.video.flip_screen = c.flip;
        for (uint32_t r = 0; r < 32; r++) {
            const bool upper = r >= c.first_upper && r <= c.last_upper;
            tile_result got = run_callback(rig.video.pivot_tilemap, r);  // column 0, row r
            EXPECT_EQ(got.palette_base, upper ? 32u : 16u)
                << "base " << std::hex << c.base << std::dec << " flip " << int(c.flip) << " row " << r;
        }
    }
}

TEST(TileCallbacks, EveryNotificationMarksOnlyItsOwnTile) {
    struct mark {
        int tilemap;  // 0-5 playfields, 6 text, 7 pivot
        uint32_t memory_index;
    };
    enum kind { playfield_word, text_word };
    struct row {
        kind k;
        uint32_t word;
        std::vector<mark> marks;
    } rows[] = {
        {playfield_word, 0x0000, {{0, 0}}},          // slot 0, tile 0, attributes
        {playfield_word, 0x0001, {{0, 0}}},          // its code word
        {playfield_word, 0x03fe, {{0, 511}}},        // the last tile of rows 0-15
        {playfield_word, 0x0400, {{0, 512}}},        // the first tile of rows 16-31
        {playfield_word, 0x07ff, {{0, 1023}}},       // the last tile of the slot
        {playfield_word, 0x0800, {{1, 0}}},
        {playfield_word, 0x2fff, {{5, 1023}}},       // the last word of slot 5
        {playfield_word, 0x3000, {}},                // no tilemap
        {text_word, 0, {{6, 0}, {7, 0}}},
        {text_word, 31, {{6, 31}, {7, 31 * 32}}},    // row 0, column 31
        {text_word, 32, {{6, 32}, {7, 32 * 32}}},    // row 0, column 32: the right half of the pivot layer
        {text_word, 63, {{6, 63}, {7, 63 * 32}}},
        {text_word, 64 * 31 + 40, {{6, 64 * 31 + 40}, {7, 40 * 32 + 31}}},  // row 31: the pivot's last row
        {text_word, 2048, {{6, 2048}, {7, 0}}},      // the upper half marks the same pivot tile
        {text_word, 2048 + 64 * 5 + 50, {{6, 2048 + 64 * 5 + 50}, {7, 50 * 32 + 5}}},
        {text_word, 4095, {{6, 4095}, {7, 63 * 32 + 31}}},
    };
    video_rig rig;
    rig.start();
    w5_video& v = rig.video;
    for (const auto& c : rows) {
        for (auto& t : v.tilemaps) t->update_pixmap();  // nothing left marked
        if (c.k == playfield_word)
            v.playfield_written(c.word);
        else
            v.text_written(c.word);
        for (int t = 0; t < 8; t++) {
            const mv::tilemap_t* map = v.tilemaps[size_t(t)].get();
            for (uint32_t m = 0; m < map->memory_to_logical.size(); m++) {
                bool want = false;
                for (const mark& k : c.marks) want = want || (k.tilemap == t && k.memory_index == m);
                ASSERT_EQ(map->tile_state[map->memory_to_logical[m]] == 0xff, want)
                    << (c.k == playfield_word ? "playfield word " : "text word ") << std::hex << c.word << std::dec
                    << ": tilemap " << t << " tile " << m;
            }
        }
    }
}

TEST(TileCallbacks, CharacterWriteRedrawsTheTextLayer) {
    video_rig rig;
    rig.start();
    rig.text[0] = 0x0007 | (2 << 9);  // character 7, colour 2
    rig.text[64 * 3 + 5] = 0x0007;    // character 7, colour 0
    mv::tilemap_t* t = rig.video.text_tilemap;
    t->update_pixmap();
    EXPECT_EQ(t->pixmap.pix(0, 0), 32);
    EXPECT_EQ(t->flagsmap.pix(0, 0), 0);  // pen 0 is transparent
    uint8_t pens[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    video_rig::put_char_row(rig.chars, 7, 0, video_rig::pens_to_long(pens));
    for (int w = 0; w < 16; w++) rig.video.chars_written(7 * 16 + w);
    t->update_pixmap();
    for (int x = 0; x < 8; x++) {
        EXPECT_EQ(t->pixmap.pix(x, 0), 32 + pens[x]);
        EXPECT_EQ(t->flagsmap.pix(x, 0), 0x10);
        EXPECT_EQ(t->pixmap.pix(5 * 8 + x, 3 * 8), pens[x]);
    }
}

TEST(TileCallbacks, PlayfieldPixmapUsesColourOverExtraPlanes) {
    video_rig rig(2, 2);
    rig.tile_pen(1, 0, 0, 0x3f);
    rig.tile_pen(1, 1, 0, 0x00);
    rig.start();
    rig.playfield[0] = 0x0e01;  // colour 1, extra planes 3, category 1
    rig.playfield[1] = 1;
    rig.video.playfield_written(0);
    mv::tilemap_t* t = rig.video.playfield_tilemap[0];
    t->update_pixmap();
    EXPECT_EQ(t->pixmap.pix(0, 0), 16 + 0x2f);   // colour 1 * 16 OR (0x3f AND 0x2f)
    EXPECT_EQ(t->flagsmap.pix(0, 0), 0x11);
    EXPECT_EQ(t->flagsmap.pix(1, 0), 0x01);
}

TEST(Palette, WrittenEntriesGetAnOpaqueTopByte) {
    video_rig rig;
    rig.start();
    rig.set_palette(17, 0x12345678);
    EXPECT_EQ(rig.video.palette[17], 0xff345678u);
    rig.set_palette(8191, 0x00abcdef);
    EXPECT_EQ(rig.video.palette[8191], 0xffabcdefu);
    rig.video.palette_written(8192);  // out of range: ignored
    EXPECT_EQ(rig.video.palette[0], 0xff000000u);
}

}  // namespace

// Line RAM decoding: latching, alpha modes, zoom wiring, scroll and row choice,
// clip windows and the classification of each playfield line by its tiles.
#include <gtest/gtest.h>

#include "tests/video/video_rig.h"

namespace {

// Line RAM groups by byte offset.
constexpr uint32_t colscroll_enable = 0x0000, clip_enable = 0x0200, blend_enable = 0x0400, pri_enable = 0x0600,
                   zoom_enable = 0x0800, palette_enable = 0x0a00, rowscroll_enable = 0x0c00, pf_pri_enable = 0x0e00,
                   colscroll_pf3 = 0x4400, clip_plane0 = 0x5000, sprite_blend = 0x6000, text_pri = 0x7200,
                   sprite_clip = 0x7400, zoom0 = 0x8000, palette0 = 0x9000, rowscroll0 = 0xa000, pf_pri0 = 0xb000;

struct line_rig : video_rig {
    line_rig() : video_rig(2, 4) {
        fill_tile(1, 1);  // opaque everywhere
        fill_tile(2, 2);
        fill_tile(3, 3);
        tile_pen(3, 15, 15, 0);  // one transparent pixel
        start();
    }
    const line_entry& entry(int slot, int L) const { return video.slot_line(slot, L); }
    uint8_t mode(int slot, int L) const { return entry(slot, L).flags_byte & 3; }
    // Row of the pixmap that a line's row pointer points into.
    int row_of(int slot, int L, const mv::tilemap_t* t) const {
        return int((entry(slot, L).row_start - t->pixmap.pixels.data()) / t->pixmap.pitch);
    }
    int column_of(int slot, int L) const { return int(entry(slot, L).pixel - entry(slot, L).row_start); }
    void pf_pri(int pf, int L, uint16_t w) { latch(pf_pri_enable, uint16_t(1 << (pf - 1)), pf_pri0 + 0x200 * (pf - 1), L, w); }
};

TEST(LineInfo, ZeroLineRamHidesEveryLayerOnEveryLine) {
    line_rig r;
    r.fill_playfield(0, 0, 1);
    r.frame();
    for (int s = 0; s < 5; s++)
        for (int L = 0; L < 256; L++) ASSERT_EQ(r.entry(s, L).flags_byte, 0) << s << " " << L;
    EXPECT_EQ(r.video.clip_info[100].sprite_normal, window_default_normal);
    EXPECT_EQ(r.video.clip_info[100].sprite_inverted, 0u);
}

TEST(LineInfo, ValuesLatchAlongTheWalk) {
    for (uint8_t flip : {0, 1}) {
        line_rig r;
        r.fill_playfield(0, 0, 1);
        r.pf_pri(1, 100, 0x2005);
        r.video.flip_screen = flip;
        r.frame();
        for (int L = 0; L < 256; L++) {
            const bool latched = flip ? L <= 100 : L >= 100;
            EXPECT_EQ(r.entry(0, L).priority, latched ? 0x2005 : 0) << "flip " << int(flip) << " line " << L;
        }
    }
}

TEST(LineInfo, AlphaModesFromThePriorityWord) {
    struct row {
        uint16_t word;
        int line;
        uint8_t flip, mode;
    } rows[] = {
        {0x0000, 100, 0, 0}, {0x2000, 100, 0, 1}, {0x1fff, 100, 0, 0}, {0xe000, 100, 0, 0}, {0x6000, 100, 0, 2},
        {0xa00f, 100, 0, 3}, {0x2000, 23, 0, 0},  {0x2000, 24, 0, 1},  {0x2000, 255, 0, 1}, {0x2000, 231, 1, 1},
        {0x2000, 232, 1, 0}, {0x2000, 0, 1, 1},
    };
    for (const auto& c : rows) {
        line_rig r;
        r.fill_playfield(1, 0, 1);
        for (int L = 0; L < 256; L++) r.pf_pri(2, L, c.word);
        r.video.flip_screen = c.flip;
        r.frame();
        EXPECT_EQ(r.mode(1, c.line), c.mode) << std::hex << c.word << std::dec << " line " << c.line;
    }
}

TEST(LineInfo, ZoomWordsAreCrossWiredForPlayfieldsTwoAndFour) {
    // Zoom words: 0x8000 = 0x1122, 0x8200 = 0x3344, 0x8400 = 0x5566, 0x8600 = 0x7788 (x zoom high byte).
    struct row {
        int pf;
        uint16_t enable;
        int x_zoom, row_at_101;  // row at line 101: 1 + 100 * y zoom / 128 (the first line never advances)
    } rows[] = {
        {1, 0x1, 0x11, 1 + 3400 / 128}, {2, 0x2, 0x33, 1},       {2, 0x8, 0x00, 1 + 13600 / 128},
        {3, 0x4, 0x55, 1 + 10200 / 128}, {4, 0x8, 0x77, 1},       {4, 0x2, 0x00, 1 + 6800 / 128},
    };
    for (const auto& c : rows) {
        line_rig r;
        r.fill_playfield(c.pf - 1, 0, 1);
        for (int L = 0; L < 256; L++) r.pf_pri(c.pf, L, 0x2000);
        r.line_word(zoom_enable, 0) = c.enable;
        r.line_word(zoom0 + 0x000, 0) = 0x1122;
        r.line_word(zoom0 + 0x200, 0) = 0x3344;
        r.line_word(zoom0 + 0x400, 0) = 0x5566;
        r.line_word(zoom0 + 0x600, 0) = 0x7788;
        r.frame();
        const int s = c.pf - 1;
        EXPECT_EQ(r.entry(s, 101).x_step, 0x10000 - (c.x_zoom << 8)) << "pf " << c.pf << " enable " << c.enable;
        EXPECT_EQ(r.row_of(s, 101, r.video.playfield_tilemap[s]), c.row_at_101) << "pf " << c.pf << " enable " << c.enable;
    }
}

TEST(LineInfo, FirstLineOfTheWalkNeverAdvancesTheSourceRow) {
    for (uint8_t flip : {0, 1}) {
        line_rig r;
        r.fill_playfield(0, 0, 1);
        for (int L = 0; L < 256; L++) r.pf_pri(1, L, 0x2000);
        const int first = flip ? 255 : 0;
        r.line_word(zoom_enable, first) = 1;
        r.line_word(zoom0, first) = 0x8080;  // x zoom 0x80 too, which the first line ignores
        r.video.flip_screen = flip;
        r.frame();
        mv::tilemap_t* t = r.video.playfield_tilemap[0];
        // Unflipped y origin 0x10000 (row 1); flipped 0xff000000 - 0x2ff0000 = 0xfc010000 (row 0xfc01 AND 0x1ff = 1).
        const int base = 1;
        const int L = flip ? 231 : 24;  // 24 lines after the first
        EXPECT_EQ(r.row_of(0, L, t), (base + 23) & 0x1ff) << "flip " << int(flip);
        EXPECT_EQ(r.entry(0, flip ? 254 : 1).x_step, 0x8000);
    }
}

TEST(LineInfo, RowScrollAndScrollRegistersGiveTheSourceX) {
    struct row {
        uint16_t x_register, rowscroll, zoom;
        int column;
        int32_t frac;
    } rows[] = {
        {0x0000, 0x0000, 0x00, 40, 0xfc00},  // 0x2e0000 + 0xfc00 - 0x60000, 10 steps of one pixel back and forth
        {0x0040, 0x0000, 0x00, 41, 0xfc00},
        {0x0001, 0x0000, 0x00, 40, 0xf800},
        {0x0000, 0x0040, 0x00, 41, 0xfc00},
        {0x0000, 0x0001, 0x00, 40, 0xf800},
        {0x0000, 0xffc0, 0x00, 39, 0xfc00},  // row scroll 1023 pixels wraps at 512
        {0x0000, 0x0000, 0x80, 35, 0xfc00},  // half-width steps: ten of them are five pixels
        {0x7fc0, 0x0000, 0x00, (40 + 0x1ff) & 0x1ff, 0xfc00},
    };
    for (const auto& c : rows) {
        line_rig r;
        r.fill_playfield(0, 0, 1);
        r.playfield_ctrl[0] = c.x_register;
        for (int L = 0; L < 256; L++) r.pf_pri(1, L, 0x2000);
        r.latch(rowscroll_enable, 1, rowscroll0, 100, c.rowscroll);
        r.latch(zoom_enable, 1, zoom0, 100, uint16_t(c.zoom << 8));
        r.frame();
        EXPECT_EQ(r.column_of(0, 100), c.column) << std::hex << c.x_register << " " << c.rowscroll;
        EXPECT_EQ(r.entry(0, 100).x_frac, c.frac) << std::hex << c.x_register << " " << c.rowscroll;
        EXPECT_EQ(r.entry(0, 100).row_end - r.entry(0, 100).row_start, 512);
    }
}

TEST(LineInfo, ColumnScrollAndTheSwitchToTheExtraTilemaps) {
    line_rig r;
    r.fill_playfield(2, 0, 1);
    r.fill_playfield(4, 0, 2);
    for (int L = 0; L < 256; L++) r.pf_pri(3, L, 0x2000);
    r.latch(colscroll_enable, 4, colscroll_pf3, 50, 0x0005);
    r.latch(colscroll_enable, 4, colscroll_pf3, 60, 0x0207);  // show tilemap 5, plus 7 rows
    r.latch(colscroll_enable, 4, colscroll_pf3, 70, 0x0000);
    r.frame();
    mv::tilemap_t* pf3 = r.video.playfield_tilemap[2];
    mv::tilemap_t* pf5 = r.video.playfield_tilemap[4];
    EXPECT_EQ(r.row_of(2, 49, pf3), 1);
    EXPECT_EQ(r.row_of(2, 50, pf3), 6);
    EXPECT_EQ(r.row_of(2, 60, pf5), 8);
    EXPECT_EQ(r.row_of(2, 70, pf3), 1);
    EXPECT_EQ(*r.entry(2, 60).pixel, 2);  // tile 2 of slot 4, colour 0
}

TEST(LineInfo, EachExtraTilemapBelongsToItsOwnPlayfield) {
    // Slots 2-5 show tiles 1, 2, 3 and 1 with colours 3, 4, 5 and 6: the pixel under a
    // line names the slot it came from (colour x 16 + pen).
    struct row {
        int pf;
        uint16_t colscroll;
        uint16_t want_pixel;
    } rows[] = {
        {3, 0x0000, 3 * 16 + 1}, {3, 0x0200, 5 * 16 + 3},  // playfield 3 switches to tilemap 5
        {4, 0x0000, 4 * 16 + 2}, {4, 0x0200, 6 * 16 + 1},  // playfield 4 to tilemap 6
    };
    for (const auto& c : rows) {
        line_rig r;
        r.fill_playfield(2, 3, 1);
        r.fill_playfield(3, 4, 2);
        r.fill_playfield(4, 5, 3);
        r.fill_playfield(5, 6, 1);
        for (int L = 0; L < 256; L++) r.pf_pri(c.pf, L, 0x2000);
        r.latch(colscroll_enable, uint16_t(1 << (c.pf - 1)), colscroll_pf3 + 0x200 * uint32_t(c.pf - 3), 0, c.colscroll);
        r.frame();
        EXPECT_EQ(*r.entry(c.pf - 1, 100).pixel, c.want_pixel) << "playfield " << c.pf << " " << std::hex << c.colscroll;
    }
}

TEST(LineInfo, PaletteOffsetPerLine) {
    line_rig r;
    r.fill_playfield(3, 0, 1);
    for (int L = 0; L < 256; L++) r.pf_pri(4, L, 0x2000);
    r.latch(palette_enable, 8, palette0 + 0x600, 80, 0x0203);  // bits 0-8: 3
    r.frame();
    EXPECT_EQ(r.entry(3, 79).palette_offset, 0);
    EXPECT_EQ(r.entry(3, 80).palette_offset, 3 * 16);
}

TEST(ClipWindows, NormalAndInvertedSets) {
    line_rig r;
    r.frame();
    clip_entry& ci = r.video.clip_info[100];
    const int16_t left[4] = {10, 50, 150, 60}, right[4] = {100, 200, 120, 60};
    std::copy(left, left + 4, ci.plane_left);
    std::copy(right, right + 4, ci.plane_right);
    struct row {
        uint16_t control;
        uint32_t normal, inverted;
        uint8_t shown;
    } rows[] = {
        {0x1100, 10 | 100u << 16, 0, 1},
        {0x1300, 50 | 100u << 16, 0, 1},
        {0x1110, window_default_normal, 10 | 100u << 16, 1},
        {0x0100, window_default_normal, 10 | 100u << 16, 1},  // invert sense clear: the sets swap
        {0x0110, 10 | 100u << 16, 0, 1},
        {0x1400, 0x12345678, 0, 0},                           // right below left: hidden, normal not written
        {0x1440, window_default_normal, 0, 1},                // alone in the inverted set it excludes nothing
        // Edges that meet make an inverted window all the same (of no column): it is
        // kept, and the line no longer counts as wholly covered.
        {0x1880, window_default_normal, 60 | 60u << 16, 1},
        {0x1330, window_default_normal, 10 | 200u << 16, 1},
        {0x1730, 150 | 120u << 16, 10 | 200u << 16, 0},
    };
    for (const auto& c : rows) {
        uint32_t normal = c.normal == 0x12345678 || c.shown == 0 ? 0x12345678 : window_default_normal;
        uint32_t inverted = 99;
        uint8_t shown = 1;
        r.video.clip_windows(100, c.control, normal, inverted, shown);
        EXPECT_EQ(shown, c.shown) << std::hex << c.control;
        EXPECT_EQ(normal, c.shown ? c.normal : 0x12345678u) << std::hex << c.control;
        EXPECT_EQ(inverted, c.inverted) << std::hex << c.control;
    }
}

TEST(ClipWindows, PlaneEdgesWithTheirNinthBits) {
    struct row {
        uint16_t plane_word, colscroll3;
        int16_t left, right;
    } rows[] = {
        {0xc060, 0x0000, 96 - 47, 192 - 48},
        {0xc060, 0x2000, 96 - 47, 448 - 48},   // playfield 3 bit 13: plane 0 right bit 8
        {0xc060, 0x1000, 352 - 47, 192 - 48},  // bit 12: plane 0 left bit 8
        {0x1010, 0x0000, 0, 0},                // below 47 / 48: raised to 0
    };
    for (const auto& c : rows) {
        line_rig r;
        r.latch(clip_enable, 1, clip_plane0, 0, c.plane_word);
        r.latch(colscroll_enable, 4, colscroll_pf3, 0, c.colscroll3);
        r.frame();
        EXPECT_EQ(r.video.clip_info[200].plane_left[0], c.left) << std::hex << c.plane_word << " " << c.colscroll3;
        EXPECT_EQ(r.video.clip_info[200].plane_right[0], c.right) << std::hex << c.plane_word << " " << c.colscroll3;
    }
    // Plane 3 takes its ninth bits from playfield 4's word, bits 14 and 15.
    line_rig r;
    r.latch(clip_enable, 8, clip_plane0 + 0x600, 0, 0x0101);
    r.latch(colscroll_enable, 8, colscroll_pf3 + 0x200, 0, 0xc000);
    r.frame();
    EXPECT_EQ(r.video.clip_info[30].plane_left[3], 257 - 47);
    EXPECT_EQ(r.video.clip_info[30].plane_right[3], 257 - 48);
}

TEST(ClipWindows, EveryPlaneTakesItsNinthBitsFromItsOwnPair) {
    // Every plane word is 0x1010 (edges 16 and 16, below the offsets: 0). The ninth bits
    // ride on the column-scroll words: playfield 3's bits 12-15 are plane 0 left, plane 0
    // right, plane 1 left, plane 1 right; playfield 4's the same for planes 2 and 3.
    struct row {
        uint16_t colscroll3, colscroll4;
        int16_t left[4], right[4];
    } rows[] = {
        {0x1000, 0, {225, 0, 0, 0}, {0, 0, 0, 0}},  // 256 + 16 - 47
        {0x2000, 0, {0, 0, 0, 0}, {224, 0, 0, 0}},  // 256 + 16 - 48
        {0x4000, 0, {0, 225, 0, 0}, {0, 0, 0, 0}},
        {0x8000, 0, {0, 0, 0, 0}, {0, 224, 0, 0}},
        {0, 0x1000, {0, 0, 225, 0}, {0, 0, 0, 0}},
        {0, 0x2000, {0, 0, 0, 0}, {0, 0, 224, 0}},
        {0, 0x4000, {0, 0, 0, 225}, {0, 0, 0, 0}},
        {0, 0x8000, {0, 0, 0, 0}, {0, 0, 0, 224}},
        {0x0fff, 0x0fff, {0, 0, 0, 0}, {0, 0, 0, 0}},  // the low bits are the column scroll only
    };
    for (const auto& c : rows) {
        line_rig r;
        for (unsigned k = 0; k < 4; k++) r.latch(clip_enable, uint16_t(1 << k), clip_plane0 + 0x200 * k, 0, 0x1010);
        r.latch(colscroll_enable, 4, colscroll_pf3, 0, c.colscroll3);
        r.latch(colscroll_enable, 8, colscroll_pf3 + 0x200, 0, c.colscroll4);
        r.frame();
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(r.video.clip_info[77].plane_left[k], c.left[k])
                << std::hex << c.colscroll3 << " " << c.colscroll4 << std::dec << " plane " << k;
            EXPECT_EQ(r.video.clip_info[77].plane_right[k], c.right[k])
                << std::hex << c.colscroll3 << " " << c.colscroll4 << std::dec << " plane " << k;
        }
    }
}

TEST(ClipWindows, SpriteClipWord) {
    struct row {
        uint16_t clip;
        uint32_t normal;
    } rows[] = {
        {0x0f0f, window_default_normal},           // enable bits 4-7 clear: off whatever else is set
        {0x0110, 49 | 144u << 16},                 // plane 0, sense set
        {0x0010, window_default_normal},           // sense clear: plane 0 goes to the inverted set
        {0x0130, window_none_sprite},              // planes 0 and 1 do not overlap: no sprite pixel passes
    };
    for (const auto& c : rows) {
        line_rig r;
        r.latch(clip_enable, 3, clip_plane0, 0, 0xc060);           // plane 0: [49, 144)
        r.latch(clip_enable, 3, clip_plane0 + 0x200, 0, 0xffd0);   // plane 1: [161, 207)
        r.latch(pri_enable, 4, sprite_clip, 0, c.clip);
        r.frame();
        EXPECT_EQ(r.video.clip_info[120].sprite_normal, c.normal) << std::hex << c.clip;
    }
}

TEST(LineCoverage, TilesDecideHiddenCoveredAndCategories) {
    struct row {
        const char* name;
        uint16_t pri;
        uint16_t attr;
        uint16_t code;
        int hole_column;     // a tile column given code `hole_code`, -1 none
        uint16_t hole_code;
        bool clipped;
        uint8_t flags;
    } rows[] = {
        {"all empty", 0x2000, 0, 0, -1, 0, false, 0},
        {"all opaque", 0x2000, 0, 1, -1, 0, false, 0x81},
        {"empty tile outside the line", 0x2000, 0, 1, 0, 0, false, 0x81},
        {"empty tile past the right edge", 0x2000, 0, 1, 23, 0, false, 0x81},
        {"empty tile inside", 0x2000, 0, 1, 2, 0, false, 0x01},
        {"tile with a hole", 0x2000, 0, 1, 10, 3, false, 0x01},
        {"clip window", 0x2000 | 0x1100, 0, 1, -1, 0, true, 0x01},
        {"blend, category 0", 0x6000, 0, 1, -1, 0, false, 0x92},
        {"blend, category 1", 0xa000, 0x0200, 1, -1, 0, false, 0xa3},
        {"blend, both categories", 0x6000, 0x0200, 1, 5, 2, false, 0xb2},
        {"blend, all empty", 0x6000, 0, 0, -1, 0, false, 0},
    };
    for (const auto& c : rows) {
        line_rig r;
        r.fill_playfield(0, c.attr, c.code);
        if (c.hole_column >= 0)
            r.playfield_tile(0, uint32_t(c.hole_column), 0, c.hole_code == 2 ? 0 : c.attr, c.hole_code);
        if (c.clipped) r.latch(clip_enable, 1, clip_plane0, 0, 0xc060);
        for (int L = 0; L < 256; L++) r.pf_pri(1, L, c.pri);
        r.frame();
        EXPECT_EQ(r.entry(0, 100).flags_byte, c.flags) << c.name;
    }
}

TEST(LineCoverage, EveryTileTheLineShowsCanLetTheLayerBehindThrough) {
    // Playfield 1 (opaque tile 1, colour 1) in front of playfield 2 (tile 1, colour 2),
    // with one tile column of playfield 1 replaced; a see-through tile there must keep
    // playfield 1 from covering the line. Tile 2 has only pen bit 4 set.
    constexpr uint32_t front = 0x010101, behind = 0x020202, bit4 = 0x030303;
    struct row {
        const char* name;
        bool flip;
        uint16_t x_register;
        uint32_t column;  // memory column of the replaced tile
        int tile_row;     // its memory row, -1 every row
        uint16_t attr, code;
        int probe;        // composed column inside that tile
        uint32_t want;
    } rows[] = {
        // Unflipped, no scroll: the line shows pixels 40-359, tile columns 2-22.
        {"empty, first column", false, 0, 2, -1, 1, 0, 0, behind},
        {"empty, last column, partly shown", false, 0, 22, -1, 1, 0, 319, behind},
        // x scroll 360: pixels 400-511 and 0-207, tile columns 25-31 and 0-12 of row 0.
        {"empty, past the wrap", false, 360 << 6, 5, 0, 1, 0, 200, behind},
        // Flipped: the line shows pixels 40-359 of the turned map, memory columns 29 down to 9 of row 31.
        {"empty, flipped, leftmost", true, 0, 29, 31, 1, 0, 0, behind},
        {"empty, flipped, rightmost", true, 0, 9, 31, 1, 0, 319, behind},
        {"pen bit 4 without extra planes", false, 0, 10, -1, 0x0201, 2, 124, behind},
        {"pen bit 4 under extra planes 2", false, 0, 10, -1, 0x0801, 2, 124, behind},
        {"pen bit 4 under extra planes 1", false, 0, 10, -1, 0x0402, 2, 124, bit4},
        // The coverage goes by the extra planes alone: colour bit 0 masks pen bit 4 here,
        // yet the tile counts as opaque, the line as covered, and the background shows.
        {"extra planes 1 with colour bit 0", false, 0, 10, -1, 0x0401, 2, 124, 0x090909},
        {"nothing replaced", false, 0, 10, -1, 1, 1, 124, front},
    };
    for (const auto& c : rows) {
        video_rig r(2, 3);
        r.fill_tile(1, 1);
        r.fill_tile(2, 0x10);
        r.start();
        r.fill_playfield(0, 1, 1);
        r.fill_playfield(1, 2, 1);
        for (uint32_t t = 0; t < 32; t++)
            if (c.tile_row < 0 || int(t) == c.tile_row) r.playfield_tile(0, c.column, t, c.attr, c.code);
        r.set_palette(0, 0x090909);
        r.set_palette(17, front);
        r.set_palette(33, behind);
        r.set_palette(48, bit4);  // colour 2, pen 0x10
        r.playfield_ctrl[0] = c.x_register;
        const int first = c.flip ? 255 : 0;
        r.latch(pf_pri_enable, 1, pf_pri0, first, 0x2003);
        r.latch(pf_pri_enable, 2, pf_pri0 + 0x200, first, 0x2001);
        r.video.flip_screen = c.flip ? 1 : 0;
        r.frame();
        EXPECT_EQ(r.rgb(46 + c.probe, c.flip ? 255 - 100 : 100), c.want) << c.name;
        EXPECT_EQ(r.rgb(46 + (c.probe + 160) % 320, c.flip ? 255 - 100 : 100), front) << c.name;  // elsewhere
    }
}

TEST(TextLine, ModesRowsAndThePivotSwitch) {
    line_rig r;
    r.video_ctrl[4] = 5;    // x = 41 - 5
    r.video_ctrl[5] = 0x210;  // y = -(0x10)
    r.latch(pri_enable, 2, text_pri, 0, 0x2000);
    r.latch(pri_enable, 2, text_pri, 100, 0x6003);
    r.latch(blend_enable, 1, sprite_blend, 150, 0xa000);
    r.frame();
    mv::tilemap_t* text = r.video.text_tilemap;
    mv::tilemap_t* pivot = r.video.pivot_tilemap;
    EXPECT_EQ(r.entry(4, 23).flags_byte, 0);
    EXPECT_EQ(r.entry(4, 24).flags_byte, 1);
    EXPECT_EQ(r.entry(4, 100).flags_byte, 0x12);  // blend mode A counts as category 0
    EXPECT_EQ(r.entry(4, 100).priority, 0x6003);
    EXPECT_EQ(r.entry(4, 100).x_frac, 0xffff);
    EXPECT_EQ(r.entry(4, 100).x_step, 0x10000);
    EXPECT_EQ(r.column_of(4, 100), 36);
    EXPECT_EQ(r.row_of(4, 24, text), (24 - 0x10) & 0x1ff);
    EXPECT_EQ(r.row_of(4, 100, text), 100 - 0x10);
    EXPECT_EQ(r.row_of(4, 149, text), 149 - 0x10);
    EXPECT_EQ(r.row_of(4, 150, pivot), (150 - 0x10) & 0xff);
    EXPECT_EQ(r.entry(4, 150).row_end - r.entry(4, 150).row_start, 512);

    line_rig f;
    f.video.flip_screen = 1;
    f.video_ctrl[5] = 0x10;
    f.latch(pri_enable, 2, text_pri, 255, 0x2000);
    f.frame();
    EXPECT_EQ(f.row_of(4, 0, f.video.text_tilemap), (0x10 + 255) & 0x1ff);
    EXPECT_EQ(f.column_of(4, 0), 34);
}

TEST(TextLine, ThePivotNeedsBothOfItsBits) {
    struct row {
        uint16_t sprite_blend;
        bool pivot;
    } rows[] = {{0x0000, false}, {0x2000, false}, {0x8000, false}, {0xa000, true}, {0xe0ff, true}, {0x7fff, false}};
    for (const auto& c : rows) {
        line_rig r;
        r.latch(pri_enable, 2, text_pri, 0, 0x2000);
        r.latch(blend_enable, 1, sprite_blend, 0, c.sprite_blend);
        r.frame();
        const mv::tilemap_t* want = c.pivot ? r.video.pivot_tilemap : r.video.text_tilemap;
        EXPECT_EQ(r.entry(4, 100).row_start, want->pixmap.row(100)) << std::hex << c.sprite_blend;
    }
}

}  // namespace

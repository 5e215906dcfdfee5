// The tile framework: planar decoding, region fractions, raw sets, tilemap
// mappings, flips, dirty tracking and the flags map.
#include <gtest/gtest.h>

#include <vector>

#include "mv/gfx_set.h"
#include "mv/tilemap.h"
#include "video/gfx_layouts.h"

namespace {

// 2 x 2 tiles of 2 planes: plane 0 in the first byte, plane 1 in the second;
// pixel (x, y) at bit 2y + x of each byte, counted from the most significant bit.
constexpr mv::tile_layout tiny_layout = {2, 2, mv::whole_region, 2, {0, 8}, {0, 1}, {0, 2}, 16};

TEST(GfxSet, DecodesPlanesMostSignificantBitFirstAndPlaneZeroHighest) {
    // Tile 0: plane 0 = 1000 0000, plane 1 = 1100 0000 -> pens 3, 1, 0, 0.
    // Tile 1: plane 0 = 0001 0000, plane 1 = 0010 0000 -> pens 0, 0, 1 (plane 1 only), 2 (plane 0 only).
    std::vector<uint8_t> src = {0x80, 0xc0, 0x10, 0x20};
    mv::gfx_set_t set(tiny_layout, src.data(), src.size(), 4, 100);
    ASSERT_EQ(set.total, 2u);  // the whole region: 32 bits / 16 bits per tile
    EXPECT_EQ(set.granularity, 4);
    EXPECT_EQ(set.colour_base, 100u);
    EXPECT_EQ(set.change_count, 1u);
    EXPECT_TRUE(set.is_dirty(0) && set.is_dirty(1));
    set.decode_tile(0);
    set.decode_tile(1);
    EXPECT_FALSE(set.is_dirty(0));
    const uint8_t* t0 = set.tile_pixels(0);
    EXPECT_EQ(t0[0], 3);
    EXPECT_EQ(t0[1], 1);
    EXPECT_EQ(t0[2], 0);
    EXPECT_EQ(t0[3], 0);
    const uint8_t* t1 = set.tile_pixels(1);
    EXPECT_EQ(t1[0], 0);
    EXPECT_EQ(t1[1], 0);
    EXPECT_EQ(t1[2], 1);
    EXPECT_EQ(t1[3], 2);
}

TEST(GfxSet, RegionFractionsResolveAgainstTheSourceLength) {
    struct row {
        uint32_t total;
        size_t bytes;
        uint32_t want;
    } rows[] = {
        {mv::whole_region, 40, 20},               // 320 bits / 16
        {mv::region_fraction(1, 2), 40, 10},      // half of it
        {mv::region_fraction(3, 4), 41, 15},      // (328 / 16) * 3 / 4 = 20 * 3 / 4
        {7, 40, 7},                               // a plain count stays
    };
    std::vector<uint8_t> src(64, 0);
    for (const auto& r : rows) {
        mv::tile_layout l = tiny_layout;
        l.total = r.total;
        mv::gfx_set_t set(l, src.data(), r.bytes, 1, 0);
        EXPECT_EQ(set.total, r.want) << std::hex << r.total;
        EXPECT_EQ(set.dirty.size(), r.want);
    }
    // A fractional offset: a + n * S / d. Plane 1 at half the source.
    mv::tile_layout l = tiny_layout;
    l.total = 1;
    l.plane_offset[1] = mv::region_fraction(1, 2, 0);
    std::vector<uint8_t> two = {0x00, 0x40};  // plane 1 = second byte = 16 bits / 2 = bit 8
    mv::gfx_set_t set(l, two.data(), two.size(), 1, 0);
    ASSERT_EQ(set.plane_offsets.size(), 2u);
    EXPECT_EQ(set.plane_offsets[1], 8u);
    set.decode_tile(0);
    EXPECT_EQ(set.tile_pixels(0)[1], 1);
}

TEST(GfxSet, WordSourceReadsTheLowHalfAsTheEvenByteOnAnyHost) {
    // A character row stored by the CPU as the long 0x76543210: pixel x = nibble x.
    std::vector<uint16_t> ram(4096, 0);
    ram[0] = 0x7654;
    ram[1] = 0x3210;
    ram[2] = 0xfedc;  // row 1: 0xfedcba98 -> pixels 8..15
    ram[3] = 0xba98;
    mv::gfx_set_t set(gfx_layouts::text_characters, nullptr, 0, 64, 0);
    EXPECT_EQ(set.total, 256u);
    set.set_source(ram.data(), ram.size());
    set.decode_tile(0);
    const uint8_t* px = set.tile_pixels(0);
    for (int x = 0; x < 8; x++) {
        EXPECT_EQ(px[x], x) << "row 0 pixel " << x;
        EXPECT_EQ(px[8 + x], 8 + x) << "row 1 pixel " << x;
    }
}

TEST(GfxSet, TileBeyondTheSourceDecodesReadablePartOnly) {
    // One and a half tiles of source with a fixed total of 2: the second tile's missing
    // half reads as zero instead of past the end.
    std::vector<uint8_t> src = {0xff, 0xff, 0xff};
    mv::tile_layout l = tiny_layout;
    l.total = 2;
    mv::gfx_set_t set(l, src.data(), src.size(), 1, 0);
    set.decode_tile(1);
    const uint8_t* t1 = set.tile_pixels(1);
    for (int i = 0; i < 4; i++) EXPECT_EQ(t1[i], 2);  // plane 0 present, plane 1 missing
    set.decode_tile(5);  // not below total: ignored
    mv::gfx_set_t none(l, nullptr, 0, 1, 0);
    none.decode_tile(0);
    EXPECT_EQ(none.tile_pixels(0)[0], 0);
}

TEST(GfxSet, RawSetsAndSourceRebinding) {
    std::vector<uint8_t> pix(2 * 4 * 4);
    for (size_t i = 0; i < pix.size(); i++) pix[i] = uint8_t(i);
    std::vector<uint8_t> src(8, 0);
    mv::gfx_set_t set(tiny_layout, src.data(), src.size(), 4, 0);
    set.set_raw(pix.data(), 4, 4, 2, 32, 128);
    EXPECT_TRUE(set.raw);
    EXPECT_EQ(set.granularity, 256);
    EXPECT_EQ(set.planes, 8);
    EXPECT_EQ(set.row_bytes, 4u);
    EXPECT_EQ(set.tile_bytes, 16u);
    EXPECT_TRUE(set.decoded.empty());
    EXPECT_TRUE(set.is_dirty(1));
    set.decode_tile(1);
    EXPECT_FALSE(set.is_dirty(1));
    EXPECT_EQ(set.tile_pixels(1)[5], 21);  // pixel (1, 1) of tile 1
    std::vector<uint8_t> other(32, 9);
    set.set_source(other.data(), other.size());
    EXPECT_EQ(set.pixels, other.data());
    EXPECT_TRUE(set.is_dirty(0) && set.is_dirty(1));
}

// A tilemap of 2 x 2 tiles of 2 x 2 pixels whose tile m shows pens 1, 2, 3, 4 + m
// (pixel order), with the tile's own flips taken from a table.
struct tiny_map {
    std::vector<uint8_t> pens;
    mv::gfx_list_t list;
    std::vector<uint8_t> tile_flags = std::vector<uint8_t>(4, 0);
    int calls = 0;
    mv::tilemap_t map;

    tiny_map(int mapper = 0, uint32_t cols = 2, uint32_t rows = 2)
        : pens(make_pens(cols * rows)),
          map(&list,
              [this](mv::tilemap_t&, mv::tile_data& t, uint32_t m) {
                  calls++;
                  t.pen_data = pens.data() + 4 * m;
                  t.palette_base = 0x100 * m;
                  t.flags = m < tile_flags.size() ? tile_flags[m] : 0;
              },
              mapper, 2, 2, cols, rows) {}
    static std::vector<uint8_t> make_pens(uint32_t n) {
        std::vector<uint8_t> p(4 * n);
        for (uint32_t m = 0; m < n; m++)
            for (int i = 0; i < 4; i++) p[4 * m + i] = uint8_t(i == 3 ? 4 + m : i + 1);
        return p;
    }
    uint16_t at(int x, int y) const { return map.pixmap.pix(x, y); }
};

TEST(Tilemap, FlipsTurnTilesAndPixels) {
    // Expected pixmap rows for each (tilemap flip, tile 0 flip) case; pixel value = 0x100 * tile + pen.
    struct row {
        uint32_t map_flip;
        uint8_t tile0_flip;
        uint16_t want[4][4];
    } rows[] = {
        {0, 0, {{0x001, 0x002, 0x101, 0x102}, {0x003, 0x004, 0x103, 0x105}, {0x201, 0x202, 0x301, 0x302}, {0x203, 0x206, 0x303, 0x307}}},
        {1, 0, {{0x102, 0x101, 0x002, 0x001}, {0x105, 0x103, 0x004, 0x003}, {0x302, 0x301, 0x202, 0x201}, {0x307, 0x303, 0x206, 0x203}}},
        {3, 0, {{0x307, 0x303, 0x206, 0x203}, {0x302, 0x301, 0x202, 0x201}, {0x105, 0x103, 0x004, 0x003}, {0x102, 0x101, 0x002, 0x001}}},
        // A tile flipped in x on a tilemap flipped in x is drawn unflipped.
        {1, mv::tile_flip_x, {{0x102, 0x101, 0x001, 0x002}, {0x105, 0x103, 0x003, 0x004}, {0x302, 0x301, 0x202, 0x201}, {0x307, 0x303, 0x206, 0x203}}},
        // On a tilemap flipped in y the rows of tiles swap and every tile is mirrored but tile 0.
        {2, mv::tile_flip_y, {{0x203, 0x206, 0x303, 0x307}, {0x201, 0x202, 0x301, 0x302}, {0x001, 0x002, 0x103, 0x105}, {0x003, 0x004, 0x101, 0x102}}},
    };
    for (const auto& r : rows) {
        tiny_map t;
        t.tile_flags[0] = r.tile0_flip;
        t.map.set_flip(r.map_flip);
        t.map.update_pixmap();
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 4; x++)
                EXPECT_EQ(t.at(x, y), r.want[y][x]) << "flip " << r.map_flip << " tile flip " << int(r.tile0_flip)
                                                    << " at " << x << "," << y;
    }
}

TEST(Tilemap, ColumnOrderMapping) {
    tiny_map t(1, 64, 32);
    EXPECT_EQ(t.map.memory_to_logical[33], 1u * 64 + 1);  // column 1, row 1
    EXPECT_EQ(t.map.logical_to_memory[64 + 1], 33u);
    EXPECT_EQ(t.map.width, 128);
    EXPECT_EQ(t.map.pixmap.pitch, 128);
    tiny_map odd(0, 3, 1);  // 6 pixels wide: the pitch is rounded up to 8
    EXPECT_EQ(odd.map.pixmap.pitch, 8);
    EXPECT_EQ(odd.map.flagsmap.pitch, 8);
}

TEST(Tilemap, DirtyTrackingRedrawsOnlyWhatChanged) {
    tiny_map t;
    t.map.update_pixmap();
    EXPECT_EQ(t.calls, 4);
    EXPECT_TRUE(t.map.clean);
    t.map.update_pixmap();
    EXPECT_EQ(t.calls, 4);  // clean: nothing drawn

    t.pens[4 * 3] = 9;
    t.map.mark_tile_dirty(3);
    EXPECT_FALSE(t.map.clean);
    t.map.update_pixmap();
    EXPECT_EQ(t.calls, 5);
    EXPECT_EQ(t.at(2, 2), 0x309);

    // Out of range: nothing changes, not even the clean flag.
    t.map.mark_tile_dirty(4);
    EXPECT_TRUE(t.map.clean);

    t.map.set_flip(0);  // rebuilding the mappings redraws everything
    EXPECT_FALSE(t.map.clean);
    t.map.update_pixmap();
    EXPECT_EQ(t.calls, 9);
}

TEST(Tilemap, ChangeCountOfAUsedSetRedrawsTheWholeLayer) {
    std::vector<uint8_t> src(16, 0);
    mv::gfx_set_t set(tiny_layout, src.data(), src.size(), 4, 0);
    tiny_map t;
    t.list.at(2) = &set;
    t.map.callback = [&](mv::tilemap_t&, mv::tile_data& d, uint32_t m) {
        t.calls++;
        d.gfx = m == 0 ? 2 : 255;
        d.pen_data = t.pens.data() + 4 * m;
    };
    t.map.update_pixmap();
    EXPECT_EQ(t.calls, 4);
    EXPECT_EQ(t.map.gfx_used, 1u << 2);
    EXPECT_EQ(t.map.gfx_seen[2], 1u);
    set.change_count++;
    t.map.update_pixmap();  // clean, but the set it drew from changed
    EXPECT_EQ(t.calls, 8);
    t.map.update_pixmap();
    EXPECT_EQ(t.calls, 8);
}

TEST(Tilemap, TransparentPenAndFlagsMap) {
    tiny_map t;
    t.pens[0] = 0;  // tile 0 pixel 0 transparent
    t.map.callback = [&](mv::tilemap_t&, mv::tile_data& d, uint32_t m) {
        d.pen_data = t.pens.data() + 4 * m;
        d.category = m == 1 ? 1 : 0;
        d.flags = m == 2 ? 0x70 : 0;
    };
    t.map.set_transparent_pen(0);
    EXPECT_FALSE(t.map.clean);
    t.map.update_pixmap();
    EXPECT_EQ(t.map.flagsmap.pix(0, 0), 0x00);  // pen 0: category alone
    EXPECT_EQ(t.map.flagsmap.pix(1, 0), 0x10);
    EXPECT_EQ(t.map.flagsmap.pix(2, 0), 0x11);  // category 1
    EXPECT_EQ(t.map.flagsmap.pix(0, 2), 0x70);  // flags bits 4-6 copied, layer bit inside them
    // Tile 0 mixes opaque and transparent pixels; the others are uniform.
    EXPECT_EQ(t.map.tile_state[0], 0x10);
    EXPECT_EQ(t.map.tile_state[1], 0x00);
    // Setting the same transparent pen again changes nothing.
    t.map.set_transparent_pen(0);
    EXPECT_TRUE(t.map.clean);
    // A general mapping: odd pens of group 0 transparent.
    t.map.map_pens_to_layer(0, 1, 1, mv::layer_transparent);
    t.map.update_pixmap();
    EXPECT_EQ(t.map.flagsmap.pix(1, 0), 0x10);  // pen 2
    EXPECT_EQ(t.map.flagsmap.pix(0, 1), 0x00);  // pen 3
}

TEST(Rect, IntersectionKeepsTheInnerEdgeOfEachSide) {
    // Inclusive rectangles {left, right, top, bottom}.
    struct row {
        mv::rect_t a, b, want;
    } rows[] = {
        {{0, 415, 0, 255}, {46, 365, 31, 254}, {46, 365, 31, 254}},  // the frame and its visible area
        {{46, 365, 31, 254}, {0, 415, 0, 255}, {46, 365, 31, 254}},  // either order
        {{10, 20, 5, 9}, {15, 30, 0, 6}, {15, 20, 5, 6}},            // each side from a different rectangle
        {{15, 30, 0, 6}, {10, 20, 5, 9}, {15, 20, 5, 6}},
        {{0, 9, 0, 9}, {9, 20, 9, 20}, {9, 9, 9, 9}},                // touching corners: one pixel
    };
    for (const auto& r : rows) {
        const mv::rect_t got = r.a.intersect(r.b);
        EXPECT_EQ(got, r.want) << r.a.left << "," << r.a.right << "," << r.a.top << "," << r.a.bottom << " with "
                               << r.b.left << "," << r.b.right << "," << r.b.top << "," << r.b.bottom;
    }
    EXPECT_TRUE((mv::rect_t{0, 9, 0, 9}.intersect(mv::rect_t{10, 20, 0, 9}).empty()));
    EXPECT_TRUE((mv::rect_t{0, 9, 0, 9}.intersect(mv::rect_t{0, 9, 10, 20}).empty()));
}

TEST(Bitmap, FillCoversTheRectangleWithBothEdgesAndNothingElse) {
    struct row {
        mv::rect_t r;
        int left, right, top, bottom;  // the part inside the 8 x 6 bitmap; right < left: none
    } rows[] = {
        {{1, 3, 1, 2}, 1, 3, 1, 2},
        {{0, 7, 0, 5}, 0, 7, 0, 5},      // the whole bitmap: last column and row included
        {{7, 7, 5, 5}, 7, 7, 5, 5},      // the bottom right pixel alone
        {{-5, 2, -1, 10}, 0, 2, 0, 5},   // cut to the bitmap
        {{6, 20, 4, 4}, 6, 7, 4, 4},
        {{3, 2, 0, 5}, 0, -1, 0, -1},    // empty
    };
    for (const auto& c : rows) {
        mv::bitmap_t<uint8_t> b;
        b.allocate(8, 6, 16);
        b.fill(9);
        b.fill(1, c.r);
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 16; x++) {
                const bool in = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                ASSERT_EQ(b.pix(x, y), in ? 1 : 9) << "rect " << c.r.left << "," << c.r.right << "," << c.r.top << ","
                                                  << c.r.bottom << " at " << x << "," << y;
            }
    }
}

TEST(Tilemap, MissingCallbackIsAProgrammingError) {
    mv::gfx_list_t list;
    mv::tilemap_t map(&list, nullptr, 0, 8, 8, 1, 1);
    EXPECT_THROW(map.update_pixmap(), std::logic_error);
}

}  // namespace

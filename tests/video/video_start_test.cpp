// Start-up of the video: frame, palette, gfx sets, plane merge, tilemaps, coverage.
#include <gtest/gtest.h>

#include "mv/gfx_set.h"
#include "tests/video/video_rig.h"
#include "video/gfx_layouts.h"

namespace {

// Starts from 8 sprites and 6 playfield tiles, so the totals below follow the region sizes and a
// mix-up of the two regions would show.
TEST(VideoStart, BuildsFramePaletteSetsAndTilemaps) {
    video_rig rig(8, 6);
    rig.start();
    w5_video& v = rig.video;
    EXPECT_EQ(v.bitmap.width, 416);
    EXPECT_EQ(v.bitmap.height, 256);
    EXPECT_EQ(v.bitmap.pitch, 416);
    // Edges are inclusive: 365 - 46 + 1 = 320 columns and 254 - 31 + 1 = 224 rows.
    EXPECT_EQ(v.visible_area, (mv::rect_t{46, 365, 31, 254}));
    for (uint32_t p : v.bitmap.pixels) ASSERT_EQ(p, 0u);
    ASSERT_EQ(v.palette.size(), 8192u);
    // Palette entries start as opaque black, with the top byte set, while the frame starts as
    // plain 0. The rig's rgb() masks that byte off, so only a raw comparison like this one tells
    // them apart.
    for (uint32_t c : v.palette) ASSERT_EQ(c, 0xff000000u);

    ASSERT_NE(v.gfx_list, nullptr);
    const mv::gfx_list_t& list = *v.gfx_list;
    ASSERT_TRUE(list[0] && list[1] && list[2] && list[3]);
    EXPECT_EQ(list[4], nullptr);
    EXPECT_EQ(list[5], nullptr);
    EXPECT_EQ(list[0]->total, 256u);
    EXPECT_EQ(list[1]->total, 2048u);
    EXPECT_EQ(list[2]->total, 8u);
    EXPECT_EQ(list[3]->total, 6u);
    EXPECT_TRUE(list[2]->raw && list[3]->raw);
    // Pens go up to 63 but a colour steps by 16 entries, so neighbouring colours overlap. set_raw
    // leaves a granularity of 256, as the raw set test shows, so 16 is not what a raw set gets by
    // itself.
    EXPECT_EQ(list[2]->granularity, 16);
    EXPECT_EQ(list[3]->granularity, 16);
    EXPECT_EQ(list[0]->granularity, 16);
    EXPECT_EQ(list[2]->colour_base, 4096u);
    EXPECT_EQ(list[3]->colour_count, 512u);
    // One byte per pixel: 16 x 16 = 256 bytes for each tile.
    EXPECT_EQ(v.merged_sprites.size(), 8u * 256);
    EXPECT_EQ(v.merged_tiles.size(), 6u * 256);

    EXPECT_EQ(v.tilemaps.size(), 8u);
    // The named pointers only borrow; the tilemaps vector owns the objects.
    EXPECT_EQ(v.playfield_tilemap[0], v.tilemaps[0].get());
    EXPECT_EQ(v.text_tilemap, v.tilemaps[6].get());
    EXPECT_EQ(v.pivot_tilemap, v.tilemaps[7].get());
    EXPECT_EQ(v.text_tilemap->width, 512);
    EXPECT_EQ(v.pivot_tilemap->height, 256);
    EXPECT_TRUE(v.pivot_tilemap->column_major);
    // A slot is 32 x 32 tiles of two words, 0x800 words, so slot 2 begins at word 0x1000.
    EXPECT_EQ(v.playfield_slot[2], rig.playfield.data() + 0x1000);
    EXPECT_EQ(v.sprite_lag, 2);
    EXPECT_EQ(v.game_id, 10);
    ASSERT_NE(v.config, nullptr);
    EXPECT_EQ(v.config->sprite_lag, 2u);
    EXPECT_EQ(v.last_alpha, 0xffff);
    for (uint8_t a : v.alpha_levels) EXPECT_EQ(a, 0x7f);
}

// The rig's start() runs release, clear and init in that order on an object already in use. Sprite
// RAM belongs to the rig, so its word 5 is zeroed through the pointers handed to the video.
TEST(VideoStart, StartingTwiceLeavesOneSetOfEverythingAndClearsSpriteRam) {
    video_rig rig;
    rig.start();
    rig.sprite[5] = 0x1234;
    rig.video.flip_screen = 1;
    rig.start();
    EXPECT_EQ(rig.video.tilemaps.size(), 8u);
    EXPECT_EQ(rig.sprite[5], 0);
    EXPECT_EQ(rig.video.flip_screen, 0);
    EXPECT_EQ(rig.video.sprite_count(), 0u);
}

TEST(VideoStart, HighPlaneLayoutsGiveBitsFourAndFive) {
    // Decode the high-plane regions with their own layouts, as init does before it merges.
    video_rig rig(1, 1);
    // Pixels 5, 6 and 7 share byte 1 of row 2, two bits each: 0x30 stores 0x0c, 0x20 stores 0x20
    // and 0x10 stores 0x40, giving 0x6c.
    rig.sprite_pen(0, 5, 2, 0x30);
    rig.sprite_pen(0, 6, 2, 0x20);
    rig.sprite_pen(0, 7, 2, 0x10);
    // Playfield tiles keep the two planes in separate bytes: pixel 3 sets bit 3 of row byte 1, and
    // pixel 12 sets bit 4 of row byte 2.
    rig.tile_pen(0, 3, 1, 0x20);
    rig.tile_pen(0, 12, 1, 0x10);
    mv::gfx_set_t sh(gfx_layouts::sprite_high_planes, rig.rom.sprite_gfx_hi.data(), rig.rom.sprite_gfx_hi.size(), 256, 4096);
    mv::gfx_set_t th(gfx_layouts::playfield_high_planes, rig.rom.tile_gfx_hi.data(), rig.rom.tile_gfx_hi.size(), 512, 0);
    ASSERT_EQ(sh.total, 1u);
    ASSERT_EQ(th.total, 1u);
    sh.decode_tile(0);
    th.decode_tile(0);
    // Planes 2-5 of the high layouts repeat plane 0's bit; only bits 4-5 are kept by the merge.
    EXPECT_EQ(sh.tile_pixels(0)[2 * 16 + 5] & 0x30, 0x30);
    EXPECT_EQ(sh.tile_pixels(0)[2 * 16 + 6] & 0x30, 0x20);
    EXPECT_EQ(sh.tile_pixels(0)[2 * 16 + 7] & 0x30, 0x10);
    // Pixel 4 shares its byte with the three set pixels and must stay clear.
    EXPECT_EQ(sh.tile_pixels(0)[2 * 16 + 4] & 0x30, 0x00);
    EXPECT_EQ(th.tile_pixels(0)[1 * 16 + 3] & 0x30, 0x20);
    EXPECT_EQ(th.tile_pixels(0)[1 * 16 + 12] & 0x30, 0x10);
}

TEST(VideoStart, MergesHighPlanesIntoSixBitPens) {
    video_rig rig(2, 2);
    // The pens cover low planes alone (0x0f), high planes alone (0x10) and mixtures, with opposite
    // corners of tile 0 among the positions.
    struct px {
        int tile, x, y;
        uint8_t pen;
    } cases[] = {{0, 0, 0, 0x35}, {0, 1, 0, 0x0f}, {0, 15, 15, 0x3f}, {1, 6, 9, 0x21}, {1, 9, 3, 0x10}};
    for (const auto& c : cases) {
        rig.sprite_pen(c.tile, c.x, c.y, c.pen);
        rig.tile_pen(c.tile, c.x, c.y, c.pen);
    }
    rig.start();
    mv::gfx_set_t& spr = *(*rig.video.gfx_list)[2];
    mv::gfx_set_t& til = *(*rig.video.gfx_list)[3];
    for (const auto& c : cases) {
        EXPECT_EQ(spr.tile_pixels(c.tile)[c.y * 16 + c.x], c.pen) << "sprite " << c.tile << " " << c.x << "," << c.y;
        EXPECT_EQ(til.tile_pixels(c.tile)[c.y * 16 + c.x], c.pen) << "tile " << c.tile << " " << c.x << "," << c.y;
    }
    // Never written, though its high-plane byte also holds pixels 0 and 1.
    EXPECT_EQ(spr.tile_pixels(0)[2], 0);
}

TEST(VideoStart, CoverageTablesByExtraPlaneMask) {
    video_rig rig(1, 4);
    rig.fill_tile(0, 0x30);  // only high bits
    rig.fill_tile(1, 0x01);  // opaque under every mask
    rig.fill_tile(2, 0x01);
    rig.tile_pen(2, 4, 4, 0x00);  // one hole
    rig.fill_tile(3, 0x10);
    // Tile 3 is 0x10 with a single 0x20 pixel. Mask 0x0f leaves nothing (2), 0x1f loses the single
    // pixel (3), 0x2f keeps only that pixel (3), and 0x3f keeps them all (1).
    rig.tile_pen(3, 0, 0, 0x20);
    rig.start();
    const auto& cov = rig.video.tile_coverage;
    // Codes as the rows show them: 1 when every pixel is non-zero under the mask, 2 when every
    // pixel is zero, 3 when they are mixed. Bit 0 of the table index adds plane 4 to the mask, bit
    // 1 adds plane 5.
    struct row {
        int tile;
        uint8_t want[4];  // masks 0x0f, 0x1f, 0x2f, 0x3f
    } rows[] = {{0, {2, 1, 1, 1}}, {1, {1, 1, 1, 1}}, {2, {3, 3, 3, 3}}, {3, {2, 3, 3, 1}}};
    for (const auto& r : rows)
        for (int k = 0; k < 4; k++) EXPECT_EQ(cov[k][r.tile], r.want[k]) << "tile " << r.tile << " mask " << k;
}

TEST(VideoStart, EmptyRegionsGiveEmptySetsWithoutFaults) {
    video_rig rig(0, 0);
    rig.start();
    EXPECT_EQ((*rig.video.gfx_list)[2]->total, 0u);
    // Word 1 is the code of the first tile; 7 lies beyond a set of 0 tiles, so drawing has to
    // leave pen 0.
    rig.playfield[1] = 7;
    rig.video.playfield_written(1);
    rig.video.playfield_tilemap[0]->update_pixmap();
    EXPECT_EQ(rig.video.playfield_tilemap[0]->pixmap.pix(0, 0), 0);
    rig.sprite_entry_words(0, {1, 0, 100, 100, 0, 0, 0, 0});
    // Parsing and drawing directly uses sprite RAM as it stands, without going through
    // buffer_sprites.
    rig.video.parse_sprites(rig.sprite.data());
    rig.video.draw_sprites(rig.video.bitmap, rig.video.visible_area);
    EXPECT_EQ(rig.video.bitmap.pix(100, 100), 0u);
}

}  // namespace

namespace {

// Holds copies, because a view is compared after later starts have rebuilt the video it came from.
struct decoded_view {
    std::vector<uint8_t> sprites, tiles, coverage[4];
};
// Every tile's pixels as drawing sees them (a tile is filled on first use).
std::vector<uint8_t> pixels_of(const mv::gfx_set_t& set) {
    std::vector<uint8_t> v;
    for (uint32_t t = 0; t < set.total; t++) v.insert(v.end(), set.tile_pixels(t), set.tile_pixels(t) + set.tile_bytes);
    return v;
}
// Needs a started video, since it dereferences gfx_list and its sets 2 and 3.
decoded_view decoded_of(const w5_video& v) {
    decoded_view d;
    d.sprites = pixels_of(*(*v.gfx_list)[2]);
    d.tiles = pixels_of(*(*v.gfx_list)[3]);
    for (int k = 0; k < 4; k++) d.coverage[k] = v.tile_coverage[k];
    return d;
}
bool same(const decoded_view& a, const decoded_view& b) {
    bool eq = a.sprites == b.sprites && a.tiles == b.tiles;
    for (int k = 0; k < 4; k++) eq = eq && a.coverage[k] == b.coverage[k];
    return eq;
}

}  // namespace

TEST(VideoStart, PowerOnAgainKeepsTheDecodeOnlyForTheSameGraphics) {
    // Each power-on must show what a first power-on over the same regions shows.
    video_rig rig(3, 5);
    rig.sprite_pen(1, 4, 7, 0x2b);
    rig.tile_pen(2, 9, 3, 0x31);
    rig.tile_pen(4, 0, 0, 0x10);
    // The reference result: a new video over a copy of the current regions, with no earlier decode
    // to reuse.
    auto fresh = [&]() {
        video_rig other(3, 5);
        other.rom = rig.rom;
        other.start();
        return decoded_of(other.video);
    };
    rig.start();
    const decoded_view first = decoded_of(rig.video);
    EXPECT_TRUE(same(first, fresh()));
    rig.start();  // the same graphics: taken from the last power-on
    EXPECT_TRUE(same(decoded_of(rig.video), first));
    // Used only before the next start(), which releases the video.
    const mv::gfx_set_t& tiles = *(*rig.video.gfx_list)[3];
    EXPECT_TRUE(tiles.raw);
    EXPECT_EQ(tiles.tile_pixels(2)[3 * 16 + 9], 0x31);
    // A change in any of the four regions, even in place, decodes again.
    struct change {
        // Each offset falls in a different tile from the others of its kind. Flipping 0x24 at
        // sprite byte 130, for instance, alters pixels 4 and 5 in row 0 of tile 1.
        const char* name;
        std::vector<uint8_t> graphics_regions::*region;
        size_t at;
    } changes[] = {{"sprite low planes", &graphics_regions::sprite_gfx, 130},
                   {"sprite high planes", &graphics_regions::sprite_gfx_hi, 64 * 2 + 5},
                   {"tile low planes", &graphics_regions::tile_gfx, 128 * 4 + 1},
                   {"tile high planes", &graphics_regions::tile_gfx_hi, 64 * 3 + 2}};
    for (const change& c : changes) {
        (rig.rom.*c.region)[c.at] ^= 0x24;
        // Read after the region changed but before the restart. Every tile was already read since
        // the last start, so tiles filled on first use still hold the old pixels here.
        const decoded_view before = decoded_of(rig.video);
        rig.start();
        const decoded_view now = decoded_of(rig.video);
        EXPECT_FALSE(same(now, before)) << c.name;
        // Changes are not undone between rounds; fresh() copies the regions as they are now, so
        // both sides include the earlier ones.
        EXPECT_TRUE(same(now, fresh())) << c.name;
    }
    // Other sizes: decoded again as well.
    rig.rom.tile_gfx.resize(rig.rom.tile_gfx.size() + 128, 0x11);
    // Both regions grow by one tile's share, 128 and 64 bytes, taking the total from 5 to 6.
    rig.rom.tile_gfx_hi.resize(rig.rom.tile_gfx_hi.size() + 64, 0);
    rig.start();
    EXPECT_EQ((*rig.video.gfx_list)[3]->total, 6u);
    video_rig grown(3, 6);
    grown.rom = rig.rom;
    grown.start();
    EXPECT_TRUE(same(decoded_of(rig.video), decoded_of(grown.video)));
}

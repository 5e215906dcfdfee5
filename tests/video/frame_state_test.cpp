// Frame order, scroll registers, the two-frame sprite lag and the video's state block.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/video/video_rig.h"

namespace {

// These tests change a rig's RAM, registers or flip flag and then check scroll values, parsed
// sprites, pixels or saved bytes. Sprite data moves from sprite RAM to sprite_buffer, from there
// to sprite_list, and then into the frame; lag_rig::vblank draws before it buffers, and that order
// gives the two-frame delay. The state tests save both stages in a block with a fixed byte layout
// and load it into a second rig. A rig is started before it draws or loads; one test covers a
// video that was never started.
TEST(Scroll, RegistersToLineOrigins) {
    // Words 0-3 of pf are the x registers of playfields 1-4 and words 4-7 their y registers. The x
    // values are 16.16 fixed point: 0x0040 adds one whole pixel (0x10000), while the low six bits
    // are subtracted from the fraction, so 0x0001 turns 0xfc00 into 0xf800. The playfields start
    // 6, 10, 14 and 18 pixels to the left. A y register counts 1/128 of a row, so 1 adds 512.
    struct row {
        uint8_t flip;
        uint16_t pf[8];
        uint16_t text_x, text_y;
        // On a flipped screen x is negated and moved by a further 0x1a0 = 416 pixels, the width of
        // the frame.
        int32_t x[4], y[4];
        // Text y uses nine bits of its register: 0x2ff gives 0xff, negated when unflipped and kept
        // positive when flipped.
        int32_t tx, ty;
    } rows[] = {
        {0, {0x0040, 0, 0, 0x0001, 0, 1, 0, 0}, 0, 0x2ff,
         {0x10000 + 0xfc00 - 0x60000, 0xfc00 - 0xa0000, 0xfc00 - 0xe0000, 0xf800 - 0x120000},
         {0x10000, 0x10000 + 512, 0x10000, 0x10000}, 41, -0xff},
        {1, {0x0040, 0, 0, 0, 0, 0, 0, 0}, 0, 0x2ff,
         {-(0x10000 + 0xfc00 - 0x60000) - 0x1a00000, -(0xfc00 - 0xa0000) - 0x1a00000,
          -(0xfc00 - 0xe0000) - 0x1a00000, -(0xfc00 - 0x120000) - 0x1a00000},
         {0x2ff0000, 0x2ff0000, 0x2ff0000, 0x2ff0000}, 34, 0xff},
        {0, {0xffff, 0, 0, 0, 0xffff, 0, 0, 0}, 100, 0x1ff,
         {int32_t(0x3ffu << 16) - 0x60000, 0xfc00 - 0xa0000, 0xfc00 - 0xe0000, 0xfc00 - 0x120000},
         {0xffff * 512 + 0x10000, 0x10000, 0x10000, 0x10000}, 41 - 100, -0x1ff},
    };
    for (const auto& c : rows) {
        video_rig rig;
        rig.start();
        std::copy(c.pf, c.pf + 8, rig.playfield_ctrl);
        rig.video_ctrl[4] = c.text_x;
        rig.video_ctrl[5] = c.text_y;
        rig.video.flip_screen = c.flip;
        const w5_video::scroll_values v = rig.video.read_scroll();
        for (int n = 0; n < 4; n++) {
            EXPECT_EQ(v.playfield_x[n], c.x[n]) << "flip " << int(c.flip) << " playfield " << n + 1;
            EXPECT_EQ(v.playfield_y[n], c.y[n]) << "flip " << int(c.flip) << " playfield " << n + 1;
        }
        EXPECT_EQ(v.text_x, c.tx);
        EXPECT_EQ(v.text_y, c.ty);
    }
}

struct lag_rig : video_rig {
    lag_rig() : video_rig(4, 2) {
        fill_sprite(1, 1);
        fill_sprite(2, 2);
        start();
        // Sprite pens start at palette entry 4096, so with colour 0 the pixels of tile 1 (pen 1)
        // use entry 4097 and those of tile 2 use entry 4098.
        set_palette(4096 + 1, 0x111111);
        set_palette(4096 + 2, 0x222222);
    }
    // Writes list entry 0 each time, so a later call replaces the earlier sprite in RAM; copies
    // already buffered or parsed keep the old one.
    void put_sprite(uint16_t tile, uint16_t x) { sprite_entry_words(0, {tile, 0, x, 100, 0, 0, 0, 0}); }
    // A sprite written before call 1 is copied by call 1, parsed by call 2 and drawn by call 3.
    // Buffering before drawing would shorten the lag by a frame.
    void vblank() {
        screen_update_now();
        video.buffer_sprites();
    }
    void screen_update_now() { video.screen_update(); }
    // A playfield and the text layer shown, so that the frame has more than sprites.
    void colour_scene() {
        fill_char(chars, 1, 3);
        // Character 1 occupies words 16-31 of character RAM. The data was stored directly, so the
        // video has to be told which words changed.
        for (int w = 16; w < 32; w++) video.chars_written(uint32_t(w));
        for (uint32_t w = 20 * 64; w < 26 * 64; w++) {  // text pixmap rows 160-207
            // Character 1 with colour 2: its pen 3 selects palette entry 2 * 16 + 3 = 35, set to
            // green below.
            text[w] = 1 | 2 << 9;
            video.text_written(w);
        }
        set_palette(32 + 3, 0x00ff00);
        line_word(0x0600, 0) = 2;
        line_word(0x7200, 0) = 0x2001;
    }
};

TEST(SpriteLag, ListTrailsSpriteRamByTwoFrames) {
    lag_rig r;
    r.put_sprite(1, 100);
    r.video.buffer_sprites();  // parses the empty copy, copies sprite RAM
    EXPECT_EQ(r.video.sprite_count(), 0u);
    r.put_sprite(2, 150);
    r.video.buffer_sprites();  // parses the first copy
    ASSERT_EQ(r.video.sprite_count(), 1u);
    EXPECT_EQ(r.video.sprite_list[0].x, 100);
    // Sprite RAM and the buffered copy already hold the sprite at 150, but drawing uses the parsed
    // list, which still holds the one at 100.
    r.video.screen_update();
    EXPECT_EQ(r.rgb(105, 105), 0x111111u);
    r.video.buffer_sprites();
    EXPECT_EQ(r.video.sprite_list[0].x, 150);
    EXPECT_EQ(r.video.sprite_list[0].tile, 2u);
}

TEST(Frame, FlipChangeRedrawsEveryTilemapInTheSameFrame) {
    video_rig r(2, 2);
    r.fill_tile(1, 1);
    r.start();
    r.playfield_tile(0, 0, 0, 1, 1);  // top left tile only
    r.video.screen_update();
    // Colour 1, pen 1: 1 * 16 + 1 = 17.
    EXPECT_EQ(r.video.playfield_tilemap[0]->pixmap.pix(0, 0), 17);
    // The flag is set with no notification, so screen_update itself has to notice the change and
    // redraw the cached pixmaps before composing.
    r.video.flip_screen = 1;
    r.video.screen_update();
    for (auto& t : r.video.tilemaps) EXPECT_EQ(t->flip, 3u);
    EXPECT_EQ(r.video.playfield_tilemap[0]->pixmap.pix(0, 0), 0);
    // Turned on both axes, pixel (0, 0) of the 512 x 512 map lands at (511, 511).
    EXPECT_EQ(r.video.playfield_tilemap[0]->pixmap.pix(511, 511), 17);
}

TEST(Frame, BeforeInitNothingIsDrawn) {
    w5_video v;
    v.clear();
    // The state block serves as a snapshot: if an ignored call changed any saved field, the
    // comparison at the end would fail.
    mv::state_writer before;
    v.save_state(before);
    ASSERT_EQ(before.size(), w5_video::state_block_bytes);
    // A frame target of the board's size, filled with a mark that no render leaves.
    mv::bitmap_t<uint32_t> target;
    target.allocate(416, 256);
    target.fill(0x5A5A5A5Au);
    v.screen_update(target);
    v.screen_update();
    v.buffer_sprites();
    v.playfield_written(3);
    v.text_written(3);
    v.chars_written(3);
    v.pivot_written(3);
    v.palette_written(3);
    for (uint32_t p : target.pixels) ASSERT_EQ(p, 0x5A5A5A5Au);
    EXPECT_TRUE(v.bitmap.pixels.empty());
    mv::state_writer after;
    v.save_state(after);
    EXPECT_EQ(after.data, before.data);
    v.release();
}

// Offsets of the fields of the state block.
constexpr size_t off_flip = 0, off_extra = 1, off_pen_mask = 2, off_alpha_levels = 4, off_last_alpha = 12,
                 off_factors = 14, off_sprite_buffer = 198, off_sprite_list = 65734, off_count = 90310;

TEST(VideoState, BlockRightAfterStartUp) {
    video_rig r;
    r.start();
    mv::state_writer w;
    r.video.save_state(w);
    // The buffer takes 65,536 bytes from 198, the list 1,024 records of 24 bytes from 65,734, and
    // the count four bytes from 90,310, which ends the block at 90,314.
    ASSERT_EQ(w.size(), 90314u);
    const std::vector<uint8_t>& b = w.data;
    EXPECT_EQ(b[off_flip], 0);
    EXPECT_EQ(b[off_pen_mask], 0x0f);
    for (int i = 0; i < 8; i++) EXPECT_EQ(b[off_alpha_levels + i], 0x7f);
    EXPECT_EQ(b[off_last_alpha], 0xff);
    EXPECT_EQ(b[off_last_alpha + 1], 0xff);
    for (size_t i = off_sprite_buffer; i < w.size(); i++) ASSERT_EQ(b[i], 0) << i;
}

TEST(VideoState, RoundTripAcrossTheSpriteLag) {
    lag_rig a;
    a.colour_scene();
    a.put_sprite(1, 100);
    a.vblank();
    a.put_sprite(2, 120);
    a.vblank();
    a.put_sprite(1, 140);
    // Saved with one parsed list and one buffered copy pending, then loaded into a fresh video.
    const std::vector<uint8_t> blob = saved(a.video);
    lag_rig b;
    // The machine restores every RAM block before the video's block.
    b.sprite = a.sprite;
    // The block holds the sprite buffer and list but none of these RAMs. Sprite RAM matters too:
    // the sprite at 140 exists only there when the state is saved.
    b.palette = a.palette;
    b.text = a.text;
    b.chars = a.chars;
    b.line = a.line;
    b.playfield = a.playfield;
    b.pivot = a.pivot;
    mv::state_reader rd(blob.data(), blob.size());
    b.video.load_state(rd);
    EXPECT_FALSE(rd.error);
    EXPECT_EQ(rd.position, blob.size());
    // Saving again right after the load must give the same bytes, so no saved field is lost or
    // altered on the way.
    EXPECT_EQ(saved(b.video), blob);
    // The sprites at 100, 120 and 140 show in turn, each two frames after it was written.
    const int at_x[3] = {105, 125, 145};
    const uint32_t colour[3] = {0x111111, 0x222222, 0x111111};
    for (int frame = 0; frame < 3; frame++) {
        a.vblank();
        b.vblank();
        ASSERT_EQ(a.video.bitmap.pixels, b.video.bitmap.pixels) << "frame " << frame;
        EXPECT_EQ(a.rgb(at_x[frame], 105), colour[frame]) << "frame " << frame;
        // Sprites are 16 wide and 20 apart, so the pixel 20 to the left lies where the previous
        // sprite was and must be empty again.
        EXPECT_EQ(a.rgb(at_x[frame] - 20, 105), 0u) << "frame " << frame;
    }
    EXPECT_EQ(a.rgb(140, 170), 0x00ff00u);  // the text layer
}

TEST(VideoState, AFullListOfNonSquareSpritesLoadsBackWhole) {
    // Two entries that jump to each other fill the list: 1,024 sprites alternating
    // 8 x 16 at (100, 50) and 16 x 4 at (120, 60).
    lag_rig a;
    // Word 1 shrinks the sprite, x in the low byte and y in the high byte: 0x80 leaves (256 - 128)
    // / 16 = 8 columns, and 0xc0 in the next entry leaves 4 rows. Word 6 holds the jump: 0x8001
    // goes to entry 1 and 0x8000 back to entry 0.
    a.sprite_entry_words(0, {1, 0x0080, 100, 50, 0, 0, 0x8001, 0});
    a.sprite_entry_words(1, {2, 0xc000, 120, 60, 0, 0, 0x8000, 0});
    // Parsing straight from sprite RAM skips the buffered copy, so one call fills the list.
    a.video.parse_sprites(a.sprite.data());
    ASSERT_EQ(a.video.sprite_count(), 1024u);
    const std::vector<uint8_t> blob = saved(a.video);
    // Record 0 and record 1 as stored: width at offset 16, height at 18.
    EXPECT_EQ(blob[off_sprite_list + 16], 8);
    EXPECT_EQ(blob[off_sprite_list + 18], 16);
    EXPECT_EQ(blob[off_sprite_list + 24 + 16], 16);
    EXPECT_EQ(blob[off_sprite_list + 24 + 18], 4);
    // The count is little-endian: 0x00, 0x04 is 0x0400 = 1,024.
    EXPECT_EQ(blob[off_count], 0x00);
    EXPECT_EQ(blob[off_count + 1], 0x04);

    lag_rig b;
    mv::state_reader rd(blob.data(), blob.size());
    b.video.load_state(rd);
    EXPECT_FALSE(rd.error);
    ASSERT_EQ(b.video.sprite_count(), 1024u);
    struct want {
        uint32_t tile;
        int32_t x, y;
        uint16_t w, h;
    } wants[2] = {{1, 100, 50, 8, 16}, {2, 120, 60, 16, 4}};
    // The first and last pairs show that the records keep their 24-byte spacing through the whole
    // list; even records come from entry 0 and odd ones from entry 1.
    for (uint32_t i : {0u, 1u, 1022u, 1023u}) {
        const sprite_entry& e = b.video.sprite_list[i];
        const want& w = wants[i & 1];
        EXPECT_EQ(e.tile, w.tile) << i;
        EXPECT_EQ(e.x, w.x) << i;
        EXPECT_EQ(e.y, w.y) << i;
        EXPECT_EQ(e.width, w.w) << i;
        EXPECT_EQ(e.height, w.h) << i;
    }
    EXPECT_EQ(saved(b.video), blob);
}

TEST(VideoState, DamagedFieldsAreRefused) {
    // Each row overwrites a few bytes of a good block. Where error is false, the value is in
    // range, recomputed, ignored or replaced on loading.
    struct row {
        const char* name;
        size_t offset;
        std::vector<uint8_t> bytes;
        bool error;
    } rows[] = {
        {"flip 2", off_flip, {2}, true},
        {"extra planes 4", off_extra, {4}, true},
        {"factor 257", off_factors + 4 * 3, {0x01, 0x01, 0, 0}, true},
        {"factor -1", off_factors + 4 * 19, {0xff, 0xff, 0xff, 0xff}, true},
        {"factor 256", off_factors, {0x00, 0x01, 0, 0}, false},
        {"pen mask is recomputed", off_pen_mask, {0x00}, false},
        {"sprite width 0", off_sprite_list + 16, {0, 0}, true},
        {"sprite height 17", off_sprite_list + 18, {17, 0}, true},
        {"sprite priority 4", off_sprite_list + 20, {4}, true},
        {"sprite flip 2", off_sprite_list + 5, {2}, true},
        {"huge sprite position", off_sprite_list + 8, {0xff, 0xff, 0xff, 0x7f}, false},
        {"entry beyond the count", off_sprite_list + 24 + 16, {0, 0}, false},
        {"count 1025", off_count, {0x01, 0x04, 0, 0}, false},
    };
    lag_rig a;
    a.put_sprite(1, 100);
    a.vblank();
    a.vblank();
    // One parsed sprite makes record 0 count and leaves record 1 beyond the count, which the
    // sprite rows depend on.
    ASSERT_EQ(a.video.sprite_count(), 1u);
    const std::vector<uint8_t> good = saved(a.video);
    for (const auto& c : rows) {
        std::vector<uint8_t> blob = good;
        std::copy(c.bytes.begin(), c.bytes.end(), blob.begin() + std::ptrdiff_t(c.offset));
        lag_rig b;
        mv::state_reader rd(blob.data(), blob.size());
        b.video.load_state(rd);
        EXPECT_EQ(rd.error, c.error) << c.name;
        // These limits hold after refused loads as well, since the video goes on drawing with what
        // it has. The pen mask follows from the extra planes: 0 gives 15, 3 gives 63.
        EXPECT_LE(b.video.sprite_extra_planes, 3) << c.name;
        EXPECT_EQ(b.video.sprite_pen_mask, b.video.sprite_extra_planes * 16 + 15) << c.name;
        for (int32_t f : b.video.blend_factors) EXPECT_TRUE(f >= 0 && f <= 256) << c.name;
        b.vblank();  // whatever was accepted draws without faults
    }
    // A count above the room loads as an empty list.
    std::vector<uint8_t> blob = good;
    // Little-endian 0x0401 = 1,025, one more than the list can hold.
    blob[off_count] = 0x01;
    blob[off_count + 1] = 0x04;
    lag_rig b;
    mv::state_reader rd(blob.data(), blob.size());
    b.video.load_state(rd);
    EXPECT_EQ(b.video.sprite_count(), 0u);
}

TEST(VideoState, TruncatedBlockSetsTheErrorFlag) {
    lag_rig a;
    a.put_sprite(1, 100);
    a.vblank();
    std::vector<uint8_t> blob = saved(a.video);
    blob.resize(off_sprite_buffer + 1000);  // ends inside the sprite buffer
    lag_rig b;
    // Puts nonzero words into the buffer first, so the zeros checked below can only come from the
    // failed load.
    b.sprite_entry_words(0, {1, 0, 100, 100, 0, 0, 0, 0});
    b.video.buffer_sprites();
    mv::state_reader rd(blob.data(), blob.size());
    b.video.load_state(rd);
    EXPECT_TRUE(rd.error);
    for (uint16_t w : b.video.sprite_buffer) ASSERT_EQ(w, 0);
    // The large fields left the position where they failed; the count was read from there.
    EXPECT_EQ(rd.position, off_sprite_buffer + 4);
}

TEST(VideoState, PostLoadRebuildsPaletteCharactersAndTilemaps) {
    video_rig r;
    r.start();
    // Drawing the tilemaps and decoding character 3 clears their dirty marks, so the marks found
    // later must come from post_load.
    for (auto& t : r.video.tilemaps) t->update_pixmap();
    (*r.video.gfx_list)[0]->decode_tile(3);
    r.palette[42] = 0x00123456;  // stored without a notification, as a loaded RAM block is
    r.video.post_load();
    // The stored colour has no alpha; the converted entry gets 0xff in its top byte.
    EXPECT_EQ(r.video.palette[42], 0xff123456u);
    EXPECT_TRUE((*r.video.gfx_list)[0]->is_dirty(3));
    EXPECT_TRUE((*r.video.gfx_list)[1]->is_dirty(2047));
    for (auto& t : r.video.tilemaps) {
        EXPECT_TRUE(t->all_dirty);
        EXPECT_FALSE(t->clean);
    }
}

}  // namespace

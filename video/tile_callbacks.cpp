// Tile words of playfield and text RAM, the tile callbacks that turn them into
// tiles, the RAM write notifications and the palette.
#include "video/w5_video.h"

namespace {

// Stands in for the pixels of a set that holds no tiles at all.
const uint8_t blank_tile[32 * 32] = {};

// Fills code, pen data and palette base of `t` for tile `number` of `set`.
void use_tile(mv::tile_data& t, mv::gfx_set_t* set, uint32_t number, uint32_t colour) {
    if (!set || set->total == 0) {
        t.code = 0;
        t.pen_data = blank_tile;
        t.palette_base = set ? set->colour_base : 0;
        return;
    }
    uint32_t code = number % set->total;
    t.code = code;
    if (set->is_dirty(code)) set->decode_tile(code);
    t.pen_data = set->tile_pixels(code);
    uint32_t c = set->colour_count ? colour % set->colour_count : 0;
    t.palette_base = c * set->granularity + set->colour_base;
}

}  // namespace

void w5_video::playfield_tile_info(int slot, mv::tile_data& t, uint32_t m) {
    const uint16_t* ram = playfield_slot[slot];
    uint16_t a = ram ? ram[(2 * m) & 0x7ff] : 0;
    uint16_t code = ram ? ram[(2 * m + 1) & 0x7ff] : 0;
    use_tile(t, (*gfx_list)[3], code, a & 0x1ff);
    t.flags = uint8_t(a >> 14);
    t.gfx = 3;
    t.category = uint8_t((a >> 9) & 1);
    // Pen bits 4 and 5 reach the pixmap only where the matching colour bit is 0,
    // so palette base + pen is always colour * 16 OR pen.
    uint8_t extra = uint8_t((a >> 10) & 3);
    uint8_t colour_low = uint8_t(a & 3);
    t.pen_mask = uint8_t(0x0f | ((extra & ~colour_low) << 4));
}

void w5_video::text_tile_info(mv::tile_data& t, uint32_t m) {
    uint16_t w = text_ram ? text_ram[m & 0xfff] : 0;
    use_tile(t, (*gfx_list)[0], w & 0xff, (w >> 9) & 0x3f);
    t.flags = uint8_t(((w >> 8) & 1) | ((w >> 14) & 2));
    t.gfx = 0;
}

void w5_video::pivot_tile_info(mv::tile_data& t, uint32_t m) {
    uint32_t column = m >> 5, row = m & 31;
    uint32_t index = column + row * 64;
    // Each pivot row takes its colours from one half of text RAM, chosen by
    // bit 8 of video control word 5 plus 8 per row against the screen flip.
    uint32_t select = video_ctrl ? ((uint32_t(video_ctrl[5]) + row * 8) >> 8) & 1 : 0;
    if (select != flip_screen) index += 2048;
    uint16_t w = text_ram ? text_ram[index & 0xfff] : 0;
    use_tile(t, (*gfx_list)[1], m, (w >> 9) & 0x3f);
    t.flags = uint8_t(((w >> 8) & 1) | ((w >> 14) & 2));
    t.gfx = 1;
}

void w5_video::playfield_written(uint32_t w) {
    if (w >= 0x3000) return;
    if (mv::tilemap_t* t = playfield_tilemap[w >> 11]) t->mark_tile_dirty((w >> 1) & 0x3ff);
}

void w5_video::text_written(uint32_t w) {
    if (w >= text_ram_words) return;
    if (text_tilemap) text_tilemap->mark_tile_dirty(w);
    uint32_t v = w >= 2048 ? w - 2048 : w;
    if (pivot_tilemap) pivot_tilemap->mark_tile_dirty((v & 63) * 32 + (v >> 6));
}

namespace {
void character_written(mv::gfx_set_t* set, uint32_t w) {
    if (!set) return;
    uint32_t c = w / 16;
    if (c >= set->total) return;
    set->mark_dirty(c);
    set->change_count++;
}
}  // namespace

void w5_video::chars_written(uint32_t w) {
    if (gfx_list) character_written((*gfx_list)[0], w);
}

void w5_video::pivot_written(uint32_t w) {
    if (gfx_list) character_written((*gfx_list)[1], w);
}

void w5_video::palette_written(uint32_t i) {
    if (i >= palette.size() || !palette_ram) return;
    palette[i] = palette_ram[i] | 0xff000000u;
}

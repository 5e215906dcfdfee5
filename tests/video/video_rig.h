// A video object over RAM blocks and small synthetic graphics regions, with
// encoders that store pens in the board's graphics formats.
#pragma once
#include <cstdint>
#include <vector>

#include "video/w5_video.h"

// The four graphics regions the video reads, held as the board holds them.
struct graphics_regions {
    std::vector<uint8_t> sprite_gfx, sprite_gfx_hi, tile_gfx, tile_gfx_hi;
    video_graphics_roms roms() const { return {sprite_gfx, sprite_gfx_hi, tile_gfx, tile_gfx_hi}; }
};

struct video_rig {
    std::vector<uint16_t> text = std::vector<uint16_t>(w5_video::text_ram_words);
    std::vector<uint16_t> sprite = std::vector<uint16_t>(w5_video::sprite_ram_words);
    std::vector<uint16_t> chars = std::vector<uint16_t>(w5_video::char_ram_words);
    std::vector<uint16_t> line = std::vector<uint16_t>(w5_video::line_ram_words);
    std::vector<uint16_t> playfield = std::vector<uint16_t>(w5_video::playfield_ram_words);
    std::vector<uint16_t> pivot = std::vector<uint16_t>(w5_video::pivot_ram_words);
    uint16_t playfield_ctrl[8] = {};
    uint16_t video_ctrl[8] = {};
    std::vector<uint32_t> palette = std::vector<uint32_t>(w5_video::palette_entries);
    graphics_regions rom;
    w5_video video;

    // Graphics regions of `sprite_tiles` sprites and `playfield_tiles` playfield tiles, all pens 0.
    explicit video_rig(uint32_t sprite_tiles = 8, uint32_t playfield_tiles = 8) {
        rom.sprite_gfx.assign(size_t(sprite_tiles) * 128, 0);
        rom.sprite_gfx_hi.assign(size_t(sprite_tiles) * 64, 0);
        rom.tile_gfx.assign(size_t(playfield_tiles) * 128, 0);
        rom.tile_gfx_hi.assign(size_t(playfield_tiles) * 64, 0);
        video.clear();
    }

    vram_pointers pointers() {
        return vram_pointers{text.data(),  sprite.data(),  chars.data(),   line.data(),   playfield.data(),
                             pivot.data(), playfield_ctrl, video_ctrl, palette.data()};
    }
    void start() {
        video.release();
        video.clear();
        video.init(rom.roms(), pointers());
    }

    // Pen (0-63) of pixel (x, y) of 16 x 16 tile t, split over the base and high-plane regions.
    static void put_tile_pen(std::vector<uint8_t>& base, std::vector<uint8_t>& high, bool sprite_high, uint32_t t,
                             int x, int y, uint8_t pen) {
        uint8_t& b = base[t * 128 + y * 8 + x / 2];
        if (x & 1)
            b = uint8_t((b & 0x0f) | (pen & 15) << 4);
        else
            b = uint8_t((b & 0xf0) | (pen & 15));
        const int bit4 = (pen >> 4) & 1, bit5 = (pen >> 5) & 1;
        uint8_t* row = &high[t * 64 + y * 4];
        if (sprite_high) {
            // Pixel 4k + j: bit 5 at bit 2j + 1, bit 4 at bit 2j of row byte k.
            const int k = x / 4, j = x % 4;
            row[k] = uint8_t((row[k] & ~(3 << (2 * j))) | bit5 << (2 * j + 1) | bit4 << (2 * j));
        } else {
            // Pixels 0-7: bit 4 from bit x of byte 0, bit 5 from bit x of byte 1; pixels 8-15 bytes 2 and 3.
            const int k = x < 8 ? 0 : 2, bit = x & 7;
            row[k] = uint8_t((row[k] & ~(1 << bit)) | bit4 << bit);
            row[k + 1] = uint8_t((row[k + 1] & ~(1 << bit)) | bit5 << bit);
        }
    }
    void sprite_pen(uint32_t t, int x, int y, uint8_t pen) { put_tile_pen(rom.sprite_gfx, rom.sprite_gfx_hi, true, t, x, y, pen); }
    void tile_pen(uint32_t t, int x, int y, uint8_t pen) { put_tile_pen(rom.tile_gfx, rom.tile_gfx_hi, false, t, x, y, pen); }
    void fill_sprite(uint32_t t, uint8_t pen) {
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) sprite_pen(t, x, y, pen);
    }
    void fill_tile(uint32_t t, uint8_t pen) {
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) tile_pen(t, x, y, pen);
    }

    // A character row as the CPU stores it: one 32-bit long whose nibble x (from the
    // least significant) is the pen of pixel x, held as two host-order words.
    static void put_char_row(std::vector<uint16_t>& ram, uint32_t c, int y, uint32_t row_long) {
        ram[c * 16 + y * 2] = uint16_t(row_long >> 16);
        ram[c * 16 + y * 2 + 1] = uint16_t(row_long);
    }
    static uint32_t pens_to_long(const uint8_t pens[8]) {
        uint32_t v = 0;
        for (int x = 0; x < 8; x++) v |= uint32_t(pens[x] & 15) << (4 * x);
        return v;
    }
    // Fills character c with one pen.
    void fill_char(std::vector<uint16_t>& ram, uint32_t c, uint8_t pen) {
        uint8_t pens[8];
        for (auto& p : pens) p = pen;
        for (int y = 0; y < 8; y++) put_char_row(ram, c, y, pens_to_long(pens));
    }

    void set_palette(uint32_t i, uint32_t rgb) {
        palette[i] = rgb;
        video.palette_written(i);
    }
    // Line RAM word of line L in the group at byte offset `group`.
    uint16_t& line_word(uint32_t group, int L) { return line[group / 2 + uint32_t(L)]; }
    // Sets a group's word on line L and the enable bit that latches it there.
    void latch(uint32_t enable_group, uint16_t bit, uint32_t group, int L, uint16_t value) {
        line_word(enable_group, L) |= bit;
        line_word(group, L) = value;
    }
    // Every tile of playfield RAM slot k: attributes and code, with the notifications.
    void fill_playfield(int k, uint16_t attr, uint16_t code) {
        for (uint32_t m = 0; m < 1024; m++) {
            const uint32_t w = 0x800 * uint32_t(k) + 2 * m;
            playfield[w] = attr;
            playfield[w + 1] = code;
            video.playfield_written(w);
            video.playfield_written(w + 1);
        }
    }
    void playfield_tile(int k, uint32_t column, uint32_t row, uint16_t attr, uint16_t code) {
        const uint32_t w = 0x800 * uint32_t(k) + 2 * (row * 32 + column);
        playfield[w] = attr;
        playfield[w + 1] = code;
        video.playfield_written(w);
    }
    uint32_t rgb(int x, int y) const { return video.bitmap.pix(x, y) & 0xffffff; }
    void frame() { video.screen_update(); }

    // An 8-word sprite entry.
    void sprite_entry_words(uint32_t entry, std::initializer_list<uint16_t> words) {
        size_t i = size_t(entry) * 8;
        for (uint16_t w : words) sprite[i++] = w;
    }
};

// The rig's sprite walk alone: the list parsed from sprite RAM, then drawn.
struct sprite_rig : video_rig {
    sprite_rig() : video_rig(8, 2) {}
    void parse() { video.parse_sprites(sprite.data()); }
    const sprite_entry& at(uint32_t i) const { return video.sprite_list[i]; }
    uint32_t count() const { return video.sprite_count(); }
    void draw() {
        video.pri_bitmap.fill(0);
        video.draw_sprites(video.bitmap, video.visible_area);
    }
};

// The video's state block as its save writes it.
inline std::vector<uint8_t> saved(w5_video& v) {
    mv::state_writer w;
    v.save_state(w);
    return w.data;
}

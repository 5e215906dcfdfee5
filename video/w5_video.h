// The board's video hardware: turns the video RAMs into one 416 x 256 frame per
// vblank (playfields, text and pivot layers, sprites, line RAM effects, priority
// and blending over an 8,192-colour palette).
//
// The machine holds one object by value and drives it:
//   clear() once at construction; at every power-on release(), clear(), init();
//   at every vblank screen_update() then buffer_sprites();
//   after every main-CPU store into video RAM one of the *_written notifications;
//   save_state() / load_state() at the video's place in the machine state.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "mv/bitmap.h"
#include "mv/gfx_set.h"
#include "mv/rect.h"
#include "mv/state_stream.h"
#include "mv/tilemap.h"
#include "video/line_tables.h"
#include "video/sprite_entry.h"

// The nine RAM blocks of the machine that the video sees, in this order.
// 16-bit words are in host order; word i is the CPU's big-endian word at base + 2i.
struct vram_pointers {
    uint16_t* text_ram;        // 4,096 words
    uint16_t* sprite_ram;      // 32,768 words
    uint16_t* char_ram;        // 4,096 words
    uint16_t* line_ram;        // 32,768 words
    uint16_t* playfield_ram;   // 24,576 words
    uint16_t* pivot_ram;       // 32,768 words
    uint16_t* playfield_ctrl;  // 8 words
    uint16_t* video_ctrl;      // 8 words
    uint32_t* palette_ram;     // 8,192 words 0x00RRGGBB
};

// The graphics ROMs the video decodes its sprites and playfield tiles from,
// as the board assembled them. The video reads them while it runs, until the
// next release(): they must stay where they are until then.
struct video_graphics_roms {
    std::span<const uint8_t> sprite_gfx;     // sprite low planes
    std::span<const uint8_t> sprite_gfx_hi;  // sprite extra high planes
    std::span<const uint8_t> tile_gfx;       // playfield tile low planes
    std::span<const uint8_t> tile_gfx_hi;    // playfield tile extra high planes
};

struct game_video_config {
    uint32_t game_id;
    uint32_t extended_playfields;
    uint32_t sprite_lag;
};

// A byte buffer whose new bytes are not initialised: the plane merge writes each
// tile before it is read, and zeroing tens of megabytes first would only cost
// start-up time (and make every page resident at once).
struct pixel_buffer {
    std::unique_ptr<uint8_t[]> bytes;
    size_t count = 0;

    void allocate(size_t n) {
        bytes.reset(n ? new uint8_t[n] : nullptr);
        count = n;
    }
    void reset() {
        bytes.reset();
        count = 0;
    }
    uint8_t* data() { return bytes.get(); }
    const uint8_t* data() const { return bytes.get(); }
    size_t size() const { return count; }
};

class w5_video;
// A blend function: mixes one layer colour into the pixel; 1 when the pixel is finished.
using blend_fn = int (w5_video::*)(uint32_t colour);

class w5_video {
public:
    static constexpr int32_t frame_width = 416;
    static constexpr int32_t frame_height = 256;
    static constexpr size_t palette_entries = 8192;
    static constexpr size_t text_ram_words = 4096;
    static constexpr size_t sprite_ram_words = 32768;
    static constexpr size_t char_ram_words = 4096;
    static constexpr size_t line_ram_words = 32768;
    static constexpr size_t playfield_ram_words = 24576;
    static constexpr size_t pivot_ram_words = 32768;
    static constexpr size_t max_sprites = 1024;
    static constexpr size_t state_block_bytes = 90314;
    // Composed columns: bitmap columns 46-365.
    static constexpr int32_t first_column = 46;
    static constexpr int32_t composed_columns = 320;

    w5_video() = default;
    w5_video(const w5_video&) = delete;
    w5_video& operator=(const w5_video&) = delete;

    // Life cycle.
    void clear();
    void release();
    void init(const video_graphics_roms& regions, const vram_pointers& ram);

    // Per vblank.
    void screen_update();
    void screen_update(mv::bitmap_t<uint32_t>& target);
    void draw_screen(mv::bitmap_t<uint32_t>& target, const mv::rect_t& clip);
    void buffer_sprites();

    // Video RAM write notifications (index of the word or palette entry written).
    void playfield_written(uint32_t word);
    void text_written(uint32_t word);
    void chars_written(uint32_t word);
    void pivot_written(uint32_t word);
    void palette_written(uint32_t entry);

    // Machine state.
    void save_state(mv::state_writer& w) const;
    void load_state(mv::state_reader& r);
    void post_load();

    // Steps of the frame, public for the tests.
    void parse_sprites(const uint16_t* image);
    void draw_sprites(mv::bitmap_t<uint32_t>& target, const mv::rect_t& clip);
    void sprite_line_info();
    void playfield_line_info(int playfield, mv::tilemap_t* tmap, int32_t x, int32_t y, const uint16_t* ram);
    void text_line_info(mv::tilemap_t* text, mv::tilemap_t* pivot, int32_t x, int32_t y);
    void clip_windows(int line, uint16_t control, uint32_t& normal, uint32_t& inverted, uint8_t& shown) const;
    void line_tile_coverage(int block, int line, int32_t x, int32_t row, const uint16_t* ram);
    void compose_lines(mv::bitmap_t<uint32_t>& target);
    void load_layer_sources(int first, const int* slot_at, int line);
    void init_blend_table();
    void blend_bottom_by_state(uint32_t colour);
    void decode_alpha(uint16_t line_alpha);

    // Scroll values of one frame, derived from the control blocks.
    struct scroll_values {
        int32_t playfield_x[4];
        int32_t playfield_y[4];
        int32_t text_x;
        int32_t text_y;
    };
    scroll_values read_scroll() const;

    mv::tilemap_t* create_tilemap(mv::tile_callback cb, int mapper, uint16_t tile_w, uint16_t tile_h,
                                  uint32_t columns, uint32_t rows_down);
    const sprite_entry* sprites_begin() const { return sprite_list.data(); }
    uint32_t sprite_count() const { return sprite_end; }

    // --- members ---
    mv::bitmap_t<uint32_t> bitmap;
    mv::rect_t visible_area{};
    uint16_t* text_ram = nullptr;
    uint16_t* sprite_ram = nullptr;
    uint16_t* char_ram = nullptr;
    uint16_t* line_ram = nullptr;
    uint16_t* playfield_ram = nullptr;
    uint16_t* pivot_ram = nullptr;
    uint32_t* palette_ram = nullptr;
    std::unique_ptr<mv::gfx_list_t> gfx_list;
    std::unique_ptr<mv::gfx_set_t> gfx_sets[6];
    std::vector<std::unique_ptr<mv::tilemap_t>> tilemaps;
    std::vector<uint32_t> palette;
    pixel_buffer merged_tiles;
    pixel_buffer merged_sprites;
    // Kept by release() and clear() for the next power-on: the merged pixel
    // buffers (their tiles are filled again on demand, so any content of the
    // same size will do) and the tile coverage with the sizes and fingerprint
    // of the playfield regions it was computed from (a reset then skips the
    // coverage pass).
    struct decoded_graphics {
        size_t tile_region_sizes[2] = {};
        uint64_t tile_fingerprint = 0;
        bool coverage_valid = false;
        pixel_buffer sprites, tiles;
        std::vector<uint8_t> coverage[4];
    };
    decoded_graphics decoded_cache;
    // The planar sets a merged set fills its tiles from: the base set's layout
    // over its region and the high planes' set (sprites, then playfield tiles).
    struct plane_merge {
        std::unique_ptr<mv::gfx_set_t> base, high;
    };
    plane_merge plane_merges[2];
    // Sizes and fingerprint of the playfield regions now in use; whether this
    // power-on took the kept coverage.
    size_t tile_region_sizes[2] = {};
    uint64_t tile_fingerprint = 0;
    bool coverage_reused = false;
    int32_t game_id = 0;
    mv::tilemap_t* playfield_tilemap[6] = {};
    mv::tilemap_t* pivot_tilemap = nullptr;
    mv::tilemap_t* text_tilemap = nullptr;
    std::vector<uint16_t> sprite_buffer;  // 32,768 words: the sprite RAM copy of the last vblank
    uint16_t* playfield_ctrl = nullptr;
    uint16_t* video_ctrl = nullptr;
    uint8_t flip_screen = 0;
    uint8_t sprite_extra_planes = 0;
    uint8_t sprite_pen_mask = 0;
    const uint16_t* playfield_slot[6] = {};
    int32_t sprite_lag = 0;
    uint8_t sprite_groups_used = 0;
    mv::bitmap_t<uint8_t> pri_bitmap;
    uint8_t alpha_levels[8] = {};
    uint16_t last_alpha = 0;
    uint16_t playfield_x_mask = 0;
    uint8_t playfield_col_mask = 0;
    uint8_t playfield_row_shift = 0;
    std::vector<uint8_t> tile_coverage[4];
    int32_t blend_factors[20] = {};
    uint32_t blend_acc = 0;
    uint8_t blend_flags = 0;
    uint8_t blend_tile_bit = 0;
    uint8_t blend_mode_bits[8] = {};
    const uint16_t* mix_pixel[5] = {};
    const uint16_t* mix_row_start[5] = {};
    const uint16_t* mix_row_end[5] = {};
    uint16_t mix_window[4][5] = {};  // normal left, normal right, inverted left, inverted right
    const uint8_t* mix_flags[5] = {};
    const uint8_t* mix_flags_row[5] = {};
    int32_t mix_x_frac[5] = {};
    int32_t mix_x_step[5] = {};
    uint16_t mix_palette_offset[5] = {};
    std::vector<sprite_entry> sprite_list;  // room for max_sprites
    uint32_t sprite_end = 0;                // entries in use
    std::vector<line_entry> line_info;      // 5 slots x 256 lines
    std::vector<clip_entry> clip_info;      // 256 lines
    const game_video_config* config = nullptr;
    blend_fn blend_table[8][16] = {};
    const blend_fn* mix_row[5] = {};
    const blend_fn* sprite_group_row[4] = {};

    line_entry& slot_line(int slot, int line) { return line_info[size_t(slot) * 256 + size_t(line)]; }
    const line_entry& slot_line(int slot, int line) const { return line_info[size_t(slot) * 256 + size_t(line)]; }

    // Blend family members (table entries).
    int blend_opaque(uint32_t colour);
    int blend_done(uint32_t colour);
    int blend_pass(uint32_t colour);
    template <int factor>
    int blend_bottom(uint32_t colour);
    template <int cell>
    int blend_top(uint32_t colour);
    template <int mode>
    int blend_top_by_tile(uint32_t colour);
    template <int cell, int factor>
    int blend_middle(uint32_t colour);
    template <int mode, int factor_level2, int factor_level1>
    int blend_middle_by_tile(uint32_t colour);

private:
    void compose_line(mv::bitmap_t<uint32_t>& target, int line, int first, const int* slot_at,
                      const uint8_t* sprites_at);
    void gather_source(int position, uint16_t* pixels_out, uint8_t* flags_out);
    void merge_planes();
    void video_start();
    void fill_tile_coverage();
    void merge_pair(int base, int high, pixel_buffer& merged, pixel_buffer& kept, plane_merge& m);
    void playfield_tile_info(int slot, mv::tile_data& tile, uint32_t memory_index);
    void text_tile_info(mv::tile_data& tile, uint32_t memory_index);
    void pivot_tile_info(mv::tile_data& tile, uint32_t memory_index);
    void scale_into_acc(uint32_t colour, int32_t factor);
    void add_into_acc(uint32_t colour, int32_t factor);
    int cell_result(uint8_t state_bit);
};

// The work tables that the line RAM decoding fills and the scanline composer
// reads, and the layout of line RAM itself.
#pragma once
#include <cstdint>

// One layer slot (playfields 1-4, text or pivot) on one line.
struct line_entry {
    const uint16_t* pixel = nullptr;      // pixmap pixel under the first composed column
    const uint16_t* row_start = nullptr;  // first pixel of the pixmap row
    const uint16_t* row_end = nullptr;    // one past the last pixel of the row
    const uint8_t* flags = nullptr;       // flags-map byte under the first composed column
    const uint8_t* flags_row = nullptr;   // first byte of the flags-map row
    int32_t x_frac = 0;                   // 16-bit fraction of the source x
    int32_t x_step = 0;                   // source x advance per screen pixel, 16.16
    uint32_t normal_window = 0;           // left edge bits 0-15, right edge bits 16-31
    uint32_t inverted_window = 0;         // same layout; 0 when none
    uint16_t priority = 0;                // latched priority and clip word
    uint16_t palette_offset = 0;          // added to every pixel before the palette lookup
    uint8_t flags_byte = 0;               // slot line flags (below)
};

// Slot line flags.
constexpr uint8_t slot_alpha_mode_mask = 0x03;  // 0 hidden, 1 opaque, 2 blend mode A, 3 blend mode B
constexpr uint8_t slot_category_mask = 0x30;    // bit 4 category 0 present, bit 5 category 1
constexpr uint8_t slot_covered = 0x80;          // fully opaque tiles and no clip window

// Per-line sprite and clip values.
struct clip_entry {
    uint16_t line_alpha = 0;
    uint16_t sprite_pri = 0;
    uint16_t sprite_blend = 0;
    uint32_t sprite_normal = 0;
    uint32_t sprite_inverted = 0;
    int16_t plane_left[4] = {};   // composed-column units, never below 0
    int16_t plane_right[4] = {};
};

constexpr uint32_t window_default_normal = 0x7fff0000u;  // left 0, right 0x7fff
constexpr uint32_t window_none_sprite = 0x7fff7fffu;      // no sprite pixel passes

// Line RAM: groups of 0x200 bytes, one word per line; these are word indexes of line 0.
namespace line_ram_group {
constexpr uint32_t word(uint32_t byte_offset) { return byte_offset / 2; }
constexpr uint32_t colscroll_enable = word(0x0000);
constexpr uint32_t clip_enable = word(0x0200);
constexpr uint32_t blend_enable = word(0x0400);
constexpr uint32_t pri_enable = word(0x0600);
constexpr uint32_t zoom_enable = word(0x0800);
constexpr uint32_t palette_enable = word(0x0A00);
constexpr uint32_t rowscroll_enable = word(0x0C00);
constexpr uint32_t pf_pri_enable = word(0x0E00);
constexpr uint32_t colscroll_pf3 = word(0x4400);
constexpr uint32_t colscroll_pf4 = word(0x4600);
constexpr uint32_t clip_plane(unsigned k) { return word(0x5000 + 0x200 * k); }
constexpr uint32_t sprite_blend = word(0x6000);
constexpr uint32_t alpha = word(0x6200);
constexpr uint32_t text_pri = word(0x7200);
constexpr uint32_t sprite_clip = word(0x7400);
constexpr uint32_t sprite_pri = word(0x7600);
constexpr uint32_t zoom(unsigned pf_index) { return word(0x8000 + 0x200 * pf_index); }
constexpr uint32_t palette_offset(unsigned pf_index) { return word(0x9000 + 0x200 * pf_index); }
constexpr uint32_t rowscroll(unsigned pf_index) { return word(0xA000 + 0x200 * pf_index); }
constexpr uint32_t pf_pri(unsigned pf_index) { return word(0xB000 + 0x200 * pf_index); }
}  // namespace line_ram_group

// How a set of equal-sized tiles is stored in its source: bit offsets of each
// plane, pixel column and pixel row within a tile, and the distance between tiles.
#pragma once
#include <cstdint>

namespace mv {

struct tile_layout {
    uint16_t width;            // pixels, at most 32
    uint16_t height;           // pixels, at most 32
    uint32_t total;            // tiles, or a region fraction
    uint16_t planes;           // 1 to 8
    uint32_t plane_offset[8];  // plane 0 gives the highest pen bit; raw_layout_marker in [0] marks a raw layout
    uint32_t x_offset[32];
    uint32_t y_offset[32];
    uint32_t tile_bits;        // from one tile to the next
};

constexpr uint32_t raw_layout_marker = 0x12345678;
constexpr uint16_t max_tile_size = 32;
constexpr uint16_t max_planes = 8;

// A value with bit 31 set is a fraction of the source: numerator in bits 27-30,
// denominator in bits 23-26 and an addend in bits 0-22.
constexpr uint32_t region_fraction(uint32_t num, uint32_t den, uint32_t addend = 0) {
    return 0x80000000u | ((num & 15) << 27) | ((den & 15) << 23) | (addend & 0x7fffff);
}
constexpr bool is_region_fraction(uint32_t v) { return (v & 0x80000000u) != 0; }

// As many tiles as the source holds.
constexpr uint32_t whole_region = region_fraction(1, 1);
static_assert(whole_region == 0x88800000u);

}  // namespace mv

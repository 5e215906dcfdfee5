// A set of equal-sized tiles decoded on demand from bit-planar source data
// (a ROM region or a video RAM block) into one pen per byte, or already raw.
// Per-tile dirty bytes say which tiles must be decoded again; the change count
// tells tilemaps that a RAM write touched the set.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mv/tile_layout.h"

namespace mv {

class gfx_set_t {
public:
    // Installs `layout` over a source of `source_bytes` bytes (fractions resolved against it).
    gfx_set_t(const tile_layout& layout, const uint8_t* source, size_t source_bytes, uint32_t colour_count,
              uint32_t colour_base);

    void set_layout(const tile_layout& layout, const uint8_t* source);
    // One byte per pixel already in memory; row and tile distances in bits.
    void set_raw(const uint8_t* raw_pixels, uint16_t w, uint16_t h, uint32_t tile_count, uint32_t row_bits,
                 uint32_t tile_bit_count);
    // Rebinds the source (bytes) and marks every tile dirty.
    void set_source(const uint8_t* bytes, size_t byte_count);
    // Rebinds the source to a block of 16-bit words held in host order; byte 2k
    // of the source is the low half of word k and byte 2k + 1 its high half,
    // whatever the host's byte order.
    void set_source(const uint16_t* words, size_t word_count);

    // Decodes tile t (ignored when t is not below total) and clears its dirty byte.
    void decode_tile(uint32_t t);
    // Decodes tile t into `out` (width x height bytes) keeping only the pen bits
    // of `pen_bits`; planes that feed no kept bit are not read. Touches no state.
    void decode_tile_into(uint32_t t, uint8_t* out, uint8_t pen_bits) const;

    // Pixels of tile t (decoded or raw); callers decode first when dirty.
    const uint8_t* tile_pixels(uint32_t t) const { return pixels + size_t(t) * tile_bytes; }
    bool is_dirty(uint32_t t) const { return t < dirty.size() && dirty[t] != 0; }
    void mark_dirty(uint32_t t) {
        if (t < dirty.size()) dirty[t] = 1;
    }
    void mark_all_dirty();

    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t total = 0;
    uint32_t colour_base = 0;
    uint16_t granularity = 0;
    uint32_t colour_count = 0;
    uint32_t row_bytes = 0;
    uint32_t tile_bytes = 0;
    const uint8_t* source = nullptr;
    uint32_t change_count = 1;
    const uint8_t* pixels = nullptr;
    std::vector<uint8_t> decoded;  // allocated at the first decode
    std::vector<uint8_t> dirty;
    bool raw = false;
    uint8_t planes = 0;
    uint32_t tile_bits = 0;
    std::vector<uint32_t> plane_offsets;
    std::vector<uint32_t> x_offsets;
    std::vector<uint32_t> y_offsets;

    size_t source_bytes = 0;     // readable length of the source
    bool source_words = false;   // the source is 16-bit host-order words

private:
    void resolve_layout(tile_layout& l) const;
    uint8_t source_byte(size_t b) const;
    template <bool checked, bool words>
    void decode_planes(uint32_t t, uint8_t* out, uint8_t pen_bits) const;

    void build_bit_tables();
    template <bool words>
    void decode_aligned(uint32_t t, uint8_t* out, uint8_t pen_bits) const;

    std::vector<uint32_t> pixel_offsets_;  // y_offset[y] + x_offset[x], row by row
    uint64_t tile_span_bits_ = 0;          // bits one tile reaches past its start
    // When tiles start on byte boundaries: per plane and pixel, the byte from the
    // tile's first byte and the shift of the bit in it.
    bool byte_aligned_ = false;
    std::vector<uint32_t> bit_byte_;
    std::vector<uint8_t> bit_shift_;
};

// Gfx sets numbered by gfx number; an entry without a set is null. Not owning.
struct gfx_list_t {
    std::array<gfx_set_t*, 8> sets{};

    gfx_set_t* operator[](size_t n) const { return n < sets.size() ? sets[n] : nullptr; }
    gfx_set_t*& at(size_t n) { return sets.at(n); }
};

}  // namespace mv

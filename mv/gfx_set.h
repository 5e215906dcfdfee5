// A set of equal-sized tiles decoded on demand from bit-planar source data
// (a ROM region or a video RAM block) into one pen per byte, or already raw.
// Per-tile dirty bytes say which tiles must be decoded again; the change count
// tells tilemaps that a RAM write touched the set.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mv/large_buffer.h"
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

    // Pixels of tile t (decoded or raw); callers decode first when dirty. A
    // raw set filled on demand fills a dirty tile here.
    const uint8_t* tile_pixels(uint32_t t) const {
        if (fill_ && t < dirty.size() && dirty[t]) fill_tile(t);
        return pixels + size_t(t) * tile_bytes;
    }

    // A raw set whose buffer is filled tile by tile on first use (a dirty tile
    // is filled by decode_tile or tile_pixels) rather than all at once: `fill`
    // writes tile t's width x height pens to `out`. `buffer` is the set's own
    // pixel memory, total x tile_bytes. Cleared by set_raw and set_layout.
    using tile_fill_fn = void (*)(const void* context, uint32_t t, uint8_t* out);
    void set_fill(tile_fill_fn fill, const void* context, uint8_t* buffer);
    bool fills_on_demand() const { return fill_ != nullptr; }
    // Writes tile t's pens to `out` as the fill would, keeping nothing.
    void fill_into(uint32_t t, uint8_t* out) const {
        if (fill_ && t < total) fill_(fill_context_, t, out);
    }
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
    // Allocated at the first decode and never cleared: every tile is decoded
    // (while dirty) before its pixels are read.
    large_buffer<uint8_t> decoded;
    mutable std::vector<uint8_t> dirty;  // a set filled on demand clears it as it fills
    bool raw = false;
    uint8_t planes = 0;
    uint32_t tile_bits = 0;
    std::vector<uint32_t> plane_offsets;
    std::vector<uint32_t> x_offsets;
    std::vector<uint32_t> y_offsets;

    size_t source_bytes = 0;     // readable length of the source
    bool source_words = false;   // the source is 16-bit host-order words

private:
    void fill_tile(uint32_t t) const {
        fill_(fill_context_, t, fill_buffer_ + size_t(t) * tile_bytes);
        dirty[t] = 0;
    }
    tile_fill_fn fill_ = nullptr;
    const void* fill_context_ = nullptr;
    uint8_t* fill_buffer_ = nullptr;

    void resolve_layout(tile_layout& l) const;
    uint8_t source_byte(size_t b) const;
    template <bool checked, bool words>
    void decode_planes(uint32_t t, uint8_t* out, uint8_t pen_bits) const;

    void build_bit_tables();
    template <bool words>
    void decode_aligned(uint32_t t, uint8_t* out, uint8_t pen_bits) const;
    template <unsigned run, bool words>
    void decode_runs(size_t g, size_t first, uint8_t keep, unsigned pen_shift, uint8_t* out) const;

    std::vector<uint32_t> pixel_offsets_;  // y_offset[y] + x_offset[x], row by row
    uint64_t tile_span_bits_ = 0;          // bits one tile reaches past its start
    // When tiles start on byte boundaries the planes are read in groups: planes
    // whose bits follow one another and lie in one byte for every pixel (the
    // four planes of packed 4-bit pixels, two high planes side by side) come
    // out of one byte read and one shift. Per group and pixel: the byte from
    // the tile's first byte and the shift that brings the group's bits down.
    struct plane_group {
        uint8_t first_plane;
        uint8_t count;
    };
    bool byte_aligned_ = false;
    std::vector<plane_group> groups_;
    std::vector<uint32_t> group_byte_;
    std::vector<uint8_t> group_shift_;
    // A group whose pixels come in runs of 2, 4 or 8 out of one byte, with the same
    // shifts in every run (packed pixels: two to a byte for four planes, eight for
    // one), is read a byte per run rather than a byte per pixel: most of the start's
    // time goes to decoding every tile once. Per group: the run (0: pixel by pixel)
    // and, at g * n, the byte of each run; the group's first shifts are the pattern.
    std::vector<uint8_t> group_run_;
    std::vector<uint32_t> group_run_byte_;
};

// Gfx sets numbered by gfx number; an entry without a set is null. Not owning.
struct gfx_list_t {
    std::array<gfx_set_t*, 8> sets{};

    gfx_set_t* operator[](size_t n) const { return n < sets.size() ? sets[n] : nullptr; }
    gfx_set_t*& at(size_t n) { return sets.at(n); }
};

}  // namespace mv

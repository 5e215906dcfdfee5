/*
 * Turns tile graphics into one byte per pixel. Planar sets are decoded tile by tile into a buffer
 * of their own, while raw sets point straight at the source or have tiles produced by a fill
 * callback. A layout is resolved against the source size first, then set_layout derives offset
 * tables that the decoders share. Each tile has a dirty flag, which a new layout or source sets
 * and decode_tile clears. The decoders come in variants for byte or word sources and for tiles
 * that may run past the end of the source.
 */
#include "mv/gfx_set.h"

#include <algorithm>
#include <cstring>

namespace mv {

namespace {

// (S / tile_bits) * n / d for a total, a + n * S / d for an offset.
uint64_t resolve_fraction(uint32_t v, uint64_t source_bits, uint32_t tile_bits, bool is_total) {
    // The numerator is in bits 27 to 30, the denominator in bits 23 to 26 and the addend in the
    // low 23. For a total, 8,388,608 source bits with 1024-bit tiles make 8192 tiles, and a
    // fraction of 1/2 gives 4096.
    uint64_t n = (v >> 27) & 15, d = (v >> 23) & 15, a = v & 0x7fffff;
    if (d == 0) return is_total ? 0 : a;
    if (is_total) return tile_bits ? (source_bits / tile_bits) * n / d : 0;
    return a + n * source_bits / d;
}

// Saturates rather than wraps, so an oversized result cannot turn into a small, plausible one.
uint32_t clamp_u32(uint64_t v) { return v > 0xffffffffu ? 0xffffffffu : uint32_t(v); }

}  // namespace

gfx_set_t::gfx_set_t(const tile_layout& layout, const uint8_t* src, size_t src_bytes, uint32_t colours,
                     uint32_t base) {
    tile_layout l = layout;
    // Must be set before resolve_layout, which measures the fractions against it.
    source_bytes = src ? src_bytes : 0;
    resolve_layout(l);
    colour_base = base;
    colour_count = colours;
    change_count = 1;
    set_layout(l, src);
}

void gfx_set_t::resolve_layout(tile_layout& l) const {
    uint64_t s = uint64_t(source_bytes) * 8;
    if (is_region_fraction(l.total)) l.total = clamp_u32(resolve_fraction(l.total, s, l.tile_bits, true));
    // A raw layout has no plane offsets to resolve, so only its total is treated as a possible
    // fraction.
    if (l.plane_offset[0] == raw_layout_marker) return;
    auto fix = [&](uint32_t& v) {
        if (is_region_fraction(v)) v = clamp_u32(resolve_fraction(v, s, l.tile_bits, false));
    };
    for (unsigned p = 0; p < std::min<unsigned>(l.planes, max_planes); p++) fix(l.plane_offset[p]);
    for (unsigned x = 0; x < std::min<unsigned>(l.width, max_tile_size); x++) fix(l.x_offset[x]);
    for (unsigned y = 0; y < std::min<unsigned>(l.height, max_tile_size); y++) fix(l.y_offset[y]);
}

void gfx_set_t::set_fill(tile_fill_fn fill, const void* context, uint8_t* buffer) {
    // The callback is kept only for a raw set with a buffer. Setting a layout, raw pixels or a
    // source drops it again, so this call has to come after those.
    fill_ = raw && buffer ? fill : nullptr;
    fill_context_ = context;
    fill_buffer_ = fill_ ? buffer : nullptr;
}

void gfx_set_t::set_layout(const tile_layout& l, const uint8_t* src) {
    fill_ = nullptr;
    source = src;
    source_words = false;
    width = std::min<uint16_t>(l.width, max_tile_size);
    height = std::min<uint16_t>(l.height, max_tile_size);
    total = l.total;
    planes = uint8_t(std::clamp<uint16_t>(l.planes, 1, max_planes));
    tile_bits = l.tile_bits;
    raw = l.plane_offset[0] == raw_layout_marker;
    granularity = uint16_t(1u << planes);
    // Frees the old tiles, since their size may no longer match; the empty buffer also tells
    // decode_tile to allocate anew.
    large_buffer<uint8_t>().swap(decoded);
    pixel_offsets_.clear();
    if (!raw) {
        plane_offsets.assign(l.plane_offset, l.plane_offset + planes);
        x_offsets.assign(l.x_offset, l.x_offset + width);
        y_offsets.assign(l.y_offset, l.y_offset + height);
        row_bytes = width;
        tile_bytes = uint32_t(width) * height;
        pixels = nullptr;  // the decoded buffer comes with the first decode
        uint64_t span = 0;
        for (uint32_t p : plane_offsets) span = std::max<uint64_t>(span, p);
        uint64_t ymax = 0, xmax = 0;
        for (uint32_t y : y_offsets) ymax = std::max<uint64_t>(ymax, y);
        for (uint32_t x : x_offsets) xmax = std::max<uint64_t>(xmax, x);
        // One past the furthest bit a tile can read, counted from its start. With plane offsets up
        // to 3, x offsets up to 28 and y offsets up to 224 it is 256. It lets decode_tile_into
        // check the bounds once per tile instead of per bit.
        tile_span_bits_ = span + ymax + xmax + 1;
        pixel_offsets_.resize(size_t(width) * height);
        for (unsigned y = 0; y < height; y++)
            for (unsigned x = 0; x < width; x++) pixel_offsets_[y * width + x] = y_offsets[y] + x_offsets[x];
        build_bit_tables();
    } else {
        plane_offsets.clear();
        x_offsets.clear();
        y_offsets.clear();
        row_bytes = l.y_offset[0] / 8;
        tile_bytes = tile_bits / 8;
        pixels = src;
    }
    dirty.assign(total, 1);
}

// Prepares the byte and shift of every pixel so that decoding need not work them out bit by bit.
// This holds only when tiles are a whole number of bytes long: each tile then starts on a byte
// boundary and one table serves them all.
void gfx_set_t::build_bit_tables() {
    byte_aligned_ = tile_bits % 8 == 0;
    groups_.clear();
    group_byte_.clear();
    group_shift_.clear();
    group_run_.clear();
    group_run_byte_.clear();
    if (!byte_aligned_) return;
    const size_t n = pixel_offsets_.size();
    // Does plane p's group of k planes fit one byte for every pixel?
    auto fits_one_byte = [&](unsigned p, unsigned k) {
        // The group must not cross a byte: starting at bit 4, four planes fit (4 + 4 = 8) but five
        // do not.
        for (size_t i = 0; i < n; i++)
            if ((uint64_t(plane_offsets[p]) + pixel_offsets_[i]) % 8 + k > 8) return false;
        return true;
    };
    for (unsigned p = 0; p < planes;) {
        unsigned k = 1;
        // Grows the group while the next plane's bits directly follow the last one's and still
        // share its byte. Packed 4-bit pixels with planes at 0 to 3 become one group of four, read
        // in one go.
        while (p + k < planes && uint64_t(plane_offsets[p + k]) == uint64_t(plane_offsets[p]) + k &&
               fits_one_byte(p, k + 1))
            k++;
        groups_.push_back(plane_group{uint8_t(p), uint8_t(k)});
        p += k;
    }
    group_byte_.resize(groups_.size() * n);
    group_shift_.resize(groups_.size() * n);
    for (size_t g = 0; g < groups_.size(); g++)
        for (size_t i = 0; i < n; i++) {
            const uint64_t b = uint64_t(plane_offsets[groups_[g].first_plane]) + pixel_offsets_[i];
            group_byte_[g * n + i] = uint32_t(b >> 3);
            // Bits count from the top of the byte, so the shift brings the group's last plane down
            // to bit 0. Four planes starting at bit 0 need a shift of 4, and those starting at bit
            // 4 a shift of 0.
            group_shift_[g * n + i] = uint8_t(8 - groups_[g].count - (b & 7));
        }
    group_run_.assign(groups_.size(), 0);
    group_run_byte_.assign(groups_.size() * n, 0);
    for (size_t g = 0; g < groups_.size(); g++) {
        // The number of pixels one byte can serve: 8 for a single plane, 4 for two, 2 for three or
        // four. Larger groups give 1 and keep the pixel-by-pixel path.
        const unsigned run = 8u / groups_[g].count;
        if (run < 2 || (run & (run - 1)) != 0 || n % run != 0) continue;
        const uint32_t* bytes = group_byte_.data() + g * n;
        const uint8_t* shifts = group_shift_.data() + g * n;
        bool runs = true;
        // A run is usable only if its pixels share one byte and every run repeats the shifts of
        // the first, because decode_runs loads just that first set.
        for (size_t i = 0; i < n && runs; i++)
            runs = bytes[i] == bytes[i - i % run] && shifts[i] == shifts[i % run];
        if (!runs) continue;
        group_run_[g] = uint8_t(run);
        for (size_t m = 0; m < n / run; m++) group_run_byte_[g * n + m] = bytes[m * run];
    }
}

void gfx_set_t::set_raw(const uint8_t* raw_pixels, uint16_t w, uint16_t h, uint32_t tile_count, uint32_t row_bits,
                        uint32_t tile_bit_count) {
    fill_ = nullptr;
    source = raw_pixels;
    source_words = false;
    pixels = raw_pixels;
    width = w;
    height = h;
    total = tile_count;
    // Each raw pixel is a whole byte, hence 256 pens and 8 planes.
    granularity = 256;
    raw = true;
    planes = 8;
    tile_bits = tile_bit_count;
    std::vector<uint32_t>().swap(plane_offsets);
    std::vector<uint32_t>().swap(x_offsets);
    std::vector<uint32_t>().swap(y_offsets);
    std::vector<uint32_t>().swap(pixel_offsets_);
    std::vector<plane_group>().swap(groups_);
    std::vector<uint32_t>().swap(group_byte_);
    std::vector<uint8_t>().swap(group_shift_);
    std::vector<uint8_t>().swap(group_run_);
    std::vector<uint32_t>().swap(group_run_byte_);
    byte_aligned_ = false;
    large_buffer<uint8_t>().swap(decoded);
    row_bytes = row_bits / 8;
    tile_bytes = tile_bit_count / 8;
    dirty.assign(total, 1);
}

void gfx_set_t::set_source(const uint8_t* bytes, size_t byte_count) {
    fill_ = nullptr;
    source = bytes;
    source_bytes = bytes ? byte_count : 0;
    source_words = false;
    if (raw) pixels = bytes;
    // Tiles already decoded stay in the buffer but no longer match the source, so all of them are
    // flagged.
    mark_all_dirty();
}

void gfx_set_t::set_source(const uint16_t* words, size_t word_count) {
    fill_ = nullptr;
    source = reinterpret_cast<const uint8_t*>(words);
    source_bytes = words ? word_count * 2 : 0;
    // A raw set reads its pixels byte for byte, so only a planar set can use the word view.
    source_words = !raw;
    if (raw) pixels = source;
    mark_all_dirty();
}

void gfx_set_t::mark_all_dirty() { std::fill(dirty.begin(), dirty.end(), uint8_t(1)); }

uint8_t gfx_set_t::source_byte(size_t b) const {
    if (!source_words) return source[b];
    // The low half of a word counts as the even byte on any host: 0x1234 yields 0x34, then 0x12.
    // Copying through memcpy avoids reading the bytes through a pointer of the wrong type.
    uint16_t w;
    std::memcpy(&w, source + (b & ~size_t(1)), 2);
    return uint8_t(w >> ((b & 1) * 8));
}

template <bool checked, bool words>
void gfx_set_t::decode_planes(uint32_t t, uint8_t* out, uint8_t pen_bits) const {
    const uint64_t limit = uint64_t(source_bytes) * 8;
    const size_t n = pixel_offsets_.size();
    const uint32_t* offs = pixel_offsets_.data();
    for (unsigned p = 0; p < planes; p++) {
        // Plane 0 supplies the highest pen bit: with four planes the bits are 8, 4, 2 and 1.
        const uint8_t pen_bit = uint8_t(1u << (planes - 1 - p));
        if (!(pen_bit & pen_bits)) continue;
        const uint64_t base = uint64_t(t) * tile_bits + plane_offsets[p];
        for (size_t i = 0; i < n; i++) {
            const uint64_t b = base + offs[i];
            // Bits beyond the source are skipped and so stay 0, which leaves a partly covered tile
            // with its readable pixels.
            if (checked && b >= limit) continue;
            uint8_t byte;
            if constexpr (words)
                byte = source_byte(size_t(b >> 3));
            else
                byte = source[b >> 3];
            if ((byte >> (7 - (b & 7))) & 1) out[i] |= pen_bit;
        }
    }
}

template <unsigned run, bool words>
void gfx_set_t::decode_runs(size_t g, size_t first, uint8_t keep, unsigned pen_shift, uint8_t* out) const {
    const size_t n = pixel_offsets_.size();
    const uint32_t* bytes = group_run_byte_.data() + g * n;
    uint8_t shift[run];
    for (unsigned k = 0; k < run; k++) shift[k] = group_shift_[g * n + k];
    // Reads each source byte once and spreads it over run pixels, where the general loop would
    // read it again for each of them.
    for (size_t m = 0; m < n / run; m++) {
        uint8_t byte;
        if constexpr (words)
            byte = source_byte(first + bytes[m]);
        else
            byte = source[first + bytes[m]];
        uint8_t* o = out + m * run;
        for (unsigned k = 0; k < run; k++) o[k] = uint8_t(o[k] | ((byte >> shift[k]) & keep) << pen_shift);
    }
}

template <bool words>
void gfx_set_t::decode_aligned(uint32_t t, uint8_t* out, uint8_t pen_bits) const {
    const size_t n = pixel_offsets_.size();
    // The division is exact, as this path is taken only for tiles of whole bytes.
    const size_t first = size_t(uint64_t(t) * tile_bits / 8);
    const uint8_t* src = source + first;
    for (size_t g = 0; g < groups_.size(); g++) {
        // The group's planes give pen bits pen_shift .. pen_shift + count - 1.
        const unsigned pen_shift = planes - groups_[g].first_plane - groups_[g].count;
        // Limits the group to the requested pen bits. For a two-plane group at pen_shift 2,
        // pen_bits 0xff keeps 3 and 0x04 keeps 1; with nothing kept the group is skipped.
        const uint8_t keep = uint8_t(((1u << groups_[g].count) - 1) & (unsigned(pen_bits) >> pen_shift));
        if (!keep) continue;
        // The continue statements move on to the next group; only a group without runs falls
        // through to the loop below.
        switch (group_run_[g]) {
            case 2: decode_runs<2, words>(g, first, keep, pen_shift, out); continue;
            case 4: decode_runs<4, words>(g, first, keep, pen_shift, out); continue;
            case 8: decode_runs<8, words>(g, first, keep, pen_shift, out); continue;
            default: break;
        }
        const uint32_t* bytes = group_byte_.data() + g * n;
        const uint8_t* shifts = group_shift_.data() + g * n;
        for (size_t i = 0; i < n; i++) {
            uint8_t byte;
            if constexpr (words)
                byte = source_byte(first + bytes[i]);
            else
                byte = src[bytes[i]];
            out[i] = uint8_t(out[i] | ((byte >> shifts[i]) & keep) << pen_shift);
        }
    }
}

void gfx_set_t::decode_tile_into(uint32_t t, uint8_t* out, uint8_t pen_bits) const {
    // The decoders only OR bits in, so the tile must start at zero. A raw set, an index out of
    // range or a missing source therefore yields a blank tile.
    std::memset(out, 0, size_t(width) * height);
    if (raw || t >= total || !source) return;
    // A tile wholly inside the source takes a path without bounds tests; one that reaches past the
    // end is tested bit by bit.
    const bool fits = uint64_t(t) * tile_bits + tile_span_bits_ <= uint64_t(source_bytes) * 8;
    if (fits && byte_aligned_) {
        if (source_words)
            decode_aligned<true>(t, out, pen_bits);
        else
            decode_aligned<false>(t, out, pen_bits);
    } else if (fits) {
        if (source_words)
            decode_planes<false, true>(t, out, pen_bits);
        else
            decode_planes<false, false>(t, out, pen_bits);
    } else {
        if (source_words)
            decode_planes<true, true>(t, out, pen_bits);
        else
            decode_planes<true, false>(t, out, pen_bits);
    }
}

void gfx_set_t::decode_tile(uint32_t t) {
    if (t >= total) return;
    if (!raw) {
        if (decoded.empty()) {
            // The new buffer holds no meaningful pixels until each tile has been decoded, so a
            // tile must not be read while its dirty flag is set.
            decoded.size_uninitialised(size_t(total) * tile_bytes);
            pixels = decoded.data();
        }
        // A planar tile is decoded on every call, dirty or not, whereas the fill callback below
        // runs only for a dirty tile.
        decode_tile_into(t, decoded.data() + size_t(t) * tile_bytes, 0xff);
    } else if (fill_ && dirty[t]) {
        fill_tile(t);
    }
    dirty[t] = 0;
}

}  // namespace mv

// Planar tile decoding against a bit-by-bit model of the layout: the board's
// layouts (whose planes are read several bits at a time), layouts whose planes
// cannot be grouped or read a byte per run, and the edge shapes of the byte-per-run
// reading (a pixel left over after the runs, more plane groups than pixels, pairs
// of pixels offset by one from the runs, two groups), every pen-bit mask, byte and
// word sources, tiles at the source's end.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "mv/gfx_set.h"
#include "video/gfx_layouts.h"

namespace {

// Pen of pixel i of tile t as the layout defines it, bit by bit.
uint8_t model_pen(const mv::tile_layout& l, const std::vector<uint8_t>& src, bool words, uint32_t t, unsigned x,
                  unsigned y, uint8_t pen_bits) {
    uint8_t pen = 0;
    for (unsigned p = 0; p < l.planes; p++) {
        const uint64_t bit = uint64_t(t) * l.tile_bits + l.plane_offset[p] + l.y_offset[y] + l.x_offset[x];
        if (bit / 8 >= src.size()) continue;
        size_t byte = size_t(bit / 8);
        // A word source: byte 2k is the low half of host word k.
        uint8_t b;
        if (words) {
            uint16_t w;
            std::memcpy(&w, src.data() + (byte & ~size_t(1)), 2);
            b = uint8_t(w >> ((byte & 1) * 8));
        } else {
            b = src[byte];
        }
        if ((b >> (7 - bit % 8)) & 1) pen |= uint8_t(1u << (l.planes - 1 - p));
    }
    return pen & pen_bits;
}

// Two planes side by side but a pixel every three bits: groups would cross
// bytes, so the planes are read one by one.
constexpr mv::tile_layout straddling = {8, 2, mv::whole_region, 2, {0, 1}, {0, 3, 6, 9, 12, 15, 18, 21},
                                        {0, 24}, 48};
// Four planes in reverse bit order: no group forms.
constexpr mv::tile_layout reversed = {4, 2, mv::whole_region, 4, {3, 2, 1, 0}, {0, 4, 8, 12}, {0, 16}, 32};
// Two pixels to a byte, the second pair in the other order: the pairs share their
// bytes' layout but not their shifts, so they cannot be read as one pattern.
constexpr mv::tile_layout swapped_pairs = {4, 2, mv::whole_region, 4, {0, 1, 2, 3}, {0, 4, 12, 8}, {0, 16}, 32};
// Three planes of a group and one elsewhere.
constexpr mv::tile_layout mixed = {4, 4, mv::whole_region, 4, {64, 0, 1, 2}, {0, 4, 8, 12}, {0, 16, 32, 48}, 72};

// Packed pixels whose count leaves one over a byte's run: a lone 4-bit pixel (the low
// nibble of its byte), 3 x 3 pixels of 4 bits (two to a byte, the last byte's second
// nibble unused), of 2 bits (four to a byte) and of 1 bit (eight to a byte).
constexpr mv::tile_layout packed_1x1 = {1, 1, mv::whole_region, 4, {0, 1, 2, 3}, {4}, {0}, 8};
constexpr mv::tile_layout packed_3x3 = {3, 3, mv::whole_region, 4, {0, 1, 2, 3}, {0, 4, 8}, {0, 12, 24}, 40};
constexpr mv::tile_layout two_bit_3x3 = {3, 3, mv::whole_region, 2, {0, 1}, {0, 2, 4}, {0, 6, 12}, 24};
constexpr mv::tile_layout one_bit_3x3 = {3, 3, mv::whole_region, 1, {0}, {0, 1, 2}, {0, 3, 6}, 16};
// Eight planes over four pixels: four lone planes, then a group of four whose pixels
// come two to a byte, but the second pair's start 2 and 4 bits into their byte where
// the first pair's start 0 and 4 bits in.
constexpr mv::tile_layout lone_planes_and_a_group = {
    4, 1, mv::whole_region, 8, {32, 50, 69, 83, 0, 1, 2, 3}, {0, 4, 10, 12}, {0}, 96};
// Pixel 0 alone in byte 0, then pairs offset by one: pixels 1 and 2 share byte 1,
// 3 and 4 byte 2, and pixel 5 is alone in byte 3, where the second group of four
// planes begins.
constexpr mv::tile_layout pairs_offset_by_one = {
    6, 1, mv::whole_region, 8, {0, 1, 2, 3, 24, 25, 26, 27}, {0, 12, 8, 20, 16, 28}, {0}, 56};
// Two groups of four planes of packed pixels, far apart, the first after the second.
constexpr mv::tile_layout two_groups_apart = {
    8, 2, mv::whole_region, 8, {200, 201, 202, 203, 72, 73, 74, 75}, {4, 0, 12, 8, 20, 16, 28, 24}, {0, 32}, 264};

}  // namespace

TEST(GfxDecode, EveryLayoutMatchesTheBitModel) {
    struct row {
        const char* name;
        mv::tile_layout layout;
    };
    const row rows[] = {
        {"tiles_16x16", gfx_layouts::tiles_16x16},
        {"characters", gfx_layouts::text_characters},
        {"playfield_high_planes", gfx_layouts::playfield_high_planes},
        {"sprite_high_planes", gfx_layouts::sprite_high_planes},
        {"straddling", straddling},
        {"reversed", reversed},
        {"mixed", mixed},
        {"swapped_pairs", swapped_pairs},
        {"packed_1x1", packed_1x1},
        {"packed_3x3", packed_3x3},
        {"two_bit_3x3", two_bit_3x3},
        {"one_bit_3x3", one_bit_3x3},
        {"lone_planes_and_a_group", lone_planes_and_a_group},
        {"pairs_offset_by_one", pairs_offset_by_one},
        {"two_groups_apart", two_groups_apart},
    };
    std::mt19937 g(21);
    for (const row& r : rows) {
        for (bool words : {false, true}) {
            // Six whole tiles and part of a seventh (read as far as it goes).
            const size_t tile_bytes = r.layout.tile_bits / 8;
            std::vector<uint8_t> src((6 * tile_bytes + tile_bytes / 2 + 2) & ~size_t(1));
            for (auto& b : src) b = uint8_t(g());
            mv::tile_layout l = r.layout;
            l.total = 7;
            mv::gfx_set_t set(l, nullptr, 0, 64, 0);
            if (words)
                set.set_source(reinterpret_cast<const uint16_t*>(src.data()), src.size() / 2);
            else
                set.set_source(src.data(), src.size());
            std::vector<uint8_t> out(size_t(l.width) * l.height);
            for (uint8_t pen_bits : {uint8_t(0xff), uint8_t(0x0f), uint8_t(0x30), uint8_t(0x05), uint8_t(0x00)})
                for (uint32_t t = 0; t < 7; t++) {
                    set.decode_tile_into(t, out.data(), pen_bits);
                    for (unsigned y = 0; y < l.height; y++)
                        for (unsigned x = 0; x < l.width; x++)
                            ASSERT_EQ(out[y * l.width + x], model_pen(l, src, words, t, x, y, pen_bits))
                                << r.name << (words ? " words" : " bytes") << " tile " << t << " (" << x << ", "
                                << y << ") pen bits " << int(pen_bits);
                }
        }
    }
}

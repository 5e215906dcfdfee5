// How the board stores its graphics: characters in RAM, sprite and playfield
// tiles in ROM with their extra high planes in separate regions.
#pragma once
#include "mv/tile_layout.h"

namespace gfx_layouts {

// 8 x 8, 4 planes, 32 bytes a character, 4 bytes a row.
inline constexpr mv::tile_layout character(uint32_t total) {
    return mv::tile_layout{8, 8, total, 4, {0, 1, 2, 3}, {20, 16, 28, 24, 4, 0, 12, 8},
                           {0, 32, 64, 96, 128, 160, 192, 224}, 256};
}

inline constexpr mv::tile_layout text_characters = character(256);
inline constexpr mv::tile_layout pivot_characters = character(2048);

// 16 x 16, 4 planes, 128 bytes a tile, 8 bytes a row: pixel 2k is the low nibble of row byte k.
inline constexpr mv::tile_layout tiles_16x16 = {
    16, 16, mv::whole_region, 4, {0, 1, 2, 3},
    {4, 0, 12, 8, 20, 16, 28, 24, 36, 32, 44, 40, 52, 48, 60, 56},
    {0, 64, 128, 192, 256, 320, 384, 448, 512, 576, 640, 704, 768, 832, 896, 960}, 1024};

#define W5_ROWS_OF_32 {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 480}

// High planes of playfield tiles: pen bits 5 and 4 from row bytes 1 and 0 (pixels 0-7)
// and 3 and 2 (pixels 8-15), bit x of the byte for pixel x.
inline constexpr mv::tile_layout playfield_high_planes = {
    16, 16, mv::whole_region, 6, {8, 0, 0, 0, 0, 0},
    {7, 6, 5, 4, 3, 2, 1, 0, 23, 22, 21, 20, 19, 18, 17, 16}, W5_ROWS_OF_32, 512};

// High planes of sprites: pixel 4k + j takes pen bit 5 from bit 2j + 1 and bit 4 from bit 2j of row byte k.
inline constexpr mv::tile_layout sprite_high_planes = {
    16, 16, mv::whole_region, 6, {0, 1, 0, 0, 0, 0},
    {6, 4, 2, 0, 14, 12, 10, 8, 22, 20, 18, 16, 30, 28, 26, 24}, W5_ROWS_OF_32, 512};

#undef W5_ROWS_OF_32

}  // namespace gfx_layouts

// The record a tile callback fills for one tile of a tilemap.
#pragma once
#include <cstdint>
#include <functional>

#include "mv/gfx_set.h"

namespace mv {

struct tile_data {
    gfx_list_t* gfx_list = nullptr;
    const uint8_t* pen_data = nullptr;  // the tile's pens, row after row, contiguous
    uint32_t palette_base = 0;          // added to every drawn pen
    uint8_t category = 0;               // ORed into every flags-map byte of the tile
    uint8_t group = 0;                  // row of the pen-to-layer table
    uint8_t flags = 0;                  // bit 0 flip x, bit 1 flip y; bits 4-6 go to the flags map
    uint8_t pen_mask = 0xff;            // ANDed with every source pen
    uint8_t gfx = 255;                  // gfx number the tile came from, 255 for none
    uint32_t code = 0;                  // tile number within that set
};

constexpr uint8_t tile_flip_x = 0x01;
constexpr uint8_t tile_flip_y = 0x02;

class tilemap_t;
// Fills the record for the tile at a memory index.
using tile_callback = std::function<void(tilemap_t&, tile_data&, uint32_t memory_index)>;

}  // namespace mv

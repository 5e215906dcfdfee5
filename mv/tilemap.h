// One tile layer kept as two images of the whole layer: a 16-bit pixmap of
// palette indexes and an 8-bit flags map (category, flags bits 4-6, layer byte),
// brought up to date from a tile callback for the tiles marked dirty. It does no
// scrolling or drawing into a frame: readers take the pixmap and flags map as they are.
#pragma once
#include <cstdint>
#include <vector>

#include "mv/bitmap.h"
#include "mv/tile_data.h"

namespace mv {

constexpr uint8_t layer_opaque = 0x10;
constexpr uint8_t layer_transparent = 0x00;
constexpr uint8_t tile_state_dirty = 0xff;
constexpr uint32_t no_logical_index = 0xffffffffu;

class tilemap_t {
public:
    // mapper 0: memory is row by row; mapper 1: column by column.
    tilemap_t(gfx_list_t* gfx_list, tile_callback cb, int mapper, uint16_t tile_w, uint16_t tile_h,
              uint32_t columns, uint32_t rows_down);

    void set_flip(uint32_t flags);
    void mark_tile_dirty(uint32_t memory_index);
    void mark_all_dirty() {
        all_dirty = true;
        clean = false;
    }
    void set_transparent_pen(uint32_t pen);
    void map_pens_to_layer(uint32_t group, uint32_t pen, uint32_t mask, uint8_t layer);
    void update_pixmap();

    bool column_major = false;
    uint32_t rows = 0;
    uint32_t cols = 0;
    uint16_t tile_width = 0;
    uint16_t tile_height = 0;
    int32_t width = 0;
    int32_t height = 0;
    tile_callback callback;
    tile_data tile;
    uint32_t flip = 0;
    bool all_dirty = true;
    bool clean = false;
    uint32_t gfx_used = 0;
    uint32_t gfx_seen[8] = {};
    std::vector<uint32_t> memory_to_logical;
    std::vector<uint32_t> logical_to_memory;
    std::vector<uint8_t> tile_state;
    bitmap_t<uint16_t> pixmap;
    bitmap_t<uint8_t> flagsmap;
    std::vector<uint8_t> pen_to_layer;  // 256 groups x 256 pens

private:
    void build_mappings();
    void update_tile(uint32_t logical, uint32_t column, uint32_t row);
    uint8_t draw_tile(const uint8_t* pens, int32_t x, int32_t y, uint32_t palette_base, uint8_t category,
                      uint8_t group, uint8_t flags, uint8_t pen_mask);

    gfx_list_t* gfx_list_ = nullptr;
};

}  // namespace mv

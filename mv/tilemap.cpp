/*
 * Keeps a layer's pixmap and flags map in step with its tile callback. Callers name tiles by
 * memory index; the drawing code uses logical indexes, which count places in the pixmap row by
 * row, and build_mappings links the two. Changes only mark tiles dirty. update_pixmap later
 * redraws them, so it has to run before the images are read.
 */
#include "mv/tilemap.h"

#include <stdexcept>

namespace mv {

tilemap_t::tilemap_t(gfx_list_t* list, tile_callback cb, int mapper, uint16_t tile_w, uint16_t tile_h,
                     uint32_t columns, uint32_t rows_down)
    : column_major(mapper == 1),
      rows(rows_down),
      cols(columns),
      tile_width(tile_w),
      tile_height(tile_h),
      width(int32_t(columns * tile_w)),
      height(int32_t(rows_down * tile_h)),
      callback(std::move(cb)),
      gfx_list_(list) {
    int32_t row_pitch = (width + 7) & ~7;
    pixmap.allocate(width, height, row_pitch);
    flagsmap.allocate(width, height, row_pitch);
    size_t n = size_t(rows) * cols;
    memory_to_logical.assign(n, 0);
    logical_to_memory.assign(n, 0);
    tile_state.assign(n, 0);
    flip = 0;
    // Reads flip and stores by index into the vectors, so both must be set up first.
    build_mappings();
    pen_to_layer.assign(256 * 256, layer_opaque);
    tile = tile_data{};
    tile.gfx_list = gfx_list_;
    all_dirty = true;
    clean = false;
    gfx_used = 0;
}

// With 4 columns, 3 rows and column-major memory, index 5 is column 1, row 2, so its logical index
// is 2 * 4 + 1 = 9; a horizontal flip turns column 1 into 2 and gives 10. Tiles change places in
// the pixmap, so the whole layer becomes dirty.
void tilemap_t::build_mappings() {
    std::fill(memory_to_logical.begin(), memory_to_logical.end(), no_logical_index);
    const uint32_t n = rows * cols;
    for (uint32_t m = 0; m < n; m++) {
        uint32_t column = column_major ? m / rows : m % cols;
        uint32_t row = column_major ? m % rows : m / cols;
        uint32_t lr = (flip & 2) ? rows - 1 - row : row;
        uint32_t lc = (flip & 1) ? cols - 1 - column : column;
        uint32_t l = lr * cols + lc;
        memory_to_logical[m] = l;
        logical_to_memory[l] = m;
    }
    all_dirty = true;
    clean = false;
}

void tilemap_t::set_flip(uint32_t flags) {
    flip = flags;
    build_mappings();
}

void tilemap_t::mark_tile_dirty(uint32_t m) {
    if (m >= memory_to_logical.size()) return;
    uint32_t l = memory_to_logical[m];
    if (l == no_logical_index) return;
    tile_state[l] = tile_state_dirty;
    clean = false;
}

// Rewrites all of group 0 and no other group; a pen above 255 leaves the group fully opaque.
void tilemap_t::set_transparent_pen(uint32_t pen) {
    bool changed = false;
    for (uint32_t p = 0; p < 256; p++) {
        uint8_t v = p == pen ? layer_transparent : layer_opaque;
        if (pen_to_layer[p] != v) changed = true;
        pen_to_layer[p] = v;
    }
    if (changed) mark_all_dirty();
}

// Takes the pens whose bits under mask equal pen: mask 0xF0 with pen 0x10 selects 0x10 to 0x1F. A
// pen with bits outside mask matches nothing.
void tilemap_t::map_pens_to_layer(uint32_t group, uint32_t pen, uint32_t mask, uint8_t layer) {
    if (group > 255) return;
    bool changed = false;
    uint8_t* g = pen_to_layer.data() + group * 256;
    for (uint32_t v = 0; v < 256; v++) {
        if ((v & mask) != pen) continue;
        if (g[v] != layer) changed = true;
        g[v] = layer;
    }
    if (changed) mark_all_dirty();
}

void tilemap_t::update_pixmap() {
    bool changed = false;
    // Changed tile graphics must force a redraw even when clean is set, so this test comes before
    // the early return.
    if (gfx_used) {
        for (uint32_t n = 0; n < 8; n++) {
            if (!(gfx_used & (1u << n))) continue;
            const gfx_set_t* set = (*gfx_list_)[n];
            if (set && set->change_count != gfx_seen[n]) {
                gfx_seen[n] = set->change_count;
                changed = true;
            }
        }
    }
    if (!changed) {
        if (clean) return;
    }
    if (changed || all_dirty) {
        std::fill(tile_state.begin(), tile_state.end(), tile_state_dirty);
        all_dirty = false;
        // The full redraw collects the sets again in update_tile, so a set no longer used drops
        // out.
        gfx_used = 0;
    }
    uint32_t l = 0;
    for (uint32_t row = 0; row < rows; row++)
        for (uint32_t column = 0; column < cols; column++, l++)
            if (tile_state[l] == tile_state_dirty) update_tile(l, column, row);
    clean = true;
}

void tilemap_t::update_tile(uint32_t l, uint32_t column, uint32_t row) {
    if (!callback) throw std::logic_error("tilemap without a tile callback");
    // The record is reused: a field the callback leaves alone keeps the previous tile's value.
    callback(*this, tile, logical_to_memory[l]);
    tile_state[l] = draw_tile(tile.pen_data, int32_t(column * tile_width), int32_t(row * tile_height),
                              tile.palette_base, tile.category, tile.group, uint8_t((flip & 3) ^ tile.flags),
                              tile.pen_mask);
    // Numbers from 8 up, such as 255 for none, have no slot in gfx_seen and are not tracked.
    if (tile.gfx < 8 && !(gfx_used & (1u << tile.gfx))) {
        gfx_used |= 1u << tile.gfx;
        const gfx_set_t* set = (*gfx_list_)[tile.gfx];
        gfx_seen[tile.gfx] = set ? set->change_count : 0;
    }
}

// Returns the layer bits in which the tile's pixels differ: opaque mixed with transparent gives
// 0x00 ^ 0x10 = 0x10, a uniform tile 0.
uint8_t tilemap_t::draw_tile(const uint8_t* pens, int32_t x, int32_t y, uint32_t palette_base, uint8_t category,
                             uint8_t group, uint8_t flags, uint8_t pen_mask) {
    const uint8_t* layer = pen_to_layer.data() + size_t(group) * 256;
    const uint8_t extra = uint8_t(category | (flags & 0x70));
    uint8_t and_all = 0xff, or_all = 0;
    for (int32_t r = 0; r < tile_height; r++) {
        int32_t dy = y + ((flags & tile_flip_y) ? tile_height - 1 - r : r);
        uint16_t* prow = pixmap.row(dy);
        uint8_t* frow = flagsmap.row(dy);
        for (int32_t k = 0; k < tile_width; k++) {
            // A flip moves the destination, not the source: in an 8-pixel tile, source column 0
            // lands at x + 7.
            int32_t dx = x + ((flags & tile_flip_x) ? tile_width - 1 - k : k);
            uint8_t p = uint8_t((pens ? pens[r * tile_width + k] : 0) & pen_mask);
            uint8_t l = layer[p];
            prow[dx] = uint16_t(palette_base + p);
            frow[dx] = uint8_t(extra | l);
            and_all &= l;
            or_all |= l;
        }
    }
    return uint8_t(and_all ^ or_all);
}

}  // namespace mv

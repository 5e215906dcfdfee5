// Building the video for a ROM set: gfx sets, the merge of the extra high
// planes, the tilemaps and the tables the frame needs.
#include <algorithm>
#include <cstring>

#include "video/gfx_layouts.h"
#include "video/w5_video.h"

namespace {

// Game number, extended playfields, sprite lag; a row with game number 0 ends the table.
constexpr game_video_config video_configs[] = {
    {10, 0, 2},
    {0, 0, 0},
};

// A 64-bit fingerprint of a graphics region, continuing from `h`: four lanes
// of multiply-rotate over 64-bit words, then the tail and the length.
uint64_t graphics_fingerprint(const uint8_t* p, size_t n, uint64_t h) {
    constexpr uint64_t k1 = 0x9E3779B185EBCA87ull, k2 = 0xC2B2AE3D27D4EB4Full;
    auto rotl = [](uint64_t v, int r) { return (v << r) | (v >> (64 - r)); };
    auto load = [](const uint8_t* q) {
        uint64_t v;
        std::memcpy(&v, q, 8);
        return v;
    };
    uint64_t lane[4] = {h ^ k1, h ^ k2, rotl(h, 17) ^ k1, rotl(h, 41) ^ k2};
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (int l = 0; l < 4; l++) lane[l] = rotl(lane[l] ^ (load(p + i + 8 * l) * k2), 31) * k1;
    uint64_t r = rotl(lane[0], 1) ^ rotl(lane[1], 7) ^ rotl(lane[2], 12) ^ rotl(lane[3], 18);
    for (; i < n; i++) r = (r ^ p[i]) * k1;
    r ^= uint64_t(n) * k2;
    r ^= r >> 29;
    r *= k1;
    return r ^ (r >> 32);
}

constexpr int gfx_text = 0, gfx_pivot = 1, gfx_sprites = 2, gfx_tiles = 3, gfx_tiles_hi = 4, gfx_sprites_hi = 5;

}  // namespace

void w5_video::clear() {
    bitmap.reset();
    visible_area = mv::rect_t{};
    gfx_list.reset();
    for (auto& s : gfx_sets) s.reset();
    for (auto& m : plane_merges) m = plane_merge{};
    tilemaps.clear();
    palette.clear();
    merged_tiles.reset();
    merged_sprites.reset();
    game_id = 0;
    std::fill(std::begin(playfield_tilemap), std::end(playfield_tilemap), nullptr);
    pivot_tilemap = text_tilemap = nullptr;
    sprite_buffer.clear();
    playfield_ctrl = video_ctrl = nullptr;
    flip_screen = sprite_extra_planes = sprite_pen_mask = 0;
    std::fill(std::begin(playfield_slot), std::end(playfield_slot), nullptr);
    sprite_lag = 0;
    sprite_groups_used = 0;
    pri_bitmap.reset();
    std::fill(std::begin(alpha_levels), std::end(alpha_levels), uint8_t(0));
    last_alpha = 0;
    playfield_x_mask = 0;
    playfield_col_mask = playfield_row_shift = 0;
    for (auto& t : tile_coverage) t.clear();
    std::fill(std::begin(blend_factors), std::end(blend_factors), 0);
    blend_acc = 0;
    blend_flags = blend_tile_bit = 0;
    std::fill(std::begin(blend_mode_bits), std::end(blend_mode_bits), uint8_t(0));
    for (int p = 0; p < 5; p++) {
        mix_pixel[p] = mix_row_start[p] = mix_row_end[p] = nullptr;
        mix_flags[p] = mix_flags_row[p] = nullptr;
        mix_x_frac[p] = mix_x_step[p] = 0;
        mix_palette_offset[p] = 0;
        for (auto& edge : mix_window) edge[p] = 0;
    }
    sprite_list.clear();
    sprite_end = 0;
    line_info.clear();
    clip_info.clear();
    config = nullptr;
}

void w5_video::release() {
    // Buffers and coverage stay for the next power-on.
    if (merged_sprites.size()) decoded_cache.sprites = std::move(merged_sprites);
    if (merged_tiles.size()) decoded_cache.tiles = std::move(merged_tiles);
    if (!tile_coverage[0].empty()) {
        for (int k = 0; k < 4; k++) decoded_cache.coverage[k].swap(tile_coverage[k]);
        std::copy(std::begin(tile_region_sizes), std::end(tile_region_sizes), decoded_cache.tile_region_sizes);
        decoded_cache.tile_fingerprint = tile_fingerprint;
        decoded_cache.coverage_valid = true;
    }
    std::vector<clip_entry>().swap(clip_info);
    std::vector<line_entry>().swap(line_info);
    std::vector<sprite_entry>().swap(sprite_list);
    sprite_end = 0;
    for (auto& t : tile_coverage) std::vector<uint8_t>().swap(t);
    pri_bitmap.reset();
    std::vector<uint16_t>().swap(sprite_buffer);
    merged_tiles.reset();
    merged_sprites.reset();
    std::vector<uint32_t>().swap(palette);
    std::vector<std::unique_ptr<mv::tilemap_t>>().swap(tilemaps);
    std::fill(std::begin(playfield_tilemap), std::end(playfield_tilemap), nullptr);
    pivot_tilemap = text_tilemap = nullptr;
    for (auto& s : gfx_sets) s.reset();
    for (auto& m : plane_merges) m = plane_merge{};
    gfx_list.reset();
    bitmap.reset();
}

void w5_video::init(const video_graphics_roms& regions, const vram_pointers& ram) {
    text_ram = ram.text_ram;
    sprite_ram = ram.sprite_ram;
    char_ram = ram.char_ram;
    line_ram = ram.line_ram;
    playfield_ram = ram.playfield_ram;
    pivot_ram = ram.pivot_ram;
    playfield_ctrl = ram.playfield_ctrl;
    video_ctrl = ram.video_ctrl;
    palette_ram = ram.palette_ram;

    palette.assign(palette_entries, 0xff000000u);
    bitmap.allocate(frame_width, frame_height, frame_width);
    visible_area = mv::rect_t{46, 365, 31, 254};

    gfx_list = std::make_unique<mv::gfx_list_t>();
    auto make = [&](int n, const mv::tile_layout& l, std::span<const uint8_t> region, uint32_t colours,
                    uint32_t base) {
        const uint8_t* src = region.empty() ? nullptr : region.data();
        size_t len = region.size();
        gfx_sets[n] = std::make_unique<mv::gfx_set_t>(l, src, len, colours, base);
        gfx_list->at(n) = gfx_sets[n].get();
    };
    make(gfx_text, gfx_layouts::text_characters, {}, 64, 0);
    make(gfx_pivot, gfx_layouts::pivot_characters, {}, 64, 0);
    make(gfx_sprites, gfx_layouts::tiles_16x16, regions.sprite_gfx, 256, 4096);
    make(gfx_tiles, gfx_layouts::tiles_16x16, regions.tile_gfx, 512, 0);
    make(gfx_tiles_hi, gfx_layouts::playfield_high_planes, regions.tile_gfx_hi, 512, 0);
    make(gfx_sprites_hi, gfx_layouts::sprite_high_planes, regions.sprite_gfx_hi, 256, 4096);

    game_id = 10;
    tile_region_sizes[0] = regions.tile_gfx.size();
    tile_region_sizes[1] = regions.tile_gfx_hi.size();
    tile_fingerprint = graphics_fingerprint(regions.tile_gfx_hi.data(), regions.tile_gfx_hi.size(),
                                            graphics_fingerprint(regions.tile_gfx.data(), regions.tile_gfx.size(), 0));
    const decoded_graphics& kept = decoded_cache;
    coverage_reused = kept.coverage_valid && kept.tile_fingerprint == tile_fingerprint &&
                      std::equal(std::begin(tile_region_sizes), std::end(tile_region_sizes),
                                 std::begin(kept.tile_region_sizes));
    merge_planes();
    gfx_sets[gfx_tiles_hi].reset();
    gfx_sets[gfx_sprites_hi].reset();
    video_start();
}

namespace {

// Fills merged tile t: the base set's low four pen bits and the high set's
// bits 4-5 (the planes that feed other bits are not read at all).
void fill_merged_tile(const void* context, uint32_t t, uint8_t* out) {
    const w5_video::plane_merge& m = *static_cast<const w5_video::plane_merge*>(context);
    m.base->decode_tile_into(t, out, 0x0f);
    const mv::gfx_set_t* high = m.high.get();
    if (high && high->width == m.base->width && high->height == m.base->height && t < high->total) {
        uint8_t hi[mv::max_tile_size * mv::max_tile_size];
        high->decode_tile_into(t, hi, 0x30);
        const size_t n = size_t(high->width) * high->height;
        for (size_t i = 0; i < n; i++) out[i] = uint8_t(out[i] | hi[i]);
    }
}

}  // namespace

// The base set becomes a raw set over the merged buffer, filled tile by tile
// the first time a tile is drawn: decoding all of them at once would write
// tens of megabytes before the first frame, most of it for tiles a game
// shows much later or never.
void w5_video::merge_pair(int base_n, int high_n, pixel_buffer& merged, pixel_buffer& kept, plane_merge& m) {
    mv::gfx_set_t& base = *gfx_sets[base_n];
    m.base = std::make_unique<mv::gfx_set_t>(base);
    m.high = std::move(gfx_sets[high_n]);
    const size_t tile_px = size_t(base.width) * base.height;
    if (kept.size() == tile_px * base.total) merged = std::move(kept);  // the memory of the last power-on
    kept.reset();
    if (merged.size() != tile_px * base.total) {
        merged.reset();
        merged.allocate(tile_px * base.total);  // each tile is written before it is read
    }
    base.set_raw(merged.data(), base.width, base.height, base.total, uint32_t(base.width) * 8,
                 uint32_t(tile_px) * 8);
    base.set_fill(fill_merged_tile, &m, merged.data());
    gfx_list->at(high_n) = nullptr;
}

void w5_video::merge_planes() {
    if ((*gfx_list)[gfx_sprites_hi] && gfx_sets[gfx_sprites])
        merge_pair(gfx_sprites, gfx_sprites_hi, merged_sprites, decoded_cache.sprites, plane_merges[0]);
    if ((*gfx_list)[gfx_tiles_hi] && gfx_sets[gfx_tiles])
        merge_pair(gfx_tiles, gfx_tiles_hi, merged_tiles, decoded_cache.tiles, plane_merges[1]);
}

mv::tilemap_t* w5_video::create_tilemap(mv::tile_callback cb, int mapper, uint16_t tile_w, uint16_t tile_h,
                                        uint32_t columns, uint32_t rows_down) {
    auto t = std::make_unique<mv::tilemap_t>(gfx_list.get(), std::move(cb), mapper, tile_w, tile_h, columns, rows_down);
    mv::tilemap_t* p = t.get();
    tilemaps.push_back(std::move(t));
    return p;
}

void w5_video::video_start() {
    std::fill(std::begin(alpha_levels), std::end(alpha_levels), uint8_t(0x7f));
    last_alpha = 0xffff;
    static constexpr uint8_t start_mode_bits[8] = {0x10, 0x20, 0, 1, 0x40, 0x80, 0, 1};
    std::copy(std::begin(start_mode_bits), std::end(start_mode_bits), blend_mode_bits);

    std::vector<sprite_entry>().swap(sprite_list);
    std::vector<uint16_t>().swap(sprite_buffer);
    std::vector<line_entry>().swap(line_info);

    config = &video_configs[0];
    for (const game_video_config* c = video_configs; c->game_id != 0; c++)
        if (int32_t(c->game_id) == game_id) {
            config = c;
            break;
        }

    for (int k = 0; k < 6; k++) {
        playfield_tilemap[k] = create_tilemap(
            [this, k](mv::tilemap_t&, mv::tile_data& t, uint32_t m) { playfield_tile_info(k, t, m); }, 0, 16, 16,
            32, 32);
    }
    playfield_x_mask = 0x1ff;
    playfield_col_mask = 0x3f;
    playfield_row_shift = 6;
    for (int k = 0; k < 6; k++) {
        playfield_slot[k] = playfield_ram ? playfield_ram + 0x800 * k : nullptr;
        playfield_tilemap[k]->set_transparent_pen(0);
    }

    sprite_buffer.assign(sprite_ram_words, 0);
    sprite_list.assign(max_sprites, sprite_entry{});
    sprite_end = 0;

    text_tilemap = create_tilemap([this](mv::tilemap_t&, mv::tile_data& t, uint32_t m) { text_tile_info(t, m); },
                                  0, 8, 8, 64, 64);
    pivot_tilemap = create_tilemap([this](mv::tilemap_t&, mv::tile_data& t, uint32_t m) { pivot_tile_info(t, m); },
                                   1, 8, 8, 64, 32);

    line_info.assign(5 * 256, line_entry{});
    clip_info.assign(256, clip_entry{});
    pri_bitmap.allocate(frame_width, frame_height, frame_width);

    const uint32_t tiles = gfx_sets[gfx_tiles] ? gfx_sets[gfx_tiles]->total : 0;
    // Coverage kept with reused graphics is the same as computing it again.
    const bool coverage_kept = coverage_reused && decoded_cache.coverage[0].size() == tiles;
    for (int k = 0; k < 4; k++) {
        if (coverage_kept) tile_coverage[k].swap(decoded_cache.coverage[k]);
        else tile_coverage[k].assign(tiles, 0);
        std::vector<uint8_t>().swap(decoded_cache.coverage[k]);
        decoded_cache.coverage_valid = false;
    }

    text_tilemap->set_transparent_pen(0);
    pivot_tilemap->set_transparent_pen(0);

    gfx_sets[gfx_sprites]->granularity = 16;
    gfx_sets[gfx_tiles]->granularity = 16;

    flip_screen = 0;
    // The pen mask always follows the extra planes (none until a control word says so);
    // a state load recomputes it the same way.
    sprite_pen_mask = uint8_t(sprite_extra_planes * 16 + 15);
    std::fill(sprite_buffer.begin(), sprite_buffer.end(), uint16_t(0));
    if (sprite_ram) std::fill(sprite_ram, sprite_ram + sprite_ram_words, uint16_t(0));

    if (char_ram) gfx_sets[gfx_text]->set_source(char_ram, char_ram_words);
    if (pivot_ram) gfx_sets[gfx_pivot]->set_source(pivot_ram, pivot_ram_words);

    sprite_lag = int32_t(config->sprite_lag);
    init_blend_table();
    if (!coverage_kept) fill_tile_coverage();
}

void w5_video::fill_tile_coverage() {
    mv::gfx_set_t& set = *gfx_sets[gfx_tiles];
    static constexpr uint8_t masks[4] = {0x0f, 0x1f, 0x2f, 0x3f};
    // Every mask looks at the low six bits only: the set of six-bit values a tile
    // holds says, for each mask, whether some pixel shows (a value with a masked bit)
    // and whether some pixel is clear (a value without one).
    uint64_t shown_by[4] = {};
    for (int k = 0; k < 4; k++)
        for (unsigned v = 0; v < 64; v++)
            if (v & masks[k]) shown_by[k] |= uint64_t(1) << v;
    const size_t tile_px = size_t(set.width) * set.height;
    // Tiles not filled yet are looked at in a scratch tile and left unfilled.
    uint8_t scratch[mv::max_tile_size * mv::max_tile_size];
    for (uint32_t t = 0; t < set.total; t++) {
        const uint8_t* px;
        if (set.fills_on_demand() && set.is_dirty(t) && tile_px <= sizeof scratch) {
            set.fill_into(t, scratch);
            px = scratch;
        } else {
            if (set.is_dirty(t)) set.decode_tile(t);
            px = set.tile_pixels(t);
        }
        uint64_t values = 0;
        for (size_t i = 0; i < tile_px; i++) values |= uint64_t(1) << (px[i] & 63);
        for (int k = 0; k < 4; k++)
            tile_coverage[k][t] = uint8_t(((values & shown_by[k]) ? 1 : 0) | ((values & ~shown_by[k]) ? 2 : 0));
    }
}

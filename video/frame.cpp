// The frame: rendering order, scroll registers, the sprite lag and the video's
// block of the machine state.
#include <algorithm>

#include "video/w5_video.h"

// Drives a frame from the registers to the finished picture and saves or restores the state behind
// it. draw_screen converts the scroll registers, lets the sprites draw first, decodes the line
// tables and then composes over the sprite pixels. buffer_sprites supplies the sprite list
// separately, one step behind the sprite RAM it copies. save_state and load_state must handle the
// same fields in the same order, and loading ends in post_load, which refreshes what is derived
// from RAM.
w5_video::scroll_values w5_video::read_scroll() const {
    scroll_values v{};
    const bool f = flip_screen != 0;
    for (int n = 0; n < 4; n++) {
        const uint16_t wx = playfield_ctrl ? playfield_ctrl[n] : 0;
        const uint16_t wy = playfield_ctrl ? playfield_ctrl[n + 4] : 0;
        // 10.6 fixed point to 16.16; the fraction term (63 - fraction) << 10 never carries.
        const int32_t x = int32_t(uint32_t(wx >> 6) << 16) + 0xfc00 - int32_t((wx & 63) << 10) - (0x60000 + 0x40000 * n);
        v.playfield_x[n] = f ? -x - 0x1a00000 : x;
        // A step of 128 in the register is one line: 0x80 * 512 is 0x10000, and the added line
        // makes the result 0x20000. Flipped, the same value gives 0x3000000 - 0x20000 = 0x2fe0000.
        const int32_t y = int32_t(wy) * 512 + 0x10000;
        v.playfield_y[n] = f ? 0x3000000 - y : y;
    }
    const uint16_t tx = video_ctrl ? video_ctrl[4] : 0;
    const uint16_t ty = video_ctrl ? video_ctrl[5] : 0;
    // The result may be negative; text_line_info wraps it to 9 bits, so a register value of 50
    // gives -9 and then column 503.
    v.text_x = f ? int32_t(tx) + 34 : 41 - int32_t(tx);
    v.text_y = f ? int32_t(ty & 0x1ff) : -int32_t(ty & 0x1ff);
    return v;
}

void w5_video::screen_update() { screen_update(bitmap); }

void w5_video::screen_update(mv::bitmap_t<uint32_t>& target) { draw_screen(target, visible_area); }

void w5_video::draw_screen(mv::bitmap_t<uint32_t>& target, const mv::rect_t& clip) {
    // Nothing to draw from before init.
    if (!line_ram || tilemaps.empty() || line_info.empty() || pri_bitmap.pixels.empty() || target.pixels.empty())
        return;
    const uint32_t want = flip_screen ? 3 : 0;
    for (auto& t : tilemaps)
        if (t->flip != want) t->set_flip(want);
    const scroll_values sv = read_scroll();
    // The composer takes sprite group bits from this bitmap, so bits of the previous frame must be
    // gone before the sprites are drawn.
    pri_bitmap.fill(0, clip);
    draw_sprites(target, clip);
    // This has to run before the layer decoders: clip_windows reads the plane edges stored here,
    // and text_line_info reads the sprite blend word to choose its tilemap.
    sprite_line_info();
    for (int n = 0; n < 4; n++)
        playfield_line_info(n + 1, playfield_tilemap[n], sv.playfield_x[n], sv.playfield_y[n], playfield_slot[n]);
    text_line_info(text_tilemap, pivot_tilemap, sv.text_x, sv.text_y);
    compose_lines(target);
}

void w5_video::buffer_sprites() {
    // A buffer that is too short skips both the parse and the copy, so the current sprite list
    // stays in use.
    if (sprite_buffer.size() < sprite_ram_words) return;
    // With a lag of two frames the list drawn at a vblank was parsed at the one
    // before from the sprite RAM copied at the one before that.
    parse_sprites(sprite_buffer.data());
    // Copying before the parse would feed it the RAM contents of this vblank and shorten the lag
    // by a frame.
    if (sprite_ram) std::copy(sprite_ram, sprite_ram + sprite_ram_words, sprite_buffer.begin());
}

void w5_video::post_load() {
    if (gfx_list) {
        // The characters, palette colours and tilemaps are derived from RAM, so they are marked
        // for rebuilding or recomputed once the RAM has been replaced.
        for (int n = 0; n < 2; n++)
            if (mv::gfx_set_t* s = (*gfx_list)[n]) s->mark_all_dirty();
    }
    if (palette_ram)
        for (size_t i = 0; i < palette.size(); i++) palette[i] = palette_ram[i] | 0xff000000u;
    for (auto& t : tilemaps) t->mark_all_dirty();
}

namespace {

void put_le(uint8_t* p, uint32_t v, unsigned bytes) {
    // Shifting byte by byte makes the layout independent of the host: 0x1234 in two bytes becomes
    // 0x34, 0x12. A count above 4 would shift past the width of the value.
    for (unsigned i = 0; i < bytes; i++) p[i] = uint8_t(v >> (8 * i));
}
uint32_t get_le(const uint8_t* p, unsigned bytes) {
    uint32_t v = 0;
    for (unsigned i = 0; i < bytes; i++) v |= uint32_t(p[i]) << (8 * i);
    return v;
}

void store_sprite(uint8_t* p, const sprite_entry& s) {
    // The offsets here and in fetch_sprite describe one 24-byte record and must be changed
    // together. Signed coordinates pass through uint32_t, so -1 is stored as four 0xff bytes and
    // comes back as -1.
    put_le(p + 0, s.tile, 4);
    p[4] = s.colour;
    p[5] = s.flip_x;
    p[6] = s.flip_y;
    p[7] = s.reserved0;
    put_le(p + 8, uint32_t(s.x), 4);
    put_le(p + 12, uint32_t(s.y), 4);
    put_le(p + 16, s.width, 2);
    put_le(p + 18, s.height, 2);
    p[20] = s.priority;
    std::copy(std::begin(s.reserved1), std::end(s.reserved1), p + 21);
}

sprite_entry fetch_sprite(const uint8_t* p) {
    sprite_entry s;
    s.tile = get_le(p, 4);
    s.colour = p[4];
    s.flip_x = p[5];
    s.flip_y = p[6];
    s.reserved0 = p[7];
    s.x = int32_t(get_le(p + 8, 4));
    s.y = int32_t(get_le(p + 12, 4));
    s.width = uint16_t(get_le(p + 16, 2));
    s.height = uint16_t(get_le(p + 18, 2));
    s.priority = p[20];
    std::copy(p + 21, p + 24, s.reserved1);
    return s;
}

// The sprite list in its stored form, kept between saves and loads: rewind and the
// loaders run them many times a second, and a fresh buffer each time costs more than
// the copy itself.
std::vector<uint8_t>& sprite_list_bytes() {
    // Each thread has its own buffer, and the next save or load on that thread overwrites it, so
    // the reference must not be kept past the call.
    thread_local std::vector<uint8_t> bytes;
    return bytes;
}

// What the sprite walk can produce; anything else came from a damaged file.
bool sprite_valid(const sprite_entry& s) {
    return s.width >= 1 && s.width <= 16 && s.height >= 1 && s.height <= 16 && s.priority <= 3 && s.flip_x <= 1 &&
           s.flip_y <= 1;
}

}  // namespace

void w5_video::save_state(mv::state_writer& w) const {
    w.write(flip_screen);
    w.write(sprite_extra_planes);
    w.write(sprite_pen_mask);
    w.write(sprite_groups_used);
    w.write_bytes(alpha_levels, sizeof alpha_levels);
    w.write(last_alpha);
    for (int32_t f : blend_factors) w.write(f);
    w.write(blend_acc);
    w.write(blend_flags);
    w.write(blend_tile_bit);
    w.write_bytes(blend_mode_bits, sizeof blend_mode_bits);
    for (const auto& edge : mix_window)
        for (uint16_t v : edge) w.write(v);
    for (int32_t v : mix_x_frac) w.write(v);
    for (int32_t v : mix_x_step) w.write(v);
    for (uint16_t v : mix_palette_offset) w.write(v);

    // A short sprite buffer is padded with zero words, so the block has the same length whatever
    // the buffer holds.
    const size_t held = std::min(sprite_buffer.size(), sprite_ram_words);
    w.write_span(sprite_buffer.data(), held);
    for (size_t i = held; i < sprite_ram_words; i++) w.write<uint16_t>(0);

    std::vector<uint8_t>& buf = sprite_list_bytes();
    // Assigning zeros also wipes what an earlier save or load left in the shared buffer, so the
    // records past the end of the list are stored as zeros.
    buf.assign(max_sprites * sprite_entry_stored_bytes, 0);
    for (size_t i = 0; i < sprite_list.size() && i < max_sprites; i++)
        store_sprite(&buf[i * sprite_entry_stored_bytes], sprite_list[i]);
    w.write_bytes(buf.data(), buf.size());
    w.write(uint32_t(sprite_end));
}

void w5_video::load_state(mv::state_reader& r) {
    bool bad = false;
    const uint8_t flip = r.read<uint8_t>();
    const uint8_t extra = r.read<uint8_t>();
    (void)r.read<uint8_t>();  // the pen mask follows from the extra planes
    const uint8_t groups = r.read<uint8_t>();
    if (flip > 1 || extra > 3) bad = true;
    // Values out of range are noted but still masked, so the members stay usable even when the
    // load is reported as failed. Extra planes of 2 give a pen mask of 2 * 16 + 15 = 47.
    flip_screen = uint8_t(flip & 1);
    sprite_extra_planes = uint8_t(extra & 3);
    sprite_pen_mask = uint8_t(sprite_extra_planes * 16 + 15);
    sprite_groups_used = uint8_t(groups & 15);

    r.read_bytes(alpha_levels, sizeof alpha_levels);
    last_alpha = r.read<uint16_t>();
    uint8_t raw[80];
    r.read_bytes(raw, sizeof raw);
    for (int i = 0; i < 20; i++) {
        int32_t f = int32_t(get_le(raw + 4 * i, 4));
        // The factors lie in 0 to 256 inclusive; -5 is stored as 0 and 300 as 256, and both mark
        // the state as bad.
        if (f < 0 || f > 256) {
            bad = true;
            f = std::clamp(f, 0, 256);
        }
        blend_factors[i] = f;
    }
    blend_acc = r.read<uint32_t>();
    blend_flags = r.read<uint8_t>();
    blend_tile_bit = r.read<uint8_t>();
    r.read_bytes(blend_mode_bits, sizeof blend_mode_bits);
    for (auto& edge : mix_window)
        for (uint16_t& v : edge) v = r.read<uint16_t>();
    for (int32_t& v : mix_x_frac) v = r.read<int32_t>();
    for (int32_t& v : mix_x_step) v = r.read<int32_t>();
    for (uint16_t& v : mix_palette_offset) v = r.read<uint16_t>();

    sprite_buffer.resize(sprite_ram_words);
    r.read_span(sprite_buffer.data(), sprite_ram_words);

    std::vector<uint8_t>& buf = sprite_list_bytes();
    buf.resize(max_sprites * sprite_entry_stored_bytes);
    r.read_bytes(buf.data(), buf.size());
    sprite_list.resize(max_sprites);
    for (size_t i = 0; i < max_sprites; i++) sprite_list[i] = fetch_sprite(&buf[i * sprite_entry_stored_bytes]);
    uint32_t count = r.read<uint32_t>();
    // The count is limited before the loop so that it cannot index past sprite_list. Only the
    // counted records are checked, because the zero padding after them has width 0 and would fail.
    if (count > max_sprites) count = 0;
    for (uint32_t i = 0; i < count; i++)
        if (!sprite_valid(sprite_list[i])) {
            bad = true;
            count = 0;
            break;
        }
    sprite_end = count;
    // The error is raised after the last read, so a bad value does not cut short the reading of
    // this block.
    if (bad) r.error = true;
    post_load();
}

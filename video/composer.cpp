// The scanline composer: lines with the same layer configuration form a group
// that shares one decision of blend levels, layer order and blend-table rows;
// each line is then mixed pixel by pixel, front to back, through the blend table.
#include <algorithm>
#include <array>

#include "video/source_walk.h"
#include "video/w5_video.h"

namespace {

// Turns the per-line layer tables and the sprites already drawn into the target into finished
// pixels. compose_lines gathers lines with equal keys, contiguous or not, and settles one plan for
// them; compose_line then loads each line's sources through load_layer_sources and gather_source
// and resolves every column. The plan travels partly as arguments and partly in members such as
// mix_row, sprite_group_row and blend_mode_bits, so all lines of one group are drawn before the
// next group is planned. The line and clip tables must already hold this frame's values.
struct line_key {
    uint16_t priority[5];
    uint8_t flags[5];
    uint16_t alpha, sprite_pri, sprite_blend;
    bool operator==(const line_key&) const = default;
};

// One line group's decisions.
struct group_plan {
    int first = 5;          // positions first..4 are drawn
    int slot_at[5] = {};    // slot at each position, front first
    uint8_t sprites_at[6] = {};  // group bits inserted just in front of each position (5: behind all)
};

// Only the exact pair 0 and 255 counts as invisible, and only 255 and 0 as opaque. A pair such as
// 255 and 128 is neither, so these tests leave its layer on a blending row.
bool cell_invisible(uint8_t p, uint8_t q) { return p == 0 && q == 255; }
bool cell_opaque(uint8_t p, uint8_t q) { return p == 255 && q == 0; }

// Both ranges are half-open: with nl 10 and nr 20, column 10 is in and column 20 is out. Equal
// inverted edges hide nothing, while equal normal edges hide everything.
inline bool in_window(int x, uint16_t nl, uint16_t nr, uint16_t il, uint16_t ir) {
    return nl <= x && x < nr && !(il <= x && x < ir);
}

}  // namespace

void w5_video::compose_lines(mv::bitmap_t<uint32_t>& target) {
    // The tables and rows are indexed without further checks below, so a table or target that is
    // too small leaves the picture untouched.
    if (line_info.size() < 5 * 256 || clip_info.size() < 256 || palette.size() < palette_entries) return;
    if (target.height < frame_height || target.width < first_column + composed_columns) return;
    const bool flipped = flip_screen != 0;
    // The 24 lines left out lie at the top, or at the bottom of the line numbers when flipped.
    // alpha_mode in the line decoder gives mode 0 to the same lines, so the two limits have to
    // change together.
    const int first_line = flipped ? 0 : 24;
    const int end_line = flipped ? 232 : 256;

    // Whatever the plan reads per line has to be in this key, because a missing value would be
    // taken from the head line for all members. Windows, scroll positions and palette offsets can
    // differ within a group, since compose_line reads them line by line.
    auto key_of = [&](int L) {
        line_key k{};
        for (int s = 0; s < 5; s++) {
            k.priority[s] = slot_line(s, L).priority;
            k.flags[s] = slot_line(s, L).flags_byte;
        }
        const clip_entry& ci = clip_info[size_t(L)];
        k.alpha = ci.line_alpha;
        k.sprite_pri = ci.sprite_pri;
        k.sprite_blend = ci.sprite_blend;
        return k;
    };

    bool done[256] = {};
    std::array<int, 256> members;
    int head = first_line, end = end_line;
    for (;;) {
        done[head] = true;
        const line_key key = key_of(head);
        int count = 0;
        members[count++] = head;
        int next_head = -1, next_end = end;
        for (int j = head + 1; j < end; j++) {
            if (done[j]) continue;
            if (key_of(j) == key) {
                done[j] = true;
                members[count++] = j;
            } else {
                if (next_head < 0) next_head = j;
                next_end = j + 1;
            }
        }

        // Blend levels, sprite groups and slot modes.
        uint8_t mode[5], cats[5];
        for (int s = 0; s < 5; s++) {
            mode[s] = key.flags[s] & slot_alpha_mode_mask;
            cats[s] = uint8_t((key.flags[s] >> 4) & 3);
        }
        for (auto& r : sprite_group_row) r = nullptr;
        uint8_t blending_groups = 0;
        // A low byte of 0xff gives all four sprite groups the field value 3, which selects no
        // blending row. With no layer in mode 2 or 3 either, the levels are not needed and the
        // whole step can be skipped.
        const bool full = std::any_of(mode, mode + 5, [](uint8_t m) { return m >= 2; }) ||
                          (key.sprite_blend & 0xff) != 0xff;
        if (full) {
            // alpha_levels stays valid between groups and frames as long as last_alpha names the
            // word it was decoded from, so the two must be changed together.
            if (key.alpha != last_alpha) {
                decode_alpha(key.alpha);
                last_alpha = key.alpha;
            }
            const uint8_t* a = alpha_levels;  // (P, Q) of A1, B1, A2, B2
            const bool inv_a1 = cell_invisible(a[0], a[1]), inv_b1 = cell_invisible(a[2], a[3]);
            const bool inv_a2 = cell_invisible(a[4], a[5]), inv_b2 = cell_invisible(a[6], a[7]);
            const bool op_a1 = cell_opaque(a[0], a[1]), op_b1 = cell_opaque(a[2], a[3]);
            const bool op_a2 = cell_opaque(a[4], a[5]), op_b2 = cell_opaque(a[6], a[7]);
            bool sprite_mode_b = false;
            for (int g = 0; g < 4; g++) {
                const uint8_t bit = uint8_t(1u << g);
                if (!(sprite_groups_used & bit)) continue;
                switch ((key.sprite_blend >> (2 * g)) & 3) {
                case 1:
                    if (inv_a1) {
                        // An invisible group is taken out instead of being given a row. The mask
                        // is a member, so the bit also stays clear for the line groups planned
                        // after this one.
                        sprite_groups_used &= uint8_t(~bit);
                    } else {
                        sprite_group_row[g] = blend_table[2];
                        blending_groups |= bit;
                    }
                    break;
                case 2: {
                    // Field value 2 picks the B1 or B2 levels by whether the upper byte of the
                    // blend word is nonzero. The rows 3 and 5 are the ones the layer formula below
                    // yields for mode 3 with category 1 or 2.
                    const bool b1 = key.sprite_blend > 255;
                    if (b1 ? inv_b1 : inv_b2) {
                        sprite_groups_used &= uint8_t(~bit);
                    } else {
                        sprite_group_row[g] = blend_table[b1 ? 3 : 5];
                        blending_groups |= bit;
                        sprite_mode_b = true;
                    }
                    break;
                }
                default: break;
                }
            }
            for (int s = 0; s < 5; s++) {
                if (mode[s] < 2) continue;
                const bool ma = mode[s] == 2;
                const bool inv1 = ma ? inv_a1 : inv_b1, inv2 = ma ? inv_a2 : inv_b2;
                const bool op1 = ma ? op_a1 : op_b1, op2 = ma ? op_a2 : op_b2;
                // The category says which tiles the line holds: 1 for the first kind, 2 for the
                // second, 3 for both. Mode 0 then removes the layer, and mode 1 makes it opaque,
                // which also lets it hide layers behind it. A line with both kinds is removed only
                // if both of its level pairs are invisible.
                switch (cats[s]) {
                case 1:
                    if (inv1) mode[s] = 0;
                    else if (op1) mode[s] = 1;
                    break;
                case 2:
                    if (inv2) mode[s] = 0;
                    else if (op1 && op2) mode[s] = 1;
                    break;
                case 3:
                    if (inv1 && inv2) mode[s] = 0;
                    else if (op1 && op2) mode[s] = 1;
                    break;
                default: break;
                }
            }
            const bool any_b = std::any_of(mode, mode + 5, [](uint8_t m) { return m == 3; });
            uint8_t u = 0;
            for (int s = 0; s < 4; s++) u |= cats[s];
            // With no B levels in use and the first level of the A pairs concerned at 255,
            // blending in mode 2 is dropped for layers and sprites alike. Slot 4 is not part of u,
            // so the categories of the other four slots decide this.
            if (!any_b && !sprite_mode_b &&
                ((u == 1 && a[0] == 255) || ((u & 2) && a[0] == 255 && a[4] == 255))) {
                for (auto& m : mode)
                    if (m == 2) m = 1;
                for (auto& r : sprite_group_row) r = nullptr;
                blending_groups = 0;
            }
        }

        // Order of layers and sprite groups.
        group_plan plan;
        uint8_t keys[5];
        for (int s = 0; s < 5; s++) {
            // The key puts priority above slot number, so equal priorities are settled by the
            // higher slot. Its largest value is 15 * 8 + 4 = 124, which leaves bit 7 free to mark
            // a slot that is not drawn.
            keys[s] = uint8_t(((key.priority[s] & 15) << 3) | s);
            if (mode[s] == 0) keys[s] |= 0x80;
        }
        int cover = -1;
        for (int s = 0; s < 5; s++)
            if (mode[s] == 1 && (key.flags[s] & slot_covered)) cover = std::max(cover, int(keys[s]));
        int first = 0;
        for (int s = 0; s < 5; s++) {
            // Layers behind the frontmost covering opaque layer cannot show. If slot 2 covers with
            // priority 9, its key is 74; slot 0 with priority 7 has key 56, falls below that and
            // becomes 184. The covering slot itself is kept because the comparison is strict.
            if (keys[s] < cover) keys[s] |= 0x80;
            if (keys[s] & 0x80) first++;
        }
        uint8_t sorted[5];
        std::copy(keys, keys + 5, sorted);
        // Descending order brings the marked keys to the front, so skipping the first `first`
        // positions skips exactly the dropped slots and leaves the rest front to back.
        std::sort(sorted, sorted + 5, [](uint8_t l, uint8_t r) { return l > r; });
        plan.first = first;
        for (int p = 0; p < 5; p++) plan.slot_at[p] = sorted[p] & 7;
        for (int g = 0; g < 4; g++) {
            if (!(sprite_groups_used & (1u << g))) continue;
            const int pri = (key.sprite_pri >> (4 * g)) & 15;
            int idx = 5;
            // A sprite group goes in front of the first layer of strictly lower priority, so a
            // layer of equal priority stays in front of it. Dropped keys shift down to 16 or more
            // and can never match a priority of at most 15, which keeps the index at or after
            // plan.first. Priority 0 ends up behind all layers.
            for (int i = 0; i < 5; i++)
                if ((sorted[i] >> 3) < pri) {
                    idx = i;
                    break;
                }
            plan.sprites_at[idx] |= uint8_t(1u << g);
        }
        for (int p = first; p < 5; p++) {
            const int s = plan.slot_at[p];
            int row;
            if (mode[s] >= 2) {
                // Category 1 to 3 and mode 2 or 3 map to rows 2 to 7; category 2 in mode 3, for
                // example, gives 2 * 2 + 3 - 2 = 5.
                row = 2 * cats[s] + mode[s] - 2;
            } else {
                bool behind_blend = false;
                for (int q = first; q < p; q++)
                    if (mode[plan.slot_at[q]] >= 2) behind_blend = true;
                // The sprite scan includes p itself because sprites_at[p] lies in front of that
                // layer, whereas the layer scan stops before it.
                for (int q = first; q <= p; q++)
                    if (plan.sprites_at[q] & blending_groups) behind_blend = true;
                row = behind_blend ? 1 : 0;
            }
            mix_row[p] = blend_table[row];
        }
        const uint8_t* a = alpha_levels;
        // These follow alpha_levels as it stands now. A group that skipped the blend step keeps
        // the levels of the last decode, but its rows are then only 0 and 1.
        blend_mode_bits[0] = a[1] ? 0x10 : 0;
        blend_mode_bits[1] = a[5] ? 0x20 : 0;
        blend_mode_bits[2] = cell_invisible(a[0], a[1]) ? 0xff : 0;
        blend_mode_bits[3] = cell_invisible(a[4], a[5]) ? 0xff : 1;
        blend_mode_bits[4] = a[3] ? 0x40 : 0;
        blend_mode_bits[5] = a[7] ? 0x80 : 0;
        blend_mode_bits[6] = cell_invisible(a[2], a[3]) ? 0xff : 0;
        blend_mode_bits[7] = cell_invisible(a[6], a[7]) ? 0xff : 1;

        for (int i = 0; i < count; i++) compose_line(target, members[i], plan.first, plan.slot_at, plan.sprites_at);

        if (next_head < 0) break;
        head = next_head;
        end = next_end;
    }
}

void w5_video::load_layer_sources(int first, const int* slot_at, int line) {
    for (int p = first; p < 5; p++) {
        const line_entry& e = slot_line(slot_at[p], line);
        mix_pixel[p] = e.pixel;
        mix_row_start[p] = e.row_start;
        mix_row_end[p] = e.row_end;
        mix_flags[p] = e.flags;
        mix_flags_row[p] = e.flags_row;
        mix_x_frac[p] = e.x_frac;
        mix_x_step[p] = e.x_step;
        mix_window[0][p] = uint16_t(e.normal_window);
        mix_window[1][p] = uint16_t(e.normal_window >> 16);
        mix_window[2][p] = uint16_t(e.inverted_window);
        mix_window[3][p] = uint16_t(e.inverted_window >> 16);
        mix_palette_offset[p] = e.palette_offset;
    }
}

void w5_video::compose_line(mv::bitmap_t<uint32_t>& target, int line, int first, const int* slot_at,
                            const uint8_t* sprites_at) {
    // Only the destination row is mirrored here; the line tables are indexed by the unmirrored
    // line number.
    const int y = flip_screen ? frame_height - 1 - line : line;
    uint32_t* dst = target.row(y) + first_column;
    const uint8_t* pri = pri_bitmap.row(y) + first_column;
    const clip_entry& ci = clip_info[size_t(line)];
    const uint16_t snl = uint16_t(ci.sprite_normal), snr = uint16_t(ci.sprite_normal >> 16);
    const uint16_t sil = uint16_t(ci.sprite_inverted), sir = uint16_t(ci.sprite_inverted >> 16);
    load_layer_sources(first, slot_at, line);

    // Each position's source pixels and flags under the 320 composed columns, walked
    // with the source advance of every column; a flags byte outside the layer's clip
    // windows becomes 0, so that it reads as a transparent pen below.
    uint16_t line_pixels[5][composed_columns];
    uint8_t line_flags[5][composed_columns];
    uint16_t off[5];
    const blend_fn* rows[5];
    bool plain_row[5];  // rows 0 and 1: opaque while no blend state is recorded
    for (int p = first; p < 5; p++) {
        gather_source(p, line_pixels[p], line_flags[p]);
        off[p] = mix_palette_offset[p];
        rows[p] = mix_row[p];
        plain_row[p] = rows[p] == blend_table[0] || rows[p] == blend_table[1];
    }
    const uint32_t* pal = palette.data();
    uint8_t any_sprites = 0;
    for (int p = first; p <= 5; p++) any_sprites |= sprites_at[p];

    // A sprite pixel of a group inserted here: true when it finishes the pixel.
    auto sprite_step = [&](uint8_t s, uint32_t& d) -> bool {
        // The lowest set group bit decides, so a byte of 6 is treated as group 1. The value in d
        // is the sprite colour read back from the target.
        int g = s & 1 ? 0 : s & 2 ? 1 : s & 4 ? 2 : 3;
        const blend_fn* row = sprite_group_row[g];
        if (!row) {
            // A nonzero high nibble means something in front has already blended, so an opaque
            // sprite has to be mixed in as the bottom of that blend. Otherwise d is kept
            // unchanged.
            if (blend_flags > 15) {
                blend_bottom_by_state(d);
                d = blend_acc;
            }
            return true;
        }
        if ((this->*row[blend_flags >> 4])(d)) {
            d = blend_acc;
            return true;
        }
        return false;
    };

    for (int x = 0; x < composed_columns; x++) {
        const uint8_t s = pri[x];
        // The value 255 marks a pixel the composer leaves exactly as it is in the target.
        if (s == 255) continue;
        uint32_t d = dst[x];
        blend_flags = s;
        bool finished = false;
        const bool sprite_here = (s & any_sprites) && in_window(x, snl, snr, sil, sir);
        for (int p = first; p < 5; p++) {
            if (sprite_here && (s & sprites_at[p]) && sprite_step(s, d)) {
                finished = true;
                break;
            }
            const uint8_t f = line_flags[p][x];
            if (f > 15) {
                blend_tile_bit = f;
                const uint32_t colour = pal[(off[p] + line_pixels[p][x]) & 0x1fff];
                // The shortcut must still set blend_acc, since that member is part of the saved
                // state. Once the high nibble is nonzero, even a plain row has to go through its
                // function to join the blend.
                if (plain_row[p] && !(blend_flags & 0xf0)) {
                    blend_acc = d = colour;  // blend_opaque
                    finished = true;
                    break;
                }
                if ((this->*rows[p][blend_flags >> 4])(colour)) {
                    d = blend_acc;
                    finished = true;
                    break;
                }
            }
        }
        if (!finished && sprite_here && (s & sprites_at[5])) finished = sprite_step(s, d);
        if (!finished) {
            // No layer or sprite finished the pixel, so palette entry 0 serves as the backdrop,
            // either alone or as the bottom of an unfinished blend.
            if (!(blend_flags & 0xf0)) {
                blend_acc = d = pal[0];
            } else {
                blend_bottom_by_state(pal[0]);
                d = blend_acc;
            }
        }
        dst[x] = d;
    }
}

void w5_video::gather_source(int p, uint16_t* pixels_out, uint8_t* flags_out) {
    const uint16_t* pix = mix_pixel[p];
    const uint8_t* fl = mix_flags[p];
    const uint16_t* start = mix_row_start[p];
    const uint16_t* end = mix_row_end[p];
    const uint8_t* frow = mix_flags_row[p];
    int32_t frac = mix_x_frac[p];
    const int32_t step = mix_x_step[p];
    const ptrdiff_t width = end - start;
    if (step == 0x10000 && width > 0) {
        // One source pixel per column: straight runs with a wrap at the row end.
        ptrdiff_t at = pix - start;
        int x = 0;
        // A step of exactly one pixel leaves the fraction unchanged, so it can be ignored here.
        // With a width of 512 and a start at 400, the first run copies 112 pixels and the second
        // copies 208 from the row start.
        while (x < composed_columns) {
            const int n = int(std::min<ptrdiff_t>(composed_columns - x, width - at));
            std::copy(start + at, start + at + n, pixels_out + x);
            std::copy(frow + at, frow + at + n, flags_out + x);
            x += n;
            at += n;
            if (at == width) at = 0;
        }
        pix = start + at;
        fl = frow + at;
    } else if (width > 0 && pix >= start && pix < end && fl - frow == pix - start) {
        source_walk w{start, frow, width, pix - start, frac, step};
        walk_source(w, composed_columns, pixels_out, flags_out);
        pix = start + w.at;
        fl = frow + w.at;
        frac = w.frac;
    } else {
        for (int x = 0; x < composed_columns; x++) {
            pixels_out[x] = *pix;
            flags_out[x] = *fl;
            // With a step of at most 0x10000 and a fraction below that, a column advances the
            // source by one pixel at most. A step of 0x8000 therefore shows each source pixel
            // twice.
            frac = int32_t(uint32_t(frac) + uint32_t(step));  // wraps rather than overflows
            if (frac >= 0x10000) {
                frac &= 0xffff;
                pix++;
                fl++;
                if (pix == end) {
                    pix = start;
                    fl = frow;
                }
            }
        }
    }
    mix_pixel[p] = pix;
    mix_flags[p] = fl;
    mix_x_frac[p] = frac;

    // Outside [normal left, normal right) or inside [inverted left, inverted right): no pixel.
    auto clear_range = [&](int from, int to) {
        from = std::max(from, 0);
        to = std::min(to, composed_columns);
        if (from < to) std::fill(flags_out + from, flags_out + to, uint8_t(0));
    };
    const int nl = mix_window[0][p], nr = mix_window[1][p], il = mix_window[2][p], ir = mix_window[3][p];
    // The clearing touches the gathered copy of the flags, so the tilemap's own flags stay intact
    // for other lines and frames.
    if (nr <= nl) {
        clear_range(0, composed_columns);
    } else {
        clear_range(0, nl);
        clear_range(nr, composed_columns);
    }
    if (il < ir) clear_range(il, ir);
}

// Line RAM decoding: per-line values latched along the walk of the lines,
// clip windows, and the classification of each layer line for the composer.
#include <algorithm>

#include "video/w5_video.h"

namespace lr = line_ram_group;

namespace {

// The line of step i of the walk: top down, or bottom up on a flipped screen.
inline int walk_line(int i, bool flipped) { return flipped ? 255 - i : i; }

// Alpha mode of a layer on line L from its priority and clip word.
uint8_t alpha_mode(uint16_t pri, int line, bool flipped) {
    // The two top bits together mean no layer, and bit 13 has to be set for one to show. So 0x2000
    // gives mode 1, 0x6000 mode 2, 0xa000 mode 3 and 0xe000 mode 0.
    if (pri == 0 || !(pri & 0x2000) || pri >= 0xc000) return 0;
    if (flipped ? line >= 232 : line < 24) return 0;
    if (pri & 0x4000) return 2;
    if (pri & 0x8000) return 3;
    return 1;
}

// The left edge sits in the low half and the right edge in the high half, the order in which the
// composer takes them apart.
uint32_t window(int32_t left, int32_t right) { return uint32_t(uint16_t(left)) | uint32_t(uint16_t(right)) << 16; }

}  // namespace

void w5_video::clip_windows(int line, uint16_t c, uint32_t& normal, uint32_t& inverted, uint8_t& shown) const {
    const clip_entry& ci = clip_info[size_t(line)];
    // Bits 8 to 11 enable the planes, bits 4 to 7 choose their sense and bit 12 reverses that
    // choice. For 0x1310, planes 0 and 1 are enabled, plane 1 is normal and plane 0 inverted; for
    // 0x0310 they swap roles.
    const unsigned enabled = (c >> 8) & 15, invert = (c >> 4) & 15;
    unsigned nset, iset;
    if (c & 0x1000) {
        nset = enabled & ~invert;
        iset = enabled & invert;
    } else {
        nset = enabled & invert;
        iset = enabled & ~invert;
    }
    // Normal planes intersect, and with none enabled the start values leave the whole line open.
    int16_t left = 0, right = 0x7fff;
    for (int k = 0; k < 4; k++)
        if (nset & (1u << k)) {
            left = std::max(left, ci.plane_left[k]);
            right = std::min(right, ci.plane_right[k]);
        }
    // The caller must preset shown to 1, as it is only ever cleared here, and normal keeps its old
    // value in that case. Equal edges pass this test, but the composer's half-open check then
    // shows nothing.
    if (right < left)
        shown = 0;
    else
        normal = window(left, right);
    // Inverted planes merge into one range from the smallest left to the largest right edge, so 10
    // to 20 and 40 to 50 hide 10 to 50. With none enabled the start values are crossed and the
    // result is 0, which hides nothing.
    int16_t il = 0x7fff, ir = 0;
    for (int k = 0; k < 4; k++)
        if (iset & (1u << k)) {
            il = std::min(il, ci.plane_left[k]);
            ir = std::max(ir, ci.plane_right[k]);
        }
    inverted = ir < il ? 0 : window(il, ir);
}

void w5_video::sprite_line_info() {
    const uint16_t* ram = line_ram;
    const bool flipped = flip_screen != 0;
    // These values hold from the last line whose enable bit was set, so the lines have to be
    // visited in walk order and none may be skipped. They start from zero in every call.
    uint16_t plane[4] = {}, cs3 = 0, cs4 = 0, spri = 0, sclip = 0, sblend = 0, alpha = 0;
    for (int i = 0; i < 256; i++) {
        const int L = walk_line(i, flipped);
        const uint16_t en_clip = ram[lr::clip_enable + L];
        for (unsigned k = 0; k < 4; k++)
            if (en_clip & (1u << k)) plane[k] = ram[lr::clip_plane(k) + L];
        const uint16_t en_cs = ram[lr::colscroll_enable + L];
        if (en_cs & 4) cs3 = ram[lr::colscroll_pf3 + L];
        if (en_cs & 8) cs4 = ram[lr::colscroll_pf4 + L];
        const uint16_t en_pri = ram[lr::pri_enable + L];
        if (en_pri & 8) spri = ram[lr::sprite_pri + L];
        if (en_pri & 4) sclip = ram[lr::sprite_clip + L];
        const uint16_t en_blend = ram[lr::blend_enable + L];
        if (en_blend & 1) sblend = ram[lr::sprite_blend + L];
        if (en_blend & 2) alpha = ram[lr::alpha + L];

        clip_entry& ci = clip_info[size_t(L)];
        ci.line_alpha = alpha;
        ci.sprite_pri = spri;
        ci.sprite_blend = sblend;
        for (unsigned k = 0; k < 4; k++) {
            // Bit 8 of each edge rides on the column-scroll words of playfields 3 and 4.
            const uint16_t hi = k < 2 ? cs3 : cs4;
            // Each edge pair takes two neighbouring bits: planes 0 and 2 use bits 12 and 13 of
            // their word, planes 1 and 3 use bits 14 and 15.
            const unsigned b = 12 + (k & 1) * 2;
            // The low byte is the left edge and the high byte the right. A plane word of 0xff40
            // with only the right edge's extra bit set gives left 64 - 47 = 17 and right 511 - 48
            // = 463; results below zero become 0.
            const int32_t left = int32_t(((hi >> b) & 1) << 8 | (plane[k] & 0xff));
            const int32_t right = int32_t(((hi >> (b + 1)) & 1) << 8 | (plane[k] >> 8));
            ci.plane_left[k] = int16_t(std::max(0, left - 47));
            ci.plane_right[k] = int16_t(std::max(0, right - 48));
        }
        if (!(sclip & 0xf0)) {
            ci.sprite_normal = window_default_normal;
            ci.sprite_inverted = 0;
        } else {
            uint8_t shown = 1;
            ci.sprite_normal = window_default_normal;
            // The shift moves the sprite clip word into the layout clip_windows expects: bits 4 to
            // 7 become the enables, bits 0 to 3 the senses and bit 8 the reversal.
            clip_windows(L, uint16_t((sclip << 4) & 0x1ff0), ci.sprite_normal, ci.sprite_inverted, shown);
            if (!shown) ci.sprite_normal = window_none_sprite;
        }
    }
}

void w5_video::playfield_line_info(int n, mv::tilemap_t* tmap, int32_t x, int32_t y, const uint16_t* ram) {
    // An early return leaves the slot's entries as they were. Otherwise the work takes two walks:
    // the first settles the latched values of each line, the second follows the source row and
    // sets the pointers.
    if (n < 1 || n > 4 || !tmap) return;
    const unsigned pf = unsigned(n - 1);
    const int block = n - 1;
    const bool flipped = flip_screen != 0;
    const uint16_t* lram = line_ram;

    uint32_t x0 = uint32_t(x) + 0x2e0000u;
    uint32_t y0 = uint32_t(y);
    if (flipped) {
        x0 = 0xbc0000u - x0;
        y0 = 0xff000000u - y0;
    }

    // The y zoom of playfields 2 and 4 comes from each other's word under each other's bit.
    static constexpr unsigned y_zoom_of[4] = {0, 3, 2, 1};
    const unsigned yzi = y_zoom_of[pf];
    const uint32_t pf_bit = 1u << pf;

    int32_t rowscroll_v[256];
    uint16_t colscroll[256];
    uint8_t yzoom[256];

    uint16_t rs = 0, pri = 0, cs = 0, pal = 0;
    uint8_t xz = 0, yz = 0;
    for (int i = 0; i < 256; i++) {
        const int L = walk_line(i, flipped);
        if (lram[lr::rowscroll_enable + L] & pf_bit) rs = lram[lr::rowscroll(pf) + L];
        if (lram[lr::pf_pri_enable + L] & pf_bit) pri = lram[lr::pf_pri(pf) + L];
        const uint16_t ze = lram[lr::zoom_enable + L];
        if (ze & pf_bit) xz = uint8_t(lram[lr::zoom(pf) + L] >> 8);
        if (ze & (1u << yzi)) yz = uint8_t(lram[lr::zoom(yzi) + L] & 0xff);
        // Only playfields 3 and 4 latch a column scroll; for the others it stays 0. The low 9 bits
        // shift the source row, and bit 9 selects the alternate tilemap in the second walk.
        if (pf >= 2 && (lram[lr::colscroll_enable + L] & pf_bit))
            cs = uint16_t(lram[(pf == 2 ? lr::colscroll_pf3 : lr::colscroll_pf4) + L] & 0x3ff);
        if (lram[lr::palette_enable + L] & pf_bit) pal = uint16_t((lram[lr::palette_offset(pf) + L] & 0x1ff) * 16);

        // The whole part is added and the 6-bit fraction subtracted, so 0x0041 gives 0x10000 -
        // 0x400 = 0xfc00.
        rowscroll_v[L] = int32_t(uint32_t(rs >> 6) << 16) - int32_t((rs & 63) << 10);
        uint8_t mode = alpha_mode(pri, L, flipped);
        line_entry& e = slot_line(block, L);
        e.normal_window = window_default_normal;
        e.inverted_window = 0;
        if (pri != 0 && (pri & 0x0f00)) {
            uint8_t shown = 1;
            clip_windows(L, uint16_t(pri & 0x1ff0), e.normal_window, e.inverted_window, shown);
            // An empty window turns the layer off for this line, so the composer does not place it
            // at all.
            if (!shown) mode = 0;
        }
        // A zoom byte of 0x80 gives a step of 0x8000, which stretches each source pixel over two
        // columns. The largest byte still leaves a step of 0x100, so the step stays positive.
        e.x_step = 0x10000 - (int32_t(xz) << 8);
        e.flags_byte = mode;
        e.priority = pri;
        e.palette_offset = pal;
        colscroll[L] = cs;
        yzoom[L] = yz;
    }
    // The first line of the walk is never zoomed.
    const int first_line = walk_line(0, flipped);
    slot_line(block, first_line).x_step = 0x10000;
    yzoom[first_line] = 0;

    uint32_t ysrc = y0;
    mv::tilemap_t* cur = tmap;
    const uint16_t* cur_ram = ram;
    const bool extended = playfield_tilemap[4] && playfield_tilemap[5];
    const uint32_t x_mask = (uint32_t(playfield_x_mask) << 16) | 0xffff;
    for (int i = 0; i < 256; i++) {
        const int L = walk_line(i, flipped);
        // Once switched, cur matches neither base map and so stays on the alternate one over
        // consecutive lines; a line without the bit returns it to the base map.
        if (colscroll[L] & 0x200) {
            if (extended) {
                if (cur == playfield_tilemap[2]) {
                    cur = playfield_tilemap[4];
                    cur_ram = playfield_slot[4];
                } else if (cur == playfield_tilemap[3]) {
                    cur = playfield_tilemap[5];
                    cur_ram = playfield_slot[5];
                }
            }
        } else {
            cur = tmap;
            cur_ram = ram;
        }
        // The pixmap must be up to date before the row pointers below are taken from it.
        cur->update_pixmap();
        line_entry& e = slot_line(block, L);
        if (e.flags_byte & slot_alpha_mode_mask) {
            // Taking off ten pixels and adding ten steps cancels out at a step of 0x10000. At
            // other steps it keeps the point ten columns left of the picture fixed while the line
            // stretches away from it.
            const uint32_t X = (x0 - 0xa0000u + uint32_t(rowscroll_v[L]) + uint32_t(10 * e.x_step)) & x_mask;
            const int32_t row = ((int32_t(ysrc) >> 16) + colscroll[L]) & 0x1ff;
            line_tile_coverage(block, L, int32_t(X), row, cur_ram);
            // A clipped line lets the layers behind it show through, so it must not count as
            // covering. This has to follow the tile scan, which sets the flag.
            if (e.normal_window != window_default_normal || e.inverted_window != 0) e.flags_byte &= ~slot_covered;
            e.x_frac = int32_t(X & 0xffff);
            const int32_t r = std::min(row, cur->pixmap.height - 1);
            e.row_start = cur->pixmap.row(r);
            e.row_end = e.row_start + playfield_x_mask + 1;
            e.pixel = e.row_start + (X >> 16);
            e.flags_row = cur->flagsmap.row(r);
            e.flags = e.flags_row + (X >> 16);
        }
        // The source row advances even for lines that are not shown, or the lines after them would
        // be displaced. A zoom value of 0x80 adds 0x10000, one source row per line.
        ysrc += uint32_t(yzoom[L]) * 512;
    }
}

void w5_video::line_tile_coverage(int block, int L, int32_t X, int32_t row, const uint16_t* ram) {
    line_entry& e = slot_line(block, L);
    const uint8_t c = e.flags_byte;
    if (c == 0 || !ram) return;
    const uint32_t ux = uint32_t(X);
    // The source pixels touched are rounded up, then turned into 16-pixel tiles. At a step of
    // 0x10000 starting at pixel 5, 320 pixels are covered and (320 + 5 + 15) >> 4 gives 21 tiles.
    const uint32_t covered = (uint32_t(e.x_step) * 320 + (ux & 0xffff) + 0xffff) >> 16;
    const uint32_t tiles = (covered + ((ux >> 16) & 15) + 15) >> 4;
    uint32_t first = (ux >> 16) >> 4;
    const uint32_t tile_row = uint32_t(row >> 4) & 31;
    const uint16_t* ram_row;
    if (flip_screen) {
        // The tile RAM keeps its unflipped order while the pixmap is mirrored, so row and column
        // are turned back here. The mirrored run ends at playfield_col_mask - first and starts
        // tiles - 1 columns before it.
        ram_row = ram + ((31 - tile_row) << playfield_row_shift);
        first = playfield_col_mask - first - tiles + 1;
    } else {
        ram_row = ram + (tile_row << playfield_row_shift);
    }
    if (tiles == 0) {
        e.flags_byte = 0;
        return;
    }
    const uint8_t mode = c & slot_alpha_mode_mask;
    bool all_empty = true, all_opaque = true;
    uint8_t categories = 0;
    // The test for inequality still works when the mirrored start has wrapped below zero; the
    // masks below bring each index back into the row.
    for (uint32_t i = first; i != first + tiles; i++) {
        const uint16_t attr = ram_row[(2 * i) & playfield_col_mask];
        const uint16_t code = ram_row[(2 * i + 1) & playfield_col_mask];
        if (code == 0) {
            all_opaque = false;
        } else {
            all_empty = false;
            // Only a coverage value of 1 counts as fully opaque. A missing table or any other
            // value merely withholds the covering flag, so the layers behind are still drawn.
            const std::vector<uint8_t>& cov = tile_coverage[(attr >> 10) & 3];
            if (cov.empty() || cov[code % cov.size()] != 1) all_opaque = false;
            categories |= (attr & 0x200) ? 0x20 : 0x10;
        }
        // Stop as soon as the outcome is known.
        if (!all_empty && !all_opaque && (mode == 1 || categories == 0x30)) break;
    }
    if (all_empty) {
        e.flags_byte = 0;
        return;
    }
    if (mode >= 2) e.flags_byte |= categories;
    if (all_opaque) e.flags_byte |= slot_covered;
}

void w5_video::text_line_info(mv::tilemap_t* text, mv::tilemap_t* pivot, int32_t x, int32_t y) {
    if (!text || !pivot) return;
    const bool flipped = flip_screen != 0;
    const uint16_t* lram = line_ram;
    uint16_t tp = 0;
    for (int i = 0; i < 256; i++) {
        const int L = walk_line(i, flipped);
        if (lram[lr::pri_enable + L] & 2) tp = lram[lr::text_pri + L];
        uint8_t mode = alpha_mode(tp, L, flipped);
        line_entry& e = slot_line(4, L);
        e.normal_window = window_default_normal;
        e.inverted_window = 0;
        if (tp != 0 && (tp & 0x0f00)) {
            uint8_t shown = 1;
            clip_windows(L, uint16_t(tp & 0x1ff0), e.normal_window, e.inverted_window, shown);
            if (!shown) mode = 0;
        }
        e.x_step = 0x10000;
        e.priority = tp;
        e.palette_offset = 0;
        // No tiles are scanned for this layer, so a blending line is given category 1 outright.
        // The covering flag is not set either, and the layer therefore never removes those behind
        // it.
        e.flags_byte = uint8_t(mode | (mode >= 2 ? 0x10 : 0));
    }
    pivot->update_pixmap();
    text->update_pixmap();
    for (int L = 0; L < 256; L++) {
        line_entry& e = slot_line(4, L);
        if (!(e.flags_byte & slot_alpha_mode_mask)) continue;
        e.x_frac = 0xffff;
        const bool use_pivot = (clip_info[size_t(L)].sprite_blend & 0xa000) == 0xa000;
        mv::tilemap_t* t = use_pivot ? pivot : text;
        // The vertical position counts from the other end when flipped, and is then wrapped to 256
        // rows for the pivot map or 512 for the text map.
        const uint32_t line_y = uint32_t(y) + uint32_t(flipped ? 255 - L : L);
        const int32_t row = int32_t(line_y & (use_pivot ? 0xffu : 0x1ffu));
        const int32_t r = std::min(row, t->pixmap.height - 1);
        const uint32_t col = uint32_t(x) & 0x1ff;
        e.row_start = t->pixmap.row(r);
        e.row_end = e.row_start + std::min<int32_t>(512, t->pixmap.width);
        // The start column is held inside the row, because gather_source expects a position before
        // the row end and wraps from there. The flags pointer below uses the same offset so that
        // pixels and flags stay in step.
        e.pixel = e.row_start + std::min<uint32_t>(col, uint32_t(t->pixmap.width - 1));
        e.flags_row = t->flagsmap.row(r);
        e.flags = e.flags_row + (e.pixel - e.row_start);
    }
}

// The sprite list walk (jumps, banks, scroll latches, blocks, zoom) and the
// drawing of the parsed list with priority marks.
#include <algorithm>

#include "video/w5_video.h"

namespace {

// Reads the low 12 bits as two's complement, so 0xfff gives -1 and 0x800 gives -2048; the top four
// bits, which parse_sprites tests separately, drop out.
int16_t sign12(uint16_t w) { return int16_t(int32_t(w & 0xfff) - ((w & 0x800) ? 0x1000 : 0)); }
int16_t wrap16(int32_t v) { return int16_t(uint16_t(uint32_t(v))); }

// A walk whose jumps form a cycle would never end: no walk visits more entries
// than the two banks hold.
constexpr unsigned max_walk_entries = 2048;

// One axis of a block: position, zoomed size and the 4-bit size fraction.
struct axis_state {
    // Start of the block, kept so that an entry that does not follow can return to it.
    int16_t block = 0;
    int16_t current = 0;
    int32_t size = 16;
    // Sixteenths of a pixel left over from the size, carried into the next tile so that rounding
    // does not build up along a zoomed block.
    int32_t frac = 8;
    int32_t zoom = 0;

    // Zoom 0 gives 0x108, size 16 with 8 left over; zoom 0x80 gives 0x88, size 8 with 8 left over.
    // From 0xf9 up the size is 0.
    void start(int16_t pos, int32_t z) {
        block = current = pos;
        zoom = z;
        size = (0x108 - z) >> 4;
        frac = (0x108 - z) & 15;
    }
    // follow: the entry's bit saying it follows the previous one; advance: with it, move on by the size.
    void next(bool follow, bool advance) {
        // With follow set but advance clear nothing changes, so the entry shares this axis with
        // the previous one, as tiles in one column share their x.
        if (!follow) {
            current = block;
            size = (0x108 - zoom) >> 4;
            frac = (0x108 - zoom) & 15;
        } else if (advance) {
            // Must come before the size is replaced, since the step is the previous tile's size.
            // With zoom 8 the sizes run 16, 15, 16: 0x100 leaves 0, 0 + 0xf8 leaves 8, and 8 +
            // 0xf8 is 0x100 again.
            current = wrap16(current + size);
            int32_t t = frac + 0x100 - zoom;
            size = t >> 4;
            frac = t & 15;
        }
    }
};

}  // namespace

// Walks entries of eight words, carrying scroll latches, block axes and block colour from one to
// the next, and packs the visible tiles at the front of sprite_list. Reads can reach word 0x5fff
// of the image once the second bank is selected.
void w5_video::parse_sprites(const uint16_t* image) {
    if (sprite_list.size() < max_sprites) sprite_list.assign(max_sprites, sprite_entry{});
    int32_t e = 0;
    int32_t limit = 0x2000;
    int16_t gx = 0, gy = 0, sx = 0, sy = 0;
    axis_state ax, ay;
    uint8_t block_colour = 0;
    bool cont = false;
    uint32_t count = 0;
    const mv::rect_t& vis = visible_area;

    for (unsigned visits = 0; visits < max_walk_entries; visits++) {
        const uint16_t* w = image + e;
        int32_t next = e + 8;
        if (w[6] & 0x8000) {
            // The jump keeps the current bank bit. An entry that jumps to itself ends the list
            // before any of its other words take effect.
            int32_t target = int32_t((w[6] & 0x3ff) * 8) | (e & 0x4000);
            if (target == e) break;
            next = target;
        }
        if (w[3] & 0x8000) {
            flip_screen = uint8_t((w[5] >> 13) & 1);
            // Flip is applied as each later sprite is stored, but draw_sprites reads the planes
            // and pen mask after the walk, so the last control entry decides them for the whole
            // list.
            sprite_extra_planes = uint8_t((w[5] >> 8) & 3);
            sprite_pen_mask = uint8_t(sprite_extra_planes * 16 + 15);
            // Applied after the jump, so a jump in the same entry lands in the second bank; later
            // jumps stay there.
            if (w[5] & 1) {
                next |= 0x4000;
                limit = 0x6000;
            }
        }
        int16_t px = sign12(w[2]), py = sign12(w[3]);
        // Latches change before this entry's own position is worked out. Codes 0xA and 0xB have
        // bit 15 set, so their own position stays absolute; 0x5 has bit 14 set and adds gx and gy
        // alone.
        switch (w[2] >> 12) {
        case 0xA: gx = px, gy = py; break;
        case 0x5: sx = px, sy = py; break;
        case 0xB: gx = sx = px, gy = sy = py; break;
        default: break;
        }
        const uint32_t tile = w[0] | uint32_t(w[5] & 1) << 16;
        uint8_t colour;
        if (!cont) {
            colour = block_colour = uint8_t(w[4] & 0xff);
            int32_t x = px, y = py;
            if (!(w[2] & 0x8000)) {
                x += gx;
                y += gy;
                if (!(w[2] & 0x4000)) {
                    x += sx;
                    y += sy;
                }
            }
            ax.start(wrap16(x), w[1] & 0xff);
            ay.start(wrap16(y), w[1] >> 8);
        } else {
            // An entry's own colour inside a block does not replace the block colour for those
            // after it.
            colour = (w[4] & 0x400) ? block_colour : uint8_t(w[4] & 0xff);
            ax.next(w[4] & 0x4000, w[4] & 0x8000);
            ay.next(w[4] & 0x1000, w[4] & 0x2000);
        }
        cont = (w[4] & 0x800) != 0;

        // Skipped tiles have already moved the axes, so a tile 0 leaves a gap in its block.
        if (ax.size > 0 && ay.size > 0 && tile != 0) {
            sprite_entry s;
            s.tile = tile;
            s.colour = colour;
            s.width = uint16_t(ax.size);
            s.height = uint16_t(ay.size);
            s.flip_x = uint8_t((w[4] >> 8) & 1);
            s.flip_y = uint8_t((w[4] >> 9) & 1);
            if (flip_screen) {
                // Mirrors the whole tile: 16 pixels at x 100 cover 100-115 and move to 396-411.
                s.x = 512 - ax.size - ax.current;
                s.y = 256 - ay.size - ay.current;
                s.flip_x ^= 1;
                s.flip_y ^= 1;
            } else {
                s.x = ax.current;
                s.y = ay.current;
            }
            s.priority = uint8_t(colour >> 6);
            // The last column is x + width - 1, hence the strict test: with a left bound of 46, 16
            // pixels at x 30 end at 45 and are dropped.
            if (s.x + s.width > vis.left && s.x <= vis.right && s.y + s.height > vis.top && s.y <= vis.bottom) {
                // The reserved bytes keep what the slot held.
                sprite_entry& d = sprite_list[count];
                s.reserved0 = d.reserved0;
                std::copy(std::begin(d.reserved1), std::end(d.reserved1), s.reserved1);
                d = s;
                count++;
            }
        }
        if (count == max_sprites) break;
        e = next;
        if (e >= limit) break;
    }
    sprite_end = count;
}

// Draws from the end of the list and lets the first pixel drawn keep its place, so later entries
// cover earlier ones. Group marks left in pri_bitmap from a previous pass would block new pixels.
void w5_video::draw_sprites(mv::bitmap_t<uint32_t>& target, const mv::rect_t& clip) {
    sprite_groups_used = 0;
    mv::gfx_set_t* set = gfx_list ? (*gfx_list)[2] : nullptr;
    const mv::rect_t area = clip.intersect(target.area).intersect(pri_bitmap.area);
    const uint32_t n = std::min<uint32_t>(sprite_end, uint32_t(sprite_list.size()));
    for (uint32_t i = n; i-- > 0;) {
        const sprite_entry& s = sprite_list[i];
        const uint8_t g = uint8_t(1u << (s.priority & 3));
        // Recorded before the clipping tests, so a group can be set though none of its pixels is
        // drawn.
        sprite_groups_used |= g;
        if (!set || set->total == 0 || s.width == 0 || s.height == 0 || area.empty()) continue;
        // Clears the colour bits that the extra pen planes supply: colour 0x43 with planes 1
        // becomes 0x42, base 5152.
        const uint32_t base = uint32_t(s.colour & ~sprite_extra_planes) * 16 + 4096;
        const uint32_t tile = s.tile % set->total;
        if (set->is_dirty(tile)) set->decode_tile(tile);
        const uint8_t* pens = set->tile_pixels(tile);
        const uint32_t row_bytes = set->row_bytes;

        // 16.16 source pixels per frame pixel; 64-bit so that no position overflows.
        int64_t du = 0x100000 / s.width, dv = 0x100000 / s.height;
        int64_t u = 0, v = 0;
        // Starts at the last sampled column and steps back; at width 8 du is 0x20000, so u starts
        // at source pixel 14.
        if (s.flip_x) {
            u = (int64_t(s.width) - 1) * du;
            du = -du;
        }
        if (s.flip_y) {
            v = (int64_t(s.height) - 1) * dv;
            dv = -dv;
        }
        int64_t x0 = s.x, y0 = s.y;
        int64_t x1 = x0 + s.width - 1, y1 = y0 + s.height - 1;
        // Moves the source along with the clipped edge; du is already negative for a flipped
        // sprite, so the same sum serves both directions.
        if (x0 < area.left) {
            u += (area.left - x0) * du;
            x0 = area.left;
        }
        if (y0 < area.top) {
            v += (area.top - y0) * dv;
            y0 = area.top;
        }
        x1 = std::min<int64_t>(x1, area.right);
        y1 = std::min<int64_t>(y1, area.bottom);
        if (x0 > x1 || y0 > y1) continue;

        const uint8_t pen_mask = sprite_pen_mask;
        // Held in a local: the stores into the priority bitmap could otherwise
        // alias the palette's storage and reload it for every pixel.
        const uint32_t* pal = palette.data();
        for (int64_t y = y0; y <= y1; y++, v += dv) {
            const uint8_t* src = pens + size_t(v >> 16) * row_bytes;
            uint32_t* dst = target.row(int32_t(y));
            uint8_t* pri = pri_bitmap.row(int32_t(y));
            int64_t uu = u;
            for (int64_t x = x0; x <= x1; x++, uu += du) {
                // Tested after masking, so a pixel with bits in disabled planes alone is
                // transparent too.
                uint8_t pen = uint8_t(src[uu >> 16] & pen_mask);
                if (!pen) continue;
                uint8_t& p = pri[x];
                // Both 0 and 255 count as free; any other mark keeps the pixel.
                if (p != 0 && p != 255) continue;
                dst[x] = pal[(base + pen) & 0x1fff];
                p = g;
            }
        }
    }
}

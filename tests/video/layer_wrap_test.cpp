// Every layer's source wraps at the far edges of its map, on both axes and on a
// flipped screen. Each map shows a ramp that names the map coordinate of every
// pixel along one axis, and palette entry i is the colour i, so the frame shows
// which map pixel each composed column and line took.
#include <gtest/gtest.h>

#include <vector>

#include "tests/video/video_rig.h"

namespace {

constexpr uint32_t blend_enable = 0x0400, pri_enable = 0x0600, zoom_enable = 0x0800, pf_pri_enable = 0x0e00,
                   sprite_blend = 0x6000, text_pri = 0x7200, zoom0 = 0x8000, pf_pri0 = 0xb000;

enum class layer { playfield, text, pivot };
enum class axis { x, y };

// The colour of map coordinate m along the ramp's axis. Playfield 1: tile t along the
// axis has colour code 4 t and pens 16 + m % 16 (extra planes 1), so the pixel is
// 64 t + 16 + m % 16. Text and pivot: tile t has colour t % 64 and pens 1 + m % 8.
uint32_t ramp_colour(layer l, uint32_t m) {
    if (l == layer::playfield) return 64 * (m / 16) + 16 + m % 16;
    return 16 * ((m / 8) % 64) + 1 + m % 8;
}

struct wrap_rig : video_rig {
    wrap_rig(layer l, axis a, bool flip) : video_rig(2, 2) {
        const bool along_x = a == axis::x;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) tile_pen(1, x, y, uint8_t(16 + (along_x ? x : y)));
        start();
        const int first = flip ? 255 : 0;  // the first line of the walk latches for all
        if (l == layer::playfield) {
            for (uint32_t row = 0; row < 32; row++)
                for (uint32_t col = 0; col < 32; col++) {
                    const uint32_t w = 2 * (row * 32 + col);
                    playfield[w] = uint16_t(0x0400 | 4 * (along_x ? col : row));
                    playfield[w + 1] = 1;
                }
            latch(pf_pri_enable, 1, pf_pri0, first, 0x2000);
            if (!along_x) latch(zoom_enable, 1, zoom0, first, 0x0080);  // one source row a line
        } else {
            // The text layer shows character 1 everywhere; the pivot layer shows pivot
            // character m at its tile m, with its colour from text RAM (both halves alike).
            std::vector<uint16_t>& ram = l == layer::text ? chars : pivot;
            const uint32_t first_char = l == layer::text ? 1 : 0, end_char = l == layer::text ? 2 : 2048;
            for (int y = 0; y < 8; y++) {
                uint8_t pens[8];
                for (int x = 0; x < 8; x++) pens[x] = uint8_t(1 + (along_x ? x : y));
                for (uint32_t c = first_char; c < end_char; c++) put_char_row(ram, c, y, pens_to_long(pens));
            }
            for (uint32_t w = 0; w < 4096; w++) {
                const uint32_t col = w % 64, row = (w / 64) % (l == layer::text ? 64 : 32);
                text[w] = uint16_t(1 | (along_x ? col : row) << 9);
            }
            latch(pri_enable, 2, text_pri, first, 0x2000);
            if (l == layer::pivot) latch(blend_enable, 1, sprite_blend, first, 0xa000);
        }
        for (uint32_t i = 0; i < w5_video::palette_entries; i++) palette[i] = i;
        video.flip_screen = flip ? 1 : 0;
        video.post_load();  // palette and every tile as loaded
    }
};

TEST(LayerWrap, EachMapWrapsAtItsFarEdgeOnBothAxes) {
    struct probe {
        int column, line;  // composed column, line
        uint32_t map;      // map coordinate along the ramp's axis
    };
    struct row {
        const char* name;
        layer l;
        axis a;
        bool flip;
        uint16_t reg;  // playfield 1 x or y scroll, or video control word 4 or 5
        std::vector<probe> probes;
    } rows[] = {
        // Composed column c shows playfield 1 pixel 40 + (x scroll >> 6) + c, modulo 512.
        {"playfield x", layer::playfield, axis::x, false, 360 << 6,
         {{0, 100, 400}, {111, 100, 511}, {112, 100, 0}, {319, 100, 207}}},
        // Flipped: pixel 40 + 360 + c of the turned map, which is map pixel 511 - that.
        {"playfield x, flipped", layer::playfield, axis::x, true, 360 << 6,
         {{0, 100, 111}, {111, 100, 0}, {112, 100, 511}, {319, 100, 304}}},
        // y scroll 0xEE00: origin row 0xEE00 * 512 / 65536 + 1 = 477; the first line of the
        // walk does not advance, so line L (1 on) shows row 476 + L, modulo 512.
        {"playfield y", layer::playfield, axis::y, false, 0xee00,
         {{0, 24, 500}, {0, 35, 511}, {0, 36, 0}, {5, 100, 64}}},
        // Flipped: the walk starts at line 255; line L shows row 477 + 254 - L of the turned map.
        {"playfield y, flipped", layer::playfield, axis::y, true, 0xee00,
         {{0, 231, 11}, {0, 220, 0}, {0, 219, 511}, {5, 100, 392}}},
        // Text x = 41 - 253 = -212: column 300.
        {"text x", layer::text, axis::x, false, 253, {{0, 100, 300}, {211, 100, 511}, {212, 100, 0}, {319, 100, 107}}},
        // Flipped: x = 300 + 34.
        {"text x, flipped", layer::text, axis::x, true, 300,
         {{0, 100, 177}, {177, 100, 0}, {178, 100, 511}, {319, 100, 370}}},
        // Text y = -212: line L shows row L - 212, modulo 512.
        {"text y", layer::text, axis::y, false, 212, {{0, 24, 324}, {0, 211, 511}, {0, 212, 0}, {7, 255, 43}}},
        // Flipped: y = 300, line L shows row 300 + 255 - L of the turned map.
        {"text y, flipped", layer::text, axis::y, true, 300, {{0, 100, 56}, {0, 44, 0}, {0, 43, 511}, {7, 0, 468}}},
        {"pivot x", layer::pivot, axis::x, false, 253, {{0, 100, 300}, {211, 100, 511}, {212, 100, 0}, {319, 100, 107}}},
        {"pivot x, flipped", layer::pivot, axis::x, true, 300,
         {{0, 100, 177}, {177, 100, 0}, {178, 100, 511}, {319, 100, 370}}},
        // The pivot map is 256 rows: y = -312, line L shows row L - 312 modulo 256.
        {"pivot y", layer::pivot, axis::y, false, 312, {{0, 24, 224}, {0, 55, 255}, {0, 56, 0}, {7, 100, 44}}},
        // Flipped: y = 100, line L shows row 100 + 255 - L modulo 256 of the turned map.
        {"pivot y, flipped", layer::pivot, axis::y, true, 100, {{0, 100, 0}, {0, 99, 255}, {7, 200, 100}}},
    };
    for (const auto& c : rows) {
        wrap_rig r(c.l, c.a, c.flip);
        if (c.l == layer::playfield)
            r.playfield_ctrl[c.a == axis::x ? 0 : 4] = c.reg;
        else
            r.video_ctrl[c.a == axis::x ? 4 : 5] = c.reg;
        r.frame();
        for (const probe& p : c.probes) {
            const int y = c.flip ? 255 - p.line : p.line;
            EXPECT_EQ(r.rgb(46 + p.column, y), ramp_colour(c.l, p.map))
                << c.name << ": column " << p.column << ", line " << p.line << " (map " << p.map << ")";
        }
    }
}

}  // namespace

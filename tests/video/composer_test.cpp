// The scanline composer on small scenes: layer order, sprite groups, blend
// modes, line groups, clip windows, palette offsets and the flipped screen.
#include <gtest/gtest.h>

#include <vector>

#include "tests/video/video_rig.h"

namespace {

constexpr uint32_t clip_enable = 0x0200, blend_enable = 0x0400, pri_enable = 0x0600, palette_enable = 0x0a00,
                   rowscroll_enable = 0x0c00, pf_pri_enable = 0x0e00, clip_plane0 = 0x5000, sprite_blend = 0x6000,
                   alpha_group = 0x6200, text_pri = 0x7200, sprite_clip = 0x7400, sprite_pri = 0x7600,
                   palette0 = 0x9000, rowscroll0 = 0xa000, pf_pri0 = 0xb000;

constexpr uint32_t rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// Playfield n (1-4) shows tile 1 (pen 1 everywhere) in colour n, so its pixels are
// palette entry 16 n + 1; the text layer shows character 1 in colour 5 (entry 81);
// sprite tile 1 is pen 1 and a sprite of colour byte c draws entry 4096 + 16 c + 1.
struct scene : video_rig {
    scene() : video_rig(2, 2) {
        fill_tile(1, 1);
        fill_sprite(1, 1);
        start();
        for (int n = 1; n <= 4; n++) fill_playfield(n - 1, uint16_t(n), 1);
        fill_char(chars, 1, 1);
        for (uint32_t w = 0; w < 4096; w++) {
            text[w] = 1 | 5 << 9;
            video.text_written(w);
        }
        for (int w = 16; w < 32; w++) video.chars_written(uint32_t(w));
    }
    void colour(int n, uint32_t c) { set_palette(uint32_t(16 * n + 1), c); }
    void text_colour(uint32_t c) { set_palette(81, c); }
    void sprite_colour(uint8_t colour_byte, uint32_t c) { set_palette(4096 + 16u * colour_byte + 1, c); }
    // Latched on the first line of the walk (0, or 255 when flipped), so it holds on every line.
    void show(int pf, uint16_t word, int L = 0) {
        if (pf == 5)
            latch(pri_enable, 2, text_pri, L, word);
        else
            latch(pf_pri_enable, uint16_t(1 << (pf - 1)), pf_pri0 + 0x200 * uint32_t(pf - 1), L, word);
    }
    void alpha(uint16_t a, int L = 0) { latch(blend_enable, 2, alpha_group, L, a); }
    void sprite_blend_word(uint16_t w, int L = 0) { latch(blend_enable, 1, sprite_blend, L, w); }
    void sprite_priorities(uint16_t w) { latch(pri_enable, 8, sprite_pri, 0, w); }
    // A 16 x 16 sprite whose top left is (x, y), parsed straight into the drawn list.
    void sprites(std::initializer_list<std::pair<int, int>> at, uint8_t colour_byte) {
        uint32_t e = 0;
        for (auto [x, y] : at)
            sprite_entry_words(e++, {1, 0, uint16_t(x & 0xfff), uint16_t(y & 0xfff), colour_byte, 0, 0, 0});
        video.parse_sprites(sprite.data());
    }
};

TEST(Composer, WorkedBlendPixels) {
    struct layer {
        int pf;
        uint16_t word;
        uint32_t colour;
    };
    struct row {
        const char* name;
        uint16_t alpha;
        std::vector<layer> layers;
        uint32_t want;
    } rows[] = {
        {"A1 over opaque, 0x8888", 0x8888, {{1, 0x6002, rgb(200, 100, 0)}, {2, 0x2001, rgb(0, 100, 255)}}, rgb(175, 99, 31)},
        {"A1 over opaque, 0x0000", 0x0000, {{1, 0x6002, rgb(200, 100, 0)}, {2, 0x2001, rgb(0, 100, 255)}}, rgb(200, 100, 0)},
        // B1: own weight up(level 0) = 225, the opaque layer behind weighs up(level 2) = 225.
        {"B1 over opaque", 0x8888, {{1, 0xa002, rgb(200, 100, 0)}, {2, 0x2001, rgb(0, 100, 255)}}, rgb(175, 174, 224)},
        // A1 (225) over B1 under A1 (197) over an opaque layer under B1 and A1 (28).
        {"A1 over B1 over opaque", 0x8888,
         {{1, 0x6003, rgb(200, 100, 0)}, {2, 0xa002, rgb(0, 100, 255)}, {3, 0x2001, rgb(100, 100, 100)}},
         rgb(175 + 10, 87 + 76 + 10, 196 + 10)},
        // Nothing behind the blending layer: the background comes in as the opaque layer.
        {"A1 over the background", 0x8888, {{1, 0x6002, rgb(200, 100, 0)}}, rgb(175, 99, 31)},
        {"the higher slot wins a tie", 0x8888, {{1, 0x2003, rgb(1, 2, 3)}, {4, 0x2003, rgb(4, 5, 6)}}, rgb(4, 5, 6)},
        {"text before playfield 4", 0x0000, {{4, 0x2003, rgb(4, 5, 6)}, {5, 0x2003, rgb(7, 8, 9)}}, rgb(7, 8, 9)},
        {"higher priority in front", 0x0000, {{4, 0x2002, rgb(4, 5, 6)}, {1, 0x2003, rgb(1, 2, 3)}}, rgb(1, 2, 3)},
    };
    for (const auto& c : rows) {
        scene s;
        s.set_palette(0, rgb(0, 100, 255));
        s.alpha(c.alpha);
        for (const auto& l : c.layers) {
            if (l.pf == 5)
                s.text_colour(l.colour);
            else
                s.colour(l.pf, l.colour);
            s.show(l.pf, l.word);
        }
        s.frame();
        EXPECT_EQ(s.rgb(100, 100), c.want) << c.name;
        EXPECT_EQ(s.rgb(46, 24), c.want) << c.name;  // first composed pixel
        EXPECT_EQ(s.rgb(365, 255), c.want) << c.name;  // last composed pixel
    }
}

TEST(Composer, FirstLineAlphaOfAllOnesDecodesNothing) {
    scene s;
    s.alpha(0xffff);
    s.colour(1, rgb(200, 100, 0));
    s.show(1, 0x6002);
    s.frame();
    for (int32_t f : s.video.blend_factors) EXPECT_EQ(f, 0);
    EXPECT_EQ(s.video.last_alpha, 0xffff);
    EXPECT_EQ(s.rgb(100, 100), 0u);  // own weight 0, and nothing added behind
}

TEST(Composer, FastPathDecodesNothing) {
    struct row {
        uint16_t sprite_blend;
        uint16_t last_alpha;
    } rows[] = {{0x00ff, 0xffff}, {0x00fe, 0x1234}, {0x0000, 0x1234}};
    for (const auto& c : rows) {
        scene s;
        s.alpha(0x1234);
        s.sprite_blend_word(c.sprite_blend);
        s.show(1, 0x2001);
        s.frame();
        EXPECT_EQ(s.video.last_alpha, c.last_alpha) << std::hex << c.sprite_blend;
    }
}

TEST(Composer, EveryLayerHiddenLeavesSpritesAndTheBackground) {
    scene s;
    s.set_palette(0, rgb(9, 9, 9));
    s.sprite_colour(1, rgb(50, 60, 70));
    s.sprites({{100, 100}}, 1);
    s.frame();
    EXPECT_EQ(s.rgb(100, 100), rgb(50, 60, 70));
    EXPECT_EQ(s.rgb(115, 115), rgb(50, 60, 70));
    EXPECT_EQ(s.rgb(116, 100), rgb(9, 9, 9));
    EXPECT_EQ(s.rgb(46, 24), rgb(9, 9, 9));
}

TEST(Composer, SpriteGroupsAmongTheLayers) {
    struct row {
        const char* name;
        uint16_t sprite_pri;  // group 0 in bits 0-3 (colour byte 0x01 is group 0)
        uint16_t sprite_blend, alpha;
        uint32_t want;
    } rows[] = {
        {"same priority: behind the layer", 0x0003, 0x00ff, 0x0000, rgb(0, 100, 255)},
        {"higher priority: in front", 0x0004, 0x00ff, 0x0000, rgb(200, 100, 0)},
        {"priority 0: behind every layer", 0x0000, 0x00ff, 0x0000, rgb(0, 100, 255)},
        {"blending in front (A1)", 0x0004, 0x00fd, 0x8888, rgb(175, 99, 31)},
        {"blending in front (B2)", 0x0004, 0x00fe, 0x8888, rgb(175, 174, 224)},
    };
    for (const auto& c : rows) {
        scene s;
        s.colour(1, rgb(0, 100, 255));
        s.show(1, 0x2003);
        s.sprite_colour(1, rgb(200, 100, 0));
        s.sprites({{100, 100}}, 1);
        s.sprite_priorities(c.sprite_pri);
        s.sprite_blend_word(c.sprite_blend);
        s.alpha(c.alpha);
        s.frame();
        EXPECT_EQ(s.rgb(105, 105), c.want) << c.name;
        EXPECT_EQ(s.rgb(120, 105), rgb(0, 100, 255)) << c.name;
    }
}

TEST(Composer, OpaqueSpriteUnderABlendingLayer) {
    // A1 layer in front (priority 5), a plain sprite at priority 3, an opaque layer at 1:
    // the sprite takes the place of the opaque layer under the blend.
    scene s;
    s.alpha(0x8888);
    s.colour(1, rgb(200, 100, 0));
    s.show(1, 0x6005);
    s.colour(2, rgb(9, 9, 9));
    s.show(2, 0x2001);
    s.sprite_colour(1, rgb(0, 100, 255));
    s.sprites({{100, 100}}, 1);
    s.sprite_priorities(0x0003);
    s.frame();
    EXPECT_EQ(s.rgb(105, 105), rgb(175, 99, 31));
    EXPECT_EQ(s.rgb(120, 105), rgb(175 + 1, 87 + 1, 1));  // 9 * 32 >> 8 = 1
}

TEST(Composer, SpriteGroupWithAnInvisibleCellStaysOffForTheFrame) {
    for (bool invisible_first : {true, false}) {
        scene s;
        s.colour(1, rgb(0, 100, 255));
        s.show(1, 0x2003);
        s.sprite_colour(1, rgb(200, 100, 0));
        s.sprites({{100, 50}, {100, 150}}, 1);
        s.sprite_priorities(0x0004);
        s.sprite_blend_word(0x00fd);  // group 0 blends in mode A
        // Level 2 = 0 and level 0 = 255 make cell A1 invisible.
        s.alpha(invisible_first ? 0x0f00 : 0x8888, 0);
        s.alpha(0x8888, 100);
        s.frame();
        EXPECT_EQ(s.rgb(105, 55), invisible_first ? rgb(0, 100, 255) : rgb(175, 99, 31));
        EXPECT_EQ(s.rgb(105, 155), invisible_first ? rgb(0, 100, 255) : rgb(175, 99, 31));
    }
}

TEST(Composer, ModeBSpriteGroupsPickTheirCellByTheWholeBlendWord) {
    // Sprite group 0 blends in mode B in front of an opaque playfield; its cell is
    // B1 when the whole line_sprite_blend word is above 255, else B2. An invisible
    // cell on lines 24-99 takes the group off for the whole frame, so the sprite at
    // line 150 (line_alpha 0x8888 from line 100) is gone as well.
    constexpr uint32_t layer = rgb(0, 100, 255), blended = rgb(175, 174, 224);  // both weights 225
    struct row {
        const char* name;
        uint16_t sprite_blend, first_alpha;
        uint32_t want_first, want_later;
    } rows[] = {
        {"B2 invisible, low word", 0x00fe, 0x08f8, layer, layer},     // level 1 = 0, level 3 = 255
        {"B1 invisible, high word", 0x01fe, 0x808f, layer, layer},    // level 0 = 0, level 2 = 255
        {"B1 invisible, low word", 0x00fe, 0x808f, blended, blended}, // B2: levels 1 and 3 at 224
        {"B2 invisible, high word", 0x01fe, 0x08f8, blended, blended},
        {"A1 invisible, mode A", 0x00fd, 0x0f00, layer, layer},
    };
    for (const auto& c : rows) {
        scene s;
        s.colour(1, layer);
        s.show(1, 0x2003);
        s.sprite_colour(1, rgb(200, 100, 0));
        s.sprites({{100, 50}, {100, 150}}, 1);
        s.sprite_priorities(0x0004);
        s.sprite_blend_word(c.sprite_blend);
        s.alpha(c.first_alpha, 0);
        s.alpha(0x8888, 100);
        s.frame();
        EXPECT_EQ(s.rgb(105, 55), c.want_first) << c.name;
        EXPECT_EQ(s.rgb(105, 155), c.want_later) << c.name;
    }
}

TEST(Composer, BlendingSlotsByCategoryAndCell) {
    // Playfield 1 (200, 100, 0) blends in front of the opaque playfield 2 (0, 100, 255).
    // Its tiles are all category 0, all category 1, or alternate by tile column (column 0
    // of the line shows tile column 2, category 0; column 10 tile column 3, category 1).
    // Levels: field k of line_alpha gives level k; cells A1 (P level 2, Q level 0), A2
    // (3, 1), B1 (0, 2), B2 (1, 3).
    constexpr uint32_t behind = rgb(0, 100, 255);
    constexpr uint32_t a_over = rgb(175, 87 + 12, 31);      // own weight 225, 256 - 224 = 32 behind
    constexpr uint32_t b_over = rgb(175, 87 + 87, 224);     // own weight 225, 225 behind
    constexpr uint32_t alone = rgb(175, 87, 0);             // own weight only: Q = 0 lets nothing show
    enum cats { cat0, cat1, mixed };
    struct row {
        const char* name;
        uint16_t word;
        cats categories;
        uint16_t alpha;
        uint32_t want_cat0_column, want_cat1_column;
    } rows[] = {
        {"A, category 0, A1 invisible: hidden", 0x6002, cat0, 0x8f80, behind, behind},
        {"A, category 0, A2 invisible: A1 blends", 0x6002, cat0, 0xf808, a_over, a_over},
        {"A, category 1, A1 invisible: A2 blends", 0x6002, cat1, 0x8f80, a_over, a_over},
        {"A, category 1, A2 invisible: hidden", 0x6002, cat1, 0xf808, behind, behind},
        {"A, both, A1 invisible: category 0 passed over", 0x6002, mixed, 0x8f80, behind, a_over},
        {"A, both, A2 invisible: category 1 passed over", 0x6002, mixed, 0xf808, a_over, behind},
        {"A, both, both invisible: hidden", 0x6002, mixed, 0xff00, behind, behind},
        {"B, category 0, B1 invisible: hidden", 0xa002, cat0, 0x808f, behind, behind},
        {"B, category 1, B1 invisible: B2 blends", 0xa002, cat1, 0x808f, b_over, b_over},
        {"B, category 1, B2 invisible: hidden", 0xa002, cat1, 0x08f8, behind, behind},
        {"B, both, B2 invisible: category 1 passed over", 0xa002, mixed, 0x08f8, b_over, behind},
        {"B, both, B1 invisible: category 0 passed over", 0xa002, mixed, 0x808f, behind, b_over},
        // A partner level of 0 lets nothing behind show: the own weight alone.
        {"A1 with level 0 = 0", 0x6002, cat0, 0x080f, alone, alone},
        {"A2 with level 1 = 0", 0x6002, cat1, 0x80f0, alone, alone},
        {"B1 with level 2 = 0", 0xa002, cat0, 0x0f08, alone, alone},
        {"B2 with level 3 = 0", 0xa002, cat1, 0xf080, alone, alone},
    };
    for (const auto& c : rows) {
        scene s;
        for (uint32_t col = 0; col < 32; col++) {
            const bool cat = c.categories == cat1 || (c.categories == mixed && (col & 1));
            for (uint32_t r = 0; r < 32; r++) s.playfield_tile(0, col, r, uint16_t(1 | (cat ? 0x200 : 0)), 1);
        }
        s.colour(1, rgb(200, 100, 0));
        s.colour(2, behind);
        s.show(1, c.word);
        s.show(2, 0x2001);
        s.alpha(c.alpha);
        s.frame();
        EXPECT_EQ(s.rgb(46, 100), c.want_cat0_column) << c.name;
        EXPECT_EQ(s.rgb(46 + 10, 100), c.want_cat1_column) << c.name;
    }
}

TEST(Composer, LinesThatDifferInOneValueAreComposedApart) {
    // Lines 24-99 and 100-255 differ only in the value a row sets from line 100; a sprite
    // covers lines 90-105 in front of (or behind) playfield 1.
    constexpr uint32_t sprite = rgb(200, 100, 0), layer = rgb(0, 100, 255), other = rgb(9, 8, 7);
    struct row {
        const char* name;
        void (*setup)(scene&);
        uint32_t want_before, want_after;
    } rows[] = {
        {"sprite priority", [](scene& s) { s.latch(pri_enable, 8, sprite_pri, 100, 0x0002); }, sprite, layer},
        {"sprite blend select", [](scene& s) { s.sprite_blend_word(0x00fd, 100); }, sprite, rgb(175, 99, 31)},
        {"line alpha",
         [](scene& s) {
             s.sprite_blend_word(0x00fd);
             s.alpha(0x0000, 100);
         },
         rgb(175, 99, 31), sprite},
        {"playfield priority",
         [](scene& s) {
             s.show(2, 0x2004);
             s.show(2, 0x2002, 100);
         },
         other, sprite},
    };
    for (const auto& c : rows) {
        scene s;
        s.colour(1, layer);
        s.colour(2, other);
        s.show(1, 0x2003);
        s.sprite_colour(1, sprite);
        s.sprites({{100, 90}}, 1);
        s.sprite_priorities(0x0004);
        s.alpha(0x8888);
        c.setup(s);
        s.frame();
        EXPECT_EQ(s.rgb(105, 95), c.want_before) << c.name;
        EXPECT_EQ(s.rgb(105, 102), c.want_after) << c.name;
    }
}

TEST(Composer, LinesOfOneGroupKeepTheirOwnSources) {
    scene s;
    for (uint32_t k = 0; k < 32; k++)
        for (uint32_t row = 0; row < 32; row++) s.playfield_tile(0, k, row, uint16_t(k), 1);
    for (int k = 0; k < 32; k++) s.colour(k, rgb(k, k, k));
    s.show(1, 0x2001);
    s.latch(rowscroll_enable, 1, rowscroll0, 101, 16 << 6);  // 16 pixels on
    s.latch(rowscroll_enable, 1, rowscroll0, 102, 0);
    s.latch(palette_enable, 1, palette0, 103, 0x0004);        // 4 colours on
    s.latch(palette_enable, 1, palette0, 104, 0);
    s.frame();
    // Composed column 0 shows pixmap column 40 (tile 2); 16 on is tile 3.
    EXPECT_EQ(s.rgb(46, 100), rgb(2, 2, 2));
    EXPECT_EQ(s.rgb(46, 101), rgb(3, 3, 3));
    EXPECT_EQ(s.rgb(46, 103), rgb(6, 6, 6));
    EXPECT_EQ(s.rgb(46 + 8, 100), rgb(3, 3, 3));  // 48 is the start of tile 3
    EXPECT_EQ(s.rgb(46 + 7, 100), rgb(2, 2, 2));
    // The source wraps at 512 pixels: composed column 472 - 40 = 432... beyond the line; column 319 is pixel 359.
    EXPECT_EQ(s.rgb(365, 100), rgb(359 / 16, 359 / 16, 359 / 16));
}

TEST(Composer, ClipWindowsOnLayersAndSprites) {
    scene s;
    s.set_palette(0, rgb(9, 9, 9));
    s.colour(1, rgb(1, 1, 1));
    s.latch(clip_enable, 1, clip_plane0, 0, 0xc060);  // plane 0: composed [49, 144)
    s.show(1, 0x2001 | 0x1100);
    s.frame();
    EXPECT_EQ(s.rgb(46 + 48, 100), rgb(9, 9, 9));
    EXPECT_EQ(s.rgb(46 + 49, 100), rgb(1, 1, 1));
    EXPECT_EQ(s.rgb(46 + 143, 100), rgb(1, 1, 1));
    EXPECT_EQ(s.rgb(46 + 144, 100), rgb(9, 9, 9));

    scene t;
    t.set_palette(0, rgb(9, 9, 9));
    t.sprite_colour(1, rgb(5, 5, 5));
    t.sprites({{46 + 40, 100}}, 1);
    t.latch(clip_enable, 1, clip_plane0, 0, 0xc060);
    t.latch(pri_enable, 4, sprite_clip, 0, 0x0110);  // sprites inside plane 0 only
    t.frame();
    EXPECT_EQ(t.rgb(46 + 48, 105), rgb(9, 9, 9));
    EXPECT_EQ(t.rgb(46 + 49, 105), rgb(5, 5, 5));
}

TEST(Composer, WindowEdgesOfLayersAndSprites) {
    // Plane 0 spans composed columns [49, 144). A probe column either shows the layer
    // (or sprite) or the background.
    struct row {
        const char* name;
        bool sprite;        // a sprite at composed columns [s_at, s_at + 16), else playfield 1
        uint16_t clip;      // the playfield's priority word bits 4-12, or line_sprite_clip
        int s_at;
        std::vector<std::pair<int, bool>> probes;  // composed column, shown
    } rows[] = {
        {"layer, normal window", false, 0x1100, 0, {{48, false}, {49, true}, {143, true}, {144, false}}},
        {"layer, normal by clear sense", false, 0x0110, 0, {{48, false}, {49, true}, {143, true}, {144, false}}},
        {"layer, inverted window", false, 0x1110, 0, {{48, true}, {49, false}, {143, false}, {144, true}}},
        {"layer, inverted by clear sense", false, 0x0100, 0, {{48, true}, {49, false}, {143, false}, {144, true}}},
        {"sprite, normal window, left", true, 0x0110, 40, {{48, false}, {49, true}}},
        {"sprite, normal window, right", true, 0x0110, 136, {{143, true}, {144, false}}},
        {"sprite, inverted window, left", true, 0x0010, 40, {{48, true}, {49, false}}},
        {"sprite, inverted window, right", true, 0x0010, 136, {{143, false}, {144, true}}},
    };
    for (const auto& c : rows) {
        scene s;
        s.set_palette(0, rgb(9, 9, 9));
        s.colour(1, rgb(1, 1, 1));
        s.sprite_colour(1, rgb(1, 1, 1));
        s.latch(clip_enable, 1, clip_plane0, 0, 0xc060);
        if (c.sprite) {
            s.sprites({{46 + c.s_at, 100}}, 1);
            s.latch(pri_enable, 4, sprite_clip, 0, c.clip);
        } else {
            s.show(1, uint16_t(0x2001 | c.clip));
        }
        s.frame();
        for (const auto& [x, shown] : c.probes)
            EXPECT_EQ(s.rgb(46 + x, 105), shown ? rgb(1, 1, 1) : rgb(9, 9, 9)) << c.name << " column " << x;
    }
}

TEST(Composer, LayerColoursReachTheWholePalette) {
    // Palette index = (line palette offset + pixmap pixel) AND 0x1fff; the entries below
    // the expected one by 4,096 hold another colour.
    struct row {
        uint16_t attributes;  // colour code of playfield 1's tiles (pen 1)
        uint16_t offset;      // line_palette_offset, in units of 16 entries
        uint32_t entry;
    } rows[] = {
        {0x01ff, 0, 511 * 16 + 1},
        {0x0100, 0, 256 * 16 + 1},
        {0x0001, 0x100, 4096 + 17},
        {0x0001, 0x1ff, 1},  // 8,176 + 17 wraps to entry 1
    };
    for (const auto& c : rows) {
        scene s;
        s.fill_playfield(0, c.attributes, 1);
        s.show(1, 0x2001);
        if (c.offset) s.latch(palette_enable, 1, palette0, 0, c.offset);
        s.set_palette((c.entry + 4096) & 0x1fff, rgb(1, 2, 3));
        s.set_palette(c.entry, rgb(40, 50, 60));
        s.frame();
        EXPECT_EQ(s.rgb(100, 100), rgb(40, 50, 60)) << std::hex << c.attributes << " " << c.offset;
    }
}

TEST(Composer, FlippedScreenAndUntouchedPixels) {
    scene s;
    s.colour(1, rgb(1, 2, 3));
    s.show(1, 0x2001);
    for (int x = 0; x < 416; x++) s.video.bitmap.pix(x, 23) = 0xff777777;
    s.video.bitmap.pix(100, 25) = 0xff555555;
    s.video.pri_bitmap.pix(100, 25) = 255;  // outside the visible area: not cleared by the frame
    s.frame();
    EXPECT_EQ(s.rgb(100, 25), 0x555555u);
    EXPECT_EQ(s.rgb(101, 25), rgb(1, 2, 3));
    EXPECT_EQ(s.rgb(100, 23), 0x777777u);
    EXPECT_EQ(s.rgb(45, 100), 0u);   // left of the composed columns
    EXPECT_EQ(s.rgb(366, 100), 0u);

    scene f;
    f.colour(1, rgb(1, 2, 3));
    f.show(1, 0x2001, 255);
    f.video.flip_screen = 1;
    for (int x = 0; x < 416; x++) f.video.bitmap.pix(x, 23) = 0xff777777;
    f.frame();
    EXPECT_EQ(f.rgb(100, 24), rgb(1, 2, 3));   // line 231
    EXPECT_EQ(f.rgb(100, 255), rgb(1, 2, 3));  // line 0
    EXPECT_EQ(f.rgb(100, 23), 0x777777u);
}

}  // namespace

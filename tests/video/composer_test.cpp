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

uint32_t rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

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

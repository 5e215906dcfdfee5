/*
 * Checks how a game picture is placed, coloured, masked, turned and drawn. The first half calls
 * the pure functions directly and compares rectangles, table entries and pixel values with worked
 * numbers. The second half runs the whole path through a renderer: a fake game fills a frame,
 * frame_fetch takes it into pic.frame_xrgb, frame_upload turns that into pic.frame_argb through
 * the colour table, and picture_draw puts it on the output, whose pixels are read back. Settings
 * that affect the upload have to be in place before it, while those read by picture_draw may
 * change between two draws.
 */
#include "frontend/media/picture_output.h"

#include <cstring>

#include "tests/frontend/support/headless_renderer.h"

namespace {

// 320 by 224 is 10:7, not 4:3, so the square-pixel and 4:3 cases give different rectangles and
// can't be mistaken for each other.
constexpr int W = 320, H = 224;

// Neutral settings that a test then changes one by one. The zeros mean fit scaling, 4:3, no turn,
// no scanlines and no mask; 100 for brightness and gamma leaves colours as they are. The mask
// strength has no effect while the mask is 0.
fe_settings display_settings() {
    fe_settings s;
    std::memset(&s, 0, sizeof s);
    s.brightness = 100;
    s.gamma = 100;
    s.mask_strength = 30;
    return s;
}

// The fake game's picture: white, with a red 16 x 16 block at the top left.
void white_with_red_corner(uint32_t* px) {
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) px[y * W + x] = (x < 16 && y < 16) ? 0xFF0000 : 0xFFFFFF;
}
// White, blue, red and the darkest grey above black, with 1 in each five-bit channel. Between them
// they show the channel order and both ends of the expansion to eight bits.
uint16_t g_rgb555[4] = {0x7FFF, 0x001F, 0x7C00, 0x0421};
void rgb555_pattern(uint16_t* px) {
    for (int i = 0; i < W * H; i++) px[i] = g_rgb555[i % 4];
}

// Just one of the two frame getters is set and the other stays null, so the argument decides which
// pixel format is fetched.
game_descriptor fake_game(bool xrgb) {
    game_descriptor g;
    std::memset(&g, 0, sizeof g);
    g.width = W;
    g.height = H;
    g.aspect = 4.0 / 3.0;
    if (xrgb) g.get_frame_xrgb8888 = white_with_red_corner;
    else g.get_frame_rgb555 = rgb555_pattern;
    return g;
}

bool same_rect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

TEST(picture_geometry, worked_examples_of_fit_and_integer_scaling) {
    // Integer scaling multiplies the height and derives the width: 224 * 3 = 672, 672 * 4 / 3 =
    // 896, then (1280 - 896) / 2 = 192 and (720 - 672) / 2 = 24. For a quarter turn the rectangle
    // is given before turning, so its width must fit the output's height: 720 wide, 540 tall.
    // Sizes round to nearest (1028.57 becomes 1029), while offsets drop the half, toward zero for
    // negative ones too: (200 - 299) / 2 gives -49.
    struct {
        int out_w, out_h, scale_mode, aspect_mode, rotation;
        SDL_Rect expect;
    } cases[] = {
        {1280, 720, 1, 0, 0, {192, 24, 896, 672}},   // integer 4:3, factor 3
        {1280, 720, 0, 0, 1, {280, 90, 720, 540}},   // fit, turned: width-limited
        {1280, 720, 0, 0, 0, {160, 0, 960, 720}},    // fit 4:3
        {1280, 720, 0, 1, 0, {125, 0, 1029, 720}},   // fit, square pixels
        {1280, 720, 1, 1, 0, {160, 24, 960, 672}},   // integer, square pixels
        {800, 720, 1, 0, 0, {101, 136, 597, 448}},   // factor 3 too wide: factor 2
        {1280, 720, 1, 0, 1, {341, 136, 597, 448}},  // turned: factors 5, 4 and 3 too wide
        {200, 150, 1, 0, 0, {-49, -37, 299, 224}},   // smaller than the picture: factor 1, cut
        {200, 150, 0, 0, 0, {0, 0, 200, 150}},
    };
    for (auto c : cases) {
        fe_settings s = display_settings();
        s.scale_mode = c.scale_mode;
        s.aspect_mode = c.aspect_mode;
        s.rotation = c.rotation;
        SDL_Rect r = picture_rect(c.out_w, c.out_h, W, H, 4.0 / 3.0, s);
        EXPECT_TRUE(same_rect(r, c.expect)) << c.out_w << "x" << c.out_h << " mode " << c.scale_mode
                                            << " aspect " << c.aspect_mode << " rot " << c.rotation << ": got "
                                            << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
}

TEST(picture_colour, brightness_and_gamma_table) {
    uint8_t t[256];
    colour_table_build(t, 100, 100);
    for (int i = 0; i < 256; i++) EXPECT_EQ(t[i], i);
    colour_table_build(t, 150, 100);  // saturates from 170 upward
    // Entries round to nearest: 169 * 1.5 = 253.5 becomes 254, and 170 * 1.5 is exactly 255.
    EXPECT_EQ(t[169], 254);
    for (int i = 170; i < 256; i++) EXPECT_EQ(t[i], 255) << i;
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[100], 150);
    colour_table_build(t, 100, 200);  // gamma above 100 brightens the middle tones
    // Gamma 200 is an exponent of one half: 255 * sqrt(64 / 255) = 127.7, so 128. Gamma 50 below
    // is an exponent of two: 128 * 128 / 255 = 64.3, so 64.
    EXPECT_EQ(t[64], 128);
    EXPECT_EQ(t[255], 255);
    colour_table_build(t, 50, 100);
    EXPECT_EQ(t[255], 128);
    colour_table_build(t, 100, 50);
    EXPECT_EQ(t[128], 64);
}

TEST(picture_mask, aperture_grille_cycles_the_three_phases) {
    std::vector<uint32_t> px(9 * 2);
    mask_fill(px.data(), 9, 2, 1, 100);  // dim level 85
    const uint32_t phase[3] = {0xFFFF5555, 0xFF55FF55, 0xFF5555FF};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 9; x++) EXPECT_EQ(px[y * 9 + x], phase[x % 3]) << x << "," << y;
}

TEST(picture_mask, shadow_mask_shifts_rows_two_and_three_and_darkens_odd_rows) {
    std::vector<uint32_t> px(6 * 4);
    mask_fill(px.data(), 6, 4, 2, 30);  // dim level 205
    auto at = [&](int x, int y) { return px[y * 6 + x]; };
    EXPECT_EQ(at(0, 0), 0xFFFFCDCDu);  // red phase
    EXPECT_EQ(at(1, 0), 0xFFCDFFCDu);
    // The tenths are cut, not rounded: 255 * 9 / 10 = 229 (0xE5) and 205 * 9 / 10 = 184 (0xB8).
    EXPECT_EQ(at(0, 1), 0xFFE5B8B8u);  // odd row: every channel * 9 / 10
    EXPECT_EQ(at(0, 2), 0xFFCDCDFFu);  // shifted by two columns: blue
    EXPECT_EQ(at(1, 2), 0xFFFFCDCDu);
    EXPECT_EQ(at(1, 3), 0xFFE5B8B8u);
}

TEST(picture_mask, slot_mask_darkens_alternate_triads_on_rows_one_and_three) {
    std::vector<uint32_t> px(12 * 4);
    mask_fill(px.data(), 12, 4, 3, 100);
    const uint32_t dark = 0xFF555555;
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 12; x++) {
            int triad = x / 3;
            bool is_dark = (y == 1 && (triad & 1)) || (y == 3 && !(triad & 1));
            uint32_t p = px[y * 12 + x];
            // A dark triad loses its bright channel as well. Elsewhere just the column's own
            // channel is checked for full level: the shift is 16, 8 or 0, for red, green or blue
            // as x % 3 goes from 0 to 2.
            if (is_dark) EXPECT_EQ(p, dark) << x << "," << y;
            else EXPECT_EQ((p >> (16 - 8 * (x % 3))) & 0xFF, 0xFFu) << x << "," << y;
        }
}

TEST(picture_mask, zero_strength_is_all_white) {
    for (int mask = 1; mask <= 3; mask++) {
        std::vector<uint32_t> px(7 * 5);
        mask_fill(px.data(), 7, 5, mask, 0);
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 7; x++) {
                // The shadow mask's odd rows stay at nine tenths.
                uint32_t expect = (mask == 2 && (y & 1)) ? 0xFFE5E5E5u : 0xFFFFFFFFu;
                EXPECT_EQ(px[y * 7 + x], expect) << mask << ": " << x << "," << y;
            }
    }
}

TEST(picture_turn, screenshot_pixels_follow_the_displayed_rotation) {
    // 3 x 2 source: values are their index.
    const uint32_t src[6] = {0, 1, 2, 3, 4, 5};
    auto turned = [&](int rot) {
        std::vector<uint8_t> rgb(18);
        picture_turn_rgb(src, 3, 2, rot, rgb.data());
        std::vector<int> v;
        // The source values are below 256, so each index survives whole in the blue byte, the
        // third of each output pixel.
        for (size_t i = 0; i < 6; i++) v.push_back(rgb[i * 3 + 2]);
        return v;
    };
    EXPECT_EQ(turned(0), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(turned(1), (std::vector<int>{3, 0, 4, 1, 5, 2}));  // 2 x 3; top-left is the bottom-left
    EXPECT_EQ(turned(2), (std::vector<int>{5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(turned(3), (std::vector<int>{2, 5, 1, 4, 0, 3}));
    // A single pixel with three different bytes pins the output order as red, green, blue, which
    // the index test can't show.
    std::vector<uint8_t> rgb(3);
    const uint32_t one = 0x123456;
    picture_turn_rgb(&one, 1, 1, 0, rgb.data());
    EXPECT_EQ(rgb, (std::vector<uint8_t>{0x12, 0x34, 0x56}));
}

// Tests set s and game first and then call start, because start fetches from game and builds the
// colour table from s. After that, draw passes the current s each time.
class picture_render_test : public render_test {
protected:
    picture_output pic;
    game_descriptor game = fake_game(true);
    fe_settings s = display_settings();

    void start(int out_w, int out_h) {
        open(out_w, out_h);
        ASSERT_TRUE(picture_init(pic, renderer, W, H, 0));
        frame_fetch(pic, game);
        ASSERT_EQ(frame_upload(pic, s), 0);
    }
    void TearDown() override {
        // The picture lets go of its textures before the base class tears down, since SDL textures
        // belong to their renderer and must not be destroyed after it.
        picture_shutdown(pic);
        render_test::TearDown();
    }
    std::vector<uint32_t> draw(bool dimmed = false) {
        clear(0xFF000000);
        picture_draw(pic, game, s, width, height, dimmed);
        return pixels();
    }
    // Bounds of all pixels that aren't black, both edges included, so black parts of a picture
    // wouldn't count. With nothing lit the width and height come out negative and match no
    // expected rectangle.
    SDL_Rect lit_box(const std::vector<uint32_t>& px) {
        int x0 = width, x1 = -1, y0 = height, y1 = -1;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if (px[size_t(y) * width + x]) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
    uint32_t at(const std::vector<uint32_t>& px, int x, int y) { return px[size_t(y) * width + x]; }
};

TEST_F(picture_render_test, integer_scaling_at_4_3_in_1280_by_720) {
    s.scale_mode = 1;
    start(1280, 720);
    auto px = draw();
    SDL_Rect box = lit_box(px);
    EXPECT_TRUE(same_rect(box, {192, 24, 896, 672})) << box.x << "," << box.y << " " << box.w << "x" << box.h;
    EXPECT_EQ(at(px, 192, 24), 0xFF0000u);           // the red corner, unturned
    EXPECT_EQ(at(px, 192 + 895, 24 + 671), 0xFFFFFFu);
}

TEST_F(picture_render_test, quarter_turn_fits_the_turned_picture_and_keeps_it_centred) {
    s.rotation = 1;
    start(1280, 720);
    auto px = draw();
    SDL_Rect box = lit_box(px);
    // The 720 x 540 rectangle at (280, 90), shown turned: 540 wide, 720 tall.
    EXPECT_TRUE(same_rect(box, {370, 0, 540, 720})) << box.x << "," << box.y << " " << box.w << "x" << box.h;
    // Turned clockwise, the source's top-left corner is at the top right.
    EXPECT_EQ(at(px, 370 + 540 - 4, 4), 0xFF0000u);
    // The red block is 16 * 720 / 320 = 36 pixels tall here and about 38 wide, so four pixels in
    // from a corner is well inside it. The top left shows the source's bottom-left corner, which
    // is white.
    EXPECT_EQ(at(px, 374, 4), 0xFFFFFFu);
}

TEST_F(picture_render_test, small_window_shows_factor_one_cut_at_the_edges) {
    s.scale_mode = 1;
    start(200, 150);
    auto px = draw();
    // The picture starts at (-49, -37) and the red block is about 15 by 16 pixels, so it lies
    // wholly outside the window and white is all that can show.
    for (uint32_t p : px) ASSERT_EQ(p, 0xFFFFFFu);  // the centre of the picture covers everything
}

TEST_F(picture_render_test, dimmed_under_a_menu) {
    start(320, 240);
    auto px = draw(true);
    EXPECT_EQ(at(px, 160, 120), 0x5A5A64u);
    // Drawing again without dimming shows that the dimmed pass leaves nothing behind for the next
    // one.
    px = draw(false);
    EXPECT_EQ(at(px, 160, 120), 0xFFFFFFu);
}

TEST_F(picture_render_test, upload_goes_through_the_colour_table_until_marked_stale) {
    s.brightness = 50;
    start(320, 240);
    EXPECT_FALSE(pic.gamma_dirty);
    // Row 100, column 100 lies in the white part: 255 at half brightness is 127.5, rounded to 128
    // (0x80).
    EXPECT_EQ(pic.frame_argb[W * 100 + 100], 0xFF808080u);
    EXPECT_EQ(pic.frame_xrgb[W * 100 + 100], 0xFFFFFFu);  // screenshots read the picture as fetched
    EXPECT_EQ(at(draw(), 160, 120), 0x808080u);
    s.brightness = 100;
    frame_upload(pic, s);
    EXPECT_EQ(pic.frame_argb[W * 100 + 100], 0xFF808080u);  // the table is kept until marked stale
    // Changing the brightness alone isn't enough: whoever changes it must also set this flag
    // before the next upload.
    pic.gamma_dirty = true;
    frame_upload(pic, s);
    EXPECT_EQ(pic.frame_argb[W * 100 + 100], 0xFFFFFFFFu);
}

TEST_F(picture_render_test, rgb555_pictures_expand_to_eight_bits) {
    game = fake_game(false);
    start(320, 240);
    EXPECT_EQ(pic.frame_xrgb[0], 0xFFFFFFu);
    EXPECT_EQ(pic.frame_xrgb[1], 0x0000FFu);
    EXPECT_EQ(pic.frame_xrgb[2], 0xFF0000u);
    // Five bits widen by repeating their top bits at the bottom: 31 gives 248 + 7 = 255, and 1
    // gives 8 + 0 = 8.
    EXPECT_EQ(pic.frame_xrgb[3], 0x080808u);
}

TEST_F(picture_render_test, scanlines_darken_the_lower_half_of_each_game_line) {
    s.scale_mode = 1;
    s.aspect_mode = 1;
    s.scanlines = 100;
    start(640, 448);  // factor 2: two output rows per game line
    auto px = draw();
    EXPECT_EQ(at(px, 320, 200), 0xFFFFFFu);
    EXPECT_EQ(at(px, 320, 201), 0x000000u);
    ASSERT_NE(pic.scanline_texture, nullptr);
    s.scanlines = 50;
    px = draw();
    EXPECT_EQ(at(px, 320, 200), 0xFFFFFFu);
    // Blending may round either way, hence the margin of 2 around half of 255.
    EXPECT_NEAR(int(at(px, 320, 201) & 0xFF), 128, 2);
}

TEST_F(picture_render_test, phosphor_mask_multiplies_the_picture_and_is_cached) {
    s.scale_mode = 1;
    s.aspect_mode = 1;
    s.mask = 1;
    s.mask_strength = 100;
    start(640, 448);
    auto px = draw();
    // Column 30 is a multiple of 3 and so starts a triad; the white picture takes on the mask's
    // colour unchanged.
    EXPECT_EQ(at(px, 30, 100), 0xFF5555u);
    EXPECT_EQ(at(px, 31, 100), 0x55FF55u);
    EXPECT_EQ(at(px, 32, 100), 0x5555FFu);
    EXPECT_EQ(pic.mask_cache.width, 640);
    EXPECT_EQ(pic.mask_cache.height, 448);
    SDL_Texture* first = pic.mask_texture;
    ASSERT_NE(first, nullptr);
    draw();
    EXPECT_EQ(pic.mask_texture, first);  // same inputs: not rebuilt
    s.mask_strength = 0;
    px = draw();
    // A new strength is noticed by the draw itself, with no flag to set, unlike the colour table.
    EXPECT_EQ(pic.mask_cache.mask_strength, 0);
    EXPECT_EQ(at(px, 30, 100), 0xFFFFFFu);  // strength 0 has no visible effect
    s.mask = 0;
    px = draw();
    EXPECT_EQ(at(px, 31, 100), 0xFFFFFFu);
}

TEST_F(picture_render_test, refuses_an_empty_picture_size) {
    open(64, 64);
    EXPECT_FALSE(picture_init(pic, renderer, 0, 224, 0));
    EXPECT_FALSE(picture_init(pic, renderer, 320, -1, 0));
    // A refused size leaves the picture empty, and TearDown still shuts it down, so shutdown has
    // to accept that state.
    EXPECT_EQ(pic.game_texture, nullptr);
    EXPECT_TRUE(pic.frame_xrgb.empty());
    frame_fetch(pic, game);  // nothing to fill: no crash
    EXPECT_NE(frame_upload(pic, s), 0);
}

}  // namespace

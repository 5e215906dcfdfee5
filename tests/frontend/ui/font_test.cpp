/*
 * Checks text metrics, UTF-8 decoding, the packed glyph atlas and text drawing. The font_metrics
 * and font_atlas_data tests work on plain data and need no renderer. The font_draw_test ones load
 * the font into a small headless renderer, draw one text on black, then judge the pixels read back
 * and the width draw_text returned. Glyph numbers tie the parts together: the decoder yields them,
 * and they index glyph_table, which holds both the advances and the atlas cells.
 */
#include "frontend/ui/font.h"

#include <zlib.h>

#include <algorithm>
#include <string>

#include "tests/frontend/support/headless_renderer.h"

namespace {

// Collects glyph numbers until the decoder returns a negative value at the end of the text. The
// guard stops after 64 glyphs, so a decoder that fails to advance p makes a test fail instead of
// hanging it.
std::vector<int> decode(const std::string& s) {
    std::vector<int> out;
    const char* p = s.c_str();
    for (int g, guard = 0; (g = utf8_next_glyph(&p)) >= 0 && guard < 64; guard++) out.push_back(g);
    return out;
}

// Heights are size * 58 / 44 rounded to the nearest pixel: 18 gives 23.7, so 24, and 22 gives
// exactly 29.
TEST(font_metrics, line_height_rounds_the_scaled_58_pixel_line) {
    EXPECT_EQ(text_line_height(44), 58);
    EXPECT_EQ(text_line_height(18), 24);
    EXPECT_EQ(text_line_height(22), 29);
    EXPECT_EQ(text_line_height(0), 0);
}

TEST(font_metrics, code_points_map_to_ascii_and_latin1_rows_or_the_replacement) {
    // Codes 32 to 126 map to cp - 32 and codes 160 to 255 to cp - 65, so 0xE9 (233) is glyph 168.
    // The cases sit on the edges of both runs and just outside them.
    struct { uint32_t cp; int index; } cases[] = {
        {32, 0}, {'?', 31}, {126, 94}, {160, 95}, {0xE9, 168}, {255, 190},
        {10, glyph_replacement}, {127, glyph_replacement}, {159, glyph_replacement},
        {256, glyph_replacement}, {0x20AC, glyph_replacement}, {0xFFFFFFFF, glyph_replacement},
    };
    for (auto c : cases) EXPECT_EQ(glyph_index(c.cp), c.index) << c.cp;
}

TEST(font_metrics, utf8_decoder_replaces_stray_cut_and_unsupported_sequences) {
    const int A = 'A' - 32, Q = glyph_replacement;
    // Literals such as "\xE2" "A" are split because a hex escape swallows every hex digit after
    // it, and A is one.
    struct { const char* text; std::vector<int> glyphs; } cases[] = {
        {"A", {A}},
        {"\xC3\xA9", {168}},                 // é
        {"\xC2\xA0", {95}},                  // no-break space
        {"\xE2" "A", {Q, A}},                // lead cut by an ASCII byte: resume at it
        {"\xE2\x82" "A", {Q, A}},            // cut after one continuation
        {"\x80" "A", {Q, A}},                // stray continuation
        {"\xBF\xBF", {Q, Q}},
        {"\xC3", {Q}},                       // cut by the end of the text
        {"\xE2\x82\xAC", {Q}},               // euro sign: no glyph
        {"\xF0\x9F\x98\x80" "A", {Q, A}},    // four-byte sequence: no glyph
        {"\xC3\xC3\xA9", {Q, 168}},          // a lead cut by another lead
        {"\t", {Q}},
        {"", {}},
    };
    for (auto& c : cases) EXPECT_EQ(decode(c.text), c.glyphs) << "text: " << c.text;
}

TEST(font_metrics, glyph_table_fits_the_atlas_rows) {
    for (int i = 0; i < glyph_count; i++) {
        const glyph& g = glyph_table[i];
        // A cell is one full line high and starts on a multiple of that line, so it cannot
        // straddle two atlas rows.
        EXPECT_EQ(g.height, font_atlas_line) << i;
        EXPECT_EQ(g.y % font_atlas_line, 0) << i;
        EXPECT_GE(g.x, 0) << i;
        EXPECT_LE(g.x + g.width, 1022) << i;
        EXPECT_LT(g.y, font_atlas_height) << i;
        EXPECT_GT(g.advance, 0.0f) << i;
        EXPECT_LE(g.x_offset, -2) << i;
    }
    EXPECT_EQ(glyph_table[0].x, 0);
    EXPECT_EQ(glyph_table[0].y, 0);
}

TEST(font_metrics, text_width_sums_advances_and_counts_replacements_as_question_marks) {
    double k = 30 / 44.0;
    EXPECT_EQ(text_width("\xC3\xA9", 44), int(glyph_table[168].advance + 0.5));
    EXPECT_EQ(text_width("\xE2" "A", 30), text_width("?A", 30));
    EXPECT_EQ(text_width("\x01", 30), text_width("?", 30));
    double sum = glyph_table['H' - 32].advance + glyph_table['i' - 32].advance + glyph_table[0].advance;
    // The advances are summed first and the scaled total is rounded once; rounding glyph by glyph
    // would let the error grow with the text.
    EXPECT_EQ(text_width("Hi ", 30), int(k * sum + 0.5));
    EXPECT_EQ(text_width("", 30), 0);
    EXPECT_EQ(text_width(nullptr, 30), 0);
    // Each width is rounded on its own, so doubling can be off by one: a sum of 10.4 gives 2 * 10
    // = 20 against 21.
    EXPECT_NEAR(text_width("Wide enough", 88), 2 * text_width("Wide enough", 44), 1);
}

TEST(font_atlas_data, built_in_atlas_unpacks_to_the_exact_size) {
    std::vector<unsigned char> out(font_atlas_bytes);
    ASSERT_TRUE(font_unpack_atlas(font_atlas, font_atlas_size, out.data()));
    // The "?" cell holds ink; the space cell holds none.
    const glyph& q = glyph_table[glyph_replacement];
    // Counts texels more than half covered; the atlas holds one byte for each, in rows of
    // font_atlas_width.
    int ink = 0;
    for (int y = q.y; y < q.y + q.height; y++)
        for (int x = q.x; x < q.x + q.width; x++) ink += out[size_t(y) * font_atlas_width + x] > 128;
    EXPECT_GT(ink, 40);
    const glyph& sp = glyph_table[0];
    for (int y = sp.y; y < sp.y + sp.height; y++)
        for (int x = sp.x; x < sp.x + sp.width; x++) EXPECT_EQ(out[size_t(y) * font_atlas_width + x], 0);
}

TEST(font_atlas_data, bad_streams_are_refused) {
    std::vector<unsigned char> out(font_atlas_bytes);
    EXPECT_FALSE(font_unpack_atlas(font_atlas, font_atlas_size / 2, out.data()));  // cut short
    std::vector<unsigned char> small(1000, 7), packed(2000);
    // compress reads n as the room in the buffer and writes back the packed length, so n must be
    // set again before the second call.
    uLongf n = packed.size();
    ASSERT_EQ(compress(packed.data(), &n, small.data(), small.size()), Z_OK);
    EXPECT_FALSE(font_unpack_atlas(packed.data(), n, out.data()));  // too small
    // One byte over the atlas size must be enough for a refusal, since out has room for exactly
    // font_atlas_bytes.
    std::vector<unsigned char> big(font_atlas_bytes + 1, 7);
    std::vector<unsigned char> packed_big(compressBound(big.size()));
    n = packed_big.size();
    ASSERT_EQ(compress(packed_big.data(), &n, big.data(), big.size()), Z_OK);
    EXPECT_FALSE(font_unpack_atlas(packed_big.data(), n, out.data()));  // too large
    const unsigned char junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(font_unpack_atlas(junk, sizeof junk, out.data()));
}

// Gives each drawing test its own renderer and a freshly loaded font. TearDown undoes SetUp in
// reverse order, so the font is released before the base class cleans up.
class font_draw_test : public render_test {
protected:
    void SetUp() override {
        open(320, 80);
        ASSERT_TRUE(font_init(renderer));
        ASSERT_NE(font_texture(), nullptr);
    }
    void TearDown() override {
        font_shutdown();
        render_test::TearDown();
    }
    // Draws at y = 10 and size 30 on a freshly cleared black picture, so the results of two calls
    // can be compared whole. The returned width is left in last_width.
    std::vector<uint32_t> draw(const char* text, int x, int align, uint32_t colour = 0xFFFFFFFF) {
        clear(0xFF000000);
        last_width = draw_text(renderer, text, x, 10, 30, colour, align);
        return pixels();
    }
    // Columns and rows that hold any lit pixel.
    void ink_box(const std::vector<uint32_t>& px, int* x0, int* x1, int* y0, int* y1) {
        *x0 = width, *x1 = -1, *y0 = height, *y1 = -1;
        // The box starts inside out, so x1 is still -1 afterwards when no pixel was lit.
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if (px[size_t(y) * width + x]) {
                    *x0 = std::min(*x0, x), *x1 = std::max(*x1, x);
                    *y0 = std::min(*y0, y), *y1 = std::max(*y1, y);
                }
    }
    int last_width = 0;
};

TEST_F(font_draw_test, text_is_drawn_inside_its_line_and_returns_its_width) {
    auto px = draw("Hello", 20, align_left);
    EXPECT_EQ(last_width, text_width("Hello", 30));
    int x0, x1, y0, y1;
    ink_box(px, &x0, &x1, &y0, &y1);
    ASSERT_GE(x1, 0) << "nothing drawn";
    EXPECT_GE(x0, 20 - 2);
    EXPECT_LE(x1, 20 + last_width + 2);
    EXPECT_GE(y0, 10);
    EXPECT_LT(y1, 10 + text_line_height(30));
}

TEST_F(font_draw_test, alignment_moves_the_pen_by_the_measured_width) {
    int w = text_width("Align", 30);
    // Right alignment starts the pen at x - w and centring at x - w / 2, so these anchors all
    // bring it back to 100 and the pictures must match exactly. The halves cancel for odd widths
    // too, as both round down.
    auto left = draw("Align", 100, align_left);
    EXPECT_EQ(draw("Align", 100 + w, align_right), left);
    EXPECT_EQ(draw("Align", 100 + w / 2, align_centre), left);
    EXPECT_EQ(last_width, w);
}

TEST_F(font_draw_test, malformed_text_draws_replacement_glyphs) {
    EXPECT_EQ(draw("\xE2" "A", 10, align_left), draw("?A", 10, align_left));
    EXPECT_EQ(draw("\x80\x7F", 10, align_left), draw("??", 10, align_left));
    EXPECT_NE(draw("\xC3\xA9", 10, align_left), draw("?", 10, align_left));
}

TEST_F(font_draw_test, colour_tints_the_glyphs_and_spaces_draw_nothing) {
    auto px = draw("X", 10, align_left, 0xFF0000FF);  // red
    int lit = 0;
    for (uint32_t p : px) {
        if (!p) continue;
        lit++;
        // The colour argument carries red in its low byte, but pixels() returns red in bits 16 to
        // 23, so the low 16 bits here are green and blue.
        EXPECT_EQ(p & 0x00FFFF, 0u);
    }
    EXPECT_GT(lit, 20);
    for (uint32_t p : draw("   ", 10, align_left)) EXPECT_EQ(p, 0u);
    EXPECT_GT(last_width, 0);
}

TEST_F(font_draw_test, thin_strokes_stay_seen_at_every_small_size) {
    // The underscore, the thinnest stroke, the dash and the equals sign: at
    // every size from the smallest the menus use (8 pixels at scale 1) up,
    // each is lit clearly (drawn straight from the 44-pixel atlas, an
    // underscore at 9 pixels fell between the texels the filter reads).
    // (Averaged over its texels, a one-pixel stroke is lit to about half; the
    // stroke that fell between texels was lit to a few percent.)
    struct { const char* text; int min_lit; } cases[] = {{"___", 35}, {"---", 35}, {"=", 35}};
    for (const auto& c : cases) {
        for (int size = 8; size <= 30; size++) {
            clear(0xFF000000);
            draw_text(renderer, c.text, 10, 10, size, 0xFFFFFFFF, align_left);
            // The low byte is enough to measure brightness because white on black has equal
            // channels. A min_lit of 35 percent asks for at least 89 of 255.
            int brightest = 0;
            for (uint32_t p : pixels()) brightest = std::max(brightest, int(p & 0xFF));
            // White text on black: the stroke's brightest pixel.
            EXPECT_GE(brightest, c.min_lit * 255 / 100) << "\"" << c.text << "\" at size " << size;
        }
    }
}

// A failed load leaves no texture, even though SetUp had loaded the built-in atlas. Measuring
// needs only glyph_table and goes on working, while draw_text returns 0.
TEST_F(font_draw_test, without_an_atlas_text_measures_but_draws_nothing) {
    const unsigned char junk[] = {0x78, 0x9C, 0, 0};
    EXPECT_FALSE(font_init_from(renderer, junk, sizeof junk));
    EXPECT_EQ(font_texture(), nullptr);
    for (uint32_t p : draw("Hello", 10, align_left)) EXPECT_EQ(p, 0u);
    EXPECT_EQ(last_width, 0);
    EXPECT_GT(text_width("Hello", 30), 0);
    EXPECT_EQ(draw_text(renderer, nullptr, 0, 0, 30, 0xFFFFFFFF, 0), 0);
}

}  // namespace

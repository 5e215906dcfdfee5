/*
 * Draws shapes with the drawing functions onto a small canvas and checks the pixels read back.
 * Colours go in as 0xAABBGGRR but come back as 0x00RRGGBB, so red is 0xFF0000FF when drawn and
 * 0xFF0000 when read. Tests that draw without clearing first rely on a newly opened canvas reading
 * as zero. Translucent white serves as a probe for overdraw, since a pixel blended twice gets a
 * second shade.
 */
#include "frontend/ui/draw.h"

#include <set>

#include "tests/frontend/support/headless_renderer.h"

namespace {

class draw_test : public render_test {
protected:
    uint32_t at(const std::vector<uint32_t>& px, int x, int y) { return px[size_t(y) * width + x]; }
    // Counts pixels that are not black, so it measures a shape's area only on a black canvas.
    int covered(const std::vector<uint32_t>& px) {
        int n = 0;
        for (uint32_t p : px) n += p != 0;
        return n;
    }
};

TEST_F(draw_test, fill_rect_replaces_opaque_and_blends_translucent_colours) {
    open(32, 16);
    clear(0xFF0000FF);  // red
    EXPECT_EQ(fill_rect(renderer, 0, 0, 8, 8, 0xFF00FF00), 0);   // opaque green replaces
    EXPECT_EQ(fill_rect(renderer, 8, 0, 8, 8, 0x80FF0000), 0);   // half blue over red
    EXPECT_EQ(fill_rect(renderer, 16, 0, 8, 8, 0x00FFFFFF), 0);  // fully transparent: no change
    auto px = pixels();
    EXPECT_EQ(at(px, 3, 3), 0x00FF00u);
    // Alpha 0x80 is 128/255, which leaves red at 255 * 127/255 = 127 and brings blue to 128; the
    // tolerance of 2 allows for the renderer's rounding.
    uint32_t mixed = at(px, 10, 3);
    EXPECT_NEAR(int(mixed >> 16), 0x7F, 2);  // red kept at about half
    EXPECT_NEAR(int(mixed & 0xFF), 0x80, 2);  // blue at about half
    EXPECT_EQ(at(px, 20, 3), 0xFF0000u);
    // Row 12 lies below all three rectangles, so the cleared colour must still be there.
    EXPECT_EQ(at(px, 3, 12), 0xFF0000u);
}

TEST_F(draw_test, outline_covers_each_border_pixel_once) {
    open(16, 16);
    // Drawn once over black, this white gives about 0x80; a corner covered by two edges would give
    // about 0xC0 and add a second shade to the set.
    draw_outline(renderer, 2, 3, 10, 8, 2, 0x80FFFFFF);
    auto px = pixels();
    std::set<uint32_t> shades;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            // The box spans columns 2 to 11 and rows 3 to 10. Its hollow middle must stay black
            // just like the outside.
            bool inside = x >= 2 && x < 12 && y >= 3 && y < 11;
            bool border = inside && (x < 4 || x >= 10 || y < 5 || y >= 9);
            if (border) shades.insert(at(px, x, y));
            else EXPECT_EQ(at(px, x, y), 0u) << x << "," << y;
        }
    ASSERT_EQ(shades.size(), 1u);  // corners blend like edges: never drawn twice
    // A single shade could also mean that nothing was drawn, which this rules out.
    EXPECT_NE(*shades.begin(), 0u);
}

TEST_F(draw_test, rounded_rect_radius_is_limited_by_half_the_height_and_width) {
    // The effective radius is the smallest of the radius, half the width and half the height:
    // 40x10 with 16 gives 5, 6x30 gives 3, and 40x30 keeps its 4.
    struct { int w, h, radius, effective; } cases[] = {
        {40, 10, 16, 5},
        {6, 30, 16, 3},
        {16, 36, 16, 8},
        {40, 30, 4, 4},
    };
    for (auto c : cases) {
        open(48, 40);
        fill_rounded_rect(renderer, 2, 2, c.w, c.h, c.radius, 0xFFFFFFFF);
        auto asked = pixels();
        clear(0xFF000000);
        fill_rounded_rect(renderer, 2, 2, c.w, c.h, c.effective, 0xFFFFFFFF);
        auto expected = pixels();
        EXPECT_EQ(asked, expected) << c.w << "x" << c.h << " r" << c.radius;
        if (c.effective >= 4) {  // below that, neighbouring radii can give the same corners
            clear(0xFF000000);
            fill_rounded_rect(renderer, 2, 2, c.w, c.h, c.effective - 1, 0xFFFFFFFF);
            EXPECT_NE(pixels(), expected) << "a smaller radius must draw other corners";
        }
    }
}

TEST_F(draw_test, rounded_rect_blends_evenly_with_cut_corners) {
    open(40, 30);
    // The shape covers columns 5 to 34 and rows 5 to 24, which the edge and corner checks below
    // rely on.
    fill_rounded_rect(renderer, 5, 5, 30, 20, 8, 0x80FFFFFF);
    auto px = pixels();
    std::set<uint32_t> shades;
    for (uint32_t p : px)
        if (p) shades.insert(p);
    // One shade means that no part overlaps another and that the corner edges are not smoothed.
    ASSERT_EQ(shades.size(), 1u);
    // Corners are cut, edge centres and the middle are filled, nothing outside.
    EXPECT_EQ(at(px, 5, 5), 0u);
    EXPECT_EQ(at(px, 34, 5), 0u);
    EXPECT_EQ(at(px, 5, 24), 0u);
    EXPECT_EQ(at(px, 34, 24), 0u);
    EXPECT_NE(at(px, 20, 5), 0u);
    EXPECT_NE(at(px, 5, 15), 0u);
    EXPECT_NE(at(px, 20, 15), 0u);
    EXPECT_EQ(at(px, 4, 15), 0u);
    EXPECT_EQ(at(px, 35, 15), 0u);
    // Symmetric left-right and top-bottom.
    for (int y = 5; y < 25; y++)
        for (int x = 5; x < 35; x++) {
            // Mirrored columns add up to 5 + 34 = 39 and mirrored rows to 5 + 24 = 29.
            EXPECT_EQ(at(px, x, y) != 0, at(px, 39 - x, y) != 0) << x << "," << y;
            EXPECT_EQ(at(px, x, y) != 0, at(px, x, 29 - y) != 0) << x << "," << y;
        }
}

TEST_F(draw_test, rounded_rect_negative_radius_draws_a_plain_rectangle) {
    open(20, 20);
    fill_rounded_rect(renderer, 2, 2, 10, 10, -5, 0xFFFFFFFF);
    auto px = pixels();
    // All 10 * 10 pixels are filled, so no corner is cut; column 12 is the first one past the
    // right edge.
    EXPECT_EQ(covered(px), 100);
    EXPECT_EQ(at(px, 2, 2), 0xFFFFFFu);
    EXPECT_EQ(at(px, 12, 5), 0u);
}

// The rows where the colour changes, read down one column.
std::vector<int> band_starts(const std::vector<uint32_t>& px, int width, int height) {
    // Row 0 always starts a band. Neighbouring bands of equal colour would count as one, so the
    // gradient must change visibly from band to band.
    std::vector<int> starts = {0};
    for (int y = 1; y < height; y++)
        if (px[size_t(y) * width] != px[size_t(y - 1) * width]) starts.push_back(y);
    return starts;
}

TEST_F(draw_test, gradient_uses_one_band_per_row_up_to_64_bands) {
    open(4, 30);
    fill_gradient(renderer, 0, 0, 4, 30, 0xFF000000, 0xFFFFFFFF);
    auto px = pixels();
    EXPECT_EQ(band_starts(px, 4, 30).size(), 30u);
    EXPECT_EQ(px[0], 0u);  // band 0 is the top colour
    // With 30 bands each step is 255 / 30 = 8.5, so every row must be brighter than the one above.
    for (int y = 1; y < 30; y++) EXPECT_GT(px[size_t(y) * 4] & 0xFF, px[size_t(y - 1) * 4] & 0xFF);
    // Band 29 of 30 is 255 * 29 / 30.
    EXPECT_EQ(px[29 * 4], 0xF6F6F6u);

    open(4, 200);
    fill_gradient(renderer, 0, 0, 4, 200, 0xFF000000, 0xFFFFFFFF);
    px = pixels();
    auto starts = band_starts(px, 4, 200);
    // Over 200 rows the limit of 64 bands applies, and steps of about 4 levels keep neighbouring
    // bands distinct.
    ASSERT_EQ(starts.size(), 64u);
    // The canvas height closes the last band so that its height is checked too. As 200 / 64 is
    // 3.125, bands of 3 and 4 rows must mix: 56 * 3 + 8 * 4 = 200.
    starts.push_back(200);
    for (size_t i = 0; i + 1 < starts.size(); i++) {
        int h = starts[i + 1] - starts[i];
        EXPECT_TRUE(h == 3 || h == 4) << "band " << i << " is " << h << " rows";
    }
}

TEST_F(draw_test, gradient_blends_translucent_bands_and_ignores_empty_height) {
    open(8, 8);
    clear(0xFF0000FF);
    // Opaque white would show on the red canvas if a height of zero or below painted even one row.
    fill_gradient(renderer, 0, 0, 8, 0, 0xFFFFFFFF, 0xFFFFFFFF);
    fill_gradient(renderer, 0, 0, 8, -3, 0xFFFFFFFF, 0xFFFFFFFF);
    for (uint32_t p : pixels()) EXPECT_EQ(p, 0xFF0000u);
    fill_gradient(renderer, 0, 0, 8, 8, 0x00FF0000, 0x00FF0000);  // transparent blue
    for (uint32_t p : pixels()) EXPECT_EQ(p, 0xFF0000u);
}

}  // namespace

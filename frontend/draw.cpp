/*
 * Everything here ends in fill_rect, which unpacks the colour, sets the renderer's blend mode and
 * draw colour, and fills one rectangle. The outline and the rounded rectangle are built from such
 * fills and return the first failure, though the remaining pieces are still drawn. The gradient
 * ignores the results.
 */
#include "frontend/draw.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

int fill_rect(SDL_Renderer* r, int x, int y, int w, int h, uint32_t colour) {
    uint8_t a = uint8_t(colour >> 24);
    // Blend mode is renderer state that outlasts the call, so it is set for every fill, opaque
    // ones included.
    SDL_SetRenderDrawBlendMode(r, a < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), a);
    SDL_Rect rect = {x, y, w, h};
    return SDL_RenderFillRect(r, &rect);
}

namespace {
// Keeps the first failure of a sequence of SDL calls.
int first_failure(int so_far, int result) { return so_far < 0 ? so_far : result; }
}  // namespace

int draw_outline(SDL_Renderer* r, int x, int y, int w, int h, int t, uint32_t colour) {
    int res = fill_rect(r, x, y, w, t, colour);
    res = first_failure(res, fill_rect(r, x, y + h - t, w, t, colour));
    // The side bars start t below the top and are 2 * t shorter than the outline, which leaves the
    // corners to the horizontal bars.
    res = first_failure(res, fill_rect(r, x, y + t, t, h - 2 * t, colour));
    res = first_failure(res, fill_rect(r, x + w - t, y + t, t, h - 2 * t, colour));
    return res;
}

int fill_rounded_rect(SDL_Renderer* r, int x, int y, int w, int h, int radius, uint32_t colour) {
    // A negative radius would widen the centre band beyond the rectangle.
    int rad = std::max(0, std::min({radius, h / 2, w / 2}));
    int res = fill_rect(r, x + rad, y, w - 2 * rad, h, colour);
    // Each n is one pixel row of the corners, counted outwards from the centre band's inner edge;
    // e is the height of that row's middle. With rad 4, n 4 gives dx 2 and len 2 on the outermost
    // row, and n 1 gives dx 0 and len 4.
    for (int n = rad; n >= 1; n--) {
        double e = n - 0.5;
        int dx = int(rad - std::sqrt(double(rad) * rad - e * e) + 0.5);
        int len = rad - dx;
        res = first_failure(res, fill_rect(r, x + dx, y + rad - n, len, 1, colour));
        res = first_failure(res, fill_rect(r, x + w - rad, y + rad - n, len, 1, colour));
        res = first_failure(res, fill_rect(r, x + dx, y + h - rad - 1 + n, len, 1, colour));
        res = first_failure(res, fill_rect(r, x + w - rad, y + h - rad - 1 + n, len, 1, colour));
    }
    if (rad > 0) {
        res = first_failure(res, fill_rect(r, x, y + rad, rad, h - 2 * rad, colour));
        res = first_failure(res, fill_rect(r, x + w - rad, y + rad, rad, h - 2 * rad, colour));
    }
    return res;
}

void fill_gradient(SDL_Renderer* r, int x, int y, int w, int h, uint32_t top, uint32_t bottom) {
    if (h <= 0) return;
    int n = std::min(h, 64);
    for (int i = 0; i < n; i++) {
        // Multiplying before dividing makes each band start where the previous one ended. With h
        // 100 there are 64 bands, the first covering row 0 and the second rows 1 and 2.
        int y0 = y + i * h / n;
        int y1 = y + (i + 1) * h / n;
        uint32_t c = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            int a = int((top >> shift) & 0xFF);
            int b = int((bottom >> shift) & 0xFF);
            // The difference is signed so that a channel can fall as well as rise; the sum stays
            // between a and b, so it cannot spill into the next channel.
            c |= uint32_t(a + (b - a) * i / n) << shift;
        }
        fill_rect(r, x, y0, w, y1 - y0, c);
    }
}

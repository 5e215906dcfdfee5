/*
 * Paints boxes, outlines, rounded boxes and gradients, all built from fill_rect, which makes the
 * SDL calls. While a recorder is set, record_fill hands each non-empty box to draw_record_emit,
 * which shifts it from viewport to output coordinates and calls the recorder. Rounded boxes and
 * gradients hold a compound guard, whose counter silences their inner fills, while an outline
 * reports its four sides separately. The recorder, its user pointer and the counter are globals
 * without locking.
 */
#include "frontend/ui/draw.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace {
draw_recorder g_recorder = nullptr;
void* g_recorder_user = nullptr;
// Inside a primitive made of filled rectangles, which reports itself as one box.
int g_compound = 0;

void record_fill(SDL_Renderer* r, int x, int y, int w, int h, uint32_t colour) {
    if (!g_recorder || g_compound || w <= 0 || h <= 0) return;
    draw_record_emit(r, {draw_record::fill_box, x, y, x + w, y + h, colour, nullptr, 0, nullptr, 0});
}

struct compound {
    compound(SDL_Renderer* r, int x, int y, int w, int h, uint32_t colour) {
        // Reported before the counter rises, since record_fill stays silent while it is nonzero.
        record_fill(r, x, y, w, h, colour);
        g_compound++;
    }
    ~compound() { g_compound--; }
};
}  // namespace

void draw_record_set(draw_recorder recorder, void* user) {
    g_recorder = recorder;
    g_recorder_user = user;
}

bool draw_recording() { return g_recorder != nullptr; }

void draw_record_emit(SDL_Renderer* r, draw_record record) {
    if (!g_recorder) return;
    SDL_Rect vp = {0, 0, 0, 0};
    // Without a renderer the offset stays zero and the box is passed on unmoved.
    if (r) SDL_RenderGetViewport(r, &vp);
    record.x0 += vp.x;
    record.x1 += vp.x;
    record.y0 += vp.y;
    record.y1 += vp.y;
    // The glyph boxes move with the text (the viewport of a text is always the whole output).
    g_recorder(g_recorder_user, record);
}

int fill_rect(SDL_Renderer* r, int x, int y, int w, int h, uint32_t colour) {
    record_fill(r, x, y, w, h, colour);
    uint8_t a = uint8_t(colour >> 24);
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
    res = first_failure(res, fill_rect(r, x, y + t, t, h - 2 * t, colour));
    res = first_failure(res, fill_rect(r, x + w - t, y + t, t, h - 2 * t, colour));
    return res;
}

int fill_rounded_rect(SDL_Renderer* r, int x, int y, int w, int h, int radius, uint32_t colour) {
    // A negative radius would widen the centre band beyond the rectangle.
    int rad = std::max(0, std::min({radius, h / 2, w / 2}));
    compound whole(r, x, y, w, h, colour);
    int res = fill_rect(r, x + rad, y, w - 2 * rad, h, colour);
    // Each pass draws one pixel row in all four corners, n counting rows outward from the corner
    // centres. The circle is sampled at the row's middle, hence n - 0.5: with rad 4, the outermost
    // row (n = 4) is inset by 2 pixels and the innermost (n = 1) by 0.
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
    // Reported as one box of its most transparent end.
    compound whole(r, x, y, w, h, (top >> 24) < (bottom >> 24) ? top : bottom);
    int n = std::min(h, 64);
    for (int i = 0; i < n; i++) {
        // Each band ends where the next begins, so rounding leaves no gap: with h = 100 and 64
        // bands, the first covers row 0 and the second rows 1 and 2.
        int y0 = y + i * h / n;
        int y1 = y + (i + 1) * h / n;
        uint32_t c = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            int a = int((top >> shift) & 0xFF);
            int b = int((bottom >> shift) & 0xFF);
            // Each channel, alpha included, is interpolated in signed arithmetic because b may be
            // below a.
            c |= uint32_t(a + (b - a) * i / n) << shift;
        }
        fill_rect(r, x, y0, w, y1 - y0, c);
    }
}

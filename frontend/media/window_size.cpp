/*
 * Computes a window size from a multiple, a picture height and an aspect ratio, and lowers a
 * multiple until its window fits the desktop by asking the same sizing function, so both share its
 * rounding, limits and rotation.
 */
#include "frontend/media/window_size.h"

#include <algorithm>
#include <cmath>

void window_size_for_scale(int64_t scale, int picture_height, double aspect, int rotation, int* w, int* h) {
    // Both factors are clamped before they are multiplied, so the product is at most 16384 * 16384
    // and cannot overflow.
    const int64_t s = std::clamp<int64_t>(scale, 1, window_size_max);
    const int64_t ph = std::clamp(picture_height, 1, window_size_max);
    const double a = (aspect > 0 && std::isfinite(aspect)) ? std::min(aspect, 64.0) : 4.0 / 3.0;
    int64_t hh = std::min<int64_t>(s * ph, window_size_max);
    int64_t ww = std::min<int64_t>(int64_t(double(hh) * a + 0.5), window_size_max);
    if (rotation & 1) std::swap(ww, hh);
    *w = int(std::max<int64_t>(ww, 1));
    *h = int(std::max<int64_t>(hh, 1));
}

int32_t scale_fitting_desktop(int32_t scale, int picture_height, double aspect, int rotation, int desktop_w,
                              int desktop_h) {
    if (scale <= 1) return scale < 1 ? 1 : scale;
    // Every side of the window is at least scale x the smaller of the picture's
    // height and its width, so beyond this multiple nothing fits.
    const int ph = std::max(picture_height, 1);
    int pw = 0, unused = 0;
    window_size_for_scale(1, ph, aspect, 0, &pw, &unused);
    const int64_t side = std::max(1, std::min(ph, pw));
    const int64_t bound = int64_t(std::max(desktop_w, desktop_h)) / side + 1;
    int32_t s = int32_t(std::min<int64_t>(scale, std::max<int64_t>(bound, 1)));
    for (;;) {
        int w = 0, h = 0;
        window_size_for_scale(s, ph, aspect, rotation, &w, &h);
        if (s <= 1 || (w < desktop_w - 39 && h < desktop_h - 79)) return s;
        s--;
    }
}

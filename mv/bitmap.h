// A 2-D pixel buffer: pixel (x, y) is element y * pitch + x. The pixel type
// depends on the use (32-bit frame, 16-bit tile pixmap, 8-bit flags).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mv/rect.h"

namespace mv {

template <typename T>
struct bitmap_t {
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    std::vector<T> pixels;
    rect_t area{};

    // (Re)creates the buffer with zero pixels; a pitch below the width is raised to it.
    void allocate(int32_t w, int32_t h, int32_t row_pitch = 0) {
        if (w < 0) w = 0;
        if (h < 0) h = 0;
        if (row_pitch < w) row_pitch = w;
        width = w;
        height = h;
        pitch = row_pitch;
        std::vector<T>(size_t(h) * size_t(row_pitch), T{}).swap(pixels);
        area = rect_t{0, w - 1, 0, h - 1};
    }
    // Frees the pixels; the bitmap becomes 0 x 0.
    void reset() {
        std::vector<T>().swap(pixels);
        width = height = pitch = 0;
        area = rect_t{};
    }

    T* row(int32_t y) { return pixels.data() + size_t(y) * size_t(pitch); }
    const T* row(int32_t y) const { return pixels.data() + size_t(y) * size_t(pitch); }
    T& pix(int32_t x, int32_t y) { return row(y)[x]; }
    const T& pix(int32_t x, int32_t y) const { return row(y)[x]; }

    void fill(T v) { std::fill(pixels.begin(), pixels.end(), v); }
    // Fills the part of `r` that lies inside the bitmap.
    void fill(T v, const rect_t& r) {
        rect_t c = r.intersect(area);
        if (c.empty()) return;
        for (int32_t y = c.top; y <= c.bottom; y++) std::fill(row(y) + c.left, row(y) + c.right + 1, v);
    }
};

}  // namespace mv

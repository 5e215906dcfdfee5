// An inclusive rectangle: both edges belong to it.
#pragma once
#include <cstdint>

namespace mv {

struct rect_t {
    int32_t left = 0;
    int32_t right = -1;
    int32_t top = 0;
    int32_t bottom = -1;

    bool empty() const { return right < left || bottom < top; }
    bool contains(int32_t x, int32_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    // The part of this rectangle that also lies inside `o` (empty when they do not meet).
    rect_t intersect(const rect_t& o) const {
        rect_t r;
        r.left = left > o.left ? left : o.left;
        r.right = right < o.right ? right : o.right;
        r.top = top > o.top ? top : o.top;
        r.bottom = bottom < o.bottom ? bottom : o.bottom;
        return r;
    }
    bool operator==(const rect_t&) const = default;
};

}  // namespace mv

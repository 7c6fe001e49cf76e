#pragma once
// An integer rectangle in view pixels, right and bottom exclusive, with the
// few operations the engine's geometry and dirty-area bookkeeping use.
#include <algorithm>
#include <cstdint>

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    // Whether other lies wholly inside this rectangle.
    constexpr bool Contains(const Rect& other) const {
        return other.left >= left && other.top >= top && other.right <= right && other.bottom <= bottom;
    }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// The common part of a and b; false and an all-zero rectangle when they do not
// overlap (an empty rectangle overlaps nothing).
constexpr bool IntersectRect(Rect& out, const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.IsEmpty()) {
        out = Rect{};
        return false;
    }
    out = r;
    return true;
}

// The smallest rectangle holding both; an empty operand adds nothing.
constexpr Rect UnionRect(const Rect& a, const Rect& b) {
    if (a.IsEmpty()) return b.IsEmpty() ? Rect{} : b;
    if (b.IsEmpty()) return a;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// An integer point in view pixels.
struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

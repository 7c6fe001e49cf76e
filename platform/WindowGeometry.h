#pragma once
// Integer points, sizes and rectangles of the window layer, in client or
// screen pixels as each caller says. Rectangles exclude right and bottom.
#include <algorithm>

namespace platform {

struct IntPoint {
    int x = 0;
    int y = 0;
    friend constexpr bool operator==(const IntPoint&, const IntPoint&) = default;
};

struct IntSize {
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const IntSize&, const IntSize&) = default;
};

struct IntRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr bool Contains(IntPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    constexpr IntRect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    // The common part; empty (all zero) when they do not overlap.
    constexpr IntRect Intersect(const IntRect& o) const {
        IntRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
        return r.IsEmpty() ? IntRect{} : r;
    }
    // The smallest rectangle holding both; an empty one adds nothing.
    constexpr IntRect Union(const IntRect& o) const {
        if (IsEmpty()) return o;
        if (o.IsEmpty()) return *this;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
    }
    friend constexpr bool operator==(const IntRect&, const IntRect&) = default;
};

}  // namespace platform

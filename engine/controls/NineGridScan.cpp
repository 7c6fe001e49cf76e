#include "engine/controls/NineGridScan.h"

NineGridParts GridFromEdges(const std::array<int32_t, 4>& xs, const std::array<int32_t, 4>& ys) {
    NineGridParts parts;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) parts[row * 3 + col] = Rect{xs[col], ys[row], xs[col + 1], ys[row + 1]};
    }
    return parts;
}

NineGridParts ScanNineGrid(const Rect& image, const NineGridAlpha& alpha) {
    const int32_t x0 = image.left, y0 = image.top, x1 = image.right, y1 = image.bottom;
    const int32_t w = x1 - x0, h = y1 - y0;
    // An image without pixels has no middle column to scan: every part is empty.
    if (w <= 0 || h <= 0) return GridFromEdges({x0, x0, x0, x0}, {y0, y0, y0, y0});
    const int32_t cx = x0 + w / 2;
    int32_t inner = y0 + h / 2;  // kept when no transparent pixel lies below the top border
    {
        int32_t t = y0;
        while (t < y1 && alpha(cx, t) == 0) ++t;
        int32_t b = t + 1;
        for (int32_t y = y1 - 1; y > t; --y) {
            if (alpha(cx, y) != 0) {
                b = y + 1;
                break;
            }
        }
        // Bounded by the image as well: with nothing opaque on the column,
        // t is already its bottom edge and b one past it.
        const int32_t end = b < y1 ? b : y1;
        for (int32_t y = t; y < end; ++y) {
            if (alpha(cx, y) == 0) {
                inner = y;
                break;
            }
        }
    }
    int32_t left = cx, right = cx, top = inner, bottom = inner;
    while (left - 1 >= x0 && alpha(left - 1, inner) == 0) --left;
    while (right < x1 && alpha(right, inner) == 0) ++right;
    while (top - 1 >= y0 && alpha(cx, top - 1) == 0) --top;
    while (bottom < y1 && alpha(cx, bottom) == 0) ++bottom;
    return GridFromEdges({x0, left, right, x1}, {y0, top, bottom, y1});
}

NineGridBorders BordersOf(const NineGridParts& source) {
    const Rect& centre = source[4];
    return NineGridBorders{centre.left - source[0].left, centre.top - source[0].top, source[8].right - centre.right,
                           source[8].bottom - centre.bottom};
}

NineGridParts LayOutNineGrid(const NineGridBorders& borders, int32_t clientWidth, int32_t clientHeight) {
    const int32_t width = borders.left + clientWidth + borders.right;
    const int32_t height = borders.top + clientHeight + borders.bottom;
    return GridFromEdges({0, borders.left, borders.left + clientWidth, width},
                         {0, borders.top, borders.top + clientHeight, height});
}

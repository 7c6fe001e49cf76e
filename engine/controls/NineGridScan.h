#pragma once
// How a nine-grid frame cuts its skin image: the image's middle is
// transparent, and scanning its alpha from the middle of the top edge finds
// the inner rectangle that splits the image into four corners, four edges
// and a centre. The scan stays inside the image whatever its pixels: a frame
// with nothing opaque on the middle column, or an empty image, still gives
// parts that lie within it.
#include <array>
#include <cstdint>
#include <functional>

#include "engine/Rect.h"

// The alpha of the image's pixel (x, y); only points inside the image are asked.
using NineGridAlpha = std::function<uint32_t(int32_t x, int32_t y)>;

// The nine cells row by row: top-left, top, top-right, left, centre, right,
// bottom-left, bottom, bottom-right. The centre (index 4) is the client area.
using NineGridParts = std::array<Rect, 9>;

struct NineGridBorders {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend constexpr bool operator==(const NineGridBorders&, const NineGridBorders&) = default;
};

// The source parts of the image occupying `image` (right and bottom exclusive).
NineGridParts ScanNineGrid(const Rect& image, const NineGridAlpha& alpha);

// The border widths the source parts leave around their centre.
NineGridBorders BordersOf(const NineGridParts& source);

// Where the parts go on a frame whose client area is clientWidth x clientHeight.
NineGridParts LayOutNineGrid(const NineGridBorders& borders, int32_t clientWidth, int32_t clientHeight);

// The 3 x 3 grid of the column edges x0 < x1 < x2 < x3 and row edges y0..y3.
NineGridParts GridFromEdges(const std::array<int32_t, 4>& xs, const std::array<int32_t, 4>& ys);

#pragma once
// The areas to compose in the next frame. The merge rule keeps the list short
// without computing a true union: a rectangle replaces one it contains, is
// dropped inside one that contains it, and merges with one of the same column
// or row (same left and right, or same top and bottom) even across a gap.
#include <vector>

#include "engine/Rect.h"

class DirtyRects {
public:
    DirtyRects() = default;
    DirtyRects(const DirtyRects&) = delete;
    DirtyRects& operator=(const DirtyRects&) = delete;

    // Adds r unless it misses the view. The first rectangle is stored clipped
    // to the view; later ones are merged or stored as given (the paint
    // module clamps).
    void Add(const Rect& r, const Rect& view);
    void Clear() { rects_.clear(); }
    bool IsEmpty() const { return rects_.empty(); }
    const std::vector<Rect>& Get() const { return rects_; }

private:
    std::vector<Rect> rects_;
};

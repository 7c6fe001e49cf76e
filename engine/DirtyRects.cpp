/*
 * Folds a new rectangle into the first stored one it can join; the grown entry is not compared
 * with the others again.
 */
#include "engine/DirtyRects.h"

#include <algorithm>

void DirtyRects::Add(const Rect& r, const Rect& view) {
    Rect clipped;
    if (!IntersectRect(clipped, r, view)) return;
    if (rects_.empty()) {
        rects_.push_back(clipped);
        return;
    }
    for (Rect& s : rects_) {
        const Rect u{std::min(r.left, s.left), std::min(r.top, s.top), std::max(r.right, s.right),
                     std::max(r.bottom, s.bottom)};
        if (u == r) {
            s = r;
            return;
        }
        if (u == s) return;
        // For example {0,0,10,10} and {0,20,10,30} share left and right and become {0,0,10,30}.
        if ((r.left == s.left && r.right == s.right) || (r.top == s.top && r.bottom == s.bottom)) {
            s = u;
            return;
        }
    }
    rects_.push_back(r);
}

#include "engine/FramePlan.h"

namespace {

// The up to four parts of a outside hole, appended to out.
void AppendOutside(const Rect& a, const Rect& hole, std::vector<Rect>& out) {
    Rect common;
    if (!IntersectRect(common, a, hole)) {
        out.push_back(a);
        return;
    }
    if (a.top < common.top) out.push_back(Rect{a.left, a.top, a.right, common.top});
    if (common.bottom < a.bottom) out.push_back(Rect{a.left, common.bottom, a.right, a.bottom});
    if (a.left < common.left) out.push_back(Rect{a.left, common.top, common.left, common.bottom});
    if (common.right < a.right) out.push_back(Rect{common.right, common.top, a.right, common.bottom});
}

bool Overlaps(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

void FramePlan::Subtract(std::vector<Rect>& rects, const Rect& hole) {
    scratch_.clear();
    for (const Rect& r : rects) AppendOutside(r, hole, scratch_);
    rects.swap(scratch_);
}

void FramePlan::AddCover(Rect cover) {
    // Merge while the union of the cover and a kept rectangle is itself a
    // rectangle: one inside the other, or the same rows (or columns) meeting.
    for (bool isMerged = true; isMerged;) {
        isMerged = false;
        for (size_t i = 0; i < covered_.size(); ++i) {
            const Rect& c = covered_[i];
            if (c.Contains(cover)) return;
            const bool sameRows =
                c.top == cover.top && c.bottom == cover.bottom && c.left <= cover.right && cover.left <= c.right;
            const bool sameColumns =
                c.left == cover.left && c.right == cover.right && c.top <= cover.bottom && cover.top <= c.bottom;
            if (cover.Contains(c) || sameRows || sameColumns) {
                cover = UnionRect(cover, c);
                covered_[i] = covered_.back();
                covered_.pop_back();
                isMerged = true;
                break;
            }
        }
    }
    covered_.push_back(cover);
}

void FramePlan::Plan(const std::vector<Rect>& dirty, const std::vector<Layer>& layers, bool isBackgroundDrawn) {
    area_.clear();
    for (const Rect& r : dirty) {
        if (r.IsEmpty()) continue;
        work_.assign(1, r);
        for (const Rect& kept : area_) Subtract(work_, kept);
        area_.insert(area_.end(), work_.begin(), work_.end());
    }

    // A cover that needs drawn pixels beneath holds only above a layer that
    // leaves the whole area drawn (or a drawn background), with no layer
    // between that could turn a pixel undrawn.
    isDrawnBeneath_.assign(layers.size(), false);
    bool isDrawn = isBackgroundDrawn;
    for (size_t i = 0; i < layers.size(); ++i) {
        const Layer& layer = layers[i];
        isDrawnBeneath_[i] = isDrawn;
        bool coversArea = !layer.coverNeedsDrawn && layer.leavesDrawn;
        for (const Rect& r : area_) coversArea = coversArea && layer.cover.Contains(r);
        if (coversArea) {
            isDrawn = true;
        } else if (!layer.keepsDrawn) {
            isDrawn = false;
        }
    }

    // Front to back: each layer shows where no layer above covers it.
    covered_.clear();
    pieces_.clear();
    ranges_.assign(layers.size(), {0, 0});
    for (size_t i = layers.size(); i-- > 0;) {
        const Layer& layer = layers[i];
        const size_t begin = pieces_.size();
        const bool hasCover = !layer.cover.IsEmpty() && (!layer.coverNeedsDrawn || isDrawnBeneath_[i]);
        for (const Rect& a : area_) {
            Rect part;
            if (!IntersectRect(part, a, layer.bounds)) continue;
            work_.assign(1, part);
            for (const Rect& c : covered_) {
                if (Overlaps(c, part)) Subtract(work_, c);
            }
            for (const Rect& w : work_) {
                Rect fill;
                if (hasCover && layer.coverNeedsDrawn) IntersectRect(fill, w, layer.cover);
                pieces_.push_back(Piece{w, fill});
            }
        }
        ranges_[i] = {begin, pieces_.size()};
        if (hasCover) AddCover(layer.cover);
    }

    restore_ = area_;
    for (const Rect& c : covered_) Subtract(restore_, c);
}

#pragma once
// Which part of a frame each draw of a draw list still shows. A draw whose
// result ignores what lies beneath (a row copy) hides every earlier draw and
// the background in the pixels it writes; one whose result depends only on
// the pixel beneath being drawn (alpha 255 under the alpha rule) hides them
// too, wherever every pixel beneath is known to be drawn. The paint module
// then draws each layer only in its pieces and restores only the background
// that still shows, and every pixel of the frame's area comes out as if every
// layer had been drawn whole, in order, over the background restored
// everywhere.
//
//   layer 3  ......####..   # its cover: it decides these pixels alone
//   layer 2  ..######....   drawn only where layer 3 does not cover it
//   layer 1  ############   drawn only where layers 2 and 3 do not cover it
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/Rect.h"

class FramePlan {
public:
    // One draw as the plan sees it, in target pixels.
    struct Layer {
        Rect bounds;                   // the pixels it may change (empty: none)
        Rect cover;                    // the pixels whose value it decides alone (empty: none)
        bool coverNeedsDrawn = false;  // ... given that the pixel beneath is drawn
        bool keepsDrawn = true;        // never turns a drawn pixel (alpha non-zero) undrawn
        bool leavesDrawn = false;      // every pixel of its cover ends drawn
    };
    // A part of a layer to draw. fill is the part of it in the layer's
    // cover where the cover needs drawn pixels beneath and nothing beneath
    // was drawn: the caller fills it with any drawn pixel before drawing the
    // layer over the whole part (kept whole rather than split around the
    // fill, so that no sliver of a part is drawn on its own).
    struct Piece {
        Rect rect;
        Rect fill;  // empty: none
    };

    // dirty: the frame's rectangles, inside the target, perhaps overlapping;
    // isBackgroundDrawn: every background pixel is drawn.
    void Plan(const std::vector<Rect>& dirty, const std::vector<Layer>& layers, bool isBackgroundDrawn);

    // The frame's rectangles made disjoint.
    const std::vector<Rect>& Area() const { return area_; }
    // The background pixels that still show.
    const std::vector<Rect>& Restore() const { return restore_; }
    std::span<const Piece> PiecesOf(size_t layer) const {
        const auto [begin, end] = ranges_[layer];
        return std::span<const Piece>(pieces_).subspan(begin, end - begin);
    }

private:
    // rects minus hole, in place.
    void Subtract(std::vector<Rect>& rects, const Rect& hole);
    // Adds a covered rectangle, merged with those it extends into one.
    void AddCover(Rect cover);

    std::vector<Rect> area_;
    std::vector<Rect> restore_;
    std::vector<Rect> covered_;  // union of the covers of the layers planned so far
    std::vector<Rect> work_;
    std::vector<Rect> scratch_;
    std::vector<bool> isDrawnBeneath_;
    std::vector<Piece> pieces_;
    std::vector<std::pair<size_t, size_t>> ranges_;  // each layer's pieces in pieces_
};

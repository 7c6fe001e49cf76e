#pragma once
// One frame's drawing work, built by the ObjectModule and sent to the paint
// module with ZMSG_DRAW_LIST. The receiver owns the list from then on: it
// deletes it, and the destructor returns the nodes to their pool.
#include <cstdint>
#include <vector>

#include "engine/DrawState.h"
#include "engine/Rect.h"

class ImageFrameSource;
class MemoryPool;

struct DrawNode {
    DrawState state;          // the object's state, x and y in view pixels
    ImageFrameSource* image;  // not owned
    DrawNode* next;
};

struct DrawList {
    DrawList(int32_t x, int32_t y, MemoryPool* pool) : originX(x), originY(y), nodePool(pool) {}
    ~DrawList();
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    int32_t originX;
    int32_t originY;
    MemoryPool* nodePool;       // not owned: the ObjectModule's
    std::vector<Rect> rects;    // view pixels, 0 at the view's left and top edge
    DrawNode* first = nullptr;  // in drawing order, furthest back first
};

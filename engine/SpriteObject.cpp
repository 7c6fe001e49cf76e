/*
 * Gives a sprite its image and sums frame durations from one frame up to, but excluding, another,
 * adding the frame count when the end precedes the start.
 */
#include "engine/SpriteObject.h"

void SpriteObject::AttachImage(const ImageRef* ref, int resize) {
    handle_.SetImageRef(ref != nullptr ? *ref : ImageRef{});
    if (resize) SetSize(handle_.GetWidth(), handle_.GetHeight());
    Redraw();
}

uint32_t SpriteObject::SumFrameDurations(int32_t from, int32_t to) const {
    if (to < from) to += static_cast<int32_t>(GetFrameCount());
    uint32_t sum = 0;
    for (int32_t i = from; i < to; ++i) sum += handle_.GetFrameDuration(i);
    return sum;
}

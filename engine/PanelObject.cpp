/*
 * Stores a rectangle, running the layout hook after each non-null update.
 */
#include "engine/PanelObject.h"

void PanelObject::SetRect(const Rect* rect) {
    if (rect == nullptr) return;
    rect_ = *rect;
    OnLayout();
}

void PanelObject::GetRect(Rect* out) const {
    if (out != nullptr) *out = rect_;
}

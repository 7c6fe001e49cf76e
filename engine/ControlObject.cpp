/*
 * Splits a control's scene-object calls between the control itself and its body, a child held in
 * body_. Child management, flags, layer and input calls go to the body as soon as there is one.
 * Geometry, visibility and hit queries go there only if the link flags the control holds for the
 * body include those the query asks BodyWith for. Otherwise the SceneObject version answers, named
 * explicitly because an unqualified call would come back to the override here.
 */
#include "engine/ControlObject.h"

#include "engine/DrawState.h"

// Detaches the old body without deleting it, so its owner still has to. A null body leaves the
// control without one, and calls then act on the control itself again.
void ControlObject::SetBody(SceneObject* body, uint32_t linkFlags) {
    if (body_ != nullptr) {
        // Must be the SceneObject version: body_ is still set, so the override would ask the old
        // body to detach a child with its own id.
        SceneObject::DetachChild(body_->GetId());
        body_ = nullptr;
    }
    if (body != nullptr) SceneObject::AttachChild(body, linkFlags | LINK_BINDINGS);
    // The bit goes on the control itself. Once body_ is set, GetFlags answers with the body's
    // flags instead.
    SceneObject::AddFlags(OBJ_HIT_THROUGH);
    body_ = body;
    Redraw();
}

// The input state changes before the event goes out, so a handler already sees the new one. Any
// non-zero value counts as on.
int ControlObject::SetEnabled(int on) {
    EnableInput(on);
    Redraw();
    return OnEvent(EngineMessage(GetId(), on != 0 ? EVT_ENABLED : EVT_DISABLED));
}

// Never null; a caller that must know whether a body exists has to compare the result with the
// control.
SceneObject* ControlObject::GetBody() { return body_ != nullptr ? body_ : this; }

// The link is read from the control's own child list, since the override would first search the
// body's children. All requested bits must be present: asked for LINK_EXTENT | LINK_MOVE, a body
// linked with just one of them gives null and the control answers.
SceneObject* ControlObject::BodyWith(uint32_t flags) const {
    if (body_ == nullptr) return nullptr;
    return (SceneObject::GetChildLinkFlags(body_->GetId()) & flags) == flags ? body_ : nullptr;
}

// With a body the new child hangs below the body, not beside it, so its link flags relate it to
// the body.
int ControlObject::AttachChild(SceneObject* child, uint32_t linkFlags) {
    return body_ != nullptr ? body_->AttachChild(child, linkFlags) : SceneObject::AttachChild(child, linkFlags);
}
uint32_t ControlObject::GetChildLinkFlags(uint32_t id) const {
    // Children can sit at two levels: the body's own, and the control's, which include the body
    // and whatever was attached before SetBody. The body's are tried first.
    if (body_ != nullptr && body_->HasChild(id)) return body_->GetChildLinkFlags(id);
    return SceneObject::GetChildLinkFlags(id);
}
void ControlObject::SetChildLinkFlags(uint32_t id, uint32_t flags) {
    if (body_ != nullptr) {
        body_->SetChildLinkFlags(id, flags);
    } else {
        SceneObject::SetChildLinkFlags(id, flags);
    }
}
void ControlObject::DetachChild(uint32_t id) {
    if (body_ != nullptr) {
        body_->DetachChild(id);
    } else {
        SceneObject::DetachChild(id);
    }
}
// With a body this empties the body but leaves the body itself attached, so body_ stays valid.
void ControlObject::DetachAllChildren() {
    if (body_ != nullptr) {
        body_->DetachAllChildren();
    } else {
        SceneObject::DetachAllChildren();
    }
}

void ControlObject::EnableInput(int enable) {
    if (body_ != nullptr) {
        body_->EnableInput(enable);
    } else {
        SceneObject::EnableInput(enable);
    }
}
void ControlObject::SetDraggable(int draggable) {
    if (body_ != nullptr) {
        body_->SetDraggable(draggable);
    } else {
        SceneObject::SetDraggable(draggable);
    }
}
// With a body its flags are the ones replaced, so the OBJ_HIT_THROUGH bit that SetBody gave the
// control survives.
void ControlObject::SetFlags(uint32_t flags) {
    if (body_ != nullptr) {
        body_->SetFlags(flags);
    } else {
        SceneObject::SetFlags(flags);
    }
}
void ControlObject::AddFlags(uint32_t bits) {
    if (body_ != nullptr) {
        body_->AddFlags(bits);
    } else {
        SceneObject::AddFlags(bits);
    }
}
void ControlObject::RemoveFlags(uint32_t bits) {
    if (body_ != nullptr) {
        body_->RemoveFlags(bits);
    } else {
        SceneObject::RemoveFlags(bits);
    }
}
void ControlObject::SetLayer(uint32_t layer) {
    if (body_ != nullptr) {
        body_->SetLayer(layer);
    } else {
        SceneObject::SetLayer(layer);
    }
}
void ControlObject::SetAlwaysOnTop() {
    if (body_ != nullptr) {
        body_->SetAlwaysOnTop();
    } else {
        SceneObject::SetAlwaysOnTop();
    }
}

// Reads from the same object that EnableInput writes to, so the pair stays consistent with and
// without a body.
bool ControlObject::IsInputEnabled() const {
    return body_ != nullptr ? body_->IsInputEnabled() : SceneObject::IsInputEnabled();
}
bool ControlObject::HasFocus() const { return body_ != nullptr ? body_->HasFocus() : SceneObject::HasFocus(); }
uint32_t ControlObject::GetFlags() const { return body_ != nullptr ? body_->GetFlags() : SceneObject::GetFlags(); }
uint32_t ControlObject::GetLayer() const { return body_ != nullptr ? body_->GetLayer() : SceneObject::GetLayer(); }

bool ControlObject::HitTest(int32_t x, int32_t y) const {
    // A hit depends on both place and size, so the body must follow the control in both before it
    // may answer.
    const SceneObject* b = BodyWith(LINK_EXTENT | LINK_MOVE);
    return b != nullptr ? b->HitTest(x, y) : SceneObject::HitTest(x, y);
}
bool ControlObject::IsShown() const {
    // A body linked for just one of showing and hiding could differ from the control, so both are
    // required.
    const SceneObject* b = BodyWith(LINK_SHOW | LINK_HIDE);
    return b != nullptr ? b->IsShown() : SceneObject::IsShown();
}
double ControlObject::GetX() const {
    const SceneObject* b = BodyWith(LINK_MOVE);
    return b != nullptr ? b->GetX() : SceneObject::GetX();
}
double ControlObject::GetY() const {
    const SceneObject* b = BodyWith(LINK_MOVE);
    return b != nullptr ? b->GetY() : SceneObject::GetY();
}
double ControlObject::GetZ() const {
    const SceneObject* b = BodyWith(LINK_Z);
    return b != nullptr ? b->GetZ() : SceneObject::GetZ();
}
double ControlObject::GetSortZ() const {
    // Same condition as GetZ, so both values come from the same object.
    const SceneObject* b = BodyWith(LINK_Z);
    return b != nullptr ? b->GetSortZ() : SceneObject::GetSortZ();
}
double ControlObject::GetWidth() const {
    const SceneObject* b = BodyWith(LINK_EXTENT);
    return b != nullptr ? b->GetWidth() : SceneObject::GetWidth();
}
double ControlObject::GetHeight() const {
    const SceneObject* b = BodyWith(LINK_EXTENT);
    return b != nullptr ? b->GetHeight() : SceneObject::GetHeight();
}
double ControlObject::GetAlpha() const {
    const SceneObject* b = BodyWith(LINK_ALPHA);
    return b != nullptr ? b->GetAlpha() : SceneObject::GetAlpha();
}
double ControlObject::GetAngle() const {
    const SceneObject* b = BodyWith(LINK_ROTATE);
    return b != nullptr ? b->GetAngle() : SceneObject::GetAngle();
}
void ControlObject::GetClipRect(Rect& out) const {
    const SceneObject* b = BodyWith(LINK_CLIP);
    if (b != nullptr) {
        b->GetClipRect(out);
    } else {
        SceneObject::GetClipRect(out);
    }
}
// The left and top condition is kept as the widgets were written against it
// (scale and move), unlike the right and bottom (extent and move).
double ControlObject::GetLeft() const {
    const SceneObject* b = BodyWith(LINK_SCALE | LINK_MOVE);
    return b != nullptr ? b->GetLeft() : SceneObject::GetLeft();
}
double ControlObject::GetTop() const {
    const SceneObject* b = BodyWith(LINK_SCALE | LINK_MOVE);
    return b != nullptr ? b->GetTop() : SceneObject::GetTop();
}
double ControlObject::GetRight() const {
    // A body held with LINK_EXTENT and LINK_MOVE but without LINK_SCALE answers here, while
    // GetLeft still comes from the control.
    const SceneObject* b = BodyWith(LINK_EXTENT | LINK_MOVE);
    return b != nullptr ? b->GetRight() : SceneObject::GetRight();
}
double ControlObject::GetBottom() const {
    const SceneObject* b = BodyWith(LINK_EXTENT | LINK_MOVE);
    return b != nullptr ? b->GetBottom() : SceneObject::GetBottom();
}

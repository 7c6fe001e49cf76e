/*
 * Keeps an object's draw state and passes many of its changes to the attached children whose link
 * flags ask for them, so one call can run down a whole tree. The absolute setters for position, z
 * and angle work out a difference and hand it to the relative ones, so linked children keep their
 * offsets. A link has two sides, the parent's list and the child's owner pointer, and both must
 * change together. Calls that go to the object module work only after Attach has supplied a module
 * and a non-zero id.
 */
#include "engine/SceneObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/GameCore.h"
#include "engine/Geometry.h"
#include "engine/ImageFrameSource.h"
#include "engine/ObjectModule.h"

// An unplaced object sits far off, so its first MoveTo is a large difference: going to (10, 20)
// moves it, and any LINK_MOVE child, by (100010, 100020).
SceneObject::SceneObject() {
    state_.x = -100000.0;
    state_.y = -100000.0;
    state_.alpha = 1.0;
}

SceneObject::~SceneObject() {
    bindings_.clear();
    name_.clear();
    // Takes this object out of its owner's list, which would otherwise keep a pointer to a
    // destroyed object.
    SetOwner(nullptr);
    const std::vector<ChildLink> children = std::move(children_);
    children_.clear();
    for (const ChildLink& link : children) {
        // The child forgets its owner before the destroy message goes out, so its own destructor
        // does not call back into this half-destroyed object. Children without LINK_OWNED live on
        // with no owner.
        link.child->ClearOwner();
        if ((link.flags & LINK_OWNED) != 0 && IsRegistered()) {
            objectModule_->OnMessage(ZMSG_DESTROY_OBJECT, reinterpret_cast<uintptr_t>(link.child), link.child->GetId());
        }
    }
}

// A null core, or a module that is not an ObjectModule, leaves objectModule_ null and the object
// unregistered.
void SceneObject::Attach(GameCore* core, uint32_t id) {
    core_ = core;
    objectModule_ = core != nullptr ? dynamic_cast<ObjectModule*>(core->FindModule(ZENTRIX_MODULE_OBJECT)) : nullptr;
    id_ = id;
}

SceneObject* SceneObject::AddObject(std::unique_ptr<SceneObject> object) {
    return objectModule_ != nullptr ? objectModule_->Register(std::move(object), this) : nullptr;
}

int SceneObject::OnCreate() { return 0; }

int SceneObject::GetTypeId() const { return 1; }

void SceneObject::MoveTo(double x, double y) { MoveBy(x - state_.x, y - state_.y); }

void SceneObject::MoveBy(double dx, double dy) {
    state_.x += dx;
    state_.y += dy;
    // The clip moves only when it is both in use and set to follow; otherwise it stays where it
    // was while the object moves.
    if ((state_.flags & OBJ_CLIP_FOLLOWS) != 0 && (state_.flags & OBJ_CLIP) != 0) {
        state_.clip.left = TruncToInt(state_.clip.left + dx);
        state_.clip.right = TruncToInt(state_.clip.right + dx);
        state_.clip.top = TruncToInt(state_.clip.top + dy);
        state_.clip.bottom = TruncToInt(state_.clip.bottom + dy);
    }
    for (const ChildLink& link : children_) {
        if ((link.flags & LINK_MOVE) != 0) link.child->MoveBy(dx, dy);
    }
}

// Linked children get this same size, whatever theirs was; SetSize is the one that keeps
// proportions.
void SceneObject::SetExtent(double width, double height) {
    state_.width = width;
    state_.height = height;
    for (const ChildLink& link : children_) {
        if ((link.flags & LINK_EXTENT) != 0) link.child->SetExtent(width, height);
    }
}

void SceneObject::SetZ(double z) { MoveZ(z - state_.z); }

// With z 999980 and dz 20 the object stops at 999989, and a LINK_Z child at 999900 still rises the
// full 20 to 999920. Each child applies the cap to itself.
void SceneObject::MoveZ(double dz) {
    state_.z += dz;
    if (state_.z > kMaxZ) state_.z = kMaxZ;
    // Children get the requested difference, not the capped one.
    for (const ChildLink& link : children_) {
        if ((link.flags & LINK_Z) != 0) link.child->MoveZ(dz);
    }
}

// If the layer's highest z is 41 and this object is at 5, it goes to 42 and its LINK_Z children
// rise by 37.
int SceneObject::BringToFront() {
    if (!IsRegistered()) return 0;
    SetZ(objectModule_->GetMaxZ(state_.layer) + 1.0);
    return 1;
}

void SceneObject::Show() {
    state_.visible = 1;
    for (ChildLink& link : children_) {
        if ((link.flags & LINK_SHOW) != 0) {
            link.child->Show();
        } else if ((link.flags & LINK_HIDE_RESTORE) != 0 && (link.flags & LINK_WAS_SHOWN) != 0) {
            // Cleared once used, so that a later Show does not bring back a child that was hidden
            // on its own account in the meantime.
            link.flags &= ~LINK_WAS_SHOWN;
            link.child->Show();
        }
    }
}

void SceneObject::Hide() {
    state_.visible = 0;
    for (ChildLink& link : children_) {
        if ((link.flags & LINK_HIDE) != 0) {
            link.child->Hide();
        } else if ((link.flags & LINK_HIDE_RESTORE) != 0 && link.child->IsShown()) {
            link.flags |= LINK_WAS_SHOWN;
            link.child->Hide();
        }
    }
}

void SceneObject::SetAlpha(double alpha) {
    state_.alpha = alpha;
    for (const ChildLink& link : children_) {
        if ((link.flags & LINK_ALPHA) != 0) link.child->SetAlpha(alpha);
    }
}

void SceneObject::SetAngle(double degrees) { Rotate(degrees - state_.angle); }

// The angle is not wrapped, so it can pass 360 or fall below 0. Linked children circle this
// object's centre as well as turning themselves.
void SceneObject::Rotate(double degrees) {
    state_.angle += degrees;
    for (const ChildLink& link : children_) {
        if ((link.flags & LINK_ROTATE) != 0) link.child->RotateAbout(state_.x, state_.y, degrees);
    }
}

// Positive degrees turn counterclockwise on a screen whose y grows downwards: (10, 0) turned by 90
// about (0, 0) has u = 10, v = 0, c = 0, s = 1 and lands on (0, -10). The move comes before
// Rotate, so this object's own children are turned about its new centre.
void SceneObject::RotateAbout(double px, double py, double degrees) {
    if (degrees != 0.0) {
        const double u = state_.x - px;
        const double v = state_.y - py;
        const double c = std::cos(degrees * kDegreesToRadians);
        const double s = std::sin(degrees * kDegreesToRadians);
        MoveTo(px + c * u + s * v, py + c * v - s * u);
    } else {
        MoveTo(state_.x, state_.y);
    }
    Rotate(degrees);
}

// Changes sizes only; the children's positions, and so their distances from this centre, stay as
// they are.
void SceneObject::Scale(double sx, double sy) {
    state_.width *= sx;
    state_.height *= sy;
    for (const ChildLink& link : children_) {
        if ((link.flags & LINK_SCALE) != 0) link.child->Scale(sx, sy);
    }
}

void SceneObject::SetSize(double width, double height) {
    // Written as a negated test so that NaN, which fails every comparison, becomes 0 along with
    // the negative values.
    if (!(width >= 0.0)) width = 0.0;
    if (!(height >= 0.0)) height = 0.0;
    // The ratio divides by the old size, so a zero in either dimension rules it out and children
    // take the new size itself. For the same reason the new size is stored only after the loop.
    // Going from 100x50 to 200x25 calls Scale(2, 0.5), which makes a 30x20 child 60x10.
    const bool canScale = state_.width != 0.0 && state_.height != 0.0;
    for (const ChildLink& link : children_) {
        if ((link.flags & LINK_SCALE) == 0) continue;
        if (canScale) {
            link.child->Scale(width / state_.width, height / state_.height);
        } else {
            link.child->SetSize(width, height);
        }
    }
    state_.width = width;
    state_.height = height;
}

// Linked children receive the same rectangle, not one shifted to their own position.
void SceneObject::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    state_.clip = Rect{left, top, right, bottom};
    state_.flags |= OBJ_CLIP;
    for (const ChildLink& link : children_) {
        if ((link.flags & LINK_CLIP) != 0) link.child->SetClipRect(left, top, right, bottom);
    }
}

void SceneObject::EnableDrawing(int enable) {
    if (enable != 0) {
        state_.flags &= ~OBJ_NO_DRAW;
    } else {
        state_.flags |= OBJ_NO_DRAW;
    }
    Redraw();
}

// Replaces the whole state as given: children are not told, and neither the z cap nor the layer
// limit is applied.
void SceneObject::SetDrawState(const DrawState& state) { state_ = state; }

void SceneObject::SetScene(SceneObject* scene) {
    scene_ = scene;
    // A scene may be its own scene, and is then not told that it was added to itself.
    if (scene != nullptr && scene != this) scene->OnObjectAdded(this);
}

SceneObject::ChildLink* SceneObject::FindChild(uint32_t id) {
    for (ChildLink& link : children_) {
        if (link.child->GetId() == id) return &link;
    }
    return nullptr;
}

const SceneObject::ChildLink* SceneObject::FindChild(uint32_t id) const {
    return const_cast<SceneObject*>(this)->FindChild(id);
}

// Attaching a child again only replaces its flags. An object must never be attached below itself,
// directly or through other objects, because calls passed down the links would not end.
int SceneObject::AttachChild(SceneObject* child, uint32_t linkFlags) {
    if (child == nullptr || child == this) return 0;
    for (ChildLink& link : children_) {
        // The same object, or another one with the same id; unregistered
        // objects share id 0 and are told apart by identity only.
        if (link.child == child || (child->GetId() != 0 && link.child->GetId() == child->GetId())) {
            link.flags = linkFlags;
            return 0;
        }
    }
    // Removes the child from its former owner's list before it enters this one, so it is not
    // listed under two owners.
    child->SetOwner(this);
    if ((state_.flags & OBJ_ON_TOP) != 0 && state_.layer == LAYER_ON_TOP) child->SetAlwaysOnTop();
    children_.push_back(ChildLink{child, linkFlags});
    return static_cast<int>(children_.size());
}

uint32_t SceneObject::GetChildLinkFlags(uint32_t id) const {
    const ChildLink* link = FindChild(id);
    return link != nullptr ? link->flags : 0;
}

void SceneObject::SetChildLinkFlags(uint32_t id, uint32_t flags) {
    if (ChildLink* link = FindChild(id)) link->flags = flags;
}

// The child is only unlinked, never destroyed, even with LINK_OWNED. Id 0 matches the first
// unregistered child.
void SceneObject::DetachChild(uint32_t id) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->child->GetId() == id) {
            SceneObject* child = it->child;
            children_.erase(it);
            child->ClearOwner();
            return;
        }
    }
}

void SceneObject::RemoveChildObject(const SceneObject* child) {
    const auto it = std::find_if(children_.begin(), children_.end(),
                                 [child](const ChildLink& link) { return link.child == child; });
    if (it != children_.end()) children_.erase(it);
}

bool SceneObject::HasChild(uint32_t id) const { return FindChild(id) != nullptr; }

// The object counts as its own descendant, so its own id gives true.
bool SceneObject::HasDescendant(uint32_t id) const {
    if (id_ == id) return true;
    for (const ChildLink& link : children_) {
        if (link.child->HasDescendant(id)) return true;
    }
    return false;
}

void SceneObject::DetachAllChildren() {
    const std::vector<ChildLink> children = std::move(children_);
    children_.clear();
    for (const ChildLink& link : children) link.child->ClearOwner();
}

// Changes the child's side only. It suits callers that have already dropped the link from the
// owner's list; SetOwner(nullptr) does both.
void SceneObject::ClearOwner() { owner_ = nullptr; }

// Leaves the old owner's list but does not enter the new one's; AttachChild adds that link itself.
void SceneObject::SetOwner(SceneObject* owner) {
    if (owner_ != nullptr) {
        SceneObject* old = owner_;
        owner_ = nullptr;
        old->RemoveChildObject(this);
    }
    owner_ = owner;
}

// Reaches direct children only, and this object does not receive the message itself.
void SceneObject::BroadcastEvent(const EngineMessage& message) {
    for (const ChildLink& link : children_) {
        if ((link.flags & LINK_EVENTS) != 0) link.child->OnEvent(message);
    }
}

void SceneObject::SetName(const char* name) {
    if (name == nullptr || *name == '\0') return;
    name_ = name;
}

void SceneObject::EnableInput(int enable) {
    if (enable != 0) {
        state_.flags |= OBJ_INPUT;
    } else {
        state_.flags &= ~OBJ_INPUT;
    }
    for (const ChildLink& link : children_) {
        if ((link.flags & LINK_INPUT) != 0) link.child->EnableInput(enable);
    }
}

// The bindings target this object's own id, so the id must be assigned first. A drag comes back as
// EVT_DRAG_MOVE, which OnEvent turns into a move. Switching off removes every EVT_DRAG binding,
// including those added elsewhere, and keeps the two button bindings.
void SceneObject::SetDraggable(int draggable) {
    if (draggable != 0) {
        BindEvent(EVT_LBUTTON_DOWN, id_, EVT_LBUTTON_DOWN);
        BindEvent(EVT_LBUTTON_UP, id_, EVT_LBUTTON_UP);
        BindEvent(EVT_DRAG, id_, EVT_DRAG_MOVE);
    } else {
        RemoveEventBinding(EVT_DRAG);
    }
}

void SceneObject::SetEventReceiver(int receiver) {
    if (receiver != 0) {
        state_.flags |= OBJ_EVENT_RECEIVER;
    } else {
        state_.flags &= ~OBJ_EVENT_RECEIVER;
    }
}

void SceneObject::SetFlags(uint32_t flags) { state_.flags = flags; }
void SceneObject::AddFlags(uint32_t bits) { state_.flags |= bits; }
void SceneObject::RemoveFlags(uint32_t bits) { state_.flags &= ~bits; }

void SceneObject::SetLayer(uint32_t layer) { state_.layer = std::min(layer, LAYER_MAX); }

// Goes to all children whatever their link flags, so that none is left in a lower layer than its
// owner.
void SceneObject::SetAlwaysOnTop() {
    state_.layer = LAYER_ON_TOP;
    state_.flags |= OBJ_ON_TOP;
    for (const ChildLink& link : children_) link.child->SetAlwaysOnTop();
}

// An unregistered object sends no message itself but still passes the call to its children.
void SceneObject::Redraw() {
    if (IsRegistered()) objectModule_->OnMessage(ZMSG_OBJECT_CHANGED, reinterpret_cast<uintptr_t>(this), 0);
    for (const ChildLink& link : children_) {
        if ((link.flags & LINK_REDRAW) != 0) link.child->Redraw();
    }
}

int SceneObject::OnEvent(const EngineMessage& message) {
    const bool confines = (state_.flags & OBJ_CLIP) != 0 && (state_.flags & OBJ_CONFINE_CURSOR) != 0;
    EngineHost* host = core_ != nullptr ? core_->GetHwnd() : nullptr;
    switch (message.code) {
        case EVT_LBUTTON_DOWN:
            if (confines && host != nullptr) {
                // The previous cursor clip must be read before the new one is set, since button-up
                // puts it back. If there was none to read, button-up lifts the restriction
                // instead.
                hadCursorClip_ = host->GetCursorClip(savedCursorClip_);
                const Point topLeft = host->ClientToScreen(Point{state_.clip.left, state_.clip.top});
                const Point bottomRight = host->ClientToScreen(Point{state_.clip.right, state_.clip.bottom});
                const Rect screen{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
                host->SetCursorClip(&screen);
            }
            break;
        case EVT_LBUTTON_UP:
            if (confines && host != nullptr) host->SetCursorClip(hadCursorClip_ ? &savedCursorClip_ : nullptr);
            break;
        case EVT_DRAG:
        case EVT_DRAG_MOVE:
            // param2 carries a pointer to the InputState, which must stay valid during the call;
            // zero means no movement data and the event is ignored.
            if (message.param2 != 0) {
                const auto* input = reinterpret_cast<const InputState*>(message.param2);
                MoveBy(input->dx, input->dy);
                Redraw();
            }
            break;
        case EVT_SHOW:
            Show();
            Redraw();
            break;
        case EVT_HIDE:
            Hide();
            Redraw();
            break;
        // The receiver frees param1, so the sender must not use it afterwards or deliver the same
        // message twice.
        case EVT_FREE_PAYLOAD:
        case EVT_FREE_PAYLOAD_2:
            // The payload of the event sink's messages comes from malloc.
            std::free(reinterpret_cast<void*>(message.param1));
            break;
        default: break;
    }
    return 1;
}

int SceneObject::OnNotify(const EngineMessage&) { return 1; }

SceneObject* SceneObject::GetScene() const { return scene_; }
void SceneObject::GetDrawState(DrawState& out) const { out = state_; }
uint32_t SceneObject::GetId() const { return id_; }
SceneObject* SceneObject::GetOwner() const { return owner_; }
int SceneObject::ReservedQuery(int32_t) const { return 0; }

bool SceneObject::HitTest(int32_t x, int32_t y) const {
    if ((state_.flags & OBJ_CLIP) != 0 && !state_.clip.Contains(x, y)) return false;
    const bool pixelHit = (state_.flags & OBJ_PIXEL_HIT) != 0;
    const ImageFrameSource* image = pixelHit ? GetImageHandle() : nullptr;
    // Pixel testing without an image never hits, and this class's own GetImageHandle returns null.
    if (pixelHit && image == nullptr) return false;
    // For an unturned object the bounding rectangle settles the plain test, and for pixel testing
    // it rejects outside points before the image is consulted.
    if (state_.angle == 0.0) {
        if (!BoundingRect(state_).Contains(x, y)) return false;
        if (!pixelHit) return true;
    }
    // The point turned back into the object's unturned frame.
    const Point p = RotatePoint(x, y, TruncToInt(state_.x), TruncToInt(state_.y), state_.angle, RotateDirection::Back);
    // Changes from centre-based to top-left-based coordinates, half a pixel in. For x = 50 and
    // width 100, point 0 gives 0.5 and point 99 gives 99.5.
    const double lx = (p.x - state_.x) + (state_.width + 1.0) * 0.5;
    const double ly = (p.y - state_.y) + (state_.height + 1.0) * 0.5;
    if (!pixelHit) return lx >= 0.0 && lx < state_.width && ly >= 0.0 && ly <= state_.height;
    const int32_t imageWidth = image->GetWidth();
    const int32_t imageHeight = image->GetHeight();
    if (imageWidth == 0 || imageHeight == 0) return false;
    // Object units per image pixel: a 50-pixel image shown 200 wide gives 4, so lx = 101 falls in
    // image column 25. The zero checks before and after guard the divisions.
    const double sx = state_.width / imageWidth;
    const double sy = state_.height / imageHeight;
    if (sx == 0.0 || sy == 0.0) return false;
    return image->HitTestAt(TruncToInt(lx / sx), TruncToInt(ly / sy)) != 0;
}

bool SceneObject::IsShown() const { return state_.visible != 0; }
bool SceneObject::IsDrawingEnabled() const { return (state_.flags & OBJ_NO_DRAW) == 0; }
bool SceneObject::IsInputEnabled() const { return (state_.flags & OBJ_INPUT) != 0; }
bool SceneObject::IsHitTransparent() const { return (state_.flags & OBJ_HIT_THROUGH) != 0; }

// Focus anywhere below counts, whatever the link flags.
bool SceneObject::HasFocus() const {
    if ((state_.flags & OBJ_FOCUSED) != 0) return true;
    for (const ChildLink& link : children_) {
        if (link.child->HasFocus()) return true;
    }
    return false;
}

bool SceneObject::IsEventReceiver() const { return (state_.flags & OBJ_EVENT_RECEIVER) != 0; }
double SceneObject::GetX() const { return state_.x; }
double SceneObject::GetY() const { return state_.y; }
double SceneObject::GetZ() const { return state_.z; }
double SceneObject::GetSortZ() const { return state_.z + 0.0000001; }
double SceneObject::GetWidth() const { return state_.width; }
double SceneObject::GetHeight() const { return state_.height; }
double SceneObject::GetAlpha() const { return state_.alpha; }
double SceneObject::GetAngle() const { return state_.angle; }
void SceneObject::GetClipRect(Rect& out) const { out = state_.clip; }
uint32_t SceneObject::GetFlags() const { return state_.flags; }
uint32_t SceneObject::GetLayer() const { return state_.layer; }
// x and y are the centre, so x = 100 and width 50 span 75 to 125. The angle is ignored: a turned
// object reports its unturned edges.
double SceneObject::GetLeft() const { return state_.x - state_.width / 2; }
double SceneObject::GetRight() const { return state_.x + state_.width / 2; }
double SceneObject::GetTop() const { return state_.y - state_.height / 2; }
double SceneObject::GetBottom() const { return state_.y + state_.height / 2; }
ImageFrameSource* SceneObject::GetImageHandle() const { return nullptr; }
void SceneObject::OnObjectAdded(SceneObject*) {}

int SceneObject::SendEvent(const EngineMessage& message) {
    if (!IsRegistered() || message.IsEmpty()) return 0;
    return objectModule_->OnMessage(ZMSG_SEND_EVENT, reinterpret_cast<uintptr_t>(&message), 0);
}

int SceneObject::PostEvent(const EngineMessage& message) {
    if (!IsRegistered()) return 0;
    if (message.target == 0) return 1;
    if (message.code == 0) return 0;
    objectModule_->OnMessage(ZMSG_POST_EVENT, reinterpret_cast<uintptr_t>(&message), 0);
    return 1;
}

// A binding with the same event, target and code is kept as it is, even if the new parameters
// differ, and the call ends there without visiting children. To change the parameters, remove the
// binding first.
void SceneObject::AddEventBinding(uint32_t eventCode, const EngineMessage& message) {
    for (const Binding& b : bindings_) {
        if (b.eventCode == eventCode && b.message.target == message.target && b.message.code == message.code) return;
    }
    bindings_.push_back(Binding{eventCode, message});
    // Only input events switch input on and reach LINK_BINDINGS children; other bindings stay with
    // this object.
    if (!IsInputEventCode(eventCode)) return;
    EnableInput(1);
    Redraw();
    for (const ChildLink& link : children_) {
        if ((link.flags & LINK_BINDINGS) != 0) link.child->AddEventBinding(eventCode, message);
    }
}

void SceneObject::BindEvent(uint32_t eventCode, uint32_t target, uint32_t code, uintptr_t param1, uintptr_t param2) {
    AddEventBinding(eventCode, EngineMessage(target, code, param1, param2));
}

void SceneObject::BindEventToSelf(uint32_t eventCode) { AddEventBinding(eventCode, EngineMessage(id_, eventCode)); }

// Removes all bindings of the code here, but leaves copies already given to children and keeps
// input enabled.
void SceneObject::RemoveEventBinding(uint32_t eventCode) {
    std::erase_if(bindings_, [eventCode](const Binding& b) { return b.eventCode == eventCode; });
}

const EngineMessage* SceneObject::FindEventBinding(uint32_t eventCode) const {
    size_t position = 0;
    return NextEventBinding(eventCode, position);
}

// Start with position 0 and repeat until null to visit the bindings in the order they were added.
// The returned pointer refers into the vector, so adding or removing bindings can invalidate it.
const EngineMessage* SceneObject::NextEventBinding(uint32_t eventCode, size_t& position) const {
    for (size_t i = position; i < bindings_.size(); ++i) {
        if (bindings_[i].eventCode == eventCode) {
            position = i + 1;
            return &bindings_[i].message;
        }
    }
    position = bindings_.size();
    return nullptr;
}

const char* SceneObject::GetName() const { return name_.empty() ? nullptr : name_.c_str(); }

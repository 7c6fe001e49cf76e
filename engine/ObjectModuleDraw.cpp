// ObjectModule: view, dirty rectangles, draw order and the draw list.
#include <iterator>

#include "engine/DrawList.h"
#include "engine/GameCore.h"
#include "engine/Geometry.h"
#include "engine/ImageFrameSource.h"
#include "engine/ObjectModule.h"
#include "engine/SceneObject.h"

Rect ObjectModule::ViewBounds(const DrawState& state) const {
    Rect bounds = BoundingRect(state);
    if ((state.flags & OBJ_CLIP) != 0) {
        Rect clipped;
        IntersectRect(clipped, bounds, state.clip);   // all zero when they miss
        bounds = clipped;
    }
    return bounds;
}

bool ObjectModule::IsDrawable(const DrawState& state, const Rect& bounds) const {
    Rect common;
    return state.visible != 0 && (state.flags & OBJ_NO_DRAW) == 0 && IntersectRect(common, bounds, view_);
}

void ObjectModule::InsertInOrder(RegistryEntry& entry) {
    RemoveFromOrder(entry);
    SceneObject* o = entry.object;
    entry.key = DrawKey{o->GetLayer(), o->GetZ(), o->GetId(), &entry};
    entry.inOrder = true;
    drawOrder_.insert(entry.key);
}

void ObjectModule::RemoveFromOrder(RegistryEntry& entry) {
    if (!entry.inOrder) return;
    drawOrder_.erase(entry.key);
    entry.inOrder = false;
}

void ObjectModule::AddDirtyRect(const Rect& r) {
    std::lock_guard<std::recursive_mutex> locked(lock_);
    dirty_.Add(r, view_);
}

void ObjectModule::ObjectChanged(SceneObject* object) {
    if (object == nullptr) return;
    const auto it = entries_.find(object->GetId());
    if (it == entries_.end() || it->second->object != object) return;
    RegistryEntry& entry = *it->second;
    std::lock_guard<std::recursive_mutex> locked(lock_);
    DrawState current;
    object->GetDrawState(current);
    const Rect bounds = ViewBounds(current);
    if (!SameGeometry(entry.saved, current)) dirty_.Add(ViewBounds(entry.saved), view_);
    dirty_.Add(bounds, view_);
    entry.saved = current;
    if (IsDrawable(current, bounds)) {
        InsertInOrder(entry);
    } else {
        RemoveFromOrder(entry);
    }
}

void ObjectModule::RebuildDrawOrder() {
    std::lock_guard<std::recursive_mutex> locked(lock_);
    for (auto& [id, entry] : entries_) entry->inOrder = false;
    drawOrder_.clear();
    for (auto& [id, entry] : entries_) {
        entry->object->GetDrawState(entry->saved);
        const Rect bounds = ViewBounds(entry->saved);
        if (!IsDrawable(entry->saved, bounds)) continue;
        InsertInOrder(*entry);
        Rect common;
        IntersectRect(common, bounds, view_);
        dirty_.Add(common, view_);
    }
}

void ObjectModule::SetViewOrigin(int32_t x, int32_t y) {
    {
        std::lock_guard<std::recursive_mutex> locked(lock_);
        const int32_t dx = x - viewCentreX_;
        const int32_t dy = y - viewCentreY_;
        viewCentreX_ = x;
        viewCentreY_ = y;
        view_ = Rect{view_.left + dx, view_.top + dy, view_.right + dx, view_.bottom + dy};
    }
    RebuildDrawOrder();
}

void ObjectModule::SetViewSize(int32_t width, int32_t height) {
    {
        std::lock_guard<std::recursive_mutex> locked(lock_);
        view_.left = viewCentreX_ - (width + 1) / 2;
        view_.top = viewCentreY_ - (height + 1) / 2;
        view_.right = view_.left + width;
        view_.bottom = view_.top + height;
    }
    RebuildDrawOrder();
}

void ObjectModule::SetFullRedrawMode(int on) { fullRedraw_ = on; }

void ObjectModule::RedrawAll() {
    AddDirtyRect(view_);
    BuildDrawList();
}

int ObjectModule::GetDrawIndex(uint32_t id) const {
    std::lock_guard<std::recursive_mutex> locked(lock_);
    const auto it = entries_.find(id);
    if (it == entries_.end() || !it->second->inOrder) return -1;
    return static_cast<int>(std::distance(drawOrder_.begin(), drawOrder_.find(it->second->key)));
}

int ObjectModule::IsDrawOrderSorted() const {
    std::lock_guard<std::recursive_mutex> locked(lock_);
    const DrawState* previous = nullptr;
    for (const DrawKey& key : drawOrder_) {
        const DrawState& s = key.entry->saved;
        if (previous != nullptr &&
            (s.layer < previous->layer || (s.layer == previous->layer && s.z < previous->z))) {
            return 0;
        }
        previous = &s;
    }
    return 1;
}

void ObjectModule::BuildDrawList() {
    if (nodePool_ == nullptr) return;
    std::unique_ptr<DrawList> list;
    {
        std::lock_guard<std::recursive_mutex> locked(lock_);
        if (dirty_.IsEmpty()) return;
        const EngineHost* host = GetCore() != nullptr ? GetCore()->GetHwnd() : nullptr;
        if (host != nullptr && host->IsMinimised()) return;   // the rectangles wait
        list = std::make_unique<DrawList>(viewCentreX_, viewCentreY_, nodePool_.get());
        const bool full = fullRedraw_ != 0;
        if (full) {
            list->rects.push_back(Rect{0, 0, view_.right - view_.left, view_.bottom - view_.top});
        } else {
            for (const Rect& r : dirty_.Get()) {
                list->rects.push_back(
                    Rect{r.left - view_.left, r.top - view_.top, r.right - view_.left, r.bottom - view_.top});
            }
        }
        DrawNode** tail = &list->first;
        for (const DrawKey& key : drawOrder_) {
            SceneObject* o = key.entry->object;
            ImageFrameSource* image = o->GetImageHandle();
            if (image == nullptr) continue;
            DrawState state;
            o->GetDrawState(state);
            if (!full) {
                bool meets = false;
                for (const Rect& r : dirty_.Get()) {
                    if (RectMeetsObject(r, state)) {
                        meets = true;
                        break;
                    }
                }
                if (!meets) continue;
            }
            void* cell = nodePool_->Alloc(sizeof(DrawNode));
            if (cell == nullptr) break;
            state.x -= view_.left;
            state.y -= view_.top;
            auto* node = new (cell) DrawNode{state, image, nullptr};
            *tail = node;
            tail = &node->next;
        }
        dirty_.Clear();
    }
    SendDrawList(std::move(list));
}

void ObjectModule::SendDrawList(std::unique_ptr<DrawList> list) {
    // The receiver owns the list once it has it; without one, it is ours to drop.
    if (FindModule(ZENTRIX_MODULE_PAINT) == nullptr) return;
    SendMessage(ZENTRIX_MODULE_PAINT, ZMSG_DRAW_LIST, reinterpret_cast<uintptr_t>(list.release()), 0);
}

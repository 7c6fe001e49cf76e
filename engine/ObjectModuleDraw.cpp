// ObjectModule: view, dirty rectangles, draw order and the draw list.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "engine/DrawList.h"
#include "engine/GameCore.h"
#include "engine/Geometry.h"
#include "engine/ImageFrameSource.h"
#include "engine/ObjectModule.h"
#include "engine/SceneObject.h"

namespace {

// Which dirty rectangles may meet an object, so that a frame with many
// rectangles does not try each against every object. A grid over the dirty
// rectangles' bounding box lists the rectangles overlapping each cell; an
// object is tried only against the rectangles in the cells its reach covers.
// Whether an object is listed does not depend on which rectangle meets it
// first, so the answer is that of trying them all.
class DirtyRectIndex {
public:
    // Keeps a reference to the rectangles, so they must outlive the index and stay unchanged while
    // it is used. Up to eight rectangles build no grid, and the empty cells_ tells Meets to try
    // them directly.
    explicit DirtyRectIndex(const std::vector<Rect>& rects) : rects_(rects), stamps_(rects.size(), 0) {
        if (rects.size() <= kDirectLimit) return;
        bounds_ = rects.front();
        for (const Rect& r : rects) bounds_ = UnionRect(bounds_, r);
        // Rounds up so that 32 cells span the box: a width of 100 gives (100 + 31) / 32 = 4. At
        // least 1, because CellRange divides by it.
        cellWidth_ = std::max<int64_t>(1, (static_cast<int64_t>(bounds_.right) - bounds_.left + kCells - 1) / kCells);
        cellHeight_ = std::max<int64_t>(1, (static_cast<int64_t>(bounds_.bottom) - bounds_.top + kCells - 1) / kCells);
        cells_.resize(kCells * kCells);
        for (uint32_t i = 0; i < rects.size(); ++i) {
            int x0, y0, x1, y1;
            if (!CellRange(rects[i], x0, y0, x1, y1)) continue;
            for (int y = y0; y <= y1; ++y) {
                for (int x = x0; x <= x1; ++x) cells_[y * kCells + x].push_back(i);
            }
        }
    }

    bool Meets(const DrawState& state) {
        if (cells_.empty()) {
            for (const Rect& r : rects_) {
                if (RectMeetsObject(r, state)) return true;
            }
            return false;
        }
        int x0, y0, x1, y1;
        if (!CellRange(Reach(state), x0, y0, x1, y1)) return false;
        // A new stamp for each object marks the rectangles already tried, so one that spans
        // several cells is tested once per object without clearing stamps_ in between.
        ++stamp_;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                for (uint32_t i : cells_[y * kCells + x]) {
                    if (stamps_[i] == stamp_) continue;
                    stamps_[i] = stamp_;
                    if (RectMeetsObject(rects_[i], state)) return true;
                }
            }
        }
        return false;
    }

private:
    static constexpr size_t kDirectLimit = 8;
    static constexpr int kCells = 32;

    // Everything a rectangle meeting the object can overlap: the bounding
    // rectangle, or for a turned object its bounding square turned, which
    // reaches up to sqrt(2) times as far from the centre.
    static Rect Reach(const DrawState& state) {
        const Rect b = BoundingRect(state);
        // Widened by one on the far sides, since an index that reaches too far costs only extra
        // tests, while one that falls short would lose objects.
        if (state.angle == 0.0) return Rect{b.left, b.top, b.right + 1, b.bottom + 1};
        const int64_t cx = TruncToInt(state.x);
        const int64_t cy = TruncToInt(state.y);
        const int64_t half = std::max({cx - b.left, b.right - cx, cy - b.top, b.bottom - cy, int64_t{0}});
        // The factor is the square root of two rounded up, and the 2 is a margin for truncation. A
        // half size of 10 gives 15 + 2 = 17, so the result runs from cx - 17 to cx + 18.
        const int64_t reach = static_cast<int64_t>(std::ceil(static_cast<double>(half) * 1.41421357)) + 2;
        const auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        return Rect{clamp(cx - reach), clamp(cy - reach), clamp(cx + reach + 1), clamp(cy + reach + 1)};
    }

    // The cells a rectangle overlaps (edges included), false when it misses
    // the grid.
    bool CellRange(const Rect& r, int& x0, int& y0, int& x1, int& y1) const {
        if (r.right < bounds_.left || r.left > bounds_.right || r.bottom < bounds_.top || r.top > bounds_.bottom) {
            return false;
        }
        const auto cell = [](int64_t v, int64_t origin, int64_t size) {
            // Clamping puts the far edge in the last cell: with a box 128 wide and cells of 4, an
            // edge at 128 would give cell 32 and becomes 31. Rectangles sticking out of the box
            // land in its border cells.
            return static_cast<int>(std::clamp<int64_t>((v - origin) / size, 0, kCells - 1));
        };
        x0 = cell(r.left, bounds_.left, cellWidth_);
        x1 = cell(r.right, bounds_.left, cellWidth_);
        y0 = cell(r.top, bounds_.top, cellHeight_);
        y1 = cell(r.bottom, bounds_.top, cellHeight_);
        return true;
    }

    const std::vector<Rect>& rects_;
    Rect bounds_;
    int64_t cellWidth_ = 1;
    int64_t cellHeight_ = 1;
    std::vector<std::vector<uint32_t>> cells_;
    std::vector<uint32_t> stamps_;
    uint32_t stamp_ = 0;
};

}  // namespace

// The part of the object that can show, after its own clip but before the view. It is used both
// for dirtying and for IsDrawable, so the two agree on what an object covers.
Rect ObjectModule::ViewBounds(const DrawState& state) const {
    Rect bounds = BoundingRect(state);
    if ((state.flags & OBJ_CLIP) != 0) {
        Rect clipped;
        IntersectRect(clipped, bounds, state.clip);  // all zero when they miss
        bounds = clipped;
    }
    return bounds;
}

bool ObjectModule::IsDrawable(const DrawState& state, const Rect& bounds) const {
    Rect common;
    return state.visible != 0 && (state.flags & OBJ_NO_DRAW) == 0 && IntersectRect(common, bounds, view_);
}

void ObjectModule::InsertInOrder(RegistryEntry& entry) {
    // The old key has to leave before entry.key is overwritten, as it is the only way to find the
    // entry's place in drawOrder_.
    RemoveFromOrder(entry);
    SceneObject* o = entry.object.get();
    entry.key = DrawKey{o->GetLayer(), o->GetZ(), o->GetId(), &entry};
    entry.inOrder = true;
    drawOrder_.insert(entry.key);
}

void ObjectModule::RemoveFromOrder(RegistryEntry& entry) {
    if (!entry.inOrder) return;
    // Erases by the key stored at insertion, not by the object's present layer and z, which may
    // have changed since.
    drawOrder_.erase(entry.key);
    entry.inOrder = false;
}

void ObjectModule::AddDirtyRect(const Rect& r) {
    std::lock_guard<std::recursive_mutex> locked(lock_);
    dirty_.Add(r, view_);
}

// Brings the saved state, the dirty rectangles and the draw order in line with the object after a
// change. An object that is not registered under its id with this same pointer is ignored.
void ObjectModule::ObjectChanged(SceneObject* object) {
    if (object == nullptr) return;
    const auto it = entries_.find(object->GetId());
    if (it == entries_.end() || it->second->object.get() != object) return;
    RegistryEntry& entry = *it->second;
    std::lock_guard<std::recursive_mutex> locked(lock_);
    DrawState current;
    object->GetDrawState(current);
    const Rect bounds = ViewBounds(current);
    // The old place must be repainted too when the geometry changed, and this has to happen before
    // saved is overwritten. A change in looks alone needs only the new bounds.
    if (!SameGeometry(entry.saved, current)) dirty_.Add(ViewBounds(entry.saved), view_);
    dirty_.Add(bounds, view_);
    entry.saved = current;
    if (IsDrawable(current, bounds)) {
        InsertInOrder(entry);
    } else {
        RemoveFromOrder(entry);
    }
}

// Builds the order anew from all entries, needed when the view moves or is resized because
// IsDrawable depends on it. The visible part of each drawable object becomes dirty.
void ObjectModule::RebuildDrawOrder() {
    std::lock_guard<std::recursive_mutex> locked(lock_);
    // The flags must match the emptied set, or InsertInOrder would try to erase keys that are no
    // longer there.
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
        // Shifts the rectangle by the centre's movement, which keeps its size.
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
        // An odd size puts the extra unit on the left and top: with the centre at 100 and a width
        // of 5, the view runs from 97 to 102.
        view_.left = viewCentreX_ - (width + 1) / 2;
        view_.top = viewCentreY_ - (height + 1) / 2;
        view_.right = view_.left + width;
        view_.bottom = view_.top + height;
    }
    RebuildDrawOrder();
}

// Changes only what the next frame contains. BuildDrawList still returns early while nothing is
// dirty, so RedrawAll is what forces a frame.
void ObjectModule::SetFullRedrawMode(int on) { fullRedraw_ = on; }

void ObjectModule::RedrawAll() {
    AddDirtyRect(view_);
    BuildDrawList();
}

// The place in the draw order counted from the front, or -1 for an unknown id or an object that is
// not in the order.
int ObjectModule::GetDrawIndex(uint32_t id) const {
    std::lock_guard<std::recursive_mutex> locked(lock_);
    const auto it = entries_.find(id);
    if (it == entries_.end() || !it->second->inOrder) return -1;
    return static_cast<int>(std::distance(drawOrder_.begin(), drawOrder_.find(it->second->key)));
}

// Compares neighbours by their saved layer and z instead of their keys, so it notices a saved
// state that no longer fits the entry's place. Equal pairs pass in either order.
int ObjectModule::IsDrawOrderSorted() const {
    std::lock_guard<std::recursive_mutex> locked(lock_);
    const DrawState* previous = nullptr;
    for (const DrawKey& key : drawOrder_) {
        const DrawState& s = key.entry->saved;
        if (previous != nullptr && (s.layer < previous->layer || (s.layer == previous->layer && s.z < previous->z))) {
            return 0;
        }
        previous = &s;
    }
    return 1;
}

// Turns the dirty rectangles into one frame: a list of areas to paint and a node for each object
// that meets them, in draw order. Nothing is sent while no rectangle is dirty.
void ObjectModule::BuildDrawList() {
    if (nodePool_ == nullptr) return;
    // Declared outside the locked block so that the list can be sent after this function has let
    // go of the lock.
    std::unique_ptr<DrawList> list;
    {
        std::lock_guard<std::recursive_mutex> locked(lock_);
        if (dirty_.IsEmpty()) return;
        const EngineHost* host = GetCore() != nullptr ? GetCore()->GetHwnd() : nullptr;
        if (host != nullptr && host->IsMinimised()) return;  // the rectangles wait
        list = std::make_unique<DrawList>(viewCentreX_, viewCentreY_, nodePool_.get());
        const bool full = fullRedraw_ != 0;
        if (full) {
            list->rects.push_back(Rect{0, 0, view_.right - view_.left, view_.bottom - view_.top});
        } else {
            for (const Rect& r : dirty_.Get()) {
                // Rectangles go out relative to the view's corner: with view_.left at -400, a left
                // edge of -390 becomes 10.
                list->rects.push_back(
                    Rect{r.left - view_.left, r.top - view_.top, r.right - view_.left, r.bottom - view_.top});
            }
        }
        DirtyRectIndex index(dirty_.Get());
        // Points at the link to fill next, so nodes are appended without a search and keep the
        // draw order.
        DrawNode** tail = &list->first;
        for (const DrawKey& key : drawOrder_) {
            SceneObject* o = key.entry->object.get();
            ImageFrameSource* image = o->GetImageHandle();
            if (image == nullptr) continue;
            DrawState state;
            // Fills a local copy, so the shift by the view's corner below leaves the object and
            // its saved state alone.
            o->GetDrawState(state);
            if (!full && !index.Meets(state)) continue;
            void* cell = nodePool_->Alloc(sizeof(DrawNode));
            if (cell == nullptr) break;
            state.x -= view_.left;
            state.y -= view_.top;
            auto* node = new (cell) DrawNode{state, image, nullptr};
            *tail = node;
            tail = &node->next;
        }
        // Cleared only once the nodes are chosen, because the index refers to these same
        // rectangles.
        dirty_.Clear();
    }
    SendDrawList(std::move(list));
}

void ObjectModule::SendDrawList(std::unique_ptr<DrawList> list) {
    // The receiver owns the list once it has it; without one, it is ours to drop.
    if (FindModule(ZENTRIX_MODULE_PAINT) == nullptr) return;
    // Ownership travels as a raw pointer in the first parameter; PaintModule::OnMessage puts it
    // back into a unique_ptr.
    SendMessage(ZENTRIX_MODULE_PAINT, ZMSG_DRAW_LIST, reinterpret_cast<uintptr_t>(list.release()), 0);
}

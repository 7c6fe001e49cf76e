// ObjectModule: registry, hit testing, event delivery and message handling.
// The dirty rectangles and the draw list are in ObjectModuleDraw.cpp, the
// timed-action scheduler in ObjectModuleActions.cpp.
#include "engine/ObjectModule.h"

#include <cstring>
#include <new>

#include "engine/DrawList.h"
#include "engine/GameCore.h"
#include "engine/SceneObject.h"

namespace {
constexpr uint32_t kCellsPerBlock = 64;

// A ZMSG_SEND_EVENT_AND_FREE record goes to its release function, or is
// deleted when none came with it.
void FreeEventRecord(EngineMessage* record, uintptr_t release) {
    if (release != 0) {
        reinterpret_cast<EventRecordRelease>(release)(0, record, 0);
    } else {
        delete record;
    }
}
}  // namespace

ObjectModule::ObjectModule() = default;

ObjectModule::~ObjectModule() {
    // Deleted without an unload (a failed load, a core torn down early): the
    // objects are still ours.
    if (!entries_.empty() || firstAction_ != nullptr || !payloadReleases_.empty()) Release();
}

int ObjectModule::Init() {
    messagePool_ = std::make_unique<MemoryPool>(sizeof(EngineMessage), kCellsPerBlock);
    nodePool_ = std::make_unique<MemoryPool>(sizeof(DrawNode), kCellsPerBlock);
    groupPool_ = std::make_unique<MemoryPool>(sizeof(ActionGroup), kCellsPerBlock);
    actionPool_ = std::make_unique<MemoryPool>(sizeof(TimedAction), kCellsPerBlock);
    return 1;
}

void ObjectModule::Release() {
    EmptyActions();
    ReleasePendingPayloads();
    messagePool_.reset();
    nodePool_.reset();
    groupPool_.reset();
    actionPool_.reset();
    // No destructor may destroy another object while the registry empties.
    for (auto& [id, entry] : entries_) entry->object->DetachAllChildren();
    while (!entries_.empty()) Unregister(entries_.begin()->first);
}

void ObjectModule::Update() {
    DrainQueue();
    RunActions();
    BuildDrawList();
}

int32_t ObjectModule::OnMessage(uint32_t code, uintptr_t param1, uintptr_t param2) {
    auto* message = reinterpret_cast<EngineMessage*>(param1);
    switch (code) {
        case ZMSG_DESTROY_OBJECT: DestroyObject(param1, static_cast<uint32_t>(param2)); return 0;
        case ZMSG_DELIVER_POSTED_EVENT:
            if (message != nullptr) {
                // A payload whose target is gone would be nobody's to free.
                const PayloadRelease release = TakePayloadRelease(message);
                if (release != nullptr && FindObjectById(message->target) == nullptr) {
                    release(*message);
                } else {
                    SendToObject(*message);
                }
                if (messagePool_ != nullptr) messagePool_->Free(message);
            }
            return 1;
        case ZMSG_SEND_EVENT: return message != nullptr ? SendToObject(*message) : 0;
        case ZMSG_POST_EVENT:
            if (message != nullptr) PostToObject(*message);
            return 1;
        case ZMSG_SEND_EVENT_AND_FREE:
            if (message != nullptr) {
                SendToObject(*message);
                FreeEventRecord(message, param2);
            }
            return 0;
        case ZMSG_DELIVER_INPUT_EVENT:
            if (message != nullptr) {
                SendToObject(*message);
                PostMessage(ZENTRIX_MODULE_INPUT, ZMSG_FREE_INPUT_EVENT, param1, 0);
            }
            return 0;
        case ZMSG_OBJECT_CHANGED: ObjectChanged(reinterpret_cast<SceneObject*>(param1)); return 0;
        case ZMSG_ADD_ACTION: StartAction(reinterpret_cast<TimedAction*>(param1)); return 0;
        case ZMSG_BEGIN_GROUP: BeginGroup(reinterpret_cast<ActionGroup*>(param1)); return 0;
        case ZMSG_NEXT_GROUP: NextGroup(reinterpret_cast<ActionGroup*>(param1)); return 0;
        case ZMSG_END_GROUP: EndGroup(); return 0;
        case ZMSG_CANCEL_ACTION:
            // The whole pointer-sized parameter carries the 64-bit id.
            CancelAction(static_cast<uint64_t>(param1));
            return 0;
        case ZMSG_CANCEL_GROUP: CancelGroup(reinterpret_cast<ActionGroup*>(param1)); return 0;
        case ZMSG_CANCEL_OBJECT_ACTIONS: CancelObjectActions(static_cast<uint32_t>(param1)); return 0;
        case ZMSG_FULL_REDRAW: RedrawAll(); return 0;
        default: return 0;
    }
}

void ObjectModule::OnDroppedMessage(const EngineMessage& m) {
    switch (m.code) {
        case ZMSG_DELIVER_POSTED_EVENT:
            if (messagePool_ != nullptr) {
                auto* copy = reinterpret_cast<EngineMessage*>(m.param1);
                if (const PayloadRelease release = TakePayloadRelease(copy)) release(*copy);
                messagePool_->Free(copy);
            }
            break;
        case ZMSG_SEND_EVENT_AND_FREE:
            // Undelivered, the record is freed all the same.
            if (m.param1 != 0) FreeEventRecord(reinterpret_cast<EngineMessage*>(m.param1), m.param2);
            break;
        case ZMSG_DELIVER_INPUT_EVENT: PostMessage(ZENTRIX_MODULE_INPUT, ZMSG_FREE_INPUT_EVENT, m.param1, 0); break;
        case ZMSG_ADD_ACTION:
            // Never started: it joined no group and is in no list.
            if (m.param1 != 0) FreeAction(reinterpret_cast<TimedAction*>(m.param1));
            break;
        case ZMSG_BEGIN_GROUP:
        case ZMSG_NEXT_GROUP: {
            // Never opened, so nothing links to it yet.
            auto* group = reinterpret_cast<ActionGroup*>(m.param1);
            if (IsLiveGroup(group) && group != openGroup_ && group->parent == nullptr &&
                group->previousStep == nullptr && group->running == 0) {
                FreeGroup(group);
            }
            break;
        }
        default: break;
    }
}

SceneObject* ObjectModule::Register(std::unique_ptr<SceneObject> owned, SceneObject* registering) {
    if (owned == nullptr) return nullptr;
    if (owned->IsRegistered()) {
        (void)owned.release();  // its registry holds it; deleting it here would leave that entry dangling
        return nullptr;
    }
    SceneObject* const object = owned.get();
    auto entry = std::make_unique<RegistryEntry>();
    entry->object = std::move(owned);
    const uint32_t id = ++idCounter_;
    object->Attach(GetCore(), id);
    object->SetZ(static_cast<double>(id) - 10000.0);
    object->GetDrawState(entry->saved);
    RegistryEntry& e = *entry;
    entries_.emplace(id, std::move(entry));
    {
        std::lock_guard<std::recursive_mutex> locked(lock_);
        const Rect bounds = ViewBounds(e.saved);
        if (IsDrawable(e.saved, bounds)) {
            Rect common;
            IntersectRect(common, bounds, view_);
            dirty_.Add(common, view_);
            InsertInOrder(e);
        }
    }
    if (registering != nullptr && registering->GetScene() != nullptr) object->SetScene(registering->GetScene());
    (void)object->OnCreate();  // taken whatever it answers
    return object;
}

SceneObject* ObjectModule::CreateObject(SceneObject* registering) {
    return Register(std::make_unique<SceneObject>(), registering);
}

void ObjectModule::Unregister(uint32_t id) {
    CancelObjectActions(id);
    const auto it = entries_.find(id);
    if (it == entries_.end()) return;
    std::unique_ptr<RegistryEntry> entry = std::move(it->second);
    entries_.erase(it);
    {
        std::lock_guard<std::recursive_mutex> locked(lock_);
        SceneObject* object = entry->object.get();
        DrawState current;
        object->GetDrawState(current);
        if (object->IsShown() && object->IsDrawingEnabled()) {
            // Its last drawn area, and where it is now when that differs.
            const Rect last = ViewBounds(entry->saved);
            const Rect now = ViewBounds(current);
            dirty_.Add(last, view_);
            if (!(now == last)) dirty_.Add(now, view_);
        }
        RemoveFromOrder(*entry);
    }
    entry->object.reset();  // its destructor may destroy owned children through this module
}

void ObjectModule::DestroyObject(uintptr_t object, uint32_t id) {
    // Resolved through the registry without touching the pointer, which may
    // be stale by now. Ids are never reused, so the id and the pointer
    // together name one object; without an id the pointer alone could name a
    // newer object at the same address, so nothing happens.
    const auto it = entries_.find(id);
    if (id == 0 || it == entries_.end() || reinterpret_cast<uintptr_t>(it->second->object.get()) != object) return;
    Unregister(id);
}

SceneObject* ObjectModule::HitTest(int32_t x, int32_t y) {
    std::lock_guard<std::recursive_mutex> locked(lock_);
    const int32_t px = x + view_.left;
    const int32_t py = y + view_.top;
    SceneObject* best = nullptr;
    uint32_t bestLayer = 0;
    double bestZ = minHitZ_;
    for (const DrawKey& key : drawOrder_) {
        SceneObject* o = key.entry->object.get();
        if (!o->IsInputEnabled() || o->IsHitTransparent() || !o->HitTest(px, py)) continue;
        const uint32_t layer = o->GetLayer();
        const double z = o->GetZ();
        // On equal layer and z the later one in draw order wins: it is the one
        // drawn on top.
        if (layer > bestLayer || (layer == bestLayer && (z > bestZ || (best != nullptr && z == bestZ)))) {
            best = o;
            bestLayer = layer;
            bestZ = z;
        }
    }
    return best;
}

uint32_t ObjectModule::FindEventReceiver(uint32_t id) const {
    for (const SceneObject* o = FindObjectById(id); o != nullptr; o = o->GetOwner()) {
        if (o->IsEventReceiver()) return o->GetId();
    }
    return 0;
}

SceneObject* ObjectModule::FindObjectByName(const char* name) const {
    if (name == nullptr) return nullptr;
    for (const auto& [id, entry] : entries_) {
        const char* own = entry->object->GetName();
        if (own != nullptr && std::strcmp(own, name) == 0) return entry->object.get();
    }
    return nullptr;
}

SceneObject* ObjectModule::FindObjectById(uint32_t id) const {
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second->object.get();
}

double ObjectModule::GetMaxZ(uint32_t layer) const {
    double maxZ = 0.0;
    for (const auto& [id, entry] : entries_) {
        if (entry->object->GetLayer() == layer && entry->object->GetZ() > maxZ) maxZ = entry->object->GetZ();
    }
    return maxZ;
}

void ObjectModule::SetMinHitZ(double z) { minHitZ_ = z; }

int ObjectModule::SendToObject(const EngineMessage& message) {
    SceneObject* target = FindObjectById(message.target);
    return target != nullptr ? target->OnEvent(message) : 0;
}

int ObjectModule::NotifyObject(const EngineMessage& message) {
    SceneObject* target = FindObjectById(message.target);
    return target != nullptr ? target->OnNotify(message) : 0;
}

int ObjectModule::PostToObject(const EngineMessage& message, PayloadRelease release) {
    if (messagePool_ == nullptr || GetCore() == nullptr) return 0;
    void* cell = messagePool_->Alloc(sizeof(EngineMessage));
    if (cell == nullptr) return 0;
    auto* copy = new (cell) EngineMessage(message);
    if (release != nullptr) payloadReleases_.emplace(copy, release);
    PostMessage(ZENTRIX_MODULE_OBJECT, ZMSG_DELIVER_POSTED_EVENT, reinterpret_cast<uintptr_t>(copy), 0);
    return 1;
}

PayloadRelease ObjectModule::TakePayloadRelease(const EngineMessage* copy) {
    if (payloadReleases_.empty()) return nullptr;
    const auto it = payloadReleases_.find(copy);
    if (it == payloadReleases_.end()) return nullptr;
    const PayloadRelease release = it->second;
    payloadReleases_.erase(it);
    return release;
}

void ObjectModule::ReleasePendingPayloads() {
    // Copies still listed were never delivered, wherever their message waits;
    // the cells go with the pool. A release may post again: that is
    // released too, before the pool goes.
    while (!payloadReleases_.empty()) {
        const auto pending = std::move(payloadReleases_);
        payloadReleases_.clear();
        for (const auto& [copy, release] : pending) release(*copy);
    }
}

TextRenderer* ObjectModule::GetTextRenderer() {
    if (textRenderer_ == nullptr) {
        textRenderer_ = std::make_unique<TextRenderer>();
        textRenderer_->Init();
    }
    return textRenderer_.get();
}

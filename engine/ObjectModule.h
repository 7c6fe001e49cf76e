#pragma once
// Module 1002: owns every scene object of a core. It gives objects their ids
// and default z, finds them by id or name, answers hit tests, delivers events
// at once or on a later tick, keeps the dirty rectangles and the draw order
// and hands each frame's draw list to the paint module, and runs the timed
// actions. Each update: drain the queue, run the actions, build the draw list.
//
// Registered objects belong to the module: Register takes their ownership and
// Unregister deletes them. Posted records (message copies, draw nodes,
// actions, groups) come from its four pools; once Release has freed the
// pools, every user of them refuses.
// Everything runs on the host window's thread.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "engine/DirtyRects.h"
#include "engine/DrawState.h"
#include "engine/EngineModule.h"
#include "engine/MemoryPool.h"
#include "engine/Rect.h"
#include "engine/TextRenderer.h"
#include "engine/TimedAction.h"

class SceneObject;
struct DrawList;

// The release function of ZMSG_SEND_EVENT_AND_FREE: called with (0, record, 0).
using EventRecordRelease = void (*)(uintptr_t, EngineMessage*, uintptr_t);

class ObjectModule : public EngineModule {
public:
    ObjectModule();
    ~ObjectModule() override;

    int Init() override;
    void Release() override;
    void Update() override;
    uint32_t GetId() const override { return ZENTRIX_MODULE_OBJECT; }
    const char* GetName() const override { return "ObjectModule"; }
    int32_t OnMessage(uint32_t code, uintptr_t param1, uintptr_t param2) override;
    uint32_t GetQueueLimit() const override { return 1048576; }
    void OnDroppedMessage(const EngineMessage& message) override;

    // Registry. Register gives the object its id and default z, puts it in
    // the registering object's scene, runs its OnCreate and returns it: the
    // module owns it from then on, whatever OnCreate answers, until
    // Unregister deletes it. Null when refused: no object, or one already
    // registered, which its module owns already: that pointer is let go, not
    // deleted, and nothing changes.
    virtual SceneObject* Register(std::unique_ptr<SceneObject> object, SceneObject* registering);
    // The same, returning the object as its own type.
    template <typename Object>
    Object* Register(std::unique_ptr<Object> object, SceneObject* registering) {
        Object* const registered = object.get();
        if (Register(std::unique_ptr<SceneObject>(std::move(object)), registering) == nullptr) return nullptr;
        return registered;
    }
    virtual SceneObject* CreateObject(SceneObject* registering);
    virtual void Unregister(uint32_t id);
    virtual SceneObject* HitTest(int32_t x, int32_t y);
    virtual uint32_t FindEventReceiver(uint32_t id) const;
    virtual SceneObject* FindObjectByName(const char* name) const;
    virtual SceneObject* FindObjectById(uint32_t id) const;

    // View and drawing.
    virtual void SetViewSize(int32_t width, int32_t height);
    virtual void SetViewOrigin(int32_t x, int32_t y);
    virtual void RedrawAll();
    virtual double GetMaxZ(uint32_t layer) const;
    virtual int GetDrawIndex(uint32_t id) const;
    virtual int IsDrawOrderSorted() const;
    virtual void SetMinHitZ(double z);
    virtual void SetFullRedrawMode(int on);

    // Scheduler records: zeroed, with the next id; null once the pools are gone.
    // An action gets its object here and nowhere else: it keeps the object's
    // id with it, so that a start after the object's destruction is
    // recognised (an object set later, without its id, never runs).
    virtual TimedAction* NewAction(SceneObject* object = nullptr);
    virtual ActionGroup* NewGroup();

    virtual void ObjectChanged(SceneObject* object);
    virtual int SendToObject(const EngineMessage& message);
    // 1 when a copy was posted; 0 once the pools are gone. With a release the
    // message carries a payload its target owns once delivered: the release
    // frees it instead when the target is gone by then, or when the copy is
    // dropped undelivered (overflow, unload, release of the module).
    virtual int PostToObject(const EngineMessage& message, PayloadRelease release = nullptr);
    virtual int NotifyObject(const EngineMessage& message);

    void AddDirtyRect(const Rect& r);
    void BuildDrawList();
    void RunActions();
    Rect GetViewRect() const { return view_; }
    const DirtyRects& GetDirtyRects() const { return dirty_; }
    size_t GetObjectCount() const { return entries_.size(); }
    size_t GetActionCount() const;
    // Cells in use in the message pool (posted copies not yet delivered).
    uint64_t GetMessagePoolInUse() const { return messagePool_ != nullptr ? messagePool_->GetInUseBytes() : 0; }
    // Posted copies with a payload for their target, not yet delivered.
    size_t GetPendingPayloadCount() const { return payloadReleases_.size(); }
    // The text renderer every canvas of the module shares; made and started
    // on first use (starting the font library takes a few milliseconds).
    TextRenderer* GetTextRenderer();

private:
    struct RegistryEntry;
    struct DrawKey {
        uint32_t layer;
        double z;
        uint32_t id;
        RegistryEntry* entry;
        bool operator<(const DrawKey& o) const {
            if (layer != o.layer) return layer < o.layer;
            if (z != o.z) return z < o.z;
            return id < o.id;
        }
    };
    struct RegistryEntry {
        // SceneObject is incomplete here: entries are made and destroyed only
        // in ObjectModule.cpp, which sees the destructor.
        std::unique_ptr<SceneObject> object;
        DrawState saved;  // as of the last redraw
        bool inOrder = false;
        DrawKey key{};
    };

    Rect ViewBounds(const DrawState& state) const;
    bool IsDrawable(const DrawState& state, const Rect& bounds) const;
    void InsertInOrder(RegistryEntry& entry);
    void RemoveFromOrder(RegistryEntry& entry);
    void RebuildDrawOrder();
    void DestroyObject(uintptr_t object, uint32_t id);
    void SendDrawList(std::unique_ptr<DrawList> list);

    // Scheduler.
    void StartAction(TimedAction* action);
    void BeginGroup(ActionGroup* group);
    void NextGroup(ActionGroup* group);
    void EndGroup();
    void CancelAction(uint64_t id);
    void CancelGroup(ActionGroup* group);
    void CancelObjectActions(uint32_t objectId);
    void FinishAction(TimedAction* action, bool done);
    void GroupStepEnded(ActionGroup* group);
    void FinishGroup(ActionGroup* group);
    void ReleaseStep(ActionGroup* step);
    void FreeAction(TimedAction* action);
    void FreeGroup(ActionGroup* group);
    void UnlinkNested(ActionGroup* group, ActionGroup* replacement);
    bool IsLiveGroup(const ActionGroup* group) const { return liveGroups_.count(group) != 0; }
    void EmptyActions();
    // The release a posted copy carries, now taken from it; null for none.
    PayloadRelease TakePayloadRelease(const EngineMessage* copy);
    void ReleasePendingPayloads();

    std::map<uint32_t, std::unique_ptr<RegistryEntry>> entries_;  // id order = registration order
    uint32_t idCounter_ = 0;
    std::set<DrawKey> drawOrder_;
    mutable std::recursive_mutex lock_;  // draw order, dirty rectangles, saved states
    std::unique_ptr<MemoryPool> messagePool_;
    std::unique_ptr<MemoryPool> nodePool_;
    std::unique_ptr<MemoryPool> groupPool_;
    std::unique_ptr<MemoryPool> actionPool_;
    int32_t viewCentreX_ = 0;
    int32_t viewCentreY_ = 0;
    Rect view_;
    DirtyRects dirty_;
    int fullRedraw_ = 0;
    uint64_t recordIdCounter_ = 0;
    ActionGroup* openGroup_ = nullptr;
    TimedAction* firstAction_ = nullptr;
    TimedAction* lastAction_ = nullptr;
    std::unordered_set<const ActionGroup*> liveGroups_;
    double minHitZ_ = -9999999.99999;
    std::unique_ptr<TextRenderer> textRenderer_;
    // Kept beside the pool cells, which hold the four words alone; empty
    // unless a payload is on its way, so other deliveries never look here.
    std::unordered_map<const EngineMessage*, PayloadRelease> payloadReleases_;
};

#pragma once
// The base of everything the engine shows or routes events to: the draw
// state (centre, z, angle, opacity, size, flags, layer, visibility, clip),
// the id given by the ObjectModule, links to an owner, a scene and attached
// children, event bindings and a name. It does not draw itself: the object
// module reads the draw state and hands objects that have an image to the
// paint module.
//
// Setters do not redraw; the caller follows every visible change with Redraw
// (EnableDrawing and the show, hide and drag events are the exceptions).
// Scene objects are used on the host window's thread only and take no lock.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/DrawState.h"
#include "engine/EngineMessage.h"
#include "engine/Rect.h"

class GameCore;
class ImageFrameSource;
class ObjectModule;

// Child link flags: which changes of the owner a child follows.
inline constexpr uint32_t LINK_OWNED = 0x1;   // the owner's destruction destroys the child
inline constexpr uint32_t LINK_ROTATE = 0x2;  // turns with the owner about its centre
inline constexpr uint32_t LINK_ALPHA = 0x8;
inline constexpr uint32_t LINK_INPUT = 0x10;
inline constexpr uint32_t LINK_REDRAW = 0x20;
inline constexpr uint32_t LINK_SCALE = 0x40;  // Scale passed on; SetSize scales in proportion
inline constexpr uint32_t LINK_EXTENT = 0x80;
inline constexpr uint32_t LINK_HIDE_RESTORE = 0x1000;  // hidden with the owner, shown again with it
inline constexpr uint32_t LINK_WAS_SHOWN = 0x2000;     // set by the owner when LINK_HIDE_RESTORE hid the child
inline constexpr uint32_t LINK_CLIP = 0x4000;
inline constexpr uint32_t LINK_Z = 0x8000;          // MoveZ passed on as the same difference
inline constexpr uint32_t LINK_MOVE = 0x10000;      // MoveBy passed on as the same difference
inline constexpr uint32_t LINK_EVENTS = 0x20000;    // BroadcastEvent reaches the child
inline constexpr uint32_t LINK_BINDINGS = 0x40000;  // input bindings of the owner are added to the child
inline constexpr uint32_t LINK_SHOW = 0x80000;
inline constexpr uint32_t LINK_HIDE = 0x100000;
// The links the frame and the widgets mostly attach with.
inline constexpr uint32_t LINK_WIDGET_BODY = 0x1BC0EB;

// The highest z an object keeps; MoveZ caps above it.
inline constexpr double kMaxZ = 999989.0;

class SceneObject {
public:
    SceneObject();
    // Frees bindings and name, detaches from the owner and from every child;
    // registered, it destroys its LINK_OWNED children through the module.
    virtual ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    virtual void Attach(GameCore* core, uint32_t id);
    // Registers the object with this object's module, this object registering
    // it (ObjectModule::Register), and returns it, owned by the module. Null
    // when refused; an object no module took (this one is not registered) is
    // deleted before the call returns.
    virtual SceneObject* AddObject(std::unique_ptr<SceneObject> object);
    // The same, returning the object as its own type.
    template <typename Object>
    Object* AddObject(std::unique_ptr<Object> object) {
        Object* const added = object.get();
        if (AddObject(std::unique_ptr<SceneObject>(std::move(object))) == nullptr) return nullptr;
        return added;
    }
    virtual int OnCreate();
    virtual int GetTypeId() const;
    virtual void MoveTo(double x, double y);
    virtual void MoveBy(double dx, double dy);
    virtual void SetExtent(double width, double height);
    virtual void SetZ(double z);
    virtual void MoveZ(double dz);
    virtual int BringToFront();
    virtual void Show();
    virtual void Hide();
    virtual void SetAlpha(double alpha);
    virtual void SetAngle(double degrees);
    virtual void Rotate(double degrees);
    virtual void RotateAbout(double px, double py, double degrees);
    virtual void Scale(double sx, double sy);
    virtual void SetSize(double width, double height);
    virtual void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    virtual void EnableDrawing(int enable);
    virtual void SetDrawState(const DrawState& state);
    virtual void SetScene(SceneObject* scene);
    // The new number of children, or 0 (refused, or only the flags replaced).
    virtual int AttachChild(SceneObject* child, uint32_t linkFlags);
    virtual uint32_t GetChildLinkFlags(uint32_t id) const;
    virtual void SetChildLinkFlags(uint32_t id, uint32_t flags);
    virtual void DetachChild(uint32_t id);
    virtual bool HasChild(uint32_t id) const;
    virtual bool HasDescendant(uint32_t id) const;
    virtual void DetachAllChildren();
    virtual void ClearOwner();
    virtual void SetOwner(SceneObject* owner);
    virtual void BroadcastEvent(const EngineMessage& message);
    virtual void SetName(const char* name);
    virtual void EnableInput(int enable);
    virtual void SetDraggable(int draggable);
    virtual void SetEventReceiver(int receiver);
    virtual void SetFlags(uint32_t flags);
    virtual void AddFlags(uint32_t bits);
    virtual void RemoveFlags(uint32_t bits);
    virtual void SetLayer(uint32_t layer);
    virtual void SetAlwaysOnTop();
    virtual void Redraw();
    virtual int OnEvent(const EngineMessage& message);
    virtual int OnNotify(const EngineMessage& message);
    virtual SceneObject* GetScene() const;
    virtual void GetDrawState(DrawState& out) const;
    virtual uint32_t GetId() const;
    virtual SceneObject* GetOwner() const;
    virtual int ReservedQuery(int32_t) const;
    virtual bool HitTest(int32_t x, int32_t y) const;
    virtual bool IsShown() const;
    virtual bool IsDrawingEnabled() const;
    virtual bool IsInputEnabled() const;
    virtual bool IsHitTransparent() const;
    virtual bool HasFocus() const;
    virtual bool IsEventReceiver() const;
    virtual double GetX() const;
    virtual double GetY() const;
    virtual double GetZ() const;
    virtual double GetSortZ() const;
    virtual double GetWidth() const;
    virtual double GetHeight() const;
    virtual double GetAlpha() const;
    virtual double GetAngle() const;
    virtual void GetClipRect(Rect& out) const;
    virtual uint32_t GetFlags() const;
    virtual uint32_t GetLayer() const;
    virtual double GetLeft() const;
    virtual double GetRight() const;
    virtual double GetTop() const;
    virtual double GetBottom() const;
    // The object's image, or null: a plain scene object is never drawn.
    virtual ImageFrameSource* GetImageHandle() const;
    virtual void OnObjectAdded(SceneObject* object);

    // Delivered now by the object module; the target's OnEvent result, 0 when
    // nothing was delivered.
    int SendEvent(const EngineMessage& message);
    // A copy is delivered on a later tick. 0 when unregistered; 1 without a
    // target (nothing posted); 0 with a target but no code; else 1.
    int PostEvent(const EngineMessage& message);
    void AddEventBinding(uint32_t eventCode, const EngineMessage& message);
    void BindEvent(uint32_t eventCode, uint32_t target, uint32_t code, uintptr_t param1 = 0, uintptr_t param2 = 0);
    void BindEventToSelf(uint32_t eventCode);
    void RemoveEventBinding(uint32_t eventCode);
    const EngineMessage* FindEventBinding(uint32_t eventCode) const;
    // The next binding of the code at or after position; position moves past it.
    const EngineMessage* NextEventBinding(uint32_t eventCode, size_t& position) const;
    const char* GetName() const;
    bool IsRegistered() const { return objectModule_ != nullptr && id_ != 0; }
    GameCore* GetCore() const { return core_; }
    ObjectModule* GetObjectModule() const { return objectModule_; }
    size_t GetChildCount() const { return children_.size(); }
    size_t GetBindingCount() const { return bindings_.size(); }

protected:
    DrawState& State() { return state_; }

private:
    struct ChildLink {
        SceneObject* child;  // not owned: LINK_OWNED children are destroyed through the module
        uint32_t flags;
    };
    struct Binding {
        uint32_t eventCode;
        EngineMessage message;
    };

    ChildLink* FindChild(uint32_t id);
    const ChildLink* FindChild(uint32_t id) const;
    // Takes this very object out of the children (SetOwner uses it: unregistered
    // objects all have id 0, so the id alone cannot tell them apart).
    void RemoveChildObject(const SceneObject* child);

    GameCore* core_ = nullptr;
    ObjectModule* objectModule_ = nullptr;
    DrawState state_;
    uint32_t id_ = 0;
    SceneObject* owner_ = nullptr;
    SceneObject* scene_ = nullptr;
    std::vector<ChildLink> children_;
    std::vector<Binding> bindings_;
    std::string name_;  // empty means none: an empty name is never set
    Rect savedCursorClip_;
    bool hadCursorClip_ = false;
};

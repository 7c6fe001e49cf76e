#pragma once
// A widget that can hand its appearance and geometry to a body: a sprite or
// canvas attached as a child, so that for hit tests, position, size and
// visibility the widget is its image while the control keeps the behaviour.
// Which queries the body answers depends on the link flags the control holds
// for it; setters are not redirected: the body follows them by its links.
#include <cstdint>

#include "engine/EngineObject.h"

class ControlObject : public EngineObject {
public:
    ControlObject() = default;
    ~ControlObject() override = default;

    int GetTypeId() const override { return 4; }

    // Replaces the body: attached with linkFlags | LINK_BINDINGS; the control
    // itself becomes hit-transparent so that the body is hit instead.
    virtual void SetBody(SceneObject* body, uint32_t linkFlags);
    // Input on or off (the body's when attached), then EVT_ENABLED or
    // EVT_DISABLED to the control's own OnEvent, whose result it returns.
    virtual int SetEnabled(int on);
    // The body, or the control itself without one.
    virtual SceneObject* GetBody();
    virtual void OnCustomData(int) {}
    virtual void OnCustomUpdate() {}

    int AttachChild(SceneObject* child, uint32_t linkFlags) override;
    uint32_t GetChildLinkFlags(uint32_t id) const override;
    void SetChildLinkFlags(uint32_t id, uint32_t flags) override;
    void DetachChild(uint32_t id) override;
    void DetachAllChildren() override;
    void EnableInput(int enable) override;
    void SetDraggable(int draggable) override;
    void SetFlags(uint32_t flags) override;
    void AddFlags(uint32_t bits) override;
    void RemoveFlags(uint32_t bits) override;
    void SetLayer(uint32_t layer) override;
    void SetAlwaysOnTop() override;
    bool IsInputEnabled() const override;
    bool HasFocus() const override;
    uint32_t GetFlags() const override;
    uint32_t GetLayer() const override;
    bool HitTest(int32_t x, int32_t y) const override;
    bool IsShown() const override;
    double GetX() const override;
    double GetY() const override;
    double GetZ() const override;
    double GetSortZ() const override;
    double GetWidth() const override;
    double GetHeight() const override;
    double GetAlpha() const override;
    double GetAngle() const override;
    void GetClipRect(Rect& out) const override;
    double GetLeft() const override;
    double GetTop() const override;
    double GetRight() const override;
    double GetBottom() const override;

private:
    // The body when it is attached with all of the flags, else null.
    SceneObject* BodyWith(uint32_t flags) const;

    SceneObject* body_ = nullptr;  // a child, not owned
};

#pragma once
// The thin vertical bar between the table and the side panel, "SplitterBar":
// its arrow collapses the side panel (width 0) or brings it back at the root
// scene's default width. The body draws "左右分隔条_bg" stretched; the arrow
// shows "箭头右" while the panel is shown and "箭头左" while it is collapsed,
// frame 1 under the mouse. The game derives its own bar.
//
// Thread rule: main thread, inside the engine lock.
#include "engine/ControlObject.h"

class CanvasObject;
class CGameFrame;

class CSplitterBar : public ControlObject {
public:
    // Events the arrow sends the bar.
    static constexpr uint32_t kArrowEnter = 80000002;
    static constexpr uint32_t kArrowLeave = 80000003;
    static constexpr uint32_t kArrowPress = 80000004;
    // The arrow's size when "箭头右" is missing.
    static constexpr int kDefaultArrowWidth = 6;
    static constexpr int kDefaultArrowHeight = 85;

    // The root scene whose side panel the bar folds (not owned).
    explicit CSplitterBar(CGameFrame* frame) : frame_(frame) {}
    ~CSplitterBar() override = default;

    int OnCreate() override;
    int OnEvent(const EngineMessage& message) override;
    // Places the body and the arrow on the bar's own rectangle, then draws.
    virtual void Layout();
    virtual void Draw();
    // Stores the flag only: the arrow and the panel follow at the next draw
    // or click.
    virtual void SetCollapsed(int collapsed) { collapsed_ = collapsed != 0; }
    virtual int IsCollapsed() const { return collapsed_ ? 1 : 0; }
    virtual int IsExpanded() const { return collapsed_ ? 0 : 1; }

    CanvasObject* GetArrow() const { return arrow_; }
    // The arrow's frame now (0 or 1).
    int GetArrowFrame() const { return arrowFrame_; }

private:
    void DrawArrow(int frame);

    CGameFrame* frame_;
    bool collapsed_ = false;
    CanvasObject* body_ = nullptr;  // registered children: the object module owns them
    CanvasObject* arrow_ = nullptr;
    int arrowFrame_ = 0;
};

#pragma once
// A fraction from 0.0 to 1.0 shown as the left part of a fill image over a
// background sprite (the body), with an optional animated head riding on the
// fill's right end, an optional centred label, a timed animation towards a
// target value and an optional slider mode: a press on the bar or a drag of
// the head chooses a value, reported to one target.
//
// Construct, add to a scene, then Create.
#include <cstdint>

#include "engine/ControlObject.h"
#include "engine/ImageRef.h"

class CanvasObject;
class SpriteObject;

inline constexpr uint32_t EVT_VALUE_CHOSEN = 19840374;  // param1: the position (double), valid during the call

class ProgressBar : public ControlObject {
public:
    ProgressBar() = default;
    ~ProgressBar() override = default;

    void Show() override;
    void Hide() override;
    int OnEvent(const EngineMessage& message) override;

    virtual void Create(ImageRef background, ImageRef fill, double position);
    virtual void SetHead(ImageRef head, uint32_t target);
    // Ignored while the head is dragged; above 1.0 becomes 1.0.
    virtual void SetPosition(double position);
    // A step of 0 is 0.01; a null message means none. Replaces any running animation.
    virtual void AnimateTo(double target, double step, uint32_t intervalMs, const EngineMessage* completion);
    virtual void Update();
    virtual CanvasObject* GetLabel();
    // size 0 keeps the label's font size; another size applies to this text only.
    virtual void SetLabel(const char* text, uint32_t colour, int size);
    virtual void SetDraggable(int on);
    virtual double GetPosition() const { return position_; }
    virtual void CreateLabel();

    bool IsDragging() const { return dragging_ != 0; }
    CanvasObject* GetFillCanvas() const { return fillCanvas_; }
    SpriteObject* GetHeadSprite() const { return head_; }
    SpriteObject* GetBackground() const { return background_; }

private:
    void StartTick();
    void OnTick(uintptr_t serial);
    // The position of a view x on the fill, clamped to its ends; the x used.
    double PositionAt(double x, double& clampedX) const;
    void SendChosen();

    ImageRef fill_;
    CanvasObject* label_ = nullptr;  // registered children, not owned here
    CanvasObject* fillCanvas_ = nullptr;
    SpriteObject* head_ = nullptr;
    SpriteObject* background_ = nullptr;
    EngineMessage completion_;
    uint64_t serial_ = 0;
    uint32_t target_ = 0;
    int dragging_ = 0;
    double position_ = 0.0;
    double animationTarget_ = 0.0;
    double step_ = 0.01;
    uint32_t intervalMs_ = 100;
};

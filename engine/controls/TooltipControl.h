#pragma once
// A small white text box shown above an object while the pointer is over
// it: bound to the target's enter and leave events, it fits itself to its
// text, places itself beside the target inside the screen and fades in.
//
// Construct, add to a scene (which creates its canvas), then AttachTo.
#include <cstdint>

#include "engine/ControlObject.h"

class CanvasObject;

class TooltipControl : public ControlObject {
public:
    TooltipControl() = default;
    ~TooltipControl() override = default;

    int OnCreate() override;
    // EVT_SHOW places and fades in, EVT_HIDE dismisses; both answer 1.
    int OnEvent(const EngineMessage& message) override;

    virtual void SetText(const char* text, int maxWidth);
    virtual void AttachTo(SceneObject* target, const char* text, int maxWidth);
    virtual void FadeIn(double step, int hideAfter);
    virtual void Dismiss();
    virtual void DrawBackground();
    virtual void PlaceAt(const SceneObject* target);
    // The text margin (3), or 0 without a canvas.
    virtual int FitToText(const char* text, int maxWidth);
    virtual CanvasObject* GetCanvas();
};

// The canvas width a text of `bytes` bytes at font size `size` asks for: half
// the size per byte, at most maxWidth, plus the two 3-pixel margins.
int TooltipWidthFor(int bytes, int size, int maxWidth);

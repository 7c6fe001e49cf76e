#pragma once
// A clickable label: its body is a canvas with a one-pixel border and the
// caption fitted into it, redrawn in four looks (0 normal, 1 hover,
// 2 pressed, 3 disabled). A click sends the click message at once. It has no
// sounds and no Enter key.
//
// Construct, add to a scene, then Create.
#include <cstdint>
#include <string>

#include "engine/ControlObject.h"

class CanvasObject;

class TextButton : public ControlObject {
public:
    TextButton() = default;
    ~TextButton() override = default;

    int OnEvent(const EngineMessage& message) override;

    virtual CanvasObject* Create(const char* text, int width, int height, int fontSize, uint32_t background,
                                 uint32_t border, const EngineMessage* click);
    virtual CanvasObject* GetCanvas() const { return canvas_; }
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual void OnPress();
    virtual void OnClick();
    virtual void Draw(int look);
    virtual void SetClickMessage(const EngineMessage& message) { click_ = message; }
    const EngineMessage& GetClickMessage() const { return click_; }
    virtual bool HitTestBody(int32_t x, int32_t y) const;
    virtual void SetTextColor(uint32_t colour);
    virtual std::string GetText() const { return text_; }
    virtual void SetText(const char* text);
    virtual int HasHandCursor() const { return handCursor_; }
    virtual void SetHandCursor(int on) { handCursor_ = on; }
    virtual void ShowHandCursor();
    virtual void ResetCursor();

protected:
    // The caption fitted into the canvas.
    void DrawCaption();
    int FontSize() const { return fontSize_; }
    uint32_t BorderColor() const { return border_; }

private:
    CanvasObject* canvas_ = nullptr;  // the body, a registered child
    EngineMessage click_;
    uint32_t background_ = 0;  // kept for derived looks
    uint32_t border_ = 0;
    std::string text_;
    int fontSize_ = 0;  // 0: fitted to the canvas
    int handCursor_ = 0;
};

#pragma once
// The engine's image button: a control whose body is a sprite showing one of
// four frames of a skin image (0 normal, 1 hover, 2 pressed, 3 disabled),
// with a sound per state, an optional caption over the image and a click
// message chosen by its creator. The button never calls its owner: it sends
// the click message at once, inside the input event that fired it.
//
// Construct, add to a scene (SceneObject::AddObject), then Create.
#include <array>
#include <cstdint>
#include <string>

#include "engine/ControlObject.h"

class CanvasObject;
class SpriteObject;

// Button flags.
inline constexpr uint32_t BTN_LATCHED = 0x1;        // held down: frame 2 through enter and leave
inline constexpr uint32_t BTN_FIRE_ON_PRESS = 0x2;  // the message leaves at the press, not the click
inline constexpr uint32_t BTN_ENTER_KEY = 0x4;      // the Enter key also fires the button

// State sound indices; index 3 may be stored but no state plays it.
inline constexpr int BTN_SOUND_LEAVE = 0;
inline constexpr int BTN_SOUND_ENTER = 1;
inline constexpr int BTN_SOUND_PRESS = 2;

// The link flags of a widget's body.
inline constexpr uint32_t kWidgetBodyLinks = LINK_WIDGET_BODY;

class ButtonControl : public ControlObject {
public:
    ButtonControl() = default;
    ~ButtonControl() override = default;

    int GetTypeId() const override { return 8; }
    int OnEvent(const EngineMessage& message) override;

    virtual void Create(const ImageRef* image, const EngineMessage* click, uint32_t buttonFlags, uint32_t spriteFlags);
    virtual void SetClickMessage(const EngineMessage& message) { click_ = message; }
    virtual void SetImage(const ImageRef* image, int resize);
    // The caption layer, created the sprite's size on first use.
    virtual CanvasObject* GetTextCanvas();
    virtual void SetStateSound(int index, const char* name);
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual void OnPress();
    virtual void OnClick();
    virtual void ShowPressed() { SetFrame(2); }
    virtual void ShowNormal() { SetFrame(0); }
    virtual bool HitTestBody(int32_t x, int32_t y) const;
    virtual void SetFrame(int32_t frame);
    virtual int32_t GetFrame() const;
    // Sends the click message whatever the state.
    virtual void SendClick() { SendEvent(click_); }
    // Draws a caption over what the canvas already holds.
    virtual void SetText(const char* text, uint32_t colour, int size);
    virtual void SetFireOnPress() { flags_ |= BTN_FIRE_ON_PRESS; }
    virtual void ClearFireOnPress() { flags_ &= ~BTN_FIRE_ON_PRESS; }
    virtual void SetLatched(int on);
    virtual int IsLatched() const { return (flags_ & BTN_LATCHED) != 0 ? 1 : 0; }
    virtual int HasHandCursor() const { return handCursor_; }
    virtual void SetHandCursor(int on) { handCursor_ = on; }
    virtual void ShowHandCursor();
    virtual void ResetCursor();

    SpriteObject* GetSprite() const { return sprite_; }
    const EngineMessage& GetClickMessage() const { return click_; }
    uint32_t GetButtonFlags() const { return flags_; }
    const std::string& GetStateSound(int index) const { return sounds_[static_cast<size_t>(index & 3)]; }

private:
    void PlayStateSound(int index);
    // True when the input state's pointer lies on the sprite's hit area.
    bool PointerOnBody(const EngineMessage& message) const;

    CanvasObject* textCanvas_ = nullptr;  // attached to the sprite, dies with it
    SpriteObject* sprite_ = nullptr;      // the body, a registered child
    EngineMessage click_;
    std::array<std::string, 4> sounds_;
    uint32_t flags_ = 0;
    int handCursor_ = 0;
};

// The pointer forms shared by the widgets that switch it: "object_cursor"
// draws the pointer itself when it exists and is told the form by event;
// otherwise the system hand or arrow is set.
void ShowWidgetCursor(EngineObject& widget, bool hand);

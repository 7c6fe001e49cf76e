/*
 * Drives a sprite's frames from pointer and key events and turns a press, a click or the Enter key
 * into one configurable message. Create binds the sprite's pointer events to the button's own id,
 * so they arrive in OnEvent, which picks the handler that sets the frame, plays a sound or sends
 * the message. The latch flag and the enabled state decide which events take effect. Until Create
 * has made the sprite, the frame, image and caption methods do nothing.
 */
#include "engine/controls/ButtonControl.h"

#include "engine/CanvasObject.h"
#include "engine/InputModule.h"
#include "engine/SpriteObject.h"
#include "platform/Cursor.h"

void ShowWidgetCursor(EngineObject& widget, bool hand) {
    // Searched for at each call, so an object_cursor added or removed later counts from the next
    // change of pointer.
    if (SceneObject* cursor = widget.FindObjectByName("object_cursor"); cursor != nullptr) {
        widget.SendEvent(EngineMessage(cursor->GetId(), hand ? EVT_CURSOR_HAND : EVT_CURSOR_ARROW));
        return;
    }
    InputModule* input = widget.GetInputModule();
    platform::Cursor* system = input != nullptr ? input->GetSystemCursor() : nullptr;
    if (system == nullptr) return;  // no window: there is no pointer to change
    widget.SetCursor(system->SystemShape(hand ? platform::SystemCursor::Hand : platform::SystemCursor::Arrow));
}

void ButtonControl::Create(const ImageRef* image, const EngineMessage* click, uint32_t buttonFlags,
                           uint32_t spriteFlags) {
    sprite_ = CreateSprite(image);
    if (sprite_ != nullptr) {
        sprite_->SetFrame(0);
        sprite_->SetAlwaysOnTop();
        sprite_->AddFlags(spriteFlags);
        SetBody(sprite_, kWidgetBodyLinks);
        const uint32_t id = GetId();
        // The code is bound to itself, so OnEvent receives the sprite's events under their
        // original codes.
        for (const uint32_t code : {EVT_MOUSE_ENTER, EVT_MOUSE_LEAVE, EVT_LBUTTON_DOWN, EVT_CLICK})
            sprite_->BindEvent(code, id, code);
    }
    if ((buttonFlags & BTN_ENTER_KEY) != 0) {
        SetEventReceiver(1);
        BindEvent(EVT_KEY_DOWN, GetId(), EVT_KEY_DOWN);
    }
    // Flags are added, not replaced, so SetFireOnPress called before Create still holds. Likewise
    // a null click keeps a message set earlier through SetClickMessage.
    flags_ |= buttonFlags;
    if (click != nullptr) click_ = *click;
}

void ButtonControl::SetImage(const ImageRef* image, int resize) {
    if (sprite_ != nullptr) sprite_->AttachImage(image, resize);
}

CanvasObject* ButtonControl::GetTextCanvas() {
    if (textCanvas_ != nullptr || sprite_ == nullptr) return textCanvas_;
    // The size is taken from the sprite once; a later SetImage does not change the canvas.
    textCanvas_ = CreateCanvas(static_cast<int>(sprite_->GetWidth()), static_cast<int>(sprite_->GetHeight()), 0xff00ff);
    if (textCanvas_ == nullptr) return nullptr;
    textCanvas_->SetAlwaysOnTop();
    textCanvas_->MoveTo(sprite_->GetX(), sprite_->GetY());
    // The small offset keeps the caption at its own depth next to the image: a sprite at z 5 gets
    // its caption at 5.01.
    textCanvas_->SetZ(sprite_->GetZ() + 0.01);
    sprite_->AttachChild(textCanvas_, kWidgetBodyLinks);
    // The links show the caption with the sprite from now on; a caption made
    // for a button already on screen is shown at once, or it would stay
    // hidden until the button is next shown.
    if (sprite_->IsShown()) textCanvas_->Show();
    return textCanvas_;
}

void ButtonControl::SetText(const char* text, uint32_t colour, int size) {
    // Fetched before the text is tested, so even a null text creates the caption layer.
    CanvasObject* canvas = GetTextCanvas();
    if (canvas == nullptr || text == nullptr) return;
    canvas->SetTextColor(colour, 1.0);
    canvas->SetFont(size, 400, "宋体");
    // The text is centred on the middle of the canvas: 120 by 40 gives the point (60, 20).
    canvas->DrawTextCentered(static_cast<int>(canvas->GetWidth() * 0.5), static_cast<int>(canvas->GetHeight() * 0.5),
                             text);
    canvas->Redraw();
}

void ButtonControl::SetStateSound(int index, const char* name) {
    if (index < 0 || index > 3) return;
    // An empty name marks a silent state, so passing null removes the sound.
    sounds_[static_cast<size_t>(index)] = name != nullptr ? name : "";
}

void ButtonControl::PlayStateSound(int index) {
    // The index is not checked here; callers pass the BTN_SOUND constants, 0 to 2.
    const std::string& name = sounds_[static_cast<size_t>(index)];
    if (!name.empty()) PlaySound(name.c_str(), 1, nullptr);
}

void ButtonControl::SetFrame(int32_t frame) {
    if (sprite_ == nullptr) return;
    sprite_->SetFrame(frame);
    sprite_->Redraw();
}

int32_t ButtonControl::GetFrame() const { return sprite_ != nullptr ? sprite_->GetFrame() : 0; }

bool ButtonControl::HitTestBody(int32_t x, int32_t y) const { return sprite_ != nullptr && sprite_->HitTest(x, y); }

bool ButtonControl::PointerOnBody(const EngineMessage& message) const {
    // param2 carries the address of an InputState; without one the position is unknown and counts
    // as off the button.
    if (message.param2 == 0) return false;
    const auto* input = reinterpret_cast<const InputState*>(message.param2);
    return HitTestBody(input->x, input->y);
}

void ButtonControl::OnMouseEnter() {
    // A latched button keeps frame 2, and a disabled one keeps frame 3, while the pointer passes
    // over.
    if (!IsInputEnabled() || IsLatched() != 0) return;
    SetFrame(1);
    PlayStateSound(BTN_SOUND_ENTER);
    if (handCursor_ != 0) ShowHandCursor();
}

void ButtonControl::OnMouseLeave() {
    if (!IsInputEnabled() || IsLatched() != 0) return;
    SetFrame(0);
    PlayStateSound(BTN_SOUND_LEAVE);
    if (handCursor_ != 0) ResetCursor();
}

void ButtonControl::OnPress() {
    if (!IsInputEnabled()) return;
    SetFrame(2);
    PlayStateSound(BTN_SOUND_PRESS);
    // A click message with code 0 means none was set. This test and the opposite one in OnClick
    // make a mouse press and release send the message once, at one end or the other.
    if ((flags_ & BTN_FIRE_ON_PRESS) != 0 && click_.code != 0) SendEvent(click_);
}

void ButtonControl::OnClick() {
    // The enabled state is not tested here; OnEvent does that before calling, so a direct caller
    // must do it too.
    SetFrame(1);
    if ((flags_ & BTN_FIRE_ON_PRESS) == 0 && click_.code != 0) SendEvent(click_);
}

void ButtonControl::SetLatched(int on) {
    if (on != 0) {
        flags_ |= BTN_LATCHED;
        SetFrame(2);
        return;
    }
    flags_ &= ~BTN_LATCHED;
    // Enter and leave were ignored while latched, so the frame is worked out from where the
    // pointer is now.
    InputState input;
    GetInputState(&input);
    SetFrame(HitTestBody(input.x, input.y) ? 1 : 0);
}

void ButtonControl::ShowHandCursor() { ShowWidgetCursor(*this, true); }

void ButtonControl::ResetCursor() { ShowWidgetCursor(*this, false); }

int ButtonControl::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case EVT_MOUSE_ENTER: OnMouseEnter(); return 0;
        case EVT_MOUSE_LEAVE: OnMouseLeave(); return 0;
        case EVT_LBUTTON_DOWN: OnPress(); return 0;
        case EVT_CLICK:
            // A release away from the sprite's hit area does not fire the button.
            if (PointerOnBody(message) && IsInputEnabled()) OnClick();
            return 0;
        case EVT_KEY_DOWN:
            if (message.param2 != 0 && reinterpret_cast<const InputState*>(message.param2)->keyDown == 13 &&
                IsInputEnabled())
                OnClick();
            return 0;
        case EVT_ENABLED: {
            if (sprite_ != nullptr) {
                const auto* input = reinterpret_cast<const InputState*>(message.param2);
                InputState now;
                // The event may come without an input state; the current one is then fetched, so a
                // button enabled under a resting pointer shows frame 1 at once.
                if (input == nullptr) input = GetInputState(&now);
                sprite_->SetFrame(input->hovered == sprite_->GetId() ? 1 : 0);
                sprite_->EnableInput(1);
                sprite_->Redraw();
            }
            return 0;
        }
        case EVT_DISABLED:
            if (sprite_ != nullptr) {
                // Input is switched off on the sprite itself as well, and EVT_ENABLED switches it
                // back on.
                sprite_->EnableInput(0);
                sprite_->SetFrame(3);
                sprite_->Redraw();
            }
            return 0;
        default: return SceneObject::OnEvent(message);
    }
}

/*
 * Holds a toggle state and mirrors it in the frame of one sprite. A press reaches Toggle through
 * OnEvent, while a caller may set the state with SetChecked; both can post through PostIfSet.
 * Create shows the starting state and posts nothing.
 */
#include "engine/controls/CheckBoxControl.h"

#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"

int CheckBoxControl::Create(const ImageRef* image, int state) {
    sprite_ = CreateSprite(image);
    if (sprite_ != nullptr) {
        sprite_->SetAlwaysOnTop();
        sprite_->EnableInput(1);
        sprite_->Redraw();
        SetBody(sprite_, kWidgetBodyLinks);
        sprite_->BindEvent(EVT_LBUTTON_DOWN, GetId(), EVT_LBUTTON_DOWN);
    }
    state_ = state;
    if (sprite_ != nullptr) {
        sprite_->SetFrame(state != 0 ? 1 : 0);
        sprite_->Redraw();
    }
    return state_;
}

void CheckBoxControl::PostIfSet(const EngineMessage& message) {
    if (message.target != 0 && message.code != 0) PostEvent(message);
}

void CheckBoxControl::SetChecked(int state) {
    state_ = state;
    if (sprite_ == nullptr) return;
    sprite_->SetFrame(state != 0 ? 1 : 0);
    PostIfSet(state != 0 ? checked_ : unchecked_);
    sprite_->Redraw();
}

void CheckBoxControl::Toggle() {
    // Create and SetChecked store whatever int they are given, so only 0 and 1 can be flipped: a
    // state of 2 would make 1 - state_ the frame number -1.
    if (state_ != 0 && state_ != 1) return;
    const int next = 1 - state_;
    if (sprite_ != nullptr) {
        sprite_->SetFrame(next);
        sprite_->Redraw();
    }
    state_ = next;
    PostIfSet(next == 1 ? checked_ : unchecked_);
}

int CheckBoxControl::OnEvent(const EngineMessage& message) {
    if (message.code == EVT_LBUTTON_DOWN) {
        Toggle();
        return 1;
    }
    return SceneObject::OnEvent(message);
}

#include "engine/controls/MessageBoxObject.h"

#include <algorithm>
#include <cstdio>

#include "engine/CanvasObject.h"
#include "engine/GameCore.h"
#include "engine/controls/TextButton.h"

namespace {

constexpr uint32_t kPartLinks = 0x1bc0ab;
// The countdown follows the OK button (move, z, redraw, turn) until the box takes it.
constexpr uint32_t kFollowLinks = 0x180a2;

}  // namespace

TextButton* MessageBoxObject::MakeButton(const char* caption, uint32_t code, uint32_t background) {
    SceneObject* scene = GetScene() != nullptr ? GetScene() : this;
    TextButton* button = scene->AddObject(std::make_unique<TextButton>());
    if (button == nullptr) return nullptr;
    const EngineMessage click(GetId(), code, 0, 0);
    button->Create(caption, 80, 30, 18, background, 0, &click);
    button->SetZ(GetZ() + 0.001);
    AttachChild(button, kPartLinks);
    return button;
}

CanvasObject* MessageBoxObject::Create(int width, int height, const EngineMessage* ok, const EngineMessage* cancel,
                                       int seconds) {
    const uint32_t buttonColour = static_cast<uint32_t>(GetIntSetting(ZSET_BUTTON_COLOR));
    canvas_ = CreateCanvas(width, height, 0xff00ff);
    if (canvas_ == nullptr) return nullptr;
    SetBody(canvas_, LINK_WIDGET_BODY);

    if (ok != nullptr) {
        ok_ = MakeButton("确定", EVT_MSGBOX_OK, buttonColour);
        okMessage_ = *ok;
    }
    if (cancel != nullptr) {
        cancel_ = MakeButton("取消", EVT_MSGBOX_CANCEL, buttonColour);
        cancelMessage_ = *cancel;
    }
    canvas_->BindEvent(EVT_DRAG, GetId(), EVT_DRAG_MOVE);
    canvas_->EnableInput(1);

    if (seconds > 0) {
        secondsLeft_ = std::min(seconds, 99);
        secondsAtStart_ = secondsLeft_;
        startTime_ = GetTime();
        countdown_ = CreateCanvas(40, 20, 0xff00ff);
        if (countdown_ != nullptr) {
            countdown_->SetZ(GetZ() + 0.002);
            countdown_->Show();
            countdown_->Redraw();
            if (ok_ != nullptr) {
                const int okWidth = static_cast<int>(ok_->GetWidth());
                countdown_->MoveTo(ok_->GetX() + okWidth / 2 + countdown_->GetWidth() / 2 + 5, ok_->GetY());
                ok_->AttachChild(countdown_, kFollowLinks);
            }
            // Taking it as the box's own child ends the link to the button.
            AttachChild(countdown_, kPartLinks);
            DrawCountdown();
            StartTick();
        }
    }
    SetAlwaysOnTop();
    BringToFront();
    Redraw();
    return canvas_;
}

void MessageBoxObject::StartTick() {
    // Every second falls due a whole number of seconds after the start, so a
    // tick that arrives late (an action begins at the tick after it is made)
    // does not push the later seconds back.
    const uint32_t due = startTime_ + 1000u * static_cast<uint32_t>(secondsAtStart_ - secondsLeft_ + 1);
    // The timer fires once more than its span has passed since now; the
    // difference is taken signed so that it holds across the clock's wrap.
    const int32_t left = static_cast<int32_t>(due - GetTime());
    const uint32_t span = left > 0 ? static_cast<uint32_t>(left - 1) : 0;
    const EngineMessage tick(GetId(), EVT_MSGBOX_TICK, 0, 0);
    pendingTick_ = TimerAction(span, &tick);
}

void MessageBoxObject::DrawCountdown() {
    if (countdown_ == nullptr) return;
    countdown_->SetFont(20, 400, "宋体");
    countdown_->SetTextColor(0xffffff, 1.0);
    countdown_->Clear();
    char text[16];
    std::snprintf(text, sizeof text, "%d", secondsLeft_);
    countdown_->DrawText(0, 0, text);
    countdown_->Redraw();
}

void MessageBoxObject::Finish(const EngineMessage& message) {
    if (closing_) return;
    PostEvent(message);
    Close();
}

void MessageBoxObject::Close() {
    // A tick already due, a second button or a second Close must not post
    // again or start a second fade.
    if (closing_) return;
    closing_ = true;
    if (pendingTick_ != 0) {
        CancelAction(pendingTick_);
        pendingTick_ = 0;
    }
    BeginGroup();
    FadeAction(this, -0.1, 0.0, 0, nullptr);
    NextGroup();
    DestroyAction(this, nullptr);
    EndGroup();
}

int MessageBoxObject::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case EVT_DRAG: {
            const auto* input = reinterpret_cast<const InputState*>(message.param2);
            if (input != nullptr) MoveBy(input->dx, input->dy);
            Redraw();
            return 0;
        }
        case EVT_MSGBOX_OK: Finish(okMessage_); return 0;
        case EVT_MSGBOX_CANCEL: Finish(cancelMessage_); return 0;
        case EVT_MSGBOX_TICK:
            if (closing_) return 0;
            pendingTick_ = 0;
            if (secondsLeft_ > 0) {
                --secondsLeft_;
                DrawCountdown();
                StartTick();
                return 0;
            }
            Finish(cancelMessage_);
            return 1;
        default: return ControlObject::OnEvent(message);
    }
}

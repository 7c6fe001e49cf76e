/*
 * Shows a position from 0 to 1 as a fill cropped over a background, with an optional draggable
 * head and a text label. Direct setting, animation ticks, drags and presses on the bar each change
 * the position and then call Update, which clamps it, redraws the fill and moves the head. Input
 * on the parts and the timer's ticks come back to the bar as local event codes handled in OnEvent.
 * Create comes first, since the other parts are attached to its background and fill.
 */
#include "engine/controls/ProgressBar.h"

#include <cmath>

#include "engine/CanvasObject.h"
#include "engine/GameCore.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ScrollBarControl.h"

namespace {

// Local codes to the bar.
constexpr uint32_t kHeadDrag = 80000001;
constexpr uint32_t kAnimationTick = 80000002;
constexpr uint32_t kHeadClick = 80000003;
constexpr uint32_t kBarPress = 80000004;

// The input state travels as a pointer in param2; it is null when param2 is 0, which the callers
// check.
const InputState* InputOf(const EngineMessage& m) { return reinterpret_cast<const InputState*>(m.param2); }

}  // namespace

void ProgressBar::Create(ImageRef background, ImageRef fill, double position) {
    background_ = CreateSprite(&background);
    if (background_ == nullptr) return;
    SetBody(background_, LINK_WIDGET_BODY);
    fill_ = fill;
    fillCanvas_ = CreateCanvas(fill.width, fill.height, 0xff00ff);
    if (fillCanvas_ == nullptr) return;
    fillCanvas_->MoveTo(background_->GetX(), background_->GetY());
    fillCanvas_->SetZ(background_->GetSortZ());
    background_->AttachChild(fillCanvas_, LINK_WIDGET_BODY);
    SetPosition(position);
}

void ProgressBar::SetPosition(double position) {
    // While the user drags the head, positions set from code are ignored.
    if (dragging_ != 0) return;
    if (position > 1.0) position = 1.0;
    position_ = position;
    Update();
    // A position set directly also forgets the message that a running animation would have sent at
    // its end.
    completion_ = EngineMessage();
}

void ProgressBar::Update() {
    // NaN ends at 0 too.
    if (!(position_ >= 0.0)) position_ = 0.0;
    if (position_ > 1.0) position_ = 1.0;
    if (fillCanvas_ == nullptr) return;
    fillCanvas_->Clear();
    // Truncates to whole pixels: a fill 200 wide at 0.333 shows 66. Below one pixel nothing is
    // drawn, but the head is still placed.
    const int w = static_cast<int>(fill_.width * position_);
    if (w > 0) {
        ImageRef left = fill_;
        left.width = w;
        fillCanvas_->DrawImage(&left, 0, 0, -1, -1, 0.0, 1.0);
    }
    fillCanvas_->Redraw();
    if (head_ != nullptr) {
        head_->MoveTo(fillCanvas_->GetLeft() + w, fillCanvas_->GetY());
        head_->Redraw();
    }
}

void ProgressBar::SetHead(ImageRef head, uint32_t target) {
    if (fillCanvas_ == nullptr || background_ == nullptr) return;
    if (head_ == nullptr) {
        head_ = CreateSprite(&head);
        if (head_ == nullptr) return;
    } else {
        head_->AttachImage(&head, 1);
    }
    head_->SetZ(fillCanvas_->GetZ() + 0.01);
    // A hidden bar leaves the head's frame animation to Show, which starts it.
    if (IsShown()) {
        head_->Show();
        FrameAnimAction(head_, 0, -1, 0, 0, nullptr);
    }
    head_->Redraw();
    background_->AttachChild(head_, LINK_WIDGET_BODY);
    target_ = target;
    Update();
}

void ProgressBar::AnimateTo(double target, double step, uint32_t intervalMs, const EngineMessage* completion) {
    completion_ = completion != nullptr ? *completion : EngineMessage();
    // OnTick picks the direction, so only the size of the step counts; a step of 0 would never
    // arrive and becomes 0.01.
    step = std::fabs(step);
    if (step == 0.0) step = 0.01;
    animationTarget_ = target;
    step_ = step;
    intervalMs_ = intervalMs;
    // Ticks of an earlier animation carry an older serial and are ignored.
    serial_ += 100;
    StartTick();
}

void ProgressBar::StartTick() {
    const EngineMessage tick(GetId(), kAnimationTick, static_cast<uint32_t>(serial_), 0);
    TimerAction(intervalMs_, &tick);
}

void ProgressBar::OnTick(uintptr_t serial) {
    // A tick counts only if it carries the current serial. The serial grows by 1 a tick and by 100
    // for a new animation, so a pending tick numbered 102 is dropped once AnimateTo has moved the
    // serial to 202. Ticks hold 32 bits, so a larger serial accepts none.
    if ((serial_ >> 32) != 0 || serial != static_cast<uint32_t>(serial_)) return;
    // Less than one step away, the position lands on the target: from 0.5 to 0.62 by 0.05 it goes
    // to 0.55, 0.60 and then 0.62.
    if (std::fabs(position_ - animationTarget_) < step_) {
        position_ = animationTarget_;
        Update();
        // Copied and cleared before sending, so that a receiver starting a new animation from this
        // message does not lose the completion it has just set.
        const EngineMessage done = completion_;
        completion_ = EngineMessage();
        if (!done.IsEmpty()) SendEvent(done);
        return;
    }
    position_ += position_ >= animationTarget_ ? -step_ : step_;
    Update();
    serial_ += 1;
    StartTick();
}

// Needs the fill canvas, which the callers check. With the fill from 100 to 300, x = 150 gives
// 0.25, and x = 350 is clamped to 300 and gives 1.
double ProgressBar::PositionAt(double x, double& clampedX) const {
    const double left = fillCanvas_->GetLeft();
    const double right = fillCanvas_->GetRight();
    if (x < left) x = left;
    if (x > right) x = right;
    clampedX = x;
    const double width = fillCanvas_->GetWidth();
    // A fill of no width has no position to choose.
    return width > 0.0 ? (x - left) / width : 0.0;
}

void ProgressBar::SendChosen() {
    // The message carries the address of this local, so a receiver must read the value during the
    // call and not keep the pointer.
    double chosen = position_;
    SendEvent(EngineMessage(target_, EVT_VALUE_CHOSEN, reinterpret_cast<uintptr_t>(&chosen), 0));
}

void ProgressBar::SetDraggable(int on) {
    if (head_ == nullptr || fillCanvas_ == nullptr || background_ == nullptr) return;
    const uint32_t self = GetId();
    if (on != 0) {
        head_->BindEvent(EVT_DRAG, self, kHeadDrag);
        head_->BindEvent(EVT_CLICK, self, kHeadClick);
        // The drag also ends when the button comes up away from the head.
        head_->BindEvent(EVT_LBUTTON_UP, self, kHeadClick);
        // Both are bound because a press can land on the fill canvas or on the background beneath
        // it.
        fillCanvas_->BindEvent(EVT_LBUTTON_DOWN, self, kBarPress);
        background_->BindEvent(EVT_LBUTTON_DOWN, self, kBarPress);
    } else {
        head_->RemoveEventBinding(EVT_DRAG);
        head_->RemoveEventBinding(EVT_CLICK);
        head_->RemoveEventBinding(EVT_LBUTTON_UP);
        fillCanvas_->RemoveEventBinding(EVT_LBUTTON_DOWN);
        background_->RemoveEventBinding(EVT_LBUTTON_DOWN);
    }
}

int ProgressBar::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case kHeadDrag: {
            const InputState* input = InputOf(message);
            if (fillCanvas_ == nullptr || head_ == nullptr || input == nullptr) return 1;
            // Stays set until the release or click on the head, and blocks SetPosition meanwhile.
            dragging_ = 1;
            double x = 0.0;
            position_ = PositionAt(head_->GetX() + input->dx, x);
            Update();
            // The offset within the fill and the fill's width let the receiver work out the
            // fraction; the array lives only for the duration of the send.
            double values[3] = {x - fillCanvas_->GetLeft(), 0.0, fillCanvas_->GetWidth()};
            SendEvent(EngineMessage(target_, EVT_SCROLL_CHANGED, reinterpret_cast<uintptr_t>(values), 0));
            return 1;
        }
        case kAnimationTick: OnTick(message.param1); return 1;
        case kHeadClick:
            // A click on the head follows its release: only the first of the two ends the drag.
            if (dragging_ == 0) return 1;
            dragging_ = 0;
            SendChosen();
            return 1;
        case kBarPress: {
            const InputState* input = InputOf(message);
            if (fillCanvas_ == nullptr || input == nullptr) return 1;
            double x = 0.0;
            // A press jumps straight to the point and reports it as chosen, without starting a
            // drag.
            position_ = PositionAt(input->x, x);
            Update();
            SendChosen();
            return 1;
        }
        default: SceneObject::OnEvent(message); return 1;
    }
}

CanvasObject* ProgressBar::GetLabel() {
    if (label_ == nullptr) CreateLabel();
    return label_;
}

void ProgressBar::CreateLabel() {
    if (fillCanvas_ == nullptr || label_ != nullptr) return;
    label_ = CreateCanvas(fillCanvas_->GetImageWidth(), fillCanvas_->GetImageHeight(), 0xff00ff);
    if (label_ == nullptr) return;
    label_->SetSize(fillCanvas_->GetWidth(), fillCanvas_->GetHeight());
    label_->SetZ(fillCanvas_->GetSortZ());
    label_->MoveTo(GetX(), GetY());
    int size = GetIntSetting(ZSET_TEXT_SIZE);
    // The text takes at most two thirds of the label's height: a label 18 high limits a setting of
    // 16 to 12.
    const int fitted = static_cast<int>(label_->GetHeight() * 2.0 / 3.0);
    if (fitted < size) size = fitted;
    label_->SetFont(size, 400, "宋体");
    // Matches the fill's present visibility, as the label may be created long after the bar was
    // shown.
    if (fillCanvas_->IsShown()) label_->Show();
    fillCanvas_->AttachChild(label_, LINK_WIDGET_BODY);
}

void ProgressBar::SetLabel(const char* text, uint32_t colour, int size) {
    CanvasObject* label = GetLabel();
    if (label == nullptr) return;
    FontState kept;
    // A size other than 0 holds for this text only: the earlier size, weight and face are put back
    // after drawing. With 0 the label's current font is used.
    label->GetFontState(kept);
    if (size != 0) label->SetFont(size, 400, "宋体");
    label->SetTextColor(colour, 1.0);
    label->Clear();
    label->DrawTextCentered(static_cast<int>(label->GetWidth() * 0.5), static_cast<int>(label->GetHeight() * 0.5),
                            text != nullptr ? text : "");
    label->Redraw();
    label->SetFont(kept.size, kept.weight, FontFace(kept));
}

void ProgressBar::Show() {
    ControlObject::Show();
    // Restarts the head's frame animation, which Hide cancels.
    if (head_ != nullptr) FrameAnimAction(head_, 0, -1, 0, 0, nullptr);
}

void ProgressBar::Hide() {
    ControlObject::Hide();
    if (head_ != nullptr) CancelObjectActions(head_->GetId());
}

/*
 * Runs a bar whose arrow collapses and restores the frame's side panel. OnCreate makes one canvas
 * for the bar and one for the arrow, Layout moves both to the bar's current draw state, and the
 * arrow's bound mouse events come back through OnEvent. The collapsed_ flag decides both the panel
 * width and which way the arrow points.
 */
#include "frame/ui/SplitterBar.h"

#include "engine/CanvasObject.h"
#include "frame/ui/GameFrame.h"

namespace {

constexpr double kArrowAboveBar = 0.001;
// Only a starting height: Layout resizes the body to the bar's real size.
constexpr int kBodyHeightAtCreation = 10;

}  // namespace

int CSplitterBar::OnCreate() {
    const int created = ControlObject::OnCreate();
    SetName("SplitterBar");
    ImageRef image;
    GetImage(&image, "箭头右", 0);
    // A missing or empty image falls back to the default size, so the arrow canvas never gets a
    // zero width or height from it.
    const int aw = image.descriptor != nullptr && image.width > 0 ? image.width : kDefaultArrowWidth;
    const int ah = image.descriptor != nullptr && image.height > 0 ? image.height : kDefaultArrowHeight;
    body_ = CreateCanvas(aw, kBodyHeightAtCreation, 0xFF00FF);
    if (body_ != nullptr) {
        SetBody(body_, LINK_WIDGET_BODY);
        body_->Show();
    }
    arrow_ = CreateCanvas(aw, ah, 0xFF00FF);
    if (arrow_ != nullptr) {
        arrow_->BindEvent(EVT_MOUSE_ENTER, GetId(), kArrowEnter);
        arrow_->BindEvent(EVT_MOUSE_LEAVE, GetId(), kArrowLeave);
        arrow_->BindEvent(EVT_LBUTTON_DOWN, GetId(), kArrowPress);
        arrow_->Show();
    }
    return created;
}

void CSplitterBar::Layout() {
    DrawState bar;
    GetDrawState(bar);
    if (body_ != nullptr) {
        body_->Resize(static_cast<int>(bar.width), static_cast<int>(bar.height));
        body_->SetSize(bar.width, bar.height);
        body_->MoveTo(bar.x, bar.y);
    }
    if (arrow_ != nullptr) {
        arrow_->MoveTo(bar.x, bar.y);
        // The small offset keeps the arrow just over the bar; it is set again on each layout so
        // that it follows a changed z.
        arrow_->SetZ(GetZ() + kArrowAboveBar);  // the bar answers its body's z
    }
    Draw();
}

void CSplitterBar::Draw() {
    if (body_ != nullptr) {
        body_->Clear();
        ImageRef image;
        if (GetImage(&image, "左右分隔条_bg", 0)->descriptor != nullptr) body_->DrawImage(&image, 0, 0, 0, 0, 0, 1.0);
        body_->Redraw();
    }
    DrawArrow(0);
}

void CSplitterBar::DrawArrow(int frame) {
    // Recorded before the null check, so the frame number is kept even without an arrow canvas.
    // Frame 1 is drawn while the mouse is over the arrow, frame 0 otherwise.
    arrowFrame_ = frame;
    if (arrow_ == nullptr) return;
    arrow_->Clear();
    ImageRef image;
    if (GetImage(&image, collapsed_ ? "箭头左" : "箭头右", frame)->descriptor != nullptr)
        arrow_->DrawImage(&image, 0, 0, -1, -1, 0, 1.0);
    arrow_->Redraw();
}

int CSplitterBar::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case kArrowEnter:
            DrawArrow(1);
            PlaySound("SndTouchButton", 1, nullptr);
            return 1;
        case kArrowLeave: DrawArrow(0); return 1;
        case kArrowPress:
            PlaySound("SndHitButton", 1, nullptr);
            // The flag flips first because the width and the arrow image below both read it.
            // Without a frame, only the arrow changes.
            collapsed_ = !collapsed_;
            if (frame_ != nullptr) {
                frame_->SetSidePanelWidth(collapsed_ ? 0 : frame_->GetDefaultSidePanelWidth());
                // Runs after the new width is set, so the frame lays itself out with that width.
                frame_->OnLayout();
            }
            DrawArrow(0);
            return 1;
        default: break;
    }
    return ControlObject::OnEvent(message);
}

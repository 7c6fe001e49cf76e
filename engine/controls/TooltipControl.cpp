/*
 * Keeps one canvas as a text box, sizes it to its text and shows it in answer to events bound on a
 * target object. AttachTo sets the text once and binds the target's enter and leave events to this
 * control; OnEvent then places and fades the box in, or dismisses it. The canvas from OnCreate
 * must exist before SetText, which otherwise returns without storing the text.
 */
#include "engine/controls/TooltipControl.h"

#include <cstring>

#include "engine/CanvasObject.h"
#include "engine/FontState.h"
#include "engine/controls/ButtonControl.h"

namespace {

constexpr int kTextMargin = 3;
constexpr uint32_t kBorderColor = 0xe7bfc8;

}  // namespace

// The limit applies to the text alone, so the canvas can be 6 pixels wider than maxWidth. Ten
// bytes at size 12 want 60 and give 66; with maxWidth 40 they give 46.
int TooltipWidthFor(int bytes, int size, int maxWidth) {
    const int wanted = bytes * size / 2;
    return (wanted < maxWidth ? wanted : maxWidth) + 2 * kTextMargin;
}

int TooltipControl::OnCreate() {
    // The 10 by 10 size is provisional; FitToText replaces it.
    CanvasObject* canvas = CreateCanvas(10, 10, 0xffffff);
    if (canvas == nullptr) return 0;
    canvas->SetAlwaysOnTop();
    canvas->SetFont(12, 400, "宋体");
    canvas->SetTextColor(0x000000, 1.0);
    canvas->Redraw();
    SetBody(canvas, kWidgetBodyLinks);
    return 0;
}

CanvasObject* TooltipControl::GetCanvas() {
    SceneObject* body = GetBody();
    // A body equal to the control itself means that no canvas was set.
    return body != this ? static_cast<CanvasObject*>(body) : nullptr;
}

int TooltipControl::FitToText(const char* text, int maxWidth) {
    CanvasObject* canvas = GetCanvas();
    if (canvas == nullptr) return 0;
    FontState font;
    canvas->GetFontState(font);
    const int bytes = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
    const int width = TooltipWidthFor(bytes, font.size, maxWidth);
    // Measured at the width between the margins, where the text will wrap; the 6 is the top and
    // bottom margin.
    const int height = canvas->MeasureTextHeight(text != nullptr ? text : "", width - 2 * kTextMargin) + 6;
    canvas->Resize(width, height);
    canvas->SetSize(width, height);
    canvas->SetTextMargins(kTextMargin, kTextMargin);
    return kTextMargin;
}

void TooltipControl::DrawBackground() {
    CanvasObject* canvas = GetCanvas();
    if (canvas == nullptr) return;
    canvas->Clear();
    canvas->DrawBorder(kBorderColor, 1);
}

void TooltipControl::SetText(const char* text, int maxWidth) {
    CanvasObject* canvas = GetCanvas();
    if (canvas == nullptr) return;
    // Sizing comes first because the border is drawn around the final canvas.
    const int margin = FitToText(text, maxWidth);
    DrawBackground();
    canvas->DrawText(margin, margin, text != nullptr ? text : "");
    canvas->Redraw();
}

void TooltipControl::AttachTo(SceneObject* target, const char* text, int maxWidth) {
    if (target == nullptr) return;
    SetText(text, maxWidth);
    // The target's address travels in the message and is read at each show, so the target must
    // outlive the binding.
    target->AddEventBinding(EVT_MOUSE_ENTER, EngineMessage(GetId(), EVT_SHOW, reinterpret_cast<uintptr_t>(target), 0));
    target->AddEventBinding(EVT_MOUSE_LEAVE, EngineMessage(GetId(), EVT_HIDE));
}

void TooltipControl::PlaceAt(const SceneObject* target) {
    if (target == nullptr) return;
    const double w = GetWidth(), h = GetHeight();
    // MoveTo takes the centre: the box starts at the target's x and rests on its top. With x 100,
    // top 50 and a 66 by 18 box the centre is (133, 41).
    double x = static_cast<int>(target->GetX() + w / 2);
    double y = static_cast<int>(target->GetTop() - h / 2);
    const int screenWidth = GetScreenWidth();
    if (screenWidth < x + w / 2) x = static_cast<int>(screenWidth - w / 2);
    BringToFront();
    // Tested after the right edge, so a box wider than the screen keeps its left edge visible.
    if (x - w / 2 < 0) x = static_cast<int>(w / 2);
    if (y - h / 2 < 0) y = static_cast<int>(h / 2);
    MoveTo(x, y);
    Redraw();
}

void TooltipControl::FadeIn(double step, int hideAfter) {
    CancelObjectActions(GetId());
    // A box already on screen keeps its current alpha and fades on from there instead of blinking.
    if (!IsShown()) {
        SetAlpha(0.0);
        Show();
    }
    BeginGroup();
    FadeAction(this, step, 1.0, GetMinActionInterval(), nullptr);
    if (hideAfter != 0) {
        NextGroup();
        ShowHideAction(this, 0, nullptr);
    }
    EndGroup();
}

void TooltipControl::Dismiss() {
    CancelObjectActions(GetId());
    Hide();
    Redraw();
}

int TooltipControl::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case EVT_SHOW:
            PlaceAt(reinterpret_cast<const SceneObject*>(message.param1));
            FadeIn(0.2, 0);
            return 1;
        case EVT_HIDE: Dismiss(); return 1;
        default: return SceneObject::OnEvent(message);
    }
}

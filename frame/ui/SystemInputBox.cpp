/*
 * Adds a text entry field to the message box and sends what was typed with the OK message. The
 * base Setup calls the overridden MeasureText, which reserves room for the field below the prompt,
 * and CreateInput then fills that room. SetInputLimit has an effect only after SetupInput has
 * created the field.
 */
#include "frame/ui/SystemInputBox.h"

#include <algorithm>
#include <utility>

#include "engine/CanvasObject.h"
#include "engine/controls/InputBox.h"
#include "engine/controls/PostedText.h"

bool CSystemInputBox::MeasureText(CanvasObject& canvas) {
    const int f = GetFontSize();
    const int width = f * GetCharsPerLine();
    const int promptHeight = std::max(canvas.MeasureTextHeight(GetText(), width), GetMinLines() * f);
    // At font size 14 with 3 lines: 42 + 56 + 6 = 104 high for a short prompt.
    SetTextArea(width, f * lines_ + promptHeight + kInputFrame);
    return true;
}

void CSystemInputBox::DrawBoxText() {
    CanvasObject* canvas = GetTextCanvas();
    if (canvas == nullptr) return;
    canvas->Clear();
    // Starts at the top instead of centring, because the input covers the lower part of the area.
    canvas->DrawText(0, 0, GetText());
    canvas->Redraw();
}

void CSystemInputBox::SetupInput(const char* prompt, const EngineMessage* okMessage, const EngineMessage* cancelMessage,
                                 int lines) {
    // Must precede Setup, whose MeasureText reads it; zero or less keeps the current count.
    if (lines > 0) lines_ = lines;
    Setup(prompt, okMessage, cancelMessage, 0, BOX_TWO_BUTTONS | BOX_EXPIRY_CANCELS, nullptr, nullptr, nullptr);
    CreateInput();
}

void CSystemInputBox::CreateInput() {
    CanvasObject* text = GetTextCanvas();
    if (text == nullptr) return;
    const int f = GetFontSize();
    const int width = f * GetCharsPerLine(), height = f * lines_;
    // Centring the input in a frame 6 pixels larger leaves 3 on each side.
    inputFrame_ = CreateCanvas(width + kInputFrame, height + kInputFrame, kInputBackground);
    if (inputFrame_ == nullptr) return;
    inputFrame_->SetAlwaysOnTop();
    inputFrame_->DrawBorder(kInputBorder, 1);
    // Its bottom edge on the text area's bottom, centred across it.
    inputFrame_->MoveTo(text->GetX(), text->GetBottom() - (height + kInputFrame) / 2);
    inputFrame_->SetZ(text->GetZ());
    if (IsShown()) inputFrame_->Show();
    inputFrame_->Redraw();
    text->AttachChild(inputFrame_, LINK_WIDGET_BODY);

    input_ = AddObject(std::make_unique<InputBox>());
    if (input_ == nullptr) return;
    input_->Create(width, height, RTB_BACK_COLOR);
    input_->SetBackColor(kInputBackground);
    input_->SetFontSize(f);
    input_->SetTextColor(0);
    input_->MoveTo(inputFrame_->GetX(), inputFrame_->GetY());
    input_->SetZ(inputFrame_->GetZ() + 0.001);
    if (IsShown()) input_->Show();
    input_->Redraw();
    inputFrame_->AttachChild(input_, LINK_WIDGET_BODY);
}

void CSystemInputBox::SetInputLimit(int bytes) {
    if (input_ != nullptr) input_->SetMaxLength(bytes);
}

void CSystemInputBox::OnOk() {
    // Checked before the text is released: Finish would not send it, and nobody would free the
    // copy.
    if (IsFinished()) return;
    EngineMessage message = okMessage_;
    PostedText text = input_ != nullptr ? input_->GetPlainText() : CopyPostedText("");
    // Without a receiver the copy stays here and is freed with `text`.
    if (!message.IsEmpty()) message.param1 = ReleasePostedText(std::move(text));
    Finish(message);
}

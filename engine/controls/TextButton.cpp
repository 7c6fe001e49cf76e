/*
 * Paints a caption on a canvas that serves as the control's body and repaints it as the mouse and
 * the enabled state change. Create binds four canvas events to the control's own id; they come
 * back through OnEvent and its handlers to Draw, which builds looks 0 to 3 from a cleared canvas.
 * Until Create has succeeded canvas_ is null, so Draw returns at once and hit tests answer false.
 * Caption, font size and border colour stay in members because a repaint needs them again.
 */
#include "engine/controls/TextButton.h"

#include "engine/CanvasObject.h"
#include "engine/controls/ButtonControl.h"

namespace {

// The colour with red, green and blue each replaced by 255 minus its value.
uint32_t Complement(uint32_t colour) { return ~colour & 0x00ffffffu; }

}  // namespace

CanvasObject* TextButton::Create(const char* text, int width, int height, int fontSize, uint32_t background,
                                 uint32_t border, const EngineMessage* click) {
    background_ = background;
    border_ = border;
    text_ = text != nullptr ? text : "";
    fontSize_ = fontSize;
    canvas_ = CreateCanvas(width, height, background);
    if (canvas_ == nullptr) return nullptr;
    canvas_->DrawBorder(border, 1);
    canvas_->SetAlwaysOnTop();
    canvas_->EnableInput(1);
    canvas_->Redraw();
    SetBody(canvas_, kWidgetBodyLinks);
    const uint32_t id = GetId();
    for (const uint32_t code : {EVT_MOUSE_ENTER, EVT_MOUSE_LEAVE, EVT_LBUTTON_DOWN, EVT_CLICK})
        canvas_->BindEvent(code, id, code);
    // A null click keeps whatever message SetClickMessage stored earlier.
    if (click != nullptr) click_ = *click;
    Draw(0);
    return canvas_;
}

void TextButton::DrawCaption() {
    if (canvas_ != nullptr) canvas_->DrawTextFitted(text_, fontSize_, 0, 0);
}

// A look outside 0 to 3 leaves the pixels as they are and only calls Redraw. Looks 1 and 2 invert
// the border: 0xe7bfc8 becomes 0x184037.
void TextButton::Draw(int look) {
    if (canvas_ == nullptr) return;
    switch (look) {
        case 0:
            canvas_->Clear();
            canvas_->DrawBorder(border_, 1);
            DrawCaption();
            break;
        case 1:
            canvas_->Clear();
            canvas_->DrawBorder(Complement(border_), 1);
            DrawCaption();
            break;
        case 2:
            canvas_->Clear();
            DrawCaption();
            // Tinted before the border is drawn, so the border keeps its full colour; look 3 tints
            // last and so covers its border too.
            canvas_->Tint(0, 0.5);
            canvas_->DrawBorder(Complement(border_), 1);
            break;
        case 3:
            canvas_->Clear();
            DrawCaption();
            canvas_->DrawBorder(border_, 1);
            canvas_->Tint(0, 0.2);
            break;
        default: break;
    }
    canvas_->Redraw();
}

bool TextButton::HitTestBody(int32_t x, int32_t y) const { return canvas_ != nullptr && canvas_->HitTest(x, y); }

void TextButton::OnMouseEnter() {
    if (!IsInputEnabled()) return;
    Draw(1);
    if (handCursor_ != 0) ShowHandCursor();
}

void TextButton::OnMouseLeave() {
    if (!IsInputEnabled()) return;
    Draw(0);
    if (handCursor_ != 0) ResetCursor();
}

void TextButton::OnPress() {
    if (IsInputEnabled()) Draw(2);
}

// The hover look returns first, since the pointer is still over the button, and the message goes
// out last. Code 0 means that there is no message to send.
void TextButton::OnClick() {
    Draw(1);
    if (click_.code != 0) SendEvent(click_);
}

void TextButton::SetTextColor(uint32_t colour) {
    if (canvas_ == nullptr) return;
    canvas_->SetTextColor(colour, 1.0);
    Draw(0);
}

void TextButton::SetText(const char* text) {
    text_ = text != nullptr ? text : "";
    Draw(0);
}

void TextButton::ShowHandCursor() { ShowWidgetCursor(*this, true); }

void TextButton::ResetCursor() { ShowWidgetCursor(*this, false); }

int TextButton::OnEvent(const EngineMessage& message) {
    const auto* input = reinterpret_cast<const InputState*>(message.param2);
    switch (message.code) {
        case EVT_MOUSE_ENTER: OnMouseEnter(); return 0;
        case EVT_MOUSE_LEAVE: OnMouseLeave(); return 0;
        case EVT_LBUTTON_DOWN: OnPress(); return 0;
        case EVT_CLICK:
            // The position is tested again at the click, so a click whose point misses the canvas,
            // or that brings no input state, sends nothing.
            if (input != nullptr && HitTestBody(input->x, input->y) && IsInputEnabled()) OnClick();
            return 0;
        case EVT_ENABLED: {
            InputState now;
            // Without a state in the message the current one is read into the local, which must
            // live until the next line has used it. A button enabled under a resting pointer thus
            // shows hover at once.
            if (input == nullptr) input = GetInputState(&now);
            Draw(canvas_ != nullptr && input->hovered == canvas_->GetId() ? 1 : 0);
            if (canvas_ != nullptr) {
                canvas_->EnableInput(1);
                canvas_->Redraw();
            }
            return 0;
        }
        case EVT_DISABLED:
            if (canvas_ != nullptr) canvas_->EnableInput(0);
            Draw(3);
            return 0;
        default: return SceneObject::OnEvent(message);
    }
}

/*
 * Puts one sprite into a rich text box's flow and turns messages into frame changes. The three
 * Create methods share MakeBody, which makes the sprite and links it as the body; a button also
 * forwards the sprite's pointer events to this element. OnEvent then picks a frame per event and,
 * on a click, posts the command text to the owner.
 */
#include "engine/controls/RichElement.h"

#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/PostedText.h"
#include "engine/controls/RichTextBox.h"

// When no sprite can be made, the id is still returned and sprite_ stays null, which is why the
// methods that use it test it first.
uint32_t RichElement::MakeBody(const ImageRef& image, int width, int height) {
    sprite_ = CreateSprite(&image);
    if (sprite_ == nullptr) return GetId();
    // CreateSprite gave the sprite the image's own size; 0 keeps that side.
    sprite_->SetSize(width > 0 ? width : sprite_->GetWidth(), height > 0 ? height : sprite_->GetHeight());
    SetBody(sprite_, LINK_WIDGET_BODY);
    return GetId();
}

uint32_t RichElement::CreatePicture(ImageRef image, int width, int height) {
    const uint32_t id = MakeBody(image, width, height);
    // Each Create method overwrites the plain text, so a caller's own SetPlainText has to come
    // after it.
    plainText_ = "[图片]";
    return id;
}

uint32_t RichElement::CreateAnimation(const char* imageName, int width, int height) {
    ImageRef image;
    GetImage(&image, imageName, 0);
    const uint32_t id = MakeBody(image, width, height);
    // Mode 0 with value -1: every frame in turn, for ever, from frame 0.
    if (sprite_ != nullptr) FrameAnimAction(sprite_, 0, -1, 0, 0, nullptr);
    plainText_ = "[动画]";
    return id;
}

uint32_t RichElement::CreateButton(const char* imageName, uint32_t ownerId, int width, int height) {
    owner_ = ownerId;
    ImageRef image;
    GetImage(&image, imageName, 0);
    const uint32_t id = MakeBody(image, width, height);
    if (sprite_ != nullptr) {
        // Each event is forwarded under its own code, so OnEvent can switch on the same constants
        // the sprite raised.
        for (const uint32_t code : {EVT_MOUSE_ENTER, EVT_MOUSE_LEAVE, EVT_LBUTTON_DOWN, EVT_CLICK})
            sprite_->BindEvent(code, id, code);
    }
    plainText_ = "[按钮]";
    return id;
}

void RichElement::OnResize(int, int) {}

void RichElement::ShowElement(int) {
    Show();
    Redraw();
}

void RichElement::HideElement() {
    Hide();
    Redraw();
}

void RichElement::SetClip(const Rect& clip) {
    SetClipRect(clip.left, clip.top, clip.right, clip.bottom);
    Redraw();
}

// Falls back to the element's own id while there is no sprite.
uint32_t RichElement::GetBodyId() const { return sprite_ != nullptr ? sprite_->GetId() : GetId(); }

void RichElement::ShowFrame(int32_t frame) {
    if (sprite_ == nullptr) return;
    sprite_->SetFrame(frame);
    sprite_->Redraw();
}

int RichElement::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case RTB_MSG_RESIZE_ELEMENT:
            OnResize(static_cast<int>(message.param1), static_cast<int>(message.param2));
            return 0;
        case EVT_MOUSE_ENTER:
            ShowWidgetCursor(*this, true);
            ShowFrame(1);
            return 0;
        case EVT_MOUSE_LEAVE:
            ShowWidgetCursor(*this, false);
            ShowFrame(0);
            return 0;
        case EVT_LBUTTON_DOWN: ShowFrame(2); return 0;
        case EVT_CLICK:
            // Back to the hover frame, not frame 0, until EVT_MOUSE_LEAVE arrives.
            ShowFrame(1);
            // A copy: a trim may free this element before the box reads it.
            PostTextEvent(*this, owner_, RTB_MSG_OPEN_LINK, commandText_);
            return 0;
        case EVT_ENABLED: ShowFrame(1); return 0;
        case EVT_DISABLED: ShowFrame(3); return 0;
        default: return ControlObject::OnEvent(message);
    }
}

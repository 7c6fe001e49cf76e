/*
 * Creates a card's body sprite, binds its mouse input to the table scene and changes its back with
 * the window's size class. OnCreate has to come before UpdateSize, because it measures the backs
 * that UpdateSize chooses from and makes the body that takes the new image.
 */
#include "cardgame/ui/CardSprite.h"

#include "engine/EngineMessage.h"
#include "engine/ImageDescriptor.h"
#include "engine/SpriteObject.h"

ImageRef CCardSprite::LoadImage(const char* name, int frame) {
    ImageRef ref;
    GetImage(&ref, name, frame);
    return ref;
}

ImageSize CCardSprite::SizeOf(const char* name) {
    const ImageRef ref = LoadImage(name, 0);
    // An image the skin lacks counts as 0 by 0.
    return ref.descriptor != nullptr ? ImageSize{ref.width, ref.height} : ImageSize{};
}

int CCardSprite::OnCreate() {
    backs_ = {SizeOf("牌背面50x68"), SizeOf("牌背面71x96"), SizeOf("牌背面82x110"), SizeOf("牌背面98x132")};
    // Class 1 sizes, matching the 71x96 back the body is created with, hold until UpdateSize picks
    // a class.
    sizes_ = {1, backs_.back71x96.width, backs_.back71x96.height, backs_.back50x68.width, backs_.back50x68.height};
    const ImageRef back = LoadImage("牌背面71x96", 0);
    body_ = CreateSprite(&back);
    if (body_ == nullptr) return 0;
    SetBody(body_, kCardBodyLinks);
    // The bindings keep the id found now, so the scene must exist under this name before the card
    // is created.
    SceneObject* view = FindObjectByName("MainGame");
    if (view == nullptr) return 1;  // nothing to tell: the card only draws
    const uintptr_t self = reinterpret_cast<uintptr_t>(this);
    static constexpr struct {
        uint32_t input;
        uint32_t event;
    } kBindings[] = {
        {EVT_LBUTTON_DOWN, CARD_EVENT_PRESS},       {EVT_LBUTTON_UP, CARD_EVENT_RELEASE},
        {EVT_RBUTTON_DOWN, CARD_EVENT_RIGHT_PRESS}, {EVT_DRAG, CARD_EVENT_DRAG},
        {EVT_MOUSE_ENTER, CARD_EVENT_ENTER},        {EVT_MOUSE_LEAVE, CARD_EVENT_LEAVE},
    };
    for (const auto& binding : kBindings) body_->BindEvent(binding.input, view->GetId(), binding.event, self);
    return 1;
}

int CCardSprite::OnEvent(const EngineMessage& message) {
    if (message.code != CARD_EVENT_FLIGHT_END) return ControlObject::OnEvent(message);
    // Cleared before Refresh, so that the redraw sees the flight as over.
    Fields().inFlight = 0;
    Refresh();
    return 1;
}

void CCardSprite::UpdateSize(int mainGameWidth) {
    sizes_ = SelectCardSizes(mainGameWidth, backs_);
    const char* back = sizes_.sizeClass == 1 ? "牌背面71x96" : sizes_.sizeClass == 2 ? "牌背面82x110" : "牌背面98x132";
    const ImageRef ref = LoadImage(back, 0);
    if (body_ != nullptr && ref.descriptor != nullptr) body_->AttachImage(&ref, 1);
}

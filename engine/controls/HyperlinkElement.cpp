#include "engine/controls/HyperlinkElement.h"

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/PostedText.h"
#include "engine/controls/RichTextBox.h"

namespace {

// What a hover picture is centred on: a rich text box's text canvas, else the
// owner itself.
const SceneObject& HoverLayerOf(SceneObject& owner) {
    if (const auto* box = dynamic_cast<const RichTextBox*>(&owner); box != nullptr && box->GetTextCanvas() != nullptr)
        return *box->GetTextCanvas();
    return owner;
}

}  // namespace

HyperlinkElement::~HyperlinkElement() {
    if (SpriteObject* sprite = GetHoverSprite(); sprite != nullptr) DestroyObject(sprite, 1);
}

SpriteObject* HyperlinkElement::GetHoverSprite() {
    if (hoverSprite_ == nullptr) return nullptr;
    // Anything may have destroyed it (a scene cleared wholesale); ids are
    // never reused, so id and pointer together name the one we made.
    if (!IsRegistered() || FindObjectById(hoverSpriteId_) != hoverSprite_) {
        hoverSprite_ = nullptr;
        hoverSpriteId_ = 0;
    }
    return hoverSprite_;
}

void HyperlinkElement::Create(std::string_view linkText, const char* hoverImage, uint32_t ownerId) {
    linkText_ = linkText;
    owner_ = ownerId;
    if (SpriteObject* old = GetHoverSprite(); old != nullptr) DestroyObject(old, 1);
    hoverSprite_ = nullptr;
    hoverSpriteId_ = 0;
    if (hoverImage == nullptr || hoverImage[0] == '\0') return;
    ImageRef image;
    GetImage(&image, hoverImage, 0);
    if (image.descriptor == nullptr) return;  // logged by GetImage; a missing picture shows nothing anyway
    hoverSprite_ = CreateSprite(&image);
    if (hoverSprite_ == nullptr) return;
    hoverSpriteId_ = hoverSprite_->GetId();
    hoverSprite_->Hide();
}

void HyperlinkElement::OnClick(int, int) {
    if (linkText_.empty()) return;
    // A copy: a trim before the next tick may free this element and its text.
    PostTextEvent(*this, owner_, RTB_MSG_OPEN_LINK, linkText_);
}

void HyperlinkElement::OnHover(int, int) {
    SpriteObject* sprite = GetHoverSprite();
    if (sprite == nullptr) return;
    SceneObject* owner = FindObjectById(owner_);
    if (owner == nullptr) return;
    sprite->SetZ(GetSortZ() + 1.0);
    sprite->SetAlpha(0.0);
    sprite->Show();
    const SceneObject& layer = HoverLayerOf(*owner);
    sprite->MoveTo(layer.GetX(), layer.GetY());
    sprite->Redraw();
    CancelObjectActions(sprite->GetId());
    FadeAction(sprite, 0.1, 1.0, GetMinActionInterval(), nullptr);
}

void HyperlinkElement::OnLeave(int, int) {
    SpriteObject* sprite = GetHoverSprite();
    if (sprite == nullptr) return;
    sprite->Hide();
    sprite->Redraw();
}

void HyperlinkElement::ShowHandCursor(int, int) { ShowWidgetCursor(*this, true); }

#pragma once
// The invisible object behind a run of link text in a rich text box. The box
// forwards hover, leave and click on the link's characters to it: a click
// posts the link target to the box (RTB_MSG_OPEN_LINK with a heap copy, so a
// trim that frees the element before the message arrives loses nothing);
// hovering fades in the optional hover picture over the box's text.
//
// Construct, add to the box's scene (SceneObject::AddObject), then Create.
// The destructor destroys the hover sprite (deferred).
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ControlObject.h"

class SpriteObject;

class HyperlinkElement : public ControlObject {
public:
    HyperlinkElement() = default;
    ~HyperlinkElement() override;

    // An empty hover image name means no hover picture.
    virtual void Create(std::string_view linkText, const char* hoverImage, uint32_t ownerId);
    // Points are ignored: the box has already decided the link is hit.
    virtual void OnClick(int x, int y);
    virtual void OnHover(int x, int y);
    virtual void OnLeave(int x, int y);
    virtual void ShowHandCursor(int x, int y);

    const std::string& GetLinkText() const { return linkText_; }
    uint32_t GetOwnerId() const { return owner_; }
    // The hover sprite while it exists, else null.
    SpriteObject* GetHoverSprite();

private:
    std::string linkText_;
    SpriteObject* hoverSprite_ = nullptr;  // registered, not attached; destroyed with the element
    uint32_t hoverSpriteId_ = 0;           // checks hoverSprite_ is still the object it was
    uint32_t owner_ = 0;                   // the box that holds the link
};

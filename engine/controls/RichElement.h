#pragma once
// An object embedded in a rich text box's text flow: one frame of a picture,
// an animation looping over all frames of an image, or an image button whose
// click posts its command text to its owner. The body is a sprite. The plain
// text ("[图片]", "[动画]", "[按钮]") stands for the element when the box's
// text is copied or flattened.
//
// Construct, add to the box's scene (SceneObject::AddObject), then one of the
// Create operations. Only buttons bind the pointer events, so pictures and
// animations change frame only when enabled (frame 1) or disabled (frame 3).
// A button's click posts RTB_MSG_OPEN_LINK with a heap copy of the command
// text (PostedText.h) to its owner.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ControlObject.h"
#include "engine/ImageRef.h"
#include "engine/Rect.h"

class SpriteObject;

class RichElement : public ControlObject {
public:
    RichElement() = default;
    ~RichElement() override = default;

    int GetTypeId() const override { return 4; }
    int OnEvent(const EngineMessage& message) override;

    // Each makes the body and returns the element's id. Width or height 0
    // means the image's own; with no image the body is an empty sprite.
    // The picture shows the frame the reference selects.
    virtual uint32_t CreatePicture(ImageRef image, int width, int height);
    virtual uint32_t CreateAnimation(const char* imageName, int width, int height);
    virtual uint32_t CreateButton(const char* imageName, uint32_t ownerId, int width, int height);
    // The box's view size (RTB_MSG_RESIZE_ELEMENT); the base element keeps
    // its size, a derived one may shrink to fit.
    virtual void OnResize(int width, int height);
    virtual void SetCommandText(std::string_view text) { commandText_ = text; }
    virtual void ShowElement(int ignored);
    virtual void HideElement();
    virtual void SetClip(const Rect& clip);
    virtual void SetPlainText(std::string_view text) { plainText_ = text; }
    virtual const std::string& GetPlainText() const { return plainText_; }
    virtual uint32_t GetBodyId() const;
    virtual int GetWidthInt() const { return static_cast<int>(GetWidth()); }
    virtual int GetHeightInt() const { return static_cast<int>(GetHeight()); }

    const std::string& GetCommandText() const { return commandText_; }
    uint32_t GetOwnerId() const { return owner_; }
    SpriteObject* GetSprite() const { return sprite_; }

private:
    uint32_t MakeBody(const ImageRef& image, int width, int height);
    void ShowFrame(int32_t frame);

    std::string plainText_ = "[未知物体]";
    std::string commandText_;
    uint32_t owner_ = 0;              // receives a button's click
    SpriteObject* sprite_ = nullptr;  // the body, a registered child
};

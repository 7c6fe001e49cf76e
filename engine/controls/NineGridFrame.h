#pragma once
// A window-like frame of any size drawn from one skin image whose middle is
// transparent: the scan of the image (NineGridScan.h) cuts it into nine
// parts, the eight border parts are stretched around a client area of the
// requested size, the client area shows a background image or colour, a
// title is written over the top edge, and one content object can live in the
// client area.
//
// Construct, add to a scene, then CreateWithImage or CreateWithColor.
#include <cstdint>
#include <string>

#include "engine/ControlObject.h"
#include "engine/controls/NineGridScan.h"

class CanvasObject;

class NineGridFrame : public ControlObject {
public:
    NineGridFrame() = default;
    ~NineGridFrame() override = default;

    virtual void CreateWithImage(const ImageRef* frame, const ImageRef* background, int clientWidth, int clientHeight);
    virtual void CreateWithColor(const ImageRef* frame, uint32_t background, int clientWidth, int clientHeight);
    virtual void SetTitle(const char* text);
    // Keeps the outer size once the frame exists: the client area takes up the change of borders.
    virtual void SetFrameImage(const ImageRef* frame);
    virtual void SetClientSize(int clientWidth, int clientHeight);
    virtual void DrawTitle();
    virtual void Draw();

    // Destroys a previous content object (deferred); the new one is sized and
    // placed at the next Draw.
    void SetContent(SceneObject* content);
    // The client area relative to the frame canvas's top-left corner.
    Rect GetClientRect() const { return dest_[4]; }
    // The content, creating a canvas of the client size when there is none.
    SceneObject* GetClientCanvas();

    CanvasObject* GetFrameCanvas() const { return frameCanvas_; }
    CanvasObject* GetTitleCanvas() const { return titleCanvas_; }
    const NineGridParts& GetSourceParts() const { return source_; }

private:
    void CreateCommon(const ImageRef* frame, int clientWidth, int clientHeight);
    int ClientWidth() const { return dest_[4].right - dest_[4].left; }
    int ClientHeight() const { return dest_[4].bottom - dest_[4].top; }
    // Centres object on part, given relative to the frame canvas.
    void CentreOn(SceneObject* object, const Rect& part) const;

    std::string title_;
    ImageRef frameImage_;
    ImageRef backgroundImage_;
    uint32_t backgroundColor_ = 0xff00ff;
    CanvasObject* titleCanvas_ = nullptr;  // attached to the frame canvas
    CanvasObject* frameCanvas_ = nullptr;  // the body
    SceneObject* content_ = nullptr;       // attached to the frame canvas
    Rect imageRect_;
    NineGridParts source_{};
    Rect frameRect_;
    NineGridParts dest_{};
};

/*
 * Draws a stretchable skin frame on one canvas and keeps a title canvas and one content object
 * placed over it. SetFrameImage turns the skin into nine source rectangles, SetClientSize turns
 * their border widths and the wanted client size into nine destination rectangles, and Draw
 * stretches the one set onto the other. Draw does nothing until both canvases exist, so the
 * setters can run before creation. The frame canvas is the control's body, and title and content
 * are attached to it.
 */
#include "engine/controls/NineGridFrame.h"

#include "engine/CanvasObject.h"
#include "engine/controls/ButtonControl.h"

void NineGridFrame::CreateWithImage(const ImageRef* frame, const ImageRef* background, int clientWidth,
                                    int clientHeight) {
    if (background != nullptr) backgroundImage_ = *background;
    CreateCommon(frame, clientWidth, clientHeight);
}

void NineGridFrame::CreateWithColor(const ImageRef* frame, uint32_t background, int clientWidth, int clientHeight) {
    backgroundColor_ = background;
    CreateCommon(frame, clientWidth, clientHeight);
}

void NineGridFrame::CreateCommon(const ImageRef* frame, int clientWidth, int clientHeight) {
    // The skin comes first because SetClientSize lays out from the borders it yields. Both run
    // before the canvases exist, so the explicit Draw below is the first to paint, and it replaces
    // the provisional canvas sizes.
    SetFrameImage(frame);
    SetClientSize(clientWidth, clientHeight);
    frameCanvas_ = CreateCanvas(100, 100, 0xff00ff);
    titleCanvas_ = CreateCanvas(0, 0, 0xff00ff);
    if (frameCanvas_ == nullptr || titleCanvas_ == nullptr) return;
    frameCanvas_->SetAlwaysOnTop();
    titleCanvas_->SetAlwaysOnTop();
    Draw();
    titleCanvas_->SetZ(frameCanvas_->GetZ() + 0.01);
    frameCanvas_->AttachChild(titleCanvas_, kWidgetBodyLinks);
    SetBody(frameCanvas_, kWidgetBodyLinks);
}

void NineGridFrame::SetTitle(const char* text) {
    title_ = text != nullptr ? text : "";
    DrawTitle();
}

void NineGridFrame::SetFrameImage(const ImageRef* frame) {
    if (frame == nullptr) return;
    // Taken before the new borders are known; the client size is worked out from it at the end.
    const int outerWidth = frameRect_.right, outerHeight = frameRect_.bottom;
    frameImage_ = *frame;
    imageRect_ = Rect{frame->x, frame->y, frame->x + frame->width, frame->y + frame->height};
    ImageFrameHandle image;
    image.SetImageRef(*frame);
    // An unreadable image counts as fully transparent: the scan then makes the centre the whole
    // image, the borders are 0 and Draw skips the eight empty parts.
    const bool readable = image.IsValid() != 0;
    // The parts are in the frame's own pixel coordinates, as the handle reads them.
    source_ = ScanNineGrid(imageRect_, [&image, readable](int32_t x, int32_t y) -> uint32_t {
        return readable ? image.GetAlphaAt(x, y) : 0;
    });
    // With an outer size of 220 x 120, new borders of 20 on each side leave a client area of 180 x
    // 80.
    if (frameCanvas_ != nullptr) {
        const NineGridBorders b = BordersOf(source_);
        SetClientSize(outerWidth - b.left - b.right, outerHeight - b.top - b.bottom);
    }
}

void NineGridFrame::SetClientSize(int clientWidth, int clientHeight) {
    dest_ = LayOutNineGrid(BordersOf(source_), clientWidth, clientHeight);
    // The bottom-right part ends at the outer size: borders of 8, 24, 8, 8 (left, top, right,
    // bottom) around a 200 x 100 client give 216 x 132.
    frameRect_ = Rect{0, 0, dest_[8].right, dest_[8].bottom};
    Draw();
}

void NineGridFrame::DrawTitle() {
    if (titleCanvas_ == nullptr) return;
    titleCanvas_->Clear();
    titleCanvas_->SetFont(14, 400, "宋体");
    titleCanvas_->DrawText(7, 5, title_);
    titleCanvas_->Redraw();
}

// Needs the frame canvas, which both callers check first. MoveTo is given the middle: with the
// canvas's left at 50, a part from 10 to 210 puts the object at x = 160.
void NineGridFrame::CentreOn(SceneObject* object, const Rect& part) const {
    const double left = frameCanvas_->GetLeft(), top = frameCanvas_->GetTop();
    object->MoveTo(left + (part.left + part.right) / 2.0, top + (part.top + part.bottom) / 2.0);
}

void NineGridFrame::Draw() {
    if (frameCanvas_ == nullptr || titleCanvas_ == nullptr) return;
    const int width = frameRect_.right, height = frameRect_.bottom;
    frameCanvas_->Resize(width, height);
    frameCanvas_->SetSize(width, height);
    const Rect& top = dest_[1];
    titleCanvas_->Resize(top.right - top.left, top.bottom - top.top);
    titleCanvas_->SetSize(top.right - top.left, top.bottom - top.top);
    if (content_ != nullptr) {
        content_->SetSize(ClientWidth(), ClientHeight());
        // The type id guards the cast: only content reporting 3 is treated as a canvas and has its
        // drawing surface resized too.
        if (content_->GetTypeId() == 3) static_cast<CanvasObject*>(content_)->Resize(ClientWidth(), ClientHeight());
        CentreOn(content_, dest_[4]);
    }
    DrawTitle();
    CentreOn(titleCanvas_, top);
    frameCanvas_->Clear();
    for (int i = 0; i < 9; ++i) {
        // The centre is not taken from the skin; the background fills it below.
        if (i == 4) continue;
        const Rect& s = source_[static_cast<size_t>(i)];
        const Rect& d = dest_[static_cast<size_t>(i)];
        if (s.IsEmpty() || d.IsEmpty()) continue;
        // Copying the whole reference keeps its other fields, so only the cut-out rectangle
        // differs from the skin.
        ImageRef part = frameImage_;
        part.x = s.left;
        part.y = s.top;
        part.width = s.right - s.left;
        part.height = s.bottom - s.top;
        frameCanvas_->DrawImage(&part, d.left, d.top, d.right - d.left, d.bottom - d.top, 0.0, 1.0);
    }
    const Rect& centre = dest_[4];
    if (backgroundImage_.descriptor != nullptr) {
        frameCanvas_->DrawImage(&backgroundImage_, centre.left, centre.top, ClientWidth(), ClientHeight(), 0.0, 1.0);
    } else if (!centre.IsEmpty()) {
        // The pen is the text colour: borrowed for the fill, then given back.
        FontState pen;
        frameCanvas_->GetFontState(pen);
        frameCanvas_->SetTextColor(backgroundColor_, 1.0);
        // Right and bottom are exclusive, so the last pixel inside is one less: a centre from 10
        // to 210 is filled from 10 to 209.
        frameCanvas_->DrawRect(centre.left, centre.top, centre.right - 1, centre.bottom - 1, 1);
        frameCanvas_->SetFontState(pen);
    }
    frameCanvas_->Redraw();
}

void NineGridFrame::SetContent(SceneObject* content) {
    // Setting the same object again must not destroy it.
    if (content_ != nullptr && content_ != content) DestroyObject(content_, 1);
    content_ = content;
    if (content == nullptr || frameCanvas_ == nullptr) return;
    content->SetZ(frameCanvas_->GetZ() + 0.01);
    if (IsShown()) content->Show();
    content->Redraw();
    frameCanvas_->AttachChild(content, kWidgetBodyLinks);
}

SceneObject* NineGridFrame::GetClientCanvas() {
    // Existing content is returned whatever its type, so the result need not be a canvas; it is
    // null when there is neither content nor frame.
    if (content_ != nullptr || frameCanvas_ == nullptr) return content_;
    CanvasObject* canvas = CreateCanvas(ClientWidth(), ClientHeight(), 0xff00ff);
    if (canvas == nullptr) return nullptr;
    canvas->SetAlwaysOnTop();
    CentreOn(canvas, dest_[4]);
    canvas->SetZ(frameCanvas_->GetZ() + 0.01);
    if (IsShown()) canvas->Show();
    frameCanvas_->AttachChild(canvas, kWidgetBodyLinks);
    content_ = canvas;
    return canvas;
}

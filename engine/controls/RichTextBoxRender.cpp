// Drawing the visible runs into the text canvas. A render first copies the
// canvas into the render cache; a character run that was drawn last time and
// lies wholly inside both the cached and the current view is then copied row
// by row from the cache instead of being drawn again.
#include <algorithm>
#include <cstring>

#include "engine/CanvasObject.h"
#include "engine/FontState.h"
#include "engine/controls/RichElement.h"
#include "engine/controls/RichTextBox.h"

namespace {

constexpr uint32_t kDrawnObjectLinks = 0x1980a3;
constexpr uint32_t kRenderDelayMs = 5;
// A run's glyph is drawn alone into the view-sized canvas: the renderer must
// neither wrap it nor stop at the right edge when the cell reaches past the
// glyph's advance, so the right margin lies beyond the canvas (the renderer
// clips every glyph to the buffer).
constexpr int32_t kNoRightEdge = -4096;

}  // namespace

void RichTextBox::RequestRender() {
    if (renderPending_) return;
    if ((boxFlags_ & RTB_RENDER_AT_ONCE) != 0) {
        Render(true);
        return;
    }
    renderPending_ = true;
    const EngineMessage done(GetId(), RTB_MSG_RENDER);
    if (DelayAction(kRenderDelayMs, &done) == 0) {
        // No scheduler took the request: render now rather than never.
        renderPending_ = false;
        Render(true);
    }
}

bool RichTextBox::CanCopyFromCache(const RichTextRun* run) const {
    const bool isBeforeValidPoint =
        run->lineTop < cacheValid_.y || (run->lineTop == cacheValid_.y && run->x <= cacheValid_.x);
    if (!isBeforeValidPoint) return false;
    auto inside = [&](int left, int top) {
        return run->x >= left && run->Right() <= left + viewWidth_ && run->y >= top &&
               run->Bottom() <= top + viewHeight_;
    };
    return inside(cacheX_, cacheY_) && inside(scrollX_, scrollY_);
}

void RichTextBox::CopyRunFromCache(const RichTextRun* run) {
    auto* pixels = reinterpret_cast<uint32_t*>(text_->GetPixelBuffer());
    if (pixels == nullptr || text_->GetImageWidth() != viewWidth_ || text_->GetImageHeight() != viewHeight_ ||
        renderCache_.size() != static_cast<size_t>(viewWidth_) * static_cast<size_t>(viewHeight_)) {
        return;
    }
    const int fromX = run->x - cacheX_;
    const int fromY = run->y - cacheY_;
    const int toX = run->x - scrollX_;
    const int toY = run->y - scrollY_;
    const size_t rowBytes = static_cast<size_t>(run->width) * sizeof(uint32_t);
    for (int row = 0; row < run->height; ++row) {
        const size_t from = static_cast<size_t>(fromY + row) * static_cast<size_t>(viewWidth_) + fromX;
        const size_t to = static_cast<size_t>(toY + row) * static_cast<size_t>(viewWidth_) + toX;
        std::memcpy(pixels + to, renderCache_.data() + from, rowBytes);
    }
}

void RichTextBox::DrawRun(const RichTextRun* run, bool useCache) {
    if ((run->flags & (RUN_NEVER_DRAWN | RUN_HIDDEN)) != 0) return;
    if ((run->flags & RUN_OBJECT) == 0) {
        if ((run->flags & RUN_NEWLINE) != 0) return;  // ends a line; nothing to see
        if (useCache && CanCopyFromCache(run)) {
            CopyRunFromCache(run);
            return;
        }
        FontState font{};
        SetFontFace(font, run->face != nullptr ? run->face->View() : std::string_view());
        font.colour = run->colour;
        font.size = run->height;
        font.wideAdvance = run->height;
        font.weight = (run->flags & RUN_BOLD) != 0 ? 700 : 400;
        font.italic = (run->flags & RUN_ITALIC) != 0 ? 1 : 0;
        font.underline = (run->flags & RUN_UNDERLINE) != 0 ? 1 : 0;
        font.opacity = 255;
        font.wrap = 0;
        font.rightMargin = kNoRightEdge;
        text_->SetFontState(font);
        // Password boxes show one "*" per byte.
        const std::string_view shown =
            (boxFlags_ & RTB_PASSWORD) != 0 ? std::string_view("**", run->Text().size()) : run->Text();
        text_->DrawText(run->x - scrollX_, run->y - scrollY_, shown);
        return;
    }
    const uint32_t id = run->GetObjectId();
    SceneObject* object = FindObjectById(id);
    if (object == nullptr) return;
    object->MoveTo(text_->GetLeft() + (run->x - scrollX_) + run->width / 2.0,
                   text_->GetTop() + (run->y - scrollY_) + run->height / 2.0);
    const Rect view = ViewRect();
    auto* element = dynamic_cast<RichElement*>(object);
    if (element != nullptr) {
        element->SetClip(view);
    } else {
        object->SetClipRect(view.left, view.top, view.right, view.bottom);
    }
    if (IsShown()) {
        if (element != nullptr) {
            element->ShowElement(0);
        } else {
            object->Show();
            object->Redraw();
        }
    }
    object->SetZ(text_->GetZ() + 0.001);
    text_->AttachChild(object, kDrawnObjectLinks);
    drawnObjects_.push_back(id);
}

void RichTextBox::Render(bool useCache) {
    renderPending_ = false;
    if ((boxFlags_ & RTB_EDITING) != 0) useCache = false;
    renderTime_ = GetTime();
    if (caret_ != nullptr && caret_->IsShown()) PlaceCaret(caretRun_);
    if (text_ == nullptr) return;

    const size_t viewPixels = static_cast<size_t>(viewWidth_) * static_cast<size_t>(viewHeight_);
    const bool isCacheTaken = useCache && std::abs(scrollY_ - cacheY_) < viewHeight_ &&
                              text_->GetPixelBuffer() != nullptr && renderCache_.size() == viewPixels &&
                              text_->GetImageWidth() == viewWidth_ && text_->GetImageHeight() == viewHeight_;
    if (isCacheTaken) { std::memcpy(renderCache_.data(), text_->GetPixelBuffer(), viewPixels * sizeof(uint32_t)); }
    text_->Clear();
    DetachDrawnObjects();

    const RichTextRun* lastVisited = nullptr;
    // Runs before the last start's line all end above its top, so a view at
    // or below that line need not walk them again.
    RichTextRun* r = renderFrom_ != nullptr && renderFrom_->lineTop <= scrollY_ ? renderFrom_ : firstRun_;
    while (r != nullptr && r->Bottom() <= scrollY_) r = r->next;
    renderFrom_ = r;
    // Line tops, not run tops: a short run early in a line sits lower than a
    // tall one after it.
    for (; r != nullptr && r->lineTop < scrollY_ + viewHeight_; r = r->next) {
        if (r->x < scrollX_ + viewWidth_ && r->Right() + r->spacing > scrollX_) DrawRun(r, isCacheTaken);
        lastVisited = r;
    }
    if (lastVisited != nullptr) cacheValid_ = RichPoint{lastVisited->x, lastVisited->lineTop};
    text_->Redraw();
    cacheY_ = scrollY_;
    cacheX_ = scrollX_;
    if (HasSelection()) DrawSelection();
    UpdateScrollBars();
}

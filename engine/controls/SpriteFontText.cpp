/*
 * Shows a line of text built from glyph images on a canvas of its own. Create sets the cell size
 * and flags, then AddGlyph or LoadGlyphs fills the map from character key to image. SetText
 * measures the line, resizes the canvas, draws on it and lets Align place it against the object's
 * position. DrawGlyphs can also draw on another canvas.
 */
#include "engine/controls/SpriteFontText.h"

#include <cstring>
#include <string>

#include "engine/CanvasObject.h"
#include "engine/controls/ButtonControl.h"

void SpriteFontText::Create(int cellWidth, int height, uint32_t textFlags) {
    cellWidth_ = cellWidth;
    height_ = height;
    flags_ = textFlags;
    canvas_ = CreateCanvas(cellWidth, height, 0xff00ff);
    if (canvas_ != nullptr) SetBody(canvas_, kWidgetBodyLinks);
}

void SpriteFontText::AddGlyph(const char* character, const ImageRef& glyph) {
    if (character == nullptr) return;
    glyphs_[GlyphKeyOf(character)] = glyph;
}

const ImageRef* SpriteFontText::FindGlyph(uint16_t key) const {
    const auto it = glyphs_.find(key);
    return it != glyphs_.end() ? &it->second : nullptr;
}

void SpriteFontText::LoadGlyphs(const char* characters, const char* imageName) {
    if (characters == nullptr) return;
    ImageRef first;
    GetImage(&first, imageName, 0);
    ImageFrameHandle probe;
    probe.SetImageRef(first);
    if (probe.IsValid() == 0) return;
    const uint32_t frames = probe.GetFrameCount();
    const std::vector<GlyphChar> chars = SplitGlyphText(characters);
    // Character j takes frame j, and the shorter of the two lists ends the loop. The flags read
    // below come from Create, so that must run first.
    for (size_t j = 0; j < chars.size() && j < frames; ++j) {
        ImageRef glyph = first;
        glyph.frame = static_cast<int32_t>(j);
        if (!chars[j].isDouble && (flags_ & SFT_PROPORTIONAL) == 0) glyph.width = first.width / 2;
        // Turns the key back into a terminated string for AddGlyph: 0xB0A1 becomes the bytes 0xB0
        // and 0xA1, while a single-byte key is followed by zero and so keeps its one-byte form.
        const char key[3] = {static_cast<char>(chars[j].key >> (chars[j].isDouble ? 8 : 0)),
                             static_cast<char>(chars[j].isDouble ? chars[j].key & 0xff : 0), 0};
        AddGlyph(key, glyph);
    }
}

void SpriteFontText::SetText(const char* text) {
    if (canvas_ == nullptr) return;
    const std::string_view view = text != nullptr ? text : "";
    const GlyphWidthOf widthOf = [this](uint16_t key) {
        const ImageRef* glyph = FindGlyph(key);
        return glyph != nullptr ? glyph->width : -1;
    };
    const int width = MeasureGlyphText(view, Metrics(), widthOf);
    // A canvas keeps at least one pixel: an empty text shows nothing on it.
    const int pixels = width > 0 ? width : 1;
    canvas_->Resize(pixels, height_ > 0 ? height_ : 1);
    canvas_->SetSize(width, height_);
    canvas_->Clear();
    // The canvas is exactly as wide as the text, so drawing must start at 0 without the shift
    // DrawGlyphs makes otherwise.
    DrawGlyphs(canvas_, 0, 0, text, SFT_DRAW_AT_X);
    Align();
}

void SpriteFontText::DrawGlyphs(CanvasObject* canvas, double x, double y, const char* text, uint32_t drawFlags) {
    if (canvas == nullptr || text == nullptr) return;
    const std::string_view view = text;
    if ((drawFlags & SFT_DRAW_AT_X) == 0) {
        const double n = static_cast<double>(view.size());
        // The count is in bytes, and two bytes make one cell. With cell 16 and spacing 2, four
        // bytes shift by 36, the full fixed-mode length, or by 18 with SFT_DRAW_QUARTER, which
        // centres the text on x.
        x -= (drawFlags & SFT_DRAW_QUARTER) != 0 ? n * (cellWidth_ + spacing_) / 4 : n * (cellWidth_ + spacing_) / 2;
    }
    const bool proportional = (flags_ & SFT_PROPORTIONAL) != 0;
    for (const GlyphChar& c : SplitGlyphText(view)) {
        const ImageRef* glyph = FindGlyph(c.key);
        const int pen = static_cast<int>(x);
        if (proportional) {
            if (glyph != nullptr) {
                // Centres the glyph in the line height: a height of 20 and a glyph of 12 give a
                // top of y + 4.
                const int top = static_cast<int>(height_ / 2 + y - glyph->height / 2);
                canvas->DrawImage(glyph, pen, top, glyph->width, glyph->height, 0.0, 1.0);
                x += spacing_ + glyph->width;
            } else if (c.isDouble) {
                x += cellWidth_ + spacing_;
            } else {
                x += spacing_ / 2 + cellWidth_ / 2;
            }
        } else {
            const int w = c.isDouble ? cellWidth_ : cellWidth_ / 2;
            if (glyph != nullptr) canvas->DrawImage(glyph, pen, static_cast<int>(y), w, height_, 0.0, 1.0);
            // The pen moves on even without a glyph, which keeps the later characters in their
            // columns.
            x += c.isDouble ? spacing_ + cellWidth_ : spacing_ / 2 + cellWidth_ / 2;
        }
    }
}

void SpriteFontText::Align() {
    if (canvas_ == nullptr) return;
    const double ax = SceneObject::GetX(), ay = SceneObject::GetY();
    // MoveTo takes the centre, so a left anchor at 100 with a width of 40 puts it at 120. A new
    // width therefore needs a new Align, as SetText does.
    const double half = canvas_->GetWidth() / 2;
    if ((flags_ & SFT_ANCHOR_LEFT) != 0) {
        canvas_->MoveTo(ax + half, ay);
    } else if ((flags_ & SFT_ANCHOR_RIGHT) != 0) {
        canvas_->MoveTo(ax - half, ay);
    } else {
        canvas_->MoveTo(ax, ay);
    }
    canvas_->Redraw();
}

void SpriteFontText::MoveBy(double dx, double dy) {
    // The anchor has to move first, because Align reads it to place the canvas.
    SceneObject::MoveBy(dx, dy);
    Align();
}

/*
 * Lays out a spoken line and shows it in a bubble beside the player's plate until a delayed
 * message is due. ShowChatBubble clears the previous line, places the empty bubble, then either
 * draws the text in one call or walks the pieces from LayoutBubbleText, drawing characters on the
 * text canvas and creating a sprite for each face. Those sprites are kept in bubbleFaces_, which
 * this code must move and destroy itself. CreateChatBubble has to succeed first; without both
 * canvases nothing is shown.
 */
#include "game/ui/TrvkChatBubble.h"

#include <memory>
#include <string>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "frame/ui/FaceCodeTable.h"
#include "game/ui/TrvkPlayerBoard.h"

namespace {

constexpr uint32_t kColourKey = 0xFF00FF;
constexpr uint32_t kBubbleTextColour = 0x01CFFB;
constexpr int kBubbleFontSize = 15;
constexpr int kBubbleFontWeight = 400;
constexpr double kBubbleZ = 3000;
constexpr int kPlainSeat2Y = 25;

// A byte from 0x80 up opens a two-byte character.
bool IsLead(char c) { return static_cast<unsigned char>(c) >= 0x80; }

}  // namespace

bool HasBubbleFaceCode(std::string_view text) {
    for (size_t at = text.find('#'); at != std::string_view::npos; at = text.find('#', at + 1)) {
        if (FaceCodeTable::StartsWithCode(text.substr(at))) return true;
    }
    return false;
}

std::vector<BubblePiece> LayoutBubbleText(std::string_view text, int wideWidth, int narrowWidth) {
    std::vector<BubblePiece> pieces;
    int x = 0, y = kBubbleFirstLine;
    const auto wrapFor = [&](int width) {
        // Wraps before a piece that would cross the limit. Three faces end at 144; a fourth would
        // reach 192, past 160, so it goes to x 0 and y 34 + 48 = 82.
        if (x + width > kBubbleLineWidth) x = 0, y += kBubbleFaceCell;
    };
    size_t i = 0;
    while (i < text.size()) {
        if (FaceCodeTable::StartsWithCode(text.substr(i))) {
            wrapFor(kBubbleFaceCell);
            pieces.push_back({true, i, FaceCodeTable::kCodeBytes, x, y});
            x += kBubbleFaceCell;
            i += FaceCodeTable::kCodeBytes;
            continue;
        }
        // A run up to the next '#', its first character always taken.
        const size_t next = text.find('#', i + 1);
        // A '#' that opens no code is drawn as an ordinary character. Searching from i + 1 is what
        // gets past it; from i the run would be empty and the loop would not advance.
        const size_t end = next == std::string_view::npos ? text.size() : next;
        while (i < end) {
            const bool isWide = IsLead(text[i]);
            // A lead byte whose trail is missing ends the text.
            if (isWide && i + 1 >= text.size()) return pieces;
            // A lead byte directly before a '#' takes it as its second byte. That carries i past
            // end, and the outer loop goes on from there.
            const size_t bytes = isWide ? 2 : 1;
            const int width = isWide ? wideWidth : narrowWidth;
            wrapFor(width);
            pieces.push_back({false, i, bytes, x, y});
            x += width;
            i += bytes;
        }
    }
    return pieces;
}

BubblePoint TrvkBubblePoint(int seat, int w, int hGame, int h) {
    switch (seat) {
        // With w 1000, hGame 700 and h 100, seat 0 gets (250, 460) and seat 1 gets (293, 250).
        case 0: return {w / 2 - 250, hGame - h - kBubbleHeight / 2 - 70};
        case 1: return {h + kBubbleWidth / 2 + 100, hGame / 2 - 100};
        case 2: return {w / 2, h + kBubbleHeight / 2 + 28};
        case 3: return {w - h - kBubbleWidth / 2 - 100, hGame / 2 - 95};
        default: return {};
    }
}

int TrvkBubbleFrame(int seat) { return seat == 1 ? 3 : seat == 2 ? 4 : 0; }

void CTrvkPlayerBoard::CreateChatBubble() {
    bubble_ = CreateCanvas(kBubbleWidth, kBubbleHeight, kColourKey);
    if (bubble_ == nullptr) return;
    bubble_->SetAlwaysOnTop();
    bubble_->SetZ(kBubbleZ);
    bubble_->SetAngle(0);
    bubble_->Hide();
    bubbleText_ = CreateCanvas(kBubbleTextWidth, kBubbleTextHeight, kColourKey);
    if (bubbleText_ == nullptr) return;
    bubbleText_->SetZ(kBubbleZ + 0.1);
    bubble_->AttachChild(bubbleText_, LINK_WIDGET_BODY);
    bubbleText_->Hide();
}

void CTrvkPlayerBoard::ClearBubbleFaces() {
    // The list is emptied along with the sprites, or PlaceChatBubble would later move destroyed
    // ones.
    for (SpriteObject* face : bubbleFaces_) DestroyObject(face, 0);
    bubbleFaces_.clear();
}

void CTrvkPlayerBoard::HideChatBubble() {
    if (bubble_ != nullptr) {
        bubble_->Hide();
        bubble_->Redraw();
    }
    ClearBubbleFaces();
}

void CTrvkPlayerBoard::PlaceChatBubble() {
    if (bubble_ == nullptr) return;
    const Rect r = GetGameRect();
    const BubblePoint p = TrvkBubblePoint(seat_, r.right - r.left, r.bottom - r.top, plateHeight_);
    // Taken before the move, since it needs the old position. The faces are not attached to the
    // bubble and follow by this same distance.
    const double dx = r.left + p.x - bubble_->GetX(), dy = r.top + p.y - bubble_->GetY();
    bubble_->MoveTo(r.left + p.x, r.top + p.y);
    if (bubbleText_ != nullptr) bubbleText_->MoveTo(bubble_->GetX(), bubble_->GetY());
    for (SpriteObject* face : bubbleFaces_) face->MoveBy(dx, dy);
}

void CTrvkPlayerBoard::ShowChatBubble(const char* text) {
    if (bubble_ == nullptr || bubbleText_ == nullptr) return;
    const std::string_view line = text != nullptr ? std::string_view(text) : std::string_view();
    bubble_->Hide();
    ClearBubbleFaces();
    // A timer left from an earlier line would hide this one early: with lines at 0 s and 3 s, the
    // second would vanish after 2 s.
    if (bubbleHideId_ != 0) CancelAction(bubbleHideId_);
    bubbleHideId_ = 0;
    bubble_->Clear();
    ImageRef back;
    if (GetImage(&back, "聊天泡泡背景", TrvkBubbleFrame(seat_))->descriptor != nullptr)
        bubble_->DrawImage(&back, (kBubbleWidth - back.width) / 2, (kBubbleHeight - back.height) / 2, -1, -1, 0, 1.0);
    bubbleText_->Clear();
    bubbleText_->SetTextColor(kBubbleTextColour, 1.0);
    bubbleText_->SetFont(kBubbleFontSize, kBubbleFontWeight, "宋体");
    // Must precede the faces, which are positioned from the text canvas's left and top.
    PlaceChatBubble();
    if (!HasBubbleFaceCode(line)) {
        bubbleText_->DrawText(0, seat_ == 2 ? kPlainSeat2Y : 0, line);
    } else {
        FontState font;
        bubbleText_->GetFontState(font);
        // A narrow character counts as half the font size rounded up, so size 15 gives 8 plus the
        // pitch.
        const int wide = font.wideAdvance + 2 * font.pitch, narrow = (font.size + 1) / 2 + font.pitch;
        ImageRef face;
        for (const BubblePiece& piece : LayoutBubbleText(line, wide, narrow)) {
            const std::string_view bytes = line.substr(piece.offset, piece.bytes);
            if (!piece.isFace) {
                // Lines text up with the faces: on the first line y is 34 - 10 - 7 = 17, and a
                // 15-pixel character from there has its middle near 24, a face's centre.
                bubbleText_->DrawText(piece.x, piece.y - kBubbleFaceRise - kBubbleFontSize / 2, bytes);
                continue;
            }
            const std::string name = "zxf" + std::string(bytes.substr(1));
            // A face without an image is skipped, but its cell stays empty because the layout has
            // already counted it.
            if (GetImage(&face, name.c_str(), 0)->descriptor == nullptr) continue;
            // The face's own height decides whether it still fits below.
            if (piece.y - kBubbleFaceRise + face.height / 2 > kBubbleTextHeight) continue;
            // Only faces that fit get here. One 40 high on the first line ends at 24 + 20 = 44,
            // within 75; on the second line it would end at 92 and is left out.
            SpriteObject* sprite = CreateSprite(&face);
            if (sprite == nullptr) continue;
            sprite->SetAlwaysOnTop();
            sprite->SetZ(kBubbleZ + 0.2);
            sprite->MoveTo(bubbleText_->GetLeft() + piece.x + kBubbleFaceCell / 2,
                           bubbleText_->GetTop() + piece.y - kBubbleFaceRise);
            sprite->Show();
            FrameAnimAction(sprite, 0, -1, 0, 0, nullptr);
            bubbleFaces_.push_back(sprite);
        }
    }
    bubbleText_->Show();
    bubbleText_->Redraw();
    bubble_->Show();
    bubble_->Redraw();
    // The message goes to this board itself, and the stored id lets the next line cancel it.
    const EngineMessage hide(GetId(), BOARD_EVENT_HIDE_BUBBLE, 0, 0);
    bubbleHideId_ = DelayAction(kBubbleShowMs, &hide);
}

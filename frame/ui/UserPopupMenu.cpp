/*
 * Runs a popup menu whose items are separate scene objects, chained through their next pointers in
 * the order they were added. Create stores the sizes that AddItem and Layout work from, so it has
 * to come first; each added item lays the whole menu out again. The menu's colour, inset and
 * centring calls walk the chain and repaint the items in the normal look, so they reach just the
 * items present at that moment. An item paints background, text, separator and icon onto its own
 * canvas, in that order.
 */
#include "frame/ui/UserPopupMenu.h"

#include <cstring>
#include <string>

#include "engine/CanvasObject.h"
#include "engine/controls/ButtonControl.h"

namespace {

constexpr double kDisabledOpacity = 0.3;
constexpr uint32_t kPressedText = 0xFFFFFF;

}  // namespace

void CUserMenuItem::Draw(int look) {
    CanvasObject* canvas = GetCanvas();
    if (canvas == nullptr) return;
    const int width = canvas->GetImageWidth(), height = canvas->GetImageHeight();
    const int size = FontSize();
    // A pressed colour of 0 means "invert", so plain black cannot be chosen as the pressed
    // background.
    const bool hasPressedBack = pressedBack_ != 0;
    bool writesText = true;
    uint32_t ink = textColor_;
    double opacity = 1.0;
    int weight = isBold_ ? 600 : 400;
    switch (look) {
        case 1:
            canvas->SetFillColor(hoverBack_);
            canvas->Clear();
            break;
        case 2:
            if (hasPressedBack) {
                canvas->SetFillColor(pressedBack_);
                canvas->Clear();
                ink = kPressedText;
            } else {
                // Inverts what the canvas already shows, text included, so the text must not be
                // written again over it.
                canvas->InvertRect(0, 0, width - 1, height - 1);
                writesText = false;
            }
            break;
        case 3:
            // The disabled look fills with the canvas's colour key instead of an item colour, and
            // drops bold.
            canvas->SetFillColor(canvas->GetColorKey());
            canvas->Clear();
            opacity = kDisabledOpacity;
            weight = 400;
            break;
        default:
            canvas->SetFillColor(normalBack_);
            canvas->Clear();
            break;
    }
    if (writesText) {
        canvas->SetFont(size, weight, "宋体");
        canvas->SetTextColor(ink, opacity);
        // Centres the text by font size: height 24 and size 12 give y = 12 - 6 = 6.
        canvas->DrawText(textX_, height / 2 - size / 2, GetText());
    }
    if (hasSeparator_) {
        // The pen is the text colour: borrowed for the lines.
        canvas->SetTextColor(separatorUpper_, 1.0);
        // The two lines take the item's last two pixel rows, 22 and 23 at height 24, so a
        // separator adds no height to the menu.
        canvas->DrawLine(separatorInset_, height - 2, width - separatorInset_, height - 2);
        canvas->SetTextColor(separatorLower_, 1.0);
        canvas->DrawLine(separatorInset_, height - 1, width - separatorInset_, height - 1);
        canvas->SetTextColor(textColor_, 1.0);
    }
    if (HasIcon()) {
        const int s = GetIconSize();
        // The icon is drawn as a square centred in the space left of the text: textX_ 40 and size
        // 24 give x = 8. Moving the text therefore moves the icon too.
        canvas->DrawImage(&icon_, (textX_ - s) / 2, (height - s) / 2, s, s, 0.0, 1.0);
    }
    canvas->Redraw();
}

void CUserMenuItem::SetTextColor(uint32_t colour) {
    textColor_ = colour;
    Draw(0);
}

void CUserMenuItem::SetSeparator(bool on) {
    hasSeparator_ = on;
    Draw(0);
}

int CUserMenuItem::SetTextX(int x) {
    if (x > 0) textX_ = x;
    return textX_;
}

// Only stores the colours; they show at the next Draw, which the menu's SetItemColors makes
// itself.
void CUserMenuItem::SetColors(uint32_t normal, uint32_t hover, uint32_t pressed) {
    normalBack_ = normal;
    hoverBack_ = hover;
    pressedBack_ = pressed;
}

void CUserMenuItem::SetSeparatorColors(uint32_t upper, uint32_t lower) {
    separatorUpper_ = upper;
    separatorLower_ = lower;
}

int CUserMenuItem::GetIconSize() const {
    // A height of 23 is used as it is; 0, 24 or more gives 24.
    return icon_.height >= 1 && icon_.height < kMaxIconSize ? icon_.height : kMaxIconSize;
}

void CUserPopupMenu::Create(int width, int itemHeight, int fontSize, uint32_t background) {
    width_ = width;
    itemHeight_ = itemHeight;
    fontSize_ = fontSize;
    // The body starts one item high; Layout resizes it to fit the chain.
    canvas_ = CreateCanvas(width, itemHeight, background);
    if (canvas_ != nullptr) SetBody(canvas_, kWidgetBodyLinks);
    SetEventReceiver(1);
    BindEvent(EVT_FOCUS_LOST, GetId(), EVT_HIDE);
    SetAlwaysOnTop();
}

CUserMenuItem* CUserPopupMenu::AddItem(const char* text, const EngineMessage* click, uint32_t textColor, uint32_t,
                                       bool bold) {
    // Items are added to the scene that holds the menu; a menu without one serves as the scene
    // itself.
    SceneObject* scene = GetScene() != nullptr ? GetScene() : this;
    CUserMenuItem* item = scene->AddObject(std::make_unique<CUserMenuItem>());
    if (item == nullptr) return nullptr;
    item->Create(text, width_, itemHeight_, fontSize_, 0xFFFFFF, 0, click);
    item->SetZ(GetZ() + 0.01);
    item->SetBold(bold);
    // This call also paints the item, so it follows SetBold: the first picture then has the right
    // weight.
    item->SetTextColor(textColor);
    AttachChild(item, kMenuItemLinks);
    if (first_ == nullptr) {
        first_ = item;
    } else {
        CUserMenuItem* last = first_;
        while (last->GetNext() != nullptr) last = last->GetNext();
        last->SetNext(item);
    }
    Layout();
    return item;
}

bool CUserPopupMenu::AddSeparator() {
    if (first_ == nullptr) return false;
    CUserMenuItem* last = first_;
    while (last->GetNext() != nullptr) last = last->GetNext();
    // The line belongs to whichever item is last now, so call this between the AddItem calls it
    // should divide.
    last->SetSeparator(true);
    return true;
}

void CUserPopupMenu::SetEnabledByMessage(uint32_t target, uint32_t code, bool enabled) {
    ForEachItem([&](CUserMenuItem& item) {
        const EngineMessage& click = item.GetClickMessage();
        // Target and code must both match; items that share a click message change together.
        if (click.target == target && click.code == code) item.SetEnabled(enabled ? 1 : 0);
    });
}

void CUserPopupMenu::Layout() {
    if (first_ == nullptr) {
        Hide();
        Redraw();
        return;
    }
    int count = 0;
    for (CUserMenuItem* item = first_; item != nullptr; item = item->GetNext()) ++count;
    // Three items of 120 by 24 with margin 2 make a body of 124 by 76.
    const int width = width_ + 2 * margin_, height = count * itemHeight_ + 2 * margin_;
    SceneObject* body = GetBody();
    if (canvas_ != nullptr) {
        canvas_->Resize(width, height);
        canvas_->SetSize(width, height);
        canvas_->Clear();
        // Each layout draws the border in colour 0, so a colour given to SetBorder lasts until the
        // next AddItem; set it after the last item.
        canvas_->DrawBorder(0, 1);
    }
    // The point is the middle of the item's slot, with odd sizes rounded up. For a body at 0, 0
    // and items of 120 by 24, x is 62 and y runs 14, 38, 62.
    const int x = static_cast<int>(body->GetLeft() + (width_ + 1) / 2 + margin_);
    int y = static_cast<int>(body->GetTop() + (itemHeight_ + 1) / 2 + margin_);
    for (CUserMenuItem* item = first_; item != nullptr; item = item->GetNext()) {
        item->MoveTo(x, y);
        item->Redraw();
        y += itemHeight_;
    }
}

// An index past the end gives null, as does an empty menu.
CUserMenuItem* CUserPopupMenu::GetItem(size_t index) const {
    CUserMenuItem* item = first_;
    for (size_t i = 0; item != nullptr && i < index; ++i) item = item->GetNext();
    return item;
}

CUserMenuItem* CUserPopupMenu::FindItemByText(const char* text) const {
    if (text == nullptr) return nullptr;
    for (CUserMenuItem* item = first_; item != nullptr; item = item->GetNext())
        if (item->GetText() == text) return item;
    return nullptr;
}

template <typename Change>
void CUserPopupMenu::ForEachItem(Change change) {
    for (CUserMenuItem* item = first_; item != nullptr; item = item->GetNext()) change(*item);
}

void CUserPopupMenu::SetItemColors(uint32_t normal, uint32_t hover, uint32_t pressed) {
    ForEachItem([&](CUserMenuItem& item) {
        item.SetColors(normal, hover, pressed);
        item.Draw(0);
    });
}

void CUserPopupMenu::SetBorder(uint32_t colour) {
    if (canvas_ == nullptr) return;
    canvas_->DrawBorder(colour, 1);
    canvas_->Redraw();
}

void CUserPopupMenu::SetSeparatorColors(uint32_t upper, uint32_t lower) {
    ForEachItem([&](CUserMenuItem& item) {
        item.SetSeparatorColors(upper, lower);
        item.Draw(0);
    });
}

void CUserPopupMenu::SetSeparatorInset(int pixels) {
    ForEachItem([&](CUserMenuItem& item) {
        item.SetSeparatorInset(pixels);
        item.Draw(0);
    });
}

void CUserPopupMenu::CenterTexts() {
    ForEachItem([&](CUserMenuItem& item) {
        const int bytes = static_cast<int>(item.GetText().size());
        // Counts each byte as half the font size wide: 8 bytes at size 12 take 48, so a width of
        // 120 gives x = 36. A text as wide as the menu or wider gives no positive x, and SetTextX
        // then keeps the old one.
        item.SetTextX((width_ - fontSize_ * bytes / 2) / 2);
        item.Draw(0);
    });
}

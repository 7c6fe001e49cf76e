/*
 * Builds amount entry boxes out of separate scene objects: a body canvas that the others are
 * attached to, a skin canvas with the drawn frame, and an edit on top. CreateParts makes these
 * once, and each box's Layout then sizes and redraws them whenever its dimensions change. The
 * combo adds a button and a drop-down list of recent values, which report back through OnEvent.
 * Parts may be null if creation failed, so the methods check before using them.
 */
#include "frame/ui/AmountBox.h"

#include <algorithm>
#include <memory>

#include "engine/CanvasObject.h"
#include "engine/ImageRef.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/MenuItem.h"
#include "engine/controls/PostedText.h"
#include "frame/ui/SoundButton.h"

// In bold mode each appended piece gets its own markup, so "12" is passed on as "<e=b>12<>".
void CNumberInputEdit::AppendText(std::string_view text) {
    if ((flags_ & kBold) == 0) {
        InputBox::AppendText(text);
        return;
    }
    std::string bold = "<e=b>";
    bold.append(text);
    bold += "<>";
    InputBox::AppendText(bold);
}

void CNumberInputEdit::InsertInputText(const InputState& input) {
    if ((flags_ & kTypes) == 0) return;
    const uint32_t key = input.keyDown;
    // These are the key codes of the top digit row and of the numeric keypad. The test covers
    // typed keys only; AppendText from code is not limited to digits.
    const bool isDigitKey = (key >= 0x30 && key <= 0x39) || (key >= 0x60 && key <= 0x69);
    if (isDigitKey) InputBox::InsertInputText(input);
}

void CNumberInputEdit::OnKeyDown(const InputState& input) {
    if ((flags_ & kTypes) != 0) InputBox::OnKeyDown(input);
}

std::string RecentValues::Add(const std::string& text) {
    std::string dropped;
    // The oldest value is at the front and makes room before the new one goes in, so the count
    // stays within kMax. Repeated values are not merged.
    if (values_.size() >= kMax) {
        dropped = values_.front();
        values_.erase(values_.begin());
    }
    values_.push_back(text);
    return dropped;
}

// ---- the skinned boxes ----------------------------------------------------------

namespace {

constexpr uint32_t kColorKey = 0xFF00FF;
// The parts follow the body but keep their own sizes when it is resized.
constexpr uint32_t kPartLinks = LINK_WIDGET_BODY & ~LINK_SCALE;
constexpr int kEditInset = 4;  // the edit is this much narrower and lower than its box
constexpr int kInnerInset = 2;
// Pixels the combo's edit is moved right of the middle of its space.
constexpr int kComboEditShift = 3;

// One source rectangle of the image drawn stretched over a destination one.
void DrawPart(CanvasObject& canvas, const ImageRef& image, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
              int dh) {
    // Very small boxes produce bands of zero width or height, which are skipped here.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    // A copy is changed because the source offsets count from the image's own x and y, and the
    // caller uses the same image for its other parts.
    ImageRef part = image;
    part.x = image.x + sx;
    part.y = image.y + sy;
    part.width = sw;
    part.height = sh;
    canvas.DrawImage(&part, dx, dy, dw, dh, 0.0, 1.0);
}

void SizeCanvas(CanvasObject& canvas, int width, int height) {
    canvas.Resize(width, height);
    canvas.SetSize(width, height);
}

std::string EditText(const CNumberInputEdit* edit) {
    if (edit == nullptr) return {};
    const PostedText text = edit->GetPlainText();
    return text != nullptr ? std::string(text.get()) : std::string();
}

}  // namespace

void FillInputInner(CanvasObject& skin, int x0, int y0, int x1, int y1, uint32_t colour) {
    // The key colour as fill means that the skin is left as drawn.
    if (colour == kColorKey) return;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) skin.SetPixel(x, y, colour);
    skin.Redraw();
}

// Each part follows the body; the edit gets the keyboard focus.
void CAmountBoxBase::CreateParts(int editWidth) {
    ImageRef image;
    GetImage(&image, "InputBoxBkg", 0);
    // An image without a size still gives a canvas of at least one pixel.
    const int w = std::max<int>(image.width, 1), h = std::max<int>(image.height, 1);
    body_ = CreateCanvas(w, h, kColorKey);
    // The body comes first because the other parts are placed on it and attached to it; without it
    // none of them is made.
    if (body_ == nullptr) return;
    SetBody(body_, kPartLinks);
    body_->Show();
    skin_ = CreateCanvas(w, h, kColorKey);
    if (skin_ != nullptr) {
        skin_->DrawImage(&image, 0, 0, image.width, image.height, 0.0, 1.0);
        // The layers are the skin at +0.1 and the edit at +0.2 above the box. SetZ repeats these
        // offsets, so change both together.
        skin_->SetZ(GetZ() + 0.1);
        skin_->MoveTo(body_->GetX(), body_->GetY());
        body_->AttachChild(skin_, kPartLinks);
    }
    edit_ = AddObject(std::make_unique<CNumberInputEdit>());
    if (edit_ == nullptr) return;
    edit_->Create(std::max(editWidth, 1), std::max(h - kEditInset, 1), CInputBoxBlock::kEditFlags);
    edit_->SetBackColor(CInputBoxBlock::kEditBack);
    edit_->SetTextColor(0);
    edit_->SetZ(GetZ() + 0.2);
    edit_->MoveTo(body_->GetX(), body_->GetY());
    body_->AttachChild(edit_, kPartLinks);
    edit_->Focus();
}

void CAmountBoxBase::SetAlwaysOnTop() {
    ControlObject::SetAlwaysOnTop();
    for (SceneObject* part : {static_cast<SceneObject*>(skin_), static_cast<SceneObject*>(edit_)})
        if (part != nullptr) part->SetAlwaysOnTop();
}

// Sets the parts again with the offsets of CreateParts, so that the edit stays above the skin at a
// new depth.
void CAmountBoxBase::SetZ(double z) {
    ControlObject::SetZ(z);
    if (skin_ != nullptr) skin_->SetZ(z + 0.1);
    if (edit_ != nullptr) edit_->SetZ(z + 0.2);
}

void CAmountBoxBase::Focus() {
    if (edit_ != nullptr) edit_->Focus();
}

void CAmountBoxBase::Clear() {
    if (edit_ != nullptr) edit_->Clear();
}

// Adds to the text already in the edit; call Clear first to replace it.
void CAmountBoxBase::SetText(const std::string& text) {
    if (edit_ == nullptr) return;
    edit_->AppendText(text);
    edit_->Focus();
}

std::string CAmountBoxBase::GetText() const { return EditText(edit_); }

void CAmountBoxBase::SetMaxLength(int length) {
    if (edit_ != nullptr) edit_->SetMaxLength(length);
}

int CInputBoxBlock::OnCreate() {
    ControlObject::OnCreate();
    ImageRef image;
    GetImage(&image, "InputBoxBkg", 0);
    CreateParts(image.width - kEditInset);
    Layout();
    return 1;
}

void CInputBoxBlock::SetSize(int width, int height) {
    // A negative size is ignored and keeps the old one, while 0 selects the image's own size in
    // Layout.
    if (width < 0 || height < 0) return;
    width_ = width;
    height_ = height;
    Layout();
}

void CInputBoxBlock::SetWidth(int width) { SetSize(width, height_); }

void CInputBoxBlock::SetHeight(int height) { SetSize(width_, height); }

// Redraws the whole box from the image, so it can be called again after any size change. It needs
// the body and the skin, but copes without the edit.
void CInputBoxBlock::Layout() {
    if (body_ == nullptr || skin_ == nullptr) return;
    ImageRef image;
    GetImage(&image, "InputBoxBkg", 0);
    const int iw = std::max<int>(image.width, 1), ih = std::max<int>(image.height, 1);
    const int w = width_ > 0 ? width_ : iw, h = height_ > 0 ? height_ : ih;
    SizeCanvas(*body_, w, h);
    SizeCanvas(*skin_, w, h);
    skin_->Clear();
    // Corners keep their size; edges and centre stretch.
    const int cw = std::min(w, iw) / 3, ch = std::min(h, ih) / 3;
    // Each axis is cut into three bands. For an image 30 wide and a box 100 wide, cw is 10: the
    // outer bands stay 10 pixels and the middle 10 are stretched over 80. For a box 12 wide, cw is
    // 4 and the middle 22 pixels are squeezed into 4.
    const int sx[] = {0, cw, iw - cw}, sw[] = {cw, iw - 2 * cw, cw};
    const int sy[] = {0, ch, ih - ch}, sh[] = {ch, ih - 2 * ch, ch};
    const int dx[] = {0, cw, w - cw}, dw[] = {cw, w - 2 * cw, cw};
    const int dy[] = {0, ch, h - ch}, dh[] = {ch, h - 2 * ch, ch};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            DrawPart(*skin_, image, sx[column], sy[row], sw[column], sh[row], dx[column], dy[row], dw[column],
                     dh[row]);
    skin_->MoveTo(body_->GetX(), body_->GetY());
    if (edit_ != nullptr) {
        // Being 4 pixels smaller and centred on the skin, the edit leaves a 2-pixel margin on each
        // side, the same as kInnerInset.
        edit_->SetBoxSize(std::max(w - kEditInset, 1), std::max(h - kEditInset, 1));
        edit_->MoveTo(skin_->GetX(), skin_->GetY());
    }
    // This has to follow the drawing of the image, which would otherwise cover the fill. The end
    // coordinates are excluded, so the outer 2 pixels keep the frame.
    FillInner(kInnerInset, kInnerInset, w - kInnerInset, h - kInnerInset, kEditBack);
}

void CInputBoxBlock::FillInner(int x0, int y0, int x1, int y1, uint32_t colour) {
    if (skin_ != nullptr) FillInputInner(*skin_, x0, y0, x1, y1, colour);
}

void CInputBoxBlock::SetEditFlags(uint32_t flags) {
    if (edit_ != nullptr) edit_->SetFlags(flags);
}

uint32_t CInputBoxBlock::GetEditFlags() const {
    // Without an edit the default flags are reported, not the ones last passed to SetEditFlags.
    return edit_ != nullptr ? edit_->GetFlags() : CNumberInputEdit::kDefaultFlags;
}

void CRecentValueList::RemoveItemByText(const char* text) {
    MenuItem* item = FindItemByText(text);
    // The item is taken out of the menu before it is destroyed, and is left alone if unlinking
    // fails. A text with no item changes nothing.
    if (item != nullptr && UnlinkItem(item)) DestroyObject(item, 1);
}

int CRecentValueCombo::OnCreate() {
    ControlObject::OnCreate();
    ImageRef image;
    GetImage(&image, "InputBoxBkg", 0);
    // This width is provisional: Layout replaces it once the button exists and its real width is
    // known.
    CreateParts(image.width - 20);
    button_ = AddSoundButton(*this, "btnQuickChat", kComboToggle);
    if (button_ != nullptr && body_ != nullptr) {
        button_->SetZ(GetZ() + 0.2);
        body_->AttachChild(button_, kPartLinks);
    }
    Layout();
    return 1;
}

void CRecentValueCombo::SetZ(double z) {
    CAmountBoxBase::SetZ(z);
    if (button_ != nullptr) button_->SetZ(z + 0.2);
}

void CRecentValueCombo::SetAlwaysOnTop() {
    CAmountBoxBase::SetAlwaysOnTop();
    if (button_ != nullptr) button_->SetAlwaysOnTop();
}

void CRecentValueCombo::SetWidth(int width) {
    if (width < 0) return;
    width_ = width;
    Layout();
}

void CRecentValueCombo::Layout() {
    if (body_ == nullptr || skin_ == nullptr) return;
    ImageRef image;
    GetImage(&image, "InputBoxBkg", 0);
    // The height comes from the image alone; a combo is stretched only sideways.
    const int iw = std::max<int>(image.width, 1), h = std::max<int>(image.height, 1);
    const int w = width_ > 0 ? width_ : iw;
    SizeCanvas(*body_, w, h);
    SizeCanvas(*skin_, w, h);
    skin_->Clear();
    if (iw < w) {
        // Both halves as they are, a two-pixel column stretched between.
        const int half = iw / 2;
        // For an image 100 wide and a box 160 wide, each half takes 50 pixels and image columns 50
        // and 51 are stretched over the 60 between.
        DrawPart(*skin_, image, 0, 0, half, h, 0, 0, half, h);
        DrawPart(*skin_, image, half, 0, 2, h, half, 0, w - 2 * half, h);
        DrawPart(*skin_, image, iw - half, 0, half, h, w - half, 0, half, h);
    } else {
        // The image's two ends, its middle left out.
        DrawPart(*skin_, image, 0, 0, (w + 1) / 2, h, 0, 0, (w + 1) / 2, h);
        // The left part is rounded up and the right one down, so an odd width is filled exactly:
        // 61 splits into 31 and 30.
        DrawPart(*skin_, image, iw - w / 2, 0, w / 2, h, (w + 1) / 2, 0, w / 2, h);
    }
    skin_->MoveTo(body_->GetX(), body_->GetY());
    const int buttonWidth = button_ != nullptr ? static_cast<int>(button_->GetWidth()) : 0;
    if (edit_ != nullptr) {
        const int editWidth = std::max(w - buttonWidth, 1);
        edit_->SetBoxSize(editWidth, std::max(h - kEditInset, 1));
        // MoveTo takes the centre. With a box 160 wide and a button of 20, the edit is 140 wide
        // and its centre lies 73 pixels from the body's left edge.
        edit_->MoveTo(body_->GetLeft() + (w - buttonWidth) / 2.0 + kComboEditShift, body_->GetY());
    }
    // Puts the button's right edge one pixel beyond the body's.
    if (button_ != nullptr) button_->MoveTo(body_->GetRight() - buttonWidth / 2.0 + 1, body_->GetY());
    FillInputInner(*skin_, kInnerInset, kInnerInset, w - kInnerInset, h - kInnerInset, CInputBoxBlock::kEditBack);
}

// The list is made with the first value, so until then list_ is null and the button does nothing.
// Later calls reuse it, and the item of a value pushed out of recent_ is removed before the new
// one is added.
void CRecentValueCombo::AddRecentValue(const std::string& text) {
    if (list_ == nullptr) {
        list_ = AddObject(std::make_unique<CRecentValueList>());
        if (list_ == nullptr) return;
        const int w = body_ != nullptr ? static_cast<int>(body_->GetWidth()) : width_;
        list_->Create(std::max(w - 2, 1), kItemHeight, kListFontSize, kListColorKey);
        // Left to the menu, a press on the drop-down button would hide the
        // open list and the button's click show it again at once.
        list_->RemoveEventBinding(EVT_FOCUS_LOST);
        list_->BindEvent(EVT_FOCUS_LOST, GetId(), kComboListFocusLost);
        list_->SetAlwaysOnTop();
        list_->SetZ(kListZ);
        list_->Hide();
    }
    const std::string dropped = recent_.Add(text);
    if (!dropped.empty()) list_->RemoveItemByText(dropped.c_str());
    // The item's message carries the address of the string held in recent_, not of the caller's
    // `text`, because OnEvent reads it only when the item is chosen later.
    const std::string& stored = recent_.Values().back();
    const EngineMessage chosen(GetId(), kComboChosen, reinterpret_cast<uintptr_t>(&stored),
                               reinterpret_cast<uintptr_t>(list_));
    list_->AddItem(stored.c_str(), &chosen, kItemColour, 0);
    if (!list_->IsShown()) list_->Hide();
}

void CRecentValueCombo::ToggleList() {
    if (list_ == nullptr) return;
    if (list_->IsShown()) {
        list_->Hide();
        list_->Redraw();
        return;
    }
    // The list takes the focus on opening, so that pressing elsewhere makes it lose the focus and
    // reach the kComboListFocusLost case.
    SetFocus(list_->GetId());
    // Coordinates are centres, so half sizes line the list up with the button's right edge and put
    // its top at the button's bottom: a right edge of 300 and a width of 158 give x 221.
    if (button_ != nullptr)
        list_->MoveTo(button_->GetRight() - list_->GetWidth() / 2, button_->GetBottom() + list_->GetHeight() / 2);
    list_->Show();
    list_->Redraw();
}

int CRecentValueCombo::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case kComboToggle: ToggleList(); return 1;
        case kComboListFocusLost: {
            if (list_ == nullptr || !list_->IsShown()) return 1;
            InputState input;
            GetInputState(&input);
            // With the cursor on the button the list stays open, and the button's own kComboToggle
            // closes it.
            if (button_ != nullptr && button_->HitTest(input.x, input.y)) return 1;
            list_->Hide();
            list_->Redraw();
            return 1;
        }
        case kComboChosen: {
            // param1 is the address of the chosen string, set in AddRecentValue. Clear comes first
            // because AppendText would add to the old amount.
            if (edit_ != nullptr && message.param1 != 0) {
                edit_->Clear();
                edit_->AppendText(*reinterpret_cast<const std::string*>(message.param1));
                edit_->Focus();
            }
            // The pointer from the message is compared with list_ before use, so only this combo's
            // own list is hidden.
            if (auto* list = reinterpret_cast<CRecentValueList*>(message.param2); list != nullptr && list == list_) {
                list->Hide();
                list->Redraw();
            }
            return 1;
        }
        default: return ControlObject::OnEvent(message);
    }
}

/*
 * Paints the rows of the standings list and answers the mouse on them. Each row is a rich-text
 * element that draws itself on its own canvas, whose mouse events are bound to the list's id with
 * the row's address as a parameter, so the list's OnEvent gets the row back with a cast. The list
 * keeps one selected row, and the menu commands act on that row rather than on a message
 * parameter; a click therefore selects first and then shows the menu or asks for details.
 */
#include "frame/ui/MatchPlayerList.h"

#include <cstring>
#include <memory>

#include "engine/CanvasObject.h"
#include "engine/controls/MenuItem.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/GameNotifyHandler.h"
#include "frame/MatchRecords.h"
#include "frame/TextFormat.h"
#include "platform/Clipboard.h"

namespace {

constexpr uint32_t kHighlightInk = 4223874;
constexpr uint32_t kInk = 4282664;
constexpr int kFontSize = 12;
constexpr int kOutState = -4;  // out, but shown with the score
constexpr int kMenuWidth = 102;
constexpr int kMenuHeight = 92;
constexpr uint32_t kMenuBorder = 0xE7BFC8;
constexpr uint32_t kMenuLinks = LINK_SHOW | LINK_HIDE | LINK_REDRAW | LINK_MOVE | LINK_OWNED;
constexpr size_t kCallBodyBytes = 40;
constexpr uint32_t kCallNotice = 201200;

// Copied out with memcpy because the record is a plain byte array, whose fields need not be
// aligned for an int32_t.
int32_t RowWord(const PlayerViewRow& row, size_t offset) {
    int32_t value = 0;
    std::memcpy(&value, row.bytes + offset, sizeof value);
    return value;
}

// Text centred on (cx, cy), each byte half the font's size wide.
void DrawCentred(CanvasObject& canvas, int cx, int cy, const std::string& text) {
    // Six bytes at 12 pixels are 36 wide, so the text starts 18 left of cx and 6 above cy.
    const int width = static_cast<int>(text.size()) * kFontSize / 2;
    canvas.DrawText(cx - width / 2, cy - kFontSize / 2, text);
}

CGameConnection* Connection() {
    CGameApp* app = GetGameApp();
    return app != nullptr ? app->GetConnection() : nullptr;
}

}  // namespace

// The record and style are stored before the canvas is made, so GetRowName and GetUserId still
// answer for a row whose canvas could not be created; such a row just has no body and Draw does
// nothing.
void CMatchListBlock::Create(uint32_t listId, int width, int height, const PlayerViewRow& row, int style) {
    listId_ = listId;
    row_ = row;
    style_ = style;
    canvas_ = CreateCanvas(width, height, 0xFF00FF);
    if (canvas_ == nullptr) return;
    canvas_->SetTextColor(0, 1.0);
    SetBody(canvas_, LINK_WIDGET_BODY);
    // The events carry a bare address, which is good only as long as the row exists.
    const uintptr_t self = reinterpret_cast<uintptr_t>(this);
    canvas_->BindEvent(EVT_LBUTTON_DOWN, listId, MATCH_LIST_ROW_LEFT, self);
    canvas_->BindEvent(EVT_RBUTTON_DOWN, listId, MATCH_LIST_ROW_RIGHT, self);
    canvas_->BindEvent(EVT_MOUSE_ENTER, listId, MATCH_LIST_ROW_ENTER, self);
    canvas_->BindEvent(EVT_MOUSE_LEAVE, listId, MATCH_LIST_ROW_LEAVE, self);
    Draw();
}

int CMatchListBlock::OnEvent(const EngineMessage& message) {
    // Only the width comes from the message and the height is kept. The columns sit at fractions
    // of the width, so the row must be painted again.
    if (message.code == RTB_MSG_RESIZE_ELEMENT && canvas_ != nullptr) {
        const int height = static_cast<int>(canvas_->GetHeight());
        canvas_->Resize(static_cast<int>(message.param1), height);
        canvas_->SetSize(static_cast<double>(message.param1), height);
        Draw();
        return 0;
    }
    return RichElement::OnEvent(message);
}

void CMatchListBlock::Draw() {
    if (canvas_ == nullptr) return;
    const int w = static_cast<int>(canvas_->GetWidth()), h = static_cast<int>(canvas_->GetHeight());
    canvas_->Clear();
    // The highlight wins over the style: style 5 draws frame 1, but frame 0 while highlighted.
    // Other styles are used directly as the frame number. Boldness depends on the style alone, so
    // an own row stays bold under the highlight.
    drawnFrame_ = isHighlighted_ ? 0 : style_ == kOwnStyle ? 1 : style_;
    ImageRef background;
    if (GetImage(&background, "MatchListBlock", drawnFrame_)->descriptor != nullptr)
        canvas_->DrawImage(&background, 0, 0, w, h, 0, 1.0);
    isDrawnBold_ = style_ == kOwnStyle;
    canvas_->SetTextColor(isHighlighted_ ? kHighlightInk : kInk, 1.0);
    canvas_->SetFont(kFontSize, isDrawnBold_ ? 700 : 400, "宋体");
    // Columns are centred at one eighth, one half and seven eighths of the width: 20, 80 and 140
    // on a row 160 wide.
    DrawCentred(*canvas_, w / 8, h / 2, FormatText("%d", RowWord(row_, match::kRowRank)));
    DrawCentred(*canvas_, w / 2, h / 2, GetRowName());
    const bool isOut = RowWord(row_, match::kRowOut) != 0 && RowWord(row_, match::kRowState) != kOutState;
    drawnRight_ = isOut ? "出局" : FormatText("%d", RowWord(row_, match::kRowScore));
    DrawCentred(*canvas_, 7 * w / 8, h / 2, drawnRight_);
    canvas_->Redraw();
}

void CMatchListBlock::SetHighlight(int on) {
    // Background frame and ink both depend on the flag, so the whole row is repainted.
    isHighlighted_ = on != 0;
    Draw();
}

std::string CMatchListBlock::GetRowName() const {
    const char* name = reinterpret_cast<const char*>(row_.bytes + match::kRowName);
    // strnlen stops at the field's end, so a name that fills the field without a NUL is still read
    // within bounds.
    return std::string(name, strnlen(name, match::kRowNameBytes));
}

int CMatchListBlock::GetUserId() const { return RowWord(row_, match::kRowUserId); }

void CMatchPlayerList::Clear() {
    RichTextBox::Clear();
    // The selection is a bare pointer into the rows just cleared; if kept, the next SelectRow
    // would call SetHighlight on a row no longer in the list.
    selected_ = nullptr;
}

void CMatchPlayerList::ResetFont() {
    SetFontSize(kFontSize);
    SetTextColor(0);
}

void CMatchPlayerList::CreateMenu() {
    // The menu is built once. If the canvas fails, menu_ stays null, ShowMenu does nothing, and a
    // later call tries again.
    if (menu_ != nullptr) return;
    menu_ = CreateCanvas(kMenuWidth, kMenuHeight, 0xFFFFFF);
    if (menu_ == nullptr) return;
    menu_->SetColorKey(0xFFFFFF);
    menu_->DrawBorder(kMenuBorder, 1);
    menu_->SetZ(GetZ() + 100);
    menu_->Hide();
    const struct {
        const char* text;
        uint32_t code;
    } items[] = {{"查看详细", MATCH_LIST_DETAILS}, {"呼叫玩家", MATCH_LIST_CALL}, {"复制玩家名", MATCH_LIST_COPY_NAME}};
    // Item centres fall at 16, 46 and 76 below the menu's top; at 30 high they cover 1 to 91,
    // inside the border of the 92-high canvas.
    int y = static_cast<int>(menu_->GetTop()) + 16;
    for (const auto& item : items) {
        auto* button = AddObject(std::make_unique<MenuItem>());
        // An item that cannot be added is left out without advancing y, so the next one takes its
        // place.
        if (button == nullptr) continue;
        const EngineMessage click(GetId(), item.code);
        button->Create(item.text, 100, 30, kFontSize, 0xFFFFFF, 0, &click);
        // Kept because ShowMenu enables or disables this item each time the menu opens.
        if (item.code == MATCH_LIST_CALL) {
            button->SetName("BTN_MATCH_LIST_POPMENU_CALLPLAYER");
            callItem_ = button;
        }
        button->MoveTo(menu_->GetX(), y);
        button->SetZ(menu_->GetZ() + 0.001);
        button->Hide();
        menu_->AttachChild(button, kMenuLinks);
        y += 30;
    }
    selected_ = nullptr;
}

// Selecting the same row again does nothing, not even the sound. A null row takes the highlight
// off the old one and leaves nothing selected.
void CMatchPlayerList::SelectRow(CMatchListBlock* row) {
    if (row == selected_) return;
    if (selected_ != nullptr) selected_->SetHighlight(0);
    if (row != nullptr) row->SetHighlight(1);
    selected_ = row;
    PlaySound("SndSelectBlock", 1, nullptr);
}

void CMatchPlayerList::ShowMenu(bool isShown) {
    if (menu_ == nullptr) return;
    // Without a selected row a request to show hides the menu instead, as its commands would have
    // no player to act on.
    if (!isShown || selected_ == nullptr) {
        menu_->Hide();
        menu_->Redraw();
        return;
    }
    // Puts the menu's right edge 20 pixels inside the list's: with the list's right at 500 and a
    // width of 102 the centre is 429 and the edge 480. The menu is moved by the difference from
    // its present place, level with the selected row.
    const double x = GetRight() - menu_->GetWidth() / 2 - 20;
    menu_->MoveBy(x - menu_->GetX(), selected_->GetY() - menu_->GetY());
    menu_->Show();
    menu_->Redraw();
    CGameApp* app = GetGameApp();
    // A player can be called only while seated; -1 means no chair, and without an app the item is
    // disabled too.
    if (callItem_ != nullptr)
        callItem_->SetEnabled(app != nullptr && app->GetUserChair(selected_->GetUserId()) != -1 ? 1 : 0);
}

void CMatchPlayerList::SendDetails() {
    if (selected_ == nullptr) return;
    if (CGameConnection* connection = Connection()) (void)connection->SendUserAction(selected_->GetUserId());
}

void CMatchPlayerList::CallSelected() {
    CGameApp* app = GetGameApp();
    if (selected_ == nullptr || app == nullptr) return;
    const int user = selected_->GetUserId();
    const int chair = app->GetUserChair(user);
    // The chair is looked up again here, since the player may have left it after the menu opened
    // and enabled the item.
    if (chair == -1 || app->IsRandomSeatRoom()) return;
    if (CGameConnection* connection = app->GetConnection()) (void)connection->CallPlayer(user);
    // The call shows at once, as the server's notice of it would.
    const int32_t words[6] = {app->GetUserId(), app->GetRoomId(), app->GetTableNo(), app->GetChairNo(), user, chair};
    // The six words fill the first 24 of the 40 bytes and the rest stays zero.
    uint8_t body[kCallBodyBytes] = {};
    std::memcpy(body, words, sizeof words);
    if (CGameNotifyHandler* handler = app->GetNotifyHandler()) handler->OnNotify(kCallNotice, body, sizeof body);
}

int CMatchPlayerList::OnEvent(const EngineMessage& message) {
    // Meaningful only for the four row messages; the menu's cases never use it and work on
    // selected_.
    auto* row = reinterpret_cast<CMatchListBlock*>(message.param1);
    switch (message.code) {
        case MATCH_LIST_ROW_LEFT:
            // SelectRow must come first because SendDetails reads selected_. Hiding the menu
            // removes one left open for another row.
            SelectRow(row);
            ShowMenu(false);
            SendDetails();
            return 1;
        case MATCH_LIST_ROW_RIGHT:
            SelectRow(row);
            ShowMenu(true);
            return 1;
        case MATCH_LIST_COPY_NAME:
            if (selected_ != nullptr) (void)platform::SetClipboardText(selected_->GetRowName());
            ShowMenu(false);
            return 1;
        case MATCH_LIST_HIDE_MENU: ShowMenu(false); return 1;
        case MATCH_LIST_DETAILS:
            ShowMenu(false);
            SendDetails();
            return 1;
        case MATCH_LIST_CALL:
            CallSelected();
            ShowMenu(false);
            return 1;
        case MATCH_LIST_ROW_ENTER:
            // Hovering changes the highlight only; selected_ and the menu stay with the row last
            // clicked.
            if (row != nullptr) row->SetHighlight(1);
            return 1;
        case MATCH_LIST_ROW_LEAVE:
            if (row != nullptr) row->SetHighlight(0);
            return 1;
        default: return RichTextBox::OnEvent(message);
    }
}

/*
 * Draws a scrollable table of the game's users, with a right-click menu of actions on the chosen
 * one. The bar owns the columns, header and scroll bars, and the block inside it owns the row
 * records, their canvas and the menu. Columns go in first, then Create builds the pieces and ends
 * in Layout, which places them and refills the rows from the application. A wheel or step event
 * changes a scroll bar's position; the bar reports it back as an event, and OnScroll then moves
 * the canvases. Mouse events on the rows set the selected index, and the menu commands act on that
 * index.
 */
#include "frame/ui/UserList.h"

#include <algorithm>
#include <memory>

#include "engine/CanvasObject.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/GameNotifyHandler.h"
#include "frame/TextFormat.h"
#include "frame/ui/GameFrame.h"
#include "frame/ui/PlayerPanelCard.h"
#include "frame/ui/PlayerPanels.h"
#include "frame/ui/UserPopupMenu.h"

namespace {

// The key shared by the canvases made here: pixels of this colour count as empty, so filling an
// area with it erases that area.
constexpr uint32_t kColourKey = 0xFF00FF;
constexpr double kAboveBar = 0.005;
// Smaller than kAboveBar, so the filler and the corner lie under the header and the rows wherever
// they overlap.
constexpr double kFillerAboveBar = 0.001;
constexpr double kMenuAboveBlock = 100;
constexpr int kMenuWidth = 162;
constexpr int kMenuItemHeight = 30;
constexpr int kHorizontalStep = 10;
// Engine string settings naming the scroll bars' images: track, thumb, grip
// and the two arrows.
constexpr uint32_t kHorizontalImages = 27;
constexpr uint32_t kVerticalImages = 22;

CGameApp* App() { return GetGameApp(); }

// The engine places an object's first pixel at centre - (size + 1) / 2.
int CentreFor(int start, int size) { return start + (size + 1) / 2; }

// A missing object measures 0, so the layout sums below work unchanged when a scroll bar could not
// be made.
int Width(const SceneObject* o) { return o != nullptr ? static_cast<int>(o->GetWidth()) : 0; }
int Height(const SceneObject* o) { return o != nullptr ? static_cast<int>(o->GetHeight()) : 0; }

// MoveTo takes a centre, so the corner is converted using the object's current size: left 10 and
// width 5 give 10 + 3 = 13. Resize an object before placing it, or its corner ends up elsewhere.
void PlaceTopLeft(SceneObject* o, int left, int top) {
    if (o != nullptr) o->MoveTo(CentreFor(left, Width(o)), CentreFor(top, Height(o)));
}

// An unset or empty setting leaves the reference as constructed, without asking for an image.
ImageRef SettingImage(EngineObject& scene, uint32_t setting) {
    ImageRef ref;
    const char* name = scene.GetStringSetting(setting);
    if (name != nullptr && *name != '\0') scene.GetImage(&ref, name, 0);
    return ref;
}

// The five images sit in consecutive settings from the first one: track, thumb, grip, then the two
// arrows, so the vertical bar reads 22 to 26 and the horizontal one 27 to 31.
CUserListScrollBar* MakeScrollBar(CUserListBar& bar, bool isVertical) {
    auto* scroll = bar.AddObject(std::make_unique<CUserListScrollBar>());
    if (scroll == nullptr) return nullptr;
    const uint32_t first = isVertical ? kVerticalImages : kHorizontalImages;
    const ImageRef track = SettingImage(bar, first);
    // The track image decides the bar's thickness, at least 1 pixel. The length of 100 is
    // provisional; SetScrollSettings replaces it once the panel's size is known.
    const int thickness = isVertical ? std::max(track.width, 1) : std::max(track.height, 1);
    scroll->Create(bar.GetId(), isVertical ? thickness : 100, isVertical ? 100 : thickness, isVertical ? 1 : 0, 0);
    scroll->SetTrackImage(track);
    scroll->SetThumbImage(SettingImage(bar, first + 1));
    scroll->SetThumbPattern(SettingImage(bar, first + 2));
    if (isVertical) {
        scroll->CreateUpButton(SettingImage(bar, first + 3));
        scroll->CreateDownButton(SettingImage(bar, first + 4));
    } else {
        scroll->CreateLeftButton(SettingImage(bar, first + 3));
        scroll->CreateRightButton(SettingImage(bar, first + 4));
    }
    return scroll;
}

}  // namespace

// ---- CUserListScrollBar ----

void CUserListScrollBar::Create(uint32_t target, int width, int height, int orientation, int reserved) {
    // Kept because NotifyPosition addresses its event to this object.
    owner_ = target;
    ScrollBarControl::Create(target, width, height, orientation, reserved);
}

// Sends position, visible size and total size as a pointer to a local array, with the direction in
// the second parameter. The array ends with this call, so a receiver must read it while handling
// the event and not keep the pointer.
void CUserListScrollBar::NotifyPosition() {
    double values[3] = {GetPosition(), GetVisible(), GetTotal()};
    SendEvent(EngineMessage(owner_, EVT_SCROLL_CHANGED, reinterpret_cast<uintptr_t>(values), IsVertical() ? 1 : 0));
}

// ---- CUserListBlock ----

void CUserListBlock::Create(int width, int height) {
    ImageRef row;
    // The row picture sets the row height; without a usable picture rowHeight_ keeps its initial
    // value. HitRow divides by it, so a height of 0 is refused here.
    if (GetImage(&row, "UserListBlock", 0)->descriptor != nullptr && row.height > 0) rowHeight_ = row.height;
    canvas_ = CreateCanvas(std::max(width, 1), std::max(height, 1), kColourKey);
    if (canvas_ == nullptr) return;
    SetBody(canvas_, LINK_WIDGET_BODY);
    // The canvas receives the mouse, but the events are routed to this block under its own message
    // codes, which OnEvent handles.
    canvas_->BindEvent(EVT_LBUTTON_DOWN, GetId(), USERLIST_MSG_LEFT_DOWN);
    canvas_->BindEvent(EVT_RBUTTON_DOWN, GetId(), USERLIST_MSG_RIGHT_DOWN);
    canvas_->BindEvent(EVT_MOUSE_MOVE, GetId(), USERLIST_MSG_MOUSE_MOVE);
    canvas_->BindEvent(EVT_MOUSE_LEAVE, GetId(), USERLIST_MSG_MOUSE_LEAVE);
}

void CUserListBlock::CreateMenu() {
    // The menu is added to the scene when there is one, and to the block itself otherwise. Its
    // depth is taken from the block's, so the block's depth must be set before this call.
    SceneObject* scene = GetScene() != nullptr ? GetScene() : this;
    menu_ = scene->AddObject(std::make_unique<CUserPopupMenu>());
    if (menu_ == nullptr) return;
    menu_->Create(kMenuWidth, kMenuItemHeight, 12, 0xF0F0F0);
    menu_->SetZ(GetZ() + kMenuAboveBlock);
    struct Item {
        const char* text;
        uint32_t code;
        bool isBold;
        bool hasLine;
    };
    // ShowMenu finds items by their position in this table: 0 name, 2 silver, 3 score, 4 level, 5
    // card view, 6 call. Separators do not count. Reordering or inserting an entry means changing
    // those indexes too.
    static constexpr Item kItems[] = {
        {"", USERLIST_MSG_INFO_ITEM, false, true},         {"查看详细", USERLIST_MSG_SHOW_DETAIL, true, true},
        {"", USERLIST_MSG_INFO_ITEM, false, false},        {"", USERLIST_MSG_INFO_ITEM, false, false},
        {"", USERLIST_MSG_INFO_ITEM, false, true},         {"允许旁观看牌", USERLIST_MSG_CARD_VIEW, true, false},
        {"呼叫玩家", USERLIST_MSG_CALL, true, false},      {"复制玩家名", USERLIST_MSG_COPY_NAME, true, false},
    };
    for (const Item& item : kItems) {
        const EngineMessage click(GetId(), item.code);
        menu_->AddItem(item.text, &click, 0, 0, item.isBold);
        if (item.hasLine) menu_->AddSeparator();
    }
    menu_->Hide();
}

// Takes an index outside the rows as "nothing selected"; the sound plays just for a row that
// exists.
void CUserListBlock::SelectRow(int index) {
    selected_ = index;
    if (IsRow(index)) PlaySound("SndSelectBlock", 1, nullptr);
}

// Hides the menu, or opens it for the selected row, so SelectRow must come first. Negative
// coordinates mean that no mouse position is known.
void CUserListBlock::ShowMenu(bool show, int x, int y) {
    if (menu_ == nullptr) return;
    if (!show) {
        menu_->Hide();
        menu_->Redraw();
        return;
    }
    // Padding rows without a user, and an empty selection, get no menu.
    if (!IsUserRow(selected_)) return;
    CGameApp* app = App();
    SetFocus(menu_->GetId());
    const int mw = Width(menu_), mh = Height(menu_);
    if (x < 0 || y < 0) {
        // The menu's centre goes 10 pixels inside the block's right edge, and half its height
        // below the block's top so that the two tops line up.
        menu_->MoveTo(static_cast<int>(GetBody()->GetRight()) - 10, static_cast<int>(GetBody()->GetTop()) + mh / 2);
    } else {
        const Rect panel = GetSubSystemRect();
        // Opens one pixel off the pointer and shifts back at the right and bottom edges: with x
        // 700, a menu 162 wide and a panel ending at 800, left 701 would reach 863, so it becomes
        // 638.
        int left = x + 1, top = y + 1;
        if (left + mw > panel.right) left = panel.right - mw;
        if (top + mh > panel.bottom) top = panel.bottom - mh;
        PlaceTopLeft(menu_, left, top);
    }
    menu_->Show();
    menu_->Layout();
    const UserRecord& user = GetRow(selected_).user;
    if (CUserMenuItem* item = menu_->GetItem(0)) {
        ImageRef icon;
        const std::string avatar = GetAvatarPath(user.character, 1);
        if (!avatar.empty() && GetImage(&icon, avatar.c_str(), 0)->descriptor != nullptr) {
            // Skips the avatar's first pixel row and limits the rest to 30 rows: a height of 32
            // gives 31, cut to 30, while a height of 20 gives 19.
            icon.y += 1;
            icon.height = std::min(icon.height - 1, 30);
        }
        item->SetIcon(icon);
        item->SetText(RecordUserName(user).c_str());
    }
    if (CUserMenuItem* item = menu_->GetItem(2)) item->SetText(FormatText("银子：%d两", user.silver).c_str());
    if (CUserMenuItem* item = menu_->GetItem(3)) item->SetText(FormatText("积分：%d分", user.score).c_str());
    if (CUserMenuItem* item = menu_->GetItem(4)) item->SetText(("级别：" + RecordLevelTitle(user)).c_str());
    // The user's own data is filled in by now; what remains depends on the application's state.
    if (app == nullptr) return;
    const UserMenuState state = UserMenuStateFor(*app, user, cardViewUsers_);
    if (CUserMenuItem* item = menu_->GetItem(6)) item->SetEnabled(state.isCallEnabled ? 1 : 0);
    if (CUserMenuItem* item = menu_->GetItem(5)) {
        // The label names what a click will do, so a user who may already see the cards gets the
        // forbidding text. AnswerCardViewOfSelected does the matching toggle.
        item->SetText(state.isCardViewEnabled && state.isCardViewAllowed ? "禁止旁观看牌" : "允许旁观看牌");
        item->SetEnabled(state.isCardViewEnabled ? 1 : 0);
    }
}

// Both indexes point into rows_, so they are dropped with it. A menu still open over a refill then
// finds no selected user, and its commands do nothing.
void CUserListBlock::ClearRows() {
    rows_.clear();
    selected_ = hovered_ = -1;
}

// Returns the number of rows after the addition, not the new row's index.
int CUserListBlock::AddRow(const UserListRecord& record) {
    rows_.push_back(record);
    return GetRowCount();
}

void CUserListBlock::SetBlockSize(int width, int height) {
    // Sizes are raised to at least 1, so an empty list still has a valid canvas.
    if (canvas_ == nullptr) return;
    canvas_->Resize(std::max(width, 1), std::max(height, 1));
    canvas_->SetSize(std::max(width, 1), std::max(height, 1));
}

// The rows' pictures go in one batch (the canvas makes one colour-key pass
// over itself per batch), then their texts.
void CUserListBlock::DrawAllRows() {
    if (canvas_ == nullptr) return;
    canvas_->Clear();
    DrawRows(0, GetRowCount());
    canvas_->Redraw();
}

// Repaints one row's strip in the canvas; the caller has to call Redraw, which lets SetHovered
// repaint two rows and redraw once. The strip is cleared to the colour key first, or the old text
// would stay under the new. Row 2 at height 32 covers y 64 to 96.
void CUserListBlock::DrawRow(int index) {
    if (canvas_ == nullptr || !IsRow(index)) return;
    canvas_->SetFillColor(kColourKey);
    canvas_->FillRect(0, index * rowHeight_, Width(canvas_), (index + 1) * rowHeight_);
    DrawRows(index, index + 1);
}

// Draws the rows from first up to but not including end, without clearing or redrawing. The bar
// supplies the columns, so nothing is drawn until SetBar has been called.
void CUserListBlock::DrawRows(int first, int end) {
    CGameApp* app = App();
    if (canvas_ == nullptr || bar_ == nullptr) return;
    const int h = rowHeight_, width = Width(canvas_);
    // Two pictures a row at most; the placements point into `pictures`.
    std::vector<ImageRef> pictures(static_cast<size_t>(std::max(end - first, 0)) * 2);
    // These hold addresses of elements in the vector above, which is why that one gets its full
    // size at once: growing it would move the elements and leave the addresses dangling.
    std::vector<CanvasObject::ImagePlacement> placements;
    for (int index = first; index < end; ++index) {
        const UserListRecord& row = GetRow(index);
        const int y = index * h;
        ImageRef& back = pictures[static_cast<size_t>(index - first) * 2];
        ImageRef& picture = pictures[static_cast<size_t>(index - first) * 2 + 1];
        // A hovered row takes frame 0 whatever its stripe; otherwise stripe 1 takes frame 2 and
        // other stripes frame 1.
        const int frame = row.isHovered ? 0 : row.stripe == 1 ? 2 : 1;
        if (GetImage(&back, "UserListBlock", frame)->descriptor != nullptr) placements.push_back({&back, 0, y, width, h});
        // A row with user id 0 is padding: it keeps its background but gets no picture and,
        // further down, no text.
        if (row.user.userId == 0 || app == nullptr) continue;
        int x = 0;
        for (const UserListColumn& column : bar_->GetColumns()) {
            if (column.id != kColumnName) {
                x += column.width;
                continue;
            }
            // A look-on user gets the marker at its own size, centred in a 32 by 30 cell: a 16 by
            // 16 marker lands 9 pixels right of the column's start and 10 below the row's top.
            // Other users get their avatar over the whole cell.
            if (app->IsLookOnUser(row.user.userId)) {
                if (GetImage(&picture, "bit_LookOn", 0)->descriptor != nullptr)
                    placements.push_back({&picture, x + 1 + (32 - picture.width) / 2,
                                          y + 3 + (30 - picture.height) / 2, picture.width, picture.height});
            } else {
                const std::string avatar = GetAvatarPath(row.user.character, 1);
                if (!avatar.empty() && GetImage(&picture, avatar.c_str(), 0)->descriptor != nullptr)
                    placements.push_back({&picture, x + 1, y + 1, 32, 30});
            }
            break;
        }
    }
    // The pictures must go down before the texts, since the row backgrounds would cover them.
    canvas_->DrawImages(placements.data(), placements.size());
    if (app == nullptr) return;
    canvas_->SetTextColor(app->GetPlayerViewTextColor(), 1.0);
    for (int index = first; index < end; ++index) {
        const UserListRecord& row = GetRow(index);
        if (row.user.userId == 0) continue;
        const int y = index * h;
        // The local user's own row is in bold.
        canvas_->SetFont(12, row.user.userId == app->GetUserId() ? 700 : 400, "宋体");
        int x = 0;
        for (const UserListColumn& column : bar_->GetColumns()) {
            if (column.id == kColumnName) {
                // The picture occupies 32 pixels from x + 1, so the name starts just past it at x
                // + 34.
                canvas_->DrawText(x + 34, y + 12, RecordUserName(row.user));
            } else {
                canvas_->DrawText(x + 4, y + 12, UserListCellText(*app, row.user, column.id));
            }
            x += column.width;
        }
    }
}

// Turns a mouse position into a row index, or -1 when it hits none.
int CUserListBlock::HitRow(int x, int y) {
    if (canvas_ == nullptr) return -1;
    Rect clip;
    canvas_->GetClipRect(clip);
    // The canvas can reach under the header and the scroll bars, so a point outside the visible
    // part is refused even if a row lies there. An empty clip sets no limit.
    if (!clip.IsEmpty() && (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom)) return -1;
    const int top = static_cast<int>(canvas_->GetTop()), left = static_cast<int>(canvas_->GetLeft());
    if (x < left || x >= left + Width(canvas_) || y < top || y >= top + Height(canvas_)) return -1;
    // Scrolling moves the canvas's top, so no scroll position is needed: with rows starting at
    // 100, scrolled by 64, the top is 36, and y 110 at height 32 gives 74 / 32 = row 2.
    const int index = (y - top) / rowHeight_;
    return IsRow(index) ? index : -1;
}

std::string CUserListBlock::GetRowName(int index) const {
    return IsRow(index) ? RecordUserName(GetRow(index).user) : std::string();
}
// This and its sibling getters accept any index and answer 0 or an empty string outside the rows,
// so callers can pass selected_ while it is -1.
int CUserListBlock::GetRowUserId(int index) const { return IsRow(index) ? GetRow(index).user.userId : 0; }
int CUserListBlock::GetRowCharacter(int index) const { return IsRow(index) ? GetRow(index).user.character : 0; }
int CUserListBlock::GetRowSilver(int index) const { return IsRow(index) ? GetRow(index).user.silver : 0; }
int CUserListBlock::GetRowScore(int index) const { return IsRow(index) ? GetRow(index).user.score : 0; }
std::string CUserListBlock::GetRowLevel(int index) const {
    return IsRow(index) ? RecordLevelTitle(GetRow(index).user) : std::string();
}

// Uses the input state carried by the event, or asks the engine for the current one when the event
// has none.
int CUserListBlock::RowUnderMouse(const EngineMessage& message) {
    InputState now;
    const auto* input = reinterpret_cast<const InputState*>(message.param2);
    if (input == nullptr) input = GetInputState(&now);
    return input != nullptr ? HitRow(input->x, input->y) : -1;
}

void CUserListBlock::SetHovered(int index) {
    // Mouse moves within one row stop here, which spares the repaint.
    if (index == hovered_) return;
    const int old = hovered_;
    if (IsRow(old)) rows_[static_cast<size_t>(old)].isHovered = false;
    hovered_ = index;
    if (IsRow(index)) rows_[static_cast<size_t>(index)].isHovered = true;
    // Both flags are already updated, as DrawRow picks the background from them. An index of -1 is
    // ignored there.
    DrawRow(old);
    DrawRow(index);
    if (canvas_ != nullptr) canvas_->Redraw();
}

// Applies to seated players, and not in a random-seat room. After the request is sent, the same
// call is handed to the local notify handler as a notice body, whatever the send returned.
void CUserListBlock::CallSelected() {
    CGameApp* app = App();
    const int userId = GetRowUserId(selected_);
    if (app == nullptr || userId <= 0) return;
    if (!app->IsPlayerUser(userId) || app->IsRandomSeatRoom()) return;
    PlaySound("SndFa", 1, nullptr);
    if (CGameConnection* connection = app->GetConnection()) (void)connection->CallPlayer(userId);
    const std::vector<uint8_t> body = CallNoticeBody(*app, userId);
    if (CGameNotifyHandler* handler = app->GetNotifyHandler()) handler->OnCallPlayer(body.data(), body.size());
}

// Flips the permission of the selected look-on user and adds a chat line about it.
void CUserListBlock::AnswerCardViewOfSelected() {
    CGameApp* app = App();
    const int userId = GetRowUserId(selected_);
    if (app == nullptr || userId < 1 || !app->IsLookOnUser(userId)) return;
    const bool allow = !IsCardViewAllowed(userId);
    CGameConnection* connection = app->GetConnection();
    // The set changes after a successful send, so a failed one leaves the menu's label and the
    // next toggle as they were.
    if (connection == nullptr || !connection->AnswerCardView(userId, allow ? 1 : 0)) return;
    if (allow) {
        cardViewUsers_.insert(userId);
    } else {
        cardViewUsers_.erase(userId);
    }
    app->AddChatText(CardViewLine(app->GetUserName(app->GetUserId()), allow, app->GetUserName(userId)).c_str());
}

int CUserListBlock::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case USERLIST_MSG_LEFT_DOWN: {
            const int index = RowUnderMouse(message);
            // A press on padding or outside the rows keeps the selection and goes to the base
            // class.
            if (!IsUserRow(index)) break;
            SelectRow(index);
            ShowMenu(false, 0, 0);
            if (links_.appendToInput) links_.appendToInput(ChatMentionText(GetRowName(index)));
            return 1;
        }
        case USERLIST_MSG_RIGHT_DOWN: {
            const int index = RowUnderMouse(message);
            if (!IsUserRow(index)) break;
            SelectRow(index);
            const auto* input = reinterpret_cast<const InputState*>(message.param2);
            // Without an input state the -1 pair makes ShowMenu use its fixed place beside the
            // block.
            ShowMenu(true, input != nullptr ? input->x : -1, input != nullptr ? input->y : -1);
            return 1;
        }
        case USERLIST_MSG_MOUSE_MOVE: {
            const int index = RowUnderMouse(message);
            // Moving over padding keeps the last user's row highlighted; the leave event clears
            // it.
            if (IsUserRow(index)) SetHovered(index);
            return 1;
        }
        case USERLIST_MSG_MOUSE_LEAVE: SetHovered(-1); return 1;
        case USERLIST_MSG_COPY_NAME:
            if (IsUserRow(selected_) && links_.setClipboard) (void)links_.setClipboard(GetRowName(selected_));
            ShowMenu(false, 0, 0);
            return 1;
        case USERLIST_MSG_SHOW_DETAIL:
            // Hiding the menu leaves selected_ alone, so the commands can still read the row
            // afterwards.
            ShowMenu(false, 0, 0);
            if (IsUserRow(selected_) && App() != nullptr && App()->GetGameFrame() != nullptr)
                App()->GetGameFrame()->PlayerPanels().RequestUserCard(GetRowUserId(selected_), true);
            return 1;
        case USERLIST_MSG_CALL: ShowMenu(false, 0, 0); CallSelected(); return 1;
        case USERLIST_MSG_CARD_VIEW: ShowMenu(false, 0, 0); AnswerCardViewOfSelected(); return 1;
        case USERLIST_MSG_INFO_ITEM:
            if (menu_ != nullptr && menu_->IsShown()) ShowMenu(false, 0, 0);
            return 1;
        case USERLIST_MSG_HIDE_MENU: ShowMenu(false, 0, 0); return 1;
        case USERLIST_MSG_NOTHING: return 1;
        default: break;
    }
    return ControlObject::OnEvent(message);
}

// ---- CUserListBar ----

int CUserListBar::OnCreate() {
    const int created = PanelObject::OnCreate();
    SetName("UserListBar");
    return created;
}

// Adds to the total width from which Create sizes the canvases, so columns belong before Create.
// Returns the number of columns.
int CUserListBar::AddColumnEntry(const UserListColumn& column) {
    columns_.push_back(column);
    totalWidth_ += column.width;
    return static_cast<int>(columns_.size());
}

int CUserListBar::AddColumn(int id, int width, const char* title, int, int, int) {
    return AddColumnEntry({id, width, title != nullptr ? title : ""});
}

// Counts taken chairs and look-on users, with a floor of three more than the chairs: 4 chairs and
// 2 users give 7. Create uses this for the first canvas size; FillRows later sizes it by the
// actual rows.
int CUserListBar::CountRows() {
    CGameApp* app = App();
    if (app == nullptr) return 0;
    int users = 0;
    for (int chair = 0; chair < CGameApp::kChairSlots; ++chair) users += app->IsChairTaken(chair) ? 1 : 0;
    for (int slot = 0; slot < CGameApp::kLookOnSlots; ++slot) users += app->GetLookOnUser(slot).userId != 0 ? 1 : 0;
    return std::max(users, app->GetChairCount() + 3);
}

int CUserListBar::VerticalBarWidth() const { return Width(vertical_); }
int CUserListBar::HorizontalBarHeight() const { return Height(horizontal_); }

// Builds the pieces in dependency order. Without the header image nothing is made, and later
// Layout calls return at once because header_ is null.
void CUserListBar::Create() {
    ImageRef header;
    if (GetImage(&header, "SystemUserListBar", 0)->descriptor == nullptr) return;
    headerHeight_ = header.height;
    block_ = AddObject(std::make_unique<CUserListBlock>());
    if (block_ == nullptr) return;
    block_->SetBar(this);
    block_->Create(totalWidth_, CountRows() * 32);
    // The 32 above is a provisional row height; the block knows its real one after its Create, so
    // the canvas is sized again.
    block_->SetBlockSize(totalWidth_, CountRows() * block_->GetRowHeight());
    block_->SetZ(GetZ() + kAboveBar);
    block_->Show();
    block_->CreateMenu();
    header_ = CreateCanvas(std::max(totalWidth_, 1), headerHeight_, kColourKey);
    if (header_ != nullptr) {
        header_->SetZ(GetZ() + kAboveBar);
        header_->SetEventReceiver(1);
        header_->Show();
    }
    // The bars come before the filler and the corner, whose canvases take their sizes from them.
    horizontal_ = MakeScrollBar(*this, false);
    vertical_ = MakeScrollBar(*this, true);
    for (CUserListScrollBar* scroll : {horizontal_, vertical_})
        if (scroll != nullptr && block_->GetCanvas() != nullptr)
            block_->GetCanvas()->AttachChild(scroll, LINK_SHOW | LINK_HIDE | LINK_REDRAW | LINK_OWNED);
    filler_ = CreateCanvas(std::max(VerticalBarWidth(), 1), headerHeight_, kColourKey);
    corner_ = CreateCanvas(std::max(VerticalBarWidth(), 1), std::max(HorizontalBarHeight(), 1), kColourKey);
    for (CanvasObject* piece : {filler_, corner_})
        if (piece != nullptr) {
            piece->SetZ(GetZ() + kFillerAboveBar);
            piece->Show();
        }
    // The wheel works over both the header and the rows; it arrives in OnEvent as the same codes
    // as the scroll steps.
    for (SceneObject* wheel : {static_cast<SceneObject*>(header_), static_cast<SceneObject*>(block_->GetCanvas())}) {
        if (wheel == nullptr) continue;
        wheel->BindEvent(EVT_WHEEL_UP, GetId(), EVT_SCROLL_UP);
        wheel->BindEvent(EVT_WHEEL_DOWN, GetId(), EVT_SCROLL_DOWN);
    }
    Layout();
}

// Limits the rows to the area between header and scroll bars, and puts the canvas at its
// unscrolled corner.
void CUserListBar::PlaceBlock() {
    if (block_ == nullptr || block_->GetCanvas() == nullptr) return;
    Rect box;
    GetRect(&box);
    const int v = VerticalBarWidth(), b = HorizontalBarHeight();
    block_->GetCanvas()->SetClipRect(box.left, box.top + headerHeight_, box.right - v, box.bottom - b);
    PlaceTopLeft(block_->GetCanvas(), box.left, box.top + headerHeight_);
}

// Sizes and places both bars and gives them the visible and total lengths. The total is the
// canvas's current size, so resize the block first. A panel 200 high with a header of 20 and a
// bottom bar of 16 shows 164; ten rows of 32 total 320.
void CUserListBar::SetScrollSettings() {
    Rect box;
    GetRect(&box);
    const int v = VerticalBarWidth(), b = HorizontalBarHeight();
    const int width = box.right - box.left, height = box.bottom - box.top;
    CanvasObject* rows = block_ != nullptr ? block_->GetCanvas() : nullptr;
    if (horizontal_ != nullptr) {
        horizontal_->SetSize(width - v, b);
        PlaceTopLeft(horizontal_, box.left, box.bottom - b);
        horizontal_->SetScroll(horizontal_->GetPosition(), width - v, Width(rows), -1.0);
    }
    if (vertical_ != nullptr) {
        vertical_->SetSize(v, height - headerHeight_ - b);
        PlaceTopLeft(vertical_, box.right - v, box.top + headerHeight_);
        vertical_->SetScroll(vertical_->GetPosition(), height - headerHeight_ - b, Height(rows), -1.0);
    }
}

void CUserListBar::Layout() {
    Rect box;
    GetRect(&box);
    if (box.right - box.left < 0 || header_ == nullptr) return;
    const int v = VerticalBarWidth();
    const int width = box.right - box.left;
    // Widens the table to fill the panel: 300 wide with a bar of 16 raises a total of 250 to 284.
    // The total does not shrink again here; in a narrower panel the horizontal bar covers the
    // difference.
    if (width - v > totalWidth_) {
        totalWidth_ = width - v;
        header_->Resize(totalWidth_, headerHeight_);
        header_->SetSize(totalWidth_, headerHeight_);
    }
    header_->SetClipRect(box.left, box.top, box.right, box.top + headerHeight_);
    PlaceTopLeft(header_, box.left, box.top);
    PlaceTopLeft(filler_, box.right - Width(filler_), box.top);
    PlaceBlock();
    SetScrollSettings();
    PlaceTopLeft(corner_, box.right - Width(corner_), box.bottom - Height(corner_));
    DrawHeader();
    // Comes after the widening, since it sizes the rows' canvas from totalWidth_.
    FillRows();
}

void CUserListBar::DrawHeader() {
    if (header_ == nullptr) return;
    CGameApp* app = App();
    header_->Clear();
    header_->SetTextColor(app != nullptr ? app->GetPlayerViewHeaderColor() : 0, 1.0);
    header_->SetFont(12, 400, "宋体");
    ImageRef image;
    if (GetImage(&image, "SystemUserListBar", 0)->descriptor != nullptr)
        header_->DrawImage(&image, 0, 0, Width(header_), headerHeight_, 0, 1.0);
    int x = 0;
    bool isFirst = true;
    for (const UserListColumn& column : columns_) {
        // The first column has no divider before it, so its title sits one pixel closer to the
        // column's start.
        if (isFirst) {
            header_->DrawText(x + 3, 3, column.title);
        } else {
            ImageRef divide;
            if (GetImage(&divide, "SystemDivide", 0)->descriptor != nullptr)
                header_->DrawImage(&divide, x, 2, divide.width, divide.height, 0, 1.0);
            header_->DrawText(x + 4, 3, column.title);
        }
        isFirst = false;
        x += column.width;
    }
    header_->Redraw();
    // The filler continues the header's picture above the vertical scroll bar, reusing the image
    // fetched above.
    if (filler_ != nullptr && image.descriptor != nullptr) {
        filler_->DrawImage(&image, 0, 0, Width(filler_), Height(filler_), 0, 1.0);
        filler_->Redraw();
    }
    ImageRef corner;
    if (corner_ != nullptr && GetImage(&corner, "滚动角", 0)->descriptor != nullptr) {
        corner_->DrawImage(&corner, 0, 0, Width(corner_), Height(corner_), 0, 1.0);
        corner_->Redraw();
    }
}

// Rebuilds the rows from the application's state, dropping selection and hover. The order matters:
// the row count sets the canvas size, which the scroll bars take as their total, and drawing comes
// last on the resized canvas.
void CUserListBar::FillRows() {
    CGameApp* app = App();
    if (block_ == nullptr || app == nullptr) return;
    block_->ClearRows();
    for (const UserListRecord& row : CollectUserListRows(*app)) block_->AddRow(row);
    block_->SetBlockSize(totalWidth_, block_->GetRowCount() * block_->GetRowHeight());
    PlaceBlock();
    SetScrollSettings();
    block_->DrawAllRows();
}

void CUserListBar::Scroll(CUserListScrollBar* bar, double position) {
    if (bar == nullptr) return;
    // Content smaller than the view could give a negative range; raising it to 0 keeps the bounds
    // in the order std::clamp requires. Stepping up 32 from position 20 gives -12, which becomes
    // 0.
    position = std::clamp(position, 0.0, std::max(bar->GetRange(), 0.0));
    bar->SetScroll(position, bar->GetVisible(), bar->GetTotal(), -1.0);
    // Must follow SetScroll, because it reports the bar's stored position; the resulting event is
    // what moves the rows.
    bar->NotifyPosition();
}

void CUserListBar::ScrollLeftStep() {
    if (horizontal_ != nullptr) Scroll(horizontal_, horizontal_->GetPosition() - kHorizontalStep);
}
void CUserListBar::ScrollRightStep() {
    if (horizontal_ != nullptr) Scroll(horizontal_, horizontal_->GetPosition() + kHorizontalStep);
}
void CUserListBar::ScrollUpRow() {
    if (vertical_ != nullptr && block_ != nullptr) Scroll(vertical_, vertical_->GetPosition() - block_->GetRowHeight());
}
void CUserListBar::ScrollDownRow() {
    if (vertical_ != nullptr && block_ != nullptr) Scroll(vertical_, vertical_->GetPosition() + block_->GetRowHeight());
}

// Moves the canvases to match a scroll bar's report; of the three values it reads the position.
// With the rows' area starting at 70, position 64 puts the canvas's top at 6.
void CUserListBar::OnScroll(const double* state, bool isVertical) {
    if (state == nullptr || block_ == nullptr || block_->GetCanvas() == nullptr) return;
    CanvasObject* rows = block_->GetCanvas();
    const int position = static_cast<int>(state[0]);
    Rect box;
    GetRect(&box);
    if (isVertical) {
        PlaceTopLeft(rows, static_cast<int>(rows->GetLeft()), box.top + headerHeight_ - position);
    } else {
        PlaceTopLeft(rows, box.left - position, static_cast<int>(rows->GetTop()));
        // The header moves along sideways so the titles stay over their columns; vertical
        // scrolling leaves it in place.
        PlaceTopLeft(header_, box.left - position, box.top);
    }
    rows->Redraw();
    if (header_ != nullptr) header_->Redraw();
}

int CUserListBar::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case EVT_SCROLL_CHANGED:
            // The pointer refers to the sender's local array, so it is used here at once and not
            // stored.
            OnScroll(reinterpret_cast<const double*>(message.param1), message.param2 != 0);
            return 1;
        case EVT_SCROLL_RIGHT: ScrollRightStep(); return 1;
        case EVT_SCROLL_LEFT: ScrollLeftStep(); return 1;
        case EVT_SCROLL_UP: ScrollUpRow(); return 1;
        case EVT_SCROLL_DOWN: ScrollDownRow(); return 1;
        case USERLIST_EVENT_REFILL: FillRows(); return 1;
        case USERLIST_EVENT_CLEAR_CARD_VIEW:
            if (block_ != nullptr) block_->ClearCardViewUsers();
            // Unlike the cases above, this event also goes on to the base class.
            break;
        default: break;
    }
    return PanelObject::OnEvent(message);
}

/*
 * Keeps two kinds of card lists, the cards not yet seen and the cards each chair has played, and
 * paints them on floating panels. The lists are fixed arrays packed from the front, with -1 for an
 * empty slot, and they work whether or not the panels exist. Build makes the main panel once the
 * room has the counter, while the menu and the player panels are made at first use. Clicks come
 * back through OnEvent, which opens, fills and hides these parts. Chairs index the lists and
 * panels; seats, counted from the own chair, find the board a player panel is placed at.
 */
#include "game/ui/TrvkCardCounter.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "cardgame/ui/SeatMap.h"
#include "engine/CanvasObject.h"
#include "engine/EngineFiles.h"
#include "engine/ImageRef.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/MenuItem.h"
#include "engine/controls/PopupMenu.h"
#include "frame/GameApp.h"
#include "frame/ui/SoundButton.h"
#include "rules/CardCodes.h"

namespace {

// The base of the stacking: player panels add their chair number, buttons 0.1 above their panel,
// and the menu 100, which keeps it over all of them.
constexpr double kPanelZ = 11000;
constexpr uint32_t kPartLinks = LINK_WIDGET_BODY;
constexpr uint32_t kTransparent = 0xFF00FF;
constexpr int kMenuWidth = 100;
constexpr int kMenuItemHeight = 30;
constexpr int kMenuFontSize = 12;
constexpr uint32_t kMenuColorKey = 0xFFFFFF;
constexpr double kMenuAbovePanel = 100;
constexpr int kBottomMargin = 30;
constexpr int kJokerSuit = 4;
// The grid: 16-pixel columns from x 10, 14-pixel rows from y 30.
constexpr int kGridX = 10, kGridY = 30, kColumnWidth = 16, kRowHeight = 14, kRankWidth = 16, kRankHeight = 13;
// Ten strips of 12 pixels make a row, so a full list of 54 cards takes six rows.
constexpr int kPlayerColumns = 10, kStripWidth = 12, kStripHeight = 28, kStripX = 13, kStripY = 20;

// The rank order is weighted by 1000 so that the suit merely breaks ties: order 5 with suit 2
// gives 5002, below any card of order 6.
int SortKey(int card) { return GetCardSuit(card) + 1000 * GetRankOrder(CounterRankKind(card), 1, 0); }

}  // namespace

std::string CardCounterTitle(int remaining) {
    char text[32];
    std::snprintf(text, sizeof text, "剩余%d张", remaining);
    return text;
}

int CounterRankKind(int card) {
    if (card < 0) return 0;
    const int value = GetCardValue(card);
    // Jokers have their own suit and small values, so 13 is added to put them after the ace: value
    // 1 becomes 14 and value 2 becomes 15. A negative code has returned 0 above.
    return GetCardSuit(card) == kJokerSuit ? 13 + value : value;
}

int CCardCounterPanel::OnCreate() {
    ControlObject::OnCreate();
    // The arrays start zero-filled and 0 is a real card code, so they must be set to -1 before
    // use. Build may decline here and be called again later.
    Reset();
    (void)Build();
    return 1;
}

bool CCardCounterPanel::Build() {
    // Makes repeated calls harmless: an existing panel is reported, not built twice.
    if (body_ != nullptr) return true;
    // Without the counter in the room there is nothing to build (and no
    // missing picture to log).
    if (app_ == nullptr || app_->IsCardCounterEnabled() == 0) return false;
    // The small card pictures come with the counter's package, which the
    // frame loads when it starts in a room already known to have the
    // counter; the running client learns the room from the lobby only
    // after that, so the package is loaded here when its pictures are
    // missing. The backdrops come with the replay package, which the frame
    // loads only to view replays.
    ImageRef image;
    // A picture without a descriptor is taken as not loaded, which is what triggers loading the
    // package.
    if (GetImage(&image, "bit_cardrank", 0)->descriptor == nullptr)
        (void)LoadPackageFile(MakeProgramPath("skins\\cardmaster.zxr").c_str());
    (void)LoadPackageFile(MakeProgramPath("skins\\replay.zxr").c_str());
    GetImage(&image, "bit_cardmaster", 0);
    // The size is at least 1 by 1, so a missing picture does not ask for an empty canvas.
    body_ = CreateCanvas(std::max<int>(image.width, 1), std::max<int>(image.height, 1), kTransparent);
    if (body_ == nullptr) return false;
    body_->DrawImage(&image, 0, 0, image.width, image.height, 0, 1.0);
    body_->SetAlwaysOnTop();
    body_->SetZ(kPanelZ);
    body_->SetDraggable(1);
    SetBody(body_, kPartLinks);
    // Right clicks land on the canvas, so they are passed on to this control, whose OnEvent opens
    // the menu.
    body_->BindEvent(EVT_RBUTTON_DOWN, GetId(), EVT_RBUTTON_DOWN);
    (void)AddCloseButton(*body_, GetId(), 13, 6);
    if (ButtonControl* menuButton = AddSoundButton(*this, "btn_popmenu", COUNTER_EVENT_MENU_BUTTON)) {
        menuButton->SetZ(kPanelZ + 0.1);
        menuButton->MoveTo(body_->GetX(), body_->GetTop() + menuButton->GetHeight() / 2 + 6);
        body_->AttachChild(menuButton, kPartLinks);
    }
    Hide();
    return true;
}

// Puts a close button in the panel's top right corner; its click sends EVT_HIDE to `target`. The
// main panel passes this control's id and a player panel its own, so closing one leaves the others
// open. Positions are centres: a button 20 wide with insetX 13 is centred 23 pixels left of the
// panel's right edge.
ButtonControl* CCardCounterPanel::AddCloseButton(CanvasObject& panel, uint32_t target, int insetX, int insetY) {
    ButtonControl* close = AddSoundButton(*this, "btn_redcross", EVT_HIDE);
    if (close == nullptr) return nullptr;
    close->SetClickMessage(EngineMessage(target, EVT_HIDE));
    close->SetZ(panel.GetZ() + 0.1);
    close->MoveTo(panel.GetRight() - close->GetWidth() / 2 - insetX, panel.GetTop() + close->GetHeight() / 2 + insetY);
    panel.AttachChild(close, kPartLinks);
    return close;
}

// Wipes earlier drawing first, so callers must draw their text and cards after it, and must call
// Redraw when done.
void CCardCounterPanel::RepaintBackdrop(CanvasObject& panel, const char* image, int fontSize) {
    panel.Clear();
    ImageRef backdrop;
    GetImage(&backdrop, image, 0);
    panel.DrawImage(&backdrop, 0, 0, backdrop.width, backdrop.height, 0, 1.0);
    panel.SetFont(fontSize, 400, "宋体");
    panel.SetTextColor(0xFFFFFF, 1.0);
}

int CCardCounterPanel::OwnChair() const { return app_ != nullptr ? app_->GetChairNo() : 0; }

int CCardCounterPanel::SeatOf(int chair) const { return ChairToSeat(chair, OwnChair(), kCounterChairs); }

// Empties the lists and hides the player panels but keeps them for reuse. The main panel is not
// repainted here.
void CCardCounterPanel::Reset() {
    remaining_.fill(-1);
    count_ = 0;
    for (auto& list : played_) list.fill(-1);
    for (CanvasObject* panel : players_) {
        if (panel != nullptr) panel->Hide();
    }
}

// Takes the first empty slot and counts the card just when it was stored, so count_ stays equal to
// the filled slots. A card offered to a full list is dropped.
void CCardCounterPanel::AddRemainingCard(int card) {
    const auto free = std::find(remaining_.begin(), remaining_.end(), -1);
    if (free == remaining_.end()) return;
    *free = card;
    ++count_;
}

// Rebuilds the list from codes 0 to 215, leaving out those in the hand. With 54 different codes in
// hand, 162 remain.
void CCardCounterPanel::SetRemainingExcept(const int* hand, int count) {
    remaining_.fill(-1);
    count_ = 0;
    // A null hand gives an empty range, and so does a negative count, so that all 216 codes
    // remain.
    const int* end = hand != nullptr ? hand + std::max(count, 0) : hand;
    for (int card = 0; card < kCounterCards; ++card) {
        if (std::find(hand, end, card) == end) AddRemainingCard(card);
    }
}

// Packs the kept cards to the front and refills the tail with -1: 5, 7, 9 without 7 becomes 5, 9,
// -1, and the count falls by one. A code not in the list changes nothing. Expects a real card
// code, as -1 marks the empty slots.
void CCardCounterPanel::RemoveCard(int card) {
    const auto kept = std::remove(remaining_.begin(), remaining_.end(), card);
    count_ -= static_cast<int>(remaining_.end() - kept);
    std::fill(kept, remaining_.end(), -1);
    // A hidden panel is not repainted; changes made meanwhile appear at the next Draw.
    if (IsShown()) Draw();
}

// Fills the first slot that is empty or, for a known card, face down. With two face-down entries,
// adding card 12 turns the first into 12, while another face-down card goes to the slot behind
// them. A full list drops the card.
void CCardCounterPanel::AddPlayedCard(int chair, int card) {
    if (chair < 0 || chair >= kCounterChairs) return;
    for (int& entry : played_[chair]) {
        if (entry == -1 || (entry == kCounterFaceDown && card != kCounterFaceDown)) {
            entry = card;
            return;
        }
    }
}

void CCardCounterPanel::Draw() {
    if (body_ == nullptr) return;
    // Sorts a copy, so the stored list keeps its own order.
    std::array<int, kCounterCards> sorted = remaining_;
    const auto end = std::remove(sorted.begin(), sorted.end(), -1);
    std::stable_sort(sorted.begin(), end, [](int a, int b) { return SortKey(a) > SortKey(b); });
    RepaintBackdrop(*body_, "bit_cardmaster", 14);
    ImageRef image;
    body_->DrawTextCentered(50, 16, CardCounterTitle(count_));
    // One column per rank in the sorted order; the jokers share the first.
    int column = 0, previous = -1;
    std::array<int, 32> drawnInColumn{};
    for (auto it = sorted.begin(); it != end; ++it) {
        const int kind = CounterRankKind(*it);
        // The column advances when the rank changes, so a rank with no cards left takes up no
        // column.
        if (previous != -1 && kind != previous) ++column;
        previous = kind;
        const int at = kind >= 14 ? 0 : std::min<int>(column, int(drawnInColumn.size()) - 1);
        // Kinds start at 1 and the picture's frames at 0.
        GetImage(&image, "bit_cardrank", kind - 1);
        // The column's counter gives the row and then grows: the third card of column 2 is drawn
        // at x 2 * 16 + 10 = 42 and y 14 * 2 + 30 = 58.
        body_->DrawImage(&image, at * kColumnWidth + kGridX, kRowHeight * drawnInColumn[at]++ + kGridY, kRankWidth,
                         kRankHeight, 0, 1.0);
    }
    body_->Redraw();
}

// Skips the own chair just as ShowPopupMenu does when adding the items, so positions match: for
// own chair 2, items 0, 1 and 2 are chairs 0, 1 and 3. The two loops must keep the same order.
void CCardCounterPanel::RefreshMenuNames() {
    if (menu_ == nullptr || app_ == nullptr) return;
    size_t index = 0;
    for (int chair = 0; chair < kCounterChairs; ++chair) {
        if (chair == OwnChair()) continue;
        if (MenuItem* item = menu_->GetItemAt(index++)) item->SetText(app_->GetChairUserName(chair).c_str());
    }
}

void CCardCounterPanel::ShowPopupMenu(int x, int y) {
    if (menu_ == nullptr) {
        menu_ = AddObject(std::make_unique<PopupMenu>());
        if (menu_ == nullptr) return;
        menu_->Create(kMenuWidth, kMenuItemHeight, kMenuFontSize, kMenuColorKey);
        menu_->SetZ(GetZ() + kMenuAbovePanel);
        for (int chair = 0; chair < kCounterChairs; ++chair) {
            if (chair == OwnChair()) continue;
            // The chair travels in param1, so the handler does not depend on the item's position
            // or text.
            const EngineMessage click(GetId(), COUNTER_EVENT_PLAYER, static_cast<uintptr_t>(chair));
            const std::string name = app_ != nullptr ? app_->GetChairUserName(chair) : std::string();
            menu_->AddItem(name.c_str(), &click, 0, 0);
        }
        const EngineMessage openAll(GetId(), COUNTER_EVENT_OPEN_ALL), closeAll(GetId(), COUNTER_EVENT_CLOSE_ALL);
        // Cancel goes to the menu itself rather than to this control, so it hides the menu and not
        // the counter.
        const EngineMessage cancel(menu_->GetId(), EVT_HIDE);
        menu_->AddItem("全部展开", &openAll, 0, 0);
        menu_->AddItem("全部关闭", &closeAll, 0, 0);
        menu_->AddItem("取消", &cancel, 0, 0);
        menu_->SetZ(body_ != nullptr ? body_->GetZ() + kMenuAbovePanel : kPanelZ + kMenuAbovePanel);
        AttachChild(menu_, LINK_EVENTS);
        menu_->SetEventReceiver(1);
    }
    // The chairs' users may have changed since the menu was made.
    RefreshMenuNames();
    SetFocus(menu_->GetId());
    const double w = menu_->GetWidth(), h = menu_->GetHeight();
    // The given point is the menu's lower left corner, so the menu opens up and to the right. A
    // menu 100 wide opened at x 1000 on a screen 1024 wide would end at 1100, so its centre is
    // moved back to 974.
    double cx = x + w / 2, cy = y - h / 2;
    if (cx + w / 2 > GetScreenWidth()) cx = GetScreenWidth() - w / 2;
    if (cy - h / 2 < 0) cy = h;
    menu_->MoveTo(cx, cy);
    menu_->Show();
    menu_->Redraw();
}

void CCardCounterPanel::HideMenu() {
    if (menu_ == nullptr) return;
    menu_->Hide();
    menu_->Redraw();
}

void CCardCounterPanel::ShowPlayerPanel(int chair) {
    if (chair < 0 || chair >= kCounterChairs) return;
    if (players_[chair] == nullptr) {
        ImageRef image;
        GetImage(&image, "bit_cardmaster_player", 0);
        CanvasObject* panel = CreateCanvas(std::max<int>(image.width, 1), std::max<int>(image.height, 1), kTransparent);
        if (panel == nullptr) return;
        panel->SetAlwaysOnTop();
        // Different heights per chair give overlapping player panels a fixed order.
        panel->SetZ(kPanelZ + chair);
        panel->SetDraggable(1);
        (void)AddCloseButton(*panel, panel->GetId(), 7, 3);
        players_[chair] = panel;
    }
    // The panel is painted before PlacePlayerPanel shows it. Both look it up in players_, so it
    // must be stored there first.
    DrawPlayerPanel(chair);
    PlacePlayerPanel(SeatOf(chair));
}

void CCardCounterPanel::DrawPlayerPanel(int chair) {
    CanvasObject* panel = PlayerPanel(chair);
    if (panel == nullptr) return;
    RepaintBackdrop(*panel, "bit_cardmaster_player", 12);
    ImageRef image;
    if (app_ != nullptr) panel->DrawTextCentered(panel->GetImageWidth() / 2, 10, app_->GetChairUserName(chair));
    const auto& list = played_[chair];
    // Stops at the first empty slot, which is enough because AddPlayedCard fills the list without
    // gaps.
    for (int i = 0; i < kCounterSeatCards && list[i] != -1; ++i) {
        if (list[i] == kCounterFaceDown) {
            GetImage(&image, "牌背面50x68", 0);
        } else {
            // The 216 codes are four runs of 54 that share the same faces: code 60 uses frame 6.
            GetImage(&image, "牌正面50x68", list[i] % 54);
        }
        // Ten strips to a row: entry 23 is column 3 of row 2, at x 3 * 12 + 13 = 49 and y 2 * 28 +
        // 20 = 76.
        panel->DrawImage(&image, (i % kPlayerColumns) * kStripWidth + kStripX, (i / kPlayerColumns) * kStripHeight + kStripY,
                         kStripWidth, kStripHeight, 0, 1.0);
    }
    panel->Redraw();
}

void CCardCounterPanel::Place(const Rect& table) {
    // Kept because panels opened later are held inside the same rectangle.
    table_ = table;
    for (int chair = 0; chair < kCounterChairs; ++chair) {
        // Hidden panels are skipped, since PlacePlayerPanel also shows what it places.
        if (players_[chair] != nullptr && players_[chair]->IsShown()) PlacePlayerPanel(SeatOf(chair));
    }
    if (body_ != nullptr) {
        body_->MoveTo(GetScreenWidth() - body_->GetWidth() / 2,
                      GetScreenHeight() - kBottomMargin - body_->GetHeight() / 2);
    }
}

void CCardCounterPanel::PlacePlayerPanel(int seat) {
    if (seat < 0 || seat >= kCounterChairs) return;
    // The boards are named by seat but the panels are stored by chair, so the seat is turned back
    // into a chair.
    const int chair = SeatToChair(seat, OwnChair(), kCounterChairs);
    CanvasObject* panel = PlayerPanel(chair);
    if (panel == nullptr) return;
    char name[32];
    std::snprintf(name, sizeof name, "玩家姓名板%d", seat);
    SceneObject* board = FindObjectByName(name);
    // Without a board there is no position to take, and the panel is neither moved nor shown.
    if (board == nullptr) return;
    const double w = panel->GetWidth(), h = panel->GetHeight();
    double x = board->GetX(), y = board->GetY();
    if (!table_.IsEmpty()) {
        // std::clamp needs its upper bound not below the lower one, which std::max ensures when
        // the table is narrower than the panel. For a table from 0 to 100 and a panel 140 wide
        // both bounds are 70, so the panel lines up with the left edge.
        x = std::clamp(x, table_.left + w / 2, std::max(table_.left + w / 2, table_.right - w / 2));
        y = std::clamp(y, table_.top + h / 2, std::max(table_.top + h / 2, table_.bottom - h / 2));
    }
    panel->MoveTo(x, y);
    panel->Show();
    panel->Redraw();
}

ImageRef CCardCounterPanel::GetSmallCardImage(int card) {
    ImageRef image;
    // A negative code falls back to frame 0, which keeps the frame index from going negative.
    GetImage(&image, "bit_cardmaster_small", card >= 0 ? card % 54 : 0);
    return image;
}

int CCardCounterPanel::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case EVT_RBUTTON_DOWN: {
            // The menu opens at the pointer's position, read from the input state rather than from
            // the message.
            InputState input{};
            GetInputState(&input);
            ShowPopupMenu(input.x, input.y);
            return 1;
        }
        case COUNTER_EVENT_PLAYER:
            ShowPlayerPanel(static_cast<int>(message.param1));
            HideMenu();
            return 1;
        case COUNTER_EVENT_MENU_BUTTON:
            // The button works as a toggle: a second press closes the open menu.
            if (menu_ != nullptr && menu_->IsShown()) {
                HideMenu();
            } else if (body_ != nullptr) {
                ShowPopupMenu(static_cast<int>(body_->GetX()), static_cast<int>(body_->GetTop()));
            }
            return 1;
        case COUNTER_EVENT_OPEN_ALL:
            for (int chair = 0; chair < kCounterChairs; ++chair) {
                if (chair != OwnChair()) ShowPlayerPanel(chair);
            }
            HideMenu();
            return 1;
        case COUNTER_EVENT_CLOSE_ALL:
            for (int chair = 0; chair < kCounterChairs; ++chair) {
                // Panels that were never opened have no object to hide.
                if (chair == OwnChair() || players_[chair] == nullptr) continue;
                players_[chair]->Hide();
                players_[chair]->Redraw();
            }
            HideMenu();
            return 1;
        default: return ControlObject::OnEvent(message);
    }
}

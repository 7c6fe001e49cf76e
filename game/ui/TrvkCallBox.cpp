// The trump calls during the deal: the call box's four suit buttons, which
// follow the own dealt trump-rank cards and the last call, the call a
// button sends, and an announced call's cards before the caller's seat.
#include "game/ui/TrvkCallBox.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "engine/CanvasObject.h"
#include "engine/EngineMessage.h"
#include "engine/controls/ButtonControl.h"
#include "game/TrvkApp.h"
#include "game/TrvkGameData.h"
#include "game/ui/TrvkCardSprite.h"
#include "game/ui/TrvkTableView.h"
#include "rules/CardCodes.h"

namespace {

// The three pictures tile the box exactly: the left one fills x 0 to 12, the middle one 12 + 176 =
// 188, and the right one the last 12 pixels up to 200. Change these widths together.
constexpr int kBoxWidth = 200;
constexpr int kBoxHeight = 61;
constexpr uint32_t kBoxColourKey = 0xFF00FF;
constexpr int kBoxZ = 59100;
constexpr int kBoxLeftImageX = 0;
constexpr int kBoxMiddleImageX = 12;
constexpr int kBoxMiddleWidth = 176;
constexpr int kBoxRightImageX = 188;
constexpr int kFirstButtonGap = 11;
constexpr int kBoxTurnRightGap = 240;
constexpr int kBoxBottomGap = 55;
constexpr int kSettingBoardHeight = 50016;
constexpr int kSettingCardHeight = 50019;
constexpr int kSettingSideHeight = 50021;
// Calls of these kinds show their cards; others only move the buttons.
constexpr int kFirstShownKind = 1;
constexpr int kLastShownKind = 3;

// Left to right in the box; the suit is the button's param1.
struct CallButtonLook {
    const char* image;
    int suit;
};
// The array position decides the place in the row, while the suit decides the slot in
// callButtons_, so the row can be reordered without touching the click handling.
constexpr CallButtonLook kCallButtons[] = {{"定主黑桃", 3}, {"定主红桃", 2}, {"定主草花", 1}, {"定主方块", 0}};

bool IsSuit(int suit) { return suit >= 0 && suit < 4; }

}  // namespace

// Walks the first `dealt` entries and compares suit and value. Entries outside the card codes,
// such as the -1 of an empty place, are skipped before the suit lookup. The clamp keeps the loop
// inside the hand when the deal step is negative or too large.
int CountCallableCards(const int32_t* hand, int dealt, int suit, int trumpRank) {
    if (hand == nullptr || !IsSuit(suit)) return 0;
    const int n = std::clamp(dealt, 0, kHandCards);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const int code = hand[i];
        if (code < 0 || code >= kTrvkCards) continue;
        if (GetCardSuit(code) == suit && GetCardValue(code) == trumpRank) ++count;
    }
    return count;
}

// The count must beat the last call strictly: against a last count of 2, holding 2 fails and 3
// passes. A seat other than the last caller's needs nothing more, while the last caller must also
// stay in the suit of his called card. Before a call, chair -1 and count 0 let one matching card
// suffice.
bool IsCallEnabled(int callable, int suit, int ownChair, const TrvkLastCall& last) {
    if (callable <= 0 || callable <= last.count) return false;
    if (ownChair != last.chair) return true;
    return last.card >= 0 && last.card < kTrvkCards && GetCardSuit(last.card) == suit;
}

// --- events ---

int CTrvkTableView::OnEvent(const EngineMessage& message) {
    // The handlers are asked in this order and the first to claim the message ends the dispatch,
    // so a code claimed earlier does not reach the switch or the base view.
    if (OnExtrasEvent(message)) return 1;
    if (OnBidEvent(message) != 0) return 1;
    if (OnTrickEvent(message)) return 1;
    if (OnResultEvent(message)) return 1;
    switch (message.code) {
        case TRVK_EVENT_DEAL_DONE: OnCallWindowEnd(); return 1;
        case TRVK_EVENT_CALL_BUTTON: OnDealCallButton(static_cast<int>(message.param1)); return 1;
        default: return CCardTableView::OnEvent(message);
    }
}

// --- the call box ---

void CTrvkTableView::CreateTrumpBox() {
    // The canvas and buttons are made once; later calls skip this block and just repaint and move
    // the box.
    if (trumpBox_ == nullptr) {
        trumpBox_ = CreateCanvas(kBoxWidth, kBoxHeight, kBoxColourKey);
        if (trumpBox_ == nullptr) return;
        trumpBox_->SetZ(kBoxZ);
        trumpBox_->SetName("TrumpBox");
        for (const CallButtonLook& look : kCallButtons) {
            ButtonControl* button = CreateImageButton(look.image, TRVK_EVENT_CALL_BUTTON, nullptr, 1, nullptr, nullptr);
            if (button == nullptr) continue;
            // Replaces the plain click message given at creation with one that carries the suit in
            // param1, which OnEvent hands to OnDealCallButton. Without it the four buttons could
            // not be told apart.
            button->SetClickMessage(EngineMessage(GetId(), TRVK_EVENT_CALL_BUTTON, static_cast<uintptr_t>(look.suit)));
            button->SetZ(kBoxZ + 1);
            button->Hide();
            callButtons_[look.suit] = button;
        }
    }
    trumpBox_->Clear();
    ImageRef left, middle, right;
    GetImage(&left, "定主框_left", 0);
    GetImage(&middle, "定主框_middle", 0);
    GetImage(&right, "定主框_right", 0);
    trumpBox_->DrawImage(&left, kBoxLeftImageX, 0, left.width, kBoxHeight, 0.0, 1.0);
    // The middle picture is drawn at a fixed width rather than its own, so that it closes the gap
    // between the two end pieces.
    trumpBox_->DrawImage(&middle, kBoxMiddleImageX, 0, kBoxMiddleWidth, kBoxHeight, 0.0, 1.0);
    trumpBox_->DrawImage(&right, kBoxRightImageX, 0, right.width, kBoxHeight, 0.0, 1.0);
    const int bs = GetIntSetting(kSettingBoardHeight), bh = GetIntSetting(kSettingCardHeight);
    const int sh = GetIntSetting(kSettingSideHeight);
    trumpBox_->MoveTo(geometry_.left + geometry_.width - geometry_.width / 6 - sh - bs,
                      geometry_.top + geometry_.height - bs - bh - kBoxBottomGap);
    trumpBox_->Redraw();
}

// Moves the box from the place CreateTrumpBox gave it to its place for the calling turn, then lays
// out the buttons. Onlookers get no box, as they cannot call.
void CTrvkTableView::ShowTrumpBoxTurn() {
    if (IsLookOn()) return;
    CreateTrumpBox();
    if (trumpBox_ == nullptr) return;
    const int bs = GetIntSetting(kSettingBoardHeight), bh = GetIntSetting(kSettingCardHeight);
    const int sh = GetIntSetting(kSettingSideHeight);
    const int x = geometry_.left + geometry_.width - bs - sh - kBoxTurnRightGap;
    const int y = geometry_.top + geometry_.height - bs - bh - kBoxBottomGap;
    trumpBox_->MoveTo(x, y);
    trumpBox_->Show();
    trumpBox_->Redraw();
    // The buttons stand in a row from the box's left edge, on its centre line.
    ImageRef spades;
    GetImage(&spades, "定主黑桃", 0);
    const int w = spades.width;
    // MoveTo takes an object's centre, so half the box width leads back to its left edge.
    const int boxLeft = x - kBoxWidth / 2;
    for (size_t i = 0; i < std::size(kCallButtons); ++i) {
        ButtonControl* button = callButtons_[kCallButtons[i].suit];
        if (button == nullptr) continue;
        // With pictures 40 wide the button centres fall 31, 71, 111 and 151 pixels from the box's
        // left edge. The spades picture's width serves as the step for the whole row.
        button->MoveTo(boxLeft + w / 2 + kFirstButtonGap + static_cast<int>(i) * w, y);
        button->Show();
        // The buttons start disabled; UpdateCallButtons enables those the dealt cards allow.
        EnableButton(button, false);
    }
}

int CTrvkTableView::CountCallableCards(int suit, int dealt) {
    CTrvkGameData* data = GameData();
    if (data == nullptr) return 0;
    // The leading :: picks the free function. Without it the lookup stops at this two-argument
    // member and the call does not compile.
    return ::CountCallableCards(data->GetTableRecord().header.cards, dealt, suit, data->GetDealTrumpRank());
}

void CTrvkTableView::UpdateCallButtons(int dealt) {
    CTrvkGameData* data = GameData();
    if (IsLookOn() || data == nullptr || !data->IsCalling()) return;
    // The last call is read once, so the four suits are judged against the same state.
    const TrvkLastCall last{data->GetCallerChair(), data->GetCalledCard(), data->GetCallCount()};
    for (int suit = 0; suit < 4; ++suit) {
        EnableButton(callButtons_[suit], IsCallEnabled(CountCallableCards(suit, dealt), suit, OwnChair(), last));
    }
}

// --- a call sent and a call announced ---

int CTrvkTableView::SendDealCall(DealCallMessage& record) {
    CTrvkApp* app = TrvkApp();
    if (app == nullptr) return RC_SEND_FAILED;
    std::string text;
    return app->Connection().SendDealCall(text, record);
}

// Sends the call for the clicked suit and changes no call state here. The buttons and shown cards
// change in OnTrumpCallShown, when the call is announced.
void CTrvkTableView::OnDealCallButton(int suit) {
    CTrvkGameData* data = GameData();
    if (IsLookOn() || !IsSuit(suit) || data == nullptr) return;
    DealCallMessage record{};
    // The connection stamps the seat too; the record is whole before it goes.
    CGameApp* app = App();
    record.words0[0] = app != nullptr ? app->GetUserId() : 0;
    record.words0[1] = app != nullptr ? app->GetRoomId() : 0;
    record.words0[2] = app != nullptr ? app->GetTableNo() : 0;
    record.chair = OwnChair();
    record.suit = suit;
    // Counted afresh at the click, so the call states all matching cards dealt up to the current
    // step.
    record.count = CountCallableCards(suit, dealStep_);
    record.value = data->GetDealTrumpRank();
    SendDealCall(record);
}

void CTrvkTableView::CreateCallCards() {
    // The loop variable is a reference to the pointer, so a new sprite lands in callCards_ itself.
    // Existing sprites are kept and reused from call to call.
    for (CTrvkCardSprite*& card : callCards_) {
        if (card == nullptr) card = NewCard(SPRITE_FREE);
    }
}

void CTrvkTableView::OnTrumpCallShown(const DealCallMessage& call) {
    CTrvkGameData* data = GameData();
    if (data == nullptr) return;
    // The call and its card are stored before UpdateCallButtons runs, because that method reads
    // the last call back from the game data.
    data->SetDealCall(call);
    // A suit or rank the server should not send names no card.
    int card = IsSuit(call.suit) ? FindTrumpCard(call.suit, call.value) : -1;
    if (card < 0 || card >= kTrvkCards) card = -1;
    data->SetCalledCard(card);
    PlaySound("Snd_callmain", 0, nullptr);
    DeselectAllCards();
    UpdateCallButtons(dealStep_);
    const int kind = call.words7[0];
    // The chair picks the seat and the count bounds the index into callCards_, so both are checked
    // before a sprite is touched. A call that fails here still has updated the buttons.
    if (call.chair < 0 || call.chair >= kTrvkChairs || kind < kFirstShownKind || kind > kLastShownKind ||
        call.count < 1 || call.count > kTrvkCallSprites) {
        RedrawCards();
        return;
    }
    CreateCallCards();
    // The called card is shown face up just to the player who made the call; at other seats, and
    // for onlookers, the sprites are backs with code -1.
    const bool isOwn = call.chair == OwnChair() && !IsLookOn() && card >= 0;
    for (int i = 0; i < call.count; ++i) {
        CTrvkCardSprite* sprite = callCards_[i];
        if (sprite == nullptr) continue;
        sprite->UpdateSize(geometry_.width);
        TrvkCardState& f = sprite->TrvkFields();
        f.state = SPRITE_SHOWN;
        f.ownerChair = call.chair;
        f.seat = ChairToSeat(call.chair);
        // The row length is the full sprite count, not the number of cards called, so a card's
        // place depends on its index alone.
        f.rowCount = kTrvkCallSprites;
        f.index = i;
        f.faceUp = isOwn ? 1 : 0;
        f.code = isOwn ? card : -1;
        sprite->Refresh();
    }
    RedrawCards();
}

// Frees the sprites for the next call instead of destroying them; Refresh applies the new state to
// the picture.
void CTrvkTableView::HideCallCards() {
    for (CTrvkCardSprite* sprite : callCards_) {
        if (sprite == nullptr) continue;
        sprite->TrvkFields().state = SPRITE_FREE;
        sprite->Refresh();
    }
}

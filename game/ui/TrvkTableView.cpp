/*
 * Builds the table scene's sprites and buttons, lays them out for the view's size, and turns card
 * input, review buttons and the trump notice into changes of the card sprites. Card ordering,
 * lighting and trump rules are left to free functions that work on the sprites' field records; the
 * methods here pass in the current trump, chair and spacing and redraw afterwards. Status, banker
 * and trump are read from the application's game data at each use, with a fallback when there is
 * none. Layout fills one shared geometry record, which later placement and spacing depend on.
 */
#include "game/ui/TrvkTableView.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/CanvasObject.h"
#include "engine/EngineMessage.h"
#include "engine/ImageRef.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/NumberDisplay.h"
#include "game/TrvkApp.h"
#include "game/TrvkGameData.h"
#include "game/ui/TrvkCardOrder.h"
#include "game/ui/TrvkCardSprite.h"
#include "game/ui/TrvkTableTexts.h"
#include "game/ui/TrvkTrumpTurn.h"
#include "rules/CardCodes.h"

namespace {

constexpr uint32_t kTurnScoreFontMode = 2;
constexpr int kTurnScoreZ = 10500;
constexpr double kStatusPictureZ = 58990;
constexpr size_t kShownChairOffset = 4;

// Gives 0 when the body is null or too short: offset 4 needs at least 8 bytes. The copy through
// memcpy avoids an unaligned read.
int32_t ReadInt(const uint8_t* body, size_t length, size_t offset) {
    int32_t value = 0;
    if (body != nullptr && offset + sizeof value <= length) std::memcpy(&value, body + offset, sizeof value);
    return value;
}

}  // namespace

// Null both without an application and when it is of another type, so callers test the result
// before using it.
CTrvkApp* CTrvkTableView::TrvkApp() { return dynamic_cast<CTrvkApp*>(App()); }

CTrvkGameData* CTrvkTableView::GameData() {
    CTrvkApp* app = TrvkApp();
    return app != nullptr ? &app->GameData() : nullptr;
}

HandTrump CTrvkTableView::CurrentTrump() {
    CTrvkGameData* data = GameData();
    return data != nullptr ? HandTrump{data->GetTrumpSuit(), data->GetDealTrumpRank()} : HandTrump{};
}

int CTrvkTableView::CardSpacing() { return GetCardSpacing(geometry_.sizes); }

// The pointer leads into the application's own game data, not to a copy, so it must not outlive
// that data.
const void* CTrvkTableView::GetTrickRecord() {
    CTrvkGameData* data = GameData();
    return data != nullptr ? &data->GetTableRecord() : nullptr;
}

const void* CTrvkTableView::GetChairBlock(int chair) {
    CTrvkGameData* data = GameData();
    return data != nullptr ? data->GetChairBlock(chair) : nullptr;
}

// --- creation and layout ---

int CTrvkTableView::OnCreate() {
    CCardTableView::OnCreate();
    SetName("MainGame");
    AttachToGame();
    CreateClock();
    CreateTableImages();
    CreateHandArea();
    CreatePlayerBoards();
    CreateCardSprites();
    CreateButtons();
    CreateTurnClock();
    CreateExtras();
    ApplySoundSetting();
    return 1;
}

void CTrvkTableView::CreateTableImages() {
    // The base makes its images first; the pattern named at the end is not created in this method.
    CCardTableView::CreateTableImages();
    turnScore_ = AddObject(std::make_unique<NumberDisplay>());
    if (turnScore_ != nullptr) {
        turnScore_->CreateDigits("digit_turnScore", kTurnScoreFontMode);
        turnScore_->SetZ(kTurnScoreZ);
        turnScore_->SetName("digit_turnScore");
        turnScore_->Hide();
    }
    CreateBottomResult();
    // The status picture waits hidden; each phase attaches its own image.
    ImageRef image;
    statusPicture_ = CreateSprite(GetImage(&image, "等待庄家定主", 0));
    if (statusPicture_ != nullptr) {
        statusPicture_->SetName("StatusPicture");
        statusPicture_->SetZ(kStatusPictureZ);
        statusPicture_->Hide();
    }
    if (pattern_ != nullptr) pattern_->SetName("bit_BkgPattern");
}

// The engine owns the sprite and the caller gets a plain pointer that must not be deleted. A null
// result leaves an empty slot, which is why loops over the card arrays test each entry. Each
// sprite is handed the address of the view's one geometry record.
CTrvkCardSprite* CTrvkTableView::NewCard(int state) {
    auto* card = AddObject(std::make_unique<CTrvkCardSprite>());
    if (card == nullptr) return nullptr;
    card->SetTable(&geometry_);
    card->TrvkFields().state = state;
    card->Hide();
    return card;
}

void CTrvkTableView::CreateCardSprites() {
    // Free until a deal takes them into the deck: a layout before then shows none.
    for (CTrvkCardSprite*& card : cards_) {
        card = NewCard(SPRITE_FREE);
        if (card != nullptr) AddCardFields(&card->Fields());
    }
    for (int i = 0; i < kTrvkPoolSprites; ++i) {
        pool_[i] = NewCard(SPRITE_POOL);
        shown_[i] = NewCard(SPRITE_SHOWN);
        // Only the pool sprite's fields are registered; the shown sprites are reached through
        // shown_ alone, so code walking the registered fields does not get them from here.
        if (pool_[i] != nullptr) AddPoolFields(&pool_[i]->Fields());
    }
}

void CTrvkTableView::CreateButtons() {
    // The review buttons and the throw button; the table's layout adds the rest.
    buttons_.throwCards = CreateImageButton("btnThrow", CARD_BUTTON_THROW, nullptr, 1, nullptr, nullptr);
    buttons_.remind = CreateImageButton("btnRemind", CARD_BUTTON_REMIND, nullptr, 1, nullptr, nullptr);
    buttons_.lastTrick = CreateImageButton("btn_LastThrow", CARD_BUTTON_LAST_TRICK, nullptr, 1, nullptr, nullptr);
    buttons_.viewPoints = CreateImageButton("btn_KanFen", CARD_BUTTON_VIEW_POINTS, nullptr, 1, nullptr, nullptr);
    buttons_.checkResult = CreateImageButton("btn_CheckResult", CARD_BUTTON_CHECK_RESULT, nullptr, 1, nullptr, nullptr);
    if (buttons_.checkResult != nullptr) buttons_.checkResult->Hide();
    CreateStartPrompt();
    CreateCardViewButton();
}

void CTrvkTableView::OnLayout() {
    // The size settings come first: the cards, boards and buttons read them.
    SetCardMetrics();
    Rect rect;
    GetRect(&rect);
    // The rectangle must be stored before the card loops, because UpdateSize takes its width from
    // here and the placements further down use the resulting sizes.
    geometry_.left = rect.left;
    geometry_.top = rect.top;
    geometry_.width = rect.right - rect.left;
    geometry_.height = rect.bottom - rect.top;
    CTrvkApp* app = TrvkApp();
    geometry_.smallWorkArea = app != nullptr && app->IsSmallWorkArea();
    // Without game data the banker is -1, which matches no chair number.
    geometry_.bankerChair = GameData() != nullptr ? GameData()->GetBankerChair() : -1;
    for (CTrvkCardSprite* card : cards_) {
        if (card == nullptr) continue;
        card->UpdateSize(geometry_.width);
        // Each pass overwrites the shared sizes, so the last card's values remain; all cards are
        // given the same width. If no card exists, the former sizes stay.
        geometry_.sizes = card->Sizes();
        geometry_.backs = card->BackSizes();
    }
    for (auto* set : {&pool_, &shown_}) {
        for (CTrvkCardSprite* card : *set) {
            if (card != nullptr) card->UpdateSize(geometry_.width);
        }
    }
    // The shown and call sprites redraw only while they hold a card: an empty
    // one stays hidden.
    const auto refreshHeld = [](CTrvkCardSprite* card) {
        if (card != nullptr && card->Fields().HasCard()) card->Refresh();
    };
    for (CTrvkCardSprite* card : shown_) refreshHeld(card);
    for (CTrvkCardSprite* card : callCards_) {
        if (card != nullptr) card->UpdateSize(geometry_.width);
        refreshHeld(card);
    }
    // This covers the game cards and the pool only, hence the separate refresh of the shown and
    // call cards above.
    RedrawCards();
    ArrangePlayerBoards();
    for (int chair = 0; chair < kTrvkChairs; ++chair) PlaceHandCards(chair);
    PlaceStartButton();
    PlaceSlogan();
    PlaceBidParts();
    PlaceTableParts();
    PlaceExtras();
    if (app != nullptr) app->SetLargeLayout(IsLargeLayoutWidth(geometry_.width));
    RedrawAll();
    // The countdown stands relative to the start button, so it has to come after PlaceStartButton.
    PlaceStartCountdown();
}

void CTrvkTableView::RedrawCards() {
    for (CTrvkCardSprite* card : cards_) {
        if (card != nullptr) card->Refresh();
    }
    for (CTrvkCardSprite* card : pool_) {
        if (card != nullptr) card->Refresh();
    }
}

int CTrvkTableView::OwnCardWidth() { return geometry_.sizes.ownWidth; }

// --- card input ---

int CTrvkTableView::OnCardEvent(const EngineMessage& message) {
    switch (message.code) {
        case CARD_EVENT_RIGHT_PRESS: {
            CTrvkGameData* data = GameData();
            // 0x100 is the status bit that GetTurnEvent maps to the play turn. Outside it, or
            // while the throw button is not ready, the right press is still consumed but throws
            // nothing.
            if (data != nullptr && (data->GetStatus() & 0x100) != 0 && IsThrowButtonReady()) OnThrowButton();
            return 1;
        }
        case CARD_EVENT_DRAG:
            // In a small work area a drag is reported as unhandled and never reaches the base.
            if (CTrvkApp* app = TrvkApp(); app != nullptr && app->IsSmallWorkArea()) return 0;
            break;
        default: break;
    }
    const int result = CCardTableView::OnCardEvent(message);
    // The base may have changed any card's state, so all are redrawn. A flight's end skips this
    // pass over 216 + 48 = 264 sprites.
    if (message.code != CARD_EVENT_FLIGHT_END) RedrawCards();
    return result;
}

// --- the own hand ---

void CTrvkTableView::PlaceHandCards(int chair) {
    // The total is counted beforehand because every card of the row stores it. Another chair
    // holding three cards gets indexes 0, 1, 2 and a row count of 3, and is then sorted. Own cards
    // keep their indexes, which ArrangeHand's index order relies on.
    const int n = CountChairCards(chair, SPRITE_IN_HAND);
    const bool own = ChairToSeat(chair) == 0;
    int index = 0;
    for (CardSpriteState* card : Cards()) {
        if (card->state != SPRITE_IN_HAND || card->ownerChair != chair) continue;
        if (!own) card->index = index++;
        card->rowCount = n;
    }
    if (!own) SortChairHand(chair);
    RedrawCards();
}

// Type 1 sorts by display key; any other value lays the hand out by the indexes it already has.
void CTrvkTableView::ArrangeHand(int type) {
    ::ArrangeHand(Cards(), OwnChair(), type == 1 ? HandOrder::ByDisplayKey : HandOrder::ByIndex, CurrentTrump(),
                  CardSpacing());
    RedrawCards();
}

void CTrvkTableView::ArrangeHandBySuit(int card) {
    ::ArrangeHandBySuit(Cards(), OwnChair(), IsLookOn(), card, CurrentTrump(), CardSpacing());
    RedrawCards();
}

int CTrvkTableView::GetCardDisplayOrder(int card, int trumpSuit, int trumpRank) {
    // The leading :: selects the free function; without it the call would resolve to this method
    // and recurse without end.
    return ::GetCardDisplayOrder(card, trumpSuit, trumpRank);
}

int CTrvkTableView::FindTrumpCard(int suit, int value) { return ::FindTrumpCard(suit, value); }

int CTrvkTableView::IsTrumpRankCard(int code) {
    // Suits 4 and up are ruled out first, so a card outside the four plain suits never counts,
    // whatever its value.
    return GetCardSuit(code) < 4 && GetCardValue(code) == CurrentTrump().rank ? 1 : 0;
}

void CTrvkTableView::OnCardsShown(const uint8_t* body, size_t length) {
    // The base handles the shown cards before they are ordered. The ordering then applies only to
    // a look-on user, only when the body names the watched chair, and only while the bidding bit
    // 0x10 is set.
    OnCardsShownBase(body, length);
    CTrvkGameData* data = GameData();
    if (IsLookOn() && data != nullptr && ReadInt(body, length, kShownChairOffset) == OwnChair() &&
        (data->GetStatus() & 0x10) != 0) {
        ArrangeHand(1);
    }
}

// --- review buttons ---

void CTrvkTableView::DisableReviewButtons() {
    EnableButton(buttons_.viewPoints, false);
    EnableButton(buttons_.lastTrick, false);
}

void CTrvkTableView::OnViewScoreButton() {
    if (IsLookOn()) return;
    StopAutoPlay();
    LightPoolPoints(Cards(), PoolCards());
    RedrawCards();
    DisableReviewButtons();
    // Dropping the earlier end event gives a new press its full 4000 ms; otherwise the old timer
    // would cut the display short.
    CancelAction(viewPointsActionId_);
    const EngineMessage end(GetId(), TABLE_EVENT_VIEW_POINTS_END);
    viewPointsActionId_ = DelayAction(kTrvkViewPointsMs, &end);
}

void CTrvkTableView::OnLastTrickButton() {
    if (IsLookOn()) return;
    StopAutoPlay();
    // Without an application the chair count passed is 0.
    LightLastTrick(Cards(), PoolCards(), App() != nullptr ? App()->GetChairCount() : 0);
    RedrawCards();
    DisableReviewButtons();
    // This timer has its own id, so restarting it does not cancel a pending end of the points
    // view.
    CancelAction(lastTrickActionId_);
    const EngineMessage end(GetId(), TABLE_EVENT_LAST_TRICK_END);
    lastTrickActionId_ = DelayAction(kTrvkLastTrickMs, &end);
}

// --- trick points ---

void CTrvkTableView::AddCaughtPoints(int code) {
    CTrvkGameData* data = GameData();
    // When the free function reports false, the digits on the table are left as they are.
    if (data == nullptr || !::AddCaughtPoints(data->GetTableRecord(), code)) return;
    ShowPointDigits();
}

void CTrvkTableView::ShowPointDigits() {
    CTrvkGameData* data = GameData();
    if (data == nullptr || turnScore_ == nullptr || GetTrickPointCount(data->GetTableRecord()) == 0) return;
    // Actions still pending on the digits from an earlier display are dropped first, so they
    // cannot act on the new value.
    CancelObjectActions(turnScore_->GetId());
    turnScore_->SetValue(data->GetTableRecord().trickPoints);
    turnScore_->Refresh();
    turnScore_->Show();
    turnScore_->Redraw();
}

// --- trump turn-up and the banker's turn ---

void CTrvkTableView::OnTrumpTurned(const TrumpTurnedNotice& turned) {
    CGameApp* app = App();
    const TrumpTurnedSeat seat{OwnChair(), IsLookOn(), CardSpacing()};
    // The card changes come first and yield the chat text, which is held until the boards and
    // calling parts are updated. The name lookup gives an empty string when there is no
    // application.
    const std::string text = ApplyTrumpTurned(Cards(), seat, turned, CurrentTrump(), [app](int chair) {
        return app != nullptr ? app->GetChairUserName(chair) : std::string();
    });
    MarkBankerSide();
    CreateGameInfoBoard();
    // The calling is over: its cards, box and waiting picture go.
    HideCallCards();
    HideStatusText();
    if (trumpBox_ != nullptr) {
        trumpBox_->Hide();
        trumpBox_->Redraw();
    }
    RedrawCards();
    AddChatText("\r\n");
    AddChatText(text.c_str());
    CTrvkGameData* data = GameData();
    // The event is chosen from the status now, not when the delay ends: with 0x40 set and no
    // earlier bit matching, 80000113 is sent after the delay.
    const EngineMessage turn(GetId(), GetTurnEvent(data != nullptr ? data->GetStatus() : 0));
    DelayAction(kTrumpTurnedTurnDelayMs, &turn);
}

uint32_t CTrvkTableView::GetTurnEvent(uint32_t tableStatus) { return ::GetTurnEvent(tableStatus); }

void CTrvkTableView::CheckBankerTurn() {
    CTrvkGameData* data = GameData();
    if (data == nullptr) return;
    // Both the turn buttons and the bury count depend on this one test of look-on state, status,
    // banker and own chair.
    if (!OpensBankerTurn(IsLookOn(), data->GetStatus(), data->GetBankerChair(), OwnChair())) return;
    ShowTurnButtons();
    ShowBuryCount();
}

void CTrvkTableView::RepaintBidBoxArea(int left, int top, int right, int bottom) {
    if (bidBox_ == nullptr) return;
    // The fill wipes the old text before the frame picture is stretched over the same area.
    // DrawImage takes a size, not a far corner: (10, 20, 110, 60) is drawn 100 wide and 40 high.
    bidBox_->FillRect(left, top, right, bottom);
    ImageRef frame;
    GetImage(&frame, "叫分底框", 0);
    bidBox_->DrawImage(&frame, left, top, right - left, bottom - top, 0.0, 1.0);
    bidBox_->Redraw();
}

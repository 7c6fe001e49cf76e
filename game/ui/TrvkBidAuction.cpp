// The auction at the table: its turn, a bid or pass sent and announced with
// the level voices and the board marks, the next bidder's clock, and the
// auction's end with the banker's marks.
#include <algorithm>
#include <cstdio>

#include "cardgame/CardConnection.h"
#include "cardgame/ui/CardSprite.h"
#include "engine/CanvasObject.h"
#include "engine/EngineMessage.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/NumberDisplay.h"
#include "game/TrvkApp.h"
#include "game/TrvkGameData.h"
#include "game/ui/TrvkBidPanel.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkTableView.h"
#include "game/ui/TrvkTrumpTurn.h"
#include "platform/Clock.h"

namespace {

constexpr uint32_t kAuctionOverTurnDelayMs = 100;
// The board's bid label shows the pass mark for 0.
constexpr int kPassMark = 0;

bool IsChair(int chair) { return chair >= 0 && chair < kTrvkChairs; }

}  // namespace

int NextBidder(int chair, int chairs, const std::function<bool(int chair)>& hasPassed) {
    if (chairs <= 0) return -1;
    int next = chair;
    for (int step = 0; step < chairs; ++step) {
        next = (next + chairs - 1) % chairs;
        if (!hasPassed(next)) return next;
    }
    return -1;
}

std::string FormatAuctionOver(const std::string& bankerName, int level) {
    char text[256];
    std::snprintf(text, sizeof text,
                  " \r\n <z=vm系统通知> 庄家：<c=255>%s<>\r\n <z=vm系统通知> 叫档：<c=255>%d<>档\r\n",
                  bankerName.c_str(), level);
    return text;
}

int CTrvkTableView::OnBidEvent(const EngineMessage& message) {
    switch (message.code) {
        case TABLE_EVENT_BID_TURN: OnBidTurn(); return 1;
        case TRVK_EVENT_BURY_TURN: {
            CTrvkGameData* data = GameData();
            if (data != nullptr && OpensBankerTurn(IsLookOn(), data->GetStatus(), data->GetBankerChair(), OwnChair())) {
                ShowTurnButtons();
                UpdateBuryTurn();
                TakeSnapshot("bury-turn");
            }
            return 1;
        }
        case TRVK_EVENT_BID_LEVEL: SelectBidLevelButton(static_cast<int>(message.param1)); return 1;
        case CARD_EVENT_RELEASE:
        case CARD_EVENT_RIGHT_PRESS_ANYWHERE: {
            // In the banker's bury turn the button and the count follow each
            // change of the selection.
            CTrvkGameData* data = GameData();
            if (data == nullptr || !OpensBankerTurn(IsLookOn(), data->GetStatus(), data->GetBankerChair(), OwnChair()) ||
                buttons_.setBottom == nullptr || !buttons_.setBottom->IsShown()) {
                return 0;
            }
            (void)OnCardEvent(message);
            UpdateBuryTurn();
            return 1;
        }
        default: return 0;
    }
}

void CTrvkTableView::ShowClockAt(int chair, int seconds) {
    MoveClockToChair(chair, seconds);
    if (clock_ == nullptr) return;
    clock_->Show();
    clock_->Redraw();
}

void CTrvkTableView::HideBidMarks() {
    for (CTrvkPlayerBoard* board : boards_) {
        if (board != nullptr) board->HideBidLabel();
    }
}

void CTrvkTableView::OnBidTurn() {
    CTrvkGameData* data = GameData();
    if (data == nullptr) return;
    // The turn chair: the banker when the auction opens, the chair the server
    // waits for when a reconnect rebuilt the table in the middle of it.
    MoveClockToChair(data->GetCurrentChair(), data->GetBidWaitSeconds());
    // The calls are over, as when a trump is turned: their waiting picture
    // ("等待玩家叫主") goes, or it would stay up through the auction and the
    // banker's own bury turn.
    HideStatusText();
    StartClock();
    ClearCardCodes();
    HideBidMarks();
    ShowBidBoxTurn();
}

void CTrvkTableView::PostAuctionTurn() {
    CTrvkGameData* data = GameData();
    if (data == nullptr || (data->GetStatus() & TABLE_STATUS_AUCTION) == 0) return;
    const EngineMessage turn(GetId(), GetTurnEvent(data->GetStatus()));
    DelayAction(GetMinActionInterval(), &turn);
}

void CTrvkTableView::PassBid() {
    if (IsLookOn()) return;
    // A pass that could not be sent leaves the panel up for another try.
    if (SendBidValue(1, 0) == RC_SEND_FAILED) return;
    DisableBidButtons();
    SetBidPanelShown(false);
    if (CTrvkPlayerBoard* board = Board(0)) board->ShowBidLabel(kPassMark);
}

void CTrvkTableView::PlayBidVoice(int chair, int level) {
    CGameApp* app = App();
    if (app == nullptr || !IsChair(chair)) return;
    const bool female = app->GetChairUser(chair).serverValue68 != 0;
    const std::string file = BidVoiceName(female, level, platform::TickCountMs() + bidRandomSeed_++);
    if (!file.empty()) PlaySound(file.c_str(), 0, nullptr);
}

void CTrvkTableView::OnAuctionBid(const BidMessage& bid) {
    CTrvkGameData* data = GameData();
    if (data == nullptr || !IsChair(bid.chair)) return;
    if (bidBox_ == nullptr) ShowBidBoxTurn();
    CTrvkPlayerBoard* board = Board(ChairToSeat(bid.chair));
    if (bid.pass != 0) {
        PlaySound("Snd_giveup", 0, nullptr);
        if (board != nullptr) board->ShowBidLabel(kPassMark);
        AddCardCode(bid.chair, bid.words0[0]);
    } else {
        PlayBidVoice(bid.chair, BidLevelOfValue(bid.value));
        if (board != nullptr) board->ShowBidLabel(bid.value);
        data->SetLastBidValue(bid.value);
        bidValue_ = std::clamp(bid.value, 0, std::max(0, data->GetRecordField100()));
        if (bidBox_ != nullptr && bidBox_->IsShown()) UpdateBidLevelButtons(BidButtonOfValue(bid.value));
    }
    const int next = NextBidder(bid.chair, kTrvkChairs, [this](int chair) { return HasCardCode(chair) != 0; });
    if (next < 0) return;
    ShowClockAt(next, data->GetBidWaitSeconds());
    if (next == OwnChair()) {
        FlashIfOwnTurn(next);
        if (IsLookOn()) {
            DisableBidButtons();
        } else {
            EnableBidButtons();
            TakeSnapshot("own-bid");
        }
    } else {
        DisableBidButtons();
    }
}

void CTrvkTableView::MarkBanker() {
    for (ButtonControl* button : callButtons_) {
        if (button == nullptr) continue;
        button->Hide();
        button->Redraw();
    }
    SetBidPanelShown(false);
    CTrvkGameData* data = GameData();
    const int banker = data != nullptr ? data->GetBankerChair() : -1;
    for (int chair = 0; chair < kTrvkChairs; ++chair) {
        if (CTrvkPlayerBoard* board = Board(ChairToSeat(chair))) board->ShowBanker(chair == banker ? 1 : 0);
    }
    HideBidMarks();
}

void CTrvkTableView::OnAuctionOver() {
    CTrvkGameData* data = GameData();
    if (data == nullptr) return;
    DeselectAllCards();
    MarkBanker();
    PlaySound("Snd_AucOver", 0, nullptr);
    const int banker = data->GetBankerChair();
    CGameApp* app = App();
    const std::string name = app != nullptr && IsChair(banker) ? app->GetChairUserName(banker) : std::string();
    AddChatText(FormatAuctionOver(name, BidLevelOfValue(data->GetLastBidValue())).c_str());
    ShowTurnButtons();
    CreateGameInfoBoard();
    ShowClockAt(banker, data->GetBottomWaitSeconds());
    if (IsLookOn() || banker != OwnChair()) ShowStatusText();
    RedrawCards();
    if (const uint32_t event = GetTurnEvent(data->GetStatus()); event != 0) {
        const EngineMessage turn(GetId(), event);
        DelayAction(kAuctionOverTurnDelayMs, &turn);
    }
}

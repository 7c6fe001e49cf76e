// The shuffle and the deal: the 216 cards in the deck's two piles, one card
// to each chair per step at the pace of the call wait, so that the last step
// comes when the calling time is over, and the calling window's end.
#include <algorithm>
#include <cmath>

#include "engine/EngineMessage.h"
#include "engine/SpriteObject.h"
#include "engine/controls/NumberDisplay.h"
#include "game/TrvkApp.h"
#include "game/TrvkGameData.h"
#include "game/ui/TrvkCardSprite.h"
#include "game/ui/TrvkTableView.h"
#include "platform/Clock.h"

namespace {

// 1000/54 ms of deal step for each second of call wait.
constexpr double kStepMsPerWaitSecond = 18.518518;
constexpr uint32_t kShuffleSoundDelayMs = 300;

}  // namespace

void CTrvkTableView::PlayShuffle() {
    // The deal and its calling window run on their own timers. The clock the
    // waiting table left shown stands at 0, and its next tick in the calling
    // status would end the calls at once.
    if (clock_ != nullptr) clock_->Hide();
    const EngineMessage dealStart(GetId(), TABLE_EVENT_DEAL_START);
    if (shuffle_ == nullptr) {
        DelayAction(GetMinActionInterval(), &dealStart);
        return;
    }
    CancelObjectActions(shuffle_->GetId());
    shuffle_->Show();
    BeginGroup();
    DelayAction(kShuffleSoundDelayMs, nullptr);
    NextGroup();
    SoundAction("Snd_shuffle", 0, nullptr);
    EndGroup();
    BeginGroup();
    FrameAnimAction(shuffle_, 0, 1, 0, 0, nullptr);
    NextGroup();
    ShowHideAction(shuffle_, 0, nullptr);
    NextGroup();
    DelayAction(GetMinActionInterval(), &dealStart);
    EndGroup();
}

void CTrvkTableView::CancelDealTimer() {
    CancelAction(dealRepeatId_);
    dealRepeatId_ = 0;
}

void CTrvkTableView::StartDealTimer(int steps, uint32_t interval) {
    CancelDealTimer();
    const EngineMessage trumpTurn(GetId(), TABLE_EVENT_TRUMP_TURN);
    DelayAction(GetMinActionInterval(), &trumpTurn);
    const EngineMessage step(GetId(), TABLE_EVENT_DEAL_STEP);
    if (steps > 0) dealRepeatId_ = RepeatEventAction(interval, steps, &step);
}

void CTrvkTableView::LayDeck() {
    for (int i = 0; i < kTrvkCardSprites; ++i) {
        CTrvkCardSprite* card = cards_[i];
        if (card == nullptr) continue;
        TrvkCardState& f = card->TrvkFields();
        f.ResetState();
        f.index = i;
        f.rowCount = kTrvkCardSprites;
        card->Refresh();
    }
}

void CTrvkTableView::OnDealStart() {
    LayDeck();
    dealStep_ = 0;
    dealRunning_ = 1;
    dealStartTick_ = platform::TickCountMs();
    CTrvkGameData* data = GameData();
    const int wait = data != nullptr ? data->GetCallWaitSeconds() : 0;
    StartDealTimer(kTrvkDealSteps, static_cast<uint32_t>(std::max(0, wait) * kStepMsPerWaitSecond));
}

void CTrvkTableView::GiveDealtCard(CTrvkCardSprite* card, int chair, int k, int rowCount) {
    if (card == nullptr) return;
    TrvkCardState& f = card->TrvkFields();
    f.ownerChair = chair;
    f.seat = ChairToSeat(chair);
    f.state = SPRITE_IN_HAND;
    f.index = k;
    f.rowCount = rowCount;
    f.faceUp = 0;
    f.code = -1;
    CTrvkGameData* data = GameData();
    if (chair == OwnChair() && !IsLookOn() && data != nullptr) {
        f.faceUp = 1;
        f.code = data->GetTableRecord().header.cards[k];
    }
    card->Refresh();
}

void CTrvkTableView::PlaceAllHands() {
    for (int chair = 0; chair < kTrvkChairs; ++chair) PlaceHandCards(chair);
}

void CTrvkTableView::OnDealStep() {
    // A step after the last (a late repeat, a second timer) deals nothing.
    if (dealStep_ >= kTrvkDealSteps) return;
    PlaySound("Snd_DealCard", 0, nullptr);
    const int k = dealStep_;
    for (int chair = 0; chair < kTrvkChairs; ++chair) {
        GiveDealtCard(cards_[4 * k + chair], chair, k, k + 1);
        PlaceHandCards(chair);
    }
    UpdateCallButtons(k);
    ArrangeHand(1);
    dealStep_ = k + 1;
    if (dealStep_ == kTrvkDealSteps) {
        dealRunning_ = 0;
        dealRepeatId_ = 0;
        const EngineMessage end(GetId(), TABLE_EVENT_DEAL_END);
        DelayAction(GetMinActionInterval(), &end);
    }
}

void CTrvkTableView::OnDealEnd() {
    CancelDealTimer();
    dealStep_ = kTrvkDealSteps;
    dealRunning_ = 0;
    for (int i = 0; i < kTrvkCardSprites - GetBottomCardCount(); ++i) {
        GiveDealtCard(cards_[i], i % kTrvkChairs, i / kTrvkChairs, kTrvkDealSteps);
    }
    PlaceAllHands();
    ArrangeHand(1);
    FeedCardCounterDeal();
    CloseCallWindow();
}

void CTrvkTableView::CloseCallWindow() {
    CTrvkGameData* data = GameData();
    CancelAction(callWindowId_);
    const EngineMessage done(GetId(), TRVK_EVENT_DEAL_DONE);
    if (data != nullptr && data->GetCallCount() > 3) {
        callWindowId_ = DelayAction(GetMinActionInterval(), &done);
        return;
    }
    ShowStatusText();
    callWindowId_ = DelayAction(kTrvkCallWindowMs, &done);
}

void CTrvkTableView::OnCallWindowEnd() {
    callWindowId_ = 0;
    CTrvkGameData* data = GameData();
    if (data == nullptr || !data->IsCalling() || IsLookOn()) return;
    SendGameData(TRVK_SUB_DEAL_DONE, nullptr, 0);
}

void CTrvkTableView::SendGameData(int32_t subId, const void* data, int length) {
    if (CTrvkApp* app = TrvkApp()) app->Connection().SendGameData(subId, length, data, kNoWait);
}

void CTrvkTableView::ResumeDeal(double remainingMs) {
    CTrvkGameData* data = GameData();
    const double d = (data != nullptr ? data->GetCallWaitSeconds() : 0) * 1000.0;
    CancelDealTimer();
    // NaN, a negative time or more than the whole wait: the deal is over.
    if (!(remainingMs >= 0 && remainingMs <= d) || d <= 0) {
        dealRunning_ = 0;
        const EngineMessage end(GetId(), TABLE_EVENT_DEAL_END);
        DelayAction(GetMinActionInterval(), &end);
        return;
    }
    const int k = std::clamp(static_cast<int>((d - remainingMs) * kTrvkDealSteps / d), 0, kTrvkDealSteps);
    dealRunning_ = 1;
    LayDeck();
    // Step j gave sprites 4j .. 4j + 3: k steps are the first 4k sprites.
    for (int i = 0; i < 4 * k; ++i) GiveDealtCard(cards_[i], i % kTrvkChairs, i / kTrvkChairs, k);
    dealStep_ = k;
    PlaceAllHands();
    ArrangeHand(1);
    UpdateCallButtons(k);
    dealStartTick_ = platform::TickCountMs();
    if (k == kTrvkDealSteps) {
        // Nothing is left to deal, so no step would end it: end it here.
        dealRunning_ = 0;
        const EngineMessage end(GetId(), TABLE_EVENT_DEAL_END);
        DelayAction(GetMinActionInterval(), &end);
        return;
    }
    StartDealTimer(kTrvkDealSteps - k, static_cast<uint32_t>(d * 0.018518519));
}

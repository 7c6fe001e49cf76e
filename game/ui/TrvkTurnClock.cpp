// The turn clock at the game's table: its place at the chair whose turn it
// is, the seconds of each phase, the second tick and what the table does
// when the clock runs out before trick play.
#include "game/ui/TrvkTurnClock.h"

#include "engine/EngineMessage.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/NumberDisplay.h"
#include "frame/ui/GameFrame.h"
#include "game/TrvkApp.h"
#include "game/TrvkGameData.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkTableView.h"

namespace {

constexpr int kSideClockInset = 180;
constexpr int kOwnClockRise = 48;
constexpr int kClockLift = 8;
constexpr int kLeadOffset = 80;
constexpr int kRemindOffset = 160;
constexpr int kDefaultTurnSeconds = 30;
constexpr int kSettingCardHeight = 50019;
constexpr int kSettingBoardHeight = 50016;
constexpr double kStatusPictureZ = 58990;

}  // namespace

// Side seats hang on fixed insets, and every seat value other than 1 to 3 is placed as the own
// seat. For w 800, h 600, s1 100 and s2 50, following with a remind button gives x = 400 - 160 =
// 240 and y = 600 - 100 - 50 - 48 - 8 = 394.
TrvkPoint TrvkClockPoint(int seat, int w, int h, int s1, int s2, const TrvkClockSeat& own) {
    TrvkPoint p{};
    switch (seat) {
        case 1: p = {kSideClockInset, h / 2}; break;
        case 2: p = {w / 2, kSideClockInset}; break;
        case 3: p = {w - kSideClockInset, h / 2}; break;
        default: {
            p.y = h - s1 - s2 - kOwnClockRise;
            if (own.lookOn) {
                p.x = w / 2;
            } else if (!own.playing || own.leading || !own.remindButton) {
                p.x = w / 2 - kLeadOffset;
            } else {
                // Following with the remind button beside the throw button.
                p.x = w / 2 - kRemindOffset;
            }
            // In the small work area an onlooker's clock, or one outside trick play, rises by
            // another half card: with s1 100 the y of 394 becomes 344.
            if (own.smallWorkArea && (own.lookOn || !own.playing)) p.y -= s1 / 2;
            break;
        }
    }
    p.y -= kClockLift;
    return p;
}

// The bits are tested in a fixed order and the first one set decides, so a status of 0x120 gives
// the call wait, not the play wait. A status with none of the four bits falls back to 30 seconds.
int TrvkTurnSeconds(uint32_t status, const TrvkTurnWaits& waits) {
    if ((status & 0x10) != 0) return waits.bid;
    if ((status & 0x20) != 0) return waits.call;
    if ((status & 0x40) != 0) return waits.bottom;
    if ((status & 0x100) == 0) return kDefaultTurnSeconds;
    return waits.play;
}

// --- the tick's host ---

namespace {

// A display's value, -1 when it does not exist or is hidden.
int ShownValue(const NumberDisplay* display) {
    // A hidden display reads the same as a missing one, so its leftover value is never taken for a
    // running count.
    return display != nullptr && display->IsShown() ? display->GetValue() : -1;
}

void SetValueAndRedraw(NumberDisplay* display, int value) {
    if (display == nullptr) return;
    display->SetValue(value);
    display->Redraw();
}

}  // namespace

int TrvkViewClockHost::GetStartCountdown() { return ShownValue(view_.StartCountdown()); }
void TrvkViewClockHost::SetStartCountdown(int value) { SetValueAndRedraw(view_.StartCountdown(), value); }
int TrvkViewClockHost::GetTurnClock() { return ShownValue(view_.Clock()); }
void TrvkViewClockHost::SetTurnClock(int value) { SetValueAndRedraw(view_.Clock(), value); }

uint32_t TrvkViewClockHost::GetTableStatus() {
    CTrvkGameData* data = view_.GameData();
    // Without game data the status is 0, which has no phase bit set.
    return data != nullptr ? data->GetStatus() : 0;
}

bool TrvkViewClockHost::IsLookOn() {
    CGameApp* app = view_.GetGameApp();
    // A missing app counts as looking on, so nobody is taken for a seated player before the app is
    // there.
    return app == nullptr || app->IsLookOn() != 0;
}

bool TrvkViewClockHost::IsAutoPlay() { return view_.IsAutoPlay() == 1; }

int TrvkViewClockHost::GetCurrentChair() {
    CTrvkGameData* data = view_.GameData();
    return data != nullptr ? data->GetCurrentChair() : -1;
}

int TrvkViewClockHost::GetOwnChair() {
    CGameApp* app = view_.GetGameApp();
    return app != nullptr ? app->GetChairNo() : -1;
}

int TrvkViewClockHost::GetTrickLeader() {
    CTrvkGameData* data = view_.GameData();
    if (data == nullptr) return -1;
    const TrvkTableInfo& record = data->GetTableRecord();
    // No play made in the trick: the own chair leads.
    return record.playsInTrick > 0 ? record.trickChairs[0] : -1;
}

bool TrvkViewClockHost::IsThrowButtonAvailable() {
    ButtonControl* button = view_.Buttons().throwCards;
    // Only a button that exists and is hidden makes throwing unavailable; a missing button counts
    // as available.
    return button == nullptr || button->IsShown();
}

void TrvkViewClockHost::OnOvertime() { view_.OnOvertime(); }

void TrvkViewClockHost::SendGameData(int32_t subId) { view_.SendGameData(subId, nullptr, 0); }

// --- the view ---

CPlayerBoard* CTrvkTableView::SeatBoard(int seat) { return Board(seat); }

// What gets created here is the auto-play button, hidden at first; clock_ is not touched. The null
// test makes repeated calls harmless, and a failed creation is tried again on the next call.
void CTrvkTableView::CreateTurnClock() {
    if (buttons_.autoPlay == nullptr) {
        buttons_.autoPlay = CreateImageButton("btn_AutoPlay", CARD_BUTTON_AUTO_PLAY, nullptr, 1, nullptr, nullptr);
        if (buttons_.autoPlay != nullptr) buttons_.autoPlay->Hide();
    }
}

void CTrvkTableView::ShowStatusText() {
    CTrvkGameData* data = GameData();
    CTrvkApp* app = TrvkApp();
    if (data == nullptr) return;
    // The sprite is made on first use and kept. If creation fails, the method gives up for now and
    // the next call tries again.
    if (statusPicture_ == nullptr) {
        ImageRef image;
        statusPicture_ = CreateSprite(GetImage(&image, "等待庄家定主", 0));
        if (statusPicture_ == nullptr) return;
        statusPicture_->SetZ(kStatusPictureZ);
        statusPicture_->Hide();
    }
    // An onlooker watching from the banker's chair is not the seated banker, so the look-on test
    // is part of the condition.
    const bool seatedBanker = !IsLookOn() && data->GetBankerChair() == OwnChair();
    const Rect area = GetMainGameRect();
    // The board height is passed before the card height here, the reverse of the order
    // TrvkClockPoint takes; keep the two calls apart when editing.
    const TrvkPoint at = TrvkStatusPicturePoint(area.left, area.top, area.right - area.left, area.bottom - area.top,
                                                GetIntSetting(kSettingBoardHeight), GetIntSetting(kSettingCardHeight),
                                                app != nullptr && app->IsSmallWorkArea());
    ShowTrvkStatusPicture(*this, *statusPicture_,
                          PlanTrvkStatusPicture(data->GetStatus(), data->GetCallCount(), seatedBanker), at);
}

void CTrvkTableView::HideStatusText() {
    if (statusPicture_ != nullptr) HideTrvkStatusPicture(*this, *statusPicture_);
}

void CTrvkTableView::OnClockTick() {
    // Counts the ticks since MoveClockToChair last set a value, and only while the clock is shown.
    // It is raised before the tick's rules run, so they already find the current tick counted.
    if (clock_ != nullptr && clock_->IsShown()) ++clockTicksSinceSet_;
    clockTick_.OnClockTick();
}

void CTrvkTableView::AutoAction() { clockTick_.AutoAction(); }

TrvkPoint CTrvkTableView::GetClockPoint(int seat, bool leading) {
    const Rect area = GetMainGameRect();
    CTrvkGameData* data = GameData();
    CTrvkApp* app = TrvkApp();
    TrvkClockSeat own;
    own.lookOn = IsLookOn();
    own.playing = data != nullptr && data->IsPlaying();
    own.leading = leading;
    own.remindButton = app != nullptr && app->GetHaveRemindBtn() != 0;
    own.smallWorkArea = app != nullptr && app->IsSmallWorkArea();
    // TrvkClockPoint works relative to the main game's corner, so the area's left and top are
    // added afterwards to get view coordinates.
    const TrvkPoint p = TrvkClockPoint(seat, area.right - area.left, area.bottom - area.top,
                                       GetIntSetting(kSettingCardHeight), GetIntSetting(kSettingBoardHeight), own);
    return {area.left + p.x, area.top + p.y};
}

void CTrvkTableView::MoveClockToChair(int chair, int seconds) {
    if (clock_ == nullptr) return;
    // Negative seconds mean move only: the displayed value and the tick count carry on from where
    // they were.
    if (seconds >= 0) {
        clock_->SetValue(seconds);
        clockTicksSinceSet_ = 0;
    }
    CTrvkGameData* data = GameData();
    // The chair comes from the server: one outside the table has no board,
    // so the clock waits in the middle, as for no chair.
    if (chair < 0 || chair >= kTrvkChairs || data == nullptr) {
        // The middle is that of the view's own rectangle, not of the main game area. The return
        // below leaves the chair's record and the boards' turn flags as they were.
        Rect rect;
        GetRect(&rect);
        clock_->MoveTo(rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2);
        clock_->Redraw();
        return;
    }
    const int seat = ChairToSeat(chair);
    // No play in the trick yet means this chair leads, which puts an own playing clock 80 pixels
    // left of the centre; once a play is there, a remind button moves it out to 160.
    const TrvkPoint at = GetClockPoint(seat, data->GetTableRecord().playsInTrick == 0);
    clock_->MoveTo(at.x, at.y);
    clock_->Redraw();
    data->GetTableRecord().chairBlocks[chair].zero0 = seconds;
    data->SetInfoValue(chair);
    // Every board is written in the one pass, so the previous chair's flag is cleared as the new
    // one is set and at most one seat is marked.
    for (int s = 0; s < kTrvkChairs; ++s) {
        if (CTrvkPlayerBoard* board = Board(s)) board->SetTurnFlag(s == seat ? 1 : 0);
    }
}

int CTrvkTableView::GetTurnSeconds() {
    CTrvkGameData* data = GameData();
    return GetTurnSeconds(data != nullptr ? data->GetStatus() : 0);
}

// Taking the status as an argument lets a caller ask for a phase other than the current one.
// Without game data all waits are 0, so a phase bit gives 0 and no phase bit gives 30.
int CTrvkTableView::GetTurnSeconds(uint32_t status) {
    CTrvkGameData* data = GameData();
    if (data == nullptr) return TrvkTurnSeconds(status, {});
    // The braces fill TrvkTurnWaits by position, so the order must stay bid, call, bottom, play.
    return TrvkTurnSeconds(status, {data->GetBidWaitSeconds(), data->GetCallWaitSeconds(),
                                    data->GetBottomWaitSeconds(), data->GetPlayWaitSeconds()});
}

// Acts for the own player by phase, the first matching bit deciding. Onlookers never act, and a
// status with only 0x40, the bury turn, has no action here.
void CTrvkTableView::OnOvertime() {
    CTrvkGameData* data = GameData();
    if (IsLookOn() || data == nullptr) return;
    const uint32_t status = data->GetStatus();
    if ((status & 0x10) != 0) {
        ButtonControl* pass = buttons_.bidPass;
        // The clock also runs out on other players' turns, so the pass goes out only when the
        // button is shown and the current chair is the own one. The phase ends here even when
        // nothing is passed.
        if (pass != nullptr && pass->IsShown() && data->GetCurrentChair() == OwnChair()) PassBid();
        return;
    }
    if ((status & 0x20) != 0) {
        SendGameData(TRVK_SUB_DEAL_DONE, nullptr, 0);
        return;
    }
    if ((status & 0x100) != 0) OnPlayOvertime();
}

// Starts trick play with the banker. The clock is placed and set before it is shown, so it does
// not appear at its old chair with an old value, and the auto ticks are reset last so the turn
// starts its count afresh.
void CTrvkTableView::OnPlayTurn() {
    CTrvkGameData* data = GameData();
    if (data == nullptr) return;
    if (IsAutoPlay() == 1) {
        if (CPlayerBoard* own = SeatBoard(0)) own->ShowAutoPlay(1);
    }
    MoveClockToChair(data->GetBankerChair(), data->GetPlayWaitSeconds());
    if (clock_ != nullptr) {
        clock_->Show();
        clock_->Redraw();
    }
    ShowTurnButtons();
    ShowGameButtons();
    clockTick_.ResetAutoTicks();
}

// The turn clock's timer and display, and automatic play: the requests
// that only ask, the server's confirmations that switch, and the lock of
// five seconds after a confirmed end before the user may switch it on again.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cardgame/ui/CardTableView.h"
#include "cardgame/ui/PlayerBoard.h"
#include "engine/EngineMessage.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/NumberDisplay.h"
#include "frame/GameApp.h"
#include "frame/ui/GameFrame.h"

namespace {

constexpr char kAutoPlayOnText[] = " <m=vm系统通知> #r游戏托管已启动,单击鼠标解除!\r\n";
constexpr char kAutoPlayOffText[] = " <z=vm系统通知> #b游戏托管已解除!\r\n";
constexpr char kRelockFormat[] = " <z=vm系统通知> #b您还需要%d秒才能再次开启托管功能!\r\n";

}  // namespace

void CCardTableView::StartClock() {
    // A second repeat would tick the clock twice a second.
    if (clockActionId_ != 0) CancelAction(clockActionId_);
    const EngineMessage tick(GetId(), TABLE_EVENT_CLOCK_TICK);
    clockActionId_ = RepeatEventAction(kClockTickMs, -1, &tick);
    if (clock_ != nullptr) {
        clock_->Show();
        clock_->Redraw();
    }
    SetAutoPlayState(0);
    if (CPlayerBoard* own = SeatBoard(0)) own->ShowAutoPlay(0);
}

void CCardTableView::StopClock() {
    CancelAction(clockActionId_);
    if (clock_ != nullptr) {
        clock_->Hide();
        clock_->Redraw();
    }
    SetAutoPlayState(0);
    if (CPlayerBoard* own = SeatBoard(0)) own->ShowAutoPlay(0);
}

void CCardTableView::SetAutoPlayState(int on) {
    autoPlay_ = on;
    CGameApp* app = App();
    if (app != nullptr && app->IsReplayMode() == 0) {
        if (CGameFrame* frame = app->GetGameFrame()) frame->ShowAutoPlayAnimation(on);
    }
    if (buttons_.autoPlay == nullptr) return;
    autoPlayPicture_ = on == 1 ? "btn_CancelAutoPlay" : "btn_AutoPlay";
    ImageRef picture;
    buttons_.autoPlay->SetImage(GetImage(&picture, autoPlayPicture_, 0), 1);
    buttons_.autoPlay->Redraw();
}

void CCardTableView::ToggleAutoPlay() {
    // The request only asks: the flag follows the server's confirmation.
    int32_t chair = OwnChair();
    if (autoPlay_ == 1) {
        SendGameData(CARD_SUB_AUTOPLAY_OFF, &chair, sizeof chair);
        return;
    }
    const uint32_t now = GetTime();
    if (autoPlayOffTime_ != 0 && now - autoPlayOffTime_ < kAutoPlayRelockMs) {
        // Whole seconds left plus one, so the number never reads 0.
        const int seconds = static_cast<int>((autoPlayOffTime_ + kAutoPlayRelockMs - now) / 1000 + 1);
        char text[128];
        std::snprintf(text, sizeof text, kRelockFormat, seconds);
        AddChatText(text);
        return;
    }
    SendGameData(CARD_SUB_AUTOPLAY_ON, &chair, sizeof chair);
}

void CCardTableView::StopAutoPlay() {
    if (autoPlay_ == 1) ToggleAutoPlay();
}

void CCardTableView::ShowAutoPlayOn(int chair) {
    if (chair == OwnChair() && !IsLookOn()) {
        SetAutoPlayState(1);
        AddChatText(kAutoPlayOnText);
    }
    if (CPlayerBoard* board = SeatBoard(ChairToSeat(chair))) board->ShowAutoPlay(1);
}

void CCardTableView::ShowAutoPlayOff(int chair) {
    if (chair == OwnChair() && !IsLookOn()) {
        // The lock runs from the confirmation, not from the user's request.
        autoPlayOffTime_ = GetTime();
        SetAutoPlayState(0);
        AddChatText(kAutoPlayOffText);
    }
    if (CPlayerBoard* board = SeatBoard(ChairToSeat(chair))) board->ShowAutoPlay(0);
}

void CCardTableView::OnGameDataA(int32_t subId, const uint8_t* payload, size_t length) {
    if (subId != CARD_SUB_AUTOPLAY_ON && subId != CARD_SUB_AUTOPLAY_OFF) return;
    int32_t chair = -1;
    if (payload == nullptr || length < sizeof chair) return;
    std::memcpy(&chair, payload, sizeof chair);
    if (subId == CARD_SUB_AUTOPLAY_ON) {
        ShowAutoPlayOn(chair);
    } else {
        ShowAutoPlayOff(chair);
    }
}

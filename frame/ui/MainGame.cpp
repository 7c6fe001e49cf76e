/*
 * Runs the table's idle timer, sends its server requests and hands frame events to virtual
 * handlers. ReadIdleSeconds has to succeed before ArmIdleTimer has any effect, since the seconds
 * start at -1. The timer then posts an event back to this object, and OnEvent shows the tip. The
 * requests share one path: get the connection or give up, run the call, mostly under a wait text,
 * and pass the outcome to the application or show it.
 */
#include "frame/ui/MainGame.h"

#include <cstring>
#include <string>

#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/GameState.h"
#include "frame/ui/GameFrame.h"
#include "frame/ui/ReplayPanel.h"

namespace {

constexpr const char* kIdleKickText = "由于您长时间没有开始游戏，系统请您离开游戏";
constexpr const char* kSorryFace = "zxf抱歉";
constexpr int kIdleKickTipSeconds = 10;
constexpr int kRewardBoxSeconds = 10;
constexpr int kWarningFlags = 48;

bool HasIdleKick(CGameApp* app) { return app != nullptr && app->HasGameOption40() && app->HasGameOption80(); }

// A non-null result also proves the application non-null, so callers test only the connection
// before using both.
CGameConnection* ConnectionOf(CGameApp* app) { return app != nullptr ? app->GetConnection() : nullptr; }

// Shows the wait text for exactly the request's duration.
template <typename Request>
bool WithWaitText(CGameFrame* frame, const char* text, Request request) {
    // The wait text is optional: without a frame or its callback the request still runs. The
    // hiding call follows both success and failure.
    FrameLinks* links = frame != nullptr ? &frame->Links() : nullptr;
    if (links != nullptr && links->showWaitText) links->showWaitText(text, 1);
    const bool isDone = request();
    if (links != nullptr && links->showWaitText) links->showWaitText(text, 0);
    return isDone;
}

}  // namespace

IGameState* CMainGame::GetGameState() { return GetGameApp() != nullptr ? GetGameApp()->GetGameState() : nullptr; }

// The application's frame comes first; the owner is tried only when the application has none, and
// the result is null if that isn't a frame either.
CGameFrame* CMainGame::GetGameFrame() {
    if (GetGameApp() != nullptr && GetGameApp()->GetGameFrame() != nullptr) return GetGameApp()->GetGameFrame();
    return dynamic_cast<CGameFrame*>(GetOwner());
}

void CMainGame::ReadIdleSeconds() {
    CGameApp* app = GetGameApp();
    if (!HasIdleKick(app)) return;
    const auto* table = static_cast<const uint8_t*>(app->GetTableDataBuffer());
    // The value sits in a raw byte buffer, so it is copied instead of read through an int pointer.
    // Without a table the old seconds stay.
    if (table != nullptr) std::memcpy(&idleSeconds_, table + kIdleSecondsOffset, sizeof idleSeconds_);
}

// Arming again restarts the full wait, because the running timer is cancelled first. That happens
// even if the options or the seconds then forbid a new one.
void CMainGame::ArmIdleTimer() {
    CancelIdleTimer();
    if (!HasIdleKick(GetGameApp()) || idleSeconds_ <= 0) return;
    const EngineMessage kick(GetId(), MAINGAME_EVENT_IDLE_KICK);
    // The delay is in milliseconds: 30 seconds become 30000.
    idleTimerId_ = DelayAction(static_cast<uint32_t>(idleSeconds_) * 1000u, &kick);
}

void CMainGame::CancelIdleTimer() {
    if (idleTimerId_ == 0) return;
    CancelAction(idleTimerId_);
    idleTimerId_ = 0;
}

void CMainGame::SendStateQuery() {
    CGameApp* app = GetGameApp();
    CGameConnection* connection = ConnectionOf(app);
    if (connection == nullptr || !app->HasGameOption02()) return;
    // The call needs a place for its text, but nothing is shown here, whatever the outcome.
    std::string text;
    (void)connection->CheckSilver(text);
}

void CMainGame::QueryAllowance(int a) {
    CGameApp* app = GetGameApp();
    CGameConnection* connection = ConnectionOf(app);
    if (connection == nullptr) return;
    std::string text;
    uint8_t record[kAllowanceConfigBytes] = {};
    const bool isDone = WithWaitText(GetGameFrame(), "正在获取低保配置，请稍等......",
                                     [&] { return connection->GetAllowanceConfig(text, a, record); });
    app->OnAllowanceConfig(isDone, text.c_str());
}

void CMainGame::TakeAllowance(int a, int b) { Take(a, b, false); }

void CMainGame::TakeAllowanceEx(int a, int b) { Take(a, b, true); }

// Both public forms end here and differ only in the connection call. The application hears of
// failure as well as success, with the amount starting at 0.
void CMainGame::Take(int a, int b, bool isSecondForm) {
    CGameApp* app = GetGameApp();
    CGameConnection* connection = ConnectionOf(app);
    if (connection == nullptr) return;
    std::string text;
    int amount = 0;
    const bool isDone = WithWaitText(GetGameFrame(), "正在领取低保，请稍等......", [&] {
        return isSecondForm ? connection->TakeAllowance2(text, a, b, amount)
                            : connection->TakeAllowance(text, a, b, amount);
    });
    app->OnAllowanceTaken(isDone, text.c_str(), amount);
}

void CMainGame::TakeSilverReward(int a) {
    CGameApp* app = GetGameApp();
    CGameConnection* connection = ConnectionOf(app);
    if (connection == nullptr) return;
    std::string text;
    const bool isDone = WithWaitText(GetGameFrame(), "正在领取银子奖励，请稍等......",
                                     [&] { return connection->TakeSilverReward(text, a); });
    // Success stays silent here; only a failure shows the server call's text.
    if (!isDone) app->ShowMessageBox(text.c_str(), nullptr, nullptr, kRewardBoxSeconds, kWarningFlags, kSorryFace);
}

int CMainGame::OnEvent(const EngineMessage& message) {
    const auto* body = reinterpret_cast<const uint8_t*>(message.param1);
    switch (message.code) {
        case MAINGAME_EVENT_QR_NOTICE:
            // A notice whose text begins with a zero byte is empty and doesn't reach the handler.
            if (body != nullptr && body[kQrTextOffset] != 0) OnQrCodeNotice(body);
            break;
        case MAINGAME_EVENT_PLAYER_MESSAGE: OnPlayerMessage(body); break;
        case MAINGAME_EVENT_LOTTERY_STATUS: OnLotteryStatus(body); break;
        case MAINGAME_EVENT_LOTTERY_STATUS2: OnLotteryStatus2(body); break;
        case MAINGAME_EVENT_LOTTERY_WIN: OnLotteryWin(body); break;
        case MAINGAME_EVENT_LOTTERY_BROADCAST: OnLotteryBroadcast(body); break;
        case MAINGAME_EVENT_SYSTEM_NOTICE: OnSystemNotice(body); break;
        case MAINGAME_EVENT_TASK_REWARD_FAILED: OnTaskRewardFailed(body); break;
        case MAINGAME_EVENT_IDLE_KICK:
            // The timer has just fired, so its id is forgotten; otherwise a later CancelIdleTimer
            // would cancel an action that is already over.
            idleTimerId_ = 0;
            if (GetGameApp() != nullptr)
                GetGameApp()->ShowTip(kIdleKickText, kIdleKickTipSeconds, kWarningFlags, kSorryFace);
            break;
        default: break;
    }
    return 1;
}

void CMainGame::CreateReplayPlayer() {
    CGameApp* app = GetGameApp();
    if (app == nullptr || (app->CanRecordReplay() == 0 && app->IsReplayMode() == 0)) return;
    (void)CreateReplayPanel(*this);
}

/*
 * Runs the client's main window and decides when it may close. WindowProc receives timers, socket
 * records, lobby copy-data and close requests and routes them to handlers, which look up the
 * application on each call and do without it, or its connection or root scene, when absent. Create
 * sets up the mailbox and registers this object as the hooks of the lobby exchange and the notify
 * handler; destruction withdraws them. A close passes through OnClose, which may refuse it, and
 * then CloseNow, which tells the lobby, stops the communication thread and destroys the window,
 * and that ends the message loop.
 */
#include "frame/MainWnd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frame/CommThread.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/GameState.h"
#include "frame/LobbyLinkChannel.h"
#include "frame/ui/GameFrame.h"
#include "kpl/KplLog.h"
#include "kpl/KplSocket.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/LobbyLink.h"
#include "platform/WindowMessages.h"

namespace {

constexpr const char* kConnectionLostText = "与服务器连接断开。";
constexpr const char* kLostDuringGameText = "断线了！请尽快重入房间续玩。\r\n\r\n您的位置【%s_%s】。";
constexpr const char* kUserExitedText = "%s已经退出,游戏结束。";
// Takes the colour first and the seconds left second, both as int.
constexpr const char* kExitWaitText = " <c=%d>已经请求退出，请耐心等候其他玩家回应(%d秒)。\r\n";
constexpr const char* kNoEscapeText =
    "生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)";
constexpr const char* kPenaltyText = "游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？";
constexpr int kTipSeconds = 30;
constexpr int kBoxSeconds = 5;
constexpr uint32_t kExitWaitColour = 2906200;
// OnClose counts down from a literal 30 seconds, so that number and this one must change together.
constexpr uint32_t kExitRequestWindowMs = 30000;

// The buffer holds the whole format, both texts and the terminator. Since each %s is replaced by
// its text, the result always fits. A format may use at most two %s; with one, `b` is ignored.
std::string Format(const char* format, const std::string& a, const std::string& b = {}) {
    std::vector<char> out(std::strlen(format) + a.size() + b.size() + 1);
    std::snprintf(out.data(), out.size(), format, a.c_str(), b.c_str());
    return out.data();
}

}  // namespace

CGameFrameWnd::CGameFrameWnd(platform::EventLoop& loop, std::unique_ptr<EngineClock> clock)
    : CZentrixWnd(loop, std::move(clock)), loop_(loop) {}

// The application and the notify handler were given this object as a raw pointer, so both are
// reset before it goes.
CGameFrameWnd::~CGameFrameWnd() {
    if (mailbox_ != nullptr) mailbox_->Close();
    if (CGameApp* app = GetGameApp()) {
        app->SetLobbyHooks(nullptr);
        if (CGameNotifyHandler* handler = app->GetNotifyHandler()) handler->SetWindowHooks(nullptr);
    }
}

// The caller's style and rectangle are ignored: the window takes its own style and fills the work
// area. Nothing is registered when the base window cannot be created.
bool CGameFrameWnd::Create(const char* nameGbk, uint32_t /*style*/, uint32_t exStyle,
                           const platform::IntRect& /*rect*/) {
    SetWantsDoubleClicks(true);
    if (!CZentrixWnd::Create(nameGbk, kStyle, exStyle, loop_.Backend().WorkArea())) return false;
    // The function captures the window pointer itself, not this object, so it must not run once
    // the window is gone. That is why OnDestroy and the destructor both close the mailbox.
    mailbox_ = std::make_shared<WindowMailbox>(
        [window = GetWindow()](uint32_t id, uintptr_t wparam, intptr_t lparam, std::unique_ptr<platform::Payload> payload) {
            return window != nullptr && window->Post(id, wparam, lparam, std::move(payload));
        });
    if (CGameApp* app = GetGameApp()) {
        app->SetLobbyHooks(this);
        if (CGameNotifyHandler* handler = app->GetNotifyHandler()) handler->SetWindowHooks(this);
    }
    // Lobby copy-data that reaches the thread handler takes the same path as one that reaches
    // WindowProc; other messages are ignored here.
    loop_.SetThreadMessageHandler([this](platform::Message& message) {
        if (message.id == platform::kLobbyCopyDataMessage) OnCopyData(message);
    });
    OnGetMinMaxInfo();
    return true;
}

uintptr_t CGameFrameWnd::InitEngine(std::unique_ptr<PanelObject> root, std::unique_ptr<ResourceModule> resources) {
    // Before the engine lays the scene out: its layout reads the work area.
    if (auto* frame = dynamic_cast<CGameFrame*>(root.get())) {
        FrameLinks& links = frame->Links();
        links.workArea = [this] { return loop_.Backend().WorkArea(); };
        links.cursorPosition = [this] { return loop_.Backend().GlobalMousePosition(); };
        links.stopCommThread = [this] {
            if (CGameApp* app = GetGameApp()) app->StopCommThread();
        };
        links.showWaitText = [this](const char* text, int shown) {
            if (CGameApp* app = GetGameApp()) app->ShowWaitText(text, shown);
        };
    }
    return CZentrixWnd::InitEngine(std::move(root), std::move(resources));
}

// This is the handle the lobby knows the window by, from the lobby link, not one of the local
// window system. 0 without an application.
uint32_t CGameFrameWnd::GetHandle() const {
    const CGameApp* app = GetGameApp();
    return app != nullptr ? app->GetLobbyMainHandle() : 0;
}

int CGameFrameWnd::OnCreate() {
    StartTimer(kLobbyWatchTimer, kLobbyWatchMs);
    return 0;
}

// The slot keeps what the window returned for the timer, and 0 means not running. `id` indexes the
// array unchecked, so only this window's own timer numbers may be passed.
void CGameFrameWnd::StartTimer(uintptr_t id, uint32_t intervalMs) {
    platform::Window* window = GetWindow();
    timers_[id] = window != nullptr ? window->SetTimer(id, intervalMs) : 0;
}

// Clearing the slot makes a second kill harmless, and makes WindowProc hand a late tick of this
// timer to the base class instead of to OnTimer.
void CGameFrameWnd::KillTimer(uintptr_t id) {
    if (timers_[id] == 0) return;
    if (platform::Window* window = GetWindow()) window->KillTimer(id);
    timers_[id] = 0;
}

uintptr_t CGameFrameWnd::GetRunningTimer(uintptr_t id) const { return id < std::size(timers_) ? timers_[id] : 0; }

void CGameFrameWnd::StartStatsTimer(int seconds) {
    KillTimer(kStatsTimer);
    StartTimer(kStatsTimer, static_cast<uint32_t>(seconds) * 1000);
}

// Any running period is replaced: 5 gives a tick each 5000 ms, while zero or less just stops the
// timer.
void CGameFrameWnd::StartNoticeTimer(int seconds) {
    KillTimer(kNoticeTimer);
    if (seconds > 0) StartTimer(kNoticeTimer, static_cast<uint32_t>(seconds) * 1000);
}

void CGameFrameWnd::OnTimer(uintptr_t id) {
    CGameApp* app = GetGameApp();
    switch (id) {
        case kLobbyWatchTimer:
            // The lobby went away: the client ends without the leave exchange.
            if (app != nullptr && !app->IsOffline() && !app->IsLobbyAlive()) {
                KplLog("the lobby window is gone; the client ends");
                loop_.Queue().PostQuit(0);
            }
            break;
        case kNoticeTimer: StartNotifyDownload(); break;
        case kCloseTimer:
            // Stopped at its first tick, so one user's exit asks for one close. The close is
            // posted, not called, and so passes through OnClose like any other.
            KillTimer(kCloseTimer);
            if (isAtTable_ && GetWindow() != nullptr && GetWindow()->IsAlive()) {
                (void)GetWindow()->Post(platform::WM_CLOSE, 0, 0);
            }
            break;
        case kStatsTimer:
            if (CGameConnection* connection = app != nullptr ? app->GetConnection() : nullptr) {
                connection->ReportNetStats();
            }
            break;
        default: break;
    }
}

// Limits the window to the scene's fitted size, or to the work area when there is no root scene or
// it is maximized. With a work area of 1920 × 1040 and a fitted scene of 1024 × 768, the limit is
// 1024 × 768 until the scene is maximized.
void CGameFrameWnd::OnGetMinMaxInfo() {
    platform::Window* window = GetWindow();
    if (window == nullptr) return;
    const platform::IntRect work = loop_.Backend().WorkArea();
    platform::IntSize size{work.Width(), work.Height()};
    platform::IntSize fitted;
    if (GetFittedSize(fitted)) size = fitted;
    window->SetMaximumSize(size);
}

// The mailbox closes first, while the window still exists. Timers that never ran are skipped by
// KillTimer.
void CGameFrameWnd::OnDestroy() {
    if (mailbox_ != nullptr) mailbox_->Close();
    for (uintptr_t id : {kLobbyWatchTimer, kNoticeTimer, kCloseTimer, kStatsTimer}) KillTimer(id);
}

void CGameFrameWnd::OnSocketNotify(KplDelivery& delivery) {
    // Stamped before any check, so records that are then dropped also count as a notification
    // received.
    lastNotifyTick_ = platform::TickCountMs();
    if (delivery.envelope == nullptr || delivery.message == nullptr) return;
    CGameApp* app = GetGameApp();
    CGameConnection* connection = app != nullptr ? app->GetConnection() : nullptr;
    // A record of an earlier connection, even its close notice, is freed unread.
    if (connection == nullptr || delivery.envelope->connectionId != connection->GetId()) return;
    const KplMessage& message = *delivery.message;
    const int32_t id = message.header.messageId;
    // Only the library's own notices (no envelope id) mean closed or failed;
    // a server notification numbered 1 or 2 is dispatched like any other.
    if (delivery.envelope->messageId == 0 && (id == KPL_MSG_SOCKET_CLOSED || id == KPL_MSG_SOCKET_ERROR)) {
        OnDisconnected();
        return;
    }
    CGameNotifyHandler* handler = app->GetNotifyHandler();
    if (handler == nullptr) return;
    const uint8_t* body = message.body.get();
    // A negative length is raised to 0 before the cast; -1 would otherwise become the largest
    // size_t.
    const size_t length = static_cast<size_t>(std::max(message.bodyLength, 0));
    bool hasRaised = false;
    {
        // The engine stays locked only while the handler runs. The flag carries an exception out
        // of this block, so that it is logged and reported after the lock is released.
        EngineLockGuard lock(*GetCore());
        // Only C++ exceptions can be caught here; the handlers validate what
        // they read, since a bad read raises nothing on this platform.
        try {
            handler->OnNotify(static_cast<uint32_t>(id), body, length);
        } catch (...) { hasRaised = true; }
    }
    if (hasRaised) {
        KplLog("notification %d raised an exception in its handler", id);
        connection->ReportNotifyError(id, body, message.bodyLength);
    }
    // Runs after a handler that raised as well, so the last record is kept in both cases.
    handler->RecordLastNotify(static_cast<uint32_t>(id), body, length);
}

void CGameFrameWnd::OnDisconnected() {
    CGameApp* app = GetGameApp();
    if (app == nullptr) return;
    OnDisconnectHook();
    // The playing state is saved before the connection is torn down, so the flag tells whether a
    // game was cut off whatever the teardown changes.
    app->SetLostDuringGame(app->IsGamePlaying());
    app->DisconnectServer();
    // Only a player in a running game is told the room and place to return to. Someone looking on
    // gets the plain text even while a game is played.
    const std::string text = app->IsGamePlaying() == 0 || app->IsLookOn() != 0
                                 ? std::string(kConnectionLostText)
                                 : Format(kLostDuringGameText, app->GetRoomName(), app->GetPlaceName());
    KplLog("%s", text.c_str());
    if (GetWindow() != nullptr && GetWindow()->IsAlive()) app->ShowTip(text.c_str(), kTipSeconds, 49, "zxf大哭");
}

void CGameFrameWnd::OnUserExited(const LobbyLeaveTableRecord& record) {
    CGameApp* app = GetGameApp();
    if (app == nullptr) return;
    const std::string text = Format(kUserExitedText, app->GetChairUserTitle(record.chairNo));
    app->ShowWaitTextFor(text.c_str(), 3);
    // The close waits for the timer so that the text can be read first.
    StartTimer(kCloseTimer, kCloseDelayMs);
}

void CGameFrameWnd::OnGameInitDone() {
    // The root scene's OnReady slot is its OnEnterGame: the child scenes get
    // ready, then the application enters the server's game.
    if (PanelObject* root = GetRootScene()) {
        root->OnReady();
    } else if (CGameApp* app = GetGameApp()) {
        // With no root scene to pass the call on, the application enters the game directly.
        app->EnterServerGame();
    }
}

// On false `size` is left untouched, so a caller prepares its own fallback, as OnGetMinMaxInfo
// does with the work area.
bool CGameFrameWnd::GetFittedSize(platform::IntSize& size) {
    CGameApp* app = GetGameApp();
    CGameFrame* root = app != nullptr ? app->GetGameFrame() : nullptr;
    if (root == nullptr || root->IsMaximized()) return false;
    size = {root->GetFittedWidth(), root->GetFittedHeight()};
    return true;
}

void CGameFrameWnd::ShowQuitConfirmBoard() {
    CGameApp* app = GetGameApp();
    if (CGameFrame* root = app != nullptr ? app->GetGameFrame() : nullptr) root->ShowQuitConfirmBoard();
}

// 0 stands for no request and also for no game state, so OnClose must rule it out before measuring
// the time since.
uint32_t CGameFrameWnd::GetExitRequestTick() {
    CGameApp* app = GetGameApp();
    IGameState* state = app != nullptr ? app->GetGameState() : nullptr;
    return state != nullptr ? state->GetLastExitRequestTick() : 0;
}

const char* CGameFrameWnd::GetPenaltyText() { return kPenaltyText; }

// Each return before the end keeps the window open. A match under way gets the quit board, and a
// seated player whose server game runs gets one of four answers. Onlookers, and players with no
// game running, go straight to the leave question below.
void CGameFrameWnd::OnClose() {
    CGameApp* app = GetGameApp();
    // The root scene's exit asked the server and told the lobby already.
    if (app == nullptr || app->IsLeaveNotified()) {
        CloseNow();
        return;
    }
    CGameConnection* connection = app->GetConnection();
    if (app->IsMatch() != 0) {
        if (IsMatchUnderWay()) {
            ShowQuitConfirmBoard();
            return;
        }
    } else if (app->IsLookOn() == 0 && connection != nullptr) {
        // No answer counts as no game: the client can always be closed.
        if (connection->IsGameRunning()) {
            const uint32_t asked = GetExitRequestTick();
            // Unsigned subtraction stays right when the 32-bit tick count wraps: asked at
            // 4294967290 and read at 4, it gives 10.
            const uint32_t elapsed = platform::TickCountMs() - asked;
            if (app->IsGamePlaying() != 0 && asked != 0 && elapsed < kExitRequestWindowMs) {
                char line[160];
                // Whole seconds are dropped from 30: after 12,400 ms the text says 18, and at
                // 29,999 ms it says 1, so 0 is never shown.
                std::snprintf(line, sizeof line, kExitWaitText, static_cast<int>(kExitWaitColour),
                              static_cast<int>(30 - elapsed / 1000));
                app->AddChatText(line);
                return;
            }
            // Tested before the no-escape rule, so a player who may request a forced quit does so
            // even in such a room.
            if (app->CanRequestForceQuit()) {
                RequestForceQuit();
                return;
            }
            if (app->IsNoEscapeRoom()) {
                app->ShowMessageBox(kNoEscapeText, nullptr, nullptr, kBoxSeconds, 49, "zxf打牌");
                return;
            }
            CGameFrame* root = app->GetGameFrame();
            // Nothing closes on this path. The box is handed the exit event addressed to the root
            // scene, and a later close finds the lobby already told and skips all these questions.
            const EngineMessage exitGame(root != nullptr ? root->GetId() : 0, kExitGameEvent, 0, 0);
            app->ShowMessageBox(GetPenaltyText(), &exitGame, nullptr, kBoxSeconds, 53, "zxf疑问");
            return;
        }
    }
    // Without a connection there is no server to ask, and the window closes at once.
    if (connection != nullptr) {
        std::string refusal;
        // True when the server keeps the player; no answer lets the client go.
        if (connection->AskLeave(refusal, app->GetUserId(), app->GetChairNo())) {
            app->ShowMessageBox(refusal.c_str(), nullptr, nullptr, kBoxSeconds, 0, nullptr);
            return;
        }
    }
    CloseNow();
}

// The lobby is told before the thread is stopped and the window destroyed. The mark keeps the
// notice to one, whether it was sent here or by the root scene's exit.
void CGameFrameWnd::CloseNow() {
    if (CGameApp* app = GetGameApp()) {
        if (!app->IsLeaveNotified()) {
            app->NotifyLobbyLeave(GetHandle());
            app->MarkLeaveNotified();
        }
        app->StopCommThread();
    }
    if (platform::Window* window = GetWindow()) window->Destroy();
}

void CGameFrameWnd::OnCopyData(platform::Message& message) {
    CGameApp* app = GetGameApp();
    auto* data = platform::PayloadAs<platform::LobbyCopyData>(message);
    if (app == nullptr || data == nullptr) return;
    // Starts as not the lobby's, so a message that is not taken falls through to the base class.
    LobbyCopyResult taken = LobbyCopyResult::kNotLobbyCommand;
    (void)TakeLobbyMessage(*app, message, &taken);
    if (taken != LobbyCopyResult::kNotLobbyCommand) return;
    // Points into the message's payload without copying it, so it is valid only while `message`
    // is.
    const CopyData forwarded{data->dwData, static_cast<uint32_t>(data->data.size()), data->data.data()};
    CZentrixWnd::OnCopyData(&forwarded);
}

void CGameFrameWnd::Tick() {
    CZentrixWnd::Tick();
    if (CGameApp* app = GetGameApp()) app->PollLobbyClose();
}

intptr_t CGameFrameWnd::WindowProc(platform::Window& window, platform::Message& message) {
    switch (message.id) {
        // The base class never sees the close request, so the window stays until CloseNow destroys
        // it.
        case platform::WM_CLOSE: OnClose(); return 0;
        case platform::WM_TIMER:
            // The range test comes first because the number indexes the array. Timers that are not
            // this window's, or are stopped, go on to the base class.
            if (message.wparam < std::size(timers_) && timers_[message.wparam] != 0) {
                OnTimer(message.wparam);
                return 0;
            }
            break;
        case platform::WM_DESTROY: {
            // Own timers and the mailbox go before the base class handles the destruction, and its
            // answer is held until the quit is posted.
            OnDestroy();
            const intptr_t answer = CZentrixWnd::WindowProc(window, message);
            // The main window's end ends the message loop.
            loop_.Queue().PostQuit(0);
            return answer;
        }
        case platform::WM_PAINT: {
            const intptr_t answer = CZentrixWnd::WindowProc(window, message);
            // One line for the start-up's measure: the client shows itself.
            if (!hasPainted_) KplLog("first frame presented");
            hasPainted_ = true;
            return answer;
        }
        case platform::WM_SIZE: {
            const intptr_t answer = CZentrixWnd::WindowProc(window, message);
            // The base class handles the new size first, so the limit is worked out from the
            // scene's state after the change.
            OnGetMinMaxInfo();
            return answer;
        }
        case WM_GAME_INIT_DONE: OnGameInitDone(); return 0;
        case WM_NOTIFY_FILE_READY:
            if (auto* job = platform::PayloadAs<std::shared_ptr<NoticeJob>>(message)) OnNotifyFileReady(**job);
            return 0;
        case WM_BROWSER_DONE: OnBrowserDone(); return 0;  // the job goes with the message
        case KPL_WM_SOCKET_MESSAGE:
            if (auto* delivery = platform::PayloadAs<KplDelivery>(message)) OnSocketNotify(*delivery);
            return 0;  // both records go with the message
        case platform::kLobbyCopyDataMessage: OnCopyData(message); return 0;
        default: break;
    }
    return CZentrixWnd::WindowProc(window, message);
}

void CGameFrameWnd::PostToMainWindow(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (platform::Window* window = GetWindow()) (void)window->Post(message, wparam, lparam);
}

// Dropped silently when the thread does not exist.
void CGameFrameWnd::PostToCommunicationThread(uint32_t message, uintptr_t wparam) {
    CGameCommThread* thread = GetCommThread();
    if (thread == nullptr) return;
    std::unique_ptr<platform::Payload> payload;
    // A non-zero game window takes this loop's queue and window along, as the target the thread
    // relays to. A zero handle and all other messages travel without a payload.
    if (message == WM_COMM_SET_GAME_WND && wparam != 0) {
        payload = platform::MakePayload<CommRelayTarget>(CommRelayTarget{&loop_.Queue(), GetWindow()});
    }
    (void)thread->Post(message, wparam, 0, std::move(payload));
}

void CGameFrameWnd::ShowWaitText(const char* text) {
    if (CGameApp* app = GetGameApp()) app->ShowWaitText(text, 1);
}

void CGameFrameWnd::RequestLeaveGame(int userId, int chairNo) {
    CGameApp* app = GetGameApp();
    if (CGameConnection* connection = app != nullptr ? app->GetConnection() : nullptr) {
        connection->LeaveGame(userId, chairNo);
    }
}

// The counterpart of ShowWaitText: no text and a shown value of 0.
void CGameFrameWnd::HideWaitText() {
    if (CGameApp* app = GetGameApp()) app->ShowWaitText(nullptr, 0);
}

void CGameFrameWnd::OnLookOnEnter(const UserRecord& record) {
    CGameApp* app = GetGameApp();
    // The record is the application's own look-on slot; the scenes take it
    // as the application's records.
    if (CGameFrame* root = app != nullptr ? app->GetGameFrame() : nullptr) {
        root->OnLookOnEnter(const_cast<UserRecord*>(&record));
    }
}

// Without a root scene there is nothing to show the card on, and the record is dropped.
void CGameFrameWnd::ShowUserCard(const UserRecord& record) {
    CGameApp* app = GetGameApp();
    if (CGameFrame* root = app != nullptr ? app->GetGameFrame() : nullptr) root->ShowLobbyUserCard(record);
}

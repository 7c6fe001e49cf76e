#pragma once
// The client's one top-level window: the engine's host window placed on the
// work area, plus what the platform needs of it: the lobby's copy-data
// commands, the relay of server notifications from the communication thread
// into the notification dispatch (under the engine lock), four timers (lobby
// watch, notice period, delayed close, reply-time report) and the reactions
// to a lost connection and to a player who left. The game derives its own
// main window from it, which replaces the close handler.
//
// Its handle on the lobby link is the application's main-window handle; the
// lobby's copy-data arrive on the window's loop as thread messages.
//
// Thread rule: the loop's (main) thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ZentrixWnd.h"
#include "frame/GameNotifyHandler.h"
#include "frame/LobbyExchange.h"
#include "frame/NoticeDownload.h"
#include "frame/WindowMailbox.h"

class CGameApp;
struct KplDelivery;

inline constexpr uint32_t WM_NOTIFY_FILE_READY = 0x0400 + 33303;
inline constexpr uint32_t WM_BROWSER_DONE = 0x0400 + 33304;

class CGameFrameWnd : public CZentrixWnd, public LobbyFrameHooks, public NotifyWindowHooks {
public:
    static constexpr uint32_t kStyle = 0x830A0000;  // popup, clip children, maximised, system menu, minimise box
    static constexpr uintptr_t kLobbyWatchTimer = 1;
    static constexpr uintptr_t kNoticeTimer = 2;
    static constexpr uintptr_t kCloseTimer = 3;
    static constexpr uintptr_t kStatsTimer = 5;
    static constexpr uint32_t kLobbyWatchMs = 1000;
    static constexpr uint32_t kCloseDelayMs = 3000;
    static constexpr int kDefaultStatsSeconds = 60;
    // The root scene's event for an exit with the penalty.
    static constexpr uint32_t kExitGameEvent = 80000090;

    // The loop is not owned and must outlive the window.
    explicit CGameFrameWnd(platform::EventLoop& loop, std::unique_ptr<EngineClock> clock = nullptr);
    ~CGameFrameWnd() override;

    // Whatever the caller passes, the window takes its own style and the work
    // area and asks for double clicks; it becomes the lobby exchange's and the
    // notification handler's window, and takes the lobby's copy-data from its
    // loop. False when the window cannot be made.
    bool Create(const char* nameGbk, uint32_t style, uint32_t exStyle, const platform::IntRect& rect) override;
    // A root scene of the frame's kind gets this window's links first: the
    // work area and the cursor of the window's screen, the application's
    // StopCommThread and ShowWaitText.
    uintptr_t InitEngine(std::unique_ptr<PanelObject> root,
                         std::unique_ptr<ResourceModule> resources = nullptr) override;

    // Virtual operations, in slot order.
    virtual void* GetDialogBar() { return nullptr; }
    // Timer 5 every `seconds`, replacing a running one.
    virtual void StartStatsTimer(int seconds);
    virtual void StartDefaultStatsTimer() { StartStatsTimer(kDefaultStatsSeconds); }
    virtual void OnDisconnectHook() {}
    // The connection closed or failed: the leave notice becomes command 5 when
    // a game was under way, the server is let go and the tip shown.
    virtual void OnDisconnected();
    // The lobby's leave-table command: the wait text for 3 s, then timer 3.
    void OnUserExited(const LobbyLeaveTableRecord& record) override;

    // The lobby link handle of this window (0 without a link).
    uint32_t GetHandle() const;
    // Set from construction; cleared once the table's game ended after a
    // player left (notification 211000).
    bool IsAtTable() override { return isAtTable_; }
    void SetAtTable(bool isAtTable) { isAtTable_ = isAtTable; }
    uintptr_t GetRunningTimer(uintptr_t id) const;
    uint32_t GetLastNotifyTick() const { return lastNotifyTick_; }

    // Handlers, reachable for the tests and the derived window.
    // A delivery of the connection's worker by way of the communication thread.
    void OnSocketNotify(KplDelivery& delivery);
    void OnGameInitDone();
    void OnTimer(uintptr_t id);
    void OnGetMinMaxInfo();
    // The frame's exit flow (the game's window replaces it). Once the root
    // scene has sent the leave notice, the window closes at once.
    virtual void OnClose();
    // Default WM_CLOSE processing: the leave notice unless one went already,
    // the communication thread stopped, the window destroyed.
    void CloseNow();

    // LobbyFrameHooks.
    void PostToMainWindow(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
    void PostToCommunicationThread(uint32_t message, uintptr_t wparam) override;
    void ShowWaitText(const char* text) override;
    void RequestLeaveGame(int userId, int chairNo) override;
    void OnLookOnEnter(const UserRecord& record) override;
    // The lobby's answer to a details request (command 7): the root scene's
    // detail board shows the record.
    void ShowUserCard(const UserRecord& record) override;
    void StartNoticeTimer(int seconds) override;
    // Timer 2 and the welcome line: a notice-download job of its own on a
    // thread of its own (NoticeDownload.cpp).
    virtual void StartNotifyDownload();

    // NotifyWindowHooks.
    void EndStayAtTable() override { isAtTable_ = false; }
    void HideWaitText() override;

    // One engine tick, then the application's pending close of a failed start.
    void Tick() override;
    // A copy-data of the lobby link, taken from the loop: to the lobby
    // exchange, then to the root scene.
    void OnCopyData(platform::Message& message);

    // The notice and the page opener (NoticeDownload.cpp). A done job's text
    // goes to the side panel; the job stays in the list.
    void OnNotifyFileReady(NoticeJob& job);
    // The page-opening job is freed with its message; the wait text is hidden.
    void OnBrowserDone();
    // Where the window's workers post; closed when the window ends.
    std::shared_ptr<WindowMailbox> Mailbox() const { return mailbox_; }
    const std::vector<std::shared_ptr<NoticeJob>>& NoticeJobs() const { return noticeJobs_; }
    // The notice transfer's time-outs and cap (tests shorten them).
    void SetNoticeOptions(const platform::HttpGetOptions& options) { noticeOptions_ = options; }

protected:
    int OnCreate() override;
    intptr_t WindowProc(platform::Window& window, platform::Message& message) override;

    // What the root scene answers; the frame's root scene does not have
    // these yet, so they keep the answers of a frame without them. Derived
    // windows and tests override them.
    // The root scene's fitted size when it is not maximised; false when
    // there is no such limit (no root scene, or a maximised one).
    virtual bool GetFittedSize(platform::IntSize& size);
    // A match that has started and is not over.
    virtual bool IsMatchUnderWay() { return false; }
    virtual void ShowQuitConfirmBoard();
    // The tick of the player's forced-exit request: the game state's, 0
    // without one.
    virtual uint32_t GetExitRequestTick();
    virtual void RequestForceQuit() {}
    // The question before an exit with the penalty; the game's window words
    // it for its own rooms.
    virtual const char* GetPenaltyText();

private:
    void OnDestroy();
    void KillTimer(uintptr_t id);
    void StartTimer(uintptr_t id, uint32_t intervalMs);

    platform::EventLoop& loop_;
    uintptr_t timers_[6] = {};  // by id: 0 when not running
    uint32_t lastNotifyTick_ = 0;
    bool isAtTable_ = true;
    bool hasPainted_ = false;
    std::shared_ptr<WindowMailbox> mailbox_;
    std::vector<std::shared_ptr<NoticeJob>> noticeJobs_;
    platform::HttpGetOptions noticeOptions_{5000, 15000, kNoticeMaxBytes};
};

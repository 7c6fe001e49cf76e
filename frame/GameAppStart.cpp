// The application's start and stop: start-up from the lobby's command line,
// the server connection with its version check, the table and match entry,
// the communication thread and the wait dialog's texts, the leave.
#include <cstdio>
#include <cstring>
#include <vector>

#include "frame/CommThread.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/LobbyLinkChannel.h"
#include "frame/MainWnd.h"
#include "frame/ui/GameFrame.h"
#include "kpl/KplLog.h"
#include "kpl/KplUtils.h"
#include "platform/MessageBox.h"
#include "platform/Signals.h"
#include "platform/Sync.h"
#include "platform/WindowMessages.h"

namespace {

// Brings the client up in a fixed order: log, command line, socket window class, broken-pipe
// signal, communication thread, server connection. The thread must come before the connection,
// because its queue is handed over as the connection's owner and the wait texts are posted to it.
// A failed connection or entry is shown as a wait text, held with Sleep, and then turned into a
// lobby notice or a close message for the main window. commThread_ owns the running thread, while
// a file-level pointer mirrors it for GetCommThread.
constexpr unsigned kLogFlags = 0xA001D;
constexpr const char* kSocketInitFailedText = "Windows通信端口初始化失败。";
constexpr const char* kCommThreadFailedText = "通讯线程创建失败。";
constexpr const char* kConnectingText = "正在连接游戏服务器......";
constexpr const char* kProxyFailedText = "无法连接代理服务器【%s】，请检查设置是否正确。";
constexpr const char* kServerFailedText = "无法连接游戏服务器，请稍后再试。";

constexpr uint32_t kConnectFailedMs = 2000;
constexpr uint32_t kVersionRefusedMs = 3000;
constexpr uint32_t kEntryFailedMs = 2000;
constexpr uint32_t kTextAndCloseMs = 5000;
constexpr uint32_t kCommStopMs = 1000;

CGameCommThread* theCommThread = nullptr;

}  // namespace

CGameCommThread* GetCommThread() { return theCommThread; }

bool CGameApp::InitInstance() {
    KplLogInit("Game", kLogFlags);
    if (!ParseCommandLine(commandLine_)) return false;
    KplRegisterSocketWindowClass();
    if (!platform::IgnoreBrokenPipe()) {
        platform::ShowMessageBox(kSocketInitFailedText, appName_, platform::MB_ICONERROR);
        return false;
    }
    if (!StartCommThread()) return false;
    return ConnectServer();
}

void CGameApp::CloseLog() { KplLogClose(); }

int CGameApp::ExitInstance() {
    CloseLog();
    KplUnregisterSocketWindowClass();
    StopCommThread();
    return 0;
}

// A set sleeper_ replaces the wait entirely, so the pauses that hold failure texts on screen then
// last as long as it decides.
void CGameApp::Sleep(uint32_t ms) {
    if (sleeper_) {
        sleeper_(ms);
        return;
    }
    // An event nobody sets: the wait ends on the current clock.
    platform::Event never(platform::Event::Reset::Manual);
    (void)never.Wait(ms);
}

// An offline run succeeds without touching the connection. Both failure paths hold their text,
// then meet at the lobby notice and return false.
bool CGameApp::ConnectServer() {
    if (IsOffline()) return true;
    ShowWaitText(kConnectingText, 1);
    CGameConnection* connection = GetConnection();
    int proxyFailed = 0;
    bool isConnected = false;
    if (connection != nullptr) {
        connection->ReadProxySettings(GetLobbyIniPath());
        connection->UseBuiltInKey();
        connection->SetOwnerThread(commThread_ != nullptr ? commThread_->Queue() : nullptr);
        isConnected = connection->Connect("", GetServerAddress(), GetServerPort(), proxyFailed);
    }
    if (isConnected) {
        std::string error;
        int major = 0;
        int minor = 0;
        if (connection->CheckVersion(error, major, minor)) {
            ShowWaitText(nullptr, 0);
            return true;
        }
        // The required version is stored before the text is shown, so it is already available when
        // the lobby is told of the leave.
        SetRequiredVersion(major, minor);
        KplLog("version check refused: %s", error.c_str());
        ShowWaitText(error.c_str(), 1);
        Sleep(kVersionRefusedMs);
    } else {
        std::string text = kServerFailedText;
        // Without a connection proxyFailed keeps its 0, so the branch that reads the proxy host is
        // reached only with a connection.
        if (proxyFailed == 1) {
            const std::string host = connection->GetProxyHost() != nullptr ? connection->GetProxyHost() : "";
            // The format's length still counts the two bytes of %s, so with the host and the
            // terminator added the line is two bytes larger than needed.
            std::vector<char> line(std::strlen(kProxyFailedText) + host.size() + 1);
            std::snprintf(line.data(), line.size(), kProxyFailedText, host.c_str());
            text = line.data();
        }
        KplLog("%s", text.c_str());
        ShowWaitText(text.c_str(), 1);
        Sleep(kConnectFailedMs);
    }
    NotifyLobbyLeave(0);
    return false;
}

std::unique_ptr<CGameFrame> CGameApp::CreateGameFrame() { return nullptr; }

bool CGameApp::EnterTable() { return EnterThroughServer(false); }

bool CGameApp::EnterMatch() { return EnterThroughServer(true); }

bool CGameApp::EnterThroughServer(bool isMatch) {
    if (IsOffline()) return true;
    CGameConnection* connection = GetConnection();
    // The general server text is the default: it is what the user sees when there is no connection
    // to supply another.
    std::string error = kServerFailedText;
    if (connection != nullptr && (isMatch ? connection->EnterMatch(error) : connection->EnterGame(error))) {
        ShowWaitText(nullptr, 0);
        // Only a table client reports its reply times.
        if (!isMatch && frameWnd_ != nullptr) frameWnd_->StartDefaultStatsTimer();
        return true;
    }
    ShowWaitText(error.c_str(), 1);
    Sleep(kEntryFailedMs);
    if (frameWnd_ != nullptr) frameWnd_->PostToMainWindow(platform::WM_CLOSE, 0, 0);
    return false;
}

// Show 0 and a null text both end in the same message with a zero wparam and no payload, the form
// used once a text is done with.
void CGameApp::ShowWaitText(const char* text, int show) {
    if (show != 0 && text != nullptr) {
        ShowWaitTextFor(text, 0);
    } else if (commThread_ != nullptr) {
        (void)commThread_->Post(WM_COMM_WAIT_TEXT, 0, 0);
    }
}

void CGameApp::ShowWaitTextFor(const char* text, int seconds) {
    if (commThread_ == nullptr || text == nullptr) return;
    // The thread frees the copy with the message; wparam points at it, as
    // the receiver of a heap text expects.
    auto payload = platform::MakePayload<CommWaitText>(CommWaitText{text});
    // The address is taken before the payload is moved. The move passes on ownership only; the
    // heap object stays in place, so the pointer still holds.
    const uintptr_t copy = reinterpret_cast<uintptr_t>(
        static_cast<platform::ValuePayload<CommWaitText>*>(payload.get())->value.text.c_str());
    (void)commThread_->Post(WM_COMM_WAIT_TEXT, copy, seconds, std::move(payload));
}

CGameCommThread::Options CGameApp::CommThreadOptions() {
    CGameCommThread::Options options;
    options.skinIniPath = GetSkinIniPath();
    // The callback captures a bare this, so the application must outlive the thread's use of it.
    options.takeLobbyMessage = [this](platform::Message& message) { (void)TakeLobbySignAnswer(*this, message); };
    return options;
}

// The thread is published in commThread_ and theCommThread only after Start succeeds, so a failed
// start leaves both as they were.
bool CGameApp::StartCommThread() {
    auto thread = std::make_unique<CGameCommThread>(CommThreadOptions());
    if (!thread->Start()) {
        platform::ShowMessageBox(kCommThreadFailedText, appName_, platform::MB_ICONERROR);
        return false;
    }
    commThread_ = std::move(thread);
    theCommThread = commThread_.get();
    // The link needs the thread's queue, so it is opened after the thread runs, and only once.
    // Start-up goes on without a link if it cannot be opened.
    if (mainQueue_ != nullptr && lobbyLink_ == nullptr) {
        // Both windows' messages go by kind, not by target: the main loop
        // hands the lobby's to the main window, the thread its sign answers.
        lobbyLink_ = LobbyLinkChannel::Open(*mainQueue_, nullptr, *commThread_->Queue(), nullptr);
        if (lobbyLink_ != nullptr) {
            SetLobbyChannel(lobbyLink_.get());
            SetLobbyWaitWnd(lobbyLink_->WaitDialogHandle());
        }
    }
    return true;
}

void CGameApp::StopCommThread() {
    if (commThread_ == nullptr) return;
    commThread_->Stop(kCommStopMs);
    if (theCommThread == commThread_.get()) theCommThread = nullptr;
    // The stopped thread object is kept rather than destroyed, and the emptied commThread_ turns a
    // second stop into a no-op.
    stoppedCommThread_ = std::move(commThread_);
}

uint32_t CGameApp::GetLobbyMainHandle() const { return lobbyLink_ != nullptr ? lobbyLink_->MainWindowHandle() : 0; }

bool CGameApp::IsLobbyAlive() { return lobbyChannel_ != nullptr && lobbyChannel_->IsWindow(lobbyWnd_); }

void CGameApp::SetFrameWnd(std::unique_ptr<CGameFrameWnd> frame) {
    frameWnd_ = std::move(frame);
    SetMainWindow(frameWnd_ != nullptr ? frameWnd_->GetWindow() : nullptr);
}

void CGameApp::LeaveGame() {
    // The leave has to be sent while the connection is still up, so it precedes the disconnect.
    if (CGameConnection* connection = GetConnection()) connection->LeaveGame(GetUserId(), GetChairNo());
    DisconnectServer();
}

void CGameApp::ShowTextAndClose(const char* text) {
    ShowWaitText(text, 1);
    Sleep(kTextAndCloseMs);
    ShowWaitText(nullptr, 0);
    if (frameWnd_ != nullptr) frameWnd_->PostToMainWindow(platform::WM_CLOSE, 0, 0);
}

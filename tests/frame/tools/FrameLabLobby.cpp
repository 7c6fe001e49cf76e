// frame-lab lobby-client [--lost] [--text URL] [--sign] [--deadline-ms N] ARG...
// plays the client's side of the lobby exchange on the real lobby link, as
// the lobby stand-in starts it: ARG... is the lobby's command line. It binds
// its main window and wait dialog, posts its main window to the lobby, and
// prints one "client ..." line for everything the exchange does: each
// copy-data and its outcome, the seats and look-on slots and level titles
// after an enter-game, every call of the main window's hooks, each sign
// answer. Once seated it sends the lobby text URL (--text) and asks for a
// signature (--sign). A WM_CLOSE (from the lobby, or after a failed start)
// or the deadline (10000 ms unless told) ends it; it then sends its leave
// notice, as lost during a game with --lost. The lobby key is read from the
// configuration folder's kpl.ini.
#include "tests/frame/tools/FrameLabLobby.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "frame/GameApp.h"
#include "frame/LobbyLinkChannel.h"
#include "kpl/KplLog.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LobbyLink.h"
#include "platform/MessageQueue.h"
#include "platform/WindowMessages.h"

namespace {

constexpr uint64_t kPollNs = 50'000'000;  // how often a failed start's close is looked at

void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Print(const char* format, ...) {
    // One line at a time from either thread, written out whole at the flush:
    // the stand-in's lines share the terminal.
    flockfile(stdout);
    std::fputs("client ", stdout);
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    funlockfile(stdout);
}

std::string Utf8(const char* gbk) { return platform::GbkToUtf8(gbk); }

class LobbyClientApp final : public CGameApp {
public:
    LobbyClientApp() : CGameApp("frame-lab", 31203, 21, 0) {}
    int GetChairCount() override { return 4; }
};

// The main window's part: each call printed; posts to the main window go to
// its queue, so the loop sees them in order with the link's messages.
class PrintingHooks final : public LobbyFrameHooks {
public:
    PrintingHooks(CGameApp& app, platform::MessageQueue& queue, void* window)
        : app_(app), queue_(queue), window_(window) {}

    void PostToMainWindow(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
        if (message == WM_GAME_INIT_DONE) {
            Print("post %u", message - platform::WM_USER);
        } else if (message == platform::WM_CLOSE) {
            Print("post close");
        } else {
            Print("post 0x%x", message);
        }
        (void)queue_.Post(window_, message, wparam, lparam);
    }
    void PostToCommunicationThread(uint32_t message, uintptr_t wparam) override {
        Print("comm %u %zu", message - platform::WM_USER, static_cast<size_t>(wparam));
    }
    void ShowWaitText(const char* text) override { Print("wait-text %s", Utf8(text).c_str()); }
    bool IsAtTable() override { return isAtTable; }
    void RequestLeaveGame(int userId, int chairNo) override {
        Print("leave-request user %d chair %d", userId, chairNo);
    }
    void OnUserExited(const LobbyLeaveTableRecord& record) override {
        Print("user-exited user %d table %d chair %d", record.userId, record.tableNo, record.chairNo);
    }
    void OnLookOnEnter(const UserRecord& record) override {
        int slot = 0;
        while (slot + 1 < CGameApp::kLookOnSlots && app_.GetLookOnUser(slot).userId != record.userId) ++slot;
        Print("look-on-enter user %d slot %d count %d", record.userId, slot, app_.GetTableInfo().lookOnCount);
    }
    void ShowUserCard(const UserRecord& record) override { Print("user-card user %d", record.userId); }
    void StartNoticeTimer(int seconds) override { Print("notice-timer %d", seconds); }
    void SetCaption(const char* text) override { Print("caption %s", Utf8(text).c_str()); }

    bool isAtTable = false;

private:
    CGameApp& app_;
    platform::MessageQueue& queue_;
    void* window_;  // not owned
};

std::string UserText(const UserRecord& user) {
    std::string name = Utf8(user.userName);
    if (user.nickname[0] != '\0') name += "[" + Utf8(user.nickname) + "]";
    return "user " + std::to_string(user.userId) + " name " + name + " state " + std::to_string(user.state);
}

void PrintTable(CGameApp& app) {
    for (int chair = 0; chair < CGameApp::kChairSlots; ++chair) {
        const UserRecord& user = app.GetChairUser(chair);
        if (user.userId != 0) Print("chair %d %s", chair, UserText(user).c_str());
    }
    for (int slot = 0; slot < CGameApp::kLookOnSlots; ++slot) {
        const UserRecord& user = app.GetLookOnUser(slot);
        if (user.userId != 0) Print("look-on %d %s", slot, UserText(user).c_str());
    }
    Print("players %d look-ons %d", app.GetTablePlayerCount(), app.GetTableInfo().lookOnCount);
    std::string titles;
    for (const auto& [id, text] : app.GetLevelTitles()) titles += " " + std::to_string(id) + "=" + Utf8(text.c_str());
    Print("titles %zu%s", app.GetLevelTitles().size(), titles.c_str());
}

struct Options {
    bool isLost = false;
    bool isSigning = false;
    std::string text;
    uint64_t deadlineMs = 10000;
    std::vector<const char*> commandLine = {"frame-lab"};  // JoinArguments skips argv[0]
};

bool ReadOptions(int argc, const char* const* argv, Options& options) {
    int i = 0;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string flag = argv[i];
        if (flag == "--lost") {
            options.isLost = true;
        } else if (flag == "--sign") {
            options.isSigning = true;
        } else if (flag == "--text" && i + 1 < argc) {
            options.text = platform::Utf8ToGbk(argv[++i], platform::Unmappable::Question);
        } else if (flag == "--deadline-ms" && i + 1 < argc) {
            options.deadlineMs = std::strtoull(argv[++i], nullptr, 10);
        } else {
            return false;
        }
    }
    for (; i < argc; ++i) options.commandLine.push_back(argv[i]);
    return true;
}

// The communication thread's part: the wait dialog's queue, where the
// lobby's sign answers arrive.
void ServeWaitDialog(CGameApp& app, platform::MessageQueue& queue) {
    platform::Message message;
    while (queue.Get(message) == platform::MessageQueue::GetResult::Message) {
        LobbyCopyResult result;
        if (TakeLobbySignAnswer(app, message, &result)) Print("sign-answer %s", LobbyCopyResultName(result));
    }
}

}  // namespace

int RunLobbyClient(int argc, const char* const* argv) {
    Options options;
    if (!ReadOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: frame-lab lobby-client [--lost] [--text URL] [--sign] [--deadline-ms N] ARG...\n");
        return 2;
    }
    KplLogInit("Game", 0);
    LobbyClientApp app;
    const std::string line =
        CGameApp::JoinArguments(static_cast<int>(options.commandLine.size()), options.commandLine.data());
    if (!app.ParseCommandLine(line)) {
        Print("cmdline refused");
        return 1;
    }
    Print("cmdline lobby-wnd %u user %d table %d chair %d look-on %d title %s", app.GetLobbyWnd(), app.GetUserId(),
          app.GetTableNoField(), app.GetChairNo(), app.IsLookOn(), Utf8(app.GetGameTitle()).c_str());
    if (!app.GetLobbyKey().Load()) Print("lobby key refused");

    platform::MessageQueue mainQueue, waitQueue;
    int mainWindow = 0, waitDialog = 0;  // the targets the link's messages name
    auto channel = LobbyLinkChannel::Open(mainQueue, &mainWindow, waitQueue, &waitDialog);
    if (channel == nullptr) {
        Print("link refused");
        return 1;
    }
    PrintingHooks hooks(app, mainQueue, &mainWindow);
    app.SetLobbyChannel(channel.get());
    app.SetLobbyHooks(&hooks);
    app.SetLobbyWaitWnd(channel->WaitDialogHandle());
    std::thread communication([&] { ServeWaitDialog(app, waitQueue); });
    const uint32_t handle = channel->MainWindowHandle();
    Print("windows main %u wait %u", handle, channel->WaitDialogHandle());
    app.NotifyLobbyGameWnd(handle);

    const uint64_t deadlineNs = platform::MonotonicNs() + options.deadlineMs * 1'000'000;
    for (;;) {
        app.PollLobbyClose();
        const uint64_t now = platform::MonotonicNs();
        if (now >= deadlineNs) {
            Print("deadline");
            break;
        }
        platform::Message message;
        if (mainQueue.Get(message, std::min(deadlineNs, now + kPollNs)) != platform::MessageQueue::GetResult::Message) {
            continue;
        }
        const auto* copy = platform::PayloadAs<platform::LobbyCopyData>(message);
        const uint32_t command = copy ? copy->dwData : 0;
        LobbyCopyResult result;
        if (TakeLobbyMessage(app, message, &result)) {
            Print("copy-data %u %s", command, LobbyCopyResultName(result));
            if (command == LOBBY_CD_ENTER_GAME && result == LobbyCopyResult::kHandled) PrintTable(app);
        } else if (message.id == WM_GAME_INIT_DONE) {
            hooks.isAtTable = true;
            if (!options.text.empty())
                Print("text %s", app.SendLobbyText(options.text.c_str(), 1) ? "sent" : "not sent");
            if (options.isSigning) Print("sign \"%s\"", Utf8(app.RequestLobbySign().c_str()).c_str());
        } else if (message.id == platform::WM_CLOSE) {
            break;
        } else {
            Print("message %u wparam %zu lparam %lld", message.id, static_cast<size_t>(message.wparam),
                  static_cast<long long>(message.lparam));
        }
    }
    if (options.isLost) app.SetLostDuringGame(1);
    Print("leave %s", app.NotifyLobbyLeave(handle) ? "sent" : "not sent");
    waitQueue.Close();
    communication.join();
    return 0;
}

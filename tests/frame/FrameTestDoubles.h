/*
 * Stands in for the neighbours of the start-up and main window code, so a test scripts an answer
 * by setting a plain field and reads plain vectors to see what was asked. TestApp owns the doubles
 * and returns them from its overridden getters, which is how the code under test reaches them.
 * Requests are appended in call order, so a whole sequence can be compared at once. The dialog
 * texts are written on the communication thread and sit behind a mutex; the other records have no
 * lock and must be read when no other thread can be writing them.
 */
#pragma once
// Doubles of the frame's neighbours for the main window and start-up tests:
// a connection and a notification handler that record what they are asked,
// a lobby channel, a root scene that records its boxes, and an application
// and main window wired to them on the null window backend.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/RecordingMusicModule.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/GameNotifyHandler.h"
#include "frame/GameState.h"
#include "frame/MainWnd.h"
#include "frame/ui/GameFrame.h"
#include "platform/EventLoop.h"
#include "platform/Font.h"
#include "platform/WindowNull.h"
#include "tests/frame/NotifyRig.h"

namespace frame_test {

// CommandLine puts this handle in its fourth field and RecordingChannel starts with it as its one
// live window. The two must agree, or a post to the lobby reports failure.
inline constexpr uint32_t kLobbyWnd = 900;
inline constexpr int kUserId = 42;
inline constexpr int kTableNo = 5;
inline constexpr int kChairNo = 2;

// A connection that records the requests it is asked for and answers as set.
class FakeConnection final : public CGameConnection {
public:
    FakeConnection() { SetId(1); }
    void ReadProxySettings(const std::string& path) override { calls.push_back("proxy " + path); }
    void UseBuiltInKey() override { calls.push_back("key"); }
    void SetOwnerThread(platform::MessageQueue* queue) override { owner = queue; }
    bool Connect(const char*, const char* address, int port, int& failed) override {
        calls.push_back("connect " + std::string(address) + ":" + std::to_string(port));
        failed = proxyFailed;
        return connects;
    }
    const char* GetProxyHost() override { return "127.0.0.1"; }
    // An empty versionText means the version is accepted. Any text means a refusal and is handed
    // back together with requiredMajor.
    bool CheckVersion(std::string& text, int& major, int& minor) override {
        calls.push_back("201001");
        text = versionText;
        major = requiredMajor;
        minor = 0;
        return versionText.empty();
    }
    // Shares enterError with EnterMatch, so one setting makes either entry fail; the logged number
    // tells which of the two was called.
    bool EnterGame(std::string& text) override {
        calls.push_back("200110");
        text = enterError;
        return enterError.empty();
    }
    bool EnterMatch(std::string& text) override {
        calls.push_back("201220");
        text = enterError;
        return enterError.empty();
    }
    bool ReportNetStats() override {
        calls.push_back("201020");
        return true;
    }
    bool ReportNotifyError(int32_t notifyId, const void*, int length) override {
        calls.push_back("201162 " + std::to_string(notifyId) + " " + std::to_string(length));
        return true;
    }
    bool IsGameRunning() override {
        calls.push_back("201130");
        return isGameRunning;
    }
    // True here means there is a refusal text, the opposite sense of EnterGame, where true means
    // there is none.
    bool AskLeave(std::string& text, int userId, int chairNo) override {
        calls.push_back("201125 " + std::to_string(userId) + " " + std::to_string(chairNo));
        text = leaveRefusal;
        return !leaveRefusal.empty();
    }
    bool LeaveGame(int userId, int chairNo) override {
        calls.push_back("201120 " + std::to_string(userId) + " " + std::to_string(chairNo));
        return true;
    }

    // Nothing here clears it, so a comparison covers the connection's whole history since it was
    // built.
    std::vector<std::string> calls;
    platform::MessageQueue* owner = nullptr;
    bool connects = true;
    int proxyFailed = 0;
    std::string versionText;
    int requiredMajor = 0;
    std::string enterError;
    bool isGameRunning = false;
    std::string leaveRefusal;
};

// Neither override calls the base, so a notification changes nothing but the two lists and
// whatever onNotify does.
class FakeHandler final : public CGameNotifyHandler {
public:
    using CGameNotifyHandler::CGameNotifyHandler;
    // Records first and runs the hook second, so onNotify already finds its own id at the back of
    // notified.
    void OnNotify(uint32_t id, const uint8_t*, size_t) override {
        notified.push_back(static_cast<int32_t>(id));
        if (onNotify) onNotify(static_cast<int32_t>(id));
    }
    void RecordLastNotify(uint32_t id, const uint8_t*, size_t) override {
        recorded.push_back(static_cast<int32_t>(id));
    }

    std::function<void(int32_t)> onNotify;
    std::vector<int32_t> notified;
    std::vector<int32_t> recorded;
};

// Success depends only on whether the target is in live. The message is recorded either way, so
// attempts at a closed window can be seen too.
class RecordingChannel final : public LobbyChannel {
public:
    struct Sent {
        uint32_t wparam, command;
        std::vector<uint8_t> data;
    };
    bool IsWindow(uint32_t window) override { return live.count(window) != 0; }
    // Keeps one row of three values and drops the target window, so a test compares rows such as
    // {message, 123, 42}.
    bool Post(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) override {
        posts.push_back({message, wparam, lparam});
        return IsWindow(window);
    }
    // Copies the bytes, so the record stays valid after the caller's buffer is gone.
    bool SendCopyData(uint32_t window, uint32_t wparam, uint32_t command, const uint8_t* data, size_t size) override {
        sent.push_back({wparam, command, std::vector<uint8_t>(data, data + size)});
        return IsWindow(window);
    }
    uint32_t FindWindow(std::string_view) override { return 0; }
    // Erase kLobbyWnd from it to act out a lobby that has closed.
    std::set<uint32_t> live{kLobbyWnd};
    std::vector<std::vector<uint32_t>> posts;
    std::vector<Sent> sent;
};

// A root scene that records the boxes it is asked to show.
class SpyFrame final : public CGameFrame {
public:
    struct Box {
        std::string text;
        uint32_t okCode;
        int seconds, flags;
        std::string picture;
    };
    // A null ok is stored as code 0 and a null picture as an empty string, while the second
    // message is dropped. The text must not be null, because a std::string is built from it.
    void ShowMessageBox(const char* text, const EngineMessage* ok, const EngineMessage*, int seconds, int flags,
                        const char* picture) override {
        boxes.push_back({text, ok != nullptr ? ok->code : 0, seconds, flags, picture != nullptr ? picture : ""});
    }
    // Shares the list with the message boxes, so tips and boxes keep their relative order. A tip
    // looks like a box whose okCode is 0.
    void ShowTip(const char* text, int seconds, int flags, const char* picture) override {
        boxes.push_back({text, 0, seconds, flags, picture != nullptr ? picture : ""});
    }
    std::vector<Box> boxes;
};

// Leaves the base window's behaviour in place except for these hooks, which become counters,
// settable answers or a recording music module.
class TestWnd final : public CGameFrameWnd {
public:
    using CGameFrameWnd::CGameFrameWnd;

    // The flag is up only while the base Tick runs, so a callback can tell that it was called from
    // inside a tick. The count goes up first, so code run within the first tick already sees 1.
    void Tick() override {
        ++ticks;
        isTicking = true;
        CGameFrameWnd::Tick();
        isTicking = false;
    }
    void OnDisconnectHook() override { ++disconnects; }

    bool hasFittedSize = false;
    platform::IntSize fitted{1050, 600};
    int ticks = 0;
    bool isTicking = false;
    int disconnects = 0;
    int downloads = 0;
    int forceQuitBoxes = 0;

protected:
    std::unique_ptr<EngineModule> CreateMusicModule() override { return std::make_unique<RecordingMusicModule>(); }
    // Leaves size untouched when hasFittedSize is false; the false result tells the caller that
    // none was given.
    bool GetFittedSize(platform::IntSize& size) override {
        if (hasFittedSize) size = fitted;
        return hasFittedSize;
    }
    void StartNotifyDownload() override { ++downloads; }
    void RequestForceQuit() override { ++forceQuitBoxes; }
};

// The side panel: the chat lines it is sent (event 80000057).
class SpySubSystem final : public PanelObject {
public:
    // For the chat code param1 carries a pointer to zero-terminated text, which is copied at once.
    // Other events are ignored but answered with 1 as well.
    int OnEvent(const EngineMessage& message) override {
        if (message.code == 80000057) lines.emplace_back(reinterpret_cast<const char*>(message.param1));
        return 1;
    }
    std::vector<std::string> lines;
};

// What the communication thread's dialog showed, seen on that thread.
struct WaitTexts {
    std::mutex mutex;
    std::vector<std::string> shown;  // guarded by mutex; "" for a hide
};

class TestApp final : public CGameApp {
public:
    TestApp() : CGameApp("trvk", 31203, 21, 0) {}
    int GetChairCount() override { return 4; }
    CGameConnection* GetConnection() override { return hasConnection ? &connection : nullptr; }
    CGameNotifyHandler* GetNotifyHandler() override { return &handler; }
    // A rootFrame set by a test takes the place of the spy. It is not owned here, so it must
    // outlive the app's use of it.
    CGameFrame* GetGameFrame() override { return rootFrame != nullptr ? rootFrame : &frame; }
    IGameState* GetGameState() override { return &state; }
    SceneObject* GetSubSystem() override { return &subSystem; }
    int IsLostDuringGame() const { return isLostDuringGame_; }
    int RequiredMajor() const { return requiredVersionMajor_; }
    void SetLookOn(int isLookOn) { isLookOn_ = isLookOn; }
    void SetRoomOptions(int options) { roomInfo_.roomOptions = options; }
    void SetGameOptions(int options) { roomInfo_.gameOptions = options; }
    // A name longer than its fixed array is cut and still ends in a zero.
    void SetRoomNames(const char* room, const char* place) {
        std::snprintf(roomInfo_.roomName, sizeof roomInfo_.roomName, "%s", room);
        std::snprintf(roomInfo_.placeName, sizeof roomInfo_.placeName, "%s", place);
    }
    // The chair is used as an index without a check, so it must lie inside chairUsers_.
    void SetChairUser(int chair, const char* name, const char* nickname) {
        std::snprintf(chairUsers_[chair].userName, sizeof chairUsers_[chair].userName, "%s", name);
        std::snprintf(chairUsers_[chair].nickname, sizeof chairUsers_[chair].nickname, "%s", nickname);
    }

    FakeConnection connection;
    // Built from the app while that app is still under construction: its base part is complete,
    // but the members declared below do not exist yet.
    FakeHandler handler{*this};
    SpyFrame frame;
    CGameFrame* rootFrame = nullptr;  // set: the window's root scene is the game frame
    notify_test::RigState state;  // the exit-request bookkeeping of its base
    SpySubSystem subSystem;
    bool hasConnection = true;
    // Held by shared pointer because the thread's callback keeps its own reference, and a thread
    // that was given up on can outlive the app.
    std::shared_ptr<WaitTexts> waitTexts = std::make_shared<WaitTexts>();
    // Runs last in CommThreadOptions, so it can replace any setting, even the onHandled that fills
    // waitTexts. It has to be set before the thread starts.
    std::function<void(CGameCommThread::Options&)> changeThread;
    std::function<void()> onCloseLog;

protected:
    // The hook runs before the base closes the log, so it sees the state at that moment.
    void CloseLog() override {
        if (onCloseLog) onCloseLog();
        CGameApp::CloseLog();
    }
    CGameCommThread::Options CommThreadOptions() override {
        CGameCommThread::Options options = CGameApp::CommThreadOptions();
        options.output = WaitDialogOutput::kMemoryOnly;
        options.makeGlyphs = [] { return platform::CreateStubGlyphSource(); };
        // The lambda captures this local copy and not the app, so it does not depend on the app's
        // lifetime.
        auto texts = waitTexts;
        options.onHandled = [texts](const platform::Message& message, const CCommWaitDlg& dialog) {
            if (message.id != WM_COMM_WAIT_TEXT) return;
            std::lock_guard<std::mutex> lock(texts->mutex);
            // A text message that leaves the dialog hidden adds "", so showing a text and then
            // hiding it gives two entries.
            texts->shown.push_back(dialog.IsShown() ? dialog.Text() : "");
        };
        if (changeThread) changeThread(options);
        return options;
    }
};

// Moves a manual clock on from a thread of its own while it lives, for a
// wait of the code under test that only the clock can end.
class ClockDriver {
public:
    // Each round adds 10 ms and yields, so a wait of 1000 ms on the clock ends after about 100
    // rounds, in little real time.
    explicit ClockDriver(platform::ManualClock& clock)
        : thread_([this, &clock] {
              while (!isDone_.load()) {
                  clock.AdvanceMs(10);
                  std::this_thread::yield();
              }
          }) {}
    // The flag must be raised before the join, or the loop would never end. The clock must outlive
    // this object, because the thread uses it up to that point.
    ~ClockDriver() {
        isDone_.store(true);
        thread_.join();
    }
    ClockDriver(const ClockDriver&) = delete;
    ClockDriver& operator=(const ClockDriver&) = delete;

private:
    // Must stay declared before thread_: members are built in order, and the new thread reads this
    // flag straight away.
    std::atomic<bool> isDone_{false};
    std::thread thread_;
};

// The lobby's command line of the tests' own user at its table.
inline std::string CommandLine() {
    return "1|127.0.0.1|3|" + std::to_string(kLobbyWnd) + "|0|" + std::to_string(kUserId) + "|" +
           std::to_string(kTableNo) + "|" + std::to_string(kChairNo) + "|0|0|测试|31203";
}

}  // namespace frame_test

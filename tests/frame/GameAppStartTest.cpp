/*
 * Drives the application's start, entry, leave and exit against scripted neighbours and checks
 * what they were asked and in which order. The fixture's clock is moved by hand and sleeps are
 * only recorded, so the time a text stays up is read from a list instead of being waited for. The
 * communication thread is a real one, so the tests stop it before they read the texts its dialog
 * showed. The last test swaps the recorded lobby channel for the real link and has a separate
 * thread answer as the lobby.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/CommThread.h"
#include "kpl/KplUtils.h"
#include "platform/LobbyLink.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessages.h"
#include "tests/fixtures/TempDir.h"
#include "tests/frame/FrameTestDoubles.h"

namespace {

using namespace frame_test;

class GameAppStartTest : public ::testing::Test {
protected:
    GameAppStartTest() {
        app_.SetCommandLine(CommandLine());
        app_.SetLobbyChannel(&channel_);
        // Moves the clock on by the time asked for instead of blocking, so code that compares tick
        // counts still sees the time pass.
        app_.SetSleeper([this](uint32_t ms) {
            slept_.push_back(ms);
            clock_->AdvanceMs(ms);
        });
    }
    // The texts the dialog showed ("" for a hide), once the thread has ended.
    std::vector<std::string> StopAndTakeTexts() {
        // Must come before the lock, because the thread needs the same mutex to record its last
        // texts.
        app_.StopCommThread();
        std::lock_guard<std::mutex> lock(app_.waitTexts->mutex);
        return app_.waitTexts->shown;
    }
    int32_t LeaveWord(size_t at) const {
        int32_t word = 0;
        std::memcpy(&word, channel_.sent.at(0).data.data() + at, 4);
        return word;
    }

    // The folder, clock and channel are declared before app_, so they are ready when it is built
    // and are still there while it is destroyed.
    testing_support::ScopedProgramDir home_;
    testing_support::ScopedManualClock clock_;
    RecordingChannel channel_;
    TestApp app_;
    std::vector<uint32_t> slept_;
};

TEST_F(GameAppStartTest, StartUpConnectsThroughTheCommunicationThreadAndChecksTheVersion) {
    ASSERT_TRUE(app_.InitInstance());
    EXPECT_EQ(app_.connection.owner, GetCommThread()->Queue()) << "the socket delivers to the thread";
    // Comparing the whole list fixes the order too: proxy settings and key come before the
    // connection, and the version check after it.
    EXPECT_EQ(app_.connection.calls, (std::vector<std::string>{"proxy " + app_.GetLobbyIniPath(), "key",
                                                               "connect 127.0.0.1:31203", "201001"}));
    // On success the connecting text is followed by a hide, with no pause and no leave notice.
    EXPECT_EQ(StopAndTakeTexts(), (std::vector<std::string>{"正在连接游戏服务器......", ""}));
    EXPECT_TRUE(slept_.empty());
    EXPECT_TRUE(channel_.sent.empty());
    EXPECT_EQ(app_.ExitInstance(), 0);
}

TEST_F(GameAppStartTest, AFailedConnectionShowsItsTextAWhileAndSendsTheLeaveNoticeWithoutAWindow) {
    struct Case {
        const char* label;
        bool connects;
        int proxyFailed;
        std::string versionText;
        std::string shown;
        uint32_t sleptMs;
        int32_t requiredMajor;
    };
    // The refused version shows the server's own text for 3000 ms; both connection failures show a
    // fixed text for 2000 ms. The double is set to 22 in every case, but only CheckVersion hands
    // that out, so a start that fails while connecting reports 0.
    const Case cases[] = {
        {"refused version", true, 0, "您的游戏程序太旧了,必须下载新的程序才能玩游戏。",
         "您的游戏程序太旧了,必须下载新的程序才能玩游戏。", 3000, 22},
        {"closed server port", false, 0, "", "无法连接游戏服务器，请稍后再试。", 2000, 0},
        {"closed proxy port", false, 1, "", "无法连接代理服务器【127.0.0.1】，请检查设置是否正确。", 2000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestApp app;
        RecordingChannel channel;
        std::vector<uint32_t> slept;
        app.SetCommandLine(CommandLine());
        app.SetLobbyChannel(&channel);
        app.SetSleeper([&](uint32_t ms) { slept.push_back(ms); });
        app.connection.connects = c.connects;
        app.connection.proxyFailed = c.proxyFailed;
        app.connection.versionText = c.versionText;
        app.connection.requiredMajor = 22;
        EXPECT_FALSE(app.InitInstance());
        app.StopCommThread();
        std::lock_guard<std::mutex> lock(app.waitTexts->mutex);
        // There is no closing "" here: after a failure the text is not hidden before the thread
        // ends.
        EXPECT_EQ(app.waitTexts->shown, (std::vector<std::string>{"正在连接游戏服务器......", c.shown}));
        EXPECT_EQ(slept, std::vector<uint32_t>{c.sleptMs});
        ASSERT_EQ(channel.sent.size(), 1u);
        EXPECT_EQ(channel.sent[0].command, LOBBY_CD_GAME_CLOSED);
        EXPECT_EQ(channel.sent[0].wparam, 0u);
        // Five words of 4 bytes take 20 bytes of the notice, and the one with index 4 starts at
        // byte 16.
        int32_t words[5];
        std::memcpy(words, channel.sent[0].data.data(), sizeof words);
        EXPECT_EQ(words[0], 0) << "no window yet";
        EXPECT_EQ(words[4], c.requiredMajor) << "the version the server requires, at +16";
    }
}

TEST_F(GameAppStartTest, AnIncompleteCommandLineEndsTheStartBeforeTheThread) {
    app_.SetCommandLine("");
    // Answers a message box with No from code, so the test does not wait for a user.
    platform::ScopedMessageBoxHandler box([](const platform::MessageBoxRequest&) { return platform::IDNO; });
    EXPECT_FALSE(app_.InitInstance());
    EXPECT_EQ(GetCommThread(), nullptr);
    EXPECT_TRUE(app_.connection.calls.empty());
}

TEST_F(GameAppStartTest, StoppingTwiceDoesNothingTheSecondTime) {
    ASSERT_TRUE(app_.StartCommThread());
    ASSERT_NE(GetCommThread(), nullptr);
    app_.StopCommThread();
    EXPECT_EQ(GetCommThread(), nullptr);
    app_.StopCommThread();
    EXPECT_EQ(GetCommThread(), nullptr);
}

// One number tells the order: it is -1 until the thread takes its quit, then 1 if the class is
// still registered or 0 if it is gone. The log's close must still see -1, and the end value must
// be 0.
TEST_F(GameAppStartTest, ExitInstanceClosesTheLogUnregistersTheSocketClassThenStopsTheThread) {
    // What the thread sees when it takes its quit: the class already gone.
    auto registeredAtQuit = std::make_shared<std::atomic<int>>(-1);
    // This replaces the onHandled that records the dialog texts, so waitTexts stays empty in this
    // test.
    app_.changeThread = [registeredAtQuit](CGameCommThread::Options& options) {
        options.onHandled = [registeredAtQuit](const platform::Message& message, const CCommWaitDlg&) {
            if (message.id == WM_COMM_QUIT) registeredAtQuit->store(KplIsSocketWindowClassRegistered() ? 1 : 0);
        };
    };
    // What the log's close sees: the class still there, the thread running.
    std::vector<std::string> atLogClose;
    app_.onCloseLog = [&] {
        atLogClose.push_back(std::string("class ") + (KplIsSocketWindowClassRegistered() ? "registered" : "gone"));
        atLogClose.push_back(std::string("thread ") + (GetCommThread() != nullptr ? "running" : "stopped"));
        atLogClose.push_back("quit " + std::to_string(registeredAtQuit->load()));
    };
    ASSERT_TRUE(app_.InitInstance());
    EXPECT_EQ(app_.ExitInstance(), 0);
    EXPECT_EQ(atLogClose, (std::vector<std::string>{"class registered", "thread running", "quit -1"}))
        << "the log closes first";
    EXPECT_EQ(registeredAtQuit->load(), 0) << "the class is unregistered before the thread is stopped";
    EXPECT_EQ(GetCommThread(), nullptr);
    EXPECT_EQ(KplRegisterSocketWindowClass(), 1) << "it was unregistered";
    // Takes back the registration made by the check above, so the class does not stay behind for
    // later tests.
    KplUnregisterSocketWindowClass();
}

// Goes through both ways in, which share the text and the pause and differ only in the request
// number.
TEST_F(GameAppStartTest, AFailedEntryShowsItsTextThenClosesTheWindow) {
    for (bool isMatch : {false, true}) {
        SCOPED_TRACE(isMatch);
        TestApp app;
        std::vector<uint32_t> slept;
        app.SetSleeper([&](uint32_t ms) { slept.push_back(ms); });
        // Parsing alone makes no connection, so the entry request is the only call in the log. The
        // thread that shows the text then has to be started by hand.
        ASSERT_TRUE(app.ParseCommandLine(CommandLine()));
        app.connection.enterError = "房间已满";
        ASSERT_TRUE(app.StartCommThread());
        EXPECT_FALSE(isMatch ? app.EnterMatch() : app.EnterTable());
        EXPECT_EQ(app.connection.calls, std::vector<std::string>{isMatch ? "201220" : "200110"});
        app.StopCommThread();
        std::lock_guard<std::mutex> lock(app.waitTexts->mutex);
        EXPECT_EQ(app.waitTexts->shown, std::vector<std::string>{"房间已满"});
        EXPECT_EQ(slept, std::vector<uint32_t>{2000});
    }
}

// The user 42 and chair 2 in the request come from the parsed command line; neither the thread nor
// a connection has been started.
TEST_F(GameAppStartTest, LeavingSendsTheLeaveRequestAndLetsTheServerGo) {
    ASSERT_TRUE(app_.ParseCommandLine(CommandLine()));
    app_.LeaveGame();
    EXPECT_EQ(app_.connection.calls, (std::vector<std::string>{"201120 42 2"}));
}

TEST_F(GameAppStartTest, ShowTextAndCloseShowsTheTextForFiveSeconds) {
    ASSERT_TRUE(app_.StartCommThread());
    app_.ShowTextAndClose("比赛已结束");
    EXPECT_EQ(slept_, std::vector<uint32_t>{5000});
    // The "" shows that the dialog is hidden after the pause, unlike after a failed start.
    EXPECT_EQ(StopAndTakeTexts(), (std::vector<std::string>{"比赛已结束", ""}));
}

TEST_F(GameAppStartTest, AMatchClientEntersThroughItsRequestAndTellsTheLobbyItsUser) {
    // Written before this test builds its own app; the fixture's app_ was built when the file did
    // not exist yet.
    home_.Dir().Write("trvk.ini", "[Test]\nIsMatch=1\n");
    TestApp app;
    RecordingChannel channel;
    ASSERT_TRUE(app.ParseCommandLine(CommandLine()));
    app.SetLobbyChannel(&channel);
    app.NotifyLobbyGameWnd(123);
    // The row holds the game window first and then the user id.
    EXPECT_EQ(channel.posts, (std::vector<std::vector<uint32_t>>{{WM_LOBBY_MATCH_WND, 123, kUserId}}));
    // With the match setting in the file, the general entry call picks 201220 and not the table's
    // 200110.
    EXPECT_TRUE(app.EnterServerGame());
    EXPECT_EQ(app.connection.calls, std::vector<std::string>{"201220"});
}

// The thread blocks on the gate while handling its quit, so it cannot end by itself.
// StopCommThread has to run out of its time on the manual clock, give the thread up and clear the
// global pointer, which leaves a second stop nothing to wait for.
TEST_F(GameAppStartTest, AStuckThreadLeavesStopAfterItsSecondAndIsNeverWaitedForAgain) {
    // Both events are shared with the callbacks, because the thread outlives the stop and still
    // uses them.
    auto gate = std::make_shared<platform::Event>(platform::Event::Reset::Manual);
    auto ended = std::make_shared<platform::Event>(platform::Event::Reset::Manual);
    app_.changeThread = [&](CGameCommThread::Options& options) {
        options.onHandled = [gate](const platform::Message& message, const CCommWaitDlg&) {
            if (message.id == WM_COMM_QUIT) gate->Wait(platform::kWaitForever);
        };
        options.onEnded = [ended] { ended->Set(); };
    };
    ASSERT_TRUE(app_.StartCommThread());
    CGameCommThread* thread = GetCommThread();
    const uint32_t startMs = platform::TickCountMs();
    {
        // The manual clock does not move by itself, so the stop could not time out without this
        // driver. The scope ends it before the time is read, so the clock stands still by then.
        ClockDriver time(*clock_);
        app_.StopCommThread();
    }
    const uint32_t waitedMs = platform::TickCountMs() - startMs;
    // A lower bound only, because the driver keeps adding time until the stop has returned.
    EXPECT_GE(waitedMs, 1000u);
    EXPECT_TRUE(thread->IsDetached());
    EXPECT_EQ(GetCommThread(), nullptr);
    app_.StopCommThread();  // nothing left to stop
    // Lets the abandoned thread finish, and the wait after it keeps the thread from running on
    // while the fixture is torn down.
    gate->Set();
    EXPECT_TRUE(ended->Wait(platform::kWaitForever));
}

// The client's half of a sign request on the real link: its main window's
// and wait dialog's endpoints bound by the start, the answer taken on the
// communication thread while the main thread waits in RequestLobbySign.
TEST(GameAppSignTest, TheLobbysSignAnswerReachesTheWaitDialogOnTheCommunicationThread) {
    testing_support::ScopedProgramDir home;
    testing_support::TempDir dir;
    // Set before the endpoint is opened, so both sides of the link meet in this test's own folder.
    platform::SetLobbyLinkDirOverride(dir.Path() + "link/");
    dir.Write("kpl.ini", "[LOBBY]\nKey=2b7e151628aed2a6abf7158809cf4f3c\n");
    std::filesystem::permissions(dir.Path() + "kpl.ini",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    platform::MessageQueue lobbyQueue, mainQueue;
    int lobbyWindow = 0;
    auto lobby = platform::LobbyEndpoint::Open(lobbyQueue, &lobbyWindow);
    ASSERT_NE(lobby, nullptr);
    CLobbyKey key;
    ASSERT_TRUE(key.Load(dir.Path() + "kpl.ini"));
    {
        TestApp app;
        // The fourth field is the handle of the real endpoint and not kLobbyWnd, so the app's
        // request arrives in lobbyQueue.
        ASSERT_TRUE(app.ParseCommandLine("1|127.0.0.1|3|" + std::to_string(lobby->Handle()) + "|0|42|5|2|0"));
        // The app and the answering thread load the same file; with different keys the app could
        // not read the sealed answer.
        ASSERT_TRUE(app.GetLobbyKey().Load(dir.Path() + "kpl.ini"));
        auto takenOn = std::make_shared<std::atomic<std::thread::id>>();
        app.changeThread = [takenOn](CGameCommThread::Options& options) {
            // The original function is kept and called from the wrapper, which only notes the
            // thread. Without that call the answer would be seen but not handled.
            auto take = options.takeLobbyMessage;
            options.takeLobbyMessage = [takenOn, take](platform::Message& message) {
                takenOn->store(std::this_thread::get_id());
                take(message);
            };
        };
        app.SetMainQueue(&mainQueue);
        ASSERT_TRUE(app.StartCommThread());
        ASSERT_NE(app.GetLobbyMainHandle(), 0u);
        // The lobby answers 37132 from its own thread, as its process would.
        std::thread lobbyThread([&] {
            platform::Message request;
            // Gives up after five seconds, so the join below does not hang when no request comes.
            if (lobbyQueue.Get(request, platform::DeadlineAfterMs(5000)) != platform::MessageQueue::GetResult::Message)
                return;
            LobbySignAnswer answer{};
            answer.userId = kUserId;
            std::strcpy(answer.signature, "sig-42");
            // The request brings its id in lparam and the handle to answer in wparam. The id is
            // sent back so that the answer belongs to this request.
            answer.requestId = static_cast<uint32_t>(request.lparam);
            std::vector<uint8_t> plain(sizeof answer), sealed;
            std::memcpy(plain.data(), &answer, sizeof answer);
            if (!EncryptLobbyData(key, plain.data(), plain.size(), sealed)) return;
            intptr_t result = 0;
            (void)platform::LobbySendCopyData(lobby->Handle(), static_cast<uint32_t>(request.wparam), lobby->Handle(),
                                              LOBBY_CD_SIGN_REPLY, sealed, result);
        });
        // Holds up this thread until it returns, which is why the lobby has to answer from another
        // one.
        const std::string signature = app.RequestLobbySign();
        lobbyThread.join();
        app.StopCommThread();
        EXPECT_EQ(signature, "sig-42");
        // A default id means the wrapper never ran. It needs its own check, because it would also
        // differ from this thread's id and so pass the next one.
        EXPECT_NE(takenOn->load(), std::thread::id());
        EXPECT_NE(takenOn->load(), std::this_thread::get_id()) << "taken on the communication thread";
    }
    lobby.reset();
    platform::SetLobbyLinkDirOverride("");
}

}  // namespace

/*
 * Drives a main window through a headless window backend, a hand-moved clock and a recording lobby
 * channel, and checks what the window does with socket deliveries, timers, close requests and
 * lobby copy-data. The fixture builds queue, loop, application and window in that order, and the
 * application ends up owning the window. Time passes only when a test moves the clock, and Run
 * pairs each step with one loop turn, so timer checks can be exact to a tick. Effects are read
 * back from recorded server calls, message boxes, sent lobby records and handler notifications.
 * Tests that start the communication thread or a worker must still turn the loop themselves for
 * the window to receive anything.
 */
#include "frame/MainWnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "frame/CommThread.h"
#include "frame/ui/PlayerPanels.h"
#include "kpl/KplSocket.h"
#include "platform/LobbyLink.h"
#include "platform/WindowMessages.h"
#include "tests/fixtures/TempDir.h"
#include "tests/frame/FrameTestDoubles.h"
#include "tools/testserver/KplTestServer.h"

namespace {

using namespace frame_test;

// The main window's handle as the lobby knows it, for tests without a link.
constexpr uint32_t kMainHandle = 77;

// The envelope number separates two kinds of delivery that may carry the same message id: with 0
// the message is a notice about the socket itself, with another number (7 here) it is a server
// notification. The body length of 4 leaves out the terminator.
KplDelivery Delivery(int32_t connectionId, int32_t envelopeId, int32_t id) {
    KplDelivery delivery{std::make_unique<KplEnvelope>(), std::make_unique<KplMessage>(id, "body", 4)};
    delivery.envelope->connectionId = connectionId;
    delivery.envelope->messageId = envelopeId;
    return delivery;
}

// A root scene that records the copy-data forwarded to it.
class CopySpy final : public PanelObject {
public:
    // Keeps only the command number, narrowed to 32 bits, so a test can compare the forwarded
    // commands as a plain list.
    void OnCopyData(const CopyData* data) override { copies.push_back(static_cast<uint32_t>(data->data)); }
    std::vector<uint32_t> copies;
};

// The window belongs to app_ after construction and the root scene to the window's engine, so
// null_, wnd_, root_ and scene_ are borrowed pointers. They stay valid only while their owners
// live; destroying the window also ends the scene.
class MainWndTest : public ::testing::Test {
protected:
    MainWndTest() : MainWndTest(std::make_unique<CopySpy>()) {}
    // Takes the root scene as a parameter so that a derived fixture can run the same setup with
    // another kind of scene.
    explicit MainWndTest(std::unique_ptr<PanelObject> root) {
        // Keeps the link files inside this test's own temporary directory; the destructor clears
        // the override for the next test.
        platform::SetLobbyLinkDirOverride(home_.Path() + "link/");
        auto backend = std::make_unique<platform::NullWindowBackend>();
        // The raw pointer has to be taken before the loop receives the backend, as the unique_ptr
        // is empty after the move.
        null_ = backend.get();
        // Must precede Create, because the window takes its size from the work area and not from
        // the rectangle passed to it.
        null_->SetWorkArea({0, 0, 1280, 770});
        loop_ = std::make_unique<platform::EventLoop>(std::move(backend), queue_);
        app_ = std::make_unique<TestApp>();
        EXPECT_TRUE(app_->ParseCommandLine(CommandLine()));
        app_->SetLobbyChannel(&channel_);
        // A sleep in the application moves the manual clock instead of blocking, so waiting code
        // sees its time pass at once.
        app_->SetSleeper([this](uint32_t ms) { clock_->AdvanceMs(ms); });
        auto wnd = std::make_unique<TestWnd>(*loop_);
        wnd_ = wnd.get();
        // The 640 by 480 rectangle differs from the work area on purpose: the first test expects
        // 1280 by 770 all the same.
        EXPECT_TRUE(wnd->Create("测试", 0x23080000, 0, {0, 0, 640, 480}));
        // Null when the root is not a CopySpy. Both pointers are read here because InitEngine
        // takes the scene over two lines below.
        root_ = dynamic_cast<CopySpy*>(root.get());
        scene_ = root.get();
        wnd->InitEngine(std::move(root));
        app_->SetFrameWnd(std::move(wnd));
    }
    ~MainWndTest() override {
        // The application goes first: it owns the window, which was built on a reference to the
        // loop.
        app_.reset();
        loop_.reset();
        platform::SetLobbyLinkDirOverride("");
    }
    // Advances the clock in engine ticks, turning the loop after each.
    void Run(uint32_t ms) {
        // A length that is not a multiple of the tick is rounded up to the next whole tick. The
        // result of each turn is dropped, so a test that waits for Quit has to turn the loop
        // itself.
        for (uint32_t done = 0; done < ms; done += CZentrixWnd::kTickMs) {
            clock_->AdvanceMs(CZentrixWnd::kTickMs);
            loop_->RunOnce(platform::EventLoop::Wait::Never);
        }
    }
    // Returns the live list, so a test can clear it and then see only the calls made from that
    // point on.
    std::vector<std::string>& Calls() { return app_->connection.calls; }

    testing_support::ScopedProgramDir home_;
    testing_support::ScopedManualClock clock_;
    platform::MessageQueue queue_;
    platform::NullWindowBackend* null_ = nullptr;
    std::unique_ptr<platform::EventLoop> loop_;
    RecordingChannel channel_;
    std::unique_ptr<TestApp> app_;
    TestWnd* wnd_ = nullptr;
    CopySpy* root_ = nullptr;  // the default root scene's spy
    // Set for every kind of root scene, unlike root_; the derived fixture casts it to its own
    // type.
    PanelObject* scene_ = nullptr;
};

TEST_F(MainWndTest, TakesTheWorkAreaAndItsOwnStyleWhateverTheCallerAsks) {
    auto* native = null_->Find(wnd_->GetWindow()->NativeId());
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->clientRect, (platform::IntRect{0, 0, 1280, 770}));
    EXPECT_TRUE(native->params.isBorderless);
    EXPECT_FALSE(native->isVisible) << "shown by the application once the engine runs";
    EXPECT_TRUE(wnd_->GetWindow()->WantsDoubleClicks());
    EXPECT_NE(wnd_->GetRunningTimer(CGameFrameWnd::kLobbyWatchTimer), 0u) << "timer 1 from creation";
}

// The first check relies on the window still being unfitted after creation, when the limit is the
// whole work area. The flag alone changes nothing; the limit moves to 1050 by 600 once
// OnGetMinMaxInfo runs again.
TEST_F(MainWndTest, TheFittedSizeLimitsTheWindowOnlyWhenTheRootSceneIsNotMaximised) {
    auto* native = null_->Find(wnd_->GetWindow()->NativeId());
    EXPECT_EQ(native->maximumSize, (platform::IntSize{1280, 770}));
    wnd_->hasFittedSize = true;
    wnd_->OnGetMinMaxInfo();
    EXPECT_EQ(native->maximumSize, (platform::IntSize{1050, 600}));
}

TEST_F(MainWndTest, DispatchesTheCurrentConnectionsNotificationsUnderTheEngineLock) {
    // Gains one entry per handler call, so exactly two entries also prove that the two deliveries
    // of connection 9 never got to the handler.
    std::vector<bool> heldLock;
    app_->handler.onNotify = [&](int32_t) { heldLock.push_back(wnd_->GetCore()->IsLocked()); };
    KplDelivery current = Delivery(1, 7, 211160);
    KplDelivery serverOne = Delivery(1, 7, KPL_MSG_SOCKET_CLOSED);  // a server notification numbered 1
    KplDelivery oldNotice = Delivery(9, 0, KPL_MSG_SOCKET_CLOSED);
    KplDelivery oldNotify = Delivery(9, 7, 211161);
    // Moves the clock off its starting value, so the last-notify tick checked at the end can't
    // match by having stayed at its old value. The clock stands still during the four calls, which
    // makes the comparison exact.
    clock_->AdvanceMs(1234);
    for (KplDelivery* d : {&current, &serverOne, &oldNotice, &oldNotify}) wnd_->OnSocketNotify(*d);
    EXPECT_EQ(app_->handler.notified, (std::vector<int32_t>{211160, 1}));
    EXPECT_EQ(app_->handler.recorded, app_->handler.notified);
    EXPECT_EQ(heldLock, (std::vector<bool>{true, true}));
    EXPECT_FALSE(wnd_->GetCore()->IsLocked());
    EXPECT_EQ(wnd_->disconnects, 0) << "an old connection's close notice is not ours";
    EXPECT_EQ(wnd_->GetLastNotifyTick(), platform::TickCountMs());
}

// The id is noted as notified and recorded even though its handler throws. Only the throwing
// notification leads to a server call, whose text carries its id, 211001.
TEST_F(MainWndTest, AHandlersExceptionIsReportedAndTheNextNotificationStillGoes) {
    app_->handler.onNotify = [](int32_t id) {
        if (id == 211001) throw std::runtime_error("bad record");
    };
    KplDelivery throwing = Delivery(1, 7, 211001);
    KplDelivery next = Delivery(1, 7, 211002);
    wnd_->OnSocketNotify(throwing);
    EXPECT_FALSE(wnd_->GetCore()->IsLocked()) << "the lock is released on the way out";
    wnd_->OnSocketNotify(next);
    EXPECT_EQ(app_->handler.notified, (std::vector<int32_t>{211001, 211002}));
    EXPECT_EQ(app_->handler.recorded, (std::vector<int32_t>{211001, 211002})) << "recorded both times";
    EXPECT_EQ(Calls(), (std::vector<std::string>{"201162 211001 4"}));
}

TEST_F(MainWndTest, ACloseNoticeEndsTheConnectionWithTheTipForTheGameUnderWay) {
    struct Case {
        const char* label;
        bool isPlaying;
        int isLookOn;
        const char* text;
    };
    // Two results depend on different inputs. The long text needs a game under way and a user who
    // is not looking on, while the lost-during-game flag follows the game alone. The looking-on
    // row therefore gets the short text but still expects the flag to be 1.
    const Case cases[] = {
        {"no game", false, 0, "与服务器连接断开。"},
        {"looking on", true, 1, "与服务器连接断开。"},
        {"playing", true, 0, "断线了！请尽快重入房间续玩。\r\n\r\n您的位置【一号房_东区】。"},
    };
    app_->SetRoomNames("一号房", "东区");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        app_->frame.boxes.clear();
        // All rows share one window, so the counter and the boxes are reset to count each notice
        // by itself.
        wnd_->disconnects = 0;
        app_->connection.SetId(1);  // each close notice lets the connection go
        c.isPlaying ? app_->SetGamePlaying() : app_->ClearGamePlaying();
        app_->SetLookOn(c.isLookOn);
        KplDelivery notice = Delivery(1, 0, KPL_MSG_SOCKET_ERROR);
        wnd_->OnSocketNotify(notice);
        EXPECT_EQ(wnd_->disconnects, 1);
        EXPECT_EQ(app_->IsLostDuringGame(), c.isPlaying ? 1 : 0);
        ASSERT_EQ(app_->frame.boxes.size(), 1u);
        EXPECT_EQ(app_->frame.boxes[0].text, c.text);
        EXPECT_EQ(app_->frame.boxes[0].seconds, 30);
        EXPECT_EQ(app_->frame.boxes[0].flags, 49);
        EXPECT_EQ(app_->frame.boxes[0].picture, "zxf大哭");
        EXPECT_TRUE(app_->handler.notified.empty());
    }
}

TEST_F(MainWndTest, RelayedNotificationsNeverInterleaveWithATick) {
    ASSERT_TRUE(app_->StartCommThread());
    // Gives the communication thread the window to relay to; the posts below go to that thread's
    // queue, not to the window's.
    app_->NotifyLobbyGameWnd(kMainHandle);
    // A plain int is enough because the handler is expected to run inside Run, on this thread. The
    // same holds for the notified list, which the loop condition below reads without a lock.
    int outsideLockOrInTick = 0;
    app_->handler.onNotify = [&](int32_t) {
        if (!wnd_->GetCore()->IsLocked() || wnd_->isTicking) ++outsideLockOrInTick;
    };
    constexpr int kCount = 10000;
    std::thread worker([&] {
        for (int i = 0; i < kCount; ++i) {
            KplDelivery d = Delivery(1, 7, 300000 + i);
            // Both addresses are read before the delivery is moved into the payload. Moving the
            // unique_ptrs leaves the objects where they are, so the numbers still match what the
            // payload owns.
            const auto wparam = reinterpret_cast<uintptr_t>(d.envelope.get());
            const auto lparam = reinterpret_cast<intptr_t>(d.message.get());
            (void)GetCommThread()->Queue()->Post(nullptr, KPL_WM_SOCKET_MESSAGE, wparam, lparam,
                                                 platform::MakePayload<KplDelivery>(std::move(d)));
        }
    });
    // The turn limit makes a lost message end in the size check below instead of a test that never
    // returns.
    for (int turns = 0; turns < 1000000 && app_->handler.notified.size() < static_cast<size_t>(kCount); ++turns) {
        Run(CZentrixWnd::kTickMs);
    }
    // The worker uses GetCommThread() for each post, so it must be finished before the thread is
    // stopped.
    worker.join();
    app_->StopCommThread();
    EXPECT_EQ(outsideLockOrInTick, 0);
    EXPECT_GT(wnd_->ticks, 0);
    // Fatal on purpose: the loop after it indexes the list up to kCount.
    ASSERT_EQ(app_->handler.notified.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(app_->handler.notified[i], 300000 + i) << "in arrival order";
}

TEST_F(MainWndTest, AfterAReconnectTheOldConnectionsRecordsAreFreedWithoutDispatch) {
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    auto relayed = std::make_shared<std::atomic<int>>(0);
    // Has to be set before StartCommThread, which uses the options. The wrapper counts the socket
    // messages the communication thread has handled and then calls the hook that was there before,
    // so the normal handling display stays in place. The counter is shared and atomic because it
    // is changed while this thread polls it.
    app_->changeThread = [relayed](CGameCommThread::Options& options) {
        auto shown = options.onHandled;
        options.onHandled = [relayed, shown](const platform::Message& message, const CCommWaitDlg& dialog) {
            if (message.id == KPL_WM_SOCKET_MESSAGE) ++*relayed;
            if (shown) shown(message, dialog);
        };
    };
    ASSERT_TRUE(app_->StartCommThread());
    app_->NotifyLobbyGameWnd(kMainHandle);
    // Polls without turning the loop, so whatever has been relayed stays queued for the window. It
    // has no time limit: asking for more messages than will come would hang the test.
    auto waitRelayed = [&](int n) {
        while (relayed->load() < n) std::this_thread::yield();
    };
    kpl_test::FrameOptions notification;
    notification.type = KPL_FRAG_MESSAGE;
    CKplSocket socket(key, 128, KPL_CIPHER_AES, 0, 1, KPL_MAX_PIECE_SIZE);
    // Twenty letters and the terminator; the length 21 given to Connect includes the terminator.
    const char greeting[21] = "ABCDEFGHIJKLMNOPQRST";
    auto connect = [&](kpl_test::KplTestServer& server) {
        ASSERT_EQ(socket.Connect("127.0.0.1", server.Port(), 10, nullptr, GetCommThread()->Queue(), KPL_MODE_CLIENT,
                                 greeting, 21, 0, 0),
                  1);
        // Runs after each connect, so the application's current id follows the newest connection
        // and deliveries with the earlier id become stale.
        app_->connection.SetId(socket.GetId());
    };
    {
        kpl_test::KplTestServer old(key);
        connect(old);
        ASSERT_TRUE(old.PushAll(old.Frames(3, 211001, "old", notification)));
        old.CloseClient();
        waitRelayed(2);  // the notification and the close notice, still queued for the window
    }
    // The same socket object is used for the second connection, so its first one is ended here.
    socket.Stop();
    kpl_test::KplTestServer current(key);
    connect(current);
    ASSERT_TRUE(current.PushAll(current.Frames(3, 211002, "new", notification)));
    // The count runs on from the first connection: two old messages plus the new notification make
    // three.
    waitRelayed(3);
    // The loop turns here for the first time since the first connect. The old notification and
    // close notice are thus taken off the queue when the current id is already the second
    // connection's, which is the case under test.
    Run(CZentrixWnd::kTickMs);
    // The socket posts into the communication thread's queue, so it is stopped before that thread.
    socket.Stop();
    app_->StopCommThread();
    EXPECT_EQ(app_->handler.notified, std::vector<int32_t>{211002});
    EXPECT_EQ(wnd_->disconnects, 0) << "the old connection's close notice is not the current one's";
}

TEST_F(MainWndTest, TimerOneQuitsWithoutALeaveNoticeOnceTheLobbyIsGone) {
    // First shows that the watch timer leaves the loop running while the lobby is still there.
    Run(1000);
    EXPECT_EQ(loop_->RunOnce(platform::EventLoop::Wait::Never), platform::EventLoop::TurnResult::Continue);
    channel_.live.clear();
    platform::EventLoop::TurnResult result = platform::EventLoop::TurnResult::Continue;
    // Turned by hand because Run would discard the Quit result. The limit of 200 ticks turns a
    // timer that never quits into a failed check.
    for (int turns = 0; turns < 200 && result == platform::EventLoop::TurnResult::Continue; ++turns) {
        clock_->AdvanceMs(CZentrixWnd::kTickMs);
        result = loop_->RunOnce(platform::EventLoop::Wait::Never);
    }
    EXPECT_EQ(result, platform::EventLoop::TurnResult::Quit);
    EXPECT_EQ(loop_->QuitCode(), 0);
    EXPECT_TRUE(channel_.sent.empty()) << "no leave notice";
}

TEST_F(MainWndTest, TimerFiveReportsTheReplyTimesFromTableEntryWithTheNewerPeriod) {
    ASSERT_TRUE(app_->EnterTable());
    EXPECT_NE(wnd_->GetRunningTimer(CGameFrameWnd::kStatsTimer), 0u);
    // The table entry starts a 60 s period: nothing is due at 59,995 ms, and the next 5 ms
    // complete it.
    Run(59995);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "201020"), 0);
    Run(5);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "201020"), 1);
    // The second call replaces the first period. Over the next 6 s a 2 s timer fires three times,
    // which with the earlier report gives 4; a 10 s timer would have added none.
    wnd_->StartStatsTimer(10);
    wnd_->StartStatsTimer(2);
    Run(6000);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "201020"), 4) << "one timer, every 2 s";
}

TEST_F(MainWndTest, EnteringAMatchStartsNoStatsTimer) {
    ASSERT_TRUE(app_->EnterMatch());
    EXPECT_EQ(wnd_->GetRunningTimer(CGameFrameWnd::kStatsTimer), 0u);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"201220"}));
}

// The timer is started in both rounds, but the close flow runs only if the user is still at the
// table when it fires. The refusal keeps the window alive, so the second round can use it again.
TEST_F(MainWndTest, TimerThreeClosesOnceAfterTheLeaveTableCommandWhileAtTheTable) {
    app_->SetChairUser(1, "张三", "小张");
    for (bool isAtTable : {true, false}) {
        SCOPED_TRACE(isAtTable);
        Calls().clear();
        wnd_->SetAtTable(isAtTable);
        app_->connection.leaveRefusal = "不许走";  // the close flow stops at the refusal box
        app_->frame.boxes.clear();
        wnd_->OnUserExited(LobbyLeaveTableRecord{kLobbyWnd, 7, kTableNo, 1});
        Run(2995);
        EXPECT_TRUE(app_->frame.boxes.empty());
        // Brings the total to 6,005 ms, past both 3 s and 6 s. A timer that repeated would have
        // fired twice and left two boxes.
        Run(3010);
        EXPECT_EQ(wnd_->GetRunningTimer(CGameFrameWnd::kCloseTimer), 0u) << "once";
        EXPECT_EQ(app_->frame.boxes.size(), isAtTable ? 1u : 0u) << "the close flow ran";
    }
}

// The period is in seconds: a value of 2 gives two downloads in 4,000 ms.
TEST_F(MainWndTest, TimerTwoRunsWithTheNoticePeriodAndNoneForZero) {
    wnd_->StartNoticeTimer(0);
    EXPECT_EQ(wnd_->GetRunningTimer(CGameFrameWnd::kNoticeTimer), 0u);
    wnd_->StartNoticeTimer(2);
    Run(4000);
    EXPECT_EQ(wnd_->downloads, 2);
}

TEST_F(MainWndTest, DestroyingTheWindowKillsItsTimersAndEndsTheLoop) {
    wnd_->StartNoticeTimer(2);
    wnd_->StartDefaultStatsTimer();
    // Ends the native window only. The window object still belongs to the application, so its
    // timers and engine core can be queried afterwards.
    wnd_->GetWindow()->Destroy();
    for (uintptr_t id : {CGameFrameWnd::kLobbyWatchTimer, CGameFrameWnd::kNoticeTimer, CGameFrameWnd::kStatsTimer}) {
        EXPECT_EQ(wnd_->GetRunningTimer(id), 0u) << id;
    }
    EXPECT_EQ(wnd_->GetCore()->FindModule(ZENTRIX_MODULE_OBJECT), nullptr) << "the engine is unloaded";
    EXPECT_EQ(loop_->RunOnce(platform::EventLoop::Wait::Never), platform::EventLoop::TurnResult::Quit);
}

TEST_F(MainWndTest, TheCloseFlowAsksTheServerAndLeavesThroughTheLobbyNotice) {
    ASSERT_TRUE(app_->StartCommThread());
    (void)wnd_->GetWindow()->Post(platform::WM_CLOSE, 0, 0);
    // One turn handles the posted close to its end: the running-game query 201130, the leave
    // request 201125, the lobby notice and the stop of the communication thread.
    EXPECT_EQ(loop_->RunOnce(platform::EventLoop::Wait::Never), platform::EventLoop::TurnResult::Quit);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"201130", "201125 42 2"}));
    ASSERT_EQ(channel_.sent.size(), 1u);
    EXPECT_EQ(channel_.sent[0].command, LOBBY_CD_GAME_CLOSED);
    EXPECT_EQ(channel_.sent[0].data.size(), 188u);
    uint32_t handle = 0;
    // The record starts with the window's handle; memcpy reads it from the byte buffer without
    // relying on its alignment.
    std::memcpy(&handle, channel_.sent[0].data.data(), 4);
    EXPECT_EQ(handle, wnd_->GetHandle());
    EXPECT_EQ(GetCommThread(), nullptr) << "the communication thread is stopped";
    EXPECT_FALSE(wnd_->GetWindow()->IsAlive());
}

TEST_F(MainWndTest, TheCloseFlowStopsAtTheServersAnswers) {
    struct Case {
        const char* label;
        bool isRunning;
        int roomOptions;
        std::string refusal;
        std::vector<std::string> calls;
        std::string box;
        uint32_t okCode;
    };
    // The flow asks 201130 first. A running game stops it there, and the room option 0x4000
    // decides whether the box offers an exit, with a nonzero OK code, or only tells the user to
    // play on. When no game runs it goes on to 201125, where the server's refusal text becomes the
    // box.
    const Case cases[] = {
        {"a game runs",
         true,
         0,
         "",
         {"201130"},
         "游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？",
         80000090},
        {"a room without escape",
         true,
         0x4000,
         "",
         {"201130"},
         "生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)",
         0},
        {"the server refuses the leave", false, 0, "请稍候", {"201130", "201125 42 2"}, "请稍候", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Calls().clear();
        app_->frame.boxes.clear();
        app_->connection.isGameRunning = c.isRunning;
        app_->connection.leaveRefusal = c.refusal;
        app_->SetRoomOptions(c.roomOptions);
        app_->SetGameOptions(0x2);  // no forced-exit requests in this room
        wnd_->OnClose();
        EXPECT_EQ(Calls(), c.calls);
        ASSERT_EQ(app_->frame.boxes.size(), 1u);
        EXPECT_EQ(app_->frame.boxes[0].text, c.box);
        EXPECT_EQ(app_->frame.boxes[0].okCode, c.okCode);
        EXPECT_EQ(app_->frame.boxes[0].seconds, 5);
        // Each row must leave the window alive and the lobby untold, also because the next row
        // closes the same window.
        EXPECT_TRUE(wnd_->GetWindow()->IsAlive());
        EXPECT_TRUE(channel_.sent.empty());
    }
}

TEST_F(MainWndTest, ASecondCloseWithin30SecondsOfAnExitRequestOnlyPrintsTheWaitingLine) {
    app_->connection.isGameRunning = true;
    app_->SetGamePlaying();
    clock_->AdvanceMs(100000);
    app_->state.CountExitRequest(platform::TickCountMs());
    // 29,500 ms after the request 500 ms of the 30 s remain, which the line shows as 1 second and
    // not as 0.
    clock_->AdvanceMs(29500);
    wnd_->OnClose();
    EXPECT_EQ(app_->subSystem.lines,
              std::vector<std::string>{" <c=2906200>已经请求退出，请耐心等候其他玩家回应(1秒)。\r\n"});
    EXPECT_TRUE(app_->frame.boxes.empty());
    // Exactly 30,000 ms since the request: the limit itself no longer counts as waiting. No second
    // line is printed and the forced-exit box comes up, as this test does not set the room's 0x2
    // game option.
    clock_->AdvanceMs(500);
    wnd_->OnClose();  // at 30 s the flow opens again: a second request may go
    EXPECT_EQ(app_->subSystem.lines.size(), 1u);
    EXPECT_EQ(wnd_->forceQuitBoxes, 1);
}

TEST_F(MainWndTest, ALookOnUserAndAClientWithoutAServerCloseAtOnce) {
    app_->SetLookOn(1);
    // Would stop another user's close with a box. The look-on user is not even checked for it:
    // 201130 is absent from the calls and only the leave request is sent.
    app_->connection.isGameRunning = true;
    wnd_->OnClose();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"201125 42 2"}));
    EXPECT_FALSE(wnd_->GetWindow()->IsAlive());
}

TEST_F(MainWndTest, CopyDataArrivesOnTheWindowAndReachesTheRootSceneAfterTheLobbyExchange) {
    app_->SetMainQueue(&queue_);
    ASSERT_TRUE(app_->StartCommThread());  // binds the window on the link
    ASSERT_NE(wnd_->GetHandle(), 0u);
    // A command that is not the lobby's passes on to the root scene; one of
    // the lobby's from another sender is refused.
    struct Case {
        uint32_t sender, command;
        intptr_t answer;
    };
    // Sender 77 is not the lobby here. Command 99 is passed on and LOBBY_CD_LEAVE_TABLE is held
    // back, yet both are answered with 0, so the difference shows only in the root scene's list.
    for (const Case& c : {Case{77, 99, 0}, Case{77, LOBBY_CD_LEAVE_TABLE, 0}}) {
        SCOPED_TRACE(c.command);
        const std::vector<uint8_t> bytes(16, 0);
        std::atomic<bool> isDone{false};
        platform::LobbySendStatus status = platform::LobbySendStatus::SendFailed;
        // Starts at a value that no case expects, so the 0 checked below must have come from the
        // call.
        intptr_t result = -1;
        // The send waits for the window's answer, which comes only while the loop is turned, so it
        // needs a thread of its own. Its results are read after the join.
        std::thread lobby([&] {
            status = platform::LobbySendCopyData(c.sender, wnd_->GetHandle(), 0, c.command, bytes, result);
            isDone.store(true);
        });
        while (!isDone.load()) loop_->RunOnce(platform::EventLoop::Wait::Never);
        lobby.join();
        EXPECT_EQ(status, platform::LobbySendStatus::Delivered);
        EXPECT_EQ(result, c.answer);
    }
    app_->StopCommThread();
    EXPECT_EQ(root_->copies, std::vector<uint32_t>{99}) << "only what is not the lobby's";
    EXPECT_TRUE(Calls().empty());
}

}  // namespace

// The main window with a root scene of the frame's kind, which the window
// links to itself and to the application.
class MainWndRootSceneTest : public MainWndTest {
protected:
    // The base constructor has already handed the scene to the engine and set scene_. root_ stays
    // null in this fixture, because SpyFrame is not a CopySpy.
    MainWndRootSceneTest() : MainWndTest(std::make_unique<SpyFrame>()) { frame_ = dynamic_cast<SpyFrame*>(scene_); }
    SpyFrame* frame_ = nullptr;
};

TEST_F(MainWndRootSceneTest, TheRootSceneReadsTheWindowsScreenAndReachesTheCommunicationThread) {
    ASSERT_NE(frame_, nullptr);
    FrameLinks& links = frame_->Links();
    ASSERT_TRUE(links.workArea && links.cursorPosition && links.stopCommThread && links.showWaitText);
    EXPECT_EQ(links.workArea(), (platform::IntRect{0, 0, 1280, 770}));
    EXPECT_EQ(frame_->GetFittedWidth(), 1050);
    // The narrower work area lowers the fitted width from 1050 to 800 with no new linking in
    // between.
    null_->SetWorkArea({0, 30, 1024, 738});
    EXPECT_EQ(frame_->GetFittedWidth(), 800) << "the work area is read when asked, not when linked";
    null_->SetMousePosition({313, 217});
    EXPECT_EQ(links.cursorPosition(), (platform::IntPoint{313, 217}));
    ASSERT_TRUE(app_->StartCommThread());
    links.showWaitText("正在进入......", 1);
    links.showWaitText(nullptr, 0);
    // Comes right after the two texts, and both are still expected: the thread must work off what
    // was asked of it before it ends. The null text is recorded as an empty string.
    links.stopCommThread();
    EXPECT_EQ(GetCommThread(), nullptr);
    std::lock_guard<std::mutex> lock(app_->waitTexts->mutex);
    EXPECT_EQ(app_->waitTexts->shown, (std::vector<std::string>{"正在进入......", ""}));
}

TEST_F(MainWndRootSceneTest, AnExitThroughTheRootSceneStopsTheThreadAndTellsTheLobbyOnce) {
    ASSERT_TRUE(app_->StartCommThread());
    // Makes a second pass through the close flow visible, since that would add the call 201130 and
    // a box.
    app_->connection.isGameRunning = true;  // the close flow would ask for the penalty box
    frame_->OnEvent(EngineMessage(frame_->GetId(), FRAME_CMD_EXIT_GAME));
    EXPECT_EQ(GetCommThread(), nullptr) << "stopped by the root scene, before the window closes";
    // Has to be read before the loop turns, because the scene behind frame_ is destroyed with the
    // window. The box check after the turn uses the application's own frame instead.
    EXPECT_TRUE(frame_->boxes.empty());
    // The window's end unloads the engine, and the root scene with it.
    EXPECT_EQ(loop_->RunOnce(platform::EventLoop::Wait::Never), platform::EventLoop::TurnResult::Quit);
    EXPECT_FALSE(wnd_->GetWindow()->IsAlive());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"201125 42 2"})) << "the server is asked once, by the scene";
    EXPECT_TRUE(app_->frame.boxes.empty()) << "no penalty box from the close handler";
    ASSERT_EQ(channel_.sent.size(), 1u);
    EXPECT_EQ(channel_.sent[0].command, LOBBY_CD_GAME_CLOSED);
}

TEST_F(MainWndRootSceneTest, TheLobbysUserCardOpensTheRootScenesDetailBoard) {
    ASSERT_NE(frame_, nullptr);
    // Lets the application find this scene when the card is shown. It is set back to null at the
    // end, so that the application holds no pointer to a scene that goes away with the window.
    app_->rootFrame = frame_;
    UserRecord user{};
    user.userId = 2002;
    // The call goes through the interface the lobby side uses, not through the window's own type.
    LobbyFrameHooks& hooks = *wnd_;
    hooks.ShowUserCard(user);
    EXPECT_TRUE(frame_->PlayerPanels().IsBoardShown());
    EXPECT_EQ(frame_->PlayerPanels().GetShownUserId(), 2002);
    app_->rootFrame = nullptr;
}

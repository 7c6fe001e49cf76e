// The game's main window on the null window backend with the frame's
// doubles: the dialog bar that takes no height, the runtime class, and the
// exit flow's branches as the game words and decides them (the match's
// quit board, the forced-exit request, the game's penalty question, the
// no-escape room, the leave and its refusal, the 30-second rule).
#include "game/ui/TrvkMainFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/RecordingMusicModule.h"
#include "frame/LobbyExchange.h"
#include "frame/ui/SystemInputBox.h"
#include "game/ui/TrvkGameFrame.h"
#include "platform/Clock.h"
#include "platform/LobbyLink.h"
#include "platform/Profile.h"
#include "platform/WindowMessages.h"
#include "tests/fixtures/TempDir.h"
#include "tests/frame/FrameTestDoubles.h"

namespace {

using namespace frame_test;

// The cases compare this text and the next whole with what the box received, so a change of one
// character, or of the line break in the second, fails them.
constexpr const char* kPenalty = "游戏还没有结束，现在退出要扣你分。确定退出吗？";
constexpr const char* kNoEscape =
    "生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)";

// The game's window with the sound module of the tests and the root scene's
// two boards counted, since the frame's doubles have no images to draw them.
class TestMainFrame final : public CMainFrame {
public:
    using CMainFrame::CMainFrame;
    // Counts calls only: the override below does not call the base, so no board opens and the
    // window stays as it was.
    int quitBoards = 0;
    // Counts calls too, but the base still runs afterwards, so TrvkForceQuitTest can see the real
    // reason box over its own root scene.
    int forceQuitBoxes = 0;

protected:
    std::unique_ptr<EngineModule> CreateMusicModule() override { return std::make_unique<RecordingMusicModule>(); }
    void StartNotifyDownload() override {}
    void ShowQuitConfirmBoard() override { ++quitBoards; }
    void RequestForceQuit() override {
        ++forceQuitBoxes;
        CMainFrame::RequestForceQuit();  // no game frame here: opens nothing
    }
};

class TrvkMainFrameTest : public ::testing::Test {
protected:
    // Order matters here: the link directory and the ini must be in place before a frame window is
    // constructed. With no root given, a plain PanelObject becomes the root scene, which leaves
    // the forced-exit request without a game frame to open its box on.
    explicit TrvkMainFrameTest(bool isMatch = false, std::unique_ptr<PanelObject> root = nullptr) {
        platform::SetLobbyLinkDirOverride(home_.Path() + "link/");
        // The frame reads its match mode from the program's ini at construction.
        if (isMatch) {
            EXPECT_TRUE(platform::WritePrivateProfileString("Test", "IsMatch", "1", home_.Path() + "trvk.ini"));
        }
        auto backend = std::make_unique<platform::NullWindowBackend>();
        backend->SetWorkArea({0, 0, 1280, 770});
        loop_ = std::make_unique<platform::EventLoop>(std::move(backend), queue_);
        app_ = std::make_unique<TestApp>();
        EXPECT_TRUE(app_->ParseCommandLine(CommandLine()));
        app_->SetLobbyChannel(&channel_);
        // Made by name only to check the class behind the name. It dies at the end of this
        // constructor; the tests run on the TestMainFrame made next, whose counters the real class
        // lacks.
        std::unique_ptr<CGameFrameWnd> made = CreateFrameWindow(CMainFrame::kRuntimeClass, *loop_);
        EXPECT_NE(dynamic_cast<CMainFrame*>(made.get()), nullptr);
        auto wnd = std::make_unique<TestMainFrame>(*loop_);
        // Kept before the move below hands the window to the app. The app owns it from then on, so
        // this pointer is good only while app_ lives.
        wnd_ = wnd.get();
        EXPECT_TRUE(wnd->Create("测试", 0x23080000, 0, {0, 0, 640, 480}));
        wnd->InitEngine(root != nullptr ? std::move(root) : std::make_unique<PanelObject>());
        app_->SetFrameWnd(std::move(wnd));
        app_->SetGameOptions(0x2);  // no forced-exit requests unless a test allows them
    }
    // The app owns the window, and the window was built on the loop, so the app goes first. Both
    // are gone before the link directory override is cleared.
    ~TrvkMainFrameTest() override {
        app_.reset();
        loop_.reset();
        platform::SetLobbyLinkDirOverride("");
    }
    // The requests sent to the server double, in order. It is a reference so that a test with
    // several cases can clear the log between them.
    std::vector<std::string>& Calls() { return app_->connection.calls; }
    // A closed frame may have no window or a dead one, and both count as closed. The frame object
    // itself must still exist, as it is read through wnd_ after a close.
    bool IsOpen() { return wnd_->GetWindow() != nullptr && wnd_->GetWindow()->IsAlive(); }

    testing_support::ScopedProgramDir home_;
    testing_support::ScopedManualClock clock_;
    platform::MessageQueue queue_;
    std::unique_ptr<platform::EventLoop> loop_;
    RecordingChannel channel_;
    std::unique_ptr<TestApp> app_;
    TestMainFrame* wnd_ = nullptr;
};

TEST_F(TrvkMainFrameTest, TheDialogBarIsTemplate141AndTakesNoHeight) {
    // The cast checks nothing. The comparison that follows ties the pointer to the frame's own bar
    // and stops the test before a wrong object is read.
    const auto* bar = static_cast<const CDialogBar*>(wnd_->GetDialogBar());
    ASSERT_EQ(bar, &wnd_->DialogBar());
    EXPECT_TRUE(bar->IsCreated()) << "made by OnCreate";
    EXPECT_EQ(bar->GetId(), 141);
    EXPECT_EQ(bar->GetStyle(), 0x2830u);
    EXPECT_EQ(bar->GetHeight(), 0);
    EXPECT_EQ(CreateFrameWindow("CGameFrameWnd", *loop_), nullptr) << "only the game's class is made by name";
}

TEST_F(TrvkMainFrameTest, AtAWaitingTableTheCloseButtonLeavesWithOneLobbyNotice) {
    (void)wnd_->GetWindow()->Post(platform::WM_CLOSE, 0, 0);
    // This test posts the message where the others call OnClose directly, so it also covers the
    // way through the loop: a single turn that does not wait handles the close and reports Quit.
    EXPECT_EQ(loop_->RunOnce(platform::EventLoop::Wait::Never), platform::EventLoop::TurnResult::Quit);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"201130", "201125 42 2"}));
    ASSERT_EQ(channel_.sent.size(), 1u);
    EXPECT_EQ(channel_.sent[0].command, LOBBY_CD_GAME_CLOSED);
    EXPECT_FALSE(IsOpen());
    EXPECT_TRUE(app_->frame.boxes.empty());
}

// All cases share one window, which works only because none of them closes it. The first two stop
// after 201130, the question about a running game; the third finds no game, goes on to 201125 and
// is stopped by the refusal text. The lobby notice belongs to a completed leave, so none is sent.
TEST_F(TrvkMainFrameTest, TheFlowStopsAtABoxAndTheWindowStays) {
    struct Case {
        const char* label;
        bool isGameRunning;
        int roomOptions;
        const char* refusal;
        std::vector<std::string> calls;
        const char* text;
        uint32_t okCode;
        int flags;
        const char* face;
    };
    const Case cases[] = {
        {"a game runs: the game's penalty question", true, 0, "", {"201130"}, kPenalty, 80000090, 53, "zxf疑问"},
        {"a room that forbids leaving", true, 0x4000, "", {"201130"}, kNoEscape, 0, 49, "zxf打牌"},
        {"the server refuses the leave", false, 0, "结果还没有提交", {"201130", "201125 42 2"}, "结果还没有提交", 0, 0,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Calls().clear();
        app_->frame.boxes.clear();
        app_->connection.isGameRunning = c.isGameRunning;
        app_->connection.leaveRefusal = c.refusal;
        app_->SetRoomOptions(c.roomOptions);
        wnd_->OnClose();
        EXPECT_EQ(Calls(), c.calls);
        ASSERT_EQ(app_->frame.boxes.size(), 1u);
        EXPECT_EQ(app_->frame.boxes[0].text, c.text);
        EXPECT_EQ(app_->frame.boxes[0].okCode, c.okCode);
        EXPECT_EQ(app_->frame.boxes[0].seconds, 5);
        EXPECT_EQ(app_->frame.boxes[0].flags, c.flags);
        EXPECT_EQ(app_->frame.boxes[0].picture, c.face);
        EXPECT_TRUE(IsOpen());
        EXPECT_TRUE(channel_.sent.empty());
        // The fixture's option 0x2 keeps the forced-exit request out of the flow, so a running
        // game leads to the penalty question instead.
        EXPECT_EQ(wnd_->forceQuitBoxes, 0);
    }
}

TEST_F(TrvkMainFrameTest, AForcedExitRequestAndThe30SecondRule) {
    // Clears the 0x2 set by the fixture, which allows forced-exit requests.
    app_->SetGameOptions(0);
    app_->connection.isGameRunning = true;
    app_->SetGamePlaying();
    wnd_->OnClose();
    EXPECT_EQ(wnd_->forceQuitBoxes, 1) << "the reason box instead of the penalty question";
    EXPECT_TRUE(app_->frame.boxes.empty());
    clock_->AdvanceMs(100000);
    // The box opens nothing under the plain root, so no request is ever entered in it; the test
    // counts one by hand to start the 30 seconds.
    app_->state.CountExitRequest(platform::TickCountMs());
    // 29500 ms after the request 500 ms are left, and the line rounds them up to 1 second. The
    // next 500 ms make exactly 30000, where the wait is already over.
    clock_->AdvanceMs(29500);
    wnd_->OnClose();
    EXPECT_EQ(app_->subSystem.lines,
              std::vector<std::string>{" <c=2906200>已经请求退出，请耐心等候其他玩家回应(1秒)。\r\n"});
    EXPECT_EQ(wnd_->forceQuitBoxes, 1);
    clock_->AdvanceMs(500);
    wnd_->OnClose();
    EXPECT_EQ(app_->subSystem.lines.size(), 1u);
    EXPECT_EQ(wnd_->forceQuitBoxes, 2) << "at 30 s the flow opens again";
    EXPECT_TRUE(IsOpen());
    EXPECT_TRUE(channel_.sent.empty());
}

// The game is marked as running, which would bring up a question for a seated player. Here nothing
// is asked, no box opens, and the lobby still gets its one notice.
TEST_F(TrvkMainFrameTest, ALookOnUserWithoutAServerLeavesAtOnce) {
    app_->SetLookOn(1);
    app_->connection.isGameRunning = true;
    app_->hasConnection = false;  // no server at all: AskLeave cannot be asked
    wnd_->OnClose();
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(app_->frame.boxes.empty());
    EXPECT_EQ(channel_.sent.size(), 1u);
    EXPECT_FALSE(IsOpen());
}

class TrvkMatchFrameTest : public TrvkMainFrameTest {
protected:
    // The flag has to go through the base constructor, because the ini must be written before the
    // frame is made; setting it in a test body would come too late.
    TrvkMatchFrameTest() : TrvkMainFrameTest(true) {}
};

TEST_F(TrvkMatchFrameTest, AMatchUnderWayOpensTheQuitBoardAndAnEndedOneLeavesAtOnce) {
    // Shows that the ini was read. Without match mode the closes below would run through the
    // ordinary flow.
    ASSERT_NE(app_->IsMatch(), 0);
    app_->connection.isGameRunning = true;
    app_->SetMatchState(500);
    wnd_->OnClose();
    EXPECT_EQ(wnd_->quitBoards, 1);
    EXPECT_TRUE(Calls().empty()) << "nothing is sent";
    EXPECT_TRUE(IsOpen());
    // The running flag stays set from the first half, so only the match state differs: at 500 the
    // flow ends at the board, at 600 it skips both the board and 201130 and sends the leave.
    app_->SetMatchState(600);
    wnd_->OnClose();
    EXPECT_EQ(wnd_->quitBoards, 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"201125 42 2"})) << "no question about a running game";
    EXPECT_FALSE(IsOpen());
}

// The window over the game's own root scene, which opens the reason box.
class TrvkForceQuitTest : public TrvkMainFrameTest {
protected:
    TrvkForceQuitTest() : TrvkMainFrameTest(false, std::make_unique<CTrvkGameFrame>()) {
        // The scene was moved into the window, so it is fetched back from there. The result is
        // null if the root is of another type, hence the assertion at the start of the test.
        root_ = dynamic_cast<CTrvkGameFrame*>(wnd_->GetRootScene());
    }
    CTrvkGameFrame* root_ = nullptr;
};

TEST_F(TrvkForceQuitTest, TheReasonBoxOpensOnceOnTheTableAndTheFlowSendsNothing) {
    ASSERT_NE(root_, nullptr);
    app_->SetGameOptions(0);
    app_->connection.isGameRunning = true;
    wnd_->OnClose();
    auto* box = dynamic_cast<CSystemInputBox*>(root_->GetPendingExitBox());
    ASSERT_NE(box, nullptr) << "the reason box is the pending exit box";
    EXPECT_TRUE(box->IsShown());
    EXPECT_EQ(box->GetZ(), 90000);
    EXPECT_NE(box->GetInputBox(), nullptr);
    EXPECT_TRUE(app_->frame.boxes.empty()) << "no penalty question beside it";
    wnd_->OnClose();
    EXPECT_EQ(root_->GetPendingExitBox(), box) << "a second close while it is open makes no second box";
    // Each close asks 201130 afresh, which makes two entries. The missing 201125 shows that the
    // flow ended at the box both times.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"201130", "201130"}));
    EXPECT_TRUE(IsOpen());
}

}  // namespace

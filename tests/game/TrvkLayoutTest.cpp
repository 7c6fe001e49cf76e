// The game view's layout in the lab rig at the sizes that change it: the
// size settings, the large-layout flag, the corner buttons, the info board,
// the status and waiting pictures; and the sorted player view on the boards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/NumberDisplay.h"
#include "engine/controls/ButtonControl.h"
#include "frame/ui/GameFrame.h"
#include "frame/ui/FrameLinks.h"
#include "game/TrvkGameData.h"
#include "game/ui/TrvkGameFrame.h"
#include "game/ui/TrvkLayout.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkTableView.h"
#include "tests/engine/tools/ZentrixLabFixture.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"
#include "tests/game/CardImages.h"
#include "tests/game/GameTestSupport.h"

namespace {

constexpr int kBoard = 36;  // "PlayerBoardSmall" high

class LayoutApp final : public game_test::TestTrvkApp {
public:
    void SetLookOn(int on) { isLookOn_ = on; }
    int GetHaveRemindBtn() override { return remindButton; }
    int remindButton = 1;
    // Without a main-game child the frame's own rectangle is the main game's.
    CGameFrame* GetGameFrame() override { return &frame; }
    CGameFrame frame;
};

class LayoutView final : public CTrvkTableView {
public:
    explicit LayoutView(CGameApp& app) : app_(app) {}

protected:
    CGameApp* App() override { return &app_; }

private:
    CGameApp& app_;
};

class TrvkLayoutTest : public WidgetTest {
protected:
    TrvkLayoutTest() {
        game_test::AddCardImages(rig_);
        for (const char* name : {"btnThrow", "btnRemind", "btn_LastThrow", "btn_KanFen", "btn_AutoPlay",
                                 "btn_StartGame", "btn_CheckResult"})
            rig_.AddImage(name, lab::MakeButtonImage(60, 30));
        rig_.AddImage("btnSetBottom", lab::MakeButtonImage(80, 30));
        rig_.AddImage("bottomLost", display_test::MakeImage(120, 40, 1));
        rig_.AddImage("bottomDbl", display_test::MakeImage(110, 40, 1));
        rig_.AddImage("bottomGain", display_test::MakeImage(100, 40, 1));
        rig_.AddImage("PlayerBoardSmall", display_test::MakeImage(220, kBoard, 3));
        rig_.AddImage("waitsolo", display_test::MakeImage(200, 60, 2));
        rig_.AddImage("等待庄家定主", display_test::MakeImage(240, 44, 2));
        // Each phase's picture by its width.
        rig_.AddImage("等待玩家叫主", display_test::MakeImage(200, 40, 2));
        rig_.AddImage("等待玩家反主", display_test::MakeImage(210, 40, 2));
        rig_.AddImage("等待庄家扣底", display_test::MakeImage(220, 40, 2));
        view_ = rig_.scene->AddObject(std::make_unique<LayoutView>(app_));
        view_->CreateGameInfoBoard();
        view_->CreateTurnClock();
    }
    void Layout(int width, int height) {
        const Rect rect{0, 0, width, height};
        app_.frame.SetRect(&rect);
        view_->SetRect(&rect);
        view_->OnLayout();
        Settle();
    }
    static TrvkPoint At(const SceneObject* object) {
        return {static_cast<int>(object->GetX()), static_cast<int>(object->GetY())};
    }

    testing_support::ScopedGameCardCallbacks callbacks_;
    LayoutApp app_;
    LayoutView* view_ = nullptr;
};

TEST_F(TrvkLayoutTest, EachSizeSetsTheCardSettingsTheLargeFlagAndThePlacesOfTheTable) {
    struct Case {
        int width, height;
        int own[2], other[2];
        int large;
    };
    const Case cases[] = {
        {1000, 700, {71, 96}, {50, 68}, 0},
        {1400, 900, {82, 110}, {50, 68}, 0},
        {1401, 900, {98, 132}, {71, 96}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Layout(c.width, c.height);
        EXPECT_EQ(view_->GetIntSetting(50013), 0x408000);
        EXPECT_EQ(view_->GetIntSetting(50016), kBoard);
        EXPECT_EQ(view_->GetIntSetting(50018), c.own[0]);
        EXPECT_EQ(view_->GetIntSetting(50019), c.own[1]);
        EXPECT_EQ(view_->GetIntSetting(50020), c.other[0]);
        EXPECT_EQ(view_->GetIntSetting(50021), c.other[1]);
        EXPECT_EQ(app_.IsLargeLayout(), c.large);
        const int w = c.width, h = c.height;
        // The review row at the bottom right, one button width plus 1 apart.
        const int x = w - 61 / 2 - 2, y = h - 15 - 5;
        EXPECT_EQ(At(view_->Buttons().autoPlay), (TrvkPoint{x - 122, y}));
        EXPECT_EQ(At(view_->Buttons().viewPoints), (TrvkPoint{x - 61, y}));
        EXPECT_EQ(At(view_->Buttons().lastTrick), (TrvkPoint{x, y}));
        EXPECT_EQ(At(view_->Buttons().checkResult), (TrvkPoint{107, h - 18}));
        const CanvasObject* info = view_->GameInfoBoard();
        EXPECT_EQ(static_cast<int>(info->GetLeft()), 20);
        EXPECT_EQ(static_cast<int>(info->GetTop()), 20);
        EXPECT_EQ(At(view_->StatusPicture()), (TrvkPoint{w / 2, (h / 2 - kBoard - c.own[1] + h) / 2 - 20}));
        EXPECT_FALSE(view_->StatusPicture()->IsShown());
    }
}

TEST_F(TrvkLayoutTest, TheWaitingPictureStandsAtTheMiddleOfATallViewAndAboveTheOwnBoardOfAShortOne) {
    Layout(1000, 700);
    view_->ShowWaitSolo();
    ASSERT_NE(view_->WaitSolo(), nullptr);
    EXPECT_TRUE(view_->WaitSolo()->IsShown());
    view_->Board(0)->Show();
    struct Case {
        int height, y;
    };
    // Tall: 1000 / 2 = 500 < 1000 - 36 - 270 - 30. Short: 600 - 36 - 270 - 30 = 264 < 300.
    for (const Case& c : {Case{1000, 500}, Case{600, 264}}) {
        Layout(1000, c.height);
        EXPECT_EQ(At(view_->WaitSolo()), (TrvkPoint{500, c.y})) << c.height;
    }
    view_->Board(0)->Hide();
    Layout(1000, 600);
    EXPECT_EQ(At(view_->WaitSolo()), (TrvkPoint{500, 450}));
    view_->HideWaitSolo();
    EXPECT_FALSE(view_->WaitSolo()->IsShown());
    app_.SetGamePlaying();
    view_->ShowWaitSolo();
    EXPECT_FALSE(view_->WaitSolo()->IsShown());
}

TEST_F(TrvkLayoutTest, EachPhaseShowsItsStatusPictureAtTheLayoutsPoint) {
    Layout(1000, 700);
    CTrvkGameData& data = app_.GameData();
    SpriteObject* picture = view_->StatusPicture();
    ASSERT_NE(picture, nullptr);
    const TrvkPoint point{500, (350 - kBoard - 96 + 700) / 2 - 20};
    struct Case {
        const char* label;
        uint32_t status;
        int calls, banker, lookOn;
        int width;  // 0: stays hidden
    };
    const Case cases[] = {
        {"calling, no call yet", 0x21, 0, -1, 0, 200},
        {"calling after a call", 0x21, 2, -1, 0, 210},
        {"bottom phase, another banker", 0x41, 2, 1, 0, 220},
        {"bottom phase, own chair the banker", 0x41, 2, game_test::kOwnChair, 0, 0},
        {"bottom phase, looking on at the banker's chair", 0x41, 2, game_test::kOwnChair, 1, 220},
    };
    // One after another, as the phases come: the banker's own phase also
    // takes away the picture the phase before showed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        data.SetStatus(c.status);
        data.SetCallCount(c.calls);
        data.SetBankerChair(c.banker);
        app_.SetLookOn(c.lookOn);
        view_->ShowStatusText();
        if (c.width == 0) {
            rig_.Wait(400);
            EXPECT_FALSE(picture->IsShown());
            continue;
        }
        EXPECT_TRUE(picture->IsShown());
        EXPECT_DOUBLE_EQ(picture->GetWidth(), c.width);
        EXPECT_EQ(At(picture), point);
        EXPECT_DOUBLE_EQ(picture->GetAlpha(), 0);
        // Ten steps of 0.1, one each 30 ms: not there after eight, there after eleven.
        rig_.Wait(240);
        EXPECT_LT(picture->GetAlpha(), 1.0);
        rig_.Wait(90);
        EXPECT_DOUBLE_EQ(picture->GetAlpha(), 1.0);
        // Then its frames loop, each for its own duration.
        std::vector<int> frames;
        for (int i = 0; i < 40; ++i) {
            rig_.Wait(50);
            frames.push_back(picture->GetFrame());
        }
        EXPECT_NE(std::count(frames.begin(), frames.end(), 0), 0);
        EXPECT_NE(std::count(frames.begin(), frames.end(), 1), 0);
        EXPECT_NE(std::find(std::find(frames.begin(), frames.end(), 1), frames.end(), 0), frames.end());
    }
    // Trick play: from full opacity down, then hidden.
    app_.SetLookOn(0);
    data.SetStatus(0x101);
    view_->ShowStatusText();
    EXPECT_DOUBLE_EQ(picture->GetAlpha(), 1.0);
    rig_.Wait(150);
    EXPECT_LT(picture->GetAlpha(), 1.0);
    EXPECT_TRUE(picture->IsShown());
    rig_.Wait(400);
    EXPECT_FALSE(picture->IsShown());
}

// The calls' picture stays up through the auction; the banker's own bury
// turn takes it away, while another chair's banker leaves it to the others.
TEST_F(TrvkLayoutTest, TheBankersOwnBuryTurnTakesAwayThePictureTheCallsLeft) {
    Layout(1000, 700);
    CTrvkGameData& data = app_.GameData();
    SpriteObject* picture = view_->StatusPicture();
    data.SetStatus(0x21);
    view_->ShowStatusText();
    data.SetStatus(0x41);
    for (const int banker : {1, game_test::kOwnChair}) {
        data.SetBankerChair(banker);
        view_->OnBankerPhase();
        EXPECT_EQ(picture->IsShown(), banker != game_test::kOwnChair) << banker;
    }
}

// The bury count as the layout places it: level with btnSetBottom, its left
// edge at the button's right edge (+ 100 / 2 + 80 / 2 from the centre), 60
// further right with the hint button on; a small work area in the banker's
// turn lifts button and count by half an own card. Its text moves with it.
TEST_F(TrvkLayoutTest, TheLayoutPutsTheBuryCountBesideTheButtonAndShiftsItForTheHintButton) {
    app_.GameData().SetStatus(0x41);
    Layout(1000, 700);
    view_->ShowBuryCount();
    const CanvasObject* count = view_->BuryCount();
    ASSERT_NE(count, nullptr);
    struct Case {
        int remind, workArea, width, height, x, y;
    };
    // The button's centre: H - 30 / 2 - 96 - 36 - 38, less 96 / 2 when small.
    const Case cases[] = {
        {1, 1920, 1000, 700, 500 + 50 + 40 + 60, 700 - 15 - 96 - 36 - 38},
        {0, 1920, 1000, 700, 500 + 50 + 40, 700 - 15 - 96 - 36 - 38},
        {1, 1920, 1401, 900, 700 + 50 + 40 + 60, 900 - 15 - 132 - 36 - 38},
        {1, 1024, 1000, 600, 500 + 50 + 40 + 60, 600 - 15 - 96 - 36 - 38 - 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " remind " << c.remind << " work " << c.workArea);
        app_.remindButton = c.remind;
        app_.workAreaWidth = c.workArea;
        Layout(c.width, c.height);
        EXPECT_EQ(At(count), (TrvkPoint{c.x, c.y}));
        EXPECT_EQ(static_cast<int>(count->GetWidth()), 100);
        ASSERT_NE(view_->BuryCountDigits(), nullptr);
        EXPECT_EQ(At(view_->BuryCountDigits()),
                  (TrvkPoint{static_cast<int>(count->GetLeft()) + 50, static_cast<int>(count->GetTop()) + 10}));
    }
}

// "bottomLost", "bottomDbl" and the gain canvas: made with the table's
// images at z 4000, hidden, the gain's points attached to their canvas just
// above it; each layout sets them in one row across the middle, gain at the
// centre, and none is shown by it.
TEST_F(TrvkLayoutTest, TheBottomResultPicturesAreMadeHiddenAndPlacedInTheMiddleRow) {
    SpriteObject* lost = view_->BottomLost();
    SpriteObject* doubled = view_->BottomDouble();
    CanvasObject* gain = view_->BottomGain();
    NumberDisplay* points = view_->BottomGainDigits();
    ASSERT_NE(lost, nullptr);
    ASSERT_NE(doubled, nullptr);
    ASSERT_NE(gain, nullptr);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(view_->FindObjectByName("bottomLost"), lost);
    EXPECT_EQ(view_->FindObjectByName("bottomDbl"), doubled);
    EXPECT_EQ(view_->FindObjectByName("bottomGain"), gain);
    EXPECT_EQ(static_cast<int>(gain->GetWidth()), 100);
    EXPECT_EQ(static_cast<int>(gain->GetHeight()), 40);
    EXPECT_TRUE(gain->HasChild(points->GetId()));
    EXPECT_EQ(gain->GetChildLinkFlags(points->GetId()), LINK_WIDGET_BODY);
    EXPECT_GT(points->GetZ(), gain->GetZ()) << "the points draw over their canvas";
    struct Case {
        int width, height;
    };
    for (const Case& c : {Case{1000, 700}, Case{1401, 900}}) {
        SCOPED_TRACE(c.width);
        Layout(c.width, c.height);
        const int x = c.width / 2, y = c.height / 2;
        EXPECT_EQ(At(gain), (TrvkPoint{x, y}));
        EXPECT_EQ(At(lost), (TrvkPoint{x - 50 - 60, y}));
        EXPECT_EQ(At(doubled), (TrvkPoint{x + 50 + 55, y}));
        EXPECT_EQ(At(points), (TrvkPoint{x - 50 + 65, y + 1}));
        for (const SceneObject* picture : std::initializer_list<const SceneObject*>{lost, doubled, gain}) {
            EXPECT_EQ(picture->GetZ(), 4000.0) << picture->GetName();
            EXPECT_FALSE(picture->IsShown()) << picture->GetName();
        }
        EXPECT_FALSE(points->IsShown());
    }
}

// The game frame's share of the layout: the side panel by the work area and
// the tab height from the skin's tab picture, made even.
class LayoutFrame final : public CTrvkGameFrame {
public:
    using CTrvkGameFrame::InitLayoutProperties;
};

TEST_F(TrvkLayoutTest, TheGameFrameSizesTheSidePanelByTheWorkAreaAndTheTabsByTheirPicture) {
    auto* frame = rig_.scene->AddObject(std::make_unique<LayoutFrame>());
    ASSERT_NE(frame, nullptr);
    int work = 0;
    frame->Links().workArea = [&work] { return platform::IntRect{0, 0, work, 768}; };
    for (const auto& [width, side] : {std::pair{1366, 282}, {1280, 282}, {1152, 256}, {1024, 250}}) {
        work = width;
        EXPECT_EQ(frame->GetMaximizedSidePanelWidth(), side) << width;
    }
    // An odd height goes down to the even one below. Not 29: the frame's own
    // default is 28, so only another height shows the picture was read.
    rig_.AddImage("btnAdvertTab", display_test::MakeImage(70, 31, 4));
    frame->InitLayoutProperties();
    EXPECT_EQ(frame->GetIntSetting(FRAME_PROP_TAB_HEIGHT), 30);
}

TEST_F(TrvkLayoutTest, TheSortedPlayerViewReachesTheBoardsOfItsRowsUntilAStranger) {
    for (int chair = 0; chair < 4; ++chair) {
        app_.ChairUser(chair).userId = 3000 + chair;
        app_.ChairUser(chair).chairNo = chair;
    }
    app_.SetTablePlayerCount(4);
    // Rows: chair 3's user, a user not at the table, chair 0's user.
    const int32_t rows[][2] = {{3003, 70}, {4444, 80}, {3000, 90}};
    std::vector<uint8_t> body(24 + 64 * 3);
    const auto put = [&body](size_t at, int32_t v) { std::memcpy(body.data() + at, &v, 4); };
    put(4, 3);
    put(8, 5);   // the header value
    put(20, 1);  // the mode flag: every row
    for (int i = 0; i < 3; ++i) put(24 + 64 * i, rows[i][0]), put(28 + 64 * i, rows[i][1]);
    app_.SetPlayerView(body.data(), body.size());
    view_->OnRefreshBoards();
    const int seat3 = view_->ChairToSeat(3), seat0 = view_->ChairToSeat(0);
    EXPECT_EQ(view_->BoardScore(seat3).seat, seat3);
    EXPECT_EQ(view_->BoardScore(seat3).value, 70);
    EXPECT_EQ(view_->BoardScore(seat3).header, 5);
    EXPECT_EQ(view_->BoardScore(seat0).seat, -1) << "after the stranger's row";
}

TEST(TrvkBoardScoresTest, TheSortedViewReachesTheBoardsUntilAUserIsNotAtTheTable) {
    const auto seatOf = [](int32_t user) { return user >= 10 && user < 14 ? (user - 10 + 2) % 4 : -1; };
    struct Case {
        const char* label;
        TrvkPlayerViewFacts facts;
        std::vector<int> seats;
    };
    const Case cases[] = {
        {"mode 0: the first row to seat 0", {0, 7, 4, {12, 13}, {50, 60}}, {0}},
        {"every row seated", {1, 7, 4, {10, 11, 12, 13}, {1, 2, 3, 4}}, {2, 3, 0, 1}},
        {"the second row's user is gone", {1, 7, 4, {10, 99, 12}, {1, 2, 3}}, {2}},
        {"no more rows than players", {1, 7, 2, {10, 11, 12}, {1, 2, 3}}, {2, 3}},
        {"no rows", {1, 7, 4, {}, {}}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<TrvkBoardScore> scores = TrvkBoardScores(c.facts, seatOf);
        std::vector<int> seats;
        for (const TrvkBoardScore& s : scores) {
            seats.push_back(s.seat);
            EXPECT_EQ(s.header, 7) << c.label;
        }
        EXPECT_EQ(seats, c.seats) << c.label;
        if (!scores.empty()) {
            EXPECT_EQ(scores[0].value, c.facts.values[0]) << c.label;
        }
    }
}

}  // namespace

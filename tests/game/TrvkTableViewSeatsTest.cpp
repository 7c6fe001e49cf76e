// The game view's seats in the lab rig: the four boards bound by the seat
// mapping, the round reset that keeps the own board whatever the own chair,
// and the start prompt with its two start requests and their refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/NumberDisplay.h"
#include "frame/ui/MainGame.h"
#include "frame/FrameRequestRecords.h"
#include "frame/GameConnection.h"
#include "game/TrvkGameData.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkTableView.h"
#include "platform/MessageBox.h"
#include "tests/engine/tools/ZentrixLabFixture.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"
#include "tests/game/CardImages.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game_test::kOwnChair;

// Answers the start requests as told and records which one went out.
class StartConnection final : public CGameConnection {
public:
    bool StartGame(std::string& text) override { return Answer(REQ_START, text); }
    bool StartGameChecked(std::string& text) override { return Answer(REQ_START_CHECKED, text); }

    std::vector<int32_t> sent;
    std::string refusal;  // empty: accepted

private:
    bool Answer(int32_t id, std::string& text) {
        sent.push_back(id);
        text = refusal;
        return refusal.empty();
    }
};

class SeatsApp final : public game_test::TestTrvkApp {
public:
    CGameConnection* GetConnection() override { return &connection; }
    void SetGameOptions(int options) { roomInfo_.gameOptions = options; }
    void Seat(int chair) {
        UserRecord& user = ChairUser(chair);
        user.userId = 2000 + chair;
        std::snprintf(user.userName, sizeof user.userName, "bot%d", chair);
    }
    StartConnection connection;
};

class SeatsView final : public CTrvkTableView {
public:
    explicit SeatsView(CGameApp& app) : app_(app) {}
    int OnEvent(const EngineMessage& message) override {
        if (message.code == TABLE_EVENT_DEAL_START) ++dealStarts;
        return CTrvkTableView::OnEvent(message);
    }
    void AddChatText(const char* text) override { chat += text; }
    std::string chat;
    int dealStarts = 0;

protected:
    CGameApp* App() override { return &app_; }

private:
    CGameApp& app_;
};

class TrvkTableViewSeatsTest : public WidgetTest {
protected:
    TrvkTableViewSeatsTest() {
        game_test::AddCardImages(rig_);
        for (const char* name : {"btnThrow", "btn_LastThrow", "btn_KanFen", "btn_StartGame"})
            rig_.AddImage(name, lab::MakeButtonImage(96, 36));
        rig_.AddImage("slogan", display_test::MakeImage(240, 26));
        rig_.AddImage("PlayerBoardSmall", display_test::MakeImage(220, 36, 3));
        rig_.AddImage("animation_Ready", display_test::MakeImage(28, 28, 4));
        rig_.AddImage("animation_shuffle", display_test::MakeImage(120, 80, 4));
        view_ = rig_.scene->AddObject(std::make_unique<SeatsView>(app_));
        const Rect rect{0, 0, 1000, 700};
        view_->SetRect(&rect);
        Settle();
    }
    ButtonControl* Start() { return view_->Buttons().start; }

    testing_support::ScopedGameCardCallbacks callbacks_;
    SeatsApp app_;
    SeatsView* view_ = nullptr;
};

TEST_F(TrvkTableViewSeatsTest, BoardsFollowTheSeatMappingAndARoundResetKeepsTheOwnBoard) {
    for (int seat = 0; seat < 4; ++seat) {
        ASSERT_NE(view_->Board(seat), nullptr);
        EXPECT_EQ(view_->Board(seat)->GetSeat(), seat);
    }
    EXPECT_EQ(view_->Board(4), nullptr);
    for (int chair = 0; chair < 4; ++chair) app_.Seat(chair);
    view_->RefreshPlayerBoards();
    // Own chair 2 sits at seat 0; the others follow round the table.
    for (int chair = 0; chair < 4; ++chair)
        EXPECT_EQ(view_->Board(view_->ChairToSeat(chair))->GetChair(), chair) << "chair " << chair;
    EXPECT_EQ(view_->Board(0)->GetChair(), kOwnChair);

    view_->OnRoundReset();
    EXPECT_EQ(view_->Board(0)->GetChair(), kOwnChair);
    for (int seat = 1; seat < 4; ++seat) EXPECT_EQ(view_->Board(seat)->GetChair(), -1) << "seat " << seat;

    // An empty chair clears its board on a refresh.
    view_->RefreshPlayerBoards();
    app_.ChairUser(0).userId = 0;
    view_->RefreshPlayerBoards();
    EXPECT_EQ(view_->Board(view_->ChairToSeat(0))->GetChair(), -1);
    EXPECT_EQ(view_->Board(view_->ChairToSeat(1))->GetChair(), 1);
}

TEST_F(TrvkTableViewSeatsTest, TheStartPromptShowsAtTheLayoutsPlaceAndStaysThereAcrossALayout) {
    ASSERT_NE(Start(), nullptr);
    EXPECT_FALSE(Start()->IsShown());  // hidden until a game may start
    view_->ShowStartButton();
    EXPECT_TRUE(Start()->IsShown());
    EXPECT_TRUE(view_->Slogan()->IsShown());
    // No own character picture: three quarters down the middle, the slogan
    // below by half of (36 + 46).
    EXPECT_EQ(Start()->GetX(), 500);
    EXPECT_EQ(Start()->GetY(), 525);
    EXPECT_EQ(view_->Slogan()->GetY(), 525 + 41);
    const Rect wider{0, 0, 1200, 800};
    view_->SetRect(&wider);
    Settle();
    EXPECT_EQ(Start()->GetX(), 600);
    EXPECT_EQ(Start()->GetY(), 600);
    EXPECT_EQ(view_->Slogan()->GetX(), 600);
}

TEST_F(TrvkTableViewSeatsTest, TheStartButtonSendsTheRoomsRequestAndHandlesItsRefusal) {
    std::vector<platform::MessageBoxRequest> boxes;
    platform::ScopedMessageBoxHandler handler([&](const platform::MessageBoxRequest& box) {
        boxes.push_back(box);
        return platform::IDOK;
    });
    struct Case {
        int options;
        const char* refusal;
        int32_t request;
        bool shownAgain;
        size_t boxes;
    };
    const Case cases[] = {
        {0, "", REQ_START, false, 0},
        {0, "full", REQ_START, false, 1},           // the reason shows in a box
        {0x40 | 0x80, "", REQ_START_CHECKED, false, 0},
        {0x40 | 0x80, "low", REQ_START_CHECKED, true, 0},  // only the button again
        {0x40, "", REQ_START, false, 0},
    };
    for (const Case& c : cases) {
        app_.SetGameOptions(c.options);
        app_.connection.sent.clear();
        app_.connection.refusal = c.refusal;
        boxes.clear();
        view_->ShowStartButton();
        view_->OnStartButton();
        EXPECT_EQ(app_.connection.sent, std::vector<int32_t>{c.request}) << c.options << " " << c.refusal;
        EXPECT_EQ(Start()->IsShown(), c.shownAgain) << c.options << " " << c.refusal;
        EXPECT_EQ(view_->Slogan()->IsShown(), c.shownAgain) << c.options << " " << c.refusal;
        ASSERT_EQ(boxes.size(), c.boxes);
        if (c.boxes != 0) {
            EXPECT_EQ(boxes[0].text, c.refusal);
            EXPECT_NE(boxes[0].flags & platform::MB_ICONINFORMATION, 0u);
        }
    }
    // A player who has left gets no button and sends nothing.
    app_.SetPlayerLeft();
    app_.connection.sent.clear();
    view_->ShowStartButton();
    EXPECT_FALSE(Start()->IsShown());
    view_->OnStartButton();
    EXPECT_TRUE(app_.connection.sent.empty());
}

// A 211040: the chat opens the game with its number and base score, the
// boards rest, the status turns to calling and the shuffle leads to the
// deal's first step 300 ms later.
TEST_F(TrvkTableViewSeatsTest, AGameStartOpensTheChatResetsTheTableAndShufflesIntoTheDeal) {
    for (int chair = 0; chair < 4; ++chair) app_.Seat(chair);
    view_->RefreshPlayerBoards();
    view_->Board(1)->ShowReady();
    view_->ShowStartButton();
    TrvkDealInfo deal{};
    deal.gamesPlayed = 1;
    deal.baseScore = 7;
    app_.GameData().StartNewGame(deal);
    rig_.music->ClearCalls();
    view_->OnGameStart();
    EXPECT_EQ(view_->chat, "\r\n<size=12>【第1局】基础分：<c=255>7<>分\r\n");
    EXPECT_EQ(app_.GameData().GetStatus(), 0x21u);
    EXPECT_FALSE(Start()->IsShown());
    EXPECT_FALSE(view_->Slogan()->IsShown());
    ASSERT_NE(view_->Board(1)->GetReadyMark(), nullptr);
    EXPECT_FALSE(view_->Board(1)->GetReadyMark()->IsShown());
    // The shuffle animation plays, its sound 300 ms in; the deal follows it.
    const auto shuffled = [&] {
        for (const std::string& call : rig_.music->Calls()) {
            if (call.find("Snd_shuffle") != std::string::npos) return true;
        }
        return false;
    };
    rig_.Wait(50);
    EXPECT_FALSE(shuffled());
    EXPECT_EQ(view_->dealStarts, 0);
    rig_.Wait(300);
    EXPECT_TRUE(shuffled());
    rig_.Wait(2000);
    EXPECT_EQ(view_->dealStarts, 1);
    for (int seat = 0; seat < 4; ++seat) EXPECT_EQ(view_->Board(seat)->GetBankerFlag(), 0) << "game 1, seat " << seat;

    // From the second game the last banker is marked at the start and when a chair presses start.
    deal.gamesPlayed = 2;
    deal.banker = 1;
    app_.GameData().StartNewGame(deal);
    app_.GameData().SetBankerChair(1);
    view_->OnGameStart();
    for (int chair = 0; chair < 4; ++chair)
        EXPECT_EQ(view_->Board(view_->ChairToSeat(chair))->GetBankerFlag(), chair == 1 ? 1 : 0) << "chair " << chair;
    view_->ResetTable();
    EXPECT_EQ(view_->Board(view_->ChairToSeat(1))->GetBankerFlag(), 0);
    view_->OnPlayerStarted(3);
    EXPECT_EQ(view_->Board(view_->ChairToSeat(1))->GetBankerFlag(), 1);
}

// Entering a waiting table (80000011): the seated chairs' boards with the
// ready marks of those who pressed start, the start button with the slogan,
// the countdown 90 pixels to its right, and the kick warning with the
// server's kick time; a room that copies its results shows neither warning
// nor countdown.
TEST_F(TrvkTableViewSeatsTest, TheStartPromptSeatsTheTableAndWarnsWithTheServersKickTime) {
    rig_.AddImage("digit_yellow", display_test::MakeImage(16, 22, 10));
    auto* table = static_cast<uint8_t*>(app_.GetTableDataBuffer());
    const int32_t kick = 45;
    std::memcpy(table + CMainGame::kIdleSecondsOffset, &kick, sizeof kick);
    for (int chair : {0, 1, 3}) app_.Seat(chair);
    app_.Seat(kOwnChair);
    const SeatAddress ready{0, 0, 0, 3};
    app_.GameData().SetChairReady(reinterpret_cast<const uint8_t*>(&ready));
    view_->ShowStartPrompt();
    for (int chair = 0; chair < 4; ++chair) {
        CTrvkPlayerBoard* board = view_->Board(view_->ChairToSeat(chair));
        EXPECT_EQ(board->GetChair(), chair);
        const bool marked = board->GetReadyMark() != nullptr && board->GetReadyMark()->IsShown();
        EXPECT_EQ(marked, chair == 3) << "chair " << chair;
    }
    ASSERT_TRUE(Start()->IsShown());
    EXPECT_TRUE(view_->Slogan()->IsShown());
    ASSERT_NE(view_->StartCountdown(), nullptr);
    EXPECT_TRUE(view_->StartCountdown()->IsShown());
    EXPECT_EQ(view_->StartCountdown()->GetValue(), 30);
    EXPECT_EQ(view_->StartCountdown()->GetX(), Start()->GetX() + 90);
    EXPECT_EQ(view_->StartCountdown()->GetY(), Start()->GetY());
    EXPECT_EQ(view_->chat, "\r\n<c=32000,s=200,e=b>注意：如果不在<c=255,s=300,e=b> 45s <c=32000,s=200,e=b>"
                           "内点开始按钮，将会被踢出房间!\r\n\r\n");

    // The own start stops the countdown; a table record between games keeps the marks.
    view_->OnPlayerStarted(kOwnChair);
    EXPECT_FALSE(view_->StartCountdown()->IsShown());
    app_.GameData().SetChairReady(reinterpret_cast<const uint8_t*>(&ready));
    view_->ResetTable();
    view_->RefreshPlayerBoards();
    EXPECT_TRUE(view_->Board(view_->ChairToSeat(3))->GetReadyMark()->IsShown());

    // No kick time known: no warning of a kick in -1 seconds.
    const int32_t unknown = -1;
    std::memcpy(table + CMainGame::kIdleSecondsOffset, &unknown, sizeof unknown);
    view_->chat.clear();
    view_->ShowStartPrompt();
    EXPECT_EQ(view_->chat, "");
    // A room that copies its results: neither warning nor countdown.
    std::memcpy(table + CMainGame::kIdleSecondsOffset, &kick, sizeof kick);
    app_.SetGameOptions(0x2);
    view_->HideStartPrompt();
    view_->ShowStartPrompt();
    EXPECT_EQ(view_->chat, "");
    EXPECT_FALSE(view_->StartCountdown()->IsShown());
}

}  // namespace

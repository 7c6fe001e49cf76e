// The side panel's match list bar and its standings list on the lab's client
// in match mode (null backend, manual clock, the plain look).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/MenuItem.h"
#include "engine/controls/NumberDisplay.h"
#include "frame/GameApp.h"
#include "frame/GameNotifyHandler.h"
#include "frame/MatchRecords.h"
#include "frame/ui/MatchListBar.h"
#include "frame/ui/MatchPlayerList.h"
#include "platform/Clipboard.h"
#include "platform/Gbk.h"
#include "platform/WindowBackend.h"
#include "tests/fixtures/TempDir.h"
#include "tests/frame/tools/FrameSession.h"
#include "tools/tableserver/MatchServerFlow.h"

namespace {

// A standings body as the loopback server builds it.
std::vector<uint8_t> Standings(const std::vector<tableserver::StandingsRow>& rows, int qualifying, int remaining,
                               int marks) {
    const std::string body = tableserver::StandingsBody(rows, qualifying, remaining, marks);
    return std::vector<uint8_t>(body.begin(), body.end());
}

class MatchListBarTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open(0)); }
    // A new client (built before the old one goes) with the room's game options.
    void Open(int gameOptions) {
        framelab::Options options;
        options.programDir = TRVK_PLAIN_SKIN_HOME;
        options.isNullBackend = true;
        options.isMatch = true;
        options.gameOptions = gameOptions;
        auto next = std::make_unique<framelab::Session>(options);
        std::string error;
        ASSERT_TRUE(next->Start(error)) << error;
        s_ = std::move(next);
        bar_ = CreateMatchListBar(*s_->Frame()->GetSubSystem());
        ASSERT_NE(bar_, nullptr);
        ASSERT_NE(bar_->GetList(), nullptr);
        bar_->MoveTo(1100, 400);
        bar_->OnLayout();
        s_->TakeTrace();
    }
    CGameApp& App() { return s_->Application(); }
    // The rows as the own user third, 2 qualifying places marked, 5 rows.
    void FiveRows() {
        const std::vector<uint8_t> body = Standings({{11, 90, 1, 0, 0, "甲"},
                                                     {12, 80, 2, 0, 0, "乙"},
                                                     {framelab::kLabUserId, 70, 3, 0, 0, "自己"},
                                                     {14, 60, 4, 0, 1, "丁"},
                                                     {15, 50, 5, -4, 1, "戊"}},
                                                    2, 30, 1);
        App().GetNotifyHandler()->OnNotify(211170, body.data(), body.size());
        App().SetOwnMatchRank(3);
        App().SortPlayerView();
        bar_->RefreshRankList();
    }
    std::vector<CMatchListBlock*> Rows() {
        std::vector<CMatchListBlock*> rows;
        for (const RichTextRun* run = bar_->GetList()->GetFirstRun(); run != nullptr; run = run->next)
            if (auto* row = dynamic_cast<CMatchListBlock*>(s_->Frame()->FindObjectById(run->GetObjectId())))
                rows.push_back(row);
        return rows;
    }
    std::vector<std::string> Lines(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& line : s_->TakeTrace())
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }

    testing_support::ScopedProgramDir dir_;
    std::unique_ptr<framelab::Session> s_;
    CMatchListBar* bar_ = nullptr;
};

TEST_F(MatchListBarTest, StandingsRowsTakeTheirStylesAndTexts) {
    FiveRows();
    const std::vector<CMatchListBlock*> rows = Rows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0]->GetUserId(), framelab::kLabUserId);
    EXPECT_EQ(rows[0]->GetStyle(), 5);
    EXPECT_EQ(rows[0]->GetDrawnFrame(), 1);
    EXPECT_TRUE(rows[0]->IsDrawnBold());
    EXPECT_EQ(rows[1]->GetStyle(), 2);
    for (size_t i = 2; i < rows.size(); ++i) EXPECT_EQ(rows[i]->GetStyle(), 3 + int(i) % 2) << i;
    EXPECT_FALSE(rows[1]->IsDrawnBold());
    // Out shows "出局" unless the state is -4.
    EXPECT_EQ(rows[3]->GetDrawnRight(), "出局");
    EXPECT_EQ(rows[4]->GetDrawnRight(), "50");
    EXPECT_EQ(rows[2]->GetDrawnRight(), "80");

    // The own rank and the players left count to their values.
    s_->Wait(1000);
    EXPECT_EQ(bar_->GetRankDigits()->GetValue(), 3);
    EXPECT_EQ(bar_->GetRestDigits()->GetValue(), 30);
    // The digits' places are their anchors.
    EXPECT_EQ(bar_->GetRankDigits()->SceneObject::GetX(), bar_->GetLeft() + 170);
    EXPECT_EQ(bar_->GetRankDigits()->SceneObject::GetY(), bar_->GetTop() + 115);
    EXPECT_EQ(bar_->GetDivision()->GetX(), bar_->GetLeft() + 178);
    EXPECT_EQ(bar_->GetRestDigits()->SceneObject::GetX(), bar_->GetLeft() + 185);
    EXPECT_EQ(bar_->GetRestDigits()->SceneObject::GetY(), bar_->GetTop() + 127);

    // No place of his own: the rank alone, further right.
    App().SetOwnMatchState(-2);
    bar_->PlaceRankDigits();
    EXPECT_EQ(bar_->GetRankDigits()->SceneObject::GetX(), bar_->GetLeft() + 180);
    EXPECT_EQ(bar_->GetRankDigits()->SceneObject::GetY(), bar_->GetTop() + 125);
    EXPECT_FALSE(bar_->GetDivision()->IsShown());
    EXPECT_FALSE(bar_->GetRestDigits()->IsShown());
}

TEST_F(MatchListBarTest, RowClicksAskForDetailsCallAndCopy) {
    FiveRows();
    CMatchPlayerList& list = *bar_->GetList();
    std::vector<CMatchListBlock*> rows = Rows();
    list.OnEvent(EngineMessage(list.GetId(), MATCH_LIST_ROW_LEFT, reinterpret_cast<uintptr_t>(rows[1])));
    EXPECT_EQ(list.GetSelected(), rows[1]);
    EXPECT_EQ(Lines("request "), std::vector<std::string>{"request SendUserAction " + std::to_string(rows[1]->GetUserId())});
    EXPECT_TRUE(rows[1]->IsHighlighted());
    // Moving off the selected row takes its highlight; it stays selected.
    list.OnEvent(EngineMessage(list.GetId(), MATCH_LIST_ROW_LEAVE, reinterpret_cast<uintptr_t>(rows[1])));
    EXPECT_FALSE(rows[1]->IsHighlighted());
    EXPECT_EQ(list.GetSelected(), rows[1]);

    // A right click: the menu beside the row; the call item off for a user without a chair.
    list.OnEvent(EngineMessage(list.GetId(), MATCH_LIST_ROW_RIGHT, reinterpret_cast<uintptr_t>(rows[2])));
    CanvasObject* menu = list.GetMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->IsShown());
    EXPECT_EQ(menu->GetX(), list.GetRight() - 51 - 20);
    EXPECT_EQ(menu->GetY(), rows[2]->GetY());
    ASSERT_NE(list.GetCallItem(), nullptr);
    EXPECT_FALSE(list.GetCallItem()->IsInputEnabled());
    // SDL's dummy video keeps the clipboard inside the process.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const std::unique_ptr<platform::WindowBackend> video = platform::CreateSdlWindowBackend();
    ASSERT_NE(video, nullptr);
    list.OnEvent(EngineMessage(list.GetId(), MATCH_LIST_COPY_NAME));
    const std::optional<std::string> copied = platform::GetClipboardText();
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(*copied, "乙");
    EXPECT_FALSE(menu->IsShown());

    // A user with a chair can be called, but not in a random-seat room.
    UserRecord& seated = App().ChairUser(1);
    seated.userId = rows[2]->GetUserId();
    list.OnEvent(EngineMessage(list.GetId(), MATCH_LIST_ROW_RIGHT, reinterpret_cast<uintptr_t>(rows[2])));
    EXPECT_TRUE(list.GetCallItem()->IsInputEnabled());
    s_->TakeTrace();
    list.OnEvent(EngineMessage(list.GetId(), MATCH_LIST_CALL));
    EXPECT_EQ(Lines("request "), std::vector<std::string>{"request CallPlayer " + std::to_string(seated.userId)});

    // After a refill nothing is selected: the details item sends nothing.
    bar_->RefreshRankList();
    EXPECT_EQ(list.GetSelected(), nullptr);
    s_->TakeTrace();
    list.OnEvent(EngineMessage(list.GetId(), MATCH_LIST_DETAILS));
    list.OnEvent(EngineMessage(list.GetId(), MATCH_LIST_CALL));
    EXPECT_TRUE(Lines("request ").empty());
}

TEST_F(MatchListBarTest, NobodyIsCalledInARandomSeatRoom) {
    ASSERT_NO_FATAL_FAILURE(Open(0x8));
    FiveRows();
    CMatchPlayerList& list = *bar_->GetList();
    CMatchListBlock* row = Rows()[2];
    App().ChairUser(1).userId = row->GetUserId();
    list.OnEvent(EngineMessage(list.GetId(), MATCH_LIST_ROW_RIGHT, reinterpret_cast<uintptr_t>(row)));
    EXPECT_TRUE(list.GetCallItem()->IsInputEnabled());
    s_->TakeTrace();
    list.OnEvent(EngineMessage(list.GetId(), MATCH_LIST_CALL));
    EXPECT_TRUE(Lines("request ").empty());
    EXPECT_FALSE(list.GetMenu()->IsShown());
}

TEST_F(MatchListBarTest, ClockAndSignUpCount) {
    bar_->ShowSignUpCount(17);
    EXPECT_EQ(bar_->GetClockLine(), "    <rgb=115,226,149>本场比赛当前<rgb=255,255,255> 17 <rgb=115,226,149>人报名。");
    App().SetMatchState(500);
    bar_->ShowSignUpCount(18);
    EXPECT_NE(bar_->GetClockLine().find(" 17 "), std::string::npos);
    bar_->StartClock();
    const uint64_t first = bar_->GetClockAction();
    bar_->StartClock();
    EXPECT_NE(bar_->GetClockAction(), first);
    s_->Wait(3661 * 1000 + 600);
    // One clock runs: a second start left one second a second.
    EXPECT_EQ(bar_->GetElapsed(), 3661);
    EXPECT_EQ(bar_->GetClockLine(), "           <rgb=115,226,149>比赛进行:<rgb=198,255,10>01小时01分01秒");
    bar_->StopClock();
    s_->Wait(2000);
    EXPECT_EQ(bar_->GetElapsed(), 3661);
}

}  // namespace

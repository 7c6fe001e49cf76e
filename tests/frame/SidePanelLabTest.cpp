// The lab's real side panel (the bars scene) on the null backend: the match
// list bar in match mode, the match events it answers, the portrait's user
// action.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "frame/GameApp.h"
#include "frame/ui/ChatBox.h"
#include "frame/ui/GameFrame.h"
#include "frame/ui/MatchListBar.h"
#include "frame/ui/MatchPlayerList.h"
#include "frame/ui/UserListBarSlots.h"
#include "tests/fixtures/TempDir.h"
#include "tests/frame/tools/FrameSession.h"

namespace {

class SidePanelLabTest : public ::testing::Test {
protected:
    void Open(bool isMatch) {
        framelab::Options options;
        options.programDir = TRVK_PLAIN_SKIN_HOME;
        options.isNullBackend = true;
        options.isBarsPanel = true;
        options.isMatch = isMatch;
        s_ = std::make_unique<framelab::Session>(options);
        std::string error;
        ASSERT_TRUE(s_->Start(error)) << error;
        side_ = dynamic_cast<CBarsSubSystem*>(s_->Frame()->GetSubSystem());
        ASSERT_NE(side_, nullptr);
        s_->TakeTrace();
    }
    void Send(uint32_t code, uintptr_t param1 = 0) { side_->OnEvent(EngineMessage(side_->GetId(), code, param1)); }

    testing_support::ScopedProgramDir dir_;
    std::unique_ptr<framelab::Session> s_;
    CBarsSubSystem* side_ = nullptr;
};

TEST_F(SidePanelLabTest, OutsideAMatchTheAdvertAndUserListBarsStandOverTheChat) {
    ASSERT_NO_FATAL_FAILURE(Open(false));
    Rect scene;
    side_->GetRect(&scene);
    SceneObject* advert = side_->FindBar(kAdvertBarName);
    SceneObject* users = side_->FindBar(kUserListBarName);
    ASSERT_NE(advert, nullptr);
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(side_->FindBar(kMatchListBarName), nullptr);
    EXPECT_EQ(side_->GetMatchListBar(), nullptr);
    Rect advertRect, usersRect, chat;
    static_cast<PanelObject*>(advert)->GetRect(&advertRect);
    static_cast<PanelObject*>(users)->GetRect(&usersRect);
    side_->GetChatBox()->GetRect(&chat);
    EXPECT_EQ(advertRect.top, scene.top);
    EXPECT_EQ(usersRect.top, advertRect.bottom);
    EXPECT_EQ(chat.top, usersRect.bottom);
    // Without the bar the match events change nothing and are swallowed.
    for (uint32_t code : {FRAME_EVENT_PLAYER_VIEW_SORTED, FRAME_EVENT_MATCH_BEGIN, FRAME_EVENT_MATCH_OVER})
        EXPECT_EQ(side_->OnEvent(EngineMessage(side_->GetId(), code)), 1) << code;
}

TEST_F(SidePanelLabTest, InAMatchTheMatchListBarTakesTheBarsPlaceAndAnswersTheMatchEvents) {
    ASSERT_NO_FATAL_FAILURE(Open(true));
    Rect scene;
    side_->GetRect(&scene);
    CMatchListBar* bar = side_->GetMatchListBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(side_->FindBar(kUserListBarName), nullptr);
    EXPECT_EQ(side_->FindBar(kAdvertBarName), nullptr);
    // Placed on the panel's top, centred on its width, its parts laid out
    // where it stands (not where it was made).
    EXPECT_EQ(bar->GetTop(), scene.top);
    EXPECT_EQ(bar->GetX(), (scene.left + scene.right) / 2.0);
    ASSERT_NE(bar->GetPortrait(), nullptr);
    EXPECT_EQ(bar->GetPortrait()->GetX(), bar->GetLeft() + 36);
    EXPECT_EQ(bar->GetPortrait()->GetY(), bar->GetTop() + 120);
    EXPECT_EQ(bar->GetList()->GetBottom(), bar->GetBottom() - 6);
    Rect chat;
    side_->GetChatBox()->GetRect(&chat);
    EXPECT_EQ(chat.top, bar->GetBottom());

    Send(FRAME_EVENT_SIGNUP_COUNT, 17);
    EXPECT_NE(bar->GetClockLine().find(" 17 "), std::string::npos) << bar->GetClockLine();
    Send(FRAME_EVENT_MATCH_BEGIN);
    EXPECT_NE(bar->GetClockAction(), 0u);
    s_->Wait(2500);
    const int elapsed = bar->GetElapsed();
    EXPECT_GE(elapsed, 2);
    Send(FRAME_EVENT_MATCH_OVER);
    EXPECT_EQ(bar->GetClockAction(), 0u);
    s_->Wait(2000);
    EXPECT_EQ(bar->GetElapsed(), elapsed) << "the clock stopped";
}

TEST_F(SidePanelLabTest, TheUserActionEventGoesToTheServerWithItsUserId) {
    ASSERT_NO_FATAL_FAILURE(Open(true));
    // The portrait binds its presses to this event with the own user id.
    for (int userId : {framelab::kLabUserId, 2002}) {
        Send(BAR_EVENT_USER_ACTION, static_cast<uintptr_t>(userId));
        EXPECT_EQ(s_->TakeTraceLines("request "), std::vector<std::string>{"request SendUserAction " + std::to_string(userId)});
    }
}

// Through the pointer, as the player uses it: the portrait takes the presses
// of both buttons and the pointer's rest over it, each one request for the
// own user; moves across it and presses beside it send nothing.
TEST_F(SidePanelLabTest, ThePortraitSendsTheOwnUserActionOnPressAndRest) {
    ASSERT_NO_FATAL_FAILURE(Open(true));
    CMatchListBar* bar = side_->GetMatchListBar();
    ASSERT_NE(bar, nullptr);
    CanvasObject* portrait = bar->GetPortrait();
    ASSERT_NE(portrait, nullptr);
    ASSERT_TRUE(portrait->IsShown());
    const int x = static_cast<int>(portrait->GetX()), y = static_cast<int>(portrait->GetY());
    const std::vector<std::string> own{"request SendUserAction " + std::to_string(framelab::kLabUserId)};
    // Moves across it, each under the rest time.
    s_->Move(x - 40, y);
    s_->TakeTrace();
    for (int dx = -20; dx <= 20; dx += 4) s_->Move(x + dx, y);
    EXPECT_TRUE(s_->TakeTraceLines("request ").empty()) << "moves";
    s_->Move(x, y);
    s_->Wait(600);
    EXPECT_EQ(s_->TakeTraceLines("request "), own) << "the rest";
    s_->Down();
    s_->Up();
    EXPECT_EQ(s_->TakeTraceLines("request "), own) << "the left button";
    s_->RightDown();
    s_->RightUp();
    EXPECT_EQ(s_->TakeTraceLines("request "), own) << "the right button";
    // Beside the portrait, on the bar: nothing.
    s_->Move(x + 40, y);
    s_->TakeTrace();
    s_->Down();
    s_->Up();
    EXPECT_TRUE(s_->TakeTraceLines("request ").empty()) << "beside";
}

}  // namespace

// The card counter on the lab rig: its button only where the room allows
// it, the count after the deal and after each play shown, the player panels
// over the boards, the menu kept on screen, and the lists' own rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/CanvasObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/MenuItem.h"
#include "engine/controls/PopupMenu.h"
#include "game/ui/TrvkCardCounter.h"
#include "tests/game/ExtrasRig.h"

namespace {

using game_test::ExtrasTest;
using game_test::kOwnChair;

constexpr int kCounterAllowed = 0x40000;

class TrvkCardCounterTest : public ExtrasTest {
protected:
    // A dealt table whose own hand is the codes 0 to 53.
    void Deal() {
        for (int i = 0; i < kHandCards; ++i) app_.GameData().GetTableRecord().header.cards[i] = i;
        View().OnDealEnd();
        Settle();
    }
    CCardCounterPanel& Counter() { return *View().CardCounter(); }
    bool Remains(int card) {
        const auto& list = Counter().Remaining();
        return std::find(list.begin(), list.end(), card) != list.end();
    }
    void ToCounter(uint32_t code, uintptr_t param1 = 0) {
        Counter().SendEvent(EngineMessage(Counter().GetId(), code, param1));
    }
};

TEST_F(TrvkCardCounterTest, TheDealLeavesAllButTheOwnHandAndEachPlayShownTakesItsCards) {
    app_.SetGameOptions3(kCounterAllowed);
    Deal();
    EXPECT_TRUE(View().CardCounterButton()->IsShown());
    EXPECT_EQ(Counter().RemainingCount(), 162);
    EXPECT_EQ(CardCounterTitle(Counter().RemainingCount()), "剩余162张");
    EXPECT_FALSE(Remains(0));
    EXPECT_FALSE(Remains(53));
    EXPECT_TRUE(Remains(54));

    const int play[] = {100, -1, 215};
    View().FeedCardCounterPlay(1, play, 3);
    EXPECT_EQ(Counter().RemainingCount(), 160);
    EXPECT_FALSE(Remains(100));
    EXPECT_FALSE(Remains(215));
    EXPECT_EQ(Counter().Played(1)[0], 100);
    EXPECT_EQ(Counter().Played(1)[1], 215);
    EXPECT_EQ(Counter().Played(1)[2], -1);
    // The list closes its gaps: 160 cards, then only empty entries.
    const auto& list = Counter().Remaining();
    EXPECT_EQ(std::count(list.begin(), list.begin() + 160, -1), 0);
    EXPECT_EQ(std::count(list.begin() + 160, list.end(), -1), 56);

    // A new game's table reset empties the counter; a rebuild starts the
    // list again from the hand.
    View().ResetTable();
    EXPECT_EQ(Counter().RemainingCount(), 0);
    EXPECT_EQ(Counter().Played(1)[0], -1);
    View().FeedCardCounterDeal();
    EXPECT_EQ(Counter().RemainingCount(), 162);

    // The button toggles the panel above itself at the view's right edge.
    EXPECT_FALSE(Counter().IsShown());
    Send(80000189);
    EXPECT_TRUE(Counter().IsShown());
    EXPECT_DOUBLE_EQ(Counter().GetRight(), 800);
    EXPECT_DOUBLE_EQ(Counter().GetBottom(), 600 - View().CardCounterButton()->GetHeight());
    Send(80000189);
    EXPECT_FALSE(Counter().IsShown());
}

// The running client builds its view before the lobby names the room: the
// counter's panel is built once the deal's end finds the room's bit.
TEST_F(TrvkCardCounterTest, ARoomNamedAfterTheViewWasBuiltGetsItsPanelAtTheDealsEnd) {
    ASSERT_EQ(Counter().Body(), nullptr);
    Send(80000189);
    EXPECT_FALSE(Counter().IsShown()) << "no panel to open";
    app_.SetGameOptions3(kCounterAllowed);
    Deal();
    ASSERT_NE(Counter().Body(), nullptr);
    EXPECT_TRUE(View().CardCounterButton()->IsShown());
    EXPECT_EQ(Counter().RemainingCount(), 162);
    Send(80000189);
    EXPECT_TRUE(Counter().IsShown());
}

TEST_F(TrvkCardCounterTest, WithoutTheRoomsOptionThereIsNoButton) {
    Deal();
    EXPECT_FALSE(View().CardCounterButton()->IsShown());
    View().ShowCardCounterButton(1);
    EXPECT_FALSE(View().CardCounterButton()->IsShown());
}

TEST_F(TrvkCardCounterTest, OpenAllShowsTheOtherPlayersOverTheirBoardsAndCloseAllKeepsTheOwn) {
    app_.SetGameOptions3(kCounterAllowed);
    Deal();
    const int play[] = {60, 61};
    View().FeedCardCounterPlay(3, play, 2);
    ToCounter(COUNTER_EVENT_PLAYER, kOwnChair);
    ToCounter(COUNTER_EVENT_OPEN_ALL);
    for (int chair = 0; chair < 4; ++chair) {
        SCOPED_TRACE(chair);
        CanvasObject* panel = Counter().PlayerPanel(chair);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->IsShown());
        const int seat = View().ChairToSeat(chair);
        const SceneObject* board = View().FindObjectByName(("玩家姓名板" + std::to_string(seat)).c_str());
        ASSERT_NE(board, nullptr);
        // Over the board, moved inside the table where it would stick out.
        const double w = panel->GetWidth(), h = panel->GetHeight();
        EXPECT_DOUBLE_EQ(panel->GetX(), std::clamp(board->GetX(), w / 2, 800 - w / 2));
        EXPECT_DOUBLE_EQ(panel->GetY(), std::clamp(board->GetY(), h / 2, 600 - h / 2));
        EXPECT_GE(panel->GetLeft(), 0);
        EXPECT_LE(panel->GetBottom(), 600);
    }
    ToCounter(COUNTER_EVENT_CLOSE_ALL);
    for (int chair = 0; chair < 4; ++chair) {
        SCOPED_TRACE(chair);
        EXPECT_EQ(Counter().PlayerPanel(chair)->IsShown(), chair == kOwnChair);
    }
}

TEST_F(TrvkCardCounterTest, TheMenuStaysOnScreenAndNamesTheOtherChairs) {
    app_.SetGameOptions3(kCounterAllowed);
    Deal();
    const struct {
        int x, y;
    } points[] = {{790, 300}, {799, 5}, {100, 300}};
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        Counter().ShowPopupMenu(p.x, p.y);
        PopupMenu* menu = Counter().Menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->IsShown());
        EXPECT_LE(menu->GetRight(), 800);
        EXPECT_GE(menu->GetLeft(), 0);
        EXPECT_GE(menu->GetTop(), 0);
    }
    EXPECT_DOUBLE_EQ(Counter().Menu()->GetLeft(), 100);  // room on the right: it opens there
    const char* names[] = {"bot0", "bot1", "bot3", "全部展开", "全部关闭", "取消"};
    for (size_t i = 0; i < std::size(names); ++i) {
        ASSERT_NE(Counter().Menu()->GetItemAt(i), nullptr);
        EXPECT_EQ(Counter().Menu()->GetItemAt(i)->GetText(), names[i]);
    }
    // A chair's new user is named the next time the menu opens.
    app_.Seat(3, "newcomer");
    Counter().ShowPopupMenu(100, 300);
    EXPECT_EQ(Counter().Menu()->GetItemAt(2)->GetText(), "newcomer");
    ToCounter(COUNTER_EVENT_MENU_BUTTON);  // shown: the menu button hides it
    EXPECT_FALSE(Counter().Menu()->IsShown());
}

TEST_F(TrvkCardCounterTest, PlayedListsFillFaceDownEntriesAndResetEmptiesEverything) {
    CCardCounterPanel& counter = Counter();
    counter.AddPlayedCard(0, kCounterFaceDown);
    counter.AddPlayedCard(0, kCounterFaceDown);  // a face-down card keeps its place from another
    counter.AddPlayedCard(0, 7);                 // a shown card takes the first face-down entry
    counter.AddPlayedCard(4, 7);                 // no such chair
    counter.AddPlayedCard(-1, 7);
    EXPECT_EQ(counter.Played(0)[0], 7);
    EXPECT_EQ(counter.Played(0)[1], kCounterFaceDown);
    EXPECT_EQ(counter.Played(0)[2], -1);
    for (int i = 0; i < kCounterSeatCards + 3; ++i) counter.AddPlayedCard(1, i);  // a full list takes no more
    EXPECT_EQ(counter.Played(1)[kCounterSeatCards - 1], kCounterSeatCards - 1);

    counter.AddRemainingCard(9);
    counter.AddRemainingCard(9);
    counter.RemoveCard(9);  // every entry of the card goes
    EXPECT_EQ(counter.RemainingCount(), 0);
    counter.AddRemainingCard(3);
    counter.Reset();
    EXPECT_EQ(counter.RemainingCount(), 0);
    EXPECT_EQ(counter.Remaining()[0], -1);
    EXPECT_EQ(counter.Played(0)[0], -1);
}

TEST(TrvkCardCounterKindTest, RanksGroupTheGridAndTheJokersFollowTheAce) {
    testing_support::ScopedGameCardCallbacks callbacks;
    EXPECT_EQ(CounterRankKind(0), 1);     // the two of diamonds
    EXPECT_EQ(CounterRankKind(12), 13);   // its ace
    EXPECT_EQ(CounterRankKind(52 + 12), 13);
    EXPECT_EQ(CounterRankKind(208), 14);  // the small joker
    EXPECT_EQ(CounterRankKind(209), 15);  // the big one
    EXPECT_EQ(CounterRankKind(-1), 0);
}

}  // namespace

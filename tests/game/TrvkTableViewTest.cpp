// The game's table view in the lab rig on the manual clock: its cards by
// size class, the card input through the input module, the review buttons'
// timed ends, the trick points, the flying score digits, the trump turn-up,
// the hand check and the event and button tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/NumberDisplay.h"
#include "game/TrvkGameData.h"
#include "game/TrvkRules.h"
#include "game/ui/TrvkCardSprite.h"
#include "game/ui/TrvkTableView.h"
#include "platform/MessageBox.h"
#include "tests/engine/tools/ZentrixLabFixture.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"
#include "tests/game/CardImages.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game_test::kOwnChair;

// Opens the look-on flag and the chairs' user records to the tests. The id is set with the name
// because a chair whose user id is 0 counts as empty; snprintf cuts a name that is too long for
// the record.
class ViewApp final : public game_test::TestTrvkApp {
public:
    void SetLookOn(int on) { isLookOn_ = on; }
    void SetChairUserName(int chair, const char* name) {
        UserRecord& user = ChairUser(chair);
        user.userId = 500 + chair;
        std::snprintf(user.userName, sizeof user.userName, "%s", name);
    }
};

// Records what the view does towards the outside. OnEvent notes the code and then runs the real
// handler, so the view's own dispatch is under test. The slot overrides only note their name and
// do not call the base, so an event that reaches one has no further effect on the table.
class TestView final : public CTrvkTableView {
public:
    explicit TestView(CGameApp& app) : app_(app) {}
    int OnEvent(const EngineMessage& message) override {
        // Noted before the base handles it, so an event raised while handling this one comes later
        // in the list.
        events.push_back(message.code);
        return CTrvkTableView::OnEvent(message);
    }
    void AddChatText(const char* text) override { chat += text; }
    // Copies the cards, so the record does not depend on the caller's array after the return. The
    // view gets back whatever the test has put into answer, 0 unless changed.
    int SendThrow(const int* cards, int count) override {
        sent.assign(cards, cards + count);
        return answer;
    }
    // The slots the event and button tables reach, by name.
    void ArrangeTable() override { slots.push_back("ArrangeTable"); }
    void OnStartButton() override { slots.push_back("OnStartButton"); }
    void AnswerCardViewRequest(int user, int allow) override {
        slots.push_back("AnswerCardViewRequest " + std::to_string(user) + " " + std::to_string(allow));
    }
    void OnClockTick() override { slots.push_back("OnClockTick"); }
    void OnPlayTurn() override { slots.push_back("OnPlayTurn"); }
    void OnRoundReset() override { slots.push_back("OnRoundReset"); }
    void LowerBid() override { slots.push_back("LowerBid"); }
    void SelectTrumpSuit(int suit) override { slots.push_back("SelectTrumpSuit " + std::to_string(suit)); }
    void OnRemindButton() override { slots.push_back("OnRemindButton"); }
    void OnAskCardViewButton() override { slots.push_back("OnAskCardViewButton"); }
    void OnViewBottomButton() override { slots.push_back("OnViewBottomButton"); }
    int SendBidValue(int pass, int value) override {
        slots.push_back("SendBidValue " + std::to_string(pass) + " " + std::to_string(value));
        return 0;
    }
    // A frame scene's handler: the events the view leaves to the frame reach it.
    void OnPlayerMessage(const uint8_t*) override { slots.push_back("CMainGame::OnPlayerMessage"); }
    // One fixed place for each chair, so the score digits test can expect exact coordinates that
    // do not depend on the layout.
    void GetEffectPosition(int, int& x, int& y) override {
        x = 300;
        y = 400;
    }

    std::vector<uint32_t> events;
    std::vector<std::string> slots;
    std::vector<int> sent;
    std::string chat;
    int answer = 0;

protected:
    CGameApp* App() override { return &app_; }

private:
    CGameApp& app_;
};

// A view of 800 by 600 in the rig's scene with card, button and digit images. The images are
// registered before the view is added, and the view has its rectangle before the first Settle, so
// each test starts from a laid-out table.
class TrvkTableViewTest : public WidgetTest {
protected:
    TrvkTableViewTest() {
        game_test::AddCardImages(rig_);
        for (const char* name : {"btnThrow", "btn_LastThrow", "btn_KanFen"}) {
            rig_.AddImage(name, lab::MakeButtonImage(40, 20));
        }
        rig_.AddImage("digit_turnScore", display_test::MakeImage(8, 12, 10));
        // The scene takes ownership; view_ is only a plain pointer to the object that the scene
        // keeps.
        view_ = rig_.scene->AddObject(std::make_unique<TestView>(app_));
        Layout(800, 600);
        Settle();
    }
    // Only sets the rectangle and does not settle: the size test reads the new card sizes straight
    // after it.
    void Layout(int width, int height) {
        const Rect rect{0, 0, width, height};
        view_->SetRect(&rect);
    }
    CTrvkGameData& Data() { return app_.GameData(); }
    // A reference into the card itself, so writing through it changes the live card, and reading
    // it after an input shows the current state.
    TrvkCardState& F(int i) { return view_->Card(i)->TrvkFields(); }
    // The own hand of n cards, indexes 0 to n - 1, codes 10 + i.
    void DealOwn(int n) {
        // Every card gets the full count n in rowCount, and the redraw comes once, after all are
        // written. The codes differ from the indexes on purpose of telling them apart: card 1 has
        // code 11.
        for (int i = 0; i < n; ++i) {
            TrvkCardState& f = F(i);
            f.state = SPRITE_IN_HAND;
            f.ownerChair = kOwnChair;
            f.seat = 0;
            f.faceUp = 1;
            f.code = 10 + i;
            f.index = i;
            f.rowCount = n;
        }
        view_->RedrawCards();
    }
    // Returns the events with this code and empties the whole record, so events with other codes
    // are dropped as well. Each call therefore covers only the time since the call before it.
    std::vector<uint32_t> TakeEvents(uint32_t code) {
        std::vector<uint32_t> got;
        for (uint32_t e : view_->events) {
            if (e == code) got.push_back(e);
        }
        view_->events.clear();
        return got;
    }

    // Declared before app_, so it is constructed first and destroyed after the app.
    testing_support::ScopedGameCardCallbacks callbacks_;
    ViewApp app_;
    TestView* view_ = nullptr;
};

TEST_F(TrvkTableViewTest, CreatesTheGameCardsAndSizesThemByTheWidth) {
    // 215 and 47 are the last valid indexes of the 216 table cards and the 48 pool cards.
    ASSERT_NE(view_->Card(215), nullptr);
    ASSERT_NE(view_->Pool(47), nullptr);
    EXPECT_EQ(view_->Cards().size(), 216u);
    EXPECT_EQ(view_->PoolCards().size(), 48u);
    EXPECT_EQ(view_->Card(0)->Fields().selected, 0);
    EXPECT_FALSE(view_->Card(0)->IsShown());  // no state given yet
    EXPECT_EQ(view_->GetName(), std::string("MainGame"));
    struct Case {
        int width;
        int own[2];
        int other[2];
        int large;
    };
    // The limits are exclusive. The own cards grow at 1001 and again at 1401; the other players'
    // cards grow only at 1401, together with the switch to the large layout.
    const Case cases[] = {
        {1000, {71, 96}, {50, 68}, 0},
        {1001, {82, 110}, {50, 68}, 0},
        {1400, {82, 110}, {50, 68}, 0},
        {1401, {98, 132}, {71, 96}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Layout(c.width, 700);
        const CardSizes& s = view_->Geometry().sizes;
        EXPECT_EQ(s.ownWidth, c.own[0]);
        EXPECT_EQ(s.ownHeight, c.own[1]);
        EXPECT_EQ(s.otherWidth, c.other[0]);
        EXPECT_EQ(s.otherHeight, c.other[1]);
        EXPECT_EQ(app_.IsLargeLayout(), c.large);
        // The card objects must follow the resize too, not just the view's geometry; card 100 is a
        // sample.
        EXPECT_EQ(view_->Card(100)->Sizes().ownWidth, c.own[0]);
    }
}

TEST_F(TrvkTableViewTest, ClickAndDragThroughTheInputModuleMarkAndRaiseCards) {
    DealOwn(10);
    const auto at = [&](int i) {
        return std::pair{static_cast<int>(view_->Card(i)->GetX()), static_cast<int>(view_->Card(i)->GetY())};
    };
    // The visible strip of a card is its 13 px step; aim at its left part.
    const auto [x3, y] = at(3);
    // At this width an own card is 71 pixels wide and placed by its centre, so x - 35 is its left
    // edge and + 4 lands inside the strip that the next card leaves open.
    const int left3 = x3 - 35 + 4;
    rig_.Move(left3, y);
    rig_.Down(left3, y);
    // The pointer jumps from card 3 to card 7 without touching 4 to 6, yet they are marked: the
    // marks cover the range from the pressed card to the one under the pointer.
    rig_.Move(at(7).first - 35 + 4, y);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(F(i).dragMarked, i >= 3 && i <= 7 ? 1 : 0) << i;
    // Going back to card 5 takes the marks off 6 and 7, so the range is worked out anew on each
    // move and does not just grow.
    rig_.Move(at(5).first - 35 + 4, y);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(F(i).dragMarked, i >= 3 && i <= 5 ? 1 : 0) << i;
    rig_.TakeSounds();
    // Read before the release, because the release raises the selected cards by 14 pixels. Card 4
    // is in the range and must rise; card 6 lost its mark and must stay.
    const int resting = static_cast<int>(view_->Card(4)->GetY());
    rig_.Up(at(5).first - 35 + 4, y);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(F(i).selected, i >= 3 && i <= 5 ? 1 : 0) << i;
    EXPECT_EQ(static_cast<int>(view_->Card(4)->GetY()), resting - 14);
    EXPECT_EQ(static_cast<int>(view_->Card(6)->GetY()), resting);
    int hits = 0;
    // One sound for the whole group of three cards, not one for each. The sounds taken before the
    // release do not count here.
    for (const std::string& s : rig_.TakeSounds()) hits += s.find("Snd_HitCard") != std::string::npos ? 1 : 0;
    EXPECT_EQ(hits, 1);
}

TEST_F(TrvkTableViewTest, ALookOnUsersPressIsRefused) {
    DealOwn(4);
    // The hand and the aim are those of the drag test, so the look-on flag is what makes the
    // difference. Neither a mark nor a selection may result.
    app_.SetLookOn(1);
    const auto x = static_cast<int>(view_->Card(1)->GetX()) - 35 + 4;
    const auto y = static_cast<int>(view_->Card(1)->GetY());
    rig_.Move(x, y);
    rig_.Down(x, y);
    rig_.Up(x, y);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(F(i).dragMarked + F(i).selected, 0) << i;
}

TEST_F(TrvkTableViewTest, TheReviewButtonsLightTheirCardsUntilTheirTimedEnds) {
    // The last trick: a card of each chair, and one of a chair past the table.
    for (int i = 0; i < 5; ++i) {
        TrvkCardState& f = F(100 + i);
        f.state = SPRITE_LAST_TRICK;
        f.code = 100 + i;
        f.ownerChair = i;
        // The fifth card gets a seat on the table, 4 % 4 = 0, so its owner chair 4 is what must
        // keep it hidden.
        f.seat = i % 4;
        f.index = 0;
        f.rowCount = 1;
    }
    // The pool: a five and a three.
    view_->AddPlayedCard(1, 3);  // a five of the first suit
    view_->AddPlayedCard(1, 1);  // a three
    ButtonControl* last = view_->Buttons().lastTrick;
    ButtonControl* points = view_->Buttons().viewPoints;
    ASSERT_NE(last, nullptr);
    ASSERT_NE(points, nullptr);

    view_->SendEvent(EngineMessage(view_->GetId(), CARD_BUTTON_LAST_TRICK));
    rig_.core.Run();  // the press's tick takes the timed end in
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(view_->Card(100 + i)->IsShown()) << i;
    EXPECT_FALSE(view_->Card(104)->IsShown());
    EXPECT_FALSE(last->IsInputEnabled());
    EXPECT_FALSE(points->IsInputEnabled());
    // Millisecond ticks: the delay runs out on the tick at 6000 ms and its
    // end is handed over on the next one, so 6001 ms exactly.
    rig_.Wait(6000, 1);
    EXPECT_FALSE(last->IsInputEnabled());
    EXPECT_TRUE(TakeEvents(TABLE_EVENT_LAST_TRICK_END).empty());
    rig_.Wait(1, 1);
    EXPECT_EQ(TakeEvents(TABLE_EVENT_LAST_TRICK_END).size(), 1u);
    // The end of the review gives both buttons back, since the press had disabled both and not
    // just its own.
    EXPECT_TRUE(last->IsInputEnabled());
    EXPECT_TRUE(points->IsInputEnabled());
    EXPECT_FALSE(view_->Card(100)->IsShown());

    // Only the cards worth points are lit: the five in pool slot 0, not the three in slot 1.
    view_->SendEvent(EngineMessage(view_->GetId(), CARD_BUTTON_VIEW_POINTS));
    EXPECT_EQ(view_->Pool(0)->Fields().reviewLit, 1);
    EXPECT_EQ(view_->Pool(1)->Fields().reviewLit, 0);
    EXPECT_TRUE(view_->Pool(0)->IsShown());
    // The last trick while the points are lit unlights the pool first.
    view_->SendEvent(EngineMessage(view_->GetId(), CARD_BUTTON_LAST_TRICK));
    rig_.core.Run();
    EXPECT_EQ(view_->Pool(0)->Fields().reviewLit, 0);
    EXPECT_FALSE(view_->Pool(0)->IsShown());
    // The switch to the last trick unlights the pool but does not cancel the timed end of the
    // points, which still comes after 4000 ms and the one tick for its handover.
    rig_.Wait(4000, 1);
    EXPECT_TRUE(TakeEvents(TABLE_EVENT_VIEW_POINTS_END).empty());
    rig_.Wait(1, 1);
    EXPECT_EQ(TakeEvents(TABLE_EVENT_VIEW_POINTS_END).size(), 1u);
    // The last trick runs on its own clock from the same moment: 4000 + 1 + 1999 = 6000 ms is
    // still too early, and the next tick makes 6001.
    rig_.Wait(1999, 1);
    EXPECT_TRUE(TakeEvents(TABLE_EVENT_LAST_TRICK_END).empty());
    rig_.Wait(1, 1);
    EXPECT_EQ(TakeEvents(TABLE_EVENT_LAST_TRICK_END).size(), 1u);
}

TEST_F(TrvkTableViewTest, CaughtPointsShowOnTheTurnScore) {
    NumberDisplay* score = view_->TurnScore();
    ASSERT_NE(score, nullptr);
    view_->AddCaughtPoints(1);  // a three: no points
    EXPECT_FALSE(score->IsShown());
    for (int code : {3, 8, 11, 1}) view_->AddCaughtPoints(code);  // five, ten, king, three
    EXPECT_TRUE(score->IsShown());
    // 5 + 10 + 10 = 25; the threes add nothing.
    EXPECT_EQ(score->GetValue(), 25);
    // This counts cards and not points: the five, the ten and the king are recorded, and neither
    // of the two threes is.
    EXPECT_EQ(GetTrickPointCount(Data().GetTableRecord()), 3);
}

TEST_F(TrvkTableViewTest, ScoreDigitsRiseFadeAndReportTheirEnd) {
    // A score of 0 also reports its end, between 25 and 35 ms later, so a caller that waits for
    // the event is not left hanging.
    view_->ShowScoreDigits(2, 0);
    rig_.Wait(25);
    EXPECT_TRUE(TakeEvents(TABLE_EVENT_SCORE_DIGITS_DONE).empty());
    rig_.Wait(10);
    EXPECT_EQ(TakeEvents(TABLE_EVENT_SCORE_DIGITS_DONE).size(), 1u);

    rig_.TakeSounds();
    view_->ShowScoreDigits(1, 20);
    CanvasObject* canvas = view_->ScoreCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->IsShown());
    EXPECT_EQ(canvas->GetX(), 300);
    EXPECT_EQ(canvas->GetY(), 400);
    // It rises 60 pixels at full opacity, then fades.
    double lowest = 400;
    // y grows downwards, so the smallest value is the highest point: 400 - 60 = 340. The loop
    // stops at the first step that fades, and the 400 ms cap ends it if no fade comes, in which
    // case the alpha check below fails.
    for (int t = 0; t < 400 && canvas->GetAlpha() == 1.0; t += 5) {
        rig_.Wait(5);
        lowest = std::min(lowest, canvas->GetY());
    }
    EXPECT_EQ(lowest, 340);
    EXPECT_LT(canvas->GetAlpha(), 1.0);
    // The end is reported after the fade, not when the rise is over.
    EXPECT_TRUE(TakeEvents(TABLE_EVENT_SCORE_DIGITS_DONE).empty());
    rig_.Wait(2000);
    bool played = false;
    for (const std::string& s : rig_.TakeSounds()) played |= s.find("Snd_WinScore") != std::string::npos;
    EXPECT_TRUE(played);
    EXPECT_EQ(TakeEvents(TABLE_EVENT_SCORE_DIGITS_DONE).size(), 1u);
}

TEST_F(TrvkTableViewTest, TheTrumpTurnUpGroupsTheHandNamesTheBankerAndStartsThePlay) {
    app_.SetChairUserName(0, "banker");
    app_.SetChairUserName(3, "caller");
    TrvkTableInfo& table = Data().GetTableRecord();
    table.recordedTrumpSuit = 2;
    table.header.trumpRank = 1;
    // 0x101 is a status for which GetTurnEvent gives the play turn, the event awaited below.
    table.header.status = 0x101;
    DealOwn(6);
    // A leftover selection, to show that the turn-up clears it.
    F(2).selected = 1;
    TrumpTurnedNotice turned{};
    turned.banker = 0;
    turned.caller = 3;
    turned.suit = 2;
    turned.isPlayerCall = 0;
    view_->OnTrumpTurned(turned);
    // The view puts a line break in front of the text from FormatTrumpTurned. The caller's name is
    // set but not used, because isPlayerCall is 0.
    EXPECT_EQ(view_->chat, "\r\n翻主：<c=255>系统\r\n<c=0>坐庄：<c=255>banker\r\n");
    EXPECT_EQ(F(2).selected, 0);
    // The play turn is due about half a second after the turn-up: not yet at 495 ms, but there by
    // 505.
    rig_.Wait(495);
    EXPECT_TRUE(TakeEvents(TABLE_EVENT_PLAY_TURN).empty());
    rig_.Wait(10);
    EXPECT_EQ(TakeEvents(TABLE_EVENT_PLAY_TURN).size(), 1u);

    // The chat text is appended to, so it is emptied to compare the second notice alone.
    view_->chat.clear();
    turned.isPlayerCall = 1;
    view_->OnTrumpTurned(turned);
    EXPECT_EQ(view_->chat, "\r\n翻主：<c=255>caller\r\n<c=0>坐庄：<c=255>banker\r\n");
}

TEST_F(TrvkTableViewTest, TheThrowButtonNeedsTheShownButtonAndASelection) {
    DealOwn(4);
    ButtonControl* button = view_->Buttons().throwCards;
    ASSERT_NE(button, nullptr);
    button->Show();
    // The event goes straight to the view and not through the button, so the view itself has to
    // check that the button is shown and that a card is selected. Each of the first two tries
    // lacks one of the two.
    view_->SendEvent(EngineMessage(view_->GetId(), CARD_BUTTON_THROW));
    EXPECT_TRUE(view_->sent.empty());  // nothing selected
    F(1).selected = 1;
    button->Hide();
    view_->SendEvent(EngineMessage(view_->GetId(), CARD_BUTTON_THROW));
    EXPECT_TRUE(view_->sent.empty());
    button->Show();
    // The return value of SendThrow is what makes the view write the failure line to the chat.
    view_->answer = kThrowSendFailed;
    view_->SendEvent(EngineMessage(view_->GetId(), CARD_BUTTON_THROW));
    // The throw carries card codes and not indexes: card 1 has code 10 + 1 = 11.
    EXPECT_EQ(view_->sent, std::vector<int>{11});
    EXPECT_EQ(view_->chat, " <z=vm系统通知> <c=255>出牌 失败<>\r\n");
}

TEST_F(TrvkTableViewTest, TheHandCheckReportsAMismatchAndLaysEqualCounts) {
    std::vector<platform::MessageBoxRequest> boxes;
    // Answers each box at once with OK and keeps its request, so the check returns without a user.
    // boxes is declared first because the handler refers to it.
    platform::ScopedMessageBoxHandler handler([&](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return platform::IDOK;
    });
    DealOwn(24);
    int codes[25];
    // Codes from 100 up do not overlap the dealt 10 to 33, so a replaced card can be told from an
    // untouched one.
    for (int i = 0; i < 25; ++i) codes[i] = 100 + i;
    // 25 codes against 24 cards: the result is 0, one box gives both counts, and the hand keeps
    // its old codes.
    EXPECT_EQ(view_->CheckHandCount(kOwnChair, codes, 25), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "手牌数据不匹配 服务器25:本地24!\r\n");
    EXPECT_EQ(boxes[0].flags, platform::MB_OK);
    EXPECT_EQ(F(0).code, 10);
    EXPECT_EQ(view_->CheckHandCount(kOwnChair, codes, 24), 1);
    EXPECT_EQ(boxes.size(), 1u);
    // Only the change is checked, because the test leaves open which of the new codes lands on
    // card 0.
    EXPECT_NE(F(0).code, 10);
}

TEST_F(TrvkTableViewTest, EventsAndButtonsReachTheirSlots) {
    struct Case {
        uint32_t code;
        uintptr_t p1, p2;
        const char* slot;  // null: none
    };
    // Parameters and offsets must arrive in the slot: 77 and 1 become user and allow, and
    // CARD_BUTTON_SCORE_CALL + 2 bids 2 without a pass. The same code with no offset sends no bid;
    // passing has its own button.
    const Case cases[] = {
        {TABLE_EVENT_ARRANGE, 0, 0, "ArrangeTable"},
        {TABLE_EVENT_START, 0, 0, "OnStartButton"},
        {TABLE_EVENT_CARD_VIEW_ANSWER, 77, 1, "AnswerCardViewRequest 77 1"},
        {TABLE_EVENT_CLOCK_TICK, 0, 0, "OnClockTick"},
        {TABLE_EVENT_PLAY_TURN, 0, 0, "OnPlayTurn"},
        {TABLE_EVENT_ROUND_RESET, 0, 0, "OnRoundReset"},
        {CARD_BUTTON_LOWER_BID, 0, 0, "LowerBid"},
        {CARD_BUTTON_TRUMP_SPADES, 0, 0, "SelectTrumpSuit 3"},
        {CARD_BUTTON_TRUMP_DIAMONDS, 0, 0, "SelectTrumpSuit 0"},
        {CARD_BUTTON_REMIND, 0, 0, "OnRemindButton"},
        {CARD_BUTTON_ASK_CARD_VIEW2, 0, 0, "OnAskCardViewButton"},
        {CARD_BUTTON_VIEW_BOTTOM, 0, 0, "OnViewBottomButton"},
        {CARD_BUTTON_SCORE_CALL + 2, 0, 0, "SendBidValue 0 2"},
        {CARD_BUTTON_SCORE_PASS, 0, 0, "SendBidValue 1 0"},
        {MAINGAME_EVENT_PLAYER_MESSAGE, 0, 0, "CMainGame::OnPlayerMessage"},  // the view's default goes to the frame
        {80000146, 0, 0, nullptr},
        {80000183, 0, 0, nullptr},
        {80000156, 0, 0, nullptr},
        {80000162, 0, 0, nullptr},
        {CARD_BUTTON_SCORE_CALL, 0, 0, nullptr},
        {TABLE_EVENT_HIDE_POPUP, 0, 0, nullptr},  // before any popup: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        view_->slots.clear();
        // Called directly to see the return value, which is 1 even for the codes that reach no
        // slot.
        EXPECT_EQ(view_->OnEvent(EngineMessage(view_->GetId(), c.code, c.p1, c.p2)), 1);
        // The whole list is compared, so a second slot reached by the same event would fail as
        // well.
        EXPECT_EQ(view_->slots, c.slot != nullptr ? std::vector<std::string>{c.slot} : std::vector<std::string>{});
    }
}

TEST_F(TrvkTableViewTest, TheTurnEventsAndTheBankerTurn) {
    EXPECT_EQ(view_->GetTurnEvent(0x101), TABLE_EVENT_PLAY_TURN);
    EXPECT_EQ(view_->GetTurnEvent(0x10), TABLE_EVENT_BID_TURN);  // no side-flag test in the game
    // The qualified name skips the game's override and runs the base version, which gives 0 for
    // 0x10 unless 0x40000 is set too.
    EXPECT_EQ(view_->CCardTableView::GetTurnEvent(0x10), 0u);
    EXPECT_EQ(view_->CCardTableView::GetTurnEvent(0x40010), TABLE_EVENT_BID_TURN);
    EXPECT_EQ(view_->FindTrumpCard(2, 1), GetTrvkRules().GetCardSlot(2, 1));
    view_->RepaintBidBoxArea(0, 0, 10, 10);  // no bid panel: nothing to draw on
    // The own chair 2 sits at seat 0 and the seats go round from there: seat 3 is chair (2 + 3) %
    // 4 = 1. A chair past the table gives -1.
    EXPECT_EQ(view_->ChairToSeat(kOwnChair), 0);
    EXPECT_EQ(view_->ChairToSeat(4), -1);
    EXPECT_EQ(view_->SeatToChair(3), 1);
}

}  // namespace

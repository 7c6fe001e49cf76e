// The card table view's dispatch and throw path, with a test application
// and test cards; the view is not registered, so no engine runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cardgame/CardGameApp.h"
#include "cardgame/ui/CardSprite.h"
#include "cardgame/ui/CardTableView.h"
#include "engine/EngineMessage.h"
#include "engine/Rect.h"

namespace {

// Not 0, so that a chair number and its seat differ and a mix-up of the two shows.
constexpr int kOwnChair = 1;

class TestApp final : public CCardGameApp {
public:
    TestApp() : CCardGameApp("trvk", 31203, 21, 0) { chairNo_ = kOwnChair; }
    int GetChairCount() override { return 4; }
    void SetLookOn(int on) { isLookOn_ = on; }
};

// Stands in for the parts of the view that reach outside it, sending, chat, button state and
// layout, by counting or storing calls and returning values the test sets beforehand.
class TestView final : public CCardTableView {
public:
    // Registers the eight cards from the constructor body, when cards_ already exists. The view is
    // given their addresses, so the cards live inside it.
    explicit TestView(TestApp& app) : app_(app) {
        for (CardSpriteState& card : cards_) AddCardFields(&card);
    }
    CardSpriteState& Card(int i) { return cards_[i]; }
    // Copies the card codes out, as the array belongs to the caller, and returns the preset
    // answer; 0 means the throw was accepted.
    int SendThrow(const int* cards, int count) override {
        sent.assign(cards, cards + count);
        ++sends;
        return answer;
    }
    void StopAutoPlay() override { ++autoPlayStops; }
    bool IsThrowButtonReady() override { return throwReady; }
    bool HasPlayerLeft() override { return playerLeft; }
    void AddChatText(const char* text) override { chat += text; }
    void OnLastTrickButton() override { ++lastTrickPresses; }
    int OwnCardWidth() override { return 71; }

    std::vector<int> sent;
    int sends = 0;
    int answer = 0;
    int autoPlayStops = 0;
    int lastTrickPresses = 0;
    bool throwReady = true;
    bool playerLeft = false;
    std::string chat;

protected:
    CGameApp* App() override { return &app_; }

private:
    TestApp& app_;
    CardSpriteState cards_[8];
};

class CardTableViewTest : public ::testing::Test {
protected:
    // Puts the first four cards in the player's own hand with codes 10 to 13; the other four keep
    // their defaults.
    CardTableViewTest() {
        for (int i = 0; i < 4; ++i) {
            CardSpriteState& card = view_.Card(i);
            card.state = SPRITE_IN_HAND;
            card.ownerChair = kOwnChair;
            card.seat = 0;
            card.code = 10 + i;
            card.index = i;
        }
    }
    int Send(uint32_t code) { return view_.OnEvent(EngineMessage(0, code)); }

    TestApp app_;
    // Holds a reference to app_, which therefore has to be declared before it.
    TestView view_{app_};
};

TEST_F(CardTableViewTest, TheThrowButtonSendsTheSelectedCardsAndReportsFailures) {
    struct Case {
        const char* label;
        int answer;
        std::string chat;
    };
    const Case cases[] = {
        {"accepted", 0, ""},
        {"send failed", kThrowSendFailed, " <z=vm系统通知> <c=255>出牌 失败<>\r\n"},
        {"mixed throw refused", kMixedThrowRefused, " <z=vm系统通知> <c=255>甩牌失败 出小<>\r\n"},
    };
    // Selected once for the three cases: a press leaves the selection alone whether the throw
    // succeeds or fails, so codes 11 and 13 are sent each time.
    view_.Card(1).selected = 1;
    view_.Card(3).selected = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        view_.chat.clear();
        view_.answer = c.answer;
        EXPECT_EQ(Send(CARD_BUTTON_THROW), 1);
        EXPECT_EQ(view_.sent, (std::vector<int>{11, 13}));
        EXPECT_EQ(view_.chat, c.chat);
    }
    // Automatic play stops on each press, including the two whose throw fails.
    EXPECT_EQ(view_.autoPlayStops, 3);
}

// Sets up one blocking condition at a time and undoes it before the next, so each has to stop the
// throw by itself. The send counter is checked once at the end.
TEST_F(CardTableViewTest, TheThrowButtonDoesNothingWhenItMustNot) {
    view_.OnThrowButton();  // nothing selected
    view_.Card(0).selected = 1;
    view_.playerLeft = true;
    view_.OnThrowButton();
    view_.playerLeft = false;
    view_.throwReady = false;
    view_.OnThrowButton();
    view_.throwReady = true;
    app_.SetLookOn(1);
    view_.OnThrowButton();
    EXPECT_EQ(view_.sends, 0);
    EXPECT_EQ(view_.chat, "");
}

TEST_F(CardTableViewTest, ButtonsWithoutAnOperationDoNothing) {
    // Returning 1 marks the event as handled even though nothing follows from it.
    for (uint32_t code : {80000156u, 80000160u, 80000162u, 80000178u}) EXPECT_EQ(Send(code), 1) << code;
    EXPECT_EQ(Send(CARD_BUTTON_LAST_TRICK), 1);
    EXPECT_EQ(view_.lastTrickPresses, 1);
    EXPECT_EQ(view_.sends + view_.autoPlayStops, 0);
}

TEST_F(CardTableViewTest, CardInputWithoutACardAndARightPressOnTheTable) {
    // A card event names its sprite in param1; without one nothing changes.
    EXPECT_EQ(Send(CARD_EVENT_PRESS), 0);
    EXPECT_EQ(Send(CARD_EVENT_RELEASE), 0);
    // The end of a flight is reported as handled without a card, unlike press and release, which
    // return 0.
    EXPECT_EQ(Send(CARD_EVENT_FLIGHT_END), 1);
    InputState onTheTable;
    // Nothing is under the pointer, so the press counts as one on the table and drops the
    // selection. The event carries the address of this struct, which must outlive the call.
    onTheTable.hovered = 0;
    view_.Card(2).selected = 1;
    EXPECT_EQ(
        view_.OnEvent(EngineMessage(0, CARD_EVENT_RIGHT_PRESS_ANYWHERE, 0, reinterpret_cast<uintptr_t>(&onTheTable))),
        1);
    EXPECT_EQ(view_.Card(2).selected, 0);
}

TEST_F(CardTableViewTest, SeatsAndTheLargeLayout) {
    EXPECT_EQ(view_.ChairToSeat(kOwnChair), 0);
    EXPECT_EQ(view_.ChairToSeat(2), 1);
    // A four-chair table has chairs 0 to 3, so 4 gives -1. In the other direction seat 3 from
    // chair 1 wraps round: (3 + 1) % 4 = 0.
    EXPECT_EQ(view_.ChairToSeat(4), -1);
    EXPECT_EQ(view_.SeatToChair(3), 0);
    EXPECT_EQ(view_.NextChair(3), 0);
    const Rect wide{0, 0, 1401, 800};
    view_.SetRect(&wide);
    EXPECT_EQ(app_.IsLargeLayout(), 1);
    // The right edge is 1500 but the width is 1400. The large layout goes by width and starts
    // above 1400, so this turns it off again.
    const Rect exact{100, 0, 1500, 800};
    view_.SetRect(&exact);
    EXPECT_EQ(app_.IsLargeLayout(), 0);
}

}  // namespace

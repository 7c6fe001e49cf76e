// The deal and the trump calls during it, in the lab rig on the manual
// clock, from the deal record of a recorded game start: the pace of the
// steps by the call wait, who gets which card, the end posted once, the
// calling window's close, the resumed deal, the call box's buttons, the
// call a click sends and an announced call's cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/NumberDisplay.h"
#include "game/TrvkGameData.h"
#include "game/ui/TrvkCallBox.h"
#include "game/ui/TrvkCardSprite.h"
#include "game/ui/TrvkTableView.h"
#include "platform/Clock.h"
#include "rules/CardCodes.h"
#include "tests/engine/tools/ZentrixLabFixture.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"
#include "tests/game/CapturedBodies.h"
#include "tests/game/CardImages.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game_test::CapturedBody;
using game_test::kOwnChair;

constexpr int kHearts = 2;
constexpr int kSpades = 3;

class DealApp final : public game_test::TestTrvkApp {
public:
    void SetLookOn(int on) { isLookOn_ = on; }
};

// Stands in for the connection: calls and game data are kept for the tests instead of sent, and
// each event is noted on its way to the base view.
class DealView final : public CTrvkTableView {
public:
    explicit DealView(CGameApp& app) : app_(app) {}
    // Notes the event before the base handles it, so the list keeps the order of arrival even when
    // handling one event raises another.
    int OnEvent(const EngineMessage& message) override {
        events.push_back({message.code, platform::TickCountMs()});
        return CTrvkTableView::OnEvent(message);
    }
    int SendDealCall(DealCallMessage& record) override {
        calls.push_back(record);
        return 0;
    }
    void SendGameData(int32_t subId, const void*, int length) override {
        gameData.push_back({static_cast<uint32_t>(subId), static_cast<uint32_t>(length)});
    }
    void ShowStatusText() override { ++statusShown; }
    std::vector<uint32_t> Ticks(uint32_t code) const { return game_test::TicksOf(events, code); }

    std::vector<std::pair<uint32_t, uint32_t>> events;  // code, tick
    std::vector<DealCallMessage> calls;
    std::vector<std::pair<uint32_t, uint32_t>> gameData;  // sub-id, length
    int statusShown = 0;

protected:
    CGameApp* App() override { return &app_; }

private:
    CGameApp& app_;
};

using game_test::CardOf;

class TrvkDealTest : public WidgetTest {
protected:
    TrvkDealTest() {
        game_test::AddCardImages(rig_);
        for (const char* name : {"btnThrow", "btn_LastThrow", "btn_KanFen", "定主黑桃", "定主红桃", "定主草花", "定主方块"}) {
            rig_.AddImage(name, lab::MakeButtonImage(40, 20));
        }
        // The game start as the server recorded it, then the view's deal status.
        const std::string deal = CapturedBody("called_game.cap", static_cast<int32_t>(CG_NTF_GAME_START));
        EXPECT_EQ(deal.size(), sizeof(TrvkDealInfo));
        TrvkDealInfo info{};
        // Copies no more than the body holds, so a short capture leaves the rest of info zero; the
        // size check above reports it.
        std::memcpy(&info, deal.data(), std::min(deal.size(), sizeof info));
        Data().StartNewGame(info);
        Data().SetStatus(TABLE_STATUS_CALL_TRUMP | TABLE_STATUS_PLAYING);
        // Read once the game has started, so the hands the tests build follow the recorded game's
        // trump rank.
        rank_ = Data().GetDealTrumpRank();
        view_ = rig_.scene->AddObject(std::make_unique<DealView>(app_));
        const Rect rect{0, 0, 800, 600};
        view_->SetRect(&rect);
        Settle();
    }
    CTrvkGameData& Data() { return app_.GameData(); }
    // Points into the live table record: entry k is the own card of step k, so a test that writes
    // it before that step changes what is dealt.
    int32_t* Hand() { return Data().GetTableRecord().header.cards; }
    void SetCallWait(int seconds) { Data().GetTableRecord().header.callWait = seconds; }
    // A hand of no trump-rank card, with the given cards at the given steps.
    void SetHand(const std::vector<std::pair<int, int>>& at) {
        const int other = rank_ == 2 ? 3 : 2;
        // Card i gets suit i % 4 and copy i / 4 % 4, so card 5 is suit 1, copy 1, and card 16 is
        // card 0 again. None has the trump rank, for other is 3 when the rank is 2 and 2
        // otherwise.
        for (int i = 0; i < kHandCards; ++i) Hand()[i] = CardOf(i % 4, other, i / 4 % 4);
        for (const auto& [step, code] : at) Hand()[step] = code;
    }
    TrvkCardState& F(int i) { return view_->Card(i)->TrvkFields(); }
    // Calls the step directly, without the timer: the clock stands still and no step event is
    // recorded.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) view_->OnDealStep();
    }
    bool Enabled(int suit) { return view_->CallButton(suit)->IsInputEnabled(); }
    // Takes all sounds and not just the named ones, so a second name asked for afterwards finds
    // none.
    int Sounds(const char* name) {
        int n = 0;
        for (const std::string& s : rig_.TakeSounds()) n += s.find(name) != std::string::npos ? 1 : 0;
        return n;
    }
    // Hands the view a call as if it had been announced. words7[0] carries the kind, and 1 is one
    // that shows its cards.
    void Announce(int chair, int suit, int count, int kind = 1) {
        DealCallMessage call{};
        call.chair = chair;
        call.suit = suit;
        call.count = count;
        call.value = rank_;
        call.words7[0] = kind;
        view_->OnTrumpCallShown(call);
    }

    testing_support::ScopedGameCardCallbacks callbacks_;
    DealApp app_;
    DealView* view_ = nullptr;
    int rank_ = 0;
};

TEST_F(TrvkDealTest, StepsComeAtTheCallWaitsPaceAndTheEndIsPostedOnce) {
    struct Case {
        int waitSeconds;
        uint32_t stepMs;
    };
    // The step is the call wait shared among 54 cards and rounded down: 25000 / 54 = 462.96 gives
    // 462, 30000 / 54 = 555.56 gives 555.
    for (const Case c : {Case{25, 462}, Case{30, 555}}) {
        SCOPED_TRACE(c.waitSeconds);
        SetCallWait(c.waitSeconds);
        view_->events.clear();
        rig_.TakeSounds();
        const uint32_t start = platform::TickCountMs();
        view_->PostEvent(EngineMessage(view_->GetId(), TABLE_EVENT_DEAL_START));
        // Moves the clock 1 ms at a time, so each step's tick is exact. The 2000 ms left after the
        // last step run out before the 4000 ms calling window does.
        rig_.Wait(c.stepMs * 54 + 2000, 1);
        const std::vector<uint32_t> steps = view_->Ticks(TABLE_EVENT_DEAL_STEP);
        ASSERT_EQ(steps.size(), 54u);
        for (size_t i = 1; i < steps.size(); ++i) EXPECT_EQ(steps[i] - steps[i - 1], c.stepMs) << i;
        EXPECT_EQ(Sounds("Snd_DealCard"), 54);
        EXPECT_EQ(view_->Ticks(TABLE_EVENT_DEAL_END).size(), 1u);
        EXPECT_EQ(view_->Ticks(TABLE_EVENT_TRUMP_TURN).size(), 1u);
        EXPECT_EQ(view_->DealStep(), 54);
        EXPECT_FALSE(view_->IsDealRunning());
        EXPECT_GT(view_->DealStartTick(), start);
    }
}

// The waiting table leaves its clock shown at 0; in the calling status its
// next tick would be the calling overtime and end the calls at the start.
TEST_F(TrvkDealTest, TheWaitingTablesClockDoesNotEndTheCallsAtTheShuffle) {
    SetCallWait(25);
    view_->StartClock();
    ASSERT_NE(view_->Clock(), nullptr);
    ASSERT_TRUE(view_->Clock()->IsShown());
    ASSERT_EQ(view_->Clock()->GetValue(), 0);
    view_->PlayShuffle();
    rig_.Wait(3000, 1);
    // Overtime would have gone out as game data, so an empty list after 3 s means that the calls
    // were left open.
    EXPECT_TRUE(view_->gameData.empty());
    EXPECT_TRUE(view_->IsDealRunning());
    EXPECT_FALSE(view_->Clock()->IsShown());
}

TEST_F(TrvkDealTest, StepKGivesSprite4kPlusCToChairCFaceUpOnlyForTheOwnSeatedChair) {
    for (const int lookOn : {0, 1}) {
        SCOPED_TRACE(lookOn);
        app_.SetLookOn(lookOn);
        view_->OnDealStart();
        // Ten steps of four cards deal sprites 0 to 39, so sprite 40 is the first still in the
        // deck.
        Steps(10);
        for (int k = 0; k < 10; ++k) {
            for (int c = 0; c < 4; ++c) {
                const TrvkCardState& f = F(4 * k + c);
                EXPECT_EQ(f.ownerChair, c);
                EXPECT_EQ(f.state, SPRITE_IN_HAND);
                EXPECT_EQ(f.seat, view_->ChairToSeat(c));
                const bool up = c == kOwnChair && lookOn == 0;
                EXPECT_EQ(f.faceUp, up ? 1 : 0) << k << " " << c;
                // A card lying face down has code -1, so its sprite gives away no value of another
                // hand, nor of the own one to a watcher.
                EXPECT_EQ(f.code, up ? Hand()[k] : -1);
                // The own hand is sorted as it grows, so a card's index there need not be its
                // step.
                if (c != kOwnChair) {
                    EXPECT_EQ(f.index, k);
                }
            }
        }
        EXPECT_EQ(F(40).state, SPRITE_IN_DECK);
        EXPECT_EQ(F(40).index, 40);
        EXPECT_EQ(F(40).rowCount, 216);
    }
}

TEST_F(TrvkDealTest, TheOwnHandIsSortedAsItGrows) {
    // Mixed suits and values in deal order, so that a hand left in deal order is out of order.
    for (int i = 0; i < kHandCards; ++i) Hand()[i] = (i * 37) % kTrvkCards;
    view_->OnDealStart();
    for (int n = 1; n <= 20; ++n) {
        Steps(1);
        std::vector<int> indexes;
        for (int k = 0; k < n; ++k) indexes.push_back(F(4 * k + kOwnChair).index);
        std::vector<int> sorted = indexes;
        // Sorted, the indexes must read 0 to n - 1: each place in the hand taken once, with no
        // gap.
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < n; ++i) ASSERT_EQ(sorted[i], i) << n;
        // Arranged already: arranging again moves no card.
        view_->ArrangeHand(1);
        for (int k = 0; k < n; ++k) EXPECT_EQ(F(4 * k + kOwnChair).index, indexes[k]) << n << " " << k;
    }
    // Not the deal order, which this hand is not sorted in.
    bool moved = false;
    // A hand left in deal order could pass both checks above, so at least one card must have
    // moved.
    for (int k = 0; k < 20; ++k) moved |= F(4 * k + kOwnChair).index != k;
    EXPECT_TRUE(moved);
}

TEST_F(TrvkDealTest, TheCallingWindowClosesAfter4000MsOr30MsAfterACallOfFour) {
    struct Case {
        int lastCount;
        uint32_t closeMs;
        int statusShown;
    };
    // A call of four shortens the window to 30 ms and shows no status text; one of three still
    // leaves the full 4000 ms.
    for (const Case c : {Case{0, 4000, 1}, Case{3, 4000, 1}, Case{4, 30, 0}}) {
        SCOPED_TRACE(c.lastCount);
        Data().SetCallCount(c.lastCount);
        view_->events.clear();
        view_->gameData.clear();
        view_->statusShown = 0;
        view_->OnDealEnd();
        const uint32_t end = platform::TickCountMs();
        rig_.Wait(c.closeMs + 500, 1);
        const std::vector<uint32_t> done = view_->Ticks(TRVK_EVENT_DEAL_DONE);
        ASSERT_EQ(done.size(), 1u);
        // The posted event arrives on the turn after its time.
        EXPECT_GE(done[0] - end, c.closeMs);
        EXPECT_LE(done[0] - end, c.closeMs + 1);
        ASSERT_EQ(view_->gameData.size(), 1u);
        EXPECT_EQ(view_->gameData[0], std::make_pair(static_cast<uint32_t>(TRVK_SUB_DEAL_DONE), 0u));
        EXPECT_EQ(view_->statusShown, c.statusShown);
    }
    // Every card of the finished deal in its hand, 54 a chair.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(view_->CountChairCards(c, SPRITE_IN_HAND), 54);
}

TEST_F(TrvkDealTest, TheWindowsEndSendsNothingOnceTheCallingIsOverOrForALookOnUser) {
    view_->OnDealEnd();
    // The status changes while the window is open. Its end event still comes, so the status has to
    // be checked then and not when the window opens.
    Data().SetStatus(TABLE_STATUS_BOTTOM | TABLE_STATUS_PLAYING);
    rig_.Wait(4100);
    EXPECT_EQ(view_->Ticks(TRVK_EVENT_DEAL_DONE).size(), 1u);
    EXPECT_TRUE(view_->gameData.empty());

    Data().SetStatus(TABLE_STATUS_CALL_TRUMP | TABLE_STATUS_PLAYING);
    app_.SetLookOn(1);
    view_->OnDealEnd();
    rig_.Wait(4100);
    EXPECT_TRUE(view_->gameData.empty());
    for (int i = 0; i < kTrvkCardSprites; ++i) EXPECT_EQ(F(i).faceUp, 0) << i;
}

TEST_F(TrvkDealTest, AResumedDealDealsTheStepsTheTimeLeftGives) {
    SetCallWait(25);
    struct Case {
        double remainingMs;
        int dealt;        // cards in each hand at once
        size_t stepsLeft;  // 80000109 still to come
    };
    // The steps already due are the elapsed time over 462 ms: with 12500 of 25000 ms left, 12500 /
    // 462 = 27.06 gives 27 cards at once and 54 - 27 = 27 still to come. With 0 left, all 54 are
    // dealt at once.
    for (const Case c : {Case{25000, 0, 54}, Case{12500, 27, 27}, Case{0, 54, 0}}) {
        SCOPED_TRACE(c.remainingMs);
        view_->events.clear();
        view_->ResumeDeal(c.remainingMs);
        EXPECT_EQ(view_->DealStep(), c.dealt);
        for (int chair = 0; chair < 4; ++chair) EXPECT_EQ(view_->CountChairCards(chair, SPRITE_IN_HAND), c.dealt);
        rig_.Wait(462 * 55 + 500, 1);
        EXPECT_EQ(view_->Ticks(TABLE_EVENT_DEAL_STEP).size(), c.stepsLeft);
        EXPECT_EQ(view_->Ticks(TABLE_EVENT_DEAL_END).size(), 1u);
        for (int chair = 0; chair < 4; ++chair) EXPECT_EQ(view_->CountChairCards(chair, SPRITE_IN_HAND), 54);
    }
    // A time left below 0 or above the call wait of 25000 ms ends the deal at once, with no step.
    for (const double outside : {-1.0, 25001.0}) {
        view_->events.clear();
        view_->ResumeDeal(outside);
        rig_.Wait(100);
        EXPECT_EQ(view_->Ticks(TABLE_EVENT_DEAL_END).size(), 1u) << outside;
        EXPECT_TRUE(view_->Ticks(TABLE_EVENT_DEAL_STEP).empty()) << outside;
    }
}

TEST_F(TrvkDealTest, CountingCallableCardsSkipsOtherValuesJokersAndBadCodes) {
    // Two fives of suit 2 in different copies both count. The six, the other suit, the codes -1
    // and 999, which name no card, and the suit 4 joker do not.
    const int32_t hand[] = {CardOf(2, 5), CardOf(2, 5, 1), CardOf(2, 6), CardOf(3, 5), -1, 999, CardOf(4, 5)};
    EXPECT_EQ(CountCallableCards(hand, 7, 2, 5), 2);
    EXPECT_EQ(CountCallableCards(hand, 1, 2, 5), 1);
    EXPECT_EQ(CountCallableCards(hand, 7, 3, 5), 1);
    // Asking for suit 4 itself finds nothing, though the hand holds such a card.
    EXPECT_EQ(CountCallableCards(hand, 7, 4, 5), 0);
    EXPECT_EQ(CountCallableCards(hand, 0, 2, 5), 0);
}

TEST_F(TrvkDealTest, TheHeartsButtonFollowsTheDealtHeartsOfTheRankAndAClickSendsTheCall) {
    SetHand({{5, CardOf(kHearts, rank_)}, {20, CardOf(kHearts, rank_, 1)}});
    view_->OnDealStart();
    view_->ShowTrumpBoxTurn();
    ASSERT_NE(view_->CallButton(kHearts), nullptr);
    ASSERT_TRUE(view_->CallBox()->IsShown());
    // Step 5 deals the heart itself, but the buttons count only the cards of earlier steps, so
    // hearts stay off until the next one.
    for (int step = 0; step <= 5; ++step) {
        Steps(1);
        for (int suit = 0; suit < 4; ++suit) EXPECT_FALSE(Enabled(suit)) << step;
    }
    Steps(1);  // step 6 counts the heart of step 5
    EXPECT_TRUE(Enabled(kHearts));
    EXPECT_FALSE(Enabled(kSpades));

    view_->CallButton(kHearts)->SendClick();
    rig_.Wait(10);
    ASSERT_EQ(view_->calls.size(), 1u);
    // Counting from 0, word 5 is the count, the one heart dealt by then, and word 6 the rank. The
    // ten words are the whole 40-byte record, so the comparison leaves out no field.
    const int32_t expected[10] = {game_test::kOwnUser, 3, 5, kOwnChair, kHearts, 1, rank_, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&view_->calls[0], expected, sizeof expected), 0);
    EXPECT_EQ(sizeof view_->calls[0], 40u);

    // Seven steps were done, so these bring 21, steps 0 to 20, and the second heart is dealt.
    Steps(14);  // through step 20
    view_->OnDealCallButton(kHearts);
    EXPECT_EQ(view_->calls.back().count, 2);
    for (const int bad : {-1, 4}) view_->OnDealCallButton(bad);
    EXPECT_EQ(view_->calls.size(), 2u);
    app_.SetLookOn(1);
    view_->OnDealCallButton(kHearts);
    EXPECT_EQ(view_->calls.size(), 2u);
}

TEST_F(TrvkDealTest, AnotherCallOfTwoNeedsAThirdHeartAndTheLastCallerKeepsHisSuit) {
    SetHand({{0, CardOf(kHearts, rank_)}, {1, CardOf(kHearts, rank_, 1)}, {2, CardOf(kSpades, rank_)},
             {3, CardOf(kSpades, rank_, 1)}, {4, CardOf(kHearts, rank_, 2)}});
    view_->OnDealStart();
    view_->ShowTrumpBoxTurn();
    Steps(3);  // two hearts counted
    EXPECT_TRUE(Enabled(kHearts));
    // A call must now hold more than two cards, and two hearts are not more.
    Announce(0, kSpades, 2);
    EXPECT_FALSE(Enabled(kHearts));
    Steps(3);  // a third heart, counted from the step after it; still two spades
    EXPECT_TRUE(Enabled(kHearts));
    EXPECT_FALSE(Enabled(kSpades));

    // The own call of one heart: hearts again with more, spades never.
    Data().SetCallCount(0);
    // Two spades are more than one as well, so it is the suit and not the count that keeps them
    // off.
    Announce(kOwnChair, kHearts, 1);
    EXPECT_TRUE(Enabled(kHearts));
    EXPECT_FALSE(Enabled(kSpades));
    // Without a called card no button is on, not even for the three hearts.
    Data().SetCalledCard(-1);
    view_->UpdateCallButtons(view_->DealStep());
    for (int suit = 0; suit < 4; ++suit) EXPECT_FALSE(Enabled(suit));
}

TEST_F(TrvkDealTest, AnAnnouncedCallShowsItsCardsBeforeTheCaller) {
    view_->OnDealStart();
    // Drops what the deal's start may have played, so the count is of the call alone.
    rig_.TakeSounds();
    Announce(kOwnChair, kHearts, 2);
    EXPECT_EQ(Sounds("Snd_callmain"), 1);
    EXPECT_EQ(Data().GetCallerChair(), kOwnChair);
    EXPECT_EQ(Data().GetCallCount(), 2);
    EXPECT_EQ(Data().GetCalledCard(), view_->FindTrumpCard(kHearts, rank_));
    for (int i = 0; i < 2; ++i) {
        const TrvkCardState& f = view_->CallCard(i)->TrvkFields();
        EXPECT_EQ(f.state, SPRITE_SHOWN);
        EXPECT_EQ(f.seat, 0);
        EXPECT_EQ(f.index, i);
        EXPECT_EQ(f.rowCount, 4);
        EXPECT_EQ(f.faceUp, 1);
        // Both sprites show the same code: a call names a suit and a count, not single copies.
        EXPECT_EQ(f.code, Data().GetCalledCard());
    }
    EXPECT_EQ(view_->CallCard(2)->TrvkFields().state, SPRITE_FREE);

    Announce(1, kSpades, 3);
    for (int i = 0; i < 3; ++i) {
        const TrvkCardState& f = view_->CallCard(i)->TrvkFields();
        EXPECT_EQ(f.ownerChair, 1);
        EXPECT_EQ(f.seat, view_->ChairToSeat(1));
        EXPECT_EQ(f.faceUp, 0);
        EXPECT_EQ(f.code, -1);
    }
    view_->HideCallCards();
    for (int i = 0; i < kTrvkCallSprites; ++i) EXPECT_EQ(view_->CallCard(i)->TrvkFields().state, SPRITE_FREE);

    // A suit outside 0-3 names no card: the own call shows backs.
    Announce(kOwnChair, 7, 2);
    EXPECT_EQ(Data().GetCalledCard(), -1);
    EXPECT_EQ(view_->CallCard(0)->TrvkFields().state, SPRITE_SHOWN);
    EXPECT_EQ(view_->CallCard(0)->TrvkFields().faceUp, 0);
    view_->HideCallCards();

    // A kind the table does not show, and counts outside 1-4, show no cards.
    for (const auto& [kind, count] : {std::pair{0, 2}, {4, 2}, {1, 0}, {1, 5}}) {
        // Chair 1 and spades are as in the call of three above, which did show cards, so only the
        // kind or the count can be the cause here.
        Announce(1, kSpades, count, kind);
        EXPECT_EQ(view_->CallCard(0)->TrvkFields().state, SPRITE_FREE) << kind << " " << count;
    }
}

}  // namespace

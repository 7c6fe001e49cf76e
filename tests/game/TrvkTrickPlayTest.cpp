// Trick play in the table view, in the lab rig on the manual clock: the play
// queue's pace (one play at a time, the animated plays' length, the holds of
// a refused throw and of a trick's close), a record with a bad position, the
// trick's points flown or not, the count a short body holds, and the own
// turn: the checks of the selection, the follow-count note, the suit
// preselection, the hint, the clock's end, the automatic last play, the play
// buttons' places and the forced cards of a refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/controls/ButtonControl.h"
#include "game/TrvkGameData.h"
#include "game/TrvkRules.h"
#include "game/ui/TrvkCardSprite.h"
#include "game/ui/TrvkTableView.h"
#include "game/ui/TrvkTrickPlay.h"
#include "platform/Clock.h"
#include "rules/CardCodes.h"
#include "rules/PlayTypes.h"
#include "tests/engine/tools/ZentrixLabFixture.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"
#include "tests/game/CardImages.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game_test::kOwnChair;

// Suit numbers as CardOf and the rules take them. The fixture makes hearts trump, so spades, clubs
// and diamonds are side suits in these tests.
constexpr int kDiamonds = 0;
constexpr int kClubs = 1;
constexpr int kHearts = 2;
constexpr int kSpades = 3;
// Card values lie one below the pips: the two is 1, the five 4, the ten 9 and the king 12. CardOf
// takes the same scale.
constexpr int kTrumpRankValue = 1;  // the twos
constexpr int kBanker = 0;          // the own chair 2 is the banker's partner
// Turns go 0, 1, 2, 3 and round again, so a lead from chair 1 puts the own chair 2 at position 1
// of the trick.
constexpr int kLeft = 1;            // the chair before the own one leads to it

// Lets a test switch the look-on state in the middle of a run. The hint button is on offer by
// default.
class TrickApp final : public game_test::TestTrvkApp {
public:
    int GetHaveRemindBtn() override { return remind; }
    void SetLookOn(int on) { isLookOn_ = on; }
    int remind = 1;
};

// One request the view would have sent to the server, with the tick of the manual clock at which
// it was made.
struct Send {
    uint32_t tick;
    std::vector<int> cards;
};

// A scripted reply to one throw request: the result code, and the cards the server forces in place
// of the refused ones.
struct Answer {
    int result;
    std::vector<int> forced;
};

// Records what the view asks of the score slots. An empty `taken` proves that no card was given a
// place to fly to, which is how the banker side's trick is told from the defenders'.
class FakeScoreSlots final : public ITrvkScoreSlots {
public:
    int GetScoreSlotPosition(int card, CardPoint* point) override {
        taken.push_back(card);
        *point = {700, 40};
        // Each card gets the same place and the same result, so a flight always has a target and a
        // test needs to check only which cards went.
        return 1;
    }
    void ShowScoreCard(int card) override { shown.push_back(card); }
    void SetScoreCards(const int32_t* cards, int count) override { placed.assign(cards, cards + count); }
    std::vector<int> taken, shown, placed;
};

// The real view with its outward calls replaced by records. The overrides of the queue, the events
// and the animation note the call and then run the base code, so the behaviour under test stays
// the view's own; requests, chat, game data and moments stop here.
class TrickView final : public CTrvkTableView {
public:
    explicit TrickView(CGameApp& app) : app_(app) {}
    int OnEvent(const EngineMessage& message) override {
        // Noted before the base handler runs, with the tick of delivery. A release made inside
        // that handler therefore follows its play in the trace, and one finished play reads "DR".
        events.push_back({message.code, platform::TickCountMs()});
        if (message.code == TRVK_EVENT_CARDS_PLAYED || message.code == TRVK_EVENT_THROW_REFUSED) trace += 'D';
        return CTrvkTableView::OnEvent(message);
    }
    void ReleasePlayQueue() override {
        // Counts calls from wherever they come, the test's own included. A release too many shows
        // as an additional R.
        trace += 'R';
        CTrvkTableView::ReleasePlayQueue();
    }
    bool AnimateThrow(ThrowMessage& record) override {
        // Noted before the base view looks at the record, so a position it refuses is listed too.
        shownPositions.push_back(record.playIndex);
        return CTrvkTableView::AnimateThrow(record);
    }
    int SendThrowRequest(ThrowMessage& record, int32_t* forced) override {
        sends.push_back({platform::TickCountMs(), {record.play.cards, record.play.cards + record.play.count}});
        // With no scripted reply the request counts as answered with 10, and the caller's forced
        // cards stay as they were.
        if (answers.empty()) return 10;
        const Answer a = answers.front();
        // Replies are used up in order, one for each request, so a second send gets the second
        // reply.
        answers.erase(answers.begin());
        // Writes only the scripted cards. The entries after them keep what the caller put there,
        // so an empty list means no forced cards only if the caller filled the array with invalid
        // codes.
        std::copy(a.forced.begin(), a.forced.end(), forced);
        return a.result;
    }
    void SendGameData(int32_t subId, const void* /*data*/, int /*length*/) override { gameData.push_back(subId); }
    void AddChatText(const char* text) override { chat.emplace_back(text); }
    ITrvkScoreSlots* ScoreSlots() override { return slots; }
    void OnTrickMoment(const char* name) override { moments.emplace_back(name); }
    std::vector<uint32_t> Ticks(uint32_t code) const { return game_test::TicksOf(events, code); }

    std::vector<std::pair<uint32_t, uint32_t>> events;  // code, tick
    std::string trace;                                  // D a play delivered, R the queue released
    std::vector<int> shownPositions;
    std::vector<Send> sends;
    std::vector<Answer> answers;
    std::vector<std::string> chat;
    std::vector<std::string> moments;
    std::vector<int32_t> gameData;  // sub-ids sent
    // Not owned. The fixture points it at its own recorder once the view exists; until then the
    // view has no slots.
    ITrvkScoreSlots* slots = nullptr;

protected:
    CGameApp* App() override { return &app_; }

private:
    CGameApp& app_;
};

using game_test::CardOf;

// Takes a copy, so callers can compare two sets of cards without regard to order and keep their
// own lists as they are.
std::vector<int> Sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Builds one table for each test: chair 0 is the banker, hearts and the twos are trump, play is
// under way and no card has been led. A test deals, feeds play records to the view and moves the
// manual clock; the records in TrickView then tell what happened and when.
class TrvkTrickPlayTest : public WidgetTest {
protected:
    TrvkTrickPlayTest() {
        game_test::AddCardImages(rig_);
        for (const char* name : {"btnThrow", "btnRemind", "btn_LastThrow", "btn_KanFen", "btnSetBottom"}) {
            rig_.AddImage(name, lab::MakeButtonImage(84, 32));
        }
        TrvkTableInfo& t = Data().GetTableRecord();
        t.header.banker = kBanker;
        t.header.trumpRank = kTrumpRankValue;
        Data().SetTrumpSuit(kHearts);
        Data().SetStatus(TABLE_STATUS_THROW | TABLE_STATUS_PLAYING);
        // No lead on the table: -1 in the first chair entry goes with a count of 0. A test that
        // leaves a trick unfinished must set both back before the next lead.
        t.trickChairs[0] = -1;
        t.playsInTrick = 0;
        // Must use the same trump suit and rank as the table record, or the order of the hand and
        // the choice of the lowest card would follow another trump.
        GetTrvkRules().BuildDisplayOrder(kHearts, kTrumpRankValue);
        // The scene owns the view; view_ only points at it.
        view_ = rig_.scene->AddObject(std::make_unique<TrickView>(app_));
        const Rect rect{0, 0, 800, 600};
        view_->SetRect(&rect);
        view_->slots = &slots_;
        Settle();
    }
    // The view lets go of the application's handler as it goes: it must go
    // while the application (a member, gone before the rig) still lives.
    ~TrvkTrickPlayTest() override { rig_.objects->Unregister(view_->GetId()); }
    CTrvkGameData& Data() { return app_.GameData(); }
    TrvkTableInfo& Table() { return Data().GetTableRecord(); }
    TrvkCardState& F(int i) { return view_->Card(i)->TrvkFields(); }

    // The own hand holds exactly these codes (sprites 0..), each other chair
    // `others` face-down cards; the rest of the sprites are free.
    void Deal(const std::vector<int>& own, int others = 10) {
        // Starts from a clean set, so cards still shown from an earlier case in the same test are
        // gone. The own cards and three times `others` must fit into kTrvkCards; nothing checks
        // this.
        for (int i = 0; i < kTrvkCards; ++i) F(i).Reset();
        int s = 0;
        // Own card i goes to sprite i. Tests that care which of two equal cards comes later rely
        // on this numbering.
        for (size_t i = 0; i < own.size(); ++i, ++s) Give(s, kOwnChair, own[i], static_cast<int>(i));
        for (int chair = 0; chair < kTrvkChairs; ++chair) {
            if (chair == kOwnChair) continue;
            for (int k = 0; k < others; ++k, ++s) Give(s, chair, -1, k);
        }
        // Placing and arranging wait until the last sprite is given, so that both work on complete
        // hands.
        for (int chair = 0; chair < kTrvkChairs; ++chair) view_->PlaceHandCards(chair);
        view_->ArrangeHand(1);
    }
    void Give(int sprite, int chair, int code, int index) {
        TrvkCardState& f = F(sprite);
        f.state = SPRITE_IN_HAND;
        f.ownerChair = chair;
        f.seat = view_->ChairToSeat(chair);
        f.code = code;
        // Code 0 is a real card, so only a negative code makes a back. Deal passes -1 for the
        // other chairs.
        f.faceUp = code >= 0 ? 1 : 0;
        f.index = index;
    }
    void EmptyHand(int chair) {
        for (int i = 0; i < kTrvkCards; ++i) {
            // Only cards still in the hand go; those the chair has on the table stay shown.
            if (F(i).ownerChair == chair && F(i).state == SPRITE_IN_HAND) F(i).Reset();
        }
    }
    // Builds a play record as the server would send it. `position` is the place in the trick, 0
    // for the lead. `next` is the chair to play next, and on a closing play the winner, who is
    // credited with `points`. There must be no more than kPlayCards cards, as the copy does not
    // check.
    static ThrowMessage Play(int chair, int position, const std::vector<int>& cards, int type, int next,
                             int closes = 0, int points = 0) {
        ThrowMessage m;
        std::memset(&m, 0, sizeof m);
        m.chair = chair;
        m.playIndex = position;
        m.nextChair = next;
        m.trickClosed = closes;
        m.points = points;
        m.clockSeconds = 20;
        m.play.type = type;
        m.play.count = static_cast<int>(cards.size());
        // Has to come after the memset and before the copy: a zero left behind the played cards
        // would read as the real card with code 0.
        FillInvalidCards(m.play.cards, kPlayCards);
        std::copy(cards.begin(), cards.end(), m.play.cards);
        return m;
    }
    // The chair leads to the own chair.
    void LeadToOwn(const std::vector<int>& lead, int type) {
        view_->OnCardsPlayed(Play(kLeft, 0, lead, type, kOwnChair));
        // Long enough for the lead to be delivered and the turn to open, yet far shorter than an
        // animated play, so a led triple is still in flight when this returns.
        rig_.Wait(20, 1);
    }
    // Counts the chair's cards on the table; with inFlightOnly just those still moving. A count of
    // 0 in flight while cards are shown means that they have landed.
    int CountShown(int chair, bool inFlightOnly = false) {
        int n = 0;
        for (int i = 0; i < kTrvkCards; ++i) {
            n += F(i).ownerChair == chair && F(i).state == SPRITE_SHOWN && (!inFlightOnly || F(i).inFlight) ? 1 : 0;
        }
        return n;
    }
    std::vector<int> Selected() {
        std::vector<int> codes;
        for (int i = 0; i < kTrvkCards; ++i) {
            if (F(i).ownerChair == kOwnChair && F(i).state == SPRITE_IN_HAND && F(i).selected) codes.push_back(F(i).code);
        }
        return Sorted(codes);
    }
    void Select(const std::vector<int>& codes) {
        // Clears first, so the given codes replace the selection instead of adding to it. The
        // check at the end brings the throw button up to date, and ThrowEnabled reads that button.
        view_->DeselectAllCards();
        view_->SetCardsSelected(codes.data(), static_cast<int>(codes.size()));
        view_->CheckSelection();
    }
    bool ThrowEnabled() {
        ButtonControl* b = view_->Buttons().throwCards;
        // A hidden button counts as disabled, whatever its input state.
        return b->IsShown() && b->IsInputEnabled();
    }
    std::vector<std::string> SoundsWith(const std::vector<std::string>& names) {
        std::vector<std::string> found;
        // Taking the sounds empties the record, including those not asked for. To check several
        // sounds of one moment, name them in a single call; the result keeps the order in which
        // they were played.
        for (const std::string& s : rig_.TakeSounds()) {
            for (const std::string& name : names) {
                if (s.find(name) != std::string::npos) found.push_back(name);
            }
        }
        return found;
    }
    void OwnTurnLeading() {
        // Puts the own chair on turn without a play before it, so the view treats the turn as a
        // lead. It has to be set before the buttons are asked for.
        Data().SetInfoValue(kOwnChair);
        view_->ShowTurnButtons();
    }

    testing_support::ScopedGameCardCallbacks callbacks_;
    TrickApp app_;
    // Set in the constructor and not owned; it stays valid until the destructor unregisters the
    // view.
    TrickView* view_ = nullptr;
    FakeScoreSlots slots_;
};

// --- the play queue's pace ---

TEST_F(TrvkTrickPlayTest, PlaysArrivingInOneTickAreShownOneAtATimeInArrivalOrder) {
    Deal({CardOf(kSpades, 5), CardOf(kSpades, 6), CardOf(kSpades, 7)});
    const int s[] = {CardOf(kSpades, 3, 1), CardOf(kSpades, 8, 1), CardOf(kSpades, 10, 1), CardOf(kSpades, 11, 1)};
    // Chair 3 leads, the own chair follows last; the fourth play closes the trick.
    view_->OnCardsPlayed(Play(3, 0, {s[0]}, PLAY_SINGLE, 0));
    view_->OnCardsPlayed(Play(0, 1, {s[1]}, PLAY_SINGLE, 1));
    view_->OnCardsPlayed(Play(1, 2, {s[2]}, PLAY_SINGLE, 3));
    view_->OnCardsPlayed(Play(3, 3, {s[3]}, PLAY_SINGLE, 3, 1, 0));
    view_->OnCardsPlayed(Play(3, 0, {CardOf(kClubs, 4, 1)}, PLAY_SINGLE, 0));
    // Steps of 1 ms keep the recorded ticks exact; the total leaves room for four plays, the hold
    // of the closing one and the next lead.
    rig_.Wait(3000, 1);
    EXPECT_EQ(view_->shownPositions, (std::vector<int>{0, 1, 2, 3, 0}));
    // Never two in flight: every delivery after the previous one's release.
    EXPECT_EQ(view_->trace, "DRDRDRDRDR");
    const std::vector<uint32_t> ticks = view_->Ticks(TRVK_EVENT_CARDS_PLAYED);
    ASSERT_EQ(ticks.size(), 5u);
    // Equal ticks would mean that two plays were let through together.
    for (size_t i = 1; i < ticks.size(); ++i) EXPECT_GT(ticks[i], ticks[i - 1]) << i;
    // The closing play held the queue until its digits ended.
    const std::vector<uint32_t> done = view_->Ticks(TABLE_EVENT_SCORE_DIGITS_DONE);
    ASSERT_EQ(done.size(), 1u);
    // ticks[3] is the closing play and ticks[4] the next trick's lead. The digits must end no
    // sooner than the pause after the first, and before the second.
    EXPECT_GE(done[0] - ticks[3], kTrvkBankerSidePauseMs);
    EXPECT_GT(ticks[4], done[0]);
    // The last trick is kept by position.
    EXPECT_EQ(view_->LastTrickPlay(3).cards[0], s[3]);
    EXPECT_EQ(view_->moments, std::vector<std::string>{"trick"});
}

TEST_F(TrvkTrickPlayTest, AReleaseFromOutsideEndsATricksHoldSoItsDigitsReleaseNothing) {
    Deal({CardOf(kSpades, 5)});
    // A closing play alone is enough to start the hold; the second record waits behind it in the
    // queue.
    view_->OnCardsPlayed(Play(3, 3, {CardOf(kClubs, 7, 1)}, PLAY_SINGLE, 3, 1, 0));
    view_->OnCardsPlayed(Play(3, 0, {CardOf(kClubs, 8, 1)}, PLAY_SINGLE, 0));
    rig_.Wait(100, 1);
    EXPECT_EQ(view_->trace, "D");
    // The game's reset releases the queue while the trick's close holds it.
    view_->ReleasePlayQueue();
    rig_.Wait(2000, 1);
    ASSERT_EQ(view_->Ticks(TABLE_EVENT_SCORE_DIGITS_DONE).size(), 1u);
    // The first R is the one made from outside, the second D and R belong to the waiting play. If
    // the digits' end released the queue as well, a third R would stand here.
    EXPECT_EQ(view_->trace, "DRDR");
}

// A play of n cards lands after n + 3 steps of 30 ms: a triple after 6 x 30 = 180 ms, a tractor of
// two triples after 9 x 30 = 270 ms. A mixed throw moves only from four cards on, while four of a
// kind and the quad tractor appear at once in spite of their size.
TEST_F(TrvkTrickPlayTest, AnimatedTypesMoveInCardByCardAndEndAfterNPlus3Steps) {
    struct Case {
        const char* label;
        int type;
        int n;
        bool animated;
    };
    const Case cases[] = {
        {"triple", PLAY_TRIPLE, 3, true},
        {"five-ten-king", PLAY_FIVE_TEN_KING, 3, true},
        {"pair tractor", PLAY_PAIR_TRACTOR, 4, true},
        {"triple tractor", PLAY_TRIPLE_TRACTOR, 6, true},
        {"mixed of 4", PLAY_MIXED_THROW, 4, true},
        {"single", PLAY_SINGLE, 1, false},
        {"pair", PLAY_PAIR, 2, false},
        {"four", PLAY_FOUR, 4, false},
        {"quad tractor", PLAY_QUAD_TRACTOR, 8, false},
        {"mixed of 3", PLAY_MIXED_THROW, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Twenty cards for each other chair, so that chair 3 can cover the eight of the quad
        // tractor.
        Deal({CardOf(kSpades, 5)}, 20);
        std::vector<int> cards;
        // The cards do not form the named type: they are single clubs from value 2 to 9. The type
        // in the record alone decides whether the play is animated.
        for (int i = 0; i < c.n; ++i) cards.push_back(CardOf(kClubs, 2 + i % 8, i / 8 + 1));
        view_->events.clear();
        view_->OnCardsPlayed(Play(3, 0, cards, c.type, 0));
        rig_.Wait(1, 1);
        const std::vector<uint32_t> delivered = view_->Ticks(TRVK_EVENT_CARDS_PLAYED);
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(CountShown(3), c.n);
        if (!c.animated) {
            EXPECT_EQ(CountShown(3, true), 0);
            // Lets the queue come free, so the next case's play is delivered within its first
            // millisecond.
            rig_.Wait(200, 1);
            continue;
        }
        EXPECT_GT(CountShown(3, true), 0);
        uint32_t landed = 0;
        // Polls each millisecond for the moment when no card is in flight any more, and gives up
        // after a second so that a stuck card cannot hang the test.
        for (int ms = 0; ms < 1000 && landed == 0; ++ms) {
            rig_.Wait(1, 1);
            if (CountShown(3, true) == 0) landed = platform::TickCountMs();
        }
        const uint32_t expected = static_cast<uint32_t>(c.n + 3) * 30;
        // The slack covers the 1 ms grain of the polling: a triple may land from 179 to 182 ms
        // after its delivery.
        EXPECT_GE(landed - delivered[0], expected - 1);
        EXPECT_LE(landed - delivered[0], expected + 2);
    }
}

TEST_F(TrvkTrickPlayTest, ARefusedThrowShowsFor1500MsReturnsFaceUpThenTheNextPlayComes) {
    const std::vector<int> own = {CardOf(kSpades, 5), CardOf(kSpades, 6), CardOf(kClubs, 9)};
    Deal(own);
    // Both records arrive in one tick. The refusal must use up its whole show time before the
    // accepted single comes out of the queue.
    view_->OnCardsPlayedB(Play(kOwnChair, 0, {own[0], own[1]}, PLAY_MIXED_THROW, kOwnChair));
    view_->OnCardsPlayed(Play(kOwnChair, 0, {own[0]}, PLAY_SINGLE, 3));
    rig_.Wait(2, 1);
    ASSERT_EQ(view_->Ticks(TRVK_EVENT_THROW_REFUSED).size(), 1u);
    const uint32_t shown = view_->Ticks(TRVK_EVENT_THROW_REFUSED)[0];
    EXPECT_EQ(CountShown(kOwnChair), 2);
    EXPECT_EQ(SoundsWith({"Snd_failed"}).size(), 1u);
    // Looks just before the end and then just after it: the cards are still shown about 8 ms
    // early, and 20 ms later they must have gone back.
    rig_.Wait(kTrvkRefusedShowMs - 10, 1);
    EXPECT_EQ(CountShown(kOwnChair), 2);
    EXPECT_TRUE(view_->Ticks(TRVK_EVENT_CARDS_PLAYED).empty());
    rig_.Wait(20, 1);
    const std::vector<uint32_t> back = view_->Ticks(TRVK_EVENT_RETURN_SHOWN);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_GE(back[0] - shown, kTrvkRefusedShowMs);
    EXPECT_LE(back[0] - shown, kTrvkRefusedShowMs + 1);
    // Back in the hand with their faces, then the accepted play.
    const std::vector<uint32_t> played = view_->Ticks(TRVK_EVENT_CARDS_PLAYED);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_GT(played[0], back[0]);
    EXPECT_EQ(view_->trace, "DRDR");
    for (int i = 0; i < kTrvkCards; ++i) {
        // This is the refused card that the accepted play does not use, so it must be back in the
        // hand. own[0] is on the table again by now.
        if (F(i).code == own[1]) {
            EXPECT_EQ(F(i).state, SPRITE_IN_HAND);
            EXPECT_EQ(F(i).faceUp, 1);
        }
    }
}

TEST_F(TrvkTrickPlayTest, ABadPositionIsReportedAndLeavesTheTrickAsItWas) {
    Deal({CardOf(kSpades, 5)});
    view_->OnCardsPlayed(Play(3, 0, {CardOf(kClubs, 7, 1)}, PLAY_SINGLE, 0));
    rig_.Wait(20, 1);
    // Copied after a good lead by chair 3, so the lead key can be compared once the bad record has
    // passed.
    const TrvkTableInfo before = Table();
    // Even with the trick-complete flag, which used to clear the lead first.
    view_->OnCardsPlayed(Play(0, 4, {CardOf(kClubs, 8, 1)}, PLAY_SINGLE, 1, 1, 10));
    view_->OnCardsPlayed(Play(0, 1, {CardOf(kClubs, 9, 1)}, PLAY_SINGLE, 1));
    rig_.Wait(20, 1);
    ASSERT_EQ(view_->chat.size(), 1u);
    EXPECT_EQ(view_->chat[0], "错误的出牌序位 throwcnt=4\r\n");
    // The 4 is listed because the recorder notes a position before the view judges it. That it had
    // no effect shows in the table record and in chair 0's single shown card.
    EXPECT_EQ(view_->shownPositions, (std::vector<int>{0, 4, 1}));
    // The refused record changed nothing; the next one was shown.
    EXPECT_EQ(Table().trickChairs[0], 3);
    EXPECT_EQ(Table().leadKey, before.leadKey);
    EXPECT_EQ(Table().plays[1].cards[0], CardOf(kClubs, 9, 1));
    EXPECT_EQ(CountShown(0), 1);
}

// The trick holds 5 + 10 + 10 = 25 points. For the banker's side they are counted after a pause
// with no flight; for the defenders each of the three cards flies to a slot first; with the own
// hand empty neither digits nor points appear.
TEST_F(TrvkTrickPlayTest, TrickPointsFlyOnlyForTheDefendersAndTheLastTrickShowsNoDigits) {
    const int five = CardOf(kClubs, 4, 1), ten = CardOf(kClubs, 9, 1), king = CardOf(kClubs, 12, 1);
    struct Case {
        const char* label;
        int winner;
        bool ownHandEmpty;
        bool flies;
        bool digits;
    };
    for (const Case c : {Case{"banker side", kBanker, false, false, true}, Case{"defenders", 3, false, true, true},
                         Case{"last trick", 3, true, false, false}}) {
        SCOPED_TRACE(c.label);
        Deal({CardOf(kSpades, 5)});
        // Only the own hand is emptied. The other chairs still hold cards, so it is the own hand
        // that marks the last trick here.
        if (c.ownHandEmpty) EmptyHand(kOwnChair);
        view_->events.clear();
        view_->trace.clear();
        // Assigned in place: the view keeps the address of slots_, so the records are cleared
        // without its pointer going stale.
        slots_ = FakeScoreSlots();
        rig_.TakeSounds();
        view_->OnCardsPlayed(Play(3, 0, {five}, PLAY_SINGLE, 0));
        view_->OnCardsPlayed(Play(0, 1, {ten}, PLAY_SINGLE, 1));
        // Closes the trick with its third play. The next chair in the record is the winner, and
        // the 25 points go to that chair's block.
        view_->OnCardsPlayed(Play(1, 2, {king}, PLAY_SINGLE, c.winner, 1, 25));
        rig_.Wait(3000, 1);
        const std::vector<uint32_t> ticks = view_->Ticks(TRVK_EVENT_CARDS_PLAYED);
        ASSERT_EQ(ticks.size(), 3u);
        EXPECT_EQ(view_->trace, "DRDRDR");
        const std::vector<std::string> sounds = SoundsWith({"Snd_flyscore", "Snd_WinScore"});
        const std::vector<uint32_t> counted = view_->Ticks(TRVK_EVENT_TRICK_POINTS);
        if (!c.digits) {
            EXPECT_TRUE(counted.empty());
            EXPECT_TRUE(sounds.empty());
            continue;
        }
        ASSERT_EQ(counted.size(), 1u);
        EXPECT_EQ(Table().chairBlocks[c.winner].points, 25);
        if (c.flies) {
            EXPECT_EQ(Sorted(slots_.shown), Sorted({five, ten, king}));
            // One flight sound for each point card, then a single one for the count.
            EXPECT_EQ(sounds, (std::vector<std::string>{"Snd_flyscore", "Snd_flyscore", "Snd_flyscore", "Snd_WinScore"}));
        } else {
            EXPECT_TRUE(slots_.taken.empty());
            EXPECT_EQ(sounds, (std::vector<std::string>{"Snd_WinScore"}));
            // Measured from the closing play: the pause, one step of 30 ms and up to 2 ms of
            // slack.
            EXPECT_GE(counted[0] - ticks[2], kTrvkBankerSidePauseMs + 30);
            EXPECT_LE(counted[0] - ticks[2], kTrvkBankerSidePauseMs + 32);
        }
        // Back to zero, so the points of one case are not carried into the next.
        Table().chairBlocks[c.winner].points = 0;
    }
}

TEST_F(TrvkTrickPlayTest, APlayShowsNoMoreCardsThanItsBodyHolds) {
    struct Case {
        int count;
        size_t length;
        int held;
    };
    // The smallest limit wins. 124 bytes have room for three codes, whatever the count says; 100
    // bytes end before the first code; a long body is still cut at 64; a negative count gives 0.
    for (const Case c : {Case{300, 124, 3}, Case{5, 1000, 5}, Case{100, 1000, 64}, Case{-1, 200, 0}, Case{3, 100, 0}}) {
        EXPECT_EQ(ClampPlayCount(c.count, c.length), c.held) << c.count << " " << c.length;
    }
    // Through the handler: a body of 124 bytes claiming 300 cards.
    Deal({CardOf(kSpades, 5)}, 20);
    app_.Handler().SetTrvkView(view_);
    ThrowMessage m = Play(3, 0, {CardOf(kClubs, 5, 1), CardOf(kClubs, 6, 1), CardOf(kClubs, 7, 1)}, PLAY_MIXED_THROW, 0);
    m.play.count = 300;
    // Passes the short length although the record in memory is longer, so the limit has to come
    // from the length and not from the structure.
    app_.Handler().OnNotify(CG_NTF_CARDS_PLAYED, reinterpret_cast<const uint8_t*>(&m), 124);
    rig_.Wait(20, 1);
    EXPECT_EQ(CountShown(3), 3);
    // The table record must hold the reduced count too, since later steps read the cards by it.
    EXPECT_EQ(Table().plays[0].count, 3);
}

// --- the own turn ---

TEST_F(TrvkTrickPlayTest, TheSelectionIsCheckedByTheRulesForLeadAndFollow) {
    const std::vector<int> mixed = {CardOf(kSpades, 13), CardOf(kClubs, 3), CardOf(kDiamonds, 6)};
    // A whole hand of three suits is no throw, yet its flag lets it lead.
    for (const int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        Deal(mixed);
        Table().wholeHandFlags[kOwnChair] = flag;
        OwnTurnLeading();
        // Confirms the premise: the rules give this hand no throw type, so when the button is
        // enabled that is due to the flag alone.
        ASSERT_EQ(GetTrvkRules().GetThrowType(mixed.data(), mixed.data(), 3, kHearts, kTrumpRankValue), 0);
        Select(mixed);
        EXPECT_EQ(ThrowEnabled(), flag != 0);
        Select({mixed[0]});
        EXPECT_TRUE(ThrowEnabled());
    }

    // Following a lead of five spades with a hand of eight spades.
    std::vector<int> spades;
    for (int v = 3; v <= 10; ++v) spades.push_back(CardOf(kSpades, v));
    Deal(spades);
    Table().wholeHandFlags[kOwnChair] = 0;
    std::vector<int> lead;
    // Five spades in copies other than the own ones. The hand holds eight, so the led suit can be
    // followed in full and the number selected is what decides.
    for (int v = 2; v <= 6; ++v) lead.push_back(CardOf(kSpades, v, 1 + v % 2));
    LeadToOwn(lead, PLAY_MIXED_THROW);
    EXPECT_EQ(view_->FollowCount(), 5);
    struct Case {
        int selected;
        bool enabled;
        const char* note;
    };
    // The note gives the difference from the lead's five: three selected are 2 short, six are 1
    // over, five need no note. With nothing selected the full five are missing.
    for (const Case c : {Case{3, false, "缺2张"}, Case{6, false, "多1张"}, Case{5, true, ""}, Case{0, false, "缺5张"}}) {
        SCOPED_TRACE(c.selected);
        Select(std::vector<int>(spades.begin(), spades.begin() + c.selected));
        EXPECT_EQ(ThrowEnabled(), c.enabled);
        EXPECT_EQ(FollowCountText(5, c.selected), c.note);
        ASSERT_NE(view_->FollowNote(), nullptr);
        EXPECT_EQ(view_->FollowNote()->IsShown(), *c.note != '\0');
    }
    // A follow of a lead of 3 cards or fewer shows no note.
    EXPECT_EQ(FollowCountText(3, 1), "");
    EXPECT_EQ(FollowCountText(2, 5), "");
}

// With two spades to a led pair there is nothing to choose, so both are raised with a sound. With
// three the player has a choice, and nothing is raised.
TEST_F(TrvkTrickPlayTest, TheLedSuitIsPreselectedWhenTheHandHasNoMoreOfItThanTheLead) {
    struct Case {
        const char* label;
        int ownSpades;
        bool raised;
    };
    for (const Case c : {Case{"two spades to a pair", 2, true}, Case{"three spades to a pair", 3, false}}) {
        SCOPED_TRACE(c.label);
        std::vector<int> own = {CardOf(kClubs, 8), CardOf(kDiamonds, 8)};
        std::vector<int> spades;
        // Values 3, 5 and 7, so the own spades hold no pair and no neighbours; only their number
        // differs between the cases.
        for (int i = 0; i < c.ownSpades; ++i) spades.push_back(CardOf(kSpades, 3 + 2 * i));
        own.insert(own.end(), spades.begin(), spades.end());
        Deal(own);
        rig_.TakeSounds();
        LeadToOwn({CardOf(kSpades, 12, 1), CardOf(kSpades, 12, 2)}, PLAY_PAIR);
        EXPECT_EQ(Selected(), c.raised ? Sorted(spades) : std::vector<int>{});
        EXPECT_EQ(SoundsWith({"Snd_hit"}).size(), c.raised ? 1u : 0u);
        view_->OnCardsPlayed(Play(kOwnChair, 1, {own[0]}, PLAY_SINGLE, 3));
        rig_.Wait(20, 1);
        // The trick was left after two plays, so its lead is taken off the table by hand;
        // otherwise the next case would not start with a fresh lead.
        Table().trickChairs[0] = -1;
        Table().playsInTrick = 0;
    }
}

TEST_F(TrvkTrickPlayTest, TheHintRaisesTheRulesSuggestionOrTheLastOwnCard) {
    std::vector<int> own;
    for (int v = 3; v <= 8; ++v) own.push_back(CardOf(kSpades, v));
    own.push_back(CardOf(kClubs, 10));
    own.push_back(CardOf(kClubs, 10, 1));
    Deal(own);
    OwnTurnLeading();
    ASSERT_TRUE(view_->Buttons().throwCards->IsShown());
    // Leading: no hint button to press, the hand's last card is the hint.
    view_->DeselectAllCards();
    // This call has a side effect besides its result: it raises the hand's last card, which the
    // next check looks for.
    ASSERT_EQ(view_->GetHandEndPosition(), 1);
    // Finds the last card by its index in the hand, not by sprite number, as arranging the hand
    // may order the cards differently.
    int last = -1, lastIndex = -1;
    for (int i = 0; i < kTrvkCards; ++i) {
        if (F(i).ownerChair == kOwnChair && F(i).state == SPRITE_IN_HAND && F(i).index > lastIndex) {
            lastIndex = F(i).index;
            last = F(i).code;
        }
    }
    EXPECT_EQ(Selected(), std::vector<int>{last});

    // A tractor of two spade pairs, four cards, against six single spades in the hand. There is a
    // real choice, so nothing is preselected and the rules must suggest.
    const std::vector<int> lead = {CardOf(kSpades, 11, 1), CardOf(kSpades, 11, 2), CardOf(kSpades, 12, 1),
                                   CardOf(kSpades, 12, 2)};
    LeadToOwn(lead, PLAY_PAIR_TRACTOR);
    ASSERT_TRUE(view_->Buttons().remind->IsShown());
    int hand[kHandCards], hint[kHandCards], padded[kPlayCards];
    // The rules are given fixed lengths, so the unused entries must hold invalid codes. Whatever
    // stood there before could pass for a card.
    FillInvalidCards(hand, kHandCards);
    FillInvalidCards(hint, kHandCards);
    FillInvalidCards(padded, kPlayCards);
    std::copy(own.begin(), own.end(), hand);
    std::copy(lead.begin(), lead.end(), padded);
    CTrvkTable& rules = GetTrvkRules();
    const int key = rules.GetPlayKey(padded, kHandCards, kHearts, kTrumpRankValue);
    ASSERT_EQ(rules.SuggestFollow(hand, kHandCards, hint, key, 4, padded, kHearts, kTrumpRankValue), 1);
    std::vector<int> expected;
    for (int code : hint) {
        if (code >= 0) expected.push_back(code);
    }
    // The same event the button sends. The view must arrive at the cards that the direct call to
    // the rules gave above.
    view_->OnEvent(EngineMessage(view_->GetId(), CARD_BUTTON_REMIND));
    EXPECT_EQ(Selected(), Sorted(expected));
    EXPECT_TRUE(ThrowEnabled());
    // A look-on user gets no hint.
    app_.SetLookOn(1);
    view_->DeselectAllCards();
    view_->OnRemindButton();
    EXPECT_TRUE(Selected().empty());
}

// A turn with a whole hand counts as a game's first. The second request with the same hand adds
// nothing; after a turn with one card, a whole hand is taken as a new game and pictured again.
TEST_F(TrvkTrickPlayTest, TheFirstOwnTurnOfAGameIsPicturedOnce) {
    std::vector<int> whole;
    for (int code = 0; code < kHandCards; ++code) whole.push_back(code);
    Deal(whole);
    LeadToOwn({CardOf(kClubs, 9, 2)}, PLAY_SINGLE);
    view_->ShowTurnButtons();
    EXPECT_EQ(view_->moments, std::vector<std::string>{"own-turn"});
    // Later turns with fewer cards are not pictured; the next game's first is.
    Deal({CardOf(kSpades, 5)});
    view_->ShowTurnButtons();
    Deal(whole);
    view_->ShowTurnButtons();
    EXPECT_EQ(view_->moments, (std::vector<std::string>{"own-turn", "own-turn"}));
}

TEST_F(TrvkTrickPlayTest, AnOvertimeLeadThrowsTheLowestDisplayOrderTheLaterSpriteOnATie) {
    // Two equal spade fives (one display order) and a higher card.
    const int five0 = CardOf(kSpades, 4, 0), five1 = CardOf(kSpades, 4, 1);
    Deal({CardOf(kSpades, 13), five0, five1});
    CTrvkTable& rules = GetTrvkRules();
    ASSERT_EQ(rules.GetCardDisplayOrder(five0), rules.GetCardDisplayOrder(five1));
    ASSERT_LT(rules.GetCardDisplayOrder(five0), rules.GetCardDisplayOrder(CardOf(kSpades, 13)));
    // The later sprite of the two: sprites 1 and 2 hold them in that order.
    const int later = F(2).code;
    OwnTurnLeading();
    view_->OnOvertime();
    ASSERT_EQ(view_->sends.size(), 1u);
    EXPECT_EQ(view_->sends[0].cards, std::vector<int>{later});
    // Automatic play is asked for; the server's confirmation turns it on.
    EXPECT_EQ(view_->gameData, std::vector<int32_t>{CARD_SUB_AUTOPLAY_ON});
    // Plays the server's part. The overtime itself only sends the request.
    view_->ShowAutoPlayOn(kOwnChair);
    EXPECT_EQ(view_->IsAutoPlay(), 1);
    // Following: the suggestion; the automatic play stays on.
    std::vector<int> spades = {CardOf(kSpades, 6), CardOf(kSpades, 7), CardOf(kClubs, 3)};
    Deal(spades);
    LeadToOwn({CardOf(kSpades, 10, 1)}, PLAY_SINGLE);
    view_->OnOvertime();
    ASSERT_EQ(view_->sends.size(), 2u);
    // One card answers a single. It has to be a spade, as the hand can follow the led suit.
    ASSERT_EQ(view_->sends[1].cards.size(), 1u);
    EXPECT_EQ(GetCardSuit(view_->sends[1].cards[0]), kSpades);
    // Already on: nothing more is asked.
    EXPECT_EQ(view_->gameData, std::vector<int32_t>{CARD_SUB_AUTOPLAY_ON});
}

TEST_F(TrvkTrickPlayTest, TheLastCardsPlayThemselves500MsLaterWhileTheEngineRuns) {
    const std::vector<int> own = {CardOf(kSpades, 6), CardOf(kClubs, 7)};
    Deal(own, 2);
    // The chair after the own one has played its last cards.
    EmptyHand(3);
    // The lead takes two cards and the own hand has just two, so no choice is left and the play
    // needs no click.
    LeadToOwn({CardOf(kSpades, 10, 1), CardOf(kClubs, 11, 1)}, PLAY_MIXED_THROW);
    const uint32_t turn = view_->Ticks(TRVK_EVENT_CARDS_PLAYED)[0];
    // Meanwhile the engine keeps delivering: a delayed event arrives first.
    const EngineMessage tick(view_->GetId(), TABLE_EVENT_CLOCK_TICK);
    // Due at 200 ms, ahead of the automatic play at 500. If the view waited by blocking, this
    // event would come only after the send.
    view_->DelayAction(200, &tick);
    rig_.Wait(600, 1);
    ASSERT_EQ(view_->sends.size(), 1u);
    EXPECT_EQ(Sorted(view_->sends[0].cards), Sorted(own));
    EXPECT_GE(view_->sends[0].tick - turn, kTrvkLastPlayDelayMs);
    EXPECT_LE(view_->sends[0].tick - turn, kTrvkLastPlayDelayMs + 1);
    ASSERT_EQ(view_->Ticks(TABLE_EVENT_CLOCK_TICK).size(), 1u);
    EXPECT_LT(view_->Ticks(TABLE_EVENT_CLOCK_TICK)[0], view_->sends[0].tick);
}

// The two buttons stand apart only when both are needed: following with the hint on gives 400 + 60
// and 400 - 60. With the hint off the throw button takes the centre, though the hint's place is
// still worked out as 340.
TEST_F(TrvkTrickPlayTest, ThePlayButtonsStandAtTheCentreOrSixtyAside) {
    struct Case {
        bool leading;
        bool remind;
        int throwX;
        int remindX;
    };
    for (const Case c : {Case{true, true, 400, 400}, Case{false, true, 460, 340}, Case{true, false, 400, 400},
                         Case{false, false, 400, 340}}) {
        const PlayButtonPlaces p = PlacePlayButtons(400, 600, 50, 60, 32, c.leading, c.remind);
        EXPECT_EQ(p.throwX, c.throwX) << c.leading << c.remind;
        EXPECT_EQ(p.remindX, c.remindX) << c.leading << c.remind;
        // 600 - 140 - 16 - 8 = 436 in each case, where 16 is half the button's height of 32.
        // Neither flag moves the buttons up or down.
        EXPECT_EQ(p.y, 600 - (60 + 50 + 30) - 16 - 8);
    }
    // The view places them so: following with the hint button on.
    std::vector<int> own = {CardOf(kSpades, 6), CardOf(kSpades, 7), CardOf(kClubs, 3)};
    Deal(own);
    LeadToOwn({CardOf(kSpades, 10, 1)}, PLAY_SINGLE);
    EXPECT_EQ(view_->Buttons().throwCards->GetX(), view_->Geometry().width / 2 + 60);
    EXPECT_EQ(view_->Buttons().remind->GetX(), view_->Geometry().width / 2 - 60);
}

TEST_F(TrvkTrickPlayTest, RefusedForcedCardsAreSentOnceExactly1000MsLater) {
    const std::vector<int> own = {CardOf(kSpades, 13), CardOf(kClubs, 9), CardOf(kClubs, 10), CardOf(kClubs, 11)};
    Deal(own, 20);
    // A triple led to the own chair flies in; its clubs are preselected.
    LeadToOwn({CardOf(kClubs, 5, 1), CardOf(kClubs, 5, 2), CardOf(kClubs, 5, 3)}, PLAY_TRIPLE);
    // Three clubs against a led triple is the no-choice case, so the selection is ready without a
    // click.
    ASSERT_EQ(Selected(), Sorted({own[1], own[2], own[3]}));
    ASSERT_TRUE(ThrowEnabled());
    EXPECT_GT(CountShown(kLeft, true), 0);
    // The first reply forces two cards. The second refuses even those and names another; if it
    // were answered, there would be a third send.
    view_->answers = {{kMixedThrowRefused, {own[1], own[2]}}, {kMixedThrowRefused, {own[1]}}};
    rig_.TakeSounds();
    const uint32_t clicked = platform::TickCountMs();
    view_->OnEvent(EngineMessage(view_->GetId(), CARD_BUTTON_THROW));
    ASSERT_EQ(view_->sends.size(), 1u);
    EXPECT_EQ(view_->chat, (std::vector<std::string>{" <z=vm系统通知> <c=255>甩牌失败 出小<>\r\n"}));
    EXPECT_EQ(SoundsWith({"Snd_failed"}).size(), 1u);
    EXPECT_TRUE(view_->IsForcedThrowPending());
    // 10 ms before the delay is over nothing more may have gone out; the 20 ms after that carry
    // the clock past it.
    rig_.Wait(kTrvkForcedThrowDelayMs - 10, 1);
    EXPECT_EQ(view_->sends.size(), 1u);
    // The engine ran through the wait: the led cards landed meanwhile.
    EXPECT_EQ(CountShown(kLeft, true), 0);
    rig_.Wait(20, 1);
    ASSERT_EQ(view_->sends.size(), 2u);
    EXPECT_GE(view_->sends[1].tick - clicked, kTrvkForcedThrowDelayMs);
    EXPECT_LE(view_->sends[1].tick - clicked, kTrvkForcedThrowDelayMs + 1);
    EXPECT_EQ(Sorted(view_->sends[1].cards), Sorted({own[1], own[2]}));
    EXPECT_EQ(Selected(), Sorted({own[1], own[2]}));
    // The forced cards' own refusal is reported, never answered again.
    rig_.Wait(3000, 5);
    // Still two sends after three more seconds, although the second reply named a forced card. The
    // chat holds one message for each refusal.
    EXPECT_EQ(view_->sends.size(), 2u);
    EXPECT_FALSE(view_->IsForcedThrowPending());
    EXPECT_EQ(view_->chat.size(), 2u);
    // A refusal without forced cards only reports.
    view_->answers = {{kMixedThrowRefused, {}}};
    // The result comes back to the caller as received. With no forced cards in the reply, the wait
    // after it must bring no further send.
    EXPECT_EQ(view_->SendThrow(own.data(), 1), kMixedThrowRefused);
    rig_.Wait(2000, 5);
    EXPECT_EQ(view_->sends.size(), 3u);
}

TEST_F(TrvkTrickPlayTest, ALookOnUserSeesEveryPlayRefusalAndTrickEndAndSendsNothing) {
    app_.SetLookOn(1);
    Deal({CardOf(kSpades, 5), CardOf(kSpades, 6), CardOf(kClubs, 7)}, 10);
    // The watched chair's cards are backs to a look-on user.
    for (int i = 0; i < kTrvkCards; ++i) {
        if (F(i).ownerChair == kOwnChair) {
            F(i).code = -1;
            F(i).faceUp = 0;
        }
    }
    const int five = CardOf(kClubs, 4, 1);
    view_->OnCardsPlayedB(Play(kLeft, 0, {CardOf(kSpades, 9, 1), CardOf(kClubs, 9, 2)}, PLAY_MIXED_THROW, kLeft));
    view_->OnCardsPlayed(Play(kLeft, 0, {CardOf(kSpades, 10, 1)}, PLAY_SINGLE, kOwnChair));
    view_->OnCardsPlayed(Play(kOwnChair, 1, {CardOf(kSpades, 11, 1)}, PLAY_SINGLE, 3));
    view_->OnCardsPlayed(Play(3, 2, {five}, PLAY_SINGLE, 0));
    view_->OnCardsPlayed(Play(0, 3, {CardOf(kSpades, 12, 1)}, PLAY_SINGLE, 0, 1, 5));
    rig_.Wait(4000, 1);
    // Five records, five deliveries, each followed by one release: a look-on user's queue keeps
    // the same pace as a player's.
    EXPECT_EQ(view_->trace, "DRDRDRDRDR");
    EXPECT_EQ(view_->Ticks(TRVK_EVENT_RETURN_SHOWN).size(), 1u);
    EXPECT_EQ(view_->Ticks(TRVK_EVENT_TRICK_POINTS).size(), 1u);
    EXPECT_EQ(Table().chairBlocks[0].points, 5);
    EXPECT_FALSE(view_->Buttons().throwCards->IsShown());
    EXPECT_FALSE(view_->Buttons().remind->IsShown());
    // The watched chair's turn: no preselection, no hint, no play at the clock's end.
    view_->OnCardsPlayed(Play(kLeft, 0, {CardOf(kSpades, 13, 1)}, PLAY_SINGLE, kOwnChair));
    rig_.Wait(20, 1);
    // The handlers are called directly, as their buttons are hidden. Each must itself turn a
    // look-on user away.
    view_->OnRemindButton();
    view_->OnOvertime();
    view_->OnThrowButton();
    // Waits beyond the 500 ms of the automatic last play, so a send that was only delayed would be
    // seen too.
    rig_.Wait(1000, 5);
    EXPECT_TRUE(Selected().empty());
    EXPECT_TRUE(view_->sends.empty());
}

}  // namespace

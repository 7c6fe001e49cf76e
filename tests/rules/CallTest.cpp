// Trump calls: the base check of counter-calls and supplementary calls, the
// game's calls during the deal and the end of the call window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kpl/KplLog.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/rules/GameTable.h"
#include "tests/fixtures/rules/PlayCards.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

using namespace testing_support;

// Lets a test fill a hand directly, without a deal. Four copies is the default, enough to back the
// largest call made below.
class CallTable : public BasePlayTable {
public:
    explicit CallTable(int options) : BasePlayTable(options) {}
    void Hold(int chair, int card, int copies = 4) { hands_[chair][GetCardKindIndex(card, 0)] += copies; }
};

// Suit and value are read from the code through the card callbacks, so the fixture's callbacks
// must already be in place. Fields not set here stay zero.
TrumpCallMessage Call(int chair, int card, int count) {
    TrumpCallMessage m{};
    m.chair = chair;
    m.card = card;
    m.suit = GetCardSuit(card, 0);
    m.value = GetCardValue(card, 0);
    m.count = count;
    m.lastWord = -1;
    return m;
}

class CallTest : public ::testing::Test {
protected:
    // The date is set before the log is opened, because `Log()` looks for a file name that carries
    // 20240303.
    void SetUp() override {
        clock_->SetLocalTime(2024, 3, 3, 9, 5, 7);
        KplLogInit("Calls", 0);
    }
    // Runs before the fixture's members are destroyed, so the log is reset while its directory
    // still exists.
    void TearDown() override { KplLogInit(nullptr, 0); }
    // A log that was never written reads as empty text, so a missing message fails the search
    // instead of the file access.
    std::string Log() { return dir_.Dir().Exists("Calls20240303.log") ? dir_.Dir().Read("Calls20240303.log") : ""; }

    ScopedProgramDir dir_;
    ScopedManualClock clock_;
    ScopedGameCardCallbacks callbacks_;
};

TEST_F(CallTest, CounterCallsOverTwoHearts) {
    const int smallJoker = Card(kJokers, kSmallJoker), bigJoker = Card(kJokers, kBigJoker);
    struct Case {
        const char* label;
        TrumpCallMessage call;
        int accepted;
    };
    // Against two hearts, an equal count wins only with a higher suit, so spades pass and clubs do
    // not. Three clubs win by count, while three jokers are refused and four pass. The last two
    // rows fail on the hand and on the chair number.
    const std::vector<Case> cases = {
        {"two spades", Call(1, Card(kSpades, 5), 2), 1},
        {"two clubs", Call(1, Card(kClubs, 5), 2), 0},
        {"one spade", Call(1, Card(kSpades, 5), 1), 0},
        {"three clubs", Call(1, Card(kClubs, 5), 3), 1},
        {"four small jokers", Call(1, smallJoker, 4), 1},
        {"three jokers", Call(1, smallJoker, 3), 0},
        {"a card the chair does not hold", Call(1, Card(kDiamonds, 9), 3), 0},
        {"chair 9", Call(9, Card(kSpades, 5), 2), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // An accepted call changes what the next one must beat, so each row starts from a fresh
        // table.
        CallTable table(TABLE_OPT_JOKER_CALLS | TABLE_OPT_EQUAL_COUNTER_CALL);
        for (int card : {Card(kSpades, 5), Card(kClubs, 5), smallJoker, bigJoker}) table.Hold(1, card);
        table.Hold(0, Card(kHearts, 5));
        const TrumpCallMessage first = Call(0, Card(kHearts, 5), 2);
        ASSERT_EQ(table.TrumpCall(&first), 1);
        EXPECT_EQ(table.TrumpCall(&c.call), c.accepted);
        // A refused call leaves chair 0 as the last caller.
        EXPECT_EQ(table.GetLastCaller(), c.accepted ? 1 : 0);
    }
    // The rows share one log, so this asks only that some refusal wrote the line.
    EXPECT_NE(Log().find(" 反叫或者补叫失败。 chair 1 call main failed."), std::string::npos);
}

TEST_F(CallTest, JokerOverJokerOnlyBigOverSmall) {
    const int smallJoker = Card(kJokers, kSmallJoker), bigJoker = Card(kJokers, kBigJoker);
    // Counts are equal at four, so only the joker's rank decides: big over small passes, while
    // small over big and small over small fail.
    for (auto [first, second, accepted] : {std::tuple{smallJoker, bigJoker, 1}, std::tuple{bigJoker, smallJoker, 0},
                                           std::tuple{smallJoker, smallJoker, 0}}) {
        CallTable table(TABLE_OPT_JOKER_CALLS | TABLE_OPT_EQUAL_COUNTER_CALL);
        table.Hold(0, first);
        table.Hold(1, second);
        const TrumpCallMessage a = Call(0, first, 4), b = Call(1, second, 4);
        ASSERT_EQ(table.TrumpCall(&a), 1);
        EXPECT_EQ(table.TrumpCall(&b), accepted) << first << " then " << second;
    }
}

TEST_F(CallTest, OwnSupplementaryCallNeedsItsOption) {
    constexpr int kBase = TABLE_OPT_JOKER_CALLS | TABLE_OPT_EQUAL_COUNTER_CALL;
    // The first pass runs without the option and the second with it. Raising one's own two hearts
    // to three is accepted only in the second.
    for (int options : {kBase, kBase | TABLE_OPT_ADD_TO_OWN_CALL}) {
        CallTable table(options);
        table.Hold(0, Card(kHearts, 5));
        const TrumpCallMessage two = Call(0, Card(kHearts, 5), 2), three = Call(0, Card(kHearts, 5), 3);
        ASSERT_EQ(table.TrumpCall(&two), 1);
        EXPECT_EQ(table.TrumpCall(&three), (options & TABLE_OPT_ADD_TO_OWN_CALL) ? 1 : 0);
    }
    // This line comes from the first pass, where the option is off.
    EXPECT_NE(Log().find(" 不允许补叫，补叫失败。 chair 0 call main failed.\r\n"), std::string::npos);
}

TEST_F(CallTest, NoCallIsCountedOncePerChairAndEndsCallingAtTheChairCount) {
    CallTable table(TABLE_OPT_JOKER_CALLS | TABLE_OPT_EQUAL_COUNTER_CALL);
    // Card -1 with count 0 means that the chair makes no call.
    const TrumpCallMessage none = Call(2, -1, 0);
    EXPECT_EQ(table.TrumpCall(&none), 1);
    EXPECT_EQ(table.TrumpCall(&none), 1);
    // Both messages are accepted, yet the chair counts once. Otherwise one chair repeating itself
    // could close the calling for the others.
    EXPECT_EQ(table.GetCallCount(), 1);
    EXPECT_EQ(table.EndCalls(), 0);
    // Chair 2 is already counted, so these three bring the count to four.
    for (int chair : {0, 1, 3}) {
        const TrumpCallMessage m = Call(chair, -1, 0);
        table.TrumpCall(&m);
    }
    table.SetStatus(TABLE_STATUS_PLAYING | TABLE_STATUS_CALL_TRUMP);
    EXPECT_EQ(table.EndCalls(), 1);
    // Ending the calls swaps the calling bit for the bottom bit and keeps the playing bit.
    EXPECT_EQ(table.GetStatus(), TABLE_STATUS_PLAYING | TABLE_STATUS_BOTTOM);
    // No chair named a suit, so the table settles on one itself. The test accepts any of the four
    // plain suits but not the joker suit.
    EXPECT_GE(table.GetTrumpSuit(), 0);
    EXPECT_LE(table.GetTrumpSuit(), 3);
}

// Starts in the calling state with three as the trump rank, the rank `DealCall` uses unless told
// otherwise.
class DealCallTable : public PlayTable {
public:
    DealCallTable() {
        SetTrumps(kSpades, RankOf(3));
        SetStatus(TABLE_STATUS_PLAYING | TABLE_STATUS_CALL_TRUMP);
    }
};

DealCallMessage DealCall(int chair, int suit, int count, int value = RankOf(3)) {
    DealCallMessage m{};
    m.chair = chair;
    m.suit = suit;
    m.count = count;
    m.value = value;
    return m;
}

// The call type tells how a call relates to the one before it: 1 for the first call, 2 when
// another chair goes over it, 3 when the same chair raises its own.
TEST_F(CallTest, DealCallTypes) {
    DealCallTable table;
    table.GiveCards(1, Copies({{kHearts, 3}}, 4));
    table.GiveCards(2, Copies({{kClubs, 3}}, 4));
    const DealCallMessage first = DealCall(1, kHearts, 1);
    ASSERT_EQ(table.DealCall(&first), 1);
    EXPECT_EQ(table.GetCallType(), 1);
    const DealCallMessage other = DealCall(2, kClubs, 2);
    ASSERT_EQ(table.DealCall(&other), 1);
    EXPECT_EQ(table.GetCallType(), 2);
    // The own record must follow the latest accepted call, here chair 2 with two clubs.
    const TrvkTableInfo& own = *table.GetOwnRecord();
    EXPECT_EQ(own.lastCallChair, 2);
    EXPECT_EQ(own.lastCallCount, 2);
    EXPECT_EQ(own.recordedTrumpSuit, kClubs);
    EXPECT_EQ(table.EndCalls(), 0);

    DealCallTable same;
    same.GiveCards(1, Copies({{kHearts, 3}}, 4));
    const DealCallMessage one = DealCall(1, kHearts, 1), two = DealCall(1, kHearts, 2);
    ASSERT_EQ(same.DealCall(&one), 1);
    ASSERT_EQ(same.DealCall(&two), 1);
    EXPECT_EQ(same.GetCallType(), 3);
    // Five is more than the four threes in the hand. Its refusal must leave the standing call
    // alone, so that four can still follow two.
    const DealCallMessage five = DealCall(1, kHearts, 5), four = DealCall(1, kHearts, 4);
    EXPECT_EQ(same.DealCall(&five), 0);
    ASSERT_EQ(same.DealCall(&four), 1);
    // No time has passed: the call of four is enough to close the window, whereas the call of two
    // above left it open.
    EXPECT_EQ(same.EndCalls(), 1);
}

TEST_F(CallTest, CallWindowEndsAfter25Seconds) {
    clock_->SetTickCountMs(500000);
    auto table = MakeGameTable();
    table->SeedRandom(7);
    SeatFour(*table);
    int failed = 0;
    ASSERT_EQ(table->StartGame(&failed, OpenStart()), START_OK);
    // Exactly 25000 ms is still inside the window, and the next millisecond ends it.
    clock_->AdvanceMs(25000);
    EXPECT_EQ(table->EndCalls(), 0);
    clock_->AdvanceMs(1);
    EXPECT_EQ(table->EndCalls(), 1);
    // Nobody called: the table turns a suit and trick play begins.
    int32_t turned[4] = {0, table->GetBankerChair(), kHearts, 0};
    // Word 1 carries the banker's chair and word 2 the turned suit.
    ASSERT_EQ(table->TrumpTurned(turned), 1);
    EXPECT_EQ(table->GetStatus(), 0x101);
    EXPECT_EQ(table->GetTrumpSuit(), kHearts);
    EXPECT_EQ(table->GetOwnRecord()->recordedTrumpSuit, kHearts);
}

TEST_F(CallTest, GameTimeoutWhileCallingNamesTheBanker) {
    clock_->SetTickCountMs(100000);
    auto table = MakeGameTable();
    table->SeedRandom(11);
    SeatFour(*table);
    int failed = 0;
    ASSERT_EQ(table->StartGame(&failed, OpenStart()), START_OK);
    // Taking the chair after the banker, so 0 when the banker is 3, keeps the two possible answers
    // apart. Before the limit the call returns the chair it was given, and after it the banker.
    const int other = (table->GetBankerChair() + 1) % 4;
    EXPECT_EQ(table->GetTimeoutChair(other, 25), other);
    clock_->AdvanceMs(25001);
    EXPECT_EQ(table->GetTimeoutChair(other, 25), table->GetBankerChair());
}

}  // namespace

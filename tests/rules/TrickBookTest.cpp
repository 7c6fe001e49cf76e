// Trick bookkeeping: plays entered into the own record, the winner and the
// end-of-trick flags, the close of a trick and the last-trick multiplier.
#include <gtest/gtest.h>

#include <vector>

#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"
#include "tests/rules/selfplay/TableSetup.h"

namespace {

using namespace testing_support;

// Plays whole tricks through a table and reads the results from the messages and the own record.
// Each play needs three steps in order: ValidateThrow, PlayCards, then AfterPlay, which closes the
// trick after the fourth play.
class TrickBookTest : public ::testing::Test {
protected:
    // Validates, plays and closes one throw as the driver does; the result of AfterPlay.
    int Play(int chair, const std::vector<int>& cards, ThrowMessage* out = nullptr) {
        ThrowMessage m = MakeThrow(chair, cards);
        int result[kPlayCards];
        // A non-fatal check, because the fatal ASSERT macros need a function that returns void.
        EXPECT_EQ(table_.ValidateThrow(&m, result), 1) << "chair " << chair;
        table_.PlayCards(&m);
        const int over = table_.AfterPlay(&m);
        // Copied after AfterPlay, so the caller also sees the next chair, the points and the
        // closing flag.
        if (out) *out = m;
        return over;
    }

    ScopedGameCardCallbacks callbacks_;
    TrickTable table_;
};

// Follows one trick to its end, then plays a second to see what happens to the cards of the first.
TEST_F(TrickBookTest, FourthPlayNamesWinnerAndAfterPlayHandsItTheLead) {
    table_.SetBanker(0);
    table_.SetHands({List({Card(kHearts, 9), Card(kClubs, 3)}), List({Card(kHearts, 13), Card(kClubs, 4)}),
                     List({Card(kHearts, 5), Card(kClubs, 6)}), List({Card(kHearts, 3), Card(kClubs, 8)})});
    table_.StartTricks(0);
    ThrowMessage m;
    // Chairs play 0, 3, 2, 1 (the next chair is the one below).
    Play(0, {Card(kHearts, 9)}, &m);
    EXPECT_EQ(m.nextChair, 3);
    EXPECT_EQ(table_.GetTurnChair(), 3);
    Play(3, {Card(kHearts, 3)});
    Play(2, {Card(kHearts, 5)});
    // The last play is made step by step and not through Play, so that the winner can be checked
    // between PlayCards and AfterPlay.
    ThrowMessage last = MakeThrow(1, {Card(kHearts, 13)});
    int result[kPlayCards];
    ASSERT_EQ(table_.ValidateThrow(&last, result), 1);
    table_.PlayCards(&last);
    EXPECT_EQ(last.winner, 1);
    // Plays are numbered from 0, so 3 is the fourth.
    EXPECT_EQ(last.playIndex, 3);
    EXPECT_EQ(table_.GetOwnRecord()->trickWinner, 1);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(last.wholeHandFlags[j], 0);
    // Each chair still holds a club, so the game is not over.
    EXPECT_EQ(table_.AfterPlay(&last), 0);
    const TrvkTableInfo& own = *table_.GetOwnRecord();
    // Closing the trick resets the count of plays and the lead key for the next lead.
    EXPECT_EQ(own.playsInTrick, 0);
    EXPECT_EQ(own.leadKey, -1);
    EXPECT_EQ(last.trickClosed, 1);
    EXPECT_EQ(last.nextChair, 1);
    EXPECT_EQ(last.points, 15);  // the king and the five
    EXPECT_EQ(own.chairBlocks[1].points, 15);
    EXPECT_EQ(own.chairBlocks[1].pointCardCount, 2);
    EXPECT_EQ(own.caughtPointCount, 2);
    // The banker is chair 0, so a trick won by chair 1 goes to the defenders.
    EXPECT_EQ(own.defendersWonLastTrick, 1);
    EXPECT_EQ(table_.GetTurnChair(), 1);
    for (int card : {Card(kHearts, 9), Card(kHearts, 13), Card(kHearts, 5), Card(kHearts, 3)}) {
        EXPECT_EQ(own.cards[card].state, CARD_PLAYED);
    }
    // Closing the next trick moves this one's cards on to taken.
    Play(1, {Card(kClubs, 4)});
    EXPECT_EQ(own.cards[Card(kClubs, 4)].state, CARD_IN_TRICK);
    Play(0, {Card(kClubs, 3)});
    Play(3, {Card(kClubs, 8)});
    Play(2, {Card(kClubs, 6)});
    // A card goes from in-trick to played when its own trick closes, and to taken when the
    // following one does. The nine of hearts has seen two closes, the four of clubs one.
    EXPECT_EQ(own.cards[Card(kHearts, 9)].state, CARD_TAKEN);
    EXPECT_EQ(own.cards[Card(kClubs, 4)].state, CARD_PLAYED);
}

// Each hand has exactly four cards and the lead uses four, so the first trick is also the last.
TEST_F(TrickBookTest, LastTrickOnATractorLeadMultipliesItsPoints) {
    table_.SetBanker(0);
    const auto lead = Copies({{kHearts, 13}, {kHearts, 14}}, 2);  // 20 points, k = 4
    table_.SetHands({List({Card(kHearts, 3), Card(kHearts, 4), Card(kClubs, 3), Card(kClubs, 4)}),
                     List({Card(kClubs, 6), Card(kClubs, 7), Card(kClubs, 8), Card(kClubs, 9)}), lead,
                     List({Card(kDiamonds, 3), Card(kDiamonds, 4), Card(kDiamonds, 6), Card(kDiamonds, 7)})});
    table_.StartTricks(2);
    Play(2, lead);
    Play(1, {Card(kClubs, 6), Card(kClubs, 7), Card(kClubs, 8), Card(kClubs, 9)});
    Play(0, {Card(kHearts, 3), Card(kHearts, 4), Card(kClubs, 3), Card(kClubs, 4)});
    ThrowMessage m;
    EXPECT_EQ(Play(3, {Card(kDiamonds, 3), Card(kDiamonds, 4), Card(kDiamonds, 6), Card(kDiamonds, 7)}, &m), 1);
    const TrvkTableInfo& own = *table_.GetOwnRecord();
    EXPECT_EQ(m.winner, 2);
    // The two kings are worth 10 each and the aces nothing, which makes 20; the multiplier 4 of
    // the two-pair tractor raises that to 80.
    EXPECT_EQ(m.points, 80);
    EXPECT_EQ(own.chairBlocks[2].points, 80);
    // The chair after the winner is charged what the winner gains.
    EXPECT_EQ(own.chairBlocks[3].points, -80);
    // The bottom points keep the 20 from before the multiplication, and the factor is kept
    // separately.
    EXPECT_EQ(table_.GetBottomPoints(), 20);
    EXPECT_EQ(table_.GetBottomMultiplier(), 4);
    // Chair 2 plays on the side of banker 0, so the defenders did not win.
    EXPECT_EQ(own.defendersWonLastTrick, 0);
    EXPECT_EQ(table_.GetPlayOver() & 0x1, 1);
    // The last trick's point cards stay out of the caught lists.
    EXPECT_EQ(own.chairBlocks[2].pointCardCount, 0);
    // No later trick closes, so the cards stay at played and none reaches taken.
    for (const CardRecord& r : own.cards) {
        if (r.state != CARD_NOT_DEALT) { EXPECT_EQ(r.state, CARD_PLAYED) << r.code; }
    }
}

// Chair 0 keeps three unpaired spades after the joker. Leading them together is a mixed throw,
// which is refused until the end of a trick sets the flag for that chair.
TEST_F(TrickBookTest, OnlyTrumpsLeftAgainstNoneMayLeadTheWholeHand) {
    table_.SetBanker(0);
    const std::vector<int> rest = {Card(kSpades, 3), Card(kSpades, 7), Card(kSpades, 9)};
    table_.SetHands({Join({List({Card(kJokers, kBigJoker)}), List({rest[0], rest[1], rest[2]})}),
                     List({Card(kClubs, 6), Card(kClubs, 7), Card(kClubs, 8), Card(kClubs, 9)}),
                     List({Card(kHearts, 6), Card(kHearts, 7), Card(kHearts, 8), Card(kHearts, 9)}),
                     List({Card(kDiamonds, 3), Card(kDiamonds, 4), Card(kDiamonds, 6), Card(kDiamonds, 7)})});
    table_.StartTricks(0);
    int result[kPlayCards];
    // The same three cards are tried while the joker is still in hand and no trick has closed, so
    // the flag cannot be set yet.
    ThrowMessage early = MakeThrow(0, rest);
    EXPECT_EQ(table_.ValidateThrow(&early, result), 0) << "a mixed throw without the flag";
    Play(0, {Card(kJokers, kBigJoker)});
    Play(3, {Card(kDiamonds, 3)});
    Play(2, {Card(kHearts, 6)});
    ThrowMessage m;
    Play(1, {Card(kClubs, 6)}, &m);
    // The flag arrives with the play that ends the trick, when chair 0 has only trumps and no
    // other chair has one.
    EXPECT_EQ(m.wholeHandFlags[0], 1);
    for (int j = 1; j < 4; ++j) EXPECT_EQ(m.wholeHandFlags[j], 0);
    EXPECT_EQ(table_.GetTurnChair(), 0);
    ThrowMessage whole = MakeThrow(0, rest);
    // Cleared first, so the cards checked below must have been written by this call.
    std::fill(result, result + kPlayCards, 0);
    ASSERT_EQ(table_.ValidateThrow(&whole, result), 1);
    EXPECT_EQ(std::vector<int>(result, result + 4), (std::vector<int>{rest[0], rest[1], rest[2], -1}));
    // Not the whole hand: refused as the mixed throw it is.
    ThrowMessage part = MakeThrow(0, {rest[0], rest[1]});
    // The flag covers just the complete remaining hand; two of the three spades do not qualify.
    EXPECT_EQ(table_.ValidateThrow(&part, result), 0);
}

TEST_F(TrickBookTest, FollowerTurnGetsTheOtherPlayWait) {
    table_.SetBanker(0);
    table_.SetHands(
        {List({Card(kHearts, 9)}), List({Card(kHearts, 13)}), List({Card(kHearts, 5)}), List({Card(kHearts, 3)})});
    table_.StartTricks(0);
    Play(0, {Card(kHearts, 9)});
    // The wait is in seconds and the limit in milliseconds, with one second added on top.
    EXPECT_EQ(table_.GetTurnLimitMs(), table_.GetOtherPlayWait() * 1000 + 1000);
}

// Uses a manual clock, so both limits can be tested to the millisecond.
TEST_F(TrickBookTest, TurnIsOverAfterOneSecondForALeaverElseAfterTheWait) {
    ScopedManualClock clock;
    clock->SetTickCountMs(10000);
    table_.StartTricks(2);
    clock->AdvanceMs(1001);
    // 1001 ms are past the one-second limit for a leaver, but the chair has not left yet, so the
    // turn goes on.
    EXPECT_EQ(table_.IsChairTurnOver(2), 0);
    table_.SetLeft(2, 1);
    EXPECT_EQ(table_.IsChairTurnOver(2), 1);
    table_.SetLeft(2, 0);
    // Takes off the 1001 ms already spent, which brings the total to exactly the wait plus two
    // seconds. The turn still runs at that point and ends one millisecond later.
    clock->AdvanceMs((table_.GetFirstPlayWait() + 2) * 1000 - 1001);
    EXPECT_EQ(table_.IsChairTurnOver(2), 0);
    clock->AdvanceMs(1);
    EXPECT_EQ(table_.IsChairTurnOver(2), 1);
    // A chair number outside the table gives 0.
    EXPECT_EQ(table_.IsChairTurnOver(9), 0);
}

}  // namespace

// The auction: what ends it, who wins it, and the banker's turn after it
// (the trump setting and the bury step).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/fixtures/rules/PlayCards.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

using namespace testing_support;

// One action without a chair: BidAll fills in whoever has the turn, so a list of steps follows the
// table's own turn order.
struct BidStep {
    int pass;
    int value;
};

template <typename Table>
void OpenAuction(Table& table, int firstChair) {
    table.SetStatus(TABLE_STATUS_PLAYING | TABLE_STATUS_AUCTION);
    table.SetTurn(firstChair, 30);
}

// Bids each step from the turn chair; the over flag of the last one.
int BidAll(CCardTable& table, const std::vector<BidStep>& steps) {
    // Stays 0 for an empty list; otherwise each Bid overwrites it, so the flag of the last step is
    // what the caller gets.
    int over = 0;
    for (const BidStep& s : steps) {
        BidMessage m{};
        // Read again for each step because Bid moves the turn.
        m.chair = table.GetTurnChair();
        m.pass = s.pass;
        m.value = s.value;
        // Passes must be accepted as well: 1 means that the step was taken, while the end of the
        // auction is reported through over.
        EXPECT_EQ(table.Bid(&m, &over), 1);
    }
    return over;
}

// Lets a test place the banker directly, without playing an auction first.
class BankerTurnTable : public PlayTable {
public:
    void SetBanker(int chair) { banker_ = chair; }
};

class AuctionTest : public ::testing::Test {
protected:
    ScopedGameCardCallbacks callbacks_;
};

TEST_F(AuctionTest, EndsAndWinners) {
    struct Case {
        const char* label;
        std::vector<BidStep> bids;
        int over;
        int bid;
        int banker;  // the first bidder is chair 0; turns go 0, 3, 2, 1
    };
    // In the third case chair 0 bids 120, chair 3 passes, chair 2 bids 150 and chair 1 matches it.
    // The round is then complete and chair 1 wins. Where nobody bids, the current bid stays at 120
    // and the banker set beforehand remains.
    const std::vector<Case> cases = {
        {"the top bid ends it at once", {{0, 200}}, 1, 200, 0},
        {"a pass of 200 does not", {{1, 200}}, 0, 120, 2},
        {"one round: the later equal bid wins", {{0, 120}, {1, 0}, {0, 150}, {0, 150}}, 1, 150, 1},
        {"one round, all passing", {{1, 0}, {1, 0}, {1, 0}, {1, 0}}, 1, 120, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh table for each case, so no bid or banker carries over.
        BankerTurnTable table;
        table.SetTrumps(kSpades, RankOf(2));
        table.SetBanker(2);  // all passing keeps it
        OpenAuction(table, 0);
        EXPECT_EQ(BidAll(table, c.bids), c.over);
        EXPECT_EQ(table.GetCurrentBid(), c.bid);
        EXPECT_EQ(table.GetBankerChair(), c.banker);
    }
}

TEST_F(AuctionTest, BaseAuctionWithoutSinglePassNeverEndsBelowTheTopBid) {
    BasePlayTable table;
    OpenAuction(table, 0);
    // Five steps are more than one round of four chairs, and one of them is a pass. Neither that
    // nor a bid of 199 ends the auction; the 200 in the next call does.
    EXPECT_EQ(BidAll(table, {{0, 150}, {0, 160}, {1, 0}, {0, 190}, {0, 199}}), 0);
    EXPECT_EQ(BidAll(table, {{0, 200}}), 1);
    EXPECT_EQ(table.GetCurrentBid(), 200);
}

TEST_F(AuctionTest, NextBiddingChairSkipsPassedChairs) {
    PlayTable table;
    OpenAuction(table, 0);
    BidAll(table, {{1, 0}, {1, 0}});  // chairs 0 and 3 pass; chair 2 to bid
    ASSERT_EQ(table.GetTurnChair(), 2);
    // The turn is moved by hand. From chair 1 the order runs 0, 3, 2, so two passed chairs lie in
    // between.
    table.SetTurnChair(1);
    EXPECT_EQ(table.NextBiddingChair(), 2);  // 0 and 3 are skipped from 1
}

TEST_F(AuctionTest, AfterTheAuctionTheBankerSetsTrumpAndBuries) {
    BankerTurnTable table;
    table.SetTrumps(3, RankOf(2));
    table.SetBanker(1);
    table.GiveCards(1, List({Card(kHearts, 7), Card(kClubs, 9)}));
    // Chair 0 really holds the hearts 8 it calls with below, so the refusal is not for want of the
    // card.
    table.GiveCards(0, List({Card(kHearts, 8)}));
    OpenAuction(table, 1);
    ASSERT_EQ(BidAll(table, {{0, 200}}), 1);
    ASSERT_EQ(table.EndAuctionStep(), 1);
    EXPECT_EQ(table.GetStatus(), 0x41);
    EXPECT_EQ(table.GetTurnChair(), 1);
    EXPECT_EQ(table.GetSide(1), table.GetSide(3));

    TrumpCallMessage call{};
    call.chair = 0;
    call.card = Card(kHearts, 8);
    call.suit = kHearts;
    call.value = GetCardValue(call.card, 0);
    call.count = 1;
    // The refused calls must leave the table ready for a good one: the message accepted further
    // down differs from the second refusal in count alone.
    EXPECT_EQ(table.TrumpCall(&call), 0) << "not the banker";
    call.chair = 1;
    call.card = Card(kHearts, 7);
    // The value belongs to the card and has to be worked out again whenever the card changes.
    call.value = GetCardValue(call.card, 0);
    call.count = 2;
    EXPECT_EQ(table.TrumpCall(&call), 0) << "the trump is set with one card";
    call.count = 1;
    ASSERT_EQ(table.TrumpCall(&call), 1);
    EXPECT_EQ(table.GetTrumpSuit(), kHearts);
    EXPECT_EQ(table.GetOwnRecord()->recordedTrumpSuit, kHearts);
    EXPECT_EQ(table.GetOwnRecord()->lastCallCard, Card(kHearts, 7));
    // The display order follows the new trump suit: hearts above clubs now.
    EXPECT_GT(table.GetCardDisplayOrder(Card(kHearts, 7)), table.GetCardDisplayOrder(Card(kClubs, 9)));

    int32_t bury[16];
    // Unused slots are -1. Slot 3 carries the chair, and the card goes into slot 8.
    std::fill(std::begin(bury), std::end(bury), -1);
    bury[3] = 0;
    EXPECT_EQ(table.BuryBottomStep(bury, 16), 0) << "not the banker";
    bury[3] = 1;
    bury[8] = Card(kHearts, 7);
    // A copy, not a reference: GetOwnRecord points at the live record, and comparing that with
    // itself would prove nothing.
    const TrvkTableInfo before = *table.GetOwnRecord();
    ASSERT_EQ(table.BuryBottomStep(bury, 16), 1);
    EXPECT_EQ(table.GetStatus(), 0x101);
    // The game's bottom is empty: no card moves.
    EXPECT_EQ(std::memcmp(before.cards, table.GetOwnRecord()->cards, sizeof(before.cards)), 0);
    table.GiveBottomToBanker();
    EXPECT_EQ(std::memcmp(before.cards, table.GetOwnRecord()->cards, sizeof(before.cards)), 0);
    // The message is the one accepted above, so what refuses it now is the changed table status.
    EXPECT_EQ(table.BuryBottomStep(bury, 16), 0) << "the bottom turn is over";
}

}  // namespace

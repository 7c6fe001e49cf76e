// Refused requests: each leaves the own record byte for byte as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/fixtures/rules/ScopedCardCallbacks.h"
#include "tests/rules/selfplay/SelfPlay.h"
#include "tests/rules/selfplay/TableSetup.h"

namespace {

using namespace testing_support;

std::vector<uint8_t> Body(const ThrowMessage& m, int cards) {
    std::vector<uint8_t> body(ThrowBodySize(cards));
    std::memcpy(body.data(), &m, body.size());
    return body;
}

class RefusalTable : public TrickTable {
public:
    void SetStatusWord(int status) { status_ = status; }
    int BidCount() const { return bidCount_; }
};

class RefusalTest : public ::testing::Test {
protected:
    RefusalTest() {
        table_.SetBanker(0);
        table_.SetHands(
            {List({Card(kHearts, 9), Card(kHearts, 10), Card(kClubs, 3), Card(kClubs, 5), Card(kDiamonds, 4)}),
             List({Card(kHearts, 13), Card(kClubs, 4), Card(kClubs, 7), Card(kHearts, 3), Card(kDiamonds, 6)}),
             List({Card(kHearts, 5), Card(kClubs, 6), Card(kClubs, 8), Card(kHearts, 4), Card(kDiamonds, 7)}),
             List({Card(kHearts, 6), Card(kClubs, 9), Card(kClubs, 10), Card(kHearts, 7), Card(kDiamonds, 8)})});
        table_.StartTricks(0);
        // One trick is played, so chair 0's hearts nine is gone.
        for (auto [chair, card] : {std::pair{0, Card(kHearts, 9)}, std::pair{3, Card(kHearts, 6)},
                                   std::pair{2, Card(kHearts, 5)}, std::pair{1, Card(kHearts, 13)}}) {
            ThrowMessage m = MakeThrow(chair, {card});
            int result[kPlayCards];
            EXPECT_EQ(table_.ValidateThrow(&m, result), 1);
            table_.PlayCards(&m);
            table_.AfterPlay(&m);
        }
        EXPECT_EQ(table_.GetTurnChair(), 1);
    }

    // Runs the request and checks it was refused without a trace.
    void ExpectRefused(const char* label, const std::function<int()>& request) {
        SCOPED_TRACE(label);
        static TrvkTableInfo before;
        before = *table_.GetOwnRecord();
        const int status = table_.GetStatus(), turn = table_.GetTurnChair(), bids = table_.BidCount(),
                  suit = table_.GetTrumpSuit();
        EXPECT_EQ(request(), 0);
        EXPECT_EQ(std::memcmp(&before, table_.GetOwnRecord(), sizeof(before)), 0);
        EXPECT_EQ(table_.GetStatus(), status);
        EXPECT_EQ(table_.GetTurnChair(), turn);
        EXPECT_EQ(table_.BidCount(), bids);
        EXPECT_EQ(table_.GetTrumpSuit(), suit);
    }

    int Validate(ThrowMessage m) {
        int result[kPlayCards];
        return table_.ValidateThrow(&m, result);
    }

    ScopedGameCardCallbacks callbacks_;
    RefusalTable table_;
};

TEST_F(RefusalTest, ThrowsAndBodies) {
    const int turn = 1;
    ExpectRefused("a seat without the turn naming the chair with it", [&] {
        ThrowMessage claim = MakeThrow(turn, {Card(kHearts, 10)});
        ThrowMessage m;
        EXPECT_TRUE(ReceiveThrowBody(0, Body(claim, 1).data(), ThrowBodySize(1), &m));
        EXPECT_EQ(m.chair, 0);
        return Validate(m);
    });
    ExpectRefused("chair 9", [&] { return Validate(MakeThrow(9, {Card(kHearts, 3)})); });
    ExpectRefused("a card not held", [&] { return Validate(MakeThrow(turn, {Card(kHearts, 10)})); });
    ExpectRefused("a card already played", [&] { return Validate(MakeThrow(turn, {Card(kHearts, 13)})); });
    ExpectRefused("one code twice", [&] {
        ThrowMessage m = MakeThrow(turn, {Card(kClubs, 4), Card(kClubs, 4)});
        return Validate(m);
    });
    ExpectRefused("zero cards", [&] { return Validate(MakeThrow(turn, {})); });
    ExpectRefused("a count that does not match the cards", [&] {
        ThrowMessage m = MakeThrow(turn, {Card(kClubs, 4), Card(kClubs, 7)});
        m.play.count = 1;
        return Validate(m);
    });
    ExpectRefused("a body length that does not match its count", [&] {
        ThrowMessage m = MakeThrow(turn, {Card(kClubs, 4), Card(kClubs, 7)});
        ThrowMessage out;
        const std::vector<uint8_t> body = Body(m, 2);
        return ReceiveThrowBody(turn, body.data(), body.size() - 4, &out) ? 1 : 0;
    });
    ExpectRefused("55 cards", [&] {
        std::vector<int> cards;
        for (int i = 0; i < 55; ++i) cards.push_back(i);
        std::vector<uint8_t> body(ThrowBodySize(55), 0);
        ThrowMessage m = MakeThrow(turn, {});
        m.play.count = 55;
        std::memcpy(body.data(), &m, kThrowBodyHeader);
        std::memcpy(body.data() + kThrowBodyHeader, cards.data(), 4 * 55);
        ThrowMessage out;
        return ReceiveThrowBody(turn, body.data(), body.size(), &out) ? 1 : 0;
    });
    ExpectRefused("a mixed-throw lead", [&] { return Validate(MakeThrow(turn, {Card(kClubs, 4), Card(kClubs, 7)})); });
    ExpectRefused("a card code out of range", [&] {
        ThrowMessage m = MakeThrow(turn, {Card(kClubs, 4)});
        m.play.cards[1] = 999;
        return Validate(m);
    });
}

TEST_F(RefusalTest, BidsCallsAndBurying) {
    ExpectRefused("a bid outside the auction", [&] {
        BidMessage bid{};
        bid.chair = 1;
        bid.value = 150;
        int over = 0;
        return table_.Bid(&bid, &over);
    });
    table_.SetStatusWord(TABLE_STATUS_PLAYING | TABLE_STATUS_AUCTION);
    ExpectRefused("a bid out of turn", [&] {
        BidMessage bid{};
        bid.chair = 2;
        bid.value = 150;
        int over = 0;
        return table_.Bid(&bid, &over);
    });
    ExpectRefused("a bid from chair 9", [&] {
        BidMessage bid{};
        bid.chair = 9;
        int over = 0;
        return table_.Bid(&bid, &over);
    });
    table_.SetStatusWord(TABLE_STATUS_PLAYING | TABLE_STATUS_CALL_TRUMP);
    ExpectRefused("a deal call with cards not held", [&] {
        DealCallMessage call{};
        call.chair = 1;
        call.suit = kHearts;
        call.count = 2;
        call.value = table_.GetTrumpRank();
        return table_.DealCall(&call);
    });
    ExpectRefused("a deal call in suit 4", [&] {
        DealCallMessage call{};
        call.chair = 1;
        call.suit = 4;
        call.count = 1;
        call.value = table_.GetTrumpRank();
        return table_.DealCall(&call);
    });
    table_.SetStatusWord(TABLE_STATUS_PLAYING | TABLE_STATUS_BOTTOM);
    ExpectRefused("a trump call not from the banker", [&] {
        TrumpCallMessage call{};
        call.chair = 1;
        call.card = Card(kClubs, 4);
        call.suit = kClubs;
        call.value = GetCardValue(call.card, 0);
        call.count = 1;
        return table_.TrumpCall(&call);
    });
    ExpectRefused("burying not from the banker", [&] {
        int32_t bury[9];
        std::fill(std::begin(bury), std::end(bury), -1);
        bury[3] = 1;
        bury[8] = Card(kClubs, 4);
        return table_.BuryBottomStep(bury, 9);
    });
    table_.SetStatusWord(TABLE_STATUS_PLAYING | TABLE_STATUS_THROW);
    ExpectRefused("a trump call by the banker outside its bottom turn", [&] {
        TrumpCallMessage call{};
        call.chair = 0;
        call.card = Card(kClubs, 3);
        call.suit = kClubs;
        call.value = GetCardValue(call.card, 0);
        call.count = 1;
        return table_.TrumpCall(&call);
    });
}

TEST_F(RefusalTest, ThirtyThirdBidIsRefused) {
    BasePlayTable table;  // no single pass: the bids go on below the top bid
    table.SetStatus(TABLE_STATUS_PLAYING | TABLE_STATUS_AUCTION);
    table.SetTurn(0, 30);
    int over = 0;
    for (int i = 0; i < 32; ++i) {
        BidMessage bid{};
        bid.chair = table.GetTurnChair();
        bid.value = 121;
        ASSERT_EQ(table.Bid(&bid, &over), 1) << i;
    }
    BidMessage bid{};
    bid.chair = table.GetTurnChair();
    bid.value = 200;
    EXPECT_EQ(table.Bid(&bid, &over), 0);
    EXPECT_EQ(over, 0);
    EXPECT_EQ(table.GetBidCount(), 32);
    EXPECT_EQ(table.GetCurrentBid(), 120);
}

}  // namespace

// The card part of the base card table's result: points with the bottom,
// the bottom cards, the ranks after the game and the next banker.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/fixtures/rules/PlayCards.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

using namespace testing_support;

// Four chairs in two sides (0 and 2 against 1 and 3), a bottom of four.
class ResultTable : public CCardTable {
public:
    ResultTable()
        : CCardTable(-1, -1, 1, 4, 0, 0, 3, 216, 4, 53, 4, 64, 14, 17, nullptr, 30, 4, 2, 200, 120, 120, 30, 25, 40, 80,
                     160, 2, 13, CardSuitOf, CardValueOf, CardOrderOf) {
        const int sides[4] = {0, 1, 0, 1};
        std::copy(sides, sides + 4, sides_);
        for (int c = 0; c < 4; ++c) chairRanks_[c] = 5;
        banker_ = 0;
    }
    void LayBottom(const std::vector<int>& cards) {
        for (size_t i = 0; i < cards.size(); ++i) bottomCards_[i] = cards[i];
    }
    void SetTurnChair(int chair) { turnChair_ = chair; }
};

int WordAt(const std::vector<uint8_t>& r, int offset) {
    int32_t v;
    std::memcpy(&v, r.data() + offset, 4);
    return v;
}

class CardResultTest : public ::testing::Test {
protected:
    ScopedGameCardCallbacks callbacks_;
};

TEST_F(CardResultTest, DefendersTakingTheLastTrickScoreTheBottom) {
    struct Case {
        const char* label;
        int turnChair;
        int defenderPoints, lastTrick, multiplier, bottomPoints;
        int bankerLevels;  // level change of the banker's side
    };
    // The bottom holds 5 + 10 + 10 points; 25 points are worth two levels to
    // the banker's side, none three.
    const std::vector<Case> cases = {
        {"a defender played last", 1, 25, 1, 1, 25, 2},
        {"the banker's side played last", 2, 0, 0, 0, 0, 3},
    };
    const std::vector<int> bottom = {Card(kHearts, 5), Card(kSpades, 10), Card(kClubs, 13), Card(kDiamonds, 3)};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        ResultTable table;
        table.LayBottom(bottom);
        table.SetTurnChair(k.turnChair);
        ASSERT_EQ(table.GetResultInfoSize(), 652);
        std::vector<uint8_t> r(652, 0);
        ASSERT_EQ(table.BuildResultInfo(r.data(), 652, 0), 1);
        EXPECT_EQ(WordAt(r, 4 * 116), k.defenderPoints);
        EXPECT_EQ(WordAt(r, 4 * 117), k.lastTrick);
        EXPECT_EQ(WordAt(r, 4 * 118), k.multiplier);
        EXPECT_EQ(WordAt(r, 4 * 119), k.bottomPoints);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(WordAt(r, 4 * (120 + i)), bottom[i]) << i;
        EXPECT_EQ(WordAt(r, 4 * 152), 0);
        for (int c = 0; c < 4; ++c) {
            const int rank = c % 2 == 0 ? 5 + k.bankerLevels : 5;
            EXPECT_EQ(WordAt(r, 4 * (153 + c)), rank) << c;
            EXPECT_EQ(table.GetChairRank(c), rank) << c;
        }
        EXPECT_EQ(WordAt(r, 4 * 161), 2);  // the banker's side won: its partner deals next
        EXPECT_EQ(WordAt(r, offsetof(TableResultInfo, levelChanges)), k.bankerLevels);
        EXPECT_EQ(WordAt(r, offsetof(TableResultInfo, levelChanges) + 4), -k.bankerLevels);
    }
}

TEST_F(CardResultTest, DefendersOverTheThresholdMoveUpAndDealNext) {
    // 230 caught and 15 in the bottom: 245 points.
    class Caught : public ResultTable {
    public:
        int GetDefenderPoints() override { return 230; }
    } caught;
    caught.SetChairRank(1, 13);
    caught.SetChairRank(3, 12);
    caught.LayBottom({Card(kHearts, 5), Card(kSpades, 10), -1, -1});
    caught.SetTurnChair(3);
    std::vector<uint8_t> r(652, 0);
    ASSERT_EQ(caught.BuildResultInfo(r.data(), 652, 0), 1);
    EXPECT_EQ(WordAt(r, 4 * 116), 245);
    EXPECT_EQ(WordAt(r, 4 * 119), 15);
    EXPECT_EQ(WordAt(r, 4 * 122), -1);
    // (245 - 160) / 80 = 1 level: 13 wraps to 2 with one cycle, 12 to 13.
    EXPECT_EQ(WordAt(r, 4 * 152), 1);
    EXPECT_EQ(WordAt(r, 4 * 154), 2);
    EXPECT_EQ(WordAt(r, 4 * 156), 13);
    EXPECT_EQ(WordAt(r, 4 * 153), 5);
    EXPECT_EQ(WordAt(r, 4 * 161), 3);  // the defender next in turn after the banker
    EXPECT_EQ(WordAt(r, offsetof(TableResultInfo, levelChanges)), -2);
}

TEST_F(CardResultTest, AShortRecordIsRefused) {
    ResultTable table;
    std::vector<uint8_t> r(648, 0x5a);
    EXPECT_EQ(table.BuildResultInfo(r.data(), 648, 0), 0);
    EXPECT_EQ(r, std::vector<uint8_t>(648, 0x5a));
    EXPECT_EQ(table.GetChairRank(0), 5);
}

}  // namespace

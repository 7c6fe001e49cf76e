// Points, levels and the result of a game: the level steps of the defenders'
// points, score changes, ranks, the next banker and the score history.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/rules/PlayCards.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

using namespace testing_support;

// Exposes the protected score state of a table and starts it from round values, so expected
// results can be worked out by hand: a base score of 10 makes each level worth 10 points, and
// every chair starts at rank 2.
class ScoreTable : public PlayTable {
public:
    ScoreTable() {
        banker_ = 0;
        baseScore_ = 10;
        gamesPlayed_ = 3;
        for (int c = 0; c < 4; ++c) chairRanks_[c] = 2;
    }
    void SetPointsCaught(int chair, int points) { GetOwnRecord()->chairBlocks[chair].points = points; }
    void SetGamesPlayed(int n) { gamesPlayed_ = n; }
    void SetLastTrick(int points, int multiplier) {
        bottomPoints_ = points;
        bottomMultiplier_ = multiplier;
    }

    // The steps of a finished game that fill the result.
    TrvkResultInfo Finish() {
        // Zeroed first, then the same struct passes through all three calls, so what a test reads
        // is what these steps wrote into it.
        TrvkResultInfo result{};
        ComputeLevelChanges(&result, sizeof(result));
        ComputeChanges(&result, sizeof(result));
        PrepareNextGame(&result, sizeof(result));
        return result;
    }
};

class LevelTest : public ::testing::Test {
protected:
    ScopedProgramDir dir_;
    ScopedGameCardCallbacks callbacks_;
};

TEST_F(LevelTest, DefendersPointsGiveLevelsRanksScoresAndTheNextBanker) {
    struct Case {
        int points;
        int bankerLevels;  // level change of each banker-side chair
        int rankSteps;     // how far the winning side's ranks move
        bool defendersWin;
    };
    // The rows sit on both sides of the steps: 0 | 5 to 75 | 80 to 155 | 160 to 235 | 240. A
    // winning banker side moves its ranks by its full level change, but winning defenders move one
    // less: at 160 they gain a level and no rank, at 240 two levels and one rank.
    const std::vector<Case> cases = {
        {0, 3, 3, false},   {5, 2, 2, false},   {40, 2, 2, false},  {75, 2, 2, false},
        {80, 1, 1, false},  {120, 1, 1, false}, {155, 1, 1, false}, {160, -1, 0, true},
        {235, -1, 0, true}, {240, -2, 1, true}, {-80, 4, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        ScoreTable table;
        // Defenders are chairs 1 and 3; a negative total comes from the
        // last-trick penalty on one of them.
        table.SetPointsCaught(1, c.points);
        // The banker's side gets the rest of 400, to show that only the defenders' points reach
        // defenderPoints.
        table.SetPointsCaught(0, 400 - c.points);
        const TrvkResultInfo r = table.Finish();
        EXPECT_EQ(r.defenderPoints, c.points);
        for (int chair = 0; chair < 4; ++chair) {
            const bool bankerSide = chair % 2 == 0;
            // The defenders' change mirrors the banker side's. With 0 points chairs 0 and 2 get +3
            // levels and +30, chairs 1 and 3 get -3 and -30.
            const int level = bankerSide ? c.bankerLevels : -c.bankerLevels;
            EXPECT_EQ(r.base.levelChanges[chair], level) << chair;
            EXPECT_EQ(r.base.scoreChange[chair], level * 10) << chair;
            // True for the winning side only: banker chairs when the defenders lose, the other two
            // when they win.
            const bool advances = bankerSide != c.defendersWin;
            EXPECT_EQ(r.ranksAfter[chair], advances ? 2 + c.rankSteps : 2) << chair;
        }
        // The bank passes from chair 0 to its partner 2 if the banker side wins, else to chair 3.
        EXPECT_EQ(r.nextBanker, c.defendersWin ? 3 : 2);
        EXPECT_EQ(r.base.winning, c.defendersWin ? 0 : 1);
        EXPECT_EQ(table.GetBankerChair(), r.nextBanker);
        EXPECT_EQ(table.GetTrumpRank(), r.ranksAfter[r.nextBanker]);
        EXPECT_EQ(std::accumulate(r.base.levelChanges, r.base.levelChanges + 4, 0), 0);
    }
}

TEST_F(LevelTest, TopRankWrapsToTheStartRankAndCountsACycle) {
    ScoreTable table;
    table.SetChairRank(0, 13);
    table.SetPointsCaught(1, 40);  // two levels
    const TrvkResultInfo r = table.Finish();
    // Partners keep separate ranks. Chair 0 takes two steps from 13, wrapping to 2 and then
    // reaching 3, while chair 2 goes plainly from 2 to 4. Only the wrap counts as a cycle.
    EXPECT_EQ(r.ranksAfter[0], 3);
    EXPECT_EQ(r.ranksAfter[2], 4);
    EXPECT_EQ(r.completedCycles, 1);
}

TEST_F(LevelTest, ResultCarriesTheLastTrickMultiplierAndPoints) {
    ScoreTable table;
    table.SetPointsCaught(3, 35);
    TrvkTableInfo& own = *table.GetOwnRecord();
    own.defendersWonLastTrick = 1;
    table.SetLastTrick(15, 4);
    TrvkResultInfo r = table.Finish();
    EXPECT_EQ(r.pointsCaught[3], 35);
    EXPECT_EQ(r.defenderPoints, 35);
    EXPECT_EQ(r.defendersWonLastTrick, 1);
    // Word 118 the multiplier, 119 the points.
    int32_t words[sizeof(r) / 4];
    // Copied out as words to pin the layout itself: word 118 is byte 472 and word 119 is byte 476,
    // so moving either field fails here.
    std::memcpy(words, &r, sizeof(r));
    EXPECT_EQ(words[118], 4);
    EXPECT_EQ(words[119], 15);
}

TEST_F(LevelTest, HistoryEntryAndCancelledByte) {
    ScoreTable table;
    table.SetGamesPlayed(31);
    // No points for the defenders means three levels at 10 each, hence the 30 and -30 read back
    // from slot 0 below.
    table.SetPointsCaught(1, 0);
    TrvkResultInfo r = table.Finish();
    table.ApplyResultToPlayers(&r, sizeof(r));
    EXPECT_EQ(table.GetScoreHistory(0, 0), 30);  // (31 - 1) mod 30
    EXPECT_EQ(table.GetScoreHistory(1, 0), -30);
    table.CancelResult(&r, sizeof(r));
    unsigned char bytes[sizeof(r)];
    std::memcpy(bytes, &r, sizeof(r));
    EXPECT_EQ(bytes[1404], 1);
}

TEST_F(LevelTest, BaseLevelChangesHandALeaverItsPartnersLosses) {
    class BaseScore : public BasePlayTable {
    public:
        BaseScore() {
            // The banker must be known before the sides are assigned from it.
            banker_ = 0;
            AssignBankerSides();
        }
    } table;
    table.SetLeft(1, 1);
    CardResultInfo result{};
    result.card[116 - 108] = 240;  // the defenders take over: banker side -2, defenders +2
    table.ComputeLevelChanges(&result, sizeof(result));
    // Chair 1 has left, yet when its side wins it still gets its own +2; only losses are shifted.
    EXPECT_EQ(result.base.levelChanges[0], -2);
    EXPECT_EQ(result.base.levelChanges[1], 2);
    // Reset so that no level from the first run carries over into the second.
    result = CardResultInfo{};
    result.card[116 - 108] = 40;  // the banker side wins 2: chair 1 leaves and takes chair 3's loss
    table.ComputeLevelChanges(&result, sizeof(result));
    // Its own -2 plus the -2 of chair 3, which ends at 0, so the side as a whole still loses 4.
    EXPECT_EQ(result.base.levelChanges[1], -4);
    EXPECT_EQ(result.base.levelChanges[3], 0);
    EXPECT_EQ(result.base.levelChanges[0], 2);
}

}  // namespace

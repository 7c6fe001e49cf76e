#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "rules/TableBase.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/rules/GameTable.h"

namespace {

using testing_support::MakePlayer;
using testing_support::OpenStart;
using testing_support::ScopedManualClock;
using testing_support::ScopedProgramDir;

using Four = std::array<int, 4>;
constexpr int kSilver = 0x4;

// A table whose game hands out the given changes.
class SettledTable : public CTableBase {
public:
    explicit SettledTable(int options = 0) : CTableBase(9, 0, 1, 4, options, 0, 0) {}

    int ComputeChanges(void* result, int) override {
        auto* info = static_cast<TableResultInfo*>(result);
        for (int c = 0; c < 4; ++c) {
            info->scoreChange[c] = scoreChanges[c];
            info->silverChange[c] = silverChanges[c];
        }
        return 1;
    }

    Four scoreChanges{};
    Four silverChanges{};
};

class SettlementTest : public ::testing::Test {
protected:
    SettlementTest() { clock->SetTickCountMs(10000); }

    // Four players holding the given silver, started with the given fee rules.
    void Start(SettledTable& table, const Four& silver, std::function<void(StartParameters&)> rules,
               int flags = kSilver) {
        table.SeedRandom(3);
        for (int c = 0; c < 4; ++c) table.AddPlayer(MakePlayer(80 + c, c, 100, silver[c], flags));
        StartParameters parameters = OpenStart();
        parameters.silverUnitRequest = 1;
        rules(parameters);
        int failed = 0;
        ASSERT_EQ(table.StartGame(&failed, parameters), START_OK);
    }

    ScopedManualClock clock;
    ScopedProgramDir programDir;
};

Four Of(const int* values) { return {values[0], values[1], values[2], values[3]}; }

TEST_F(SettlementTest, SettlementOperationsAsOneTable) {
    struct Case {
        const char* label;
        Four holdings;
        std::function<void(StartParameters&)> rules;
        std::function<void(SettledTable&, const Four&, Four&, Four&)> run;
        Four changes;
        Four expectedChanges;
        Four expectedFees;
    };
    const auto none = [](StartParameters&) {};
    const auto scale = [](SettledTable& t, const Four& h, Four& c, Four&) { t.ScaleGains(h.data(), c.data()); };
    const auto fees = [](SettledTable& t, const Four& h, Four& c, Four& f) {
        t.TakeFees(h.data(), c.data(), f.data());
    };
    const auto holdingFees = [](SettledTable& t, const Four& h, Four& c, Four& f) {
        Four after{};
        t.TakeFeesFromHoldings(h.data(), after.data(), f.data());
        for (int i = 0; i < 4; ++i) c[i] = after[i];
    };
    const std::vector<Case> cases = {
        {"ScaleGains: losers pay no more than the smallest holding",
         {100, 500, 800, 1000},
         none,
         scale,
         {300, -200, 100, -200},
         {150, -100, 50, -100},
         {}},
        {"ScaleGains capped at each loser's own holding",
         {100, 500, 800, 1000},
         none,
         [](SettledTable&, const Four& h, Four& c, Four&) {
             SettledTable own(TABLE_OPT_LOSS_CAP_OWN);
             own.ScaleGains(h.data(), c.data());
         },
         {300, -200, 100, -600},
         {300, -200, 100, -600},
         {}},
        {"mode 6: 2 per 100 of a gain",
         {5000, 5000, 5000, 5000},
         [](StartParameters& p) {
             p.mode = 6;
             p.feePer100 = 2;
         },
         fees,
         {1000, 100, 150, -1250},
         {980, 100, 148, -1250},
         {20, 0, 2, 0}},
        {"mode 6: large gains are multiplied and capped",
         {1, 1, 1, 1},
         [](StartParameters& p) {
             p.mode = 6;
             p.feePer100 = 2;
         },
         fees,
         {20000, 200000, 60000, -1},
         {19600, 190000, 57000, -1},
         {400, 10000, 3000, 0}},
        {"mode 1: a fixed fee, the shortfall from those ahead",
         {20, 500, 800, 1000},
         [](StartParameters& p) {
             p.mode = 1;
             p.fixedFee = 50;
         },
         fees,
         {-10, 200, 100, -290},
         {-20, 110, 50, -340},
         {10, 90, 50, 50}},
        {"mode 7: a fixed fee from the holdings",
         {30, 500, 0, 1000},
         [](StartParameters& p) {
             p.mode = 7;
             p.fixedFee = 50;
         },
         holdingFees,
         {},
         {0, 450, 0, 950},
         {30, 50, 0, 50}},
        {"mode 8: the smallest holding below the threshold",
         {30, 500, 800, 1000},
         [](StartParameters& p) {
             p.mode = 8;
             p.feePer10000 = 100;
             p.feeThreshold = 200;
         },
         holdingFees,
         {},
         {30, 500, 800, 1000},
         {0, 0, 0, 0}},
        {"mode 8: a share of the smallest holding from each",
         {300, 500, 800, 1000},
         [](StartParameters& p) {
             p.mode = 8;
             p.feePer10000 = 100;
             p.feeThreshold = 200;
         },
         holdingFees,
         {},
         {297, 497, 797, 997},
         {3, 3, 3, 3}},
        {"mode 9: a share of each holding that reaches the threshold",
         {300, 500, 800, 1001},
         [](StartParameters& p) {
             p.mode = 9;
             p.feePer10000 = 100;
             p.feeThreshold = 600;
         },
         holdingFees,
         {},
         {300, 500, 792, 990},
         {0, 0, 8, 11}},
        {"CheckSilverBalance: created silver cancels everything",
         {1000, 1000, 1000, 1000},
         none,
         [](SettledTable& t, const Four&, Four& c, Four& f) {
             f = {5, 5, 0, 0};
             EXPECT_EQ(t.CheckSilverBalance(c.data(), f.data(), 10), 0);
         },
         {300, 100, -100, -300},
         {0, 0, 0, 0},
         {0, 0, 0, 0}},
        {"CheckSilverBalance: a zero sum stands",
         {1000, 1000, 1000, 1000},
         none,
         [](SettledTable& t, const Four&, Four& c, Four& f) {
             f = {10, 0, 0, 0};
             EXPECT_EQ(t.CheckSilverBalance(c.data(), f.data(), 10), 1);
         },
         {290, 100, -100, -300},
         {290, 100, -100, -300},
         {10, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SettledTable table;
        Start(table, c.holdings, c.rules);
        Four changes = c.changes;
        Four fee{};
        c.run(table, c.holdings, changes, fee);
        EXPECT_EQ(changes, c.expectedChanges);
        EXPECT_EQ(fee, c.expectedFees);
    }
}

TEST_F(SettlementTest, EndGameFillsTheBaseResult) {
    SettledTable table;
    Start(table, {100, 500, 800, 1000}, [](StartParameters& p) {
        p.mode = 6;
        p.feePer100 = 2;
    });
    table.SetEndReasonNormal();
    table.scoreChanges = {30, -10, 10, -30};
    table.silverChanges = {300, -200, 100, -200};
    TitleMap titles;
    titles[4] = TitleEntry{4, "Soldier"};
    titles[5] = TitleEntry{5, "Sergeant"};
    std::vector<int32_t> words(108, 0);
    std::memset(&words[72], 'D', 64);  // stale titles
    ASSERT_EQ(table.EndGame(words.data(), 432, 2, 0, &titles), 1);
    EXPECT_EQ(words[0], 2);  // end reason
    EXPECT_EQ(words[1], 0);
    EXPECT_EQ(words[2], 4);
    EXPECT_EQ(words[3], 1);
    EXPECT_EQ(words[4], table.GetBankerChair());
    for (int c = 0; c < 4; ++c) EXPECT_EQ(words[5 + c], c);  // each chair its own side
    EXPECT_EQ(words[13], 0);
    EXPECT_EQ(words[22], table.GetBaseScoreValue());
    EXPECT_EQ(words[23], table.GetSilverUnitValue());
    EXPECT_EQ(Of(&words[24]), (Four{100, 100, 100, 100}));
    EXPECT_EQ(Of(&words[32]), (Four{100, 500, 800, 1000}));
    EXPECT_EQ(Of(&words[40]), (Four{30, -10, 10, -30}));
    // Scaled to +150, -100, +50, -100, then 2 per 100 of each gain.
    EXPECT_EQ(Of(&words[48]), (Four{148, -100, 50, -100}));
    EXPECT_EQ(Of(&words[56]), (Four{2, 0, 0, 0}));
    EXPECT_EQ(Of(&words[64]), (Four{4, 3, 4, 3}));  // scores 130, 90, 110, 70
    char title[16];
    std::memcpy(title, &words[72], 16);
    EXPECT_STREQ(title, "Soldier");
    std::memcpy(title, &words[72 + 4 * 3], 16);
    EXPECT_STREQ(title, "");
    // The next unit comes from the holdings after the game: smallest 248.
    EXPECT_EQ(words[104], 2);
    EXPECT_EQ(words[105], 0);
    EXPECT_EQ(table.GetPlayer(0)->silver, 248);
    EXPECT_EQ(table.GetPlayer(1)->silver, 400);
    EXPECT_EQ(table.GetPlayer(0)->score, 130);
    EXPECT_EQ(table.GetPlayer(0)->level, 4);
    EXPECT_EQ(table.EndGame(words.data(), 431, 2, 0, &titles), 0);
}

TEST_F(SettlementTest, SettlementThatWouldCreateSilverChangesNothing) {
    SettledTable table;
    Start(table, {1000, 1000, 1000, 1000}, [](StartParameters& p) {
        p.mode = 6;
        p.feePer100 = 2;
    });
    table.silverChanges = {300, 100, -100, 0};
    std::vector<int32_t> words(108, 0);
    ASSERT_EQ(table.EndGame(words.data(), 432, 0, 0, nullptr), 1);
    EXPECT_EQ(Of(&words[48]), (Four{0, 0, 0, 0}));
    EXPECT_EQ(Of(&words[56]), (Four{0, 0, 0, 0}));
    for (int c = 0; c < 4; ++c) EXPECT_EQ(table.GetPlayer(c)->silver, 1000);
}

TEST_F(SettlementTest, LevelsAndBases) {
    EXPECT_EQ(ScoreLevel(10, 1), 1);
    EXPECT_EQ(ScoreLevel(9, 1), 0);
    EXPECT_EQ(ScoreLevel(86640, 1), 19);
    EXPECT_EQ(ScoreLevel(20, 2), 1);
    EXPECT_EQ(ScoreLevel(-5, 1), 0);
    const int holdings[] = {50, 20000};
    EXPECT_EQ(BaseFromSmallest(holdings, 0, 2), 1);
    const int one[] = {350};
    EXPECT_EQ(BaseFromSmallest(one, 25, 1), 6);
    const int scores[] = {400, 100, 2200};
    EXPECT_EQ(BaseFromLevel(scores, 0, 3, 1), 5);
}

TEST_F(SettlementTest, RandomBonusNeverWorsensALossNorMakesItAGain) {
    SettledTable table;
    table.SeedRandom(2024);
    TableRandom losses(99);
    int relieved = 0;
    for (int i = 0; i < 100000; ++i) {
        const int loss = -1 - losses.Below(20000);
        const int after = table.RandomBonus(loss);
        ASSERT_GE(after, loss);
        ASSERT_LE(after, 0);
        if (after != loss) ++relieved;
    }
    // About 56 draws in 100 are relieved.
    EXPECT_GT(relieved, 50000);
    EXPECT_LT(relieved, 62000);
    EXPECT_EQ(table.RandomBonus(0), 0);
    EXPECT_EQ(table.RandomBonus(17), 17);
}

TEST_F(SettlementTest, LossesSharesAndTitles) {
    SettledTable table;
    Start(table, {100, 500, 800, 1000}, [](StartParameters& p) {
        p.escapeLossCap = 300;
        p.escapeSharePercent = 50;
    });
    int change = -300;
    EXPECT_EQ(table.ClampLoss(100, &change), 0);
    EXPECT_EQ(change, -100);
    change = -50;
    EXPECT_EQ(table.ClampLoss(100, &change), 1);
    EXPECT_EQ(change, -50);

    for (int c = 0; c < 4; ++c) table.SetSide(c, c % 2);
    int shares[4];
    table.SharePerChair(11, 0, 0, shares);
    EXPECT_EQ(Of(shares), (Four{0, 5, 0, 6}));  // chair 3 comes first after chair 0

    int share = 0;
    EXPECT_EQ(table.LimitEscapeLoss(0, 1000, &share), 100);  // the player's silver
    EXPECT_EQ(share, 50);
    EXPECT_EQ(table.LimitEscapeLoss(3, 1000, &share), 300);  // the cap
    EXPECT_EQ(share, 150);

    int a = 10, b = -5;
    EXPECT_EQ(table.ZeroIfNoGain(&a, &b), 0);
    EXPECT_EQ(a + b, 0);
}

TEST_F(SettlementTest, TitlesAreCutToFifteenBytesWithoutSplittingAPair) {
    TitleMap titles;
    TitleEntry ascii{1, {}};
    std::memset(ascii.text, 'x', sizeof(ascii.text));  // no NUL in all 32 bytes
    titles[1] = ascii;
    TitleEntry wide{2, {}};
    std::strcpy(wide.text, "一二三四五六七八九十");  // two bytes each
    titles[2] = wide;
    titles[3] = TitleEntry{3, "abc"};
    struct {
        int level;
        int found;
        size_t length;
    } cases[] = {{1, 1, 15}, {2, 1, 14}, {3, 1, 3}, {4, 0, 99}};
    for (const auto& c : cases) {
        char out[32];
        std::memset(out, 'Q', sizeof(out));
        EXPECT_EQ(LookupTitle(&titles, c.level, out), c.found) << c.level;
        if (c.found) {
            EXPECT_EQ(std::strlen(out), c.length) << c.level;
            EXPECT_EQ(out[16], 'Q') << "wrote past the 16-byte field";
        } else {
            EXPECT_EQ(out[0], 'Q');
        }
    }
}

TEST_F(SettlementTest, StoredResultSettlesOnlyForTheSameChairCount) {
    SettledTable table;
    Start(table, {100, 500, 800, 1000}, [](StartParameters&) {});
    EndRecordHeader header{};
    header.chairCount = 4;
    EndRecordLine lines[4] = {};
    for (int c = 0; c < 4; ++c) {
        lines[c].scoreBefore = 100;
        lines[c].scoreChange = 10 * (c + 1);
    }
    EXPECT_EQ(table.SettleStored(&header, lines, nullptr), 0);  // nothing stored
    table.SetStoredResult(std::vector<uint8_t>(432, 0), 1, 0);
    header.chairCount = 3;
    EXPECT_EQ(table.SettleStored(&header, lines, nullptr), 0);
    EXPECT_EQ(table.GetPlayer(0)->score, 100);
    header.chairCount = 4;
    EXPECT_EQ(table.SettleStored(&header, lines, nullptr), 1);
    EXPECT_EQ(table.GetPlayer(0)->score, 110);
    EXPECT_EQ(table.GetPlayer(3)->score, 140);
}

TEST_F(SettlementTest, LeaverIsSettledAgainstItsHolding) {
    class PenaltyTable : public SettledTable {
    public:
        void GetLeaverPenalty(int, int* words) override {
            words[0] = 1;
            words[1] = -40;
            words[2] = -700;
        }
    } table;
    Start(table, {500, 500, 500, 500}, [](StartParameters& p) {
        p.mode = 1;
        p.fixedFee = 50;
    });
    LeaverLine line{};
    ASSERT_EQ(table.SettleLeaver(&line, 2, 0, nullptr), 1);
    EXPECT_EQ(line.chair, 2);
    EXPECT_EQ(line.scoreChange, -40);
    EXPECT_EQ(line.silverChange, -500);  // no more than it holds; nothing left for a fee
    EXPECT_EQ(line.fee, 0);
    EXPECT_EQ(line.levelAfter, ScoreLevel(60, 1));
    EXPECT_EQ(table.GetPlayer(2)->silver, 0);
    EXPECT_EQ(table.GetPlayer(2)->score, 60);
    EXPECT_EQ(table.SettleLeaver(&line, 2, 1, nullptr), 1);
    EXPECT_EQ(line.scoreChange, 0);
    EXPECT_EQ(table.SettleLeaver(nullptr, 2, 0, nullptr), 0);
}

}  // namespace

namespace {

TEST_F(SettlementTest, EndAndLeaveRecords) {
    SettledTable table;
    Start(table, {100, 500, 800, 1000}, [](StartParameters&) {});
    table.scoreChanges = {30, -10, 0, -20};
    std::vector<int32_t> result(108, 0);
    clock->AdvanceMs(125000);  // a game of 2 minutes 5 seconds: the limit is in seconds
    ASSERT_EQ(table.EndGame(result.data(), 432, 0, 0, nullptr), 1);

    EndRecordHeader header;
    EndRecordLine lines[4];
    table.BuildEndHeader(result.data(), 432, 0, 55, &header, lines);
    EXPECT_EQ(header.chairCount, 4);
    EXPECT_EQ(header.tableId, 9);
    EXPECT_EQ(header.value, 55);
    EXPECT_EQ(header.flags, 0);  // every player plays for silver, no limit
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(lines[c].userId, 80 + c);
        EXPECT_EQ(lines[c].tableId, 9);
        EXPECT_EQ(lines[c].value, 55);
        EXPECT_EQ(lines[c].chair, c);
        EXPECT_EQ(lines[c].minutes, 2);
        EXPECT_EQ(lines[c].seconds, 125);
        EXPECT_EQ(lines[c].one, 1);
        EXPECT_EQ(lines[c].won + lines[c].lost + lines[c].drawn, 1);
        EXPECT_EQ(lines[c].scoreChange, table.scoreChanges[c]);
    }
    EXPECT_EQ(lines[0].won, 1);
    EXPECT_EQ(lines[2].drawn, 1);
    table.AddToTotals(lines, 4);
    EXPECT_EQ(table.GetPlayer(3)->totalMinutes, 2);

    table.GetPlayer(1)->away = 1;
    EndRecordLine leave[4] = {};
    EXPECT_EQ(table.BuildLeaveHeader(nullptr, 0, 0, 66, &header, leave), 3);
    EXPECT_EQ(header.chairCount, 3);
    EXPECT_EQ(header.flags, 0x1);
    EXPECT_EQ(leave[1].chair, 2);
    EXPECT_EQ(leave[1].tableId, 9);
    EXPECT_EQ(leave[1].value, 66);
    EXPECT_EQ(leave[3].tableId, 0);  // no fourth line was written

    LeaverLine leaver{};
    ASSERT_EQ(table.SettleLeaver(&leaver, 1, 1, nullptr), 1);
    LeaverLine record{};
    ASSERT_EQ(table.BuildLeaverRecord(&leaver, &header, &record), 1);
    EXPECT_EQ(header.chairCount, 1);
    EXPECT_EQ(header.flags, 0x100 | 0x1);
    EXPECT_EQ(record.chair, 1);                              // word 1 keeps the chair
    EXPECT_EQ(record.baseScore, table.GetBaseScoreValue());  // word 4 the base score
    EXPECT_EQ(record.minutes, 2);
}

}  // namespace

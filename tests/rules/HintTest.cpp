// The follow hint and quick selection: fixed cases, and the property that
// every hint is a legal follow of n distinct cards of the hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kpl/KplLog.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/rules/PlayCards.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"
#include "tests/rules/selfplay/FollowProperty.h"
#include "tests/rules/selfplay/HandLists.h"

namespace {

using namespace testing_support;

// Drops the -1 fill and ignores order but keeps repeats, so a hint that named one card twice would
// not compare equal to one that named it once.
std::multiset<int> Valid(const std::vector<int>& cards) {
    std::multiset<int> valid;
    for (int card : cards) {
        if (card >= 0) valid.insert(card);
    }
    return valid;
}

class HintTest : public ::testing::Test {
protected:
    // The calls below pass spades and the two again as arguments, so the table's own trumps and
    // the arguments agree.
    HintTest() { table_.SetTrumps(kSpades, RankOf(2)); }

    std::vector<int> Hint(const std::vector<int>& hand, int leadClass, int n, const std::vector<int>& lead) {
        // The buffer starts at 7, which counts as a card because it is not negative. A slot the
        // call failed to write would therefore turn up in Valid and fail the comparison, where a
        // -1 start would hide it.
        std::vector<int> hint(kHandCards, 7);
        EXPECT_EQ(
            table_.SuggestFollow(hand.data(), kHandCards, hint.data(), leadClass, n, lead.data(), kSpades, RankOf(2)),
            1);
        return hint;
    }

    // Declared before the table, so the callbacks are in place before it is built and outlast it.
    ScopedGameCardCallbacks callbacks_;
    PlayTable table_;
};

TEST_F(HintTest, Cases) {
    const auto heartPair = Copies({{kHearts, 9}}, 2);
    const auto clubTractor = Copies({{kClubs, 7}, {kClubs, 8}}, 2);
    struct Case {
        const char* label;
        std::vector<int> hand;
        int n;
        std::vector<int> lead;
        std::vector<int> hint;
    };
    // The first two cases turn on shape. Against a pair of hearts, 3 9 9 must give up the nines
    // although the 3 is lower, while K 5 3 holds no pair and gives its two lowest. The third case
    // has one heart for three places: the nine of clubs and jack of diamonds fill up, not the four
    // of spades or the joker, which are trumps, and not the lower three of clubs, which stands
    // later in the hand.
    const std::vector<Case> cases = {
        {"the two nines", Hand({List({Card(kHearts, 3)}), Copies({{kHearts, 9}}, 2), clubTractor}), 2,
         Copies({{kHearts, 6}}, 2), Copies({{kHearts, 9}}, 2)},
        {"the three and the five, lowest singles",
         Hand({List({Card(kHearts, 13), Card(kHearts, 5), Card(kHearts, 3)}), clubTractor}), 2, heartPair,
         List({Card(kHearts, 3), Card(kHearts, 5)})},
        {"one heart, then two plain cards before trumps",
         Hand({List({Card(kSpades, 4), Card(kHearts, 6), Card(kJokers, kBigJoker), Card(kClubs, 9), Card(kDiamonds, 11),
                     Card(kClubs, 3)})}),
         3, Copies({{kHearts, 10}}, 3), List({Card(kHearts, 6), Card(kClubs, 9), Card(kDiamonds, 11)})},
        {"trumps when nothing else is left",
         Hand({List({Card(kSpades, 4), Card(kHearts, 6), Card(kJokers, kBigJoker)})}), 3, Copies({{kHearts, 10}}, 3),
         List({Card(kHearts, 6), Card(kSpades, 4), Card(kJokers, kBigJoker)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The class to follow is worked out from the lead under the same trumps, so a case cannot
        // name a class that contradicts its lead.
        const int leadClass = table_.GetPlayKey(c.lead.data(), kPlayCards, kSpades, RankOf(2));
        EXPECT_EQ(Valid(Hint(c.hand, leadClass, c.n, c.lead)), Valid(c.hint));
    }
}

TEST_F(HintTest, HintIsWrittenInHandOrderAndFilledWithInvalid) {
    const auto hand = Hand(
        {List({Card(kSpades, 4), Card(kHearts, 6), Card(kJokers, kBigJoker), Card(kClubs, 9), Card(kDiamonds, 11)})});
    const auto hint = Hint(hand, kHearts, 3, Copies({{kHearts, 10}}, 3));
    // Four slots are compared for a three-card hint, so the end mark right after the last card is
    // checked along with the order. The four of spades stands first in the hand but is passed over
    // as a trump.
    EXPECT_EQ(std::vector<int>(hint.begin(), hint.begin() + 4),
              (std::vector<int>{Card(kHearts, 6), Card(kClubs, 9), Card(kDiamonds, 11), -1}));
    EXPECT_TRUE(std::all_of(hint.begin() + 3, hint.end(), [](int c) { return c == -1; }));
}

TEST_F(HintTest, SelectMultiplesTakesRunsOfPairsAndLogsEachKind) {
    ScopedProgramDir dir;
    ScopedManualClock clock;
    // The log name carries the date, so the clock is pinned to make Rules20240303.log predictable.
    clock->SetLocalTime(2024, 3, 3, 9, 5, 7);
    KplLogInit("Rules", 0);
    table_.BuildDisplayOrder(kSpades, RankOf(2));
    const auto hand = Hand({Copies({{kClubs, 7}, {kClubs, 8}, {kClubs, 13}}, 2), List({Card(kHearts, 3)})});
    // Zero also counts as a card in Valid. The exact comparison below thus shows that the slots
    // past the four chosen cards were overwritten with negative values.
    std::vector<int> result(kHandCards, 0);
    // Sevens and eights are neighbours and form a run of two pairs, hence 4. The kings are a pair
    // too but have no neighbouring pair, and the three of hearts is single, so neither is taken.
    EXPECT_EQ(table_.SelectMultiples(hand.data(), kHandCards, result.data(), 0, 0, 2, 0), 4);
    EXPECT_EQ(Valid(result), Valid(Copies({{kClubs, 7}, {kClubs, 8}}, 2)));
    const std::string log = dir.Dir().Read("Rules20240303.log");
    char line[64];
    // The log must name the king pair as well, although it was not selected: a line is expected
    // for each kind held twice, with the kind that follows it in display order.
    for (int face : {7, 8, 13}) {
        const int kind = Kind(kClubs, face);
        std::snprintf(line, sizeof(line), "  %d,%d\r\n", kind, table_.NextDisplayKind(kind));
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    // Runs while the temporary directory and the manual clock still exist; both are destroyed when
    // the test returns.
    KplLogInit(nullptr, 0);
}

TEST_F(HintTest, SelectFiveTenKingsTakesTheSmallestCountOfEach) {
    const auto hand = Hand(
        {Copies({{kSpades, 5}, {kSpades, 13}}, 2), List({Card(kSpades, 10), Card(kHearts, 5), Card(kHearts, 10)})});
    std::vector<int> result(kHandCards, 0);
    // Spades hold two fives, one ten and two kings, so the single ten allows one set, which makes
    // 3 cards. Hearts lack a king and give nothing.
    EXPECT_EQ(table_.SelectFiveTenKings(hand.data(), kHandCards, result.data(), 0, 0), 3);
    EXPECT_EQ(Valid(result), Valid(List({Card(kSpades, 5), Card(kSpades, 10), Card(kSpades, 13)})));
}

// Takes the table as a parameter so that tables with different options can be put through the same
// checks, and returns the raw buffer so that callers can also compare order and fill.
std::vector<int> HintEx(CCardTable& table, const std::vector<int>& hand, int n, const std::vector<int>& lead,
                        int ruff) {
    std::vector<int> hint(kHandCards, 7);
    const int leadClass = table.GetPlayKey(lead.data(), kPlayCards, kSpades, RankOf(2));
    EXPECT_EQ(table.SuggestFollowEx(hand.data(), kHandCards, hint.data(), leadClass, n, lead.data(), kSpades, RankOf(2),
                                    ruff),
              1);
    // Every hint holds n distinct cards of the hand and nothing else.
    const auto valid = Valid(hint);
    EXPECT_EQ(static_cast<int>(valid.size()), n);
    // A set merges repeats, so the sizes differ if one card was used twice.
    EXPECT_EQ(std::set<int>(valid.begin(), valid.end()).size(), valid.size());
    for (int card : valid) EXPECT_NE(std::find(hand.begin(), hand.end(), card), hand.end());
    return hint;
}

TEST_F(HintTest, SuggestFollowExCases) {
    const auto clubTractor = Copies({{kClubs, 7}, {kClubs, 8}}, 2);
    const auto heartPair = Copies({{kHearts, 9}}, 2);
    const auto voidInHearts =
        Hand({List({Card(kClubs, 3), Card(kSpades, 4)}), Copies({{kSpades, 9}}, 2), List({Card(kDiamonds, 6)})});
    const auto shortInHearts = Hand({List({Card(kHearts, 6), Card(kClubs, 9), Card(kDiamonds, 11), Card(kClubs, 3)})});
    const auto trumps = Hand(
        {List({Card(kJokers, kSmallJoker), Card(kSpades, 3), Card(kSpades, 4), Card(kSpades, 6), Card(kClubs, 14)})});
    const auto trumpSet = List({Card(kSpades, 5), Card(kSpades, 10), Card(kSpades, 13)});
    PlayTable fiveTenKings(TRVK_TABLE_OPTIONS | TABLE_OPT_FIVE_TEN_KING_HINT);
    // The fixture's constructor sets trumps on its own table only, so this second table needs the
    // same setup before the two can be compared.
    fiveTenKings.SetTrumps(kSpades, RankOf(2));
    fiveTenKings.BuildDisplayOrder(kSpades, RankOf(2));
    table_.BuildDisplayOrder(kSpades, RankOf(2));
    struct Case {
        const char* label;
        CCardTable* table;
        std::vector<int> hand;
        int n;
        std::vector<int> lead;
        int ruff;
        std::vector<int> hint;
    };
    // The last two cases share hand and lead and differ only in the table's option. With it the
    // hint is the joker, 6 and 4, the highest trumps; without it the joker, 3 and 4, the first
    // three trumps as the hand lists them. In the second case the fill runs backwards from the end
    // of the hand, so the three of clubs and jack of diamonds are used and the nine of clubs
    // stays.
    const std::vector<Case> cases = {
        {"ruff: the trump pair the lead's shape demands", &table_, voidInHearts, 2, heartPair, 1,
         Copies({{kSpades, 9}}, 2)},
        {"ruff, short class completed from the end", &table_, shortInHearts, 3, Copies({{kHearts, 10}}, 3), 1,
         List({Card(kHearts, 6), Card(kClubs, 3), Card(kDiamonds, 11)})},
        {"trump five-ten-king lead: highest in display order", &fiveTenKings, trumps, 3, trumpSet, 0,
         List({Card(kJokers, kSmallJoker), Card(kSpades, 6), Card(kSpades, 4)})},
        {"five-ten-king rule off: the base form, class cards in hand order", &table_, trumps, 3, trumpSet, 0,
         List({Card(kJokers, kSmallJoker), Card(kSpades, 3), Card(kSpades, 4)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Valid(HintEx(*c.table, c.hand, c.n, c.lead, c.ruff)), Valid(c.hint));
    }
    // Without the ruff flag the hint is the base follow hint, card for card.
    CCardTable& base = table_;
    const std::vector<std::pair<std::vector<int>, std::vector<int>>> plain = {
        {voidInHearts, heartPair},
        {shortInHearts, Copies({{kHearts, 10}}, 3)},
        {Hand({List({Card(kHearts, 3)}), heartPair, clubTractor}), Copies({{kHearts, 6}}, 2)},
    };
    for (const auto& [hand, lead] : plain) {
        // The lead list is padded with -1, so its real length is the number of entries left after
        // Valid.
        const int n = static_cast<int>(Valid(lead).size());
        const int leadClass = base.GetPlayKey(lead.data(), kPlayCards, kSpades, RankOf(2));
        std::vector<int> hint(kHandCards, 7);
        // The qualified name switches off virtual dispatch, so CCardTable's own version runs even
        // though the object is a PlayTable.
        base.CCardTable::SuggestFollow(hand.data(), kHandCards, hint.data(), leadClass, n, lead.data(), kSpades,
                                       RankOf(2));
        // Whole buffers are compared, order and fill included. Both start at 7, so the two calls
        // must also agree on which slots they write.
        EXPECT_EQ(HintEx(base, hand, n, lead, 0), hint);
    }
}

TEST_F(HintTest, RandomHintsAreLegalFollowsOfEveryLeadType) {
    HintPropertyStats stats;
    int failures = 0;
    for (uint32_t seed = 1; seed <= 10000; ++seed) {
        const std::string failure = CheckRandomHint(table_, seed, &stats);
        if (!failure.empty()) {
            ++failures;
            // Only the first three failures are printed, to keep the output readable; the check
            // after the loop still reports the full count.
            if (failures < 4) ADD_FAILURE() << failure;
        }
    }
    EXPECT_EQ(failures, 0);
    // Guards against an empty success: if the generator stopped producing one of these lead types,
    // the run above would pass without having tested it.
    for (int type : {PLAY_SINGLE, PLAY_PAIR, PLAY_TRIPLE, PLAY_FOUR, PLAY_PAIR_TRACTOR, PLAY_TRIPLE_TRACTOR,
                     PLAY_QUAD_TRACTOR, PLAY_MIXED_THROW}) {
        EXPECT_GT(stats.leads[type], 0) << "lead type " << type;
    }
}

// The same property past the seeds above, outside CI:
//   rules_tests --gtest_also_run_disabled_tests --gtest_filter='*ManySeeds'
// TRVK_HINT_LAST_SEED (5,000,000) ends the range; TRVK_HINT_JOBS (1) threads
// share it, each with its own table.
TEST(HintPropertyRun, DISABLED_RandomHintsOverManySeeds) {
    // One set of callbacks serves all threads. It is made before they start and outlives them,
    // because they are joined before the function returns.
    ScopedGameCardCallbacks callbacks;
    auto fromEnv = [](const char* name, uint32_t fallback) {
        const char* text = std::getenv(name);
        return text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
    };
    const uint32_t first = 10001, last = fromEnv("TRVK_HINT_LAST_SEED", 5000000);
    // Text that is not a number reads as 0, and zero jobs would check no seeds yet pass, so at
    // least one thread is forced.
    const uint32_t jobs = std::max<uint32_t>(1, fromEnv("TRVK_HINT_JOBS", 1));
    std::mutex mutex;
    std::map<int, int> failuresByLeadType;
    std::vector<std::string> examples;
    HintPropertyStats total;
    std::vector<std::thread> threads;
    for (uint32_t job = 0; job < jobs; ++job) {
        // The job number is copied because the loop changes it while the thread may still be
        // starting; the rest is shared by reference.
        threads.emplace_back([&, job] {
            PlayTable table;
            HintPropertyStats stats;
            // Threads take seeds in strides, so no seed is checked twice and none is skipped. With
            // 3 jobs, job 0 takes 10001, 10004 and so on, and job 1 takes 10002, 10005.
            for (uint32_t seed = first + job; seed <= last; seed += jobs) {
                HintPropertyStats before = stats;
                const std::string failure = CheckRandomHint(table, seed, &stats);
                if (failure.empty()) continue;
                int type = 0;
                for (int t = 0; t <= PLAY_WHOLE; ++t) {
                    // The failure text carries no type, so the type is found as the counter that
                    // moved during this seed. It stays 0 if none moved.
                    if (stats.leads[t] != before.leads[t]) type = t;
                }
                // Only a failing seed and the final merge take the lock; passing seeds touch
                // nothing but the thread's own table and counters.
                std::lock_guard<std::mutex> lock(mutex);
                ++failuresByLeadType[type];
                if (examples.size() < 20) { examples.push_back("seed " + std::to_string(seed) + ": " + failure); }
            }
            std::lock_guard<std::mutex> lock(mutex);
            for (int t = 0; t <= PLAY_WHOLE; ++t) total.leads[t] += stats.leads[t];
        });
    }
    // After the joins no thread writes the shared results any more, so the reports below read them
    // without the lock.
    for (std::thread& t : threads) t.join();
    for (const std::string& e : examples) ADD_FAILURE() << e;
    for (const auto& [type, count] : failuresByLeadType) {
        ADD_FAILURE() << count << " failures on leads of type " << type;
    }
    std::printf("seeds %u-%u checked:", first, last);
    for (int t = 1; t <= PLAY_WHOLE; ++t) {
        if (total.leads[t]) std::printf(" type %d: %d", t, total.leads[t]);
    }
    std::printf("\n");
}

}  // namespace

// Checks that hold between the comparison, display-order and tractor rules,
// which are written independently, over every trump suit and rank.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/fixtures/rules/PlayCards.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

using namespace testing_support;

// Reduces a difference of display orders to -1, 0 or 1, the scale the comparison results are
// checked on: 5 - 9 = -4 becomes 0 - 1 = -1.
int Sign(int v) { return (v > 0) - (v < 0); }

// A kind is suit * 14 + value with values from 1, so a / 14 and a % 14 give the parts back: suit
// 3, value 13 is 55, which splits into 3 and 13. Four suits of 13 and two jokers make 54 kinds.
std::vector<int> AllKinds() {
    std::vector<int> kinds;
    for (int suit = 0; suit < 4; ++suit) {
        for (int value = 1; value <= 13; ++value) kinds.push_back(suit * 14 + value);
    }
    kinds.push_back(Kind(kJokers, kSmallJoker));
    kinds.push_back(Kind(kJokers, kBigJoker));
    return kinds;
}

class AnalysisCrossCheckTest : public ::testing::Test {
protected:
    // Declared before the table, so the callbacks are in place when it is built and are removed
    // after it is gone.
    ScopedGameCardCallbacks callbacks;
    PlayTable table;
    const std::vector<int> kinds = AllKinds();
};

TEST_F(AnalysisCrossCheckTest, CompareKindsIsAWeakOrderMatchingTheDisplayOrder) {
    const int n = static_cast<int>(kinds.size());
    // Holds each comparison once per trump setting, 54 * 54 = 2916 entries, so that the triple
    // loop below looks results up instead of calling CompareKinds again.
    std::vector<int> sign(static_cast<size_t>(n * n));
    for (int trumpSuit = 0; trumpSuit < 4; ++trumpSuit) {
        for (int trumpRank = 1; trumpRank <= 13; ++trumpRank) {
            SCOPED_TRACE(testing::Message() << "trump " << trumpSuit << "/" << trumpRank);
            // The display order depends on the trump, so it must be rebuilt before
            // GetKindDisplayOrder is read for this setting.
            table.BuildDisplayOrder(trumpSuit, trumpRank);
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j) {
                    // The whole table is filled before anything is checked, because the checks on
                    // (i, j) also read (j, i) and (j, k). The third argument is 0 so that equal
                    // kinds give 0; a tie that went to the first card would break the antisymmetry
                    // check.
                    sign[i * n + j] = table.CompareKinds(kinds[i], kinds[j], 0, 0, trumpSuit, trumpRank);
                }
            }
            for (int i = 0; i < n; ++i) {
                const int a = kinds[i];
                for (int j = 0; j < n; ++j) {
                    const int b = kinds[j];
                    // With i equal to j this also demands that a kind ties with itself, since 0 is
                    // the one value equal to its own negative.
                    ASSERT_EQ(sign[i * n + j], -sign[j * n + i]) << a << " " << b;
                    const int classA = table.SuitClassOfKind(a, trumpSuit, trumpRank);
                    // The two rules are compared within one suit class. Across classes the display
                    // order is a matter of layout and need not agree with CompareKinds.
                    if (classA == table.SuitClassOfKind(b, trumpSuit, trumpRank)) {
                        const int orderA = table.GetKindDisplayOrder(a / 14, a % 14);
                        const int orderB = table.GetKindDisplayOrder(b / 14, b % 14);
                        ASSERT_EQ(sign[i * n + j], Sign(orderA - orderB)) << a << " " << b;
                    }
                    // Nothing is lost by skipping a below b: the same pair comes round with i and
                    // j swapped.
                    if (sign[i * n + j] < 0) continue;
                    for (int k = 0; k < n; ++k) {
                        // Both transitive rules together cover the mixed case. If a > b and b = c,
                        // then a = c is impossible, because b >= c and c >= a would give b >= a.
                        if (sign[j * n + k] >= 0) { ASSERT_GE(sign[i * n + k], 0) << a << " " << b << " " << kinds[k]; }
                        if (sign[i * n + j] > 0 && sign[j * n + k] > 0) {
                            ASSERT_GT(sign[i * n + k], 0) << a << " " << b << " " << kinds[k];
                        }
                    }
                }
            }
        }
    }
}

TEST_F(AnalysisCrossCheckTest, PlainAdjacencyIsTheNextDisplayKind) {
    for (int trumpSuit = 0; trumpSuit < 4; ++trumpSuit) {
        for (int trumpRank = 1; trumpRank <= 13; ++trumpRank) {
            SCOPED_TRACE(testing::Message() << "trump " << trumpSuit << "/" << trumpRank);
            // NextDisplayKind takes nothing but a kind, so the trump has to be set in the table
            // and the order built from it before the loops.
            table.SetTrumps(trumpSuit, trumpRank);
            table.BuildDisplayOrder(trumpSuit, trumpRank);
            for (int a : kinds) {
                if (table.IsTrumpOrSameSuit(a / 14, a % 14, trumpSuit, trumpRank)) continue;
                const int next = table.NextDisplayKind(a);
                for (int b : kinds) {
                    if (table.IsTrumpOrSameSuit(b / 14, b % 14, trumpSuit, trumpRank)) continue;
                    // Tested in both directions: the next kind must be adjacent and any other
                    // plain kind must not be. If the next kind of a is not a plain one, no b may
                    // match at all.
                    ASSERT_EQ(table.AreAdjacentKinds(a, b, 1, trumpSuit, trumpRank) != 0, next == b) << a << " " << b;
                }
            }
        }
    }
}

TEST_F(AnalysisCrossCheckTest, EveryAcceptedTractorIsFoundWhole) {
    // Counts the accepted candidates over all trump settings, so that the end of the test can tell
    // a real pass from one where nothing was tried.
    int accepted = 0;
    for (int trumpSuit = 0; trumpSuit < 4; ++trumpSuit) {
        for (int trumpRank = 1; trumpRank <= 13; ++trumpRank) {
            SCOPED_TRACE(testing::Message() << "trump " << trumpSuit << "/" << trumpRank);
            for (int suitClass = 0; suitClass < 4; ++suitClass) {
                std::vector<int> ofClass;
                for (int kind : kinds) {
                    if (table.SuitClassOfKind(kind, trumpSuit, trumpRank) == suitClass) { ofClass.push_back(kind); }
                }
                // Candidate arrays: every pair of kinds, and every run of the
                // class's kinds taken in tractor order.
                std::vector<int> ordered(kKindCount);
                const auto all = [&] {
                    std::vector<int> counts(kKindCount, 0);
                    for (int kind : ofClass) counts[kind] = 1;
                    return counts;
                }();
                // Given one card of each kind in the class, the sort fills ordered and returns how
                // many entries are in use; the rest of the array must not be read.
                const int n = table.SortKindsForTractor(all.data(), suitClass, 1, ordered.data(), trumpSuit, trumpRank);
                std::vector<std::vector<int>> candidates;
                for (size_t i = 0; i < ofClass.size(); ++i) {
                    for (size_t j = i + 1; j < ofClass.size(); ++j) { candidates.push_back({ofClass[i], ofClass[j]}); }
                }
                for (int start = 0; start < n; ++start) {
                    // Runs start at three kinds because the pairs above already cover two. With n
                    // = 5 this gives 3 + 2 + 1 = 6 runs.
                    for (int end = start + 3; end <= n; ++end) {
                        candidates.emplace_back(ordered.begin() + start, ordered.begin() + end);
                    }
                }
                for (const auto& run : candidates) {
                    for (int unitSize = 2; unitSize <= 4; ++unitSize) {
                        std::vector<int> counts(kKindCount, 0);
                        for (int kind : run) counts[kind] = unitSize;
                        // Rejected candidates are skipped, so the test says nothing about them; it
                        // demands that whatever IsTractor accepts is found by FindTractorOfClass.
                        if (!table.IsTractor(counts.data(), 2, unitSize, trumpSuit, trumpRank)) { continue; }
                        ++accepted;
                        std::vector<int> result(kKindCount, 0);
                        int units = 0;
                        // The search gets its own copy through a non-const pointer, which leaves
                        // counts untouched for the comparison below.
                        auto copy = counts;
                        ASSERT_EQ(table.FindTractorOfClass(2, unitSize, copy.data(), suitClass, result.data(), 0,
                                                           &units, trumpSuit, trumpRank),
                                  1);
                        // Finding a shorter tractor inside the run is not enough. For four kinds
                        // with unitSize 2, the result must hold 2 at all four kinds and units must
                        // be 4.
                        ASSERT_EQ(result, counts);
                        ASSERT_EQ(units, static_cast<int>(run.size()));
                    }
                }
            }
        }
    }
    // Without this the test would pass emptily if IsTractor turned everything down.
    EXPECT_GT(accepted, 1000);
}

}  // namespace

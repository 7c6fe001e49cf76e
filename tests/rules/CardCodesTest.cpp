/*
 * Checks how a card code is turned into suit, value, kind, points, order and display key, and how
 * the helpers work on arrays of kind counters and card codes. The code lookups go through
 * callbacks shared by the whole process, so tests that depend on them first create a scope object
 * for the callbacks. The tests of plain array helpers need none. In card lists -1 marks an empty
 * slot, and in the counter arrays the subtract, add and move tests expect entry 0 to stay as it
 * is.
 */
#include "rules/CardCodes.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <vector>

#include "rules/TableOptions.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

using testing_support::ScopedCardCallbacks;
using testing_support::ScopedGameCardCallbacks;

// Suits count from 0: diamonds, clubs, hearts, spades. Jokers have suit 4, which as a trump suit
// stands for none.
constexpr int kHearts = 2;
constexpr int kSpades = 3;
constexpr int kRankThree = 2;  // value 2 is the three

// `GetCardDisplayKey` takes its arguments by pointer; passing them by value here lets the table
// below use plain numbers.
int DisplayKey(int card, int trumpRank, int trumpSuit) { return GetCardDisplayKey(&card, &trumpRank, &trumpSuit); }

int SuitFromAnotherGame(int card, int) { return card % 4; }
int ValueFromAnotherGame(int card, int) { return card % 7; }
int OrderFromAnotherGame(int card, int, int) { return -card; }

TEST(CardCodes, MeaningsOfCodesOrdersAndDisplayKeys) {
    ScopedGameCardCallbacks game;
    struct Case {
        const char* label;
        // Rows hold the call and not its result, so it runs under its own trace label and a row
        // can take several steps.
        std::function<int()> actual;
        int expected;
    };
    // Each suit fills 52 codes, four decks of 13, and 208 to 215 are jokers, even ones small and
    // odd ones big. Code 65 is 52 + 13, so clubs, second deck, lowest value; its kind is 1 * 14 +
    // 1 = 15. Plain orders are suit * 13 + value, so the king of hearts is 2 * 13 + 12 = 38. The
    // twos stand above them at 101 to 104, by suit, and the jokers at 107 and 108.
    const std::vector<Case> cases = {
        {"207 suit: spades", [] { return GetCardSuit(207); }, 3},
        {"207 value: ace of the fourth deck", [] { return GetCardValue(207); }, 13},
        {"208 suit: joker", [] { return GetCardSuit(208); }, 4},
        {"208 value: small joker", [] { return GetCardValue(208); }, 1},
        {"209 value: big joker", [] { return GetCardValue(209); }, 2},
        {"215 value: big joker", [] { return GetCardValue(215); }, 2},
        {"-5 value", [] { return GetCardValue(-5); }, 0},
        {"216 value", [] { return GetCardValue(216); }, 0},
        {"kind of the small joker", [] { return GetCardKindIndex(208); }, 57},
        {"kind of the big joker", [] { return GetCardKindIndex(215); }, 58},
        {"kind of the two of clubs, second deck", [] { return GetCardKindIndex(52 + 13); }, 15},
        {"points of a five", [] { return GetCardPoints(3); }, 5},
        {"points of a ten", [] { return GetCardPoints(8 + 52); }, 10},
        {"points of a king", [] { return GetCardPoints(11 + 156); }, 10},
        {"points of an ace", [] { return GetCardPoints(12); }, 0},
        {"display: three of hearts", [] { return DisplayKey(105, kRankThree, kHearts); }, 223},
        {"display: three of clubs", [] { return DisplayKey(53, kRankThree, kHearts); }, 220},
        {"display: two of diamonds", [] { return DisplayKey(0, kRankThree, kHearts); }, 216},
        {"display: king of hearts", [] { return DisplayKey(115, kRankThree, kHearts); }, 212},
        {"display: ace of spades", [] { return DisplayKey(168, kRankThree, kHearts); }, 55},
        {"display: big joker", [] { return DisplayKey(211, kRankThree, kHearts); }, 225},
        {"display: small joker", [] { return DisplayKey(210, kRankThree, kHearts); }, 224},
        {"display: ace of spades, no trump suit", [] { return DisplayKey(168, kRankThree, 4); }, 69},
        {"order: two of hearts", [] { return CardOrderOf(104); }, 103},
        {"order: two of diamonds", [] { return CardOrderOf(13); }, 101},
        {"order: two of clubs", [] { return CardOrderOf(52); }, 102},
        {"order: two of spades", [] { return CardOrderOf(169); }, 104},
        {"order: ace of spades", [] { return CardOrderOf(207); }, 52},
        {"order: three of diamonds", [] { return CardOrderOf(1); }, 2},
        {"order: king of hearts", [] { return CardOrderOf(115); }, 38},
        {"order: big joker", [] { return CardOrderOf(213); }, 108},
        {"order: small joker", [] { return CardOrderOf(212); }, 107},
        {"order through the accessor", [] { return GetCardOrder(104, 7, 0); }, 103},
        {"rank order 14", [] { return GetRankOrder(14, 2); }, 21},
        {"rank order 15", [] { return GetRankOrder(15, 2); }, 22},
        {"rank order of the trump rank", [] { return GetRankOrder(5, 5); }, 20},
        {"rank order of another number", [] { return GetRankOrder(6, 5); }, 6},
        {"another table's callbacks change GetCardSuit",
         [] {
             ScopedCardCallbacks restore;
             const int before = GetCardSuit(61);
             SetCardCallbacks(SuitFromAnotherGame, ValueFromAnotherGame, OrderFromAnotherGame);
             return before * 100 + GetCardSuit(61);
         },
         101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.actual(), c.expected);
    }
}

TEST(CardCodes, OrderIgnoresTheTrumpOfTheRunningGame) {
    ScopedGameCardCallbacks game;
    // Neither the second argument nor the rule word may change an order: the two of hearts stays
    // at 103 and the ace of spades at 52.
    for (int second : {0, 1, 5, 12}) {
        for (int ruleWord : {0, TRVK_TABLE_OPTIONS}) {
            EXPECT_EQ(GetCardOrder(104, second, ruleWord), 103);
            EXPECT_EQ(GetCardOrder(207, second, ruleWord), 52);
        }
    }
}

TEST(CardCodes, DefaultCallbacksOfTheBaseClass) {
    ScopedCardCallbacks restore;
    // Null selects the base class's own functions, which put the codes tested here in suit 0 with
    // a value one above the code.
    SetCardCallbacks(nullptr, nullptr, nullptr);
    EXPECT_EQ(GetCardSuit(200), 0);
    EXPECT_EQ(GetCardValue(200), 201);
    EXPECT_EQ(GetCardKindIndex(7), 8);
    EXPECT_EQ(GetCardPoints(3), 5);   // value 4
    EXPECT_EQ(GetCardPoints(8), 10);  // value 9
    // Reference 234: suit 0, value 235.
    EXPECT_EQ(GetCardOrder(1), 106);    // value 2 in the reference suit
    EXPECT_EQ(GetCardOrder(234), 104);  // the reference value in its suit
    // Code 5 has value 6, and 39 is added for the reference suit. The resulting 45 lies below both
    // special orders above.
    EXPECT_EQ(GetCardOrder(5), 6 + 39);
}

TEST(CardCodes, CountCardKindsCountsOnlyCardsAndAddsToTheCounters) {
    ScopedGameCardCallbacks game;
    std::vector<int> hand(54, -1);
    // Fills the even slots 0 to 48 with codes 0, 8, ... 192 and leaves -1 elsewhere, so 25 of the
    // 54 slots hold a card.
    for (int i = 0; i < 25; ++i) hand[i * 2] = i * 8;
    std::vector<int> counts(64, 0);
    counts[1] = 3;  // counters are not cleared first
    EXPECT_EQ(CountCardKinds(hand.data(), 54, counts.data(), 64), 25);
    // 25 counted cards plus the 3 that were there before.
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), 28);
    EXPECT_EQ(counts[GetCardKindIndex(0)], 4);  // 3 + the two of diamonds

    // Kinds outside the array are counted but not stored.
    std::vector<int> shortCounts(20, 0);
    // The jokers have kinds 57 and 58, past the 20 counters, so the result is 2 while the array
    // stays all zero.
    const int jokers[] = {208, 209, -1};
    EXPECT_EQ(CountCardKinds(jokers, 3, shortCounts.data(), 20), 2);
    EXPECT_EQ(std::accumulate(shortCounts.begin(), shortCounts.end(), 0), 0);
}

// A result of 0 is ambiguous: a caller that must tell an empty array from a hit at the start has
// to look at entry 0 itself.
TEST(CardCodes, FirstNonZeroIndexIsZeroForNoneAndForEntryZero) {
    const int none[5] = {0, 0, 0, 0, 0};
    const int onlyFirst[5] = {7, 0, 0, 0, 0};
    const int third[5] = {0, 0, 4, 1, 0};
    EXPECT_EQ(FirstNonZeroIndex(none, 5), 0);
    EXPECT_EQ(FirstNonZeroIndex(onlyFirst, 5), 0);
    EXPECT_EQ(FirstNonZeroIndex(third, 5), 2);
}

TEST(CardCodes, SubtractCountsStopsAtTheFirstShortCounterKeepingEarlierOnes) {
    std::vector<int> counts(10, 2);
    std::vector<int> remove(10, 1);
    remove[7] = 3;
    // Entries 1 to 6 are already reduced when entry 7 asks for 3 of 2, and they are not put back.
    // A caller that needs all or nothing has to ask `CountsCover` first.
    EXPECT_EQ(SubtractCounts(counts.data(), remove.data(), 10), 0);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(counts[i], 1) << i;
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[7], 2);
    EXPECT_EQ(counts[8], 2);

    // `CountsCover` only compares. Entry 7 still lacks one, and clearing the last three requests
    // makes the rest fit: 1 against 1 in entries 1 to 6.
    EXPECT_EQ(CountsCover(counts.data(), remove.data(), 10), 0);
    remove[7] = 0;
    remove[8] = 0;
    remove[9] = 0;
    EXPECT_EQ(CountsCover(counts.data(), remove.data(), 10), 1);
    EXPECT_EQ(SubtractCounts(counts.data(), remove.data(), 10), 1);
    EXPECT_EQ(counts[1], 0);
    EXPECT_EQ(AddCounts(counts.data(), remove.data(), 10), 1);
    EXPECT_EQ(counts[1], 1);
    // Entry 0 is still 2 after two subtractions and an addition, although `remove[0]` is 1.
    EXPECT_EQ(counts[0], 2);
}

TEST(CardCodes, MoveCountsMovesAtMostTheGivenNumberOfEntries) {
    int source[6] = {9, 2, 0, 3, 1, 4};
    int target[6] = {0, 0, 0, 0, 0, 0};
    // Entries 1, 3 and 4 give one each. Entry 2 has nothing to give, and entry 5 keeps its 4
    // because three moves are already done.
    EXPECT_EQ(MoveCounts(source, target, 3, 1, 6), 3);
    const int sourceAfter[6] = {9, 1, 0, 2, 0, 4};
    const int targetAfter[6] = {0, 1, 0, 1, 1, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(source[i], sourceAfter[i]) << i;
        EXPECT_EQ(target[i], targetAfter[i]) << i;
    }
}

TEST(CardCodes, ListHelpersSkipEmptySlots) {
    int cards[6] = {-1, 12, -1, 40, 12, 7};
    const int remove[6] = {12, -1, 7, -1, -1, -1};
    EXPECT_EQ(CountValidCards(cards, 6), 4);
    EXPECT_EQ(FirstValidCard(cards, 6), 12);
    // The list does hold -1, but an empty slot never counts as a card found.
    EXPECT_EQ(ContainsCard(cards, 6, -1), 0);
    EXPECT_EQ(ContainsCard(cards, 6, 40), 1);
    // A single 12 in the removal list clears both 12s, so with the 7 three slots are emptied. The
    // other cards keep their places.
    EXPECT_EQ(RemoveCards(cards, remove, 6), 3);
    const int after[6] = {-1, -1, -1, 40, -1, -1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(cards[i], after[i]) << i;
    EXPECT_EQ(FillInvalidCards(cards, 6), -1);
    EXPECT_EQ(CountValidCards(cards, 6), 0);
    EXPECT_EQ(FirstValidCard(cards, 6), -1);
    const int values[4] = {3, -1, 10, 0};
    // Here -1 is an ordinary number and is added: 3 - 1 + 10 + 0 = 12.
    EXPECT_EQ(SumInts(values, 4), 12);
}

TEST(CardCodes, SortsMoveTheCardsWithTheirKeys) {
    int cards[5] = {100, 101, 102, 103, 104};
    int keys[5] = {30, 10, 50, 10, 40};
    SortCardsByKeyDesc(cards, keys, 5);
    const int descKeys[5] = {50, 40, 30, 10, 10};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(keys[i], descKeys[i]);
        // Checks that each card still sits beside its own key. Cards 101 and 103 share key 10, so
        // their order between themselves is left open.
        EXPECT_EQ(keys[i], cards[i] == 102 ? 50 : cards[i] == 104 ? 40 : cards[i] == 100 ? 30 : 10);
    }
    SortCardsByKeyAsc(cards, keys, 5);
    const int ascKeys[5] = {10, 10, 30, 40, 50};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(keys[i], ascKeys[i]);
    EXPECT_EQ(cards[2], 100);
    EXPECT_EQ(cards[4], 102);

    int values[6] = {5, -1, 3, 9, 0, 3};
    // Sorts upward with -1 as a plain number, so empty slots would come first, and equal values
    // are kept.
    SortInts(values, 6);
    const int sorted[6] = {-1, 0, 3, 3, 5, 9};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(values[i], sorted[i]);
}

}  // namespace

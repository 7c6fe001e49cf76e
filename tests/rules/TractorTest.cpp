/*
 * Checks the helpers that find runs and sets in counts per kind, measure them in units and turn
 * them into play records. The Find functions read a counts array, write what they found to a
 * result array and, when asked, subtract it from the counts, so consecutive calls on one array
 * peel a hand apart. The Make functions fill a PlayRecord, which also tells them what play already
 * stands. Spades and rank two are the trumps, so the club runs used here are plain.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/fixtures/rules/PlayCards.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

using namespace testing_support;

class TractorTest : public ::testing::Test {
protected:
    // The table is given the same trumps that the tests pass as arguments, so both sources agree.
    TractorTest() { table.SetTrumps(kSpades, RankOf(2)); }

    ScopedGameCardCallbacks callbacks;
    PlayTable table;
    const int rank = RankOf(2);
};

TEST_F(TractorTest, FindTractorOfClassTakesTheHighestRunCutAtTheWantedLength) {
    auto counts = Counts({{Kind(kClubs, 3), 2},
                          {Kind(kClubs, 4), 2},
                          {Kind(kClubs, 5), 2},
                          {Kind(kClubs, 9), 2},
                          {Kind(kClubs, 10), 2}});
    // Preset to nines to show that the function clears the whole result before writing its run.
    std::vector<int> result(kKindCount, 9);
    int units = 0;
    // The units argument works both ways: going in, 0 asks for a run of any length; coming out, it
    // holds the length found. Clubs 9 10 wins over the longer 3 4 5 because height decides, not
    // length.
    ASSERT_EQ(table.FindTractorOfClass(2, 2, counts.data(), kClubs, result.data(), 0, &units, kSpades, rank), 1);
    EXPECT_EQ(result, Counts({{Kind(kClubs, 9), 2}, {Kind(kClubs, 10), 2}}));
    EXPECT_EQ(units, 2);

    units = 2;  // a wanted length the top run reaches
    ASSERT_EQ(table.FindTractorOfClass(2, 2, counts.data(), kClubs, result.data(), 0, &units, kSpades, rank), 1);
    EXPECT_EQ(result, Counts({{Kind(kClubs, 9), 2}, {Kind(kClubs, 10), 2}}));
    EXPECT_EQ(units, 2);

    units = 3;  // the top run is shorter than wanted, though a lower one would do
    EXPECT_EQ(table.FindTractorOfClass(2, 2, counts.data(), kClubs, result.data(), 0, &units, kSpades, rank), 0);
    // A failed search clears the result as well, so the run from the call before does not linger.
    EXPECT_EQ(result, Counts({}));

    // Removing takes the runs out one by one, highest first.
    units = 0;
    ASSERT_EQ(table.FindTractor(2, 2, counts.data(), kClubs, result.data(), 1, &units, kSpades, rank), 1);
    // Must be reset, or the 2 left by the first call would be read as the wanted length for the
    // run 3 4 5.
    units = 0;
    ASSERT_EQ(table.FindTractor(2, 2, counts.data(), kClubs, result.data(), 1, &units, kSpades, rank), 1);
    EXPECT_EQ(units, 3);
    EXPECT_EQ(counts, Counts({}));
}

// Unlike the tractor search, FindSet adds to the result and keeps the diamond already there. The
// pair of heart aces is passed over because the class asked for is clubs.
TEST_F(TractorTest, FindSetTakesTheHighestKindAndKeepsEarlierEntries) {
    auto counts = Counts({{Kind(kClubs, 4), 2}, {Kind(kClubs, 12), 3}, {Kind(kClubs, 7), 1}, {Kind(kHearts, 14), 2}});
    auto result = Counts({{Kind(kDiamonds, 9), 1}});
    ASSERT_EQ(table.FindSet(2, counts.data(), kClubs, result.data(), 1, kSpades, rank), 1);
    EXPECT_EQ(result, Counts({{Kind(kDiamonds, 9), 1}, {Kind(kClubs, 12), 2}}));
    // Only the two queens used are subtracted from the three, so a single one stays in the counts.
    EXPECT_EQ(counts[Kind(kClubs, 12)], 1);
    EXPECT_EQ(table.FindSet(4, counts.data(), kClubs, result.data(), 1, kSpades, rank), 0);
    // The game's variant needs enough qualifying kinds.
    const int size = 2, suitClass = kClubs, spades = kSpades, two = 2, one = 1;
    // After the removal above, the fours are the one club kind that still has a pair. Asking for
    // two such kinds therefore fails and asking for one succeeds.
    EXPECT_EQ(table.FindSetAmong(&size, &two, counts.data(), &suitClass, result.data(), 0, &spades, &rank), 0);
    EXPECT_EQ(table.FindSetAmong(&size, &one, counts.data(), &suitClass, result.data(), 0, &spades, &rank), 1);
}

TEST_F(TractorTest, UnitCounts) {
    const auto fours = Join({Copies({{kClubs, 4}}, 3), Copies({{kClubs, 6}}, 2)});
    PlayRecord mixed{PLAY_MIXED_THROW, 256, 0, 5, {}};
    std::copy(fours.begin(), fours.end(), mixed.cards);
    EXPECT_EQ(table.CountThrowUnits(&mixed), 5);
    PlayRecord pairs{PLAY_PAIR_TRACTOR, 32, 0, 6, {}};
    // This record has no cards filled in and still gives 6, so for a pair tractor the answer comes
    // from its number fields and not from the cards.
    EXPECT_EQ(table.CountThrowUnits(&pairs), 6);
    const auto threeSingles = List({Card(kClubs, 3), Card(kClubs, 5), Card(kClubs, 9)});
    std::copy(threeSingles.begin(), threeSingles.end(), mixed.cards);
    // The number fields still describe the earlier five cards, yet the answer falls from 5 to 1,
    // so for a mixed throw the cards themselves are examined.
    EXPECT_EQ(table.CountThrowUnits(&mixed), 1);

    const auto counts = CountsOf(fours);
    // Fours and sixes are not neighbours but count as 2, so this counts kinds with enough copies
    // and does not look for a run.
    EXPECT_EQ(table.CountUnits(counts.data(), PLAY_PAIR_TRACTOR), 2);
    EXPECT_EQ(table.CountUnits(counts.data(), PLAY_SINGLE), 2);
    // Six cards at three to a unit make 2, even though they are all fives.
    EXPECT_EQ(table.CountUnits(Counts({{Kind(kClubs, 5), 6}}).data(), PLAY_FIVE_TEN_KING), 2);
    EXPECT_EQ(table.SmallestCount(counts.data(), PLAY_MIXED_THROW), 2);
    EXPECT_EQ(table.SmallestCount(counts.data(), PLAY_FIVE_TEN_KING), 3);
    const auto tractor = Copies({{kClubs, 7}, {kClubs, 8}, {kClubs, 9}}, 2);
    EXPECT_EQ(table.UnitsOfType(tractor.data(), PLAY_PAIR_TRACTOR), 3);
    // The units are the six cards divided by the size of the set: 6 / 2 = 3 above and 6 / 3 = 2
    // here, although the list holds no triple.
    EXPECT_EQ(table.UnitsOfType(tractor.data(), PLAY_TRIPLE_TRACTOR), 2);
    EXPECT_EQ(table.UnitsOfType(tractor.data(), PLAY_PAIR), 1);
    // Only the fours reach three copies. A class of -1 puts no limit on the class.
    EXPECT_EQ(table.CountKindsWithAtLeast(counts.data(), 3, -1), 1);
    EXPECT_EQ(table.CountKindsWithAtLeast(counts.data(), 2, kHearts), 0);
    const int clubs = kClubs, spades = kSpades;
    EXPECT_EQ(table.HighestKindOfClass(counts.data(), &clubs, &spades, &rank), Kind(kClubs, 6));
    EXPECT_EQ(table.HighestKindOfClass(counts.data(), &spades, &spades, &rank), -1);
}

// The record is both input and output. While it is empty the weakest run is taken, 7 8 before
// queen king, and each later call must beat the run stored by the one before.
TEST_F(TractorTest, MakeTripleTractorSearchesTheListsOwnClass) {
    // Triples of clubs 7 8 and queen king, and a lone triple of nines.
    const auto cards = Copies({{kClubs, 7}, {kClubs, 8}, {kClubs, 12}, {kClubs, 13}}, 3);
    const auto counts = CountsOf(cards);
    PlayRecord record{};
    ASSERT_EQ(table.MakeTripleTractor(cards.data(), kPlayCards, counts.data(), kKindCount, &record, 2), 1);
    EXPECT_EQ(record.type, PLAY_TRIPLE_TRACTOR);
    EXPECT_EQ(record.kind, PLAY_TRIPLE_TRACTOR);
    EXPECT_EQ(record.count, 6);
    // The key is 2000 plus the lowest kind of the run; a pair tractor below uses the bare kind.
    EXPECT_EQ(record.key, 2000 + Kind(kClubs, 7));
    EXPECT_EQ(CountsOf(std::vector<int>(record.cards, record.cards + kPlayCards)),
              Counts({{Kind(kClubs, 7), 3}, {Kind(kClubs, 8), 3}}));

    // With the weaker run as the key to beat, the next one wins; then none does.
    ASSERT_EQ(table.MakeTripleTractor(cards.data(), kPlayCards, counts.data(), kKindCount, &record, 2), 1);
    EXPECT_EQ(CountsOf(std::vector<int>(record.cards, record.cards + kPlayCards)),
              Counts({{Kind(kClubs, 12), 3}, {Kind(kClubs, 13), 3}}));
    EXPECT_EQ(table.MakeTripleTractor(cards.data(), kPlayCards, counts.data(), kKindCount, &record, 2), 0);
    // A record of another length is not beaten at all.
    EXPECT_EQ(table.MakeTripleTractor(cards.data(), kPlayCards, counts.data(), kKindCount, &record, 3), 0);

    // Triples that form no run give nothing, whatever the list holds.
    const auto apart = Copies({{kClubs, 7}, {kClubs, 9}}, 3);
    const auto apartCounts = CountsOf(apart);
    PlayRecord fresh{};
    EXPECT_EQ(table.MakeTripleTractor(apart.data(), kPlayCards, apartCounts.data(), kKindCount, &fresh, 2), 0);
    // A failed call leaves the record as it was, so the type stays 0.
    EXPECT_EQ(fresh.type, 0);
}

// The pair version does no search: it copies the list in its order, puts -1 behind the last card
// and keys the record by the lowest kind.
TEST_F(TractorTest, MakePairTractorTakesTheListAsItIs) {
    const auto cards = Copies({{kClubs, 7}, {kClubs, 8}}, 2);
    const auto counts = CountsOf(cards);
    PlayRecord record{};
    record.key = 1000;  // not consulted
    ASSERT_EQ(table.MakePairTractor(cards.data(), kPlayCards, counts.data(), kKindCount, &record, 2), 1);
    EXPECT_EQ(record.type, PLAY_PAIR_TRACTOR);
    EXPECT_EQ(record.key, Kind(kClubs, 7));
    EXPECT_EQ(record.count, 4);
    EXPECT_EQ(record.cards[3], cards[3]);
    EXPECT_EQ(record.cards[4], -1);
    record.count = 6;  // a pair tractor of another length already stands
    // The key may be ignored, but the length is not: the list has four cards and the standing
    // record claims six, so it is refused.
    EXPECT_EQ(table.MakePairTractor(cards.data(), kPlayCards, counts.data(), kKindCount, &record, 2), 0);
}

}  // namespace

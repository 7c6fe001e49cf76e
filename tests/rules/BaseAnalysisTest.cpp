/*
 * Checks how the base table analyses a play and compares cards, and sets it beside the game's
 * table where the two answer differently. Analyse turns a hand into a fresh list of candidates,
 * and the pick tests then narrow that list in place. Other tests go below this level and work on
 * raw card arrays, where -1 marks an empty slot, or on counts per kind. The fixture's table has
 * hearts and the five as trumps, while tables made inside a test do not get them and are passed
 * suit and rank in the calls that need them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/fixtures/rules/PlayCards.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

using namespace testing_support;

class BaseAnalysisTest : public ::testing::Test {
protected:
    BaseAnalysisTest() { base.SetTrumps(kHearts, RankOf(5)); }

    // AnalysePlay is told the length kPlayCards whatever the size of the vector, so cards must
    // have at least that many entries. The analysis starts zeroed because candidates are added
    // behind its count. Pass result to also get the return value.
    PlayAnalysis Analyse(CCardTable& table, const std::vector<int>& cards, int flags, int* result = nullptr) {
        PlayAnalysis analysis{};
        const int added = table.AnalysePlay(0, cards.data(), kPlayCards, &analysis, flags);
        if (result) *result = added;
        return analysis;
    }

    // Declared before base, so the callbacks are in place before that table is built and outlive
    // it.
    ScopedGameCardCallbacks callbacks;
    BasePlayTable base;
};

TEST_F(BaseAnalysisTest, AnalysePlayAddsTheCandidatesItsFlagsSelect) {
    int result = -1;
    const auto five = List({Card(kSpades, 5)});
    // Three flags but two candidates: a single card is no pair, so that flag adds nothing. The
    // return value says whether anything was added, not how many.
    PlayAnalysis analysis = Analyse(base, five, PLAY_SINGLE | PLAY_PAIR | PLAY_WHOLE, &result);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(analysis.count, 2);
    EXPECT_EQ(analysis.candidates[0].type, PLAY_SINGLE);
    EXPECT_EQ(analysis.candidates[0].key, CardOrderOf(Card(kSpades, 5)));
    EXPECT_EQ(analysis.candidates[0].cards[0], Card(kSpades, 5));
    // -1 ends the cards of a candidate.
    EXPECT_EQ(analysis.candidates[0].cards[1], -1);
    EXPECT_EQ(analysis.candidates[1].type, PLAY_WHOLE);
    EXPECT_EQ(analysis.candidates[1].kind, KIND_WHOLE);
    EXPECT_EQ(analysis.candidates[1].key, 1);
    EXPECT_EQ(analysis.candidates[1].count, 1);

    analysis = Analyse(base, five, PLAY_PAIR, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(analysis.count, 0);

    const auto fiveTenKing = List({Card(kHearts, 5), Card(kHearts, 10), Card(kHearts, 13)});
    // Three cards of different ranks do not make a triple, so that flag is passed over and the
    // five-ten-king takes the first slot.
    analysis = Analyse(base, fiveTenKing, PLAY_TRIPLE | PLAY_FIVE_TEN_KING, &result);
    ASSERT_EQ(analysis.count, 1);
    EXPECT_EQ(analysis.candidates[0].type, PLAY_FIVE_TEN_KING);
    EXPECT_EQ(analysis.candidates[0].kind, 20);
    EXPECT_EQ(analysis.candidates[0].key, 3);

    // 7, 7, 8, 8 of clubs is a tractor of four cards. It is not also reported as a pair, although
    // PLAY_PAIR is set, because the play as a whole has to fit.
    const auto pairs = Copies({{kClubs, 7}, {kClubs, 8}}, 2);
    analysis = Analyse(base, pairs, PLAY_PAIR | PLAY_PAIR_TRACTOR | PLAY_TRIPLE_TRACTOR);
    ASSERT_EQ(analysis.count, 1);
    EXPECT_EQ(analysis.candidates[0].type, PLAY_PAIR_TRACTOR);
    EXPECT_EQ(analysis.candidates[0].count, 4);
}

TEST_F(BaseAnalysisTest, PickOperations) {
    const auto triple = Copies({{kClubs, 9}}, 3);
    PlayAnalysis analysis = Analyse(base, triple, PLAY_TRIPLE | PLAY_WHOLE);
    ASSERT_EQ(analysis.count, 2);
    // Saved first, since the pick overwrites slot 0. The whole play moves into that slot, but the
    // count there is still the triple's.
    const int tripleCount = analysis.candidates[0].count;
    EXPECT_EQ(base.PickBestCandidate(&analysis), 1);
    EXPECT_EQ(analysis.count, 1);
    EXPECT_EQ(analysis.candidates[0].type, PLAY_WHOLE);
    EXPECT_EQ(analysis.candidates[0].kind, KIND_WHOLE);
    EXPECT_EQ(analysis.candidates[0].count, tripleCount);  // the count field stays

    // A triple to beat: a higher triple replaces it, a lower one does not.
    PlayRecord toBeat{};
    toBeat.type = PLAY_TRIPLE;
    analysis = Analyse(base, Copies({{kClubs, 12}}, 3), PLAY_TRIPLE);
    // One below the candidate's own key, so the candidate wins by the smallest margin. The equal
    // key tried next must fail: beating means strictly higher.
    toBeat.key = analysis.candidates[0].key - 1;
    EXPECT_EQ(base.PickBeatingCandidate(&toBeat, &analysis), 1);
    toBeat.key = analysis.candidates[0].key;
    EXPECT_EQ(base.PickBeatingCandidate(&toBeat, &analysis), 0);

    // The game's slots are empty.
    PlayTable game;
    analysis = Analyse(base, triple, PLAY_TRIPLE | PLAY_WHOLE);
    // The copy lets the test show that a pick returning 0 changes nothing in the list.
    PlayAnalysis before = analysis;
    EXPECT_EQ(game.PickBestCandidate(&analysis), 0);
    EXPECT_EQ(game.PickBeatingCandidate(&toBeat, &analysis), 0);
    EXPECT_EQ(std::memcmp(&before, &analysis, sizeof(analysis)), 0);
}

TEST_F(BaseAnalysisTest, AddWholeCandidateStopsAtFive) {
    PlayAnalysis analysis{};
    const auto cards = List({Card(kClubs, 9)});
    // Fills the list to its limit. The call after the loop must be refused without raising count.
    for (int i = 0; i < kMaxCandidates; ++i) {
        ASSERT_EQ(base.AddWholeCandidate(cards.data(), kPlayCards, 1, &analysis), 1);
    }
    EXPECT_EQ(base.AddWholeCandidate(cards.data(), kPlayCards, 1, &analysis), 0);
    EXPECT_EQ(analysis.count, kMaxCandidates);
}

TEST_F(BaseAnalysisTest, MoveKindCards) {
    // Two of the three asked for: moved, left unsorted.
    std::vector<int> source = {Card(kClubs, 9, 3), Card(kClubs, 4), Card(kClubs, 9, 1)};
    std::vector<int> target(6, -1);
    // The arguments are the target and its size, the source and its size, the kind, the number
    // wanted and a suit, where -1 sets no suit condition. Two of three are found, and they land in
    // source order, copy 3 before copy 1.
    base.MoveKindCards(target.data(), 6, source.data(), 3, Kind(kClubs, 9), 3, -1);
    EXPECT_EQ(target, std::vector<int>({Card(kClubs, 9, 3), Card(kClubs, 9, 1), -1, -1, -1, -1}));
    // Taken slots become -1 and the others keep their place; the source is not closed up.
    EXPECT_EQ(source, std::vector<int>({-1, Card(kClubs, 4), -1}));

    // All asked for: sorted ascending after the cards the target already had.
    source = {Card(kClubs, 9, 3), Card(kClubs, 9, 1)};
    target = {Card(kHearts, 2), -1, -1};
    base.MoveKindCards(target.data(), 3, source.data(), 2, Kind(kClubs, 9), 2, kClubs);
    EXPECT_EQ(target, std::vector<int>({Card(kHearts, 2), Card(kClubs, 9, 1), Card(kClubs, 9, 3)}));

    // The target's end bounds the move: nothing is written past it.
    source = {Card(kClubs, 9, 3), Card(kClubs, 9, 1), Card(kClubs, 9, 2)};
    // The array has three entries but the call is told two, so 4444 stands just past the end and
    // would show an overrun. One slot is free, so one card moves and the other two stay in the
    // source.
    std::vector<int> guarded = {Card(kHearts, 2), -1, 4444};
    base.MoveKindCards(guarded.data(), 2, source.data(), 3, Kind(kClubs, 9), 3, -1);
    EXPECT_EQ(guarded, std::vector<int>({Card(kHearts, 2), Card(kClubs, 9, 3), 4444}));
    EXPECT_EQ(source, std::vector<int>({-1, Card(kClubs, 9, 1), Card(kClubs, 9, 2)}));

    // A suit that does not match moves nothing.
    std::vector<int> none(3, -1);
    // The kind is clubs while the suit asked for is hearts, so the call has no effect even though
    // the source still holds matching cards.
    base.MoveKindCards(none.data(), 3, source.data(), 3, Kind(kClubs, 9), 1, kHearts);
    EXPECT_EQ(none, std::vector<int>(3, -1));
}

TEST_F(BaseAnalysisTest, MakePairWithAKeyAboveEveryPairFails) {
    const auto cards = Join({Copies({{kClubs, 9}}, 2), Copies({{kClubs, 3}}, 2)});
    const auto counts = CountsOf(cards);
    // The record is both input and output: MakePair looks for the lowest pair above the key in it.
    // From zero it finds the 3s, then with their key the 9s, and after that nothing.
    PlayRecord record{};
    ASSERT_EQ(base.MakePair(cards.data(), kPlayCards, counts.data(), kKindCount, &record), 1);
    EXPECT_EQ(record.cards[0], Card(kClubs, 3));
    ASSERT_EQ(base.MakePair(cards.data(), kPlayCards, counts.data(), kKindCount, &record), 1);
    EXPECT_EQ(record.cards[0], Card(kClubs, 9));
    // A marker value: the failing call must leave the record as it was.
    record.type = 77;
    EXPECT_EQ(base.MakePair(cards.data(), kPlayCards, counts.data(), kKindCount, &record), 0);
    EXPECT_EQ(record.type, 77);
    EXPECT_EQ(base.FindHighestKindOfCount(counts.data(), kKindCount, 2), Kind(kClubs, 9));
    // -1 means that no kind has that many cards.
    EXPECT_EQ(base.FindHighestKindOfCount(counts.data(), kKindCount, 3), -1);
}

TEST_F(BaseAnalysisTest, BaseRulesDifferFromTheGame) {
    const int five = RankOf(5);
    PlayTable game;
    const auto four = Copies({{kClubs, 9}}, 4);
    // The base rules know no play of four equal cards and call it a throw; the game has a type of
    // its own for it.
    EXPECT_EQ(base.GetPlayType(four.data(), kPlayCards, kHearts, five), PLAY_MIXED_THROW);
    EXPECT_EQ(game.GetPlayType(four.data(), kPlayCards, kHearts, five), PLAY_FOUR);
    const auto fiveTenKing = List({Card(kClubs, 5), Card(kClubs, 10), Card(kClubs, 13)});
    // The base rules recognise this set when the table is built with the option. Without it the
    // same cards are a throw.
    BasePlayTable withSets(TABLE_OPT_FIVE_TEN_KING);
    EXPECT_EQ(withSets.GetPlayType(fiveTenKing.data(), kPlayCards, kHearts, five), PLAY_FIVE_TEN_KING);
    EXPECT_EQ(base.GetPlayType(fiveTenKing.data(), kPlayCards, kHearts, five), PLAY_MIXED_THROW);
    // Twos are plain cards to the base rules.
    EXPECT_EQ(base.IsTrump(kClubs, 1, 0, kHearts, five), 0);
    EXPECT_EQ(base.CompareSpecialTrumps(kClubs, 1, kJokers, 1, 0, 0, kHearts, five), -2);
    // For two cards of the same kind the base rules answer with a tie, while the game lets the
    // first one win.
    EXPECT_EQ(base.ComparePlainCards(kClubs, 9, kClubs, 9, 1, kHearts, five), 0);
    EXPECT_EQ(game.ComparePlainCards(kClubs, 9, kClubs, 9, 1, kHearts, five), 1);
    // Fives are the trump rank here. The one in the trump suit beats the clubs five. Clubs against
    // spades is a tie that the third argument settles: 1 gives it to the first kind, 0 leaves it
    // at 0.
    EXPECT_EQ(base.CompareKinds(Kind(kClubs, 5), Kind(kHearts, 5), 1, 0, kHearts, five), -1);
    EXPECT_EQ(base.CompareKinds(Kind(kClubs, 5), Kind(kSpades, 5), 1, 0, kHearts, five), 1);
    EXPECT_EQ(base.CompareKinds(Kind(kClubs, 5), Kind(kSpades, 5), 0, 0, kHearts, five), 0);
    // The base throw check: a higher pair in another hand beats the throw.
    int hands[kMaxChairs][kKindCount] = {};
    hands[1][Kind(kClubs, 12)] = 2;
    const auto thrown = CountsOf(Join({Copies({{kClubs, 9}}, 2), List({Card(kClubs, 3)})}));
    // Chair 0 throws a pair of clubs 9 and a clubs 3. The pair of 12 at chair 1 beats the 9s,
    // which is enough to refuse the throw; once it is taken away, the same throw stands.
    EXPECT_EQ(base.CheckThrow(thrown.data(), 0, hands, 0, nullptr, kHearts, five), 0);
    hands[1][Kind(kClubs, 12)] = 0;
    EXPECT_EQ(base.CheckThrow(thrown.data(), 0, hands, 0, nullptr, kHearts, five), 1);
}

}  // namespace

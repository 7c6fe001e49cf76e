// The bottom of the base card table: given to the banker when calling ends,
// buried again by the banker in its bottom turn.
#include <gtest/gtest.h>

#include <vector>

#include "tests/fixtures/rules/PlayCards.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

using namespace testing_support;

// A base table with a bottom of `bottomSize` cards the test lays down itself.
class BottomTable : public CCardTable {
public:
    // The three card functions handed over at the end let the table read card codes the way the
    // game does.
    explicit BottomTable(int bottomSize)
        : CCardTable(-1, -1, 1, 4, 0, 0, 3, 216, 4, 50, bottomSize, 64, 14, 17, nullptr, 30, 4, 2, 200, 120, 120, 30,
                     25, 40, 80, 160, 2, 13, CardSuitOf, CardValueOf, CardOrderOf) {}
    // The list may be shorter or longer than the bottom: slots past it keep their content, and
    // nothing here checks it against `bottomSize`.
    void LayBottom(const std::vector<int>& cards) {
        for (size_t i = 0; i < cards.size(); ++i) bottomCards_[i] = cards[i];
    }
    int BottomCard(int i) const { return bottomCards_[i]; }
    // Hands are counters per card kind, so the same card from two decks raises one counter twice.
    void Hold(int chair, int card) { ++hands_[chair][GetCardKindIndex(card, 0)]; }
    int Held(int chair, int card) { return hands_[chair][GetCardKindIndex(card, 0)]; }
    void SetBanker(int chair) { banker_ = chair; }
};

// Eight header words come first, with the chair in word 3, then one word per card code. Four cards
// give 12 words, and callers pass the length in words, not bytes.
std::vector<int> BuryMessage(int chair, const std::vector<int>& cards) {
    std::vector<int> m(8 + cards.size(), 0);
    m[3] = chair;
    for (size_t i = 0; i < cards.size(); ++i) m[8 + i] = cards[i];
    return m;
}

class BottomTest : public ::testing::Test {
protected:
    ScopedGameCardCallbacks callbacks_;
};

TEST_F(BottomTest, BankerTakesTheBottomAndBuriesWhatItChooses) {
    BottomTable table(4);
    table.SetBanker(2);
    // `d` is the same card as `a` from another deck. Both have one kind, which is why the hand
    // later holds 2 of `a`.
    const int a = Card(kSpades, 5), b = Card(kHearts, 10), c = Card(kClubs, 13), d = Card(kSpades, 5, 1);
    table.LayBottom({a, b, c, d});
    table.Hold(2, Card(kDiamonds, 3));
    table.GiveBottomToBanker();
    EXPECT_EQ(table.Held(2, a), 2);  // both fives of spades
    EXPECT_EQ(table.Held(2, b), 1);
    EXPECT_EQ(table.Held(2, c), 1);
    EXPECT_EQ(table.GetChairCardCount(2), 5);
    // Handing over sets each slot to -1, and that is what keeps a repeated call from dealing the
    // cards again.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(table.BottomCard(i), -1) << i;
    // A second call finds the bottom empty and gives nothing twice.
    table.GiveBottomToBanker();
    EXPECT_EQ(table.GetChairCardCount(2), 5);

    table.SetStatus(TABLE_STATUS_PLAYING | TABLE_STATUS_BOTTOM);
    const int diamond = Card(kDiamonds, 3);
    // Three of these came from the bottom and one from the banker's own hand. Five cards less four
    // leaves one, the second five of spades.
    const std::vector<int> bury = BuryMessage(2, {diamond, b, a, c});
    table.BuryCards(bury.data(), static_cast<int>(bury.size()));
    EXPECT_EQ(table.GetChairCardCount(2), 1);
    EXPECT_EQ(table.Held(2, a), 1);
    EXPECT_EQ(table.Held(2, diamond), 0);
    // The slots keep the order of the message: its first code lands in slot 0, its fourth in slot
    // 3.
    EXPECT_EQ(table.BottomCard(0), diamond);
    EXPECT_EQ(table.BottomCard(3), c);
}

TEST_F(BottomTest, RefusedBuriesMoveNothing) {
    const int a = Card(kSpades, 5), b = Card(kHearts, 10);
    struct Case {
        const char* label;
        int chair;
        int status;
        std::vector<int> cards;
    };
    // The bottom has two slots and the banker, chair 2, holds one `a` and one `b`. So {a, a} asks
    // for two of a kind held once, and a single code is one short.
    const std::vector<Case> cases = {
        {"not the banker", 1, TABLE_STATUS_BOTTOM, {a, b}},
        {"outside the bottom turn", 2, TABLE_STATUS_CALL_TRUMP, {a, b}},
        {"a card not held", 2, TABLE_STATUS_BOTTOM, {a, Card(kClubs, 2)}},
        {"a held card twice", 2, TABLE_STATUS_BOTTOM, {a, a}},
        {"too few codes", 2, TABLE_STATUS_BOTTOM, {a}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        BottomTable table(2);
        table.SetBanker(2);
        table.Hold(2, a);
        table.Hold(2, b);
        // Starting from empty slots makes a card written by a refused message visible in the
        // checks below.
        table.LayBottom({-1, -1});
        table.SetStatus(k.status);
        const std::vector<int> m = BuryMessage(k.chair, k.cards);
        table.BuryCards(m.data(), static_cast<int>(m.size()));
        // In several rows the first code is a card the banker does hold, so a hand changed before
        // the refusal would show here.
        EXPECT_EQ(table.Held(2, a), 1);
        EXPECT_EQ(table.Held(2, b), 1);
        EXPECT_EQ(table.BottomCard(0), -1);
        EXPECT_EQ(table.BottomCard(1), -1);
    }
}

TEST_F(BottomTest, ABottomOfNoCardsMovesNoCard) {
    BottomTable table(0);
    table.SetBanker(0);
    const int a = Card(kSpades, 5);
    table.LayBottom({a});  // beyond the bottom's size: never read
    table.Hold(0, a);
    table.GiveBottomToBanker();
    EXPECT_EQ(table.Held(0, a), 1);
    // The slot still holds the card, so the call neither gave it nor cleared it.
    EXPECT_EQ(table.BottomCard(0), a);
    table.SetStatus(TABLE_STATUS_BOTTOM);
    const std::vector<int> m = BuryMessage(0, {a});
    table.BuryCards(m.data(), static_cast<int>(m.size()));
    EXPECT_EQ(table.Held(0, a), 1);
    EXPECT_EQ(table.GetChairCardCount(0), 1);
}

}  // namespace

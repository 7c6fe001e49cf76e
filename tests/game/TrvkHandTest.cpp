/*
 * Checks the rules for a hand of cards on plain sprite states, without a view: arranging, played
 * cards, the server's list, dragging and hovering, review lights and caught points. A Table owns
 * the states and hands out pointers to them, so the functions under test change the table in place
 * and the tests read the fields back. A sprite's slot in the table is not its place in the row:
 * the place is the index field, and arranging changes that field and the position while the slot
 * stays. Tests that rank or classify codes keep a ScopedGameCardCallbacks alive while they run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/ui/TrvkCardOrder.h"
#include "game/ui/TrvkCardPlacement.h"
#include "game/ui/TrvkHand.h"
#include "rules/CardCodes.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

constexpr int D = 0, C = 1, H = 2, S = 3;
// Values count from 1 for the two up to 13 for the ace, one less than the number printed on a
// card.
constexpr int kTwo = 1, kThree = 2, kFive = 4, kSeven = 6, kTen = 9, kKing = 12, kAce = 13;
// The four suits take 52 codes each, so the jokers start at 4 * 52 = 208.
constexpr int kSmallJoker = 208, kBigJoker = 209;
constexpr int kOwnChair = 1;
constexpr int kSpacing = 13;

// Each suit holds its copies one after another, 13 codes apiece, and value counts from 1. The five
// of hearts of the second copy is 2 * 52 + 13 + 4 - 1 = 120.
int Card(int suit, int value, int deck = 0) { return suit * 52 + deck * 13 + value - 1; }

// A table of card sprites' fields as the view holds them.
class Table {
public:
    // The states get their full number before any address is taken. The vector must not grow
    // afterwards, or the stored pointers would dangle.
    explicit Table(size_t count = 216) : states_(count) {
        for (TrvkCardState& state : states_) pointers_.push_back(&state);
    }
    CardList Cards() const { return pointers_; }
    TrvkCardState& operator[](size_t i) { return states_[i]; }

    // Deals `codes` to the chair from sprite `first` on, laid left to right.
    void Deal(int chair, int seat, const std::vector<int>& codes, size_t first = 0) {
        // The slots from first on must exist, as nothing checks the range. Fields not set here,
        // such as faceUp and selected, keep their earlier values. A code of -1 deals a card that
        // is not yet turned up.
        for (size_t k = 0; k < codes.size(); ++k) {
            TrvkCardState& card = states_[first + k];
            card.state = SPRITE_IN_HAND;
            card.ownerChair = chair;
            card.seat = seat;
            card.code = codes[k];
            card.index = static_cast<int>(k);
            card.rowCount = static_cast<int>(codes.size());
            card.x = 300 + kSpacing * static_cast<int>(k);
            card.y = 600;
        }
    }
    // The own hand's codes by index.
    std::vector<int> OwnCodesByIndex() const {
        std::vector<const TrvkCardState*> own;
        for (const TrvkCardState& card : states_) {
            if (IsOwnHandCard(card, kOwnChair)) own.push_back(&card);
        }
        // Only the pointers are sorted, so the slots the tests address by number stay as they
        // were.
        std::sort(own.begin(), own.end(), [](auto* a, auto* b) { return a->index < b->index; });
        std::vector<int> codes;
        for (const TrvkCardState* card : own) codes.push_back(card->code);
        return codes;
    }
    // Gives the places in the row, not the slots, in rising order so that a result compares
    // directly with Range. It does not look at the owner, so a mark on another chair's card would
    // show up too.
    std::vector<int> Marked() const {
        std::vector<int> indexes;
        for (const TrvkCardState& card : states_) {
            if (card.dragMarked) indexes.push_back(card.index);
        }
        std::sort(indexes.begin(), indexes.end());
        return indexes;
    }

private:
    std::vector<TrvkCardState> states_;
    std::vector<CardSpriteState*> pointers_;
};

// Both ends are included: Range(3, 5) gives 3, 4, 5, and a start above the end gives an empty
// list.
std::vector<int> Range(int from, int to) {
    std::vector<int> values;
    for (int i = from; i <= to; ++i) values.push_back(i);
    return values;
}

TEST(CardSpriteState, StartsLoweredAndResetsToItsNeutralStates) {
    TrvkCardState card;
    EXPECT_EQ(card.selected, 0);
    card.state = SPRITE_IN_HAND;
    card.code = 5;
    card.Select(1234);
    EXPECT_EQ(card.selectTime, 1234);
    card.Reset();
    EXPECT_EQ(card.state, SPRITE_FREE);
    EXPECT_EQ(card.selected, 0);
    EXPECT_EQ(card.code, -1);
    EXPECT_EQ(card.selectTime, 0);
    // Raised again first, so that the lowering by ResetState can be seen. That call ends in the
    // deck state, whereas Reset ends in the free state.
    card.Raise();
    card.ResetState();
    EXPECT_EQ(card.state, SPRITE_IN_DECK);
    EXPECT_EQ(card.selected, 0);
}

TEST(TrvkHand, ArrangeByDisplayKeyPutsTheHighestAtTheLeft) {
    testing_support::ScopedGameCardCallbacks callbacks;
    Table table;
    table.Deal(kOwnChair, 0, {Card(S, kThree), kSmallJoker, Card(S, kAce), kBigJoker});
    table.Deal(2, 1, {Card(D, kTwo)}, 10);  // another chair's card stays out
    table[0].x = 250;                       // the leftmost card gives the row's start
    table[0].y = 590;
    // The big joker sits in slot 3 and the spade three in slot 0. Their codes stay there, and the
    // two swap ends of the row through index and x.
    ArrangeHand(table.Cards(), kOwnChair, HandOrder::ByDisplayKey, {S, kFive}, kSpacing);
    EXPECT_EQ(table.OwnCodesByIndex(), (std::vector<int>{kBigJoker, kSmallJoker, Card(S, kAce), Card(S, kThree)}));
    EXPECT_EQ(table[3].x, 250);  // the big joker moved to the row's start
    EXPECT_EQ(table[3].y, 590);
    // The lowest of four cards stands three steps to the right: 250 + 3 * 13 = 289.
    EXPECT_EQ(table[0].x, 250 + 3 * kSpacing);
    EXPECT_EQ(table[10].index, 0);
}

TEST(TrvkHand, ArrangeByIndexClosesGapsAndKeepsTheOrder) {
    Table table;
    table.Deal(kOwnChair, 0, {10, 20, 30, 40});
    // The places 9, 0, 7 and 3 have gaps. In rising order they belong to the codes 20, 40, 30 and
    // 10, which are renumbered 0 to 3, so slot 0 goes from 9 to 3.
    table[0].index = 9;
    table[1].index = 0;
    table[2].index = 7;
    table[3].index = 3;
    ArrangeHand(table.Cards(), kOwnChair, HandOrder::ByIndex, {S, kTwo}, kSpacing);
    EXPECT_EQ(table.OwnCodesByIndex(), (std::vector<int>{20, 40, 30, 10}));
    EXPECT_EQ(table[0].index, 3);
}

TEST(TrvkHand, ArrangeBySuitLeavesAGapAfterAPlayersTrumps) {
    testing_support::ScopedGameCardCallbacks callbacks;
    struct Case {
        const char* label;
        bool lookOn;
        HandTrump current;
        std::vector<int> trumpIndexes;
        std::vector<int> otherIndexes;
    };
    // In the first case place 2 stays empty between the trumps and the rest. The third case passes
    // hearts and ten as the current trump: the spades still lead, but the hand holds neither a
    // heart nor a ten, so no gap appears.
    const Case cases[] = {
        {"a player holding trumps", false, {S, kTwo}, {0, 1}, {3, 4}},
        {"a look-on user", true, {S, kTwo}, {0, 1}, {2, 3}},
        {"a player without trumps", false, {H, kTen}, {0, 1}, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Table table;
        table.Deal(kOwnChair, 0, {Card(D, kFive), Card(S, kAce), Card(C, kSeven), Card(S, kThree)});
        ArrangeHandBySuit(table.Cards(), kOwnChair, c.lookOn, FindTrumpCard(S, kTwo), c.current, kSpacing);
        EXPECT_EQ((std::vector<int>{table[1].index, table[3].index}), c.trumpIndexes);
        // Sorted because the test fixes only which places the two other suits take, not which of
        // them comes first.
        std::vector<int> others = {table[0].index, table[2].index};
        std::sort(others.begin(), others.end());
        EXPECT_EQ(others, c.otherIndexes);
        // The row count is the number of cards, 4, even where the gap pushes the last index to 4.
        EXPECT_EQ(table[0].rowCount, 4);
    }
}

TEST(TrvkHand, PlayedCardsAreNumberedAndSortedPerChair) {
    testing_support::ScopedGameCardCallbacks callbacks;
    Table pool(48);
    AddPlayedCard(pool.Cards(), 1, 3, Card(H, kFive));
    AddPlayedCard(pool.Cards(), 2, 0, Card(D, kKing));
    AddPlayedCard(pool.Cards(), 1, 3, Card(S, kKing));
    AddPlayedCard(pool.Cards(), 1, 3, Card(D, kTen));
    EXPECT_EQ(pool[0].seat, 3);
    // Each card takes the next sprite of the pool, but its index counts within its own chair.
    // Chair 1 therefore has slots 0, 2 and 3 with indexes 0, 1 and 2.
    EXPECT_EQ((std::vector<int>{pool[0].index, pool[2].index, pool[3].index}), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(pool[3].rowCount, 3);
    EXPECT_EQ(pool[1].index, 0);
    EXPECT_EQ(pool[1].rowCount, 1);

    SortPlayedCards(pool.Cards(), 1, [](int code) { return GetCardDisplayOrder(code, D, 1); });
    // Diamonds trump: the ten of diamonds first, then the king of spades, then the five of hearts.
    EXPECT_EQ((std::vector<int>{pool[0].code, pool[2].code, pool[3].code}),
              (std::vector<int>{Card(D, kTen), Card(S, kKing), Card(H, kFive)}));
    // Sorting rewrites the codes over the chair's sprites and moves those sprites to the pool
    // state. Adding alone leaves them in the deck state, as chair 2's card shows.
    EXPECT_EQ(pool[3].state, SPRITE_POOL);
    EXPECT_EQ(pool[1].code, Card(D, kKing));  // the other chair's card is left alone
    EXPECT_EQ(pool[1].state, SPRITE_IN_DECK);
}

TEST(TrvkHand, HandCheckAgainstTheServersList) {
    testing_support::ScopedGameCardCallbacks callbacks;
    const CardKey key = [](int code) { return GetCardDisplayOrder(code, S, kTwo); };
    Table table;
    table.Deal(kOwnChair, 0, std::vector<int>(24, -1));

    std::vector<int> server = Range(0, 24);  // 25 codes
    HandCheck check = CheckHandCount(table.Cards(), kOwnChair, server.data(), 25, key);
    EXPECT_FALSE(check.matches);
    EXPECT_EQ(FormatHandMismatch(check), "手牌数据不匹配 服务器25:本地24!\r\n");
    // On a mismatch the hand is left untouched: no code is written and no card is turned up.
    EXPECT_EQ(table[0].code, -1);
    EXPECT_EQ(table[0].faceUp, 0);

    server = {Card(D, kThree), -1, kBigJoker, Card(S, kAce)};
    // Adds 21 clubs to the four entries above. The -1 does not count, so 24 codes remain for the
    // 24 cards. i % 11 keeps the values between three and king, so no club is a two and thus a
    // trump, and i / 11 changes the copy so that no code repeats.
    for (int i = 3; i < 24; ++i) server.push_back(Card(C, kThree + i % 11, i / 11));  // below the ace of spades
    check = CheckHandCount(table.Cards(), kOwnChair, server.data(), static_cast<int>(server.size()), key);
    ASSERT_TRUE(check.matches);
    // The codes are handed out by falling key along the row, whatever order the server sent them
    // in.
    EXPECT_EQ(table[0].code, kBigJoker);
    EXPECT_EQ(table[1].code, Card(S, kAce));
    EXPECT_EQ(table[23].code, Card(D, kThree));
    EXPECT_EQ(table[23].index, 23);
    EXPECT_EQ(table[23].rowCount, 24);
    EXPECT_EQ(table[23].faceUp, 1);
}

TEST(TrvkHand, HandCheckReadsAtMostAFullList) {
    testing_support::ScopedGameCardCallbacks callbacks;
    Table table;
    table.Deal(kOwnChair, 0, std::vector<int>(64, -1));
    // The count claims more than the list holds; only the list is read.
    const std::vector<int> server = Range(0, kCardListLength - 1);
    const HandCheck check = CheckHandCount(table.Cards(), kOwnChair, server.data(), 1000,
                                           [](int code) { return GetCardDisplayOrder(code, S, kTwo); });
    // This holds only if the claimed 1000 is cut to the list's length before it is compared with
    // the 64 local cards.
    EXPECT_TRUE(check.matches);
    EXPECT_EQ(check.serverCount, kCardListLength);
}

TEST(TrvkHand, QueriesOfTheHand) {
    testing_support::ScopedGameCardCallbacks callbacks;
    Table table;
    EXPECT_EQ(IsOwnMarked(table.Cards(), kOwnChair), 0);
    EXPECT_EQ(FindChairSprite(table.Cards(), kOwnChair, 5), nullptr);
    table.Deal(kOwnChair, 0, {Card(H, kFive), Card(H, kFive, 1), Card(S, kTwo), kBigJoker});
    // One face-up card is enough for the hand to count as marked.
    table[0].faceUp = 1;
    EXPECT_EQ(IsOwnMarked(table.Cards(), kOwnChair), 1);
    EXPECT_EQ(FindChairSprite(table.Cards(), kOwnChair, Card(S, kTwo)), &table[2]);
    // The ace of diamonds is not in the hand, so the chair's first sprite is returned instead.
    // Null comes back only when the chair has no card, as above.
    EXPECT_EQ(FindChairSprite(table.Cards(), kOwnChair, Card(D, kAce)), &table[0]);
    EXPECT_EQ(FindChairSpriteByIndex(table.Cards(), kOwnChair, 3), &table[3]);
    // Four of the 216 sprites were dealt, which leaves 212 without an owner.
    EXPECT_EQ(CountChairCards(table.Cards(), -1, SPRITE_IN_DECK), 212);

    // A card not yet turned up (code -1) is of kind 0 and is not counted.
    table[3].code = -1;
    int counts[64];
    // Filled with 9 so that the zeros expected below prove the function clears the array itself.
    std::fill(std::begin(counts), std::end(counts), 9);
    EXPECT_EQ(GetHandCounts(table.Cards(), kOwnChair, counts, 64), 3);
    // Both fives of hearts share one kind although their codes differ by 13. Two kinds are in use,
    // so 62 of the 64 entries are zero.
    EXPECT_EQ(counts[GetCardKindIndex(Card(H, kFive))], 2);
    EXPECT_EQ(counts[GetCardKindIndex(Card(S, kTwo))], 1);
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(std::count(std::begin(counts), std::end(counts), 0), 62);
}

// Deals ten cards into slots 0 to 9, so here a slot and its index are the same number and table[3]
// is the card at place 3.
class DragTest : public ::testing::Test {
protected:
    DragTest() {
        table.Deal(kOwnChair, 0, std::vector<int>(Range(0, 9)));  // cards 13 apart from x = 300
    }
    static constexpr int kWidth = 71;
    // A card's x is its centre, and the next card covers all but its left 13 pixels. VisibleX(7)
    // is 391 - 35 + 2 = 358, right of card 7's left edge at 356 and left of card 8's at 369.
    int XOf(int index) { return 300 + kSpacing * index; }
    // A point of the strip of a card that the next card leaves uncovered.
    int VisibleX(int index) { return XOf(index) - kWidth / 2 + 2; }
    // The pressed card 3 is passed on every move, and only x tells where the cursor is. A failed
    // assertion leaves this helper but not the calling test.
    void DragTo(int x) { ASSERT_TRUE(DragOverCards(drag, table.Cards(), table[3], x, kWidth, kOwnChair, false)); }
    Table table;
    DragSelection drag;
};

TEST_F(DragTest, DragMarksFromTheAnchorToTheCardUnderTheCursor) {
    ASSERT_TRUE(PressCard(drag, table[3], kOwnChair, false));
    EXPECT_EQ(table.Marked(), (std::vector<int>{3}));
    DragTo(VisibleX(7));
    EXPECT_EQ(table.Marked(), Range(3, 7));
    // The marking is worked out anew from the anchor on each move, so going back to card 5 takes
    // the marks off 6 and 7.
    DragTo(VisibleX(5));
    EXPECT_EQ(table.Marked(), Range(3, 5));
    ToggleCardSelection(table.Cards(), kOwnChair, 500);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(table[i].selected, i >= 3 && i <= 5 ? 1 : 0) << i;
    EXPECT_TRUE(table.Marked().empty());
}

TEST_F(DragTest, DragPastEitherEndMarksToThatEnd) {
    ASSERT_TRUE(PressCard(drag, table[3], kOwnChair, false));
    // 300 - 71 = 229 lies left of the first card's edge at about 265, so no card is under the
    // cursor and the marking runs to the row's start.
    DragTo(XOf(0) - kWidth);
    EXPECT_EQ(table.Marked(), Range(0, 3));
    // Crossing the anchor drops the marks on the old side and leaves only 3 to 9.
    DragTo(XOf(9) + kWidth);
    EXPECT_EQ(table.Marked(), Range(3, 9));
}

TEST_F(DragTest, ADragWithoutAnAnchorOnlySetsIt) {
    DragTo(XOf(7));
    // The anchor is the card passed in, 3, not card 7 under the cursor.
    EXPECT_EQ(drag.anchor, 3);
    EXPECT_TRUE(table.Marked().empty());
}

TEST_F(DragTest, ALookOnUsersOrAnotherChairsCardIsRefused) {
    EXPECT_FALSE(PressCard(drag, table[3], kOwnChair, true));
    EXPECT_FALSE(DragOverCards(drag, table.Cards(), table[3], XOf(5), kWidth, kOwnChair, true));
    table.Deal(2, 1, {50}, 20);
    EXPECT_FALSE(PressCard(drag, table[20], kOwnChair, false));
    EXPECT_TRUE(table.Marked().empty());
    // A refused press leaves the anchor at -1, its value for none, so no later drag can start from
    // that card.
    EXPECT_EQ(drag.anchor, -1);
}

TEST_F(DragTest, ToggleRaisesAMixedMarkingAndLowersAWhollyRaisedOne) {
    for (int i : {2, 4, 6}) table[i].dragMarked = 1;
    table[4].selected = 1;
    ToggleCardSelection(table.Cards(), kOwnChair, 100);
    for (int i : {2, 4, 6}) EXPECT_EQ(table[i].selected, 1) << i;
    // Toggling clears the marks, so they are set again. All three cards are now raised, and only
    // then does the toggle lower them.
    for (int i : {2, 4, 6}) table[i].dragMarked = 1;
    ToggleCardSelection(table.Cards(), kOwnChair, 200);
    for (int i : {2, 4, 6}) EXPECT_EQ(table[i].selected, 0) << i;
}

TEST_F(DragTest, HoverLightsOnlyACardWhoseSelectionSettled) {
    table[2].Select(1000);
    table[5].Select(1200);
    table[7].hoverLit = 1;
    // The result tells whether any light changed. Here card 2 gains it and card 7 loses it.
    EXPECT_TRUE(HoverCard(table.Cards(), table[2], kOwnChair, 1400));
    EXPECT_EQ(table[2].hoverLit, 1);  // 400 ms
    EXPECT_EQ(table[7].hoverLit, 0);  // the others lose the light
    // Card 5 has not settled and stays dark, but the call still returns true because card 2 loses
    // its light.
    EXPECT_TRUE(HoverCard(table.Cards(), table[5], kOwnChair, 1400));
    EXPECT_EQ(table[5].hoverLit, 0);  // 200 ms
    EXPECT_EQ(table[2].hoverLit, 0);
    table[5].hoverLit = 1;
    // Card 5 is already lit and no other card is, so nothing changes and the result is false.
    EXPECT_FALSE(HoverCard(table.Cards(), table[5], kOwnChair, 2000));
}

TEST(TrvkHand, DeselectLowersOnlyTheOwnHand) {
    Table table;
    table.Deal(kOwnChair, 0, {1, 2});
    table.Deal(2, 1, {3}, 5);
    table[0].Select(10);
    // Deselecting must end the flight flag along with the selection.
    table[0].inFlight = 1;
    table[5].selected = 1;
    DeselectAllCards(table.Cards(), kOwnChair);
    EXPECT_EQ(table[0].selected, 0);
    EXPECT_EQ(table[0].inFlight, 0);
    EXPECT_EQ(table[5].selected, 1);
    EXPECT_EQ(CountSelected(table.Cards(), kOwnChair), 0);
}

TEST(TrvkHand, ReviewDisplaysLightOneAndUnlightTheOther) {
    testing_support::ScopedGameCardCallbacks callbacks;
    Table cards;
    Table pool(48);
    for (int chair = 0; chair < 5; ++chair) {
        cards[chair].state = SPRITE_LAST_TRICK;
        cards[chair].ownerChair = chair;
        cards[chair].code = 100 + chair;
    }
    // A second card of chair 0 that is given no code. It must stay dark when the last trick is
    // lit, as must chair 4's card, which lies outside the four chairs passed.
    cards[5].state = SPRITE_LAST_TRICK;
    cards[5].ownerChair = 0;
    AddPlayedCard(pool.Cards(), 0, 0, Card(H, kFive));
    AddPlayedCard(pool.Cards(), 0, 0, Card(H, kSeven));
    AddPlayedCard(pool.Cards(), 0, 0, Card(H, kKing));

    LightPoolPoints(cards.Cards(), pool.Cards());
    // The five and the king carry points and light up. The seven between them does not.
    EXPECT_EQ((std::vector<int>{pool[0].reviewLit, pool[1].reviewLit, pool[2].reviewLit}), (std::vector<int>{1, 0, 1}));
    LightLastTrick(cards.Cards(), pool.Cards(), 4);
    EXPECT_EQ(pool[0].reviewLit, 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(cards[i].reviewLit, i < 4 ? 1 : 0) << i;
    LightPoolPoints(cards.Cards(), pool.Cards());
    EXPECT_EQ(cards[0].reviewLit, 0);
    UnlightCards(pool.Cards(), SPRITE_POOL);
    EXPECT_EQ(pool[0].reviewLit, 1);  // the pool's cards are not in state 7 until sorted
    // Sorting puts the cards into the pool state, which is what lets the next UnlightCards reach
    // them.
    SortPlayedCards(pool.Cards(), 0, [](int code) { return code; });
    UnlightCards(pool.Cards(), SPRITE_POOL);
    EXPECT_EQ(pool[0].reviewLit, 0);
}

TEST(TrvkHand, CaughtPointsCountAndStayInsideTheList) {
    testing_support::ScopedGameCardCallbacks callbacks;
    TrvkTableInfo table{};
    for (int code : {Card(S, kFive), Card(H, kTen), Card(D, kKing), Card(C, kThree)}) AddCaughtPoints(table, code);
    // Five for the five and ten each for the ten and the king make 25. The three is worth nothing
    // and is not listed.
    EXPECT_EQ(table.trickPoints, 25);
    EXPECT_EQ(table.trickPointCount, 3);
    EXPECT_EQ(table.trickPointCards[2], Card(D, kKing));
    EXPECT_FALSE(AddCaughtPoints(table, Card(C, kSeven)));

    struct Case {
        const char* label;
        int countInRecord;
        int storedAt;  // -1 for nowhere
        int countAfter;
    };
    // A count read from a record may lie outside the list. Too large a count is cut to the list's
    // size and nothing is stored, while -5 is taken as 0, so the card goes to entry 0 and the
    // count becomes 1.
    const Case cases[] = {
        {"a count past the list", 60, -1, kPointCards},
        {"a full list", kPointCards, -1, kPointCards},
        {"the last entry", kPointCards - 1, kPointCards - 1, kPointCards},
        {"a negative count", -5, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TrvkTableInfo rebuilt{};
        std::fill(std::begin(rebuilt.trickPointCards), std::end(rebuilt.trickPointCards), -1);
        rebuilt.trickPointCount = c.countInRecord;
        // The 77 stands directly behind the list, so a write one entry too far would show.
        rebuilt.caughtPointCards[0] = 77;  // the list that follows in the record
        // The result says the card carries points, not that it was stored: with a full list it is
        // still true and the 10 points still count.
        EXPECT_TRUE(AddCaughtPoints(rebuilt, Card(S, kTen)));
        EXPECT_EQ(rebuilt.trickPointCount, c.countAfter);
        EXPECT_EQ(rebuilt.trickPoints, 10);
        EXPECT_EQ(rebuilt.caughtPointCards[0], 77);
        const int stored = static_cast<int>(
            std::count(std::begin(rebuilt.trickPointCards), std::end(rebuilt.trickPointCards), Card(S, kTen)));
        EXPECT_EQ(stored, c.storedAt < 0 ? 0 : 1);
        if (c.storedAt >= 0) { EXPECT_EQ(rebuilt.trickPointCards[c.storedAt], Card(S, kTen)); }
    }
}

}  // namespace

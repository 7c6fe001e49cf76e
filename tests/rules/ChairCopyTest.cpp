/*
 * Checks the copy of the table that `BuildTableInfo` writes for one chair or for a look-on, above
 * all which cards it hides. The fixture starts a seeded game, moves some card records into other
 * states and keeps the bytes of the table's own record. `CheckView` then reads a copy by offset
 * and compares it with those bytes, with `MaySee` as the rule for each card. A test that changes
 * card records afterwards must refresh `ownBytes` before it calls `CheckView`.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rules/TrvkTable.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/rules/GameTable.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

using testing_support::OpenStart;
using testing_support::ScopedGameCardCallbacks;
using testing_support::ScopedManualClock;
using testing_support::ScopedProgramDir;
using testing_support::SeatFour;

constexpr int kLookOn = -1;  // the look-on view in the loops below

// The game's table with a way to move its cards the way later play does.
class PlayedTable : public testing_support::GameRulesTable {
public:
    // Takes record j out of its owner's hand into another state.
    void Leave(int j, int state) {
        CardRecord& card = GetOwnRecord()->cards[j];
        // The hand counter falls only for a card still in the hand, so moving a card a second time
        // does not count it twice. The owner must be a real chair at that point, as it is the
        // index into the hands.
        if (card.state == CARD_IN_HAND) --hands_[card.owner][card.kind];
        card.state = state;
    }
};

// Reads a copy by byte offset only, as the client does.
int32_t At(const std::vector<unsigned char>& bytes, size_t offset) {
    // Copying the bytes avoids reading an `int32_t` through a pointer into a byte buffer.
    int32_t word;
    std::memcpy(&word, bytes.data() + offset, sizeof(word));
    return word;
}

class ChairCopyTest : public ::testing::Test {
protected:
    ChairCopyTest() {
        clock->SetTickCountMs(90000);
        // The seed makes the deal the same in each test, and must be set before the game starts.
        table.SeedRandom(11);
        SeatFour(table);
        int failed = 0;
        EXPECT_EQ(table.StartGame(&failed, OpenStart()), START_OK);
        for (int j = 0; j < 8; ++j) table.Leave(j, CARD_PLAYED);     // earlier tricks
        for (int j = 8; j < 11; ++j) table.Leave(j, CARD_IN_TRICK);  // this trick so far
        for (int j = 11; j < 13; ++j) table.Leave(j, CARD_TAKEN);
        for (int j = 13; j < 21; ++j) table.Leave(j, CARD_IN_BOTTOM);  // the buried bottom
        // A different value for each chair shows whose value it is if one turns up in the wrong
        // view.
        for (int c = 0; c < 4; ++c) table.SetChairValue(c, 700 + c);
        table.SetStatus(TABLE_STATUS_PLAYING | TABLE_STATUS_THROW | TABLE_STATUS_TRICK_OPEN);
        ownBytes.resize(sizeof(TrvkTableInfo));
        // Taken last, so that the snapshot includes the moves above.
        std::memcpy(ownBytes.data(), table.GetOwnRecord(), sizeof(TrvkTableInfo));
    }

    std::vector<unsigned char> Copy(int view) {
        // The filler makes a word that the builder leaves unwritten differ from the expected
        // value.
        std::vector<unsigned char> bytes(sizeof(TrvkTableInfo), 0xCD);
        // A look-on has no chair, so it asks as chair 0 with the look-on flag set.
        const int chair = view == kLookOn ? 0 : view;
        EXPECT_EQ(table.BuildTableInfo(bytes.data(), static_cast<int>(bytes.size()), chair, view == kLookOn),
                  static_cast<int>(sizeof(TrvkTableInfo)));
        return bytes;
    }

    // Whether a view may see a card record of the own record.
    bool MaySee(int view, int state, int owner) {
        const bool lookOn = view == kLookOn;
        // Hand cards go to their owner alone, and played cards to the four chairs but not to a
        // look-on. The bottom goes to the banker, and only during the bottom or throw status. Any
        // state not listed, the current trick included, is open to all views.
        switch (state) {
            case CARD_IN_HAND: return !lookOn && owner == view;
            case CARD_PLAYED: return !lookOn;
            case CARD_IN_BOTTOM:
                return !lookOn && view == table.GetBankerChair() &&
                       (table.GetStatus() & (TABLE_STATUS_BOTTOM | TABLE_STATUS_THROW)) != 0;
            case CARD_NOT_DEALT:
            case CARD_TAKEN: return false;
            default: return true;
        }
    }

    void CheckView(int view) {
        SCOPED_TRACE(view == kLookOn ? std::string("look-on") : "chair " + std::to_string(view));
        const std::vector<unsigned char> copy = Copy(view);
        std::vector<int> visibleHand;
        for (int j = 0; j < 216; ++j) {
            // Card records start at byte 2652 and take 32 bytes each, so record 13 is at 2652 +
            // 416 = 3068. Words 0 to 3 describe the card and are the ones hidden; state is at +16,
            // owner at +20, a count at +28.
            const size_t record = 2652 + 32 * j;
            const int state = At(ownBytes, record + 16);
            const int owner = At(ownBytes, record + 20);
            ASSERT_EQ(At(copy, record + 16), state) << j;
            ASSERT_EQ(At(copy, record + 20), owner) << j;
            ASSERT_EQ(At(copy, record + 24), At(ownBytes, record + 24)) << j;
            if (MaySee(view, state, owner)) {
                for (int w = 0; w < 4; ++w) ASSERT_EQ(At(copy, record + 4 * w), At(ownBytes, record + 4 * w)) << j;
            } else {
                for (int w = 0; w < 4; ++w) ASSERT_EQ(At(copy, record + 4 * w), -1) << j << " word " << w;
            }
            if (state == CARD_IN_HAND) {
                // For a card in a hand, the last word carries the owner's current card count, even
                // when the card itself is hidden.
                ASSERT_EQ(At(copy, record + 28), table.GetChairCardCount(owner)) << j;
                if (owner == view) visibleHand.push_back(At(ownBytes, record));
            } else {
                ASSERT_EQ(At(copy, record + 28), At(ownBytes, record + 28)) << j;
            }
        }
        // The hand words hold the view's own cards in record order and nothing else.
        const int countSeen = view == kLookOn ? table.GetChairCardCount(0) : static_cast<int>(visibleHand.size());
        EXPECT_EQ(At(copy, 19 * 4), countSeen);
        for (int i = 0; i < 54; ++i) {
            const int expected = i < static_cast<int>(visibleHand.size()) ? visibleHand[i] : -1;
            EXPECT_EQ(At(copy, 136 + 4 * i), expected) << i;
        }
        for (int c = 0; c < 4; ++c) {
            // Each chair has a block of 240 bytes, so chair 3 starts at 10516 + 720 = 11236.
            const size_t block = 10516 + 240 * c;
            EXPECT_EQ(At(copy, block + 12), table.GetChairCardCount(c));
            // The chair value appears only in the viewer's own block; the others read 0.
            EXPECT_EQ(At(copy, block + 220), view == c ? 700 + c : 0) << "chair value of " << c;
            EXPECT_EQ(At(copy, block + 4), 30);
        }
        EXPECT_EQ(At(copy, 60), table.GetStatus());
        EXPECT_EQ(At(copy, 2600), 3);  // trump suit
        EXPECT_EQ(At(copy, 2604), 2);  // trump rank
        // These four words follow directly after the chair blocks: 4 * 2869 = 11476 = 10516 + 4 *
        // 240.
        for (int w = 2869; w < 2873; ++w) EXPECT_EQ(At(copy, 4 * w), 0);
    }

    // Clock, directory and callbacks are declared before the table, so they exist when it is built
    // and outlive it.
    ScopedManualClock clock;
    ScopedProgramDir programDir;
    ScopedGameCardCallbacks callbacks;
    PlayedTable table;
    std::vector<unsigned char> ownBytes;
};

TEST_F(ChairCopyTest, NoViewSeesACardItMayNotSee) {
    for (int view : {0, 1, 2, 3, kLookOn}) CheckView(view);
}

TEST_F(ChairCopyTest, BottomOnlyInTheBankersOwnViewWhileBottomOrThrow) {
    for (int status : {0x21, 0x41, 0x101}) {
        SCOPED_TRACE(status);
        table.SetStatus(status);
        for (int view : {0, 1, 2, 3, kLookOn}) CheckView(view);
        const std::vector<unsigned char> banker = Copy(table.GetBankerChair());
        // Record 13 is the first buried card. The banker finds it hidden under 0x21 and readable
        // under 0x41 and 0x101.
        EXPECT_EQ(At(banker, 2652 + 32 * 13) == -1, status == 0x21);
    }
}

TEST_F(ChairCopyTest, HandsShrinkInTheCountWord) {
    // Chair 1 plays two more cards: the others see its count drop.
    int played = 0;
    // The fixture has already moved records 0 to 20, so the search starts at the first one still
    // in a hand.
    for (int j = 21; j < 216 && played < 2; ++j) {
        if (table.GetOwnRecord()->cards[j].owner == 1) {
            table.Leave(j, CARD_PLAYED);
            ++played;
        }
    }
    // The snapshot must follow the two plays, or `CheckView` below would compare with old states.
    std::memcpy(ownBytes.data(), table.GetOwnRecord(), sizeof(TrvkTableInfo));
    const std::vector<unsigned char> copy = Copy(2);
    for (int j = 0; j < 216; ++j) {
        const size_t record = 2652 + 32 * j;
        if (At(copy, record + 16) == CARD_IN_HAND && At(copy, record + 20) == 1) {
            EXPECT_EQ(At(copy, record + 28), table.GetChairCardCount(1));
            EXPECT_EQ(At(copy, record), -1);
        }
    }
    EXPECT_EQ(At(copy, 10516 + 240 * 1 + 12), table.GetChairCardCount(1));
    CheckView(1);
}

TEST_F(ChairCopyTest, StatesAndOwnersNoRuleNamesKeepTheRecordRule) {
    // Records in states no rule names come through as they are, whatever
    // their place among the records; hand cards of no chair stay hidden.
    const int states[] = {5, 8, 10, 15, 16, 99, -3, 7};
    // Gives records 40, 43, ... 61 one state each.
    for (int i = 0; i < 8; ++i) table.Leave(40 + 3 * i, states[i]);
    TrvkTableInfo& own = *table.GetOwnRecord();
    for (int j : {70, 71, 101}) {
        ASSERT_EQ(own.cards[j].state, CARD_IN_HAND);
        // Views are chairs 0 to 3, so owners 4 and 9 match none of them and the cards must stay
        // hidden from everyone.
        own.cards[j].owner = j == 101 ? 9 : 4;
    }
    // Outside a hand the count word is passed on as stored, so this 7 must arrive unchanged
    // instead of a hand size.
    own.cards[72].count = 7;
    table.Leave(72, CARD_IN_TRICK);
    std::memcpy(ownBytes.data(), &own, sizeof(TrvkTableInfo));
    for (int view : {0, 1, 2, 3, kLookOn}) CheckView(view);
}

TEST_F(ChairCopyTest, TurnSecondsLeftCountDownToTwo) {
    table.SetStatus(0x21);
    table.SetTurn(1, 25);
    clock->AdvanceMs(10500);
    // Only whole seconds count: 10500 ms is 10 seconds, leaving 15.
    EXPECT_EQ(At(Copy(1), 120), 25 - 10);
    clock->AdvanceMs(30000);
    // After 40.5 seconds the turn is long over, yet the word stops at 2 and does not reach zero or
    // go negative.
    EXPECT_EQ(At(Copy(1), 120), 2);
}

TEST_F(ChairCopyTest, ShortBufferGetsNothing) {
    std::vector<unsigned char> bytes(sizeof(TrvkTableInfo) - 1, 0xCD);
    // One byte too few is enough for a refusal, which returns 0 and leaves the start of the buffer
    // as it was.
    EXPECT_EQ(table.BuildTableInfo(bytes.data(), static_cast<int>(bytes.size()), 0, 0), 0);
    EXPECT_EQ(bytes[0], 0xCD);
}

}  // namespace

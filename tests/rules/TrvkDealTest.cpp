/*
 * Starts real games from fixed seeds and checks the deal and the record that describes it.
 * StartedTable builds a table, seeds it, seats four players and starts the game, and the tests
 * then compare the own record, the hands and the bytes from BuildDealInfo with each other. The
 * clock is set by hand, so the wait for the banker can be tested exactly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "rules/TrvkTable.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/rules/GameTable.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

using testing_support::MakeGameTable;
using testing_support::OpenStart;
using testing_support::ScopedGameCardCallbacks;
using testing_support::ScopedManualClock;
using testing_support::ScopedProgramDir;
using testing_support::SeatFour;

class TrvkDealTest : public ::testing::Test {
protected:
    // Runs before a test builds its table, so the turn times start from a known tick.
    TrvkDealTest() { clock->SetTickCountMs(1234567); }

    std::unique_ptr<CTrvkTable> StartedTable(uint32_t seed) {
        auto table = MakeGameTable();
        // The seed has to be set before StartGame, which deals the cards.
        table->SeedRandom(seed);
        SeatFour(*table);
        int failed = 99;
        startResult = table->StartGame(&failed, OpenStart());
        return table;
    }

    std::vector<unsigned char> DealBytes(CTrvkTable& table, int chair) {
        // The buffer is exactly as large as the record, the least that BuildDealInfo accepts.
        std::vector<unsigned char> bytes(sizeof(TrvkDealInfo), 0xEE);
        EXPECT_EQ(table.BuildDealInfo(bytes.data(), static_cast<int>(bytes.size()), chair, 0),
                  static_cast<int>(sizeof(TrvkDealInfo)));
        return bytes;
    }

    ScopedManualClock clock;
    ScopedProgramDir programDir;
    ScopedGameCardCallbacks callbacks;
    // Holds the result of the latest StartedTable call; each new start overwrites it.
    int startResult = 0;
};

TEST_F(TrvkDealTest, StartDealsEveryCardOnceInTurnAndGivesTheBankerTheCallWait) {
    auto table = StartedTable(42);
    ASSERT_EQ(startResult, START_OK);
    EXPECT_EQ(table->GetStatus(), 0x21);
    EXPECT_EQ(table->GetTrumpSuit(), 3);
    EXPECT_EQ(table->GetTrumpRank(), 2);
    EXPECT_EQ(table->CheckDeck(), 1);

    const TrvkTableInfo* own = table->GetOwnRecord();
    // Four hands of 54 cards make 216.
    EXPECT_EQ(own->dealtCount, 216);
    std::set<int> codes;
    for (int j = 0; j < 216; ++j) {
        const CardRecord& card = own->cards[j];
        SCOPED_TRACE(j);
        EXPECT_EQ(card.state, CARD_IN_HAND);
        // The cards are stored in the order they are dealt, so the owner repeats 0, 1, 2, 3. The
        // index here is the deal position and not the card code.
        EXPECT_EQ(card.owner, j % 4);
        EXPECT_EQ(card.position, 0);
        EXPECT_EQ(card.kind, GetCardKindIndex(card.code));
        EXPECT_EQ(card.suit, CardSuitOf(card.code));
        EXPECT_EQ(card.value, CardValueOf(card.code));
        codes.insert(card.code);
    }
    // 216 different codes with a lowest of 0 and a highest of 215 leave no gap, so each code was
    // dealt once.
    EXPECT_EQ(codes.size(), 216u);
    EXPECT_EQ(*codes.begin(), 0);
    EXPECT_EQ(*codes.rbegin(), 215);

    for (int chair = 0; chair < 4; ++chair) {
        SCOPED_TRACE(chair);
        const int* hand = table->GetInitialHand(chair);
        ASSERT_NE(hand, nullptr);
        std::vector<int> counts(64, 0);
        for (int i = 0; i < 54; ++i) {
            // Card i of a chair lies four places after the one before it: for chair 2 the third
            // card, i = 2, is at 2 + 4 * 2 = 10.
            EXPECT_EQ(hand[i], own->cards[chair + 4 * i].code);
            ++counts[GetCardKindIndex(hand[i])];
        }
        EXPECT_EQ(table->GetChairCardCount(chair), 54);
        // The hand is kept as counts per kind, so it is compared with counts made from the initial
        // list.
        for (int kind = 0; kind < 64; ++kind) EXPECT_EQ(table->GetHand(chair)[kind], counts[kind]);
    }

    EXPECT_EQ(table->GetTurnChair(), table->GetBankerChair());
    EXPECT_EQ(table->GetTurnLimitMs(), 28000);
    // The turn is still open one millisecond before the limit and over exactly at 28000.
    clock->AdvanceMs(27999);
    EXPECT_EQ(table->IsTurnOver(), 0);
    clock->AdvanceMs(1);
    EXPECT_EQ(table->IsTurnOver(), 1);

    // With the deck used up a further deal returns -1 and leaves the count alone.
    EXPECT_EQ(table->DealCardTo(0), -1);
    EXPECT_EQ(own->dealtCount, 216);
}

TEST_F(TrvkDealTest, OneSeedOneDealAnotherSeedAnother) {
    auto first = StartedTable(7);
    auto second = StartedTable(7);
    auto other = StartedTable(8);
    ASSERT_EQ(startResult, START_OK);
    // The game ids differ even for equal seeds, because they do not come from the seeded
    // generator.
    EXPECT_NE(std::string(first->GetGameId()), std::string(second->GetGameId()));
    bool anyDiffers = false;
    for (int chair = 0; chair < 4; ++chair) {
        SCOPED_TRACE(chair);
        const auto a = DealBytes(*first, chair);
        const auto b = DealBytes(*second, chair);
        const auto c = DealBytes(*other, chair);
        // Words 0 to 7 are the game id, made from system random bytes.
        EXPECT_EQ(std::memcmp(a.data() + 32, b.data() + 32, a.size() - 32), 0);
        // The cards start at byte 136, which is word 34, and take 54 words. The result is gathered
        // over the four chairs, so one hand that happens to match does not fail the test.
        anyDiffers = anyDiffers || std::memcmp(a.data() + 136, c.data() + 136, 54 * 4) != 0;
        int32_t cards[54];
        std::memcpy(cards, a.data() + 136, sizeof(cards));
        for (int i = 0; i < 54; ++i) EXPECT_EQ(cards[i], first->GetInitialHand(chair)[i]);
    }
    EXPECT_TRUE(anyDiffers);
}

TEST_F(TrvkDealTest, DealRecordHeaderWords) {
    auto table = StartedTable(3);
    // The preset value makes a word that BuildDealInfo leaves unwritten stand out. The 96 words
    // are the 384 bytes passed as the size.
    std::vector<int32_t> words(96, 0x7777);
    ASSERT_EQ(table->BuildDealInfo(words.data(), 384, 1, 0), 384);
    EXPECT_EQ(words[8], 1);  // games played
    EXPECT_EQ(words[13], table->GetBankerChair());
    EXPECT_EQ(words[14], table->GetBankerChair());
    EXPECT_EQ(words[15], 0x21);
    EXPECT_EQ(words[16], 30);
    EXPECT_EQ(words[17], 90);
    EXPECT_EQ(words[18], 3);
    EXPECT_EQ(words[19], 54);
    EXPECT_EQ(words[21], TRVK_TABLE_OPTIONS);
    EXPECT_EQ(words[22], 30);
    EXPECT_EQ(words[23], 40);
    EXPECT_EQ(words[24], 2);
    EXPECT_EQ(words[25], 200);
    EXPECT_EQ(words[26], 120);
    EXPECT_EQ(words[27], 3);
    EXPECT_EQ(words[28], 2);
    EXPECT_EQ(words[29], 25);
    EXPECT_EQ(words[30], 0);
    for (int w = 88; w < 92; ++w) EXPECT_EQ(words[w], 2) << w;
    for (int w = 92; w < 96; ++w) EXPECT_EQ(words[w], 0) << w;

    std::vector<int32_t> headerOnly(96, 0x7777);
    ASSERT_EQ(table->BuildDealInfo(headerOnly.data(), 384, 1, 1), 384);
    // With the last argument at 1 the 54 card words, 34 to 87, are written as zeros, and the size
    // returned stays the same.
    for (int w = 34; w <= 87; ++w) EXPECT_EQ(headerOnly[w], 0) << w;
    // One byte too few gives 0 and no shortened record.
    EXPECT_EQ(table->BuildDealInfo(headerOnly.data(), 383, 1, 0), 0);
}

}  // namespace

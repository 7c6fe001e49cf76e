// The step-at-a-time walks over card records and card lists against the
// one-entry rules they stand for, on arrangements no game would reach.
#include "rules/HandRecords.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "rules/CardCodes.h"

namespace {

TEST(HandRecords, MatchesAreTheRecordsOfThatStateAndOwnerInRecordOrder) {
    std::mt19937 random(7);
    // States and owners near the ones wanted (the other word equal, the
    // halves swapped, -1), so only a whole-word match counts.
    const int values[] = {CARD_IN_HAND, CARD_PLAYED, 0, 2, 3, -1, 4, 1 << 16};
    for (int round = 0; round < 200; ++round) {
        std::vector<CardRecord> records(kTrvkCards);
        for (int i = 0; i < kTrvkCards; ++i) {
            records[i] = {i, 0, 0, 0, values[random() % 8], values[random() % 8], 0, 0};
        }
        const int chair = static_cast<int>(random() % 4);
        std::vector<int> expected, found;
        for (int i = 0; i < kTrvkCards; ++i) {
            if (records[i].state == CARD_IN_HAND && records[i].owner == chair) expected.push_back(i);
        }
        MatchRecords(records.data(), InHandOf(chair)).ForEach([&](int record) {
            found.push_back(record);
            return true;
        });
        ASSERT_EQ(found, expected) << "round " << round;
        // A visit that answers false ends the walk.
        int visits = 0;
        MatchRecords(records.data(), InHandOf(chair)).ForEach([&](int) { return ++visits < 3; });
        ASSERT_EQ(visits, std::min<int>(3, static_cast<int>(expected.size())));
    }
}

TEST(HandRecords, EntryBitsAndValidCountFollowEachEntry) {
    std::mt19937 random(11);
    const int values[] = {-1, -2, 0, 5, 215, -1000, -1, -1};
    for (int n = 0; n <= 64; ++n) {
        std::vector<int> cards(n + 1);
        for (int& card : cards) card = values[random() % 8];
        uint64_t holding = 0, filled = 0;
        int valid = 0;
        for (int i = 0; i < n; ++i) {
            holding |= static_cast<uint64_t>(cards[i] >= 0) << i;
            filled |= static_cast<uint64_t>(cards[i] != -1) << i;
            valid += cards[i] >= 0;
        }
        SCOPED_TRACE(n);
        EXPECT_EQ(CardEntries(cards.data(), n), holding);
        EXPECT_EQ(FilledEntries(cards.data(), n), filled);
        EXPECT_EQ(CountValidCards(cards.data(), n), valid);
    }
}

}  // namespace

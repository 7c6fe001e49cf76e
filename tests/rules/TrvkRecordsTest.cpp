#include "rules/TrvkRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

int32_t WordAtByte(const void* record, size_t offset) {
    int32_t word;
    std::memcpy(&word, static_cast<const char*>(record) + offset, sizeof(word));
    return word;
}

// What a fresh table record holds, word by word, from the list of defaults.
std::vector<int32_t> ExpectedFreshWords() {
    std::vector<int32_t> words(2873, 0);
    auto fill = [&](int first, int last, int32_t value) {
        for (int w = first; w <= last; ++w) words[w] = value;
    };
    fill(34, 87, -1);
    fill(96, 103, -1);
    for (int play = 0; play < 4; ++play) fill(104 + 68 * play + 4, 104 + 68 * play + 67, -1);
    fill(2394, 2441, -1);
    fill(2443, 2490, -1);
    words[16] = 30;
    words[22] = 30;
    words[29] = 25;
    words[28] = 2;
    fill(88, 91, 2);
    words[651] = 2;
    for (int block = 0; block < 4; ++block) {
        const int first = 2629 + 60 * block;
        words[first + 1] = 30;
        fill(first + 7, first + 54, -1);
    }
    return words;
}

TEST(TrvkRecords, InitTrvkTableInfoSetsEveryDefaultWordAndZeroesTheRest) {
    std::vector<unsigned char> bytes(sizeof(TrvkTableInfo), 0xAB);
    InitTrvkTableInfo(reinterpret_cast<TrvkTableInfo*>(bytes.data()));
    const std::vector<int32_t> expected = ExpectedFreshWords();
    for (size_t w = 0; w < expected.size(); ++w) {
        ASSERT_EQ(WordAtByte(bytes.data(), 4 * w), expected[w]) << "word " << w;
    }
}

TEST(TrvkRecords, FreshRecordAtTheByteOffsetsTheClientReads) {
    std::vector<unsigned char> bytes(sizeof(TrvkTableInfo), 0x5A);
    InitTrvkTableInfo(reinterpret_cast<TrvkTableInfo*>(bytes.data()));
    struct Case {
        size_t offset;
        int32_t expected;
    };
    const Case cases[] = {
        {88, 30},   // bidding wait
        {116, 25},  // trump-call wait
        {64, 30},   // play wait
        {112, 2},   // trump rank at the deal
        {352, 2},         {356, 2},
        {360, 2},         {364, 2},                             // chair levels
        {2604, 2},                                              // current trump value
        {136, -1},        {136 + 53 * 4, -1},                   // the chair's hand
        {384, -1},                                              // trick position 0 without a lead
        {9576, -1},                                             // point cards of the trick
        {9768, 0},                                              // their number
        {10516 + 4, 30},  {10516 + 240 * 3 + 4, 30},            // operate time of each chair
        {10516 + 28, -1}, {10516 + 240 * 2 + 28 + 47 * 4, -1},  // caught point cards
        {10516 + 220, 0}, {60, 0},
        {2652, 0},
    };
    for (const Case& c : cases) { EXPECT_EQ(WordAtByte(bytes.data(), c.offset), c.expected) << "byte " << c.offset; }
}

}  // namespace

/*
 * Checks a growable byte buffer with a single cursor shared by appending, reading, seeking and
 * skipping. Append writes at the cursor and moves it on, so data must be rewound with Seek before
 * it can be read back. Positions are held between 0 and the data length, while reads and checked
 * lookups that would pass the end are refused.
 */
#include "engine/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

namespace {

static_assert(!std::is_copy_constructible_v<ByteBuffer>);
static_assert(std::is_nothrow_move_constructible_v<ByteBuffer>);

// Builds the string from the stored length, so zero bytes inside the data are kept and the cursor
// has no effect.
std::string Contents(ByteBuffer& b) { return std::string(reinterpret_cast<char*>(b.GetData()), b.GetLength()); }

TEST(ByteBuffer, AppendOnANewBufferWritesAtTheStart) {
    ByteBuffer b;
    EXPECT_EQ(b.Append("abc", 3), 3u);
    EXPECT_EQ(b.Append("de", 2), 5u);
    EXPECT_EQ(Contents(b), "abcde");
    EXPECT_EQ(b.GetCapacity(), 32u);
}

TEST(ByteBuffer, GrowsByDoublingAndKeepsContent) {
    ByteBuffer b;
    b.Reset();
    const std::string forty(40, 'q');
    EXPECT_EQ(b.Append(forty.data(), 40), 40u);
    EXPECT_EQ(b.GetCapacity(), 64u);
    // Filling the storage exactly grows it too, so a zero byte always follows.
    ByteBuffer exact;
    const std::string thirtyTwo(32, 'z');
    exact.Append(thirtyTwo.data(), 32);
    EXPECT_EQ(exact.GetCapacity(), 64u);
    EXPECT_EQ(exact.GetData()[32], 0);
    std::string big(1000, 'x');
    exact.Append(big.data(), 1000);
    // 32 + 1000 = 1032 bytes don't fit in 1024, so doubling from 64 ends at 2048.
    EXPECT_EQ(exact.GetCapacity(), 2048u);
    EXPECT_EQ(Contents(exact), thirtyTwo + big);
}

TEST(ByteBuffer, GetAtBoundsAndCheckedCount) {
    ByteBuffer b;
    b.Append("0123456789", 10);
    EXPECT_EQ(b.GetAt(0), b.GetData());
    EXPECT_EQ(b.GetAt(10), b.GetData() + 10) << "just past the data";
    EXPECT_EQ(b.GetAt(11), nullptr);
    // 6 + 4 = 10 ends exactly at the length and is allowed; 7 + 4 = 11 is not.
    EXPECT_NE(b.GetAt(6, 4), nullptr);
    EXPECT_EQ(b.GetAt(7, 4), nullptr);
    // In 32 bits this offset plus 2 would wrap to 1 and look valid.
    EXPECT_EQ(b.GetAt(0xFFFFFFFFu, 2), nullptr) << "no wrap-around";
}

TEST(ByteBuffer, SeekAndSkipStayWithinTheData) {
    ByteBuffer b;
    b.Append("0123456789", 10);
    b.Seek(4);
    EXPECT_EQ(b.GetPosition(), 4u);
    b.Seek(500);
    EXPECT_EQ(b.GetPosition(), 10u);
    b.Skip(-3);
    EXPECT_EQ(b.GetPosition(), 7u);
    b.Skip(1000);
    EXPECT_EQ(b.GetPosition(), 10u);
    b.Skip(-1000);
    EXPECT_EQ(b.GetPosition(), 0u);
}

TEST(ByteBuffer, ReadsCheckTheRemainingLength) {
    ByteBuffer b;
    const uint32_t values[2] = {0x11223344u, 0x55667788u};
    b.Append(values, sizeof values);
    // Append left the cursor after the 8 bytes, where nothing remains to read.
    b.Seek(0);
    uint32_t v = 0;
    ASSERT_TRUE(b.Read(&v, 4));
    EXPECT_EQ(v, 0x11223344u);
    b.Skip(2);
    EXPECT_FALSE(b.Read(&v, 4)) << "only 2 bytes remain";
    EXPECT_EQ(b.GetPosition(), 6u) << "a refused read leaves the cursor";
    char two[2];
    EXPECT_TRUE(b.Read(two, 2));
    EXPECT_EQ(b.GetRemaining(), 0u);
}

TEST(ByteBuffer, AppendAfterSeekOverwritesWithoutGrowingTheLength) {
    ByteBuffer b;
    b.Append("abcdef", 6);
    b.Seek(2);
    // The result is the total length, not the bytes written or the cursor: writing 2 bytes at 2
    // ends at 4, inside the existing 6.
    EXPECT_EQ(b.Append("XY", 2), 6u);
    EXPECT_EQ(Contents(b), "abXYef");
    b.Reset();
    EXPECT_EQ(b.GetLength(), 0u);
    EXPECT_EQ(b.GetData()[0], 0) << "Reset zero-fills";
}

}  // namespace

/*
 * Checks the size, capacity and contents of CKplByteBuffer as bytes are added at either end and
 * taken from the front. Capacity moves in steps of 1024 and is kept when the contents go. It also
 * serves as a limit on Consume and Read: a count above the size is cut down, but one above the
 * capacity is refused outright.
 */
#include "kpl/KplByteBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {

// An empty buffer gives "" without its pointer being used, which is null after a move.
std::string Contents(const CKplByteBuffer& b) {
    return b.GetSize() ? std::string(reinterpret_cast<const char*>(b.GetData()), b.GetSize()) : "";
}

TEST(KplByteBuffer, OwnsItsBlockAndMoves) {
    static_assert(!std::is_copy_constructible_v<CKplByteBuffer>);
    static_assert(std::is_nothrow_move_constructible_v<CKplByteBuffer>);
    CKplByteBuffer a;
    a.Append("abc", 3);
    CKplByteBuffer b(std::move(a));
    EXPECT_EQ(Contents(b), "abc");
    EXPECT_EQ(a.GetSize(), 0u);
    EXPECT_EQ(a.GetData(), nullptr);
}

TEST(KplByteBuffer, CapacityGrowsIn1024ByteSteps) {
    CKplByteBuffer b;
    EXPECT_EQ(b.GetSize(), 0u);
    EXPECT_EQ(b.GetCapacity(), 0u);
    EXPECT_EQ(b.Append("x", 1), 1u);
    EXPECT_EQ(b.GetCapacity(), 1024u);
    std::vector<uint8_t> more(1024, 'y');
    b.Append(more.data(), more.size());
    EXPECT_EQ(b.GetSize(), 1025u);
    // 1025 bytes need a second step, so the capacity becomes 2 * 1024.
    EXPECT_EQ(b.GetCapacity(), 2048u);
    b.Clear();
    EXPECT_EQ(b.GetSize(), 0u);
    EXPECT_EQ(b.GetCapacity(), 2048u);

    CKplByteBuffer c;
    // Clearing a buffer that never held anything still allocates the first step.
    c.Clear();
    EXPECT_EQ(c.GetCapacity(), 1024u);
    EXPECT_EQ(c.Reserve(1000), 0u);  // already enough
    // Growth returns the new capacity, rounded up: 3000 becomes 3 * 1024. A result of 0 means
    // nothing had to grow.
    EXPECT_EQ(c.Reserve(3000), 3072u);
    EXPECT_EQ(c.Fit(2000), 0u);  // the capacity already covers it
    EXPECT_EQ(c.Fit(5000), 5120u);
}

TEST(KplByteBuffer, PrependConsumeRead) {
    CKplByteBuffer b;
    b.Append("world", 5);
    b.Prepend("hello ", 6);
    EXPECT_EQ(Contents(b), "hello world");
    EXPECT_EQ(b.Consume(6), 6u);
    EXPECT_EQ(Contents(b), "world");
    EXPECT_EQ(b.Consume(5000), 0u);  // above the capacity: nothing removed
    EXPECT_EQ(Contents(b), "world");
    EXPECT_EQ(b.Consume(100), 5u);  // at most the size
    EXPECT_EQ(b.GetSize(), 0u);

    b.Append("abcd", 4);
    char out[10] = {};
    EXPECT_EQ(b.Read(out, 10), 4u);
    EXPECT_EQ(std::string(out, 4), "abcd");
    EXPECT_EQ(b.GetSize(), 0u);
    b.Append("ab", 2);
    // 2000 is above the capacity of 1024, so the call is refused before it copies anything, and
    // the bytes stay for a later read.
    EXPECT_EQ(b.Read(out, 2000), 0u);
    EXPECT_EQ(Contents(b), "ab");
}

}  // namespace

/*
 * Exercises a pool that cuts cells out of blocks it obtains itself, judging it by its counters and
 * by the addresses it returns. Some counters belong to one pool, while HandedOutBytes and
 * ObtainedBytes are static totals, so the tests compare those with a value read beforehand instead
 * of with zero. Cells are filled, freed in mixed order, offered to the wrong pool or left for
 * Reset and the destructor, and the counters must then balance.
 */
#include "engine/MemoryPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

TEST(MemoryPool, AMillionAllocFreePairsEndWithNothingInUse) {
    const uint64_t handedOutBefore = MemoryPool::HandedOutBytes();
    MemoryPool pool(24, 64);
    std::mt19937 gen(1);
    std::vector<void*> live;
    live.reserve(512);
    for (int i = 0; i < 1000000; ++i) {
        // Interleave: keep up to 500 cells alive, freeing in random order.
        void* p = pool.Alloc(24);
        ASSERT_NE(p, nullptr);
        std::memset(p, 0xAB, 24);
        live.push_back(p);
        // The list grows by one or stays level in each round. Once it holds 500, a push makes 501,
        // the size test alone forces a free, and it stays at 500 to the end.
        if (live.size() > 500 || (gen() & 1)) {
            const size_t k = gen() % live.size();
            pool.Free(live[k]);
            // The last pointer fills the hole, so removal needs no shifting. When k is the last
            // index this assigns the slot to itself and pop_back still drops the freed pointer.
            live[k] = live.back();
            live.pop_back();
        }
    }
    for (void* p : live) pool.Free(p);
    EXPECT_EQ(pool.GetInUseBytes(), 0u);
    EXPECT_EQ(pool.GetFreeBytes(), pool.GetTotalBytes());
    EXPECT_EQ(MemoryPool::HandedOutBytes(), handedOutBefore);
}

TEST(MemoryPool, CellsAreAlignedAndDisjoint) {
    MemoryPool pool(13, 4);  // an odd size still hands out 8-aligned cells
    std::vector<unsigned char*> cells;
    for (int i = 0; i < 40; ++i) {
        auto* p = static_cast<unsigned char*>(pool.Alloc(13));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
        std::memset(p, i, 13);
        cells.push_back(p);
    }
    // Reading starts only after all forty writes, so a cell that overlaps a later one shows the
    // later index.
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 13; ++j) ASSERT_EQ(cells[i][j], i) << "cell " << i << " was overwritten";
    }
    for (auto* p : cells) pool.Free(p);
    EXPECT_EQ(pool.GetInUseBytes(), 0u);
}

TEST(MemoryPool, BlocksDoubleAndAFreedCellIsReusedFirst) {
    MemoryPool pool(16, 2);  // first block: 2 * (16 + 8) = 48 data bytes
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    EXPECT_EQ(pool.GetTotalBytes(), 48u);
    void* a = pool.Alloc(16);
    void* b = pool.Alloc(16);
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 24) << "split right after the first cell";
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    void* c = pool.Alloc(16);  // the first block is full (8 bytes left, too small)
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    EXPECT_EQ(pool.GetTotalBytes(), 48u + 96u);
    pool.Free(a);
    // Cell a is live again from here, which is why it is freed once more below.
    EXPECT_EQ(pool.Alloc(16), a);
    void* big = pool.Alloc(1000);  // larger than the next block size: a block of its own
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 3u);
    // Three small cells and the big one make 48 + 1000 = 1048; the 8 extra bytes per cell are not
    // counted.
    EXPECT_EQ(pool.GetInUseBytes(), 16u * 3 + 1000u);
    pool.Free(b);
    pool.Free(c);
    pool.Free(a);
    pool.Free(big);
    EXPECT_EQ(pool.GetInUseBytes(), 0u);
}

TEST(MemoryPool, FreeIgnoresNullAndForeignMemory) {
    MemoryPool pool(16, 4);
    MemoryPool other(16, 4);
    void* mine = pool.Alloc(16);
    void* theirs = other.Alloc(16);
    int onStack = 0;
    pool.Free(nullptr);
    pool.Free(&onStack);
    pool.Free(theirs);
    // Still 16: none of the three refused frees took anything off the counter.
    EXPECT_EQ(pool.GetInUseBytes(), 16u);
    EXPECT_FALSE(pool.Owns(theirs));
    EXPECT_TRUE(pool.Owns(mine));
    other.Free(theirs);
    pool.Free(mine);
}

TEST(MemoryPool, ResetAndDestructionReturnTheCounters) {
    const uint64_t obtainedBefore = MemoryPool::ObtainedBytes();
    const uint64_t handedOutBefore = MemoryPool::HandedOutBytes();
    {
        MemoryPool pool(32, 8);
        EXPECT_GT(MemoryPool::ObtainedBytes(), obtainedBefore);
        // At 32 + 8 bytes a cell, blocks of 320, 640, 1280 and 2560 bytes hold 8, 16, 32 and 64
        // cells, so a hundred cells need four blocks. The largest can later take the 1024-byte
        // request.
        for (int i = 0; i < 100; ++i) pool.Alloc(32);
        EXPECT_EQ(MemoryPool::HandedOutBytes(), handedOutBefore + 3200u);
        pool.Reset();
        EXPECT_EQ(MemoryPool::HandedOutBytes(), handedOutBefore);
        EXPECT_EQ(pool.GetFreeBytes(), pool.GetTotalBytes());
        // After Reset every block is whole again: a big request fits the
        // largest without a new block.
        const uint32_t blocks = pool.GetBlockCount();
        EXPECT_NE(pool.Alloc(1024), nullptr);
        EXPECT_EQ(pool.GetBlockCount(), blocks);
        pool.Alloc(8);  // left in use: the destructor takes it off the counter
    }
    EXPECT_EQ(MemoryPool::ObtainedBytes(), obtainedBefore);
    EXPECT_EQ(MemoryPool::HandedOutBytes(), handedOutBefore);
}

}  // namespace

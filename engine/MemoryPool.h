#pragma once
// The engine's block pool for the small records it creates and drops every
// frame (posted messages, draw nodes, actions, input snapshots, text runs):
// first fit inside large blocks, constant-time frees, block sizes doubling so
// that a busy pool soon needs no new blocks.
//
// Block (one heap allocation of data size + 16 bytes):
//
//   +-----------+-----------+------------+------------------------------+
//   | data size | free head | next block | data: chunk, chunk, ...      |
//   |  32-bit   |  32-bit   |  pointer   |                              |
//   +-----------+-----------+------------+------------------------------+
//
// Every chunk starts with an 8-byte header: its size (32-bit) and, while free,
// the link to the next free chunk (0 while in use or at the end of the list).
// Links inside a block are 32-bit offsets of the linked chunk's payload from
// the start of the data (never 0, since a payload follows its header), which
// keeps the header at 8 bytes with 64-bit pointers. A new block's data is one
// free chunk of (data size - 8) bytes.
//
// Every request is rounded up to a multiple of 8, so every header and every
// cell handed out stays 8-byte aligned. A pool does not detect a cell freed
// twice; it is used on one thread only.
#include <cstddef>
#include <cstdint>

class MemoryPool {
public:
    // Sets the first block's data size to cellsPerBlock * (cellSize + 8) and
    // chains that block at once.
    MemoryPool(uint32_t cellSize, uint32_t cellsPerBlock);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // Size bytes, not cleared; the pool grows rather than fail. Null only when
    // the process is out of memory or the size cannot fit a block.
    void* Alloc(uint32_t size);
    // Returns a cell to its block; a null pointer or memory from elsewhere is
    // ignored.
    void Free(void* p);
    // Every block becomes one free chunk again.
    void Reset();

    bool Owns(const void* p) const;
    uint64_t GetTotalBytes() const { return totalBytes_; }
    uint64_t GetFreeBytes() const { return freeBytes_; }
    // Data bytes handed out and not yet freed.
    uint64_t GetInUseBytes() const { return totalBytes_ - freeBytes_; }
    uint32_t GetBlockCount() const { return blockCount_; }

    // Process-wide: bytes obtained from the heap for all blocks of all pools
    // (headers included) and bytes handed out to callers.
    static uint64_t ObtainedBytes();
    static uint64_t HandedOutBytes();

private:
    struct Block;
    struct ChunkHeader;

    Block* AddBlock(uint32_t dataSize);
    void* AllocFrom(Block* block, uint32_t size);
    static void MakeSingleFreeChunk(Block* block);

    Block* firstBlock_ = nullptr;
    uint64_t nextBlockSize_ = 0;
    uint64_t totalBytes_ = 0;
    uint64_t freeBytes_ = 0;
    uint32_t blockCount_ = 0;
    Block* lastBlock_ = nullptr;  // where a new block is chained
};

#include "engine/MemoryPool.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

struct MemoryPool::Block {
    uint32_t dataSize;
    uint32_t freeHead;  // payload offset of the first free chunk, 0 for none
    Block* next;

    unsigned char* Data() { return reinterpret_cast<unsigned char*>(this + 1); }
};

struct MemoryPool::ChunkHeader {
    uint32_t size;
    uint32_t nextFree;  // payload offset of the next free chunk, 0 for none or in use
};

namespace {

constexpr uint32_t kHeaderBytes = 8;
constexpr uint32_t kAlign = 8;
// A block's data size is 32-bit; keep the rounding below from overflowing.
constexpr uint64_t kMaxDataSize = std::numeric_limits<uint32_t>::max() - 2 * kAlign;

// Process-wide figures for the details overlay. Pools live on the engine's
// thread, so a plain load and store (atomic, to stay free of data races,
// but without the cost of a locked read-modify-write on every cell) keeps
// them exact there; pools used at once on two threads could lose a count,
// never memory.
std::atomic<uint64_t> gObtainedBytes{0};
std::atomic<uint64_t> gHandedOutBytes{0};

void Add(std::atomic<uint64_t>& counter, uint64_t n) {
    counter.store(counter.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}
void Subtract(std::atomic<uint64_t>& counter, uint64_t n) {
    counter.store(counter.load(std::memory_order_relaxed) - n, std::memory_order_relaxed);
}

constexpr uint64_t RoundUp(uint64_t n) { return (n + kAlign - 1) & ~static_cast<uint64_t>(kAlign - 1); }

}  // namespace

uint64_t MemoryPool::ObtainedBytes() { return gObtainedBytes.load(std::memory_order_relaxed); }
uint64_t MemoryPool::HandedOutBytes() { return gHandedOutBytes.load(std::memory_order_relaxed); }

MemoryPool::MemoryPool(uint32_t cellSize, uint32_t cellsPerBlock) {
    static_assert(sizeof(Block) == 16, "data size, free head, next block");
    static_assert(sizeof(ChunkHeader) == kHeaderBytes, "size and free link");
    const uint64_t cells = cellsPerBlock == 0 ? 1 : cellsPerBlock;
    nextBlockSize_ = cells * (RoundUp(cellSize) + kHeaderBytes);
    if (nextBlockSize_ > kMaxDataSize) nextBlockSize_ = RoundUp(kMaxDataSize - kAlign);
    AddBlock(static_cast<uint32_t>(nextBlockSize_));
    nextBlockSize_ *= 2;
}

MemoryPool::~MemoryPool() {
    const uint64_t handedOut = GetInUseBytes();
    Subtract(gHandedOutBytes, handedOut);
    for (Block* b = firstBlock_; b != nullptr;) {
        Block* next = b->next;
        Subtract(gObtainedBytes, sizeof(Block) + b->dataSize);
        std::free(b);
        b = next;
    }
}

void MemoryPool::MakeSingleFreeChunk(Block* block) {
    auto* chunk = reinterpret_cast<ChunkHeader*>(block->Data());
    chunk->size = block->dataSize - kHeaderBytes;
    chunk->nextFree = 0;
    block->freeHead = kHeaderBytes;
}

MemoryPool::Block* MemoryPool::AddBlock(uint32_t dataSize) {
    void* raw = std::malloc(sizeof(Block) + dataSize);
    if (raw == nullptr) return nullptr;
    auto* block = new (raw) Block{dataSize, 0, nullptr};
    MakeSingleFreeChunk(block);
    if (lastBlock_ == nullptr) {
        firstBlock_ = block;
    } else {
        lastBlock_->next = block;
    }
    lastBlock_ = block;
    ++blockCount_;
    totalBytes_ += dataSize;
    freeBytes_ += dataSize;
    Add(gObtainedBytes, sizeof(Block) + dataSize);
    return block;
}

void* MemoryPool::AllocFrom(Block* block, uint32_t n) {
    unsigned char* data = block->Data();
    uint32_t* link = &block->freeHead;
    while (*link != 0) {
        auto* chunk = reinterpret_cast<ChunkHeader*>(data + *link - kHeaderBytes);
        if (chunk->size >= n) {
            const uint32_t payload = *link;
            if (chunk->size >= n + kHeaderBytes) {
                // Split: the rest becomes a free chunk in the taken one's place.
                auto* rest = reinterpret_cast<ChunkHeader*>(data + payload + n);
                rest->size = chunk->size - n - kHeaderBytes;
                rest->nextFree = chunk->nextFree;
                *link = payload + n + kHeaderBytes;
            } else {
                // An exact fit (sizes are multiples of 8, so there is no
                // 1 to 7 byte remainder to lose).
                *link = chunk->nextFree;
            }
            chunk->size = n;
            chunk->nextFree = 0;
            freeBytes_ -= n;
            Add(gHandedOutBytes, n);
            return data + payload;
        }
        link = &chunk->nextFree;
    }
    return nullptr;
}

void* MemoryPool::Alloc(uint32_t size) {
    const uint64_t rounded = RoundUp(size == 0 ? kAlign : size);
    if (rounded + kHeaderBytes > kMaxDataSize) return nullptr;
    const uint32_t n = static_cast<uint32_t>(rounded);
    for (Block* b = firstBlock_; b != nullptr; b = b->next) {
        if (void* p = AllocFrom(b, n)) return p;
    }
    uint64_t blockSize = nextBlockSize_;
    if (n + kHeaderBytes > blockSize) blockSize = n + kHeaderBytes;
    if (blockSize > kMaxDataSize) blockSize = RoundUp(n + kHeaderBytes);
    Block* block = AddBlock(static_cast<uint32_t>(blockSize));
    if (block == nullptr) return nullptr;
    if (nextBlockSize_ * 2 <= kMaxDataSize) nextBlockSize_ *= 2;
    return AllocFrom(block, n);
}

bool MemoryPool::Owns(const void* p) const {
    const auto at = reinterpret_cast<uintptr_t>(p);
    for (Block* b = firstBlock_; b != nullptr; b = b->next) {
        const auto start = reinterpret_cast<uintptr_t>(b->Data());
        if (at >= start && at < start + b->dataSize) return true;
    }
    return false;
}

void MemoryPool::Free(void* p) {
    if (p == nullptr) return;
    auto* bytes = static_cast<unsigned char*>(p);
    for (Block* b = firstBlock_; b != nullptr; b = b->next) {
        unsigned char* data = b->Data();
        // Compare as integers: pointers into different allocations are not
        // ordered for the language.
        const auto at = reinterpret_cast<uintptr_t>(bytes);
        const auto start = reinterpret_cast<uintptr_t>(data);
        if (at < start + kHeaderBytes || at >= start + b->dataSize) continue;
        auto* chunk = reinterpret_cast<ChunkHeader*>(bytes - kHeaderBytes);
        freeBytes_ += chunk->size;
        Subtract(gHandedOutBytes, chunk->size);
        chunk->nextFree = b->freeHead;
        b->freeHead = static_cast<uint32_t>(at - start);
        return;
    }
}

void MemoryPool::Reset() {
    Subtract(gHandedOutBytes, GetInUseBytes());
    for (Block* b = firstBlock_; b != nullptr; b = b->next) MakeSingleFreeChunk(b);
    freeBytes_ = totalBytes_;
}

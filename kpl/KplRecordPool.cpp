#include "kpl/KplRecordPool.h"

#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KPL_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KPL_POOL_BYPASS 1
#endif
#endif

namespace kpl_pool {

#if defined(KPL_POOL_BYPASS)

void* Allocate(size_t bytes) {
    if (bytes > kBlockBytes) throw std::bad_alloc();
    return ::operator new(bytes);
}
void Free(void* block) noexcept { ::operator delete(block); }

#else

namespace {

struct Block {
    Block* next;
};
static_assert(sizeof(Block) <= kBlockBytes);

// How many freed blocks a thread keeps before it hands them on, and how
// many the shared list keeps at the most (the rest go back to the heap).
constexpr size_t kCacheBlocks = 64;
constexpr size_t kSharedBlocks = 4096;

struct Shared {
    std::mutex lock;
    Block* head = nullptr;  // guarded by lock
    size_t count = 0;       // guarded by lock
};

Shared& TheShared() {
    static Shared* shared = new Shared;  // outlives every thread's cache
    return *shared;
}

// Puts a chain of count blocks on the shared list in one step, or back to
// the heap when the list has no room for them.
void HandOn(Block* chain, size_t count) {
    Block* tail = chain;
    while (tail->next != nullptr) tail = tail->next;
    Shared& shared = TheShared();
    {
        std::lock_guard<std::mutex> guard(shared.lock);
        if (shared.count + count <= kSharedBlocks) {
            tail->next = shared.head;
            shared.head = chain;
            shared.count += count;
            return;
        }
    }
    while (chain != nullptr) {
        Block* next = chain->next;
        ::operator delete(chain);
        chain = next;
    }
}

// The blocks this thread freed or took from the shared list.
struct Cache {
    Block* head = nullptr;
    size_t count = 0;
    ~Cache();
};

thread_local Cache t_cache;
// Set once this thread's cache is gone (at the thread's end): a record freed
// after that, by another thread-local's or a static's destructor, goes
// straight to the shared list, and one made then comes from the heap.
thread_local bool t_isCacheGone = false;

Cache::~Cache() {
    if (head != nullptr) HandOn(head, count);
    head = nullptr;
    t_isCacheGone = true;
}

}  // namespace

void* Allocate(size_t bytes) {
    if (bytes > kBlockBytes) throw std::bad_alloc();
    if (t_isCacheGone) return ::operator new(kBlockBytes);
    Cache& cache = t_cache;
    if (cache.head == nullptr) {
        Shared& shared = TheShared();
        std::lock_guard<std::mutex> guard(shared.lock);
        cache.head = shared.head;
        cache.count = shared.count;
        shared.head = nullptr;
        shared.count = 0;
    }
    if (cache.head == nullptr) return ::operator new(kBlockBytes);
    Block* block = cache.head;
    cache.head = block->next;
    --cache.count;
    return block;
}

void Free(void* block) noexcept {
    if (block == nullptr) return;
    auto* b = static_cast<Block*>(block);
    if (t_isCacheGone) {
        b->next = nullptr;
        HandOn(b, 1);
        return;
    }
    Cache& cache = t_cache;
    b->next = cache.head;
    cache.head = b;
    if (++cache.count >= kCacheBlocks) {
        HandOn(cache.head, cache.count);
        cache.head = nullptr;
        cache.count = 0;
    }
}

#endif

}  // namespace kpl_pool

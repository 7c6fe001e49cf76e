#pragma once
// Blocks for the small records a delivery is made of (its envelope, its
// message and the payload that carries them): the socket worker makes them
// for every message it reads, and the owner's thread frees them. Through the
// heap each such free crosses threads, into the worker's arena; here a freed
// block waits in the freeing thread's cache, a full cache goes to one shared
// list in a single step, and a thread out of blocks takes that whole list.
//
// Thread rule: any thread may allocate and free; a block may be freed on a
// thread other than the one that made it. Blocks are kept for reuse up to a
// bound and never handed back to the heap below it. Under AddressSanitizer
// every block comes from the heap and goes back to it, so a use after free
// is still reported.
#include <cstddef>

namespace kpl_pool {

// The largest record a block holds.
inline constexpr size_t kBlockBytes = 64;

// A block of at least `bytes` bytes (at most kBlockBytes), aligned as new
// aligns; throws std::bad_alloc as new does.
void* Allocate(size_t bytes);
// Gives back a block from Allocate; null does nothing.
void Free(void* block) noexcept;

}  // namespace kpl_pool

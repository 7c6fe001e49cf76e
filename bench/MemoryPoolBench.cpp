// MemoryPool cells beside malloc/free on the same request pattern: one
// allocate/free pair at a time, and a frame's worth of cells kept alive and
// then freed (the draw-node and posted-message pattern). Prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/KplBench.h"
#include "engine/MemoryPool.h"

namespace {

constexpr uint32_t kCellSize = 48;
constexpr int kBatch = 1000;

void BM_PoolPair(benchmark::State& state) {
    // The pool is built before the timed loop, so its construction is not measured, and later
    // iterations reuse the same pool.
    MemoryPool pool(kCellSize, 256);
    for (auto _ : state) {
        void* p = pool.Alloc(kCellSize);
        benchmark::DoNotOptimize(p);
        pool.Free(p);
    }
}

void BM_MallocPair(benchmark::State& state) {
    for (auto _ : state) {
        void* p = std::malloc(kCellSize);
        // Without this the compiler may remove the malloc/free pair altogether, leaving an empty
        // loop to time.
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

void BM_PoolBatch(benchmark::State& state) {
    MemoryPool pool(kCellSize, 256);
    // The pointer array is allocated once, outside the timing; the loop only overwrites its
    // entries.
    std::vector<void*> cells(kBatch);
    for (auto _ : state) {
        for (auto& c : cells) c = pool.Alloc(kCellSize);
        benchmark::DoNotOptimize(cells.data());
        // Cells go back in the order they were taken, not in reverse, and the malloc batch does
        // the same.
        for (void* c : cells) pool.Free(c);
    }
    // One item is an allocation with its free, while the reported time per iteration covers all
    // 1000 pairs.
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MallocBatch(benchmark::State& state) {
    std::vector<void*> cells(kBatch);
    for (auto _ : state) {
        for (auto& c : cells) c = std::malloc(kCellSize);
        benchmark::DoNotOptimize(cells.data());
        for (void* c : cells) std::free(c);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(BM_PoolPair);
BENCHMARK(BM_MallocPair);
BENCHMARK(BM_PoolBatch);
BENCHMARK(BM_MallocBatch);

}  // namespace

int main(int argc, char** argv) {
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter& r) {
        // These benchmarks take no argument, so the reporter's key ends in a bare slash. The check
        // avoids dividing by the 0 of a benchmark that did not run. With malloc at 20 ns and the
        // pool at 5 ns, 4.00x is printed.
        if (r.Ns("BM_PoolPair/") > 0) {
            std::printf("MemoryPool vs malloc/free, pair: %.2fx (peer time / our time; above 1 is faster)\n",
                        r.Ns("BM_MallocPair/") / r.Ns("BM_PoolPair/"));
        }
        if (r.Ns("BM_PoolBatch/") > 0) {
            std::printf("MemoryPool vs malloc/free, batch of 1000: %.2fx (peer time / our time; above 1 is faster)\n",
                        r.Ns("BM_MallocBatch/") / r.Ns("BM_PoolBatch/"));
        }
    });
}

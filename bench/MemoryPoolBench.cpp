// MemoryPool cells beside malloc/free on the same request pattern: one
// allocate/free pair at a time, and a frame's worth of cells kept alive and
// then freed (the draw-node and posted-message pattern). Prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/MemoryPool.h"

namespace {

constexpr uint32_t kCellSize = 48;
constexpr int kBatch = 1000;

void BM_PoolPair(benchmark::State& state) {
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
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

void BM_PoolBatch(benchmark::State& state) {
    MemoryPool pool(kCellSize, 256);
    std::vector<void*> cells(kBatch);
    for (auto _ : state) {
        for (auto& c : cells) c = pool.Alloc(kCellSize);
        benchmark::DoNotOptimize(cells.data());
        for (void* c : cells) pool.Free(c);
    }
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

// Collects each run's time per iteration so the ratio can be printed after
// the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median") {
                times_[r.run_name.function_name] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        Print("pair", "BM_PoolPair", "BM_MallocPair");
        Print("batch of 1000", "BM_PoolBatch", "BM_MallocBatch");
    }

private:
    void Print(const char* label, const char* ours, const char* peer) const {
        const auto o = times_.find(ours);
        const auto p = times_.find(peer);
        if (o == times_.end() || p == times_.end() || o->second <= 0) return;
        std::printf("MemoryPool vs malloc/free, %s: %.2fx (peer time / our time; above 1 is faster)\n", label,
                    p->second / o->second);
    }
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

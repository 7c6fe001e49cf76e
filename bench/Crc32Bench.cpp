// Our CRC-32 beside zlib's crc32 on the same 1 MiB and 4 KiB buffers; the
// ratio printed is zlib's time over ours (above 1.0: ours is faster).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "kpl/KplCrc32.h"
#include "platform/Clock.h"

namespace {

std::vector<uint8_t> RandomBuffer(size_t n) {
    std::vector<uint8_t> b(n);
    std::mt19937 rng(7);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

void BM_Ours(benchmark::State& state) {
    const auto buf = RandomBuffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(KplCrc32Direct(buf.data(), buf.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Zlib(benchmark::State& state) {
    const auto buf = RandomBuffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, buf.data(), static_cast<uInt>(buf.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_Ours)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Zlib)->Arg(4096)->Arg(1 << 20);

// Median of several timed rounds, so the printed ratio compares like with like.
template <typename F>
double MedianNsPerCall(F f, int calls) {
    std::vector<double> rounds;
    for (int r = 0; r < 15; ++r) {
        const uint64_t t0 = platform::MonotonicNs();
        for (int i = 0; i < calls; ++i) f();
        const uint64_t t1 = platform::MonotonicNs();
        rounds.push_back(static_cast<double>(t1 - t0) / calls);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

void PrintRatios() {
    for (size_t n : {size_t{4096}, size_t{1} << 20}) {
        const auto buf = RandomBuffer(n);
        const int calls = n > 100000 ? 200 : 50000;
        uint32_t sink = 0;
        const double ours = MedianNsPerCall([&] { sink ^= KplCrc32Direct(buf.data(), n); }, calls);
        const double zlib =
            MedianNsPerCall([&] { sink ^= static_cast<uint32_t>(crc32(0, buf.data(), static_cast<uInt>(n))); }, calls);
        KplCrc32ForcePortable(true);
        const double tables = MedianNsPerCall([&] { sink ^= KplCrc32Direct(buf.data(), n); }, calls);
        KplCrc32ForcePortable(false);
        benchmark::DoNotOptimize(sink);
        std::printf("crc32 %7zu B: ours %.2f GB/s, zlib %.2f GB/s, ratio %.2fx "
                    "(portable tables %.2f GB/s, ratio %.2fx)\n",
                    n, n / ours, n / zlib, zlib / ours, n / tables, zlib / tables);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    return 0;
}

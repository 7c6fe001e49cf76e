// Our CRC-32 beside zlib's crc32 on the same 1 MiB and 4 KiB buffers; the
// ratio is zlib's time over ours (above 1.0: ours is faster). The portable
// table path is measured too, for machines without carry-less multiply.
#include <zlib.h>

#include <random>
#include <vector>

#include "bench/KplBench.h"
#include "kpl/KplCrc32.h"

namespace {

// The bytes for one size, made on the first request and kept for the whole run. The fixed seed
// gives each benchmark of that size the same input, and a std::map does not move its elements, so
// a returned reference stays valid when another size is added.
const std::vector<uint8_t>& Buffer(size_t n) {
    static std::map<size_t, std::vector<uint8_t>> buffers;
    auto& b = buffers[n];
    if (b.empty()) {
        b.resize(n);
        std::mt19937 rng(7);
        for (auto& x : b) x = static_cast<uint8_t>(rng());
    }
    return b;
}

void BM_Ours(benchmark::State& state) {
    const auto& buf = Buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(KplCrc32Direct(buf.data(), buf.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_OursPortable(benchmark::State& state) {
    const auto& buf = Buffer(static_cast<size_t>(state.range(0)));
    KplCrc32ForcePortable(true);
    for (auto _ : state) benchmark::DoNotOptimize(KplCrc32Direct(buf.data(), buf.size()));
    // The switch outlasts this function. Without the reset, BM_Ours at 1 MiB, registered after
    // this case at 4 KiB, would time the tables too.
    KplCrc32ForcePortable(false);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Zlib(benchmark::State& state) {
    const auto& buf = Buffer(static_cast<size_t>(state.range(0)));
    // The 0 starts a new checksum rather than continuing an earlier one.
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, buf.data(), static_cast<uInt>(buf.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

constexpr int kSizes[] = {4096, 1 << 20};

void Register() {
    for (int n : kSizes) {
        for (auto* bm : {&BM_Ours, &BM_OursPortable, &BM_Zlib}) {
            // The library appends the argument, as in BM_Ours/4096, and main looks results up
            // under these names, so a rename must be made in both places.
            const char* name = bm == &BM_Ours ? "BM_Ours" : bm == &BM_Zlib ? "BM_Zlib" : "BM_OursPortable";
            benchmark::RegisterBenchmark(name, *bm)->Arg(n)->Repetitions(5)->ReportAggregatesOnly(true);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter& r) {
        for (int n : kSizes) {
            const std::string arg = "/" + std::to_string(n);
            const double ours = r.Ns("BM_Ours" + arg), portable = r.Ns("BM_OursPortable" + arg),
                         zlib = r.Ns("BM_Zlib" + arg);
            // Both times must be positive for the ratio to mean anything. At 300 ns for zlib and
            // 100 ns for ours it prints 3.00x; a missing portable time only turns its own ratio
            // into 0.
            if (ours <= 0 || zlib <= 0) continue;
            std::printf("crc32 %7d B: ours %.0f MB/s, zlib %.0f MB/s, ratio %.2fx; portable tables %.0f MB/s, %.2fx\n",
                        n, kpl_bench::MBps(n, ours), kpl_bench::MBps(n, zlib), zlib / ours,
                        kpl_bench::MBps(n, portable), portable > 0 ? zlib / portable : 0);
        }
    });
}

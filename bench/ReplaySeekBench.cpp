// Seeking to the end of a 2,000-step replay (steps of 64 to 1,424 bytes):
// the player loads the file (header checks, zlib, the step walk) and replays
// every step into the frame's notification handler with drawing suspended.
// The peer is zlib's uncompress of the same body plus a walk that calls an
// empty function per step. The ratio is ours over the peer's (target: at
// most 1.5x).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/KplBench.h"
#include "frame/GameApp.h"
#include "frame/GameNotifyHandler.h"
#include "frame/ReplayFile.h"
#include "frame/ReplayPlayer.h"

namespace {

constexpr int kSteps = 2000;
// An id the frame's handler reads past: the walk, not a game, is measured.
constexpr uint32_t kStepId = 299999;

class BenchApp final : public CGameApp {
public:
    BenchApp() : CGameApp("trvk", 31203, 21, 0) {}
    int GetChairCount() override { return 4; }
    CGameNotifyHandler* GetNotifyHandler() override { return &handler; }
    void SetReplayMode(int flag) override { isReplayMode_ = flag; }
    CGameNotifyHandler handler{*this};
};

struct Fixture {
    std::vector<uint8_t> body;
    std::string file;
    std::vector<uint8_t> compressed;
};

const Fixture& Data() {
    static const Fixture fixture = [] {
        Fixture f;
        f.body.assign(kReplayGameRecordBytes + 4 * kReplaySeatRecordBytes, 0);
        f.body[8] = 4;
        std::mt19937 rng(7);
        for (int i = 0; i < kSteps; ++i) {
            const uint32_t length = 64 + rng() % (1424 - 64 + 1);
            const uint32_t head[3] = {static_cast<uint32_t>(i * 10), kStepId, length};
            const size_t at = f.body.size();
            f.body.resize(at + sizeof head + length);
            std::memcpy(f.body.data() + at, head, sizeof head);
            for (uint32_t k = 0; k < length; ++k) f.body[at + sizeof head + k] = static_cast<uint8_t>(rng() % 16);
        }
        ReplayHeaderFields fields;
        fields.codeName = "trvk";
        fields.versionMajor = 21;
        fields.stepCount = kSteps;
        const std::vector<uint8_t> bytes = BuildReplayFile(ReplayVariant::Table, fields, f.body);
        f.file.assign(bytes.begin(), bytes.end());
        f.compressed.assign(bytes.begin() + kReplayHeaderBytesA, bytes.end());
        return f;
    }();
    return fixture;
}

void BM_Ours(benchmark::State& state) {
    BenchApp app;
    const Fixture& f = Data();
    for (auto _ : state) {
        CReplayPlayer player(ReplayVariant::Table);
        player.onSuspendDrawing = [](bool) {};
        if (!player.LoadFile(f.file)) state.SkipWithError("load failed");
        player.SeekTo(player.TotalMs() + 1);
        benchmark::DoNotOptimize(player.Cursor());
    }
}

__attribute__((noinline)) void EmptyStep(uint32_t, const uint8_t*, size_t) { benchmark::ClobberMemory(); }

void BM_Zlib(benchmark::State& state) {
    const Fixture& f = Data();
    std::vector<uint8_t> out(f.body.size());
    for (auto _ : state) {
        uLongf length = static_cast<uLongf>(out.size());
        uncompress(out.data(), &length, f.compressed.data(), static_cast<uLong>(f.compressed.size()));
        size_t at = kReplayGameRecordBytes + 4 * kReplaySeatRecordBytes;
        while (at + 12 <= length) {
            uint32_t head[3];
            std::memcpy(head, out.data() + at, sizeof head);
            EmptyStep(head[1], out.data() + at + 12, head[2]);
            at += 12 + head[2];
        }
        benchmark::DoNotOptimize(at);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("BM_Ours", BM_Ours)->Repetitions(5)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("BM_Zlib", BM_Zlib)->Repetitions(5)->ReportAggregatesOnly(true);
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter& r) {
        const double ours = r.Ns("BM_Ours/"), zlib = r.Ns("BM_Zlib/");
        if (ours <= 0 || zlib <= 0) return;
        std::printf("replay seek to the end, %d steps: ours %.0f us, zlib + walk %.0f us, ratio %.2fx (target <= 1.5x)\n",
                    kSteps, ours / 1e3, zlib / 1e3, ours / zlib);
    });
}

// A chair's copy of the game's table record in the middle of a game, built
// by BuildTableInfo, beside a plain memcpy of the same 11,492 bytes. The copy
// hides cards on the way, so the budget is a small multiple of the memcpy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/Interleaved.h"
#include "rules/TrvkTable.h"
#include "tests/fixtures/rules/GameTable.h"

namespace {

class MidGameTable : public testing_support::GameRulesTable {
public:
    MidGameTable() {
        SeedRandom(1);
        for (int chair = 0; chair < 4; ++chair) {
            auto player = std::make_unique<TablePlayer>();
            player->userId = 100 + chair;
            player->chair = chair;
            AddPlayer(std::move(player));
        }
        int failed = 0;
        StartGame(&failed, testing_support::OpenStart());
        // Half the hands played out, a trick under way, a buried bottom.
        TrvkTableInfo* own = GetOwnRecord();
        for (int j = 0; j < 216; ++j) {
            CardRecord& card = own->cards[j];
            const int state = j < 100 ? CARD_PLAYED : j < 103 ? CARD_IN_TRICK : j < 111 ? CARD_IN_BOTTOM : CARD_IN_HAND;
            if (state != CARD_IN_HAND) --hands_[card.owner][card.kind];
            card.state = state;
        }
        SetStatus(TABLE_STATUS_PLAYING | TABLE_STATUS_THROW | TABLE_STATUS_TRICK_OPEN);
    }
};

MidGameTable& Table() {
    static MidGameTable table;
    return table;
}

void BM_BuildTableInfo(benchmark::State& state) {
    MidGameTable& table = Table();
    std::vector<unsigned char> copy(sizeof(TrvkTableInfo));
    int chair = 0;
    for (auto _ : state) {
        table.BuildTableInfo(copy.data(), static_cast<int>(copy.size()), chair, 0);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        chair = (chair + 1) & 3;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sizeof(TrvkTableInfo)));
}
BENCHMARK(BM_BuildTableInfo);

void BM_Memcpy(benchmark::State& state) {
    MidGameTable& table = Table();
    std::vector<unsigned char> copy(sizeof(TrvkTableInfo));
    for (auto _ : state) {
        std::memcpy(copy.data(), table.GetOwnRecord(), sizeof(TrvkTableInfo));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sizeof(TrvkTableInfo)));
}
BENCHMARK(BM_Memcpy);

// The two side by side in one loop, so that a busy machine slows both alike:
// each iteration times a burst of copies and a burst of memcpys.
// The two side by side through the shared helper, so that a busy machine
// slows both alike: each burst is 32 copies of each, the four chairs in
// turn; the figure is our time over memcpy's.
void BM_Interleaved(benchmark::State& state) {
    constexpr int kBurst = 32;
    MidGameTable& table = Table();
    std::vector<unsigned char> copy(sizeof(TrvkTableInfo));
    const bench::Side ours{[&] {
        for (int i = 0; i < kBurst; ++i) {
            table.BuildTableInfo(copy.data(), static_cast<int>(copy.size()), i & 3, 0);
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        }
    }};
    const bench::Side peer{[&] {
        for (int i = 0; i < kBurst; ++i) {
            std::memcpy(copy.data(), table.GetOwnRecord(), sizeof(TrvkTableInfo));
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        }
    }};
    bench::RunInterleaved(state, ours, peer, 1, bench::RatioOf::OursOverPeer);
}
BENCHMARK(BM_Interleaved);

// Keeps each run's time per iteration to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the median stands for the run.
            if (run.run_type == Run::RT_Iteration) {
                nsPerIteration.emplace(run.run_name.function_name, run.GetAdjustedRealTime());
            } else if (run.aggregate_name == "median") {
                nsPerIteration[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        interleaved.Collect(runs);
    }
    std::map<std::string, double> nsPerIteration;
    bench::InterleavedSummary interleaved;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.nsPerIteration["BM_BuildTableInfo"];
    const double peer = reporter.nsPerIteration["BM_Memcpy"];
    if (ours > 0 && peer > 0) {
        std::printf("BuildTableInfo %.0f ns, memcpy %.0f ns of 11492 bytes: ratio %.2fx (budget 3x)\n", ours, peer,
                    ours / peer);
    }
    reporter.interleaved.Print("BuildTableInfo time / memcpy time per burst of 32 (budget 3x)");
    benchmark::Shutdown();
    return 0;
}

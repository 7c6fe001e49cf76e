// Whole self-play games on one core: 20 games a table, checks off, records
// built at the start and the end of each game only. No library plays this
// game, so the reference is the target of 2,000 games a second.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "tests/rules/selfplay/SelfPlay.h"

namespace {

constexpr double kTargetGamesPerSecond = 2000.0;
double g_gamesPerSecond = 0;

void BM_SelfPlayGames(benchmark::State& state) {
    uint32_t seed = 1;
    int games = 0;
    for (auto _ : state) {
        const SelfPlayRun run = RunSelfPlay(seed++, 20, false);
        if (!run.failure.empty()) {
            state.SkipWithError(run.failure.c_str());
            return;
        }
        games += run.stats.games;
    }
    state.counters["games/s"] = benchmark::Counter(games, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SelfPlayGames)->Unit(benchmark::kMillisecond)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("games/s");
            if (rate != run.counters.end()) g_gamesPerSecond = rate->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nself-play: %.0f games/s on one core, %.2fx the target of %.0f\n",
                    g_gamesPerSecond, g_gamesPerSecond / kTargetGamesPerSecond,
                    kTargetGamesPerSecond);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

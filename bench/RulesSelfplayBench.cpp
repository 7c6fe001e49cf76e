// Whole self-play games on one core: 20 games a table, checks off, records
// built at the start and the end of each game only. No library plays this
// game, so the reference is the target of 2,000 games a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "tests/rules/selfplay/SelfPlay.h"

namespace {

constexpr double kTargetGamesPerSecond = 2000.0;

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

// Short bursts (one table of 20 games each), each timed and set against the
// target on its own, so that a busy moment of a shared machine moves a few
// bursts rather than the whole figure: the median of the bursts' rates as a
// share of the target, with their range. (The target is a budget, not a
// peer: there is nothing to run between the bursts.)
double g_burstMedian = 0;
double g_burstLow = 0;
double g_burstHigh = 0;
long long g_bursts = 0;

void BM_SelfPlayBursts(benchmark::State& state) {
    uint32_t seed = 1;
    std::vector<double> shares;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const SelfPlayRun run = RunSelfPlay(seed++, 20, false);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!run.failure.empty()) {
            state.SkipWithError(run.failure.c_str());
            return;
        }
        shares.push_back(run.stats.games / seconds / kTargetGamesPerSecond);
    }
    std::sort(shares.begin(), shares.end());
    if (shares.empty()) return;
    const size_t n = shares.size();
    g_burstMedian = n % 2 == 1 ? shares[n / 2] : (shares[n / 2 - 1] + shares[n / 2]) / 2;
    g_burstLow = shares.front();
    g_burstHigh = shares.back();
    g_bursts = static_cast<long long>(n);
    state.counters["share"] = g_burstMedian;
}
BENCHMARK(BM_SelfPlayBursts)->Unit(benchmark::kMillisecond)->UseRealTime();

// The summary is the median rate of the repetitions. With
// --benchmark_repetitions the runs are followed by their mean, median,
// standard deviation and coefficient of variation, each carrying the counter
// as that statistic, so the last run reported is not a rate at all. The
// library's median stands where it is reported; otherwise (one run, or
// aggregates not shown) the median is taken over the repetitions here.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("games/s");
            if (run.error_occurred || rate == run.counters.end()) continue;
            if (run.run_type == Run::RT_Iteration) {
                rates_.push_back(rate->second.value);
            } else if (run.aggregate_name == "median") {
                median_ = rate->second.value;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double gamesPerSecond = median_ >= 0 ? median_ : MedianOfRates();
        std::printf("\nself-play: %.0f games/s on one core, %.2fx the target of %.0f\n", gamesPerSecond,
                    gamesPerSecond / kTargetGamesPerSecond, kTargetGamesPerSecond);
        if (g_burstMedian > 0) {
            std::printf("bursts of 20 games: median %.2fx the target (range %.2f-%.2f, %lld bursts), %.0f games/s\n",
                        g_burstMedian, g_burstLow, g_burstHigh, g_bursts, g_burstMedian * kTargetGamesPerSecond);
        }
    }

private:
    double MedianOfRates() {
        if (rates_.empty()) return 0;
        std::sort(rates_.begin(), rates_.end());
        const size_t half = rates_.size() / 2;
        return rates_.size() % 2 ? rates_[half] : (rates_[half - 1] + rates_[half]) / 2;
    }

    std::vector<double> rates_;  // one per repetition
    double median_ = -1;         // the library's median aggregate, when reported
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// Follow checks and hints on the worst hands the client meets: 54 trumps,
// full of fours, sets and tractors, against a four, a quad tractor, a pair
// tractor and a whole-hand mixed lead. No library implements these rules, so
// the reference is the budget they are called in: each time is printed as a
// share of the engine's 5 ms tick, beside the heap allocations per call.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/RulesBenchTable.h"
#include "rules/KindCounts.h"
#include "rules/TrvkTable.h"

namespace {

constexpr double kTickNs = 5e6;
using rules_bench::BenchTable;
using rules_bench::Card;
using rules_bench::kHearts;
using rules_bench::kTen;

std::vector<int> TrumpHand() { return rules_bench::TrumpHand(kHandCards); }

std::vector<int> Lead(int which) {
    std::vector<int> lead;
    switch (which) {
        case 0:  // a four: the heart tens
            for (int deck = 0; deck < 4; ++deck) lead.push_back(Card(kHearts, kTen, deck));
            break;
        case 1:  // a quad tractor: four heart threes and four heart fours
            for (int value : {2, 3}) {
                for (int deck = 0; deck < 4; ++deck) lead.push_back(Card(kHearts, value, deck));
            }
            break;
        case 2:  // a pair tractor of three pairs
            for (int value : {4, 5, 6}) {
                for (int deck = 0; deck < 2; ++deck) lead.push_back(Card(kHearts, value, deck));
            }
            break;
        default:  // a whole hand of mixed trumps: sets, a run and singles
            for (int deck = 0; deck < 3; ++deck) lead.push_back(Card(kHearts, 12, deck));
            for (int value : {7, 8}) {
                for (int deck = 0; deck < 2; ++deck) lead.push_back(Card(kHearts, value, deck));
            }
            lead.push_back(Card(kHearts, 2, 0));
            lead.push_back(Card(kHearts, 4, 1));
            lead.push_back(208);
            break;
    }
    lead.resize(kPlayCards, -1);
    return lead;
}

const char* kLeadNames[] = {"four", "quad tractor", "pair tractor", "whole-hand mixed"};

std::map<std::string, std::pair<double, double>>& Results() {
    static std::map<std::string, std::pair<double, double>> results;
    return results;
}

void Finish(benchmark::State& state, long before) {
    state.counters["allocs"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    state.SetLabel(kLeadNames[state.range(0)]);
}

void BM_SuggestFollow(benchmark::State& state) {
    BenchTable table;
    const auto hand = TrumpHand();
    const auto lead = Lead(static_cast<int>(state.range(0)));
    const int n = CountValidCards(lead.data(), kPlayCards);
    int hint[kHandCards];
    const long before = g_allocations.load();
    for (auto _ : state) {
        table.SuggestFollow(hand.data(), kHandCards, hint, kHearts, n, lead.data(), kHearts, kTen);
        benchmark::DoNotOptimize(hint[0]);
    }
    Finish(state, before);
}
BENCHMARK(BM_SuggestFollow)->DenseRange(0, 3);

void BM_IsLegalFollow(benchmark::State& state) {
    BenchTable table;
    const auto hand = TrumpHand();
    const auto lead = Lead(static_cast<int>(state.range(0)));
    const int n = CountValidCards(lead.data(), kPlayCards);
    int hint[kHandCards];
    table.SuggestFollow(hand.data(), kHandCards, hint, kHearts, n, lead.data(), kHearts, kTen);
    if (!table.IsLegalFollow(hand.data(), kHandCards, hint, n, kHearts, n, lead.data(), kHearts, kTen)) {
        state.SkipWithError("the hint is not a legal follow");
        return;
    }
    const long before = g_allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            table.IsLegalFollow(hand.data(), kHandCards, hint, n, kHearts, n, lead.data(), kHearts, kTen));
    }
    Finish(state, before);
}
BENCHMARK(BM_IsLegalFollow)->DenseRange(0, 3);

// The console report, then each call's time as a share of the tick.
class TickShareReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const double scale = run.time_unit == benchmark::kMicrosecond   ? 1e3
                                 : run.time_unit == benchmark::kMillisecond ? 1e6
                                                                            : 1.0;
            const auto allocs = run.counters.find("allocs");
            Results()[run.run_name.function_name + " " + run.report_label] = {
                run.GetAdjustedCPUTime() * scale, allocs == run.counters.end() ? 0.0 : allocs->second.value};
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-36s %10s %14s %8s\n", "call", "us/call", "share of 5 ms", "allocs");
        for (const auto& [name, r] : Results()) {
            std::printf("%-36s %10.2f %13.3f%% %8.2f\n", name.c_str(), r.first / 1e3, 100.0 * r.first / kTickNs,
                        r.second);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TickShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

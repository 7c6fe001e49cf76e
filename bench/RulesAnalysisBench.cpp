// Play analysis on the worst hands the client meets: 54 cards of one suit
// class, full of fours, sets and tractors. No library implements these
// rules, so the reference is the budget they are called in: after the runs a
// summary prints each time (the median when repeated) as a share of the
// engine's 5 ms tick, beside the heap allocations per call (expected 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/RulesBenchTable.h"
#include "rules/TrvkTable.h"

namespace {

constexpr double kTickSeconds = 0.005;
using rules_bench::BenchTable;
using rules_bench::Card;
using rules_bench::kClubs;
using rules_bench::kHearts;
using rules_bench::kTen;

std::vector<int> TrumpHand() { return rules_bench::TrumpHand(kPlayCards); }

// Reports the heap allocations made per call.
void Finish(benchmark::State& state, long allocationsBefore) {
    state.counters["allocs"] =
        static_cast<double>(g_allocations.load() - allocationsBefore) / static_cast<double>(state.iterations());
}

// The console report, then one line a benchmark: CPU time per call and its
// share of the tick.
class TickShareReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            const double ns = run.GetAdjustedCPUTime() * (run.time_unit == benchmark::kMicrosecond   ? 1e3
                                                          : run.time_unit == benchmark::kMillisecond ? 1e6
                                                                                                     : 1.0);
            const auto allocs = run.counters.find("allocs");
            lines_.push_back({run.run_name.str(), ns, allocs == run.counters.end() ? 0.0 : allocs->second.value});
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-34s %12s %16s %10s\n", "call", "ns/call", "share of 5 ms", "allocs");
        for (const Line& line : lines_) {
            std::printf("%-34s %12.0f %15.3f%% %10.2f\n", line.name.c_str(), line.ns,
                        100.0 * line.ns * 1e-9 / kTickSeconds, line.allocs);
        }
    }

private:
    struct Line {
        std::string name;
        double ns;
        double allocs;
    };
    std::vector<Line> lines_;
};

void BM_DecomposeForLead(benchmark::State& state) {
    BenchTable table;
    const int leadType = static_cast<int>(state.range(0));
    std::vector<int> counts(kKindCount, 0);
    const auto hand = TrumpHand();
    CountCardKinds(hand.data(), kPlayCards, counts.data(), kKindCount, 0);
    CombinationLists lists;
    const long before = g_allocations.load();
    for (auto _ : state) {
        int work[kKindCount];
        std::copy(counts.begin(), counts.end(), work);
        table.DecomposeForLead(work, kHearts, &lists, kHearts, kTen, leadType);
        benchmark::DoNotOptimize(lists.Combinations());
        table.FreeCombinationLists(&lists);
    }
    Finish(state, before);
}
BENCHMARK(BM_DecomposeForLead)->Arg(0)->Arg(8)->Arg(32)->Arg(64)->Arg(128)->Arg(256);

void BM_GetPlayType54(benchmark::State& state) {
    BenchTable table;
    const auto hand = TrumpHand();
    const long before = g_allocations.load();
    for (auto _ : state) { benchmark::DoNotOptimize(table.GetPlayType(hand.data(), kPlayCards, kHearts, kTen)); }
    Finish(state, before);
}
BENCHMARK(BM_GetPlayType54);

// With mixed throws allowed, the throw is tested against the other cards.
void BM_GetThrowType(benchmark::State& state) {
    BenchTable table(static_cast<int>(state.range(0)));
    const auto hand = TrumpHand();
    std::vector<int> others;
    for (int value = 2; value <= 13; ++value) {
        if (value != kTen) others.push_back(Card(kHearts, value, value % 4));
    }
    others.resize(kPlayCards, -1);
    const long before = g_allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.GetThrowType(others.data(), hand.data(), kPlayCards, kHearts, kTen));
    }
    Finish(state, before);
}
BENCHMARK(BM_GetThrowType)->Arg(TRVK_TABLE_OPTIONS)->Arg(TRVK_TABLE_OPTIONS | TABLE_OPT_MIXED_THROW_LEAD);

// A clubs throw of two pair tractors, pairs and singles against three full
// hands of clubs sets and tractors (the thrower's own included).
void BM_CheckThrow(benchmark::State& state) {
    BenchTable table;
    int thrown[kKindCount] = {};
    for (int value : {12, 13}) thrown[kClubs * 14 + value] = 2;  // K K A A
    for (int value : {7, 8}) thrown[kClubs * 14 + value] = 2;    // 8 8 9 9
    thrown[kClubs * 14 + 5] = 2;
    thrown[kClubs * 14 + 3] = 1;
    thrown[kClubs * 14 + 2] = 1;
    int hands[kMaxChairs][kKindCount] = {};
    for (int chair = 0; chair < 4; ++chair) {
        for (int value = 2; value <= 13; ++value) {
            if (value != kTen) hands[chair][kClubs * 14 + value] = chair == 0 ? 0 : 1 + value % 3;
        }
    }
    for (int kind = 1; kind < kKindCount; ++kind) hands[0][kind] += thrown[kind];
    const long before = g_allocations.load();
    for (auto _ : state) { benchmark::DoNotOptimize(table.CheckThrow(thrown, 0, hands, 0, nullptr, kHearts, kTen)); }
    Finish(state, before);
}
BENCHMARK(BM_CheckThrow);

// A four-play trick: a mixed throw led and answered three times in trumps.
void BM_GetTrickWinner(benchmark::State& state) {
    BenchTable table;
    TrvkTableInfo* own = table.GetOwnRecord();
    auto fill = [](PlayRecord& play, std::vector<int> cards, int type) {
        cards.resize(kPlayCards, -1);
        std::copy(cards.begin(), cards.end(), play.cards);
        play.type = type;
        play.count = CountValidCards(play.cards, kPlayCards);
    };
    const bool mixed = state.range(0) != 0;
    fill(own->plays[0],
         {Card(kClubs, 7, 0), Card(kClubs, 7, 1), Card(kClubs, 8, 0), Card(kClubs, 8, 1), Card(kClubs, 9, 0),
          Card(kClubs, 9, 1), Card(kClubs, 12, 0)},
         mixed ? PLAY_MIXED_THROW : PLAY_PAIR_TRACTOR);
    for (int i = 1; i < 4; ++i) {
        const int low = 2 + i;
        fill(own->plays[i],
             {Card(kHearts, low, 0), Card(kHearts, low, 1), Card(kHearts, low + 1, 0), Card(kHearts, low + 1, 1),
              Card(kHearts, low + 2, 0), Card(kHearts, low + 2, 1), 208 + i},
             mixed ? PLAY_MIXED_THROW : PLAY_PAIR_TRACTOR);
    }
    own->playsInTrick = 3;
    const long before = g_allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(table.GetTrickWinner());
    Finish(state, before);
}
BENCHMARK(BM_GetTrickWinner)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TickShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

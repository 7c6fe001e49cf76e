// The table rebuilt from a mid-trick table record (211160), as a share of a
// 16 ms frame: no library rebuilds a card table, so the budget is the peer.
//
// The rebuild is the game view's RefreshTable on the lab rig: 216 card
// sprites from the record's card table, four hands laid out, the own hand
// grouped around the trump, the clock at the current chair, the pools from
// the chairs' caught point cards and the score bar's feed, the boards'
// marks and points.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/KplBench.h"
#include "bench/TrvkViewRig.h"
#include "game/TrvkApp.h"
#include "game/TrvkGameData.h"
#include "game/ui/TrvkTableView.h"
#include "rules/CardCodes.h"

namespace {

constexpr int kW = 1280, kH = 800;
constexpr double kFrameNs = 16e6;

// A trick half played: each chair holds 40 of its 54 cards, the first
// chairs of the trick have shown theirs, 12 point cards lie in the pools.
void FillMidTrick(TrvkTableInfo& r) {
    r = TrvkTableInfo{};
    r.header.status = 0x101;
    r.header.banker = 1;
    r.header.turnChair = 3;
    r.header.turnSecondsLeft = 14;
    r.header.trumpRank = 5;
    r.header.firstPlayWait = 20;
    r.header.gamesPlayed = 2;
    r.recordedTrumpSuit = 2;
    r.playsInTrick = 2;
    r.trickChairs[0] = 1;
    r.trickChairs[1] = 2;
    int held[kTrvkChairs] = {};
    for (int i = 0; i < kTrvkCards; ++i) {
        const int chair = i % kTrvkChairs;
        const int n = held[chair]++;
        const int state = n < 40 ? CARD_IN_HAND : n < 42 ? CARD_IN_TRICK : CARD_TAKEN;
        r.cards[i] = CardRecord{i, 0, 0, 0, state, chair, n, 40};
    }
    for (int chair = 0; chair < kTrvkChairs; ++chair) {
        ChairBlock& b = r.chairBlocks[chair];
        b.pointCardCount = 3;
        b.points = 25;
        for (int k = 0; k < 3; ++k) b.pointCards[k] = 3 + 13 * chair + k;
        r.chairState[chair] = chair == 3 ? 0x10 : 0;
    }
    r.trickPointCount = 12;
    for (int k = 0; k < 12; ++k) r.trickPointCards[k] = 3 + k;
}

struct RebuildTable : TrvkViewRig<CTrvkApp> {
    RebuildTable() : TrvkViewRig(kW, kH, [](CTrvkApp&) { return std::make_unique<CTrvkTableView>(); }) {
        FillMidTrick(app.GameData().GetTableRecord());
        view->OnLayout();
        rig.Wait(20);
    }
};

void BM_RefreshTable(benchmark::State& state) {
    static RebuildTable t;
    for (auto _ : state) {
        t.view->RefreshTable();
        state.PauseTiming();
        t.rig.Wait(1);  // the actions the rebuild started, so they do not pile up
        state.ResumeTiming();
    }
}

BENCHMARK(BM_RefreshTable)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter& r) {
        const double rebuild = r.Ns("BM_RefreshTable/");
        if (rebuild > 0) {
            std::printf("RefreshTable from a mid-trick record: %.2f %% of a 16 ms frame (target <= 25 %%)\n",
                        100 * rebuild / kFrameNs);
        }
    });
}

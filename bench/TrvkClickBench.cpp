// One click on an own card during the own turn, on the worst 54-card hands:
// the toggle of the clicked card, CheckSelection with the view's
// CheckPlaySelection (the own hand and selection collected from the 216
// sprites, the rule object's check, the throw button) and the follow-count
// note. Three turns: leading the whole hand (a mixed throw the rules must
// judge), following a quad tractor with 8 trumps, leading a mixed throw of 10.
//
// No library does this work, so beside each click is the floor: the rule
// object's own call on the same cards (GetThrowType, or GetPlayKey and
// IsLegalFollow), as the rules' follow benchmark measures it. Printed: each
// as a share of the engine's 5 ms tick, and the click's ratio to its floor.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/RulesBenchTable.h"
#include "game/TrvkApp.h"
#include "game/TrvkGameData.h"
#include "game/TrvkRules.h"
#include "game/ui/TrvkCardSprite.h"
#include "game/ui/TrvkTableView.h"
#include "rules/CardCodes.h"
#include "rules/PlayTypes.h"
#include "tests/engine/tools/ZentrixLabRig.h"
#include "tests/fixtures/TempDir.h"

namespace {

constexpr double kTickNs = 5e6;
constexpr int kOwnChair = 2;
using rules_bench::Card;
using rules_bench::kHearts;
using rules_bench::kTen;

class BenchApp final : public CTrvkApp {
public:
    BenchApp() {
        userId_ = 1001;
        chairNo_ = kOwnChair;
    }
};

class BenchView final : public CTrvkTableView {
public:
    explicit BenchView(CGameApp& app) : app_(app) {}

protected:
    CGameApp* App() override { return &app_; }

private:
    CGameApp& app_;
};

enum Turn { kWholeHandLead = 0, kQuadTractorFollow = 1, kMixedLead = 2 };
const char* kTurnNames[] = {"whole-hand lead", "quad-tractor follow", "mixed lead"};

// The lead (follow) or the selection before the click (leads).
std::vector<int> TurnCards(int turn) {
    std::vector<int> cards;
    switch (turn) {
        case kQuadTractorFollow:  // four heart threes and four heart fours
            for (int value : {2, 3}) {
                for (int deck = 0; deck < 4; ++deck) cards.push_back(Card(kHearts, value, deck));
            }
            break;
        case kMixedLead:  // sets, a run and singles of the hand's trumps
            for (int deck = 0; deck < 3; ++deck) cards.push_back(Card(kHearts, 12, deck));
            for (int value : {7, 8}) {
                for (int deck = 0; deck < 2; ++deck) cards.push_back(Card(kHearts, value, deck));
            }
            cards.push_back(Card(kHearts, 2, 0));
            cards.push_back(Card(kHearts, 4, 1));
            cards.push_back(208);
            break;
        default: cards = rules_bench::TrumpHand(kHandCards); break;
    }
    return cards;
}

struct Table {
    Table() {
        SetCardCallbacks(CardSuitOf, CardValueOf, CardOrderOf);
        TrvkTableInfo& t = app.GameData().GetTableRecord();
        t.header.banker = 0;
        t.header.trumpRank = kTen;
        app.GameData().SetTrumpSuit(kHearts);
        app.GameData().SetStatus(TABLE_STATUS_THROW | TABLE_STATUS_PLAYING);
        app.GameData().SetInfoValue(kOwnChair);
        GetTrvkRules().BuildDisplayOrder(kHearts, kTen);
        view = rig.scene->AddObject(std::make_unique<BenchView>(app));
        const Rect rect{0, 0, lab::LabRig::kWidth, lab::LabRig::kHeight};
        view->SetRect(&rect);
        rig.Wait(10);
        hand = rules_bench::TrumpHand(kHandCards);
        for (int i = 0; i < kTrvkCards; ++i) {
            TrvkCardState& f = view->Card(i)->TrvkFields();
            f.Reset();
            f.state = SPRITE_IN_HAND;
            f.ownerChair = i < kHandCards ? kOwnChair : (kOwnChair + 1 + (i - kHandCards) / kHandCards) % 4;
            f.seat = view->ChairToSeat(f.ownerChair);
            f.index = i % kHandCards;
            f.code = i < kHandCards ? hand[static_cast<size_t>(i)] : -1;
            f.faceUp = i < kHandCards ? 1 : 0;
        }
        view->ArrangeHand(1);
    }
    // The turn's trick and selection; the clicked card is marked. Returns it.
    TrvkCardState* SetTurn(int turn) {
        TrvkTableInfo& t = app.GameData().GetTableRecord();
        const std::vector<int> cards = TurnCards(turn);
        view->DeselectAllCards();
        t.trickChairs[0] = -1;
        t.playsInTrick = 0;
        std::vector<int> selection = cards;
        if (turn == kQuadTractorFollow) {
            t.trickChairs[0] = 1;
            t.playsInTrick = 1;
            t.plays[0].type = PLAY_QUAD_TRACTOR;
            t.plays[0].count = static_cast<int>(cards.size());
            FillInvalidCards(t.plays[0].cards, kPlayCards);
            std::copy(cards.begin(), cards.end(), t.plays[0].cards);
            selection.clear();
            for (int value : {2, 3}) {
                for (int deck = 0; deck < 4; ++deck) selection.push_back(Card(kHearts, value, deck));
            }
        }
        view->SetCardsSelected(selection.data(), static_cast<int>(selection.size()));
        TrvkCardState* clicked = nullptr;
        for (int i = 0; i < kHandCards; ++i) {
            TrvkCardState& f = view->Card(i)->TrvkFields();
            f.dragMarked = 0;
            if (f.code == selection.back()) clicked = &f;
        }
        clicked->dragMarked = 1;
        return clicked;
    }

    testing_support::ScopedProgramDir dir;
    testing_support::ScopedManualClock clock;
    display_test::NullWindowRig win{{0, 0, lab::LabRig::kWidth, lab::LabRig::kHeight}};
    lab::LabRig rig{win.window.get(), *clock};
    BenchApp app;
    BenchView* view = nullptr;  // the engine's
    std::vector<int> hand;
};

Table& Shared() {
    static Table table;
    return table;
}

std::map<std::string, double>& Results() {
    static std::map<std::string, double> results;
    return results;
}

// A click toggles the marked card, so two clicks leave the selection as it
// was: each iteration is one click, alternating the two sizes.
void BM_Click(benchmark::State& state) {
    Table& t = Shared();
    t.SetTurn(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        t.view->ToggleCardSelection();
        benchmark::ClobberMemory();
    }
    state.SetLabel(kTurnNames[state.range(0)]);
}
BENCHMARK(BM_Click)->DenseRange(0, 2)->Repetitions(5)->ReportAggregatesOnly(true);

// The rule object's own check of the same selections, alternating as the clicks do.
void BM_RulesFloor(benchmark::State& state) {
    Table& t = Shared();
    const int turn = static_cast<int>(state.range(0));
    TrvkCardState* clicked = t.SetTurn(turn);
    CTrvkTable& rules = GetTrvkRules();
    int full[kHandCards], less[kHandCards];
    std::vector<int> selection;
    for (int i = 0; i < kHandCards; ++i) {
        const TrvkCardState& f = t.view->Card(i)->TrvkFields();
        if (f.selected) selection.push_back(f.code);
    }
    FillInvalidCards(full, kHandCards);
    FillInvalidCards(less, kHandCards);
    std::copy(selection.begin(), selection.end(), full);
    int m = 0;
    for (int code : selection) {
        if (code != clicked->code) less[m++] = code;
    }
    const int* lead = t.app.GameData().GetTableRecord().plays[0].cards;
    const int n = static_cast<int>(selection.size());
    bool flip = false;
    for (auto _ : state) {
        const int* sel = flip ? less : full;
        const int count = flip ? m : n;
        flip = !flip;
        if (turn == kQuadTractorFollow) {
            const int key = rules.GetPlayKey(lead, kHandCards, kHearts, kTen);
            benchmark::DoNotOptimize(
                rules.IsLegalFollow(t.hand.data(), kHandCards, sel, count, key, count, lead, kHearts, kTen));
        } else {
            benchmark::DoNotOptimize(rules.GetThrowType(t.hand.data(), sel, kHandCards, kHearts, kTen));
        }
    }
    state.SetLabel(kTurnNames[state.range(0)]);
}
BENCHMARK(BM_RulesFloor)->DenseRange(0, 2)->Repetitions(5)->ReportAggregatesOnly(true);

class ShareReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            const double scale = run.time_unit == benchmark::kMicrosecond   ? 1e3
                                 : run.time_unit == benchmark::kMillisecond ? 1e6
                                                                            : 1.0;
            const std::string fn = run.run_name.function_name;
            Results()[fn.substr(0, fn.find('/')) + " " + run.report_label] = run.GetAdjustedRealTime() * scale;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-22s %12s %10s %12s %10s %8s\n", "turn (medians)", "click us", "of 5 ms", "rules us",
                    "of 5 ms", "ratio");
        for (const char* name : kTurnNames) {
            const double click = Results()[std::string("BM_Click ") + name];
            const double floor = Results()[std::string("BM_RulesFloor ") + name];
            std::printf("%-22s %12.2f %9.3f%% %12.2f %9.3f%% %8.2f\n", name, click / 1e3, 100.0 * click / kTickNs,
                        floor / 1e3, 100.0 * floor / kTickNs, floor > 0 ? click / floor : 0.0);
        }
        std::printf("target: a click at most 10%% of the tick\n");
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// The dealt table's relayout beside SDL_BlitSurface of the same 216 card
// images in the same order, and one drag step over a 54-card hand as a
// share of the engine's 5 ms tick.
//
// The relayout is the game view's: 216 card sprites each sized for the
// width (UpdateSize) and drawn from their fields (Refresh), the own hand of
// 54 regrouped around a trump card (ArrangeHandBySuit), then one engine turn
// that composes the whole 1280 x 800 frame, on the offscreen display. The
// arithmetic alone (216 card looks and the regrouping) is printed beside it.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/KplBench.h"
#include "bench/TrvkViewRig.h"
#include "game/TrvkApp.h"
#include "game/ui/TrvkCardPlacement.h"
#include "game/ui/TrvkCardSprite.h"
#include "game/ui/TrvkHand.h"
#include "game/ui/TrvkTableView.h"
#include "rules/CardCodes.h"
#include "tests/engine/tools/ZentrixLabRig.h"
#include "tests/fixtures/TempDir.h"
#include "tests/game/CardImages.h"

namespace {

constexpr int kW = 1280, kH = 800;
constexpr int kOwnChair = 0;
constexpr double kTickNs = 5e6;

// The dealt table: 54 face-up cards in the own hand, three hidden hands.
struct DealtTable {
    DealtTable() {
        SetCardCallbacks(CardSuitOf, CardValueOf, CardOrderOf);
        geometry.width = kW;
        geometry.height = kH;
        geometry.backs = {{50, 68}, {71, 96}, {82, 110}, {98, 132}};
        geometry.sizes = SelectCardSizes(kW, geometry.backs);
        cards.resize(216);
        for (int i = 0; i < 216; ++i) {
            TrvkCardState& card = cards[i];
            card.state = SPRITE_IN_HAND;
            card.ownerChair = i / 54;
            card.seat = i / 54;
            card.index = i % 54;
            card.rowCount = 54;
            card.code = (i * 37) % 216;
            card.faceUp = card.seat == 0;
            pointers.push_back(&card);
        }
        for (TrvkCardState& card : cards) {
            looks.push_back(DescribeCard(geometry, card));
            card.x = looks.back().position.x;
            card.y = looks.back().position.y;
        }
    }
    CardTableGeometry geometry;
    std::vector<TrvkCardState> cards;
    std::vector<CardSpriteState*> pointers;
    std::vector<CardLook> looks;
};

DealtTable& Table() {
    static DealtTable table;
    return table;
}

void BM_Relayout(benchmark::State& state) {
    DealtTable& t = Table();
    const int spacing = GetCardSpacing(t.geometry.sizes);
    for (auto _ : state) {
        ArrangeHandBySuit(t.pointers, kOwnChair, false, 155, {3, 12}, spacing);
        for (size_t i = 0; i < t.cards.size(); ++i) t.looks[i] = DescribeCard(t.geometry, t.cards[i]);
        benchmark::DoNotOptimize(t.looks.data());
    }
}

// The game view on the lab rig, resized to the benchmark's frame, dealt as above.
struct ViewTable : TrvkViewRig<CTrvkApp> {
    ViewTable() : TrvkViewRig(kW, kH, [](CTrvkApp&) { return std::make_unique<CTrvkTableView>(); }) {
        const DealtTable& dealt = Table();
        for (int i = 0; i < 216; ++i) {
            TrvkCardState& card = view->Card(i)->TrvkFields();
            card = dealt.cards[i];
            card.ownerChair = (dealt.cards[i].ownerChair + app.GetChairNo()) % 4;
        }
        view->OnLayout();
        rig.Wait(20);
    }
};

void BM_ViewRelayout(benchmark::State& state) {
    static ViewTable t;
    const int spacing = GetCardSpacing(t.view->Geometry().sizes);
    std::vector<CardSpriteState*> fields;
    for (int i = 0; i < 216; ++i) fields.push_back(&t.view->Card(i)->Fields());
    for (auto _ : state) {
        for (int i = 0; i < 216; ++i) t.view->Card(i)->UpdateSize(kW);
        ArrangeHandBySuit(fields, t.app.GetChairNo(), false, 155, {3, 12}, spacing);
        for (int i = 0; i < 216; ++i) t.view->Card(i)->Refresh();
        t.view->RedrawAll();  // the whole frame, not only what moved
        t.rig.Wait(5);
    }
}

void BM_DragStep(benchmark::State& state) {
    DealtTable& t = Table();
    DragSelection drag;
    PressCard(drag, t.cards[10], kOwnChair, false);
    int x = t.cards[0].x;
    for (auto _ : state) {
        x = x >= t.cards[53].x ? t.cards[0].x : x + 7;
        DragOverCards(drag, t.pointers, t.cards[10], x, t.geometry.sizes.ownWidth, kOwnChair, false);
        for (int i = 0; i < 54; ++i) t.looks[i] = DescribeCard(t.geometry, t.cards[i]);
        benchmark::DoNotOptimize(t.looks.data());
    }
}

// The same 216 card images, at their drawn sizes and places, in the same order.
void BM_SdlBlitSurface(benchmark::State& state) {
    DealtTable& t = Table();
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    std::vector<SDL_Surface*> images;
    for (const CardLook& look : t.looks) {
        SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, look.width, look.height, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(image, nullptr, 0xC0FFFFFF);
        SDL_SetSurfaceBlendMode(image, SDL_BLENDMODE_BLEND);
        images.push_back(image);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < images.size(); ++i) {
            const CardLook& look = t.looks[i];
            SDL_Rect at{look.position.x - look.width / 2, look.position.y - look.height / 2, look.width, look.height};
            SDL_BlitSurface(images[i], nullptr, target, &at);
        }
        benchmark::DoNotOptimize(target->pixels);
    }
    for (SDL_Surface* image : images) SDL_FreeSurface(image);
    SDL_FreeSurface(target);
}

BENCHMARK(BM_ViewRelayout)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Relayout)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SdlBlitSurface)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter& r) {
        const double view = r.Ns("BM_ViewRelayout/");
        const double relayout = r.Ns("BM_Relayout/");
        const double sdl = r.Ns("BM_SdlBlitSurface/");
        const double drag = r.Ns("BM_DragStep/");
        if (view > 0 && sdl > 0) {
            std::printf(
                "view relayout with the composed frame / SDL_BlitSurface of the 216 cards: %.3fx (target <= 1.2)\n",
                view / sdl);
        }
        if (relayout > 0 && sdl > 0) {
            std::printf("relayout (without the frame) / SDL_BlitSurface of the 216 cards: %.3fx\n", relayout / sdl);
        }
        if (drag > 0) std::printf("one drag step over 54 cards: %.2f %% of the 5 ms tick\n", 100 * drag / kTickNs);
    });
}

// One redraw of the side panel's score bar holding 48 cards (a landed card's
// ShowCard: the backdrop tiled, 48 faces drawn, the total's box and label),
// beside SDL_BlitSurface of the same 48 faces and tiles onto a surface of
// the canvas's size, and as a share of a 15 ms interval.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/KplBench.h"
#include "engine/CanvasObject.h"
#include "game/ui/TrvkScoreBar.h"
#include "rules/CardCodes.h"
#include "tests/engine/tools/ZentrixLabRig.h"
#include "tests/fixtures/TempDir.h"
#include "tests/game/CardImages.h"

namespace {

constexpr int kBarWidth = 280, kBarHeight = 153;
constexpr double kIntervalNs = 15e6;

// The 48 point cards of four decks, suit by suit.
std::vector<int> PointCards() {
    std::vector<int> cards;
    for (int code = 0; code < 216; ++code) {
        if (GetCardSuit(code) < 4 && GetCardPoints(code) > 0) cards.push_back(code);
    }
    return cards;
}

struct FullBar {
    FullBar() {
        SetCardCallbacks(CardSuitOf, CardValueOf, CardOrderOf);
        game_test::AddCardImages(rig);
        rig.AddImage("scorebar_bk", display_test::MakeImage(32, 64));
        rig.AddImage("scorebar_pattern", display_test::MakeImage(120, 40));
        for (const char* digits : {"digit_green", "digit_yellow", "digit_red"})
            rig.AddImage(digits, display_test::MakeImage(12, 16, 10));
        rig.AddImage("score_庄闲", display_test::MakeImage(20, 20, 2));
        rig.AddImage("score_分", display_test::MakeImage(20, 20));
        bar = rig.scene->AddObject(std::make_unique<CTrvkScoreBar>());
        bar->SetSize(kBarWidth, kBarHeight);
        bar->MoveTo(600, 200);
        bar->OnLayout();
        cards = PointCards();
        bar->SetCards(cards.data(), static_cast<int>(cards.size()));
        rig.Wait(20);
    }
    testing_support::ScopedProgramDir dir;
    testing_support::ScopedManualClock clock;
    display_test::NullWindowRig win{{0, 0, lab::LabRig::kWidth, lab::LabRig::kHeight}};
    lab::LabRig rig{win.window.get(), *clock};
    CTrvkScoreBar* bar = nullptr;
    std::vector<int> cards;
};

FullBar& Bar() {
    static FullBar bar;
    return bar;
}

// The last card lands again: its slot taken back, then shown, which redraws
// the whole bar with all 48 faces.
void BM_ShowCard48(benchmark::State& state) {
    FullBar& b = Bar();
    const int last = b.cards.back();
    for (auto _ : state) {
        state.PauseTiming();
        b.bar->SetCards(b.cards.data(), static_cast<int>(b.cards.size()) - 1);
        ScorePoint at;
        (void)b.bar->AddCard(last, &at);
        state.ResumeTiming();
        b.bar->ShowCard(last);
        benchmark::DoNotOptimize(b.bar->GetCanvas()->GetPixelBuffer());
    }
}

// The same faces (71 x 96 for the default window) at their slots and the
// backdrop's tiles, blended onto a surface of the canvas's size.
void BM_SdlBlitSurface(benchmark::State& state) {
    FullBar& b = Bar();
    const int w = kBarWidth, h = kBarHeight - 2;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* face = SDL_CreateRGBSurfaceWithFormat(0, 71, 96, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* tile = SDL_CreateRGBSurfaceWithFormat(0, 32, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(face, nullptr, 0xFFFFFFFF);
    SDL_FillRect(tile, nullptr, 0xFF204020);
    SDL_SetSurfaceBlendMode(face, SDL_BLENDMODE_BLEND);
    std::vector<SDL_Rect> slots;
    for (int i = 0; i < kScoreBarSlots; ++i) slots.push_back({b.bar->Slot(i).x, b.bar->Slot(i).y, 71, 96});
    for (auto _ : state) {
        SDL_FillRect(target, nullptr, 0);
        for (int y = 0; y < h; y += 64) {
            for (int x = 0; x < w; x += 32) {
                SDL_Rect at{x, y, 32, 64};
                SDL_BlitSurface(tile, nullptr, target, &at);
            }
        }
        for (SDL_Rect at : slots) SDL_BlitSurface(face, nullptr, target, &at);
        benchmark::DoNotOptimize(target->pixels);
    }
    SDL_FreeSurface(tile);
    SDL_FreeSurface(face);
    SDL_FreeSurface(target);
}

BENCHMARK(BM_ShowCard48)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SdlBlitSurface)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter& r) {
        const double show = r.Ns("BM_ShowCard48/");
        const double sdl = r.Ns("BM_SdlBlitSurface/");
        if (show > 0 && sdl > 0) std::printf("ShowCard with 48 cards / SDL_BlitSurface of them: %.3fx\n", show / sdl);
        if (show > 0)
            std::printf("one ShowCard redraw with 48 cards: %.2f %% of a 15 ms interval (target <= 10 %%)\n",
                        100 * show / kIntervalNs);
    });
}

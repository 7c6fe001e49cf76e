// Composing a whole 1280 x 800 frame as the paint module does in full-redraw
// mode: restore the background, draw every node of the draw list (a table
// image and 330 card sprites of 71 x 96 with alpha, laid out as a dealt
// table: four fans, four boards, a row of buttons), publish to the present
// buffer and upload it to the window surface. Beside it, in the same run:
//   - memcpy of the 4 MB frame, the floor;
//   - SDL_BlitSurface with SDL_BLENDMODE_BLEND of the same images in the same
//     order onto an ARGB8888 surface.
// Also a frame in which one sprite moved (only its area restored and drawn).
// Prints SDL's time over ours (above 1: we are faster), from separate runs
// and from the two interleaved in alternating bursts, and ours over memcpy.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "bench/Interleaved.h"
#include "bench/KplBench.h"
#include "engine/GdiPaintModule.h"
#include "engine/Geometry.h"
#include "engine/MemoryPool.h"

namespace {

constexpr int kW = 1280, kH = 800;
constexpr int kCardW = 71, kCardH = 96;

// A card: opaque face, transparent rounded corners, a soft rim.
ImageDescriptor MakeCard() {
    ImageDescriptor d;
    d.width = kCardW;
    d.height = kCardH;
    d.frameCount = 1;
    d.flags = IMG_ALPHA;
    d.byteSize = kCardW * kCardH * 4;
    d.pixels = std::make_unique<uint8_t[]>(d.byteSize);
    for (int y = 0; y < kCardH; ++y) {
        for (int x = 0; x < kCardW; ++x) {
            const int cx = x < 6 ? 6 - x : x > kCardW - 7 ? x - (kCardW - 7) : 0;
            const int cy = y < 6 ? 6 - y : y > kCardH - 7 ? y - (kCardH - 7) : 0;
            const int d2 = cx * cx + cy * cy;
            uint8_t* p = d.pixels.get() + 4 * (y * kCardW + x);
            p[0] = uint8_t(255 - y);
            p[1] = uint8_t((x * y) % 256);
            p[2] = uint8_t(200 + (x * 7 + y * 3) % 56);
            p[3] = d2 > 36 ? 0 : d2 > 25 ? 128 : 255;
        }
    }
    d.framesPerRow = 1;
    return d;
}

ImageDescriptor MakeTable() {
    ImageDescriptor d;
    d.width = kW;
    d.height = kH;
    d.frameCount = 1;
    d.byteSize = kW * kH * 4;
    d.pixels = std::make_unique<uint8_t[]>(d.byteSize);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = d.pixels.get() + 4 * (y * kW + x);
            p[0] = uint8_t(30 + x % 20);
            p[1] = uint8_t(100 + y % 40);
            p[2] = 20;
            p[3] = 255;
        }
    }
    d.framesPerRow = 1;
    return d;
}

struct Placed {
    int x, y;  // top-left in the frame
};

// Four fans of 33 cards, four boards of 25, and 98 buttons: 330 cards.
std::vector<Placed> DealtTable() {
    std::vector<Placed> at;
    for (int i = 0; i < 33; ++i) at.push_back({200 + i * 25, 690});     // south fan
    for (int i = 0; i < 33; ++i) at.push_back({200 + i * 25, 10});      // north fan
    for (int i = 0; i < 33; ++i) at.push_back({10, 40 + i * 20});       // west fan
    for (int i = 0; i < 33; ++i) at.push_back({kW - 90, 40 + i * 20});  // east fan
    for (int b = 0; b < 4; ++b) {
        for (int i = 0; i < 25; ++i) at.push_back({300 + b * 170 + (i % 5) * 14, 200 + (i / 5) * 60});
    }
    for (int i = 0; i < 98; ++i) at.push_back({120 + (i % 49) * 22, 540 + (i / 49) * 50});
    return at;
}

struct Scene {
    ImageDescriptor table = MakeTable();
    ImageDescriptor card = MakeCard();
    std::vector<Placed> cards = DealtTable();
    ImageFrameHandle tableHandle, cardHandle;
    Scene() {
        table.id = card.id = 5;
        ImageRef r;
        r.serial = 5;
        r.descriptor = &table;
        r.width = kW;
        r.height = kH;
        r.blendColor = kNoMatte;
        tableHandle.SetImageRef(r);
        r.descriptor = &card;
        r.width = kCardW;
        r.height = kCardH;
        cardHandle.SetImageRef(r);
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

DrawNode* NewNode(MemoryPool& pool, ImageFrameSource* image, double cx, double cy, double w, double h) {
    auto* node = new (pool.Alloc(sizeof(DrawNode))) DrawNode{};
    node->state.x = cx;
    node->state.y = cy;
    node->state.width = w;
    node->state.height = h;
    node->state.visible = 1;
    node->image = image;
    return node;
}

// The list the object module would send: the dirty rectangles and, in draw
// order, every node whose area meets one of them. moved: the card moved by
// (30, 20) (its old and new areas are dirty).
std::unique_ptr<DrawList> BuildList(MemoryPool& pool, int moved) {
    Scene& s = TheScene();
    auto list = std::make_unique<DrawList>(kW / 2, kH / 2, &pool);
    std::vector<Placed> cards = s.cards;
    Rect dirty{0, 0, kW, kH};
    if (moved >= 0) {
        const Placed old = cards[moved];
        cards[moved].x += 30;
        cards[moved].y += 20;
        dirty = UnionRect(Rect{old.x, old.y, old.x + kCardW, old.y + kCardH},
                          Rect{cards[moved].x, cards[moved].y, cards[moved].x + kCardW, cards[moved].y + kCardH});
    }
    list->rects.push_back(dirty);
    DrawNode** tail = &list->first;
    *tail = NewNode(pool, &s.tableHandle, kW / 2.0, kH / 2.0, kW, kH);
    tail = &(*tail)->next;
    for (const Placed& p : cards) {
        Rect r{p.x, p.y, p.x + kCardW, p.y + kCardH}, common;
        if (!IntersectRect(common, r, dirty)) continue;
        *tail = NewNode(pool, &s.cardHandle, p.x + kCardW / 2.0, p.y + kCardH / 2.0, kCardW, kCardH);
        tail = &(*tail)->next;
    }
    return list;
}

void Compose(benchmark::State& state, int moved) {
    GdiPaintModule paint;
    paint.Resize(kW, kH);
    MemoryPool pool(sizeof(DrawNode), 512);
    for (auto _ : state) {
        state.PauseTiming();
        auto list = BuildList(pool, moved);
        state.ResumeTiming();
        paint.ComposeFrame(std::move(list));
        benchmark::DoNotOptimize(paint.GetBitmap().Pixels());
    }
}

void BM_ComposeFrame(benchmark::State& state) { Compose(state, -1); }
void BM_ComposeDirtyFrame(benchmark::State& state) { Compose(state, 150); }

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(kW) * kH * 4, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// SDL's surfaces over the scene's pixels, drawn as the engine draws them.
class SdlFrame {
public:
    SdlFrame() {
        Scene& s = TheScene();
        target_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        table_ = SDL_CreateRGBSurfaceWithFormatFrom(s.table.pixels.get(), kW, kH, 32, kW * 4, SDL_PIXELFORMAT_ARGB8888);
        card_ = SDL_CreateRGBSurfaceWithFormatFrom(s.card.pixels.get(), kCardW, kCardH, 32, kCardW * 4,
                                                   SDL_PIXELFORMAT_ARGB8888);
        SDL_SetSurfaceBlendMode(table_, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceBlendMode(card_, SDL_BLENDMODE_BLEND);
    }
    ~SdlFrame() {
        SDL_FreeSurface(card_);
        SDL_FreeSurface(table_);
        SDL_FreeSurface(target_);
    }
    SdlFrame(const SdlFrame&) = delete;
    SdlFrame& operator=(const SdlFrame&) = delete;

    void Draw() {
        SDL_Rect whole{0, 0, kW, kH};
        SDL_BlitSurface(table_, nullptr, target_, &whole);
        for (const Placed& p : TheScene().cards) {
            SDL_Rect at{p.x, p.y, kCardW, kCardH};
            SDL_BlitSurface(card_, nullptr, target_, &at);
        }
        benchmark::DoNotOptimize(target_->pixels);
    }

private:
    SDL_Surface* target_ = nullptr;
    SDL_Surface* table_ = nullptr;
    SDL_Surface* card_ = nullptr;
};

void BM_SdlBlitSurface(benchmark::State& state) {
    SdlFrame sdl;
    for (auto _ : state) sdl.Draw();
}

// The full frame and SDL's in alternating bursts of one frame each; the
// draw list is built outside the timing, as the object module builds it.
void BM_Interleaved(benchmark::State& state) {
    GdiPaintModule paint;
    paint.Resize(kW, kH);
    MemoryPool pool(sizeof(DrawNode), 512);
    SdlFrame sdl;
    std::unique_ptr<DrawList> list;
    const bench::Side ours{[&] {
                               paint.ComposeFrame(std::move(list));
                               benchmark::DoNotOptimize(paint.GetBitmap().Pixels());
                           },
                           [&] { list = BuildList(pool, -1); }};
    const bench::Side peer{[&] { sdl.Draw(); }};
    bench::RunInterleaved(state, ours, peer, 1);
}

BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ComposeDirtyFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SdlBlitSurface)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Interleaved)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter& r) {
        const double ours = r.Ns("BM_ComposeFrame/");
        const double dirty = r.Ns("BM_ComposeDirtyFrame/");
        const double sdl = r.Ns("BM_SdlBlitSurface/");
        const double copy = r.Ns("BM_Memcpy/");
        if (ours > 0 && sdl > 0) {
            std::printf("compose frame vs SDL_BlitSurface: %.2fx (SDL time / our time; 1 or above is at or ahead)\n",
                        sdl / ours);
        }
        if (ours > 0 && copy > 0)
            std::printf("compose frame vs memcpy of the frame: %.2fx slower than the floor\n", ours / copy);
        if (ours > 0 && dirty > 0) {
            std::printf("one sprite moved: %.1f us against %.1f us for the full frame\n", dirty / 1e3, ours / 1e3);
        }
        r.Interleaved().Print("SDL time / our time per burst, above 1 is faster");
    });
}

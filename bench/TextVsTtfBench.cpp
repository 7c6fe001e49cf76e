// The text renderer beside SDL2_ttf: a 40-line chat page, GBK mixed with
// ASCII at 15 px, drawn into a 400 x 800 32-bit buffer, one call per line.
//
// Ours is CanvasObject::DrawText into a 400 x 800 canvas with the glyph cache
// warm: the canvas locks the shared renderer and hands it its font state for
// every line. The peer
// is TTF_RenderUTF8_Blended of the same lines (converted to UTF-8 once,
// before timing), with the same font file and size, blitted onto an ARGB
// surface of the same size. For reference, ours also runs uncached, every
// glyph rendered through FreeType as the GDI design drew each one afresh.
//
// Each case also runs interleaved with the peer in alternating bursts of one
// page; "first_drawing" starts each burst from nothing on both sides (a new
// glyph source, whose face is looked up and opened, against a newly opened
// TTF_Font), so each distinct glyph is drawn for the first time once.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/Interleaved.h"
#include "bench/KplBench.h"
#include "engine/CanvasObject.h"
#include "engine/TextRenderer.h"
#include "platform/Font.h"
#include "platform/Gbk.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 800;
constexpr int kSize = 15;
constexpr int kLines = 40;
constexpr int kLineStep = 20;

// The fixed-advance width of a line at kSize.
int LineWidth(const std::string& line) {
    int width = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (static_cast<unsigned char>(line[i]) > 0x80) {
            ++i;
            width += kSize;
        } else {
            width += (kSize + 1) / 2;
        }
    }
    return width;
}

// 40 chat lines of GBK mixed with ASCII (the literals are GBK), each filling
// the 400 px of the page.
const std::vector<std::string>& ChatLines() {
    static const std::vector<std::string> lines = [] {
        const char* names[] = {"player_07", "Sky_2026", "tractor88", "lucky_ace", "moon_fox"};
        const char* phrases[] = {"出牌", "好牌", "加油", "主牌", "对子", "拖拉机", "升级", "红桃"};
        const char* tails[] = {"play the pair of 10s now!", "who leads the trump? ok, 3 kings",
                               "nice trick, keep the jokers", "score 80 + 25 = 105, level up",
                               "wait for me, back in 2 min..."};
        std::vector<std::string> out;
        for (int i = 0; i < kLines; ++i) {
            std::string line = std::string("[") + names[i % 5] + "] ";
            line += phrases[i % 8];
            line += phrases[(i * 3 + 1) % 8];
            line += " ";
            line += tails[i % 5];
            // Filled with ASCII to the width of the page.
            const std::string filler = " / good game, well played";
            for (size_t f = 0; LineWidth(line) + (kSize + 1) / 2 <= kWidth; ++f) { line += filler[f % filler.size()]; }
            out.push_back(line);
        }
        return out;
    }();
    return lines;
}

int GlyphCount() {
    int n = 0;
    for (const std::string& line : ChatLines()) {
        for (size_t i = 0; i < line.size(); ++i) {
            if (static_cast<unsigned char>(line[i]) > 0x80) { ++i; }
            ++n;
        }
    }
    return n;
}

platform::FontFile ChatFont() {
    static const platform::FontFile file = platform::MatchFont("宋体", 400, false).value_or(platform::FontFile{"", 0});
    return file;
}

FontState ChatState() {
    FontState s{};
    SetFontFace(s, "宋体");
    s.size = kSize;
    s.wideAdvance = kSize;
    s.weight = 400;
    s.colour = 0xffffff;
    s.wrap = 1;
    s.opacity = 255;
    return s;
}

void DrawPage(CanvasObject& canvas) {
    const std::vector<std::string>& lines = ChatLines();
    for (int i = 0; i < kLines; ++i) canvas.DrawText(0, i * kLineStep, lines[i]);
}

// Our renderer and a canvas drawing with it.
struct OurPage {
    explicit OurPage(size_t cacheBytes) : renderer(GlyphSource(cacheBytes)) {
        renderer.Init();
        canvas.Create(kWidth, kHeight, 0xff00ff, &renderer);
        canvas.SetFontState(ChatState());
    }
    static std::unique_ptr<platform::GlyphSource> GlyphSource(size_t cacheBytes) {
        platform::FreeTypeOptions options;
        options.cacheBytes = cacheBytes;
        return platform::CreateFreeTypeGlyphSource(options);
    }
    void Draw() {
        DrawPage(canvas);
        benchmark::DoNotOptimize(canvas.GetPixelBuffer());
        benchmark::ClobberMemory();
    }
    TextRenderer renderer;
    CanvasObject canvas;
};

void BM_Ours(benchmark::State& state, size_t cacheBytes) {
    OurPage page(cacheBytes);
    page.Draw();  // warms the cache
    for (auto _ : state) page.Draw();
    state.SetItemsProcessed(state.iterations() * GlyphCount());
    const platform::GlyphCacheStats stats = page.renderer.Glyphs().CacheStats();
    state.counters["cached_glyphs"] = double(stats.entries);
}

// SDL2_ttf drawing the same page: TTF_RenderUTF8_Blended per line, blitted.
class TtfPage {
public:
    TtfPage() {
        isReady_ = TTF_Init() == 0;
        for (const std::string& line : ChatLines()) utf8_.push_back(platform::GbkToUtf8(line));
        target_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    }
    ~TtfPage() {
        Close();
        SDL_FreeSurface(target_);
        if (isReady_) TTF_Quit();
    }
    TtfPage(const TtfPage&) = delete;
    TtfPage& operator=(const TtfPage&) = delete;

    bool Open() {
        Close();
        font_ = isReady_ ? TTF_OpenFontIndex(ChatFont().path.c_str(), kSize, ChatFont().index) : nullptr;
        return font_ != nullptr;
    }
    void Close() {
        if (font_ != nullptr) TTF_CloseFont(font_);
        font_ = nullptr;
    }
    void Draw() {
        const SDL_Color white{255, 255, 255, 255};
        for (int i = 0; i < kLines; ++i) {
            SDL_Surface* line = TTF_RenderUTF8_Blended(font_, utf8_[i].c_str(), white);
            if (line != nullptr) {
                SDL_Rect at{0, i * kLineStep, line->w, line->h};
                SDL_BlitSurface(line, nullptr, target_, &at);
                SDL_FreeSurface(line);
            }
        }
        benchmark::DoNotOptimize(target_->pixels);
        benchmark::ClobberMemory();
    }

private:
    bool isReady_ = false;
    TTF_Font* font_ = nullptr;
    std::vector<std::string> utf8_;
    SDL_Surface* target_ = nullptr;
};

void BM_SdlTtf(benchmark::State& state) {
    TtfPage page;
    if (!page.Open()) {
        state.SkipWithError("SDL2_ttf could not open the font");
        return;
    }
    page.Draw();  // warms SDL_ttf's own glyph cache
    for (auto _ : state) page.Draw();
    state.SetItemsProcessed(state.iterations() * GlyphCount());
}

// Ours with a warm cache (or none) against SDL2_ttf with its cache warm.
void BM_Interleaved(benchmark::State& state, size_t cacheBytes) {
    OurPage ours(cacheBytes);
    TtfPage peer;
    if (!peer.Open()) {
        state.SkipWithError("SDL2_ttf could not open the font");
        return;
    }
    ours.Draw();
    peer.Draw();
    bench::RunInterleaved(state, bench::Side{[&] { ours.Draw(); }}, bench::Side{[&] { peer.Draw(); }}, 1);
}

// Both from nothing: our glyph source made before the burst (its font
// configuration loaded), the page then looks its face up, opens it and draws
// every glyph it meets for the first time; SDL2_ttf opens the font in the
// burst and draws the page.
void BM_InterleavedFirstDrawing(benchmark::State& state) {
    std::unique_ptr<OurPage> ours;
    TtfPage peer;
    const bench::Side oursSide{[&] { ours->Draw(); },
                               [&] {
                                   ours.reset();
                                   ours = std::make_unique<OurPage>(size_t{8} << 20);
                               }};
    const bench::Side peerSide{[&] {
        peer.Open();
        peer.Draw();
    }};
    bench::RunInterleaved(state, oursSide, peerSide, 1);
}

BENCHMARK_CAPTURE(BM_Ours, cached, size_t{8} << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlTtf)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Ours, uncached, size_t{0})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Interleaved, cached, size_t{8} << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Interleaved, uncached, size_t{0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterleavedFirstDrawing)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter& r) {
        std::printf("chat page: %d lines, %d glyphs at %d px into %d x %d, font %s:%d\n", kLines, GlyphCount(), kSize,
                    kWidth, kHeight, ChatFont().path.c_str(), ChatFont().index);
        std::printf("ours is CanvasObject::DrawText\n");
        const double peer = r.Ns("BM_SdlTtf/");
        for (const char* name : {"cached", "uncached"}) {
            const double ours = r.Ns(std::string("BM_Ours/") + name + "/");
            if (ours > 0 && peer > 0) {
                std::printf("text vs SDL2_ttf, %s: %.2fx (SDL2_ttf time / our time; above 1 is faster)\n", name,
                            peer / ours);
            }
        }
        r.Interleaved().Print("SDL2_ttf time / our time per burst, above 1 is faster");
    });
}

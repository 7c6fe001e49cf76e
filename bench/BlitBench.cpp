// The blitter beside pixman: the same 71 x 96 a8r8g8b8 card sprite drawn 300
// times onto the same 1280 x 800 target, (a) unrotated with alpha, (b)
// turned 15 degrees nearest, (c) turned 15 degrees smooth, (d) scaled to
// 150 % smooth. Pixman's sprite is premultiplied once before timing; ours
// stays in the engine's format. Prints pixman's time over ours per case, from
// separate runs and from the two interleaved in alternating bursts.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/Interleaved.h"
#include "engine/Blitter.h"

namespace {

// Two structs, each owning a sprite and a target built from the same generated card, draw one
// shared list of centres through their own library. The benchmark functions build a struct and do
// its setup outside the timed loop, so that the loop holds nothing but blit passes. Registrations
// at the end pair the cases by name, and the reporter later joins the two timings of a case
// through that name. Neither target is cleared between passes, so each pass blends over what the
// previous one left.
constexpr int kSpriteW = 71, kSpriteH = 96;
constexpr int kTargetW = 1280, kTargetH = 800;
constexpr int kBlits = 300;
constexpr double kTurn = 15.0;

// A card: opaque face, transparent rounded corners, a soft one-pixel rim.
std::vector<uint32_t> CardPixels() {
    std::vector<uint32_t> px(size_t(kSpriteW) * kSpriteH);
    for (int y = 0; y < kSpriteH; ++y) {
        for (int x = 0; x < kSpriteW; ++x) {
            // Distance into the six-pixel border band, 0 in the middle: x = 0 and x = 70 both give
            // 6, x = 6 and x = 64 give 0.
            int cx = x < 6 ? 6 - x : x > kSpriteW - 7 ? x - (kSpriteW - 7) : 0;
            int cy = y < 6 ? 6 - y : y > kSpriteH - 7 ? y - (kSpriteH - 7) : 0;
            int d2 = cx * cx + cy * cy;
            // At the corner (0, 0) d2 is 72, so alpha is 0. Halfway down the left edge x = 0 gives
            // 36, the half-transparent rim, and x = 1 gives 25, already opaque.
            uint32_t a = d2 > 36 ? 0 : d2 > 25 ? 128 : 255;
            uint32_t r = uint32_t(200 + (x * 7 + y * 3) % 56), g = uint32_t((x * y) % 256), b = uint32_t(255 - y);
            px[size_t(y) * kSpriteW + x] = b | g << 8 | r << 16 | a << 24;
        }
    }
    return px;
}

// A fixed seed makes the centres the same in each run and for both libraries, so that memory
// access patterns stay comparable.
struct Positions {
    std::vector<std::pair<int, int>> at;
    Positions() {
        uint32_t seed = 12345;
        for (int i = 0; i < kBlits; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The shift leaves 24 bits, so the cast cannot go negative. x falls in 80..1199 and y
            // in 80..719; the largest half extent drawn is 72 (half of 144), so no sprite crosses
            // the target's edge and clipping stays out of the measurement.
            int x = int(seed >> 8) % (kTargetW - 160) + 80;
            seed = seed * 1103515245u + 12345u;
            int y = int(seed >> 8) % (kTargetH - 160) + 80;
            at.emplace_back(x, y);
        }
    }
};

const Positions& BlitPositions() {
    static const Positions positions;
    return positions;
}

// --- ours -------------------------------------------------------------------

struct Ours {
    ImageDescriptor sprite;
    std::vector<uint32_t> target = std::vector<uint32_t>(size_t(kTargetW) * kTargetH, 0xFF204060u);
    Ours() {
        std::vector<uint32_t> px = CardPixels();
        sprite.width = kSpriteW;
        sprite.height = kSpriteH;
        sprite.frameCount = 1;
        sprite.flags = IMG_ALPHA;
        sprite.byteSize = uint32_t(px.size() * 4);
        sprite.pixels.reset(new uint8_t[sprite.byteSize]);
        std::memcpy(sprite.pixels.get(), px.data(), sprite.byteSize);
    }
    // One pass over the shared centres. Width and height are the drawn size, while the source
    // rectangle stays the whole 71 x 96 sprite, so scaling comes from the difference between the
    // two.
    void Draw(double angle, int w, int h, uint32_t flags) {
        BlitTarget t;
        t.pixels = reinterpret_cast<uint8_t*>(target.data());
        t.width = kTargetW;
        t.height = kTargetH;
        for (auto [x, y] : BlitPositions().at) {
            DrawParams p;
            p.angle = angle;
            p.centreX = p.worldX = x;
            p.centreY = p.worldY = y;
            p.width = w;
            p.height = h;
            p.flags = flags;
            DrawImageToTarget(t, p, sprite, 0, 0, kSpriteW, kSpriteH, 1.0, kNoMatte);
        }
    }
};

void BM_Ours(benchmark::State& state, double angle, int w, int h, uint32_t flags) {
    Ours ours;
    for (auto _ : state) {
        ours.Draw(angle, w, h, flags);
        benchmark::DoNotOptimize(ours.target.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlits);
}

// --- pixman -----------------------------------------------------------------

struct Pixman {
    // Pixman images refer to these buffers without copying them, so the vectors must not be
    // resized while the images exist. The destructor body releases the images before the members
    // are freed.
    std::vector<uint32_t> spritePixels;
    std::vector<uint32_t> targetPixels = std::vector<uint32_t>(size_t(kTargetW) * kTargetH, 0xFF204060u);
    pixman_image_t* sprite = nullptr;
    pixman_image_t* target = nullptr;
    Pixman() {
        spritePixels = CardPixels();
        for (uint32_t& p : spritePixels) {  // premultiply once
            uint32_t a = p >> 24;
            // PIXMAN_OP_OVER expects colour already multiplied by alpha. On the rim, red 200 with
            // alpha 128 becomes 200 * 128 / 255 = 100; opaque pixels keep their values.
            uint32_t b = (p & 255) * a / 255, g = ((p >> 8) & 255) * a / 255, r = ((p >> 16) & 255) * a / 255;
            p = b | g << 8 | r << 16 | a << 24;
        }
        sprite = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSpriteW, kSpriteH, spritePixels.data(), kSpriteW * 4);
        target = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTargetW, kTargetH, targetPixels.data(), kTargetW * 4);
    }
    ~Pixman() {
        pixman_image_unref(sprite);
        pixman_image_unref(target);
    }
    // Source = M x destination, with the destination square's own origin.
    void SetTransform(double angle, double scale, int side) {
        pixman_f_transform f;
        // The matrix runs from destination to source, hence the division: at scale 1.5 one target
        // pixel advances two thirds of a sprite pixel.
        double c = std::cos(angle * M_PI / 180.0) / scale, s = std::sin(angle * M_PI / 180.0) / scale;
        double r = side / 2.0;
        // The offsets send the square's centre (r, r) to the sprite's centre (35.5, 48), since the
        // rotation terms cancel there. Samples that land outside the sprite are transparent and
        // leave the target as it was.
        f.m[0][0] = c, f.m[0][1] = s, f.m[0][2] = kSpriteW / 2.0 - c * r - s * r;
        f.m[1][0] = -s, f.m[1][1] = c, f.m[1][2] = kSpriteH / 2.0 + s * r - c * r;
        f.m[2][0] = 0, f.m[2][1] = 0, f.m[2][2] = 1;
        pixman_transform t;
        pixman_transform_from_pixman_f_transform(&t, &f);
        pixman_image_set_transform(sprite, &t);
    }
    void Draw(int w, int h) {
        for (auto [x, y] : BlitPositions().at) {
            // The shared positions are centres but pixman takes a top-left corner, so half the
            // composited size is subtracted.
            pixman_image_composite32(PIXMAN_OP_OVER, sprite, nullptr, target, 0, 0, 0, 0, x - w / 2, y - h / 2, w, h);
        }
    }
};

// Pixman set up for one case; w and h are the size it composites.
void SetUpPixman(Pixman& pixman, double angle, double scale, pixman_filter_t filter, int& w, int& h) {
    w = kSpriteW, h = kSpriteH;
    if (angle != 0.0) {
        // A turned sprite needs a larger area than its own size. Half the diagonal is 59.7, cut to
        // 59, so the side is 118; at 15 degrees the sprite spans about 94 x 112 and fits. The even
        // side keeps w / 2 exact.
        int side = 2 * int(std::sqrt(kSpriteW * kSpriteW * 0.25 + kSpriteH * kSpriteH * 0.25));
        w = h = side;
    } else if (scale != 1.0) {
        w = int(kSpriteW * scale);
        h = int(kSpriteH * scale);
    }
    // The unrotated, unscaled case gets neither transform nor filter, so its filter argument has
    // no effect.
    if (angle != 0.0 || scale != 1.0) {
        pixman.SetTransform(angle, scale, angle != 0.0 ? w : 0);
        // This replaces the centred matrix set just above: when only scaling, target pixel (0, 0)
        // must map to the sprite's corner, not its centre.
        if (angle == 0.0) {  // plain scaling about the origin
            pixman_transform t;
            pixman_transform_init_scale(&t, pixman_double_to_fixed(1 / scale), pixman_double_to_fixed(1 / scale));
            pixman_image_set_transform(pixman.sprite, &t);
        }
        pixman_image_set_filter(pixman.sprite, filter, nullptr, 0);
    }
}

void BM_Pixman(benchmark::State& state, double angle, double scale, pixman_filter_t filter) {
    Pixman pixman;
    int w, h;
    SetUpPixman(pixman, angle, scale, filter, w, h);
    for (auto _ : state) {
        pixman.Draw(w, h);
        benchmark::DoNotOptimize(pixman.targetPixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlits);
}

// Ours and pixman on the same case in alternating bursts of one 300-blit
// pass each.
void BM_Interleaved(benchmark::State& state, double angle, int w, int h, uint32_t flags, double scale,
                    pixman_filter_t filter) {
    Ours ours;
    Pixman pixman;
    // Kept apart from w and h because the sizes differ when turned: ours is given 71 x 96, pixman
    // composites 118 x 118.
    int pw, ph;
    SetUpPixman(pixman, angle, scale, filter, pw, ph);
    const bench::Side oursSide{[&] {
        ours.Draw(angle, w, h, flags);
        benchmark::DoNotOptimize(ours.target.data());
    }};
    const bench::Side peerSide{[&] {
        pixman.Draw(pw, ph);
        benchmark::DoNotOptimize(pixman.targetPixels.data());
    }};
    bench::RunInterleaved(state, oursSide, peerSide, 1);
}

// Integer arithmetic gives 106 x 144, the same as int(71 * 1.5) and int(96 * 1.5) in SetUpPixman,
// so both sides fill equal areas.
constexpr int kScaledW = kSpriteW * 3 / 2, kScaledH = kSpriteH * 3 / 2;

// The second argument becomes the part of the name after the slash, which PrintRatios looks up; a
// case renamed here alone loses its ratio line. All cases share one time unit because the reporter
// divides the adjusted times directly.
BENCHMARK_CAPTURE(BM_Ours, a_unrotated_alpha, 0.0, kSpriteW, kSpriteH, 0u)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pixman, a_unrotated_alpha, 0.0, 1.0, PIXMAN_FILTER_NEAREST)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Ours, b_turned_nearest, kTurn, kSpriteW, kSpriteH, 0u)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pixman, b_turned_nearest, kTurn, 1.0, PIXMAN_FILTER_NEAREST)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Ours, c_turned_smooth, kTurn, kSpriteW, kSpriteH, DRAW_SMOOTH_ROTATE)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pixman, c_turned_smooth, kTurn, 1.0, PIXMAN_FILTER_BILINEAR)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Ours, d_scaled_smooth, 0.0, kScaledW, kScaledH, DRAW_SMOOTH_SCALE)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pixman, d_scaled_smooth, 0.0, 1.5, PIXMAN_FILTER_BILINEAR)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Interleaved, a_unrotated_alpha, 0.0, kSpriteW, kSpriteH, 0u, 1.0, PIXMAN_FILTER_NEAREST)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Interleaved, b_turned_nearest, kTurn, kSpriteW, kSpriteH, 0u, 1.0, PIXMAN_FILTER_NEAREST)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Interleaved, c_turned_smooth, kTurn, kSpriteW, kSpriteH, DRAW_SMOOTH_ROTATE, 1.0,
                  PIXMAN_FILTER_BILINEAR)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Interleaved, d_scaled_smooth, 0.0, kScaledW, kScaledH, DRAW_SMOOTH_SCALE, 1.5,
                  PIXMAN_FILTER_BILINEAR)
    ->Unit(benchmark::kMicrosecond);

// Collects the time of each run and prints pixman's time over ours.
class PeerRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                timeOf_[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        interleaved_.Collect(runs);
        // The base class still prints the usual table; without this call only the ratios would
        // appear.
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        for (const char* name : {"a_unrotated_alpha", "b_turned_nearest", "c_turned_smooth", "d_scaled_smooth"}) {
            auto ours = Find(std::string("BM_Ours/") + name);
            auto peer = Find(std::string("BM_Pixman/") + name);
            if (ours > 0 && peer > 0) {
                std::printf("blit vs pixman, %s: %.2fx (pixman time / our time; above 1 is faster)\n", name,
                            peer / ours);
            }
        }
        interleaved_.Print("pixman time / our time per burst, above 1 is faster");
    }

private:
    // Accepts the exact name, a median, or a name continued by a slash, as when the library
    // appends run settings. The index is in range because an equal length was ruled out first.
    // Returns 0 when nothing matches, for instance under a benchmark filter, and the caller then
    // skips that ratio.
    double Find(const std::string& prefix) const {
        for (const auto& [name, time] : timeOf_) {
            if (name.rfind(prefix, 0) == 0 &&
                (name.size() == prefix.size() || name.find("median") != std::string::npos ||
                 name[prefix.size()] == '/')) {
                return time;
            }
        }
        return 0;
    }
    std::map<std::string, double> timeOf_;
    bench::InterleavedSummary interleaved_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    PeerRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Must follow the run, since the reporter gathers its times while the benchmarks execute.
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

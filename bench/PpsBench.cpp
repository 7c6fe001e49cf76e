// ".pps" decoding beside libpng decoding the same pixels: a strip of 54 card
// faces (flat colours, the skin's typical image) and a noisy 512 x 512
// picture with alpha (the worst case for run-length coding). Prints libpng's
// time over ours per image.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/Pps.h"
#include "tests/engine/blitsheet/BlitSheet.h"

namespace {

// One picture in three forms: raw BGRA pixels, which Finish needs filled in first, and the two
// encodings it derives from them, so both decoders work on the same image.
struct Sample {
    int width = 0, height = 0;
    std::vector<uint8_t> bgra;
    std::vector<uint8_t> pps;
    std::vector<uint8_t> png;
};

// Encodes in two passes: with a null buffer libpng only reports the size needed, and the second
// call writes into a buffer of that size. A row stride of 0 means tightly packed rows. A failed
// write gives an empty vector.
std::vector<uint8_t> EncodePngBytes(const Sample& s) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(s.width);
    image.height = uint32_t(s.height);
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, s.bgra.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, s.bgra.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

// Treats the pixels as frames stacked vertically, so the height passed in must be a multiple of
// the frame count. The PNG gets the whole strip as one tall image.
Sample Finish(Sample s, uint16_t frames) {
    ImageDescriptor image;
    image.width = uint16_t(s.width);
    image.height = uint16_t(s.height / frames);
    image.frameCount = frames;
    image.flags = IMG_ALPHA;
    image.byteSize = uint32_t(s.bgra.size());
    image.pixels.reset(new uint8_t[s.bgra.size()]);
    std::memcpy(image.pixels.get(), s.bgra.data(), s.bgra.size());
    s.pps = EncodePps(image, nullptr, PPS_BEST);
    s.png = EncodePngBytes(s);
    return s;
}

const Sample& Cards() {
    // Built on the first call and kept, so both card benchmarks share one sample.
    static const Sample sample = [] {
        Sample s;
        s.width = blitsheet::kCardW;
        s.height = blitsheet::kCardH * 54;
        const ImageDescriptor card = blitsheet::Card();
        for (int f = 0; f < 54; ++f) {
            std::vector<uint8_t> frame(card.pixels.get(), card.pixels.get() + card.byteSize);
            for (size_t i = 0; i < frame.size(); i += 4) {  // each card a little different
                // In BGRA order this picks pixels with strong red and weak blue and changes only
                // their green. The largest value, at f = 53, is 30 + 212 = 242, which still fits a
                // byte.
                if (frame[i + 2] > 200 && frame[i] < 100) frame[i + 1] = uint8_t(30 + f * 4);
            }
            s.bgra.insert(s.bgra.end(), frame.begin(), frame.end());
        }
        return Finish(std::move(s), 54);
    }();
    return sample;
}

const Sample& Noise() {
    static const Sample sample = [] {
        Sample s;
        s.width = s.height = 512;
        uint32_t seed = 7;
        for (int y = 0; y < 512; ++y) {
            for (int x = 0; x < 512; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // The top five bits give 0 to 31. The fixed seed makes the picture the same on
                // every run.
                const uint8_t n = uint8_t(seed >> 27);
                // Blue and green may wrap: x = 511 with n = 31 gives 286, stored as 30. Alpha
                // stays within 224 to 255.
                s.bgra.insert(s.bgra.end(),
                              {uint8_t(x / 2 + n), uint8_t(y / 2 + n), uint8_t((x + y) / 4), uint8_t(255 - n)});
            }
        }
        return Finish(std::move(s), 1);
    }();
    return sample;
}

void BM_Pps(benchmark::State& state, const Sample& (*sample)()) {
    // Fetched before the loop, so building and encoding the sample is not timed.
    const Sample& s = sample();
    for (auto _ : state) {
        ImageDescriptor image;
        if (DecodePps(s.pps.data(), s.pps.size(), &image) == 0) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.pixels.get());
    }
    // Counts decoded pixel bytes, not file bytes, so the two decoders' throughput figures are
    // comparable.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bgra.size()));
    state.counters["file_bytes"] = double(s.pps.size());
}

void BM_Libpng(benchmark::State& state, const Sample& (*sample)()) {
    const Sample& s = sample();
    std::vector<uint8_t> out(s.bgra.size());
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, s.png.data(), s.png.size())) state.SkipWithError("png");
        // Must come between the two calls: the first fills in the file's own format, and the
        // second converts to the one set here.
        image.format = PNG_FORMAT_BGRA;
        if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) state.SkipWithError("png");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bgra.size()));
    state.counters["file_bytes"] = double(s.png.size());
}

BENCHMARK_CAPTURE(BM_Pps, cards, Cards)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Libpng, cards, Cards)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pps, noise, Noise)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Libpng, noise, Noise)->Unit(benchmark::kMicrosecond);

class DecodeRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Repeated runs share a key, so a later one overwrites an earlier one, and the median,
            // reported after them, replaces both.
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                std::string name = run.benchmark_name();
                const size_t cut = name.find("_median");
                // Strips the suffix so that "BM_Pps/cards_median" is stored under "BM_Pps/cards",
                // the key PrintRatios looks up.
                if (cut != std::string::npos) name.resize(cut);
                times_[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        for (const char* image : {"cards", "noise"}) {
            const auto ours = times_.find(std::string("BM_Pps/") + image);
            const auto peer = times_.find(std::string("BM_Libpng/") + image);
            // A benchmark left out by a command-line filter has no entry, so its image gets no
            // ratio.
            if (ours == times_.end() || peer == times_.end() || ours->second <= 0) continue;
            std::printf(".pps decode vs libpng, %s: %.2fx (libpng time / our time; above 1 is faster)\n", image,
                        peer->second / ours->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    DecodeRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Needs the times collected during the run, so it has to follow it.
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

// Appending chat lines to a rich text box: 1,000 lines of the program's kind
// (a face, colour tags, a link and 30-60 bytes of GBK text) appended with
// AppendText to a 400 x 300 box that already holds its maximum of 1,000
// lines, so that every append also trims the oldest line. Parse, layout and
// trim are measured; the deferred render runs between batches, untimed.
// Beside it, in the same run, the peer: std::string::append of the same
// bytes. Then the run pool's block count after 10,000 more lines (a trimmed
// line's cells are reused, so it must not grow), and a cached Render after a
// one-line scroll beside an uncached one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/KplBench.h"
#include "engine/controls/RichTextBox.h"
#include "tests/engine/tools/ZentrixLabRig.h"
#include "tests/fixtures/TempDir.h"

namespace {

constexpr int kLines = 1000;
constexpr int kBoxWidth = 400;
constexpr int kBoxHeight = 300;

// "玩家" + a number, a colon, then a GBK sentence cut to 30-60 bytes.
std::vector<std::string> ChatLines() {
    const std::string words = "今天手气不错再来一局吧谁来坐庄这把牌打得真漂亮主牌太少了拖拉机下次一定赢回来";
    std::vector<std::string> lines;
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
        const size_t bytes = 30 + static_cast<size_t>((i * 7) % 31) / 2 * 2;  // even: whole characters
        const size_t start = static_cast<size_t>((i * 6) % 40) * 2 % (words.size() - 60);
        char head[160];
        std::snprintf(head, sizeof head, "<face=宋体;c=%d>玩家%d<>：<c=%d>", 0x0000ff + (i % 5) * 0x2000, i % 97,
                      (i * 0x10305) & 0xffffff);
        char link[96];
        std::snprintf(link, sizeof link, "<url_text=https://example.org/r/%d,详情>\r\n", i);
        lines.push_back(std::string(head) + words.substr(start, bytes) + link);
    }
    return lines;
}

// One engine with one box, shared by the benchmarks (it keeps its 1,000 lines).
struct Bench {
    Bench() {
        box = rig.scene->AddObject(std::make_unique<RichTextBox>());
        box->Create(kBoxWidth, kBoxHeight, RTB_LINKS, 0);
        box->MoveTo(kBoxWidth / 2, kBoxHeight / 2);
        box->Show();
        box->SetMaxLines(kLines);
        AppendAll();
        AppendAll();
    }
    void AppendAll() {
        for (const std::string& line : lines) box->AppendText(line);
        rig.Wait(10);  // the deferred render and the destruction of trimmed elements
    }

    std::vector<std::string> lines = ChatLines();
    testing_support::ScopedProgramDir dir;
    testing_support::ScopedManualClock clock;
    display_test::NullWindowRig win{{0, 0, lab::LabRig::kWidth, lab::LabRig::kHeight}};
    lab::LabRig rig{win.window.get(), *clock};
    RichTextBox* box = nullptr;  // owned by the object module
};

Bench& Shared() {
    static Bench bench;
    return bench;
}

void BM_BoxAppendLines(benchmark::State& state) {
    Bench& b = Shared();
    for (auto _ : state) {
        for (const std::string& line : b.lines) b.box->AppendText(line);
        state.PauseTiming();
        b.rig.Wait(10);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_StringAppendLines(benchmark::State& state) {
    const Bench& b = Shared();
    std::string all;
    for (auto _ : state) {
        all.clear();
        for (const std::string& line : b.lines) all.append(line);
        benchmark::DoNotOptimize(all.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// Scrolls one line up or down (untimed), then renders.
void RenderAfterScroll(benchmark::State& state, bool useCache) {
    Bench& b = Shared();
    b.box->ScrollToEnd();
    b.box->Render(false);
    const int line = b.box->NextLineY(0, b.box->GetStyle().fontHeight);
    int direction = -1;
    for (auto _ : state) {
        state.PauseTiming();
        b.box->ScrollTo(b.box->GetScrollY() + direction * line);
        direction = -direction;
        state.ResumeTiming();
        b.box->Render(useCache);
    }
}

void BM_RenderCachedAfterScroll(benchmark::State& state) { RenderAfterScroll(state, true); }
void BM_RenderUncachedAfterScroll(benchmark::State& state) { RenderAfterScroll(state, false); }

BENCHMARK(BM_BoxAppendLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StringAppendLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderCachedAfterScroll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderUncachedAfterScroll)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter& r) {
        const double ours = r.Ns("BM_BoxAppendLines/") / kLines / 1e3;
        const double peer = r.Ns("BM_StringAppendLines/") / kLines / 1e3;
        if (ours > 0 && peer > 0) {
            std::printf(
                "AppendText (parse, layout, trim): %.2f us per line; std::string::append: %.4f us per line; "
                "ratio %.0fx (our time / peer time)\n",
                ours, peer, ours / peer);
            std::printf("budget 50 us per line: %s\n", ours < 50 ? "met" : "NOT met");
        }
        const double cached = r.Ns("BM_RenderCachedAfterScroll/") / 1e3;
        const double uncached = r.Ns("BM_RenderUncachedAfterScroll/") / 1e3;
        if (cached > 0 && uncached > 0) {
            std::printf("Render after a one-line scroll: cached %.1f us, uncached %.1f us; %.2fx (uncached / cached)\n",
                        cached, uncached, uncached / cached);
        }
        Bench& b = Shared();
        const uint32_t before = b.box->GetRunPool().GetBlockCount();
        for (int i = 0; i < 10; ++i) b.AppendAll();
        const uint32_t after = b.box->GetRunPool().GetBlockCount();
        std::printf("run pool blocks: %u before, %u after 10,000 more lines (%s)\n", before, after,
                    after <= before ? "no growth" : "GREW");
    });
}

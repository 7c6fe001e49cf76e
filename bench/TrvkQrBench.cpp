// The QR-code panel's picture beside libqrencode's encode alone, for texts
// of 1, 64 and 256 bytes: MakeQrImage encodes, builds the 24-bit BMP of
// 8 x 8 pixel modules and registers it with the engine's resources (the
// earlier picture released), on the lab rig; the peer is QRcode_encodeString
// and QRcode_free of the same text. The ratio is our time over the encode's:
// what building and registering the picture adds (target: at most 1.20).
#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/Interleaved.h"
#include "game/ui/TrvkQrPanel.h"
#include "tests/engine/tools/ZentrixLabRig.h"
#include "tests/fixtures/TempDir.h"

namespace {

std::string Text(int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) text += static_cast<char>('!' + (i * 31) % 90);
    return text;
}

struct Rig {
    Rig() { panel = rig.scene->AddObject(std::make_unique<CQrCodePanel>(nullptr)); }
    testing_support::ScopedProgramDir dir;
    testing_support::ScopedManualClock clock;
    display_test::NullWindowRig win{{0, 0, lab::LabRig::kWidth, lab::LabRig::kHeight}};
    lab::LabRig rig{win.window.get(), *clock};
    CQrCodePanel* panel = nullptr;
};

void BM_Interleaved(benchmark::State& state) {
    static Rig r;
    const std::string text = Text(static_cast<int>(state.range(0)));
    const bench::Side ours([&] { benchmark::DoNotOptimize(r.panel->MakeQrImage(text)); });
    const bench::Side peer([&] {
        QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
        benchmark::DoNotOptimize(code);
        QRcode_free(code);
    });
    bench::RunInterleaved(state, ours, peer, 4, bench::RatioOf::OursOverPeer);
}
BENCHMARK(BM_Interleaved)->Arg(1)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        summary_.Collect(runs);
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        summary_.Print("MakeQrImage time / QRcode_encodeString time per burst, target at most 1.20");
    }

private:
    bench::InterleavedSummary summary_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

// 60 s of a three-track song rendered into a buffer, twice on the same synth
// settings and soundfont in 1024-frame blocks: through our converter, stream
// and FluidSynth, and through FluidSynth's own MIDI file player. The ratio is
// what our sequencing adds beside synthesis.
#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <cstdio>
#include <vector>

#include "bench/KplBench.h"
#include "engine/MidiStreamPlayer.h"
#include "tests/fixtures/midi/SmfBuilder.h"

namespace {

constexpr int kBlock = 1024;
// Both sides render exactly the song's 60 s: FluidSynth's player would run on
// past the last event into cheap silence, which would flatter it.
constexpr size_t kFrames = size_t{60} * 44100 / kBlock * kBlock;
const std::vector<uint8_t>& Song() {
    static const std::vector<uint8_t> song = smf::LongSong(60);
    return song;
}

void BM_OurPlayer(benchmark::State& state) {
    platform::MidiSynthSettings settings;
    settings.soundfontPath = platform::DefaultSoundfontPath();
    MidiStreamPlayer player(settings, nullptr);
    if (!player.Open(Song())) {
        state.SkipWithError("the song was refused");
        return;
    }
    std::vector<int16_t> block(kBlock * 2);
    size_t frames = 0;
    for (auto _ : state) {
        player.Play(false);
        for (frames = 0; frames < kFrames; frames += kBlock) player.GetStream().Render(block.data(), kBlock);
        benchmark::DoNotOptimize(block.data());
        player.Stop(true);
    }
    state.counters["seconds"] = static_cast<double>(frames) / 44100.0;
}

void BM_FluidPlayer(benchmark::State& state) {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", 44100);
    fluid_settings_setnum(settings, "synth.gain", platform::MidiSynthSettings{}.gain);
    fluid_settings_setstr(settings, "player.timing-source", "sample");  // driven by the rendering, not the clock
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (fluid_synth_sfload(synth, platform::DefaultSoundfontPath(), 1) == FLUID_FAILED) {
        state.SkipWithError("no soundfont");
    }
    std::vector<int16_t> block(kBlock * 2);
    size_t frames = 0;
    for (auto _ : state) {
        fluid_player_t* player = new_fluid_player(synth);
        fluid_player_add_mem(player, Song().data(), Song().size());
        fluid_player_play(player);
        for (frames = 0; frames < kFrames; frames += kBlock) {
            fluid_synth_write_s16(synth, kBlock, block.data(), 0, 2, block.data(), 1, 2);
        }
        benchmark::DoNotOptimize(block.data());
        delete_fluid_player(player);
        fluid_synth_all_sounds_off(synth, -1);
    }
    state.counters["seconds"] = static_cast<double>(frames) / 44100.0;
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
}

BENCHMARK(BM_OurPlayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FluidPlayer)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter& r) {
        if (r.Ns("BM_OurPlayer/") > 0 && r.Ns("BM_FluidPlayer/") > 0) {
            std::printf(
                "MIDI render, 60 s song: ours %.1f ms, FluidSynth's player %.1f ms: %.3fx (our time / peer time; "
                "target at most 1.05)\n",
                r.Ns("BM_OurPlayer/") / 1e6, r.Ns("BM_FluidPlayer/") / 1e6,
                r.Ns("BM_OurPlayer/") / r.Ns("BM_FluidPlayer/"));
        }
    });
}

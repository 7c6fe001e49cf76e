// A MIDI file from outside: Open must refuse it or set it up, and the whole
// conversion and a bounded offline play must stay inside the file's bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/MidiStreamPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    MidiStreamConverter converter;
    if (converter.Load(file.data(), file.size())) {
        // Every Fill but the last consumes at least one event's bytes.
        MidiStreamBuffer buffer;
        size_t fills = 0;
        int result = MIDI_CONVERT_OK;
        while (result == MIDI_CONVERT_OK && fills++ <= size + 2) {
            result = converter.Fill(buffer, fills == 1, false);
            if (buffer.filled > MIDI_STREAM_BUFFER_BYTES || buffer.filled % 12 != 0) std::abort();
        }
        if (result == MIDI_CONVERT_OK) std::abort();  // never finished
        // Looped, a song goes round without end; a few turns are enough.
        converter.Rewind();
        converter.ClearState();
        for (int i = 0; i < 64 && converter.Fill(buffer, false, true) == MIDI_CONVERT_OK; ++i) {}
    }

    MidiStreamPlayer player({}, nullptr);
    if (!player.Open(std::move(file))) return 0;
    if (!player.Play(false)) return 0;
    int16_t block[4096 * 2];
    for (int i = 0; i < 64 && !player.Update(); ++i) player.GetStream().Render(block, 4096);
    player.Pause();
    (void)player.Play(false);
    (void)player.Stop(true);
    return 0;
}

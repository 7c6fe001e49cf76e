// zentrix-midi: the MIDI player's checks from the command line.
//   write-fixture render OUT.mid | long SECONDS OUT.mid | goldens DIR
//                                                writes test songs
//   render IN.mid --out OUT.wav [--soundfont SF2] [--fx]
//                                                renders offline, no device
//   onsets IN.wav [--expect IN.mid] [--against REF.wav] [--tolerance-ms N]
//                                                prints note onsets; checks them
//   dump IN.mid [--golden FILE]                  prints the converted stream
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/MidiStreamPlayer.h"
#include "tests/fixtures/midi/SmfBuilder.h"
#include "tests/fixtures/midi/WavBuilder.h"

namespace {

// A file that cannot be opened reads as empty, with no error of its own. Callers notice through
// what they do next: ReadWav refuses fewer than 12 bytes, and an absent golden simply differs from
// the dump.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An existing file is replaced. If the open fails, the write does nothing and the result is false;
// missing directories are not created.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The first occurrence wins and the argument after it is returned unchecked, even if it is another
// option. The loop stops one short of the end, so `--out` as the last word gives null and not a
// read past the list.
const char* Option(int argc, char** argv, const char* name) {
    for (int i = 0; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    }
    return nullptr;
}

// Unlike Option, this looks at the last argument too, since a flag needs no value after it.
bool HasFlag(int argc, char** argv, const char* name) {
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) return true;
    }
    return false;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples) {
    return WriteFile(path, wav::FromSamples(samples));
}

// Mono samples in -1..1 from a PCM 16-bit or float 32-bit WAV file.
bool ReadWav(const std::string& path, std::vector<float>& mono, int& rate) {
    const std::vector<uint8_t> bytes = ReadFile(path);
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return false;
    // Builds a little-endian number from the highest byte down: 44 AC gives 0xAC44, which is
    // 44100. It checks no bounds, so callers must know that the bytes exist.
    auto little = [&](size_t at, int count) {
        uint32_t value = 0;
        for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<size_t>(i)];
        return value;
    };
    int format = 0, channels = 0, bits = 0;
    size_t position = 12;
    while (position + 8 <= bytes.size()) {
        const uint32_t size = little(position + 4, 4);
        const size_t body = position + 8;
        // Comparing with what is left, instead of adding size to body, keeps a huge size field
        // from overflowing. A chunk that claims more than the file holds is refused.
        if (size > bytes.size() - body) return false;
        // The format has to be known before the samples are read. A data chunk that comes ahead of
        // this one is passed over, because channels is still 0.
        if (std::memcmp(&bytes[position], "fmt ", 4) == 0 && size >= 16) {
            format = static_cast<int>(little(body, 2));
            channels = static_cast<int>(little(body + 2, 2));
            rate = static_cast<int>(little(body + 4, 4));
            bits = static_cast<int>(little(body + 14, 2));
            // 0xFFFE marks the extensible layout, where the real format code stands in the first
            // two bytes of the sub-format at offset 24.
            if (format == 0xFFFE && size >= 26) format = static_cast<int>(little(body + 24, 2));
        } else if (std::memcmp(&bytes[position], "data", 4) == 0 && channels > 0) {
            // One frame holds a sample for each channel: 2 channels of 16 bits make 4 bytes. An
            // incomplete frame at the end is dropped.
            const size_t frameBytes = static_cast<size_t>(channels * bits / 8);
            for (size_t at = body; at + frameBytes <= body + size; at += frameBytes) {
                float sum = 0;
                for (int c = 0; c < channels; ++c) {
                    const size_t s = at + static_cast<size_t>(c * bits / 8);
                    if (format == 1 && bits == 16) {
                        sum += static_cast<float>(static_cast<int16_t>(little(s, 2))) / 32768.0f;
                    } else if (format == 3 && bits == 32) {
                        const uint32_t word = little(s, 4);
                        float value;
                        // Copies the bit pattern into a float; a cast would convert the number
                        // instead.
                        std::memcpy(&value, &word, 4);
                        sum += value;
                    } else {
                        return false;
                    }
                }
                // The average, not the sum, keeps the mono value within the range of its channels.
                mono.push_back(sum / static_cast<float>(channels));
            }
            return true;
        }
        // Chunks are padded to an even length and the pad byte is not part of size: a body at 20
        // with size 5 is followed by a chunk at 26.
        position = body + size + (size & 1);
    }
    return false;
}

// Onsets in seconds: a 1 ms envelope that jumps above a floor and to four
// times what the 35 ms before it held, at most one onset per 60 ms.
std::vector<double> FindOnsets(const std::vector<float>& mono, int rate) {
    // At 44100 Hz one envelope step is 44 samples. From here on an envelope index is taken as
    // milliseconds.
    const size_t hop = static_cast<size_t>(rate / 1000);
    std::vector<float> envelope;
    float peak = 0;
    for (size_t at = 0; at + hop <= mono.size(); at += hop) {
        float level = 0;
        for (size_t i = at; i < at + hop; ++i) level = std::max(level, std::fabs(mono[i]));
        envelope.push_back(level);
        peak = std::max(peak, level);
    }
    // The floor is 5 % of the loudest step but never under 0.002. A peak of 0.5 gives 0.025; a
    // peak of 0.01 gives 0.002, so faint noise in a near-silent file is not taken for notes.
    const float floor = std::max(peak * 0.05f, 0.002f);
    std::vector<double> onsets;
    // Far enough back that an onset at index 0 passes the 60 ms test.
    long last = -1000;
    for (size_t i = 0; i < envelope.size(); ++i) {
        if (envelope[i] < floor || static_cast<long>(i) - last < 60) continue;
        float before = 0;
        // For i = 100 this scans steps 60 to 95. The four steps just before i are left out, so a
        // note's own rising start does not hide it. Writing j + 5 <= i avoids an unsigned wrap for
        // small i; there the window is empty and any level above the floor counts as an onset.
        for (size_t j = i >= 40 ? i - 40 : 0; j + 5 <= i; ++j) before = std::max(before, envelope[j]);
        // With 0.1 as the loudest earlier step, the current one has to reach 0.4.
        if (before * 4 > envelope[i]) continue;
        onsets.push_back(static_cast<double>(i) / 1000.0);
        last = static_cast<long>(i);
    }
    return onsets;
}

// Note-on times in seconds, from the converted stream: ticks x tempo / division.
bool ExpectedOnsets(const std::vector<uint8_t>& file, std::vector<double>& onsets) {
    MidiStreamConverter converter;
    if (!converter.Load(file.data(), file.size())) return false;
    // Time and tempo are kept outside the loop because they carry on from one buffer to the next.
    double microseconds = 0;
    uint32_t tempo = platform::MIDI_DEFAULT_TEMPO;
    // Bounds the work if the converter never reports the end; running out counts as failure.
    for (int guard = 0; guard < 1000000; ++guard) {
        MidiStreamBuffer buffer;
        const int result = converter.Fill(buffer, false, false);
        if (result == MIDI_CONVERT_DONE) return true;
        if (result != MIDI_CONVERT_OK) return false;
        // Events are 12 byte records with the delta in the first four bytes and the event word in
        // the last four. memcpy reads them without relying on the buffer's alignment.
        for (uint32_t at = 0; at + 12 <= buffer.filled; at += 12) {
            uint32_t delta, word;
            std::memcpy(&delta, buffer.bytes + at, 4);
            std::memcpy(&word, buffer.bytes + at + 8, 4);
            // With division 480 and tempo 500000, a delta of 480 adds 500000 microseconds, half a
            // second. This runs before the tempo test below, so the ticks leading up to a tempo
            // change are still counted at the old tempo.
            microseconds += static_cast<double>(delta) * tempo / converter.GetDivision();
            if (platform::MidiEventType(word) == platform::MIDI_EVENT_TEMPO && (word & 0xFFFFFF) != 0) {
                tempo = word & 0xFFFFFF;
            } else if (platform::MidiEventType(word) == platform::MIDI_EVENT_SHORT && (word & 0xF0) == 0x90 &&
                       ((word >> 16) & 0x7F) != 0) {
                // Reached only for note-ons with a velocity above 0, since a note-on with velocity
                // 0 is a note-off by MIDI convention.
                const double seconds = microseconds / 1e6;
                // Notes within 20 ms of the last recorded one are folded into it, so a chord
                // counts as one onset.
                if (onsets.empty() || seconds - onsets.back() > 0.02) onsets.push_back(seconds);
            }
        }
    }
    return false;
}

// Every onset of one list within the tolerance of one of the other, both ways.
bool Match(const char* what, const std::vector<double>& found, const std::vector<double>& wanted, double tolerance) {
    // The counts have to agree as well: found onsets at 1.000 and 1.005 both lie near a single
    // wanted 1.000, yet they are one too many.
    bool isMatched = found.size() == wanted.size();
    auto near = [&](double t, const std::vector<double>& list) {
        return std::any_of(list.begin(), list.end(), [&](double u) { return std::fabs(t - u) <= tolerance; });
    };
    // Neither loop stops at the first miss, so the output lists every stray onset in both
    // directions.
    for (double t : wanted) {
        if (!near(t, found)) {
            std::printf("%s: no onset near %.3f s\n", what, t);
            isMatched = false;
        }
    }
    for (double t : found) {
        if (!near(t, wanted)) {
            std::printf("%s: unexpected onset at %.3f s\n", what, t);
            isMatched = false;
        }
    }
    std::printf("%s: %zu onsets, %zu expected: %s\n", what, found.size(), wanted.size(),
                isMatched ? "match" : "MISMATCH");
    return isMatched;
}

int Render(int argc, char** argv) {
    const char* output = Option(argc, argv, "--out");
    // A result of 2 makes main print the usage line; 1 stands for a command that was understood
    // but failed.
    if (argc < 3 || output == nullptr) return 2;
    platform::MidiSynthSettings settings;
    const char* soundfont = Option(argc, argv, "--soundfont");
    settings.soundfontPath = soundfont != nullptr ? soundfont : platform::DefaultSoundfontPath();
    settings.reverb = settings.chorus = HasFlag(argc, argv, "--fx");
    MidiStreamPlayer player(settings, nullptr);
    if (!player.Open(ReadFile(argv[2]))) {
        std::fprintf(stderr, "zentrix-midi: %s refused\n", argv[2]);
        return 1;
    }
    if (!player.Play(false)) return 1;
    // Small blocks, so that the end is found within 64 samples.
    std::vector<int16_t> samples;
    int16_t block[64 * 2];
    // Ten minutes at 44100 frames a second. A song that never reports its end is cut there, and
    // what was rendered is still written.
    const size_t limit = size_t{44100} * 600;
    while (samples.size() / 2 < limit) {
        // Nothing plays on its own: this loop pulls the sound, 64 stereo frames or 128 values at a
        // time. The block is stored before Update is asked for the end, so the last one is kept.
        player.GetStream().Render(block, 64);
        samples.insert(samples.end(), block, block + 128);
        if (player.Update()) break;
    }
    return WriteWav(output, samples) ? 0 : 1;
}

int Onsets(int argc, char** argv) {
    if (argc < 3) return 2;
    std::vector<float> mono;
    int rate = 0;
    if (!ReadWav(argv[2], mono, rate) || rate <= 0) {
        std::fprintf(stderr, "zentrix-midi: %s is not a WAV file this tool reads\n", argv[2]);
        return 1;
    }
    const std::vector<double> found = FindOnsets(mono, rate);
    for (double t : found) std::printf("%.3f\n", t);
    const char* tolerance = Option(argc, argv, "--tolerance-ms");
    // The option is in milliseconds and the onsets in seconds: the default 10 becomes 0.010.
    const double seconds = (tolerance != nullptr ? std::atof(tolerance) : 10.0) / 1000.0;
    bool isMatched = true;
    if (const char* song = Option(argc, argv, "--expect")) {
        std::vector<double> wanted;
        if (!ExpectedOnsets(ReadFile(song), wanted)) return 1;
        isMatched = Match("ticks", found, wanted, seconds) && isMatched;
    }
    if (const char* reference = Option(argc, argv, "--against")) {
        std::vector<float> other;
        int otherRate = 0;
        if (!ReadWav(reference, other, otherRate) || otherRate <= 0) return 1;
        // Match stands before && so that its report is printed even when the tick check has
        // already failed.
        isMatched = Match("reference", found, FindOnsets(other, otherRate), seconds) && isMatched;
    }
    return isMatched ? 0 : 1;
}

std::string Dump(const std::vector<uint8_t>& file) {
    std::ostringstream out;
    MidiStreamConverter converter;
    // Set before Load so that track errors met while loading land in the same text, ahead of the
    // header line.
    converter.SetTrackErrorSink([&](int track, const char* text) { out << "track " << track << ": " << text << "\n"; });
    if (!converter.Load(file.data(), file.size())) {
        // A refusal is returned as text like any other dump, so a golden can record that a file
        // must be refused.
        out << "open refused\n";
        return out.str();
    }
    out << "header format " << converter.GetFormat() << " tracks " << converter.GetTrackCount() << " division "
        << converter.GetDivision() << "\n";
    // The converter's count only accumulates, so the difference is printed: from 2 to 5 gives "x3"
    // for this buffer.
    uint32_t skipped = 0;
    for (int number = 1; number <= 100000; ++number) {
        MidiStreamBuffer buffer;
        const int result = converter.Fill(buffer, number == 1, false);
        out << "buffer " << number << " result " << result << " events " << buffer.filled / 12 << "\n";
        char line[64];
        // Events are printed whatever the result was; the loop is left only further down, so the
        // last buffer shows up as well.
        for (uint32_t at = 0; at + 12 <= buffer.filled; at += 12) {
            uint32_t delta, word;
            std::memcpy(&delta, buffer.bytes + at, 4);
            std::memcpy(&word, buffer.bytes + at + 8, 4);
            // The longest line, with a ten-digit delta, has 25 characters and fits the 64 byte
            // buffer.
            std::snprintf(line, sizeof line, "  +%u 0x%08x\n", delta, word);
            out << line;
        }
        if (converter.GetSkippedMetaCount() != skipped) {
            out << "  meta skipped " << MIDI_CONVERT_META_SKIPPED << " x" << converter.GetSkippedMetaCount() - skipped
                << "\n";
            skipped = converter.GetSkippedMetaCount();
        }
        if (converter.HasPendingEvent()) out << "  buffer full " << MIDI_CONVERT_BUFFER_FULL << "\n";
        if (result != MIDI_CONVERT_OK) break;
    }
    return out.str();
}

int DumpCommand(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string text = Dump(ReadFile(argv[2]));
    const char* golden = Option(argc, argv, "--golden");
    if (golden == nullptr) {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    const std::vector<uint8_t> expected = ReadFile(golden);
    // The comparison is byte for byte, line ends included. On a difference the whole new text is
    // printed, ready to be compared with the golden.
    if (std::string(expected.begin(), expected.end()) == text) return 0;
    std::printf("zentrix-midi: %s differs from %s; it now reads:\n%s", argv[2], golden, text.c_str());
    return 1;
}

int WriteFixture(int argc, char** argv) {
    // Each form checks its argument count before it touches argv[3] or beyond; a form with too few
    // falls through to the usage result.
    if (argc >= 4 && std::strcmp(argv[2], "render") == 0) return WriteFile(argv[3], smf::RenderSong()) ? 0 : 1;
    if (argc >= 4 && std::strcmp(argv[2], "goldens") == 0) {
        // The directory must already exist. The first file that cannot be written ends the run,
        // leaving the earlier ones in place.
        for (const auto& [name, bytes] : smf::GoldenFixtures()) {
            if (!WriteFile(std::string(argv[3]) + "/" + name + ".mid", bytes)) return 1;
        }
        return 0;
    }
    if (argc >= 5 && std::strcmp(argv[2], "long") == 0) {
        // std::atoi gives 0 for text that is not a number, so such a length is passed on as 0
        // seconds.
        return WriteFile(argv[4], smf::LongSong(static_cast<uint32_t>(std::atoi(argv[3])))) ? 0 : 1;
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    // Starts as the usage result, so a missing or unknown command prints the usage and exits with
    // 2.
    int result = 2;
    if (command == "render") result = Render(argc, argv);
    if (command == "onsets") result = Onsets(argc, argv);
    if (command == "dump") result = DumpCommand(argc, argv);
    if (command == "write-fixture") result = WriteFixture(argc, argv);
    if (result == 2) {
        std::fprintf(stderr, "usage: zentrix-midi render|onsets|dump|write-fixture ... (see the source's head)\n");
    }
    return result;
}

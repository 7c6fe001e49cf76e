// The MIDI stream: events at their sample offsets through tempo changes,
// buffers handed back in order, pause, stop, reset and close, and the stream
// on a real audio thread racing its owner.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/MidiStream.h"

// FluidSynth loads soundfont samples on OpenMP threads; libgomp is not built
// for ThreadSanitizer, so its own bookkeeping would read as races.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libgomp.so.1\n"; }

namespace {

using platform::MidiBuffer;
using platform::MidiNotice;
using platform::MidiStream;

// Stream events packed as the stream reads them.
struct EventList {
    std::vector<uint8_t> bytes;
    EventList& Add(uint32_t delta, uint32_t word) {
        const uint32_t event[3] = {delta, 0, word};
        const auto* raw = reinterpret_cast<const uint8_t*>(event);
        bytes.insert(bytes.end(), raw, raw + sizeof event);
        return *this;
    }
    MidiBuffer Buffer(uintptr_t user = 0) const {
        MidiBuffer buffer;
        buffer.data = bytes.data();
        buffer.bytesRecorded = static_cast<uint32_t>(bytes.size());
        buffer.user = user;
        return buffer;
    }
};

constexpr uint32_t kFlaggedVolume = platform::MIDI_EVENT_CALLBACK | 0x7F07B0;
constexpr uint32_t Tempo(uint32_t microseconds) { return platform::MIDI_EVENT_TEMPO << 24 | microseconds; }

struct Heard {
    MidiNotice notice;
    uintptr_t user;
    uint32_t offset;
    uint64_t sample;
};

// A stream without a synthesiser that records every notice with the sample
// position at which it came.
class StreamRecorder {
public:
    StreamRecorder() : stream({}, nullptr) {}
    bool Open(uint32_t division = 480) {
        const bool opened = stream.Open([this](MidiNotice notice, MidiBuffer* buffer, uint32_t offset) {
            heard.push_back({notice, buffer->user, offset, stream.GetSamplePosition()});
            if (onNotice) onNotice(notice, buffer);
        });
        return opened && stream.SetTimeDiv(division);
    }
    void Render(size_t frames, size_t block = 1000) {
        std::vector<int16_t> samples(block * 2);
        while (frames > 0) {
            const size_t now = std::min(frames, block);
            stream.Render(samples.data(), now);
            frames -= now;
        }
    }

    MidiStream stream;
    std::vector<Heard> heard;
    std::function<void(MidiNotice, MidiBuffer*)> onNotice;
};

TEST(MidiStream, EventsPlayAtTicksTimesTempoOverDivision) {
    StreamRecorder recorder;
    ASSERT_TRUE(recorder.Open(480));
    EventList events;
    events
        .Add(480, kFlaggedVolume)  // 0.5 s at the default 500,000
        .Add(0, Tempo(250000))
        .Add(480, kFlaggedVolume)  // 0.25 s later
        .Add(0, Tempo(0))          // ignored: the clock never stops
        .Add(96, kFlaggedVolume);
    MidiBuffer buffer = events.Buffer(7);
    ASSERT_TRUE(recorder.stream.Out(&buffer));
    ASSERT_TRUE(recorder.stream.Restart());
    recorder.Render(44100, 777);  // blocks of an odd size: offsets fall inside them
    ASSERT_EQ(recorder.heard.size(), 4u);
    const uint64_t expected[] = {22050, 33075, 33075 + 2205};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recorder.heard[i].notice, MidiNotice::Position);
        EXPECT_EQ(recorder.heard[i].sample, expected[i]);
    }
    EXPECT_EQ(recorder.heard[0].offset, 0u);
    EXPECT_EQ(recorder.heard[1].offset, 24u);
    EXPECT_EQ(recorder.heard[2].offset, 48u);
    EXPECT_EQ(recorder.heard[3].notice, MidiNotice::Done);
    EXPECT_EQ(recorder.heard[3].user, 7u);
}

TEST(MidiStream, BuffersComeBackInOrderAndMayBeRefilledFromTheNotice) {
    StreamRecorder recorder;
    ASSERT_TRUE(recorder.Open(96));
    EventList events;
    events.Add(0, 0x403C90).Add(96, 0x003C80);  // half a second each
    MidiBuffer first = events.Buffer(1);
    MidiBuffer second = events.Buffer(2);
    int refills = 0;
    recorder.onNotice = [&](MidiNotice notice, MidiBuffer* buffer) {
        if (notice == MidiNotice::Done && refills < 2) {
            ++refills;
            EXPECT_TRUE(recorder.stream.Out(buffer));
        }
    };
    ASSERT_TRUE(recorder.stream.Out(&first));
    ASSERT_TRUE(recorder.stream.Out(&second));
    ASSERT_TRUE(recorder.stream.Restart());
    recorder.Render(44100 * 3);
    std::vector<uintptr_t> order;
    std::vector<uint64_t> samples;
    for (const Heard& heard : recorder.heard) {
        order.push_back(heard.user);
        samples.push_back(heard.sample);
    }
    EXPECT_EQ(order, (std::vector<uintptr_t>{1, 2, 1, 2}));
    // The deltas carry on across buffers: each one ends half a second on.
    EXPECT_EQ(samples, (std::vector<uint64_t>{22050, 44100, 66150, 88200}));
}

TEST(MidiStream, PauseFreezesTheClockAndRestartContinuesIt) {
    StreamRecorder recorder;
    ASSERT_TRUE(recorder.Open(480));
    EventList events;
    events.Add(480, kFlaggedVolume);
    MidiBuffer buffer = events.Buffer();
    ASSERT_TRUE(recorder.stream.Out(&buffer));
    ASSERT_TRUE(recorder.stream.Restart());
    recorder.Render(10000);
    ASSERT_TRUE(recorder.stream.Pause());
    recorder.Render(44100);
    EXPECT_TRUE(recorder.heard.empty());
    EXPECT_EQ(recorder.stream.GetSamplePosition(), 10000u);
    ASSERT_TRUE(recorder.stream.Restart());
    recorder.Render(20000);
    ASSERT_FALSE(recorder.heard.empty());
    EXPECT_EQ(recorder.heard[0].sample, 22050u);
}

TEST(MidiStream, StopAndResetHandEveryQueuedBufferBackAndCloseDropsThem) {
    StreamRecorder recorder;
    ASSERT_TRUE(recorder.Open(480));
    EventList events;
    events.Add(4800, 0x003C90);
    MidiBuffer a = events.Buffer(1), b = events.Buffer(2), c = events.Buffer(3);
    ASSERT_TRUE(recorder.stream.Out(&a));
    ASSERT_TRUE(recorder.stream.Out(&b));
    ASSERT_TRUE(recorder.stream.Restart());
    recorder.Render(1000);
    ASSERT_TRUE(recorder.stream.Stop());
    ASSERT_EQ(recorder.heard.size(), 2u);
    EXPECT_EQ(recorder.heard[0].user, 1u);
    EXPECT_EQ(recorder.heard[1].user, 2u);
    EXPECT_EQ(recorder.stream.GetSamplePosition(), 0u);

    ASSERT_TRUE(recorder.stream.Out(&c));
    ASSERT_TRUE(recorder.stream.Reset());
    ASSERT_EQ(recorder.heard.size(), 3u);
    EXPECT_EQ(recorder.heard[2].user, 3u);

    ASSERT_TRUE(recorder.stream.Out(&a));
    ASSERT_TRUE(recorder.stream.Close());
    EXPECT_EQ(recorder.heard.size(), 3u);
    EXPECT_FALSE(recorder.stream.Out(&a));
    EXPECT_FALSE(recorder.stream.Restart());
    EXPECT_FALSE(recorder.stream.Close());
}

TEST(MidiStream, TimeDivisionRefusesZeroAndSmpte) {
    StreamRecorder recorder;
    ASSERT_TRUE(recorder.Open(96));
    EXPECT_FALSE(recorder.stream.SetTimeDiv(0));
    EXPECT_FALSE(recorder.stream.SetTimeDiv(0xE728));
    EXPECT_TRUE(recorder.stream.SetTimeDiv(1));
    EXPECT_FALSE(recorder.Open());  // open already
}

int Peak(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(int{s}));
    return peak;
}

TEST(MidiStream, TheSynthesiserSoundsNotesAndResetSilencesThem) {
    platform::MidiSynthSettings settings;
    settings.soundfontPath = platform::DefaultSoundfontPath();
    settings.reverb = settings.chorus = false;
    MidiStream stream(settings, nullptr);
    ASSERT_TRUE(stream.Open([](MidiNotice, MidiBuffer*, uint32_t) {}));
    ASSERT_TRUE(stream.HasSynth());
    EventList events;
    events.Add(0, 0x000013C0).Add(0, 0x7F4590);  // organ, a held A4
    MidiBuffer buffer = events.Buffer();
    ASSERT_TRUE(stream.Out(&buffer));
    ASSERT_TRUE(stream.Restart());
    std::vector<int16_t> samples(4410 * 2);
    stream.Render(samples.data(), 4410);
    stream.Render(samples.data(), 4410);
    EXPECT_GT(Peak(samples), 1000);
    ASSERT_TRUE(stream.Reset());
    stream.Render(samples.data(), 4410);  // the voices' last few milliseconds
    stream.Render(samples.data(), 4410);
    EXPECT_LT(Peak(samples),
              33);  // under -60 dBFS: only the dither is left   // under -60 dBFS: only the dither is left
}

TEST(MidiStream, ABadSoundfontFailsOpen) {
    platform::MidiSynthSettings settings;
    settings.soundfontPath = "/nonexistent/font.sf2";
    MidiStream stream(settings, nullptr);
    EXPECT_FALSE(stream.Open([](MidiNotice, MidiBuffer*, uint32_t) {}));
    EXPECT_FALSE(stream.IsOpen());
}

// The owner pauses, restarts, stops, reopens and refills while SDL's dummy
// driver renders on its own thread and the notices refill from there.
TEST(MidiStreamThreads, OwnerAndAudioThreadRaceCleanly) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::unique_ptr<platform::Audio> audio = platform::CreateSdlAudio();
    ASSERT_TRUE(audio->Open());
    MidiStream stream({}, audio.get());
    EventList events;
    events.Add(0, kFlaggedVolume).Add(10, 0x003C90);  // a few ms each at division 96
    MidiBuffer buffers[2] = {events.Buffer(0), events.Buffer(1)};
    std::atomic<int> done{0}, positions{0};
    std::atomic<bool> refill{true};
    std::mutex heardMutex;
    std::condition_variable heard;
    auto callback = [&](MidiNotice notice, MidiBuffer* buffer, uint32_t) {
        if (notice == MidiNotice::Position) {
            std::lock_guard lock(heardMutex);
            ++positions;
            heard.notify_all();
            return;
        }
        ++done;
        if (refill.load()) (void)stream.Out(buffer);
    };
    for (int round = 0; round < 200; ++round) {
        refill = true;
        ASSERT_TRUE(stream.Open(callback));
        ASSERT_TRUE(stream.SetTimeDiv(96));
        ASSERT_TRUE(stream.Out(&buffers[0]));
        ASSERT_TRUE(stream.Out(&buffers[1]));
        ASSERT_TRUE(stream.Restart());
        if (round % 3 == 0) {
            stream.Pause();
            ASSERT_TRUE(stream.Restart());
        }
        if (round % 10 == 0) {
            // Let the audio thread play some of it first.
            std::unique_lock lock(heardMutex);
            const int before = positions.load();
            heard.wait_for(lock, std::chrono::seconds(1), [&] { return positions.load() > before + 2; });
        }
        refill = false;
        stream.Stop();
        if (round % 2 == 0) stream.Reset();
        ASSERT_TRUE(stream.Close());
    }
    // Each round handed back at least the two buffers it queued.
    EXPECT_GE(done.load(), 400);
    EXPECT_GT(positions.load(), 40);
    audio->Close();
}

}  // namespace

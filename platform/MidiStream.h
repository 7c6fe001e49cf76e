#pragma once
// A MIDI output stream: the caller queues buffers of 12-byte stream events
// (delta ticks, stream id, event word), the stream plays them in order on a
// FluidSynth synthesiser and hands each buffer back once it has played.
//
// Time: ticks become samples as microseconds = ticks x tempo / division, with
// tempo 500,000 until a tempo event. Each short event is applied at its own
// sample offset inside the block being rendered.
//
// Threads: the owner calls every method on one thread. With a device the
// audio thread renders (the device's music slot); without one the owner
// calls Render itself, which needs no sound card. The callback comes from the
// rendering thread (or from Stop/Reset on the owner's thread, for buffers
// they hand back), never while the stream's own lock is held, so it may call
// Out; it must not call Stop, Reset, Pause, Restart or Close.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "platform/Audio.h"

namespace platform {

inline constexpr uint32_t MIDI_EVENT_BYTES = 12;
// Event word: type in the top byte, flags above it.
inline constexpr uint32_t MIDI_EVENT_CALLBACK = 0x40000000;  // raise Position when played
inline constexpr uint32_t MIDI_EVENT_SHORT = 0x00;           // status | data1 << 8 | data2 << 16
inline constexpr uint32_t MIDI_EVENT_TEMPO = 0x01;           // microseconds per quarter, 24 bits
inline constexpr uint32_t MIDI_EVENT_NOP = 0x02;
inline constexpr uint32_t MIDI_DEFAULT_TEMPO = 500000;

inline uint32_t MidiEventType(uint32_t word) { return (word >> 24) & 0x3F; }

// One queued buffer. The owner keeps it alive until it comes back in Done,
// or until Stop, Reset or Close.
struct MidiBuffer {
    const uint8_t* data = nullptr;
    uint32_t bytesRecorded = 0;  // a whole number of events is played; a tail is ignored
    uintptr_t user = 0;
};

enum class MidiNotice {
    Done,      // the buffer has played (or was handed back by Stop/Reset)
    Position,  // an event flagged MIDI_EVENT_CALLBACK has played; offset is its byte offset
};

using MidiStreamCallback = std::function<void(MidiNotice notice, MidiBuffer* buffer, uint32_t offset)>;

struct MidiSynthSettings {
    // Empty: no synthesiser; events are timed and notices raised, output is silence.
    std::string soundfontPath;
    bool reverb = true;
    bool chorus = true;
    double gain = 0.5;
};

// The soundfont path used when no setting names one.
const char* DefaultSoundfontPath();

class MidiStream final : public MusicRenderer {
public:
    // device: where the stream plays (not owned); null renders only through Render.
    MidiStream(MidiSynthSettings settings, Audio* device);
    ~MidiStream() override;
    MidiStream(const MidiStream&) = delete;
    MidiStream& operator=(const MidiStream&) = delete;

    // Loads the synthesiser on first use and takes the device's music slot.
    // False when open already or the soundfont fails.
    [[nodiscard]] bool Open(MidiStreamCallback callback);
    bool IsOpen() const;
    // Ticks per quarter note; 0 and SMPTE (top bit) are refused.
    [[nodiscard]] bool SetTimeDiv(uint32_t division);
    [[nodiscard]] bool Out(MidiBuffer* buffer);
    // Starts the clock, or continues it after Pause.
    [[nodiscard]] bool Restart();
    // Freezes the clock; sounding notes are released.
    bool Pause();
    // Clock back to 0, notes off, every queued buffer handed back (Done).
    bool Stop();
    // All sounds off and controllers reset, every queued buffer handed back.
    bool Reset();
    // Leaves the device; queued buffers are dropped without notice. Waits
    // until no notice is being delivered.
    bool Close();

    bool HasSynth() const { return synth_ != nullptr; }
    uint64_t GetSamplePosition() const;

    // Renders frames of interleaved stereo into samples (overwriting them).
    void Render(int16_t* samples, size_t frames);
    void RenderMusic(int16_t* samples, size_t frames) override { Render(samples, frames); }

private:
    struct Notice {
        MidiNotice kind;
        MidiBuffer* buffer;
        uint32_t offset;
    };

    bool LoadSynth();
    void FreeSynth();
    void ApplyShortEvent(uint32_t word);
    void SynthesiseLocked(int16_t* samples, size_t frames);
    // Hands queued buffers back with the lock released.
    void ReturnAll(std::unique_lock<std::mutex>& lock);
    void Deliver(std::unique_lock<std::mutex>& lock, const Notice& notice);
    void ResetClockLocked();
    double SamplesPerTick() const;

    MidiSynthSettings settings_;
    Audio* device_;  // not owned
    void* fluidSettings_ = nullptr;
    void* synth_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    MidiStreamCallback callback_;
    bool isOpen_ = false;
    bool isRunning_ = false;
    int delivering_ = 0;  // notices being delivered right now
    std::deque<MidiBuffer*> queue_;
    uint32_t offset_ = 0;      // into the front buffer
    bool isFrontDue_ = false;  // frontDue_ holds the front event's time
    double frontDue_ = 0;      // samples
    double lastDue_ = 0;       // time of the last event played
    uint64_t samplePosition_ = 0;
    uint32_t division_ = 96;
    uint32_t tempo_ = MIDI_DEFAULT_TEMPO;
};

}  // namespace platform

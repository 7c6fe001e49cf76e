// The MIDI stream on FluidSynth. The event clock counts output samples: it
// moves only while the stream runs, so a pause freezes it and the synthesiser
// keeps rendering the release of the notes it let go.
#include "platform/MidiStream.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace platform {

namespace {

fluid_synth_t* AsSynth(void* synth) { return static_cast<fluid_synth_t*>(synth); }

// Copies the bytes because a buffer's data pointer has no promised alignment, so reading it
// through a uint32_t pointer could be undefined.
uint32_t ReadWord(const uint8_t* bytes) {
    uint32_t value;
    std::memcpy(&value, bytes, sizeof value);  // stream events are host-order words
    return value;
}

// The static initialiser runs on the first call only, even with several threads. FluidSynth's log
// handlers are process-wide, so this silences info and debug text for every synthesiser; warnings
// and errors still come through.
void QuietFluidLog() {
    static const bool once = [] {
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
        return true;
    }();
    (void)once;
}

}  // namespace

const char* DefaultSoundfontPath() { return "/usr/share/sounds/sf2/TimGM6mb.sf2"; }

MidiStream::MidiStream(MidiSynthSettings settings, Audio* device) : settings_(std::move(settings)), device_(device) {}

MidiStream::~MidiStream() {
    Close();
    FreeSynth();
}

// True does not mean that a synthesiser exists: with an empty soundfont path synth_ stays null, so
// each use of it tests for null first. Close keeps a loaded synthesiser, so a second Open reuses
// it. The members are set only once everything has loaded, so a failed call leaves nothing behind
// and can be tried again.
bool MidiStream::LoadSynth() {
    if (synth_ != nullptr || settings_.soundfontPath.empty()) return true;
    QuietFluidLog();
    fluid_settings_t* fluidSettings = new_fluid_settings();
    if (fluidSettings == nullptr) return false;
    fluid_settings_setnum(fluidSettings, "synth.sample-rate", AUDIO_SAMPLE_RATE);
    fluid_settings_setint(fluidSettings, "synth.reverb.active", settings_.reverb ? 1 : 0);
    fluid_settings_setint(fluidSettings, "synth.chorus.active", settings_.chorus ? 1 : 0);
    fluid_settings_setnum(fluidSettings, "synth.gain", settings_.gain);
    fluid_synth_t* synth = new_fluid_synth(fluidSettings);
    if (synth == nullptr || fluid_synth_sfload(synth, settings_.soundfontPath.c_str(), 1) == FLUID_FAILED) {
        // The synthesiser goes before the settings it was built from; FreeSynth keeps the same
        // order.
        if (synth != nullptr) delete_fluid_synth(synth);
        delete_fluid_settings(fluidSettings);
        return false;
    }
    fluidSettings_ = fluidSettings;
    synth_ = synth;
    return true;
}

void MidiStream::FreeSynth() {
    if (synth_ != nullptr) delete_fluid_synth(AsSynth(synth_));
    if (fluidSettings_ != nullptr) delete_fluid_settings(static_cast<fluid_settings_t*>(fluidSettings_));
    synth_ = nullptr;
    fluidSettings_ = nullptr;
}

// The state is complete before the device learns of the renderer, since the audio thread may enter
// Render as soon as the slot is set.
bool MidiStream::Open(MidiStreamCallback callback) {
    {
        std::lock_guard lock(mutex_);
        if (isOpen_) return false;
        if (!LoadSynth()) return false;
        callback_ = std::move(callback);
        isOpen_ = true;
        isRunning_ = false;
        queue_.clear();
        ResetClockLocked();
    }
    if (device_ != nullptr) device_->SetMusicRenderer(this);
    return true;
}

bool MidiStream::IsOpen() const {
    std::lock_guard lock(mutex_);
    return isOpen_;
}

bool MidiStream::SetTimeDiv(uint32_t division) {
    // Zero would make SamplesPerTick divide by zero. 0x7FFF (32767) is the largest division taken,
    // and 0x8000 is the first one refused for its top bit.
    if (division == 0 || division > 0x7FFF) return false;
    std::lock_guard lock(mutex_);
    if (!isOpen_) return false;
    division_ = division;
    return true;
}

// Only the pointer is queued, and it may be queued before Restart: nothing is played from it until
// the clock runs.
bool MidiStream::Out(MidiBuffer* buffer) {
    if (buffer == nullptr) return false;
    std::lock_guard lock(mutex_);
    if (!isOpen_) return false;
    queue_.push_back(buffer);
    return true;
}

bool MidiStream::Restart() {
    std::lock_guard lock(mutex_);
    if (!isOpen_) return false;
    isRunning_ = true;
    return true;
}

// The queue, the offset and the due time stay as they are, so Restart waits out just the samples
// that were left before the next event. Channel -1 means all channels.
bool MidiStream::Pause() {
    std::lock_guard lock(mutex_);
    if (!isOpen_) return false;
    isRunning_ = false;
    if (synth_ != nullptr) fluid_synth_all_notes_off(AsSynth(synth_), -1);
    return true;
}

bool MidiStream::Stop() {
    std::unique_lock lock(mutex_);
    if (!isOpen_) return false;
    isRunning_ = false;
    // The clock is reset and the stream halted before ReturnAll, because that releases the lock
    // between notices and Render may run in the gaps.
    ResetClockLocked();
    if (synth_ != nullptr) fluid_synth_all_notes_off(AsSynth(synth_), -1);
    ReturnAll(lock);
    return true;
}

bool MidiStream::Reset() {
    std::unique_lock lock(mutex_);
    if (!isOpen_) return false;
    isRunning_ = false;
    ResetClockLocked();
    if (synth_ != nullptr) {
        // Sounds off cuts the voices at once, where the notes off in Pause and Stop lets them ring
        // out their release. Controller 121 is MIDI's Reset All Controllers.
        fluid_synth_all_sounds_off(AsSynth(synth_), -1);
        for (int channel = 0; channel < 16; ++channel) fluid_synth_cc(AsSynth(synth_), channel, 121, 0);
    }
    ReturnAll(lock);
    return true;
}

bool MidiStream::Close() {
    {
        std::lock_guard lock(mutex_);
        if (!isOpen_) return false;
        isRunning_ = false;
    }
    // Leaving the device's slot waits for the audio thread to leave Render.
    if (device_ != nullptr) device_->SetMusicRenderer(nullptr);
    std::unique_lock lock(mutex_);
    // A callback runs without the lock, so an unlocked mutex does not prove that none is active;
    // the count does. The queue is cleared after the wait because isOpen_ is still true until
    // then, and a late callback may have queued another buffer through Out.
    idle_.wait(lock, [this] { return delivering_ == 0; });
    queue_.clear();
    ResetClockLocked();
    if (synth_ != nullptr) fluid_synth_all_sounds_off(AsSynth(synth_), -1);
    callback_ = nullptr;
    isOpen_ = false;
    return true;
}

uint64_t MidiStream::GetSamplePosition() const {
    std::lock_guard lock(mutex_);
    return samplePosition_;
}

// The caller holds mutex_. The queue and division_ are left alone, so a division set earlier
// outlives Stop, Reset and Close.
void MidiStream::ResetClockLocked() {
    offset_ = 0;
    isFrontDue_ = false;
    frontDue_ = 0;
    lastDue_ = 0;
    samplePosition_ = 0;
    tempo_ = MIDI_DEFAULT_TEMPO;
}

// With the default tempo and 96 ticks per quarter, a tick lasts 500000 / 96 = 5208.3 microseconds;
// this is that time in samples. The product is formed in double since it could overflow 32 bits.
double MidiStream::SamplesPerTick() const {
    return static_cast<double>(tempo_) * AUDIO_SAMPLE_RATE / (static_cast<double>(division_) * 1e6);
}

void MidiStream::ReturnAll(std::unique_lock<std::mutex>& lock) {
    std::deque<MidiBuffer*> returned;
    // The queue is emptied in one swap because Deliver drops the lock: a callback may call Out,
    // which would upset a loop over queue_ itself. Buffers added that way stay queued and are not
    // handed back here.
    returned.swap(queue_);
    offset_ = 0;
    isFrontDue_ = false;
    for (MidiBuffer* buffer : returned) Deliver(lock, Notice{MidiNotice::Done, buffer, 0});
}

// Enters and leaves with the lock held but releases it around the call, so callers must read the
// stream's state afresh afterwards. The callback is copied and the delivery counted before
// unlocking, which is what lets Close wait for it.
void MidiStream::Deliver(std::unique_lock<std::mutex>& lock, const Notice& notice) {
    if (!callback_) return;
    MidiStreamCallback callback = callback_;
    ++delivering_;
    lock.unlock();
    callback(notice.kind, notice.buffer, notice.offset);
    lock.lock();
    if (--delivering_ == 0) idle_.notify_all();
}

// The word 0x00643C90 splits into status 0x90, data1 0x3C and data2 0x64: note on, channel 0, key
// 60, velocity 100.
void MidiStream::ApplyShortEvent(uint32_t word) {
    if (synth_ == nullptr) return;
    fluid_synth_t* synth = AsSynth(synth_);
    const int status = static_cast<int>(word & 0xFF);
    const int data1 = static_cast<int>((word >> 8) & 0x7F);
    const int data2 = static_cast<int>((word >> 16) & 0x7F);
    const int channel = status & 0x0F;
    switch (status & 0xF0) {
        case 0x80: fluid_synth_noteoff(synth, channel, data1); break;
        case 0x90: fluid_synth_noteon(synth, channel, data1, data2); break;  // velocity 0 is a note off
        case 0xA0: fluid_synth_key_pressure(synth, channel, data1, data2); break;
        case 0xB0: fluid_synth_cc(synth, channel, data1, data2); break;
        case 0xC0: fluid_synth_program_change(synth, channel, data1); break;
        case 0xD0: fluid_synth_channel_pressure(synth, channel, data1); break;
        // The bend has 14 bits with data2 as the upper seven: data1 0 and data2 64 give 8192, the
        // centre.
        case 0xE0: fluid_synth_pitch_bend(synth, channel, data2 << 7 | data1); break;
        default: break;  // not a channel message
    }
}

void MidiStream::SynthesiseLocked(int16_t* samples, size_t frames) {
    if (synth_ == nullptr) {
        // Silence is all-zero bytes: one memset in any build, where an
        // unoptimised, instrumented fill stores one sample at a time.
        std::memset(samples, 0, frames * AUDIO_CHANNELS * sizeof *samples);
        return;
    }
    // Both channels go to the same array, left from index 0 and right from index 1, each stepping
    // by 2, which interleaves them.
    fluid_synth_write_s16(AsSynth(synth_), static_cast<int>(frames), samples, 0, 2, samples, 1, 2);
}

// Alternates between playing due events and synthesising up to the next one, so an event takes
// effect at its own sample and not at the block's edge. The lock is held throughout except while a
// notice is delivered.
void MidiStream::Render(int16_t* samples, size_t frames) {
    std::unique_lock lock(mutex_);
    size_t rendered = 0;
    while (rendered < frames) {
        size_t block = frames - rendered;
        // Play every event that is due at this sample, then render up to the next one.
        while (isRunning_ && !queue_.empty()) {
            MidiBuffer* buffer = queue_.front();
            // Rounds down to whole events: 30 recorded bytes give 24, which is two events.
            const uint32_t usable = buffer->bytesRecorded / MIDI_EVENT_BYTES * MIDI_EVENT_BYTES;
            if (offset_ >= usable) {
                // The buffer leaves the queue before its notice, so the callback may refill it and
                // queue it again. It is not touched after that.
                queue_.pop_front();
                offset_ = 0;
                isFrontDue_ = false;
                Deliver(lock, Notice{MidiNotice::Done, buffer, 0});
                continue;
            }
            const uint8_t* event = buffer->data + offset_;
            if (!isFrontDue_) {
                // Counts from the last event's exact time, not from samplePosition_, so fractions
                // of a sample never add up to drift. If the queue ran dry while the clock went on,
                // new events can already be overdue and are then played at once.
                frontDue_ = lastDue_ + ReadWord(event) * SamplesPerTick();
                // Keeps the time across calls to Render, so that a delta is added once and a later
                // tempo event changes only the deltas after it.
                isFrontDue_ = true;
            }
            if (frontDue_ > static_cast<double>(samplePosition_)) break;
            const uint32_t word = ReadWord(event + 8);
            const uint32_t eventOffset = offset_;
            // The cursor moves past the event before any notice drops the lock; eventOffset keeps
            // the old place for the notice.
            lastDue_ = frontDue_;
            isFrontDue_ = false;
            offset_ += MIDI_EVENT_BYTES;
            switch (MidiEventType(word)) {
                case MIDI_EVENT_SHORT: ApplyShortEvent(word); break;
                case MIDI_EVENT_TEMPO:
                    // A zero tempo would stop the clock for good.
                    if ((word & 0xFFFFFF) != 0) tempo_ = word & 0xFFFFFF;
                    break;
                default: break;
            }
            if ((word & MIDI_EVENT_CALLBACK) != 0) Deliver(lock, Notice{MidiNotice::Position, buffer, eventOffset});
        }
        if (isRunning_ && isFrontDue_) {
            // An event 100.25 samples ahead gives a block of 101, after which it counts as due.
            // The lower bound of 1 makes sure that the outer loop advances.
            const double wait = std::ceil(frontDue_ - static_cast<double>(samplePosition_));
            block = std::min(block, static_cast<size_t>(std::max(wait, 1.0)));
        }
        SynthesiseLocked(samples + rendered * AUDIO_CHANNELS, block);
        if (isRunning_) samplePosition_ += block;
        rendered += block;
    }
}

}  // namespace platform

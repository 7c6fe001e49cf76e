// The player's two sides. The audio side (OnMidiOutDone) refills a returned
// buffer, or at the end of the song counts the buffers home and marks the
// song ended; it never stops or closes the stream. Everything that stops,
// waits, closes or reopens runs on the owner's thread.
#include "engine/MidiStreamPlayer.h"

#include <chrono>
#include <cstring>

#include "engine/EngineLog.h"

// Keeps a song going by circulating two buffers between the converter and the platform stream.
// Open loads the image, SetUpStream opens the stream and queues the first buffers, and Play
// restarts it; after that each returned buffer drives the next conversion in OnMidiOutDone. The
// two threads coordinate through status_ and outstanding_ under mutex_: a song that runs out goes
// from NORMAL through ENDING to STOPPED, while Stop goes through STOPPING. A natural end reaches
// the owner only as ended_, so Update has to be called regularly or playing_ stays set.
MidiStreamPlayer::MidiStreamPlayer(platform::MidiSynthSettings settings, platform::Audio* device)
    : stream_(std::move(settings), device) {
    for (int& volume : channelVolumes_) volume = 100;
    for (int i = 0; i < 2; ++i) {
        // The header points into this object and carries its index, by which OnMidiOutDone finds
        // the buffer again.
        buffers_[i].header.data = buffers_[i].bytes;
        buffers_[i].header.user = static_cast<uintptr_t>(i);
    }
    // Fill runs with mutex_ held, so an OnTrackError override must not call methods that lock it,
    // such as IsPlaying; the mutex is not recursive.
    converter_.SetTrackErrorSink([this](int track, const char* text) { OnTrackError(track, text); });
}

// Derived parts are already destroyed here, so OnError and OnMidiOutClose reached from this Stop
// run the base versions.
MidiStreamPlayer::~MidiStreamPlayer() { Stop(false); }

bool MidiStreamPlayer::Open(std::vector<uint8_t> data) {
    if (converter_.IsLoaded()) return false;
    // Moved into the member before Load, because the converter keeps a pointer to these bytes
    // instead of a copy.
    data_ = std::move(data);
    if (!converter_.Load(data_.data(), data_.size())) {
        data_.clear();
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        for (int& volume : channelVolumes_) volume = 100;
    }
    return SetUpStream();
}

bool MidiStreamPlayer::SetUpStream() {
    if (!stream_.IsOpen()) {
        const bool opened =
            stream_.Open([this](platform::MidiNotice notice, platform::MidiBuffer* buffer, uint32_t offset) {
                if (notice == platform::MidiNotice::Done) {
                    OnMidiOutDone(buffer);
                } else {
                    OnMidiOutPositionCB(buffer, offset);
                }
            });
        if (!opened) {
            OnError(1);
            return false;
        }
        OnMidiOutOpen();
    }
    if (!stream_.SetTimeDiv(converter_.GetDivision())) return false;
    std::lock_guard lock(mutex_);
    outstanding_ = 0;
    for (int i = 0; i < 2; ++i) {
        MidiStreamBuffer& buffer = buffers_[i];
        // Only the first buffer resets the flags, so the second sees a song that ended in the
        // first. Unlooped, a short song fills buffer 0, gets DONE for buffer 1 and starts with
        // outstanding_ at 1.
        const int result = converter_.Fill(buffer, i == 0, looped_);
        if (result == MIDI_CONVERT_DONE) break;
        if (result != MIDI_CONVERT_OK) return false;
        buffer.header.bytesRecorded = buffer.filled;
        if (!stream_.Out(&buffer.header)) {
            OnError(2);
            return false;
        }
        ++outstanding_;
    }
    currentBuffer_ = 0;
    return true;
}

bool MidiStreamPlayer::Play(bool looped) {
    {
        std::unique_lock lock(mutex_);
        if (paused_ && playing_) {
            // Continue and Stop lock mutex_ themselves, so it is released first.
            lock.unlock();
            Continue();
            return true;
        }
        if (playing_) {
            lock.unlock();
            Stop(true);
        }
    }
    if (!converter_.IsLoaded()) return false;
    if (!stream_.IsOpen() && !SetUpStream()) return false;
    {
        std::lock_guard lock(mutex_);
        status_ = MIDI_STATUS_NORMAL;
        if (!looped_) converter_.SetInsertTempo(true);
        playing_ = true;
        looped_ = looped;
        if (outstanding_ == 0) FinishLocked();  // nothing left to play: ended at once
    }
    if (!stream_.Restart()) {
        OnError(3);
        std::lock_guard lock(mutex_);
        playing_ = false;
        return false;
    }
    return true;
}

// The caller holds mutex_. Setting ended_ is what tells a natural end from a requested stop.
void MidiStreamPlayer::FinishLocked() {
    status_ = MIDI_STATUS_STOPPED;
    ended_ = true;
    stopped_.notify_all();
}

void MidiStreamPlayer::OnMidiOutDone(platform::MidiBuffer* header) {
    std::lock_guard lock(mutex_);
    if (status_ == MIDI_STATUS_STOPPED) return;
    --outstanding_;
    // No refill once ending or stopping. With two buffers queued and nothing left to convert, the
    // first return leaves outstanding_ at 1 and sets ENDING; the second brings it to 0 and
    // finishes the song.
    if (status_ == MIDI_STATUS_ENDING || status_ == MIDI_STATUS_STOPPING) {
        if (outstanding_ <= 0) {
            if (status_ == MIDI_STATUS_ENDING) {
                FinishLocked();
            } else {
                status_ = MIDI_STATUS_STOPPED;
                stopped_.notify_all();
            }
        }
        return;
    }
    MidiStreamBuffer& buffer = buffers_[header->user & 1];
    const int result = converter_.Fill(buffer, false, looped_);
    if (result == MIDI_CONVERT_OK) {
        buffer.header.bytesRecorded = buffer.filled;
        if (stream_.Out(&buffer.header)) {
            ++outstanding_;
            currentBuffer_ = 1 - currentBuffer_;
            return;
        }
    }
    // The song is converted, or cannot be converted further: let the last
    // buffers drain and end it, rather than leave it playing silence forever.
    status_ = MIDI_STATUS_ENDING;
    // If this was the only buffer out, no later return would finish the song, so it is finished
    // here.
    if (outstanding_ <= 0) FinishLocked();
}

void MidiStreamPlayer::OnMidiOutPositionCB(platform::MidiBuffer* header, uint32_t offset) {
    if (offset + platform::MIDI_EVENT_BYTES > header->bytesRecorded) return;
    uint32_t word;
    // The event word is the third of the event's three 32-bit words; memcpy avoids relying on the
    // alignment of the byte buffer.
    std::memcpy(&word, header->data + offset + 8, sizeof word);
    if (platform::MidiEventType(word) != platform::MIDI_EVENT_SHORT) return;
    const uint32_t status = word & 0xFF;
    if ((status & 0xF0) != 0xB0 || ((word >> 8) & 0xFF) != MIDI_CONTROLLER_VOLUME) return;
    std::lock_guard lock(mutex_);
    // Scales 0..127 to percent, rounding down: 127 gives 100 and 64 gives 50. The low status
    // nibble is the channel.
    channelVolumes_[status & 0x0F] = static_cast<int>(((word >> 16) & 0xFF) * 100 / 127);
}

bool MidiStreamPlayer::Stop(bool reopen) {
    bool mustStop = false;
    {
        std::lock_guard lock(mutex_);
        mustStop = status_ != MIDI_STATUS_STOPPED;
        paused_ = false;
        playing_ = false;
        // Must be set before the stream is stopped: under NORMAL, OnMidiOutDone would refill the
        // returned buffers and queue them again. The lock is dropped first because those returns
        // take it too.
        if (mustStop && status_ != MIDI_STATUS_ENDING) status_ = MIDI_STATUS_STOPPING;
    }
    if (mustStop && stream_.IsOpen()) {
        // The stream hands every queued buffer back, here or on the audio
        // thread for one it was just finishing.
        if (!stream_.Stop()) OnError(4);
        if (!stream_.Reset()) OnError(5);
        std::unique_lock lock(mutex_);
        const bool returned = stopped_.wait_for(lock, std::chrono::milliseconds(returnWaitMs_),
                                                [this] { return status_ == MIDI_STATUS_STOPPED || outstanding_ <= 0; });
        if (!returned) WriteGameLog("MidiStreamPlayer: buffers not returned within %u ms", returnWaitMs_);
    }
    {
        std::lock_guard lock(mutex_);
        // Back to NORMAL even after a timeout, so that the reopened stream counts from zero and
        // Update does not report the same end twice.
        status_ = MIDI_STATUS_NORMAL;
        ended_ = false;
        outstanding_ = 0;
    }
    if (stream_.IsOpen()) {
        stream_.Close();
        OnMidiOutClose();
    }
    if (!reopen || !converter_.IsLoaded()) return true;
    if (!looped_) {
        std::lock_guard lock(mutex_);
        // Both calls belong together: the tracks and the converter's clock must return to tick 0
        // at the same time.
        converter_.Rewind();
        converter_.ClearState();
    }
    return SetUpStream();
}

void MidiStreamPlayer::Pause() {
    {
        std::lock_guard lock(mutex_);
        if (!playing_ || paused_ || !converter_.IsLoaded()) return;
        // playing_ stays set, which is how Play recognises a paused song and continues it.
        paused_ = true;
    }
    stream_.Pause();
}

void MidiStreamPlayer::Continue() {
    {
        std::lock_guard lock(mutex_);
        if (!paused_ || !playing_ || !converter_.IsLoaded()) return;
        paused_ = false;
    }
    if (!stream_.Restart()) OnError(3);
}

bool MidiStreamPlayer::Rewind() {
    std::lock_guard lock(mutex_);
    converter_.Rewind();
    return true;
}

bool MidiStreamPlayer::Update() {
    {
        std::lock_guard lock(mutex_);
        if (!ended_) return false;
    }
    // Called outside the lock, which Stop takes itself. The status is already STOPPED, so it
    // closes and reopens without waiting.
    Stop(true);
    return true;
}

bool MidiStreamPlayer::IsPlaying() const {
    std::lock_guard lock(mutex_);
    return playing_;
}

bool MidiStreamPlayer::IsPaused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

int MidiStreamPlayer::GetStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

int MidiStreamPlayer::GetChannelVolume(int channel) const {
    // Channels outside 0..15 read as 0; valid ones hold a percentage, 100 until a volume event
    // plays.
    if (channel < 0 || channel >= 16) return 0;
    std::lock_guard lock(mutex_);
    return channelVolumes_[channel];
}

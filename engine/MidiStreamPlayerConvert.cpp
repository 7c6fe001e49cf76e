// Reading a Standard MIDI File and merging its tracks into stream events.
// Every length in the file is checked against the bytes that remain before it
// is used: a chunk, a sysex or a meta event that claims more than is there
// refuses the file or stops the conversion as corrupt.
#include <cstring>

#include "engine/MidiStreamPlayer.h"

namespace {

// Turns a file image into timed stream events, one buffer at a time. Load checks the chunk layout
// and records each track's byte range, and RewindTrack reads the first delta so that every
// unfinished track knows when its next event is due. Fill then repeatedly picks the earliest
// track, takes one event with ReadEvent and writes it with AddEvent, until the buffer is full or
// the tracks have ended. The track positions, currentTime_ and the flags in state_ carry over
// between calls, so successive buffers continue the same song.
uint32_t ReadBig32(const uint8_t* bytes) {
    // Each byte is widened before shifting, since a high byte of 0x80 or more would not fit a
    // signed int after a shift by 24.
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

uint16_t ReadBig16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }

void WriteWord(uint8_t* bytes, uint32_t value) { std::memcpy(bytes, &value, sizeof value); }

// A variable-length number of at most 4 bytes (28 bits); a fifth byte is corrupt.
bool ReadVariable(const uint8_t* data, uint32_t& position, uint32_t end, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (position >= end) return false;
        const uint8_t byte = data[position++];
        // Seven bits per byte, highest group first: 0x81 0x48 gives 1, then 1 * 128 + 72 = 200.
        value = value << 7 | (byte & 0x7F);
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

}  // namespace

bool MidiStreamConverter::Load(const uint8_t* data, size_t length) {
    if (data_ != nullptr || data == nullptr || length < 14) return false;
    if (std::memcmp(data, "MThd", 4) != 0 || ReadBig32(data + 4) != 6) return false;
    const uint16_t division = ReadBig16(data + 12);
    // SMPTE time (top bit) is not supported; 0 ticks per quarter has no clock.
    if (division == 0 || (division & 0x8000) != 0) return false;
    const uint16_t trackCount = ReadBig16(data + 10);
    // Track offsets are 32-bit, and every track needs at least its 8-byte chunk header. A 30-byte
    // image can hold (30 - 14) / 8 = 2 tracks, so an absurd count is refused before the vector is
    // allocated.
    if (length > UINT32_MAX || (length - 14) / 8 < trackCount) return false;

    std::vector<Track> tracks(trackCount);
    size_t position = 14;
    for (Track& track : tracks) {
        if (length - position < 8 || std::memcmp(data + position, "MTrk", 4) != 0) return false;
        const uint32_t chunkLength = ReadBig32(data + position + 4);
        // The test above guarantees 8 remaining bytes, so this subtraction cannot wrap.
        if (chunkLength > length - position - 8) return false;
        track.start = static_cast<uint32_t>(position + 8);
        track.end = track.start + chunkLength;
        position += 8 + size_t{chunkLength};
    }
    // Set before the rewinds, because ReadDelta reads through data_. A failure puts it back to
    // null, so IsLoaded stays false and another Load is possible.
    data_ = data;
    length_ = length;
    tracks_ = std::move(tracks);
    for (Track& track : tracks_) {
        if (!RewindTrack(track)) {
            data_ = nullptr;
            tracks_.clear();
            return false;
        }
    }
    format_ = ReadBig16(data + 8);
    trackCount_ = trackCount;
    division_ = division;
    ClearState();
    return true;
}

bool MidiStreamConverter::RewindTrack(Track& track) {
    track.position = track.start;
    track.runningStatus = 0;
    track.nextTime = 0;
    // An empty chunk is a finished track, not an error; it has no delta to read.
    track.isEnded = track.start == track.end;
    if (track.isEnded) return true;
    uint32_t delta = 0;
    if (!ReadDelta(track, delta)) return false;
    track.nextTime = delta;
    return true;
}

bool MidiStreamConverter::ReadDelta(Track& track, uint32_t& delta) const {
    return ReadVariable(data_, track.position, track.end, delta);
}

void MidiStreamConverter::Rewind() {
    for (Track& track : tracks_) {
        if (!RewindTrack(track)) track.isEnded = true;  // Load read these deltas once already
    }
}

// AddEvent subtracts currentTime_ from event times without a sign, so the clock must be cleared
// whenever the tracks go back to their start. tempo_ and bufferTickLength_ keep their last values.
void MidiStreamConverter::ClearState() {
    state_ = 0;
    currentTime_ = 0;
    pending_ = Event{};
}

void MidiStreamConverter::TrackError(int track, const char* text) {
    if (onTrackError_) onTrackError_(track, text);
}

bool MidiStreamConverter::ReadEvent(int index, Event& event) {
    Track& track = tracks_[static_cast<size_t>(index)];
    event = Event{};
    // nextTime already includes this event's delta; the delta read at the end of this method
    // belongs to the following event.
    event.time = track.nextTime;
    if (track.position >= track.end) {
        TrackError(index, "Event missing after delta time.");
        return false;
    }
    uint8_t status = data_[track.position];
    // A byte below 0x80 is data under running status: after 90 3C 64, a later 3C 00 is again a
    // 0x90 message. The position is not advanced, so the byte is read as data1.
    if (status < 0x80) {
        if (track.runningStatus == 0) {
            TrackError(index, "Reference to missing running status.");
            return false;
        }
        status = track.runningStatus;  // the byte is data1; read it below
    } else {
        ++track.position;
    }
    event.status = status;
    if (status < 0xF0) {
        track.runningStatus = status;
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
        // messages two.
        const bool oneByte = status >= 0xC0 && status <= 0xDF;
        const uint32_t needed = oneByte ? 1 : 2;
        if (track.end - track.position < needed) {
            TrackError(index, "Channel message truncated.");
            return false;
        }
        event.data1 = data_[track.position++];
        if (!oneByte) event.data2 = data_[track.position++];
    } else if (status == 0xF0 || status == 0xF7) {
        uint32_t length = 0;
        if (!ReadVariable(data_, track.position, track.end, length)) {
            TrackError(index, "SysEx event truncated (length)");
            return false;
        }
        if (length > track.end - track.position) {
            TrackError(index, "SysEx event truncated");
            return false;
        }
        track.position += length;  // system exclusive is not played
    } else if (status == 0xFF) {
        if (track.position >= track.end) {
            TrackError(index, "Meta event truncated");
            return false;
        }
        event.metaType = data_[track.position++];
        uint32_t length = 0;
        if (!ReadVariable(data_, track.position, track.end, length)) {
            TrackError(index, "Meta event truncated (length)");
            return false;
        }
        if (length > track.end - track.position) {
            TrackError(index, "Meta event truncated");
            return false;
        }
        event.dataOffset = track.position;
        event.dataLength = length;
        track.position += length;
        if (event.metaType == 0x2F) track.isEnded = true;
    } else {
        TrackError(index, "Unknown status byte.");
        return false;
    }
    // After an end-of-track event no delta follows, and any bytes left in the chunk are ignored.
    if (!track.isEnded) {
        if (track.position >= track.end) {
            track.isEnded = true;  // the track stops without its end-of-track event
        } else {
            uint32_t delta = 0;
            if (!ReadDelta(track, delta)) {
                TrackError(index, "Delta time corrupt.");
                return false;
            }
            track.nextTime += delta;
        }
    }
    return true;
}

int MidiStreamConverter::AddEvent(const Event& event, MidiStreamBuffer& buffer) {
    if (buffer.filled == 0) buffer.startTime = currentTime_;
    // Measured up to the last event written, not the new one. The first event past the span is
    // still accepted and sets isSpanUsed; the next one closes the buffer. With a span of 0 and
    // events at ticks 0, 10, 20 and 30, the event at 20 sets the flag and the one at 30 waits.
    if (currentTime_ - buffer.startTime > bufferTickLength_) {
        if (buffer.isSpanUsed) return MIDI_CONVERT_BUFFER_FULL;
        buffer.isSpanUsed = true;
    }
    // A dropped event leaves the clock where it was, so that its delta time
    // stays with the next event written.
    if (event.status == 0xF0 || event.status == 0xF7) return MIDI_CONVERT_OK;
    uint32_t tempo = 0;
    if (event.status == 0xFF) {
        if (event.metaType != 0x51 || event.dataLength != 3) return MIDI_CONVERT_META_SKIPPED;
        const uint8_t* bytes = data_ + event.dataOffset;
        tempo = uint32_t{bytes[0]} << 16 | uint32_t{bytes[1]} << 8 | bytes[2];
        if (tempo == 0) return MIDI_CONVERT_META_SKIPPED;  // would divide by zero
    }
    const bool withTempo = insertTempo_ && tempo_ != 0;
    // An inserted tempo and its event go in together or not at all; on a full buffer insertTempo_
    // stays set for the next try. At 12 bytes an event, 85 take 1020 bytes and the last 4 stay
    // unused.
    const uint32_t needed = platform::MIDI_EVENT_BYTES * (withTempo ? 2 : 1);
    if (MIDI_STREAM_BUFFER_BYTES - buffer.filled < needed) return MIDI_CONVERT_BUFFER_FULL;

    // Fill delivers events in time order, so event.time is not below currentTime_ and the
    // difference does not wrap.
    const uint32_t delta = event.time - currentTime_;
    currentTime_ = event.time;
    uint8_t* out = buffer.bytes + buffer.filled;
    if (withTempo) {
        // Delta 0 applies the tempo at once, ahead of the event's own delta.
        WriteWord(out, 0);
        WriteWord(out + 4, 0);
        WriteWord(out + 8, platform::MIDI_EVENT_TEMPO << 24 | (tempo_ * 100 / tempoPercent_ & 0xFFFFFF));
        out += platform::MIDI_EVENT_BYTES;
        buffer.filled += platform::MIDI_EVENT_BYTES;
        insertTempo_ = false;
    }
    uint32_t word = 0;
    if (event.status == 0xFF) {
        tempo_ = tempo;
        // The number of ticks in 60000 microseconds: division 480 at 500000 microseconds per
        // quarter gives 57. The product fits 32 bits because Load keeps the division below 0x8000.
        bufferTickLength_ = uint32_t{division_} * 60000 / tempo_;
        word = platform::MIDI_EVENT_TEMPO << 24 | (tempo_ * 100 / tempoPercent_ & 0xFFFFFF);
    } else {
        // Status in the low byte, then the data: note 60 at velocity 100 on channel 0 becomes
        // 0x00643C90.
        word = uint32_t{event.status} | uint32_t{event.data1} << 8 | uint32_t{event.data2} << 16;
        if ((event.status & 0xF0) == 0xB0 && event.data1 == MIDI_CONTROLLER_VOLUME) {
            // The flag makes the stream report the event when it plays, from which the player
            // updates its channel volume.
            word |= platform::MIDI_EVENT_CALLBACK;
        }
    }
    WriteWord(out, delta);
    WriteWord(out + 4, 0);
    WriteWord(out + 8, word);
    buffer.filled += platform::MIDI_EVENT_BYTES;
    return MIDI_CONVERT_OK;
}

int MidiStreamConverter::Fill(MidiStreamBuffer& buffer, bool reset, bool looped) {
    buffer.filled = 0;
    buffer.startTime = currentTime_;
    buffer.isSpanUsed = false;
    if (data_ == nullptr) return MIDI_CONVERT_STUCK;
    // Clears done and stuck but keeps a pending event: its track has already moved past it, so it
    // would otherwise be lost.
    if (reset) state_ &= kPending;
    bool isStartingOver = false;
    if ((state_ & kDone) != 0) {
        if (!looped) return MIDI_CONVERT_DONE;
        isStartingOver = true;
        // The song starts over right after its last event.
        Rewind();
        state_ &= ~kDone;
        // The rewound tracks count from tick 0 again, so the clock has to follow before the next
        // delta is computed.
        currentTime_ = 0;
        buffer.startTime = 0;
    }
    if ((state_ & kStuck) != 0) return MIDI_CONVERT_STUCK;
    // The event held back last time precedes everything still unread, so it is written before the
    // merge resumes.
    if ((state_ & kPending) != 0) {
        state_ &= ~kPending;
        const int result = AddEvent(pending_, buffer);
        if (result == MIDI_CONVERT_BUFFER_FULL) {
            state_ |= kPending;
            return MIDI_CONVERT_OK;
        }
    }
    for (;;) {
        int next = -1;
        for (size_t i = 0; i < tracks_.size(); ++i) {
            if (tracks_[i].isEnded) continue;
            // The strict comparison lets the lowest track win a tie: next times of 96, 0 and 0
            // pick track 1. Tempo changes in the first track therefore come before notes of other
            // tracks on the same tick.
            if (next < 0 || tracks_[i].nextTime < tracks_[static_cast<size_t>(next)].nextTime) {
                next = static_cast<int>(i);
            }
        }
        if (next < 0) {
            // What was written so far is still returned as OK; an unlooped caller gets DONE from
            // the next Fill.
            state_ |= kDone;
            // A loop over a song with nothing to play would spin forever.
            return isStartingOver && buffer.filled == 0 ? MIDI_CONVERT_DONE : MIDI_CONVERT_OK;
        }
        Event event;
        if (!ReadEvent(next, event)) {
            state_ |= kStuck;
            return MIDI_CONVERT_CORRUPT;
        }
        // Not passed on, so it neither moves the clock nor counts as skipped; any time between the
        // last event and the end of a track is dropped.
        if (event.status == 0xFF && event.metaType == 0x2F) continue;
        const int result = AddEvent(event, buffer);
        if (result == MIDI_CONVERT_META_SKIPPED) ++skippedMeta_;
        if (result == MIDI_CONVERT_BUFFER_FULL) {
            // ReadEvent has already consumed the event, so it is kept here for the next buffer.
            pending_ = event;
            state_ |= kPending;
            return MIDI_CONVERT_OK;
        }
    }
}

#pragma once
// Plays one Standard MIDI File held in memory. The converter checks the file,
// merges its tracks in time order and writes stream events into buffers of
// 1024 bytes; the player keeps two of them queued on a platform MidiStream
// and refills each one as it comes back.
//
// Threads: the owner (the engine thread) calls every public method. Buffers
// come back on the audio thread, where the player only refills them, counts
// them and, at the end of a song, marks it ended; the owner's Update then
// stops, rewinds and reopens. One mutex guards the conversion state, the
// buffers and the status; the owner never holds it across a stream call.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/MidiStream.h"

// Conversion results.
inline constexpr int MIDI_CONVERT_OK = 0;
inline constexpr int MIDI_CONVERT_CORRUPT = -101;
inline constexpr int MIDI_CONVERT_STUCK = -102;
inline constexpr int MIDI_CONVERT_DONE = -103;
inline constexpr int MIDI_CONVERT_BUFFER_FULL = -104;
inline constexpr int MIDI_CONVERT_META_SKIPPED = -105;

inline constexpr uint32_t MIDI_STREAM_BUFFER_BYTES = 1024;  // 85 events
inline constexpr uint32_t MIDI_CONTROLLER_VOLUME = 7;

// Player status.
inline constexpr int MIDI_STATUS_NORMAL = 0;
inline constexpr int MIDI_STATUS_STOPPING = 100;  // waiting for the buffers
inline constexpr int MIDI_STATUS_STOPPED = 200;   // every buffer is back
inline constexpr int MIDI_STATUS_ENDING = 300;    // the song is converted; the last buffers drain

struct MidiStreamBuffer {
    uint8_t bytes[MIDI_STREAM_BUFFER_BYTES] = {};
    uint32_t filled = 0;
    uint32_t startTime = 0;   // ticks
    bool isSpanUsed = false;  // the buffer's time span ran out once
    platform::MidiBuffer header;
};

// Reads an SMF image (not owned) and converts it into stream buffers.
class MidiStreamConverter {
public:
    using TrackErrorSink = std::function<void(int track, const char* text)>;

    // Reads the header and finds every track. Refuses a bad "MThd", a header
    // length other than 6, a division of 0 or in SMPTE time, a missing
    // "MTrk", a chunk past the data, or an unreadable first delta.
    [[nodiscard]] bool Load(const uint8_t* data, size_t length);
    bool IsLoaded() const { return data_ != nullptr; }

    // Fills one buffer: MIDI_CONVERT_OK (also at the song's end, which marks
    // it done), or MIDI_CONVERT_DONE / _STUCK / _CORRUPT. reset starts the
    // conversion flags over; looped rewinds a done song and goes on.
    int Fill(MidiStreamBuffer& buffer, bool reset, bool looped);
    // Every track back to its start.
    void Rewind();
    // Rewind's companion: conversion flags, pending event and time cleared.
    void ClearState();
    bool IsDone() const { return (state_ & kDone) != 0; }
    // The last Fill ended on a full buffer; the event waits for the next one.
    bool HasPendingEvent() const { return (state_ & kPending) != 0; }
    // Meta events dropped since Load (MIDI_CONVERT_META_SKIPPED).
    uint32_t GetSkippedMetaCount() const { return skippedMeta_; }

    void SetInsertTempo(bool insert) { insertTempo_ = insert; }
    void SetTrackErrorSink(TrackErrorSink sink) { onTrackError_ = std::move(sink); }

    uint16_t GetFormat() const { return format_; }
    uint16_t GetTrackCount() const { return trackCount_; }
    uint16_t GetDivision() const { return division_; }
    uint32_t GetTempo() const { return tempo_; }
    uint32_t GetBufferTickLength() const { return bufferTickLength_; }

private:
    struct Track {
        bool isEnded = false;
        uint32_t start = 0;  // offsets into the image
        uint32_t end = 0;
        uint32_t position = 0;
        uint32_t nextTime = 0;  // absolute ticks of the next event
        uint8_t runningStatus = 0;
    };
    struct Event {
        uint32_t time = 0;
        uint8_t status = 0;
        uint8_t data1 = 0;
        uint8_t data2 = 0;
        uint8_t metaType = 0;
        uint32_t dataOffset = 0;  // meta data in the image
        uint32_t dataLength = 0;
    };
    static constexpr uint32_t kDone = 1;
    static constexpr uint32_t kStuck = 2;
    static constexpr uint32_t kPending = 4;

    bool RewindTrack(Track& track);
    bool ReadDelta(Track& track, uint32_t& delta) const;
    bool ReadEvent(int index, Event& event);
    int AddEvent(const Event& event, MidiStreamBuffer& buffer);
    void TrackError(int track, const char* text);

    const uint8_t* data_ = nullptr;  // not owned
    size_t length_ = 0;
    uint16_t format_ = 0;
    uint16_t trackCount_ = 0;
    uint16_t division_ = 0;
    std::vector<Track> tracks_;
    uint32_t currentTime_ = 0;
    uint32_t bufferTickLength_ = 0;
    uint32_t tempo_ = 0;
    uint32_t tempoPercent_ = 100;
    bool insertTempo_ = false;
    uint32_t state_ = 0;
    uint32_t skippedMeta_ = 0;
    Event pending_;
    TrackErrorSink onTrackError_;
};

class MidiStreamPlayer {
public:
    // device: the audio device the song plays on (not owned); null renders
    // only through GetStream().Render, without a sound card.
    MidiStreamPlayer(platform::MidiSynthSettings settings, platform::Audio* device);
    // Stops without reopening.
    virtual ~MidiStreamPlayer();
    MidiStreamPlayer(const MidiStreamPlayer&) = delete;
    MidiStreamPlayer& operator=(const MidiStreamPlayer&) = delete;

    virtual void OnError(int code) { (void)code; }
    virtual void OnTrackError(int track, const char* text) { (void)track, (void)text; }
    virtual void OnMidiOutOpen() {}
    virtual void OnMidiOutClose() {}
    // Audio thread: a buffer came back.
    virtual void OnMidiOutDone(platform::MidiBuffer* header);
    // Audio thread: a flagged event played.
    virtual void OnMidiOutPositionCB(platform::MidiBuffer* header, uint32_t offset);

    // Takes the file image, reads it and sets the stream up paused. Refused
    // when a file is loaded already.
    [[nodiscard]] bool Open(std::vector<uint8_t> data);
    // A paused player continues; a playing one starts over.
    bool Play(bool looped);
    // Stops, waiting up to 2000 ms for the buffers, and closes the stream;
    // with reopen it is set up again (from the start unless the play looped).
    bool Stop(bool reopen);
    void Pause();
    void Continue();
    bool Rewind();
    // Engine thread: a song that ended by itself is stopped, rewound and
    // reopened here, so the playing flag goes off. True when it had ended.
    bool Update();

    bool IsPlaying() const;
    bool IsPaused() const;
    int GetStatus() const;
    int GetChannelVolume(int channel) const;
    // The time the owner waits for the buffers in Stop.
    void SetReturnWaitMs(uint32_t ms) { returnWaitMs_ = ms; }
    platform::MidiStream& GetStream() { return stream_; }

private:
    bool SetUpStream();
    void FinishLocked();

    platform::MidiStream stream_;
    std::vector<uint8_t> data_;
    MidiStreamConverter converter_;
    MidiStreamBuffer buffers_[2];

    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool playing_ = false;
    bool looped_ = false;
    bool paused_ = false;
    bool ended_ = false;  // the song ran out; Update finishes it
    int status_ = MIDI_STATUS_NORMAL;
    int outstanding_ = 0;  // buffers queued on the stream
    int currentBuffer_ = 0;
    int channelVolumes_[16];
    uint32_t returnWaitMs_ = 2000;
};

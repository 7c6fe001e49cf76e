#pragma once
// The sound output the music module drives: one device, streams decoded from
// memory (WAV, OGG, MP3), each on a channel of its own, a master gain, and
// one music slot that a renderer (the MIDI stream) fills from the audio
// thread.
//
// Thread rule: every method is for one thread (the engine's), except that the
// renderer and the post-mix tap are called on the device's audio thread.
// SetMusicRenderer and SetPostMixTap return only once the audio thread no
// longer runs the old one.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// 0 is never a stream.
using AudioHandle = uint32_t;

// What IsActive answers.
inline constexpr int AUDIO_STOPPED = 0;
inline constexpr int AUDIO_PLAYING = 1;
inline constexpr int AUDIO_PAUSED = 3;

inline constexpr int AUDIO_SAMPLE_RATE = 44100;
inline constexpr int AUDIO_CHANNELS = 2;

// Fills the music slot: frames of interleaved stereo signed 16-bit samples.
class MusicRenderer {
public:
    virtual ~MusicRenderer() = default;
    virtual void RenderMusic(int16_t* samples, size_t frames) = 0;
};

// Sees the final mix: count interleaved samples (frames * 2).
using PostMixTap = std::function<void(const int16_t* samples, size_t count)>;

class Audio {
public:
    virtual ~Audio() = default;

    // The device, or false when there is none; Close is safe when not open.
    [[nodiscard]] virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Decodes a whole file image; the data is copied. 0 when it is not a sound.
    virtual AudioHandle StreamFromMemory(const void* data, size_t length) = 0;
    // Stops and frees it; its handle is never given out again.
    virtual bool StreamFree(AudioHandle handle) = 0;

    // A playing stream without restart keeps playing; a paused one resumes;
    // an ended one, or any with restart, starts from its beginning.
    virtual bool Play(AudioHandle handle, bool restart) = 0;
    virtual bool Pause(AudioHandle handle) = 0;
    virtual bool StopChannel(AudioHandle handle) = 0;
    // AUDIO_STOPPED (also for an unknown handle), AUDIO_PLAYING or AUDIO_PAUSED.
    virtual int IsActive(AudioHandle handle) const = 0;

    // 0.0 to 1.0, over streams and music alike; the system mixer is never touched.
    virtual void SetMasterGain(float gain) = 0;
    virtual float GetMasterGain() const = 0;

    // Null empties the slot. The renderer is not owned.
    virtual void SetMusicRenderer(MusicRenderer* renderer) = 0;
    virtual void SetPostMixTap(PostMixTap tap) = 0;
};

// The device on SDL2_mixer (44100 Hz, stereo, 16-bit, 1024-frame blocks).
// SDL's driver choice holds: SDL_AUDIODRIVER=dummy or disk without a sound card.
std::unique_ptr<Audio> CreateSdlAudio();

// Whether SDL lists an audio driver by that name.
bool HasAudioDriver(const char* name);

// Applies a gain to interleaved samples, saturating.
void ApplyGain(int16_t* samples, size_t count, float gain);

}  // namespace platform

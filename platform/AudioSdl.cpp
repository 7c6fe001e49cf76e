// The audio device on SDL2_mixer. Each stream is a decoded chunk on a channel
// of its own, so that pausing, stopping and asking about one stream never
// touches another. Handles count up and are never reused; a channel freed
// with its stream serves a later one.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "platform/Audio.h"

namespace platform {

// Scales in 16.16 fixed point: gain 0.5 gives scale 32768, so 1000 becomes 500, and -3 becomes -2
// because the shift rounds down. A gain of 1 or more leaves the samples as they are. The scale is
// at most 65536, so even -32768 times it still fits in 32 bits.
void ApplyGain(int16_t* samples, size_t count, float gain) {
    if (gain >= 1.0f) return;
    const int32_t scale = static_cast<int32_t>(std::lround(std::max(gain, 0.0f) * 65536.0f));
    for (size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<int16_t>((static_cast<int32_t>(samples[i]) * scale) >> 16);
    }
}

// Looks only at the drivers built into SDL, by exact name; a match does not mean that a device
// will open.
bool HasAudioDriver(const char* name) {
    const int count = SDL_GetNumAudioDrivers();
    for (int i = 0; i < count; ++i) {
        const char* driver = SDL_GetAudioDriver(i);
        if (driver != nullptr && std::strcmp(driver, name) == 0) return true;
    }
    return false;
}

namespace {

// A plain pair without a destructor: SdlAudio owns the chunk and frees it in StreamFree or Close.
struct Stream {
    Mix_Chunk* chunk = nullptr;
    int channel = -1;
};

// The engine's thread makes the public calls while SDL's audio thread runs MusicHook and PostMix.
// renderer_ and tap_ are changed only while their hook is removed, and gain_ is atomic because
// MusicHook reads it while SetMasterGain may be writing.
class SdlAudio final : public Audio {
public:
    ~SdlAudio() override { Close(); }

    bool Open() override {
        if (isOpen_) return true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        if (Mix_OpenAudio(AUDIO_SAMPLE_RATE, AUDIO_S16SYS, AUDIO_CHANNELS, 1024) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
        // The mixer opens with some channels of its own. Going down to 0 makes its count agree
        // with channelCount_, from which TakeChannel derives the channel numbers.
        Mix_AllocateChannels(0);
        channelCount_ = 0;
        freeChannels_.clear();
        isOpen_ = true;
        // A gain set before Open was only stored, so it reaches the mixer now. isOpen_ must
        // already be true, or SetMasterGain would skip the mixer again.
        SetMasterGain(gain_.load());
        return true;
    }

    void Close() override {
        if (!isOpen_) return;
        Mix_HookMusic(nullptr, nullptr);
        Mix_SetPostMix(nullptr, nullptr);
        // The hooks are gone and the channels silent before any chunk is freed, so the audio
        // thread cannot read freed samples. Renderer and tap are forgotten too and must be set
        // again after a new Open.
        Mix_HaltChannel(-1);
        for (auto& [handle, stream] : streams_) Mix_FreeChunk(stream.chunk);
        streams_.clear();
        renderer_ = nullptr;
        tap_ = nullptr;
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        isOpen_ = false;
    }

    bool IsOpen() const override { return isOpen_; }

    AudioHandle StreamFromMemory(const void* data, size_t length) override {
        if (!isOpen_ || data == nullptr || length == 0 || length > INT32_MAX) return 0;
        SDL_RWops* source = SDL_RWFromConstMem(data, static_cast<int>(length));
        if (source == nullptr) return 0;
        // The 1 has the mixer close source, also on failure. The chunk holds its own decoded
        // samples, so the caller's data is needed only during this call.
        Mix_Chunk* chunk = Mix_LoadWAV_RW(source, 1);
        if (chunk == nullptr) return 0;
        Stream stream;
        stream.chunk = chunk;
        // Taken only after decoding worked, so refused data uses up no channel.
        stream.channel = TakeChannel();
        const AudioHandle handle = nextHandle_++;
        streams_.emplace(handle, stream);
        return handle;
    }

    bool StreamFree(AudioHandle handle) override {
        auto it = streams_.find(handle);
        if (it == streams_.end()) return false;
        Mix_HaltChannel(it->second.channel);  // returns only once the channel is silent
        Mix_FreeChunk(it->second.chunk);
        freeChannels_.push_back(it->second.channel);
        streams_.erase(it);
        return true;
    }

    bool Play(AudioHandle handle, bool restart) override {
        const Stream* stream = Find(handle);
        if (stream == nullptr) return false;
        const int activity = Activity(*stream);
        if (!restart && activity == AUDIO_PLAYING) return true;
        if (!restart && activity == AUDIO_PAUSED) {
            Mix_Resume(stream->channel);
            return true;
        }
        // Also reached without restart when the stream has ended or was stopped. The 0 means no
        // repeats, and a sound still playing on the channel is replaced.
        if (Mix_PlayChannel(stream->channel, stream->chunk, 0) < 0) return false;
        Mix_Resume(stream->channel);  // a restarted paused channel plays
        return true;
    }

    bool Pause(AudioHandle handle) override {
        const Stream* stream = Find(handle);
        if (stream == nullptr) return false;
        Mix_Pause(stream->channel);
        return true;
    }

    bool StopChannel(AudioHandle handle) override {
        const Stream* stream = Find(handle);
        if (stream == nullptr) return false;
        Mix_HaltChannel(stream->channel);
        return true;
    }

    int IsActive(AudioHandle handle) const override {
        const Stream* stream = Find(handle);
        return stream == nullptr ? AUDIO_STOPPED : Activity(*stream);
    }

    void SetMasterGain(float gain) override {
        gain = std::clamp(gain, 0.0f, 1.0f);
        gain_.store(gain);
        // The mixer takes whole steps up to MIX_MAX_VOLUME, which is 128, so 0.5 becomes 64. This
        // covers the streams only; MusicHook applies the gain to the music itself.
        if (isOpen_) Mix_MasterVolume(static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)));
    }

    float GetMasterGain() const override { return gain_.load(); }

    void SetMusicRenderer(MusicRenderer* renderer) override {
        if (!isOpen_) return;
        // Mix_HookMusic takes the device lock, so the audio thread is out of
        // the old hook once it returns, and sees the new renderer whole.
        Mix_HookMusic(nullptr, nullptr);
        // Stored before the hook goes in, because MusicHook uses renderer_ without a null check.
        renderer_ = renderer;
        if (renderer_ != nullptr) Mix_HookMusic(&SdlAudio::MusicHook, this);
    }

    void SetPostMixTap(PostMixTap tap) override {
        if (!isOpen_) return;
        Mix_SetPostMix(nullptr, nullptr);
        tap_ = std::move(tap);
        if (tap_) Mix_SetPostMix(&SdlAudio::PostMix, this);
    }

private:
    static void SDLCALL MusicHook(void* self, Uint8* stream, int length) {
        auto* audio = static_cast<SdlAudio*>(self);
        auto* samples = reinterpret_cast<int16_t*>(stream);
        // length is in bytes: a 4096-byte block holds 2048 samples, which is 1024 stereo frames.
        const size_t count = static_cast<size_t>(length) / sizeof(int16_t);
        audio->renderer_->RenderMusic(samples, count / AUDIO_CHANNELS);
        ApplyGain(samples, count, audio->gain_.load());
    }

    static void SDLCALL PostMix(void* self, Uint8* stream, int length) {
        auto* audio = static_cast<SdlAudio*>(self);
        audio->tap_(reinterpret_cast<const int16_t*>(stream), static_cast<size_t>(length) / sizeof(int16_t));
    }

    static int Activity(const Stream& stream) {
        // Asked first because a paused channel still counts as playing, while a channel halted
        // during a pause may still count as paused.
        if (Mix_Playing(stream.channel) == 0) return AUDIO_STOPPED;
        return Mix_Paused(stream.channel) != 0 ? AUDIO_PAUSED : AUDIO_PLAYING;
    }

    const Stream* Find(AudioHandle handle) const {
        auto it = streams_.find(handle);
        return it == streams_.end() ? nullptr : &it->second;
    }

    // Reuses a freed channel before adding one. Two streams get channels 0 and 1; once the first
    // is freed, the next stream gets 0 again and channelCount_ stays 2.
    int TakeChannel() {
        if (!freeChannels_.empty()) {
            const int channel = freeChannels_.back();
            freeChannels_.pop_back();
            return channel;
        }
        channelCount_ = Mix_AllocateChannels(channelCount_ + 1);
        return channelCount_ - 1;
    }

    bool isOpen_ = false;
    std::map<AudioHandle, Stream> streams_;
    std::vector<int> freeChannels_;
    int channelCount_ = 0;
    // Starts at 1 because 0 means no stream. Close does not reset it, so a handle from before a
    // reopen stays unknown.
    AudioHandle nextHandle_ = 1;
    std::atomic<float> gain_{1.0f};
    MusicRenderer* renderer_ = nullptr;  // not owned; read on the audio thread
    PostMixTap tap_;                     // read on the audio thread
};

}  // namespace

std::unique_ptr<Audio> CreateSdlAudio() { return std::make_unique<SdlAudio>(); }

}  // namespace platform

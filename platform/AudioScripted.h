#pragma once
// An audio device for tests, with no sound and no thread: every stream is a
// record whose state changes only by the calls below, and the test ends a
// playing channel itself (EndChannel), as a real stream would by running out.
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/Audio.h"

namespace platform {

class ScriptedAudio final : public Audio {
public:
    struct StreamRecord {
        std::vector<uint8_t> data;
        int activity = AUDIO_STOPPED;
        int starts = 0;  // plays from the beginning
        int resumes = 0;
        int stops = 0;
    };

    // Open fails while refuseOpen is set, as on a machine without a device.
    bool refuseOpen = false;
    // StreamFromMemory refuses data that starts with these bytes.
    std::vector<uint8_t> refusedPrefix;

    bool Open() override;
    void Close() override { isOpen_ = false; }
    bool IsOpen() const override { return isOpen_; }
    AudioHandle StreamFromMemory(const void* data, size_t length) override;
    bool StreamFree(AudioHandle handle) override;
    bool Play(AudioHandle handle, bool restart) override;
    bool Pause(AudioHandle handle) override;
    bool StopChannel(AudioHandle handle) override;
    int IsActive(AudioHandle handle) const override;
    void SetMasterGain(float gain) override { gain_ = gain; }
    float GetMasterGain() const override { return gain_; }
    void SetMusicRenderer(MusicRenderer* renderer) override { renderer_ = renderer; }
    void SetPostMixTap(PostMixTap tap) override { tap_ = std::move(tap); }

    // The stream ran out: a playing channel stops by itself.
    void EndChannel(AudioHandle handle);
    // Null for a handle never given or freed.
    const StreamRecord* Find(AudioHandle handle) const;
    size_t GetStreamCount() const { return streams_.size(); }
    MusicRenderer* GetMusicRenderer() const { return renderer_; }
    // Renders the music slot as the audio thread would, with the master gain.
    void RenderMusic(int16_t* samples, size_t frames);

private:
    StreamRecord* FindMutable(AudioHandle handle);

    bool isOpen_ = false;
    std::map<AudioHandle, StreamRecord> streams_;
    AudioHandle nextHandle_ = 1;
    float gain_ = 1.0f;
    MusicRenderer* renderer_ = nullptr;  // not owned
    PostMixTap tap_;
};

}  // namespace platform

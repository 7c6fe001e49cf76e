#pragma once
// Engine module 1004: sound effects, voices and music from ".sound"
// resources. WAV, OGG and MP3 play as streams of the audio device, each on a
// channel of its own; a ".mid" resource becomes the one MIDI player. Each
// play repeats a number of times (0 or less: until stopped) and posts its
// completion message once, when its last repeat ends or it is stopped.
//
// Engine thread only. The module polls (every 100 ms); nothing comes back
// from the audio thread but the MIDI player's end-of-song mark, which Update
// turns into a stop and reopen here.
#include <cstdint>
#include <map>
#include <memory>

#include "engine/EngineModule.h"
#include "engine/MemoryPool.h"
#include "engine/MidiStreamPlayer.h"
#include "engine/ResourceKey.h"
#include "platform/Audio.h"

class ResourceModule;

class MusicModule : public EngineModule {
public:
    // audio: the device (a null one is made on SDL2_mixer); midi: the
    // synthesiser settings of every MIDI song, the soundfont path among them.
    explicit MusicModule(std::unique_ptr<platform::Audio> audio = nullptr,
                         platform::MidiSynthSettings midi = DefaultMidiSettings());
    ~MusicModule() override;

    // Needs the resource module and an audio device; 0 (with a log line) without.
    int Init() override;
    void Release() override;
    void Update() override;
    uint32_t GetId() const override { return ZENTRIX_MODULE_MUSIC; }
    const char* GetName() const override { return "MusicModule"; }
    int32_t OnMessage(uint32_t code, uintptr_t param1, uintptr_t param2) override;
    uint32_t GetQueueLimit() const override { return 8096; }

    void SetMuted(bool on) { muted_ = on; }
    bool IsMuted() const { return muted_; }
    uint32_t PlayByKey(const ResourceKey& key, int plays, const EngineMessage& message);
    // The file title decides: "skins\a\Snd_HitCard.wav" and "Snd_HitCard.ogg"
    // are both "Snd_HitCard.sound". 0 while muted or for the MIDI song.
    uint32_t PlaySound(const char* path, int plays, const EngineMessage& message);
    void SetVolume(float volume);
    float GetVolume() const;
    // Frees the stream of that name, or the MIDI player when it has none.
    void FreeSound(const char* path);
    void PauseSound(uint32_t handle);
    void StopSound(uint32_t handle);
    void ResumeSound(uint32_t handle, bool restart);
    void StopAllSounds();
    // 0 stopped, 1 playing, 3 paused; handle 0 is the MIDI player.
    int IsPlaying(uint32_t handle) const;
    bool LoadSound(const ResourceKey& key, uint32_t* handle);
    uint32_t PlayChannel(uint32_t handle, int plays, const EngineMessage& message);
    bool PlayMidi(int plays, const EngineMessage& message);
    // Posts a copy of a message with a code to the object module, which
    // delivers it and frees the copy; nothing without an object module.
    void SendFinished(const EngineMessage& message);

    // The soundfont named by [Sound] SoundFont in sound.ini of the user's
    // configuration folder, else the General MIDI font from Debian.
    static platform::MidiSynthSettings DefaultMidiSettings();

    size_t GetPlayingCount() const;
    size_t GetLoadedCount() const { return loaded_.size(); }
    MidiStreamPlayer* GetMidiPlayer() const { return midiPlayer_.get(); }
    platform::Audio& GetAudio() const { return *audio_; }

private:
    struct PlayEntry {
        uint32_t handle;    // 0: the MIDI player
        int32_t remaining;  // plays left; 0 or less repeats until stopped
        EngineMessage message;
        PlayEntry* next;
    };
    struct SoundRecord {
        platform::AudioHandle stream = 0;
    };

    // Unlinks every entry of the handle, sending each completion message once.
    void FinishEntries(uint32_t handle);
    void FreeEntry(PlayEntry* entry);
    void DestroyMidiPlayer();
    void Append(uint32_t handle, int plays, const EngineMessage& message);

    bool muted_ = false;
    float volume_ = 1.0f;
    std::unique_ptr<platform::Audio> audio_;
    bool isAudioOpen_ = false;
    platform::MidiSynthSettings midiSettings_;
    PlayEntry* playing_ = nullptr;
    MemoryPool entryPool_;
    ResourceModule* resources_ = nullptr;  // not owned: module 1001
    std::map<ResourceKey, SoundRecord, ResourceKeyOrder> loaded_;
    std::unique_ptr<MidiStreamPlayer> midiPlayer_;  // after audio_: it plays on that device
};

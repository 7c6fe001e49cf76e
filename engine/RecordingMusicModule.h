#pragma once
// A stand-in for engine module 1004 that plays nothing and records every call
// it gets, so that test drivers and traces show the sound requests of the
// layers above without an audio device. Same id, name, interval and queue
// limit as the real module; enabled and not guarded when loaded. A host
// window loads it only where its CreateMusicModule is overridden to ask.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/EngineModule.h"

class RecordingMusicModule : public EngineModule {
public:
    RecordingMusicModule() { SetInterval(100); }

    int Init() override;
    void Release() override;
    void Update() override { DrainQueue(); }
    uint32_t GetId() const override { return ZENTRIX_MODULE_MUSIC; }
    const char* GetName() const override { return "MusicModule"; }
    int32_t OnMessage(uint32_t code, uintptr_t param1, uintptr_t param2) override;
    // As written for the real module (8096, not 8192).
    uint32_t GetQueueLimit() const override { return 8096; }

    // The real module's direct calls; a play answers the next handle.
    uint32_t PlaySound(const char* path, int plays, const EngineMessage& message);
    void StopSound(uint32_t handle);
    void PauseSound(uint32_t handle);
    void ResumeSound(uint32_t handle, bool restart);
    void FreeSound(const char* path);
    void StopAllSounds();
    void SetVolume(float volume);

    // One line per call: "message 1234 5 6", "play path=... plays=2 handle=1"
    // (with " done=target:code" when a completion message was given).
    const std::vector<std::string>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

private:
    void Record(std::string line) { calls_.push_back(std::move(line)); }

    uint32_t nextHandle_ = 1;
    std::vector<std::string> calls_;
};

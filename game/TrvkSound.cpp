/*
 * Carries the effect choice to the engine's sound module, asking the real module for its mute
 * state and using muted_ only for a module that is not a MusicModule.
 */
#include "game/TrvkSound.h"

#include "engine/MusicModule.h"
#include "engine/RecordingMusicModule.h"
#include "game/TrvkApp.h"

void TrvkEngineSoundSwitch::SetMuted(bool on) {
    if (auto* music = dynamic_cast<MusicModule*>(module_)) music->SetMuted(on);
    muted_ = on;
}

bool TrvkEngineSoundSwitch::IsMuted() const {
    if (const auto* music = dynamic_cast<const MusicModule*>(module_)) return music->IsMuted();
    return muted_;
}

void TrvkEngineSoundSwitch::Stop(const char* name) {
    if (auto* music = dynamic_cast<MusicModule*>(module_)) {
        music->FreeSound(name);
    } else if (auto* recording = dynamic_cast<RecordingMusicModule*>(module_); recording != nullptr && !muted_) {
        recording->FreeSound(name);
    }
}

void ApplyTrvkSoundSetting(ITrvkSoundSwitch& sound, int effectChoice) {
    const bool mute = effectChoice == 0;
    // Choice 0 runs mute, unmute, stop, mute; choice 1 runs unmute, stop. Either way the stop
    // meets an unmuted module.
    sound.SetMuted(mute);
    // The music choice is always off: stop the music, which the mute would block.
    if (mute) sound.SetMuted(false);
    sound.Stop("default");
    if (mute) sound.SetMuted(true);
}

int TrvkSoundChoiceAtCreation(const CTrvkApp& app) { return app.GetGameSettings().soundEffect; }

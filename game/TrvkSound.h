#pragma once
// The table's sound setting: the effect choice mutes or unmutes the engine's
// music module, and the music choice (always off in this game) stops the
// sound "default", which a muted module would refuse to stop.
//
// Thread rule: main thread, inside the engine lock.
class EngineModule;
class CTrvkApp;

// What the setting needs of the sound module.
class ITrvkSoundSwitch {
public:
    virtual ~ITrvkSoundSwitch() = default;
    virtual void SetMuted(bool on) = 0;
    virtual bool IsMuted() const = 0;
    // Stops and frees the named sound; a muted module does nothing.
    virtual void Stop(const char* name) = 0;
};

// The engine's module 1004 (the real one or the recording stand-in) behind
// the switch; with no module every call does nothing. The recording
// stand-in has no mute of its own, so the switch keeps the state and
// refuses the stop while muted, as the real module does.
class TrvkEngineSoundSwitch : public ITrvkSoundSwitch {
public:
    explicit TrvkEngineSoundSwitch(EngineModule* module) : module_(module) {}
    void SetMuted(bool on) override;
    bool IsMuted() const override;
    void Stop(const char* name) override;

private:
    EngineModule* module_;
    bool muted_ = false;  // the stand-in's
};

// Applies the effect choice: unmuted when non-zero, muted when 0; "default"
// is stopped either way, the mute lifted just for the stop.
void ApplyTrvkSoundSetting(ITrvkSoundSwitch& sound, int effectChoice);

// The effect choice: the [GAMESET] SoundEffect the application loaded (on by
// default), which the settings board starts from and applies into.
int TrvkSoundChoiceAtCreation(const CTrvkApp& app);

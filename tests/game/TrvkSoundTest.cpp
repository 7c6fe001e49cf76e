// The table's sound setting: the effect choice mutes or unmutes the module,
// "default" is stopped either way, and the view starts from [GAMESET]
// SoundEffect, which the settings board also starts from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/RecordingMusicModule.h"
#include "game/TrvkSound.h"
#include "tests/game/GameTestSupport.h"

namespace {

class RecordingSwitch : public ITrvkSoundSwitch {
public:
    std::vector<std::string> calls;
    bool muted = false;
    void SetMuted(bool on) override {
        muted = on;
        calls.push_back(on ? "mute" : "unmute");
    }
    bool IsMuted() const override { return muted; }
    void Stop(const char* name) override { calls.push_back(std::string(muted ? "blocked " : "stop ") + name); }
};

TEST(TrvkSoundTest, TheChoiceSetsTheMuteAndTheMusicStopsEitherWay) {
    RecordingSwitch on;
    ApplyTrvkSoundSetting(on, 1);
    EXPECT_EQ(on.calls, (std::vector<std::string>{"unmute", "stop default"}));
    EXPECT_FALSE(on.muted);

    RecordingSwitch off;
    ApplyTrvkSoundSetting(off, 0);
    EXPECT_EQ(off.calls, (std::vector<std::string>{"mute", "unmute", "stop default", "mute"}));
    EXPECT_TRUE(off.muted);
}

TEST(TrvkSoundTest, TheEngineSwitchStopsOnTheRecordingModuleOnlyWhileUnmuted) {
    RecordingMusicModule module;
    TrvkEngineSoundSwitch sound(&module);
    sound.SetMuted(true);
    sound.Stop("default");
    EXPECT_TRUE(module.Calls().empty());
    ApplyTrvkSoundSetting(sound, 0);
    EXPECT_EQ(module.Calls(), (std::vector<std::string>{"free path=default"}));
    EXPECT_TRUE(sound.IsMuted());

    TrvkEngineSoundSwitch none(nullptr);  // no module: nothing to do, nothing breaks
    ApplyTrvkSoundSetting(none, 1);
    EXPECT_FALSE(none.IsMuted());
}

TEST(TrvkSoundTest, TheViewStartsFromTheLoadedSoundEffectSetting) {
    game_test::TestTrvkApp app;
    app.LoadGameSettings();  // no ini: the defaults
    EXPECT_EQ(app.GetSoundEffectSetting(), 1);  // the board starts from the file's choice
    EXPECT_EQ(TrvkSoundChoiceAtCreation(app), 1);
}

}  // namespace

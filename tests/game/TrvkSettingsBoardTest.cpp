// The settings board on the lab rig: it opens with [GAMESET]'s choices,
// its texts toggle the boxes, cancel restores them silently, OK applies
// them (the view mutes the effects) and the file keeps them at exit.
#include <gtest/gtest.h>

#include <string>

#include "engine/CanvasObject.h"
#include "engine/controls/CheckBoxControl.h"
#include "game/ui/TrvkSettingsBoard.h"
#include "platform/Profile.h"
#include "tests/game/ExtrasRig.h"

namespace {

using game_test::ExtrasTest;

// A toggle: the first send opens the board, a second one while it is open closes it.
constexpr uint32_t kOpenSettings = 80000084;

// The tests set the file, open the board through the view and then compare three places: the
// boxes, the app's settings and the file.
class TrvkSettingsBoardTest : public ExtrasTest {
protected:
    // Writes both choices and has the app load them, which must come before the board is opened.
    // An ASSERT that fails here leaves only this helper, not the test that called it.
    void WriteGameSet(int sound, int reject) {
        const std::string ini = app_.GetAppIniPath();
        ASSERT_TRUE(platform::WritePrivateProfileString("GAMESET", "SoundEffect", std::to_string(sound).c_str(), ini));
        ASSERT_TRUE(platform::WritePrivateProfileString("GAMESET", "RejectKanPaiAsk", std::to_string(reject).c_str(), ini));
        app_.LoadGameSettings();
    }
    // The default of -1 tells a key that is absent from a stored 0.
    int FileValue(const char* key) { return platform::GetPrivateProfileInt("GAMESET", key, -1, app_.GetAppIniPath()); }
    CGameSettingsBoard& Board() { return *View().SettingsBoard(); }
    int Sound() { return Board().SoundBox()->IsChecked(); }
    int CardView() { return Board().CardViewBox()->IsChecked(); }
    // Counts the stops of "default" among the sounds taken from the rig. A test that wants only
    // its own stops takes the earlier sounds first.
    int DefaultStops() {
        int n = 0;
        for (const std::string& s : rig_.TakeSounds()) n += s == "free path=default";
        return n;
    }
};

TEST_F(TrvkSettingsBoardTest, TheBoardOpensWithTheFilesChoicesAndTheSettingsButtonClosesIt) {
    struct Case {
        int sound, reject;
    };
    // One board goes through all three cases, so every opening has to pick up the new values:
    // sound goes 1, 0, 1 and the other box 0, 1, 1. Each pass ends with the board closed, or the
    // next send would close it instead of opening it.
    for (const Case c : {Case{1, 0}, Case{0, 1}, Case{1, 1}}) {
        SCOPED_TRACE(std::to_string(c.sound) + "/" + std::to_string(c.reject));
        WriteGameSet(c.sound, c.reject);
        Send(kOpenSettings);
        ASSERT_TRUE(Board().IsShown());
        EXPECT_EQ(Sound(), c.sound);
        EXPECT_EQ(CardView(), c.reject);
        EXPECT_TRUE(Board().SoundBox()->IsShown());
        Send(kOpenSettings);
        EXPECT_FALSE(Board().IsShown());
    }
}

TEST_F(TrvkSettingsBoardTest, TheTextsToggleTheirBoxesAndCancelRestoresThemWithoutApplying) {
    WriteGameSet(1, 0);
    Send(kOpenSettings);
    // A click on a text flips its own box and leaves the other alone.
    Click(*Board().SoundText());
    EXPECT_EQ(Sound(), 0);
    EXPECT_EQ(CardView(), 0);
    Click(*Board().CardViewText());
    EXPECT_EQ(CardView(), 1);
    // The event sent straight to the board does what the click did. The two sends take sound from
    // 0 to 1 and back to 0, so before the cancel both boxes differ from the settings.
    Board().SendEvent(EngineMessage(Board().GetId(), SETTINGS_EVENT_SOUND_TEXT));
    EXPECT_EQ(Sound(), 1);
    Board().SendEvent(EngineMessage(Board().GetId(), SETTINGS_EVENT_SOUND_TEXT));
    // Both logs are emptied so that the checks below see only what the cancel causes.
    rig_.TakeSounds();
    View().events.clear();

    Board().SendEvent(EngineMessage(Board().GetId(), SETTINGS_EVENT_CANCEL));
    Settle();
    EXPECT_FALSE(Board().IsShown());
    EXPECT_EQ(Sound(), 1);
    EXPECT_EQ(CardView(), 0);
    // Cancel puts the boxes back without telling the view that anything was applied.
    EXPECT_EQ(View().Count(SETTINGS_EVENT_APPLIED), 0);
    EXPECT_EQ(View().soundLog.size(), 1u);  // only the view's creation applied
    EXPECT_EQ(app_.GetRejectKanPaiAsk(), 0);
    EXPECT_EQ(app_.GetSoundEffectSetting(), 1);
}

TEST_F(TrvkSettingsBoardTest, OkAppliesBothChoicesMutesTheEffectsAndTheFileKeepsThem) {
    WriteGameSet(1, 0);
    Send(kOpenSettings);
    Click(*Board().SoundText());
    Click(*Board().CardViewText());
    // Emptied after the clicks, so the counts below belong to OK alone.
    rig_.TakeSounds();
    View().events.clear();

    // The OK button itself, pressed where it stands on the board.
    SceneObject* ok = View().FindObjectByName("btn_gameset_ok");
    ASSERT_NE(ok, nullptr);
    Click(*ok);
    rig_.Wait(20);
    EXPECT_FALSE(Board().IsShown());
    EXPECT_EQ(View().Count(SETTINGS_EVENT_APPLIED), 1);
    EXPECT_EQ(app_.GetSoundEffectSetting(), 0);
    EXPECT_EQ(app_.GetRejectKanPaiAsk(), 1);
    EXPECT_EQ(View().soundLog, (std::vector<std::string>{"unmuted", "muted"}));  // at creation, then OK
    // Turning the effects off still stops "default", and just once.
    EXPECT_EQ(DefaultStops(), 1);

    // The file is compared after this save; the checks above looked at the app's own values.
    ASSERT_TRUE(app_.SaveGameSettings());
    EXPECT_EQ(FileValue("SoundEffect"), 0);
    EXPECT_EQ(FileValue("RejectKanPaiAsk"), 1);
    // Opened again, the board shows the applied choices and not those it first opened with.
    Send(kOpenSettings);
    EXPECT_EQ(Sound(), 0);
    EXPECT_EQ(CardView(), 1);
}

}  // namespace

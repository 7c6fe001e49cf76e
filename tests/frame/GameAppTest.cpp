/*
 * Checks the state a CGameApp reports right after construction, what it takes from the settings
 * files and a skin file, and how its operations behave when a subclass adds only the chair count.
 * Each test creates a ScopedProgramDir before its TestApp, so the paths the app reports lie in a
 * temporary home.
 */
#include "frame/GameApp.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/fixtures/TempDir.h"

namespace {

class TestApp final : public CGameApp {
public:
    TestApp() : CGameApp("trvk", 31203, 21, 0) {}
    int GetChairCount() override { return 4; }
};

TEST(GameAppTest, StartsClearedWithTheDefaultColours) {
    testing_support::ScopedProgramDir home;
    TestApp app;
    EXPECT_EQ(GetGameApp(), &app);
    EXPECT_EQ(app.GetTableNoField(), -1);
    EXPECT_EQ(app.GetChairNo(), -1);
    EXPECT_EQ(app.GetServerPort(), 31203);
    EXPECT_EQ(app.IsMatch(), 0);
    EXPECT_EQ(app.GetSkinIniPath(), "");
    EXPECT_EQ(app.GetAdvertHeaderColor(), 0x355808u);
    EXPECT_EQ(app.GetAdvertBackColor(), 0xE5F1E1u);
    EXPECT_EQ(app.GetAdvertGridColor(), 0xD9E6D8u);
    EXPECT_EQ(app.GetTitleTextColor(), 0u);
    EXPECT_EQ(app.GetAppIniPath(), home.Path() + "trvk.ini");
    EXPECT_EQ(app.GetExeDir(), home.Path());
}

TEST(GameAppTest, ReadsMatchFlagAndColoursFromTheSettingsFiles) {
    testing_support::ScopedProgramDir home;
    // Written as Trvk.INI but reported as trvk.ini, and the skin path has capitals and a
    // backslash, so the lookup must ignore case and accept both separators.
    home.Dir().Write("Trvk.INI", "[Test]\nIsMatch=1\n[SKIN]\nPath=Skins\\Blue.ini\n");
    std::filesystem::create_directories(home.Path() + "skins");
    home.Dir().Write("skins/blue.ini", "[CommColors]\nAdvHeader=1 2 3\nTitleText=255\n");
    TestApp app;
    EXPECT_EQ(app.IsMatch(), 1);
    EXPECT_EQ(app.GetSkinIniPath(), home.Path() + "skins/blue.ini");
    // The first number goes into the low byte: 1 2 3 becomes 0x030201.
    EXPECT_EQ(app.GetAdvertHeaderColor(), 0x030201u);
    // A single number also works, and 255 comes out as 0xFFFFFF, not 0x0000FF.
    EXPECT_EQ(app.GetTitleTextColor(), 0xFFFFFFu);
    EXPECT_EQ(app.GetAdvertTextColor(), 0u);
}

TEST(GameAppTest, FrameDefaultsOfTheVirtualOperations) {
    testing_support::ScopedProgramDir home;
    TestApp app;
    EXPECT_FALSE(app.EnterServerGame());  // no server connection in the frame
    app.SetGamePlaying();
    EXPECT_EQ(app.IsGamePlaying(), 1);
    app.ClearGamePlaying();
    EXPECT_EQ(app.IsGamePlaying(), 0);
    // Replay mode makes the app offline too, which turns the EnterServerGame failure above into
    // the success below.
    app.SetReplayMode(1);
    EXPECT_EQ(app.IsReplayMode(), 1);
    EXPECT_EQ(app.IsOffline(), 1);
    EXPECT_TRUE(app.EnterServerGame());  // offline: skipped with success
    EXPECT_TRUE(app.ParseCommandLine(""));
    EXPECT_EQ(app.GetConnection(), nullptr);
    EXPECT_EQ(app.HandleChatCommand("/x"), 0);
    EXPECT_EQ(app.CanRecordReplay(), 0);
    EXPECT_TRUE(app.GetTempDir().ends_with("temp/"));
    EXPECT_TRUE(std::filesystem::is_directory(home.Path() + "temp"));
}

}  // namespace

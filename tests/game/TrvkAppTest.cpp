// The game's application: identity, [GAMESET] settings across a start and
// an exit, the replay entries in the settings stand-in, the replay command
// line and the small work area.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cardgame/ReplayRegistry.h"
#include "game/ui/TrvkGameFrame.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game_test::GameFixture;

int GameSet(const std::string& ini, const char* key) { return platform::GetPrivateProfileInt("GAMESET", key, -1, ini); }

TEST_F(GameFixture, TheApplicationIsTrvkWithItsOwnParts) {
    EXPECT_EQ(app_.GetAppName(), "trvk");
    EXPECT_EQ(app_.GetDefaultServerPort(), 31203);
    EXPECT_EQ(app_.GetVersionMajor(), 21);
    EXPECT_EQ(app_.GetVersionMinor(), 0);
    EXPECT_EQ(app_.GetChairCount(), 4);
    EXPECT_EQ(app_.GetHandCapacity(), 54);
    EXPECT_EQ(app_.CanRecordReplay(), 0);
    // These three compare addresses: the application must hand out the very parts it holds, not
    // copies of them.
    EXPECT_EQ(app_.GetNotifyHandler(), &app_.Handler());
    EXPECT_EQ(app_.GetConnection(), &app_.Connection());
    EXPECT_EQ(app_.GetGameState(), &app_.GameData());
    EXPECT_EQ(GetGameApp(), &app_);
}

// Music=1 in the file must come out as 0, while the other keys survive a load and an exit with
// their values.
TEST_F(GameFixture, SettingsAreRewrittenAtExitWithMusicOffAndTheRestAsRead) {
    const std::string ini = Dir() + "trvk.ini";
    // The values differ from the defaults checked in the next test (ScoreType 0, HaveRemindBtn 1,
    // RejectKanPaiAsk 0), so a load that fell back to defaults would show.
    programDir_.Dir().Write("trvk.ini",
                            "[SKIN]\r\nPath=skins\\skin.ini\r\n[GAMESET]\r\nMusic=1\r\nScoreType=3\r\n"
                            "HaveRemindBtn=0\r\nRejectKanPaiAsk=1\r\n");
    app_.LoadGameSettings();
    EXPECT_EQ(app_.GetHaveRemindBtn(), 0);
    EXPECT_EQ(app_.GetRejectKanPaiAsk(), 1);
    // Music is already off after loading, before the exit writes anything.
    EXPECT_EQ(app_.GetGameSettings().music, 0);
    // Changed after the load and absent from the file, so the 0 found below can come neither from
    // the file nor from the default of 1.
    app_.SetFlashClickTip(0);
    (void)app_.ExitInstance();
    EXPECT_EQ(GameSet(ini, "Music"), 0);
    EXPECT_EQ(GameSet(ini, "ScoreType"), 3);
    EXPECT_EQ(GameSet(ini, "HaveRemindBtn"), 0);
    EXPECT_EQ(GameSet(ini, "RejectKanPaiAsk"), 1);
    // The file had no SoundEffect line; the exit adds the key with its default.
    EXPECT_EQ(GameSet(ini, "SoundEffect"), 1);
    EXPECT_EQ(GameSet(ini, "FlashClickTip"), 0);
    // A section the game settings don't own must outlive the rewrite, so the exit may replace keys
    // but not the whole file.
    EXPECT_EQ(platform::GetPrivateProfileString("SKIN", "Path", "", ini), "skins\\skin.ini");
}

TEST_F(GameFixture, AMissingSettingsFileGetsTheSixKeysWithTheirDefaults) {
    // No ini file was written beforehand, so the values held from here on are the defaults.
    app_.LoadGameSettings();
    (void)app_.ExitInstance();
    const std::string ini = Dir() + "trvk.ini";
    const std::pair<const char*, int> defaults[] = {{"SoundEffect", 1}, {"Music", 0},         {"RejectKanPaiAsk", 0},
                                                    {"ScoreType", 0},   {"HaveRemindBtn", 1}, {"FlashClickTip", 1}};
    for (const auto& [key, value] : defaults) EXPECT_EQ(GameSet(ini, key), value) << key;
}

TEST_F(GameFixture, ReplayEntriesQuoteTheCommandAndAreRewrittenIdentically) {
    (void)platform::MakeDirectories(platform::ConfigDir());
    // The folder name contains a space, which is why the command entry needs its quotes. Of this
    // path the entries keep the folder and drop the program's name.
    ASSERT_TRUE(platform::WritePrivateProfileString("SYSTEM", "ExePath", "C:\\Vm Platform\\Lobby.exe",
                                                    platform::ConfigDir() + "wkrn.ini"));
    app_.RegisterReplayFileType();
    const std::string path = GetReplayRegistryPath();
    // A registry key's default value is stored under the name "@" in the section named after the
    // key.
    const auto entry = [&](const char* key) { return platform::GetPrivateProfileString(key, "@", "", path); };
    EXPECT_EQ(entry(".vmrep"), "VmReplay");
    EXPECT_EQ(entry("VmReplay"), "Velmora存盘文件");
    EXPECT_EQ(entry("VmReplay\\DefaultIcon"), "C:\\Vm Platform\\share\\Image\\common\\replayico.ico");
    EXPECT_EQ(entry("VmReplay\\Shell\\Open\\Command"), "\"C:\\Vm Platform\\Replayer.exe\" \"%1\"");
    // Read in binary so that the later comparison covers line endings too.
    std::ifstream once(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(once)), std::istreambuf_iterator<char>());
    (void)app_.InitInstance();  // a second start rewrites them
    std::ifstream twice(path, std::ios::binary);
    // Comparing whole files also catches an entry that was appended a second time or moved, which
    // reading single keys would miss.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(twice)), std::istreambuf_iterator<char>()), written);
}

// ExePath is not set here, so nothing is put in front of the icon and the replayer; the quotes
// around the command remain.
TEST_F(GameFixture, WithoutAPlatformRootTheReplayEntriesAreRelative) {
    app_.RegisterReplayFileType();
    const std::string path = GetReplayRegistryPath();
    EXPECT_EQ(platform::GetPrivateProfileString("VmReplay\\DefaultIcon", "@", "", path),
              "share\\Image\\common\\replayico.ico");
    EXPECT_EQ(platform::GetPrivateProfileString("VmReplay\\Shell\\Open\\Command", "@", "", path),
              "\"Replayer.exe\" \"%1\"");
}

// The second argument is the program's own path, which the check has to step over before it looks
// for a replay file.
TEST_F(GameFixture, AReplayFileAfterTheProgramsPathIsKept) {
    programDir_.Dir().Write("game one.vmrep", "replay");
    const std::string program = Dir() + "trvk";
    // The missing file goes first, while replay mode is still 0, to show that a refused path
    // leaves the mode alone.
    EXPECT_FALSE(app_.CheckReplayCommandLine("\"" + program + "\" \"" + Dir() + "missing.vmrep\"", program));
    EXPECT_EQ(app_.IsReplayMode(), 0);
    // Two spaces between the arguments, one after them and one inside the file name: the path must
    // still come out whole and without its quotes.
    EXPECT_TRUE(app_.CheckReplayCommandLine("\"" + program + "\"  \"" + Dir() + "game one.vmrep\" ", program));
    EXPECT_EQ(app_.GetReplayFilePath(), Dir() + "game one.vmrep");
    EXPECT_EQ(app_.IsReplayMode(), 1);
}

// The width limit includes 1024 and ends before 1025. At 1024 the status decides: of the three
// values tried, 0x41 alone has bit 0x40, and it alone gives a small area.
TEST_F(GameFixture, TheWorkAreaIsSmallUpTo1024PixelsWhileTheBankerSetsTheTrump) {
    const struct {
        int width;
        uint32_t status;
        bool isSmall;
    } cases[] = {{1024, 0x41, true}, {800, 0x41, true}, {1025, 0x41, false}, {1024, 0x21, false}, {1024, 0x101, false}};
    for (const auto& c : cases) {
        app_.workAreaWidth = c.width;
        app_.GameData().SetStatus(c.status);
        EXPECT_EQ(app_.IsSmallWorkArea(), c.isSmall) << c.width << " 0x" << std::hex << c.status;
    }
    EXPECT_FALSE(app_.IsSmallWindow());  // no main window yet
}

}  // namespace

namespace {

// The game's packages in load order: the card counter's fifth and the
// replay's ninth only when those are on.
TEST(TrvkGameFrameTest, PackagesLoadInOrderWithTheOptionalOnesOnlyWhenOn) {
    const std::vector<std::string> all = {"skins\\frame.zxr",       "skins\\common.zxr",     "skins\\FemaleSound.zxr",
                                          "skins\\MaleSound.zxr",   "skins\\cardmaster.zxr", "skins\\聊天框资源包.zxr",
                                          "skins\\zxface_pabo.zxr", "skins\\zxfaces_pabo.zxr", "skins\\replay.zxr",
                                          "skins\\大分辨率对应.zxr"};
    // Drops the named packages and keeps the order of the rest, so each comparison below checks
    // order as well as content.
    const auto without = [&](std::initializer_list<const char*> left) {
        std::vector<std::string> out;
        for (const std::string& p : all) {
            if (std::find(left.begin(), left.end(), p) == left.end()) out.push_back(p);
        }
        return out;
    };
    const auto got = [](bool counter, bool replay) {
        const std::vector<const char*> packages = CTrvkGameFrame::SkinPackages(counter, replay);
        // Turned into strings so that the comparison is by text and not by pointer.
        return std::vector<std::string>(packages.begin(), packages.end());
    };
    EXPECT_EQ(got(true, true), all);
    EXPECT_EQ(got(false, true), without({"skins\\cardmaster.zxr"}));
    EXPECT_EQ(got(true, false), without({"skins\\replay.zxr"}));
    EXPECT_EQ(got(false, false), without({"skins\\cardmaster.zxr", "skins\\replay.zxr"}));
}

}  // namespace

// The help page's host comes from the settings: only a plain http(s) origin
// makes an address; anything that could carry a path, a query, credentials
// or another scheme to the lobby's page opener makes none.
TEST(TrvkGameFrameTest, TheHelpPageOpensOnlyUnderAPlainHttpOrigin) {
    // An empty address stands for a refused host. The accepted rows cover a bare host, a port with
    // a closing slash that must not be doubled, and a bracketed IPv6 host.
    const struct {
        const char* host;
        const char* address;
    } cases[] = {
        {"http://service.example.net", "http://service.example.net/service/faq/index.aspx"},
        {"https://service.example.net:8443/", "https://service.example.net:8443/service/faq/index.aspx"},
        {"http://[::1]:8080", "http://[::1]:8080/service/faq/index.aspx"},
        {"", ""},
        {"service.example.net", ""},
        {"http://", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"http://user:pw@example.net", ""},
        {"http://example.net/other?x=1", ""},
        {"http://example.net\" --flag", ""},
        {"http://exa mple.net", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CTrvkGameFrame::HelpPageAddress(c.host), c.address) << c.host;
}

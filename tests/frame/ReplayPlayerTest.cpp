// Recording a table game to a replay file, reading it with an independent
// reader, and playing it back, on a manual clock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/EngineFiles.h"
#include "frame/LobbyRecords.h"
#include "frame/ReplayPlayer.h"
#include "platform/FileNames.h"
#include "platform/LinkOpener.h"
#include "platform/Paths.h"
#include "tests/fixtures/StubLinkOpener.h"
#include "tests/fixtures/TempDir.h"
#include "tests/frame/FrameTestDoubles.h"

namespace {

using Step = std::tuple<uint32_t, uint32_t, uint32_t>;  // id, length, CRC-32

// A four-seat table game with the local user in seat 2. Its values reappear in the tests: user id
// and title in the folder, code name and version in the file header, name and silver in the seat
// record. The public canRecord and chat let a test forbid recording and read the chat lines.
class ReplayApp final : public CGameApp {
public:
    ReplayApp() : CGameApp("trvk", 31203, 21, 0) {
        userId_ = 1001;
        gameId_ = 7;
        chairNo_ = 2;
        std::snprintf(gameTitle_, sizeof gameTitle_, "%s", "测试");
        std::snprintf(chairUsers_[2].userName, sizeof chairUsers_[2].userName, "%s", "玩家");
        chairUsers_[2].userId = 1001;
        chairUsers_[2].silver = 5000;
    }
    int GetChairCount() override { return 4; }
    int CanRecordReplay() override { return canRecord; }
    // A match of four players under `name`, as the table state brings it.
    void MakeMatch(const char* name) {
        // The name goes into the raw match info at its offset, cut to 63 bytes and a NUL. The
        // state block is a head followed by four player records, all zero except for what is
        // written here.
        isMatch_ = 1;
        std::snprintf(reinterpret_cast<char*>(matchInfo_.bytes) + kMatchNameOffset, 64, "%s", name);
        std::vector<uint8_t> state(sizeof(TableStateHead) + 4 * sizeof(TableStatePlayer), 0);
        const int32_t head[] = {3, 9, 5, 4};  // room, table-state value, table, players
        std::memcpy(state.data(), head, sizeof head);
        // The ids run from 1000 to 1003, so seat 1 gets 1001 and the name 玩家1, which the match
        // test looks for after loading. Copying with memcpy avoids any demand on the alignment of
        // the byte buffer.
        for (int i = 0; i < 4; ++i) {
            uint8_t* player = state.data() + sizeof(TableStateHead) + i * sizeof(TableStatePlayer);
            const int32_t userId = 1000 + i;
            std::memcpy(player, &userId, sizeof userId);
            std::snprintf(reinterpret_cast<char*>(player) + 20, 32, "玩家%d", i);
        }
        ASSERT_TRUE(SetTableState(state.data(), state.size()));
    }
    // The player's message about the saved file arrives in chat.lines this way.
    SceneObject* GetSubSystem() override { return &chat; }
    void SetReplayMode(int flag) override { isReplayMode_ = flag; }

    int canRecord = 1;
    frame_test::SpySubSystem chat;
};

// Step bodies are compared by checksum, the same figure that the independent reader prints for
// each step.
uint32_t Crc(const std::vector<uint8_t>& body) {
    return static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
}

// Gives each test its own directories, a stopped clock and one application. Recorder and player
// objects are made in the tests themselves, so a file can be read back by an object that did not
// write it.
class ReplayPlayerTest : public ::testing::Test {
protected:
    ReplayPlayerTest() {
        // Fixes the time that appears in the file names; ReplayFile() below spells out the same
        // moment.
        clock_->SetLocalTime(2024, 3, 3, 9, 5, 7);
        platform::SetConfigDirOverride(config_.Path());
        // The replays go to the folder of the lobby program named here, so root_ becomes their
        // root. Only the path matters; no lobby.exe is created.
        config_.Write("wkrn.ini", "[SYSTEM]\r\nExePath=" + root_.Path() + "lobby.exe\r\n");
    }
    // The body runs before the members are destroyed, so both overrides are cleared while the
    // temporary directories still exist, and the next test does not inherit them.
    ~ReplayPlayerTest() override {
        platform::SetConfigDirOverride("");
        platform::SetLinkReplayRoot("");
    }

    // 211028, 222150, 211030, 222170 three times, then 211080, 100 ms apart,
    // bodies of different lengths; the recorded steps as (id, length, CRC).
    std::vector<Step> Record(CReplayPlayer& player) {
        const uint32_t ids[] = {211028, 222150, 211030, 222170, 222170, 222170, 211080};
        std::vector<Step> recorded;
        for (size_t i = 0; i < std::size(ids); ++i) {
            // Length and fill both depend on i: 5, 22, 39 and so on up to 107 bytes. Even the
            // three steps with the same id can be told apart.
            std::vector<uint8_t> body(5 + 17 * i, static_cast<uint8_t>(i + 1));
            player.RecordNotification(ids[i], body.data(), body.size());
            // 211030 is passed to the player but is not expected in the file. The clock moves on
            // all the same, which leaves the gap between 100 and 300 ms.
            if (ids[i] != 211030) {
                recorded.emplace_back(ids[i], static_cast<uint32_t>(body.size()), Crc(body));
                // Times count from the first step, so the recorded ones lie at 0, 100, 300, 400,
                // 500 and 600 ms.
                times_.push_back(static_cast<uint32_t>(100 * i));
            }
            clock_->AdvanceMs(100);
        }
        return recorded;
    }
    // The independent reader's account of a file.
    static bool Read(const char* variant, const std::string& file, std::string& out) {
        const std::string here = __FILE__;
        // The script is looked for next to this source file, so the path compiled into __FILE__
        // must still be valid when the test runs. Quotes keep the file name one argument for the
        // shell.
        const std::string command = "python3 " + here.substr(0, here.rfind('/')) + "/replay_read.py " + variant + " '" +
                                    Native(file) + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return false;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        // The output is appended to out even when the script fails, so a test can show it; only
        // exit status 0 counts as read.
        return ::pclose(pipe) == 0;
    }
    // The reader's step lines and the steps' bytes in the body.
    std::string StepLines(const std::vector<Step>& recorded) const {
        std::string lines;
        // times_ and the recorded list grow together in Record, so entry i of both belongs to the
        // same step.
        for (size_t i = 0; i < recorded.size(); ++i) {
            char line[96];
            std::snprintf(line, sizeof line, "step %u %u %u %08x\n", times_[i], std::get<0>(recorded[i]),
                          std::get<1>(recorded[i]), std::get<2>(recorded[i]));
            lines += line;
        }
        return lines;
    }
    // Each step costs its 12-byte head and its body. The six recorded ones come to 72 + 353 = 425
    // bytes.
    static size_t StepBytes(const std::vector<Step>& recorded) {
        size_t bytes = 0;
        for (const Step& s : recorded) bytes += 12 + std::get<1>(s);
        return bytes;
    }
    std::string ReplayFolder() const { return root_.Path() + "replays/1001/测试"; }
    std::string ReplayFile() const { return ReplayFolder() + "/测试_2024年3月3日9时5分7秒.vmrep"; }
    // Paths are built in the form the application uses and converted just before stat, realpath or
    // the shell sees them.
    static std::string Native(const std::string& gbk) { return platform::NativePath(gbk); }

    testing_support::ScopedManualClock clock_;
    testing_support::ScopedProgramDir program_;
    testing_support::TempDir config_;
    testing_support::TempDir root_;
    ReplayApp app_;
    std::vector<uint32_t> times_;  // of the recorded steps
};

TEST_F(ReplayPlayerTest, RecordsSixStepsAndAnIndependentReaderAgrees) {
    CReplayPlayer player(ReplayVariant::Table);
    const std::vector<Step> recorded = Record(player);
    ASSERT_EQ(recorded.size(), 6u);
    struct stat info {};
    // Record makes no closing call, so the file must already be complete after the last
    // notification, while the player still exists.
    ASSERT_EQ(::stat(Native(ReplayFile()).c_str(), &info), 0) << Native(ReplayFile());
    EXPECT_EQ(ReadWholeFile(root_.Path() + "replays/1001/user.text").value_or(""), "玩家");
    ASSERT_EQ(app_.chat.lines.size(), 1u);
    EXPECT_EQ(app_.chat.lines[0],
              " <z=vm系统通知><c=255> 游戏录像已保存到<url_text=" + ReplayFolder() + ",录像目录><c=255>\r\n");

    std::string out;
    ASSERT_TRUE(Read("A", ReplayFile(), out)) << out;
    // One game record and four seat records give 984 bytes. With the 425 bytes of steps the body
    // length is 1409.
    const size_t setup = 216 + 4 * 192;
    const std::string expected = "magic 566d52657000\ncode trvk\ngame 7\nversion 21 0\nsteps 6\nsnapshot -1\nbodylen " +
                                 std::to_string(setup + StepBytes(recorded)) + "\nsetup 984\n" + StepLines(recorded);
    EXPECT_EQ(out, expected);
}

TEST_F(ReplayPlayerTest, AMatchIsRecordedAsVariantBUnderItsMatchNameAndPlaysBack) {
    // The match has to exist before recording starts, since the file is then named after it. The
    // folder still carries the game title.
    app_.MakeMatch("第1轮");
    CReplayPlayer recorder(ReplayVariant::Match);
    const std::vector<Step> recorded = Record(recorder);
    const std::string file = ReplayFolder() + "/第1轮_2024年3月3日9时5分7秒.vmrep";
    std::string out;
    ASSERT_TRUE(Read("B", file, out)) << out;
    // The match layout has other record sizes: 252 + 720 = 972 bytes of setup, and a body of 1397.
    const size_t setup = 252 + 4 * 180;
    std::string name;
    for (const char c : std::string("第1轮")) {
        char hex[3];
        // Without the cast a negative char would be widened with its sign and print as eight
        // digits, of which only two fit into hex.
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
        name += hex;
    }
    const std::string expected = "magic 566d526570\ncode trvk\ngame None\nmatch " + name +
                                 "\nversion 21 0\nsteps 6\nsnapshot -1\nbodylen " +
                                 std::to_string(setup + StepBytes(recorded)) + "\nsetup " + std::to_string(setup) +
                                 "\n" + StepLines(recorded);
    EXPECT_EQ(out, expected);

    // Loaded back as a match: the players from the seat records, the same steps.
    app_.ChairUser(1) = UserRecord{};
    CReplayPlayer player(ReplayVariant::Match);
    std::vector<Step> played;
    player.onNotify = [&played](uint32_t id, const uint8_t* body, size_t length) {
        played.emplace_back(id, static_cast<uint32_t>(length), Crc(std::vector<uint8_t>(body, body + length)));
    };
    ASSERT_TRUE(player.LoadFromFile(file));
    // Seat 1 was blanked before loading, so the id and name can only have come from the file.
    EXPECT_EQ(app_.GetChairUser(1).userId, 1001);
    EXPECT_STREQ(app_.GetChairUser(1).userName, "玩家1");
    while (player.PlayStep() != -1) {
    }
    EXPECT_EQ(played, recorded);
}

TEST_F(ReplayPlayerTest, NothingIsRecordedWhileTheApplicationMayNotRecord) {
    app_.canRecord = 0;
    CReplayPlayer player(ReplayVariant::Table);
    // The helper still returns six steps, but that is only its own list of what was offered.
    // Neither a folder nor a chat line may result.
    Record(player);
    EXPECT_FALSE(player.IsRecording());
    struct stat info {};
    EXPECT_NE(::stat(Native(root_.Path() + "replays").c_str(), &info), 0);
    EXPECT_TRUE(app_.chat.lines.empty());
}

TEST_F(ReplayPlayerTest, PlaysStepsSeeksAndStepsBack) {
    CReplayPlayer recorder(ReplayVariant::Table);
    const std::vector<Step> recorded = Record(recorder);
    CReplayPlayer player(ReplayVariant::Table);
    std::vector<Step> played;
    player.onNotify = [&played](uint32_t id, const uint8_t* body, size_t length) {
        played.emplace_back(id, static_cast<uint32_t>(length), Crc(std::vector<uint8_t>(body, body + length)));
    };
    int suspensions = 0;
    // Counts only the calls that suspend drawing, so a seek that suspends and resumes counts as
    // one.
    player.onSuspendDrawing = [&suspensions](bool isSuspended) { suspensions += isSuspended ? 1 : 0; };
    using States = CReplayPlayer::ButtonStates;
    EXPECT_EQ(player.GetButtonStates(), (States{false, false, false, false}));
    ASSERT_TRUE(player.LoadFromFile(ReplayFile()));
    EXPECT_EQ(app_.IsReplayMode(), 1);
    EXPECT_STREQ(app_.GetChairUser(2).userName, "玩家");
    EXPECT_EQ(app_.GetChairUser(2).silver, 5000);
    // Right after loading the cursor is at the start: there is a next step but none to go back to.
    // At the end these two are reversed.
    EXPECT_EQ(player.GetButtonStates(), (States{true, true, false, true}));
    while (player.PlayStep() != -1) {
    }
    EXPECT_EQ(played, recorded);
    EXPECT_EQ(player.GetButtonStates(), (States{true, true, true, false}));
    EXPECT_EQ(player.PlayStep(), -1);

    // Half way (the steps lie at 0, 100, 300, 400, 500, 600 ms): from the
    // end the player rewinds and plays the steps before 300 ms.
    played.clear();
    // Half of 600 ms is 300. The step at exactly 300 is not played, which leaves those at 0 and
    // 100 and the cursor at 2.
    player.SeekTo(player.TotalMs() / 2);
    EXPECT_EQ(played, std::vector<Step>(recorded.begin(), recorded.begin() + 2));
    EXPECT_EQ(player.Cursor(), 2u);
    EXPECT_EQ(suspensions, 1);

    // Back one step from cursor k plays steps 0 to k-2.
    player.NextStep();
    ASSERT_EQ(player.Cursor(), 3u);
    played.clear();
    player.PreviousStep();
    EXPECT_EQ(played, std::vector<Step>(recorded.begin(), recorded.begin() + 2));
    // The cursor still has a step behind it, so it is the flag alone that switches the button off.
    player.SetNoGoingBack(true);
    EXPECT_FALSE(player.GetButtonStates().previous);
}

TEST_F(ReplayPlayerTest, AnotherGamesFileIsRefusedAndAnOlderVersionWarns) {
    CReplayPlayer recorder(ReplayVariant::Table);
    Record(recorder);
    const std::string good = ReadWholeFile(ReplayFile()).value();
    std::vector<std::string> messages;
    struct Case {
        const char* label;
        size_t at;
        // The length is given because the numbers contain zero bytes that would otherwise end the
        // string. Offsets 6, 20 and 24 are code name, major and minor version in the table header;
        // \x14 is 20.
        std::string bytes;
        bool isLoaded;
        const char* message;  // null: none
    } cases[] = {
        {"another game", 6, std::string("zzzz", 4), false, "游戏类型不符，请选择本游戏的Replay"},
        {"version 20.0", 20, std::string("\x14\0\0\0", 4), true,
         "当前游戏版本:21,0，录像版本:20,0,可能出现无法预料的观看错误!"},
        {"minor version", 24, std::string("\x01\0\0\0", 4), true,
         "当前游戏版本:21,0，录像版本:21,1,可能出现无法预料的观看错误!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The application is shared by all cases, and a loaded file leaves it in replay mode.
        // Without this reset a refused file could not be checked for leaving the mode alone.
        app_.SetReplayMode(0);
        messages.clear();
        std::string bytes = good;
        // The patch has the length of what it replaces, so the rest of the header and the
        // compressed body stay where they were.
        bytes.replace(c.at, c.bytes.size(), c.bytes);
        CReplayPlayer player(ReplayVariant::Table);
        player.onMessage = [&messages](const std::string& text, int) { messages.push_back(text); };
        int steps = 0;
        player.onNotify = [&steps](uint32_t, const uint8_t*, size_t) { ++steps; };
        EXPECT_EQ(player.LoadFile(bytes), c.isLoaded);
        EXPECT_EQ(player.IsLoaded(), c.isLoaded);
        EXPECT_EQ(app_.IsReplayMode(), c.isLoaded ? 1 : 0);
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        // After a refusal the first call already returns -1, so the loop ends with no step
        // counted.
        while (player.PlayStep() != -1) {
        }
        EXPECT_EQ(steps, c.isLoaded ? 6 : 0);
    }
}

TEST_F(ReplayPlayerTest, SavedReplayFolderOpensFromTheChatLink) {
    testing_support::StubLinkOpener opener;
    CReplayPlayer player(ReplayVariant::Table);
    Record(player);
    // The test sets no link root itself. Having made a player and recorded with it must be enough
    // for the folder to open.
    EXPECT_TRUE(platform::OpenLinkTarget(ReplayFolder()));
    EXPECT_FALSE(platform::OpenLinkTarget(root_.Path()));  // the root itself is outside
    char real[PATH_MAX];
    // The opener receives the path with symbolic links resolved, so the expected text has to be
    // resolved as well.
    ASSERT_NE(::realpath(Native(ReplayFolder()).c_str(), real), nullptr);
    EXPECT_EQ(opener.Record(), opener.Path() + "|" + real + "\n");
}

TEST(ReplayChooserTest, OnlyAnExistingReplayFileIsTaken) {
    testing_support::TempDir dir;
    dir.Write("game.vmrep", "x");
    dir.Write("notes.txt", "x");
    ::mkdir((dir.Path() + "folder.vmrep").c_str(), 0700);
    // The value is copied into a string, since the pointer from getenv may no longer be valid once
    // setenv changes the variable.
    const std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.Path() + ":" + oldPath).c_str(), 1);
    struct Case {
        const char* printed;
        bool isTaken;
    } cases[] = {{"game.vmrep", true}, {"GAME.VMREP", false}, {"notes.txt", false}, {"folder.vmrep", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        // The script is rewritten for each case and found first because its directory leads PATH,
        // so no real dialog opens.
        dir.Write("zenity", "#!/bin/sh\necho '" + dir.Path() + c.printed + "'\n");
        ::chmod((dir.Path() + "zenity").c_str(), 0700);
        const std::optional<std::string> chosen = CReplayPlayer::ChooseFile(dir.Path());
        EXPECT_EQ(chosen.has_value(), c.isTaken);
        if (c.isTaken) {
            EXPECT_EQ(*chosen, dir.Path() + c.printed);
        }
    }
    ::setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace

/*
 * Drives the application's lobby exchange in memory, with recording doubles in place of the
 * lobby's windows and the game frame. Incoming records are built from golden files, enciphered,
 * and handed to OnLobbyCopyData as the lobby's copy-data, or given in plain form to
 * OnLobbyEnterGame. The results are read from the application's tables, from the hooks and from
 * the day's log. Outgoing notices are read from the channel double. The fixture must load the
 * command line and the key before a test runs, since the sender check and the cipher depend on
 * them. Openssl and a Python script supply the expected bytes independently of the code under
 * test.
 */
#include "frame/LobbyExchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "frame/GameApp.h"
#include "kpl/KplLog.h"
#include "platform/Clock.h"
#include "platform/WindowMessages.h"
#include "tests/fixtures/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Goes into kpl.ini and onto openssl's command line, so both ciphers work under one key.
constexpr const char* kFixtureKeyHex = "2b7e151628aed2a6abf7158809cf4f3c";
// Later expectations rest on these fields: the fourth is the lobby's window, the sixth the own
// user 1001, the seventh the own table 5 and the eighth the own chair 2.
constexpr const char* kCommandLine = "7|127.0.0.1|3|4242|0|1001|5|2|0|0|测试|31203";
// Must equal the fourth field of kCommandLine, or copy-data from this window would be refused as
// coming from a wrong sender.
constexpr uint32_t kLobbyWnd = 4242;
constexpr uint32_t kGameWnd = 77;
// Byte offsets in enter_game.bin. User records take 320 bytes, so 620, 940 and 1260 start three of
// them, and the title text fills the last 360 bytes from 1580 to 1940.
constexpr size_t kPlayer0 = 620, kPlayer1 = 940, kLookOn0 = 1260, kTitle = 1580;

using Bytes = std::vector<uint8_t>;

std::string SourceDir() { return fs::path(__FILE__).parent_path().string(); }

// Copies the word out, so the offset need not be aligned. Nothing checks the range: offset + 4
// must not pass the end of the buffer.
int32_t WordAt(const Bytes& b, size_t offset) {
    int32_t v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}
// Patches one word of a golden record in place, with the same unchecked range as WordAt.
void SetWord(Bytes& b, size_t offset, int32_t v) { std::memcpy(b.data() + offset, &v, 4); }

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string ToString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Gives the object's raw bytes, which can be compared with a slice of a golden file or sent as a
// payload. T must be trivially copyable.
template <typename T>
Bytes RecordBytes(const T& record) {
    Bytes b(sizeof record);
    std::memcpy(b.data(), &record, sizeof record);
    return b;
}

// Returns the whole log of the day. Tests that want just the new lines take its length beforehand
// and cut that much off the front.
std::string TodaysLog(const testing_support::ScopedProgramDir& dir) {
    const platform::CalendarTime t = platform::LocalNow();
    char name[32];
    std::snprintf(name, sizeof name, "KPLLog%04d%02d%02d.log", t.year, t.month, t.day);
    return dir.Dir().Read(name);
}

struct CopyData {
    uint32_t window, wparam, command;
    Bytes data;
};
// The defaulted comparison lets whole vectors of posts be checked at once, so an extra, missing or
// reordered post fails the test.
struct Posted {
    uint32_t window, message, wparam, lparam;
    bool operator==(const Posted&) const = default;
};

// Stands in for the lobby's windows. Calls are recorded even when the target window is not live,
// so an empty list proves that the application did not try, and not merely that the send failed.
class RecordingChannel final : public LobbyChannel {
public:
    bool IsWindow(uint32_t window) override { return live.count(window) != 0; }
    bool Post(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) override {
        posts.push_back({window, message, wparam, lparam});
        return IsWindow(window);
    }
    bool SendCopyData(uint32_t window, uint32_t wparam, uint32_t command, const uint8_t* data, size_t size) override {
        // The bytes are copied, because the caller's buffer need not outlive the call.
        sent.push_back({window, wparam, command, Bytes(data, data + size)});
        return IsWindow(window);
    }
    uint32_t FindWindow(std::string_view className) override { return className == "ZereZezaFrame" ? frameWnd : 0; }
    // Tests erase the lobby from this set to play a lobby that has gone.
    std::set<uint32_t> live{kLobbyWnd};
    uint32_t frameWnd = 0;
    std::vector<Posted> posts;
    std::vector<CopyData> sent;
};

// Stands in for the game frame and keeps what the application asks of it, mostly reduced to the
// user id or message that the tests compare.
class RecordingHooks final : public LobbyFrameHooks {
public:
    void PostToMainWindow(uint32_t message, uintptr_t, intptr_t) override { mainPosts.push_back(message); }
    void PostToCommunicationThread(uint32_t message, uintptr_t wparam) override {
        // Stored as a Posted with zero window and lparam, so the expected value can be written in
        // the same form as a channel post.
        commPosts.push_back({0, message, static_cast<uint32_t>(wparam), 0});
    }
    void ShowWaitText(const char* text) override { waitTexts.push_back(text); }
    bool IsAtTable() override { return isAtTable; }
    void RequestLeaveGame(int userId, int chairNo) override { leaveRequests.push_back({userId, chairNo}); }
    void OnUserExited(const LobbyLeaveTableRecord& record) override { exited.push_back(record.userId); }
    void OnLookOnEnter(const UserRecord& record) override { lookOnEntered.push_back(record.userId); }
    void ShowUserCard(const UserRecord& record) override { cards.push_back(record.userId); }
    void StartNoticeTimer(int seconds) override { noticeSeconds = seconds; }
    void SetCaption(const char* text) override { caption = text; }

    // Answers IsAtTable. The leave-table test turns it off to have a notice ignored.
    bool isAtTable = true;
    std::vector<uint32_t> mainPosts;
    std::vector<Posted> commPosts;
    std::vector<std::string> waitTexts;
    std::vector<std::pair<int, int>> leaveRequests;
    std::vector<int> exited, lookOnEntered, cards;
    // A value no test expects, so a timer that was never started cannot pass for one started with
    // 0 seconds.
    int noticeSeconds = -1;
    std::string caption;
};

// Supplies the two answers the exchange asks of a concrete game: four chairs, and a match flag
// that tests can switch between cases.
class TestApp final : public CGameApp {
public:
    TestApp() : CGameApp("trvk", 31203, 21, 0) {}
    int GetChairCount() override { return 4; }
    int IsMatch() override { return isMatchClient; }
    int isMatchClient = 0;
};

// The application holds plain pointers to the channel and the hooks. It is declared after them and
// so destroyed before them.
class LobbyExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        KplLogInit(nullptr, 0);
        config_.Write("kpl.ini", std::string("[KPL]\nKeyRow0=00112233445566778899aabbccddeeff\n[LOBBY]\nKey=") +
                                     kFixtureKeyHex + "\n");
        // The key file must be private to its owner, since Load refuses one that the group can
        // read.
        fs::permissions(KeyPath(), fs::perms::owner_read | fs::perms::owner_write);
        ASSERT_TRUE(app_.ParseCommandLine(kCommandLine));
        ASSERT_TRUE(app_.GetLobbyKey().Load(KeyPath()));
        app_.SetLobbyChannel(&channel_);
        app_.SetLobbyHooks(&hooks_);
        // The script writes the golden files into golden_ afresh for this test, so they are there
        // before Golden reads them.
        const std::string command = "python3 '" + SourceDir() + "/lobby_records.py' '" + golden_.Path() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string KeyPath() const { return config_.Path() + "kpl.ini"; }
    Bytes Golden(const std::string& name) const { return ToBytes(golden_.Read(name)); }

    // `openssl enc` under the fixture key, no padding: an independent cipher.
    Bytes OpenSsl(const Bytes& in, bool decipher) const {
        work_.Write("in.bin", ToString(in));
        const std::string command = std::string("openssl enc ") + (decipher ? "-d " : "") + "-aes-128-ecb -nopad -K " +
                                    kFixtureKeyHex + " -in '" + work_.Path() + "in.bin' -out '" + work_.Path() +
                                    "out.bin'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return ToBytes(work_.Read("out.bin"));
    }

    // Fills up to a multiple of 16 with zeros, because openssl runs with -nopad and takes whole
    // blocks. The 1940 bytes of enter_game.bin become 1952.
    Bytes Seal(Bytes plain) const {
        plain.resize((plain.size() + 15) / 16 * 16, 0);
        return OpenSsl(plain, false);
    }

    // Enciphered by our own code, which the cipher test holds to openssl.
    LobbyCopyResult Deliver(uint32_t command, const Bytes& plain) {
        Bytes sealed;
        EXPECT_TRUE(EncryptLobbyData(app_.GetLobbyKey(), plain.data(), plain.size(), sealed));
        // The sender is the lobby's window here, so a result other than kHandled comes from the
        // record or the state and not from the sender check.
        return app_.OnLobbyCopyData(kLobbyWnd, command, sealed.data(), sealed.size());
    }

    testing_support::ScopedProgramDir program_;
    testing_support::TempDir config_, golden_, work_;
    // Declared before scopedClock_, which refers to it and must be gone first. Time moves when a
    // test advances it, so delays are exact.
    platform::ManualClock clock_;
    platform::ScopedClock scopedClock_{clock_};
    RecordingChannel channel_;
    RecordingHooks hooks_;
    TestApp app_;
};

// Runs bad key files through Load and checks three things for each: no key is kept, the log names
// the file and the reason, and the key's digits appear neither in the log nor on the console.
TEST_F(LobbyExchangeTest, KeyIsRefusedUnlessPrivateAndWellFormed) {
    struct Case {
        const char* label;
        const char* text;  // null: no file
        fs::perms perms;
        const char* reason;
    } const cases[] = {
        {"missing file", nullptr, fs::perms::none, "missing"},
        {"group-readable", "[LOBBY]\nKey=2b7e151628aed2a6abf7158809cf4f3c\n",
         fs::perms::owner_read | fs::perms::group_read, "readable by group or others"},
        {"no key", "[KPL]\nKeyRow0=2b7e151628aed2a6abf7158809cf4f3c\n", fs::perms::owner_read, "missing"},
        {"31 digits", "[LOBBY]\nKey=2b7e151628aed2a6abf7158809cf4f3\n", fs::perms::owner_read, "32 hex digits"},
        {"not hex", "[LOBBY]\nKey=2b7e151628aed2a6abf7158809cf4fzz\n", fs::perms::owner_read, "32 hex digits"},
        {"signed digits", "[LOBBY]\nKey=+b7e151628aed2a6abf7158809cf4f3c\n", fs::perms::owner_read, "32 hex digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testing_support::TempDir dir;
        const std::string path = dir.Path() + "kpl.ini";
        if (c.text) {
            dir.Write("kpl.ini", c.text);
            fs::permissions(path, c.perms);
        }
        // The log is shared by the cases, so its length now marks where this case's lines begin.
        const std::string before = TodaysLog(program_);
        // Both console streams are captured as well, since a key printed there would be as exposed
        // as one in the log.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        CLobbyKey key;
        EXPECT_FALSE(key.Load(path));
        EXPECT_EQ(key.Bytes(), nullptr);
        const std::string output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        const std::string log = TodaysLog(program_).substr(before.size());
        EXPECT_NE(log.find(path), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        // The first eight digits are searched for, so a partly printed key is caught too.
        for (const std::string& text : {log, output}) EXPECT_EQ(text.find("2b7e1516"), std::string::npos);
    }
    // Read from the configuration folder's file by default, never logged.
    const uint8_t expected[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                  0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
    // The key loaded in SetUp gives the good case, and its bytes must follow the order of the hex
    // digits.
    ASSERT_NE(app_.GetLobbyKey().Bytes(), nullptr);
    EXPECT_EQ(std::memcmp(app_.GetLobbyKey().Bytes(), expected, 16), 0);
    EXPECT_EQ(TodaysLog(program_).find(kFixtureKeyHex), std::string::npos);
}

// Checks our cipher against openssl in one direction and against itself in the other, then the
// lengths and the missing key that it must refuse.
TEST_F(LobbyExchangeTest, CipherSendsRoundedUpBlocksAndTakesOnlyWholeBlocks) {
    const CLobbyKey& key = app_.GetLobbyKey();
    Bytes plain(37);
    // Gives 1, 8, 15 and so on up to 253 for the last index 36. No byte is zero, so the zero
    // padding cannot be confused with data.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7 + 1);
    Bytes sealed;
    ASSERT_TRUE(EncryptLobbyData(key, plain.data(), plain.size(), sealed));
    // 37 bytes need three blocks of 16, which leaves 11 bytes of padding.
    ASSERT_EQ(sealed.size(), 48u);
    Bytes padded = plain;
    padded.resize(48, 0);
    EXPECT_EQ(OpenSsl(sealed, true), padded);
    Bytes opened;
    ASSERT_TRUE(DecryptLobbyData(key, sealed.data(), sealed.size(), opened));
    // Deciphering returns the padding too: the length that comes back is 48, not 37. A reader of a
    // record must take its size from the layout.
    EXPECT_EQ(opened, padded);
    // None of these is a positive multiple of 16. The output still holds 48 bytes from the success
    // above, so finding it empty shows that a refusal clears it.
    for (size_t length : {size_t{0}, size_t{15}, size_t{17}, size_t{47}}) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(DecryptLobbyData(key, sealed.data(), length, opened));
        EXPECT_TRUE(opened.empty());
    }
    EXPECT_FALSE(EncryptLobbyData(key, plain.data(), 0, sealed));
    CLobbyKey none;
    EXPECT_FALSE(EncryptLobbyData(none, plain.data(), plain.size(), sealed));
    // The input is three whole blocks, so the missing key alone can cause the refusal.
    EXPECT_FALSE(DecryptLobbyData(none, padded.data(), padded.size(), opened));
}

// Sends one notice for an ordinary close and one for a connection lost during the game. The two
// differ in command number and content, and the game window travels in wparam.
TEST_F(LobbyExchangeTest, LeaveNoticeMatchesTheGoldenOfEitherKind) {
    ASSERT_TRUE(app_.NotifyLobbyLeave(kGameWnd));
    app_.SetLostDuringGame(1);
    app_.SetRequiredVersion(2, 5);
    ASSERT_TRUE(app_.NotifyLobbyLeave(0));  // before the main window exists
    ASSERT_EQ(channel_.sent.size(), 2u);
    EXPECT_EQ(channel_.sent[0].command, LOBBY_CD_GAME_CLOSED);
    EXPECT_EQ(channel_.sent[0].wparam, kGameWnd);
    EXPECT_EQ(channel_.sent[0].data, Golden("leave_2.bin"));
    EXPECT_EQ(channel_.sent[1].command, LOBBY_CD_GAME_CLOSED_LOST);
    EXPECT_EQ(channel_.sent[1].window, kLobbyWnd);
    EXPECT_EQ(channel_.sent[1].data, Golden("leave_5.bin"));

    channel_.live.clear();  // the lobby is gone: nothing is sent
    EXPECT_FALSE(app_.NotifyLobbyLeave(kGameWnd));
    // The lobby is back before the offline flag is set, so the second refusal is due to that flag.
    channel_.live.insert(kLobbyWnd);
    app_.SetOffline(1);
    EXPECT_FALSE(app_.NotifyLobbyLeave(kGameWnd));
    // The channel records attempts on dead windows as well, so an unchanged count means that
    // neither refused call reached it.
    EXPECT_EQ(channel_.sent.size(), 2u);
}

TEST_F(LobbyExchangeTest, LobbyTextIsDecipheredByOpenSslToItsFields) {
    // Must come before the text is sent, since wparam and the first word of the record carry the
    // window stored here.
    app_.NotifyLobbyGameWnd(kGameWnd);
    // 300 characters with a GBK pair across the 255th byte: the cut keeps the pair whole.
    const std::string text = std::string(254, 'a') + "测" + std::string(44, 'b');
    ASSERT_TRUE(app_.SendLobbyText(text.c_str(), 1));
    ASSERT_EQ(channel_.sent.size(), 1u);
    const CopyData& sent = channel_.sent[0];
    EXPECT_EQ(sent.command, LOBBY_CD_TEXT);
    EXPECT_EQ(sent.wparam, kGameWnd);
    // The record is exactly 34 blocks of 16, so no padding is added to it.
    ASSERT_EQ(sent.data.size(), 544u);
    const Bytes plain = OpenSsl(sent.data, true);
    ASSERT_EQ(plain.size(), 544u);
    EXPECT_EQ(WordAt(plain, 0), static_cast<int32_t>(kGameWnd));
    EXPECT_EQ(WordAt(plain, 4), 1001);
    EXPECT_EQ(WordAt(plain, 8), 7);
    EXPECT_EQ(WordAt(plain, 12), 3);
    EXPECT_EQ(WordAt(plain, 16), 1);
    // The character's first byte would be the 255th and its second the 256th. Half a pair is not
    // sent, so the text ends after 254 letters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(plain.data() + 20)), std::string(254, 'a'));
    // The remaining 270 bytes must be zero, so no leftover memory goes out behind the text.
    EXPECT_EQ(Bytes(plain.begin() + 20 + 254, plain.end()), Bytes(544 - 20 - 254, 0));

    channel_.live.clear();
    EXPECT_FALSE(app_.SendLobbyText("http://x", 1));
    EXPECT_EQ(channel_.sent.size(), 1u);
}

// A table client reports its table number 5 and a match client its user id 1001, each with its own
// message. The communication thread is told of the window even when the lobby is gone.
TEST_F(LobbyExchangeTest, GameWindowIsPostedAsTableOrMatchClient) {
    struct Case {
        const char* label;
        int isMatch;
        bool isLobbyThere;
        std::vector<Posted> posts;
    } const cases[] = {
        {"table client", 0, true, {{kLobbyWnd, WM_LOBBY_GAME_WND, kGameWnd, 5}}},
        {"match client", 1, true, {{kLobbyWnd, WM_LOBBY_MATCH_WND, kGameWnd, 1001}}},
        {"lobby gone", 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The doubles keep adding to their lists, so they are emptied to compare one case at a
        // time.
        channel_.posts.clear();
        hooks_.commPosts.clear();
        channel_.live = c.isLobbyThere ? std::set<uint32_t>{kLobbyWnd} : std::set<uint32_t>{};
        app_.isMatchClient = c.isMatch;
        app_.NotifyLobbyGameWnd(kGameWnd);
        EXPECT_EQ(channel_.posts, c.posts);
        EXPECT_EQ(hooks_.commPosts, (std::vector<Posted>{{0, WM_COMM_SET_GAME_WND, kGameWnd, 0}}));
        EXPECT_EQ(app_.GetGameWnd(), kGameWnd);
    }
}

// The sealed payload comes from openssl and not from our own cipher, so this test also proves that
// we can read a foreign sender's blocks.
TEST_F(LobbyExchangeTest, EnterGameEncipheredByOpenSslSeatsTheTable) {
    const Bytes golden = Golden("enter_game.bin");
    ASSERT_EQ(golden.size(), 1940u);
    const Bytes sealed = Seal(golden);
    ASSERT_EQ(app_.OnLobbyCopyData(kLobbyWnd, LOBBY_CD_ENTER_GAME, sealed.data(), sealed.size()),
              LobbyCopyResult::kHandled);
    // The seat comes from the record and not from its position: the first record goes to chair 2
    // and the second to chair 0. Whole records are compared, so a shifted field would show.
    EXPECT_EQ(RecordBytes(app_.GetChairUser(2)), Bytes(golden.begin() + kPlayer0, golden.begin() + kPlayer1));
    EXPECT_EQ(RecordBytes(app_.GetChairUser(0)), Bytes(golden.begin() + kPlayer1, golden.begin() + kLookOn0));
    EXPECT_EQ(RecordBytes(app_.GetLookOnUser(0)), Bytes(golden.begin() + kLookOn0, golden.begin() + kTitle));
    // A chair that no record names stays empty, with user id 0.
    EXPECT_EQ(app_.GetChairUser(1).userId, 0);
    EXPECT_EQ(app_.GetTablePlayerCount(), 2);
    EXPECT_EQ(app_.GetRoomName(), "测试房间");
    EXPECT_EQ(app_.GetLevelTitles(), (std::map<int, std::string>{{0, "新手"}, {1, "高手"}}));
    EXPECT_EQ(hooks_.mainPosts, std::vector<uint32_t>{WM_GAME_INIT_DONE});
    EXPECT_TRUE(hooks_.waitTexts.empty());
}

// Checks that sender, command and length are tested before anything is stored. After the refusals,
// the chairs and the room must be untouched and the frame must not have been told to start.
TEST_F(LobbyExchangeTest, CopyDataIsRefusedFromAnotherSenderOrWithABadLength) {
    const Bytes golden = Golden("enter_game.bin");
    const Bytes sealed = Seal(golden);
    struct Case {
        const char* label;
        uint32_t sender, command;
        size_t size;
        LobbyCopyResult result;
    } const cases[] = {
        {"another sender", 999, LOBBY_CD_ENTER_GAME, sealed.size(), LobbyCopyResult::kWrongSender},
        {"no sender", 0, LOBBY_CD_ENTER_GAME, sealed.size(), LobbyCopyResult::kWrongSender},
        {"not whole blocks", kLobbyWnd, LOBBY_CD_ENTER_GAME, sealed.size() - 1, LobbyCopyResult::kBadLength},
        {"under 620", kLobbyWnd, LOBBY_CD_ENTER_GAME, 608, LobbyCopyResult::kBadLength},
        {"look-on under 320", kLobbyWnd, LOBBY_CD_ADD_LOOKON, 304, LobbyCopyResult::kBadLength},
        {"card under 320", kLobbyWnd, LOBBY_CD_USER_CARD, 304, LobbyCopyResult::kBadLength},
        {"empty leave-table", kLobbyWnd, LOBBY_CD_LEAVE_TABLE, 0, LobbyCopyResult::kBadLength},
        {"not ours", kLobbyWnd, 99, sealed.size(), LobbyCopyResult::kNotLobbyCommand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string before = TodaysLog(program_);
        EXPECT_EQ(app_.OnLobbyCopyData(c.sender, c.command, sealed.data(), c.size), c.result);
        // A refusal writes one line; a command that is not ours is no refusal.
        const std::string added = TodaysLog(program_).substr(before.size());
        // Counting line ends shows that a refusal is logged once and that an unknown command
        // leaves the log alone.
        EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), c.result == LobbyCopyResult::kNotLobbyCommand ? 0 : 1)
            << added;
    }
    EXPECT_EQ(app_.GetChairUser(2).userId, 0);
    EXPECT_EQ(app_.GetRoomId(), 0);
    EXPECT_TRUE(hooks_.mainPosts.empty());
    // A match client needs the whole 2,548-byte block.
    app_.isMatchClient = 1;
    // The 1952 bytes that seat a table client are too short here, so the minimum depends on the
    // kind of client.
    EXPECT_EQ(app_.OnLobbyCopyData(kLobbyWnd, LOBBY_CD_ENTER_GAME, sealed.data(), sealed.size()),
              LobbyCopyResult::kBadLength);
}

// A player at another chair is left out when three things hold: option 0x40 is set, option 0x2 is
// clear and the player's state is 12. The other rows break one condition each.
TEST_F(LobbyExchangeTest, WaitingPlayersAtOtherChairsAreDroppedOnlyUnderOption40Without2) {
    struct Case {
        const char* label;
        int32_t gameOptions;
        int32_t otherState;
        int expectedPlayers;
    } const cases[] = {
        {"0x40, state 12", 0x40, 12, 1},
        {"0x40|0x2, state 12", 0x42, 12, 2},
        {"no option, state 12", 0, 12, 2},
        {"0x40, state 1", 0x40, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes payload = Golden("enter_game.bin");
        SetWord(payload, 292, c.gameOptions);
        SetWord(payload, kPlayer1 + 8, c.otherState);
        ASSERT_EQ(WordAt(payload, kPlayer0 + 8), 12);  // the own record has state 12 whatever the case
        // Called with the plain payload, past the cipher and the sender check, so the patched
        // words are read as they stand.
        EXPECT_TRUE(app_.OnLobbyEnterGame(payload.data(), payload.size()));
        EXPECT_EQ(app_.GetTablePlayerCount(), c.expectedPlayers);
        // The own record has state 12 too but is kept, since the rule spares the own seat.
        EXPECT_EQ(app_.GetChairUser(2).userId, 1001);
        EXPECT_EQ(app_.GetChairUser(0).userId, c.expectedPlayers == 2 ? 2002 : 0);
    }
}

// The counts in the payload are claims. Records are read while whole ones remain in the bytes
// given, and the title is taken when its full 360 bytes follow.
TEST_F(LobbyExchangeTest, CountsAreBoundedByThePayloadAndTheSlots) {
    const Bytes golden = Golden("enter_game.bin");
    struct Case {
        const char* label;
        int32_t players, lookOns;
        size_t size;
        int expectedPlayers, expectedLookOns;
        size_t expectedTitles;
        bool isSeated;
    } const cases[] = {
        {"as written", 2, 1, golden.size(), 2, 1, 2, true},
        // Read as no records: the title follows the tables, over the first record's bytes.
        {"negative counts", -5, -1, golden.size(), 0, 0, 1, false},
        // The look-on record and the title's bytes read as two more chair-0 players.
        {"huge player count", 0x7fffffff, 1, golden.size(), 4, 0, 0, true},
        {"huge look-on count", 2, 0x7fffffff, golden.size(), 2, 2, 0, true},  // the title's bytes make one
        {"title cut short", 2, 1, golden.size() - 1, 2, 1, 0, true},
        {"one record present", 2, 1, kPlayer1, 1, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes payload = golden;
        // The table record starts at 444, with the player count at its byte 8 and the look-on
        // count at byte 12.
        SetWord(payload, 444 + 8, c.players);
        SetWord(payload, 444 + 12, c.lookOns);
        payload.resize(c.size);
        EXPECT_EQ(app_.OnLobbyEnterGame(payload.data(), payload.size()), c.isSeated);
        EXPECT_EQ(app_.GetTablePlayerCount(), c.expectedPlayers);
        EXPECT_EQ(app_.GetTableInfo().lookOnCount, c.expectedLookOns);
        EXPECT_EQ(app_.GetLevelTitles().size(), c.expectedTitles);
    }
}

// Fills fixed-size texts to their last byte, with no terminator, and checks that reading stops
// inside the field.
TEST_F(LobbyExchangeTest, FixedTextsAreTerminated) {
    Bytes payload = Golden("enter_game.bin");
    std::memset(payload.data() + 20, 'R', 64);             // room name
    std::memset(payload.data() + kPlayer0 + 20, 'N', 48);  // user name and nickname
    std::memset(payload.data() + kTitle, 'T', 360);        // one title part filling the text
    ASSERT_TRUE(app_.OnLobbyEnterGame(payload.data(), payload.size()));
    // One byte of each field is given up for the terminator: 64 bytes keep 63 letters, the 32-byte
    // user name 31 and the 16-byte nickname 15.
    EXPECT_EQ(app_.GetRoomName(), std::string(63, 'R'));
    EXPECT_EQ(std::string(app_.GetChairUser(2).userName), std::string(31, 'N'));
    EXPECT_EQ(std::string(app_.GetChairUser(2).nickname), std::string(15, 'N'));
    // The title is kept at its full 360 letters. It ends where the payload ends, so the reader
    // must stop by length.
    EXPECT_EQ(app_.GetLevelTitles(), (std::map<int, std::string>{{0, std::string(360, 'T')}}));
}

// A failed start shows and logs its message, then closes the window after a delay that
// PollLobbyClose measures on the clock.
TEST_F(LobbyExchangeTest, FailedStartClosesTheWindowAfter2000MsOnTheClock) {
    Bytes payload = Golden("enter_game.bin");
    // The record now names chair 1, while the command line put the player at chair 2, so the own
    // seat is not found.
    SetWord(payload, kPlayer0 + 144, 1);  // the own record at another chair
    EXPECT_FALSE(app_.OnLobbyEnterGame(payload.data(), payload.size()));
    EXPECT_EQ(hooks_.waitTexts, std::vector<std::string>{"游戏程序初始化失败!"});
    EXPECT_NE(TodaysLog(program_).find("游戏程序初始化失败!"), std::string::npos);
    // One millisecond short of the delay, the poll must still do nothing.
    clock_.AdvanceMs(1999);
    app_.PollLobbyClose();
    EXPECT_TRUE(hooks_.mainPosts.empty());
    clock_.AdvanceMs(1);
    app_.PollLobbyClose();
    // The second poll after the delay checks that the close is posted once and not on later polls.
    app_.PollLobbyClose();
    EXPECT_EQ(hooks_.mainPosts, std::vector<uint32_t>{platform::WM_CLOSE});
}

// The golden table already has one onlooker, 3003, in slot 0. The loop adds 63 more, which fills
// the 64 slots.
TEST_F(LobbyExchangeTest, LookOnAddsFillTheFirstFreeSlotUntilAllAreTaken) {
    const Bytes golden = Golden("enter_game.bin");
    ASSERT_TRUE(app_.OnLobbyEnterGame(golden.data(), golden.size()));
    UserRecord user{};
    for (int i = 1; i < CGameApp::kLookOnSlots; ++i) {
        user.userId = 5000 + i;
        ASSERT_EQ(Deliver(LOBBY_CD_ADD_LOOKON, RecordBytes(user)), LobbyCopyResult::kHandled);
    }
    EXPECT_EQ(app_.GetLookOnUser(0).userId, 3003);
    EXPECT_EQ(app_.GetLookOnUser(1).userId, 5001);
    EXPECT_EQ(app_.GetLookOnUser(63).userId, 5063);
    EXPECT_EQ(app_.GetTableInfo().lookOnCount, 64);
    // The 63 added users were announced to the frame. The onlooker who came with the table was
    // not.
    EXPECT_EQ(hooks_.lookOnEntered.size(), 63u);
    user.userId = 9999;
    // With no free slot the record is ignored: the count stays at 64 and the frame hears nothing.
    EXPECT_EQ(Deliver(LOBBY_CD_ADD_LOOKON, RecordBytes(user)), LobbyCopyResult::kIgnored);
    EXPECT_EQ(app_.GetTableInfo().lookOnCount, 64);
    EXPECT_EQ(hooks_.lookOnEntered.size(), 63u);
}

// A leave notice must name the lobby's handle and the own table, and the player must be at the
// table. The cases after the first break one of these each.
TEST_F(LobbyExchangeTest, LeaveTableIsTakenOnlyForTheOwnTableFromTheLobby) {
    const Bytes golden = Golden("enter_game.bin");
    ASSERT_TRUE(app_.OnLobbyEnterGame(golden.data(), golden.size()));
    struct Case {
        const char* label;
        uint32_t handle;
        int32_t table;
        bool isAtTable;
        LobbyCopyResult result;
    } const cases[] = {
        {"own table", kLobbyWnd, 5, true, LobbyCopyResult::kHandled},
        {"another table", kLobbyWnd, 6, true, LobbyCopyResult::kIgnored},
        {"another handle", 4243, 5, true, LobbyCopyResult::kIgnored},
        {"not at the table", kLobbyWnd, 5, false, LobbyCopyResult::kIgnored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Emptied so that an ignored notice is not credited with the calls of the case before.
        hooks_.exited.clear();
        hooks_.leaveRequests.clear();
        hooks_.isAtTable = c.isAtTable;
        const LobbyLeaveTableRecord record{c.handle, 2002, c.table, 0};
        EXPECT_EQ(Deliver(LOBBY_CD_LEAVE_TABLE, RecordBytes(record)), c.result);
        const bool isTaken = c.result == LobbyCopyResult::kHandled;
        EXPECT_EQ(hooks_.exited, isTaken ? std::vector<int>{2002} : std::vector<int>{});
        const std::vector<std::pair<int, int>> requests = {{2002, 0}};
        // A notice that is taken does two things, reporting the exit and asking for the leave. One
        // that is ignored does neither.
        EXPECT_EQ(hooks_.leaveRequests, isTaken ? requests : decltype(requests){});
    }
}

TEST_F(LobbyExchangeTest, UserCardAndCommand13AreDeciphered) {
    UserRecord user{};
    user.userId = 2002;
    EXPECT_EQ(Deliver(LOBBY_CD_USER_CARD, RecordBytes(user)), LobbyCopyResult::kHandled);
    EXPECT_EQ(hooks_.cards, std::vector<int>{2002});
    // One full block is enough for this command to count as handled.
    EXPECT_EQ(Deliver(LOBBY_CD_13, Bytes(16, 1)), LobbyCopyResult::kHandled);
}

// A match client reads a different layout: its own record lies at 748, ahead of the match data at
// 1068, and is seated at chair 0 although the command line says chair 2.
TEST_F(LobbyExchangeTest, MatchClientTakesItsOwnRecordAtChairZero) {
    app_.isMatchClient = 1;
    // Starts from zeros, so a field not set below reads as 0 or as an empty text.
    Bytes payload(kEnterMatchBytes, 0);
    SetWord(payload, 0, 3);
    SetWord(payload, 288, 90);              // notice period
    SetWord(payload, 572 + 8, 0x7fffffff);  // counts of records that do not follow
    SetWord(payload, 572 + 12, 0x7fffffff);
    SetWord(payload, 748, 1001);                           // own record
    // Copies the six bytes of the name without a terminator. The zeros already in the payload end
    // it.
    std::memcpy(payload.data() + 1068 + 72, "春季赛", 6);  // match name
    ASSERT_EQ(Deliver(LOBBY_CD_ENTER_GAME, payload), LobbyCopyResult::kHandled);
    EXPECT_EQ(app_.GetChairUser(0).userId, 1001);
    EXPECT_EQ(app_.GetChairNo(), 0);
    EXPECT_EQ(app_.GetRoomId(), 3);
    EXPECT_EQ(hooks_.noticeSeconds, 90);
    EXPECT_EQ(hooks_.caption, "春季赛");
    EXPECT_EQ(hooks_.mainPosts, std::vector<uint32_t>{WM_GAME_INIT_DONE});
    // The huge counts are cut to the number of slots, so later code that loops up to them stays
    // inside the arrays.
    EXPECT_EQ(app_.GetTablePlayerCount(), CGameApp::kChairSlots);
    EXPECT_EQ(app_.GetTableInfo().lookOnCount, CGameApp::kLookOnSlots);
    UserRecord user{};
    user.userId = 5001;
    // The count already stands at its limit, yet the user is taken. A free slot decides, not the
    // count, and the slots are still empty.
    EXPECT_EQ(Deliver(LOBBY_CD_ADD_LOOKON, RecordBytes(user)), LobbyCopyResult::kHandled);  // counts on, in range
    EXPECT_EQ(app_.GetTableInfo().lookOnCount, CGameApp::kLookOnSlots + 1);
}

}  // namespace

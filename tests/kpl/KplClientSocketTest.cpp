/*
 * Checks how CKplClientSocket takes its keys and greeting from a settings file, and that it
 * refuses to work without a usable one. Each test points a socket at a file in a temporary folder,
 * then selects a key or sets the codec, and may connect to a local test server. The log is read
 * back from a temporary program folder, both to find the reason for a refusal and to make sure
 * that no key or greeting was written there.
 */
#include "kpl/KplClientSocket.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "kpl/KplLog.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "tests/fixtures/TempDir.h"
#include "tests/kpl/KplSocketFixture.h"
#include "tests/kpl/KplTestSupport.h"
#include "tools/testserver/KplTestServer.h"

namespace {

namespace fs = std::filesystem;

// Today's Kpl log in the (temporary) program folder.
std::string TodaysLog(const testing_support::ScopedProgramDir& dir) {
    const platform::CalendarTime t = platform::LocalNow();
    char name[32];
    std::snprintf(name, sizeof name, "KPLLog%04d%02d%02d.log", t.year, t.month, t.day);
    return dir.Dir().Read(name);
}

// Counts line ends, so a last line without one is not counted.
size_t Lines(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

class KplClientSocketTest : public ::testing::Test {
protected:
    void SetUp() override { KplLogInit(nullptr, 0); }

    // Members are destroyed in reverse order, so the queue and the server are gone before the
    // program folder that holds the log is removed.
    testing_support::ScopedProgramDir program_;
    testing_support::TempDir config_;
    kpl_test::KplTestServer server_{kpl_test::FixtureKey()};
    platform::MessageQueue queue_;
};

TEST_F(KplClientSocketTest, SettingsThatCannotBeUsedRefuseTheKeyAndTheConnect) {
    struct Case {
        const char* label;
        fs::perms perms;  // none: no file at all
        const char* reason;
    } const cases[] = {
        {"missing", fs::perms::none, "missing"},
        {"group-readable", fs::perms::owner_read | fs::perms::group_read, "readable by group or others"},
        {"world-readable", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read,
         "readable by group or others"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testing_support::TempDir dir;
        // For the missing case this path stays as it is and names a file that was never written.
        std::string path = dir.Path() + "kpl.ini";
        if (c.perms != fs::perms::none) path = kpl_test::WriteSettings(dir, c.perms);
        // All cases of a day append to the same log file, so the old length is kept and just the
        // text added by this case is examined.
        const std::string before = TodaysLog(program_);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        CKplClientSocket socket(nullptr, 0, 0, 0);
        socket.SetSettingsPath(path);
        EXPECT_EQ(socket.SelectBuiltinKey(2, KPL_CIPHER_AES, 0), 0);
        // The server is there and the greeting is passed in directly, so the refusal has to come
        // from the settings and not from the network.
        EXPECT_EQ(socket.Connect("127.0.0.1", server_.Port(), 10, nullptr, &queue_, KPL_MODE_CLIENT,
                                 kpl_test::kFixtureGreeting, 21, 0, 0),
                  0);
        const std::string output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        const std::string log = TodaysLog(program_).substr(before.size());
        // Two calls were refused but one line is expected, so the same problem is not logged again
        // for the connect.
        EXPECT_EQ(Lines(log), 1u) << log;
        EXPECT_NE(log.find(path), std::string::npos);
        EXPECT_NE(log.find(c.reason), std::string::npos);
        // Neither the key nor the greeting may reach the log or the console, though the greeting
        // was handed to Connect.
        for (const std::string& text : {log, output}) {
            EXPECT_EQ(text.find(kpl_test::kFixtureKeyHex), std::string::npos);
            EXPECT_EQ(text.find(kpl_test::kFixtureGreeting), std::string::npos);
        }
    }
}

TEST_F(KplClientSocketTest, RowsAndGreetingComeFromTheSettings) {
    CKplClientSocket socket(nullptr, 0, 0, 0);
    socket.SetSettingsPath(kpl_test::WriteSettings(config_));
    EXPECT_EQ(socket.SelectBuiltinKey(4, KPL_CIPHER_AES, 0), 0);  // rows 0 to 3 only
    EXPECT_EQ(socket.SelectBuiltinKey(-1, KPL_CIPHER_AES, 0), 0);
    EXPECT_EQ(socket.SelectBuiltinKey(1, KPL_CIPHER_AES, 0), 0);  // not in the file
    ASSERT_EQ(socket.SelectBuiltinKey(2, KPL_CIPHER_AES, 0), 1);
    EXPECT_STREQ(socket.GetConnectGreeting(), kpl_test::kFixtureGreeting);
    // The length leaves out the terminating NUL, while the Connect calls in these tests pass 21,
    // which takes it in.
    EXPECT_EQ(socket.GetConnectGreetingLength(), 20);
    EXPECT_EQ(TodaysLog(program_).find(kpl_test::kFixtureKeyHex), std::string::npos);
}

// Each text breaks one rule: a row is exactly 32 hex digits, and the greeting is 20 characters
// without controls. The greeting cases have a good row, so a bad greeting alone is enough to
// refuse the key. The control case has the right length, 10 + 1 + 9, and fails on its tab.
TEST_F(KplClientSocketTest, MalformedSettingsAreRefused) {
    struct Case {
        const char* label;
        const char* text;
    } const cases[] = {
        {"short row", "[KPL]\nKeyRow2=0001\nGreeting=ABCDEFGHIJKLMNOPQRST\n"},
        {"odd digits", "[KPL]\nKeyRow2=000102030405060708090a0b0c0d0e0f1\nGreeting=ABCDEFGHIJKLMNOPQRST\n"},
        {"not hex", "[KPL]\nKeyRow2=000102030405060708090a0b0c0d0e0g\nGreeting=ABCDEFGHIJKLMNOPQRST\n"},
        {"short greeting", "[KPL]\nKeyRow2=000102030405060708090a0b0c0d0e0f\nGreeting=ABC\n"},
        {"no greeting", "[KPL]\nKeyRow2=000102030405060708090a0b0c0d0e0f\n"},
        {"control in greeting", "[KPL]\nKeyRow2=000102030405060708090a0b0c0d0e0f\nGreeting=ABCDEFGHIJ\tLMNOPQRST\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testing_support::TempDir dir;
        dir.Write("kpl.ini", c.text);
        // Owner-only access gets the file past the permission check, so that the refusal comes
        // from its contents.
        fs::permissions(dir.Path() + "kpl.ini", fs::perms::owner_read | fs::perms::owner_write);
        CKplClientSocket socket(nullptr, 0, 0, 0);
        socket.SetSettingsPath(dir.Path() + "kpl.ini");
        EXPECT_EQ(socket.SelectBuiltinKey(2, KPL_CIPHER_AES, 0), 0);
    }
}

TEST_F(KplClientSocketTest, ANullKeyMeansRowZeroAt128Bits) {
    CKplClientSocket socket(nullptr, 0, 0, 0);
    socket.SetSettingsPath(kpl_test::WriteSettings(config_));
    // The 256 passed here must be ignored: the row has 16 bytes, and the server below is keyed
    // with those 16.
    ASSERT_EQ(socket.SetCodec(nullptr, 256, KPL_CIPHER_AES, 0), 1);
    // A server keyed with row 0 understands the request and is understood.
    const std::vector<uint8_t> rowZeroKey = kpl_test::FromHex("ffeeddccbbaa99887766554433221100");
    kpl_test::KplTestServer rowZero(rowZeroKey.data());
    rowZero.Script(7, {0, "row0"});
    ASSERT_EQ(socket.Connect("127.0.0.1", rowZero.Port(), 10, nullptr, &queue_, KPL_MODE_CLIENT,
                             socket.GetConnectGreeting(), 21, 0, 0),
              1);
    KplEnvelope wanted;
    wanted.responseWanted = 1;
    KplMessage response;
    int timedOut = 0;
    // Success proves the key in both directions, since the server had to read the request to find
    // its scripted answer and the client had to read the answer.
    EXPECT_EQ(socket.Request(wanted, kpl_test::Message(7, ""), response, timedOut, 2000, 0, 0, 1, nullptr, 0), 1);
    EXPECT_EQ(kpl_test::Body(response), "row0");
}

}  // namespace

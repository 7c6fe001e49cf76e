// The safe box's number pad and the amounts its dialogs remember.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "frame/ui/SafeBoxAmounts.h"
#include "frame/ui/SafeBoxPad.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "tests/fixtures/TempDir.h"

namespace {

// Checks a number pad with shuffled keys, the answer it computes from typed digits, and two stores
// of amounts kept in ini files. A digit's key differs from pad to pad, so tests find it with
// PositionOf, press it through Type, and then read back the count, the masked display or the
// answer. The amount tests write through the code under test and also read the file directly,
// which pins the stored format as well as the values.
int PositionOf(const SafeBoxPad& pad, int digit) {
    for (int i = 0; i < SafeBoxPad::kKeys; ++i) {
        if (pad.KeyDigit(i) == digit) return i;
    }
    return -1;
}

// A failed assertion ends this helper but not the calling test, which goes on with fewer digits
// typed.
void Type(SafeBoxPad& pad, const std::string& digits) {
    for (char c : digits) ASSERT_TRUE(pad.PressKey(PositionOf(pad, c - '0')));
}

TEST(SafeBoxPadTest, KeysArePermutationsThatDifferBetweenPads) {
    std::set<std::vector<int>> orders;
    for (int n = 0; n < 20; ++n) {
        SafeBoxPad pad;
        std::vector<int> keys;
        for (int i = 0; i < SafeBoxPad::kKeys; ++i) keys.push_back(pad.KeyDigit(i));
        std::vector<int> sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        orders.insert(keys);
    }
    // Two shuffles may coincide, so twenty pads need to give just two different orders.
    EXPECT_GT(orders.size(), 1u);
}

// Typed digits are grouped in fours from the left, the challenge from the right, and the groups
// are added: 12345678 with 123456 gives 1234 + 5678 + 12 + 3456 = 10380.
TEST(SafeBoxPadTest, AnswersTheChallengeFromGroupsOfFour) {
    struct Case {
        const char* digits;
        int32_t answer;  // -1: refused
    } cases[] = {
        {"12345678", 1234 + 5678 + 12 + 3456},
        {"1234567890", 1234 + 5678 + 90 + 12 + 3456},
        {"1234567890123456", 1234 + 5678 + 9012 + 3456 + 12 + 3456},
        {"1234567", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        SafeBoxPad pad;
        Type(pad, c.digits);
        EXPECT_EQ(pad.Display(), std::string(std::strlen(c.digits), '*'));
        std::string error;
        const std::optional<int32_t> answer = pad.Answer(123456, error);
        if (c.answer < 0) {
            EXPECT_FALSE(answer.has_value());
            EXPECT_EQ(error, "保护密码至少要有8位,不能超过16位。");
            EXPECT_EQ(pad.TypedCount(), 7);  // the pad stays as it was
        } else {
            EXPECT_EQ(answer.value_or(-1), c.answer);
            EXPECT_EQ(pad.TypedCount(), 0);  // nothing kept after the answer
        }
    }
}

TEST(SafeBoxPadTest, SeventeenthDigitAndDeletion) {
    SafeBoxPad pad;
    Type(pad, "1234567890123456");
    EXPECT_FALSE(pad.PressKey(PositionOf(pad, 7)));
    EXPECT_EQ(pad.TypedCount(), 16);
    pad.DeleteLast();
    EXPECT_EQ(pad.TypedCount(), 15);
    // Fifteen digits leave room for another, so these presses are refused for their position,
    // which must lie in 0 to 9.
    EXPECT_FALSE(pad.PressKey(10));
    EXPECT_FALSE(pad.PressKey(-1));
}

TEST(RecentAmountsTest, KeepsSixDistinctAmountsOldestFirst) {
    testing_support::TempDir dir;
    const std::string ini = dir.Path() + "trvk.ini";
    RecentAmounts save(ini, "Save");
    EXPECT_TRUE(save.Add(100));
    EXPECT_TRUE(save.Add(500));
    EXPECT_FALSE(save.Add(100));
    EXPECT_EQ(platform::GetPrivateProfileString("DEPOSIT", "Save", "", ini), "100|500|");
    // After 100 and 500, the amounts 1 to 4 fill the six places and 5 pushes out the oldest, 100.
    for (int amount : {1, 2, 3, 4, 5}) EXPECT_TRUE(save.Add(amount));
    EXPECT_EQ(save.Values(), (std::vector<int>{500, 1, 2, 3, 4, 5}));
    EXPECT_EQ(platform::GetPrivateProfileString("DEPOSIT", "Save", "", ini), "500|1|2|3|4|5|");
    // Read back at creation, zeros skipped; the take list is its own.
    dir.Write("other.ini", "[DEPOSIT]\r\nTake=0|7|x|9|\r\n");
    EXPECT_EQ(RecentAmounts(dir.Path() + "other.ini", "Take").Values(), (std::vector<int>{7, 9}));
    EXPECT_EQ(RecentAmounts(ini, "Take").Values(), std::vector<int>{});
}

TEST(QuickAmountsTest, WrittenIntoTheUsersFileUnderThePlatformRoot) {
    testing_support::TempDir config;
    testing_support::TempDir root;
    platform::SetConfigDirOverride(config.Path());
    // The users folder is found beside the program named in ExePath, here the second temporary
    // directory.
    config.Write("wkrn.ini", "[SYSTEM]\r\nExePath=" + root.Path() + "lobby.exe\r\n");
    EXPECT_EQ(ReadQuickAmounts(1001), kDefaultQuickAmounts);
    ASSERT_TRUE(WriteQuickAmounts(1001, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(QuickAmountsFile(1001), root.Path() + "users/1001.dat");
    // Keys count from zero, so Fix5 holds the sixth amount.
    EXPECT_EQ(platform::GetPrivateProfileString("FIXDEPOSIT", "Fix5", "", root.Path() + "users/1001.dat"), "6");
    EXPECT_EQ(ReadQuickAmounts(1001), (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
    // The override is shared by the whole test program, so it is cleared for the tests that
    // follow.
    platform::SetConfigDirOverride("");
}

}  // namespace

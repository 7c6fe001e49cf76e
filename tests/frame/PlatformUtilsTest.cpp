/*
 * Tests the frame's text, file-name and ini helpers, largely through tables of inputs and expected
 * results, with the input as trace text so a failure names its row. The helpers for the lobby path
 * and the machine id work with an ini file, so their fixture first points the config folder at a
 * temporary one, where the tests write the file as they need it. Chinese literals count as two GBK
 * bytes per character, on which the length cases depend.
 */
#include "frame/PlatformUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/SystemInfo.h"
#include "tests/fixtures/TempDir.h"

namespace {

TEST(WealthTitleTest, PicksTheFirstMatchingRow) {
    const struct {
        int silver;
        const char* title;
    } cases[] = {
        {100, "临时工"},          {99, "待业"},        {0, "待业"},     {-1, "负债"},      {26214400, "世界首富"},
        {26214399, "超级大富豪"}, {12800, "副总经理"}, {12799, "经理"}, {25600, "总经理"}, {25599, "副总经理"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.silver);
        EXPECT_EQ(GetWealthTitle(c.silver), c.title);
    }
}

// Red is the low byte: "255 128" sets red to FF and green to 80, and blue repeats 80, giving
// 0x8080FF. Numbers keep their low byte, so 256, 257 and -1 become 00, 01 and FF. Empty text gives
// the caller's default, but "x" gives 0.
TEST(ParseRgbTextTest, MissingNumbersRepeatTheLastOne) {
    const struct {
        const char* text;
        COLORREF expected;
    } cases[] = {
        {"10", 0x0A0A0A}, {"255 128", 0x8080FF},   {"1 2 3", 0x030201},
        {"", 0x123456},   {"1   2   3", 0x030201}, {"256 257 -1", 0xFF0100},
        {"x", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseRgbText(c.text, 0x123456), c.expected);
    }
}

// A null rest means the text was used up; an empty one means the maximum was reached just before
// the end: "a|b|" with maximum 2 leaves "", while with 30 it has a third, empty part.
TEST(SplitBarTest, EmptyPartsCountAndTheMaximumLeavesARest) {
    const struct {
        const char* text;
        int maximum;
        std::vector<std::string> parts;
        const char* rest;  // null: none
    } cases[] = {
        {"a||b", 30, {"a", "", "b"}, nullptr}, {"a|b|c", 2, {"a", "b"}, "c"},
        {"a|b|", 30, {"a", "b", ""}, nullptr}, {"", 30, {""}, nullptr},
        {"a|b|", 2, {"a", "b"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // SplitBar takes writable text and its parts point into it, so this copy must outlive the
        // checks below.
        std::string text = c.text;
        char* parts[30] = {};
        char* rest = nullptr;
        const int count = SplitBar(text.data(), parts, c.maximum, &rest);
        ASSERT_EQ(count, static_cast<int>(c.parts.size()));
        for (int i = 0; i < count; ++i) EXPECT_EQ(parts[i], c.parts[static_cast<size_t>(i)]) << i;
        if (c.rest == nullptr) {
            EXPECT_EQ(rest, nullptr);
        } else {
            ASSERT_NE(rest, nullptr);
            EXPECT_STREQ(rest, c.rest);
        }
    }
}

TEST(TrimSpacesTest, DropsBlanksAtBothEnds) {
    for (const auto& [in, out] :
         std::vector<std::pair<std::string, std::string>>{{"  a b  ", "a b"}, {"   ", ""}, {"", ""}, {"x", "x"}}) {
        std::string text = in;
        TrimSpaces(text);
        EXPECT_EQ(text, out) << "[" << in << "]";
    }
    EXPECT_EQ(IntToText(-42), "-42");
    // A number that is too large stops at the int maximum; in the next case reading skips the
    // leading blank and ends at the x.
    EXPECT_EQ(TextToInt("99999999999"), 2147483647);
    EXPECT_EQ(TextToInt(" 12x"), 12);
}

// The output buffer sits between guard bytes, so a write outside [0, size)
// shows.
TEST(TruncateDbcsTextTest, ShortensWithDotsAndStaysInsideTheBuffer) {
    const std::string pair = "测";  // two GBK bytes
    // size counts the closing NUL, so 9 characters fit in 10 and 10 do not. A cut text keeps size
    // - 3 bytes, then two dots and the NUL: 7 + 2 + 1. If that cut would split a pair, the whole
    // pair stays and takes one dot's place: size 8 gives 4 + 2 + 1 + 1.
    const struct {
        std::string text;
        int size;
        std::string expected;
    } cases[] = {
        {"abcdefghijkl", 10, "abcdefg.."},
        {"abcdefghij", 10, "abcdefg.."},
        {"abcdefghi", 10, "abcdefghi"},
        {"abcd", 4, ""},   // does not fit and is under 5 bytes
        {"abcde", 1, ""},  // no room for "." before the end
        {"abcde", 2, "."},
        {"abcdef", 4, "a.."},
        {"abcd" + pair + "xy", 8, "abcd" + pair + "."},     // a pair starting at size - 4 keeps one dot
        {"ab" + pair + pair + "x", 7, "ab" + pair + ".."},  // a pair ending the copy at size - 3
        {pair + pair + pair + pair, 6, pair + pair + "."},
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.size));
        std::vector<char> buffer(static_cast<size_t>(c.size) + 2, '#');
        TruncateDbcsText(c.text.c_str(), buffer.data() + 1, c.size);
        EXPECT_EQ(buffer.front(), '#');
        EXPECT_EQ(buffer.back(), '#');
        EXPECT_EQ(std::string(buffer.data() + 1), c.expected);
    }
}

TEST(SafeFileNameComponentTest, KeepsGbkPairsAndReplacesWhatCouldLeaveTheFolder) {
    const std::string trailBackslash = "\x95\x5C";  // a GBK pair whose trail byte is '\'
    // Bytes are judged by pair, so 5C after a lead byte is left alone while a backslash of its own
    // becomes _. A single dot survives inside a name; a leading dot or dash, a double dot and
    // control bytes do not, and an empty name becomes _.
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"新手场", "新手场"},
        {"a/b\\c", "a_b_c"},
        {"..", "__"},
        {"a..b", "a__b"},
        {"a.b", "a.b"},
        {".hidden", "_hidden"},
        {"-rf", "_rf"},
        {"a\nb\x7F", "a_b_"},
        {trailBackslash + "x", trailBackslash + "x"},
        {"\x95", "_"},  // half a pair
        {"", "_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SafeFileNameComponent(c.text), c.expected);
    }
    // The limit of 4 falls in the middle of the second pair, so the cut goes back to 3 bytes.
    EXPECT_EQ(CutAtCharBoundary("a" + std::string("测试"), 4), "a测");
    EXPECT_EQ(CutAtCharBoundary("abc", 5), "abc");
}

class PlatformIniTest : public ::testing::Test {
protected:
    PlatformIniTest() { platform::SetConfigDirOverride(dir_.Path()); }
    // The override lives outside the fixture object, so it is cleared here; otherwise later tests
    // would look in this test's folder.
    ~PlatformIniTest() override { platform::SetConfigDirOverride(""); }
    testing_support::TempDir dir_;
};

TEST_F(PlatformIniTest, PlatformRootComesFromTheLobbyPath) {
    // Asked before the file exists and again after it is written, so an empty answer kept from the
    // first call would fail the test.
    EXPECT_EQ(GetLobbyExePath(), "");
    EXPECT_EQ(GetPlatformRoot(), "");
    dir_.Write("wkrn.ini", "[SYSTEM]\r\nExePath=/opt/lobby/bin/lobby.exe\r\n");
    EXPECT_EQ(GetLobbyExePath(), "/opt/lobby/bin/lobby.exe");
    EXPECT_EQ(GetPlatformRoot(), "/opt/lobby/bin/");
    EXPECT_EQ(GetAdvertDomainFile(), "/opt/lobby/bin/Share/advert/domain.dat");
}

TEST_F(PlatformIniTest, MachineIdFromAdaptersInIndexOrder) {
    using platform::detail::AdapterEntry;
    // Listed out of index order, with an all-zero adapter between them.
    const std::vector<AdapterEntry> adapters = {
        {"eth1", platform::detail::kHardwareTypeEthernet, false, {0x02, 0x42, 0xAC, 0x11, 0x00, 0x02}, 3},
        {"dummy0", platform::detail::kHardwareTypeEthernet, false, {0, 0, 0, 0, 0, 0}, 1},
        {"eth0", platform::detail::kHardwareTypeEthernet, false, {0x00, 0x16, 0x3E, 0x01, 0x02, 0x03}, 2},
    };
    uint8_t macs[kMacBufferBytes] = {};
    const int count = platform::detail::CopyEthernetMacs(adapters, macs, sizeof macs);
    // The all-zero adapter is left out although its index is the lowest, and the others are sorted
    // by index: eth0 with 2 comes before eth1 with 3.
    ASSERT_EQ(count, 2);
    char id[kMachineIdSize];
    MachineIdFromAdapters(macs, count, id);
    // Two addresses make 24 hex digits, and seven zeros fill the id up to 31 characters.
    EXPECT_STREQ(id,
                 "00163e010203"
                 "0242ac110002"
                 "0000000");
    EXPECT_FALSE(dir_.Exists("wkrn.ini"));
}

TEST_F(PlatformIniTest, MachineIdWithoutAdaptersIsTheStoredOneOrANewOne) {
    char id[kMachineIdSize];
    dir_.Write("wkrn.ini", "[SYSTEM]\nUniqueID=  abc123  \n");
    MachineIdFromAdapters(nullptr, 0, id);
    EXPECT_STREQ(id, "abc123");

    dir_.Write("wkrn.ini", "[SYSTEM]\nUniqueID=\n");
    // A count of -1 is treated like 0, as no adapters. The empty stored id is replaced by 30 hex
    // digits, which are written back to the ini file so that the next call gives the same id.
    MachineIdFromAdapters(nullptr, -1, id);
    EXPECT_EQ(std::strlen(id), 30u);
    EXPECT_EQ(std::string(id).find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(platform::GetPrivateProfileString("SYSTEM", "UniqueID", "", GetPlatformIniPath()), id);
    char again[kMachineIdSize];
    MachineIdFromAdapters(nullptr, 0, again);
    EXPECT_STREQ(again, id);
}

}  // namespace

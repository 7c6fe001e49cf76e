#include "platform/FileNames.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdio>
#include <string>

#include "platform/FolderListing.h"
#include "tests/fixtures/TempDir.h"

namespace {

using platform::NativePath;
using platform::ProgramFile;
using platform::ResolvePathCase;

std::string U8(std::u8string_view s) { return std::string(s.begin(), s.end()); }

TEST(NativePath, TurnsSeparatorsButNotGbkTrailBytes) {
    struct Case {
        const char* label;
        std::string gbk;
        std::string native;
    };
    const Case cases[] = {
        {"backslashes", "skins\\skin.ini", "skins/skin.ini"},
        {"slashes stay", "a/b\\c", "a/b/c"},
        {"trailing separator", "temp\\", "temp/"},
        {"trail byte 0x5C inside a name",
         "\xd5\x5c"
         ".ini",
         U8(u8"誠.ini")},
        {"trail byte 0x5C before a separator", "\x81\x5c\\x", U8(u8"乗/x")},
        {"Chinese folder", "\xc6\xa4\xb7\xf4\\a.ini", U8(u8"皮肤/a.ini")},
        {"lead byte before a slash", "\x81/b", "\xEF\xBF\xBD/b"},
        {"lead byte at the end", "a\\\x81", "a/\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(NativePath(c.gbk), c.native);
    }
}

TEST(ProgramFile, FindsTheSpellingOnDiskUnderTheProgramFolder) {
    testing_support::ScopedProgramDir program;
    program.Dir().Write("skins/common.zxr", "x");
    program.Dir().Write(U8(u8"皮肤/Skin.ini"), "x");
    const std::string& top = program.Path();

    EXPECT_EQ(ProgramFile("SKINS\\Common.ZXR"), top + "skins/common.zxr");
    EXPECT_EQ(ProgramFile("skins\\common.zxr"), top + "skins/common.zxr");
    EXPECT_EQ(ProgramFile("\xc6\xa4\xb7\xf4\\SKIN.INI"), top + U8(u8"皮肤/Skin.ini"));
    // What exists in no case is kept as given, and so is what lies below it.
    EXPECT_EQ(ProgramFile("SKINS\\New.zxr"), top + "skins/New.zxr");
    EXPECT_EQ(ProgramFile("Temp\\Sub\\A.log"), top + "Temp/Sub/A.log");
    EXPECT_EQ(ProgramFile("SKINS\\Common.ZXR\\Inside"), top + "skins/common.zxr/Inside");
    EXPECT_EQ(ProgramFile("SKINS\\"), top + "skins/");
}

// The settings are looked up several times a game; a file put into the
// program folder between two look-ups is found by the second, whatever its
// case, and a spelling earlier in byte order takes over.
TEST(ProgramFile, FindsAFileThatAppearsAfterALookUp) {
    testing_support::ScopedProgramDir program;
    const std::string& top = program.Path();
    const int64_t readsBefore = platform::FolderReadsForTest();

    EXPECT_EQ(ProgramFile("TrVkSvr.ini"), top + "TrVkSvr.ini");
    program.Dir().Write("trvksvr.ini", "x");
    EXPECT_EQ(ProgramFile("TrVkSvr.ini"), top + "trvksvr.ini");
    program.Dir().Write("TRVKSVR.ini", "x");
    EXPECT_EQ(ProgramFile("TrVkSvr.ini"), top + "TRVKSVR.ini");
    program.Dir().Write("TrVkSvr.ini", "x");
    EXPECT_EQ(ProgramFile("TrVkSvr.ini"), top + "TrVkSvr.ini");
    // The folder has only just changed, so no listing of it may be trusted:
    // two changes in one tick of the file times would look like none.
    EXPECT_EQ(platform::FolderReadsForTest() - readsBefore, 4);
}

int64_t AnHourFromNowNs() {
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<int64_t>(now.tv_sec) + 3600) * 1'000'000'000;
}

// Every folder counts as settled, as the program's own folder is in a game.
class ScopedSettledFolders {
public:
    ScopedSettledFolders() { platform::SetFolderSettleClockForTest(&AnHourFromNowNs); }
    ~ScopedSettledFolders() { platform::SetFolderSettleClockForTest(nullptr); }
    ScopedSettledFolders(const ScopedSettledFolders&) = delete;
    ScopedSettledFolders& operator=(const ScopedSettledFolders&) = delete;
};

TEST(ProgramFile, ReadsASettledFolderOnceUntilAnotherTakesItsPlace) {
    ScopedSettledFolders settled;
    testing_support::ScopedProgramDir program;
    program.Dir().Write("skins/common.zxr", "x");
    const std::string& top = program.Path();
    const int64_t readsBefore = platform::FolderReadsForTest();

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ProgramFile("SKINS\\Common.ZXR"), top + "skins/common.zxr");
        EXPECT_EQ(ProgramFile("Skins\\None.zxr"), top + "skins/None.zxr");
    }
    EXPECT_EQ(platform::FolderReadsForTest() - readsBefore, 2);  // the program folder and skins/

    // A folder moved away and another made under its name: the path is the
    // same, the folder is not.
    ASSERT_EQ(std::rename((top + "skins").c_str(), (top + "skins.old").c_str()), 0);
    program.Dir().Write("skins/COMMON.zxr", "x");
    EXPECT_EQ(ProgramFile("SKINS\\Common.ZXR"), top + "skins/COMMON.zxr");
    EXPECT_EQ(ProgramFile("skins.old\\COMMON.ZXR"), top + "skins.old/common.zxr");
}

TEST(ResolvePathCase, PrefersTheExactSpellingThenTheFirstInByteOrder) {
    testing_support::TempDir dir;
    dir.Write("Data/x", "");
    dir.Write("data/x", "");
    dir.Write("dAta/x", "");

    EXPECT_EQ(ResolvePathCase(dir.Path() + "data/X"), dir.Path() + "data/x");
    EXPECT_EQ(ResolvePathCase(dir.Path() + "dAta/x"), dir.Path() + "dAta/x");
    EXPECT_EQ(ResolvePathCase(dir.Path() + "DATA/x"), dir.Path() + "Data/x");
    EXPECT_EQ(ResolvePathCase(dir.Path() + "./DATA/../data/X"), dir.Path() + "./Data/../data/x");
    EXPECT_EQ(ResolvePathCase(""), "");
}

}  // namespace

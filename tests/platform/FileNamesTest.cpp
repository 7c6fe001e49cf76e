#include "platform/FileNames.h"

#include <gtest/gtest.h>

#include <string>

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

/*
 * Tests the engine's file and text helpers: program paths, whole-file reading and writing, folder
 * creation, file name pieces and comma lists. The helpers take backslash paths in GBK, while the
 * tests look at the same files through the temporary folder's own forward-slash paths, so a
 * mistake in the translation shows up. Several cases use GBK characters whose second byte equals
 * an ASCII character, which a scan byte by byte would misread. Failures are observed through the
 * log file or a replaced message box.
 */
#include "engine/EngineFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "tests/fixtures/TempDir.h"

namespace {

using testing_support::ScopedManualClock;
using testing_support::ScopedProgramDir;

// "昞": a GBK character whose trail byte is 0x5C, the code of '\'.
const std::string kTrail5C = "\x95\x5C";

TEST(EngineFiles, ProgramDirIsTheSystemFormWithATrailingBackslash) {
    ScopedProgramDir dir;
    const std::string programDir = GetProgramDir();
    ASSERT_FALSE(programDir.empty());
    // A leading backslash makes the path absolute without any drive letter.
    EXPECT_EQ(programDir.front(), '\\');
    EXPECT_EQ(programDir.back(), '\\');
    EXPECT_EQ(programDir.find('/'), std::string::npos);
    EXPECT_EQ(MakeProgramPath("skin\\a.pps"), programDir + "skin\\a.pps");
}

TEST(EngineFiles, WholeFileRoundTripUnderTheProgramFolder) {
    ScopedProgramDir dir;
    // The length is given because the text holds a zero byte; without it the string would end
    // after "a". The line end and 0xFF check that nothing is translated on the way.
    std::string bytes("a\0b\r\n\xFF", 6);
    ASSERT_TRUE(WriteWholeFile(MakeProgramPath("data.bin"), bytes.data(), bytes.size()));
    EXPECT_EQ(dir.Dir().Read("data.bin"), bytes);
    const auto read = ReadWholeFile(MakeProgramPath("data.bin"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, bytes);
    EXPECT_EQ(read->c_str()[read->size()], '\0');

    // Forward slashes count as backslashes; names match in any case.
    dir.Dir().Write("Skins/Common.txt", "skin");
    const auto mixed = ReadWholeFile(GetProgramDir() + "SKINS/common.TXT");
    ASSERT_TRUE(mixed.has_value());
    EXPECT_EQ(*mixed, "skin");
    EXPECT_TRUE(ProgramFileExists("skins\\COMMON.txt"));
    EXPECT_FALSE(ProgramFileExists("skins\\none.txt"));
}

TEST(EngineFiles, MissingFileIsLoggedAndGivesNothing) {
    ScopedProgramDir dir;
    ScopedManualClock clock;
    // Fixes both the name of the log file and the time stamp inside it.
    clock->SetLocalTime(2024, 3, 3, 9, 5, 7);
    // An empty name fails without a log line: the whole log compared below holds just the entry
    // for the second file.
    EXPECT_FALSE(ReadWholeFile("").has_value());
    const std::string path = MakeProgramPath("sub\\nope.dat");
    EXPECT_FALSE(ReadWholeFile(MakeProgramPath("sub/nope.dat")).has_value()) << "logged with backslashes";
    // "文件%s 打开失败!" in GBK.
    EXPECT_EQ(dir.Dir().Read("Game20240303.log"),
              "2024/03/03     09:05:07      \xCE\xC4\xBC\xFE" + path + " \xB4\xF2\xBF\xAA\xCA\xA7\xB0\xDC!\r\n");
    // Writing does not create missing folders; that is left to CreateDirectoryChain.
    EXPECT_FALSE(WriteWholeFile(MakeProgramPath("no\\such\\folder\\x.bin"), "x", 1));
}

// The extension comes back in lower case with its dot, while the title keeps its case. Just the
// last dot of the last path piece counts: "arc.tar.GZ" gives ".gz" and "arc.tar", and the dot in
// "dir.d" gives nothing.
TEST(EngineFiles, FileNamePieces) {
    struct Case {
        const char* label;
        std::string path;
        std::string ext;
        std::string title;
        std::string lowerExt;
    };
    const Case cases[] = {
        {"plain", "skin\\Common\\Btn_OK.PPS", ".pps", "Btn_OK", "Btn_OK.pps"},
        {"no extension", "dir.d\\README", "", "README", "README"},
        {"forward slash", "a/b/c.Txt", ".txt", "c", "c.txt"},
        {"two dots", "x\\arc.tar.GZ", ".gz", "arc.tar", "arc.tar.gz"},
        {"GBK trail 0x5C is no separator", "d\\" + kTrail5C + "A.PPS", ".pps", kTrail5C + "A", kTrail5C + "A.pps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(GetFileExt(c.path), c.ext);
        EXPECT_EQ(GetFileTitle(c.path), c.title);
        EXPECT_EQ(GetFileNameLowerExt(c.path), c.lowerExt);
    }
}

TEST(EngineFiles, LowerAsciiLeavesDoubleByteCharactersAlone) {
    // "\xB0\x41" is one character whose trail byte looks like 'A'.
    std::string text = "AbC\xB0\x41Z";
    // The scan must step over both bytes of a GBK character. Lowering 0x41 after 0xB0 would turn
    // it into another character.
    LowerAscii(text);
    EXPECT_EQ(text, "abc\xB0\x41z");
}

TEST(EngineFiles, CreateDirectoryChain) {
    ScopedProgramDir dir;
    std::vector<platform::MessageBoxRequest> shown;
    // Stands in for the dialog, so that no box waits for a click, and keeps each request for the
    // checks at the end.
    platform::ScopedMessageBoxHandler recording([&](const platform::MessageBoxRequest& r) {
        shown.push_back(r);
        return platform::IDOK;
    });
    const std::string base = GetProgramDir();
    EXPECT_FALSE(CreateDirectoryChain(base + "Replay\\2024", MissingFolder::Report));
    EXPECT_FALSE(dir.Dir().Exists("Replay"));
    // Runs of backslashes count as one and a trailing one is ignored. The 0x5C inside the GBK name
    // must not split it into two folders.
    EXPECT_TRUE(CreateDirectoryChain(base + "Replay\\\\\\2024\\" + kTrail5C + "\\", MissingFolder::Create));
    // On disk the folder carries the same character in UTF-8.
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "Replay/2024/\xE6\x98\x9E"));
    EXPECT_TRUE(CreateDirectoryChain(base + "Replay\\2024", MissingFolder::Report));
    EXPECT_TRUE(CreateDirectoryChain("Single", MissingFolder::Report)) << "fewer than two levels";

    dir.Dir().Write("plain.txt", "a file in the way");
    EXPECT_FALSE(CreateDirectoryChain(base + "plain.txt\\sub", MissingFolder::Create));
    // One box for the whole test: the Report call that failed earlier did so silently, and this
    // one comes from the file standing where a folder is needed.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Build   Directory" + base + "plain.txt   Fail!");
    EXPECT_EQ(shown[0].flags, platform::MB_OK);
}

TEST(EngineFiles, TextHelpers) {
    EXPECT_EQ(CopyCString("abc"), "abc");
    EXPECT_EQ(CopyCString(nullptr), "");
    struct IntCase {
        const char* text;
        int expected;
    };
    // Only "TRUE" in capitals gives 1; other spellings are read as numbers and give 0. A number
    // too large for an int stops at the maximum.
    const IntCase ints[] = {{"TRUE", 1},  {"FALSE", 0}, {"true", 0}, {"True", 0},
                            {" 42x", 42}, {"-7", -7},   {"", 0},     {"99999999999", 2147483647}};
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StringToBoolOrInt(c.text), c.expected);
    }
    EXPECT_EQ(StringToInt("TRUE"), 0);

    // Keeps what lies between the first and the last quote, so text before the first is lost and
    // inner quotes stay. With a single quote the text is returned unchanged.
    EXPECT_EQ(StripQuotes("say \"hi\" now \"x\""), "hi\" now \"x");
    EXPECT_EQ(StripQuotes("one \" quote"), "one \" quote");
    EXPECT_EQ(StripQuotes("\"\""), "");
}

TEST(EngineFiles, SplitCommaList) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    // An empty last piece is dropped, but empty ones before it stay: "a,b,," gives "a", "b" and
    // one empty piece.
    const Case cases[] = {
        {"a,,b,", {"a", "", "b"}}, {"", {}},         {",", {""}},
        {",a", {"", "a"}},         {"one", {"one"}}, {"a,b,,", {"a", "b", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> list{"kept"};
        // Pieces are appended to what the list holds, and the answer is the new total: "a,,b,"
        // adds 3 to "kept" and returns 4.
        EXPECT_EQ(SplitCommaList(c.text, list), c.pieces.size() + 1);
        list.erase(list.begin());
        EXPECT_EQ(list, c.pieces);

        std::vector<ParsedText> records;
        EXPECT_EQ(ParseCommaRecords(c.text, records), c.pieces.size());
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].text, c.pieces[i]);
            EXPECT_EQ(records[i].kind, 5);
            EXPECT_EQ(records[i].flag, 0);
        }
    }
}

}  // namespace

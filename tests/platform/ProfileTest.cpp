/*
 * Exercises reading and writing of INI-style settings files on real files in a temporary folder,
 * comparing raw bytes so that GBK text and line endings count. The read tests run tables of
 * lookups against one prepared file and pass a default that marks what was not found. The write
 * tests start from an empty folder, put down starting bytes where they need them, make changes,
 * then compare the whole file with what is expected. Later tests cover how the file is replaced on
 * disk, symbolic links and several writers at once.
 */
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures/TempDir.h"

namespace {

using platform::GetPrivateProfileInt;
using platform::GetPrivateProfileString;
using platform::WritePrivateProfileString;

// One file with every kind of line the readers meet, CR LF and LF mixed.
const std::string kSettings =
    "; settings of the game\r\n"
    "orphan=before any section\r\n"
    "[GAMESET]\r\n"
    "SoundEffect=1\r\n"
    "  Music =  0  \r\n"
    "music=9\r\n"
    "; Comment=7\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Half=\"x\r\n"
    "Inline=5 ; note\r\n"
    "Empty=\r\n"
    "Blank=   \r\n"
    "Spaces in key = a b \r\n"
    "NoEquals\r\n"
    "Path=skins\\\xd5\x5c\\a.zxr\r\n"
    "Tab\t=\tv\t\r\n"
    "[gameset]\r\n"
    "Extra=in the second section of the name\r\n"
    "[ Padded ]\r\n"
    "k=v\n"
    "[Num]\n"
    "pos=42\n"
    "neg=-7\n"
    "plus=+8\n"
    "tail=12abc\n"
    "lead= 3\n"
    "letters=abc\n"
    "hex=0x1F\n"
    "hexUpper=0XfF\n"
    "negHex=-0x10\n"
    "wrap=4294967297\n"
    "quoted=\"15\"\n"
    "empty=\n"
    "sign=-\n"
    "[\x81\x41]\n"  // a GBK character whose trail byte is 'A'
    "g=upper\n"
    "[\x81\x61]\n"  // ... and one whose trail byte is 'a'
    "g=lower\n"
    "[\x81\x41"
    "Ab]\n"
    "g=mixed\n"
    "[Unclosed\n"
    "u=1\n"
    "[Tail]junk\n"
    "t=2";  // no line ending at the end

// gtest builds a new fixture for each test, so every test here reads a freshly written game.ini.
class ProfileRead : public ::testing::Test {
protected:
    void SetUp() override { dir_.Write("game.ini", kSettings); }
    // The name is appended with no separator, so this relies on dir_.Path() ending in one.
    std::string Path() const { return dir_.Path() + "game.ini"; }
    testing_support::TempDir dir_;
};

// A lookup settles on the first section whose name matches and the first matching key inside it.
// Extra exists only under the second [gameset], so asking for it gives the default, not the text
// in the file.
TEST_F(ProfileRead, StringsFollowWindowsRules) {
    struct Case {
        const char* section;
        const char* key;
        // May be null, which reads as an empty default.
        const char* defaultValue;
        std::string expected;
    };
    // The default "d" is no value in the file, so a result of "d" means the key was not found.
    // This is what separates Empty and Blank, which are present and give "", from NoEquals, which
    // has no '=' and gives "d".
    const Case cases[] = {
        {"GAMESET", "SoundEffect", "d", "1"},
        {"gameset", "SOUNDEFFECT", "d", "1"},  // names ignore case
        {"GAMESET", "MUSIC", "d", "0"},        // blanks trimmed, first key wins
        {"GAMESET", "Extra", "d", "d"},        // first section wins
        {"GAMESET", "orphan", "d", "d"},       // lines before a section hold no keys
        {"GAMESET", "Comment", "d", "d"},      // ';' lines are comments
        {"GAMESET", "; Comment", "d", "d"},
        {"GAMESET", "Quoted", "d", "  padded  "},  // one pair of quotes dropped
        {"GAMESET", "Single", "d", "x"},
        {"GAMESET", "Half", "d", "\"x"},
        {"GAMESET", "Inline", "d", "5 ; note"},  // no inline comments
        {"GAMESET", "Empty", "d", ""},           // present though empty
        {"GAMESET", "Blank", "d", ""},
        {"GAMESET", "Spaces in key", "d", "a b"},
        {"GAMESET", "NoEquals", "d", "d"},
        {"GAMESET", "Path", "d", "skins\\\xd5\x5c\\a.zxr"},  // GBK bytes untouched
        {"GAMESET", "Tab", "d", "v"},
        {"Padded", "k", "d", "v"},
        {" Padded ", " k ", "d", "v"},
        {"\x81\x41", "g", "d", "upper"},  // GBK characters match exactly
        {"\x81\x61", "g", "d", "lower"},
        {"\x81\x41"
         "aB",
         "g", "d", "mixed"},  // ... ASCII after them folds
        {"Unclosed", "u", "d", "1"},
        {"Tail", "t", "d", "2"},
        {"Missing", "k", "d", "d"},
        {"GAMESET", "Missing", "dflt \t ", "dflt"},  // trailing blanks of a default go
        {"GAMESET", "Missing", nullptr, ""},
        {nullptr, "k", "d", "d"},
        {"GAMESET", nullptr, "d", "d"},
    };
    for (const Case& c : cases) {
        // Some cases pass null names, and building a std::string from a null pointer is undefined,
        // so they are printed as "(null)".
        SCOPED_TRACE(std::string(c.section ? c.section : "(null)") + "/" + (c.key ? c.key : "(null)"));
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, c.defaultValue, Path()), c.expected);
    }
    // A file that does not exist counts as one without the key: the caller gets the default and no
    // error.
    EXPECT_EQ(GetPrivateProfileString("GAMESET", "SoundEffect", "d", dir_.Path() + "none.ini"), "d");
    EXPECT_EQ(GetPrivateProfileString("GAMESET", "SoundEffect", "d", dir_.Path()), "d");  // a folder
}

// The integer is parsed from the string after trimming and unquoting, so "15" in quotes still
// gives 15. Parsing takes an optional sign, then decimal digits or 0x and hex digits: 12abc gives
// 12 and -0x10 gives -16.
TEST_F(ProfileRead, IntegersStopAtTheFirstNonDigit) {
    struct Case {
        const char* section;
        const char* key;
        int expected;
    };
    // The default -99 comes back for a missing section or key and for an empty or blank value. A
    // value that is present but has no digits, such as abc or a lone '-', gives 0 instead.
    // Overflow wraps modulo 2^32: 4294967297 is 2^32 + 1 and reads as 1.
    const Case cases[] = {
        {"Num", "pos", 42},      {"Num", "neg", -7},        {"Num", "plus", 8},
        {"Num", "tail", 12},     {"Num", "lead", 3},        {"Num", "letters", 0},
        {"Num", "hex", 31},      {"Num", "hexUpper", 255},  {"Num", "negHex", -16},
        {"Num", "wrap", 1},      {"Num", "quoted", 15},     {"Num", "sign", 0},
        {"Num", "empty", -99},   {"Num", "missing", -99},   {"Missing", "pos", -99},
        {"GAMESET", "Music", 0}, {"GAMESET", "Blank", -99}, {"gameset", "SOUNDEFFECT", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, -99, Path()), c.expected);
    }
    EXPECT_EQ(GetPrivateProfileInt("Num", "pos", -99, dir_.Path() + "none.ini"), -99);
}

// There is no SetUp here: app.ini does not exist until a test writes it, which the tests for
// creating a missing file depend on.
class ProfileWrite : public ::testing::Test {
protected:
    // The name can be changed so that a test can reach a second entry in the same folder.
    std::string Path(const char* name = "app.ini") const { return dir_.Path() + name; }
    std::string Read(const char* name = "app.ini") const { return dir_.Read(name); }
    void Write(const std::string& bytes) const { dir_.Write("app.ini", bytes); }
    testing_support::TempDir dir_;
};

// Holds a key twice in one section and the section name twice in different case, so that each rule
// for "first" and "every" gives a different result. The blank line and the comment before
// [CommColors] show where a new key lands and what goes with a deleted section.
const std::string kAppIni =
    "; app settings\r\n"
    "[GAMESET]\r\n"
    "Music=0\r\n"
    "music=2\r\n"
    "Other line\r\n"
    "\r\n"
    "; colours follow\r\n"
    "[CommColors]\r\n"
    "bar=1\r\n"
    "[gameset]\r\n"
    "Music=3\r\n";

// A null value deletes the key and a null key deletes the section; everything outside the affected
// lines must stay byte for byte.
TEST_F(ProfileWrite, ChangesOnlyTheLinesItConcerns) {
    struct Case {
        const char* label;
        const char* section;
        const char* key;
        const char* value;
        std::string expected;
    };
    // Updating Music changes the first copy and leaves music=2, which readers never reach. A new
    // key goes above the blank line that closes the section, not below it. Deleting the section
    // takes all lines up to the next header, so the blank line and "; colours follow" vanish as
    // well, and the second [gameset] goes too.
    const Case cases[] = {
        {"existing key keeps its spelling and place", "gameset", "MUSIC", "1",
         "; app settings\r\n[GAMESET]\r\nMusic=1\r\nmusic=2\r\nOther line\r\n\r\n"
         "; colours follow\r\n[CommColors]\r\nbar=1\r\n[gameset]\r\nMusic=3\r\n"},
        {"new key after the last entry of its section", "GAMESET", "SoundEffect", "1",
         "; app settings\r\n[GAMESET]\r\nMusic=0\r\nmusic=2\r\nOther line\r\nSoundEffect=1\r\n\r\n"
         "; colours follow\r\n[CommColors]\r\nbar=1\r\n[gameset]\r\nMusic=3\r\n"},
        {"new section at the end", "DEPOSIT", "Save", "100|500|", kAppIni + "[DEPOSIT]\r\nSave=100|500|\r\n"},
        {"key deleted with its copies in the first section only", "GAMESET", "music", nullptr,
         "; app settings\r\n[GAMESET]\r\nOther line\r\n\r\n"
         "; colours follow\r\n[CommColors]\r\nbar=1\r\n[gameset]\r\nMusic=3\r\n"},
        {"section deleted with every section of its name", "GameSet", nullptr, nullptr,
         "; app settings\r\n[CommColors]\r\nbar=1\r\n"},
        {"deleting what is not there changes nothing", "GAMESET", "Nothing", nullptr, kAppIni},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case changes the file, so the starting bytes are put back before the next one.
        Write(kAppIni);
        // Deleting a key that is not there also counts as success.
        EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, Path()));
        EXPECT_EQ(Read(), c.expected);
    }
}

// The ending for added lines is taken from the file itself.
TEST_F(ProfileWrite, NewLinesTakeTheFileLineEnding) {
    Write("[A]\nx=1");  // LF, and no line ending at the end
    // x=1 has no line ending, so one must be added before y=2, or the two would run together as
    // x=1y=2.
    ASSERT_TRUE(WritePrivateProfileString("A", "y", "2", Path()));
    ASSERT_TRUE(WritePrivateProfileString("B", "z", "3", Path()));
    EXPECT_EQ(Read(), "[A]\nx=1\ny=2\n[B]\nz=3\n");

    // A file without any line ending offers nothing to copy, so CR LF is used, both to finish the
    // header and after the new line.
    Write("[A]");
    ASSERT_TRUE(WritePrivateProfileString("A", "y", "2", Path()));
    EXPECT_EQ(Read(), "[A]\r\ny=2\r\n");
}

TEST_F(ProfileWrite, CreatesAMissingFileOnlyWhenThereIsSomethingToWrite) {
    // Deleting from a file that does not exist succeeds, since the key or section is already
    // absent, and must not leave an empty file behind.
    EXPECT_TRUE(WritePrivateProfileString("S", "k", nullptr, Path()));
    EXPECT_TRUE(WritePrivateProfileString("S", nullptr, nullptr, Path()));
    EXPECT_FALSE(dir_.Exists("app.ini"));

    // The first real value creates the file along with its section header.
    ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "UniqueID", "abc", Path()));
    EXPECT_EQ(Read(), "[SYSTEM]\r\nUniqueID=abc\r\n");
    EXPECT_EQ(GetPrivateProfileString("system", "uniqueid", "", Path()), "abc");
}

// A name or value is refused when its bytes would be read back as different syntax, and the
// refusal must come before the file is touched.
TEST_F(ProfileWrite, WhatWouldNotReadBackIsRefusedAndTheFileKept) {
    Write(kAppIni);
    struct Case {
        const char* label;
        const char* section;
        const char* key;
        const char* value;
    };
    // The value with line breaks would add a section [Other] of its own. A section ending in the
    // lead byte 0x81 would pair with the closing ']' as one GBK character, leaving the header
    // without its end.
    const Case cases[] = {
        {"line break in a value", "GAMESET", "Music", "1\r\n[Other]\r\nx=2"},
        {"line feed in a key", "GAMESET", "a\nb", "1"},
        {"'=' in a key", "GAMESET", "a=b", "1"},
        {"key read as a comment", "GAMESET", ";a", "1"},
        {"key read as a section", "GAMESET", "[a", "1"},
        {"']' in a section", "a]b", "k", "1"},
        {"section ending in a lone lead byte", "a\x81", "k", "1"},
        {"line break in a section to delete", "a\nb", nullptr, nullptr},
        {"null section with a key", nullptr, "k", "1"},
    };
    // The file is not written again between cases: every refusal has to leave it equal to kAppIni
    // for the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, Path()));
        EXPECT_EQ(Read(), kAppIni);
    }
    // With all three arguments null the call succeeds, unlike the null section with a key above.
    EXPECT_TRUE(WritePrivateProfileString(nullptr, nullptr, nullptr, Path()));  // flush: no-op
    EXPECT_EQ(Read(), kAppIni);
}

TEST_F(ProfileWrite, GbkNamesAndValuesRoundTrip) {
    // A trail byte 0x5D (']') inside a GBK section name is no syntax.
    const char* section = "\x81\x5d";
    // This key and the next differ only in their trail bytes, 0x41 and 0x61, which are 'A' and 'a'
    // in ASCII. If case were folded byte by byte, the second write would overwrite the first key
    // instead of adding a line.
    const char* key = "\x81\x41";
    ASSERT_TRUE(WritePrivateProfileString(section, key, "\xcf\xb5\xcd\xb3", Path()));
    ASSERT_TRUE(WritePrivateProfileString(section, "\x81\x61", "lower", Path()));
    EXPECT_EQ(GetPrivateProfileString(section, key, "", Path()), "\xcf\xb5\xcd\xb3");
    EXPECT_EQ(GetPrivateProfileString(section, "\x81\x61", "", Path()), "lower");
    // The raw bytes show two separate lines, and the header closed by the second 0x5D, not the one
    // inside the name.
    EXPECT_EQ(Read(), "[\x81\x5d]\r\n\x81\x41=\xcf\xb5\xcd\xb3\r\n\x81\x61=lower\r\n");
}

TEST_F(ProfileWrite, FailsWhenTheFileCannotBeWritten) {
    // Missing parent folders are not created; the write fails.
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", dir_.Path() + "no/such/folder/app.ini"));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", dir_.Path()));  // a folder
}

// The new contents go to a new file renamed over the old one: a crash in the
// middle leaves the old file whole, and so does a failed write.
TEST_F(ProfileWrite, ReplacesTheFileInsteadOfRewritingIt) {
    namespace fs = std::filesystem;
    Write(kAppIni);
    // Mode 0640 differs from the 0644 a new file gets under the usual umask 022, so finding it
    // again later shows that the mode was carried over to the replacement.
    fs::permissions(Path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A second name for the same inode. Writing in place would show through this name too, while a
    // rename over app.ini leaves it holding the old bytes.
    fs::create_hard_link(Path(), Path("old-inode.ini"));

    ASSERT_TRUE(WritePrivateProfileString("GAMESET", "Music", "1", Path()));

    EXPECT_EQ(Read("old-inode.ini"), kAppIni);  // the old file was never written into
    EXPECT_EQ(GetPrivateProfileInt("GAMESET", "Music", -1, Path()), 1);
    EXPECT_EQ(fs::status(Path()).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir_.Path())) {
        (void)entry;
        ++files;
    }
    // The two entries are app.ini and old-inode.ini.
    EXPECT_EQ(files, 2);  // no temporary file left behind
}

// Renaming a new file over the link itself would turn app.ini into a regular file and leave
// real/app.ini at k=1. The replacement therefore has to happen at the link's target.
TEST_F(ProfileWrite, WritesThroughASymbolicLink) {
    namespace fs = std::filesystem;
    dir_.Write("real/app.ini", "[S]\r\nk=1\r\n");
    fs::create_symlink(dir_.Path() + "real/app.ini", Path());

    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", Path()));
    EXPECT_TRUE(fs::is_symlink(Path()));
    EXPECT_EQ(dir_.Read("real/app.ini"), "[S]\r\nk=2\r\n");
}

// Each write reads the whole file and replaces it. If two writers started from the same contents,
// the later rename would drop the other's key, so the read and the replacement must not interleave
// with another writer's.
TEST_F(ProfileWrite, WritersOnSeveralThreadsLoseNothing) {
    constexpr int kThreads = 4;
    constexpr int kKeysEach = 25;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        writers.emplace_back([this, t] {
            for (int i = 0; i < kKeysEach; ++i) {
                // Thread and index together make each key unique, as in k2_7, so all 4 * 25 = 100
                // keys must survive.
                std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
                EXPECT_TRUE(WritePrivateProfileString("S", key.c_str(), "1", Path()));
            }
        });
    }
    for (std::thread& w : writers) w.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kKeysEach; ++i) {
            std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
            // The default 0 differs from the stored 1, so a lost key fails here and is named in
            // the message.
            EXPECT_EQ(GetPrivateProfileInt("S", key.c_str(), 0, Path()), 1) << key;
        }
    }
}

}  // namespace

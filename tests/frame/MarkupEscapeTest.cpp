// The face code table and the markup escape for text from other users (the
// literals are GBK).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "frame/ui/FaceCodeTable.h"
#include "frame/ui/MarkupEscape.h"

namespace {

// Pins down the face codes, five bytes each ('#' and two double-byte GBK characters), and the
// escape built around them. The escape puts a '#' before each '#', '<' or '>', but copies a known
// face code unchanged. The table's order matters because Find returns the index.
TEST(FaceCodeTableTest, SeventyEightDistinctFiveByteCodesInOrder) {
    const auto& codes = FaceCodeTable::Codes();
    std::set<std::string> distinct;
    for (const char* code : codes) {
        EXPECT_EQ(std::string(code).size(), FaceCodeTable::kCodeBytes) << code;
        distinct.insert(code);
    }
    // A duplicate code would collapse in the set and leave fewer than kCount.
    EXPECT_EQ(distinct.size(), FaceCodeTable::kCount);
    EXPECT_EQ(codes.front(), std::string("#嗯哈"));
    EXPECT_EQ(codes[11], std::string("#\x87\xE5\x87\xE5"));  // 囧 lies outside GB2312
    EXPECT_EQ(codes.back(), std::string("#无辜"));
}

// Text after the five bytes is ignored, and text shorter than five bytes gives -1, as does a code
// that does not start at the first byte.
TEST(FaceCodeTableTest, FindComparesTheFirstFiveBytes) {
    const struct {
        const char* text;
        int index;
    } cases[] = {
        {"#嗯哈", 0}, {"#嗯哈后面", 0}, {"#无辜", 77}, {"#嗯", -1}, {"#", -1}, {"", -1}, {"嗯哈", -1},
        {"#你好", -1},  // two characters, but not a known face
        {"x#嗯哈", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(FaceCodeTable::Find(c.text), c.index) << c.text;
}

TEST(MarkupEscapeTest, MarkupBytesAreEscapedAndFaceCodesKept) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"plain 文字", "plain 文字"},
        {"#", "##"},
        {"##", "####"},
        {"<c=255>", "#<c=255#>"},
        {"<>", "#<#>"},
        {"#r#12", "##r##12"},
        {"<url=http://evil.example>张三", "#<url=http://evil.example#>张三"},
        {"#嗯哈", "#嗯哈"},
        {"##嗯哈", "###嗯哈"},
        {"#嗯", "##嗯"},
        {"#你好", "##你好"},
        {"<#嗯哈>", "#<#嗯哈#>"},
        {"a#嗯哈#白眼b", "a#嗯哈#白眼b"},
    };
    // In "##嗯哈" the first '#' starts no code and is doubled, then "#嗯哈" is copied, which gives
    // three '#' in all.
    for (const auto& c : cases) EXPECT_EQ(EscapeMarkup(c.in), c.out) << c.in;
}

TEST(MarkupEscapeTest, AppendKeepsWhatIsThere) {
    std::string out = "<c=255>";
    AppendEscapedMarkup(out, "<b>");
    EXPECT_EQ(out, "<c=255>#<b#>");
}

}  // namespace

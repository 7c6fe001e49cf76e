// Faces through fontconfig with the project's alias file, glyphs through
// FreeType, the glyph cache and the stub source. Runs on a font configuration
// with only the two CJK fonts the alias file maps onto.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "platform/Font.h"

namespace {

void UseTestFonts() {
    const std::string here = __FILE__;
    const std::string conf = here.substr(0, here.rfind("/platform/")) + "/fixtures/text/fonts.conf";
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
}

const std::string kUming = "/usr/share/fonts/truetype/arphic/uming.ttc";
const std::string kZenHei = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

std::vector<uint8_t> Copy(const platform::GlyphCoverage& g) {
    if (g.data == nullptr) { return {}; }
    return {g.data, g.data + static_cast<size_t>(g.rows) * g.columns};
}

long Ink(const std::vector<uint8_t>& cells) { return std::accumulate(cells.begin(), cells.end(), 0L); }

// The mean column of the ink in rows [from, to).
double InkColumn(const std::vector<uint8_t>& cells, int columns, int from, int to) {
    double sum = 0;
    double weighted = 0;
    for (int r = from; r < to; ++r) {
        for (int c = 0; c < columns; ++c) {
            sum += cells[r * columns + c];
            weighted += double(cells[r * columns + c]) * c;
        }
    }
    return sum > 0 ? weighted / sum : -1;
}

class FreeTypeTest : public ::testing::Test {
protected:
    void SetUp() override { UseTestFonts(); }

    std::vector<uint8_t> Draw(platform::GlyphSource& source, const platform::GlyphFont& font,
                              std::string_view character, int columns) {
        source.SelectFont(font);
        return Copy(source.Glyph(character, columns));
    }
};

TEST_F(FreeTypeTest, FacesResolveThroughTheAliasFile) {
    struct Case {
        const char* face;
        const std::string& file;
    };
    const Case cases[] = {{"宋体", kUming}, {"", kUming}, {"黑体", kZenHei}, {"幼圆", kZenHei}};
    for (const Case& c : cases) {
        const std::optional<platform::FontFile> file = platform::MatchFont(c.face, 400, false);
        ASSERT_TRUE(file.has_value()) << c.face;
        EXPECT_EQ(file->path, c.file) << c.face;
        EXPECT_EQ(file->index, 0) << c.face;
    }
    // A bold request still finds a file: the face is emboldened when drawn.
    EXPECT_EQ(platform::MatchFont("黑体", 700, true)->path, kZenHei);
}

TEST_F(FreeTypeTest, InkStaysInsideTheEmBoxAndTheAdvance) {
    auto source = platform::CreateFreeTypeGlyphSource();
    ASSERT_TRUE(source->IsAvailable());
    const std::vector<uint8_t> wide = Draw(*source, {"宋体", 16, 400, false, false}, "确", 16);
    ASSERT_EQ(wide.size(), 16u * 16u);
    EXPECT_GT(Ink(wide), 16 * 255);
    // Narrow cells are cut to their advance; a space has no ink.
    EXPECT_EQ(Draw(*source, {"宋体", 16, 400, false, false}, "A", 8).size(), 16u * 8u);
    EXPECT_EQ(Ink(Draw(*source, {"宋体", 16, 400, false, false}, " ", 8)), 0);
    // Nothing to draw for an empty cell.
    source->SelectFont({"宋体", 0, 400, false, false});
    EXPECT_EQ(source->Glyph("A", 8).data, nullptr);
    source->SelectFont({"宋体", 16, 400, false, false});
    EXPECT_EQ(source->Glyph("A", 0).data, nullptr);
}

TEST_F(FreeTypeTest, BoldItalicAndUnderlineChangeTheInk) {
    auto source = platform::CreateFreeTypeGlyphSource();
    const std::vector<uint8_t> regular = Draw(*source, {"黑体", 32, 400, false, false}, "I", 16);
    const std::vector<uint8_t> bold = Draw(*source, {"黑体", 32, 700, false, false}, "I", 16);
    const std::vector<uint8_t> italic = Draw(*source, {"黑体", 32, 400, true, false}, "I", 16);
    EXPECT_GT(Ink(bold), Ink(regular) * 11 / 10);
    // The shear leans the top of the stroke to the right of its foot.
    EXPECT_GT(InkColumn(italic, 16, 0, 10) - InkColumn(italic, 16, 16, 24), 1.5);
    EXPECT_NEAR(InkColumn(regular, 16, 0, 10), InkColumn(regular, 16, 16, 24), 0.5);

    // An underlined space is a stroke across the whole cell below the
    // baseline, inside the em box.
    const std::vector<uint8_t> line = Draw(*source, {"黑体", 32, 400, false, true}, " ", 16);
    int fullRows = 0;
    int firstFullRow = -1;
    for (int r = 0; r < 32; ++r) {
        bool isFull = true;
        for (int c = 0; c < 16; ++c) { isFull = isFull && line[r * 16 + c] == 255; }
        if (isFull && firstFullRow < 0) { firstFullRow = r; }
        fullRows += isFull ? 1 : 0;
    }
    EXPECT_GE(fullRows, 1);
    EXPECT_EQ(Ink(line), fullRows * 16 * 255);
    EXPECT_GT(firstFullRow, 22);
}

TEST_F(FreeTypeTest, TheCacheIsBoundedLeastRecentlyUsedFirstOut) {
    platform::FreeTypeOptions options;
    options.cacheBytes = 3 * 16 * 16;
    auto cached = platform::CreateFreeTypeGlyphSource(options);
    options.cacheBytes = 0;
    auto uncached = platform::CreateFreeTypeGlyphSource(options);
    const platform::GlyphFont font{"宋体", 16, 400, false, false};

    for (const char* c : {"确", "定", "取", "消"}) {
        EXPECT_EQ(Draw(*cached, font, c, 16), Draw(*uncached, font, c, 16)) << c;
    }
    platform::GlyphCacheStats stats = cached->CacheStats();
    EXPECT_EQ(stats.entries, 3u);
    EXPECT_EQ(stats.bytes, 3u * 16 * 16);
    EXPECT_EQ(stats.misses, 4u);

    Draw(*cached, font, "消", 16);  // still held
    EXPECT_EQ(cached->CacheStats().hits, 1u);
    Draw(*cached, font, "确", 16);  // the oldest, dropped for "消"
    EXPECT_EQ(cached->CacheStats().misses, 5u);
    // Weight, columns and underline are part of the key.
    Draw(*cached, {"宋体", 16, 700, false, false}, "确", 16);
    Draw(*cached, font, "确", 8);
    Draw(*cached, {"宋体", 16, 400, false, true}, "确", 16);
    EXPECT_EQ(cached->CacheStats().misses, 8u);
    EXPECT_EQ(cached->CacheStats().hits, 1u);
    EXPECT_LE(cached->CacheStats().bytes, 3u * 16 * 16);
    EXPECT_EQ(uncached->CacheStats().entries, 0u);
}

TEST(StubGlyphs, AreFullBoxesOfTheCell) {
    auto stub = platform::CreateStubGlyphSource();
    stub->SelectFont({"", 12, 400, false, false});
    const std::vector<uint8_t> box = Copy(stub->Glyph("\xD6\xD0", 12));
    EXPECT_EQ(box, std::vector<uint8_t>(12 * 12, 255));
    EXPECT_EQ(Copy(stub->Glyph("a", 6)), std::vector<uint8_t>(12 * 6, 255));
    EXPECT_EQ(stub->Glyph("a", 0).data, nullptr);
}

}  // namespace

#pragma once
// Fonts and glyphs in place of GDI text: choosing a font file for a face name
// and turning one character into 8-bit coverage.
//
// A glyph is placed as GDI's TextOut at (0, 0) with a font height of -size
// would place it: the em box fills rows 0 to size - 1 and the character
// starts at column 0. The coverage has size rows of exactly `columns` bytes
// (the advance the caller lays the character out with); ink outside that box
// is cut, as the caller copies no more of its cell.
//
// One glyph source serves one thread at a time (the text renderer holds its
// lock around every drawing call).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A font file and the face inside it (a collection holds several).
struct FontFile {
    std::string path;
    int index = 0;
    bool operator==(const FontFile&) const = default;
};

// The font a face name (GBK, as the system writes it) resolves to through
// fontconfig with the project's alias file loaded on top of the system
// configuration. `weight` is a GDI weight (400 normal, 700 bold). Nothing
// when fontconfig knows no font at all.
std::optional<FontFile> MatchFont(std::string_view faceGbk, int weight, bool italic);

// The project's alias file: "<program folder>/fonts/zentrix-fonts.conf" when
// it is there, else the one beside this layer's sources.
std::string FontAliasFile();

// The font a glyph is drawn in.
struct GlyphFont {
    std::string faceGbk;
    int size = 0;      // em height in pixels
    int weight = 400;  // GDI weight
    bool italic = false;
    bool underline = false;
};

// Coverage of one character: rows x columns bytes, row after row, 0 for
// nothing and 255 for full ink. Valid until the source's next call.
struct GlyphCoverage {
    const uint8_t* data = nullptr;
    int rows = 0;
    int columns = 0;
};

struct GlyphCacheStats {
    size_t bytes = 0;    // coverage bytes held
    size_t entries = 0;  // glyphs held
    uint64_t hits = 0;
    uint64_t misses = 0;
};

class GlyphSource {
public:
    virtual ~GlyphSource() = default;

    // Selects the font of the following glyphs.
    virtual void SelectFont(const GlyphFont& font) = 0;
    // The coverage of one GBK character (one byte, or a lead and a trail
    // byte) in size rows by `columns`. Empty (null data) when the size or the
    // columns are below 1 or no font file could be opened.
    virtual GlyphCoverage Glyph(std::string_view gbkCharacter, int columns) = 0;
    // What the glyph cache holds and how often it answered (all 0 without
    // a cache).
    virtual GlyphCacheStats CacheStats() const { return {}; }
    // False when the source cannot draw at all (the font library did not
    // start).
    virtual bool IsAvailable() const { return true; }
};

struct FreeTypeOptions {
    // Bound of the glyph cache in bytes of coverage; 0 renders every glyph
    // afresh.
    size_t cacheBytes = size_t{8} << 20;
    // Loaded on top of the system configuration; empty loads none.
    std::string aliasFile = FontAliasFile();
};

// Glyphs from FreeType, fonts through fontconfig. Bold comes from the bold
// face when fontconfig has one, else the outline is emboldened; italic from
// the italic face, else the outline is sheared; the underline from the
// face's own position and thickness. Glyphs are cached by (font file, size,
// weight, italic, underline, code point, columns), least recently used
// first out.
std::unique_ptr<GlyphSource> CreateFreeTypeGlyphSource(const FreeTypeOptions& options = {});

// Filled boxes of columns x size for every character, for layout tests.
std::unique_ptr<GlyphSource> CreateStubGlyphSource();

}  // namespace platform

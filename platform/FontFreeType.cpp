// Fonts through fontconfig and glyphs through FreeType, in place of GDI's
// font mapper and TextOut.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/Font.h"
#include "platform/Gbk.h"
#include "platform/Paths.h"

namespace platform {
namespace {

// GDI's weights from semi-bold up are bold.
constexpr int kBoldWeight = 600;
// The shear of a synthesised italic: about 12 degrees, as FreeType's own
// oblique, in 16.16.
constexpr FT_Fixed kItalicShear = 0x0366A;

// A font chosen by fontconfig, with what it lacks of the request.
struct MatchedFont {
    FontFile file;
    bool needsBold = false;    // bold asked, the face is not
    bool needsItalic = false;  // italic asked, the face is upright
};

// Loads the system configuration ($FONTCONFIG_FILE when set) and the alias
// file on top of it, then the fonts. Null when fontconfig cannot start.
FcConfig* LoadFontConfig(const std::string& aliasFile) {
    FcConfig* config = FcInitLoadConfig();
    if (config == nullptr) { return nullptr; }
    if (!aliasFile.empty() &&
        !FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(aliasFile.c_str()), FcFalse)) {
        std::fprintf(stderr, "fonts: alias file %s not loaded\n", aliasFile.c_str());
    }
    FcConfigBuildFonts(config);
    return config;
}

std::optional<MatchedFont> Match(FcConfig* config, std::string_view faceGbk, int weight, bool italic) {
    if (config == nullptr) { return std::nullopt; }
    const std::string family = GbkToUtf8(faceGbk);
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) { return std::nullopt; }
    // The empty face is matched as a family of its own, which the alias file
    // maps to the default face.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (found == nullptr) { return std::nullopt; }
    std::optional<MatchedFont> matched;
    FcChar8* path = nullptr;
    if (FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
        matched.emplace();
        matched->file.path = reinterpret_cast<const char*>(path);
        int index = 0;
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) { matched->file.index = index; }
        int foundWeight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(found, FC_WEIGHT, 0, &foundWeight);
        int foundSlant = FC_SLANT_ROMAN;
        FcPatternGetInteger(found, FC_SLANT, 0, &foundSlant);
        matched->needsBold = weight >= kBoldWeight && foundWeight < FC_WEIGHT_DEMIBOLD;
        matched->needsItalic = italic && foundSlant == FC_SLANT_ROMAN;
    }
    FcPatternDestroy(found);
    return matched;
}

// The process's own configuration for MatchFont, loaded at first use.
std::mutex gSharedConfigMutex;
FcConfig* gSharedConfig = nullptr;  // guarded by gSharedConfigMutex

// The code point of a GBK character: single bytes below 0x80 are ASCII, the
// rest go through the converter once and are remembered.
class GbkCodePoints {
public:
    uint32_t Of(std::string_view gbk) {
        const auto lead = static_cast<unsigned char>(gbk[0]);
        if (lead < 0x80) { return lead; }
        const unsigned trail = gbk.size() > 1 ? static_cast<unsigned char>(gbk[1]) : 0;
        uint32_t& slot = table_[(static_cast<size_t>(lead) << 8) | trail];
        if (slot == kUnknown) { slot = FirstCodePoint(GbkToUtf8(gbk.substr(0, gbk.size() > 1 ? 2 : 1))); }
        return slot;
    }

private:
    static constexpr uint32_t kUnknown = 0xFFFFFFFFu;

    static uint32_t FirstCodePoint(const std::string& utf8) {
        if (utf8.empty()) { return 0xFFFD; }
        const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
        if (s[0] < 0x80) return s[0];
        if ((s[0] & 0xE0) == 0xC0 && utf8.size() >= 2) return ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
        if ((s[0] & 0xF0) == 0xE0 && utf8.size() >= 3)
            return ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
        if ((s[0] & 0xF8) == 0xF0 && utf8.size() >= 4)
            return ((s[0] & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
        return 0xFFFD;
    }

    std::vector<uint32_t> table_ = std::vector<uint32_t>(size_t{1} << 16, kUnknown);
};

// What a cached glyph was drawn with; the font file is its index in the
// source's list of opened files.
struct GlyphKey {
    uint32_t fileId;
    int32_t size;
    int32_t weight;
    uint32_t codePoint;
    int32_t columns;
    bool italic;
    bool underline;
    bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
    size_t operator()(const GlyphKey& k) const {
        uint64_t h = (uint64_t{k.fileId} << 48) ^ (uint64_t(uint32_t(k.size)) << 36) ^
                     (uint64_t(uint32_t(k.weight)) << 24) ^ (uint64_t(uint32_t(k.columns)) << 40) ^ k.codePoint ^
                     (uint64_t{k.italic} << 62) ^ (uint64_t{k.underline} << 63);
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        return static_cast<size_t>(h);
    }
};

class FreeTypeGlyphSource final : public GlyphSource {
public:
    explicit FreeTypeGlyphSource(const FreeTypeOptions& options)
        : cacheBytesLimit_(options.cacheBytes), config_(LoadFontConfig(options.aliasFile)) {
        if (FT_Init_FreeType(&library_) != 0) { library_ = nullptr; }
    }

    ~FreeTypeGlyphSource() override {
        for (OpenFace& face : faces_) {
            if (face.face != nullptr) { FT_Done_Face(face.face); }
        }
        if (library_ != nullptr) { FT_Done_FreeType(library_); }
        if (config_ != nullptr) { FcConfigDestroy(config_); }
    }

    FreeTypeGlyphSource(const FreeTypeGlyphSource&) = delete;
    FreeTypeGlyphSource& operator=(const FreeTypeGlyphSource&) = delete;

    void SelectFont(const GlyphFont& font) override {
        font_ = font;
        const auto request = std::make_tuple(font.faceGbk, font.weight, font.italic);
        auto it = chosen_.find(request);
        if (it == chosen_.end()) { it = chosen_.emplace(request, Choose(font)).first; }
        current_ = it->second;
    }

    GlyphCoverage Glyph(std::string_view gbkCharacter, int columns) override {
        const int rows = font_.size;
        if (gbkCharacter.empty() || rows < 1 || columns < 1 || current_.fileId < 0) { return {}; }
        const GlyphKey key{static_cast<uint32_t>(current_.fileId),
                           rows,
                           font_.weight,
                           codePoints_.Of(gbkCharacter),
                           columns,
                           font_.italic,
                           font_.underline};
        if (cacheBytesLimit_ > 0) {
            if (auto hit = cache_.find(key); hit != cache_.end()) {
                ++stats_.hits;
                lru_.splice(lru_.begin(), lru_, hit->second);
                return {hit->second->coverage.data(), rows, columns};
            }
        }
        ++stats_.misses;
        const size_t bytes = static_cast<size_t>(rows) * static_cast<size_t>(columns);
        if (bytes > cacheBytesLimit_) {
            Render(key, scratch_);
            return {scratch_.data(), rows, columns};
        }
        while (stats_.bytes + bytes > cacheBytesLimit_ && !lru_.empty()) {
            stats_.bytes -= lru_.back().coverage.size();
            cache_.erase(lru_.back().key);
            lru_.pop_back();
        }
        lru_.push_front(CachedGlyph{key, {}});
        Render(key, lru_.front().coverage);
        cache_.emplace(key, lru_.begin());
        stats_.bytes += bytes;
        stats_.entries = cache_.size();
        return {lru_.front().coverage.data(), rows, columns};
    }

    bool IsAvailable() const override { return library_ != nullptr; }

    GlyphCacheStats CacheStats() const override {
        GlyphCacheStats stats = stats_;
        stats.entries = cache_.size();
        return stats;
    }

private:
    struct OpenFace {
        FontFile file;
        FT_Face face = nullptr;
        int pixelSize = 0;           // the size last set on the face
        int baseline = 0;            // its baseline row at that size
        bool isTransformed = false;  // a shear is set on the face
    };

    // A request resolved to an opened file (fileId -1: none).
    struct Choice {
        int fileId = -1;
        bool needsBold = false;
        bool needsItalic = false;
    };

    struct CachedGlyph {
        GlyphKey key;
        std::vector<uint8_t> coverage;
    };

    Choice Choose(const GlyphFont& font) {
        Choice choice;
        const std::optional<MatchedFont> matched = Match(config_, font.faceGbk, font.weight, font.italic);
        if (!matched || library_ == nullptr) { return choice; }
        choice.needsBold = matched->needsBold;
        choice.needsItalic = matched->needsItalic;
        for (size_t i = 0; i < faces_.size(); ++i) {
            if (faces_[i].file == matched->file) {
                choice.fileId = faces_[i].face != nullptr ? static_cast<int>(i) : -1;
                return choice;
            }
        }
        OpenFace opened;
        opened.file = matched->file;
        if (FT_New_Face(library_, matched->file.path.c_str(), matched->file.index, &opened.face) != 0) {
            std::fprintf(stderr, "fonts: cannot open %s\n", matched->file.path.c_str());
            opened.face = nullptr;
        }
        faces_.push_back(std::move(opened));
        choice.fileId = faces_.back().face != nullptr ? static_cast<int>(faces_.size() - 1) : -1;
        return choice;
    }

    // Draws the glyph of key into out (rows x columns, zero where no ink).
    void Render(const GlyphKey& key, std::vector<uint8_t>& out) {
        const int rows = key.size;
        const int columns = key.columns;
        out.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), 0);
        OpenFace& open = faces_[key.fileId];
        FT_Face face = open.face;
        if (open.pixelSize != rows) {
            if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(rows)) != 0) { return; }
            open.pixelSize = rows;
            open.baseline = Baseline(face, rows);
        }
        if (current_.needsItalic != open.isTransformed) {
            FT_Matrix shear{0x10000, kItalicShear, 0, 0x10000};
            FT_Set_Transform(face, current_.needsItalic ? &shear : nullptr, nullptr);
            open.isTransformed = current_.needsItalic;
        }
        const int baseline = open.baseline;
        if (FT_Load_Char(face, key.codePoint, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) == 0) {
            FT_GlyphSlot slot = face->glyph;
            if (current_.needsBold && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
                // About one pixel at the sizes of the interface, as GDI's
                // simulated bold.
                FT_Outline_EmboldenXY(&slot->outline, std::max<FT_Pos>(48, rows * 64 / 16), 0);
            }
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) { CopyBitmap(slot, baseline, rows, columns, out); }
        }
        if (key.underline) { DrawUnderline(face, baseline, rows, columns, out); }
    }

    // The baseline row: the face's ascender-to-descender box scaled onto the
    // em height, so the em box fills rows 0 to size - 1.
    static int Baseline(FT_Face face, int rows) {
        const long ascender = face->ascender;
        const long extent = face->ascender - face->descender;
        if (extent <= 0) { return rows * 4 / 5; }
        return static_cast<int>((ascender * rows + extent / 2) / extent);
    }

    static void CopyBitmap(FT_GlyphSlot slot, int baseline, int rows, int columns, std::vector<uint8_t>& out) {
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.buffer == nullptr) { return; }
        const int top = baseline - slot->bitmap_top;
        const int left = slot->bitmap_left;
        const int pitch = std::abs(bitmap.pitch);
        for (int r = 0; r < static_cast<int>(bitmap.rows); ++r) {
            const int y = top + r;
            if (y < 0 || y >= rows) { continue; }
            const int sourceRow = bitmap.pitch >= 0 ? r : static_cast<int>(bitmap.rows) - 1 - r;
            const uint8_t* source = bitmap.buffer + static_cast<ptrdiff_t>(sourceRow) * pitch;
            uint8_t* target = out.data() + static_cast<size_t>(y) * static_cast<size_t>(columns);
            // Rows land on the zeroed cell once each, so they are copied.
            const int from = std::max(0, -left);
            const int to = std::min(static_cast<int>(bitmap.width), columns - left);
            if (from < to) { std::memcpy(target + left + from, source + from, static_cast<size_t>(to - from)); }
        }
    }

    static void DrawUnderline(FT_Face face, int baseline, int rows, int columns, std::vector<uint8_t>& out) {
        const long unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
        // The position is the centre of the stroke, below the baseline when
        // negative.
        const long thicknessUnits = face->underline_thickness > 0 ? face->underline_thickness : unitsPerEm / 20;
        const int thickness = std::max(1, static_cast<int>((thicknessUnits * rows + unitsPerEm / 2) / unitsPerEm));
        const long position = face->underline_position != 0 ? face->underline_position : -unitsPerEm / 10;
        int top =
            baseline - static_cast<int>(std::lround(double(position) * rows / double(unitsPerEm))) - thickness / 2;
        top = std::clamp(top, 0, std::max(0, rows - thickness));
        for (int y = top; y < std::min(rows, top + thickness); ++y) {
            std::memset(out.data() + static_cast<size_t>(y) * static_cast<size_t>(columns), 255,
                        static_cast<size_t>(columns));
        }
    }

    const size_t cacheBytesLimit_;
    FcConfig* config_ = nullptr;  // owned
    FT_Library library_ = nullptr;
    std::vector<OpenFace> faces_;  // every file opened, by file id
    std::map<std::tuple<std::string, int, bool>, Choice> chosen_;
    GlyphFont font_;
    Choice current_;
    GbkCodePoints codePoints_;
    std::list<CachedGlyph> lru_;  // most recently used first
    std::unordered_map<GlyphKey, std::list<CachedGlyph>::iterator, GlyphKeyHash> cache_;
    GlyphCacheStats stats_;
    std::vector<uint8_t> scratch_;  // a glyph too large for the cache
};

}  // namespace

std::string FontAliasFile() {
    const std::string installed = ProgramDir() + "fonts/zentrix-fonts.conf";
    if (FILE* f = std::fopen(installed.c_str(), "rb")) {
        std::fclose(f);
        return installed;
    }
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/') + 1) + "fonts/zentrix-fonts.conf";
}

std::optional<FontFile> MatchFont(std::string_view faceGbk, int weight, bool italic) {
    std::lock_guard<std::mutex> lock(gSharedConfigMutex);
    if (gSharedConfig == nullptr) { gSharedConfig = LoadFontConfig(FontAliasFile()); }
    std::optional<MatchedFont> matched = Match(gSharedConfig, faceGbk, weight, italic);
    if (!matched) { return std::nullopt; }
    return matched->file;
}

std::unique_ptr<GlyphSource> CreateFreeTypeGlyphSource(const FreeTypeOptions& options) {
    return std::make_unique<FreeTypeGlyphSource>(options);
}

}  // namespace platform

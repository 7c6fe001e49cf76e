// The stub glyph source: every character is a box of full ink filling its
// cell, so layout tests see exactly where each character was placed.
#include <vector>

#include "platform/Font.h"

namespace platform {
namespace {

class StubGlyphSource final : public GlyphSource {
public:
    void SelectFont(const GlyphFont& font) override { size_ = font.size; }

    GlyphCoverage Glyph(std::string_view gbkCharacter, int columns) override {
        if (gbkCharacter.empty() || size_ < 1 || columns < 1) { return {}; }
        cell_.assign(static_cast<size_t>(size_) * static_cast<size_t>(columns), 255);
        return {cell_.data(), size_, columns};
    }

private:
    int size_ = 0;
    std::vector<uint8_t> cell_;
};

}  // namespace

std::unique_ptr<GlyphSource> CreateStubGlyphSource() { return std::make_unique<StubGlyphSource>(); }

}  // namespace platform

#pragma once
// The engine's one text renderer: GBK text with inline markup tags laid out
// with fixed advances and blended as anti-aliased coverage into a 32-bit
// pixel buffer (bytes blue, green, red, alpha; rows top down, no gaps).
//
// Held by the ObjectModule and shared by every canvas: a canvas takes Lock
// around a whole drawing call, gives the renderer its FontState, draws or
// measures, and restores the renderer's previous state. Measuring runs on the
// main thread without the lock.
//
// Each line is laid out twice: a measure pass finds its tallest character and
// where it breaks, then a draw pass places every glyph on the common bottom
// line. A single byte up to 0x80 advances (size + 1) / 2, a double-byte
// character the state's wideAdvance; pitch comes before every character but
// a line's first, twice for a double-byte one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/FontState.h"
#include "platform/Font.h"
#include "platform/Sync.h"

// A start point chosen by FitText.
struct TextPoint {
    int x = 0;
    int y = 0;
};

// One character as the draw pass placed it (for tools and tests).
struct DrawnGlyph {
    std::string_view bytes;  // the character's one or two bytes
    int x = 0;               // its pen position, the left of its cell
    int top = 0;             // the top row of its cell: bottom line - size
    int size = 0;            // cell rows
    int advance = 0;         // cell columns
    int lineTop = 0;
    int bottomLine = 0;
    uint32_t colour = 0;   // COLORREF it was drawn in
    bool isInked = false;  // false for a space without underline
};

class TextRenderer {
public:
    using GlyphTrace = std::function<void(const DrawnGlyph&)>;

    static constexpr int kMaxFontSize = 300;
    // The longest tag content looked for after '<'.
    static constexpr size_t kMaxTagBytes = 256;
    static constexpr uint32_t kInitialColour = 0xff7d327d;

    // Glyphs from `glyphs`; null draws with FreeType through fontconfig.
    explicit TextRenderer(std::unique_ptr<platform::GlyphSource> glyphs = nullptr);
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Clears the font state (colour 0xff7d327d, no pitch or rowspace); when
    // the glyph source cannot draw, writes the daily log and shows a box.
    void Init();
    // Lets go of the selected font; the next SelectFont selects afresh.
    void Destroy();

    void SetFont(const FontState* state);
    void GetFont(FontState* out) const;
    // Sizes are held to -kMaxFontSize..kMaxFontSize (also the wide advance).
    void SelectFont(int size, int weight, std::string_view face, int italic, int underline);
    void SetSize(int size);
    void SetColor(uint32_t colour);

    // Lays out and draws text into pixels (width x height) with the first
    // line's top at y. Nothing is drawn when the size is kMaxFontSize or more.
    void DrawText(uint8_t* pixels, int width, int height, int x, int y, std::string_view text);
    // The widest x reached (with the right margin) and the final bottom line.
    void MeasureText(int x, int y, std::string_view text, int* widest, int* height);
    // The final bottom line of text laid out from (0, 0) in that width.
    int MeasureHeight(int width, std::string_view text);
    // Fits a short label into a width x height box: writes size, wide
    // advance, pitch, rowspace and left margin into state, may shorten text
    // with dots, and returns the start point.
    TextPoint FitText(int width, int height, std::string& text, FontState* state, int marginX, int marginY,
                      int forcedSize);

    void Lock() { lock_.Lock(); }
    void Unlock() { lock_.Unlock(); }

    // Called for every character of every draw pass; empty for none.
    void SetGlyphTrace(GlyphTrace trace) { trace_ = std::move(trace); }
    // The glyph source (its cache figures, for benchmarks and tests).
    const platform::GlyphSource& Glyphs() const { return *glyphs_; }

private:
    void Run(uint8_t* pixels, int width, int height, int x, int y, std::string_view text, bool measureOnly);
    void NewLine();
    void RewindLine();
    void DrawGlyph(std::string_view character, int advance);
    void Blend(const platform::GlyphCoverage& glyph);
    bool ParseTag(std::string_view content);
    bool ApplyTag(std::string_view key, std::string_view value);
    // Makes the state current: selects its font when it differs from the
    // selected one and takes its colour.
    void ApplyState(const FontState& state);
    void SyncFont();

    int halfAdvance_ = 0;
    FontState font_{};       // the current state
    FontState textStart_{};  // taken when a text starts; its colour is also the one the colour tags save
    std::unique_ptr<platform::GlyphSource> glyphs_;

    // The font the glyph source has selected.
    bool hasFont_ = false;
    platform::GlyphFont selected_;

    uint32_t colour_ = 0;
    uint8_t blue_ = 0, green_ = 0, red_ = 0, top_ = 0;

    // The target (not owned).
    uint8_t* pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;

    // The layout cursor.
    int penX_ = 0;
    int lineTop_ = 0;
    int lineHeight_ = 0;
    int bottomLine_ = 0;
    size_t index_ = 0;
    size_t lineStartIndex_ = 0;
    int lineStartPenX_ = 0;
    int widestX_ = 0;
    int finalHeight_ = 0;
    int lineCharacters_ = 0;  // characters placed in this pass of the line
    FontState lineStart_{};

    int drawPass_ = 0;  // 0 while measuring a line, 1 while drawing it
    bool measureOnly_ = false;

    platform::RecursiveLock lock_;
    GlyphTrace trace_;
};

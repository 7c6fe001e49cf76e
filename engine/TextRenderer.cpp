/*
 * Lays out GBK text with inline tags and blends it into a 32-bit buffer, or only measures it.
 * Drawing and measuring both go through Run, which walks the text by index_, lets ParseTag change
 * the current state and passes characters to DrawGlyph. When drawing, the first NewLine on a line
 * rewinds it for the draw pass and the second moves down; measuring needs one. Layout lives in
 * member fields, so one call must finish before another starts. Tags change the same state that
 * SetFont gave, so callers set it before a text and restore it afterwards.
 */
#include "engine/TextRenderer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>

#include "engine/EngineFiles.h"
#include "engine/EngineLog.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"

namespace {

// The pixel width and height the measuring calls lay text out in.
constexpr int kMeasureWidth = 9999999;
constexpr int kMeasureHeight = 999999;
constexpr int kBoldWeight = 700;

// A decimal integer as atoi reads it: leading spaces, a sign, digits; the
// rest is ignored and no digits give 0. Out of range values are clamped.
int ParseInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') { ++i; }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The cap of 2^32 keeps a long run of digits from overflowing and is still beyond int, so
        // the final clamp sees that the number was too large: 99999999999 gives 2147483647.
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL << 32);
    }
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

bool IsWideLead(char c) { return static_cast<unsigned char>(c) > 0x80; }

// The pixel offsets a tag may set (pitch, rowspace, margins) are held to
// +-kMaxTagOffset and the pen and line positions to +-kMaxPosition: far
// beyond any text's extent, and small enough that a position plus a few
// offsets and sizes always fits an int, however long the text or wild its
// tags.
constexpr int kMaxTagOffset = 1 << 24;
constexpr int kMaxPosition = 1 << 28;

int Moved(int position, int step) {
    return static_cast<int>(
        std::clamp(static_cast<long long>(position) + step, -1LL * kMaxPosition, 1LL * kMaxPosition));
}

}  // namespace

TextRenderer::TextRenderer(std::unique_ptr<platform::GlyphSource> glyphs) : glyphs_(std::move(glyphs)) {
    if (!glyphs_) { glyphs_ = platform::CreateFreeTypeGlyphSource(); }
}

void TextRenderer::Init() {
    font_ = FontState{};
    hasFont_ = false;
    if (!glyphs_->IsAvailable()) {
        // Read before the log and the message box, whose own calls may overwrite errno.
        const int error = errno;
        WriteGameLog("字体创建错误，m_hBitmap==NULL||m_data==NULL");
        platform::ShowMessageBox(
            platform::Utf8ToGbk(std::generic_category().message(error), platform::Unmappable::Question), "字体创建",
            platform::MB_OK | platform::MB_ICONERROR);
    }
    SetColor(kInitialColour);
    font_.pitch = 0;
    font_.rowspace = 0;
    lineStart_ = FontState{};
    lineStartIndex_ = 0;
    lineStartPenX_ = 0;
}

void TextRenderer::Destroy() { hasFont_ = false; }

void TextRenderer::SetFont(const FontState* state) {
    if (state == nullptr) { return; }
    const FontState copy = *state;
    SelectFont(copy.size, copy.weight, FontFace(copy), copy.italic, copy.underline);
    SetColor(copy.colour);
    // SelectFont has set the wide advance to the size and held the size to its range; the caller's
    // record now replaces both, along with spacing, margins and wrap. Run and SyncFont therefore
    // check the size again.
    font_ = copy;
    // A record filled by hand may carry a face without its NUL.
    SetFontFace(font_, FontFace(copy));
    SyncFont();
}

void TextRenderer::GetFont(FontState* out) const {
    if (out != nullptr) { *out = font_; }
}

void TextRenderer::SelectFont(int size, int weight, std::string_view face, int italic, int underline) {
    size = std::clamp(size, -kMaxFontSize, kMaxFontSize);
    font_.size = size;
    // A record with its own double-byte advance loses it at the first size, face or style tag,
    // since those tags come through here.
    font_.wideAdvance = size;
    font_.weight = weight;
    font_.italic = italic;
    font_.underline = underline;
    SetFontFace(font_, face);
    SyncFont();
}

// Brings the glyph source in line with font_, asking it to select only when something that shapes
// glyphs differs. Colour, spacing and margins are not compared, since they need no new font.
void TextRenderer::SyncFont() {
    const int size = std::min(font_.size, kMaxFontSize);
    const std::string_view face = FontFace(font_);
    const bool isSame = hasFont_ && selected_.size == size && selected_.weight == font_.weight &&
                        selected_.italic == (font_.italic != 0) && selected_.underline == (font_.underline != 0) &&
                        selected_.faceGbk == face;
    if (!isSame) {
        selected_ = platform::GlyphFont{std::string(face), size, font_.weight, font_.italic != 0, font_.underline != 0};
        glyphs_->SelectFont(selected_);
        hasFont_ = true;
    }
    // Rounded up, so a single byte takes 8 pixels at size 15 as well as at 16.
    halfAdvance_ = (size + 1) / 2;
}

void TextRenderer::SetSize(int size) { SelectFont(size, font_.weight, FontFace(font_), 0, 0); }

void TextRenderer::SetColor(uint32_t colour) {
    colour_ = colour;
    font_.colour = colour;
    red_ = static_cast<uint8_t>(colour);
    green_ = static_cast<uint8_t>(colour >> 8);
    blue_ = static_cast<uint8_t>(colour >> 16);
    top_ = static_cast<uint8_t>(colour >> 24);
}

void TextRenderer::ApplyState(const FontState& state) {
    font_ = state;
    SyncFont();
    SetColor(state.colour);
}

void TextRenderer::DrawText(uint8_t* pixels, int width, int height, int x, int y, std::string_view text) {
    Run(pixels, width, height, x, y, text, false);
}

void TextRenderer::MeasureText(int x, int y, std::string_view text, int* widest, int* height) {
    Run(nullptr, kMeasureWidth, kMeasureHeight, x, y, text, true);
    if (widest != nullptr) { *widest = widestX_; }
    if (height != nullptr) { *height = finalHeight_; }
}

int TextRenderer::MeasureHeight(int width, std::string_view text) {
    Run(nullptr, width, kMeasureHeight, 0, 0, text, true);
    return finalHeight_;
}

void TextRenderer::Run(uint8_t* pixels, int width, int height, int x, int y, std::string_view text, bool measureOnly) {
    // The text ends at its first NUL, as a C string would.
    text = text.substr(0, text.find('\0'));
    widestX_ = 0;
    finalHeight_ = 0;
    if (font_.size >= kMaxFontSize) { return; }
    measureOnly_ = measureOnly;
    pixels_ = measureOnly ? nullptr : pixels;
    width_ = width;
    height_ = height;
    penX_ = (font_.leftMargin != 0 && x < font_.leftMargin) ? font_.leftMargin : x;
    lineTop_ = y;
    lineHeight_ = 1;
    bottomLine_ = y + 1;
    index_ = 0;
    lineStartIndex_ = 0;
    lineStartPenX_ = penX_;
    lineStart_ = font_;
    // The closing tags for size, face, weight, spacing and margins go back to this copy, not to
    // the value before the matching opening tag.
    textStart_ = font_;
    SetColor(font_.colour);
    drawPass_ = 0;
    lineCharacters_ = 0;

    size_t end = text.size();
    bool stoppedEarly = false;
    // Ends the text at the current character. A line being measured is drawn
    // first, up to that character.
    auto stop = [&] {
        stoppedEarly = true;
        end = index_;
        if (drawPass_ == 0 && !measureOnly_) { NewLine(); }
    };

    while (index_ < end) {
        const char c = text[index_];
        if (c == '\n') {
            ++index_;
            NewLine();
            continue;
        }
        // A tag needs at least one byte between the brackets and its '>' within reach. If none is
        // found or ParseTag refuses the content, the '<' falls through and is laid out as an
        // ordinary character.
        if (c == '<') {
            const size_t limit = std::min(end, index_ + 1 + kMaxTagBytes);
            const size_t close = text.substr(0, limit).find('>', index_ + 1);
            if (close != std::string_view::npos && close > index_ + 1 &&
                ParseTag(text.substr(index_ + 1, close - index_ - 1))) {
                index_ = close + 1;
                // A break tag leaves the pen at the right edge to end the line here. A tag that
                // closes the text must also start the draw pass, or the last line would be
                // measured and never drawn.
                if (penX_ >= width_ - font_.rightMargin || (index_ >= end && drawPass_ == 0)) { NewLine(); }
                continue;
            }
        }
        const bool isWide = IsWideLead(c);
        // A lead byte that ends the text has no trail byte to take.
        const size_t bytes = isWide && index_ + 1 < end ? 2 : 1;
        const int advance = isWide ? font_.wideAdvance : halfAdvance_;
        // With size 16 and pitch 2, an 'a' at the line's start ends at 8, and a double-byte
        // character after it starts at 12 and ends at 28.
        const int pitch = lineCharacters_ == 0 ? 0 : (isWide ? 2 * font_.pitch : font_.pitch);
        const int right = width_ - font_.rightMargin;
        if (penX_ + pitch + advance > right) {
            if (font_.wrap == 0) {
                stop();
            } else if (drawPass_ != 0 && lineTop_ + lineHeight_ + font_.rowspace + font_.size > height_) {
                // No room for another line. This is tested only in the draw pass, when this line
                // is already drawn and its height is final.
                stop();
            } else if (font_.leftMargin + advance > right) {
                // Without this the loop would never end: a new line would put the pen back at the
                // margin and the same character would fail again.
                stop();  // wider than the whole line
            } else {
                NewLine();
            }
            continue;
        }
        penX_ = Moved(penX_, pitch);
        DrawGlyph(text.substr(index_, bytes), advance);
        index_ += bytes;
        ++lineCharacters_;
        widestX_ = std::max(widestX_, penX_ + font_.rightMargin);
        if (index_ >= end && drawPass_ == 0) { NewLine(); }
    }
    finalHeight_ = bottomLine_;
    // Text cut short may have left tags unclosed, so the starting state comes back; text read to
    // its end keeps what its tags set.
    if (stoppedEarly) { ApplyState(textStart_); }
    measureOnly_ = false;
    pixels_ = nullptr;
}

void TextRenderer::NewLine() {
    if (!measureOnly_ && drawPass_ == 0) {
        drawPass_ = 1;
        RewindLine();
        return;
    }
    lineTop_ = Moved(lineTop_, font_.rowspace + lineHeight_);
    penX_ = font_.leftMargin;
    lineStartPenX_ = penX_;
    lineStartIndex_ = index_;
    lineStart_ = font_;
    lineCharacters_ = 0;
    if (measureOnly_) {
        // The bottom line stays where the last character put it, so a text's
        // height ends with its last line.
        lineHeight_ = 1;
        return;
    }
    lineHeight_ = font_.size;
    bottomLine_ = lineTop_ + lineHeight_;
    drawPass_ = 0;
}

void TextRenderer::RewindLine() {
    index_ = lineStartIndex_;
    penX_ = lineStartPenX_;
    lineCharacters_ = 0;
    // Undoes the tags met in the measure pass; otherwise the line's first characters would be
    // drawn in its last font and colour.
    ApplyState(lineStart_);
}

void TextRenderer::DrawGlyph(std::string_view character, int advance) {
    // The measure pass has already met the sizes on this line, so the draw pass does not grow it
    // and glyphs already drawn stay on the right bottom line.
    if (font_.size > lineHeight_) {
        lineHeight_ = font_.size;
        bottomLine_ = lineTop_ + font_.size;
    }
    if (drawPass_ != 0 && !measureOnly_) {
        const bool isInked = !(character == " " && font_.underline == 0);
        if (trace_) {
            trace_(DrawnGlyph{character, penX_, bottomLine_ - font_.size, font_.size, advance, lineTop_, bottomLine_,
                              colour_, isInked});
        }
        if (isInked && pixels_ != nullptr) { Blend(glyphs_->Glyph(character, advance)); }
    }
    penX_ = Moved(penX_, advance);
}

void TextRenderer::Blend(const platform::GlyphCoverage& glyph) {
    if (glyph.data == nullptr) { return; }
    const int top = bottomLine_ - glyph.rows;
    // Clips the cell to the target, as ranges inside the glyph: with the pen at -3 the first 3
    // columns are skipped, and at 95 in a target 100 wide at most 5 columns remain.
    const int rowFrom = std::max(0, -top);
    const int rowTo = std::min(glyph.rows, height_ - top);
    const int columnFrom = std::max(0, -penX_);
    const int columnTo = std::min(glyph.columns, width_ - penX_);
    if (rowFrom >= rowTo || columnFrom >= columnTo) { return; }
    // An opacity outside 0-255 (a record filled by hand) is held to it.
    const unsigned opacity = static_cast<unsigned>(std::clamp(font_.opacity, 0, 255));
    for (int i = rowFrom; i < rowTo; ++i) {
        const uint8_t* coverage = glyph.data + static_cast<size_t>(i) * static_cast<size_t>(glyph.columns);
        // Addressed from the row's start: a glyph cut at the left edge of the
        // top row would otherwise point before the target.
        uint8_t* row = pixels_ + static_cast<size_t>(top + i) * static_cast<size_t>(width_) * 4;
        for (int j = columnFrom; j < columnTo; ++j) {
            unsigned l = coverage[j];
            if (l == 0) { continue; }
            // Full opacity skips the scaling, since 255 * 255 / 256 would turn full coverage into
            // 254.
            if (opacity != 255) { l = opacity * l / 256; }
            uint8_t* p = row + static_cast<size_t>(penX_ + j) * 4;
            // An empty pixel takes the pure text colour with the coverage as its alpha; mixing in
            // its hidden colour would stain the glyph's edges.
            if (p[3] == 0) {
                p[0] = blue_;
                p[1] = green_;
                p[2] = red_;
                p[3] = static_cast<uint8_t>(l);
            } else {
                const unsigned keep = 255 - l;
                p[0] = static_cast<uint8_t>((blue_ * l + p[0] * keep) / 256);
                p[1] = static_cast<uint8_t>((green_ * l + p[1] * keep) / 256);
                p[2] = static_cast<uint8_t>((red_ * l + p[2] * keep) / 256);
                // The larger alpha wins, so text never makes a pixel more transparent.
                p[3] = static_cast<uint8_t>(std::max<unsigned>(l, p[3]));
            }
        }
    }
}

// Applies a list such as 'size=20;bold' from left to right. An unknown key ends the list, but what
// came before it stays in force and the tag is hidden; only when nothing was applied does the tag
// show as text.
bool TextRenderer::ParseTag(std::string_view content) {
    std::string tag(content.substr(0, kMaxTagBytes));
    LowerAscii(tag);
    const std::string_view view(tag);
    // Script tags are accepted and dropped: nothing reads them, and chat text
    // from other players must not grow a list without bound.
    if (view.substr(0, view.find(':')) == "script") { return true; }
    if (view.starts_with("//")) {
        return true;  // a comment
    }
    bool isApplied = false;
    size_t i = 0;
    const size_t n = view.size();
    while (i < n) {
        while (i < n && (view[i] == ' ' || view[i] == ';')) { ++i; }
        if (i >= n) { break; }
        const size_t keyStart = i;
        while (i < n && view[i] != '=' && view[i] != ';') { ++i; }
        const std::string_view key = view.substr(keyStart, i - keyStart);
        std::string_view value;
        if (i < n && view[i] == '=') {
            while (i < n && (view[i] == ' ' || view[i] == '=')) { ++i; }
            const size_t valueStart = i;
            while (i < n && view[i] != ';') { ++i; }
            value = view.substr(valueStart, i - valueStart);
        }
        if (!ApplyTag(key, value)) { break; }
        isApplied = true;
    }
    return isApplied;
}

bool TextRenderer::ApplyTag(std::string_view key, std::string_view value) {
    const int number = ParseInt(value);
    if (key == "color" || key == "c") {
        // Only one colour is remembered: after red then blue, /color brings back red, and a second
        // /color stays red.
        textStart_.colour = colour_;
        SetColor(static_cast<uint32_t>(number));
    } else if (key == "rgb") {
        int parts[3] = {};
        size_t count = 0;
        size_t from = 0;
        while (true) {
            const size_t comma = value.find(',', from);
            if (count == 3) {
                return false;  // more than three numbers
            }
            parts[count++] = ParseInt(value.substr(from, comma - from));
            if (comma == std::string_view::npos) { break; }
            from = comma + 1;
        }
        if (count != 3) { return false; }
        textStart_.colour = colour_;
        // Numbers beyond a byte spill into the next channel; summed as 32-bit
        // words, so that the largest ones wrap round instead of overflowing.
        const auto word = [](int part) { return static_cast<uint32_t>(part); };
        // 300,0,0 adds up to 0x12c, which shows as red 44 and green 1.
        SetColor(word(parts[0]) + word(parts[1]) * 256u + word(parts[2]) * 65536u);
    } else if (key == "/color") {
        SetColor(textStart_.colour);
    } else if (key == "size") {
        SetSize(number);
    } else if (key == "/size") {
        SetSize(textStart_.size);
    } else if (key == "fontname") {
        std::string_view face = value;
        if (!face.empty() && (face.front() == '"' || face.front() == '\'')) { face.remove_prefix(1); }
        if (!face.empty() && (face.back() == '"' || face.back() == '\'')) { face.remove_suffix(1); }
        SelectFont(font_.size, font_.weight, face, 0, 0);
    } else if (key == "/fontname") {
        SelectFont(font_.size, font_.weight, FontFace(textStart_), 0, 0);
    } else if (key == "bold") {
        // Without a value the weight is 700; 'bold=400' sets 400. Italic and underline are
        // dropped, so 'bold;underline' underlines and 'underline;bold' does not.
        SelectFont(font_.size, value.empty() ? kBoldWeight : number, FontFace(font_), 0, 0);
    } else if (key == "/bold") {
        SelectFont(font_.size, textStart_.weight, FontFace(font_), 0, 0);
    } else if (key == "underline" || key == "/underline") {
        SelectFont(font_.size, font_.weight, FontFace(font_), font_.italic, key == "underline");
    } else if (key == "italic" || key == "/italic") {
        SelectFont(font_.size, font_.weight, FontFace(font_), key == "italic", font_.underline);
    } else if (key == "rowspace") {
        font_.rowspace = std::clamp(number, -kMaxTagOffset, kMaxTagOffset);
    } else if (key == "/rowspace") {
        font_.rowspace = textStart_.rowspace;
    } else if (key == "pitch") {
        font_.pitch = std::clamp(number, -kMaxTagOffset, kMaxTagOffset);
    } else if (key == "/pitch") {
        font_.pitch = textStart_.pitch;
    } else if (key == "rightmargin") {
        font_.rightMargin = std::clamp(number, -kMaxTagOffset, kMaxTagOffset);
    } else if (key == "/rightmargin") {
        font_.rightMargin = textStart_.rightMargin;
    } else if (key == "leftmargin") {
        font_.leftMargin = std::clamp(number, -kMaxTagOffset, kMaxTagOffset);
        // The line's draw pass then starts at the new margin; the saved start never moves left.
        lineStartPenX_ = std::max(lineStartPenX_, font_.leftMargin);
    } else if (key == "/leftmargin") {
        font_.leftMargin = textStart_.leftMargin;
    } else if (key == "break") {
        penX_ = width_ - font_.rightMargin;
    } else {
        return false;
    }
    return true;
}

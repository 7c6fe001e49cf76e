#pragma once
// The text settings a canvas draws with: copied as one record between the
// canvases and the shared text renderer, so its fields and their widths are
// part of the interface.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/Gbk.h"

struct FontState {
    char face[32];        // NUL-terminated face name (GBK); "" is the default face
    uint32_t colour;      // COLORREF of the text (red in the low byte)
    int32_t size;         // font height in pixels (character cell height)
    int32_t wideAdvance;  // advance of a double-byte character (kept equal to size)
    int32_t weight;       // 400 normal, 700 bold
    int32_t pitch;        // extra pixels between characters (doubled for double-byte ones)
    int32_t rowspace;     // extra pixels between lines
    int32_t leftMargin;   // pixels kept free at the left
    int32_t rightMargin;  // pixels kept free at the right
    int32_t wrap;         // 1: break lines at the right margin; 0: stop drawing there
    int32_t underline;    // 0 or 1
    int32_t italic;       // 0 or 1
    int32_t opacity;      // 0 to 255, multiplied into every glyph's coverage
};

static_assert(sizeof(FontState) == 80);
static_assert(offsetof(FontState, colour) == 32);
static_assert(offsetof(FontState, size) == 36);
static_assert(offsetof(FontState, wideAdvance) == 40);
static_assert(offsetof(FontState, weight) == 44);
static_assert(offsetof(FontState, pitch) == 48);
static_assert(offsetof(FontState, rowspace) == 52);
static_assert(offsetof(FontState, leftMargin) == 56);
static_assert(offsetof(FontState, rightMargin) == 60);
static_assert(offsetof(FontState, wrap) == 64);
static_assert(offsetof(FontState, underline) == 68);
static_assert(offsetof(FontState, italic) == 72);
static_assert(offsetof(FontState, opacity) == 76);

// The longest face name the record holds, without its NUL.
inline constexpr size_t kMaxFaceBytes = sizeof(FontState::face) - 1;

// Copies a face name into the record, cut to kMaxFaceBytes bytes without
// splitting a double-byte character (a face can come from chat markup).
inline void SetFontFace(FontState& state, std::string_view face) {
    size_t kept = 0;
    while (kept < face.size() && kept < kMaxFaceBytes && face[kept] != '\0') {
        const size_t step = platform::IsGbkPairAt(face, kept) ? 2 : 1;
        if (kept + step > kMaxFaceBytes) { break; }
        kept += step;
    }
    // The face may be the record's own. An empty view may carry no address at
    // all, and memmove from null is undefined even for 0 bytes.
    if (kept > 0) { std::memmove(state.face, face.data(), kept); }
    std::memset(state.face + kept, 0, sizeof(state.face) - kept);
}

// The record's face name; a face field without its NUL is read to its end.
inline std::string_view FontFace(const FontState& state) {
    return {state.face, strnlen(state.face, sizeof(state.face))};
}

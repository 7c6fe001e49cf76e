// TextRenderer::FitText: the size, spacing and start point of a short label
// in a fixed box, shortening it with dots when it cannot fit.
#include <algorithm>

#include "engine/TextRenderer.h"

namespace {

bool IsWideLead(char c) { return static_cast<unsigned char>(c) > 0x80; }
bool IsHighByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Replaces the end of a text of more than four bytes by "..": when an odd
// number of its last four bytes are high, the last three bytes (so that a
// double-byte character is never split), else the last four.
void EndWithDots(std::string& text) {
    const size_t length = text.size();
    int high = 0;
    for (size_t i = length - 4; i < length; ++i) { high += IsHighByte(text[i]) ? 1 : 0; }
    text.resize(length - (high % 2 == 1 ? 3 : 4));
    text += "..";
}

}  // namespace

TextPoint TextRenderer::FitText(int width, int height, std::string& text, FontState* state, int marginXArg,
                                int marginYArg, int forcedSize) {
    FontState unused{};
    FontState& out = state != nullptr ? *state : unused;
    const int W = width;
    const int H = height;
    TextPoint result;
    bool isShortened = false;
    while (true) {
        if (text.empty()) { return result; }
        int len = static_cast<int>(text.size());
        int marginX = marginXArg;
        int marginY = marginYArg;
        int r = marginX != 0 ? (2 * W - 4 * marginX) / len : 2 * W / (len + 2);
        const int t = marginY != 0 ? H - 2 * marginY : H * 2 / 3;
        r = std::min(r, t);
        if (marginX == 0) { marginX = r / 2; }
        if (marginY == 0) { marginY = r / 4; }
        if (forcedSize != 0) { r = forcedSize; }
        int size = r & ~1;  // down to even, negative values too
        const int minimum = std::max(std::min(W, H) / 5, 12);

        if (forcedSize != 0) {
            while (W - 2 * marginX - size * len / 2 < 0) {
                isShortened = true;
                if (len < 3) {
                    text.clear();
                    return result;
                }
                if (len > 4) {
                    EndWithDots(text);
                } else {
                    text.resize(IsWideLead(text[0]) ? 2 : 1);
                }
                len = static_cast<int>(text.size());
            }
        }

        int singles = 0;
        int doubles = 0;
        for (size_t i = 0; i < text.size();) {
            if (IsWideLead(text[i])) {
                ++doubles;
                i += 2;
            } else {
                ++singles;
                ++i;
            }
        }
        const bool isFirstWide = IsWideLead(text[0]);
        const int gaps = isFirstWide ? singles + 2 * (doubles - 1) : (singles - 1) + 2 * doubles;
        const int textWidth = len * size / 2;
        int side = std::max((W - textWidth) / (gaps + 2), marginX);
        int pitch = 0;
        if ((len > 2 || (len == 2 && singles > 0)) && gaps > 0) { pitch = (W - 2 * side - textWidth) / gaps; }
        int rowspace = 0;
        int x = (W - gaps * pitch - textWidth) / 2;
        int y = (H - size) / 2;

        // An even number of double-byte characters may sit better on two lines.
        if (singles == 0 && doubles % 2 == 0 && !isShortened && forcedSize == 0) {
            int c = marginXArg != 0 ? (4 * W - 8 * marginXArg) / len : 2 * W / (len / 2 + 2);
            const int d = marginYArg != 0 ? (H - 2 * marginYArg) / 2 : H / 3;
            c = std::min(c, d);
            const int e = c / 2;
            const int sideMargin = marginXArg != 0 ? marginXArg : e;
            if (c >= size) {
                size = 2 * e;
                const int lineWidth = size * len / 4;
                side = std::max((W - lineWidth) / doubles, sideMargin);
                y = std::max((H - 4 * e) / 3, marginYArg);
                pitch = len > 4 ? (W - 2 * side - lineWidth) / (doubles - 2) : 0;
                rowspace = H - 4 * e - 2 * y;
                x = (W - (doubles - 2) * pitch - lineWidth) / 2;
            }
        }

        out.size = size;
        out.wideAdvance = size;
        out.pitch = pitch;
        out.rowspace = rowspace;
        out.leftMargin = x;
        result = TextPoint{x, y};
        if (size < minimum && len > 4 && forcedSize == 0) {
            EndWithDots(text);
            isShortened = true;
            continue;
        }
        return result;
    }
}

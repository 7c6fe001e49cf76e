// zentrix-blitsheet <sheet.png>: writes the blitter's contact sheet.
#include <cstdio>

#include "platform/WindowSurface.h"
#include "tests/engine/blitsheet/BlitSheet.h"

// Renders the sheet in memory and saves it as a PNG with its alpha kept; exits 0 when written, 1
// when saving fails, 2 on wrong usage.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zentrix-blitsheet <sheet.png>\n");
        return 2;
    }
    const std::vector<uint8_t> pixels = blitsheet::Render();
    platform::FrameView view{pixels.data(), blitsheet::kSheetW, blitsheet::kSheetH, blitsheet::kSheetW * 4};
    return platform::SaveFramePng(view, argv[1], platform::PngAlpha::Keep) ? 0 : 1;
}

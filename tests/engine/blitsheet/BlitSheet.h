#pragma once
// The blitter's contact sheet: one 71 x 96 card sprite of our own drawing,
// drawn turned, scaled, translucent, matted, inverted and clipped into one
// frame. zentrix-blitsheet writes it as a PNG; BlitSheetTest compares it
// with the golden kept beside this file.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/Blitter.h"

namespace blitsheet {

inline constexpr int kCardW = 71, kCardH = 96;
inline constexpr int kCell = 150;
inline constexpr int kColumns = 6, kRows = 4;
inline constexpr int kSheetW = kCell * kColumns, kSheetH = kCell * kRows;

// A card: white face with rounded, soft corners, a red frame, a red
// diamond in the middle and a dark mark in the top-left corner so that
// turns and flips show.
inline ImageDescriptor Card(uint32_t extraFlags = 0) {
    ImageDescriptor card;
    card.width = kCardW;
    card.height = kCardH;
    card.frameCount = 1;
    card.framesPerRow = 1;
    card.flags = IMG_ALPHA | extraFlags;
    card.byteSize = kCardW * kCardH * 4;
    card.pixels.reset(new uint8_t[card.byteSize]);
    for (int y = 0; y < kCardH; ++y) {
        for (int x = 0; x < kCardW; ++x) {
            uint8_t* p = card.pixels.get() + (y * kCardW + x) * 4;
            const int cx = x < 7 ? 7 - x : x > kCardW - 8 ? x - (kCardW - 8) : 0;
            const int cy = y < 7 ? 7 - y : y > kCardH - 8 ? y - (kCardH - 8) : 0;
            const int d2 = cx * cx + cy * cy;
            const uint8_t alpha = d2 > 49 ? 0 : d2 > 36 ? 128 : 255;
            uint8_t b = 250, g = 250, r = 250;
            const bool frame = x == 3 || y == 3 || x == kCardW - 4 || y == kCardH - 4;
            const int dx = x - kCardW / 2, dy = y - kCardH / 2;
            const bool diamond = (dx < 0 ? -dx : dx) * 3 + (dy < 0 ? -dy : dy) * 2 < 48;
            const bool mark = x >= 8 && x < 18 && y >= 8 && y < 24;
            if (frame || diamond) b = 40, g = 30, r = 210;
            if (mark) b = 60, g = 40, r = 20;
            if (diamond && (dx + dy) % 6 == 0) b = 90, g = 160, r = 240;
            p[0] = b, p[1] = g, p[2] = r, p[3] = alpha;
        }
    }
    return card;
}

inline DrawParams Cell(int column, int row, int width, int height, double angle, uint32_t flags) {
    DrawParams p;
    p.centreX = p.worldX = column * kCell + kCell / 2;
    p.centreY = p.worldY = row * kCell + kCell / 2;
    p.width = width;
    p.height = height;
    p.angle = angle;
    p.flags = flags;
    return p;
}

// The sheet's pixels: a checkered opaque background, then the draws.
inline std::vector<uint8_t> Render() {
    std::vector<uint8_t> pixels(size_t(kSheetW) * kSheetH * 4);
    for (int y = 0; y < kSheetH; ++y) {
        for (int x = 0; x < kSheetW; ++x) {
            uint8_t* p = pixels.data() + (size_t(y) * kSheetW + x) * 4;
            const bool light = ((x / 10) + (y / 10)) % 2 == 0;
            p[0] = light ? 120 : 90, p[1] = light ? 140 : 110, p[2] = light ? 110 : 80, p[3] = 255;
        }
    }
    BlitTarget target;
    target.pixels = pixels.data();
    target.width = kSheetW;
    target.height = kSheetH;
    const ImageDescriptor card = Card();
    const ImageDescriptor keyed = Card(IMG_TRANSPARENT);
    auto draw = [&](DrawParams p, const ImageDescriptor& image, double opacity, uint32_t matte) {
        DrawImageToTarget(target, p, image, 0, 0, kCardW, kCardH, opacity, matte);
    };
    const double angles[] = {0, 15, 45, 90, 180, 270};
    for (int i = 0; i < 6; ++i) {
        draw(Cell(i, 0, kCardW, kCardH, angles[i], 0), card, 1.0, kNoMatte);
        draw(Cell(i, 1, kCardW, kCardH, angles[i], DRAW_SMOOTH_ROTATE), card, 1.0, kNoMatte);
    }
    draw(Cell(0, 2, kCardW / 2, kCardH / 2, 0, 0), card, 1.0, kNoMatte);
    draw(Cell(1, 2, kCardW / 2, kCardH / 2, 0, DRAW_SMOOTH_SCALE), card, 1.0, kNoMatte);
    draw(Cell(2, 2, kCardW * 3 / 2, kCardH * 3 / 2, 0, 0), card, 1.0, kNoMatte);
    draw(Cell(3, 2, kCardW * 3 / 2, kCardH * 3 / 2, 0, DRAW_SMOOTH_SCALE), card, 1.0, kNoMatte);
    draw(Cell(4, 2, kCardW, kCardH, 0, 0), card, 0.5, kNoMatte);
    // A matte of COLORREF 0x00c08040 with threshold 128: the rim's alpha 128 is left out.
    draw(Cell(5, 2, kCardW, kCardH, 0, 0), card, 1.0, 0x80c08040u);
    draw(Cell(0, 3, kCardW, kCardH, 0, DRAW_INVERT), keyed, 1.0, kNoMatte);
    draw(Cell(1, 3, kCardW, kCardH, 30, DRAW_INVERT), keyed, 1.0, kNoMatte);
    DrawParams clipped = Cell(2, 3, kCardW, kCardH, 0, OBJ_CLIP);
    clipped.clipLeft = clipped.centreX - 20;
    clipped.clipTop = clipped.centreY - 30;
    clipped.clipRight = clipped.centreX + 35;
    clipped.clipBottom = clipped.centreY + 10;
    draw(clipped, card, 1.0, kNoMatte);
    DrawParams turnedClip = Cell(3, 3, kCardW, kCardH, 45, OBJ_CLIP | DRAW_SMOOTH_ROTATE);
    turnedClip.clipLeft = turnedClip.centreX - 60;
    turnedClip.clipTop = turnedClip.centreY - 60;
    turnedClip.clipRight = turnedClip.centreX + 10;
    turnedClip.clipBottom = turnedClip.centreY + 60;
    draw(turnedClip, card, 1.0, kNoMatte);
    draw(Cell(4, 3, kCardW, kCardH, 15, 0), card, 0.5, kNoMatte);
    draw(Cell(5, 3, kCardW, kCardH, 15, DRAW_SMOOTH_ROTATE), card, 0.5, kNoMatte);
    return pixels;
}

}  // namespace blitsheet

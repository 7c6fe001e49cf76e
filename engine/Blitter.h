#pragma once
// The software blitter: every image the engine shows is drawn by
// DrawImageToTarget into a 32-bit frame buffer (bytes blue, green, red,
// alpha; target alpha is coverage, 0 meaning nothing drawn there yet).
//
// One call places one frame, or a rectangle of it, at a centre position:
// turned, scaled, translucent, against a matte colour, clipped, or inverting
// what lies beneath. It picks one specialised loop per call, so the inner
// loops test no format or mode per pixel, and it never writes outside
// [0, width) x [0, height) of its target.
//
// Colour arithmetic: Blend(s, d, a) = (s x a + d x (255 - a)) >> 8. The
// divisor is 256 on purpose; it is the engine's arithmetic everywhere, so a
// = 255 over a drawn pixel gives s - 1 for every non-zero byte.
#include <cstdint>
#include <memory>

#include "engine/DrawState.h"
#include "engine/ImageDescriptor.h"
#include "engine/Rect.h"

// The surface drawn into. Does not own its pixels.
struct BlitTarget {
    uint8_t* pixels = nullptr;  // width x height 4-byte pixels, rows top down, no gaps
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 4;  // carried for the caller; drawing always writes 4 bytes
    uint32_t colorKey = 0;      // carried for the caller; drawing never reads it
};

// Where and how one image is drawn.
struct DrawParams {
    double angle = 0.0;   // degrees; positive turns counter-clockwise on screen
    int32_t centreX = 0;  // centre of the drawn image in target pixels
    int32_t centreY = 0;
    int32_t worldX = 0;  // the object's centre in view pixels (places the clip)
    int32_t worldY = 0;
    int32_t width = 0;  // drawn size
    int32_t height = 0;
    int32_t halfDiagonal = 0;  // 0 or less: computed (and stored) by the blitter
    uint32_t flags = 0;        // OBJ_CLIP and the DRAW_* bits
    int32_t clipLeft = 0;      // view pixels, right and bottom exclusive
    int32_t clipTop = 0;
    int32_t clipRight = 0;
    int32_t clipBottom = 0;
};

// Matte value meaning "no matte": the blend partner is the target pixel.
inline constexpr uint32_t kNoMatte = 0xff00ff;

// Draws the source rectangle (srcX, srcY, srcWidth, srcHeight) of image into
// target. Frames stack downwards, so srcY includes the frame offset (frame
// index x height). opacity is clamped to [0, 1]; at 0 nothing is drawn.
// matte: a COLORREF in the low 24 bits with an alpha threshold in the top
// byte, or kNoMatte. May store halfDiagonal back into params.
void DrawImageToTarget(const BlitTarget& target, DrawParams& params, const ImageDescriptor& image, int32_t srcX,
                       int32_t srcY, int32_t srcWidth, int32_t srcHeight, double opacity, uint32_t matte);

// DrawImageToTarget that also leaves every target pixel outside clip (target
// pixels) alone; the pixels inside come out exactly as without it. For
// callers that draw a frame in parts.
void DrawImageToTargetClipped(const BlitTarget& target, DrawParams& params, const ImageDescriptor& image, int32_t srcX,
                              int32_t srcY, int32_t srcWidth, int32_t srcHeight, double opacity, uint32_t matte,
                              const Rect& clip);

// The loop a draw takes, as far as a caller that skips hidden work needs it.
enum class DrawKind {
    Nothing,  // no pixel changes
    RowCopy,  // source rows copied as they are, alpha included: the target beneath is never read
    Alpha,    // the unturned alpha rule at full opacity without a matte: a source alpha of 255
              // over a drawn pixel gives each colour byte s - 1 (0 stays 0) and alpha 255
    Other,    // any other loop
};

// Where and how a draw lands, found without drawing.
struct DrawPlacement {
    DrawKind kind = DrawKind::Nothing;
    Rect area;              // the target pixels the loop may change (RowCopy writes every one)
    Rect source;            // the image pixels drawn (frames included), before any scaling
    int32_t originX = 0;    // target position of the source rectangle's first pixel when
    int32_t originY = 0;    // neither scaled nor turned
    bool isScaled = false;  // drawn at another size than the source rectangle
};
DrawPlacement PlaceDraw(const BlitTarget& target, const DrawParams& params, const ImageDescriptor& image, int32_t srcX,
                        int32_t srcY, int32_t srcWidth, int32_t srcHeight, double opacity, uint32_t matte);

// The target rectangle a draw can touch.
Rect GetDrawBounds(DrawParams& params);
// The target rectangle intersected with the object's clip rectangle, moved
// into target coordinates the way the object's centre was moved.
Rect GetClipRect(const BlitTarget& target, const DrawParams& params);

// Nearest-pixel scaling of 4-byte pixels: a new buffer of newWidth x
// newHeight pixels, or null when either is 0 or less. First and last pixels
// map onto first and last pixels; at equal size the source rectangle is
// copied.
std::unique_ptr<uint8_t[]> ScaleImage(const uint8_t* pixels, int32_t stride, int32_t srcX, int32_t srcY,
                                      int32_t srcWidth, int32_t srcHeight, int32_t newWidth, int32_t newHeight);
// The same for palette indices (2 bytes per pixel with IMG_ALPHA, else 1).
std::unique_ptr<uint8_t[]> ScaleIndexedImage(const uint8_t* pixels, int32_t stride, int32_t srcX, int32_t srcY,
                                             int32_t srcWidth, int32_t srcHeight, int32_t newWidth, int32_t newHeight,
                                             uint32_t imageFlags);

// A 4-byte image to sample from; stride in pixels.
struct BlitSource {
    const uint8_t* pixels = nullptr;
    int32_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Samplers over 16.16 fixed-point positions, returning a pixel as the
// little-endian word 0xAARRGGBB. SampleNearest clamps a coordinate outside
// the image to its edge and then returns the pixel with alpha 0.
uint32_t SampleNearest(const BlitSource& image, int32_t x, int32_t y);
// The 2 x 2 block at the integer position, weighted by the 8-bit fractions;
// the block must lie inside the image.
uint32_t SampleBilinear(const BlitSource& image, int32_t x, int32_t y);
// The smooth loop's rule for one pixel: c = (alpha x o8) >> 8; c = 0 leaves
// the target alone; over a drawn pixel each colour byte becomes
// (d x (255 - c) + s x c) >> 8 and alpha max(c, t); over an undrawn one the
// colour is copied with alpha c.
void BlendSmoothPixel(uint8_t* target, uint32_t source, uint32_t o8);

// Which implementation runs the loops that have a vector form. The scalar
// loops are the reference the vector ones are tested against.
enum class BlitPath {
    Best,    // the widest vector loops the processor has
    Sse2,    // vector loops, but none wider than SSE2
    Scalar,  // the reference loops only
};
void SetBlitPath(BlitPath path);

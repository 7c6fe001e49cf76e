/*
 * Turns one draw request into a single loop over target pixels. Prepare rejects draws that change
 * nothing and settles opacity weight, source rectangle, clip and placement in a Prepared. The draw
 * then rescales the source rectangle if the sizes differ, expands the palette into a colour table,
 * and pairs a fetch (how a source pixel is read) with an op (how it is combined) for a turned or
 * unturned walk. PlaceDraw runs the same Prepare without drawing, so its answer holds only while
 * its choice of kind matches the draw's branches. The chosen blit path is the one piece of state
 * shared between calls.
 */
#include "engine/Blitter.h"

#include <atomic>
#include <cmath>
#include <vector>

#include "engine/BlitLoops.h"
#include "engine/BlitSimd.h"
#include "engine/EngineLog.h"

using namespace blit;

namespace {

// Each draw loads this once, so a change made during a draw takes effect from the next one and
// cannot mix two paths within one image.
std::atomic<BlitPath> g_path{BlitPath::Best};

// The rounded pi is part of the output: a more precise value can move a truncated sine or cosine
// by one unit, and with it the source pixel that a turned draw picks.
constexpr double kDegreesToRadians = 0.01745327777777778;  // 3.14159 / 180

// sin and cos of the angle in `one` units, exact at the right angles.
void Rotation(double angle, int64_t one, int64_t& c, int64_t& s) {
    // The general branch truncates towards zero, so at 90 degrees the sine would come out as 65535
    // instead of 65536 and the image would be sampled slightly off scale. Only these four exact
    // values are caught; 360 or -90 take the general branch.
    if (angle == 0.0) {
        c = one, s = 0;
    } else if (angle == 90.0) {
        c = 0, s = one;
    } else if (angle == 180.0) {
        c = -one, s = 0;
    } else if (angle == 270.0) {
        c = 0, s = -one;
    } else {
        c = int64_t(std::cos(angle * kDegreesToRadians) * double(one));
        s = int64_t(std::sin(angle * kDegreesToRadians) * double(one));
    }
}

// Radius of the circle around the rectangle, with the fraction dropped: 30 x 40 gives 25, 10 x 10
// gives 7 (from 7.07). An empty rectangle gives 0.
int32_t HalfDiagonal(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    double hw = width * 0.5, hh = height * 0.5;
    return int32_t(std::sqrt(hw * hw + hh * hh));
}

// Fills in the stored value only when it is 0 or less. A caller that reuses params with a new
// width or height must reset halfDiagonal, or the old radius keeps placing the draw.
int32_t EnsureHalfDiagonal(DrawParams& params) {
    if (params.halfDiagonal <= 0) params.halfDiagonal = HalfDiagonal(params.width, params.height);
    return params.halfDiagonal;
}

uint32_t NearestAt(const BlitSource& image, int64_t x, int64_t y) {
    // The shift rounds down, so -0.5 (-32768) becomes column -1 and counts as outside instead of
    // being taken for column 0.
    int64_t ix = x >> 16, iy = y >> 16;
    bool outside = false;
    if (ix < 0) ix = 0, outside = true;
    if (ix > image.width - 1) ix = image.width - 1, outside = true;
    if (iy < 0) iy = 0, outside = true;
    if (iy > image.height - 1) iy = image.height - 1, outside = true;
    uint32_t pixel = Load(image.pixels + (iy * image.stride + ix) * 4);
    // With alpha 0 the weight in BlendSmoothPixel is 0, so a sample from outside the image leaves
    // the target as it was.
    return outside ? pixel & 0xFFFFFFu : pixel;
}

// Two channels at a time: blue with red and green with alpha, each lane
// holding at most 255 x 256, so the lanes never spill into each other.
uint32_t BilinearAt(const BlitSource& image, int64_t x, int64_t y) {
    const int64_t ix = x >> 16, iy = y >> 16;
    const uint32_t fx = uint32_t(x >> 8) & 255, fy = uint32_t(y >> 8) & 255;
    // w11 is rounded down and the other weights are derived from it, so the four add up to exactly
    // 256 and a flat area keeps its colour. Halfway both ways, fx = fy = 128, each weight is 64;
    // at fx = fy = 255 they are 0, 1, 1 and 254 for w00, w10, w01 and w11.
    const uint32_t w11 = (fx * fy) >> 8, w10 = fx - w11, w01 = fy - w11;
    const uint32_t w00 = 256 - w10 - w01 - w11;
    const uint8_t* p = image.pixels + (iy * image.stride + ix) * 4;
    const uint32_t p00 = Load(p), p10 = Load(p + 4);
    const uint32_t p01 = Load(p + image.stride * 4), p11 = Load(p + image.stride * 4 + 4);
    uint32_t rb =
        ((p00 & 0xFF00FF) * w00 + (p10 & 0xFF00FF) * w10 + (p01 & 0xFF00FF) * w01 + (p11 & 0xFF00FF) * w11) >> 8;
    // Green and alpha are moved down before the multiplication, since alpha in the top byte times
    // a weight would overflow 32 bits.
    uint32_t ga = (((p00 >> 8) & 0xFF00FF) * w00 + ((p10 >> 8) & 0xFF00FF) * w10 + ((p01 >> 8) & 0xFF00FF) * w01 +
                   ((p11 >> 8) & 0xFF00FF) * w11) >>
                  8;
    // After the shift by 8 the upper lane's fraction lies in bits 8 to 15; the masks remove it
    // before the two halves are joined.
    return (rb & 0xFF00FF) | (ga & 0xFF00FF) << 8;
}

// Nearest on the first and last rows and columns, bilinear inside.
template <bool Vector>
uint32_t SmoothAt(const BlitSource& image, int64_t x, int64_t y) {
    const int64_t ix = x >> 16, iy = y >> 16;
    // This also guarantees that column ix + 1 and row iy + 1 exist for the 2 x 2 block. In an
    // image 4 pixels wide only columns 1 and 2 are interpolated; one of 2 columns or fewer is
    // sampled by nearest pixel throughout.
    if (ix <= 0 || iy <= 0 || ix >= image.width - 1 || iy >= image.height - 1) { return NearestAt(image, x, y); }
    if constexpr (Vector) {
        return SimdBilinear(image.pixels + (iy * image.stride + ix) * 4, image.stride, uint32_t(x >> 8) & 255,
                            uint32_t(y >> 8) & 255);
    } else {
        return BilinearAt(image, x, y);
    }
}

// Scales source to newWidth x newHeight with the bilinear sampler inside and
// the nearest one on the edges, filling only the columns [needed.left,
// needed.right) of the rows [needed.top, needed.bottom): the rest of the
// buffer is never read by the draw that asked.
template <bool Vector>
std::unique_ptr<uint8_t[]> SmoothScale(const BlitSource& source, int32_t newWidth, int32_t newHeight,
                                       const Rect& needed, bool allowAvx2) {
    // The buffer has the full scaled size even when little of it is filled, so the walks can index
    // it as a whole image. Bytes outside needed stay uninitialised.
    std::unique_ptr<uint8_t[]> out(new uint8_t[size_t(newWidth) * newHeight * 4]);
    // Maps the first column to the first and the last to the last: 5 pixels to 9 gives a step of
    // 32768, so column 8 lands on 4.0. The division rounds down, so 4 pixels to 8 gives 28086 and
    // column 7 lands just below 3, at pixel 2 with fraction 255. A single pixel on either side
    // gives step 0, which also avoids dividing by zero.
    const int64_t stepX = (source.width < 2 || newWidth < 2) ? 0 : (int64_t(source.width - 1) << 16) / (newWidth - 1);
    const int64_t stepY =
        (source.height < 2 || newHeight < 2) ? 0 : (int64_t(source.height - 1) << 16) / (newHeight - 1);
    // Positions grow with the column, so the columns sampled bilinearly (not
    // on the first or last source column) form one run [first, last).
    int64_t first = 0;
    while (first < newWidth && ((first * stepX) >> 16) <= 0) ++first;
    // Starting at first keeps the run from being negative. With a step of 0, first has already
    // reached newWidth, so the run is empty and the row is filled by nearest pixel.
    int64_t last = first;
    while (last < newWidth && ((last * stepX) >> 16) < source.width - 1) ++last;
    // The needed part of that run, and its block offsets and x fractions,
    // shared by every row.
    const int64_t runBegin = std::clamp<int64_t>(first, needed.left, needed.right);
    // Clamping against runBegin keeps the length at 0 or more, even if the run lies wholly outside
    // the needed columns. A run of [3, 20) with needed columns [5, 10) becomes [5, 10).
    const int64_t runEnd = std::clamp<int64_t>(last, runBegin, needed.right);
    std::vector<int32_t> offsets;
    std::vector<uint32_t> fractions;
    if constexpr (Vector) {
        offsets.reserve(size_t(runEnd - runBegin));
        fractions.reserve(size_t(runEnd - runBegin));
        for (int64_t i = runBegin; i < runEnd; ++i) {
            // Byte offset of the left pixel of each block within its row; being the same for every
            // row, it is computed once.
            offsets.push_back(int32_t(((i * stepX) >> 16) * 4));
            fractions.push_back(uint32_t((i * stepX) >> 8) & 255);
        }
    }
    for (int64_t j = needed.top; j < needed.bottom; ++j) {
        uint8_t* w = out.get() + (j * newWidth + needed.left) * 4;
        const int64_t y = j * stepY, iy = y >> 16;
        int64_t i = needed.left;
        // Moves the shared i and w forward together, and does nothing if i has already reached
        // end. The row is therefore filled left to right by calling it for the left edge, then
        // doing the run, then calling it for the right edge.
        auto nearestUpTo = [&](int64_t end) {
            for (; i < end; ++i, w += 4) Store(w, NearestAt(source, i * stepX, y));
        };
        // On the last source row a bilinear block would read the row below the rectangle, so such
        // rows are taken whole by nearest pixel.
        if (iy <= 0 || iy >= source.height - 1) {
            nearestUpTo(needed.right);
            continue;
        }
        nearestUpTo(runBegin);
        const uint32_t fy = uint32_t(y >> 8) & 255;
        if constexpr (Vector) {
            const uint8_t* row = source.pixels + iy * source.stride * 4;
            // Returns how many pixels of the run it wrote; i and w advance by that count and the
            // scalar loop below finishes whatever remains.
            const int64_t done = SimdBilinearRun(row, source.stride, offsets.data(), fractions.data(),
                                                 runEnd - runBegin, fy, w, allowAvx2);
            i += done;
            w += done * 4;
        }
        for (; i < runEnd; ++i, w += 4) Store(w, BilinearAt(source, i * stepX, y));
        nearestUpTo(needed.right);
    }
    return out;
}

// Nearest-pixel column (or row) of output n.
struct NearestStep {
    // Source pixels per output pixel, in units of 1/1024.
    int64_t step;
    int64_t last;
    NearestStep(int64_t source, int64_t drawn)
        : step((source < 2 || drawn < 2) ? 0 : ((source - 1) * 1024) / (drawn - 1)), last(source - 1) {}
    // The 512 is half a source pixel, so positions round to the nearest. For 5 pixels to 9 the
    // step is 512: output 1 gives 1024 >> 10 = 1 and output 8 gives 4608 >> 10 = 4. At equal size
    // the step is 1024 and n maps to itself.
    int64_t operator()(int64_t n) const { return std::min((512 + n * step) >> 10, last); }
};

// Uses the plain size ratio and rounds down, so it picks other pixels than NearestStep. For 5 to 9
// the step is 568: output 1 gives 0 where NearestStep gives 1, and output 8 gives 4.
struct IndexedStep {
    int64_t step;
    int64_t last;
    IndexedStep(int64_t source, int64_t drawn) : step(source * 1024 / drawn), last(source - 1) {}
    int64_t operator()(int64_t n) const { return std::min((n * step) >> 10, last); }
};

// Works out the byte offset of every output column once, then copies whole pixels row by row
// without looking inside them. The source rectangle must already lie inside the buffer.
template <typename Step>
std::unique_ptr<uint8_t[]> ScalePixels(const uint8_t* pixels, int32_t stride, int32_t srcX, int32_t srcY,
                                       int32_t srcWidth, int32_t srcHeight, int32_t newWidth, int32_t newHeight,
                                       int bytes) {
    // Has to come before the steps are built, because IndexedStep divides by the drawn size.
    if (newWidth <= 0 || newHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return nullptr;
    std::unique_ptr<uint8_t[]> out(new uint8_t[size_t(newWidth) * newHeight * bytes]);
    const Step columns(srcWidth, newWidth), rows(srcHeight, newHeight);
    std::vector<int64_t> column(newWidth);
    for (int64_t i = 0; i < newWidth; ++i) column[i] = (srcX + columns(i)) * bytes;
    uint8_t* w = out.get();
    for (int64_t j = 0; j < newHeight; ++j) {
        const uint8_t* row = pixels + (srcY + rows(j)) * int64_t(stride) * bytes;
        for (int64_t i = 0; i < newWidth; ++i, w += bytes) std::memcpy(w, row + column[i], bytes);
    }
    return out;
}

// The image's source rectangle after scaling to the drawn size, as a
// contiguous or strided buffer.
struct Source {
    const uint8_t* base;  // first pixel of the rectangle
    int64_t stride;       // pixels
    int64_t width, height;
    // Set only when the image was scaled; base then points into this buffer, so the Source must
    // outlive the walk. Otherwise base points into the image itself.
    std::unique_ptr<uint8_t[]> owned;
};

// The turned walk: the solved-span form on the fast path, the per-pixel
// checked one as the reference.
template <typename Fetch, typename Op>
void Turned(bool fast, const Placement& p, int64_t c, int64_t s, const Fetch& fetch, const Op& op) {
    if (fast) {
        WalkRotatedSpans(p, c, s, fetch, op);
    } else {
        WalkRotated(p, c, s, fetch, op);
    }
}

template <typename Fetch>
void DispatchAlphaLike(const Placement& p, bool rotated, bool fast, int64_t c, int64_t s, const Fetch& fetch,
                       bool ontoOpaque, bool full, bool withMatte, uint32_t o8, const Matte& m) {
    // Every fetch type except TrueColourFetch counts as paletted, so a new fetch for 4-byte
    // colours has to be added to this test.
    constexpr bool kPal = !std::is_same_v<Fetch, TrueColourFetch>;
    // Each op has its modes as template arguments, so the branches below run once per draw and not
    // once per pixel.
    auto run = [&](const auto& op) {
        if (rotated) {
            Turned(fast, p, c, s, fetch, op);
        } else {
            WalkUnrotated(p, fetch, op);
        }
    };
    // The onto-opaque rule exists only for unturned draws; a turned one with the flag set falls
    // through to the ordinary alpha ops.
    if (ontoOpaque && !rotated) {
        if (full) {
            withMatte ? run(OntoOpaqueOp<true, true, kPal>{o8, m}) : run(OntoOpaqueOp<true, false, kPal>{o8, m});
        } else {
            withMatte ? run(OntoOpaqueOp<false, true, kPal>{o8, m}) : run(OntoOpaqueOp<false, false, kPal>{o8, m});
        }
        return;
    }
    if (full) {
        withMatte ? run(AlphaOp<true, true, kPal>{o8, m}) : run(AlphaOp<true, false, kPal>{o8, m});
    } else {
        withMatte ? run(AlphaOp<false, true, kPal>{o8, m}) : run(AlphaOp<false, false, kPal>{o8, m});
    }
}

// Walks the target square and maps each pixel back into the source. At 90 degrees, c = 0 and s =
// 65536, a pixel one to the right of the centre reads one source row further down, so the image's
// bottom edge turns to the right: counter-clockwise.
template <bool Vector>
void SmoothRotated(const Placement& p, double angle, const BlitSource& source, uint32_t o8) {
    int64_t c, s;
    Rotation(angle, 65536, c, s);
    const TurnedSquare sq(p);
    // Half of width + 1 in 16.16, matching the centre of an unturned draw: width 10 gives 5.5 and
    // so pixel 5, width 11 gives pixel 6.
    const int64_t cx = (p.width + 1) * 32768;
    const int64_t cy = (p.height + 1) * 32768;
    for (int64_t j = sq.j0; j < sq.j1; ++j) {
        const int64_t dy = j - p.halfSide;
        const int64_t dx = sq.i0 - p.halfSide;
        // The start is computed afresh for each row, and adding whole c and s per pixel gives the
        // same value as multiplying, so no error builds up along the row.
        int64_t sx = cx + (dx * c - dy * s);
        int64_t sy = cy + (dx * s + dy * c);
        const int64_t row = (p.y0 + j) * p.targetWidth + p.x0;
        for (int64_t i = sq.i0; i < sq.i1; ++i, sx += c, sy += s) {
            const int64_t ix = sx >> 16, iy = sy >> 16;
            // The corners of the square map outside the image and are skipped here. The clip is
            // not tested in this loop, which relies on the bounds in sq for it.
            if (ix < 0 || ix >= p.width || iy < 0 || iy >= p.height) continue;
            BlendSmoothPixel(p.target + (row + i) * 4, SmoothAt<Vector>(source, sx, sy), o8);
        }
    }
}

// A paletted rectangle as 4-byte colours for the smooth loop; the key
// index becomes transparent, so it does not show as a box.
std::unique_ptr<uint8_t[]> PalettedToColours(const Source& src, const uint32_t* lut, uint32_t key, bool withAlpha) {
    std::unique_ptr<uint8_t[]> out(new uint8_t[size_t(src.width) * src.height * 4]);
    const int bytes = withAlpha ? 2 : 1;
    uint8_t* w = out.get();
    for (int64_t y = 0; y < src.height; ++y) {
        const uint8_t* q = src.base + y * src.stride * bytes;
        for (int64_t x = 0; x < src.width; ++x, q += bytes, w += 4) {
            uint32_t pixel = lut[q[0]];
            if (withAlpha) pixel = (pixel & 0xFFFFFFu) | uint32_t(q[1]) << 24;
            // Must follow the alpha step, which would otherwise give the key pixels their stored
            // alpha back.
            if (q[0] == key) pixel &= 0xFFFFFFu;
            Store(w, pixel);
        }
    }
    return out;
}

}  // namespace

void SetBlitPath(BlitPath path) { g_path.store(path); }

// Ignores the clip and the target's edges, so the result may reach outside the surface. Unturned,
// the half size rounds up: width 5 at centre 10 covers [7, 12). Turned, it is a square around the
// centre, and the radius may be stored in params.
Rect GetDrawBounds(DrawParams& params) {
    if (params.angle == 0.0) {
        int32_t left = params.centreX - (params.width + 1) / 2;
        int32_t top = params.centreY - (params.height + 1) / 2;
        return Rect{left, top, left + params.width, top + params.height};
    }
    int32_t r = EnsureHalfDiagonal(params);
    return Rect{params.centreX - r, params.centreY - r, params.centreX + r, params.centreY + r};
}

Rect GetClipRect(const BlitTarget& target, const DrawParams& params) {
    // How far the object's centre moved from view to target. With worldX 300 and centreX 100, a
    // clipLeft of 280 becomes 80.
    const int64_t dx = int64_t(params.centreX) - params.worldX;
    const int64_t dy = int64_t(params.centreY) - params.worldY;
    // Clamps in 64 bits before narrowing, so extreme clip values cannot overflow. A clip wholly
    // off one side collapses to zero width at that edge.
    auto clamp = [](int64_t v, int32_t limit) { return int32_t(std::clamp<int64_t>(v, 0, limit)); };
    Rect moved{clamp(params.clipLeft + dx, target.width), clamp(params.clipTop + dy, target.height),
               clamp(params.clipRight + dx, target.width), clamp(params.clipBottom + dy, target.height)};
    Rect out;
    IntersectRect(out, moved, Rect{0, 0, target.width, target.height});
    return out;
}

std::unique_ptr<uint8_t[]> ScaleImage(const uint8_t* pixels, int32_t stride, int32_t srcX, int32_t srcY,
                                      int32_t srcWidth, int32_t srcHeight, int32_t newWidth, int32_t newHeight) {
    return ScalePixels<NearestStep>(pixels, stride, srcX, srcY, srcWidth, srcHeight, newWidth, newHeight, 4);
}

// With IMG_ALPHA the index and its alpha byte are copied as one 2-byte unit, so they stay
// together.
std::unique_ptr<uint8_t[]> ScaleIndexedImage(const uint8_t* pixels, int32_t stride, int32_t srcX, int32_t srcY,
                                             int32_t srcWidth, int32_t srcHeight, int32_t newWidth, int32_t newHeight,
                                             uint32_t imageFlags) {
    return ScalePixels<IndexedStep>(pixels, stride, srcX, srcY, srcWidth, srcHeight, newWidth, newHeight,
                                    (imageFlags & IMG_ALPHA) ? 2 : 1);
}

uint32_t SampleNearest(const BlitSource& image, int32_t x, int32_t y) { return NearestAt(image, x, y); }

uint32_t SampleBilinear(const BlitSource& image, int32_t x, int32_t y) { return BilinearAt(image, x, y); }

void BlendSmoothPixel(uint8_t* target, uint32_t source, uint32_t o8) {
    // Full alpha at full opacity gives 255 x 255 >> 8 = 254, so a smooth draw over undrawn pixels
    // leaves alpha 254. A source alpha of 1 gives 0 and is dropped.
    const uint32_t c = ((source >> 24) * o8) >> 8;
    if (c == 0) return;
    const uint32_t t = target[3];
    // Nothing has been drawn here yet, so the colour is stored undiluted and only the alpha
    // carries the weight.
    if (t == 0) {
        Store(target, (source & 0xFFFFFFu) | c << 24);
        return;
    }
    target[0] = Blend(source & 255, target[0], c);
    target[1] = Blend((source >> 8) & 255, target[1], c);
    target[2] = Blend((source >> 16) & 255, target[2], c);
    target[3] = uint8_t(std::max(c, t));
}

namespace {

// What a draw settles before it picks a loop.
struct Prepared {
    uint32_t o8 = 0;
    bool full = false;
    uint32_t flags = 0;
    bool paletted = false;
    bool withAlpha = false;
    int64_t bytes = 4;
    int64_t x = 0, y = 0, sw = 0, sh = 0;  // the source rectangle that exists
    int32_t drawnW = 0, drawnH = 0;
    bool invert = false;
    bool rotated = false;
    bool smooth = false;
    // Prepare leaves width and height at 0, as they depend on scaling; the draw sets them before
    // it starts a walk. halfSide and side are set only for turned or inverting draws.
    Placement p{};
};

// The checks every draw starts with, and where it lands (clip is in target
// pixels, on top of the object's own). False when no pixel can change; a
// paletted image without its palette is logged only when drawing.
bool Prepare(const BlitTarget& target, DrawParams& params, const ImageDescriptor& image, int32_t srcX, int32_t srcY,
             int32_t srcWidth, int32_t srcHeight, double opacity, const Rect& clip, bool isDrawing, Prepared& r) {
    if (target.pixels == nullptr || target.width <= 0 || target.height <= 0) return false;
    // Opacity beyond [0, 1] means nothing more than its bound; at 0 (or a
    // weight that rounds to 0) no loop may change the target.
    if (!(opacity > 0.0)) return false;
    if (opacity > 1.0) opacity = 1.0;
    // Rounds down: 0.5 gives 127, and anything below 1/255 gives 0 and is refused next. The
    // negated comparison above also turns away NaN, which has no valid conversion here.
    r.o8 = uint32_t(opacity * 255.0);
    if (r.o8 == 0) return false;
    r.full = opacity >= 1.0;

    r.flags = image.flags;
    r.paletted = IsPalettedImage(r.flags);
    r.withAlpha = (r.flags & IMG_ALPHA) != 0;
    r.bytes = ImageBytesPerPixel(r.flags);
    // The width test also protects the division by the row size below.
    if (!image.pixels || image.width == 0) return false;

    // Frames stack downwards; the rows that exist are those the buffer holds.
    int64_t rows = image.frameCount > 1 ? int64_t(image.height) * image.frameCount : image.height;
    // Whole rows only: 1000 bytes at 10 pixels of 4 bytes hold 25 rows, even if height x
    // frameCount claims 30.
    rows = std::min<int64_t>(rows, image.byteSize / (int64_t(image.width) * r.bytes));
    r.x = std::max(srcX, 0);
    r.y = std::max(srcY, 0);
    // Cuts the size to what the image has: srcX 90 and srcWidth 20 in an image 100 wide leave 10.
    // The drawn size is not cut with it, so those 10 columns are stretched to params.width.
    r.sw = std::min<int64_t>(srcWidth, image.width - r.x);
    r.sh = std::min<int64_t>(srcHeight, rows - r.y);
    if (r.sw <= 0 || r.sh <= 0) return false;

    if (r.paletted && !image.palette) {
        if (isDrawing) WriteGameLog("256color pic without rgbquad!");
        return false;
    }
    r.drawnW = params.width;
    r.drawnH = params.height;
    if (r.drawnW <= 0 || r.drawnH <= 0) return false;

    r.invert = (params.flags & DRAW_INVERT) && (r.flags & IMG_TRANSPARENT);
    // Without IMG_ALPHA the fraction counts only once a whole degree is reached: 0.5 is drawn
    // unturned, while 1.5 turns by the full 1.5.
    r.rotated = r.withAlpha ? params.angle != 0.0 : std::trunc(params.angle) != 0.0;
    r.smooth = !r.invert && r.rotated && (params.flags & DRAW_SMOOTH_ROTATE);

    Placement& p = r.p;
    p.target = target.pixels;
    p.targetWidth = target.width;
    const Rect own = (params.flags & OBJ_CLIP) ? GetClipRect(target, params) : Rect{0, 0, target.width, target.height};
    // Both possible values of own lie within the target, so the intersection does too, whatever
    // clip the caller passes.
    if (!IntersectRect(p.clip, own, clip)) return false;
    // An inverting draw uses the centred square even at angle 0, because it always goes through
    // the turned walk.
    if (r.invert || r.rotated) {
        p.halfSide = EnsureHalfDiagonal(params);
        p.side = 2 * p.halfSide;
        p.x0 = int64_t(params.centreX) - p.halfSide;
        p.y0 = int64_t(params.centreY) - p.halfSide;
    } else {
        p.x0 = int64_t(params.centreX) - (r.drawnW + 1) / 2;
        p.y0 = int64_t(params.centreY) - (r.drawnH + 1) / 2;
    }
    return true;
}

}  // namespace

DrawPlacement PlaceDraw(const BlitTarget& target, const DrawParams& params, const ImageDescriptor& image, int32_t srcX,
                        int32_t srcY, int32_t srcWidth, int32_t srcHeight, double opacity, uint32_t matte) {
    // Prepare may store halfDiagonal, so it works on a copy and the caller's params stay
    // unchanged.
    DrawParams own = params;
    Prepared r;
    if (!Prepare(target, own, image, srcX, srcY, srcWidth, srcHeight, opacity, Rect{0, 0, target.width, target.height},
                 false, r)) {
        return {};
    }
    const Placement& p = r.p;
    const bool turned = r.invert || r.rotated;
    int64_t i0, i1, j0, j1;
    // Spans are counted from the placement's origin, not in target pixels: with x0 = -3, a drawn
    // width of 10 and a clip from 0 to 100, the visible columns are [3, 10), which become target
    // columns [0, 7).
    VisibleSpan(p.x0, turned ? p.side : r.drawnW, p.clip.left, p.clip.right, i0, i1);
    VisibleSpan(p.y0, turned ? p.side : r.drawnH, p.clip.top, p.clip.bottom, j0, j1);
    if (i0 >= i1 || j0 >= j1) return {};
    DrawPlacement out;
    out.area = Rect{int32_t(p.x0 + i0), int32_t(p.y0 + j0), int32_t(p.x0 + i1), int32_t(p.y0 + j1)};
    out.source = Rect{int32_t(r.x), int32_t(r.y), int32_t(r.x + r.sw), int32_t(r.y + r.sh)};
    out.originX = int32_t(p.x0);
    out.originY = int32_t(p.y0);
    out.isScaled = r.drawnW != r.sw || r.drawnH != r.sh;
    // Mirrors the loop choice in DrawImageToTargetClipped. Change both together, or a caller that
    // skips hidden work will rely on a rule the draw does not follow.
    if (turned || r.paletted || !r.full) {
        out.kind = DrawKind::Other;
    } else if (!r.withAlpha) {
        out.kind = (r.flags & IMG_TRANSPARENT) ? DrawKind::Other : DrawKind::RowCopy;
    } else {
        out.kind = matte == kNoMatte && !(params.flags & DRAW_ONTO_OPAQUE) ? DrawKind::Alpha : DrawKind::Other;
    }
    return out;
}

void DrawImageToTarget(const BlitTarget& target, DrawParams& params, const ImageDescriptor& image, int32_t srcX,
                       int32_t srcY, int32_t srcWidth, int32_t srcHeight, double opacity, uint32_t matte) {
    DrawImageToTargetClipped(target, params, image, srcX, srcY, srcWidth, srcHeight, opacity, matte,
                             Rect{0, 0, target.width, target.height});
}

void DrawImageToTargetClipped(const BlitTarget& target, DrawParams& params, const ImageDescriptor& image, int32_t srcX,
                              int32_t srcY, int32_t srcWidth, int32_t srcHeight, double opacity, uint32_t matte,
                              const Rect& clip) {
    Prepared r;
    if (!Prepare(target, params, image, srcX, srcY, srcWidth, srcHeight, opacity, clip, true, r)) return;
    const uint32_t o8 = r.o8;
    const bool full = r.full;
    const uint32_t flags = r.flags;
    const bool paletted = r.paletted;
    const bool withAlpha = r.withAlpha;
    const int64_t bytes = r.bytes;
    const int64_t x = r.x, y = r.y, sw = r.sw, sh = r.sh;
    const int32_t drawnW = r.drawnW, drawnH = r.drawnH;
    const bool invert = r.invert, rotated = r.rotated, smooth = r.smooth;
    Placement& p = r.p;

    const BlitPath path = g_path.load(std::memory_order_relaxed);
    // Best and Sse2 both set this; they differ only in the flag that allows the wider loops.
    const bool vector = path != BlitPath::Scalar && HasSimd();

    Source src;
    src.base = image.pixels.get() + (y * image.width + x) * bytes;
    src.stride = image.width;
    src.width = sw;
    src.height = sh;
    if (drawnW != sw || drawnH != sh) {
        // Tested before the smooth flag because indices cannot be averaged: the value between
        // index 10 and index 12 is simply another palette entry.
        if (paletted) {
            src.owned = ScaleIndexedImage(image.pixels.get(), image.width, int32_t(x), int32_t(y), int32_t(sw),
                                          int32_t(sh), drawnW, drawnH, flags);
        } else if (params.flags & DRAW_SMOOTH_SCALE) {
            // Starts at the rectangle's first pixel and has its size, so edge sampling stops at
            // the rectangle and does not mix in a neighbouring frame.
            BlitSource whole{src.base, image.width, int32_t(sw), int32_t(sh)};
            // An unturned walk reads only the part inside the clip.
            Rect needed{0, 0, drawnW, drawnH};
            if (!invert && !rotated) {
                int64_t i0, i1, j0, j1;
                VisibleSpan(p.x0, drawnW, p.clip.left, p.clip.right, i0, i1);
                VisibleSpan(p.y0, drawnH, p.clip.top, p.clip.bottom, j0, j1);
                // An empty rectangle makes SmoothScale fill nothing. Passing a reversed span on
                // would break the ordered bounds that std::clamp requires there.
                needed = i0 < i1 && j0 < j1 ? Rect{int32_t(i0), int32_t(j0), int32_t(i1), int32_t(j1)} : Rect{};
            }
            const bool wide = path == BlitPath::Best;
            src.owned = vector ? SmoothScale<true>(whole, drawnW, drawnH, needed, wide)
                               : SmoothScale<false>(whole, drawnW, drawnH, needed, wide);
        } else {
            src.owned = ScaleImage(image.pixels.get(), image.width, int32_t(x), int32_t(y), int32_t(sw), int32_t(sh),
                                   drawnW, drawnH);
        }
        // The scaled buffer holds just the rectangle, so x and y no longer apply and its rows
        // follow each other without a gap.
        src.base = src.owned.get();
        src.stride = drawnW;
        src.width = drawnW;
        src.height = drawnH;
    }
    // Must come after scaling: from here on the walks and spans count in drawn pixels.
    p.width = src.width;
    p.height = src.height;

    Matte m;
    // Compares all 32 bits, so 0x80ff00ff is a real matte of the same colour with threshold 128.
    const bool withMatte = matte != kNoMatte;
    // Red is the lowest byte here, the reverse of the pixel order: 0x80102030 gives r 0x30, g
    // 0x20, b 0x10 and threshold 0x80.
    m.r = matte & 255;
    m.g = (matte >> 8) & 255;
    m.b = (matte >> 16) & 255;
    m.threshold = matte >> 24;

    uint32_t lut[256] = {};
    if (paletted) {
        const uint32_t entries = std::min<uint32_t>(256, PaletteBytes(image) / 3);
        const uint8_t* rgb = image.palette.get();
        for (uint32_t i = 0; i < 256; ++i) {
            // Palette entries are stored red first and become 0xAARRGGBB words: bytes 10, 20, 30
            // give 0xFF0A141E. Indices beyond a short palette become opaque black, so any index
            // byte is valid.
            lut[i] = i < entries ? uint32_t(rgb[i * 3 + 2]) | uint32_t(rgb[i * 3 + 1]) << 8 |
                                       uint32_t(rgb[i * 3]) << 16 | 0xFF000000u
                                 : 0xFF000000u;
        }
    }
    const uint32_t key = image.colorKey;

    if (smooth) {
        // Declared outside the branch so that the converted colours live until SmoothRotated has
        // finished.
        std::unique_ptr<uint8_t[]> colours;
        BlitSource sampled{src.base, int32_t(src.stride), int32_t(src.width), int32_t(src.height)};
        if (paletted) {
            colours = PalettedToColours(src, lut, key, withAlpha);
            sampled = BlitSource{colours.get(), int32_t(src.width), int32_t(src.width), int32_t(src.height)};
        }
        // Only opacity reaches this loop; the matte and DRAW_ONTO_OPAQUE have no effect on a
        // smooth turned draw.
        vector ? SmoothRotated<true>(p, params.angle, sampled, o8) : SmoothRotated<false>(p, params.angle, sampled, o8);
        return;
    }

    // These walks take sine and cosine in units of 1/1024, unlike the 16.16 values of the smooth
    // loop.
    int64_t c = 1024, s = 0;
    if (invert || rotated) Rotation(params.angle, 1024, c, s);
    const TrueColourFetch trueColour{src.base, src.stride};
    const PalettedFetch<true> palettedAlpha{src.base, src.stride, lut, key};
    const PalettedFetch<false> palettedPlain{src.base, src.stride, lut, key};

    // InvertOp receives neither opacity nor matte, so any opacity that passes Prepare inverts in
    // the same way.
    if (invert) {
        if (!paletted) {
            Turned(vector, p, c, s, trueColour, InvertOp{});
        } else if (withAlpha) {
            Turned(vector, p, c, s, palettedAlpha, InvertOp{});
        } else {
            Turned(vector, p, c, s, palettedPlain, InvertOp{});
        }
        return;
    }
    const bool ontoOpaque = (params.flags & DRAW_ONTO_OPAQUE) != 0;
    if (!paletted && withAlpha) {
        // True means the whole draw is done. On false the general walk below draws every pixel, so
        // the function must not have changed any by then.
        if (vector && !rotated && !ontoOpaque && !withMatte &&
            SimdUnrotatedAlpha(p, src.base, src.stride, full, o8, path == BlitPath::Best)) {
            return;
        }
        DispatchAlphaLike(p, rotated, vector, c, s, trueColour, ontoOpaque, full, withMatte, o8, m);
    } else if (paletted && withAlpha) {
        DispatchAlphaLike(p, rotated, vector, c, s, palettedAlpha, ontoOpaque, full, withMatte, o8, m);
    } else if (!paletted) {
        auto run = [&](const auto& op) {
            rotated ? Turned(vector, p, c, s, trueColour, op) : WalkUnrotated(p, trueColour, op);
        };
        if (!rotated && full && !(flags & IMG_TRANSPARENT)) {
            // Row copy: whole rows, alpha included.
            int64_t i0, i1, j0, j1;
            VisibleSpan(p.x0, p.width, p.clip.left, p.clip.right, i0, i1);
            VisibleSpan(p.y0, p.height, p.clip.top, p.clip.bottom, j0, j1);
            // The i0 < i1 test keeps a negative width from turning into a huge size_t in the copy.
            for (int64_t j = j0; i0 < i1 && j < j1; ++j) {
                std::memcpy(p.target + ((p.y0 + j) * p.targetWidth + p.x0 + i0) * 4,
                            src.base + (j * src.stride + i0) * 4, size_t(i1 - i0) * 4);
            }
        } else if (full) {
            // At full opacity the matte is left out, whatever the caller passed; it matters only
            // for translucent draws of this format.
            run(OpaqueOp<true, false>{o8, m});
        } else {
            withMatte ? run(OpaqueOp<false, true>{o8, m}) : run(OpaqueOp<false, false>{o8, m});
        }
    } else {
        auto run = [&](const auto& op) {
            rotated ? Turned(vector, p, c, s, palettedPlain, op) : WalkUnrotated(p, palettedPlain, op);
        };
        // Full opacity leaves out the matte here too. There is no row copy for this format, since
        // each one-byte index has to become a 4-byte colour through lut.
        if (full) {
            run(IndexedOp<true, false>{o8, m});
        } else {
            withMatte ? run(IndexedOp<false, true>{o8, m}) : run(IndexedOp<false, false>{o8, m});
        }
    }
}

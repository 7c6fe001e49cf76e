/*
 * Draws fills, lines, images and text straight into a 32-bit pixel buffer held by an
 * ImageDescriptor. Create builds the descriptor and points the handle at it; until then Width and
 * Height are 0, so pixel operations stop at their bounds checks. Colours arrive as COLORREF and
 * pass through ColorToPixel, which swaps red and blue and gives the key colour alpha 0. Image
 * drawing goes through DrawPart to the blitter, after which ApplyColorKey makes pixels that ended
 * on the key colour transparent and redraws. Text borrows the shared renderer by swapping this
 * canvas's font in for the call.
 */
#include "engine/CanvasObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/Blitter.h"
#include "engine/GameCore.h"
#include "engine/TextRenderer.h"

namespace {

constexpr uint32_t kNoKey = 0xff00ff;

// A COLORREF has red in its low byte, while the pixel word has blue there, so colours can't be
// stored without reordering.
uint32_t Red(uint32_t c) { return c & 0xff; }
uint32_t Green(uint32_t c) { return (c >> 8) & 0xff; }
uint32_t Blue(uint32_t c) { return (c >> 16) & 0xff; }

// The pixel word's colour bytes as a COLORREF.
uint32_t PixelColour(uint32_t p) { return ((p >> 16) & 0xff) | (p & 0xff00) | ((p & 0xff) << 16); }

// The longest tag the renderer reads as markup.
constexpr size_t kMaxTagBytes = 256;

// The length of a markup tag at the start of text, or 0.
size_t TagLength(std::string_view text) {
    // At least one character must stand between the brackets: "<b>" has its '>' at index 2 and
    // gives 3, while "<>" gives 0 and is handled as plain characters.
    if (text.size() < 3 || text[0] != '<') return 0;
    const size_t close = text.find('>');
    if (close == std::string_view::npos || close < 2 || close > kMaxTagBytes) return 0;
    return close + 1;
}

// True for the first byte of a GBK pair. Callers also check that a second byte follows, so a lone
// lead byte at the end counts as a single-byte character.
bool IsLead(unsigned char c) { return c >= 0x81; }

}  // namespace

CanvasObject::CanvasObject() = default;

CanvasObject::~CanvasObject() {
    // Null when Create never ran, so there is no surface to give back.
    if (descriptor_ == nullptr) return;
    GameCore* core = GetCore();
    if (core != nullptr && core->FindModule(ZENTRIX_MODULE_PAINT) != nullptr) {
        core->SendMessage(ZENTRIX_MODULE_PAINT, ZMSG_FREE_SURFACE, reinterpret_cast<uintptr_t>(descriptor_));
    } else {
        delete descriptor_;
    }
}

// Fills in the descriptor for a single-frame image and takes over the pixels, freeing the previous
// ones. An existing descriptor is reused, so the pointer that Create put in the handle stays valid
// through Resize. The key goes back to kNoKey each time, so one set with SetColorKey must be set
// again after Resize if it is still wanted.
void CanvasObject::Describe(int width, int height, std::unique_ptr<uint8_t[]> pixels) {
    if (descriptor_ == nullptr) descriptor_ = new ImageDescriptor();
    ImageDescriptor& d = *descriptor_;
    d.id = 1;
    d.width = static_cast<uint16_t>(width);
    d.height = static_cast<uint16_t>(height);
    d.pixels = std::move(pixels);
    d.byteSize = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
    d.colorKey = kNoKey;
    d.frameCount = 1;
    d.flags = IMG_TRANSPARENT | IMG_ALPHA;
    d.palette.reset();
    d.paletteCount = 0;
    d.durations.reset();
    d.anchorX = d.anchorY = 0;
    d.framesPerRow = 1;
}

void CanvasObject::Create(int width, int height, uint32_t fill, TextRenderer* renderer) {
    renderer_ = renderer;
    fill_ = fill;
    font_ = FontState{};
    // The starting font is half the canvas height: a height of 40 gives size 20.
    font_.size = height / 2;
    font_.wideAdvance = font_.size;
    font_.weight = 400;
    font_.wrap = 1;
    font_.opacity = 255;
    // The descriptor stores both sizes in 16 bits, so larger values would be cut to a wrong size
    // there.
    width = std::clamp(width, 0, 65535);
    height = std::clamp(height, 0, 65535);
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // An empty canvas still gets one pixel of storage, so the pixel pointer is not null once
    // Create has run.
    auto pixels = std::make_unique<uint8_t[]>(bytes == 0 ? 4 : bytes);
    Describe(width, height, std::move(pixels));
    ImageRef ref;
    ref.serial = 1;
    // Describe has to run first, as it creates the descriptor on the first call.
    ref.descriptor = descriptor_;
    ref.width = width;
    ref.height = height;
    ref.blendColor = kNoKey;
    handle_.SetImageRef(ref);
    SetSize(width, height);
    Clear();
    Redraw();
}

// Does no checking: the caller must have a descriptor and a y inside the canvas. The step is in
// whole pixels, as rows are stored without padding.
uint32_t* CanvasObject::Row(int y) const {
    return reinterpret_cast<uint32_t*>(descriptor_->pixels.get()) + static_cast<size_t>(y) * Width();
}

uint8_t* CanvasObject::GetPixelBuffer() const { return descriptor_ != nullptr ? descriptor_->pixels.get() : nullptr; }

uint32_t CanvasObject::GetColorKey() const { return descriptor_ != nullptr ? descriptor_->colorKey : kNoKey; }

uint32_t CanvasObject::ColorToPixel(uint32_t c, uint32_t key) const {
    // Only the alpha marks the key colour; its colour bytes are still stored. Pure red 0x0000ff
    // becomes 0xffff0000, or 0x00ff0000 when it is the key.
    const uint32_t alpha = c == key ? 0u : 0xffu;
    return Blue(c) | (Green(c) << 8) | (Red(c) << 16) | (alpha << 24);
}

void CanvasObject::Clear() {
    if (descriptor_ == nullptr) return;
    const uint32_t key = GetColorKey();
    // A fill in the key colour zeroes whole pixels, so their colour bytes become black too.
    // FillRect with the same fill keeps the key's colour bytes under alpha 0.
    if (fill_ == key) {
        std::memset(descriptor_->pixels.get(), 0, descriptor_->byteSize);
        return;
    }
    const uint32_t p = ColorToPixel(fill_, key);
    uint32_t* all = Row(0);
    std::fill(all, all + static_cast<size_t>(Width()) * Height(), p);
}

void CanvasObject::FillRect(int x1, int y1, int x2, int y2) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    // The right and bottom edges are exclusive here, so (0, 0, 2, 2) fills four pixels; DrawRect
    // includes both of its corners.
    x2 = std::min(x2, Width());
    y2 = std::min(y2, Height());
    if (x1 >= x2 || y1 >= y2) return;
    const uint32_t p = ColorToPixel(fill_, GetColorKey());
    for (int y = y1; y < y2; ++y) std::fill(Row(y) + x1, Row(y) + x2, p);
}

void CanvasObject::SetPixel(int x, int y, uint32_t c) {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
    Row(y)[x] = ColorToPixel(c, GetColorKey());
}

void CanvasObject::SetPixelAlpha(int x, int y, double alpha) {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
    const double a = std::clamp(alpha, 0.0, 1.0);
    uint32_t& p = Row(y)[x];
    // Replaces the alpha and leaves the colour bytes alone; 0.5 is stored as 127 because the
    // product is cut, not rounded.
    p = (p & 0x00ffffffu) | (static_cast<uint32_t>(a * 255.0) << 24);
}

uint32_t CanvasObject::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    // The colour is returned whatever the alpha is, so a transparent pixel still reports its
    // stored bytes. GetPixelAlpha tells it apart.
    return PixelColour(Row(y)[x]);
}

uint32_t CanvasObject::GetPixelAlpha(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    return Row(y)[x] >> 24;
}

void CanvasObject::DrawBorder(uint32_t c, int thickness) {
    const int w = Width();
    const int h = Height();
    // Each pass draws a ring one pixel further in. A thickness beyond half the canvas needs no
    // limit, as SetPixel drops coordinates that fall outside.
    for (int t = 0; t < thickness; ++t) {
        for (int x = 0; x < w; ++x) {
            SetPixel(x, t, c);
            SetPixel(x, h - 1 - t, c);
        }
        for (int y = 0; y < h; ++y) {
            SetPixel(t, y, c);
            SetPixel(w - 1 - t, y, c);
        }
    }
}

void CanvasObject::DrawDottedBorder(uint32_t c) {
    const int w = Width();
    const int h = Height();
    // Dots sit on even coordinates on all four sides, so the bottom and right edges repeat the
    // pattern of the top and left.
    for (int x = 0; x < w; x += 2) {
        SetPixel(x, 0, c);
        SetPixel(x, h - 1, c);
    }
    for (int y = 0; y < h; y += 2) {
        SetPixel(0, y, c);
        SetPixel(w - 1, y, c);
    }
}

// Uses the text colour, not the fill colour. Horizontal and vertical lines include both ends.
// Sloped ones advance one pixel at a time along their longer axis and stop before the end with the
// larger coordinate on that axis: (0,0) to (4,2) has slope 0.5 and sets (0,0), (1,0), (2,1) and
// (3,1).
void CanvasObject::DrawLine(int x1, int y1, int x2, int y2) {
    const uint32_t c = font_.colour;
    if (x1 == x2) {
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) SetPixel(x1, y, c);
    } else if (y1 == y2) {
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) SetPixel(x, y1, c);
    } else if (std::abs(x2 - x1) >= std::abs(y2 - y1)) {
        // The loop counts upwards from the first point, so the ends are put in ascending order,
        // each x staying with its y.
        if (x2 < x1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const double slope = double(y2 - y1) / double(x2 - x1);
        for (int i = 0; i < x2 - x1; ++i) SetPixel(x1 + i, y1 + static_cast<int>(i * slope), c);
    } else {
        if (y2 < y1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const double slope = double(x2 - x1) / double(y2 - y1);
        for (int i = 0; i < y2 - y1; ++i) SetPixel(x1 + static_cast<int>(i * slope), y1 + i, c);
    }
    Redraw();
}

bool CanvasObject::ClampRect(int& x1, int& y1, int& x2, int& y2) const {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, Width() - 1);
    y2 = std::min(y2, Height() - 1);
    // Both corners are inclusive, and a box one pixel wide or high is rejected as well: (3, 0) to
    // (3, 9) gives false and its callers draw nothing. Without a descriptor the far corner becomes
    // -1, which also fails, so callers may use Row after a true result.
    return x2 > x1 && y2 > y1;
}

void CanvasObject::DrawRect(int x1, int y1, int x2, int y2, int filled) {
    if (!ClampRect(x1, y1, x2, y2)) return;
    // Outline and filled box both take the text colour; fill_ is not used here.
    const uint32_t c = font_.colour;
    if (filled != 0) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) SetPixel(x, y, c);
    } else {
        for (int x = x1; x <= x2; ++x) {
            SetPixel(x, y1, c);
            SetPixel(x, y2, c);
        }
        for (int y = y1; y <= y2; ++y) {
            SetPixel(x1, y, c);
            SetPixel(x2, y, c);
        }
    }
    Redraw();
}

void CanvasObject::DrawDottedRect(int x1, int y1, int x2, int y2) {
    if (!ClampRect(x1, y1, x2, y2)) return;
    const uint32_t c = font_.colour;
    // Dots start at the first corner, so the spacing follows the box and not the canvas: x1 = 3
    // sets columns 3, 5, 7 and so on.
    for (int x = x1; x <= x2; x += 2) {
        SetPixel(x, y1, c);
        SetPixel(x, y2, c);
    }
    for (int y = y1; y <= y2; y += 2) {
        SetPixel(x1, y, c);
        SetPixel(x2, y, c);
    }
    Redraw();
}

void CanvasObject::InvertRect(int x1, int y1, int x2, int y2) {
    if (!ClampRect(x1, y1, x2, y2)) return;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            uint32_t& p = Row(y)[x];
            // Transparent pixels are left as they are, and the alpha is outside the mask, so it
            // survives the flip.
            if ((p >> 24) != 0) p ^= 0x00ffffffu;
        }
    }
    // Inverting can produce the key colour: with key 0xff00ff, a pixel of 0x00ff00 turns into it
    // and becomes transparent here. This call also does the redraw.
    ApplyColorKey();
}

void CanvasObject::ApplyColorKey() {
    if (descriptor_ != nullptr) {
        // Used only to put the key in pixel byte order. The mask removes the alpha, so the second
        // argument has no effect on the result.
        const uint32_t key = ColorToPixel(GetColorKey(), 0xffffffffu) & 0x00ffffffu;
        uint32_t* all = Row(0);
        for (size_t i = 0, n = static_cast<size_t>(Width()) * Height(); i < n; ++i) {
            // Works one way: matching pixels lose their alpha but keep their colour, and nothing
            // here makes a pixel opaque again. Changing the key later does not bring back pixels
            // cleared under the old one.
            if ((all[i] & 0x00ffffffu) == key) all[i] &= 0x00ffffffu;
        }
    }
    Redraw();
}

void CanvasObject::SetColorKey(uint32_t key) {
    if (descriptor_ == nullptr) return;
    descriptor_->colorKey = key;
    ApplyColorKey();
}

// Mixes visible pixels towards c by amount, keeping their alpha. It neither redraws nor applies
// the colour key, so both are left to the caller.
void CanvasObject::Tint(uint32_t c, double amount) {
    if (descriptor_ == nullptr) return;
    const uint32_t k = static_cast<uint32_t>(std::clamp(amount, 0.0, 1.0) * 255.0);
    // Listed in the buffer's byte order, so index b picks the same channel in both.
    const uint32_t bytes[3] = {Blue(c), Green(c), Red(c)};
    uint8_t* p = descriptor_->pixels.get();
    for (size_t i = 0, n = static_cast<size_t>(Width()) * Height(); i < n; ++i, p += 4) {
        if (p[3] == 0) continue;
        // The weights k and 255 - k add up to 255 but the sum is divided by 256, so values come
        // out slightly low: at amount 0 a byte of 200 becomes 51000 / 256 = 199.
        for (int b = 0; b < 3; ++b) p[b] = static_cast<uint8_t>((bytes[b] * k + p[b] * (255 - k)) / 256);
    }
}

void CanvasObject::HalveBrightness() {
    if (descriptor_ == nullptr) return;
    uint8_t* p = descriptor_->pixels.get();
    for (size_t i = 0, n = static_cast<size_t>(Width()) * Height(); i < n; ++i, p += 4) {
        // Transparent pixels are skipped, so colour bytes under alpha 0 keep their value.
        if (p[3] == 0) continue;
        p[0] >>= 1;
        p[1] >>= 1;
        p[2] >>= 1;
    }
}

// Makes canvas pixels transparent where the mask's alpha is 0. Partial mask alpha changes nothing,
// and no pixel gains alpha. A mask of another size is ignored, since pixels are matched by index.
void CanvasObject::AlphaMaskFrom(const ImageRef* mask) {
    if (descriptor_ == nullptr || mask == nullptr || mask->descriptor == nullptr) return;
    const ImageDescriptor& m = *mask->descriptor;
    if (m.width != Width() || m.height != Height() || m.pixels == nullptr || m.frameCount == 0) return;
    const bool paletted = IsPalettedImage(m.flags);
    // A paletted mask without this flag carries no alpha byte to test.
    if (paletted && (m.flags & IMG_ALPHA) == 0) return;
    const uint32_t bpp = ImageBytesPerPixel(m.flags);
    const size_t frameBytes = static_cast<size_t>(m.width) * m.height * bpp;
    const size_t frame = static_cast<size_t>(NormaliseFrame(mask->frame, m.frameCount));
    // The whole chosen frame must lie in the data. With 10 x 10 pixels of 4 bytes, frame 2 starts
    // at byte 800 and needs 1200.
    if ((frame + 1) * frameBytes > m.byteSize) return;
    const uint8_t* src = m.pixels.get() + frame * frameBytes;
    uint32_t* all = Row(0);
    for (size_t i = 0, n = static_cast<size_t>(Width()) * Height(); i < n; ++i) {
        // Alpha is the last byte of each mask pixel.
        const uint8_t a = src[i * bpp + (bpp - 1)];
        if (a == 0) all[i] &= 0x00ffffffu;
    }
}

// Swaps in a new pixel buffer, so a pointer taken from GetPixelBuffer earlier is no longer valid.
// A width or height below 1 leaves everything unchanged.
void CanvasObject::Resize(int width, int height) {
    if (width < 1 || height < 1 || descriptor_ == nullptr) return;
    width = std::min(width, 65535);
    height = std::min(height, 65535);
    std::unique_ptr<uint8_t[]> scaled;
    if (Width() > 0 && Height() > 0) {
        scaled = ScaleImage(descriptor_->pixels.get(), Width(), 0, 0, Width(), Height(), width, height);
    }
    // With nothing to scale, or no result from the scaler, the canvas becomes blank and fully
    // transparent at the new size.
    if (scaled == nullptr) scaled = std::make_unique<uint8_t[]>(static_cast<size_t>(width) * height * 4);
    Describe(width, height, std::move(scaled));
    handle_.SetSourceSize(width, height);
    Redraw();
}

void CanvasObject::ResizeToText(std::string_view text, int width) {
    // Measured with the current font, so font and spacing must be set before this call. Without a
    // renderer the height is 0 and Resize leaves the pixels alone.
    const int height = MeasureTextHeight(text, width);
    SetSize(width, height);
    Resize(width, height);
}

// Common path for image drawing: picks the frame, gives the blitter a source with stacked frames
// and aims it at this canvas. Empty source or target boxes are dropped here, so callers may pass
// computed sizes that come out at 0 or below. Callers run ApplyColorKey themselves, which lets
// several parts share one pass.
void CanvasObject::DrawPart(const ImageRef& image, int srcX, int srcY, int srcW, int srcH, int x, int y, int w, int h,
                            double angle, double alpha) {
    if (image.descriptor == nullptr || descriptor_ == nullptr || srcW <= 0 || srcH <= 0 || w <= 0 || h <= 0) return;
    const ImageDescriptor& d = *image.descriptor;
    if (d.pixels == nullptr || d.frameCount == 0) return;
    const int32_t frame = NormaliseFrame(image.frame, d.frameCount);
    // Frames side by side in one row: the blitter reads stacked frames, so
    // the frame is copied out for the call.
    std::unique_ptr<ImageDescriptor> single;
    const ImageDescriptor* source = &d;
    // In stacked images a frame starts a whole number of image heights down: frame 3 of height 20
    // begins at row 60.
    int32_t frameY = frame * d.height;
    if (d.framesPerRow > 1) {
        const uint32_t bpp = ImageBytesPerPixel(d.flags);
        const uint32_t row = d.framesPerRow;
        const size_t rowBytes = static_cast<size_t>(d.width) * row * bpp;
        // Column and row of the frame in the grid: with 4 frames per row, frame 6 is column 2 of
        // row 1. For 10 x 8 frames of 4 bytes, rowBytes is 160 and the copy starts at 8 * 160 + 2
        // * 40 = 1360.
        const size_t fx = static_cast<size_t>(frame) % row;
        const size_t fy = static_cast<size_t>(frame) / row;
        if ((fy + 1) * d.height * rowBytes > d.byteSize) return;
        single = std::make_unique<ImageDescriptor>();
        single->width = d.width;
        single->height = d.height;
        single->frameCount = 1;
        // The durations are not copied, so the flag that announces them is removed.
        single->flags = d.flags & ~IMG_DURATIONS;
        single->colorKey = d.colorKey;
        single->framesPerRow = 1;
        single->byteSize = static_cast<uint32_t>(d.width) * d.height * bpp;
        single->pixels = std::make_unique<uint8_t[]>(single->byteSize);
        for (uint32_t r = 0; r < d.height; ++r) {
            std::memcpy(single->pixels.get() + static_cast<size_t>(r) * d.width * bpp,
                        d.pixels.get() + (fy * d.height + r) * rowBytes + fx * d.width * bpp,
                        static_cast<size_t>(d.width) * bpp);
        }
        if (d.palette != nullptr) {
            // A count of 0 stands for a full table of 256 entries, three bytes each.
            const size_t n = d.paletteCount > 0 ? d.paletteCount : 256;
            single->paletteCount = d.paletteCount;
            single->palette = std::make_unique<uint8_t[]>(n * 3);
            std::memcpy(single->palette.get(), d.palette.get(), n * 3);
        }
        // single is declared outside this block because source points into it until the blit is
        // done.
        source = single.get();
        frameY = 0;
    }
    BlitTarget target;
    target.pixels = descriptor_->pixels.get();
    target.width = Width();
    target.height = Height();
    target.colorKey = GetColorKey();
    DrawParams params;
    params.angle = angle;
    // The blitter takes a centre, not a corner. Halves round up: x = 10 with w = 5 gives 13, with
    // w = 4 gives 12.
    params.centreX = x + (w + 1) / 2;
    params.centreY = y + (h + 1) / 2;
    // Canvas pixels are the only coordinates here, so the world position equals the centre.
    params.worldX = params.centreX;
    params.worldY = params.centreY;
    params.width = w;
    params.height = h;
    // Real halves: an odd size keeps its half pixel.
    params.halfDiagonal = static_cast<int32_t>(std::sqrt((w / 2.0) * (w / 2.0) + (h / 2.0) * (h / 2.0)));
    params.clipLeft = params.clipTop = 0;
    params.clipRight = target.width;
    params.clipBottom = target.height;
    DrawImageToTarget(target, params, *source, srcX, frameY + srcY, srcW, srcH, alpha, image.blendColor);
}

void CanvasObject::DrawImage(const ImageRef* image, int x, int y, int w, int h, double angle, double alpha) {
    if (image == nullptr || image->descriptor == nullptr) return;
    if (w == 0) w = Width();
    if (w < 0) w = image->width;
    if (h == 0) h = Height();
    if (h < 0) h = image->height;
    DrawPart(*image, image->x, image->y, image->width, image->height, x, y, w, h, angle, alpha);
    // Runs after the blit because the drawn pixels may have landed on the key colour.
    ApplyColorKey();
}

void CanvasObject::DrawImages(const ImagePlacement* images, size_t count) {
    bool isDrawn = false;
    for (size_t i = 0; i < count; ++i) {
        const ImageRef* image = images[i].image;
        if (image == nullptr || image->descriptor == nullptr) continue;
        int w = images[i].w, h = images[i].h;
        if (w == 0) w = Width();
        if (w < 0) w = image->width;
        if (h == 0) h = Height();
        if (h < 0) h = image->height;
        DrawPart(*image, image->x, image->y, image->width, image->height, images[i].x, images[i].y, w, h, 0, 1.0);
        isDrawn = true;
    }
    // If every entry was skipped, both the pass over the canvas and the redraw are saved.
    if (isDrawn) ApplyColorKey();
}

void CanvasObject::DrawThreeParts(const ImageRef* top, const ImageRef* middle, const ImageRef* bottom) {
    const int H = Height();
    const int a = top != nullptr ? top->height : 0;
    const int b = bottom != nullptr ? bottom->height : 0;
    // The ends keep their own height and the middle takes the rest: a canvas of 100 with ends of
    // 20 and 30 leaves 50 rows from y = 20. A null end counts as height 0, so the middle covers
    // its place.
    if (a + b < H) {
        if (top != nullptr) DrawImage(top, 0, 0, 0, a, 0.0, 1.0);
        if (middle != nullptr) DrawImage(middle, 0, a, 0, H - a - b, 0.0, 1.0);
        if (bottom != nullptr) DrawImage(bottom, 0, H - b, 0, b, 0.0, 1.0);
    } else {
        // Without room for a middle, each end is squeezed into half the canvas. An odd height
        // leaves the centre row untouched: with 7 rows, the ends take 0 to 2 and 4 to 6.
        if (top != nullptr) DrawImage(top, 0, 0, 0, H / 2, 0.0, 1.0);
        if (bottom != nullptr) DrawImage(bottom, 0, H - H / 2, 0, H / 2, 0.0, 1.0);
    }
}

void CanvasObject::DrawStretchedVertical(ImageRef image) {
    if (image.descriptor == nullptr) return;
    const int b = image.height;
    const int c = image.descriptor->anchorY;
    const int d = image.descriptor->height;
    // Height of the unstretched caps: half the image, rounded up, shifted by anchorY. An image of
    // height 20 with anchorY -4 gives 6.
    const int e = (b + 1) / 2 + c;
    // The object's height, which Resize does not change, so it can differ from the canvas height;
    // the width below is the canvas's.
    const int H = static_cast<int>(GetHeight());
    const int W = Width();
    if (2 * e < H) {
        DrawPart(image, image.x, image.y, image.width, e, 0, 0, W, e, 0.0, 1.0);
        // Only the strip between the caps is stretched. For image height 20, caps of 6 and H = 50,
        // its 8 rows cover 38. If the caps use up the image, the strip has no rows and DrawPart
        // skips it.
        DrawPart(image, image.x, image.y + e, image.width, d - 2 * e, 0, e, W, H - 2 * e, 0.0, 1.0);
        DrawPart(image, image.x, image.y + b - e, image.width, e, 0, H - e, W, e, 0.0, 1.0);
    } else {
        // Too short for both caps, so each is cut at the middle and drawn unscaled in height: H =
        // 11 takes the first 6 image rows and the last 5.
        const int l = (H + 1) / 2;
        DrawPart(image, image.x, image.y, image.width, l, 0, 0, W, l, 0.0, 1.0);
        DrawPart(image, image.x, image.y + b - (H - l), image.width, H - l, 0, l, W, H - l, 0.0, 1.0);
    }
    ApplyColorKey();
}

void CanvasObject::DrawStretchedHorizontal(ImageRef image) {
    if (image.descriptor == nullptr) return;
    const int b = image.width;
    const int c = image.descriptor->anchorX;
    const int d = image.descriptor->width;
    // Same scheme as DrawStretchedVertical, across columns: width 30 with anchorX -5 gives caps of
    // 10, and at Wd = 100 the 10 columns between them cover 80.
    const int e = (b + 1) / 2 + c;
    const int Wd = static_cast<int>(GetWidth());
    const int H = Height();
    if (2 * e < Wd) {
        DrawPart(image, image.x, image.y, e, image.height, 0, 0, e, H, 0.0, 1.0);
        DrawPart(image, image.x + e, image.y, d - 2 * e, image.height, e, 0, Wd - 2 * e, H, 0.0, 1.0);
        DrawPart(image, image.x + b - e, image.y, e, image.height, Wd - e, 0, e, H, 0.0, 1.0);
    } else {
        const int l = (Wd + 1) / 2;
        DrawPart(image, image.x, image.y, l, image.height, 0, 0, l, H, 0.0, 1.0);
        DrawPart(image, image.x + b - (Wd - l), image.y, Wd - l, image.height, l, 0, Wd - l, H, 0.0, 1.0);
    }
    ApplyColorKey();
}

// Text.

void CanvasObject::SetTextColor(uint32_t c, double opacity) {
    font_.colour = c;
    font_.opacity = static_cast<int32_t>(std::clamp(opacity, 0.0, 1.0) * 255.0);
}

void CanvasObject::SetFont(int size, int weight, std::string_view face) {
    font_.size = size;
    // Kept equal to the size, as in Create, so double-byte characters advance by their own width.
    font_.wideAdvance = size;
    font_.weight = weight;
    SetFontFace(font_, face);
}

void CanvasObject::SetTextSpacing(int pitch, int rowspace) {
    if (pitch >= 0) font_.pitch = pitch;
    if (rowspace >= 0) font_.rowspace = rowspace;
}

void CanvasObject::SetTextMargins(int left, int right) {
    font_.leftMargin = left;
    font_.rightMargin = right;
}

void CanvasObject::DrawText(int x, int y, std::string_view text) {
    if (renderer_ == nullptr || descriptor_ == nullptr) return;
    // The renderer is shared, so its font is saved, replaced and put back inside the lock.
    // Restoring after Unlock would let another user draw with this canvas's font.
    renderer_->Lock();
    FontState saved;
    renderer_->GetFont(&saved);
    renderer_->SetFont(&font_);
    renderer_->DrawText(descriptor_->pixels.get(), Width(), Height(), x, y, text);
    renderer_->SetFont(&saved);
    renderer_->Unlock();
}

int CanvasObject::MeasureTextHeight(std::string_view text, int width) {
    if (renderer_ == nullptr) return 0;
    FontState saved;
    renderer_->GetFont(&saved);
    renderer_->SetFont(&font_);
    const int height = renderer_->MeasureHeight(width, text);
    // Puts back the font found on entry, so measuring leaves no trace for other users of the
    // renderer.
    renderer_->SetFont(&saved);
    return height;
}

int CanvasObject::CentredWidth(std::string_view text) const {
    int width = 0;
    for (size_t i = 0; i < text.size();) {
        if (IsLead(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
            // A double-byte character counts as two half cells, each with its own pitch. At size
            // 16 and pitch 1 it takes 18, and a single-byte one takes 17 / 2 + 1 = 9.
            width += font_.size + 2 * font_.pitch;
            i += 2;
        } else {
            width += (font_.size + 1) / 2 + font_.pitch;
            i += 1;
        }
    }
    return width;
}

void CanvasObject::DrawTextCentered(int cx, int cy, std::string_view text) {
    // Every character counts its pitch, the last one too, so the text sits
    // half a pitch left of the centre.
    DrawText(cx - CentredWidth(text) / 2, cy - font_.size / 2, text);
}

// Breaks text into lines by width and draws them centred, the first with its top at y. Margins
// only limit how much fits on a line; the centre is that of the whole canvas. Lines that would
// cross the bottom are not drawn.
void CanvasObject::DrawTextLine(std::string_view text, int y) {
    const int size = font_.size;
    const int limit = Width() - font_.rightMargin;
    int centre = y + size / 2;
    size_t i = 0;
    while (i < text.size()) {
        // centre - size / 2 is the top of the line, which must leave room for a full character
        // height.
        if (centre - size / 2 > Height() - size) break;
        std::string line;
        bool lastWide = false;
        bool beforeLastWide = false;
        int x = font_.leftMargin;
        while (i < text.size()) {
            // Tags are copied whole and add no width, so a line is never broken inside one.
            if (const size_t tag = TagLength(text.substr(i)); tag != 0) {
                line.append(text.substr(i, tag));
                i += tag;
                continue;
            }
            const bool wide = IsLead(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
            const int advance = wide ? size + 2 * font_.pitch : (size + 1) / 2 + font_.pitch;
            // The first item goes in even when it is too wide. Otherwise a canvas narrower than
            // one character would never advance i and the loop would not end.
            if (x + advance > limit && !line.empty()) break;
            line.append(text.substr(i, wide ? 2 : 1));
            beforeLastWide = lastWide;
            lastWide = wide;
            x += advance;
            i += wide ? 2 : 1;
        }
        // True when the next line would not fit. With height 50, size 16 and rowspace 2 the limit
        // is 16, so a line with its top at 18 is the last.
        const bool lastThatFits = Height() - 2 * size - font_.rowspace < centre - size / 2;
        // Dots appear only if text is left over, and the length check keeps n - cut from going
        // below zero.
        if (lastThatFits && i < text.size() && line.size() > 2) {
            // Two dots replace a double-byte character, three a single-byte tail.
            const size_t n = line.size();
            const size_t cut = (lastWide || beforeLastWide) ? 2 : 3;
            line.replace(n - cut, cut, std::string(cut, '.'));
            DrawTextCentered(Width() / 2, centre, line);
            return;
        }
        DrawTextCentered(Width() / 2, centre, line);
        centre += size + font_.rowspace;
    }
}

void CanvasObject::DrawTextFitted(std::string_view text, int size, int marginX, int marginY) {
    if (renderer_ == nullptr) return;
    // FitText gets copies of the text and font, and both are used afterwards: the copy is what
    // gets drawn, and the font state becomes this canvas's own, so it also applies to later text.
    std::string copy(text);
    FontState state = font_;
    const TextPoint start = renderer_->FitText(Width(), Height(), copy, &state, marginX, marginY, size);
    font_ = state;
    DrawText(start.x, start.y, copy);
}

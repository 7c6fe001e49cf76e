/*
 * Composes each frame in memory as 32-bit pixels and hands it to a window. Backdrop drawing goes
 * into background_, which ComposeFrame copies back wherever it still shows before drawing the
 * listed images over it. The frame normally lives in bitmap_, the window's own surface; present_
 * serves as the frame at other depths and is otherwise brought up to date only when read. Resize
 * must come first, because it sizes all buffers together. ComposeFrame invalidates the window's
 * changed rectangles, and a later ZMSG_REPAINT shows the finished bitmap.
 */
#include "engine/GdiPaintModule.h"

#include <cstring>
#include <optional>

#include "engine/EngineLog.h"
#include "engine/GameCore.h"
#include "engine/ResourceModule.h"
#include "platform/Window.h"

namespace {

// Walks the frame row by row, zeroing each output row's padding and letting
// `write` store one pixel at its place in the row.
template <typename WritePixel>
void ConvertRows(const uint8_t* bgra, int32_t width, int32_t height, uint8_t* out, int32_t pitchBytes,
                 WritePixel write) {
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = out + size_t(y) * pitchBytes;
        // The whole row is cleared before its pixels are written, so pitchBytes must hold at least
        // width output pixels. Three 24-bit pixels in a 12-byte row fill 9 bytes and leave the
        // last 3 at zero.
        std::memset(row, 0, size_t(pitchBytes));
        const uint8_t* src = bgra + size_t(y) * width * 4;
        for (int32_t x = 0; x < width; ++x, src += 4) write(row, x, src);
    }
}

}  // namespace

void ConvertFrameTo565(const uint8_t* bgra, int32_t width, int32_t height, uint8_t* out, int32_t pitchBytes) {
    ConvertRows(bgra, width, height, out, pitchBytes, [](uint8_t* row, int32_t x, const uint8_t* src) {
        const uint16_t v = PixelTo565(src[0], src[1], src[2]);
        // The low byte goes first whatever the host's byte order: 0xF800 is stored as 00 F8.
        row[2 * x] = static_cast<uint8_t>(v & 0xFF);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
    });
}

void ConvertFrameTo24(const uint8_t* bgra, int32_t width, int32_t height, uint8_t* out, int32_t pitchBytes) {
    // Copying three of the four source bytes drops the alpha and keeps the colour order.
    ConvertRows(bgra, width, height, out, pitchBytes,
                [](uint8_t* row, int32_t x, const uint8_t* src) { std::memcpy(row + 3 * x, src, 3); });
}

GdiPaintModule::GdiPaintModule(platform::Window* window) : window_(window) {}

GdiPaintModule::~GdiPaintModule() = default;

int GdiPaintModule::Init() {
    const int result = PaintModule::Init();
    // Zero means failure here, as it does to GameCore::LoadModule, so the setting is made only
    // after the base module has started.
    if (result != 0) {
        WriteRunLog("GDI PaintModule Load!");
        if (GetCore() != nullptr) GetCore()->SetInt(ZSET_GDI_PAINT, 1);
    }
    return result;
}

void GdiPaintModule::Release() {
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<uint8_t>().swap(background_);
    std::vector<uint8_t>().swap(compose_);
    std::vector<uint8_t>().swap(present_);
    bitmap_ = platform::WindowSurface();
    isBackgroundDrawn_ = false;
    presentBehind_.clear();
    PaintModule::Release();
}

// A repaint shows the last composed frame again without composing anything; other messages go to
// the base class.
int32_t GdiPaintModule::OnMessage(uint32_t code, uintptr_t param1, uintptr_t param2) {
    if (code == ZMSG_REPAINT) {
        Present();
        return 0;
    }
    return PaintModule::OnMessage(code, param1, param2);
}

void GdiPaintModule::Resize(int32_t width, int32_t height) {
    // An unchanged size keeps every pixel. Any real change blanks the buffers, so the background
    // has to be painted again.
    if (width == GetWidth() && height == GetHeight()) return;
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    StoreSize(width, height);
    // Widening before the multiplication keeps a large frame from overflowing 32 bits.
    const size_t bytes = size_t(width) * size_t(height) * 4;
    background_.assign(bytes, 0);
    compose_.assign(bytes, 0);
    present_.assign(bytes, 0);
    bitmap_ = platform::WindowSurface(width, height);
    // The zeroed background has alpha 0 everywhere, which counts as undrawn, and the noted
    // rectangles belong to the old size.
    isBackgroundDrawn_ = false;
    presentBehind_.clear();
}

// Both buffers share one layout, so a single offset serves both: at width 100, left 10 and row 2
// it is 2 * 400 + 40 = 840. Nothing is clipped here, so r must already lie inside the frame.
void GdiPaintModule::CopyRect(const uint8_t* from, uint8_t* to, const Rect& r) const {
    const size_t pitch = size_t(GetWidth()) * 4;
    const size_t rowBytes = size_t(r.right - r.left) * 4;
    if (rowBytes == 0 || r.bottom <= r.top) return;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const size_t offset = size_t(y) * pitch + size_t(r.left) * 4;
        std::memcpy(to + offset, from + offset, rowBytes);
    }
}

bool GdiPaintModule::IsDrawingIntoBitmap() const {
    return GetDepth() == platform::WindowSurface::kDepthBits && bitmap_.Width() == GetWidth() &&
           bitmap_.Height() == GetHeight();
}

uint8_t* GdiPaintModule::FramePixels() { return IsDrawingIntoBitmap() ? bitmap_.Pixels() : present_.data(); }

// Copies only what was composed into the bitmap since the last catch-up, so frames whose present
// buffer nobody reads cost no copy.
void GdiPaintModule::CatchUpPresent() const {
    for (const Rect& r : presentBehind_) CopyRect(bitmap_.Pixels(), present_.data(), r);
    presentBehind_.clear();
}

const std::vector<uint8_t>& GdiPaintModule::GetPresentBuffer() const {
    CatchUpPresent();
    return present_;
}

void GdiPaintModule::ComposeFrame(std::unique_ptr<DrawList> list) {
    if (list == nullptr) return;
    ++composedFrames_;
    SetViewOrigin(list->originX, list->originY);
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    for (Rect& r : list->rects) {
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, w);
        r.bottom = std::min(r.bottom, h);
        // A rectangle wholly outside collapses to an empty one instead of staying inverted: at
        // width 800, 900 to 950 becomes 800 to 800.
        r.left = std::min(r.left, r.right);
        r.top = std::min(r.top, r.bottom);
    }
    layers_.clear();
    handles_.clear();
    for (const ::DrawNode* node = list->first; node != nullptr; node = node->next) {
        // The cast gives null for an absent image or another kind of image. A null is stored too,
        // so that handles_, layers_ and the plan's ranges share one index per node.
        handles_.push_back(dynamic_cast<ImageFrameHandle*>(node->image));
        layers_.push_back(DescribeLayer(*node, handles_.back()));
    }
    plan_.Plan(list->rects, layers_, isBackgroundDrawn_);
    // When present_ is the frame, it must first hold the earlier frames' pixels, since only the
    // listed rectangles are redrawn.
    if (!IsDrawingIntoBitmap()) CatchUpPresent();
    uint8_t* const frame = FramePixels();
    for (const Rect& r : plan_.Restore()) CopyRect(background_.data(), frame, r);
    // Every node still goes through DrawNode, so stale handles are retried
    // as before, also where nothing of them shows.
    isComposing_ = true;
    size_t index = 0;
    for (const ::DrawNode* node = list->first; node != nullptr; node = node->next, ++index) {
        pieces_ = plan_.PiecesOf(index);
        DrawNode(*node, handles_[index]);
    }
    isComposing_ = false;
    // The span points into the plan's own storage, which the next Plan rewrites.
    pieces_ = {};
    if (IsDrawingIntoBitmap()) {
        // The plan's area is disjoint, so one frame's overlapping rectangles do not make the
        // catch-up copy pixels twice.
        for (const Rect& r : plan_.Area()) NotePresentBehind(r);
    }
    UploadFrame();
    lastInvalidated_.clear();
    for (const Rect& r : list->rects) {
        if (r.IsEmpty()) continue;
        lastInvalidated_.push_back(r);
        if (window_ != nullptr) window_->Invalidate(platform::IntRect{r.left, r.top, r.right, r.bottom});
    }
}

void GdiPaintModule::DrawNode(const ::DrawNode& node, ImageFrameHandle* handle) {
    if (handle == nullptr) return;
    if (handle->IsValid() || RevalidateHandle(handle) == 1) DrawObject(node, handle);
}

// Tells the plan what a draw will touch and hide, without drawing. It places the image from the
// same values DrawObject uses, so the two must change together. A draw that fits neither case
// below keeps an empty cover and hides nothing.
FramePlan::Layer GdiPaintModule::DescribeLayer(const ::DrawNode& node, ImageFrameHandle* handle) {
    FramePlan::Layer layer;
    if (handle == nullptr) return layer;  // DrawNode draws nothing for it
    if (!handle->IsValid()) {
        // It may be reloaded in DrawNode and then draw anything anywhere.
        layer.bounds = Rect{0, 0, GetWidth(), GetHeight()};
        // Without this, a layer above could count on drawn pixels that the reloaded image has made
        // transparent.
        layer.keepsDrawn = false;
        return layer;
    }
    const ImageRef& ref = handle->Ref();
    const ImageDescriptor& d = *ref.descriptor;
    DrawParams params;
    BuildDrawParams(node.state, params);
    const int32_t frame = NormaliseFrame(ref.frame, d.frameCount);
    const DrawPlacement at = PlaceDraw(FrameTarget(), params, d, ref.x, ref.y + int32_t(d.height) * frame, ref.width,
                                       ref.height, node.state.alpha, ref.blendColor);
    layer.bounds = at.area;
    if (at.kind == DrawKind::RowCopy) {
        // The copy writes the source's own alpha bytes: only an image known
        // to hold none of 0 leaves its pixels drawn.
        const std::optional<OpacityFacts> facts = at.isScaled ? std::nullopt : opacity_.Find(d, at.source);
        // A copy replaces whatever was there, even with transparent pixels, so its whole area is
        // cover and needs nothing drawn beneath.
        layer.cover = at.area;
        layer.keepsDrawn = facts && facts->isAlphaNonZero;
        layer.leavesDrawn = layer.keepsDrawn;
    } else if (at.kind == DrawKind::Alpha && !at.isScaled) {
        const std::optional<OpacityFacts> facts = opacity_.Find(d, at.source);
        if (facts && !facts->opaque.IsEmpty()) {
            const Rect& o = facts->opaque;
            // Moves the opaque part from source to target coordinates: with source left 10 and
            // origin 100, dx is 90 and an opaque 12 to 20 lands at 102 to 110.
            const int32_t dx = at.originX - at.source.left, dy = at.originY - at.source.top;
            IntersectRect(layer.cover, Rect{o.left + dx, o.top + dy, o.right + dx, o.bottom + dy}, at.area);
            layer.coverNeedsDrawn = true;
        }
    }
    return layer;
}

void GdiPaintModule::DrawObject(const ::DrawNode& node, ImageFrameHandle* handle) {
    const ImageRef& ref = handle->Ref();
    if (ref.descriptor == nullptr) return;
    const ImageDescriptor& d = *ref.descriptor;
    DrawParams params;
    BuildDrawParams(node.state, params);
    const int32_t frame = NormaliseFrame(ref.frame, d.frameCount);
    const int32_t srcY = ref.y + int32_t(d.height) * frame;
    // Outside ComposeFrame there are no pieces to follow, so the whole image goes into compose_
    // and the frame stays untouched.
    if (!isComposing_) {
        BlitTarget target{compose_.data(), GetWidth(), GetHeight(), GetDepth() / 8, kNoMatte};
        DrawImageToTarget(target, params, d, ref.x, srcY, ref.width, ref.height, node.state.alpha, ref.blendColor);
        return;
    }
    const BlitTarget target = FrameTarget();
    const size_t pitch = size_t(GetWidth()) * 4;
    for (const FramePlan::Piece& piece : pieces_) {
        if (!piece.fill.IsEmpty()) {
            // Under the object's opaque part, where nothing beneath was
            // drawn: any drawn pixel gives the value the hidden ones would.
            const Rect& r = piece.fill;
            for (int32_t y = r.top; y < r.bottom; ++y) {
                std::memset(target.pixels + size_t(y) * pitch + size_t(r.left) * 4, 0xFF, size_t(r.right - r.left) * 4);
            }
        }
        // Each piece starts from a fresh copy of the same parameters, and clipping leaves the
        // image's placement unchanged.
        DrawParams own = params;
        DrawImageToTargetClipped(target, own, d, ref.x, srcY, ref.width, ref.height, node.state.alpha, ref.blendColor,
                                 piece.rect);
    }
}

int GdiPaintModule::LoadTexture(const ResourceKey& key) {
    ResourceModule* resources = GetResourceModule();
    if (resources == nullptr || !resources->Contains(key)) return 0;
    const ResourceRecord* record = resources->GetData(key);
    if (record == nullptr) return 0;
    ImageDescriptor decoded;
    const int ok = DecodeByExtension(record->data.data(), record->length, record->extHash, &decoded);
    // The raw bytes go once decoded, but only where the file can give them
    // again: bytes held only in memory would otherwise be lost for good.
    resources->DropData(key);
    // By now the raw bytes have been offered for dropping even if decoding failed, so record must
    // not be used past this point.
    if (ok == 0) return 0;
    decoded.id = 0;
    decoded.framesPerRow = 1;
    AddTexture(key, &decoded);
    return 1;
}

// Draws into the background, not the frame, so the result appears only once ComposeFrame restores
// a rectangle that includes it.
void GdiPaintModule::PaintDirect(const ImageRef* ref, int32_t x, int32_t y, int32_t width, int32_t height,
                                 double angle) {
    if (ref == nullptr || ref->descriptor == nullptr) return;
    isBackgroundDrawn_ = false;  // a row copy may write alpha 0
    const ImageDescriptor& d = *ref->descriptor;
    BlitTarget target{background_.data(), GetWidth(), GetHeight(), GetDepth() / 8, kNoMatte};
    DrawParams params;
    // Rounding the half up puts an odd-sized image at (x, y), as canvases do.
    params.centreX = x + (width + 1) / 2;
    // A height of 5 at y = 10 gives 13, where plain halving would give 12.
    params.centreY = y + (height + 1) / 2;
    params.worldX = params.centreX;
    params.worldY = params.centreY;
    params.width = width;
    params.height = height;
    params.angle = angle;
    const int32_t frame = NormaliseFrame(ref->frame, d.frameCount);
    DrawImageToTarget(target, params, d, ref->x, ref->y + int32_t(d.height) * frame, ref->width, ref->height, 1.0,
                      ref->blendColor);
}

// Fills the background with one opaque colour and returns the stored bytes as a number, first byte
// lowest: 0x112233 is stored as 11 22 33 FF and returned as 0xFF332211.
uint32_t GdiPaintModule::PaintClear(uint32_t colour) {
    isBackgroundDrawn_ = true;
    const uint8_t bytes[4] = {static_cast<uint8_t>((colour >> 16) & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
                              static_cast<uint8_t>(colour & 0xFF), 0xFF};
    for (size_t i = 0; i + 4 <= background_.size(); i += 4) std::memcpy(background_.data() + i, bytes, 4);
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

// The target points straight into background_, so it must not be used after a Resize or Release.
void GdiPaintModule::GetBackgroundTarget(BlitTarget& out) {
    isBackgroundDrawn_ = false;  // the caller may draw anything into it
    out = BlitTarget{background_.data(), GetWidth(), GetHeight(), GetDepth(), kNoMatte};
}

void GdiPaintModule::CopyDescriptor(ImageDescriptor* out, const ImageDescriptor* descriptor) {
    CopyImageDescriptor(descriptor, out, true);
}

void GdiPaintModule::FreeDescriptor(ImageDescriptor* descriptor) {
    // The facts go first, so that none outlive the image they describe.
    opacity_.Forget(descriptor);
    FreeImageDescriptor(descriptor);
}

void GdiPaintModule::Present() {
    if (window_ != nullptr && window_->IsAlive()) window_->Present(bitmap_);
}

void GdiPaintModule::NotePresentBehind(const Rect& r) {
    if (r.IsEmpty()) return;
    // At the limit the list shrinks to one rectangle spanning the frame, which includes r, so the
    // list stays bounded at the price of one larger copy.
    if (presentBehind_.size() >= kMaxBehindRects) {
        presentBehind_.assign(1, Rect{0, 0, GetWidth(), GetHeight()});
        return;
    }
    presentBehind_.push_back(r);
}

void GdiPaintModule::UploadFrame() {
    // The window's surface is always 32-bit, so the frame is drawn straight
    // into it and nothing is left to copy; a frame of any other depth was
    // drawn into present and never reaches the bitmap (the 16- and 24-bit
    // converters above serve other surfaces).
    if (GetDepth() != platform::WindowSurface::kDepthBits) {
        SendMessage(ZENTRIX_MODULE_ERROR_HANDLER, ZMSG_BAD_DISPLAY_DEPTH);
    }
}

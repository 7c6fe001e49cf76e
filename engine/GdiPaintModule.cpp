#include "engine/GdiPaintModule.h"

#include <cstring>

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
        std::memset(row, 0, size_t(pitchBytes));
        const uint8_t* src = bgra + size_t(y) * width * 4;
        for (int32_t x = 0; x < width; ++x, src += 4) write(row, x, src);
    }
}

}  // namespace

void ConvertFrameTo565(const uint8_t* bgra, int32_t width, int32_t height, uint8_t* out, int32_t pitchBytes) {
    ConvertRows(bgra, width, height, out, pitchBytes, [](uint8_t* row, int32_t x, const uint8_t* src) {
        const uint16_t v = PixelTo565(src[0], src[1], src[2]);
        row[2 * x] = static_cast<uint8_t>(v & 0xFF);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
    });
}

void ConvertFrameTo24(const uint8_t* bgra, int32_t width, int32_t height, uint8_t* out, int32_t pitchBytes) {
    ConvertRows(bgra, width, height, out, pitchBytes, [](uint8_t* row, int32_t x, const uint8_t* src) {
        std::memcpy(row + 3 * x, src, 3);
    });
}

GdiPaintModule::GdiPaintModule(platform::Window* window) : window_(window) {}

GdiPaintModule::~GdiPaintModule() = default;

int GdiPaintModule::Init() {
    const int result = PaintModule::Init();
    if (result != 0) {
        WriteRunLog("GDI PaintModule Load!");
        if (GetCore() != nullptr) GetCore()->SetInt(ZSET_GDI_PAINT, 1);
    }
    return result;
}

void GdiPaintModule::Release() {
    std::vector<uint8_t>().swap(background_);
    std::vector<uint8_t>().swap(compose_);
    std::vector<uint8_t>().swap(present_);
    bitmap_ = platform::WindowSurface();
    PaintModule::Release();
}

int32_t GdiPaintModule::OnMessage(uint32_t code, uintptr_t param1, uintptr_t param2) {
    if (code == ZMSG_REPAINT) {
        Present();
        return 0;
    }
    return PaintModule::OnMessage(code, param1, param2);
}

void GdiPaintModule::Resize(int32_t width, int32_t height) {
    if (width == GetWidth() && height == GetHeight()) return;
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    StoreSize(width, height);
    const size_t bytes = size_t(width) * size_t(height) * 4;
    background_.assign(bytes, 0);
    compose_.assign(bytes, 0);
    present_.assign(bytes, 0);
    bitmap_ = platform::WindowSurface(width, height);
}

void GdiPaintModule::CopyRect(const std::vector<uint8_t>& from, std::vector<uint8_t>& to, const Rect& r) const {
    const size_t pitch = size_t(GetWidth()) * 4;
    const size_t rowBytes = size_t(r.right - r.left) * 4;
    if (rowBytes == 0) return;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const size_t offset = size_t(y) * pitch + size_t(r.left) * 4;
        std::memcpy(to.data() + offset, from.data() + offset, rowBytes);
    }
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
        r.left = std::min(r.left, r.right);
        r.top = std::min(r.top, r.bottom);
        CopyRect(background_, compose_, r);
    }
    for (const ::DrawNode* node = list->first; node != nullptr; node = node->next) {
        DrawNode(*node, dynamic_cast<ImageFrameHandle*>(node->image));
    }
    for (const Rect& r : list->rects) CopyRect(compose_, present_, r);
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

void GdiPaintModule::DrawObject(const ::DrawNode& node, ImageFrameHandle* handle) {
    const ImageRef& ref = handle->Ref();
    if (ref.descriptor == nullptr) return;
    const ImageDescriptor& d = *ref.descriptor;
    BlitTarget target{compose_.data(), GetWidth(), GetHeight(), GetDepth() / 8, kNoMatte};
    DrawParams params;
    BuildDrawParams(node.state, params);
    const int32_t frame = NormaliseFrame(ref.frame, d.frameCount);
    DrawImageToTarget(target, params, d, ref.x, ref.y + int32_t(d.height) * frame, ref.width, ref.height,
                      node.state.alpha, ref.blendColor);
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
    if (ok == 0) return 0;
    decoded.id = 0;
    decoded.framesPerRow = 1;
    AddTexture(key, &decoded);
    return 1;
}

void GdiPaintModule::PaintDirect(const ImageRef* ref, int32_t x, int32_t y, int32_t width, int32_t height,
                                 double angle) {
    if (ref == nullptr || ref->descriptor == nullptr) return;
    const ImageDescriptor& d = *ref->descriptor;
    BlitTarget target{background_.data(), GetWidth(), GetHeight(), GetDepth() / 8, kNoMatte};
    DrawParams params;
    // Rounding the half up puts an odd-sized image at (x, y), as canvases do.
    params.centreX = x + (width + 1) / 2;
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

uint32_t GdiPaintModule::PaintClear(uint32_t colour) {
    const uint8_t bytes[4] = {static_cast<uint8_t>((colour >> 16) & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
                              static_cast<uint8_t>(colour & 0xFF), 0xFF};
    for (size_t i = 0; i + 4 <= background_.size(); i += 4) std::memcpy(background_.data() + i, bytes, 4);
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

void GdiPaintModule::GetBackgroundTarget(BlitTarget& out) {
    out = BlitTarget{background_.data(), GetWidth(), GetHeight(), GetDepth(), kNoMatte};
}

void GdiPaintModule::CopyDescriptor(ImageDescriptor* out, const ImageDescriptor* descriptor) {
    CopyImageDescriptor(descriptor, out, true);
}

void GdiPaintModule::FreeDescriptor(ImageDescriptor* descriptor) { FreeImageDescriptor(descriptor); }

void GdiPaintModule::Present() {
    if (window_ != nullptr && window_->IsAlive()) window_->Present(bitmap_);
}

void GdiPaintModule::UploadFrame() {
    // The window's surface is always 32-bit, so the frame goes up as it is;
    // the 16- and 24-bit converters above serve other surfaces.
    if (GetDepth() != platform::WindowSurface::kDepthBits) {
        SendMessage(ZENTRIX_MODULE_ERROR_HANDLER, ZMSG_BAD_DISPLAY_DEPTH);
        return;
    }
    bitmap_.Upload(present_.data(), present_.size());
}

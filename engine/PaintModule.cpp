/*
 * Keeps decoded images in a texture cache and prepares object states for drawing. Images are
 * cached by a key made from the name plus a class suffix, and their descriptors live in cells of
 * descriptorPool_, so Init must succeed before anything can be cached. GetImage hands out
 * references with raw descriptor pointers, and RevalidateHandle renews those held by frame handles
 * through the key. Draw lists and surfaces to free arrive as messages whose pointers this module
 * then owns. Update drains the queue and keeps a running frame rate.
 */
#include "engine/PaintModule.h"

#include <cmath>
#include <new>

#include "engine/EngineLog.h"
#include "engine/GameCore.h"
#include "engine/ImageConvert.h"
#include "engine/Pps.h"
#include "engine/ResourceModule.h"
#include "platform/Window.h"

PaintModule::PaintModule() = default;

// Clears only the map of pointers. The descriptors' contents are freed by Release, which has to
// run before this.
PaintModule::~PaintModule() { textures_.clear(); }

uint32_t PaintModule::Now() const { return GetCore() != nullptr ? GetCore()->GetTime() : 0; }

int PaintModule::Init() {
    depth_ = platform::Window::DepthBits();
    resourceModule_ = dynamic_cast<ResourceModule*>(FindModule(ZENTRIX_MODULE_RESOURCE));
    // Fails before the pool is made, and without a pool AddTexture stores nothing.
    if (resourceModule_ == nullptr) return 0;
    descriptorPool_ = std::make_unique<MemoryPool>(static_cast<uint32_t>(sizeof(ImageDescriptor)), 64);
    return 1;
}

void PaintModule::FreeCache() {
    for (auto& [key, descriptor] : textures_) {
        // The contents go first, then the cell. AddTexture constructs over reused cells and relies
        // on their old descriptor being empty.
        FreeDescriptor(descriptor);
        if (descriptorPool_ != nullptr) descriptorPool_->Free(descriptor);
    }
    textures_.clear();
}

void PaintModule::Release() {
    // The cached descriptors live in the pool's cells, so the cache has to be emptied while the
    // pool still exists.
    FreeCache();
    descriptorPool_.reset();
}

void PaintModule::Update() {
    DrainQueue();
    const uint32_t now = Now();
    // Unsigned subtraction gives the right difference even when the clock wraps around.
    const uint32_t dt = now - lastUpdateTime_;
    const double sample = dt == 0 ? 999.99 : 1000.0 / dt;
    ++updateCount_;
    if (updateCount_ <= 99) {
        fpsSum_ += sample;
    } else {
        // From the 100th sample on, the sum loses one percent before it gains the new sample, so
        // old values fade out. At a steady 60 the sum goes from 5940 to 5940.6 and settles at
        // 6000, which GetFps scales to 60.
        fpsSum_ = fpsSum_ - fpsSum_ * 0.01 + sample;
    }
    lastUpdateTime_ = now;
}

double PaintModule::GetFps() const {
    if (updateCount_ == 0) return 0.0;
    // The limit has to match the one in Update: a plain average of the samples up to 99, then a
    // hundredth of the fading sum.
    return updateCount_ < 100 ? fpsSum_ / updateCount_ : fpsSum_ * 0.01;
}

int32_t PaintModule::OnMessage(uint32_t code, uintptr_t param1, uintptr_t) {
    if (code == ZMSG_DRAW_LIST && param1 != 0) {
        ComposeFrame(std::unique_ptr<DrawList>(reinterpret_cast<DrawList*>(param1)));
    } else if (code == ZMSG_FREE_SURFACE && param1 != 0) {
        // Deletes the record itself as well as its contents, so the sender must have made it with
        // new and not taken it from descriptorPool_.
        std::unique_ptr<ImageDescriptor> record(reinterpret_cast<ImageDescriptor*>(param1));
        FreeDescriptor(record.get());
    }
    return 0;
}

ImageDescriptor* PaintModule::FindTexture(const ResourceKey& key) const {
    auto it = textures_.find(key);
    return it != textures_.end() ? it->second : nullptr;
}

// Fills out with the whole image at the given frame, loading it if needed, or resets it when that
// fails. The descriptor pointer holds only as long as the cache entry; the key is stored so that
// the entry can be found again.
void PaintModule::GetImage(ImageRef* out, std::string_view name, int32_t frame) {
    if (out == nullptr) return;
    std::string full(name);
    full += kImageClassSuffix;
    ImageDescriptor* d = FindOrLoadTexture(full);
    if (d == nullptr) {
        *out = ImageRef{};
        return;
    }
    out->serial = d->id;
    out->descriptor = d;
    out->x = 0;
    out->y = 0;
    out->width = d->width;
    out->height = d->height;
    out->frame = NormaliseFrame(frame, d->frameCount);
    out->blendColor = kNoMatte;
    out->key = MakeResourceKey(full);
}

ImageDescriptor* PaintModule::FindOrLoadTexture(std::string_view fullName) {
    const ResourceKey key = MakeResourceKey(fullName);
    if (ImageDescriptor* d = FindTexture(key)) return d;
    if (LoadTexture(key) == 0) return nullptr;
    // Looks again instead of trusting the load result, so a load that left nothing under this key
    // still gives null.
    return FindTexture(key);
}

int PaintModule::LoadTextureByName(std::string_view fullName) { return LoadTexture(MakeResourceKey(fullName)); }

void PaintModule::AddImage(const ImageRef* ref, std::string_view name) {
    if (ref == nullptr || ref->descriptor == nullptr) return;
    std::string full(name);
    full += kImageClassSuffix;
    ImageDescriptor copy;
    // AddTexture moves from or frees what it is given, so it gets a copy and the caller's
    // descriptor stays intact.
    CopyDescriptor(&copy, ref->descriptor);
    AddTexture(MakeResourceKey(full), &copy);
}

int PaintModule::DecodeByExtension(const uint8_t* data, uint32_t length, uint32_t extHash, ImageDescriptor* out) {
    if (out == nullptr) return 0;
    // Emptied before anything is tried, so a failed decode cannot leave the previous picture in
    // out. The caller must therefore pass a valid descriptor, even if an empty one.
    FreeImageDescriptor(out);
    if (extHash == HashExtension(".pps")) return LoadPps(data, length, out);
    const platform::ImageFormat format = ImageFormatOfExtensionHash(extHash);
    if (format == platform::ImageFormat::Unknown || data == nullptr) return 0;
    platform::DecodedImage decoded;
    const platform::ImageDecodeError error = platform::DecodeImage(format, data, length, decoded);
    if (error != platform::ImageDecodeError::None) {
        WriteGameLog("image not decoded: %s", platform::ImageDecodeErrorName(error));
        return 0;
    }
    // Icons show their first image only.
    if (!ConvertDecodedImage(decoded, format == platform::ImageFormat::Ico, out)) {
        WriteGameLog("image not decoded: %s", "inconsistent frames");
        return 0;
    }
    return 1;
}

int PaintModule::LoadPps(const uint8_t* data, uint32_t length, ImageDescriptor* out) {
    if (data == nullptr || out == nullptr) return 0;
    // Decodes into a local first, so out changes only on success. An image with IMG_EXTBLOCK set
    // is refused even though it decoded.
    ImageDescriptor decoded;
    if (DecodePps(data, length, &decoded) == 0) return 0;
    if (decoded.flags & IMG_EXTBLOCK) {
        FreeImageDescriptor(&decoded);
        return 0;
    }
    *out = std::move(decoded);
    return 1;
}

void PaintModule::AddTexture(const ResourceKey& key, ImageDescriptor* descriptor) {
    if (descriptor == nullptr || descriptorPool_ == nullptr) return;
    // The first image under a key stays, which keeps pointers already handed out valid; the
    // newcomer's contents are freed.
    if (textures_.count(key) != 0) {
        FreeDescriptor(descriptor);
        return;
    }
    void* block = descriptorPool_->Alloc(static_cast<uint32_t>(sizeof(ImageDescriptor)));
    if (block == nullptr) {
        FreeDescriptor(descriptor);
        return;
    }
    ++serialCounter_;
    // The id is given before the move so that the cached copy carries it. GetImage and
    // RevalidateHandle pass it on as the serial.
    descriptor->id = serialCounter_;
    descriptor->addedTime = Now();
    // The block's previous descriptor (if any) was freed to all zeros, so
    // constructing over it leaks nothing.
    ImageDescriptor* cached = new (block) ImageDescriptor(std::move(*descriptor));
    textures_.emplace(key, cached);
}

void PaintModule::ReleaseTexture(std::string_view name) {
    std::string full(name);
    full += kImageClassSuffix;
    auto it = textures_.find(MakeResourceKey(full));
    if (it == textures_.end()) return;
    FreeDescriptor(it->second);
    descriptorPool_->Free(it->second);
    textures_.erase(it);
}

// Points a handle at the descriptor now cached under its key, loading it again if it is gone.
// Returns 1 only when a reload took place; finding it in the cache also updates the handle but
// returns 0.
int PaintModule::RevalidateHandle(ImageFrameHandle* handle) {
    if (handle == nullptr) return 0;
    const uint32_t serial = handle->GetSerial();
    if (serial == 0 || serial == 1) return 0;
    const uint32_t now = Now();
    // Each handle is checked at most once in 1000 ms: after a check at 5000, one at 5999 is
    // skipped and one at 6000 goes ahead. The time is stored before loading, so a failing load is
    // not repeated on each call.
    if (now - handle->GetLastRevalidation() < 1000) return 0;
    handle->SetLastRevalidation(now);
    ResourceKey key;
    handle->GetKey(key);
    ImageRef ref;
    handle->GetImageRef(ref);
    if (ImageDescriptor* d = FindTexture(key)) {
        ref.descriptor = d;
        ref.serial = d->id;
        handle->SetImageRef(ref);
        return 0;
    }
    if (LoadTexture(key) == 0) return 0;
    ImageDescriptor* d = FindTexture(key);
    if (d == nullptr) return 0;
    ref.descriptor = d;
    ref.serial = d->id;
    handle->SetImageRef(ref);
    return 1;
}

void PaintModule::BuildDrawParams(const DrawState& state, DrawParams& out) const {
    out.angle = state.angle;
    // Moves the position so that the view origin falls in the middle of the output, then cuts
    // towards zero: x 110.7 with origin 100 and width 800 gives 410.7, stored as 410.
    out.centreX = static_cast<int32_t>(std::trunc(state.x - viewOriginX_ + width_ / 2));
    out.centreY = static_cast<int32_t>(std::trunc(state.y - viewOriginY_ + height_ / 2));
    out.worldX = static_cast<int32_t>(std::trunc(state.x));
    out.worldY = static_cast<int32_t>(std::trunc(state.y));
    out.width = static_cast<int32_t>(std::trunc(state.width));
    out.height = static_cast<int32_t>(std::trunc(state.height));
    const double hw = state.width / 2.0;
    const double hh = state.height / 2.0;
    // The distance from the centre to a corner, which bounds the object at any angle: 30 by 40
    // gives 25. Zero when either side is not positive.
    out.halfDiagonal = state.width > 0 && state.height > 0 ? static_cast<int32_t>(std::sqrt(hw * hw + hh * hh)) : 0;
    out.flags = state.flags;
    out.clipLeft = state.clip.left;
    out.clipTop = state.clip.top;
    out.clipRight = state.clip.right;
    out.clipBottom = state.clip.bottom;
}

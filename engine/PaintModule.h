#pragma once
// Engine module 1003: everything between decoded images and the screen but
// the surface itself. It keeps the texture cache (each image decoded once
// from the ResourceModule's bytes and held until released), decodes by file
// extension, hands out image references and revalidates stale ones, and
// measures the frame rate. Composing, drawing and presenting are the
// surface's business, left to the concrete module (GdiPaintModule).
//
// Cached descriptors live in blocks of a pool that is kept until Release, so
// a reference to a released image still reads a descriptor whose id no
// longer matches its serial, instead of freed memory.
//
// Main thread only, inside the engine tick or the host window's handlers.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Blitter.h"
#include "engine/DrawList.h"
#include "engine/EngineModule.h"
#include "engine/ImageDescriptor.h"
#include "engine/ImageRef.h"
#include "engine/MemoryPool.h"
#include "engine/ResourceKey.h"

class ResourceModule;

// The class extension under which images are cached and looked up.
inline constexpr std::string_view kImageClassSuffix = ".imge";

class PaintModule : public EngineModule {
public:
    PaintModule();
    // Empties the cache without freeing the descriptors' buffers (Release's work).
    ~PaintModule() override;

    int Init() override;
    void Release() override;
    void Update() override;
    uint32_t GetId() const override { return ZENTRIX_MODULE_PAINT; }
    const char* GetName() const override { return "PaintModule"; }
    // 1033: the draw list (taken); 1035: a canvas's descriptor, freed with
    // its record. Always 0: senders see these as not handled.
    int32_t OnMessage(uint32_t code, uintptr_t param1, uintptr_t param2) override;
    uint32_t GetQueueLimit() const override { return 999999; }

    virtual double GetFps() const;
    virtual void Resize(int32_t width, int32_t height) = 0;
    virtual void ComposeFrame(std::unique_ptr<DrawList> list) = 0;
    virtual void DrawNode(const ::DrawNode& node, ImageFrameHandle* handle) = 0;
    // An all-zero reference when the image cannot be found or decoded.
    virtual void GetImage(ImageRef* out, std::string_view name, int32_t frame);
    virtual ImageDescriptor* FindOrLoadTexture(std::string_view fullName);
    virtual int LoadTexture(const ResourceKey& key) = 0;
    virtual int LoadTextureByName(std::string_view fullName);
    // A deep copy of the referenced image, cached under name + ".imge".
    virtual void AddImage(const ImageRef* ref, std::string_view name);
    virtual void PaintDirect(const ImageRef* ref, int32_t x, int32_t y, int32_t width, int32_t height,
                             double angle) = 0;
    virtual uint32_t PaintClear(uint32_t colour) = 0;
    virtual void GetBackgroundTarget(BlitTarget& out) = 0;
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    // 1 when `out` holds the decoded image, else 0 (and `out` empty).
    virtual int DecodeByExtension(const uint8_t* data, uint32_t length, uint32_t extHash, ImageDescriptor* out);
    virtual int LoadPps(const uint8_t* data, uint32_t length, ImageDescriptor* out);
    virtual void CopyDescriptor(ImageDescriptor* out, const ImageDescriptor* descriptor) = 0;
    uint32_t GetLastSerial() const { return serialCounter_; }
    // Takes the descriptor's contents into a cache block; a key already
    // cached keeps its first image (the given one is freed).
    virtual void AddTexture(const ResourceKey& key, ImageDescriptor* descriptor);
    virtual void ReleaseTexture(std::string_view name);
    // 1 only when the image was loaded by this call.
    virtual int RevalidateHandle(ImageFrameHandle* handle);
    virtual void FreeDescriptor(ImageDescriptor* descriptor) = 0;

    void BuildDrawParams(const DrawState& state, DrawParams& out) const;
    int GetDepth() const { return depth_; }
    size_t GetTextureCount() const { return textures_.size(); }
    ImageDescriptor* FindTexture(const ResourceKey& key) const;

protected:
    ResourceModule* GetResourceModule() const { return resourceModule_; }
    void SetViewOrigin(int32_t x, int32_t y) {
        viewOriginX_ = x;
        viewOriginY_ = y;
    }
    void StoreSize(int32_t width, int32_t height) {
        width_ = width;
        height_ = height;
    }
    uint32_t Now() const;

private:
    void FreeCache();

    int depth_ = 32;
    int32_t width_ = 0;
    int32_t height_ = 0;
    ResourceModule* resourceModule_ = nullptr;  // not owned
    uint32_t lastUpdateTime_ = 0;
    double fpsSum_ = 0.0;
    uint32_t updateCount_ = 0;
    int32_t viewOriginX_ = 0;
    int32_t viewOriginY_ = 0;
    uint32_t serialCounter_ = 1;
    // Key -> a descriptor in a block of descriptorPool_ (owned by the cache).
    std::map<ResourceKey, ImageDescriptor*, ResourceKeyOrder> textures_;
    std::unique_ptr<MemoryPool> descriptorPool_;
};

#pragma once
// What a true-colour image's pixels promise about the target beneath them,
// for a paint module that skips drawing what later draws hide: where the
// image is wholly opaque, and whether every alpha byte is non-zero (a row
// copy of it then leaves every pixel drawn).
//
// Measured once per source rectangle of a cached texture and kept: textures
// in the cache never change their pixels (a reload gets a new serial), while
// canvases (id 1) and descriptors outside the cache (id 0) draw into theirs,
// so they are never measured.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/ImageDescriptor.h"
#include "engine/Rect.h"

struct OpacityFacts {
    Rect opaque;                  // the largest rectangle of alpha 255 (image pixels); empty if none
    bool isAlphaNonZero = false;  // no alpha byte of the rectangle is 0
};

// The facts of the source rectangle (image pixels, frames included) of a
// true-colour image; the rectangle must lie inside the buffer.
OpacityFacts MeasureOpacity(const ImageDescriptor& image, const Rect& source);

class OpacityCache {
public:
    // The facts for a source rectangle, measured at the first ask; nothing for
    // an image whose pixels may change or that is not true colour.
    std::optional<OpacityFacts> Find(const ImageDescriptor& image, const Rect& source);
    // Drops what was measured of a descriptor (its buffers are being freed).
    void Forget(const ImageDescriptor* image);
    size_t Size() const { return count_; }

private:
    // Entries beyond this are dropped all at once and measured again.
    static constexpr size_t kMaxEntries = 4096;

    // One measured rectangle, with what identifies the pixels it was made of.
    struct Entry {
        Rect source;
        uint32_t id;
        const uint8_t* pixels;
        uint32_t byteSize;
        OpacityFacts facts;
    };
    std::unordered_map<const ImageDescriptor*, std::vector<Entry>> entries_;
    size_t count_ = 0;
};

/*
 * Allocates a zeroed pixel buffer and copies frames into it, cut to its size.
 */
#include "platform/WindowSurface.h"

#include <algorithm>
#include <cstring>

namespace platform {

WindowSurface::WindowSurface(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0) {}

size_t WindowSurface::Upload(const void* bytes, size_t sizeBytes) {
    const size_t count = std::min(sizeBytes, pixels_.size());
    // An empty vector may return a null data(), which memcpy must not get.
    if (count > 0 && bytes != nullptr) std::memcpy(pixels_.data(), bytes, count);
    return bytes != nullptr ? count : 0;
}

}  // namespace platform

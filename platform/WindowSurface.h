#pragma once
// A window's memory bitmap: a frame of 4-byte pixels B, G, R, A, rows top to
// bottom without gaps, the depth always 32. The paint side uploads its
// finished frame into it and the window presents it; the frame dumps write it
// as PNG.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/WindowBackend.h"

namespace platform {

class WindowSurface {
public:
    static constexpr int kDepthBits = 32;

    WindowSurface() = default;
    // A zeroed surface; negative sizes count as 0.
    WindowSurface(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int PitchBytes() const { return width_ * 4; }
    size_t SizeBytes() const { return pixels_.size(); }
    uint8_t* Pixels() { return pixels_.data(); }
    const uint8_t* Pixels() const { return pixels_.data(); }
    FrameView View() const { return {pixels_.data(), width_, height_, PitchBytes()}; }

    // Copies the first min(sizeBytes, SizeBytes()) bytes of a frame laid out
    // like this surface; returns how many were copied.
    size_t Upload(const void* bytes, size_t sizeBytes);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
};

// How a PNG dump treats alpha.
enum class PngAlpha {
    Keep,    // the frame's alpha bytes as they are
    Opaque,  // every pixel written fully opaque, as the screen shows it
};

// Writes the frame as an 8-bit RGBA PNG; false (with a line on stderr) when
// the file cannot be written or the frame is empty.
[[nodiscard]] bool SaveFramePng(const FrameView& frame, const std::string& path, PngAlpha alpha);

}  // namespace platform

#pragma once
// A reader of Windows cursor files: ".cur" (an icon directory whose entries
// carry the hot spot, each image a device-independent bitmap with its AND
// mask) and ".ani" (a RIFF "ACON" file whose first "icon" frame is a ".cur"
// image). Only the first image is read. Bytes come from the caller; nothing
// is trusted: every size and offset is checked against the data.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct CursorImage {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    // width x height pixels, rows from the top, as 0xAARRGGBB words.
    std::vector<uint32_t> pixels;
};

// The first image of a ".cur" file, or none when the data is not one.
std::optional<CursorImage> ParseCursorFile(const uint8_t* data, size_t size);
// The first frame of an ".ani" file, or of a ".cur" file given instead.
std::optional<CursorImage> ParseAnimatedCursorFile(const uint8_t* data, size_t size);
// Reads the file at path (either kind, by its contents).
std::optional<CursorImage> LoadCursorImageFile(const std::string& path);

}  // namespace platform

#pragma once
// Turns a file decoded by the platform into the engine's image descriptor:
// frames stacked downwards in one buffer, the IMG_ flags, the frame durations,
// the colour key and a palette widened to 256 entries (the blitter indexes it
// with any byte).
#include <cstdint>

#include "engine/ImageDescriptor.h"
#include "platform/ImageDecode.h"

// A frame with no duration in the file shows this long.
inline constexpr uint32_t kDefaultFrameDurationMs = 40;

// The platform format of an extension hash (HashRS of the lower-case
// extension with its dot); Unknown for any other.
platform::ImageFormat ImageFormatOfExtensionHash(uint32_t extHash);

// Fills `out` (freed first) from `image`. With onlyFirstFrame (icons) the
// other frames are ignored. False, with `out` empty, when the image has no
// frame or its frames do not match its size.
[[nodiscard]] bool ConvertDecodedImage(const platform::DecodedImage& image, bool onlyFirstFrame, ImageDescriptor* out);

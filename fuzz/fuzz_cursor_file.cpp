// Arbitrary bytes as a ".cur" or ".ani" file. Besides not crashing or
// reading past the data, a parsed image must be whole: its pixel count is
// its width times its height and its hot spot lies inside it.
#include <cstddef>
#include <cstdint>

#include "platform/CursorFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto image = platform::ParseAnimatedCursorFile(data, size);
    if (image) {
        if (image->pixels.size() != size_t(image->width) * size_t(image->height)) __builtin_trap();
        if (image->hotX < 0 || image->hotY < 0 || image->hotX >= image->width || image->hotY >= image->height) {
            __builtin_trap();
        }
    }
    return 0;
}

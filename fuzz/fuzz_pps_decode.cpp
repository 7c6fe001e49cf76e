// DecodePps over arbitrary bytes: it must never read or write outside the
// input or the image it builds, and whatever it accepts must survive a
// round trip through the encoder.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/Pps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A private copy, so that any read past the input is caught.
    std::vector<uint8_t> input(data, data + size);
    ImageDescriptor image;
    uint32_t total = DecodePps(input.data(), input.size(), &image);
    if (total == 0) {
        if (image.pixels || image.palette || image.durations) std::abort();  // touched on failure
        return 0;
    }
    if (total != image.byteSize || !image.pixels) std::abort();
    std::vector<uint8_t> again = EncodePps(image, image.palette.get(), input[3]);
    ImageDescriptor back;
    if (again.empty() || DecodePps(again.data(), again.size(), &back) != total ||
        std::memcmp(back.pixels.get(), image.pixels.get(), total) != 0) {
        std::abort();
    }
    return 0;
}

#pragma once
// A small PNG writer for the skin packer: 8-bit RGBA, or 8-bit paletted with
// an optional tRNS chunk, unfiltered rows in one zlib stream.
#include <cstdint>
#include <string>
#include <vector>

namespace skinpack {

struct PngImage {
    int width = 0;
    int height = 0;
    bool paletted = false;
    std::vector<uint8_t> pixels;   // RGBA bytes, or one index per pixel
    std::vector<uint8_t> palette;  // paletted: R, G, B per entry (1 to 256 entries)
    std::vector<uint8_t> alphas;   // paletted: tRNS, one alpha per entry (may be shorter or empty)
};

// The PNG file's bytes; empty when the image is inconsistent or zlib fails.
std::vector<uint8_t> EncodePng(const PngImage& image);

}  // namespace skinpack

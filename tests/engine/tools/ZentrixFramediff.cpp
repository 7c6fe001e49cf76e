// zentrix-framediff A.png B.png: prints the box of pixels that differ between
// two frame dumps of one size, "box [left,top,right,bottom)" (right and
// bottom exclusive), or "box none" when they are identical. Exit 2 when a
// file cannot be read or the sizes differ.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/ImageDecode.h"

namespace {

bool Load(const char* path, platform::DecodedImage& out) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty() || platform::DecodeImage(platform::ImageFormat::Png, bytes.data(), bytes.size(), out) !=
                             platform::ImageDecodeError::None) {
        std::fprintf(stderr, "zentrix-framediff: cannot read %s\n", path);
        return false;
    }
    return true;
}

// The pixel's B, G, R, A (paletted images through their palette).
uint32_t PixelAt(const platform::DecodedImage& image, int x, int y) {
    const size_t i = size_t(y) * image.width + x;
    const auto& px = image.frames[0].pixels;
    if (!image.isPaletted) return px[4 * i] | px[4 * i + 1] << 8 | px[4 * i + 2] << 16 | uint32_t(px[4 * i + 3]) << 24;
    const size_t bpp = image.hasAlpha ? 2 : 1;
    const uint8_t index = px[bpp * i];
    const uint32_t alpha = image.hasAlpha ? px[bpp * i + 1] : 255;
    return image.palette[3 * index + 2] | image.palette[3 * index + 1] << 8 | image.palette[3 * index] << 16 |
           alpha << 24;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zentrix-framediff A.png B.png\n");
        return 2;
    }
    platform::DecodedImage a, b;
    if (!Load(argv[1], a) || !Load(argv[2], b)) return 2;
    if (a.width != b.width || a.height != b.height) {
        std::fprintf(stderr, "zentrix-framediff: sizes differ\n");
        return 2;
    }
    int left = a.width, top = a.height, right = 0, bottom = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (PixelAt(a, x, y) == PixelAt(b, x, y)) continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x + 1);
            bottom = std::max(bottom, y + 1);
        }
    }
    if (right == 0) {
        std::printf("box none\n");
    } else {
        std::printf("box [%d,%d,%d,%d)\n", left, top, right, bottom);
    }
    return 0;
}

// PNG dumps of frames through libpng.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/WindowSurface.h"

namespace platform {
namespace {

// unique_ptr calls this only for a non-null handle, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

bool SaveFramePng(const FrameView& frame, const std::string& path, PngAlpha alpha) {
    // Padding after a row is allowed, a short row is not: a width of 10 needs a pitch of at least
    // 40.
    if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0 || frame.pitchBytes < frame.width * 4) {
        std::fprintf(stderr, "png: nothing to write to %s\n", path.c_str());
        return false;
    }
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        std::fprintf(stderr, "png: cannot open %s\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        // Also reached when png itself is null, which this libpng call tolerates.
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Rows are converted one at a time, so the buffer outlives any longjmp.
    std::vector<png_byte> row(static_cast<size_t>(frame.width) * 4);
    // With no error handlers installed, libpng reports a failure in the calls below by jumping
    // back here. The file and the row buffer exist before this point, so returning still releases
    // both.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fprintf(stderr, "png: cannot write %s\n", path.c_str());
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* src = frame.pixels + static_cast<size_t>(y) * static_cast<size_t>(frame.pitchBytes);
        for (int x = 0; x < frame.width; ++x) {
            // Swaps blue and red: the bytes 10, 20, 30, 40 become 30, 20, 10, 40 with Keep and 30,
            // 20, 10, 255 with Opaque.
            row[x * 4 + 0] = src[x * 4 + 2];
            row[x * 4 + 1] = src[x * 4 + 1];
            row[x * 4 + 2] = src[x * 4 + 0];
            row[x * 4 + 3] = alpha == PngAlpha::Keep ? src[x * 4 + 3] : 0xFF;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may fail only now, and the closer drops the result of fclose.
    if (std::fflush(file.get()) != 0) {
        std::fprintf(stderr, "png: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace platform

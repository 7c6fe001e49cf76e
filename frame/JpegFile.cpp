// The screenshot writer on libjpeg's compression side.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "frame/PlatformUtils.h"
#include "platform/FileNames.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/WindowSurface.h"

namespace {

// libjpeg's standard handler ends the process on an error (a full disk, a
// bad size); this one returns to the writer instead, which then fails.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf escape;
};

[[noreturn]] void LeaveOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->escape, 1);
}

// Everything libjpeg touches between setjmp and longjmp is plain data here,
// so the jump skips no destructor.
bool Compress(std::FILE* file, const uint8_t* rgbRows, int width, int height, int quality, JSAMPROW* rows) {
    jpeg_compress_struct info{};
    JpegErrorManager error{};
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = LeaveOnError;
    if (setjmp(error.escape) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The rows come bottom-up; the file wants the top row first.
    const size_t stride = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        rows[y] = const_cast<JSAMPROW>(rgbRows + static_cast<size_t>(height - 1 - y) * stride);
    }
    jpeg_write_scanlines(&info, rows, static_cast<JDIMENSION>(height));
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

bool WriteJpegFile(const char* fileName, const uint8_t* rgbRows, int width, int height, int quality) {
    if (rgbRows == nullptr || fileName == nullptr || width <= 0 || height <= 0) return false;
    std::FILE* file = std::fopen(platform::NativePath(fileName).c_str(), "wb");
    if (file == nullptr) {
        std::vector<char> text(std::strlen(fileName) + 32);
        std::snprintf(text.data(), text.size(), "JpegFile :\nCan't open %s\n", fileName);
        platform::ShowMessageBox(text.data(), "", platform::MB_OK);
        return false;
    }
    std::vector<JSAMPROW> rows(static_cast<size_t>(height));
    const bool isWritten = Compress(file, rgbRows, width, height, quality, rows.data());
    const bool isClosed = std::fclose(file) == 0;
    return isWritten && isClosed;
}

bool CaptureScreen(const platform::Window* window, const char* fileName, int quality) {
    platform::WindowSurface surface;
    if (window == nullptr || !window->ReadPresented(surface)) return false;
    const int width = surface.Width();
    const int height = surface.Height();
    if (width <= 0 || height <= 0) return false;
    // B, G, R, A rows from the top become R, G, B rows from the bottom.
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    const uint8_t* src = surface.Pixels();
    for (int y = 0; y < height; ++y) {
        uint8_t* dst = rgb.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 3;
        const uint8_t* row = src + static_cast<size_t>(y) * static_cast<size_t>(surface.PitchBytes());
        for (int x = 0; x < width; ++x) {
            dst[x * 3 + 0] = row[x * 4 + 2];
            dst[x * 3 + 1] = row[x * 4 + 1];
            dst[x * 3 + 2] = row[x * 4 + 0];
        }
    }
    return WriteJpegFile(fileName, rgb.data(), width, height, quality);
}

// PNG through libpng, keeping a palette where the file has one: a palette
// whose transparency marks exactly one entry fully transparent (and none
// partly) becomes a colour key; any partial transparency becomes index and
// alpha pairs.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "platform/ImageDecode.h"

namespace platform {
namespace {

// Ancillary chunks (text, profiles) larger than this are refused.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;

// Read position handed to libpng as its I/O pointer. pos stays at or below size, which the bounds
// test in ReadFromMemory relies on.
struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// libpng expects exactly count bytes or an error; there is no short read. png_error does not
// return, so the copy is not reached for a truncated file.
void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (count > reader->size - reader->pos) png_error(png, "truncated");
    std::memcpy(out, reader->data + reader->pos, count);
    reader->pos += count;
}

// Errors end the decode through the jump; neither errors nor warnings print.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

enum class PaletteAlpha { None, Key, Pairs };

}  // namespace

// libpng wants a fixed order: read the header chunks, choose the transforms, update the info, then
// read the rows. The palette and hasAlpha are written to out before the pixels are read, so after
// an error the contents of out mean nothing.
ImageDecodeError DecodePngImage(const uint8_t* data, size_t size, DecodedImage& out) {
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return ImageDecodeError::Malformed;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png == nullptr) return ImageDecodeError::Malformed;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return ImageDecodeError::Malformed;
    }
    // Everything with a destructor lives before the jump point, so that a
    // jump back skips no destructor.
    MemoryReader reader{data, size, 0};
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    uint8_t alphas[256];
    // A tRNS chunk may be shorter than the palette; the entries it leaves out are opaque.
    std::memset(alphas, 0xFF, sizeof alphas);
    // Later libpng errors, and the png_error calls below, come back here with a nonzero value, so
    // this is their one cleanup path.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return ImageDecodeError::Malformed;
    }
    // Set before png_read_info, which already reads ancillary chunks.
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    // Tested before the pixel buffer is allocated; this return is no jump, so it frees the libpng
    // structs itself.
    if (!ImageFitsLimits(width, height, 4, 1)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return ImageDecodeError::TooLarge;
    }
    const bool isPaletted = colorType == PNG_COLOR_TYPE_PALETTE;
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    PaletteAlpha paletteAlpha = PaletteAlpha::None;
    // 256 is outside the index range 0 to 255 and stands for no key.
    uint32_t key = 256;
    if (isPaletted) {
        png_colorp entries = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &entries, &count) == 0 || count <= 0) png_error(png, "no palette");
        uint8_t rgb[256 * 3];
        for (int i = 0; i < count && i < 256; ++i) {
            rgb[i * 3] = entries[i].red;
            rgb[i * 3 + 1] = entries[i].green;
            rgb[i * 3 + 2] = entries[i].blue;
        }
        SetDecodedPalette(out, rgb, count);
        if (hasTrns) {
            png_bytep trans = nullptr;
            int transCount = 0;
            png_get_tRNS(png, info, &trans, &transCount, nullptr);
            for (int i = 0; i < transCount && i < 256; ++i) alphas[i] = trans[i];
            int clear = 0;
            bool isPartial = false;
            for (int i = 0; i < 256; ++i) {
                if (alphas[i] == 0) {
                    ++clear;
                    key = static_cast<uint32_t>(i);
                } else if (alphas[i] != 0xFF) {
                    isPartial = true;
                }
            }
            // One key can name one index, so two clear entries already need pairs. Alphas 255, 0,
            // 255 give one clear entry and key 1; alphas 255, 128 are partial and give pairs.
            if (isPartial || clear > 1)
                paletteAlpha = PaletteAlpha::Pairs;
            else if (clear == 1)
                paletteAlpha = PaletteAlpha::Key;
        }
        // Spreads 1-, 2- and 4-bit indices to a byte each without scaling them, so they still
        // index the palette.
        if (bitDepth < 8) png_set_packing(png);
    } else {
        // These transforms bring the non-palette kinds to one layout, four bytes of B, G, R, A.
        // Grey below 8 bits is scaled, so a 1-bit 1 becomes 255, and the filler gives an opaque
        // fourth byte to rows that have no alpha.
        if (bitDepth == 16) png_set_strip_16(png);
        if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (hasTrns) png_set_tRNS_to_alpha(png);
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        out.hasAlpha = hasTrns || (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    }
    png_set_interlace_handling(png);
    // Makes png_get_rowbytes report the row after the transforms, not the row in the file.
    png_read_update_info(png, info);
    const size_t bytesPerPixel = isPaletted ? 1 : 4;
    // The row pointers below assume tightly packed rows; a longer row would run into the next one.
    if (png_get_rowbytes(png, info) != width * bytesPerPixel) png_error(png, "unexpected row layout");
    pixels.resize(static_cast<size_t>(width) * height * bytesPerPixel);
    rows.resize(height);
    // The pointers lead into pixels, which must not be resized until the image is read.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + static_cast<size_t>(y) * width * bytesPerPixel;
    png_read_image(png, rows.data());
    // libpng is finished before frame is created, so no jump can skip the frame's destructor.
    png_destroy_read_struct(&png, &info, nullptr);

    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.isPaletted = isPaletted;
    DecodedImage::Frame frame;
    if (paletteAlpha == PaletteAlpha::Pairs) {
        out.hasAlpha = true;
        frame.pixels.resize(pixels.size() * 2);
        for (size_t i = 0; i < pixels.size(); ++i) {
            // Index 3 with alpha 128 is stored as the bytes 3, 128.
            frame.pixels[i * 2] = pixels[i];
            frame.pixels[i * 2 + 1] = alphas[pixels[i]];
        }
    } else {
        if (paletteAlpha == PaletteAlpha::Key) {
            out.colorKey = key;
            // A clear entry that no pixel uses makes nothing transparent, so the key goes back to
            // 256.
            out.isTransparent = std::find(pixels.begin(), pixels.end(), static_cast<uint8_t>(key)) != pixels.end();
            if (!out.isTransparent) out.colorKey = 256;
        }
        frame.pixels = std::move(pixels);
    }
    out.frames.push_back(std::move(frame));
    return ImageDecodeError::None;
}

}  // namespace platform

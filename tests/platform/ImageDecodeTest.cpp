// Decoding against an independent encoder: fixtures made with ImageMagick
// (tests/fixtures/images), plus hostile and broken files that must fail
// cleanly.
#include "platform/ImageDecode.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace platform;

// Cuts the path of this source file at its last "/platform/", so the fixtures are found from the
// source tree whatever the test binary's own location. The last match matters when the checkout
// itself lies below a directory of that name.
std::string FixturePath(const std::string& name) {
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/platform/")) + "/fixtures/images/" + name;
}

// A file that cannot be opened yields an empty vector and no error; DecodeFixture turns that into
// a test failure.
std::vector<uint8_t> ReadFixture(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ImageDecodeError DecodeBytes(const std::string& extension, const std::vector<uint8_t>& bytes, DecodedImage& out) {
    return DecodeImage(ImageFormatFromExtension(extension), bytes.data(), bytes.size(), out);
}

// The format is chosen from the name's extension, dot included. EXPECT is used for the empty check
// because googletest's ASSERT macros need a function that returns void.
ImageDecodeError DecodeFixture(const std::string& name, DecodedImage& out) {
    const std::vector<uint8_t> bytes = ReadFixture(name);
    EXPECT_FALSE(bytes.empty()) << name;
    return DecodeBytes(name.substr(name.rfind('.')), bytes, out);
}

TEST(ImageDecode, ExtensionsNameTheirFormatInAnyCase) {
    EXPECT_EQ(ImageFormatFromExtension(".JPEG"), ImageFormat::Jpeg);
    EXPECT_EQ(ImageFormatFromExtension("jpg"), ImageFormat::Jpeg);
    EXPECT_EQ(ImageFormatFromExtension(".Tif"), ImageFormat::Tiff);
    EXPECT_EQ(ImageFormatFromExtension(".wbmp"), ImageFormat::Wbmp);
    EXPECT_EQ(ImageFormatFromExtension(".tiff"), ImageFormat::Unknown);
    EXPECT_EQ(ImageFormatFromExtension(""), ImageFormat::Unknown);
}

TEST(ImageDecode, FixturesDecodeToTheirSizeFramesPaletteAndTransparency) {
    struct Case {
        const char* file;
        int width, height;
        size_t frames;
        bool isPaletted, hasAlpha, isTransparent;
        // 256 means no key: it is one past the largest 8-bit index, so no pixel can equal it.
        uint32_t colorKey;
        // Entries in use, 0 for true colour. The palette itself does not shrink to this: a
        // 16-entry file still has all 768 bytes.
        int paletteCount;
        // Compared only for GIFs and for files with more than one frame.
        std::vector<uint32_t> durations;
    };
    const Case cases[] = {
        {"bmp4.bmp", 5, 3, 1, true, false, false, 256, 16, {0}},
        {"bmp8.bmp", 40, 1, 1, true, false, false, 256, 256, {0}},
        {"bmp24.bmp", 5, 3, 1, false, false, false, 256, 0, {0}},
        {"bmp32.bmp", 5, 3, 1, false, true, false, 256, 0, {0}},
        {"photo.jpg", 8, 6, 1, false, false, false, 256, 0, {0}},
        {"icon.ico", 16, 16, 1, false, false, false, 256, 0, {0}},
        {"rgb.tif", 6, 4, 1, false, false, false, 256, 0, {0}},
        {"rgb.tga", 6, 4, 1, false, false, false, 256, 0, {0}},
        {"pal8.pcx", 6, 4, 1, true, false, false, 256, 256, {0}},
        {"diagonal.wbmp", 10, 3, 1, true, false, false, 256, 2, {0}},
        {"anim.gif", 4, 4, 2, true, false, false, 256, 3, {40, 50}},  // two palettes merged into one
        {"keyed.gif", 4, 4, 1, true, false, true, 1, 2, {40}},
        {"unusedkey.gif", 4, 4, 1, true, false, false, 256, 2, {40}},  // a key no pixel uses
        {"palette.png", 4, 2, 1, true, false, false, 256, 2, {0}},
        {"palette256.png", 256, 1, 1, true, false, false, 256, 256, {0}},
        {"keyed.png", 4, 4, 1, true, false, true, 0, 2, {0}},
        {"alpha-palette.png", 3, 2, 1, true, true, false, 256, 3, {0}},
        {"rgba.png", 4, 2, 1, false, true, false, 256, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DecodedImage image;
        ASSERT_EQ(DecodeFixture(c.file, image), ImageDecodeError::None);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.isPaletted, c.isPaletted);
        EXPECT_EQ(image.hasAlpha, c.hasAlpha);
        EXPECT_EQ(image.isTransparent, c.isTransparent);
        EXPECT_EQ(image.colorKey, c.colorKey);
        EXPECT_EQ(image.paletteCount, c.paletteCount);
        // 256 entries of three bytes, so any 8-bit pixel value can be looked up without a range
        // check.
        EXPECT_EQ(image.palette.size(), c.isPaletted ? 768u : 0u);
        ASSERT_EQ(image.frames.size(), c.frames);
        std::vector<uint32_t> durations;
        for (const DecodedImage::Frame& f : image.frames) {
            // Rows are packed without padding: a 5 x 3 true-colour image holds 5 * 3 * 4 = 60
            // bytes, although BMP pads its rows in the file.
            EXPECT_EQ(f.pixels.size(), static_cast<size_t>(c.width) * c.height * image.BytesPerPixel());
            durations.push_back(f.durationMs);
        }
        if (c.frames > 1 || std::string(c.file).ends_with(".gif")) { EXPECT_EQ(durations, c.durations); }
    }
}

// Selected pixels, as B, G, R, A or as palette entries.
TEST(ImageDecode, PixelsKeepTheirColoursAndRowsRunTopDown) {
    // One image takes all the decodes below, so each decode has to replace the frames and palette
    // of the one before it.
    DecodedImage image;
    ASSERT_EQ(DecodeFixture("bmp24.bmp", image), ImageDecodeError::None);
    // Reads the first frame of whatever the image holds at the time of the call, as it captures by
    // reference. In the 5-wide bitmap, (1, 1) starts at byte (1 * 5 + 1) * 4 = 24. Use it for
    // true-colour images only.
    const auto bgraAt = [&](int x, int y) {
        const uint8_t* p = &image.frames[0].pixels[(static_cast<size_t>(y) * image.width + x) * 4];
        return std::vector<uint8_t>(p, p + 4);
    };
    EXPECT_EQ(bgraAt(0, 0), (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(bgraAt(1, 1), (std::vector<uint8_t>{0xFF, 0x00, 0x00, 0xFF}));

    ASSERT_EQ(DecodeFixture("rgba.png", image), ImageDecodeError::None);
    // Red stays 0xFF beside an alpha of 0x80: colours are not premultiplied.
    EXPECT_EQ(bgraAt(0, 0), (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0x80}));
    EXPECT_EQ(bgraAt(1, 1), (std::vector<uint8_t>{0xFF, 0x00, 0x00, 0xFF}));

    ASSERT_EQ(DecodeFixture("rgb.tif", image), ImageDecodeError::None);
    EXPECT_EQ(bgraAt(2, 1), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    // Three different channel values show a swapped byte order, and the last row shows an image
    // stored upside down.
    EXPECT_EQ(bgraAt(0, 3), (std::vector<uint8_t>{0x30, 0x20, 0x10, 0xFF}));
    ASSERT_EQ(DecodeFixture("rgb.tga", image), ImageDecodeError::None);
    EXPECT_EQ(bgraAt(2, 1), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));

    // Looks a pixel up in the palette, whose entries run R, G, B, the reverse of the true-colour
    // pixels. It assumes one byte per pixel, so it does not fit a paletted image with alpha, which
    // has two.
    const auto entry = [&](int x, int y, size_t frame = 0) {
        const uint8_t index = image.frames[frame].pixels[static_cast<size_t>(y) * image.width + x];
        return std::vector<uint8_t>(image.palette.begin() + index * 3, image.palette.begin() + index * 3 + 3);
    };
    // The second frame has a palette of its own: its blue joins the first's.
    ASSERT_EQ(DecodeFixture("anim.gif", image), ImageDecodeError::None);
    EXPECT_EQ(entry(3, 3, 0), (std::vector<uint8_t>{0xFF, 0x00, 0x00}));
    EXPECT_EQ(entry(0, 0, 1), (std::vector<uint8_t>{0x00, 0x00, 0xFF}));

    ASSERT_EQ(DecodeFixture("bmp4.bmp", image), ImageDecodeError::None);
    EXPECT_EQ(entry(0, 0), (std::vector<uint8_t>{0xFF, 0x00, 0x00}));
    EXPECT_EQ(entry(1, 1), (std::vector<uint8_t>{0x00, 0x00, 0xFF}));
    EXPECT_EQ(entry(4, 2), (std::vector<uint8_t>{0x00, 0xFF, 0x00}));
    ASSERT_EQ(DecodeFixture("pal8.pcx", image), ImageDecodeError::None);
    EXPECT_EQ(entry(2, 1), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(entry(0, 0), (std::vector<uint8_t>{0xFF, 0x00, 0x00}));
    ASSERT_EQ(DecodeFixture("keyed.gif", image), ImageDecodeError::None);
    // Pixel (1, 1) of a 4-wide image is the transparent one and has to hold the key's index.
    EXPECT_EQ(image.frames[0].pixels[1 * 4 + 1], image.colorKey);
    EXPECT_EQ(entry(0, 0), (std::vector<uint8_t>{0xFF, 0x00, 0x00}));
    ASSERT_EQ(DecodeFixture("keyed.png", image), ImageDecodeError::None);
    EXPECT_EQ(image.frames[0].pixels[1 * 4 + 1], image.colorKey);
    // Entries past the file's own are black.
    EXPECT_EQ(std::vector<uint8_t>(image.palette.begin() + 2 * 3, image.palette.begin() + 3 * 3),
              (std::vector<uint8_t>{0, 0, 0}));

    ASSERT_EQ(DecodeFixture("diagonal.wbmp", image), ImageDecodeError::None);
    std::vector<int> white;
    // One byte per pixel here, though the file packs eight into a byte. A 10-pixel row fills two
    // file bytes with six spare bits; were those kept, the pixel at (4, 1) would land at 20 and
    // not at 14.
    for (size_t i = 0; i < image.frames[0].pixels.size(); ++i) {
        if (image.frames[0].pixels[i] == 1) white.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(white, (std::vector<int>{0, 14, 28}));  // (0,0), (4,1), (8,2)
    EXPECT_EQ(entry(0, 0), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));

    ASSERT_EQ(DecodeFixture("alpha-palette.png", image), ImageDecodeError::None);
    // Index and alpha alternate, two bytes per pixel: the first pixel is entry 0 at full opacity,
    // the second entry 1 at 0x80.
    EXPECT_EQ(image.frames[0].pixels, (std::vector<uint8_t>{0, 0xFF, 1, 0x80, 2, 0, 2, 0, 1, 0x80, 0, 0xFF}));
}

// GIFs written by giflib's own encoder, for frame layouts ImageMagick does
// not write: frames smaller than the screen, transparency in a later frame
// with a palette of its own, and palettes that cannot merge.
struct GifFrameSpec {
    // The frame's rectangle within the GIF screen, in pixels.
    int left, top, width, height;
    std::vector<GifColorType> palette;  // empty: the global one
    // An index into the palette this frame uses, or NO_TRANSPARENT_COLOR.
    int transparent;
    // Row by row, width * height values.
    std::vector<uint8_t> indices;
};

// Encodes the frames in memory and returns the finished file. Palette sizes have to be powers of
// two, because giflib's GifMakeMapObject returns null for other counts.
std::vector<uint8_t> WriteGif(int width, int height, const std::vector<GifColorType>& global,
                              const std::vector<GifFrameSpec>& frames) {
    std::vector<uint8_t> bytes;
    // giflib takes a plain function pointer, so the lambda captures nothing and reaches the vector
    // through UserData. It returns the number of bytes written, which giflib compares with what it
    // asked for.
    auto write = [](GifFileType* gif, const GifByteType* data, int n) {
        auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
        out->insert(out->end(), data, data + n);
        return n;
    };
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, write, &error);
    EXPECT_NE(gif, nullptr);
    ColorMapObject* globalMap = GifMakeMapObject(static_cast<int>(global.size()), global.data());
    EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 8, 0, globalMap), GIF_OK);
    for (const GifFrameSpec& f : frames) {
        // No disposal is asked for, so a frame stays on the screen and the next is drawn over it.
        // The delay is zero.
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, f.transparent};
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        // Has to come before the image descriptor: a graphics control block applies to the image
        // that follows it.
        EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension), GIF_OK);
        ColorMapObject* local =
            f.palette.empty() ? nullptr : GifMakeMapObject(static_cast<int>(f.palette.size()), f.palette.data());
        EXPECT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, local), GIF_OK);
        // A copy, because EGifPutLine takes a pointer to non-const pixels and may mask them in
        // place.
        std::vector<GifPixelType> pixels(f.indices.begin(), f.indices.end());
        EXPECT_EQ(EGifPutLine(gif, pixels.data(), static_cast<int>(pixels.size())), GIF_OK);
        // giflib made its own copy of the map for the descriptor, so this one can go. A null map,
        // for frames on the global palette, is accepted.
        GifFreeMapObject(local);
    }
    GifFreeMapObject(globalMap);
    // Writes the trailer and frees the encoder, so the bytes are complete only after this call.
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    return bytes;
}

TEST(ImageDecode, GifFramesMergeTheirPalettesAndKeepOneTransparentIndex) {
    const GifColorType red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, black{0, 0, 0};
    // Frame 0 covers a corner only; frame 1 brings blue and transparency.
    const std::vector<uint8_t> bytes =
        WriteGif(4, 4, {red, green},
                 {{0, 0, 2, 2, {}, NO_TRANSPARENT_COLOR, {0, 0, 0, 0}}, {2, 2, 2, 1, {blue, black}, 1, {0, 1}}});
    DecodedImage image;
    ASSERT_EQ(DecodeBytes(".gif", bytes, image), ImageDecodeError::None);
    ASSERT_TRUE(image.isPaletted);
    ASSERT_EQ(image.frames.size(), 2u);
    ASSERT_TRUE(image.isTransparent);  // the screen outside frame 0 shows through
    EXPECT_EQ(image.paletteCount, 4);  // red, green, the transparent entry, blue
    // A decoded frame is the whole screen after drawing, not just the rectangle stored in the
    // file. Frame 1 stores two pixels at (2, 2), yet its element 0 is the red that frame 0 left in
    // the corner.
    const std::vector<uint8_t>& last = image.frames[1].pixels;
    const auto colourOf = [&](uint8_t index) {
        return std::vector<uint8_t>(image.palette.begin() + index * 3, image.palette.begin() + index * 3 + 3);
    };
    EXPECT_EQ(colourOf(last[0]), (std::vector<uint8_t>{255, 0, 0}));
    // On the 4-wide screen (2, 2) is element 10, and its stored index 0 meant blue in the local
    // palette but red in the global one, so the decoder has to renumber it.
    EXPECT_EQ(colourOf(last[2 * 4 + 2]), (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ(last[2 * 4 + 3], image.colorKey);  // frame 1's transparent pixel kept the screen
    EXPECT_EQ(last[3 * 4 + 3], image.colorKey);
    EXPECT_NE(last[0], image.colorKey);

    // 256 colours in the first palette and a new one in the second cannot
    // share a palette: true colour, transparency as alpha.
    std::vector<GifColorType> full;
    // 256 different shades of red leave no free slot for blue.
    for (int i = 0; i < 256; ++i) full.push_back({static_cast<GifByteType>(i), 0, 0});
    const std::vector<uint8_t> wide =
        WriteGif(2, 1, full, {{0, 0, 2, 1, {}, NO_TRANSPARENT_COLOR, {7, 9}}, {0, 0, 1, 1, {blue, black}, 1, {0}}});
    ASSERT_EQ(DecodeBytes(".gif", wide, image), ImageDecodeError::None);
    EXPECT_FALSE(image.isPaletted);
    EXPECT_TRUE(image.hasAlpha);
    // Blue covers pixel 0, written B, G, R, A. Pixel 1 lies outside frame 1 and keeps entry 9 of
    // the first palette, which is red 9, opaque.
    EXPECT_EQ(image.frames[1].pixels, (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 9, 255}));
}

TEST(ImageDecode, MetafilesAndAnimatedPngAreRefused) {
    DecodedImage image;
    // The bytes are a valid PNG, so the refusals below can come only from the extension.
    const std::vector<uint8_t> bytes = ReadFixture("palette.png");
    EXPECT_EQ(DecodeBytes(".wmf", bytes, image), ImageDecodeError::Unsupported);
    EXPECT_EQ(DecodeBytes(".mng", bytes, image), ImageDecodeError::Unsupported);
    EXPECT_EQ(DecodeBytes(".xyz", bytes, image), ImageDecodeError::Unsupported);
    EXPECT_TRUE(image.frames.empty());
}

// Headers that ask for more than the limits must be refused before anything
// is allocated for them.
TEST(ImageDecode, HeadersDeclaringHugeImagesAreRefused) {
    struct Case {
        const char* label;
        const char* extension;
        std::vector<uint8_t> bytes;
    };
    // Width and height start at offsets 18 and 22, little-endian: 0x60, 0xEA reads as 0xEA60 =
    // 60000. The upper two bytes of each field are already zero in the small fixture.
    std::vector<uint8_t> bmp = ReadFixture("bmp24.bmp");
    bmp[18] = 0x60;
    bmp[19] = 0xEA;
    bmp[22] = 0x60;
    bmp[23] = 0xEA;  // 60000 x 60000
    // Bytes 12 to 15 are the 16-bit width and height, now 65535 each.
    std::vector<uint8_t> tga = ReadFixture("rgb.tga");
    tga[12] = 0xFF;
    tga[13] = 0xFF;
    tga[14] = 0xFF;
    tga[15] = 0xFF;
    // Bytes 8 to 11 are the right and bottom edges, from which PCX derives its size.
    std::vector<uint8_t> pcx = ReadFixture("pal8.pcx");
    pcx[8] = 0xFF;
    pcx[9] = 0xFF;
    pcx[10] = 0xFF;
    pcx[11] = 0xFF;
    // Bytes 6 to 9 are the size of the logical screen; the frame inside keeps its small size, so
    // the screen alone has to trigger the refusal.
    std::vector<uint8_t> gif = ReadFixture("keyed.gif");
    gif[6] = 0xFF;
    gif[7] = 0xFF;
    gif[8] = 0xFF;
    gif[9] = 0xFF;
    // Unlike the others, PNG stores its width big-endian: 00 01 00 00 is 65536.
    std::vector<uint8_t> png = ReadFixture("palette.png");
    png[16] = 0x00;
    png[17] = 0x01;
    png[18] = 0x00;
    png[19] = 0x00;  // 65536 wide (CRC now wrong too)
    // WBMP sizes use seven bits per byte, with the top bit set while more follow: 81 A0 00 is 1 *
    // 16384 + 32 * 128 + 0 = 20480.
    const Case cases[] = {
        {"BMP", ".bmp", bmp},
        {"TGA", ".tga", tga},
        {"PCX", ".pcx", pcx},
        {"GIF screen", ".gif", gif},
        {"WBMP", ".wbmp", {0, 0, 0x81, 0xA0, 0x00, 0x81, 0xA0, 0x00, 0x00}},  // 20480 x 20480, no rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DecodedImage image;
        // The files hold far too little data for the declared sizes, so TooLarge rather than
        // Malformed shows that the size is judged before the rows are read.
        EXPECT_EQ(DecodeBytes(c.extension, c.bytes, image), ImageDecodeError::TooLarge);
        EXPECT_TRUE(image.frames.empty());
    }
    DecodedImage image;
    // Either the checksum or the width may stop this one first, so the exact error is left open.
    EXPECT_NE(DecodeBytes(".png", png, image), ImageDecodeError::None);
}

TEST(ImageDecode, CutAndGarbledFilesFailWithoutCrashing) {
    const char* names[] = {"bmp8.bmp", "bmp24.bmp", "photo.jpg",     "icon.ico",  "rgb.tif",  "rgb.tga",
                           "pal8.pcx", "anim.gif",  "diagonal.wbmp", "keyed.png", "rgba.png", "alpha-palette.png"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> whole = ReadFixture(name);
        const std::string extension = std::string(name).substr(std::string(name).rfind('.'));
        // From an empty input through a cut signature and header to a file that lacks only its
        // last byte.
        for (size_t cut : {size_t{0}, size_t{1}, size_t{7}, whole.size() / 2, whole.size() - 1}) {
            DecodedImage image;
            // A fresh vector of the cut length, so a memory checker can catch reads past the end,
            // which a shorter length on the whole buffer would hide.
            const std::vector<uint8_t> part(whole.begin(), whole.begin() + cut);
            const ImageDecodeError error = DecodeBytes(extension, part, image);
            // A decoder may show what a cut file holds whole, but never an
            // image without frames.
            if (error == ImageDecodeError::None) {
                EXPECT_FALSE(image.frames.empty());
            } else {
                EXPECT_TRUE(image.frames.empty());
            }
        }
        std::vector<uint8_t> garbled = whole;
        // The first eight bytes stay intact so that signatures such as PNG's still match and the
        // damage reaches the code behind them. XOR with a nonzero value changes each byte it
        // visits.
        for (size_t i = 8; i < garbled.size(); i += 3) garbled[i] ^= 0x5A;
        DecodedImage image;
        const ImageDecodeError error = DecodeBytes(extension, garbled, image);
        if (error == ImageDecodeError::None) {
            ASSERT_FALSE(image.frames.empty());
            // Measured against the size the decoder reports, since the garbling may have changed
            // the dimensions themselves.
            EXPECT_EQ(image.frames[0].pixels.size(),
                      static_cast<size_t>(image.width) * image.height * image.BytesPerPixel());
        }
    }
    DecodedImage image;
    // A PCX row length the library would read as negative and allocate.
    std::vector<uint8_t> pcx = ReadFixture("pal8.pcx");
    // Bytes 66 and 67 are the row length: 0xB7B7 is 47031, or -18505 as a signed 16-bit number.
    pcx[66] = 0xB7;
    pcx[67] = 0xB7;
    EXPECT_EQ(DecodeBytes(".pcx", pcx, image), ImageDecodeError::Malformed);
    // The size and the row bytes are complete for 2 x 2 pixels; only the type in the first byte is
    // wrong.
    const std::vector<uint8_t> wbmpType1 = {1, 0, 2, 2, 0, 0};
    EXPECT_EQ(DecodeBytes(".wbmp", wbmpType1, image), ImageDecodeError::Malformed);
    const std::vector<uint8_t> wbmpShort = {0, 0, 16, 2, 0xFF, 0xFF, 0xFF};  // needs 4 row bytes
    EXPECT_EQ(DecodeBytes(".wbmp", wbmpShort, image), ImageDecodeError::Malformed);
}

}  // namespace

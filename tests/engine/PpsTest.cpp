/*
 * Pins down the PPS image format: the exact bytes the encoder writes, lossless round trips, and
 * the decoder's refusal of damaged input. Small helpers build descriptors and raw byte strings,
 * and the tests pass them through EncodePps and DecodePps or straight through the run-length and
 * zlib coders below them. A failed decode returns 0 and must leave the caller's descriptor as it
 * was, which the sentinel helpers check. FramesOf reads frame headers directly from a file to show
 * which coding the encoder chose.
 */
#include "engine/Pps.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/fixtures/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Skips spaces so that fixtures can be grouped by field, then turns two digits at a time into a
// byte. An odd digit at the end is dropped.
Bytes FromHex(const std::string& hex) {
    Bytes out;
    std::string digits;
    for (char c : hex) {
        if (c != ' ') digits += c;
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(uint8_t(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

ImageDescriptor OnePixel(uint32_t flags, uint8_t alpha) {
    ImageDescriptor image;
    image.width = 1;
    image.height = 1;
    image.frameCount = 1;
    image.flags = flags;
    image.byteSize = 4;
    image.pixels.reset(new uint8_t[4]{0x11, 0x22, 0x33, alpha});
    return image;
}

// The two fixtures of the layout, with their bytes written out by hand.
const char* const kOpaquePixelHex =
    "70707306 00000000 0100 0100 0100 0000 00000000 04000000 38000000 0000 0000"
    "1000 0000 00000000 04000000 00000000 04000000"
    "05112233";
// The file size field is 0x41 = 65: a 32-byte header, a 20-byte frame header, 4 bytes of colour
// and 9 of zlib data. The opaque fixture has no alpha plane and ends at 32 + 20 + 4 = 56 = 0x38.
const char* const kAlphaPixelHex =
    "70707306 08000000 0100 0100 0100 0000 00000000 04000000 41000000 0000 0000"
    "1400 0000 00000000 04000000 09000000 04000000"
    "05112233 789c6b000000810081";

TEST(Pps, OnePixelFixturesAreByteExact) {
    struct Case {
        const char* label;
        uint32_t flags;
        const char* hex;
        uint8_t decodedAlpha;
    };
    const Case cases[] = {
        {"opaque", 0, kOpaquePixelHex, 0xFF},
        {"alpha", IMG_ALPHA, kAlphaPixelHex, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes expected = FromHex(c.hex);
        // Both images go in with alpha 0x80. Without IMG_ALPHA that byte is not written, and the
        // decoder fills in 0xFF.
        Bytes encoded = EncodePps(OnePixel(c.flags, 0x80), nullptr, PPS_BEST);
        EXPECT_EQ(encoded, expected);

        ImageDescriptor decoded;
        // Values set beforehand show that a successful decode leaves these two fields alone.
        decoded.id = 42;
        decoded.framesPerRow = 3;
        ASSERT_EQ(DecodePps(expected.data(), expected.size(), &decoded), 4u);
        EXPECT_EQ(decoded.width, 1);
        EXPECT_EQ(decoded.height, 1);
        EXPECT_EQ(decoded.frameCount, 1);
        EXPECT_EQ(decoded.flags, c.flags);
        EXPECT_EQ(decoded.byteSize, 4u);
        EXPECT_EQ(Bytes(decoded.pixels.get(), decoded.pixels.get() + 4), (Bytes{0x11, 0x22, 0x33, c.decodedAlpha}));
        EXPECT_EQ(decoded.id, 42u);  // left to the texture cache
        EXPECT_EQ(decoded.framesPerRow, 3u);
    }
}

TEST(Pps, AlphaPlaneIsPlainZlibCompress) {
    const uint8_t alpha = 0x80;
    // length holds the buffer's capacity going in and the compressed size coming out, hence the
    // resize afterwards.
    uLongf length = compressBound(1);
    Bytes zlib(length);
    ASSERT_EQ(compress(zlib.data(), &length, &alpha, 1), Z_OK);
    zlib.resize(length);
    EXPECT_EQ(zlib, FromHex("789c6b000000810081"));
    EXPECT_EQ(DeflatePlane(&alpha, 1), zlib);
}

// A header holds the unit count shifted left by 2, with bit 0 set for a literal and bit 1 for the
// two-byte form. Three repeats give 3 * 4 = 0x0C and three literals 0x0D. 64 no longer fits in the
// six bits of the short form, so it becomes 64 * 4 + 2 = 0x0102, stored low byte first. The
// longest run is 16383, which is why 16384 equal bytes need a second header, 04, for the last one.
TEST(PpsRle, Vectors) {
    struct Case {
        const char* label;
        Bytes input;
        bool triples;
        Bytes coded;
    };
    const Case cases[] = {
        {"runs and a literal", FromHex("0707070102030909"), false, FromHex("0C070D0102030809")},
        {"64 equal bytes", Bytes(64, 5), false, FromHex("020105")},
        {"16384 equal bytes", Bytes(16384, 5), false, FromHex("FEFF050405")},
        {"one byte", Bytes{9}, false, FromHex("0509")},
        {"two equal bytes", Bytes{9, 9}, false, FromHex("0809")},
        {"three different bytes", Bytes{1, 2, 3}, false, FromHex("0D010203")},
        {"one triple", FromHex("112233"), true, FromHex("05112233")},
        {"run of triples", FromHex("112233112233112233445566"), true, FromHex("0C112233 05445566")},
        {"64 different bytes",
         [] {
             Bytes b;
             for (int i = 0; i < 64; ++i) b.push_back(uint8_t(i));
             return b;
         }(),
         false,
         [] {
             Bytes b{0x03, 0x01};
             for (int i = 0; i < 64; ++i) b.push_back(uint8_t(i));
             return b;
         }()},
        {"nothing", Bytes{}, false, Bytes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The triple coder counts units of three bytes, so its length is the byte count divided by
        // 3, while the decoder takes the output size in bytes.
        size_t units = c.triples ? c.input.size() / 3 : c.input.size();
        Bytes coded = c.triples ? RleEncodeTriples(c.input.data(), units) : RleEncodeBytes(c.input.data(), units);
        EXPECT_EQ(coded, c.coded);
        Bytes back(c.input.size());
        EXPECT_TRUE(RleDecode(coded.data(), coded.size(), c.triples ? 3 : 1, back.data(), back.size()));
        EXPECT_EQ(back, c.input);
    }
}

// The coded data must fill the output exactly. 0C07 asks for three bytes where two fit, and 0807
// yields two where three are expected. A count of zero is refused even when no output is wanted.
TEST(PpsRle, DecoderRefusesWhatDoesNotFitExactly) {
    struct Case {
        const char* label;
        Bytes coded;
        size_t outBytes;
    };
    const Case cases[] = {
        {"repeat runs past the output", FromHex("0C07"), 2},
        {"literal runs past the input", FromHex("0D0102"), 3},
        {"long header cut off", FromHex("02"), 64},
        {"repeat without its unit", FromHex("0C"), 3},
        {"count zero", FromHex("0007"), 0},
        {"output left short", FromHex("0807"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Eight guard bytes follow the permitted output and must keep their value even though the
        // decode fails.
        Bytes out(c.outBytes + 8, 0xEE);
        EXPECT_FALSE(RleDecode(c.coded.data(), c.coded.size(), 1, out.data(), c.outBytes));
        for (size_t i = c.outBytes; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "wrote past the end";
    }
}

// Pixels with runs and noise, so both codings and the XOR form get chosen.
Bytes PatternedBytes(std::mt19937& random, size_t count) {
    Bytes out(count);
    // In each stretch of 21 bytes the first 7 are random and the other 14 hold i / 13, which
    // changes slowly enough to form runs.
    for (size_t i = 0; i < count; ++i) { out[i] = (i / 7) % 3 == 0 ? uint8_t(random()) : uint8_t(i / 13); }
    return out;
}

// Builds an image whose fields already have the values a decoder would give back, so that round
// trips can be compared directly. The flags decide which optional parts are filled in.
ImageDescriptor MakeImage(std::mt19937& random, uint16_t width, uint16_t height, uint16_t frames, uint32_t flags) {
    ImageDescriptor image;
    image.width = width;
    image.height = height;
    image.frameCount = frames;
    image.flags = flags;
    const size_t frameBytes = ImageFrameBytes(width, height, flags);
    image.byteSize = uint32_t(frameBytes * frames);
    image.pixels.reset(new uint8_t[image.byteSize]);
    Bytes first = PatternedBytes(random, frameBytes);
    for (uint16_t f = 0; f < frames; ++f) {
        // Later frames differ from the first in a few bytes only.
        Bytes frame = first;
        // The loop is skipped for frame 0. Frame 1 changes every 18th byte and frame 2 every 19th,
        // so later frames differ from the first in different places.
        for (size_t i = 0; i < frame.size() && f > 0; i += 17 + f) frame[i] ^= uint8_t(f);
        std::memcpy(image.pixels.get() + f * frameBytes, frame.data(), frameBytes);
    }
    // Without an alpha plane the decoder returns 255 for alpha, so random values here would make a
    // lossless round trip look lossy.
    if (!IsPalettedImage(flags) && !(flags & IMG_ALPHA)) {
        for (uint32_t i = 3; i < image.byteSize; i += 4) image.pixels[i] = 255;
    }
    if (flags & IMG_PALETTE) {
        image.paletteCount = 16;
        image.palette.reset(new uint8_t[48]);
        for (int i = 0; i < 48; ++i) image.palette[i] = uint8_t(i * 5);
        image.colorKey = 3;
    }
    // 256 lies beyond any one-byte palette index, so no pixel can match it as the key.
    if ((flags & IMG_EXTBLOCK) && !(flags & IMG_TRANSPARENT)) image.colorKey = 256;  // as decoded
    if (flags & IMG_DURATIONS) {
        image.durations.reset(new uint32_t[frames]);
        for (uint16_t f = 0; f < frames; ++f) image.durations[f] = 40u * (f + 1);
    }
    if (flags & IMG_ANCHOR) {
        image.anchorX = -7;
        image.anchorY = 300;
    }
    return image;
}

// Combines eight flag sets with five compression types. Beyond equal pixels it requires that the
// input is untouched, that the size field matches the file, and that encoding the decoded image
// gives the same file again.
TEST(Pps, EveryFormatAndTypeRoundTripsLosslessly) {
    const uint32_t formats[] = {
        0,
        IMG_ALPHA,
        IMG_PALETTE,
        IMG_PALETTE | IMG_ALPHA,
        IMG_EXTBLOCK,
        IMG_EXTBLOCK | IMG_ALPHA | IMG_TRANSPARENT,
        IMG_ALPHA | IMG_DURATIONS | IMG_ANCHOR,
        IMG_PALETTE | IMG_DURATIONS | IMG_ANCHOR,
    };
    const uint8_t types[] = {PPS_RAW, PPS_RLE, PPS_RLE_ZLIB, PPS_ZLIB, PPS_BEST};
    std::mt19937 random(7);
    uint8_t extBlock[32];
    for (int i = 0; i < 32; ++i) extBlock[i] = uint8_t(0xA0 + i);
    for (uint32_t flags : formats) {
        for (uint8_t type : types) {
            SCOPED_TRACE("flags " + std::to_string(flags) + " type " + std::to_string(type));
            ImageDescriptor image = MakeImage(random, 23, 9, 3, flags);
            // Taken before encoding, so that an encoder which XORs frames in place without
            // restoring them is caught.
            Bytes before(image.pixels.get(), image.pixels.get() + image.byteSize);
            Bytes file = EncodePps(image, extBlock, type);
            ASSERT_FALSE(file.empty());
            EXPECT_EQ(Bytes(image.pixels.get(), image.pixels.get() + image.byteSize), before)
                << "the encoder changed the pixels";
            uint32_t fileSize;
            std::memcpy(&fileSize, file.data() + 24, 4);
            EXPECT_EQ(fileSize, file.size());

            ImageDescriptor decoded;
            ASSERT_EQ(DecodePps(file.data(), file.size(), &decoded), image.byteSize);
            EXPECT_EQ(decoded.flags, flags);
            EXPECT_EQ(decoded.frameCount, 3);
            EXPECT_EQ(Bytes(decoded.pixels.get(), decoded.pixels.get() + decoded.byteSize), before);
            if (flags & IMG_PALETTE && !(flags & IMG_EXTBLOCK)) {
                EXPECT_EQ(decoded.paletteCount, 16);
                EXPECT_EQ(0, std::memcmp(decoded.palette.get(), image.palette.get(), 48));
                // The file holds 16 colours but the decoder provides room for 256, so an index
                // beyond the stored ones still reads a defined colour.
                EXPECT_EQ(decoded.palette[255 * 3], 0) << "widened with black";
            }
            if (flags & IMG_EXTBLOCK) {
                EXPECT_EQ(0, std::memcmp(decoded.palette.get(), extBlock, 32));
                EXPECT_EQ(decoded.colorKey, (flags & IMG_TRANSPARENT) ? 0u : 256u);
            }
            if (flags & IMG_DURATIONS) {
                EXPECT_EQ(decoded.durations[0], 40u);
                EXPECT_EQ(decoded.durations[2], 120u);
            }
            if (flags & IMG_ANCHOR) {
                EXPECT_EQ(decoded.anchorX, -7);
                EXPECT_EQ(decoded.anchorY, 300);
            }
            // The decoded image encodes to the same bytes.
            EXPECT_EQ(EncodePps(decoded, extBlock, type), file);
        }
    }
}

struct FrameInfo {
    uint16_t flags;
    uint32_t duration;
};

// Walks the frame records without decoding them. It trusts the lengths it reads, so it must be
// given a complete file from the encoder, not an empty refusal.
std::vector<FrameInfo> FramesOf(const Bytes& file) {
    uint16_t count;
    std::memcpy(&count, file.data() + 8, 2);
    uint32_t flags;
    std::memcpy(&flags, file.data() + 4, 4);
    uint16_t paletteCount;
    std::memcpy(&paletteCount, file.data() + 28, 2);
    // Frames start after the 32-byte header and whatever table follows it. The extension block
    // takes precedence over a palette, and a 16-colour palette puts the first frame at 32 + 48 =
    // 80.
    size_t at = 32 + ((flags & IMG_EXTBLOCK) ? 32 : (flags & IMG_PALETTE) ? paletteCount * 3 : 0);
    std::vector<FrameInfo> frames;
    for (uint16_t i = 0; i < count; ++i) {
        PpsFrameHeader h;
        // Copied out because coded planes can have odd lengths, which leaves the next header
        // unaligned.
        std::memcpy(&h, file.data() + at, sizeof h);
        frames.push_back({h.flags, h.durationMs});
        // The planes follow their header directly, so the two coded lengths lead to the next
        // record.
        at += sizeof h + h.colourLength + h.alphaLength;
    }
    return frames;
}

// XORing two equal frames leaves only zeros, which run-length coding shrinks to almost nothing.
// Raw storage gains nothing from that, so there the plain form stays.
TEST(Pps, IdenticalFramesAreXorCodedOnlyWhenShorter) {
    std::mt19937 random(3);
    // One frame is made and copied below, because MakeImage would alter a second one.
    ImageDescriptor image = MakeImage(random, 16, 16, 1, IMG_ALPHA);
    // Two identical frames.
    ImageDescriptor two;
    two.width = 16;
    two.height = 16;
    two.frameCount = 2;
    two.flags = IMG_ALPHA;
    two.byteSize = image.byteSize * 2;
    two.pixels.reset(new uint8_t[two.byteSize]);
    std::memcpy(two.pixels.get(), image.pixels.get(), image.byteSize);
    std::memcpy(two.pixels.get() + image.byteSize, image.pixels.get(), image.byteSize);

    std::vector<FrameInfo> best = FramesOf(EncodePps(two, nullptr, PPS_BEST));
    EXPECT_FALSE(best[0].flags & PPS_FRAME_XOR);
    EXPECT_TRUE(best[1].flags & PPS_FRAME_XOR);
    std::vector<FrameInfo> raw = FramesOf(EncodePps(two, nullptr, PPS_RAW));
    EXPECT_FALSE(raw[0].flags & PPS_FRAME_XOR);
    EXPECT_FALSE(raw[1].flags & PPS_FRAME_XOR);
    EXPECT_EQ(raw[1].duration, 0u) << "no durations: frames show 0 ms";
}

// XORing two opaque frames turns alpha 0xFF into 0, so the decoder has to set opacity again
// afterwards. The keyed pixel is the same in both frames and becomes zero in the XOR form too, so
// the colour key can be matched only once the frame's real colours are back.
TEST(Pps, OpaqueXorFramesStayOpaqueAndKeyedPixelsTurnTransparent) {
    // A true-colour image without alpha, keyed on the colour of bytes 11 22 33.
    ImageDescriptor image;
    image.width = 4;
    image.height = 1;
    image.frameCount = 2;
    image.flags = IMG_TRANSPARENT;
    image.colorKey = 0x00112233;  // COLORREF: red 0x33 in the low byte
    image.byteSize = 32;
    const uint8_t pixels[32] = {
        0x11, 0x22, 0x33, 0xFF, 1, 2, 3, 0xFF, 1, 2, 3, 0xFF, 1, 2, 3, 0xFF,
        0x11, 0x22, 0x33, 0xFF, 1, 2, 3, 0xFF, 1, 2, 3, 0xFF, 9, 9, 9, 0xFF,
    };
    image.pixels.reset(new uint8_t[32]);
    std::memcpy(image.pixels.get(), pixels, 32);
    Bytes file = EncodePps(image, nullptr, PPS_BEST);
    ASSERT_TRUE(FramesOf(file)[1].flags & PPS_FRAME_XOR);
    ImageDescriptor decoded;
    ASSERT_EQ(DecodePps(file.data(), file.size(), &decoded), 32u);
    // A frame takes 4 * 4 = 16 bytes and alpha is the fourth byte of a pixel, so the keyed pixel's
    // alpha sits at 3 and 19. Index 28 below starts the last pixel of the second frame, the one
    // that differs.
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(decoded.pixels[frame * 16 + 3], 0) << "key colour, frame " << frame;
        for (int p = 1; p < 4; ++p) EXPECT_EQ(decoded.pixels[frame * 16 + p * 4 + 3], 255);
    }
    EXPECT_EQ(decoded.pixels[28], 9);
}

// Zlib output for random data can be longer than the 64 alpha bytes it stands for, so the decoder
// must not treat the plane's size as the limit of its coded length.
TEST(Pps, IncompressibleAlphaStillDecodes) {
    std::mt19937 random(11);
    ImageDescriptor image = MakeImage(random, 8, 8, 1, IMG_ALPHA);
    for (uint32_t i = 0; i < image.byteSize; ++i) image.pixels[i] = uint8_t(random());
    Bytes file = EncodePps(image, nullptr, PPS_BEST);
    ImageDescriptor decoded;
    ASSERT_EQ(DecodePps(file.data(), file.size(), &decoded), image.byteSize);
    EXPECT_EQ(0, std::memcmp(decoded.pixels.get(), image.pixels.get(), image.byteSize));
}

TEST(Pps, EncoderRefusesWhatItCannotWrite) {
    std::mt19937 random(1);
    ImageDescriptor image = MakeImage(random, 4, 4, 2, IMG_ALPHA);
    for (uint8_t type : {0, 2, 7, 255}) EXPECT_TRUE(EncodePps(image, nullptr, type).empty());
    // Two 4 by 4 frames at 4 bytes a pixel need 128 bytes. With 127 the encoder would have to read
    // past the declared end.
    image.byteSize -= 1;  // shorter than two frames
    EXPECT_TRUE(EncodePps(image, nullptr, PPS_BEST).empty());

    ImageDescriptor noPalette = MakeImage(random, 4, 4, 1, IMG_PALETTE);
    // The flag still promises a palette, so the encoder must check the pointer as well.
    noPalette.palette.reset();
    EXPECT_TRUE(EncodePps(noPalette, nullptr, PPS_BEST).empty());

    // An image without pixels codes empty planes and ends.
    ImageDescriptor empty;
    empty.frameCount = 1;
    empty.flags = IMG_ALPHA;
    for (uint8_t type : {PPS_RAW, PPS_RLE, PPS_RLE_ZLIB, PPS_ZLIB, PPS_BEST}) {
        EXPECT_FALSE(EncodePps(empty, nullptr, type).empty());
    }
}

// A descriptor the tests can compare before and after a failed decode.
ImageDescriptor Sentinel() {
    ImageDescriptor image = OnePixel(IMG_ALPHA, 0x44);
    image.colorKey = 0x123456;
    image.durations.reset(new uint32_t[1]{77});
    return image;
}

// Returns void because the ASSERT macros need it. They guard the dereferences after them, and a
// failure leaves this helper but not the test that called it.
void ExpectSentinel(const ImageDescriptor& image) {
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.byteSize, 4u);
    EXPECT_EQ(image.flags, uint32_t(IMG_ALPHA));
    EXPECT_EQ(image.colorKey, 0x123456u);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.pixels[3], 0x44);
    ASSERT_NE(image.durations, nullptr);
    EXPECT_EQ(image.durations[0], 77u);
}

// Cuts eight files, the two fixtures and six encoded ones, at every length from 0 up to one byte
// short. That puts the cut inside headers, palette, durations and planes in turn.
TEST(Pps, EveryTruncationIsRefusedAndLeavesTheDescriptor) {
    std::mt19937 random(5);
    std::vector<Bytes> fixtures = {FromHex(kOpaquePixelHex), FromHex(kAlphaPixelHex)};
    for (uint32_t flags : {uint32_t(IMG_PALETTE | IMG_ALPHA | IMG_DURATIONS | IMG_ANCHOR), uint32_t(IMG_ALPHA)}) {
        for (uint8_t type : {PPS_RAW, PPS_RLE, PPS_BEST}) {
            fixtures.push_back(EncodePps(MakeImage(random, 7, 5, 3, flags), nullptr, type));
        }
    }
    for (size_t f = 0; f < fixtures.size(); ++f) {
        const Bytes& file = fixtures[f];
        for (size_t n = 0; n < file.size(); ++n) {
            SCOPED_TRACE("fixture " + std::to_string(f) + " cut to " + std::to_string(n));
            // A copy of exactly n bytes, so the sanitizers see any read past it.
            Bytes cut(file.begin(), file.begin() + n);
            ImageDescriptor image = Sentinel();
            ASSERT_EQ(DecodePps(cut.data(), cut.size(), &image), 0u);
            ExpectSentinel(image);
        }
    }
}

// Starts from a valid file and overwrites one field at a time, so the refusal comes from that
// field. Offsets from 32 on lie in the frame header, and 56 is where the alpha plane's zlib data
// begins, after 32 + 20 + 4 bytes. Fields are stored low byte first, so patching a single byte is
// enough for small values.
TEST(Pps, InconsistentHeadersAreRefused) {
    const Bytes good = FromHex(kAlphaPixelHex);
    struct Case {
        const char* label;
        size_t offset;
        Bytes bytes;
    };
    const Case cases[] = {
        {"magic", 0, {'p', 'p', 'x'}},
        {"compression 0", 3, {0}},
        {"compression 2", 3, {2}},
        {"compression 7", 3, {7}},
        {"no frames", 8, {0, 0}},
        {"total size", 20, {8, 0, 0, 0}},
        {"file size beyond the data", 24, {0x42, 0, 0, 0}},
        {"file size inside the header", 24, {0x05, 0, 0, 0}},
        {"frame decoded size", 32 + 16, {8, 0, 0, 0}},
        {"paletted frame of a true-colour image", 32, {0x15}},
        {"no alpha plane flag", 32, {0x10}},
        {"alpha plane too long", 32 + 12, {0x0A, 0, 0, 0}},
        {"colour plane runs on", 32 + 8, {0x05, 0, 0, 0}},
        {"width without pixels to match", 10, {2, 0}},
        {"zlib data damaged", 56 + 3, {0xFF}},
        {"frame count beyond the records", 8, {2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes bad = good;
        // Overwrites bytes in place and never changes the file's length. The size 0x42, for
        // example, claims 66 bytes where 65 are present.
        std::memcpy(bad.data() + c.offset, c.bytes.data(), c.bytes.size());
        ImageDescriptor image = Sentinel();
        EXPECT_EQ(DecodePps(bad.data(), bad.size(), &image), 0u);
        ExpectSentinel(image);
    }
    ImageDescriptor image;
    EXPECT_EQ(DecodePps(nullptr, 0, &image), 0u);
    EXPECT_EQ(DecodePps(good.data(), good.size(), nullptr), 0u);
}

// The header claims 65535 by 63 pixels, 4128705 bytes, while the three coded bytes describe a
// single run of 16383.
TEST(Pps, AHugeClaimIsRefusedBeforeAllocating) {
    // 65535 x 65535 paletted frames coded in a handful of bytes cannot be whole.
    Bytes file = FromHex(
        "70707303 04000000 0100 FFFF 3F00 0000 00000000 00000000 00000000 0000 0000"
        "0100 0000 00000000 03000000 00000000 00000000"
        "FEFF05");
    // Both decoded size fields and the file size are filled in to agree with each other, so a
    // plain comparison of those fields does not give the claim away.
    uint32_t total = 65535u * 63u;
    std::memcpy(file.data() + 20, &total, 4);
    std::memcpy(file.data() + 32 + 16, &total, 4);
    uint32_t size = uint32_t(file.size());
    std::memcpy(file.data() + 24, &size, 4);
    ImageDescriptor image = Sentinel();
    EXPECT_EQ(DecodePps(file.data(), file.size(), &image), 0u);
    ExpectSentinel(image);
}

// The header's size field decides how much is written: 56 bytes here, although 57 are passed. With
// 55 the data is shorter than the header says, and like a wrong signature this returns 0 and
// leaves no file behind.
TEST(WritePpsFile, WritesTheHeadersLengthAndRefusesOtherData) {
    testing_support::TempDir dir;
    Bytes file = FromHex(kOpaquePixelHex);
    Bytes padded = file;
    padded.push_back(0xEE);  // beyond the header's file size: not written
    ASSERT_EQ(WritePpsFile(padded.data(), padded.size(), dir.Path() + "one.pps"), 1);
    EXPECT_EQ(dir.Read("one.pps"), std::string(file.begin(), file.end()));

    Bytes notPps = file;
    notPps[2] = 'x';
    EXPECT_EQ(WritePpsFile(notPps.data(), notPps.size(), dir.Path() + "two.pps"), 0);
    EXPECT_EQ(WritePpsFile(file.data(), file.size() - 1, dir.Path() + "three.pps"), 0);
    EXPECT_FALSE(dir.Exists("two.pps"));
    EXPECT_FALSE(dir.Exists("three.pps"));
}

}  // namespace

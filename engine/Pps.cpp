/*
 * Turns an ImageDescriptor into the bytes of a .pps file and back. Encoding separates colour from
 * alpha where the format needs it, codes each plane by the file's compression type, and tries each
 * frame after the first a second time as its XOR with the frame before. Decoding first walks all
 * records by their stated lengths, and only then allocates the pixels and rebuilds the frames in
 * order, since an XOR frame needs its finished predecessor. PlaneSizesOf gives both directions the
 * same expected lengths.
 */
#include "engine/Pps.h"

#include "engine/Compression.h"
#include "engine/EngineFiles.h"

#include <zlib.h>

#include <bit>
#include <cstring>
#include <optional>

static_assert(std::endian::native == std::endian::little, "the .pps records are copied as little-endian values");

namespace {

constexpr uint8_t kMagic[3] = {0x70, 0x70, 0x73};

// No plane coding expands by more than this: a long repeat packet of five
// bytes gives 16383 three-byte units (9830 : 1) and deflate stays near
// 1032 : 1. A plane that claims more is refused before anything is allocated.
constexpr uint64_t kMaxExpansion = 16384;

bool IsDefinedCompression(uint8_t type) { return type == PPS_RAW || (type >= PPS_RLE && type <= PPS_BEST); }

// --- run-length coding ------------------------------------------------------

// The mark of a unit: non-zero (derived from its value) when it equals a
// neighbour, so that runs become repeat packets; 0 for literal units.
template <unsigned Unit>
uint32_t UnitValue(const uint8_t* data, size_t i) {
    if constexpr (Unit == 1) {
        return data[i];
    } else {
        const uint8_t* p = data + i * 3;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
}

// Finds whether unit i belongs to a run by looking at both neighbours. The offset keeps a run of
// zeros apart from literals: a byte 0 in a run gives 1, a triple 0 gives 0x1000000. Bytes 5 5 7 8
// get the marks 6 6 0 0.
template <unsigned Unit>
uint32_t Mark(const uint8_t* data, size_t count, size_t i) {
    uint32_t value = UnitValue<Unit>(data, i);
    bool run =
        (i > 0 && UnitValue<Unit>(data, i - 1) == value) || (i + 1 < count && UnitValue<Unit>(data, i + 1) == value);
    if (!run) return 0;
    return Unit == 1 ? value + 1 : (value | 0x1000000u);
}

// Calls packet(start, count, isRepeat) for each packet in order.
template <unsigned Unit, typename Packet>
void WalkPackets(const uint8_t* data, size_t count, Packet&& packet) {
    // A packet grows while the marks stay equal, so touching runs of different values split, while
    // unlike literals, all marked 0, share a packet. For 5 5 7 8 the calls are (0, 2, repeat) and
    // (2, 2, literal). A run of 16384 units gives packets of 16383 and 1, the second still a
    // repeat because marks look at the whole input.
    size_t start = 0;
    while (start < count) {
        uint32_t mark = Mark<Unit>(data, count, start);
        size_t end = start + 1;
        while (end < count && end - start < kPpsMaxRun && Mark<Unit>(data, count, end) == mark) { ++end; }
        packet(start, end - start, mark != 0);
        start = end;
    }
}

// Walks the packets twice: the first pass adds up their coded sizes, the second writes through an
// unchecked pointer into a buffer of exactly that size. The size formula and the writing code must
// therefore change together. Bytes 5 5 7 8 come out as 8 5 9 7 8.
template <unsigned Unit>
std::vector<uint8_t> RleEncode(const uint8_t* data, size_t count) {
    size_t total = 0;
    WalkPackets<Unit>(data, count,
                      [&](size_t, size_t n, bool repeat) { total += (n < 64 ? 1 : 2) + (repeat ? 1 : n) * Unit; });
    std::vector<uint8_t> out(total);
    uint8_t* w = out.data();
    WalkPackets<Unit>(data, count, [&](size_t start, size_t n, bool repeat) {
        // Bit 0 of the first byte marks a literal, bit 1 a count that continues in a second byte;
        // the upper six bits hold the low part of the count. A repeat of 100 is written as 146, 1:
        // 100 & 63 is 36, 36 << 2 | 2 is 146, and 100 >> 6 is 1. Two bytes reach 63 + 255 * 64 =
        // 16383, which is kPpsMaxRun.
        uint8_t kind = repeat ? 0 : 1;
        if (n < 64) {
            *w++ = uint8_t(n << 2 | kind);
        } else {
            *w++ = uint8_t((n & 63) << 2 | (kind + 2));
            *w++ = uint8_t(n >> 6);
        }
        size_t bytes = (repeat ? 1 : n) * Unit;
        std::memcpy(w, data + start * Unit, bytes);
        w += bytes;
    });
    return out;
}

// out ^= other, eight bytes at a time.
void XorBytes(uint8_t* out, const uint8_t* other, uint64_t count) {
    // The copies through a and b avoid any alignment demand on the buffers. XORing twice with the
    // same bytes restores the original, so encoder and decoder share this.
    uint64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, out + i, 8);
        std::memcpy(&b, other + i, 8);
        a ^= b;
        std::memcpy(out + i, &a, 8);
    }
    for (; i < count; ++i) out[i] ^= other[i];
}

// --- reading the file -------------------------------------------------------

template <typename T>
T ReadRecord(const uint8_t* at) {
    // Records follow planes of arbitrary length and can start at any address, so they are copied
    // out instead of being read through a cast pointer.
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// The expected lengths of one frame's planes once decoded.
struct PlaneSizes {
    uint64_t frameBytes;
    uint64_t colourBytes;
    uint64_t alphaBytes;  // 0 without IMG_ALPHA
};

PlaneSizes PlaneSizesOf(const PpsHeader& h) {
    // Widened before multiplying: 65535 x 65535 pixels at three bytes each would overflow 32 bits.
    // A 2 x 2 true-colour image has a 12-byte colour plane, plus 4 bytes of alpha with IMG_ALPHA.
    uint64_t pixels = uint64_t(h.width) * h.height;
    bool paletted = IsPalettedImage(h.flags);
    bool alpha = (h.flags & IMG_ALPHA) != 0;
    return {ImageFrameBytes(h.width, h.height, h.flags), paletted ? pixels : pixels * 3, alpha ? pixels : 0};
}

// One frame record located inside the buffer.
struct FrameRecord {
    PpsFrameHeader header;
    const uint8_t* colour;
    const uint8_t* alpha;
};

bool DecodePlane(const uint8_t* plane, size_t planeBytes, bool zlib, unsigned unit, uint8_t* out, size_t outBytes) {
    // The limit is tested in 64 bits before either decoder runs: a 10-byte plane may stand for
    // 163840 bytes at most.
    if (uint64_t(planeBytes) * kMaxExpansion < outBytes) return false;
    return zlib ? InflatePlane(plane, planeBytes, out, outBytes) : RleDecode(plane, planeBytes, unit, out, outBytes);
}

// Decodes one frame record into `out` (frameBytes long). `colourScratch` and
// `alphaScratch` are buffers of the planes' decoded lengths.
bool DecodeFrame(const PpsHeader& h, const PlaneSizes& sizes, const FrameRecord& frame, uint8_t* out,
                 uint8_t* colourScratch, uint8_t* alphaScratch) {
    const bool paletted = IsPalettedImage(h.flags);
    const uint64_t pixels = uint64_t(h.width) * h.height;
    if (h.compression == PPS_RAW) {
        // Raw frames already hold whole pixels; the copy relies on DecodePps having required
        // colourLength to equal frameBytes.
        std::memcpy(out, frame.colour, sizes.frameBytes);
        return true;
    }
    // Type 4 mixes run-length colour with zlib alpha, so the two choices are made apart. For type
    // 6 only PPS_FRAME_ZLIB is consulted; a frame without it is decoded as run-length.
    bool colourZlib = h.compression == PPS_ZLIB || (h.compression == PPS_BEST && (frame.header.flags & PPS_FRAME_ZLIB));
    bool alphaZlib = h.compression != PPS_RLE;
    unsigned unit = paletted ? 1 : 3;
    // A paletted image without alpha decodes its index plane in place.
    uint8_t* colour = (paletted && sizes.alphaBytes == 0) ? out : colourScratch;
    if (!DecodePlane(frame.colour, frame.header.colourLength, colourZlib, unit, colour, sizes.colourBytes)) {
        return false;
    }
    if (sizes.alphaBytes != 0 &&
        !DecodePlane(frame.alpha, frame.header.alphaLength, alphaZlib, 1, alphaScratch, sizes.alphaBytes)) {
        return false;
    }
    if (colour != out) {
        MergePixels(colour, sizes.alphaBytes ? alphaScratch : nullptr, out, pixels, paletted ? 8 : 32);
    }
    return true;
}

// True-colour frames without an alpha plane are opaque, except that a keyed
// image keeps its transparency: pixels of the key colour get alpha 0.
void SetOpaqueAlpha(uint8_t* frame, uint64_t pixels, const PpsHeader& h) {
    const bool keyed = (h.flags & IMG_TRANSPARENT) != 0;
    // The key has red in its low byte while pixels are stored blue first: key 0x0000FF matches the
    // pixel bytes 0, 0, 255.
    const uint8_t keyB = uint8_t(h.colorKey >> 16), keyG = uint8_t(h.colorKey >> 8), keyR = uint8_t(h.colorKey);
    for (uint64_t i = 0; i < pixels; ++i) {
        uint8_t* p = frame + i * 4;
        p[3] = (keyed && p[0] == keyB && p[1] == keyG && p[2] == keyR) ? 0 : 255;
    }
}

// --- writing the file -------------------------------------------------------

struct EncodedFrame {
    uint16_t flags = 0;
    std::vector<uint8_t> colour;
    std::vector<uint8_t> alpha;
    bool ok = true;
    size_t Length() const { return colour.size() + alpha.size(); }
};

// `frame` is either the image's own pixels or their XOR with the previous frame; the caller adds
// PPS_FRAME_XOR. The flags set here must agree with the file header, as DecodePps refuses a frame
// whose paletted or alpha bit differs. Raw frames return before PPS_FRAME_ALPHA is set because
// their alpha stays inside the pixels.
EncodedFrame EncodeFrame(const uint8_t* frame, const ImageDescriptor& image, uint8_t type, const PlaneSizes& sizes) {
    EncodedFrame result;
    const bool paletted = IsPalettedImage(image.flags);
    const uint64_t pixels = uint64_t(image.width) * image.height;
    if (paletted) result.flags |= PPS_FRAME_PALETTED;
    if (type == PPS_RAW) {
        result.colour.assign(frame, frame + sizes.frameBytes);
        return result;
    }
    std::vector<uint8_t> colourPlane;
    std::vector<uint8_t> alphaPlane;
    const uint8_t* colour = frame;  // paletted without alpha: the frame itself
    // alphaPlane needs its full length even without IMG_ALPHA, as SplitPixels writes an alpha byte
    // for each pixel; true-colour images without the flag just do not store the plane.
    if (sizes.alphaBytes != 0 || !paletted) {
        colourPlane.resize(sizes.colourBytes);
        alphaPlane.resize(pixels);
        SplitPixels(frame, colourPlane.data(), alphaPlane.data(), pixels, paletted ? 8 : 32);
        colour = colourPlane.data();
    }
    auto rle = [&](const uint8_t* data, size_t units, bool triples) {
        return triples ? RleEncodeTriples(data, units) : RleEncodeBytes(data, units);
    };
    switch (type) {
        case PPS_RLE:
        case PPS_RLE_ZLIB: result.colour = rle(colour, pixels, !paletted); break;
        case PPS_ZLIB:
            result.colour = DeflatePlane(colour, sizes.colourBytes);
            // Even empty input gives a non-empty zlib stream, so an empty result can only mean
            // failure.
            result.ok = !result.colour.empty();
            break;
        default:
            // Run-length coding cannot fail, so the best plane always exists.
            result.colour = EncodeBestPlane(colour, sizes.colourBytes, image.flags, &result.flags);
            break;
    }
    if (sizes.alphaBytes != 0) {
        result.flags |= PPS_FRAME_ALPHA;
        if (type == PPS_RLE) {
            result.alpha = RleEncodeBytes(alphaPlane.data(), pixels);
        } else {
            result.alpha = DeflatePlane(alphaPlane.data(), pixels);
            result.ok = result.ok && !result.alpha.empty();
        }
    }
    return result;
}

void Append(std::vector<uint8_t>& out, const void* data, size_t bytes) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + bytes);
}

}  // namespace

std::vector<uint8_t> RleEncodeBytes(const uint8_t* data, size_t count) { return RleEncode<1>(data, count); }

std::vector<uint8_t> RleEncodeTriples(const uint8_t* data, size_t count) { return RleEncode<3>(data, count); }

// r and w advance only after a packet's bytes were checked, so r stays within planeBytes and w
// within outBytes, and the subtractions in the checks cannot wrap. Tracing 8 5 9 7 8 with
// unitBytes 1: 8 is a repeat of 2, giving 5 5; 9 is a literal of 2, giving 7 8.
bool RleDecode(const uint8_t* plane, size_t planeBytes, unsigned unitBytes, uint8_t* out, size_t outBytes) {
    size_t r = 0;
    size_t w = 0;
    while (r < planeBytes) {
        uint8_t first = plane[r++];
        size_t count = first >> 2;
        bool isLong = (first & 2) != 0;
        bool isLiteral = (first & 1) != 0;
        if (isLong) {
            if (r >= planeBytes) return false;
            count |= size_t(plane[r++]) << 6;
        }
        if (count == 0) return false;
        size_t outLen = count * unitBytes;
        if (outLen > outBytes - w) return false;
        if (isLiteral) {
            if (outLen > planeBytes - r) return false;
            std::memcpy(out + w, plane + r, outLen);
            r += outLen;
        } else {
            if (unitBytes > planeBytes - r) return false;
            const uint8_t* unit = plane + r;
            r += unitBytes;
            if (unitBytes == 1) {
                std::memset(out + w, unit[0], count);
            } else {
                for (size_t i = 0; i < count; ++i) std::memcpy(out + w + i * 3, unit, 3);
            }
        }
        w += outLen;
    }
    // Input may also end cleanly after too few packets, which leaves part of the output unwritten;
    // this test turns that into a failure.
    return w == outBytes;
}

std::vector<uint8_t> DeflatePlane(const uint8_t* data, size_t count) {
    static const uint8_t kNothing = 0;  // zlib wants a valid pointer even for no input
    std::optional<std::vector<uint8_t>> packed = CompressBuffer(count ? data : &kNothing, count);
    return packed ? std::move(*packed) : std::vector<uint8_t>{};
}

bool InflatePlane(const uint8_t* plane, size_t planeBytes, uint8_t* out, size_t outBytes) {
    uLongf length = uLongf(outBytes);
    uint8_t spare = 0;  // zlib wants room even when nothing is expected
    int rc = uncompress(outBytes ? out : &spare, &length, plane, uLong(planeBytes));
    // uncompress itself fails when the stream holds more than outBytes; comparing the length
    // afterwards catches a stream that holds less.
    return rc == Z_OK && length == outBytes;
}

std::vector<uint8_t> EncodeBestPlane(const uint8_t* data, size_t bytes, uint32_t imageFlags, uint16_t* frameFlags) {
    bool byteUnits = IsPalettedImage(imageFlags);
    std::vector<uint8_t> rle = byteUnits ? RleEncodeBytes(data, bytes) : RleEncodeTriples(data, bytes / 3);
    std::vector<uint8_t> zlib = DeflatePlane(data, bytes);
    // A failed deflate comes back empty and must not win by being shortest; run-length then stands
    // in for it.
    if (!zlib.empty() && zlib.size() < rle.size()) {
        *frameFlags |= PPS_FRAME_ZLIB;
        return zlib;
    }
    *frameFlags |= PPS_FRAME_RLE;
    return rle;
}

void SplitPixels(const uint8_t* pixels, uint8_t* colour, uint8_t* alpha, size_t pixelCount, int bits) {
    if (bits == 32) {
        for (size_t i = 0; i < pixelCount; ++i) {
            std::memcpy(colour + i * 3, pixels + i * 4, 3);
            alpha[i] = pixels[i * 4 + 3];
        }
    } else {
        for (size_t i = 0; i < pixelCount; ++i) {
            colour[i] = pixels[i * 2];
            alpha[i] = pixels[i * 2 + 1];
        }
    }
}

void MergePixels(const uint8_t* colour, const uint8_t* alpha, uint8_t* pixels, size_t pixelCount, int bits) {
    if (bits == 32) {
        for (size_t i = 0; i < pixelCount; ++i) {
            const uint8_t* c = colour + i * 3;
            // Builds the pixel as one number and copies it whole; on a little-endian machine c[0]
            // lands in byte 0 and alpha in byte 3, the layout SplitPixels reads.
            const uint32_t pixel =
                uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(alpha ? alpha[i] : 255) << 24;
            std::memcpy(pixels + i * 4, &pixel, 4);
        }
    } else {
        for (size_t i = 0; i < pixelCount; ++i) {
            pixels[i * 2] = colour[i];
            pixels[i * 2 + 1] = alpha ? alpha[i] : 255;
        }
    }
}

std::vector<uint8_t> EncodePps(const ImageDescriptor& image, const uint8_t* extBlock, uint8_t compression) {
    if (!IsDefinedCompression(compression) || image.frameCount == 0) return {};
    const uint32_t flags = image.flags & ~uint32_t(IMG_FRAME_CHANGED);
    PpsHeader header{};
    std::memcpy(header.magic, kMagic, 3);
    header.compression = compression;
    header.flags = flags;
    header.frameCount = image.frameCount;
    header.width = image.width;
    header.height = image.height;
    header.colorKey = image.colorKey;
    header.paletteCount = image.paletteCount;
    const PlaneSizes sizes = PlaneSizesOf(header);
    const uint64_t total = sizes.frameBytes * image.frameCount;
    if (total > UINT32_MAX || (total != 0 && (!image.pixels || image.byteSize < total))) return {};

    const bool extended = (flags & IMG_EXTBLOCK) != 0;
    // Extension block and palette share offset 32, so IMG_EXTBLOCK rules the palette out even if
    // IMG_PALETTE is set too.
    const bool withPalette = !extended && (flags & IMG_PALETTE);
    const size_t paletteBytes = withPalette ? size_t(image.paletteCount) * 3 : 0;
    if (paletteBytes != 0 && (!image.palette || PaletteBytes(image) < paletteBytes)) return {};

    std::vector<EncodedFrame> frames;
    frames.reserve(image.frameCount);
    std::vector<uint8_t> xored(sizes.frameBytes);
    uint64_t fileSize = 32 + (extended ? kImageExtBlockBytes : paletteBytes);
    for (uint32_t n = 0; n < image.frameCount; ++n) {
        const uint8_t* frame = image.pixels.get() + n * sizes.frameBytes;
        EncodedFrame plain = EncodeFrame(frame, image, compression, sizes);
        if (!plain.ok) return {};
        // The XOR is taken against the previous frame's source pixels, whose colours the decoder
        // has restored by the time it needs them. An unchanged frame becomes all zeros: 10000
        // one-byte pixels shrink to a single 3-byte repeat packet under run-length coding.
        if (n > 0) {
            const uint8_t* previous = frame - sizes.frameBytes;
            std::memcpy(xored.data(), frame, sizes.frameBytes);
            XorBytes(xored.data(), previous, sizes.frameBytes);
            EncodedFrame delta = EncodeFrame(xored.data(), image, compression, sizes);
            if (!delta.ok) return {};
            // Strictly shorter only, so a tie keeps the frame that needs no predecessor. Raw
            // frames have equal lengths either way and so are never stored as XOR.
            if (delta.Length() < plain.Length()) {
                delta.flags |= PPS_FRAME_XOR;
                plain = std::move(delta);
            }
        }
        fileSize += sizeof(PpsFrameHeader) + plain.Length();
        frames.push_back(std::move(plain));
    }
    if (flags & IMG_ANCHOR) fileSize += kPpsAnchorTrailerBytes;
    // Checked on the 64-bit sum before anything is narrowed; each plane length is below the file
    // size, so it fits its 32-bit field too.
    if (fileSize > UINT32_MAX) return {};
    header.totalDecodedSize = uint32_t(total);
    header.fileSize = uint32_t(fileSize);

    std::vector<uint8_t> out;
    out.reserve(fileSize);
    Append(out, &header, sizeof header);
    if (extended) {
        uint8_t zeros[kImageExtBlockBytes] = {};
        Append(out, extBlock ? extBlock : zeros, kImageExtBlockBytes);
    } else if (paletteBytes != 0) {
        Append(out, image.palette.get(), paletteBytes);
    }
    for (uint32_t n = 0; n < image.frameCount; ++n) {
        const EncodedFrame& f = frames[n];
        PpsFrameHeader fh{};
        fh.flags = f.flags;
        // Single images store no duration; without durations a frame shows 0 ms.
        if (image.frameCount > 1 && (flags & IMG_DURATIONS) && image.durations) { fh.durationMs = image.durations[n]; }
        fh.colourLength = uint32_t(f.colour.size());
        fh.alphaLength = uint32_t(f.alpha.size());
        fh.decodedSize = uint32_t(sizes.frameBytes);
        Append(out, &fh, sizeof fh);
        Append(out, f.colour.data(), f.colour.size());
        Append(out, f.alpha.data(), f.alpha.size());
    }
    if (flags & IMG_ANCHOR) {
        int16_t trailer[2] = {image.anchorY, image.anchorX};
        Append(out, trailer, sizeof trailer);
    }
    return out;
}

// Works in three stages: check the header, locate and check all records, then decode into a local
// descriptor. `out` is written only after the last frame succeeded, which is what keeps it
// unchanged on failure.
uint32_t DecodePps(const uint8_t* data, size_t size, ImageDescriptor* out) {
    if (data == nullptr || out == nullptr || size < sizeof(PpsHeader) || std::memcmp(data, kMagic, 3) != 0) {
        return 0;
    }
    const PpsHeader h = ReadRecord<PpsHeader>(data);
    if (!IsDefinedCompression(h.compression) || h.frameCount == 0 || h.fileSize > size ||
        h.fileSize < sizeof(PpsHeader)) {
        return 0;
    }
    const size_t end = h.fileSize;  // bytes past the header's file size are not ours
    const PlaneSizes sizes = PlaneSizesOf(h);
    // Ties the dimensions to the header's 32-bit total, the size later allocated for the pixels.
    if (sizes.frameBytes == 0 || sizes.frameBytes * h.frameCount != h.totalDecodedSize) return 0;

    const bool extended = (h.flags & IMG_EXTBLOCK) != 0;
    const bool withPalette = !extended && (h.flags & IMG_PALETTE);
    const bool paletted = IsPalettedImage(h.flags);
    // In raw files alpha sits inside the frame's bytes, so their records must neither flag nor
    // measure an alpha plane.
    const bool withAlphaPlane = sizes.alphaBytes != 0 && h.compression != PPS_RAW;
    size_t at = sizeof(PpsHeader);
    const size_t blockBytes = extended ? kImageExtBlockBytes : (withPalette ? size_t(h.paletteCount) * 3 : 0);
    if (blockBytes > end - at) return 0;
    const uint8_t* block = data + at;
    at += blockBytes;

    // First locate and check every frame record, so that nothing is
    // allocated for a file that cannot be whole.
    std::vector<FrameRecord> frames(h.frameCount);
    for (FrameRecord& f : frames) {
        // Each length is compared with what remains, end - at, before `at` moves past it; forming
        // at + length first could overflow a 32-bit size_t.
        if (sizeof(PpsFrameHeader) > end - at) return 0;
        f.header = ReadRecord<PpsFrameHeader>(data + at);
        at += sizeof(PpsFrameHeader);
        const PpsFrameHeader& fh = f.header;
        if (fh.decodedSize != sizes.frameBytes) return 0;
        if (((fh.flags & PPS_FRAME_PALETTED) != 0) != paletted) return 0;
        if (((fh.flags & PPS_FRAME_ALPHA) != 0) != withAlphaPlane) return 0;
        if (!withAlphaPlane && fh.alphaLength != 0) return 0;
        if (h.compression == PPS_RAW && fh.colourLength != sizes.frameBytes) return 0;
        if (fh.colourLength > end - at) return 0;
        f.colour = data + at;
        at += fh.colourLength;
        if (fh.alphaLength > end - at) return 0;
        f.alpha = data + at;
        at += fh.alphaLength;
    }
    const uint8_t* trailer = nullptr;
    if (h.flags & IMG_ANCHOR) {
        if (kPpsAnchorTrailerBytes > end - at) return 0;
        trailer = data + at;
        at += kPpsAnchorTrailerBytes;
    }
    if (at != end) return 0;
    for (const FrameRecord& f : frames) {
        if (h.compression == PPS_RAW) continue;
        // The same limit as in DecodePlane, tested for all frames before pixels are allocated. A
        // 640 x 480 true-colour plane of 921600 bytes needs at least 57 coded bytes, as 56 * 16384
        // is only 917504.
        if (uint64_t(f.header.colourLength) * kMaxExpansion < sizes.colourBytes) return 0;
        if (uint64_t(f.header.alphaLength) * kMaxExpansion < sizes.alphaBytes) return 0;
    }

    ImageDescriptor image;
    image.width = h.width;
    image.height = h.height;
    image.byteSize = h.totalDecodedSize;
    image.colorKey = h.colorKey;
    image.frameCount = h.frameCount;
    image.flags = h.flags & ~uint32_t(IMG_FRAME_CHANGED);
    image.paletteCount = h.paletteCount;
    if (extended) {
        image.palette.reset(new uint8_t[kImageExtBlockBytes]);
        std::memcpy(image.palette.get(), block, kImageExtBlockBytes);
        if (!(h.flags & IMG_TRANSPARENT)) image.colorKey = 256;
    } else if (withPalette) {
        // Indices are bytes: every one of them must find an entry.
        size_t entries = h.paletteCount < 256 ? 256 : h.paletteCount;
        // With paletteCount 16, 768 zeroed bytes are allocated and 48 copied, so index 200 still
        // reads inside the buffer.
        image.palette.reset(new uint8_t[entries * 3]());
        std::memcpy(image.palette.get(), block, blockBytes);
    }
    if (h.flags & IMG_DURATIONS) image.durations.reset(new uint32_t[h.frameCount]());
    image.pixels.reset(new uint8_t[h.totalDecodedSize]);

    std::vector<uint8_t> colourScratch(sizes.colourBytes);
    std::vector<uint8_t> alphaScratch(sizes.alphaBytes);
    const uint64_t pixels = uint64_t(h.width) * h.height;
    for (uint32_t n = 0; n < h.frameCount; ++n) {
        uint8_t* frame = image.pixels.get() + n * sizes.frameBytes;
        if (!DecodeFrame(h, sizes, frames[n], frame, colourScratch.data(), alphaScratch.data())) { return 0; }
        // The previous frame is complete by now, its own XOR undone, so chains of XOR frames
        // resolve in order. The flag has no effect on frame 0, which has no predecessor.
        if (n > 0 && (frames[n].header.flags & PPS_FRAME_XOR))
            XorBytes(frame, frame - sizes.frameBytes, sizes.frameBytes);
        // After the XOR: the alpha of an opaque frame is not XOR data.
        if (!paletted && !(h.flags & IMG_ALPHA)) SetOpaqueAlpha(frame, pixels, h);
        if (image.durations) image.durations[n] = frames[n].header.durationMs;
    }

    out->width = image.width;
    out->height = image.height;
    out->pixels = std::move(image.pixels);
    out->byteSize = image.byteSize;
    out->colorKey = image.colorKey;
    out->frameCount = image.frameCount;
    out->flags = image.flags;
    out->palette = std::move(image.palette);
    out->paletteCount = image.paletteCount;
    out->durations = std::move(image.durations);
    // Without a trailer the anchors already in `out` stay as they are.
    if (trailer) {
        out->anchorY = ReadRecord<int16_t>(trailer);
        out->anchorX = ReadRecord<int16_t>(trailer + 2);
    }
    return h.totalDecodedSize;
}

int WritePpsFile(const uint8_t* data, size_t size, const std::string& path) {
    if (data == nullptr || size < sizeof(PpsHeader) || std::memcmp(data, kMagic, 3) != 0) return 0;
    const PpsHeader h = ReadRecord<PpsHeader>(data);
    // The frames are not decoded here, so a damaged plane is written as it is.
    if (h.fileSize > size) return 0;
    return WriteWholeFile(path, data, h.fileSize) ? 1 : 0;
}

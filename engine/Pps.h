#pragma once
// The engine's own multi-frame image format, ".pps": a 32-byte header, an
// optional palette or 32-byte extension block, one record per frame (a
// 20-byte header, a colour plane and an optional alpha plane) and an
// optional 4-byte anchor trailer. Planes are run-length coded, zlib data or
// raw; a frame after the first may be stored as the XOR with the frame
// before it when that codes shorter.
//
//   offset  0  "pps", compression type
//           4  image flags          8  frame count, width, height, 0
//          16  colour key          20  total decoded size
//          24  file size           28  palette count, 0
//          32  extension block (32 bytes) or palette (3 x count: R, G, B)
//   per frame: flags u16, 0 u16, duration, colour length, alpha length,
//              decoded size (u32 each), colour plane, alpha plane
//   trailer (IMG_ANCHOR): anchorY i16, anchorX i16
//
// The decoder reads files from outside: it checks every length against the
// buffer and against the sizes the image's dimensions give before it reads
// or writes, and refuses the file otherwise.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ImageDescriptor.h"

// Header byte 3: how planes are coded. Types 0, 2 and above 6 do not exist.
enum PpsCompression : uint8_t {
    PPS_RAW = 1,       // the colour plane is the frame's decoded bytes; no alpha plane
    PPS_RLE = 3,       // colour and alpha run-length coded
    PPS_RLE_ZLIB = 4,  // colour run-length, alpha zlib
    PPS_ZLIB = 5,      // colour and alpha zlib
    PPS_BEST = 6,      // colour run-length or zlib, whichever is shorter; alpha zlib
};

enum PpsFrameFlags : uint16_t {
    PPS_FRAME_PALETTED = 0x01,  // the colour plane holds 1-byte indices
    PPS_FRAME_ALPHA = 0x04,     // a separate alpha plane follows the colour plane
    PPS_FRAME_RLE = 0x10,       // type 6: the colour plane is run-length coded
    PPS_FRAME_ZLIB = 0x20,      // type 6: the colour plane is zlib data
    PPS_FRAME_XOR = 0x40,       // stored as the XOR with the previous frame
};

#pragma pack(push, 1)
struct PpsHeader {
    uint8_t magic[3];
    uint8_t compression;
    uint32_t flags;
    uint16_t frameCount;
    uint16_t width;
    uint16_t height;
    uint16_t zero1;
    uint32_t colorKey;
    uint32_t totalDecodedSize;
    uint32_t fileSize;
    uint16_t paletteCount;
    uint16_t zero2;
};
struct PpsFrameHeader {
    uint16_t flags;
    uint16_t zero;
    uint32_t durationMs;
    uint32_t colourLength;
    uint32_t alphaLength;
    uint32_t decodedSize;
};
#pragma pack(pop)
static_assert(sizeof(PpsHeader) == 32);
static_assert(sizeof(PpsFrameHeader) == 20);

inline constexpr size_t kPpsAnchorTrailerBytes = 4;
// Longest run one packet codes.
inline constexpr uint32_t kPpsMaxRun = 16383;

// Encodes the image as a whole ".pps" file. extBlock (32 bytes, may be null
// for zeros) is written only for IMG_EXTBLOCK images. Empty when the type is
// not defined, the pixels are shorter than the frames need, a palette is
// missing, or zlib fails. The image is not changed.
std::vector<uint8_t> EncodePps(const ImageDescriptor& image, const uint8_t* extBlock, uint8_t compression);

// Decodes a ".pps" file of `size` bytes into `out`. Returns the total decoded
// size, or 0 when the data is not a whole, consistent ".pps" file; on failure
// `out` is left as it was. Palettes are widened to 256 entries (black past
// paletteCount). id, framesPerRow, addedTime and reserved are not touched.
uint32_t DecodePps(const uint8_t* data, size_t size, ImageDescriptor* out);

// Writes the header's file size worth of bytes to path. 0 when the buffer is
// not a ".pps" file or is shorter than its header says, else the file
// writer's result (1 written, 0 failed).
int WritePpsFile(const uint8_t* data, size_t size, const std::string& path);

// Plane helpers.
std::vector<uint8_t> RleEncodeBytes(const uint8_t* data, size_t count);
std::vector<uint8_t> RleEncodeTriples(const uint8_t* data, size_t count);  // count in units
// Expands run-length packets of unitBytes (1 or 3) into exactly outBytes
// bytes; false when a packet is malformed, the input ends early or runs on,
// or the output would not come out at exactly that length.
[[nodiscard]] bool RleDecode(const uint8_t* plane, size_t planeBytes, unsigned unitBytes, uint8_t* out,
                             size_t outBytes);
// One zlib stream (compress at the default level); empty when zlib fails.
std::vector<uint8_t> DeflatePlane(const uint8_t* data, size_t count);
// Inflates into exactly outBytes bytes; false otherwise.
[[nodiscard]] bool InflatePlane(const uint8_t* plane, size_t planeBytes, uint8_t* out, size_t outBytes);
// Type 6 colour plane: the shorter of run-length and zlib (run-length on a
// tie), with PPS_FRAME_ZLIB or PPS_FRAME_RLE added to frameFlags.
std::vector<uint8_t> EncodeBestPlane(const uint8_t* data, size_t bytes, uint32_t imageFlags, uint16_t* frameFlags);
// bits 32: 4-byte pixels into a 3-byte colour plane and an alpha plane;
// bits 8: index/alpha pairs into an index plane and an alpha plane.
void SplitPixels(const uint8_t* pixels, uint8_t* colour, uint8_t* alpha, size_t pixelCount, int bits);
// The inverse; a null alpha plane gives alpha 255 (bits 32 only).
void MergePixels(const uint8_t* colour, const uint8_t* alpha, uint8_t* pixels, size_t pixelCount, int bits);

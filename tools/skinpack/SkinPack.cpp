// skinpack: builds and inspects the skin's resource packages and ".pps"
// images.
//
//   skinpack pack <folder> <out.zxr> [--pps]
//   skinpack list <pkg>
//   skinpack extract <pkg> <lookup name> [out]
//   skinpack topps <in.png> <out.pps> [--frames N] [--durations ms,...] [--type 1|3|4|5|6] [--anchor x,y]
//   skinpack topng <in.pps> <out.png>
//   skinpack info <x.pps>
//
// Names on the command line and on disk are UTF-8; inside packages they are
// GBK, as the engine hashes them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/EngineFiles.h"
#include "engine/ImageDescriptor.h"
#include "engine/Pps.h"
#include "engine/ResourceKey.h"
#include "engine/ResourceModule.h"
#include "engine/ResourcePackage.h"
#include "platform/Gbk.h"
#include "platform/ImageDecode.h"
#include "tools/skinpack/PngWrite.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Hands back exit status 1, so a command can end with return Fail(...). Messages go to stderr
// because extract may be writing an entry's bytes to stdout.
int Fail(const std::string& message) {
    std::cerr << "skinpack: " << message << "\n";
    return 1;
}

int Usage() {
    std::cerr << "usage: skinpack pack <folder> <out.zxr> [--pps]\n"
                 "       skinpack list <pkg>\n"
                 "       skinpack extract <pkg> <lookup name> [out]\n"
                 "       skinpack topps <in.png> <out.pps> [--frames N] [--durations ms,...] "
                 "[--type 1|3|4|5|6] [--anchor x,y]\n"
                 "       skinpack topng <in.pps> <out.png>\n"
                 "       skinpack info <x.pps>\n";
    return 2;
}

// An empty file gives an empty vector and a file that cannot be opened gives nullopt, so callers
// must test the optional and not the size.
std::optional<Bytes> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

std::string Gbk(const std::string& utf8) { return platform::Utf8ToGbk(utf8, platform::Unmappable::Question); }
std::string Utf8(const std::string& gbk) { return platform::GbkToUtf8(gbk); }

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

// --- images -----------------------------------------------------------------

// A decoded file as a descriptor: a strip of `frames` frames stacked
// downwards (or the file's own frames) becomes a multi-frame image.
std::optional<ImageDescriptor> ToDescriptor(const platform::DecodedImage& decoded, int frames, std::string& error) {
    ImageDescriptor image;
    const size_t bpp = size_t(decoded.BytesPerPixel());
    int height = decoded.height;
    int count = int(decoded.frames.size());
    // A strip is split by changing the numbers alone, since frames stacked downwards already lie
    // one after another in memory. A picture 120 high with --frames 4 becomes 4 frames of 30. A
    // file that brings several frames of its own cannot be split again.
    if (frames > 1) {
        if (count != 1 || decoded.height % frames != 0) {
            error = "the image's height is not a multiple of the frame count";
            return std::nullopt;
        }
        height = decoded.height / frames;
        count = frames;
    }
    if (decoded.width > 65535 || height > 65535 || count > 65535) {
        error = "the image is too large for a .pps";
        return std::nullopt;
    }
    image.width = uint16_t(decoded.width);
    image.height = uint16_t(height);
    image.frameCount = uint16_t(count);
    image.framesPerRow = 1;
    Bytes all;
    for (const auto& frame : decoded.frames) all.insert(all.end(), frame.pixels.begin(), frame.pixels.end());
    // decoded.height is still the height of the whole strip here, so the product holds for split
    // and unsplit images alike: 10 x 120 at 4 bytes per pixel needs 4800 bytes.
    if (all.size() != size_t(decoded.width) * decoded.height * bpp * decoded.frames.size()) {
        error = "the decoder gave frames of different sizes";
        return std::nullopt;
    }
    image.byteSize = uint32_t(all.size());
    image.pixels.reset(new uint8_t[all.size()]);
    std::memcpy(image.pixels.get(), all.data(), all.size());
    if (decoded.hasAlpha) image.flags |= IMG_ALPHA;
    if (decoded.isPaletted) {
        image.flags |= IMG_PALETTE;
        image.paletteCount = uint16_t(decoded.paletteCount);
        // Room for 256 entries of 3 bytes, zeroed so that entries the file does not supply are
        // black. Taking the smaller size keeps the copy inside both buffers.
        image.palette.reset(new uint8_t[768]());
        std::memcpy(image.palette.get(), decoded.palette.data(), std::min<size_t>(768, decoded.palette.size()));
        // An index is one byte, so 256 matches no pixel and means that there is no colour key.
        image.colorKey = 256;
        if (decoded.isTransparent) {
            image.flags |= IMG_TRANSPARENT;
            image.colorKey = decoded.colorKey;
        }
    }
    // Only a file's own frames bring durations. A strip cut with --frames has a single decoded
    // frame, so indexing decoded.frames up to count would run past its end.
    if (count > 1 && frames <= 1) {
        image.flags |= IMG_DURATIONS;
        image.durations.reset(new uint32_t[count]);
        for (int i = 0; i < count; ++i) image.durations[i] = decoded.frames[size_t(i)].durationMs;
    }
    return image;
}

// The format comes from the extension, not from the content. Each failure leaves its message in
// error, which callers pass to Fail.
std::optional<ImageDescriptor> LoadImageFile(const std::string& path, int frames, std::string& error) {
    std::optional<Bytes> bytes = ReadBytes(path);
    if (!bytes) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    platform::DecodedImage decoded;
    const platform::ImageFormat format =
        platform::ImageFormatFromExtension(std::filesystem::path(path).extension().string());
    if (platform::ImageDecodeError e = platform::DecodeImage(format, bytes->data(), bytes->size(), decoded);
        e != platform::ImageDecodeError::None) {
        error = path + ": " + platform::ImageDecodeErrorName(e);
        return std::nullopt;
    }
    return ToDescriptor(decoded, frames, error);
}

std::optional<ImageDescriptor> LoadPps(const std::string& path, std::string& error) {
    std::optional<Bytes> bytes = ReadBytes(path);
    ImageDescriptor image;
    if (!bytes || DecodePps(bytes->data(), bytes->size(), &image) == 0) {
        error = path + " is not a readable .pps image";
        return std::nullopt;
    }
    return image;
}

// --- packages ---------------------------------------------------------------

struct PackItem {
    std::string lookup;  // GBK
    std::string source;  // UTF-8 file name, for messages
    std::string extension;
    Bytes bytes;
};

// Works in three passes: read and convert the files, sort them and refuse colliding keys, then lay
// out header, directory and contents in memory. The output is written last, so a failure before
// that leaves an existing package untouched.
int Pack(const std::string& folder, const std::string& out, bool toPps) {
    std::vector<PackItem> items;
    std::error_code ec;
    // A listing that breaks off ends the loop and is reported after it, so a partial list is not
    // packed.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;  // one folder, no sub-folders
        const std::string utf8 = it->path().filename().string();
        const std::string gbk = platform::Utf8ToGbk(utf8, platform::Unmappable::Drop);
        // Keys are made from the GBK bytes, so a name that changes on the way to GBK and back
        // could not be found under its own name. Such a file is skipped with a message and packing
        // goes on.
        if (platform::GbkToUtf8(gbk) != utf8) {
            std::cerr << "skinpack: skipped " << utf8 << ": the name has no GBK form\n";
            continue;
        }
        PackItem item{LookupNameOf(gbk), utf8, GetFileExt(gbk), {}};
        std::optional<Bytes> bytes = ReadBytes(it->path());
        if (!bytes) return Fail("cannot read " + it->path().string());
        item.bytes = std::move(*bytes);
        // Only files of the image class are converted, and a .pps goes in as it is. The lookup
        // name stays that of the source file. The frame count of 1 keeps the file's own frames and
        // durations.
        if (toPps && ClassExtensionOf(item.extension) == ".imge" && item.extension != ".pps") {
            std::string error;
            std::optional<ImageDescriptor> image = LoadImageFile(it->path().string(), 1, error);
            if (!image) return Fail(error);
            item.bytes = EncodePps(*image, nullptr, PPS_BEST);
            if (item.bytes.empty()) return Fail("cannot encode " + utf8 + " as .pps");
            item.extension = ".pps";
        }
        items.push_back(std::move(item));
    }
    if (ec) return Fail("cannot list " + folder + ": " + ec.message());
    if (items.empty()) return Fail(folder + " holds no files");
    // Directory order is unspecified, so sorting gives the same files the same entry order each
    // time.
    std::sort(items.begin(), items.end(), [](const PackItem& a, const PackItem& b) { return a.lookup < b.lookup; });
    // Entries carry hashes and no names, so two items with one key could not be told apart and
    // Extract would find just the first. The map points into items, which must not grow or be
    // reordered from here on.
    std::map<ResourceKey, const PackItem*, ResourceKeyOrder> seen;
    for (const PackItem& item : items) {
        auto [at, fresh] = seen.emplace(MakeResourceKey(item.lookup), &item);
        if (!fresh) {
            return Fail(at->second->source + " and " + item.source + " share the key of " + Utf8(item.lookup));
        }
    }

    const uint32_t n = uint32_t(items.size());
    // The directory's space is reserved up front, so contents can be appended while its entries
    // are filled in. With D bytes of header and directory, items of 10 and 20 bytes get the
    // offsets D and D + 10, and the package ends at D + 30.
    Bytes package(sizeof(PackageHeader) + sizeof(PackageEntry) * n, 0);
    std::memcpy(package.data() + offsetof(PackageHeader, entryCount), &n, 4);
    std::memcpy(package.data() + offsetof(PackageHeader, directoryCount), &n, 4);
    for (uint32_t i = 0; i < n; ++i) {
        const PackItem& item = items[i];
        // Offsets and lengths are 32-bit. Checking where each item will end before it is appended
        // keeps both casts below exact.
        if (package.size() + item.bytes.size() > UINT32_MAX) return Fail("the package would exceed 4 GiB");
        const ResourceKey key = MakeResourceKey(item.lookup);
        PackageEntry entry{};
        entry.hash1 = key.hashRS;
        entry.hash2 = key.hashJS;
        entry.hash3 = key.hash31;
        entry.offset = uint32_t(package.size());
        entry.length = uint32_t(item.bytes.size());
        entry.extHash = HashExtension(item.extension);
        // The address is computed afresh in each round because the insert that follows may move
        // the buffer.
        std::memcpy(package.data() + sizeof(PackageHeader) + sizeof(PackageEntry) * i, &entry, sizeof entry);
        package.insert(package.end(), item.bytes.begin(), item.bytes.end());
    }
    if (!WriteBytes(out, package)) return Fail("cannot write " + out);
    return 0;
}

// A hash cannot be turned back, so the known extensions are hashed and compared in turn. No match
// gives an empty string, which List prints as a blank.
std::string KnownExtension(uint32_t extHash) {
    static const char* const kKnown[] = {
        ".pps", ".bmp", ".png", ".gif", ".jpg",   ".jpeg", ".ico", ".tga",  ".tif", ".mng", ".pcx", ".wbmp", ".wmf",
        ".mp3", ".wav", ".mid", ".ogg", ".sound", ".txt",  ".doc", ".ini",  ".zxi", ".avi", ".rm",  ".rmvb", ".mpeg",
        ".zxs", ".lua", ".swf", ".flv", ".htm",   ".html", ".asp", ".aspx", ".jsp", ".php", ".cgi"};
    for (const char* ext : kKnown) {
        if (HashExtension(ext) == extHash) return ext;
    }
    return "";
}

int List(const std::string& path) {
    PackageFileReader reader(Gbk(path));
    if (!reader.IsValid()) return Fail(path + " is not a readable package");
    std::printf("%-5s %-8s %-8s %-8s %10s %10s  %-8s %s\n", "index", "hash1", "hash2", "hash3", "offset", "length",
                "extHash", "ext");
    for (uint32_t i = 0; i < reader.EntryCount(); ++i) {
        const PackageEntry& e = *reader.Entry(i);
        std::printf("%-5u %s %s %s %10u %10u  %s %s%s\n", i, Hex(e.hash1).c_str(), Hex(e.hash2).c_str(),
                    Hex(e.hash3).c_str(), e.offset, e.length, Hex(e.extHash).c_str(), KnownExtension(e.extHash).c_str(),
                    reader.EntryFits(e) ? "" : "  (beyond the package)");
    }
    return 0;
}

int Extract(const std::string& path, const std::string& name, const char* out) {
    PackageFileReader reader(Gbk(path));
    if (!reader.IsValid()) return Fail(path + " is not a readable package");
    // The name is hashed as typed, apart from the change to GBK, while Pack hashes what
    // LookupNameOf returns. The caller therefore has to give the lookup name, which may differ
    // from the file name.
    const ResourceKey key = MakeResourceKey(Gbk(name));
    for (uint32_t i = 0; i < reader.EntryCount(); ++i) {
        if (KeyOfEntry(*reader.Entry(i)) != key) continue;
        std::optional<Bytes> bytes = reader.ReadEntry(i);
        if (!bytes) return Fail("the entry's bytes lie beyond the package");
        if (out != nullptr) return WriteBytes(out, *bytes) ? 0 : Fail(std::string("cannot write ") + out);
        std::fwrite(bytes->data(), 1, bytes->size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return Fail("no entry named " + name);
}

// --- .pps -------------------------------------------------------------------

std::optional<std::vector<uint32_t>> ParseList(const std::string& text) {
    std::vector<uint32_t> values;
    size_t at = 0;
    // The <= lets an empty last piece be seen and refused: for "100," at reaches 4, the text's
    // length, and the empty piece fails. "100,80" gives 100 and 80, then at is 7 and the loop
    // ends.
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        const std::string piece = text.substr(at, comma - at);
        char* end = nullptr;
        const long long v = std::strtoll(piece.c_str(), &end, 10);
        // Negative numbers are let in for --anchor and wrap in the cast, so -5 is stored as
        // 4294967291. The test of *end refuses trailing text such as "12ms".
        if (piece.empty() || *end != '\0' || v < INT32_MIN || v > UINT32_MAX) return std::nullopt;
        values.push_back(uint32_t(v));
        at = comma + 1;
    }
    return values;
}

// Options come in pairs, and a value is parsed before its option's name is looked at, so an
// unknown option with a bad value is reported as a bad value. A repeated option replaces the
// earlier one.
int ToPps(const std::string& in, const std::string& out, int argc, char** argv) {
    int frames = 1;
    int type = PPS_BEST;
    std::vector<uint32_t> durations;
    std::optional<std::vector<uint32_t>> anchor;
    for (int i = 0; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        std::optional<std::vector<uint32_t>> list = ParseList(value);
        if (!list) return Fail("bad value for " + option + ": " + value);
        if (option == "--frames" && list->size() == 1 && (*list)[0] >= 1 && (*list)[0] <= 65535) {
            frames = int((*list)[0]);
        } else if (option == "--durations") {
            durations = *list;
        } else if (option == "--type" && list->size() == 1) {
            type = int((*list)[0]);
        } else if (option == "--anchor" && list->size() == 2) {
            anchor = list;
        } else {
            return Usage();
        }
    }
    std::string error;
    std::optional<ImageDescriptor> image = LoadImageFile(in, frames, error);
    if (!image) return Fail(error);
    // These replace any durations the file itself brought. For 4 frames, 100,80 gives 100, 80, 80,
    // 80; values beyond the last frame go unused.
    if (!durations.empty()) {
        // Listed durations apply in order; the last one holds for the rest.
        image->flags |= IMG_DURATIONS;
        image->durations.reset(new uint32_t[image->frameCount]);
        for (size_t f = 0; f < image->frameCount; ++f) {
            image->durations[f] = durations[std::min(f, durations.size() - 1)];
        }
    }
    if (anchor) {
        image->flags |= IMG_ANCHOR;
        // The value that ParseList wrapped gets its sign back here: 4294967291 becomes -5.
        image->anchorX = int16_t((*anchor)[0]);
        image->anchorY = int16_t((*anchor)[1]);
    }
    // The range is checked on the int, before the cast to one byte, which would turn 257 into 1.
    if (type != PPS_RAW && (type < PPS_RLE || type > PPS_BEST)) return Fail("compression type must be 1, 3, 4, 5 or 6");
    const Bytes file = EncodePps(*image, nullptr, uint8_t(type));
    if (file.empty()) return Fail("cannot encode " + in);
    return WriteBytes(out, file) ? 0 : Fail("cannot write " + out);
}

// Paletted images stay paletted when every index has one alpha (as in a
// PNG's tRNS); otherwise the pixels are written as RGBA.
skinpack::PngImage ToPng(const ImageDescriptor& image) {
    skinpack::PngImage png;
    png.width = image.width;
    // All frames go into one tall picture, the shape that topps can split again with --frames.
    // Durations and the anchor have no place in a PngImage.
    png.height = image.height * image.frameCount;
    const size_t pixels = size_t(png.width) * png.height;
    if (image.flags & IMG_PALETTE) {
        const bool withAlpha = (image.flags & IMG_ALPHA) != 0;
        const uint8_t* p = image.pixels.get();
        // Remembers the alpha seen with each index, -1 while the index has not occurred. Index 7
        // with alpha 255 and later with 128 makes the image inconsistent, since tRNS holds one
        // alpha per index.
        int alphaOf[256];
        std::fill(std::begin(alphaOf), std::end(alphaOf), -1);
        bool consistent = true;
        int highest = 0;
        png.pixels.resize(pixels);
        for (size_t i = 0; i < pixels; ++i) {
            const uint8_t index = p[withAlpha ? i * 2 : i];
            png.pixels[i] = index;
            highest = std::max<int>(highest, index);
            if (withAlpha) {
                const int a = p[i * 2 + 1];
                if (alphaOf[index] >= 0 && alphaOf[index] != a) consistent = false;
                alphaOf[index] = a;
            }
        }
        if (consistent) {
            // The count covers the highest index used even when paletteCount is lower, and is at
            // least 1 because EncodePng refuses an empty palette.
            const int entries = std::max<int>({int(image.paletteCount), highest + 1, 1});
            png.paletted = true;
            png.palette.assign(image.palette.get(), image.palette.get() + entries * 3);
            if (withAlpha) {
                // Indices that no pixel uses count as opaque. PNG also takes entries missing at
                // the end of tRNS as opaque, so 0, 255, 128, 255, 255 shrinks to 0, 255, 128, and
                // a wholly opaque image gets no tRNS at all.
                for (int i = 0; i < entries; ++i) png.alphas.push_back(uint8_t(alphaOf[i] < 0 ? 255 : alphaOf[i]));
                while (!png.alphas.empty() && png.alphas.back() == 255) png.alphas.pop_back();
            } else if ((image.flags & IMG_TRANSPARENT) && image.colorKey < uint32_t(entries)) {
                // The list can stop at the key: a key of 3 gives 255, 255, 255, 0.
                png.alphas.assign(image.colorKey + 1, 255);
                png.alphas[image.colorKey] = 0;
            }
            return png;
        }
        // Reached only with alpha, since nothing else clears consistent, so the pixels are read as
        // pairs of index and alpha. The indices gathered so far make way for RGBA bytes.
        png.pixels.clear();
        png.pixels.reserve(pixels * 4);
        for (size_t i = 0; i < pixels; ++i) {
            const uint8_t* rgb = image.palette.get() + p[i * 2] * 3;
            png.pixels.insert(png.pixels.end(), {rgb[0], rgb[1], rgb[2], p[i * 2 + 1]});
        }
        return png;
    }
    png.pixels.resize(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* bgra = image.pixels.get() + i * 4;
        png.pixels[i * 4] = bgra[2];
        png.pixels[i * 4 + 1] = bgra[1];
        png.pixels[i * 4 + 2] = bgra[0];
        png.pixels[i * 4 + 3] = bgra[3];
    }
    return png;
}

int ToPngFile(const std::string& in, const std::string& out) {
    std::string error;
    std::optional<ImageDescriptor> image = LoadPps(in, error);
    if (!image) return Fail(error);
    if (image->flags & IMG_EXTBLOCK) return Fail(in + " carries an extension block, not a palette");
    const Bytes png = skinpack::EncodePng(ToPng(*image));
    if (png.empty()) return Fail("cannot encode " + out);
    return WriteBytes(out, png) ? 0 : Fail("cannot write " + out);
}

std::string FlagNames(uint32_t flags, const std::vector<std::pair<uint32_t, const char*>>& names) {
    // Hex gives eight digits and the first four are cut off: 0x25 becomes 00000025 and then
    // 0x0025. A set bit that is not in names shows only in the number.
    std::string text = "0x" + Hex(flags).substr(4);
    for (const auto& [bit, name] : names) {
        if (flags & bit) text += std::string(" ") + name;
    }
    return text;
}

// Decodes the file first, so that the header and frame walk run only on bytes DecodePps has
// accepted. The figures are then printed as the file stores them; the anchor alone comes from the
// decoded image.
int Info(const std::string& path) {
    std::string error;
    std::optional<Bytes> bytes = ReadBytes(path);
    ImageDescriptor image;
    if (!bytes || DecodePps(bytes->data(), bytes->size(), &image) == 0)
        return Fail(path + " is not a readable .pps image");
    PpsHeader h;
    std::memcpy(&h, bytes->data(), sizeof h);
    std::printf("compression type  %u\n", h.compression);
    std::printf("image flags       %s\n", FlagNames(h.flags, {{IMG_TRANSPARENT, "transparent"},
                                                              {IMG_EXTBLOCK, "extblock"},
                                                              {IMG_PALETTE, "palette"},
                                                              {IMG_ALPHA, "alpha"},
                                                              {IMG_DURATIONS, "durations"},
                                                              {IMG_ANCHOR, "anchor"}})
                                              .c_str());
    std::printf("frames            %u of %u x %u\n", h.frameCount, h.width, h.height);
    std::printf("colour key        0x%x\n", h.colorKey);
    std::printf("decoded size      %u\n", h.totalDecodedSize);
    std::printf("file size         %u\n", h.fileSize);
    std::printf("palette entries   %u\n", h.paletteCount);
    if (h.flags & IMG_ANCHOR) std::printf("anchor            %d, %d\n", image.anchorX, image.anchorY);
    // The header is followed by an extension block, a palette of 3 bytes per entry, or nothing.
    // When both flags are set, the extension block wins.
    size_t at = sizeof h + ((h.flags & IMG_EXTBLOCK)  ? kImageExtBlockBytes
                            : (h.flags & IMG_PALETTE) ? size_t(h.paletteCount) * 3
                                                      : 0);
    std::printf("frame  flags                 duration  colour  alpha  decoded\n");
    for (uint32_t n = 0; n < h.frameCount; ++n) {
        PpsFrameHeader f;
        // Copied out because at may fall on an unaligned address. The next header lies behind this
        // frame's two data blocks: with lengths 100 and 20 it starts 120 bytes after this header
        // ends.
        std::memcpy(&f, bytes->data() + at, sizeof f);
        at += sizeof f + f.colourLength + f.alphaLength;
        std::printf("%-6u %-21s %8u  %6u  %5u  %7u\n", n,
                    FlagNames(f.flags, {{PPS_FRAME_PALETTED, "pal"},
                                        {PPS_FRAME_ALPHA, "alpha"},
                                        {PPS_FRAME_RLE, "rle"},
                                        {PPS_FRAME_ZLIB, "zlib"},
                                        {PPS_FRAME_XOR, "xor"}})
                        .c_str(),
                    f.durationMs, f.colourLength, f.alphaLength, f.decodedSize);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    if (command == "pack" && (argc == 4 || (argc == 5 && std::string(argv[4]) == "--pps"))) {
        return Pack(argv[2], argv[3], argc == 5);
    }
    if (command == "list" && argc == 3) return List(argv[2]);
    if (command == "extract" && (argc == 4 || argc == 5))
        return Extract(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    // ToPps gets what follows the two file names and checks those options itself.
    if (command == "topps" && argc >= 4) return ToPps(argv[2], argv[3], argc - 4, argv + 4);
    if (command == "topng" && argc == 4) return ToPngFile(argv[2], argv[3]);
    if (command == "info" && argc == 3) return Info(argv[2]);
    return Usage();
}

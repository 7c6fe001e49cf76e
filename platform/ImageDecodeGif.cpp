// GIF through giflib's record reader, so that every size is checked before
// anything is allocated for it. Frames are composed on the logical screen as
// a viewer shows them (each frame's disposal honoured). They stay palette
// indices when the frames' palettes merge into one of at most 256 entries
// (a transparent entry included); otherwise they become true colour.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/ImageDecode.h"

namespace platform {
namespace {

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), reader->size - reader->pos);
    std::memcpy(out, reader->data + reader->pos, n);
    reader->pos += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// A frame's delay counts hundredths of a second; a frame without one shows 40 ms.
constexpr uint32_t kDefaultFrameMs = 40;

using Colours = std::vector<uint8_t>;  // R, G, B per entry

Colours CopyColours(const ColorMapObject* map) {
    Colours colours;
    if (map == nullptr || map->Colors == nullptr) return colours;
    const int count = std::clamp(map->ColorCount, 0, 256);
    for (int i = 0; i < count; ++i) {
        colours.push_back(map->Colors[i].Red);
        colours.push_back(map->Colors[i].Green);
        colours.push_back(map->Colors[i].Blue);
    }
    return colours;
}

struct RawFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> indices;  // width x height
    Colours colours;               // the frame's own palette, or the global one
    int transparent = NO_TRANSPARENT_COLOR;
    int disposal = DISPOSAL_UNSPECIFIED;
    int delay = 0;
};

// Reads the frame's rows; interlaced frames come in four passes.
bool ReadRows(GifFileType* gif, RawFrame& frame) {
    auto readRow = [&](int y) {
        return DGifGetLine(gif, frame.indices.data() + static_cast<size_t>(y) * frame.width, frame.width) == GIF_OK;
    };
    if (!gif->Image.Interlace) {
        for (int y = 0; y < frame.height; ++y) {
            if (!readRow(y)) return false;
        }
        return true;
    }
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = kStart[pass]; y < frame.height; y += kStep[pass]) {
            if (!readRow(y)) return false;
        }
    }
    return true;
}

// Every frame of the file, raw; the first error keeps the frames read so far.
ImageDecodeError ReadFrames(GifFileType* gif, std::vector<RawFrame>& frames) {
    const Colours global = CopyColours(gif->SColorMap);
    const uint64_t screenArea = static_cast<uint64_t>(gif->SWidth) * static_cast<uint64_t>(gif->SHeight);
    uint64_t rawBytes = 0;
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK) return ImageDecodeError::Malformed;
        if (type == TERMINATE_RECORD_TYPE) return ImageDecodeError::None;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK) return ImageDecodeError::Malformed;
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] == 4) {
                DGifExtensionToGCB(4, block + 1, &control);
            }
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif, &block) != GIF_OK) return ImageDecodeError::Malformed;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) return ImageDecodeError::Malformed;
        if (DGifGetImageDesc(gif) != GIF_OK) return ImageDecodeError::Malformed;
        RawFrame frame;
        frame.left = gif->Image.Left;
        frame.top = gif->Image.Top;
        frame.width = gif->Image.Width;
        frame.height = gif->Image.Height;
        if (frame.width <= 0 || frame.height <= 0) return ImageDecodeError::Malformed;
        const uint64_t area = static_cast<uint64_t>(frame.width) * static_cast<uint64_t>(frame.height);
        // The raw frames and the composed screens they become must both fit.
        if (frames.size() + 1 > kMaxImageFrames || rawBytes + area > kMaxDecodedBytes ||
            (frames.size() + 1) * screenArea * 4 > kMaxDecodedBytes) {
            return ImageDecodeError::TooLarge;
        }
        rawBytes += area;
        if (gif->Image.ColorMap != nullptr) {
            frame.colours = CopyColours(gif->Image.ColorMap);
        } else {
            frame.colours = global;
        }
        if (frame.colours.empty()) return ImageDecodeError::Malformed;
        frame.transparent = control.TransparentColor;
        frame.disposal = control.DisposalMode;
        frame.delay = control.DelayTime;
        control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        frame.indices.assign(static_cast<size_t>(area), 0);
        if (!ReadRows(gif, frame)) return ImageDecodeError::Malformed;
        frames.push_back(std::move(frame));
    }
}

// One palette for all frames: the first frame's as it stands (so a file
// with one palette keeps its indices), then each colour of a later frame's
// palette that is not in it yet, and an entry for transparency when some
// frame has it but the first names none. Fails past 256 entries.
struct MergedPalette {
    Colours colours;
    std::vector<std::array<uint8_t, 256>> remap;  // per frame: its index -> the merged index
    int key = NO_TRANSPARENT_COLOR;               // the merged transparent index
};

bool MergePalettes(const std::vector<RawFrame>& frames, bool hasTransparency, MergedPalette& merged) {
    merged.colours = frames[0].colours;
    merged.key = hasTransparency ? frames[0].transparent : NO_TRANSPARENT_COLOR;
    auto count = [&] { return static_cast<int>(merged.colours.size() / 3); };
    if (hasTransparency && merged.key == NO_TRANSPARENT_COLOR) merged.key = count();
    if (merged.key > 255) return false;
    // Pad up to the key, so that no colour is ever appended onto it.
    while (merged.key >= count()) merged.colours.insert(merged.colours.end(), {0, 0, 0});
    std::unordered_map<uint32_t, uint8_t> known;  // RGB -> merged index, the key left out
    for (int i = 0; i < count(); ++i) {
        const uint32_t rgb =
            (merged.colours[i * 3] << 16) | (merged.colours[i * 3 + 1] << 8) | merged.colours[i * 3 + 2];
        if (i != merged.key) known.emplace(rgb, static_cast<uint8_t>(i));
    }
    merged.remap.resize(frames.size());
    for (int i = 0; i < 256; ++i) merged.remap[0][i] = static_cast<uint8_t>(i);
    for (size_t n = 1; n < frames.size(); ++n) {
        const Colours& own = frames[n].colours;
        const bool isSame = own == frames[0].colours;
        std::array<bool, 256> isUsed{};
        for (uint8_t index : frames[n].indices) isUsed[index] = true;
        for (int i = 0; i < 256; ++i) {
            if (!isUsed[i]) {
                merged.remap[n][i] = 0;  // no pixel has it: it needs no entry
                continue;
            }
            // Transparent pixels are never drawn; a shared palette keeps its
            // indices, except that the key stands for transparency alone.
            if (i == frames[n].transparent || (isSame && i != merged.key)) {
                merged.remap[n][i] = static_cast<uint8_t>(i);
                continue;
            }
            const size_t at = static_cast<size_t>(i) * 3;
            const uint32_t rgb = at + 2 < own.size() ? (own[at] << 16) | (own[at + 1] << 8) | own[at + 2] : 0;
            auto it = known.find(rgb);
            if (it == known.end()) {
                if (count() >= 256) return false;
                merged.colours.insert(
                    merged.colours.end(),
                    {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)});
                it = known.emplace(rgb, static_cast<uint8_t>(count() - 1)).first;
            }
            merged.remap[n][i] = it->second;
        }
    }
    return true;
}

}  // namespace

ImageDecodeError DecodeGifImage(const uint8_t* data, size_t size, DecodedImage& out) {
    MemoryReader reader{data, size, 0};
    int openError = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, ReadFromMemory, &openError));
    if (!gif) return ImageDecodeError::Malformed;
    const int width = gif->SWidth;
    const int height = gif->SHeight;
    if (width <= 0 || height <= 0) return ImageDecodeError::Malformed;
    if (!ImageFitsLimits(static_cast<uint64_t>(width), static_cast<uint64_t>(height), 4, 1)) {
        return ImageDecodeError::TooLarge;
    }
    std::vector<RawFrame> frames;
    const ImageDecodeError readError = ReadFrames(gif.get(), frames);
    // A file cut short still shows the frames it holds whole.
    if (frames.empty()) return readError == ImageDecodeError::None ? ImageDecodeError::Malformed : readError;
    if (readError == ImageDecodeError::TooLarge) return readError;

    const bool hasTransparency = std::any_of(frames.begin(), frames.end(),
                                             [](const RawFrame& f) { return f.transparent != NO_TRANSPARENT_COLOR; });
    MergedPalette merged;
    const bool isPaletted = MergePalettes(frames, hasTransparency, merged);
    const int key = merged.key;

    // What the screen holds where no frame has drawn: the transparent index
    // when there is one, else the background colour.
    const size_t area = static_cast<size_t>(width) * static_cast<size_t>(height);
    const uint8_t backgroundIndex =
        static_cast<uint8_t>(hasTransparency && isPaletted ? key : std::clamp(gif->SBackGroundColor, 0, 255));
    uint8_t backgroundColour[4] = {0, 0, 0, 0};
    if (!hasTransparency) {
        const Colours& c = frames[0].colours;
        const size_t at = static_cast<size_t>(backgroundIndex) * 3;
        if (at + 2 < c.size()) {
            backgroundColour[0] = c[at + 2];
            backgroundColour[1] = c[at + 1];
            backgroundColour[2] = c[at];
        }
        backgroundColour[3] = 0xFF;
    }
    const size_t bpp = isPaletted ? 1 : 4;
    std::vector<uint8_t> screen(area * bpp);
    auto fillBackground = [&](size_t pixel) {
        if (isPaletted)
            screen[pixel] = backgroundIndex;
        else
            std::memcpy(&screen[pixel * 4], backgroundColour, 4);
    };
    for (size_t p = 0; p < area; ++p) fillBackground(p);

    std::vector<uint8_t> saved;
    for (size_t n = 0; n < frames.size(); ++n) {
        const RawFrame& f = frames[n];
        if (f.disposal == DISPOSE_PREVIOUS) saved = screen;
        const int x0 = std::max(f.left, 0), y0 = std::max(f.top, 0);
        const int x1 = std::min(f.left + f.width, width), y1 = std::min(f.top + f.height, height);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const uint8_t index = f.indices[static_cast<size_t>(y - f.top) * f.width + (x - f.left)];
                if (index == f.transparent) continue;
                const size_t pixel = static_cast<size_t>(y) * width + x;
                if (isPaletted) {
                    screen[pixel] = merged.remap[n][index];
                    continue;
                }
                const size_t at = static_cast<size_t>(index) * 3;
                uint8_t* dst = &screen[pixel * 4];
                const bool isDefined = at + 2 < f.colours.size();
                dst[0] = isDefined ? f.colours[at + 2] : 0;
                dst[1] = isDefined ? f.colours[at + 1] : 0;
                dst[2] = isDefined ? f.colours[at] : 0;
                dst[3] = 0xFF;
            }
        }
        DecodedImage::Frame composed;
        composed.pixels = screen;
        composed.durationMs = f.delay > 0 ? static_cast<uint32_t>(f.delay) * 10 : kDefaultFrameMs;
        out.frames.push_back(std::move(composed));
        if (f.disposal == DISPOSE_BACKGROUND) {
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) fillBackground(static_cast<size_t>(y) * width + x);
            }
        } else if (f.disposal == DISPOSE_PREVIOUS) {
            screen = std::move(saved);
            saved.clear();
        }
    }

    out.width = width;
    out.height = height;
    out.isPaletted = isPaletted;
    if (isPaletted) {
        SetDecodedPalette(out, merged.colours.data(), static_cast<int>(merged.colours.size() / 3));
        if (hasTransparency) {
            // A transparent index that no pixel uses makes nothing transparent.
            const auto usesKey = [&](const DecodedImage::Frame& frame) {
                return std::find(frame.pixels.begin(), frame.pixels.end(), static_cast<uint8_t>(key)) !=
                       frame.pixels.end();
            };
            out.isTransparent = std::any_of(out.frames.begin(), out.frames.end(), usesKey);
            if (out.isTransparent) out.colorKey = static_cast<uint32_t>(key);
        }
    } else {
        out.hasAlpha = hasTransparency;
    }
    return ImageDecodeError::None;
}

}  // namespace platform

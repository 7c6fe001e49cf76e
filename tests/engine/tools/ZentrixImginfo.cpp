// zentrix-imginfo FILE...: decodes each file by its extension as the paint
// module does and prints what the engine keeps of it: width, height, frames,
// durations, flags, colorKey and the number of palette entries.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/GdiPaintModule.h"
#include "engine/ResourceKey.h"

// Reads each file whole, hashes its lower-cased extension to choose the decoder and prints one
// line per file under its bare name. A file that fails is reported and the rest still run, but the
// exit status is then 1.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zentrix-imginfo FILE...\n");
        return 2;
    }
    GdiPaintModule paint;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t dot = path.rfind('.');
        // The dot stays in the extension: "a/Card.PNG" gives ".PNG", then ".png" below. A path
        // without a dot gives an empty one.
        std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        const size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        ImageDescriptor d;
        // An empty vector covers both an unreadable and an empty file, and is caught before the
        // decoder is called.
        if (bytes.empty() ||
            paint.DecodeByExtension(bytes.data(), static_cast<uint32_t>(bytes.size()), HashExtension(ext), &d) == 0) {
            std::printf("%s: not decoded\n", name.c_str());
            status = 1;
            continue;
        }
        std::string durations;
        for (uint32_t f = 0; f < d.frameCount; ++f) {
            if (!durations.empty()) durations += ",";
            // Frames without a duration print as "-", so three such frames give "-,-,-" and the
            // list still has one entry per frame.
            durations += (d.flags & IMG_DURATIONS) && d.durations ? std::to_string(d.durations[f]) : "-";
        }
        std::printf("%s: width %u height %u frames %u durations %s flags 0x%02X colorKey %u palette %u\n", name.c_str(),
                    d.width, d.height, d.frameCount, durations.c_str(), d.flags, d.colorKey,
                    IsPalettedImage(d.flags) ? d.paletteCount : 0u);
    }
    return status;
}

// skingen: draws the stand-in skin that a manifest lists, in one of two looks.
//
//   skingen <manifest> <out dir> [--look table|plain] [--loose DIR] [--manifest MORE]...
//
// Further manifests (the game's beside the frame's) add their lines to the
// first one's, in the same packages.
// Each image goes to <out dir>/<package>/<name>.png (frames stacked
// downwards, with a line "<name>.png <frames> [ms]" in <out dir>/<package>.frames
// for skin/build_skin.sh), each sound to <name>.wav, each text to
// <name>.txt; the package "loose" goes under --loose instead, its names being
// paths with '\'. Lines marked landed are drawn elsewhere and skipped.
//
// Both looks give every name the same size and frame count. The plain look
// is the one the layout checker predicts (SkinLooks.h); the table look is
// the one the program ships.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Gbk.h"
#include "platform/WindowSurface.h"
#include "tools/skingen/SkinLooks.h"

namespace {

struct Entry {
    std::string package;
    std::string name;  // UTF-8
    std::string kind;  // WxH, "tone" or "text"
    int frames = 1;
    int frameMs = 0;
    bool isLanded = false;
};

bool ReadManifest(const std::string& path, std::vector<Entry>& entries) {
    std::ifstream in(path);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        Entry e;
        std::string frames, extra;
        words >> e.package >> e.name >> e.kind >> frames >> extra;
        if (!frames.empty()) e.frames = std::stoi(frames);
        e.isLanded = extra == "landed";
        if (!e.isLanded && !extra.empty()) e.frameMs = std::stoi(extra);
        entries.push_back(e);
    }
    return true;
}

bool WritePng(const skingen::Picture& picture, const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    platform::FrameView view;
    view.pixels = picture.pixels.data();
    view.width = picture.width;
    view.height = picture.height;
    view.pitchBytes = picture.width * 4;
    return platform::SaveFramePng(view, path.string(), platform::PngAlpha::Keep);
}

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

// The faces' index text: "name=number|..." for every face animation listed
// (frames with a duration: the picker's page buttons share the prefix but
// are still pictures).
std::string FaceIndex(const std::vector<Entry>& entries) {
    std::string text;
    int number = 0;
    for (const Entry& e : entries) {
        if (e.name.rfind("zxf", 0) != 0 || e.name.rfind("zxfs", 0) == 0 || e.frameMs <= 0) continue;
        if (!text.empty()) text += "|";
        text += e.name.substr(3) + "=" + std::to_string(number++);
    }
    return platform::Utf8ToGbk(text, platform::Unmappable::Question);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: skingen <manifest> <out dir> [--look table|plain] [--loose DIR] [--manifest MORE]...\n";
        return 2;
    }
    skingen::Look look = skingen::Look::Table;
    std::filesystem::path loose;
    std::vector<std::string> manifests = {argv[1]};
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--look")
            look = std::string(argv[i + 1]) == "plain" ? skingen::Look::Plain : skingen::Look::Table;
        if (option == "--loose") loose = argv[i + 1];
        if (option == "--manifest") manifests.push_back(argv[i + 1]);
    }
    std::vector<Entry> entries;
    for (const std::string& manifest : manifests) {
        if (!ReadManifest(manifest, entries)) {
            std::cerr << "skingen: cannot read " << manifest << "\n";
            return 1;
        }
    }
    const std::filesystem::path out = argv[2];
    std::filesystem::remove_all(out);
    skingen::Painter painter;
    std::map<std::string, std::string> framesLists;
    for (const Entry& e : entries) {
        if (e.isLanded) continue;
        const std::string gbk = platform::Utf8ToGbk(e.name, platform::Unmappable::Question);
        const std::filesystem::path folder = out / e.package;
        bool written = true;
        if (e.kind == "tone") {
            written = WriteBytes(folder / (e.name + ".wav"), skingen::ToneWav(gbk));
        } else if (e.kind == "text") {
            written = WriteBytes(folder / (e.name + ".txt"), FaceIndex(entries));
        } else {
            const size_t x = e.kind.find('x');
            const int width = std::stoi(e.kind.substr(0, x));
            const int height = std::stoi(e.kind.substr(x + 1));
            const skingen::Picture picture = painter.Draw(look, gbk, width, height, e.frames);
            if (e.package == "loose") {
                std::string path = e.name;
                for (char& c : path) c = c == '\\' ? '/' : c;
                written = !loose.empty() && WritePng(picture, loose / path);
            } else {
                written = WritePng(picture, folder / (e.name + ".png"));
                if (e.frames > 1) {
                    framesLists[e.package] += e.name + ".png " + std::to_string(e.frames) +
                                              (e.frameMs > 0 ? " " + std::to_string(e.frameMs) : "") + "\n";
                }
            }
        }
        if (!written) {
            std::cerr << "skingen: cannot write " << e.package << " " << e.name << "\n";
            return 1;
        }
    }
    for (const auto& [package, list] : framesLists) {
        if (!WriteBytes(out / (package + ".frames"), list)) return 1;
    }
    return 0;
}

// zentrix-lab: drives the engine's widgets by script on the manual clock
// with the offscreen display, and prints what they do.
//
//   zentrix-lab run SCRIPT [--golden FILE] [--goldens DIR] [--skin PACKAGE]
//   zentrix-lab shot WIDGET STATE OUT.png [--goldens DIR] [--skin PACKAGE]
//   zentrix-lab shots [--goldens DIR] [--skin PACKAGE]
//                     one look of one widget (ZentrixLabShots.cpp), or each
//                     of them into the current folder, against DIR
//   zentrix-lab gallery [--window] [--dump FILE.png] [--seconds S]
//                     every widget on one frame (ZentrixLabGallery.h)
//
// A script is one step per line ('#' starts a comment):
//   scene NAME        build a registered widget scene
//   move X Y | down | up | key VK | wheel N
//                     window input through the InputModule (view pixels),
//                     followed by the 10 ms of ticks that deliver it
//   wait MS           advance the manual clock, running the ticks due
//   call NAME ARGS    an operation of the scene's widget
//   shot FILE.png     the current frame as the window would show it
// Each step prints "> step", then one line per message that reached the
// scene's owner, sound request that reached module 1004, cursor change and
// change of the widget's look. With --golden the output must equal the file;
// with --goldens each shot must equal DIR/FILE.png pixel for pixel, and a
// mismatch writes FILE.diff.png (changed pixels red) and prints the box.
// --skin loads the skin package whose images the skinned scenes use.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Cursor.h"
#include "platform/ImageDecode.h"
#include "platform/WindowSurface.h"
#include "tests/engine/tools/ZentrixLabGallery.h"
#include "tests/engine/tools/ZentrixLabInputBox.h"
#include "tests/engine/tools/ZentrixLabRichSelect.h"
#include "tests/engine/tools/ZentrixLabRichText.h"
#include "tests/engine/tools/ZentrixLabScenes.h"
#include "tests/engine/tools/ZentrixLabShots.h"

namespace lab {

std::map<std::string, LabSceneBuilder>& LabScenes() {
    static std::map<std::string, LabSceneBuilder> scenes;
    return scenes;
}

namespace {

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

class Runner {
public:
    std::string goldens;  // the folder of reviewed shots, empty for none

    explicit Runner(const std::string& skin) : rig_(win_.window.get(), *clock_) {
        win_.null->SetMousePosition({-50, -50});
        if (!skin.empty() && rig_.resources->LoadPackageFile(skin) == 0) skinError_ = "cannot load the skin " + skin;
        rig_.TakeSounds();  // the module's own start
    }

    // False, with a message, on a step it cannot run.
    bool Step(const std::vector<std::string>& w, std::string& out) {
        out += ">";
        for (const std::string& s : w) out += " " + s;
        out += "\n";
        const auto arg = [&w](size_t i) { return i < w.size() ? std::stoi(w[i]) : 0; };
        const std::string& op = w[0];
        if (!skinError_.empty()) return Fail(out, skinError_);
        if (op == "scene") {
            const auto it = w.size() > 1 ? LabScenes().find(w[1]) : LabScenes().end();
            if (it == LabScenes().end()) return Fail(out, "no such scene");
            scene_ = it->second(rig_);
            if (!rig_.missingImages.empty()) return Fail(out, "no skin image " + rig_.missingImages[0] + " (--skin)");
            rig_.Wait(10);
        } else if (op == "move") {
            x_ = arg(1), y_ = arg(2);
            rig_.Move(x_, y_);
        } else if (op == "down") {
            rig_.Down(x_, y_);
        } else if (op == "up") {
            rig_.Up(x_, y_);
        } else if (op == "key") {
            rig_.Key(static_cast<uint32_t>(arg(1)));
        } else if (op == "wheel") {
            rig_.input->OnMouseWheel(x_, y_, 120 * arg(1), 0);
            rig_.Wait(10);
        } else if (op == "wait") {
            rig_.Wait(static_cast<uint32_t>(arg(1)));
        } else if (op == "call") {
            if (w.size() < 2 || !scene_.call) return Fail(out, "no widget to call");
            if (!scene_.call(w[1], std::vector<std::string>(w.begin() + 2, w.end()))) return Fail(out, "no such call");
            if (!rig_.missingImages.empty()) return Fail(out, "no skin image " + rig_.missingImages[0] + " (--skin)");
            rig_.Wait(5);
        } else if (op == "shot") {
            if (w.size() < 2) return Fail(out, "shot needs a file");
            rig_.Wait(5);
            if (!platform::SaveFramePng(rig_.paint->GetBitmap().View(), w[1], platform::PngAlpha::Opaque))
                return Fail(out, "cannot write " + w[1]);
            if (!goldens.empty() && !SameAsGolden(w[1], goldens + "/" + w[1].substr(w[1].find_last_of('/') + 1), out))
                return false;
        } else {
            return Fail(out, "unknown step");
        }
        Report(out);
        return true;
    }

    // The shot file against the reviewed PNG at goldenPath.
    bool Compare(const std::string& shot, const std::string& goldenPath, std::string& out) {
        return SameAsGolden(shot, goldenPath, out);
    }

private:
    static bool Decode(const std::string& path, platform::DecodedImage& image) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return !bytes.empty() && platform::DecodeImage(platform::ImageFormat::Png, bytes.data(), bytes.size(), image) ==
                                     platform::ImageDecodeError::None;
    }

    bool SameAsGolden(const std::string& shot, const std::string& goldenPath, std::string& out) {
        const std::string name = goldenPath.substr(goldenPath.find_last_of('/') + 1);
        platform::DecodedImage mine, golden;
        if (!Decode(shot, mine)) return Fail(out, "cannot read " + shot);
        if (!Decode(goldenPath, golden)) return Fail(out, "no golden " + goldenPath);
        if (mine.width != golden.width || mine.height != golden.height || mine.isPaletted || golden.isPaletted)
            return Fail(out, "golden " + name + " has another size or form");
        const auto& a = mine.frames[0].pixels;
        const auto& b = golden.frames[0].pixels;
        int left = mine.width, top = mine.height, right = 0, bottom = 0;
        std::vector<uint8_t> diff(size_t(mine.width) * mine.height * 4, 0);
        for (int y = 0; y < mine.height; ++y) {
            for (int x = 0; x < mine.width; ++x) {
                const size_t i = 4 * (size_t(y) * mine.width + x);
                diff[i + 3] = 255;
                if (std::equal(&a[i], &a[i] + 4, &b[i])) continue;
                diff[i + 2] = 255;  // red in B, G, R, A order
                left = std::min(left, x), top = std::min(top, y);
                right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
            }
        }
        if (right == 0) return true;
        const std::string diffPath = shot.substr(0, shot.size() - 4) + ".diff.png";
        platform::FrameView view;
        view.pixels = diff.data();
        view.width = mine.width;
        view.height = mine.height;
        view.pitchBytes = mine.width * 4;
        (void)platform::SaveFramePng(view, diffPath, platform::PngAlpha::Opaque);
        return Fail(out, "shot " + name + " differs in box [" + std::to_string(left) + "," + std::to_string(top) + "," +
                             std::to_string(right) + "," + std::to_string(bottom) + "), see " + diffPath);
    }

    static bool Fail(std::string& out, const std::string& why) {
        out += "error: " + why + "\n";
        return false;
    }

    void Report(std::string& out) {
        for (const std::string& m : rig_.TakeMarkedMessages()) out += "  " + m + "\n";
        for (const std::string& s : rig_.TakeSounds()) out += "  sound " + s + "\n";
        if (rig_.cursorObject != nullptr) {
            for (const std::string& m : rig_.cursorObject->TakeMarked()) out += "  object_cursor " + m + "\n";
        }
        const auto* cursor = rig_.input->GetCursor();
        if (cursor != lastCursor_) {
            out += std::string("  cursor ") +
                   (cursor == nullptr                              ? "none"
                    : cursor->kind == platform::SystemCursor::Hand ? "hand"
                                                                   : "arrow") +
                   "\n";
            lastCursor_ = cursor;
        }
        if (scene_.describe) {
            const std::string look = scene_.describe();
            if (look != lastLook_) out += "  look " + look + "\n";
            lastLook_ = look;
        }
    }

    testing_support::ScopedProgramDir dir_;
    testing_support::ScopedManualClock clock_;
    display_test::NullWindowRig win_{{0, 0, LabRig::kWidth, LabRig::kHeight}};
    LabRig rig_;
    LabScene scene_;
    int x_ = -50, y_ = -50;
    const platform::CursorShape* lastCursor_ = nullptr;
    std::string lastLook_;
    std::string skinError_;
};

struct Options {
    std::string golden;   // --golden: the reviewed trace
    std::string goldens;  // --goldens: the folder of reviewed shots
    std::string skin;     // --skin: the skin package
};

// Runs the script's steps, appending the trace to out; false at the first
// step that fails.
bool RunSteps(Runner& runner, std::istream& script, std::string& out) {
    for (std::string line; std::getline(script, line);) {
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        const std::vector<std::string> words = Words(line);
        if (!words.empty() && !runner.Step(words, out)) return false;
    }
    return true;
}

// One look of one widget: the scene, the look's steps, then the shot into
// file, compared with the look's golden under options.goldens when given.
bool RunShot(const LabShot& shot, const std::string& file, const Options& options, std::string& out) {
    Runner runner(options.skin);
    std::istringstream script("scene " + shot.widget + "\n" + shot.steps + "\nshot " + file + "\n");
    if (!RunSteps(runner, script, out)) return false;
    if (options.goldens.empty()) return true;
    return runner.Compare(file, options.goldens + "/" + shot.golden, out);
}

int Shot(const std::string& widget, const std::string& state, const std::string& file, const Options& options) {
    const LabShot* shot = FindLabShot(widget, state);
    if (shot == nullptr) {
        std::cerr << "zentrix-lab: no shot " << widget << " " << state << " (zentrix-lab shots lists them)\n";
        return 2;
    }
    std::string out;
    if (RunShot(*shot, file, options, out)) return 0;
    std::cout << out;
    return 1;
}

// Every look of every widget, each from a freshly built scene, into
// <golden name> in the current folder.
int Shots(const Options& options) {
    int failed = 0;
    for (const LabShot& shot : LabShots()) {
        std::string out;
        const bool ok = RunShot(shot, shot.golden, options, out);
        std::cout << (ok ? "ok   " : "FAIL ") << shot.widget << " " << shot.state << " " << shot.golden << "\n";
        if (!ok) {
            std::cout << out;
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}

int Run(const std::string& script, const Options& options) {
    std::ifstream in(script);
    if (!in) {
        std::cerr << "zentrix-lab: cannot read " << script << "\n";
        return 2;
    }
    Runner runner(options.skin);
    runner.goldens = options.goldens;
    std::string out;
    const bool ok = RunSteps(runner, in, out);
    std::cout << out;
    if (!ok) return 1;
    const std::string& golden = options.golden;
    if (golden.empty()) return 0;
    std::ifstream g(golden, std::ios::binary);
    std::stringstream expected;
    expected << g.rdbuf();
    if (expected.str() == out) return 0;
    std::cerr << "zentrix-lab: the trace differs from " << golden << "\n";
    return 1;
}

}  // namespace
}  // namespace lab

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "inputbox")
        return lab::RunInputBox(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "richselect")
        return lab::RunRichSelect(std::vector<std::string>(args.begin() + 1, args.end()));
    // The options follow the command's own words.
    const auto options = [&args](size_t first) {
        lab::Options o;
        for (size_t i = first; i + 1 < args.size(); i += 2) {
            if (args[i] == "--golden") o.golden = args[i + 1];
            if (args[i] == "--goldens") o.goldens = args[i + 1];
            if (args[i] == "--skin") o.skin = args[i + 1];
        }
        return o;
    };
    if (args.size() >= 2 && args[0] == "run") return lab::Run(args[1], options(2));
    if (args.size() >= 4 && args[0] == "shot") return lab::Shot(args[1], args[2], args[3], options(4));
    if (!args.empty() && args[0] == "shots") return lab::Shots(options(1));
    if (!args.empty() && args[0] == "gallery")
        return lab::RunGallery(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "richtext")
        return lab::RunRichText(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "scenes") {
        for (const auto& [name, build] : lab::LabScenes()) std::cout << name << "\n";
        return 0;
    }
    std::cerr << "usage: zentrix-lab run SCRIPT [--golden FILE] [--goldens DIR] [--skin PACKAGE]\n"
                 "       zentrix-lab shot WIDGET STATE OUT.png [--goldens DIR] [--skin PACKAGE]\n"
                 "       zentrix-lab shots [--goldens DIR] [--skin PACKAGE] | zentrix-lab scenes\n";
    return 2;
}

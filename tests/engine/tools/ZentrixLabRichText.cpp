// zentrix-lab richtext: one rich text box on the offscreen display, given
// markup files to append, then its runs listed or its frame saved.
//
//   zentrix-lab richtext [--width W] [--height H] [--links] --append FILE ...
//                        [--dump-runs] [--shot OUT.png]
//
// --dump-runs prints one line per run, in list order:
//   x y width height lineTop spacing flags colour content
// flags and colour in hex; content is a character's bytes (UTF-8 on the
// terminal), "\n" for a newline, or [object] with the object's plain text.
// The pictures the markup names exist as plain test images except those
// whose names say they are missing.
#include "tests/engine/tools/ZentrixLabRichText.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/controls/RichElement.h"
#include "engine/controls/RichTextBox.h"
#include "platform/Gbk.h"
#include "platform/WindowSurface.h"
#include "tests/engine/tools/ZentrixLabScenes.h"

namespace lab {

namespace {

// The images the layout fixture shows.
void AddRichTextImages(LabRig& rig) { rig.AddImage("vm系统通知", MakeButtonImage(16, 16, 1)); }

std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*x", digits, value);
    return text;
}

std::string Content(RichTextBox& box, const RichTextRun& run) {
    if ((run.flags & RUN_OBJECT) != 0) {
        SceneObject* object = box.FindObjectById(run.GetObjectId());
        auto* element = dynamic_cast<RichElement*>(object);
        return "[object] " + (element != nullptr ? platform::GbkToUtf8(element->GetPlainText()) : std::string("?"));
    }
    if ((run.flags & RUN_NEWLINE) != 0) return "\\n";
    return platform::GbkToUtf8(run.Text());
}

}  // namespace

std::string DumpRichTextRuns(RichTextBox& box) {
    std::string out;
    for (const RichTextRun* r = box.GetFirstRun(); r != nullptr; r = r->next) {
        out += std::to_string(r->x) + " " + std::to_string(r->y) + " " + std::to_string(r->width) + " " +
               std::to_string(r->height) + " " + std::to_string(r->lineTop) + " " + std::to_string(r->spacing) + " " +
               Hex(r->flags, 4) + " " + Hex(r->colour, 6) + " " + Content(box, *r) + "\n";
    }
    return out;
}

int RunRichText(const std::vector<std::string>& args) {
    int width = 300;
    int height = 200;
    uint32_t flags = RTB_INITIAL_FLAGS;
    bool isDumping = false;
    std::string shot;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--width" && hasValue) {
            width = std::stoi(args[++i]);
        } else if (a == "--height" && hasValue) {
            height = std::stoi(args[++i]);
        } else if (a == "--links") {
            flags |= RTB_LINKS;
        } else if (a == "--append" && hasValue) {
            files.push_back(args[++i]);
        } else if (a == "--dump-runs") {
            isDumping = true;
        } else if (a == "--shot" && hasValue) {
            shot = args[++i];
        } else {
            std::cerr << "zentrix-lab richtext: unknown or incomplete option " << a << "\n";
            return 2;
        }
    }

    testing_support::ScopedProgramDir dir;
    testing_support::ScopedManualClock clock;
    display_test::NullWindowRig win{{0, 0, LabRig::kWidth, LabRig::kHeight}};
    LabRig rig(win.window.get(), *clock);
    AddRichTextImages(rig);
    RichTextBox* box = rig.scene->AddObject(std::make_unique<RichTextBox>());
    box->Create(width, height, flags, 0);
    box->MoveTo(LabRig::kWidth / 2.0, LabRig::kHeight / 2.0);
    box->Show();
    box->Redraw();
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::cerr << "zentrix-lab richtext: cannot read " << file << "\n";
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        box->AppendText(text.str());
    }
    rig.Wait(20);
    if (isDumping) std::cout << DumpRichTextRuns(*box);
    if (!shot.empty() && !platform::SaveFramePng(rig.paint->GetBitmap().View(), shot, platform::PngAlpha::Opaque)) {
        std::cerr << "zentrix-lab richtext: cannot write " << shot << "\n";
        return 1;
    }
    return 0;
}

}  // namespace lab

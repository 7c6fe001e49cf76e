// The selection and copy check of zentrix-lab, headless on the lab rig or in
// a real window.
#include "tests/engine/tools/ZentrixLabRichSelect.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/PanelObject.h"
#include "engine/ResourceModule.h"
#include "engine/ZentrixWnd.h"
#include "engine/controls/RichTextBox.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/TextInput.h"
#include "platform/WindowBackend.h"
#include "tests/engine/RecordingMusicWnd.h"
#include "tests/engine/tools/ZentrixLabRig.h"
#include "tests/engine/tools/ZentrixLabWindow.h"
#include "tests/fixtures/TempDir.h"

namespace lab {
namespace {

// Drives one selectable rich text box and prints its selection whenever that changes.
// RunRichSelect reads the options and picks RunHeadless, which plays steps from stdin on a manual
// clock, or RunWindow, which runs a real window for a limited time. Both fill a SelectLab with the
// same content and poll it, after each step or from the window loop's callback. The picture has to
// be in the resources before SelectLab::Build appends the markup that names it. These two
// constants set both the box's position and the printed "box" line.
constexpr int kBoxLeft = 20;
constexpr int kBoxTop = 20;

// One line: a newline shows as "\n".
std::string OneLine(const std::string& text) {
    // Output is one record per line, so a raw newline in the text would split a record in two.
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

void AddPicture(ResourceModule& resources) {
    // Stored as "pic.pps", while the markup asks for "pic" without the ending.
    resources.AddData("pic.pps", display_test::PpsBytes(MakeButtonImage(20, 14, 1)));
}

// Prints the desktop clipboard's text when it changed since the last call.
class ClipboardWatch {
public:
    void Poll() {
        const auto text = platform::GetClipboardText();
        // No clipboard text and empty text both count as "". As last_ starts empty, nothing is
        // printed until some text appears.
        const std::string now = text.has_value() ? OneLine(platform::GbkToUtf8(*text)) : "";
        if (now == last_) return;
        last_ = now;
        Say("clipboard " + now);
    }

private:
    std::string last_;
};

// Build must run before the first Poll, since box_ is null until then.
class SelectLab {
public:
    void Build(SceneObject& scene) {
        box_ = scene.AddObject(std::make_unique<RichTextBox>());
        box_->Create(300, 200, RTB_INITIAL_FLAGS | RTB_SELECTABLE, 0);
        // MoveTo places the centre: for the 300 x 200 box, (20 + 150, 20 + 100) = (170, 120) puts
        // the top-left at (20, 20). The offsets must follow any change of size.
        box_->MoveTo(kBoxLeft + 150, kBoxTop + 100);
        box_->Show();
        box_->AppendText("ab<z=pic>cd\nef gh\n");
        box_->Redraw();
    }
    // Prints the selected text when it changed since the last call.
    void Poll() {
        // A lost selection counts as empty text and is reported once as a bare "selection" line.
        // Selecting the same text again prints nothing.
        const std::string now = box_->HasSelection() ? platform::GbkToUtf8(box_->GetSelectedText()) : "";
        if (now == last_) return;
        last_ = now;
        Say("selection " + OneLine(now));
    }

private:
    RichTextBox* box_ = nullptr;  // owned by the object module
    std::string last_;
};

int RunHeadless() {
    // SDL reads this variable when its video starts, so it must be set before the backend is
    // created. The final 1 replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::unique_ptr<platform::WindowBackend> video = platform::CreateSdlWindowBackend();  // the clipboard
    testing_support::ScopedProgramDir dir;
    testing_support::ScopedManualClock clock;
    display_test::NullWindowRig win{{0, 0, LabRig::kWidth, LabRig::kHeight}};
    LabRig rig(win.window.get(), *clock);
    platform::RecordingTextInput textInput;
    rig.input->SetTextInput(&textInput);
    AddPicture(*rig.resources);
    SelectLab lab;
    lab.Build(*rig.scene);
    rig.Wait(10);
    Say("box " + std::to_string(kBoxLeft) + " " + std::to_string(kBoxTop));
    int status = 0;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        std::string op;
        if (!(in >> op) || op[0] == '#') continue;
        // Numbers a step leaves out stay 0; drag uses all four, dblclick two, the other steps at
        // most one.
        int a = 0, b = 0, c = 0, d = 0;
        in >> a >> b >> c >> d;
        if (op == "drag") {
            // Each helper also runs 10 ms of ticks, so the pointer is at the start before the
            // press and at the end before the release.
            rig.Move(a, b);
            rig.Down(a, b);
            rig.Move(c, d);
            rig.Up(c, d);
        } else if (op == "dblclick") {
            // The pause keeps the pair apart from a click in an earlier step. The two presses then
            // come 30 ms apart: Down, Up and the next Move take 10 ms each.
            rig.Wait(600);
            for (int i = 0; i < 2; ++i) {
                rig.Move(a, b);
                rig.Down(a, b);
                rig.Up(a, b);
            }
        } else if (op == "ctrl") {
            // The state holds until the next ctrl step, so Ctrl+C is "ctrl 1", "key 67", "ctrl 0".
            textInput.SetControlDown(a != 0);
        } else if (op == "key") {
            rig.Key(static_cast<uint32_t>(a));
        } else if (op == "clipboard") {
            const auto text = platform::GetClipboardText();
            Say("clipboard " + OneLine(text.has_value() ? platform::GbkToUtf8(*text) : std::string()));
        } else if (op == "wait") {
            rig.Wait(static_cast<uint32_t>(a));
        } else {
            std::cerr << "zentrix-lab: unknown step " << op << "\n";
            // Leaves the loop instead of returning, so the text input is still detached below.
            status = 2;
            break;
        }
        // Runs once per step, so selections that come and go within one drag or double click are
        // not printed.
        lab.Poll();
    }
    // textInput is declared after rig and so destroyed before it; the input module must not keep
    // the pointer.
    rig.input->SetTextInput(nullptr);
    return status;
}

class SelectWnd : public engine_test::RecordingMusicWnd {
public:
    explicit SelectWnd(platform::EventLoop& loop) : RecordingMusicWnd(loop) {}
    SelectLab lab;

protected:
    int OnCreate() override {
        auto resources = std::make_unique<ResourceModule>();
        // Done while this function still owns the resources; the pointer is empty after the move
        // into InitEngine.
        AddPicture(*resources);
        InitEngine(std::make_unique<PanelObject>(), std::move(resources));
        if (GetRootScene() == nullptr) return -1;
        lab.Build(*GetRootScene());
        return 0;
    }
};

int RunWindow(double seconds) {
    // Declared before wnd, which is built on its loop, and so destroyed after it.
    LabWindowLoop window;
    if (!window.Open()) return 1;
    SelectWnd wnd(window.Loop());
    if (!wnd.Create("选择", platform::WS_POPUP | platform::WS_VISIBLE, 0, {0, 0, 640, 480})) return 1;
    ClipboardWatch clipboard;
    uint64_t nextLook = 0;
    window.Run(wnd, seconds,
               [&] {
                   // Stands before the time check, so the selection is polled on every call and
                   // only the clipboard is held back.
                   wnd.lab.Poll();
                   // The clipboard is asked of the X server: a few times a second.
                   if (platform::MonotonicNs() < nextLook) return;
                   // 100,000,000 ns is 0.1 s, so at most ten looks a second. nextLook starts at 0,
                   // which lets the first call look at once.
                   nextLook = platform::MonotonicNs() + 100'000'000;
                   clipboard.Poll();
               },
               {"box " + std::to_string(kBoxLeft) + " " + std::to_string(kBoxTop)});
    return 0;
}

}  // namespace

int RunRichSelect(const std::vector<std::string>& args) {
    bool window = false;
    double seconds = 30;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--window") {
            window = true;
        } else if (args[i] == "--seconds" && i + 1 < args.size()) {
            // The increment consumes the value, so the loop does not take it for an option.
            // "--seconds" as the last word falls through to the usage message and exit code 2.
            seconds = std::atof(args[++i].c_str());
        } else {
            std::cerr << "usage: zentrix-lab richselect [--window] [--seconds S]\n";
            return 2;
        }
    }
    return window ? RunWindow(seconds) : RunHeadless();
}

}  // namespace lab

// The input box of zentrix-lab, headless on the lab rig or in a real window.
#include "tests/engine/tools/ZentrixLabInputBox.h"

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/PanelObject.h"
#include "engine/controls/InputBox.h"
#include "engine/controls/PostedText.h"
#include "platform/Gbk.h"
#include "platform/TextInput.h"
#include "tests/engine/RecordingMusicWnd.h"
#include "tests/engine/tools/ZentrixLabRig.h"
#include "tests/engine/tools/ZentrixLabWindow.h"
#include "tests/fixtures/TempDir.h"

namespace lab {
namespace {

// Drives one input box and prints what comes out of it: submits, length limits, text changes and
// text-input calls. InputBoxLab wires the box to a probe that receives its submits, and both modes
// share it. Headless mode reads steps from standard input and moves a manual clock, while window
// mode builds the same pair inside a real window and polls it from the window's loop. Build has to
// run before Poll or Box, which use the box pointer unchecked.
constexpr uint32_t kSubmitCode = 7001;

struct Options {
    bool window = false;
    double seconds = 30;
    int maxLength = -1;
    bool password = false;
};

class LabInputBox : public InputBox {
public:
    void OnLengthLimit() override { Say("limit"); }
};

// Prints each submit and clears the box afterwards, as an owner does.
class SubmitProbe : public EngineObject {
public:
    int OnEvent(const EngineMessage& m) override {
        // Checked first, because param1 is read as a posted text only for a submit.
        if (m.code != kSubmitCode) return 0;
        const PostedText text = TakePostedText(m.param1);
        // Compares param2 with the box's address and prints a word for a match, since the address
        // itself would differ between runs.
        const bool isBox = box != nullptr && m.param2 == reinterpret_cast<uintptr_t>(box);
        Say("submit target=" + std::to_string(m.target) + " code=" + std::to_string(m.code) + " param1=" +
            HexBytes(text != nullptr ? text.get() : "") + " param2=" + (isBox ? "box" : std::to_string(m.param2)));
        // Posted to the box by id, not called on it directly from inside the handler of its own
        // submit.
        if (box != nullptr) PostEvent(EngineMessage(box->GetId(), RTB_MSG_CLEAR));
        return 1;
    }
    InputBox* box = nullptr;  // owned by the object module
};

// The box and its probe in a scene, and the text it last printed.
class InputBoxLab {
public:
    void Build(SceneObject& scene, const Options& options) {
        // The probe comes first because its id is the target of the submit message, and it learns
        // the box before any submit can be sent.
        probe_ = scene.AddObject(std::make_unique<SubmitProbe>());
        box_ = scene.AddObject(std::make_unique<LabInputBox>());
        probe_->box = box_;
        box_->Create(300, 20, RTB_HORIZONTAL | RTB_HISTORY);
        box_->SetSubmitMessage(probe_->GetId(), kSubmitCode, false);
        box_->SetMaxLength(options.maxLength);
        box_->SetPasswordMode(options.password);
        box_->MoveTo(200, 100);
        box_->Show();
        box_->Redraw();
        box_->Focus();
    }
    // Prints the text when it changed since the last call.
    void Poll() {
        // A null text counts as empty. last_ starts empty too, so an untouched box prints nothing,
        // while emptying a filled one prints the bare word "text".
        const PostedText text = box_->GetPlainText();
        const std::string now = HexBytes(text != nullptr ? text.get() : "");
        if (now == last_) return;
        last_ = now;
        Say(now.empty() ? "text" : "text " + now);
    }
    InputBox& Box() { return *box_; }

private:
    LabInputBox* box_ = nullptr;    // owned by the object module
    SubmitProbe* probe_ = nullptr;  // owned by the object module
    std::string last_;
};

int RunHeadless(const Options& options) {
    testing_support::ScopedProgramDir dir;
    testing_support::ScopedManualClock clock;
    display_test::NullWindowRig win{{0, 0, LabRig::kWidth, LabRig::kHeight}};
    LabRig rig(win.window.get(), *clock);
    // Declared after the rig and therefore destroyed before it, so both ways out of the step loop
    // detach it from the rig's input first.
    platform::RecordingTextInput textInput;
    textInput.SetCallSink([](const std::string& call) { Say("textinput " + call); });
    rig.input->SetTextInput(&textInput);
    InputBoxLab lab;
    lab.Build(*rig.scene, options);
    rig.Wait(10);
    lab.Poll();
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        std::string op;
        // Blank lines and comment lines are skipped without a poll.
        if (!(in >> op) || op[0] == '#') continue;
        std::string rest;
        // Takes the remainder whole, so "type a b" keeps its inner space. It stays empty when
        // nothing follows the step name.
        std::getline(in >> std::ws, rest);
        if (op == "type") {
            // The text is fed one GBK byte at a time, so "确a" makes three OnChar calls. The cast
            // keeps a byte such as 0xC8 at 200 where a signed char would give -56.
            for (const char c : platform::Utf8ToGbk(rest, platform::Unmappable::Question))
                rig.input->OnChar(static_cast<unsigned char>(c), 1, 0);
            rig.Wait(10);
        } else if (op == "key") {
            rig.Key(static_cast<uint32_t>(std::stoi(rest)));
        } else if (op == "ctrl") {
            textInput.SetControlDown(rest == "1");
        } else if (op == "focus") {
            lab.Box().Focus();
            rig.Wait(10);
        } else if (op == "wait") {
            rig.Wait(static_cast<uint32_t>(std::stoi(rest)));
        } else {
            std::cerr << "zentrix-lab: unknown step " << op << "\n";
            rig.input->SetTextInput(nullptr);
            return 2;
        }
        // One poll per step, so a step that changes the text several times prints just the final
        // state.
        lab.Poll();
    }
    rig.input->SetTextInput(nullptr);
    return 0;
}

class InputBoxWnd : public engine_test::RecordingMusicWnd {
public:
    InputBoxWnd(platform::EventLoop& loop, const Options& options) : RecordingMusicWnd(loop), options_(options) {}
    InputBoxLab lab;

protected:
    int OnCreate() override {
        // Must come before the checks and Build, which need the root scene and text input it sets
        // up.
        InitEngine(std::make_unique<PanelObject>());
        if (GetRootScene() == nullptr || GetTextInput() == nullptr) return -1;
        GetTextInput()->SetCallSink([](const std::string& call) { Say("textinput " + call); });
        lab.Build(*GetRootScene(), options_);
        return 0;
    }

private:
    Options options_;
};

int RunWindow(const Options& options) {
    // Declared before the window object, which is built on its loop, so the loop is destroyed
    // last.
    LabWindowLoop window;
    if (!window.Open()) return 1;
    InputBoxWnd wnd(window.Loop(), options);
    if (!wnd.Create("输入框", platform::WS_POPUP | platform::WS_VISIBLE, 0, {0, 0, 640, 240})) return 1;
    window.Run(wnd, options.seconds, [&wnd] { wnd.lab.Poll(); });
    return 0;
}

}  // namespace

int RunInputBox(const std::vector<std::string>& args) {
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        // An option that needs a value but stands last fails its branch and ends in the usage
        // message. Otherwise ++i consumes the value, so "--seconds 5" takes two arguments.
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--window") {
            options.window = true;
        } else if (args[i] == "--password") {
            options.password = true;
        } else if (args[i] == "--seconds" && hasValue) {
            options.seconds = std::stod(args[++i]);
        } else if (args[i] == "--max-length" && hasValue) {
            options.maxLength = std::stoi(args[++i]);
        } else {
            std::cerr << "usage: zentrix-lab inputbox [--window] [--seconds S] [--max-length N] [--password]\n";
            return 2;
        }
    }
    return options.window ? RunWindow(options) : RunHeadless(options);
}

}  // namespace lab

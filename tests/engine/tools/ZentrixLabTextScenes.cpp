// The glyph-image text, the number display and the nine-grid frame, each as
// its own scene.
#include "engine/CanvasObject.h"
#include "engine/controls/NineGridFrame.h"
#include "engine/controls/NumberDisplay.h"
#include "tests/engine/tools/ZentrixLabScenes.h"

namespace lab {
namespace {

// Ten frames of w x h, frame f a bar f + 1 pixels high in a colour of its own.
ImageDescriptor DigitImage(uint16_t w, uint16_t h) {
    ImageDescriptor d = display_test::MakeImage(w, h, 10, 0);
    for (uint32_t f = 0; f < 10; ++f)
        for (uint32_t y = h - 1 - f; y < h; ++y)
            for (uint32_t x = 1; x + 1 < w; ++x) {
                uint8_t* p = d.pixels.get() + 4 * (x + uint32_t(w) * (y + uint32_t(h) * f));
                p[0] = uint8_t(40 + 20 * f), p[1] = 220, p[2] = uint8_t(240 - 20 * f), p[3] = 255;
            }
    return d;
}

LabScene BuildNumber(LabRig& rig) {
    rig.AddImage("lab_digits", DigitImage(8, 12));
    rig.AddImage("lab_minus", display_test::MakeImage(8, 4));
    auto* number = new NumberDisplay();
    rig.scene->AddObject(number);
    number->MoveTo(400, 60);
    number->CreateDigits("lab_digits", 0);
    ImageRef minus;
    rig.scene->GetImage(&minus, "lab_minus", 0);
    number->AddGlyph("-", minus);
    number->SetValue(-12);
    number->Show();
    number->Redraw();
    LabScene scene;
    scene.describe = [number] {
        return "value " + std::to_string(number->GetValue()) + " width " +
               std::to_string(static_cast<int>(number->GetCanvas()->GetWidth()));
    };
    scene.call = [number, &rig](const std::string& name, const std::vector<std::string>& args) {
        if (name == "CountTo" && args.size() >= 2) {
            const EngineMessage done(rig.owner->GetId(), 8001);
            number->CountTo(std::stoi(args[0]), std::stoi(args[1]), 0, &done);
        } else if (name == "SetValue" && !args.empty()) {
            number->SetValue(std::stoi(args[0]));
        } else {
            return false;
        }
        return true;
    };
    return scene;
}

LabScene BuildNineGrid(LabRig& rig) {
    const ImageRef image = rig.AddImage("lab_frame", MakeFrameTemplate());
    auto* frame = new NineGridFrame();
    rig.scene->AddObject(frame);
    frame->CreateWithColor(&image, 0x604020, 200, 100);
    frame->MoveTo(560, 420);
    frame->SetTitle("Title");
    frame->Show();
    frame->Redraw();
    LabScene scene;
    scene.describe = [frame] {
        const Rect c = frame->GetClientRect();
        return std::to_string(static_cast<int>(frame->GetWidth())) + "x" +
               std::to_string(static_cast<int>(frame->GetHeight())) + " client (" + std::to_string(c.left) + ", " +
               std::to_string(c.top) + ", " + std::to_string(c.right) + ", " + std::to_string(c.bottom) + ")";
    };
    scene.call = [frame](const std::string& name, const std::vector<std::string>& args) {
        if (name != "SetClientSize" || args.size() < 2) return false;
        frame->SetClientSize(std::stoi(args[0]), std::stoi(args[1]));
        return true;
    };
    return scene;
}

const LabSceneRegistration kNumber("number", BuildNumber);
const LabSceneRegistration kNineGrid("ninegrid", BuildNineGrid);

}  // namespace
}  // namespace lab

// The image button of the stand-in skin's shape: four frames with a
// transparent corner, the state sounds and the hand cursor.
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "tests/engine/tools/ZentrixLabScenes.h"

namespace lab {
namespace {

// Puts one image button into the rig's scene and hands back two closures over it. describe reports
// the button's current frame number, and call maps a step name with string arguments onto a button
// or rig operation. Both closures keep the raw button pointer, and call also keeps a reference to
// the rig, so neither may be used after those are gone.
LabScene BuildButton(LabRig& rig) {
    const ImageRef image = rig.AddImage("lab_button", MakeButtonImage(40, 30));
    ButtonControl* button = rig.scene->AddObject(std::make_unique<ButtonControl>());
    const EngineMessage click(rig.owner->GetId(), 5001, 1, 0);
    button->Create(&image, &click, BTN_ENTER_KEY, OBJ_PIXEL_HIT);
    button->SetStateSound(BTN_SOUND_ENTER, "SndTouchButton");
    button->SetStateSound(BTN_SOUND_PRESS, "SndHitButton");
    button->SetHandCursor(1);
    button->MoveTo(100, 100);
    button->Show();
    button->Redraw();
    LabScene scene;
    scene.describe = [button] { return "frame " + std::to_string(button->GetFrame()); };
    scene.call = [button, &rig](const std::string& name, const std::vector<std::string>& args) {
        // Parsed before the name is looked at, so a first argument that is not a number throws
        // even for steps that ignore it. No argument counts as 0.
        const int value = args.empty() ? 0 : std::stoi(args[0]);
        if (name == "SetEnabled") {
            button->SetEnabled(value);
        } else if (name == "SetLatched") {
            button->SetLatched(value);
        } else if (name == "SetFireOnPress") {
            if (value != 0) {
                button->SetFireOnPress();
            } else {
                button->ClearFireOnPress();
            }
        } else if (name == "SetClickCode") {
            // Keeps the target and parameters given to Create and changes the code alone: "5002"
            // replaces 5001 with 5002.
            button->SetClickMessage(EngineMessage(rig.owner->GetId(), static_cast<uint32_t>(value), 1, 0));
        } else if (name == "Caption") {
            button->SetText("确定", 0xffffff, 14);
        } else if (name == "Focus") {
            rig.input->SetFocus(button->GetId());
        } else if (name == "ObjectCursor") {
            MessageLog* cursor = rig.scene->AddObject(std::make_unique<MessageLog>());
            cursor->SetName("object_cursor");
            rig.cursorObject = cursor;
        } else {
            // Tells the caller that the name matched no step.
            return false;
        }
        return true;
    };
    return scene;
}

const LabSceneRegistration kButton("button", BuildButton);

}  // namespace
}  // namespace lab

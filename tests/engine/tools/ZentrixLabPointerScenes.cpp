// The pointer widgets beside the image button: the check box, the text
// button, the menu item, the popup menu and the tooltip, each as its own
// scene.
#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/CheckBoxControl.h"
#include "engine/controls/MenuItem.h"
#include "engine/controls/PopupMenu.h"
#include "engine/controls/TextButton.h"
#include "engine/controls/TooltipControl.h"
#include "tests/engine/tools/ZentrixLabScenes.h"

namespace lab {
namespace {

// Registers five small scenes by name, each built around one pointer widget. A builder adds its
// widget to the rig's root scene, places and shows it, and returns a LabScene with two callbacks:
// describe turns the widget's present state into a line of text, and call maps a command name with
// string arguments onto the widget, answering false for a name it does not know. The callbacks
// hold raw pointers to the widgets, and some a reference to the rig, so they must not be used once
// the rig is gone. Widget messages are addressed to rig.owner, which logs them.
int Arg(const std::vector<std::string>& args) { return args.empty() ? 0 : std::stoi(args[0]); }

// The two messages differ in code and first parameter (6001 with 1, 6002 with 0), so the owner's
// log shows which way the box went.
LabScene BuildCheckBox(LabRig& rig) {
    const ImageRef image = rig.AddImage("lab_check", MakeButtonImage(16, 16, 2));
    CheckBoxControl* box = rig.scene->AddObject(std::make_unique<CheckBoxControl>());
    box->Create(&image, 0);
    box->SetCheckedMessage(EngineMessage(rig.owner->GetId(), 6001, 1, 0));
    box->SetUncheckedMessage(EngineMessage(rig.owner->GetId(), 6002, 0, 0));
    box->MoveTo(50, 50);
    box->Show();
    box->Redraw();
    LabScene scene;
    // State and sprite frame are read separately, so a box whose picture lags behind its state
    // shows up in the text.
    scene.describe = [box] {
        return "state " + std::to_string(box->IsChecked()) + " frame " + std::to_string(box->GetSprite()->GetFrame());
    };
    scene.call = [box, &rig](const std::string& name, const std::vector<std::string>& args) {
        if (name == "SetChecked") {
            // Arg gives 0 for an empty list, so SetChecked without an argument unchecks the box.
            box->SetChecked(Arg(args));
        } else if (name == "ClearMessages") {
            // Blanks a different half of each message: the first loses its target and keeps its
            // code, the second keeps its target and loses its code.
            box->SetCheckedMessage(EngineMessage(0, 6001));
            box->SetUncheckedMessage(EngineMessage(rig.owner->GetId(), 0));
        } else {
            return false;
        }
        return true;
    };
    return scene;
}

// A text button or menu item: its look told by the corner pixel (border
// colour, its complement, or tinted), and SetEnabled.
LabScene TextButtonScene(TextButton* button) {
    // Shown and drawn only here, after the builder has created and placed the button, because
    // describe reads a pixel of the drawn canvas.
    button->Show();
    button->Redraw();
    LabScene scene;
    scene.describe = [button] {
        char text[32];
        std::snprintf(text, sizeof text, "corner %06x", button->GetCanvas()->GetPixel(0, 0));
        return std::string(text);
    };
    scene.call = [button](const std::string& name, const std::vector<std::string>& args) {
        if (name != "SetEnabled") return false;
        button->SetEnabled(Arg(args));
        return true;
    };
    return scene;
}

LabScene BuildTextButton(LabRig& rig) {
    TextButton* button = rig.scene->AddObject(std::make_unique<TextButton>());
    const EngineMessage click(rig.owner->GetId(), 9001, 0, 0);
    // 0x102030 has three different bytes, so swapped colour channels would be visible wherever it
    // is drawn.
    button->Create("OK", 60, 24, 12, 0xffffff, 0x102030, &click);
    button->MoveTo(200, 100);
    return TextButtonScene(button);
}

// One menu item on its own, 80 x 20 at (300, 200), in black text as a popup
// menu makes them.
LabScene BuildMenuItem(LabRig& rig) {
    MenuItem* item = rig.scene->AddObject(std::make_unique<MenuItem>());
    const EngineMessage click(rig.owner->GetId(), 7101, 0, 0);
    item->Create("Open", 80, 20, 12, 0xffffff, 0, &click);
    item->SetTextColor(0);
    item->MoveTo(300, 200);
    return TextButtonScene(item);
}

LabScene BuildPopupMenu(LabRig& rig) {
    PopupMenu* menu = rig.scene->AddObject(std::make_unique<PopupMenu>());
    menu->Create(80, 20, 12, 0xffffff);
    menu->MoveTo(300, 200);
    const uint32_t owner = rig.owner->GetId();
    // Two entries below share the label "two", so only the codes 7002 and 7003 tell in the log
    // which of them was chosen.
    const EngineMessage one(owner, 7001), two(owner, 7002), three(owner, 7003);
    menu->AddItem("one", &one, 0, 0);
    menu->AddItem("two", &two, 0, 0);
    menu->AddItem("two", &three, 0, 0);
    menu->Show();
    menu->Redraw();
    LabScene scene;
    scene.describe = [menu] {
        // Item positions are printed relative to the menu's top, so they stay the same wherever
        // the menu stands. The casts drop any fraction.
        std::string text = std::string(menu->IsShown() ? "shown" : "hidden") + " " +
                           std::to_string(static_cast<int>(menu->GetWidth())) + "x" +
                           std::to_string(static_cast<int>(menu->GetHeight()));
        // The first null from GetItemAt ends the loop, so the item count is not needed.
        for (size_t i = 0; MenuItem* item = menu->GetItemAt(i); ++i)
            text += " " + std::to_string(static_cast<int>(item->GetY() - menu->GetTop()));
        return text;
    };
    scene.call = [menu, &rig](const std::string& name, const std::vector<std::string>& args) {
        if (name == "Focus") {
            // The argument is a switch, not an object id: 0 or none passes id 0, anything else
            // passes the menu's own id.
            rig.input->SetFocus(static_cast<uint32_t>(Arg(args)) == 0 ? 0 : menu->GetId());
        } else if (name == "Show") {
            menu->Show();
            menu->Redraw();
        } else if (name == "EnableItems") {
            // Of the three items, only "one" was added with code 7001; the others should keep
            // their state.
            menu->EnableItemsByMessage(rig.owner->GetId(), 7001, Arg(args));
        } else {
            return false;
        }
        return true;
    };
    return scene;
}

LabScene BuildTooltip(LabRig& rig) {
    // The object the tooltip is attached to. Its input is switched on explicitly, whereas the rig
    // switches it off for the root scene and the owner.
    SceneObject* target = rig.scene->CreateObject();
    target->SetSize(40, 20);
    target->MoveTo(200, 200);
    target->EnableInput(1);
    target->Show();
    target->Redraw();
    TooltipControl* tip = rig.scene->AddObject(std::make_unique<TooltipControl>());
    tip->AttachTo(target, "0123456789", 120);
    tip->Hide();
    tip->Redraw();
    LabScene scene;
    scene.describe = [tip] {
        char text[96];
        std::snprintf(text, sizeof text, "%s alpha %.1f box %d,%d %dx%d", tip->IsShown() ? "shown" : "hidden",
                      tip->GetAlpha(), static_cast<int>(tip->GetLeft()), static_cast<int>(tip->GetTop()),
                      static_cast<int>(tip->GetWidth()), static_cast<int>(tip->GetHeight()));
        return std::string(text);
    };
    scene.call = [tip, target](const std::string& name, const std::vector<std::string>& args) {
        // With fewer than two coordinates this branch is passed over and the call answers false,
        // as for an unknown name. Only the target is moved, so describe then tells whether the tip
        // went along.
        if (name == "MoveTarget" && args.size() >= 2) {
            target->MoveTo(std::stoi(args[0]), std::stoi(args[1]));
            target->Redraw();
        } else if (name == "MaxWidth") {
            // Sets the same ten characters again, so a change in the described box size comes from
            // the number alone.
            tip->SetText("0123456789", Arg(args));
        } else {
            return false;
        }
        return true;
    };
    return scene;
}

// These objects are constructed during static initialisation, so no call from elsewhere is needed.
// Everything in this file has internal linkage; the object file must therefore be linked in for
// the scenes to exist.
const LabSceneRegistration kCheckBox("checkbox", BuildCheckBox);
const LabSceneRegistration kTextButton("textbutton", BuildTextButton);
const LabSceneRegistration kMenuItem("menuitem", BuildMenuItem);
const LabSceneRegistration kPopupMenu("popupmenu", BuildPopupMenu);
const LabSceneRegistration kTooltip("tooltip", BuildTooltip);

}  // namespace
}  // namespace lab

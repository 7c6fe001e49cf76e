// The scroll bar, the progress bar, the message box and the message queue
// object, each as its own scene.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/controls/MessageBoxObject.h"
#include "engine/controls/MessageQueueObject.h"
#include "engine/controls/ProgressBar.h"
#include "engine/controls/ScrollBarControl.h"
#include "engine/controls/TextButton.h"
#include "tests/engine/tools/ZentrixLabScenes.h"

namespace lab {
namespace {

// A missing argument counts as 0, so `call SetScroll 150` means 150, 0, 0. An argument that is
// present but not a number makes std::stod throw.
double Num(const std::vector<std::string>& args, size_t i) { return i < args.size() ? std::stod(args[i]) : 0.0; }

// Logs what the bars send with the values behind param1, which are valid only
// during the call, through the rig's owner.
class ValueLog : public EngineObject {
public:
    // The log is kept by reference and has to outlive this object.
    explicit ValueLog(MessageLog& log) : log_(log) {}
    int OnEvent(const EngineMessage& m) override {
        // For the two codes tested below, param1 is the address of doubles; for others it is
        // printed as a plain number. The pointer may therefore be read only inside those two
        // branches.
        const auto* v = reinterpret_cast<const double*>(m.param1);
        char text[128];
        if (m.code == EVT_SCROLL_CHANGED) {
            // A scroll change carries three doubles and a chosen value just one, so reading v[1]
            // for the latter would run past its data.
            std::snprintf(text, sizeof text, " {%g, %g, %g}", v[0], v[1], v[2]);
        } else if (m.code == EVT_VALUE_CHOSEN) {
            std::snprintf(text, sizeof text, " {%g}", v[0]);
        } else {
            std::snprintf(text, sizeof text, " %lu", static_cast<unsigned long>(m.param1));
        }
        log_.Add(m, "t=" + std::to_string(GetTime()) + " message " + std::to_string(m.code) + text);
        return 1;
    }

private:
    MessageLog& log_;
};

// The scene takes ownership and the returned pointer is only borrowed, here for its id. Each bar
// gets a log of its own, and all of them write to the rig's owner.
ValueLog* AddValueLog(LabRig& rig) {
    ValueLog* log = rig.scene->AddObject(std::make_unique<ValueLog>(*rig.owner));
    return log;
}

// Declared ahead because the bar's `Skin` call uses it, while its definition follows further down.
void SkinBar(LabRig& rig, ScrollBarControl& bar);

// A vertical bar whose track runs from y 50 to 150 at x 200, or a horizontal
// one whose track runs from x 300 to 500 at y 300.
LabScene BuildBar(LabRig& rig, bool vertical) {
    ScrollBarControl* bar = rig.scene->AddObject(std::make_unique<ScrollBarControl>());
    if (vertical) {
        // The bar is 100 high and placed by its centre, so y 100 gives a track from 100 - 50 = 50
        // to 100 + 50 = 150.
        bar->Create(AddValueLog(rig)->GetId(), 16, 100, 1, 0);
        bar->MoveTo(200, 100);
        bar->Show();
        // Position 0 with 100 visible out of 400. The horizontal bar below shows 50 out of 200,
        // the same quarter.
        bar->SetScroll(0, 100, 400, 10);
    } else {
        bar->Create(AddValueLog(rig)->GetId(), 200, 16, 0, 0);
        bar->MoveTo(400, 300);
        bar->Show();
        bar->SetScroll(0, 50, 200, 10);
    }
    LabScene scene;
    scene.describe = [bar, vertical] {
        CanvasObject* thumb = bar->GetThumb();
        char text[96];
        // Only the thumb's edges along the direction of travel are reported: top and bottom for a
        // vertical bar, left and right for a horizontal one.
        std::snprintf(text, sizeof text, "position %g thumb %g..%g", bar->GetPosition(),
                      vertical ? thumb->GetTop() : thumb->GetLeft(), vertical ? thumb->GetBottom() : thumb->GetRight());
        return std::string(text);
    };
    scene.call = [bar, &rig](const std::string& name, const std::vector<std::string>& args) {
        if (name == "SetScroll") {
            // Omitted values reach the bar as 0, not as its current ones, so a script has to give
            // position, visible and total together.
            bar->SetScroll(Num(args, 0), Num(args, 1), Num(args, 2), -1.0);
        } else if (name == "Skin") {
            SkinBar(rig, *bar);
        } else {
            return false;
        }
        return true;
    };
    return scene;
}

LabScene BuildScrollBar(LabRig& rig) { return BuildBar(rig, true); }
LabScene BuildHorizontalScrollBar(LabRig& rig) { return BuildBar(rig, false); }

// The skin's scroll bar parts under the names of the engine's string
// settings 22-26 (vertical) or 27-31 (horizontal): track, thumb, grip and
// the two arrows.
void SkinBar(LabRig& rig, ScrollBarControl& bar) {
    // Each direction has five consecutive settings, and the horizontal group starts right after
    // the vertical one. Part 4, the last arrow, is thus setting 26 or 31.
    const uint32_t first = ZSET_SCROLLBAR_IMAGES + (bar.IsVertical() ? 0 : 5);
    // A setting without a name yields a null pointer, which is turned into an empty string before
    // it goes on to SkinImage.
    const auto image = [&rig, first](uint32_t part) {
        const char* name = rig.scene->GetStringSetting(first + part);
        return rig.SkinImage(name != nullptr ? name : "");
    };
    bar.SetTrackImage(image(0));
    bar.SetThumbImage(image(1));
    bar.SetThumbPattern(image(2));
    // Parts 3 and 4 are the arrow towards the start and the one towards the end, so the same two
    // indexes serve up and down or left and right.
    if (bar.IsVertical()) {
        bar.CreateUpButton(image(3));
        bar.CreateDownButton(image(4));
    } else {
        bar.CreateLeftButton(image(3));
        bar.CreateRightButton(image(4));
    }
    // Done last, once all parts are in place: the bar is given its own position, visible and total
    // again, so a scroll state set before `Skin` carries over.
    bar.SetScroll(bar.GetPosition(), bar.GetVisible(), bar.GetTotal(), -1.0);
}

LabScene BuildProgressBar(LabRig& rig) {
    ProgressBar* bar = rig.scene->AddObject(std::make_unique<ProgressBar>());
    // The skin's bar, 200 px wide at (300, 200): the fill runs from x 200 to 400.
    bar->Create(rig.SkinImage("widget_progress_back"), rig.SkinImage("widget_progress_fill"), 0.0);
    bar->MoveTo(300, 200);
    bar->Show();
    // Messages from the head go to a value log, which prints the number behind param1 while it can
    // still be read.
    bar->SetHead(rig.SkinImage("widget_progress_head"), AddValueLog(rig)->GetId());
    bar->SetDraggable(1);
    LabScene scene;
    scene.describe = [bar] {
        char text[64];
        // The position is rounded to two decimals, and the runner traces only changes of this
        // text. A move from 0.501 to 0.504 reads 0.50 both times and leaves no trace line.
        std::snprintf(text, sizeof text, "position %.2f%s", bar->GetPosition(), bar->IsDragging() ? " dragging" : "");
        return std::string(text);
    };
    scene.call = [bar, &rig](const std::string& name, const std::vector<std::string>& args) {
        if (name == "AnimateTo") {
            const EngineMessage done(rig.owner->GetId(), 8001, 0, 0);
            // The third argument is cut to a whole number, so 2.9 becomes 2. Completion is
            // addressed to the rig's owner as message 8001.
            bar->AnimateTo(Num(args, 0), Num(args, 1), static_cast<uint32_t>(Num(args, 2)), &done);
        } else if (name == "SetPosition") {
            bar->SetPosition(Num(args, 0));
        } else if (name == "SetLabel") {
            bar->SetLabel(args.empty() ? "" : args[0].c_str(), 0xffffff, 0);
        } else {
            return false;
        }
        return true;
    };
    return scene;
}

LabScene BuildMessageBox(LabRig& rig) {
    MessageBoxObject* box = rig.scene->AddObject(std::make_unique<MessageBoxObject>());
    // Code and first parameter both differ between OK (8101, 1) and Cancel (8102, 2), so the
    // owner's log tells which answer was sent.
    const EngineMessage ok(rig.owner->GetId(), 8101, 1, 0);
    const EngineMessage cancel(rig.owner->GetId(), 8102, 2, 0);
    // The countdown starts at 3. The table's shot "3" is taken at once, and shot "2" after `wait
    // 1000`.
    box->Create(200, 100, &ok, &cancel, 3);
    box->MoveTo(400, 300);
    // The creator places the buttons: OK left of the centre, Cancel right.
    box->GetOkButton()->MoveTo(350, 330);
    box->GetCancelButton()->MoveTo(450, 330);
    box->GetCountdownCanvas()->MoveTo(420, 280);
    box->Show();
    box->Redraw();
    // The id is taken while the box certainly exists. The box can be destroyed during the script,
    // after which even asking the pointer for its id would read freed memory.
    const uint32_t id = box->GetId();
    LabScene scene;
    scene.describe = [box, id, &rig] {
        // This lookup must come before any use of box, because the captured pointer does not
        // become null when the object goes.
        if (rig.scene->FindObjectById(id) == nullptr) return std::string("destroyed");
        char text[64];
        std::snprintf(text, sizeof text, "count %d%s", box->GetSecondsLeft(), box->IsClosing() ? " closing" : "");
        return std::string(text);
    };
    scene.call = [box, id, &rig](const std::string& name, const std::vector<std::string>&) {
        // The same id check guards Close: once the box is gone the call returns false without
        // touching it.
        if (name != "Close" || rig.scene->FindObjectById(id) == nullptr) return false;
        box->Close();
        return true;
    };
    return scene;
}

// Receives the queue's records as the table view does: it reads the payload,
// frees the copy it now owns and logs the record through the rig's owner.
class QueueReceiver : public EngineObject {
public:
    explicit QueueReceiver(MessageLog& log) : log_(log) {}
    int OnEvent(const EngineMessage& m) override {
        // The payload is a run of bytes whose length is param2. The string below is built from
        // pointer and length, so it needs no terminating zero and keeps embedded ones. A null
        // payload logs as empty.
        const auto* bytes = reinterpret_cast<const char*>(m.param1);
        log_.Add(m, "t=" + std::to_string(GetTime()) + " record " + std::to_string(m.code) + " \"" +
                        (bytes != nullptr ? std::string(bytes, m.param2) : std::string()) + "\" " +
                        std::to_string(m.param2));
        // Comes after the log line, which still reads the bytes. The copy has to come from malloc
        // or a relative for std::free to be right; for a null payload it does nothing.
        std::free(reinterpret_cast<void*>(m.param1));
        return 1;
    }

private:
    MessageLog& log_;
};

// Queue and receiver are separate objects of the same scene, linked only by the receiver's id
// given with each Post. A posted record comes out through QueueReceiver, while describe shows the
// queue's busy state and count.
LabScene BuildMessageQueue(LabRig& rig) {
    MessageQueueObject* queue = rig.scene->AddObject(std::make_unique<MessageQueueObject>());
    QueueReceiver* receiver = rig.scene->AddObject(std::make_unique<QueueReceiver>(*rig.owner));
    LabScene scene;
    scene.describe = [queue] {
        return std::string(queue->IsBusy() ? "busy" : "idle") + " queued " + std::to_string(queue->GetQueuedCount());
    };
    scene.call = [queue, receiver](const std::string& name, const std::vector<std::string>& args) {
        if (name == "Post") {
            // A local string keeps data() usable when no argument is given; the record then has
            // size 0. What the receiver frees is its own copy, never this buffer.
            const std::string payload = args.empty() ? std::string() : args[0];
            queue->Post(receiver->GetId(), 8201, payload.data(), payload.size());
        } else if (name == "DispatchNext") {
            queue->DispatchNext();
        } else {
            return false;
        }
        return true;
    };
    return scene;
}

// The engine's own boxes, each shown by a call.
LabScene BuildSystemBoxes(LabRig& rig) {
    // Nothing is built up front, so the first look is whatever the engine's scene already holds.
    LabScene scene;
    scene.describe = [&rig] {
        // Board and note are looked up on every description instead of being remembered, since the
        // calls below may create or remove them. "none" means no such object, "hidden" one that
        // exists but is not shown.
        SceneObject* board = rig.scene->FindSystemBoard();
        SceneObject* note = rig.scene->FindObjectByName("object_systemnote");
        return std::string("board ") +
               (board == nullptr   ? "none"
                : board->IsShown() ? "shown"
                                   : "hidden") +
               " note " +
               (note == nullptr   ? "none"
                : note->IsShown() ? "shown"
                                  : "hidden");
    };
    scene.call = [&rig](const std::string& name, const std::vector<std::string>& args) {
        // Both answers are made for every call, though only ShowMessageText passes them on.
        const EngineMessage ok(rig.owner->GetId(), 8301, 0, 0);
        const EngineMessage cancel(rig.owner->GetId(), 8302, 0, 0);
        if (name == "ShowMessageText") {
            // The number comes from the script, as in `call ShowMessageText 5`, and is cut to an
            // int; without an argument it is 0.
            rig.scene->ShowMessageText("确定要离开游戏吗？\n离开将被扣分。", &ok, &cancel,
                                       static_cast<int>(Num(args, 0)));
        } else if (name == "ShowSystemBoard") {
            rig.scene->ShowSystemBoard("系统公告：服务器将于今晚维护。", static_cast<int>(Num(args, 0)));
        } else if (name == "CloseSystemBoard") {
            rig.scene->CloseSystemBoard();
        } else if (name == "ShowSystemDetails") {
            rig.scene->ShowSystemDetails();
        } else if (name == "ShowSystemNote") {
            rig.scene->ShowSystemNote(static_cast<int>(Num(args, 0)));
        } else {
            return false;
        }
        return true;
    };
    return scene;
}

// The names are what the shot table's widget column and the scene map are matched by, so renaming
// one here means renaming its rows there. "messagequeue" has no row in that table.
const LabSceneRegistration kSystemBoxes("systemboxes", BuildSystemBoxes);
const LabSceneRegistration kScrollBar("scrollbar", BuildScrollBar);
const LabSceneRegistration kHorizontalScrollBar("hscrollbar", BuildHorizontalScrollBar);
const LabSceneRegistration kProgressBar("progressbar", BuildProgressBar);
const LabSceneRegistration kMessageBox("messagebox", BuildMessageBox);
const LabSceneRegistration kMessageQueue("messagequeue", BuildMessageQueue);

}  // namespace
}  // namespace lab

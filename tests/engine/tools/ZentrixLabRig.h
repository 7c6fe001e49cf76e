#pragma once
// The engine that the widget tests and zentrix-lab drive: a core on the
// installed manual clock with the resource, object, GDI paint, recording
// music and input modules over a null-backend window, a root scene object
// that widgets are added to, and an owner object that records every message
// a widget sends or posts to it. Input enters as window input through the
// InputModule, as real input does.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineObject.h"
#include "engine/GameCore.h"
#include "engine/GdiPaintModule.h"
#include "engine/InputModule.h"
#include "engine/ObjectModule.h"
#include "engine/RecordingMusicModule.h"
#include "engine/ResourceModule.h"
#include "tests/fixtures/display/DisplayFixtures.h"

namespace lab {

// One line per message that reaches the owner, with the engine time and
// whether it arrived inside another delivery (sent) or on its own (posted).
class MessageLog : public EngineObject {
public:
    int OnEvent(const EngineMessage& m) override {
        lines.push_back("t=" + std::to_string(GetTime()) + " message " + std::to_string(m.code) + " " +
                        std::to_string(m.param1) + " " + std::to_string(m.param2));
        return 1;
    }
    std::vector<std::string> lines;
};

class LabRig {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    LabRig(platform::Window* window, platform::ManualClock& clock) : LabRig(window) { clock_ = &clock; }
    // Without a clock, time moves only through Wait(clock, ms).
    explicit LabRig(platform::Window* window) {
        core.Init(nullptr);
        auto res = std::make_unique<ResourceModule>();
        resources = res.get();
        core.LoadModule(std::move(res), true, false);
        auto objectModule = std::make_unique<ObjectModule>();
        objects = objectModule.get();
        core.LoadModule(std::move(objectModule), true, false);
        objects->SetInterval(0);
        auto paintModule = std::make_unique<GdiPaintModule>(window);
        paint = paintModule.get();
        core.LoadModule(std::move(paintModule), true, false);
        paint->Resize(kWidth, kHeight);
        auto musicModule = std::make_unique<RecordingMusicModule>();
        music = musicModule.get();
        core.LoadModule(std::move(musicModule), true, false);
        auto inputModule = std::make_unique<InputModule>(window);
        input = inputModule.get();
        core.LoadModule(std::move(inputModule), true, false);
        objects->SetViewOrigin(kWidth / 2, kHeight / 2);
        objects->SetViewSize(kWidth, kHeight);
        objects->Register(scene, nullptr);
        scene->SetSize(kWidth, kHeight);
        scene->MoveTo(kWidth / 2, kHeight / 2);
        scene->EnableInput(0);
        scene->AddObject(owner);
        owner->EnableInput(0);
    }

    // Records name.pps as bytes in memory and returns the paint module's reference.
    ImageRef AddImage(const std::string& name, const ImageDescriptor& d, int32_t frame = 0) {
        resources->AddData(name + ".pps", display_test::PpsBytes(d));
        ImageRef ref;
        paint->GetImage(&ref, name, frame);
        return ref;
    }

    // Advances the clock by ms in steps of 5 ms, running each tick.
    void Wait(uint32_t ms) {
        for (uint32_t done = 0; done < ms; done += 5) {
            if (clock_ != nullptr) clock_->AdvanceMs(5);
            core.Run();
        }
    }
    void Wait(platform::ManualClock& clock, uint32_t ms) {
        clock_ = &clock;
        Wait(ms);
    }

    // Window input, then the ticks that deliver it.
    void Move(int x, int y) {
        input->OnMouseMove(x, y, 0);
        Wait(10);
    }
    void Down(int x, int y) {
        input->OnLButtonDown(x, y, 0);
        Wait(10);
    }
    void Up(int x, int y) {
        input->OnLButtonUp(x, y, 0);
        Wait(10);
    }
    void Key(uint32_t virtualKey) {
        input->OnKeyDown(virtualKey, 1, 0);
        input->OnKeyUp(virtualKey, 1, 0);
        Wait(10);
    }

    // Sound requests that reached module 1004 since the last call.
    std::vector<std::string> TakeSounds() {
        std::vector<std::string> calls = music->Calls();
        music->ClearCalls();
        return calls;
    }
    std::vector<std::string> TakeMessages() {
        std::vector<std::string> lines;
        lines.swap(owner->lines);
        return lines;
    }

private:
    platform::ManualClock* clock_ = nullptr;   // not owned

public:
    GameCore core;
    ResourceModule* resources = nullptr;
    ObjectModule* objects = nullptr;
    GdiPaintModule* paint = nullptr;
    RecordingMusicModule* music = nullptr;
    InputModule* input = nullptr;
    EngineObject* scene = new EngineObject();   // registered: the object module owns it
    MessageLog* owner = new MessageLog();
    MessageLog* cursorObject = nullptr;   // the "object_cursor" a scene made, if any
};

// The stand-in button image: four frames of w x h, each filled with a shade
// that names the frame, the top-left 4 x 4 corner transparent.
inline ImageDescriptor MakeButtonImage(uint16_t width, uint16_t height, uint16_t frames = 4) {
    ImageDescriptor d = display_test::MakeImage(width, height, frames);
    for (uint32_t f = 0; f < frames; ++f) {
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                uint8_t* p = d.pixels.get() + 4 * (x + uint32_t(width) * (y + uint32_t(height) * f));
                p[0] = uint8_t(40 + 60 * f);
                p[1] = uint8_t(200 - 40 * f);
                p[2] = uint8_t(90);
                p[3] = (x < 4 && y < 4) ? 0 : 255;
            }
        }
    }
    return d;
}

// A nine-grid frame image of 60 x 40 whose middle (columns 10-49, rows 20-31)
// is transparent: borders 10, 20, 10 and 8.
inline ImageDescriptor MakeFrameTemplate() {
    ImageDescriptor d = display_test::MakeImage(60, 40);
    for (uint32_t y = 20; y < 32; ++y)
        for (uint32_t x = 10; x < 50; ++x) d.pixels[4 * (x + 60 * y) + 3] = 0;
    return d;
}

}  // namespace lab

#pragma once
// The engine that the widget tests and zentrix-lab drive: a core on the
// installed manual clock with the resource, object, GDI paint, recording
// music and input modules over a null-backend window, a root scene object
// that widgets are added to, and an owner object that records every message
// a widget sends or posts to it. Input enters as window input through the
// InputModule, as real input does.
#include <cstdint>
#include <deque>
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

// The object module of the rig: it delivers exactly as the engine's own and
// also keeps, for the delivery in progress, how it came, so a receiver can
// tell a message sent inside another event from one posted for a later tick.
class TracingObjectModule : public ObjectModule {
public:
    void Update() override {
        ++inUpdate_;
        ObjectModule::Update();
        --inUpdate_;
    }

    int32_t OnMessage(uint32_t code, uintptr_t param1, uintptr_t param2) override {
        if (param1 == 0) return ObjectModule::OnMessage(code, param1, param2);
        if (code == ZMSG_DELIVER_INPUT_EVENT) {
            next_ = Source::Input;
        } else if (code == ZMSG_DELIVER_POSTED_EVENT) {
            const auto& m = *reinterpret_cast<const EngineMessage*>(param1);
            nextPostedAt_ = 0;
            for (auto it = posts_.begin(); it != posts_.end(); ++it) {
                if (Same(it->message, m)) {
                    nextPostedAt_ = it->time;
                    posts_.erase(it);
                    break;
                }
            }
            next_ = Source::Posted;
        }
        return ObjectModule::OnMessage(code, param1, param2);
    }

    int PostToObject(const EngineMessage& message, PayloadRelease release) override {
        const int posted = ObjectModule::PostToObject(message, release);
        if (posted != 0) posts_.push_back(Post{message, Now()});
        return posted;
    }

    int SendToObject(const EngineMessage& message) override {
        Source source = next_;
        if (source == Source::Sent && deliveries_.empty()) source = inUpdate_ > 0 ? Source::Action : Source::Direct;
        deliveries_.push_back(Delivery{message, source, source == Source::Posted ? nextPostedAt_ : 0});
        next_ = Source::Sent;
        const int result = ObjectModule::SendToObject(message);
        deliveries_.pop_back();
        return result;
    }

    // How m, which its receiver is handling now, came: posted (when, and the
    // tick that delivers it), sent inside the events being delivered around
    // it (innermost first, the outermost with where it came from), sent as a
    // timed action ended, or sent outside any event.
    std::string HowDelivered(const EngineMessage& m) const {
        if (deliveries_.empty() || !Same(deliveries_.back().message, m)) return "delivered outside the object module";
        const Delivery& d = deliveries_.back();
        if (deliveries_.size() == 1) return Describe(d, false);
        std::string mark = "sent inside";
        for (size_t i = deliveries_.size() - 1; i-- > 0;)
            mark += (i + 2 == deliveries_.size() ? " " : " in ") + Describe(deliveries_[i], true);
        return mark;
    }

private:
    // Sent: inside another delivery; Action: as a timed action ended; Direct:
    // outside any delivery or tick.
    enum class Source { Sent, Input, Posted, Action, Direct };
    struct Post {
        EngineMessage message;
        uint32_t time;
    };
    struct Delivery {
        EngineMessage message;
        Source source;
        uint32_t postedAt;
    };

    std::string Describe(const Delivery& d, bool enclosing) const {
        const std::string code = std::to_string(d.message.code);
        const std::string event = enclosing ? "event " + code + " " : std::string();
        switch (d.source) {
            case Source::Input: return enclosing ? "input event " + code : "an input event";
            case Source::Posted:
                return event + "posted at t=" + std::to_string(d.postedAt) +
                       ", delivered by the tick at t=" + std::to_string(Now());
            case Source::Action: return event + "sent by a timed action";
            case Source::Direct: return event + "sent outside any event";
            case Source::Sent: break;
        }
        return "event " + code;
    }
    static bool Same(const EngineMessage& a, const EngineMessage& b) {
        return a.target == b.target && a.code == b.code && a.param1 == b.param1 && a.param2 == b.param2;
    }
    uint32_t Now() const { return GetCore() != nullptr ? GetCore()->GetTime() : 0; }

    std::deque<Post> posts_;            // posted copies in posting order
    std::vector<Delivery> deliveries_;  // the deliveries in progress, innermost last
    Source next_ = Source::Sent;        // how the next SendToObject came
    uint32_t nextPostedAt_ = 0;
    int inUpdate_ = 0;
};

// One line per message that reaches the owner, with the engine time; beside
// each line, how the message came (see TracingObjectModule::HowDelivered).
class MessageLog : public EngineObject {
public:
    int OnEvent(const EngineMessage& m) override {
        Add(m, "t=" + std::to_string(GetTime()) + " message " + std::to_string(m.code) + " " +
                   std::to_string(m.param1) + " " + std::to_string(m.param2));
        return 1;
    }
    // Records line for m, which this object or a helper of it is handling.
    void Add(const EngineMessage& m, std::string line) {
        const auto* module = dynamic_cast<const TracingObjectModule*>(GetObjectModule());
        marks.push_back(module != nullptr ? module->HowDelivered(m) : std::string());
        lines.push_back(std::move(line));
    }
    // The lines so far, each followed by its mark, and forgets them.
    std::vector<std::string> TakeMarked() {
        std::vector<std::string> out;
        for (size_t i = 0; i < lines.size(); ++i)
            out.push_back(marks[i].empty() ? lines[i] : lines[i] + " (" + marks[i] + ")");
        lines.clear();
        marks.clear();
        return out;
    }
    std::vector<std::string> lines;
    std::vector<std::string> marks;  // marks[i] belongs to lines[i]
};

// The rig's paint module: the GDI one, which can be told to compose only
// every n-th frame it is handed (the others are dropped), for long runs that
// check widget logic rather than pixels.
class LabPaintModule : public GdiPaintModule {
public:
    using GdiPaintModule::GdiPaintModule;
    void SetComposeEvery(uint32_t n) { composeEvery_ = n > 0 ? n : 1; }
    void ComposeFrame(std::unique_ptr<DrawList> list) override {
        if (handed_++ % composeEvery_ == 0) GdiPaintModule::ComposeFrame(std::move(list));
    }

private:
    uint32_t composeEvery_ = 1;
    uint64_t handed_ = 0;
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
        auto objectModule = std::make_unique<TracingObjectModule>();
        objects = objectModule.get();
        core.LoadModule(std::move(objectModule), true, false);
        objects->SetInterval(0);
        auto paintModule = std::make_unique<LabPaintModule>(window);
        paint = paintModule.get();
        core.LoadModule(std::move(paintModule), true, false);
        paint->Resize(kWidth, kHeight);
        // The screen behind every widget is opaque black, as a real scene's
        // background is: translucent widgets then blend with it instead of
        // keeping their colour on a transparent screen.
        BlitTarget background;
        paint->GetBackgroundTarget(background);
        for (size_t i = 0; i < size_t(background.width) * size_t(background.height); ++i)
            background.pixels[4 * i + 3] = 0xff;
        auto musicModule = std::make_unique<RecordingMusicModule>();
        music = musicModule.get();
        core.LoadModule(std::move(musicModule), true, false);
        auto inputModule = std::make_unique<InputModule>(window);
        input = inputModule.get();
        core.LoadModule(std::move(inputModule), true, false);
        objects->SetViewOrigin(kWidth / 2, kHeight / 2);
        objects->SetViewSize(kWidth, kHeight);
        scene = objects->Register(std::make_unique<EngineObject>(), nullptr);
        scene->SetSize(kWidth, kHeight);
        scene->MoveTo(kWidth / 2, kHeight / 2);
        scene->EnableInput(0);
        owner = scene->AddObject(std::make_unique<MessageLog>());
        owner->EnableInput(0);
    }

    // Records name.pps as bytes in memory and returns the paint module's reference.
    ImageRef AddImage(const std::string& name, const ImageDescriptor& d, int32_t frame = 0) {
        resources->AddData(name + ".pps", display_test::PpsBytes(d));
        ImageRef ref;
        paint->GetImage(&ref, name, frame);
        return ref;
    }

    // An image of the loaded skin package; a name it lacks is kept in missingImages.
    ImageRef SkinImage(const std::string& name, int32_t frame = 0) {
        ImageRef ref;
        paint->GetImage(&ref, name, frame);
        if (ref.descriptor == nullptr) missingImages.push_back(name);
        return ref;
    }

    // Advances the clock by ms in steps of 5 ms (or of stepMs), running each tick.
    void Wait(uint32_t ms, uint32_t stepMs = 5) {
        for (uint32_t done = 0; done < ms; done += stepMs) {
            if (clock_ != nullptr) clock_->AdvanceMs(stepMs);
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
        owner->marks.clear();
        return lines;
    }
    // The same lines, each followed by how its message came.
    std::vector<std::string> TakeMarkedMessages() { return owner->TakeMarked(); }

private:
    platform::ManualClock* clock_ = nullptr;  // not owned

public:
    GameCore core;
    ResourceModule* resources = nullptr;
    TracingObjectModule* objects = nullptr;
    LabPaintModule* paint = nullptr;
    RecordingMusicModule* music = nullptr;
    InputModule* input = nullptr;
    EngineObject* scene = nullptr;           // registered: the object module owns it
    MessageLog* owner = nullptr;             // the same
    MessageLog* cursorObject = nullptr;      // the "object_cursor" a scene made, if any
    std::vector<std::string> missingImages;  // skin images asked for and not found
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

#pragma once
// Test stand-ins for the engine core, shared by the engine suite and the
// zentrix-trace driver. Each records what it sees as text lines in a Trace.
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <map>
#include "engine/DrawList.h"
#include "engine/EngineHost.h"
#include "engine/EngineModule.h"
#include "engine/GameCore.h"
#include "engine/ImageFrameSource.h"
#include "engine/MemoryPool.h"
#include "engine/ObjectModule.h"
#include "engine/SceneObject.h"
#include "platform/Clock.h"

namespace engine_test {

// Lines of what happened, each prefixed with the engine time when a core is set.
class Trace {
public:
    void SetCore(GameCore* core) { core_ = core; }
    void Add(const std::string& line) {
        if (core_ != nullptr) {
            lines_.push_back("t=" + std::to_string(core_->GetTime()) + " " + line);
        } else {
            lines_.push_back(line);
        }
    }
    const std::vector<std::string>& Lines() const { return lines_; }
    std::string Text() const {
        std::string all;
        for (const std::string& l : lines_) all += l + "\n";
        return all;
    }
    void Clear() { lines_.clear(); }

private:
    GameCore* core_ = nullptr;
    std::vector<std::string> lines_;
};

inline std::string Hex(uintptr_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(v));
    return text;
}

// A module that stands in for any id: it records what it collects, each
// Update and every OnMessage, and can fail Init or throw from Update.
class RecordingModule : public EngineModule {
public:
    enum class Throws { Never, EveryUpdate };

    RecordingModule(Trace& trace, uint32_t id, std::string name, uint32_t interval = 10, uint32_t queueLimit = 8192)
        : trace_(trace), id_(id), name_(std::move(name)), queueLimit_(queueLimit) {
        SetInterval(interval);
    }
    ~RecordingModule() override { trace_.Add(name_ + " deleted"); }

    int initResult = 1;
    Throws throws = Throws::Never;
    int32_t answer = ZENTRIX_RETURN_OK;
    // Called inside Update after the drain, for scenarios that post or send.
    std::function<void(RecordingModule&)> onUpdate;
    size_t dropped = 0;
    bool quiet = false;  // Update and OnMessage are not recorded

    int Init() override {
        trace_.Add(name_ + " Init -> " + std::to_string(initResult));
        return initResult;
    }
    void Release() override { trace_.Add(name_ + " Release"); }
    void Update() override {
        if (!quiet)
            trace_.Add(name_ + " Update queued=" + std::to_string(GetQueue().GetCount()) +
                       " capacity=" + std::to_string(GetQueue().GetCapacity()));
        DrainQueue();
        if (onUpdate) onUpdate(*this);
        if (throws == Throws::EveryUpdate) throw std::runtime_error("module failure");
    }
    uint32_t GetId() const override { return id_; }
    const char* GetName() const override { return name_.c_str(); }
    int32_t OnMessage(uint32_t code, uintptr_t param1, uintptr_t param2) override {
        if (!quiet) trace_.Add(name_ + " OnMessage " + std::to_string(code) + " " + Hex(param1) + " " + Hex(param2));
        return answer;
    }
    uint32_t GetQueueLimit() const override { return queueLimit_; }
    void OnDroppedMessage(const EngineMessage&) override { ++dropped; }

private:
    Trace& trace_;
    uint32_t id_;
    std::string name_;
    uint32_t queueLimit_;
};

// A scene object that logs OnEvent and OnNotify, and can pretend to have an
// image so that it is drawn.
class RecordingObject : public SceneObject {
public:
    RecordingObject(Trace& trace, std::string label) : trace_(trace), label_(std::move(label)) {}
    ~RecordingObject() override { trace_.Add(label_ + " destroyed"); }

    ImageFrameSource* image = nullptr;
    int eventResult = 1;

    int OnEvent(const EngineMessage& m) override {
        trace_.Add(label_ + " OnEvent " + std::to_string(m.code) + " " + Hex(m.param1) + " " + Hex(m.param2));
        SceneObject::OnEvent(m);
        return eventResult;
    }
    int OnNotify(const EngineMessage& m) override {
        trace_.Add(label_ + " OnNotify " + std::to_string(m.code) + " " + Hex(m.param1) + " " + Hex(m.param2));
        return 1;
    }
    ImageFrameSource* GetImageHandle() const override { return image; }
    const std::string& Label() const { return label_; }

private:
    Trace& trace_;
    std::string label_;
};

// An image whose opaque pixels are given by a predicate.
class FakeImage : public ImageFrameSource {
public:
    FakeImage(int32_t width, int32_t height, std::function<bool(int32_t, int32_t)> opaque = nullptr)
        : width_(width), height_(height), opaque_(std::move(opaque)) {}
    int HasNoPixels() const override { return 0; }
    int HitTestAt(int32_t x, int32_t y) const override {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
        return opaque_ ? (opaque_(x, y) ? 1 : 0) : 1;
    }
    int32_t GetWidth() const override { return width_; }
    int32_t GetHeight() const override { return height_; }

private:
    int32_t width_;
    int32_t height_;
    std::function<bool(int32_t, int32_t)> opaque_;
};

// Module 1003: prints each draw list (origin, rectangles, node ids in order)
// and frees it, which returns the nodes to their pool.
class RecordingPaint : public EngineModule {
public:
    explicit RecordingPaint(Trace& trace) : trace_(trace) {}
    // Maps a node's image to the label printed for it.
    std::function<std::string(const ImageFrameSource*)> nameOf;
    int lists = 0;

    int Init() override { return 1; }
    void Release() override {}
    void Update() override { DrainQueue(); }
    uint32_t GetId() const override { return ZENTRIX_MODULE_PAINT; }
    const char* GetName() const override { return "PaintModule"; }
    int32_t OnMessage(uint32_t code, uintptr_t param1, uintptr_t) override {
        if (code != ZMSG_DRAW_LIST || param1 == 0) return 0;
        std::unique_ptr<DrawList> list(reinterpret_cast<DrawList*>(param1));
        ++lists;
        std::string line = "draw origin=(" + std::to_string(list->originX) + "," + std::to_string(list->originY) + ")";
        line += " rects=";
        for (const Rect& r : list->rects) {
            line += "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                    std::to_string(r.bottom) + ")";
        }
        line += " nodes=";
        bool first = true;
        for (const DrawNode* n = list->first; n != nullptr; n = n->next) {
            if (!first) line += ",";
            first = false;
            line += nameOf ? nameOf(n->image) : std::string("?");
        }
        trace_.Add(line);
        return ZENTRIX_RETURN_OK;
    }

private:
    Trace& trace_;
};

// The host window: minimised on request, client-to-screen by an offset, and
// the cursor clip calls recorded.
class FakeHost : public EngineHost {
public:
    explicit FakeHost(Trace* trace = nullptr) : trace_(trace) {}
    bool minimised = false;
    Point screenOffset{1000, 500};
    bool hasClip = false;
    Rect clip;

    bool IsMinimised() const override { return minimised; }
    Point ClientToScreen(Point p) const override { return Point{p.x + screenOffset.x, p.y + screenOffset.y}; }
    bool GetCursorClip(Rect& out) const override {
        out = clip;
        return hasClip;
    }
    void SetCursorClip(const Rect* r) override {
        hasClip = r != nullptr;
        if (r != nullptr) clip = *r;
        if (trace_ != nullptr) {
            trace_->Add(r != nullptr ? "cursor clip [" + std::to_string(r->left) + "," + std::to_string(r->top) + "," +
                                           std::to_string(r->right) + "," + std::to_string(r->bottom) + ")"
                                     : std::string("cursor clip free"));
        }
    }

private:
    Trace* trace_;
};

// Step functions for the scheduler: the parameter block holds a pointer to a
// StepScript, which logs each call and says when the action is done.
struct StepScript {
    Trace* trace;
    const char* label;
    uint32_t doneAfterMs;  // done on the first step whose elapsed reaches it
};

inline int RecordingStep(SceneObject*, void* parameters, GameCore*, uint32_t elapsedMs) {
    const StepScript* script = *static_cast<StepScript**>(parameters);
    const bool done = elapsedMs >= script->doneAfterMs;
    script->trace->Add(std::string("step ") + script->label + " elapsed=" + std::to_string(elapsedMs) +
                       (done ? " done" : ""));
    return done ? 1 : 0;
}

// A headless engine: a core on the current (manual) platform clock with the
// ObjectModule and the recording paint module, a fake host window and an
// 800 x 600 view centred at (400, 300). The object module runs on every tick.
class EngineRig {
public:
    explicit EngineRig(platform::ManualClock& clock) : clock_(clock), host(&trace), core(std::make_unique<GameCore>()) {
        trace.SetCore(core.get());
        core->Init(&host);
        auto objects = std::make_unique<ObjectModule>();
        module = objects.get();
        core->LoadModule(std::move(objects), true, false);
        module->SetInterval(0);
        auto paintModule = std::make_unique<RecordingPaint>(trace);
        paint = paintModule.get();
        paint->nameOf = [this](const ImageFrameSource* image) { return ImageName(image); };
        core->LoadModule(std::move(paintModule), true, false);
        module->SetViewOrigin(400, 300);
        module->SetViewSize(800, 600);
    }

    // Advances the clock by ms and runs one tick.
    void Tick(uint32_t ms = 5) {
        clock_.AdvanceMs(ms);
        core->Run();
    }

    // A registered object: shown, of the given size at (x, y), with an image
    // of its own size unless drawable is false.
    RecordingObject* Add(const std::string& label, double x, double y, double width, double height,
                         bool drawable = true) {
        RecordingObject* o = module->Register(std::make_unique<RecordingObject>(trace, label), nullptr);
        o->SetSize(width, height);
        o->MoveTo(x, y);
        o->Show();
        if (drawable) {
            images_.push_back(std::make_unique<FakeImage>(static_cast<int32_t>(width), static_cast<int32_t>(height)));
            o->image = images_.back().get();
            names_[o->image] = label;
        }
        o->Redraw();
        return o;
    }

    std::string ImageName(const ImageFrameSource* image) const {
        const auto it = names_.find(image);
        return it == names_.end() ? std::string("?") : it->second;
    }

    // Declared so that the core (and with it every object) goes first.
    Trace trace;

private:
    platform::ManualClock& clock_;
    std::vector<std::unique_ptr<FakeImage>> images_;
    std::map<const ImageFrameSource*, std::string> names_;

public:
    FakeHost host;
    std::unique_ptr<GameCore> core;
    ObjectModule* module = nullptr;
    RecordingPaint* paint = nullptr;
};

}  // namespace engine_test

#pragma once
// What the rich-text fuzz targets share: an engine with the object module
// alone on a stepped clock, a box whose pictures exist for names that start
// with a lowercase letter (so object runs, link buttons and missing images
// are all reached), the invariants every append must keep (the box's style
// as it found it, double-byte runs above 0x80, the face table within its
// entries, every run inside the content, the link map naming only link first
// runs of the list) and the two rounds each input is appended in.
// A target defines kFuzzTarget (its name, for a failed check) before it
// includes this.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "engine/EngineClock.h"
#include "engine/GameCore.h"
#include "engine/ImageDescriptor.h"
#include "engine/ObjectModule.h"
#include "engine/controls/RichTextBox.h"

namespace fuzz_rich {

// A failed check names its target and line before it stops the run.
inline void CheckAt(bool condition, const char* target, int line) {
    if (condition) return;
    std::fprintf(stderr, "%s: check at line %d failed\n", target, line);
    __builtin_trap();
}
#define Check(condition) CheckAt((condition), kFuzzTarget, __LINE__)

class StepClock final : public EngineClock {
public:
    uint32_t GetTime() override { return now; }
    int32_t Adjust(int32_t, int32_t) override { return 0; }
    uint32_t now = 0;
};

// One 8 x 8 frame for every picture the box looks up.
inline ImageDescriptor& Picture() {
    static ImageDescriptor image = [] {
        ImageDescriptor d;
        d.id = 7;
        d.width = 8;
        d.height = 8;
        d.frameCount = 1;
        d.flags = IMG_ALPHA;
        d.byteSize = 8 * 8 * 4;
        d.pixels = std::make_unique<uint8_t[]>(d.byteSize);
        return d;
    }();
    return image;
}

template <class Box>
class FuzzBox final : public Box {
public:
    ImageRef* GetImage(ImageRef* out, const char* name, int frame) override {
        *out = ImageRef{};
        if (name[0] >= 'a' && name[0] <= 'z') {
            out->serial = Picture().id;
            out->descriptor = &Picture();
            out->width = Picture().width;
            out->height = Picture().height;
            out->frame = frame;
        }
        return out;
    }
};

struct Engine {
    StepClock* clock = nullptr;
    std::unique_ptr<GameCore> core;
    EngineObject* scene = nullptr;  // owned by the object module

    Engine() {
        auto owned = std::make_unique<StepClock>();
        clock = owned.get();
        core = std::make_unique<GameCore>(std::move(owned));
        core->Init(nullptr);
        auto objects = std::make_unique<ObjectModule>();
        ObjectModule* module = objects.get();
        core->LoadModule(std::move(objects), true, false);
        module->SetInterval(0);
        scene = module->Register(std::make_unique<EngineObject>(), nullptr);
    }
    // Runs the ticks that carry out deferred destructions (30 ms after the request).
    void Settle() {
        for (int i = 0; i < 4; ++i) {
            clock->now += 10;
            core->Run();
        }
    }
};

inline void CheckRuns(RichTextBox& box) {
    Check(box.GetFaceTable().Count() <= RichFaceTable::kCapacity);
    const int top = box.GetContentTop();
    const int bottom = top + box.GetContentHeight();
    const int right = std::max(box.GetContentWidth(), box.GetViewWidth());
    int count = 0;
    for (const RichTextRun* r = box.GetFirstRun(); r != nullptr; r = r->next) {
        ++count;
        if ((r->flags & RUN_DOUBLE_BYTE) != 0) Check(static_cast<unsigned char>(r->content[0]) > 0x80);
        Check(r->x >= 0 && r->x + r->width <= right);
        Check(r->lineTop >= top && r->y >= r->lineTop && r->Bottom() <= bottom);
        if ((r->flags & RUN_OBJECT) == 0) Check(r->face != nullptr);
    }
    Check(count == box.GetRunCount());
    for (const auto& [run, id] : box.GetLinkMap()) {
        Check(box.IsInList(run));
        Check((run->flags & RUN_LINK_FIRST) != 0);
        Check(id != 0);
    }
}

inline void AppendChecked(RichTextBox& box, std::string_view text) {
    const RichTextStyle before = box.GetStyle();
    box.AppendText(text);
    Check(box.GetStyle() == before);
    CheckRuns(box);
}

// The two rounds of one input: the whole text in one call, then split in two
// calls by its first byte with the first part drawn before the second comes;
// after each, Clear must hand back the run pool, the link map and the runs.
// `beforeRound` runs first in each round.
template <class Box, class BeforeRound>
void AppendInRounds(Engine& engine, Box& box, const uint8_t* data, size_t size, BeforeRound beforeRound) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (int calls = 1; calls <= 2; ++calls) {
        beforeRound();
        if (calls == 1) {
            AppendChecked(box, text);
        } else {
            const size_t split = size == 0 ? 0 : data[0] % (size + 1);
            AppendChecked(box, text.substr(0, split));
            engine.Settle();  // the first part is drawn before the second arrives
            AppendChecked(box, text.substr(split));
        }
        engine.Settle();
        box.Clear();
        Check(box.GetRunPool().GetInUseBytes() == 0);
        Check(box.GetLinkMap().empty() && box.GetRunCount() == 0);
        Check(box.GetFaceTable().Count() == 2);
        engine.Settle();
    }
}

}  // namespace fuzz_rich

// Arbitrary bytes appended as markup to the chat view (the frame's dialect:
// twips sizes, the bold step, self-target links, faces) with the chat box's
// flags and caps, in one call and again split in two calls (the first byte
// picks the split), on an engine with the object module alone; the deferred
// renders run between the calls. Pictures exist for names that start with a
// lowercase letter, so faces ("zxf..."), object runs, link buttons and
// missing images are all reached. Besides not reading out of
// bounds or freeing twice: each call leaves the box's style as it found it,
// every double-byte run starts above 0x80, the face table stays within its
// 20 entries, every run lies inside the content, the link map names only
// link first runs of the list, and Clear returns every cell of the run pool.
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
#include "frame/ui/ChatBox.h"
#include "frame/ui/RichNoticeView.h"

namespace {

// A failed check names its line before it stops the run.
void CheckAt(bool condition, int line) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_notice_markup: check at line %d failed\n", line);
    __builtin_trap();
}
#define Check(condition) CheckAt((condition), __LINE__)

class StepClock final : public EngineClock {
public:
    uint32_t GetTime() override { return now; }
    int32_t Adjust(int32_t, int32_t) override { return 0; }
    uint32_t now = 0;
};

// One 8 x 8 frame for every picture the box looks up.
ImageDescriptor& Picture() {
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

class FuzzBox final : public CRichNoticeView {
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

void CheckRuns(RichTextBox& box) {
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

void AppendChecked(RichTextBox& box, std::string_view text) {
    const RichTextStyle before = box.GetStyle();
    box.AppendText(text);
    Check(box.GetStyle() == before);
    CheckRuns(box);
}

}  // namespace

// Matching a face name the system has never seen keeps fontconfig's own
// substitution results, which it frees only at its exit; that is the
// library's, not the view's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Engine engine;
    // One box for the whole run: Clear puts back everything markup can
    // change, and the ticks between inputs render what was appended.
    static FuzzBox* box = [] {
        FuzzBox* made = engine.scene->AddObject(std::make_unique<FuzzBox>());
        // A small view: more wrapping, more lines to trim, less to clear.
        made->Create(120, 60, CChatBox::kViewFlags, 512);
        made->SetMaxFontSize(CChatBox::kMaxFontSize);
        made->SetMaxLines(8);
        made->Show();
        return made;
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (int calls = 1; calls <= 2; ++calls) {
        box->ResetFont();
        if (calls == 1) {
            AppendChecked(*box, text);
        } else {
            const size_t split = size == 0 ? 0 : data[0] % (size + 1);
            AppendChecked(*box, text.substr(0, split));
            engine.Settle();  // the first part is drawn before the second arrives
            AppendChecked(*box, text.substr(split));
        }
        engine.Settle();
        box->Clear();
        Check(box->GetRunPool().GetInUseBytes() == 0);
        Check(box->GetLinkMap().empty() && box->GetRunCount() == 0);
        Check(box->GetFaceTable().Count() == 2);
        engine.Settle();
    }
    return 0;
}

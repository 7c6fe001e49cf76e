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
#include <cstddef>
#include <cstdint>
#include <memory>

#include "frame/ui/ChatBox.h"
#include "frame/ui/RichNoticeView.h"

// Before the rig, whose checks name it.
constexpr const char* kFuzzTarget = "fuzz_notice_markup";
#include "fuzz/RichTextFuzzRig.h"

using fuzz_rich::Engine;
using FuzzBox = fuzz_rich::FuzzBox<CRichNoticeView>;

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
    // Each round starts from the view's own font, as each chat line does.
    fuzz_rich::AppendInRounds(engine, *box, data, size, [] { box->ResetFont(); });
    return 0;
}

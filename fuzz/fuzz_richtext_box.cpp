// Arbitrary bytes appended as markup to a rich text box with links and
// "url_load=" active, in one call and again split in two calls (the first
// byte picks the split), on an engine with the object module alone; the
// deferred renders run between the calls, so drawing and the render cache
// are reached too. Pictures
// exist for names that start with a lowercase letter, so object runs, link
// buttons and missing images are all reached. Besides not reading out of
// bounds or freeing twice: each call leaves the box's style as it found it,
// every double-byte run starts above 0x80, the face table stays within its
// 20 entries, every run lies inside the content, the link map names only
// link first runs of the list, and Clear returns every cell of the run pool.
#include <cstddef>
#include <cstdint>
#include <memory>

// Before the rig, whose checks name it.
constexpr const char* kFuzzTarget = "fuzz_richtext_box";
#include "fuzz/RichTextFuzzRig.h"

using fuzz_rich::Engine;
using FuzzBox = fuzz_rich::FuzzBox<RichTextBox>;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Engine engine;
    // One box for the whole run: Clear puts back everything markup can
    // change, and the ticks between inputs render what was appended.
    static FuzzBox* box = [] {
        FuzzBox* made = engine.scene->AddObject(std::make_unique<FuzzBox>());
        // A small view: more wrapping, more lines to trim, less to clear.
        made->Create(120, 60, RTB_INITIAL_FLAGS | RTB_LINKS | RTB_URL_LOAD, 0);
        made->SetMaxLines(8);
        made->Show();
        return made;
    }();
    fuzz_rich::AppendInRounds(engine, *box, data, size, [] {});
    return 0;
}

// Arbitrary bytes as rich text markup, parsed in one call and again split in
// two calls (the first byte picks the split), with links and "url_load="
// active. Besides not reading out of bounds, every call must leave the style
// as it found it, every double-byte character must start above 0x80, the
// face table must stay within its 20 entries and every run must name a face,
// object and link that exist, with each link's first run closed by a last one.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/controls/RichTextMarkup.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// A dialect whose "url_load=" handler answers its flag and adds a character,
// so both outcomes of the tag are reached.
class FuzzMarkup final : public RichTextMarkup {
protected:
    int OnUrlLoad(std::string_view text, std::string_view, int flag, std::optional<std::string_view>) override {
        AppendCharacters(text.substr(0, 2));
        return flag & 1;
    }
};

void CheckOutput(const RichMarkupOutput& out, const RichFaceTable& faces, size_t firstRun) {
    Check(faces.Count() >= 0 && faces.Count() <= RichFaceTable::kCapacity);
    bool isInLink = false;
    for (size_t i = firstRun; i < out.runs.size(); ++i) {
        const RichMarkupRun& run = out.runs[i];
        if ((run.flags & RUN_OBJECT) != 0) {
            Check(run.object >= 0 && static_cast<size_t>(run.object) < out.objects.size());
            Check(!isInLink);
            continue;
        }
        const bool isDouble = (run.flags & RUN_DOUBLE_BYTE) != 0;
        Check(isDouble != ((run.flags & RUN_SINGLE_BYTE) != 0));
        if (isDouble) Check(static_cast<unsigned char>(run.bytes[0]) > 0x80);
        if (!isDouble) Check(static_cast<unsigned char>(run.bytes[0]) <= 0x80 && run.bytes[0] != '\r');
        Check(run.face >= 0 && run.face < faces.Count());
        Check(run.fontHeight >= 0 && run.fontHeight <= 1000);
        Check(run.colour <= 0xffffff);
        if ((run.flags & RUN_LINK_FIRST) != 0) {
            Check(!isInLink);
            Check(run.link >= 0 && static_cast<size_t>(run.link) < out.links.size());
            isInLink = true;
        }
        if (isInLink) Check((run.flags & RUN_LINK) != 0);
        if ((run.flags & RUN_LINK_LAST) != 0) {
            Check(isInLink);
            isInLink = false;
        }
    }
    Check(!isInLink);
}

void ParseChecked(FuzzMarkup& markup, std::string_view text, RichTextStyle& style, RichFaceTable& faces,
                  RichMarkupOutput& out) {
    RichMarkupSettings settings;
    settings.areLinksActive = true;
    settings.isUrlLoadHandled = true;
    const RichTextStyle before = style;
    const size_t firstRun = out.runs.size();
    markup.ParseMarkup(text, settings, style, faces, out);
    Check(style == before);
    CheckOutput(out, faces, firstRun);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FuzzMarkup markup;
    for (int calls = 1; calls <= 2; ++calls) {
        RichFaceTable faces;
        for (const char* face : {"SimSun", "SimHei", "YouYuan"}) Check(faces.AddFontFace(face));
        RichTextStyle style;
        style.face.Set("SimSun");
        RichMarkupOutput out;
        if (calls == 1) {
            ParseChecked(markup, text, style, faces, out);
        } else {
            const size_t split = size == 0 ? 0 : data[0] % (size + 1);
            ParseChecked(markup, text.substr(0, split), style, faces, out);
            ParseChecked(markup, text.substr(split), style, faces, out);
        }
    }
    return 0;
}

#pragma once
// The in-band markup of every text a rich text box shows: GBK text in which
// "<...>" tags change colour, size, face and style, add hyperlinks, pictures,
// looping badges and link buttons, "<>" restores the style, and "#" starts
// escapes and colour codes.
//
// The parser knows no box: it turns one text and the box's style state into
// runs, objects and links in text order, which the box then makes into run
// records, embedded elements and link-map entries, and lays out. Geometry
// (widths, spacing) and whether an image exists are the box's business.
//
//   text ──ParseMarkup──> RichMarkupOutput
//                           runs     one per character or object, in order
//                           objects  pictures, badges, link buttons (a run
//                                    with RUN_OBJECT names one by index)
//                           links    hyperlinks (a RUN_LINK_FIRST run names
//                                    one by index; RUN_LINK_LAST ends it)
//
// Styles set by markup last for one call: the style given in is saved when a
// call starts, "<>" restores that copy and so does the end of the call. Face
// names reach the face table when a character is made with them.
//
// A dialect (the frame's notice view speaks its own) derives from
// RichTextMarkup and replaces ApplyTag, ParseObjectTag or OnUrlLoad; the
// Append* building blocks serve it during a call. One thread at a time.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/controls/RichTextMarkupStyle.h"

// One character or embedded object.
struct RichMarkupRun {
    uint32_t flags = 0;           // RUN_*: characters carry the style bits of their style
    std::array<char, 2> bytes{};  // a character's bytes (the second only with RUN_DOUBLE_BYTE)
    uint32_t colour = 0;          // characters: COLORREF
    int fontHeight = 0;           // characters: pixels
    int face = -1;                // characters: face-table entry
    int object = -1;              // RUN_OBJECT: index into RichMarkupOutput::objects
    int link = -1;                // RUN_LINK_FIRST: index into RichMarkupOutput::links

    std::string_view Text() const { return std::string_view(bytes.data(), (flags & RUN_DOUBLE_BYTE) != 0 ? 2 : 1); }
};

enum class RichObjectKind : uint8_t {
    Picture,     // "z=": one frame of an image; plain text "[图片]"
    Badge,       // "m=": all frames of an image, looping; plain text "[图片]"
    LinkButton,  // "url_btn=": an image button; its click opens `target`, which is also its plain text
};

struct RichMarkupObject {
    RichObjectKind kind = RichObjectKind::Picture;
    std::string image;   // image name; the element is made only when the image exists
    int frame = 0;       // pictures: the frame index (beyond the count it wraps)
    int width = 0;       // 0: the image's own width
    int height = 0;      // 0: the image's own height
    std::string target;  // link buttons
};

struct RichMarkupLink {
    std::string target;
    std::string hoverImage;  // empty: none
};

struct RichMarkupOutput {
    std::vector<RichMarkupRun> runs;
    std::vector<RichMarkupObject> objects;
    std::vector<RichMarkupLink> links;

    // Empties all three and keeps their storage for the next call.
    void Clear();
};

// What the parser takes from the box.
struct RichMarkupSettings {
    bool areLinksActive = false;    // "url=", "url_text=", "url_btn=" make links (else text)
    bool isUrlLoadHandled = false;  // "url_load=" goes to OnUrlLoad
    int maxFontSize = 1000;         // "size=" is capped to it
};

// The parts of a list value ("url_text=", "z=", ...): split at every ",",
// empty parts between commas count, a trailing empty part does not.
struct RichMarkupList {
    static constexpr int kKeptParts = 4;  // no key reads more
    int count = 0;
    std::array<std::string_view, kKeptParts> parts{};

    std::string_view Part(int index) const {
        return index < count && index < kKeptParts ? parts[static_cast<size_t>(index)] : std::string_view();
    }
};
RichMarkupList SplitRichMarkupList(std::string_view value);

// The leading decimal digits of `text` (none: 0), saturating at `cap`.
uint32_t ReadRichMarkupDecimal(std::string_view text, uint32_t cap);

class RichTextMarkup {
public:
    RichTextMarkup() = default;
    virtual ~RichTextMarkup() = default;
    RichTextMarkup(const RichTextMarkup&) = delete;
    RichTextMarkup& operator=(const RichTextMarkup&) = delete;

    // Appends what `text` holds (up to a zero byte) to `out`. `style` is the
    // box's current style: tags change it during the call, and it is as
    // before when the call returns. Faces are found in `faces`, or added.
    void ParseMarkup(std::string_view text, const RichMarkupSettings& settings, RichTextStyle& style,
                     RichFaceTable& faces, RichMarkupOutput& out);

protected:
    // Style and link keys of a tag (the bytes between "<" and ">", or a "#"
    // and a letter); true when the tag was handled.
    virtual bool ApplyTag(std::string_view tag);
    // Embedded objects: the first of "z=", "m=", "url_btn=" found decides.
    virtual bool ParseObjectTag(std::string_view tag);
    // "url_load=": the tag counts as handled when this is not 0.
    virtual int OnUrlLoad(std::string_view text, std::string_view target, int flag,
                          std::optional<std::string_view> extra);

    // Building blocks, valid only during ParseMarkup.
    // One character at the start of `text` in the current style; returns the
    // bytes it took: a byte above 0x80 and the next one form one character,
    // a lead byte with nothing after it is dropped (1), "" takes 0.
    size_t AppendCharacter(std::string_view text);
    // Every byte of `text` as characters ("\r" makes none).
    void AppendCharacters(std::string_view text);
    // A hyperlink showing `shownText`; without active links only the text, in
    // the current style.
    void AppendLink(std::string_view target, std::string_view hoverImage, std::string_view shownText);
    void AppendObject(RichMarkupObject object);
    RichTextStyle& Style();
    const RichTextStyle& SavedStyle() const;
    const RichMarkupSettings& Settings() const;

private:
    struct Call {
        const RichMarkupSettings* settings;
        RichTextStyle* style;
        RichTextStyle saved;
        RichFaceTable* faces;
        RichMarkupOutput* out;
    };
    Call* call_ = nullptr;  // the running call, on its stack
};

// `text` (up to a zero byte) as markup that shows exactly it: "#", "<" and
// ">" are escaped and CR is dropped. Characters are walked as the parser
// walks them: a byte above 0x80 and the next are one character, copied as
// they are (its second byte is never escaped, since the parser never reads
// it as markup), and a lead byte left alone at the end goes too.
std::string LiteralRichMarkup(std::string_view text);

// ParseMarkup of the engine's own markup.
void ParseRichTextMarkup(std::string_view text, const RichMarkupSettings& settings, RichTextStyle& style,
                         RichFaceTable& faces, RichMarkupOutput& out);

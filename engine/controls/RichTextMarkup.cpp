/*
 * Turns one marked-up text into a flat list of runs, plus lists of objects and links that the runs
 * name by index. ParseMarkup walks the bytes from left to right and offers tags to the virtual
 * ApplyTag and ParseObjectTag; what neither takes is shown as characters. The Append functions
 * write the output and reach style, faces and lists through call_, a record on ParseMarkup's
 * stack, so they work only during a parse. Tags change the caller's style in place, and each later
 * character copies it into its run. LiteralRichMarkup goes the other way, escaping plain text so
 * that a parse shows it unchanged.
 */
#include "engine/controls/RichTextMarkup.h"

#include <algorithm>
#include <climits>

namespace {

// Every decimal value is read saturating so that a long digit string cannot
// overflow, then held to what its field can carry.
constexpr uint32_t kMaxColour = 0xFFFFFF;    // a COLORREF's colour bits
constexpr uint32_t kMaxObjectSide = 0xFFFF;  // a run's width and height are 16-bit
constexpr uint32_t kMaxInt = INT_MAX;

enum class ValueEnd : uint8_t {
    TagEnd,     // to the end of the tag
    Semicolon,  // to the first ";" after the key, else the end of the tag
};

// Takes the first place the key occurs, wherever in the tag that is. In "face=X;size=20" the key
// "face=" read to the semicolon gives "X". A key with nothing after it gives an empty value, which
// differs from nullopt for a missing key. The view points into the tag and copies nothing.
std::optional<std::string_view> FindValue(std::string_view tag, std::string_view key, ValueEnd end) {
    const size_t at = tag.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view value = tag.substr(at + key.size());
    if (end == ValueEnd::Semicolon) value = value.substr(0, value.find(';'));
    return value;
}

bool Contains(std::string_view tag, std::string_view key) { return tag.find(key) != std::string_view::npos; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

uint32_t HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
    return 0;  // no hex digit, or missing from a short value
}

// "RRGGBB"; characters that are no hex digit, and missing ones, count as 0.
uint32_t ReadRrGgBb(std::string_view value) {
    // Red ends up in the low byte, as a COLORREF wants it: "FF8000" gives red 255, green 128 and
    // blue 0, so 0x0080FF.
    uint32_t digits[6];
    for (size_t i = 0; i < 6; ++i) digits[i] = i < value.size() ? HexDigit(value[i]) : 0;
    const uint32_t red = digits[0] * 16 + digits[1];
    const uint32_t green = digits[2] * 16 + digits[3];
    const uint32_t blue = digits[4] * 16 + digits[5];
    return red | green << 8 | blue << 16;
}

// Values are in COLORREF order, blue highest, so 'r' is 0x0000ff. An unknown letter gives nullopt,
// which lets ApplyTag refuse the code and leave the colour alone.
std::optional<uint32_t> ColourCode(char c) {
    switch (c) {
        case 'B':
        case 'b': return 0xff0000u;
        case 'G':
        case 'g': return 0x00ff00u;
        case 'K':
        case 'k': return 0x000000u;
        case 'R':
        case 'r': return 0x0000ffu;
        case 'W':
        case 'w': return 0xffffffu;
        case 'Y':
        case 'y': return 0x00ffffu;
        default: return std::nullopt;
    }
}

// The cap makes the cast to int lossless. A minus sign is no digit, so "-5" reads as 0.
int ReadInt(std::string_view text) { return static_cast<int>(ReadRichMarkupDecimal(text, kMaxInt)); }

// Width and height are given only when the list has exactly four parts.
void ReadObjectSize(const RichMarkupList& parts, RichMarkupObject& object) {
    // The count includes parts beyond the four that are kept, so a list of five gives no size
    // either. "a,0,10,20" sets 10 by 20; "a,0,10," counts three parts and leaves both sides 0.
    if (parts.count != 4) return;
    object.width = static_cast<int>(ReadRichMarkupDecimal(parts.Part(2), kMaxObjectSide));
    object.height = static_cast<int>(ReadRichMarkupDecimal(parts.Part(3), kMaxObjectSide));
}

int ReadUrlLoadFlag(const RichMarkupList& parts) {
    if (parts.count < 3) return 0;
    const std::string_view flag = parts.Part(2);
    if (flag == "TRUE") return 1;
    if (flag == "FALSE") return 0;
    // Anything but the two exact words is read as a number: "2" gives 2, and text without a
    // leading digit gives 0.
    return ReadInt(flag);
}

}  // namespace

void RichMarkupOutput::Clear() {
    runs.clear();
    objects.clear();
    links.clear();
}

RichMarkupList SplitRichMarkupList(std::string_view value) {
    RichMarkupList list;
    // An empty value has no parts at all, and callers test for count 0 to refuse such a tag.
    if (value.empty()) return list;
    size_t start = 0;
    for (;;) {
        const size_t comma = value.find(',', start);
        const std::string_view part = value.substr(start, comma == std::string_view::npos ? value.npos : comma - start);
        // Only the last part can meet this test, so "a,,b," gives "a", "" and "b", while "," gives
        // one empty part.
        if (comma == std::string_view::npos && part.empty()) break;  // the trailing empty part
        // Parts past the fourth are counted but not stored; Part returns an empty view for them.
        if (list.count < RichMarkupList::kKeptParts) list.parts[static_cast<size_t>(list.count)] = part;
        ++list.count;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return list;
}

uint32_t ReadRichMarkupDecimal(std::string_view text, uint32_t cap) {
    uint64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c)) break;
        // The value never exceeds a 32-bit cap, so ten times it plus a digit fits in 64 bits. With
        // cap 1000, "5000" goes 5, 50, 500, 1000, and further digits leave it at 1000.
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'), cap);
    }
    return static_cast<uint32_t>(value);
}

void RichTextMarkup::ParseMarkup(std::string_view text, const RichMarkupSettings& settings, RichTextStyle& style,
                                 RichFaceTable& faces, RichMarkupOutput& out) {
    text = text.substr(0, text.find('\0'));
    // Copies the style before any tag has run; "<>" and the end of the call both go back to this
    // copy.
    Call call{&settings, &style, style, &faces, &out};
    Call* const outer = call_;  // a dialect's handler may parse a nested text
    // The hooks and Append functions find the running parse here. A nested parse puts its own
    // record in place and must restore the outer one when it ends.
    call_ = &call;

    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '#') {
            // The text was cut at its first zero byte, so '\0' here can only mean that "#" is the
            // last byte.
            const char next = i + 1 < n ? text[i + 1] : '\0';
            if (next == '#' || next == '/' || next == '<' || next == '>') {
                AppendCharacter(text.substr(i + 1, 1));
                i += 2;
            } else if (IsDigit(next) && i + 2 < n && IsDigit(text[i + 2])) {
                // Tested before the object hook below, so "#12" always shows as typed and never
                // reaches it.
                AppendCharacter("#");  // the digits follow as text
                i += 1;
            } else if (IsLetter(next)) {
                // The hook gets the "#" and the letter together, so "#r" arrives as a two-byte tag
                // and sets red. If it is refused, the "#" shows and the letter is read next as
                // text.
                if (ApplyTag(text.substr(i, 2))) {
                    i += 2;
                } else {
                    AppendCharacter("#");
                    i += 1;
                }
            } else if (n - i >= 5 && ParseObjectTag(text.substr(i, 5))) {
                i += 5;
            } else {
                AppendCharacter("#");
                i += 1;
            }
        } else if (c == '<') {
            const size_t close = text.find('>', i + 1);
            if (close == i + 1) {
                style = call.saved;
                i += 2;
            } else if (close != std::string_view::npos) {
                const std::string_view tag = text.substr(i + 1, close - i - 1);
                // ParseObjectTag is asked only if ApplyTag refuses the tag, so one tag never goes
                // through both successfully.
                if (ApplyTag(tag) || ParseObjectTag(tag)) {
                    i = close + 1;
                } else {
                    // Only the "<" is consumed, so escapes and colour codes inside a refused tag
                    // still take effect.
                    AppendCharacter("<");  // the rest of the tag follows as text
                    i += 1;
                }
            } else {
                AppendCharacter("<");
                i += 1;
            }
        } else if (c == '\r') {
            // CR makes no run, so CR LF gives a single newline run.
            i += 1;
        } else {
            // Advances by whole characters. The second byte of a double-byte character is
            // therefore never looked at as markup, even if it equals "#" or "<".
            i += AppendCharacter(text.substr(i));
        }
    }

    style = call.saved;
    call_ = outer;
}

bool RichTextMarkup::ApplyTag(std::string_view tag) {
    // Consumed with no effect: nothing is shown and the style stays as it was.
    if (Contains(tag, "notify")) return true;

    RichTextStyle& style = Style();
    const RichMarkupSettings& settings = Settings();
    bool isApplied = false;
    // Bits are only ever added; "<>" clears them.
    if (Contains(tag, "e=b")) {
        style.styleBits |= RUN_BOLD;
        isApplied = true;
    }
    if (Contains(tag, "e=u")) {
        style.styleBits |= RUN_UNDERLINE;
        isApplied = true;
    }
    if (Contains(tag, "e=i")) {
        style.styleBits |= RUN_ITALIC;
        isApplied = true;
    }
    if (auto value = FindValue(tag, "c=", ValueEnd::TagEnd)) {
        // Needs no cut at the semicolon, as reading stops at the first byte that is no digit:
        // "c=255;e=b" gives 255, which is red.
        style.colour = ReadRichMarkupDecimal(*value, kMaxColour);
        isApplied = true;
    }
    if (auto value = FindValue(tag, "color=", ValueEnd::TagEnd)) {
        style.colour = ReadRrGgBb(value->substr(0, 6));
        isApplied = true;
    }
    if (auto value = FindValue(tag, "#", ValueEnd::TagEnd); value && !value->empty()) {
        if (auto colour = ColourCode(value->front())) {
            style.colour = *colour;
            isApplied = true;
        }
    }
    if (auto value = FindValue(tag, "size=", ValueEnd::TagEnd)) {
        // A negative maximum would turn into a huge unsigned cap, so it is raised to 0 first; the
        // size then comes out as 1.
        const uint32_t cap = static_cast<uint32_t>(std::max(settings.maxFontSize, 0));
        // At least 1 px: runs of a 0 px font have no height, their lines all
        // share one bottom, and trimming (which tells lines by their bottom)
        // would take the wrong runs.
        style.fontHeight = std::max(1, static_cast<int>(ReadRichMarkupDecimal(*value, cap)));
        isApplied = true;
    }
    if (auto value = FindValue(tag, "face=", ValueEnd::Semicolon)) {
        style.face.Set(*value);
        isApplied = true;
    }
    if (auto value = FindValue(tag, "url=", ValueEnd::Semicolon)) {
        // The address serves as both target and shown text.
        AppendLink(*value, {}, *value);
        isApplied = true;
    }
    if (auto value = FindValue(tag, "url_text=", ValueEnd::Semicolon)) {
        const RichMarkupList parts = SplitRichMarkupList(*value);
        if (parts.count >= 2) {
            // The list order is target, shown text, hover image. A missing third part reads as
            // empty, meaning no hover image.
            AppendLink(parts.Part(0), parts.Part(2), parts.Part(1));
            isApplied = true;
        }
    }
    bool isHandled = isApplied;
    if (auto value = FindValue(tag, "url_load=", ValueEnd::Semicolon); value && settings.isUrlLoadHandled) {
        const RichMarkupList parts = SplitRichMarkupList(*value);
        if (parts.count >= 2) {
            std::optional<std::string_view> extra;
            if (parts.count >= 4) extra = parts.Part(3);
            // The hook's answer replaces isApplied. For "a,b,TRUE,c" it gets text "b", target "a",
            // flag 1 and extra "c"; with fewer than four parts extra is nullopt, so a handler can
            // tell absent from empty.
            isHandled = OnUrlLoad(parts.Part(1), parts.Part(0), ReadUrlLoadFlag(parts), extra) != 0;
        }
    }
    return isHandled;
}

bool RichTextMarkup::ParseObjectTag(std::string_view tag) {
    // Filled locally and appended only at the end, so every refusal leaves the output untouched.
    RichMarkupObject object;
    if (auto value = FindValue(tag, "z=", ValueEnd::Semicolon)) {
        const RichMarkupList parts = SplitRichMarkupList(*value);
        if (parts.count == 0) return false;
        object.kind = RichObjectKind::Picture;
        object.image = parts.Part(0);
        // Without a second part this reads an empty view and gives frame 0.
        object.frame = ReadInt(parts.Part(1));
        ReadObjectSize(parts, object);
    } else if (auto value = FindValue(tag, "m=", ValueEnd::Semicolon)) {
        const RichMarkupList parts = SplitRichMarkupList(*value);
        if (parts.count == 0) return false;
        object.kind = RichObjectKind::Badge;
        object.image = parts.Part(0);
        ReadObjectSize(parts, object);
    } else if (auto value = FindValue(tag, "url_btn=", ValueEnd::Semicolon)) {
        // Refused while links are off, so ParseMarkup shows the tag as text instead of making a
        // button.
        if (!Settings().areLinksActive) return false;
        const RichMarkupList parts = SplitRichMarkupList(*value);
        if (parts.count < 2) return false;
        object.kind = RichObjectKind::LinkButton;
        object.target = parts.Part(0);
        object.image = parts.Part(1);
        ReadObjectSize(parts, object);
    } else {
        return false;
    }
    AppendObject(std::move(object));
    return true;
}

int RichTextMarkup::OnUrlLoad(std::string_view, std::string_view, int, std::optional<std::string_view>) { return 0; }

size_t RichTextMarkup::AppendCharacter(std::string_view text) {
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    const bool isDouble = lead > 0x80;
    // Reports the byte as taken although no run is made; 0 would keep ParseMarkup's loop on the
    // same byte for ever.
    if (isDouble && text.size() < 2) return 1;  // a lead byte at the end has no character

    const RichTextStyle& style = Style();
    RichMarkupRun run;
    run.bytes[0] = text[0];
    if (isDouble) {
        run.bytes[1] = text[1];
        run.flags = RUN_DOUBLE_BYTE;
    } else {
        run.flags = RUN_SINGLE_BYTE | (lead == '\n' ? RUN_NEWLINE : 0);
    }
    // The mask keeps style bits from touching the flags that tell what kind of run this is.
    run.flags |= style.styleBits & RUN_STYLE_BITS;
    run.colour = style.colour;
    run.fontHeight = style.fontHeight;
    // The face is looked up per character, so a face that a tag sets but no character uses never
    // enters the table.
    run.face = call_->faces->FindOrAdd(style.face.View());
    call_->out->runs.push_back(run);
    return isDouble ? 2 : 1;
}

void RichTextMarkup::AppendCharacters(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\r') {
            i += 1;
        } else {
            // Goes straight to characters, so "#" and "<" inside a link's text are shown and not
            // parsed.
            i += AppendCharacter(text.substr(i));
        }
    }
}

void RichTextMarkup::AppendLink(std::string_view target, std::string_view hoverImage, std::string_view shownText) {
    if (!Settings().areLinksActive) {
        AppendCharacters(shownText);
        return;
    }
    RichTextStyle& style = Style();
    // Only colour and bits are saved, since a link changes nothing else in the style. Other bits
    // such as bold stay set and apply to the link too.
    const uint32_t savedColour = style.colour;
    const uint32_t savedBits = style.styleBits;
    style.colour = 0xff0000;
    style.styleBits |= RUN_LINK | RUN_UNDERLINE;
    std::vector<RichMarkupRun>& runs = call_->out->runs;
    // An index and not a pointer, because appending may move the vector's storage.
    const size_t first = runs.size();
    AppendCharacters(shownText);
    // A link that shows nothing gets no element: no run would hold it, so
    // nothing could ever click or free it.
    if (runs.size() > first) {
        std::vector<RichMarkupLink>& links = call_->out->links;
        runs[first].flags |= RUN_LINK_FIRST;
        runs[first].link = static_cast<int>(links.size());
        // For a one-character link this is the same run as the first, which then carries both
        // flags.
        runs.back().flags |= RUN_LINK_LAST;
        links.push_back(RichMarkupLink{std::string(target), std::string(hoverImage)});
    }
    style.colour = savedColour;
    style.styleBits = savedBits;
}

void RichTextMarkup::AppendObject(RichMarkupObject object) {
    RichMarkupOutput& out = *call_->out;
    RichMarkupRun run;
    run.flags = object.kind == RichObjectKind::LinkButton ? RUN_OBJECT | RUN_SPELLED_LINK_FIRST : RUN_OBJECT;
    // The index is taken before the push, so it names the object added next. The kind is read
    // above, before the object is moved away.
    run.object = static_cast<int>(out.objects.size());
    out.objects.push_back(std::move(object));
    out.runs.push_back(run);
}

// These accessors dereference call_, which is null when no parse is running.
RichTextStyle& RichTextMarkup::Style() { return *call_->style; }
const RichTextStyle& RichTextMarkup::SavedStyle() const { return call_->saved; }
const RichMarkupSettings& RichTextMarkup::Settings() const { return *call_->settings; }

void ParseRichTextMarkup(std::string_view text, const RichMarkupSettings& settings, RichTextStyle& style,
                         RichFaceTable& faces, RichMarkupOutput& out) {
    // A plain parser keeps the default OnUrlLoad, so "url_load=" stays unhandled whatever the
    // settings say.
    RichTextMarkup markup;
    markup.ParseMarkup(text, settings, style, faces, out);
}

std::string LiteralRichMarkup(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (const char c : text) {
        if (c == '\0') break;
        // CR goes before the bytes are paired below, so the pairs found here are those the parser
        // will find in the result.
        if (c != '\r') plain.push_back(c);
    }
    std::string out;
    // The extra quarter is only room for escapes; the string still grows if more are needed.
    out.reserve(plain.size() + plain.size() / 4);
    for (size_t i = 0; i < plain.size(); ++i) {
        const auto byte = static_cast<unsigned char>(plain[i]);
        if (byte > 0x80) {
            // A lead byte with no partner is dropped, or it would pair with whatever a caller
            // appends after the result.
            if (i + 1 == plain.size()) break;
            out.append(plain, i, 2);
            ++i;
            continue;
        }
        // "a<b" becomes "a#<b". Escaping ">" as well keeps it from closing an open "<" in markup
        // placed before this text.
        if (byte == '#' || byte == '<' || byte == '>') out.push_back('#');
        out.push_back(plain[i]);
    }
    return out;
}

/*
 * Turns notice markup into the styled characters, pictures, buttons and links of a rich text box.
 * ParseMarkup scans the text once: ApplyTag changes the current style or makes links,
 * ParseObjectTag records objects, and both write to the Scan that scan_ points to. BuildRuns then
 * makes the engine elements and text runs from that result, and the layout follows once at the
 * end. A tag that neither method accepts is shown as plain text. OpenLink, the background drawing
 * and the plain-text output work apart from a scan.
 */
#include "frame/ui/RichNoticeView.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/EngineLog.h"
#include "engine/controls/HyperlinkElement.h"
#include "engine/controls/RichElement.h"
#include "engine/controls/ScrollBarControl.h"
#include "platform/LinkOpener.h"

namespace {

constexpr uint32_t kMaxColour = 0xFFFFFF;
constexpr uint32_t kMaxObjectSide = 0xFFFF;
// Colours here hold red in the lowest byte and blue in the highest, so this is blue.
constexpr uint32_t kLinkColour = 0xFF0000;
constexpr const char* kPictureText = "[图片]";
constexpr const char* kFaceImagePrefix = "zxf";
constexpr const char* kDefaultFace = "宋体";
constexpr int kDefaultFontHeight = 12;
// A face tag is "#" and two double-byte characters.
constexpr size_t kFaceTagBytes = 5;

// Finds the key anywhere in the tag, first match only, and returns what follows it, up to the next
// semicolon if asked. The result is a view into the tag's text. An absent key gives nullopt, a key
// at the very end an empty value.
std::optional<std::string_view> FindValue(std::string_view tag, std::string_view key, bool toSemicolon) {
    const size_t at = tag.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view value = tag.substr(at + key.size());
    if (toSemicolon) value = value.substr(0, value.find(';'));
    return value;
}

bool Contains(std::string_view tag, std::string_view key) { return tag.find(key) != std::string_view::npos; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

uint32_t HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
    return 0;
}

// Reads RRGGBB and swaps it to the box's order: "FF8000" gives 0xFF | 0x80 << 8 | 0x00 << 16 =
// 0x0080FF. Missing digits and characters that are not hex count as 0.
uint32_t ReadRrGgBb(std::string_view value) {
    uint32_t d[6];
    for (size_t i = 0; i < 6; ++i) d[i] = i < value.size() ? HexDigit(value[i]) : 0;
    return (d[0] * 16 + d[1]) | (d[2] * 16 + d[3]) << 8 | (d[4] * 16 + d[5]) << 16;
}

std::optional<uint32_t> ColourCode(char c) {
    // Setting bit 0x20 folds capitals to small letters, so "R" and "r" are both red.
    switch (c | 0x20) {
        case 'b': return 0xFF0000u;
        case 'g': return 0x00FF00u;
        case 'k': return 0x000000u;
        case 'r': return 0x0000FFu;
        case 'w': return 0xFFFFFFu;
        case 'y': return 0x00FFFFu;
        default: return std::nullopt;
    }
}

// The pixels are cut to INT_MAX before the cast, so a huge number cannot turn negative. A height
// of 20 under a cap of 16 gives 16; a cap of 0 or less gives 1.
int ClampedHeight(uint32_t pixels, int cap) {
    // At least 1 px: runs of no height would share one line bottom.
    return std::max(1, std::min(static_cast<int>(std::min<uint32_t>(pixels, INT_MAX)), std::max(cap, 0)));
}

void ReadObjectSize(const RichMarkupList& parts, RichMarkupObject& object) {
    // A size is read only from a list of exactly four parts, the last two being width and height.
    // Otherwise the object keeps the size it has.
    if (parts.count != 4) return;
    object.width = static_cast<int>(ReadRichMarkupDecimal(parts.Part(2), kMaxObjectSide));
    object.height = static_cast<int>(ReadRichMarkupDecimal(parts.Part(3), kMaxObjectSide));
}

uint16_t ToRunSide(int value) { return static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF)); }

// The prefix must be in small letters, as only the text is folded. The ':' and '/' of a web
// address already have bit 0x20 set and compare unchanged.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if ((text[i] | 0x20) != prefix[i]) return false;
    }
    return true;
}

// Either a drive path such as "C:\x" or anything that begins with '/'.
bool IsLocalTarget(std::string_view target) {
    const bool hasDrive = target.size() > 2 && target[1] == ':' && target[2] == '\\';
    return hasDrive || (!target.empty() && target[0] == '/');
}

// The line goes through "%s" because a target may contain percent signs, which must not be read as
// a format.
void LogRefusal(const std::string& line) { WriteRunLog("%s", line.c_str()); }

}  // namespace

// One ParseMarkup call: where the scanner stands and what it made.
struct CRichNoticeView::Scan {
    // A view of ParseMarkup's argument, so it holds only during that call.
    std::string_view text;
    size_t tagClose = std::string_view::npos;  // the ">" of the tag being handled
    size_t resume = std::string_view::npos;    // set by a self-target link: go on from here
    // The style at the start of the scan. An empty tag "<>" and the end of the scan both go back
    // to it.
    RichTextStyle saved;
    RichMarkupOutput out;
    std::vector<std::string> objectPlainText;  // per object: a face's code, else empty

    bool AreLinksActive(const CRichNoticeView& view) const { return (view.GetBoxFlags() & RTB_LINKS) != 0; }
};

namespace {

// The character builders of one scan, on the view's current style.
class RunMaker {
public:
    RunMaker(RichMarkupOutput& out, RichTextStyle& style, RichFaceTable& faces)
        : out_(out), style_(style), faces_(faces) {}

    // Adds one run and returns the bytes used, which is 0 only for empty text, so the callers'
    // loops always move on. A lead byte above 0x80 takes the next byte with it, so that byte is
    // not read as a character of its own. A lead byte at the very end is used up without making a
    // run.
    size_t AppendCharacter(std::string_view text) {
        if (text.empty()) return 0;
        const auto lead = static_cast<unsigned char>(text[0]);
        const bool isDouble = lead > 0x80;
        if (isDouble && text.size() < 2) return 1;
        RichMarkupRun run;
        run.bytes[0] = text[0];
        if (isDouble) {
            run.bytes[1] = text[1];
            run.flags = RUN_DOUBLE_BYTE;
        } else {
            run.flags = RUN_SINGLE_BYTE | (lead == '\n' ? RUN_NEWLINE : 0);
        }
        run.flags |= style_.styleBits & RUN_STYLE_BITS;
        run.colour = style_.colour;
        run.fontHeight = style_.fontHeight;
        // The run keeps an index into the face table; BuildRuns turns it into a pointer to the
        // entry.
        run.face = faces_.FindOrAdd(style_.face.View());
        out_.runs.push_back(run);
        return isDouble ? 2 : 1;
    }

    // Adds the text as it stands, without looking for tags, and drops carriage returns.
    void AppendCharacters(std::string_view text) {
        for (size_t i = 0; i < text.size();) i += text[i] == '\r' ? 1 : AppendCharacter(text.substr(i));
    }

    // With links off, the shown text is added in the current style. With links on, it gets the
    // link colour and underline, and the style is put back afterwards. Empty shown text makes no
    // link.
    void AppendLink(bool isActive, std::string_view target, std::string_view hover, std::string_view shown) {
        if (!isActive) {
            AppendCharacters(shown);
            return;
        }
        const uint32_t colour = style_.colour, bits = style_.styleBits;
        style_.colour = kLinkColour;
        style_.styleBits |= RUN_LINK | RUN_UNDERLINE;
        const size_t first = out_.runs.size();
        AppendCharacters(shown);
        if (out_.runs.size() > first) {
            out_.runs[first].flags |= RUN_LINK_FIRST;
            // The index the link gets from the push_back below. For a single character, the first
            // and last flags fall on the same run.
            out_.runs[first].link = static_cast<int>(out_.links.size());
            out_.runs.back().flags |= RUN_LINK_LAST;
            out_.links.push_back(RichMarkupLink{std::string(target), std::string(hover)});
        }
        style_.colour = colour;
        style_.styleBits = bits;
    }

private:
    RichMarkupOutput& out_;
    RichTextStyle& style_;
    RichFaceTable& faces_;
};

}  // namespace

CRichNoticeView::CRichNoticeView() = default;
CRichNoticeView::~CRichNoticeView() = default;

void CRichNoticeView::ResetFont() {
    SetTextColor(0);
    style_.fontHeight = kDefaultFontHeight;
    style_.styleBits &= ~(RUN_BOLD | RUN_ITALIC | RUN_UNDERLINE);
    if (style_.face.View() != kDefaultFace) style_.face.Set(kDefaultFace);
}

void CRichNoticeView::ParseMarkup(std::string_view text) {
    // The text ends at its first NUL, if it has one.
    text = text.substr(0, text.find('\0'));
    Scan scan;
    scan.text = text;
    scan.saved = style_;
    // Kept so that a scan started inside another one gives the outer scan back; scan_ would
    // otherwise point to a local that is gone.
    Scan* const outer = scan_;
    scan_ = &scan;
    RunMaker maker(scan.out, style_, faces_);

    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const char c = text[i];
        if (c == '#') {
            const char next = i + 1 < n ? text[i + 1] : '\0';
            scan.tagClose = std::string_view::npos;
            // Escapes: "##", "#/", "#<" and "#>" each show the second character alone.
            if (next == '#' || next == '/' || next == '<' || next == '>') {
                maker.AppendCharacter(text.substr(i + 1, 1));
                i += 2;
            } else if (IsDigit(next) && i + 2 < n && IsDigit(text[i + 2])) {
                // A "#" before two digits is ordinary text, so "#12" is shown as written. This
                // test comes before the face tag, which would otherwise try those bytes.
                maker.AppendCharacter("#");
                i += 1;
            } else if (IsLetter(next)) {
                // The short form of a colour: "#r" turns the text red. For a letter that is no
                // colour only the "#" is added here, and the letter is scanned next as normal
                // text.
                if (ApplyTag(text.substr(i, 2))) {
                    i += 2;
                } else {
                    maker.AppendCharacter("#");
                    i += 1;
                }
            } else if (n - i >= kFaceTagBytes && ParseObjectTag(text.substr(i, kFaceTagBytes))) {
                i += kFaceTagBytes;
            } else {
                maker.AppendCharacter("#");
                i += 1;
            }
        } else if (c == '<') {
            const size_t close = text.find('>', i + 1);
            if (close == i + 1) {
                // "<>" ends the effect of the tags so far by going back to the style the scan
                // began with.
                style_ = scan.saved;
                i += 2;
            } else if (close != std::string_view::npos) {
                const std::string_view tag = text.substr(i + 1, close - i - 1);
                scan.tagClose = close;
                scan.resume = std::string_view::npos;
                // ApplyTag goes first, so a tag it accepts is not tried as an object. It may set
                // resume when it has also used up text behind the tag.
                if (ApplyTag(tag) || ParseObjectTag(tag)) {
                    i = scan.resume != std::string_view::npos ? scan.resume : close + 1;
                } else {
                    // Only the "<" is shown as it is; scanning goes on right after it, so escapes
                    // and colours inside the refused tag still take effect.
                    maker.AppendCharacter("<");
                    i += 1;
                }
                scan.tagClose = std::string_view::npos;
            } else {
                maker.AppendCharacter("<");
                i += 1;
            }
        } else if (c == '\r') {
            i += 1;
        } else {
            i += maker.AppendCharacter(text.substr(i));
        }
    }
    // The tags of one text must not colour the next one.
    style_ = scan.saved;
    // Must run while scan_ still points to this scan, since BuildRuns reads its result from there.
    BuildRuns();
    scan_ = outer;
    LayoutPendingRuns();
}

// Tests every key in turn, so one tag can set several things, such as bold and a colour. The style
// keys come before the link keys, so a link takes the face and height set in its own tag. The
// result tells ParseMarkup whether the tag is used up.
bool CRichNoticeView::ApplyTag(std::string_view tag) {
    if (scan_ == nullptr) return false;
    // Such a tag is swallowed without a trace, whatever else it contains.
    if (Contains(tag, "notify")) return true;
    RunMaker maker(scan_->out, style_, faces_);
    const bool areLinksActive = scan_->AreLinksActive(*this);
    bool isApplied = false;
    if (Contains(tag, "e=b")) {
        style_.styleBits |= RUN_BOLD;
        isApplied = true;
    }
    if (Contains(tag, "e=u")) {
        style_.styleBits |= RUN_UNDERLINE;
        isApplied = true;
    }
    if (Contains(tag, "e=i")) {
        style_.styleBits |= RUN_ITALIC;
        isApplied = true;
    }
    // "c=" takes the colour as a decimal number already in the box's byte order, while "color="
    // takes RRGGBB digits.
    if (auto value = FindValue(tag, "c=", false)) {
        style_.colour = ReadRichMarkupDecimal(*value, kMaxColour);
        isApplied = true;
    }
    if (auto value = FindValue(tag, "color=", false)) {
        style_.colour = ReadRrGgBb(value->substr(0, 6));
        isApplied = true;
    }
    if (auto value = FindValue(tag, "#", false); value && !value->empty()) {
        // An unknown letter does not count as applied, so the tag can still be tried as a face.
        if (auto colour = ColourCode(value->front())) {
            style_.colour = *colour;
            isApplied = true;
        }
    }
    if (auto value = FindValue(tag, "s=", false)) {
        const uint64_t twips = ReadRichMarkupDecimal(*value, UINT32_MAX);
        // Twips are 1/1440 inch, converted at 96 pixels per inch: 240 gives 240 * 96 / 1440 = 16
        // pixels. The product is formed in 64 bits because the largest number read would overflow
        // 32.
        style_.fontHeight = ClampedHeight(static_cast<uint32_t>(twips * 96 / 1440), GetMaxFontSize());
        isApplied = true;
    }
    if (auto value = FindValue(tag, "size=", false)) {
        style_.fontHeight = ClampedHeight(ReadRichMarkupDecimal(*value, UINT32_MAX), GetMaxFontSize());
        isApplied = true;
    }
    // Runs for each tag that gets here while bold is on, not just the one that set it: from 12
    // pixels, a bold tag gives 13 and a colour tag after it 14, up to the cap.
    if ((style_.styleBits & RUN_BOLD) != 0) {
        style_.fontHeight = ClampedHeight(static_cast<uint32_t>(style_.fontHeight) + 1, GetMaxFontSize());
    }
    if (auto value = FindValue(tag, "face=", true)) {
        style_.face.Set(*value);
        isApplied = true;
    }
    const bool isSelfLink = Contains(tag, "e=l") || Contains(tag, "url=l");
    if (isSelfLink) {
        // With links off the tag is still used up, and the text behind it is scanned as normal
        // text.
        if (areLinksActive) AppendSelfLink();
        isApplied = true;
    }
    if (auto value = FindValue(tag, "url=", true); value && !Contains(tag, "url=l")) {
        maker.AppendLink(areLinksActive, *value, {}, *value);
        isApplied = true;
    }
    if (auto value = FindValue(tag, "url_text=", true)) {
        const RichMarkupList parts = SplitRichMarkupList(*value);
        if (parts.count >= 2) {
            // The list holds the target, the shown text and the hover image, in that order.
            maker.AppendLink(areLinksActive, parts.Part(0), parts.Part(2), parts.Part(1));
            isApplied = true;
        }
    }
    bool isHandled = isApplied;
    if (auto value = FindValue(tag, "url_load=", true); value && (GetBoxFlags() & RTB_URL_LOAD) != 0) {
        const RichMarkupList parts = SplitRichMarkupList(*value);
        if (parts.count >= 2) {
            std::optional<std::string_view> extra;
            if (parts.count >= 4) extra = parts.Part(3);
            const int flag = parts.count >= 3 ? static_cast<int>(ReadRichMarkupDecimal(parts.Part(2), INT_MAX)) : 0;
            // The handler's answer replaces the result of the keys above: 0 makes the tag count as
            // not handled, even if it changed the style.
            isHandled = OnUrlLoad(parts.Part(1), parts.Part(0), flag, extra) != 0;
        }
    }
    return isHandled;
}

// Makes a link whose target is its own shown text, taken from behind the tag up to the next "<>".
// If another tag or no "<>" follows, it adds nothing and the text is scanned normally.
void CRichNoticeView::AppendSelfLink() {
    Scan& scan = *scan_;
    // The short "#" form has no closing bracket, so there is no place to start from.
    if (scan.tagClose == std::string_view::npos) return;
    const std::string_view rest = scan.text.substr(scan.tagClose + 1);
    const size_t open = rest.find('<');
    if (open == std::string_view::npos || open + 1 >= rest.size() || rest[open + 1] != '>') return;
    if (rest.find('>') != open + 1) return;  // a ">" before the "<>"
    const std::string_view shown = rest.substr(0, open);
    RunMaker(scan.out, style_, faces_).AppendLink(true, shown, {}, shown);
    // Continues behind the "<>", which is used up here and so does not reset the style. In
    // "<e=l>abc<>" tagClose is 4 and open is 3, so scanning resumes at 4 + 1 + 3 + 2 = 10.
    scan.resume = scan.tagClose + 1 + open + 2;
}

// Only records the object and a run that refers to it; BuildRuns makes the element. False leaves
// the tag to be shown as text.
bool CRichNoticeView::ParseObjectTag(std::string_view tag) {
    if (scan_ == nullptr) return false;
    RichMarkupObject object;
    std::string plain;
    if (Contains(tag, "#")) {
        // The code is the four bytes after the tag's first one; a shorter tag
        // holds no face.
        if (tag.size() < kFaceTagBytes) return false;
        const std::string_view code = tag.substr(1, kFaceTagBytes - 1);
        object.image = std::string(kFaceImagePrefix) + std::string(code);
        ImageRef image;
        // A face's image is looked up already here, so that an unknown code stays visible as text
        // instead of vanishing in BuildRuns.
        if (GetImage(&image, object.image.c_str(), 0)->descriptor == nullptr) return false;
        object.kind = RichObjectKind::Badge;
        object.width = image.width;
        object.height = image.height;
        plain = "#" + std::string(code);
    } else if (auto value = FindValue(tag, "z=", true)) {
        const RichMarkupList parts = SplitRichMarkupList(*value);
        if (parts.count == 0) return false;
        object.kind = RichObjectKind::Picture;
        object.image = parts.Part(0);
        object.frame = static_cast<int>(ReadRichMarkupDecimal(parts.Part(1), INT_MAX));
        ReadObjectSize(parts, object);
    } else if (auto value = FindValue(tag, "m=", true)) {
        const RichMarkupList parts = SplitRichMarkupList(*value);
        if (parts.count == 0) return false;
        object.kind = RichObjectKind::Badge;
        object.image = parts.Part(0);
        ReadObjectSize(parts, object);
    } else if (auto value = FindValue(tag, "url_btn=", true)) {
        // With links off a link button is refused, so its tag appears as text.
        if (!scan_->AreLinksActive(*this)) return false;
        const RichMarkupList parts = SplitRichMarkupList(*value);
        if (parts.count < 2) return false;
        object.kind = RichObjectKind::LinkButton;
        object.target = parts.Part(0);
        object.image = parts.Part(1);
        ReadObjectSize(parts, object);
    } else {
        return false;
    }
    RichMarkupOutput& out = scan_->out;
    RichMarkupRun run;
    run.flags = object.kind == RichObjectKind::LinkButton ? RUN_OBJECT | RUN_SPELLED_LINK_FIRST : RUN_OBJECT;
    // The object's index after the push_back below. objectPlainText grows in the same step, so one
    // index serves both lists.
    run.object = static_cast<int>(out.objects.size());
    out.objects.push_back(std::move(object));
    scan_->objectPlainText.push_back(std::move(plain));
    out.runs.push_back(run);
    return true;
}

// Goes through the scanned runs in order and adds each to the box's pending runs. An object whose
// element or run cannot be made is left out, and the rest go on.
void CRichNoticeView::BuildRuns() {
    const Scan& scan = *scan_;
    for (const RichMarkupRun& parsed : scan.out.runs) {
        if ((parsed.flags & RUN_OBJECT) != 0) {
            const auto index = static_cast<size_t>(parsed.object);
            const RichMarkupObject& object = scan.out.objects[index];
            ImageRef image;
            GetImage(&image, object.image.c_str(), object.kind == RichObjectKind::Picture ? object.frame : 0);
            if (image.descriptor == nullptr) continue;  // a missing image makes its tag vanish
            RichElement* element = AddObject(std::make_unique<RichElement>());
            if (element == nullptr) continue;
            const std::string& facePlain = scan.objectPlainText[index];
            switch (object.kind) {
                case RichObjectKind::Picture:
                    element->CreatePicture(image, object.width, object.height);
                    // The plain text set here is what GetPlainText later returns for the object: a
                    // fixed word for a picture, the code for a face, the target for a link button.
                    element->SetPlainText(kPictureText);
                    break;
                case RichObjectKind::Badge:
                    element->CreateAnimation(object.image.c_str(), object.width, object.height);
                    element->SetPlainText(facePlain.empty() ? std::string(kPictureText) : facePlain);
                    break;
                case RichObjectKind::LinkButton:
                    element->CreateButton(object.image.c_str(), GetId(), object.width, object.height);
                    element->SetCommandText(object.target);
                    element->SetPlainText(object.target);
                    break;
            }
            RichTextRun* run = InsertObject(element);
            if (run == nullptr) continue;
            if (object.kind == RichObjectKind::LinkButton) run->flags |= RUN_SPELLED_LINK_FIRST;
            AppendRun(run);
            continue;
        }
        const int before = pendingCount_;
        AppendCharacter(parsed.Text());
        // If no run was added, pendingLast_ would still be an earlier character, and the lines
        // below would overwrite its style.
        if (pendingCount_ == before || pendingLast_ == nullptr) continue;
        RichTextRun* run = pendingLast_;
        const bool isDouble = (parsed.flags & RUN_DOUBLE_BYTE) != 0;
        run->flags = parsed.flags;
        // A double-byte character is as wide as the font is high, a single-byte one half that: 12
        // and 6 pixels at height 12.
        run->width = ToRunSide(isDouble ? parsed.fontHeight : parsed.fontHeight / 2);
        run->height = ToRunSide(parsed.fontHeight);
        run->colour = parsed.colour;
        // The run points into faces_, so the entry has to last as long as the run does.
        run->face = parsed.face >= 0 && parsed.face < faces_.Count() ? &faces_.Entry(parsed.face) : nullptr;
        if ((parsed.flags & RUN_LINK_FIRST) != 0) {
            const RichMarkupLink& link = scan.out.links[static_cast<size_t>(parsed.link)];
            if (HyperlinkElement* element = AddObject(std::make_unique<HyperlinkElement>())) {
                element->Create(link.target, link.hoverImage.c_str(), GetId());
                // The link element is tied to the link's first run.
                MapRunPosition(run, element->GetId());
            } else {
                // Without an element the run must not claim to start a link, as FindLinkElement
                // would have nothing to find.
                run->flags &= ~RUN_LINK_FIRST;
            }
        }
    }
}

// Local paths go to the platform opener, web addresses to the openUrl route if one is set, and
// anything else is logged and refused.
bool CRichNoticeView::OpenLink(std::string_view target) {
    if (IsLocalTarget(target)) {
        // Only a folder inside the program's temp/ (the screenshots) opens;
        // the opener checks that on the resolved path.
        return platform::OpenLinkTarget(target, LogRefusal);
    }
    if (!StartsWithNoCase(target, "http://") && !StartsWithNoCase(target, "https://")) {
        LogRefusal(platform::LinkRefusalLine(platform::LinkVerdict::UnknownKind, target));
        return false;
    }
    if (!routes_.openUrl) return platform::OpenLinkTarget(target, LogRefusal);
    // Signing needs a yes from isSignAllowed; without that route the address is passed on
    // unsigned.
    const bool sign = routes_.isSignAllowed && routes_.isSignAllowed(target);
    return routes_.openUrl(std::string(target), sign);
}

void CRichNoticeView::LayoutView(int width, int height) {
    // Showing the bar narrows the view and rewraps; when trimming then makes
    // the bar unneeded, hiding it widens the view again, and so on without
    // end. One change of the bar inside a layout is followed, a second is not.
    if (layoutDepth_ >= kMaxLayoutDepth) return;
    ++layoutDepth_;
    RichTextBox::LayoutView(width, height);
    --layoutDepth_;
    if (vbar_ != nullptr && vbarShown_ && (boxFlags_ & RTB_SCROLL_BARS) != 0) vbar_->MoveBy(kVerticalBarShift, 0);
}

// Fills a width greater than the image's while keeping its ends unstretched. An image 20 wide on a
// width of 100 gives a left end of 10, a middle strip of 2 spread over 80, and a right end of 10
// drawn at x + 90. An image 1 wide has no ends, and its single column covers the whole width.
void DrawThreeSlices(CanvasObject& canvas, const ImageRef& image, int x, int y, int w, int h) {
    if (image.width >= w) {
        canvas.DrawImage(&image, x, y, w, h, 0.0, 1.0);
        return;
    }
    const int half = image.width / 2;
    ImageRef left = image, middle = image, right = image;
    left.width = half;
    middle.x += half;
    middle.width = std::min(2, image.width - half);
    right.x += image.width - half;
    right.width = half;
    if (half > 0) canvas.DrawImage(&left, x, y, half, h, 0.0, 1.0);
    if (middle.width > 0) canvas.DrawImage(&middle, x + half, y, w - 2 * half, h, 0.0, 1.0);
    if (half > 0) canvas.DrawImage(&right, x + w - half, y, half, h, 0.0, 1.0);
}

void CRichNoticeView::DrawBackgroundPicture(const ImageRef* image, int x, int y, int w, int h) {
    // Does nothing without a background canvas or a loaded image.
    if (background_ == nullptr || image == nullptr || image->descriptor == nullptr) return;
    DrawThreeSlices(*background_, *image, x, y, w, h);
    background_->Redraw();
}

void CRichNoticeView::OnFocusLost() {
    RichTextBox::OnFocusLost();
    ClearSelection();
}

std::string CRichNoticeView::GetPlainText() {
    // As a copy of a selection of every run reads it; a selection made from
    // points loses the runs of wrapped lines past the view.
    std::string text;
    for (const RichTextRun* r = GetFirstRun(); r != nullptr; r = r->next) {
        // Runs marked as not visible are left out of the text.
        if (!r->IsVisible()) continue;
        if ((r->flags & RUN_OBJECT) == 0) {
            text += r->Text();
        } else if (const auto* element = dynamic_cast<const RichElement*>(FindObjectById(r->GetObjectId()))) {
            // An object adds the plain text it was given in BuildRuns; one whose element is no
            // longer found adds nothing.
            text += element->GetPlainText();
        }
    }
    return text;
}

// One line for a run: its text, height, weight, colour and style bits. A plain red "A" of 12
// pixels reads "A 12 400 0x0000ff 0x0000". Objects stand in square brackets, and the first run of
// a link also names its target.
std::string CRichNoticeView::DescribeRun(const RichTextRun& r) {
    std::string line;
    if ((r.flags & RUN_OBJECT) != 0) {
        const auto* element = dynamic_cast<const RichElement*>(FindObjectById(r.GetObjectId()));
        line = "[" + (element != nullptr ? element->GetPlainText() : std::string("?")) + "]";
    } else if ((r.flags & RUN_NEWLINE) != 0) {
        // Written as a backslash and an "n", so that the description stays on one line.
        line = "\\n";
    } else {
        line = r.Text();
    }
    char fields[96];
    std::snprintf(fields, sizeof fields, " %d %d 0x%06x 0x%04x", r.height, (r.flags & RUN_BOLD) != 0 ? 700 : 400,
                  r.colour, r.flags & RUN_STYLE_BITS);
    line += fields;
    if ((r.flags & RUN_LINK_FIRST) != 0) {
        const HyperlinkElement* link = FindLinkElement(&r);
        line += " -> " + (link != nullptr ? link->GetLinkText() : std::string("?"));
    }
    return line;
}

// Adds text under its own font cap and link setting, then puts the box's own back. Both must be
// set before AppendText, because ApplyTag and ParseObjectTag read them as they meet each tag.
void CRichNoticeView::AppendWithLimits(std::string_view text, int maxFontSize, bool areLinksOn) {
    const int cap = GetMaxFontSize();
    const bool wereLinksOn = (GetBoxFlags() & RTB_LINKS) != 0;
    SetMaxFontSize(maxFontSize);
    EnableLinks(areLinksOn);
    AppendText(text);
    SetMaxFontSize(cap);
    EnableLinks(wereLinksOn);
}

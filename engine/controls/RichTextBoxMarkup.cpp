// The box's side of markup: the parser's hooks call the box's virtual
// handlers, and the parser's output becomes run records, embedded elements
// and link-map entries in the pending batch.
#include <algorithm>
#include <memory>

#include "engine/CanvasObject.h"
#include "engine/controls/HyperlinkElement.h"
#include "engine/controls/RichElement.h"
#include "engine/controls/RichTextBox.h"

namespace {

constexpr const char* kPictureText = "[图片]";
constexpr uint32_t kRunsPerBlock = 1024;

// Clamps before narrowing, because a bare cast would wrap: 70000 becomes 65535 here, not 4464, and
// a negative size becomes 0.
uint16_t ToRunSide(int value) { return static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF)); }

}  // namespace

// The parser's hooks go to the box, whose defaults come back to the parser.
class RichTextBox::Markup : public RichTextMarkup {
public:
    explicit Markup(RichTextBox& box) : box_(box) {}

    // The qualified call skips virtual dispatch. A plain ApplyTag would land in the override
    // below, go back to the box, and from its default handler return here without end.
    bool EngineApplyTag(std::string_view tag) { return RichTextMarkup::ApplyTag(tag); }
    bool EngineParseObjectTag(std::string_view tag) { return RichTextMarkup::ParseObjectTag(tag); }

protected:
    bool ApplyTag(std::string_view tag) override { return box_.ApplyTag(tag); }
    bool ParseObjectTag(std::string_view tag) override { return box_.ParseObjectTag(tag); }
    int OnUrlLoad(std::string_view text, std::string_view target, int flag,
                  std::optional<std::string_view> extra) override {
        return box_.OnUrlLoad(text, target, flag, extra);
    }

private:
    // The box owns this adapter through markup_, so the reference holds for as long as the adapter
    // exists.
    RichTextBox& box_;
};

std::unique_ptr<RichTextBox::Markup> RichTextBox::MakeMarkup(RichTextBox& box) { return std::make_unique<Markup>(box); }

// Here, where the parser adapter is complete.
RichTextBox::RichTextBox() : runPool_(sizeof(RichTextRun), kRunsPerBlock), markup_(MakeMarkup(*this)) {}

// Runs are plain cells of the pool, which goes with the box.
RichTextBox::~RichTextBox() = default;

bool RichTextBox::ApplyTag(std::string_view tag) { return ApplyEngineTag(tag); }
bool RichTextBox::ParseObjectTag(std::string_view tag) { return ParseEngineObjectTag(tag); }
// Usable only while markup_ is parsing: the engine's handling changes the style of the running
// call, and outside a parse there is none.
bool RichTextBox::ApplyEngineTag(std::string_view tag) { return markup_->EngineApplyTag(tag); }
bool RichTextBox::ParseEngineObjectTag(std::string_view tag) { return markup_->EngineParseObjectTag(tag); }

// Answering 0 leaves a "url_load=" tag unhandled; a box that overrides this returns another value
// to consume it.
int RichTextBox::OnUrlLoad(std::string_view, std::string_view, int, std::optional<std::string_view>) { return 0; }

void RichTextBox::ParseMarkup(std::string_view text) {
    RichMarkupSettings settings;
    settings.areLinksActive = (boxFlags_ & RTB_LINKS) != 0;
    settings.isUrlLoadHandled = (boxFlags_ & RTB_URL_LOAD) != 0;
    settings.maxFontSize = maxFontSize_;
    // The parser only appends, so without this the previous text's runs would be built a second
    // time.
    parsed_.Clear();
    markup_->ParseMarkup(text, settings, style_, faces_, parsed_);
    BuildParsedRuns();
    LayoutPendingRuns();
}

void RichTextBox::BuildParsedRuns() {
    for (const RichMarkupRun& parsed : parsed_.runs) {
        if ((parsed.flags & RUN_OBJECT) != 0) {
            BuildObjectRun(parsed_.objects[static_cast<size_t>(parsed.object)]);
            continue;
        }
        RichTextRun* run = NewRun();
        // Without a record this one character is left out and the rest of the text still gets
        // built.
        if (run == nullptr) continue;
        const bool isDouble = (parsed.flags & RUN_DOUBLE_BYTE) != 0;
        run->flags = parsed.flags;
        run->content[0] = parsed.bytes[0];
        if (isDouble) run->content[1] = parsed.bytes[1];
        // A double-byte character is as wide as the font is high and a single-byte one half that,
        // rounded down: at height 15 the widths are 15 and 7.
        run->width = ToRunSide(isDouble ? parsed.fontHeight : parsed.fontHeight / 2);
        run->height = ToRunSide(parsed.fontHeight);
        run->spacing = isDouble ? 2 * charSpacing_ : charSpacing_;
        run->colour = parsed.colour;
        // The run keeps a pointer into faces_, so the entry must stay in place while the run is in
        // use. An index outside the table gives null, which DrawRun turns into an empty face name.
        run->face = parsed.face >= 0 && parsed.face < faces_.Count() ? &faces_.Entry(parsed.face) : nullptr;
        if ((parsed.flags & RUN_LINK_FIRST) != 0) {
            const RichMarkupLink& link = parsed_.links[static_cast<size_t>(parsed.link)];
            // Only the first run of a link makes an element; the map entry ties that element's id
            // to the run.
            if (HyperlinkElement* element = AddObject(std::make_unique<HyperlinkElement>())) {
                element->Create(link.target, link.hoverImage.c_str(), GetId());
                MapRunPosition(run, element->GetId());
            } else {
                // A run marked as a link's start must have an element mapped to it. With none
                // made, the mark goes and the character still shows.
                run->flags &= ~RUN_LINK_FIRST;
            }
        }
        AppendRun(run);
    }
}

void RichTextBox::BuildObjectRun(const RichMarkupObject& object) {
    ImageRef image;
    // Only a picture picks a frame; badges and link buttons are looked up by frame 0.
    GetImage(&image, object.image.c_str(), object.kind == RichObjectKind::Picture ? object.frame : 0);
    if (image.descriptor == nullptr) return;  // a missing image makes its tag vanish
    RichElement* element = AddObject(std::make_unique<RichElement>());
    if (element == nullptr) return;
    switch (object.kind) {
        case RichObjectKind::Picture:
            element->CreatePicture(image, object.width, object.height);
            element->SetPlainText(kPictureText);
            break;
        case RichObjectKind::Badge:
            element->CreateAnimation(object.image.c_str(), object.width, object.height);
            element->SetPlainText(kPictureText);
            break;
        case RichObjectKind::LinkButton: {
            element->CreateButton(object.image.c_str(), GetId(), object.width, object.height);
            element->SetCommandText(object.target);
            element->SetPlainText(object.target);
            element->SetClip(ViewRect());
            // Just above the text canvas, or above the box itself while there is no canvas.
            // DrawRun sets the Z again whenever it draws the object.
            element->SetZ((text_ != nullptr ? text_->GetZ() : GetZ()) + 0.01);
            RichTextRun* run = NewRun();
            if (run == nullptr) return;
            run->flags = RUN_OBJECT | RUN_SPELLED_LINK_FIRST;
            // Taken from the element once the button is created, because the tag's own width and
            // height may be 0, meaning the image's size.
            run->width = ToRunSide(element->GetWidthInt());
            run->height = ToRunSide(element->GetHeightInt());
            run->colour = style_.colour;
            run->SetObjectId(element->GetId());
            AppendRun(run);
            return;
        }
    }
    // Pictures and badges get their run from InsertObject; the link button has filled and appended
    // its own above.
    AppendRun(InsertObject(element));
}

/*
 * Keeps formatted text as a linked list of runs, each holding one character or one embedded
 * object, and lays them out over a background canvas and a text canvas. Appended runs first wait
 * in a pending queue; LayoutPendingRuns moves them into the list, at the end or before the caret,
 * and advances the layout cursor. Runs live in a pool and name their objects by id, so objects are
 * looked up again at each use. Create must succeed in making both canvases before flags, layout or
 * text are applied. OnEvent routes input, scrolling and posted requests to these operations.
 */
#include "engine/controls/RichTextBox.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/CanvasObject.h"
#include "engine/controls/HyperlinkElement.h"
#include "engine/controls/PostedText.h"
#include "engine/controls/RichElement.h"
#include "engine/controls/ScrollBarControl.h"

namespace {

constexpr uint32_t kTextCanvasLinks = 0x1980a3;
constexpr uint32_t kSelectionLinks = 0x19c0a2;
constexpr uint32_t kSelectionColour = 0x7ca781;
constexpr int32_t kIntSettingFontHeight = 5;
constexpr int kDefaultFontHeight = 14;
// Create registers these three; Clear keeps the first two.
constexpr const char* kInitialFaces[] = {"宋体", "黑体", "幼圆"};
constexpr int kFacesKeptByClear = 2;

// Run sides are stored in 16 bits, so a value is clamped instead of wrapping: 70000 becomes 65535
// and -3 becomes 0.
uint16_t ToRunSide(int value) { return static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF)); }

// A RichElement is asked through its virtual GetWidthInt, so a derived element can report a layout
// width other than its object width.
int ObjectWidth(SceneObject* object) {
    if (auto* element = dynamic_cast<RichElement*>(object)) return element->GetWidthInt();
    return static_cast<int>(object->GetWidth());
}
int ObjectHeight(SceneObject* object) {
    if (auto* element = dynamic_cast<RichElement*>(object)) return element->GetHeightInt();
    return static_cast<int>(object->GetHeight());
}

}  // namespace

// An object run keeps the object's id in the bytes that otherwise hold a character. memcpy avoids
// an aliased or misaligned read of the char array.
uint32_t RichTextRun::GetObjectId() const {
    uint32_t id = 0;
    std::memcpy(&id, content, sizeof id);
    return id;
}

void RichTextRun::SetObjectId(uint32_t id) { std::memcpy(content, &id, sizeof id); }

// The view points into the run itself, so it must not outlive the run. Object runs carry neither
// byte flag and give an empty view, which keeps the id bytes from being read as text.
std::string_view RichTextRun::Text() const {
    if ((flags & RUN_DOUBLE_BYTE) != 0) return std::string_view(content, 2);
    if ((flags & RUN_SINGLE_BYTE) != 0) return std::string_view(content, 1);
    return {};
}

void RichTextBox::Create(int width, int height, uint32_t flags, int ownerWord) {
    SetSize(width, height);
    requestedWidth_ = width;
    requestedHeight_ = height;
    background_ = CreateCanvas(width, height, 0xffffff);
    text_ = CreateCanvas(width, height, 0xff00ff);
    // ApplyFlags uses text_ without a test, so setup ends here if either canvas is missing.
    if (background_ == nullptr || text_ == nullptr) return;
    background_->MoveTo(GetX(), GetY());
    text_->MoveTo(GetX(), GetY());
    // Depth goes up in steps of 0.01: background, then text, then the selection canvas and
    // embedded objects above the text.
    text_->SetZ(background_->GetZ() + 0.01);
    SetBody(background_, LINK_WIDGET_BODY);
    background_->AttachChild(text_, kTextCanvasLinks);
    ownerWord_ = ownerWord;
    ApplyFlags(flags);
    LayoutView(width, height);
    for (const char* face : kInitialFaces) (void)AddFontFace(face);
    const int32_t fontHeight = GetIntSetting(kIntSettingFontHeight);
    // A setting of zero or less falls back to 14 pixels. This has to precede any append, because
    // runs copy the height from style_ when they are made.
    style_.fontHeight = fontHeight > 0 ? fontHeight : kDefaultFontHeight;
    // Runs last, when the canvases, bars and faces exist, and gives the list, cursor and cache
    // their starting state.
    Clear();
}

void RichTextBox::ApplyFlags(uint32_t flags) {
    boxFlags_ = flags;
    SetEventReceiver(1);
    const uint32_t self = GetId();
    text_->BindEvent(EVT_MOUSE_MOVE, self, EVT_MOUSE_MOVE);
    BindEventToSelf(EVT_FOCUS_LOST);
    BindEventToSelf(EVT_WHEEL_UP);
    BindEventToSelf(EVT_WHEEL_DOWN);
    if ((flags & RTB_SELECTABLE) != 0) {
        SetSelectable(true);
        // The canvas is made once, so applying the flags again reuses it.
        if (selection_ == nullptr) {
            selection_ = CreateCanvas(10, 10, 0xff00ff);
            if (selection_ != nullptr) {
                selection_->MoveTo(text_->GetX(), text_->GetY());
                selection_->SetZ(text_->GetZ() + 0.01);
                selection_->SetTextColor(kSelectionColour, 1.0);
                selection_->Show();
                selection_->AddFlags(DRAW_INVERT);
                text_->AttachChild(selection_, kSelectionLinks);
            }
        }
        // Reached only inside the selectable branch: RTB_EDITING without RTB_SELECTABLE creates no
        // caret here.
        if ((flags & RTB_EDITING) != 0) GetCaret();
    }
    if ((flags & RTB_SCROLL_BARS) != 0) {
        CreateScrollBars();
        UpdateScrollBars();
    } else {
        // The pointers are nulled after destruction so that later code sees no bars. The shown
        // marks are dropped with them.
        for (ScrollBarControl** bar : {&vbar_, &hbar_}) {
            if (*bar != nullptr) DestroyObject(*bar, 0);
            *bar = nullptr;
        }
        vbarShown_ = hbarShown_ = false;
    }
    if ((flags & RTB_EXTRA_OBJECT) != 0) {
        CreateExtra();
    } else if (extra_ != nullptr) {
        DestroyObject(extra_, 0);
        extra_ = nullptr;
    }
}

void RichTextBox::MoveTo(double x, double y) {
    ControlObject::MoveTo(x, y);
    // Clip rectangles are taken from the text canvas's position, so a move leaves them stale until
    // they are set again.
    UpdateViewport();
}

void RichTextBox::MoveBy(double dx, double dy) {
    ControlObject::MoveBy(dx, dy);
    UpdateViewport();
}

void RichTextBox::Scale(double sx, double sy) {
    ControlObject::Scale(sx, sy);
    // The view grows by the share the scaled size gained.
    const double newWidth = std::floor(GetWidth());
    const double newHeight = std::floor(GetHeight());
    // The differences are the divisors below, so zero ends the call with the view unchanged. With
    // sx 20, a new width of 220 and a view width of 200, the new view width is 200 * 220 / 200 =
    // 220.
    if (newWidth - sx == 0.0 || newHeight - sy == 0.0) return;
    LayoutView(static_cast<int>(viewWidth_ * newWidth / (newWidth - sx)),
               static_cast<int>(viewHeight_ * newHeight / (newHeight - sy)));
}

void RichTextBox::SetDraggable(int) {
    if (background_ != nullptr) background_->BindEvent(EVT_DRAG, GetId(), EVT_DRAG_MOVE);
}

void RichTextBox::DrawBackground() {
    if (background_ == nullptr) return;
    // Cleared first because the image is drawn over whatever the canvas holds. Without the image
    // flag or a name, the cleared canvas is the whole background.
    background_->Clear();
    if ((boxFlags_ & RTB_BACK_IMAGE) != 0 && !backImageName_.empty()) {
        ImageRef image;
        GetImage(&image, backImageName_.c_str(), 0);
        background_->DrawImage(&image, 0, 0, -1, -1, 0.0, 1.0);
    }
    background_->Redraw();
}

void RichTextBox::SetMaxLines(int lines) {
    maxLines_ = lines;
    TrimLines();
}

// Changes the background canvas only: the requested size, the view size and the line layout stay
// as they were.
void RichTextBox::SetBoxSize(int width, int height) {
    if (background_ == nullptr) return;
    background_->Resize(width, height);
    background_->SetSize(width, height);
    DrawBackground();
}

void RichTextBox::SetBackColor(uint32_t colour) {
    // Colour and image exclude each other: each setter raises its own flag and drops the other
    // before redrawing.
    boxFlags_ = (boxFlags_ | RTB_BACK_COLOR) & ~RTB_BACK_IMAGE;
    if (background_ != nullptr) background_->SetFillColor(colour);
    DrawBackground();
}

void RichTextBox::SetBackImage(const char* name) {
    if (background_ != nullptr) background_->SetFillColor(0xff00ff);
    boxFlags_ = (boxFlags_ | RTB_BACK_IMAGE) & ~RTB_BACK_COLOR;
    // A null name is stored as an empty string, which DrawBackground treats as no image.
    backImageName_ = name != nullptr ? name : "";
    DrawBackground();
}

// Draws straight onto the canvas and records nothing, so the next DrawBackground wipes the
// picture.
void RichTextBox::DrawBackgroundPicture(const ImageRef* image, int x, int y, int w, int h) {
    if (background_ == nullptr) return;
    background_->DrawImage(image, x, y, w, h, 0.0, 1.0);
    background_->Redraw();
}

bool RichTextBox::AddFontFace(std::string_view name) { return faces_.AddFontFace(name); }

// One step above the text canvas, or above the box itself while there is no text canvas.
double RichTextBox::GetObjectZ() const { return (text_ != nullptr ? text_->GetZ() : GetZ()) + 0.01; }

void RichTextBox::SetTextMargins(int left, int top) {
    marginLeft_ = left;
    marginTop_ = top;
    // The requested size, from which LayoutView takes a shown bar itself.
    LayoutView(requestedWidth_, requestedHeight_);
}

// Affects runs made from now on, since each run copies the colour at creation. An existing caret
// is repainted at once.
void RichTextBox::SetTextColor(uint32_t colour) {
    style_.colour = colour;
    caretColour_ = colour;
    if (caret_ != nullptr) {
        caret_->SetFillColor(colour);
        caret_->Clear();
    }
}

void RichTextBox::SetFontSize(int px) { style_.fontHeight = std::max(px, 0); }

// The sign selects the unit: a negative lineSpacing_ is a fixed gap in pixels, zero or more is a
// share of the line height. SetLineSpacing(4) stores -4, so a gap is 4 pixels at any height.
void RichTextBox::SetLineSpacing(int px) { lineSpacing_ = -std::abs(static_cast<double>(px)); }

void RichTextBox::EnableLinks(bool on) {
    if (on) {
        boxFlags_ |= RTB_LINKS;
    } else {
        boxFlags_ &= ~RTB_LINKS;
    }
}

double RichTextBox::LineGap(int height) const { return lineSpacing_ >= 0.0 ? lineSpacing_ * height : -lineSpacing_; }

int RichTextBox::NextLineY(int y, int height) const {
    const double advance = lineSpacing_ >= 0.0 ? height * (1.0 + lineSpacing_) : height - lineSpacing_;
    return static_cast<int>(y + advance);
}

// ---- appending ----

void RichTextBox::AppendTextAndFree(char* text) {
    // Takes ownership of the buffer, which must come from malloc or a relative because std::free
    // releases it. The text is parsed before the release.
    if (text == nullptr) return;
    AppendText(text);
    std::free(text);
}

// Settles where new runs go. An editing box replaces its selection and otherwise keeps the caret
// as the insertion point. A box that is not editing drops caretRun_, so LayoutPendingRuns appends
// at the end; its selection is left alone.
void RichTextBox::MakeRoomForAppend() {
    if (HasSelection()) {
        if ((boxFlags_ & RTB_EDITING) != 0) {
            DeleteRuns(selStart_, selEnd_);
            ClearSelection();
        } else {
            caretRun_ = nullptr;
        }
    } else if ((boxFlags_ & RTB_EDITING) == 0) {
        caretRun_ = nullptr;
    }
}

void RichTextBox::AppendText(std::string_view text) {
    // A leading NUL counts as empty, so such a call neither deletes a selection nor asks for a
    // render.
    if (text.empty() || text.front() == '\0') return;
    MakeRoomForAppend();
    ParseMarkup(text);
    FollowContent();
    RequestRender();
}

void RichTextBox::AppendObject(SceneObject* object) {
    if (object == nullptr) return;
    // The object hears about the view size before InsertObject measures it, so one that shrinks is
    // laid out at its new size. For a view 300 wide, a picture 400 wide is told 300; a RichElement
    // that keeps the base OnResize stays at 400.
    if (object->GetWidth() > viewWidth_ || object->GetHeight() > viewHeight_) {
        SendEvent(EngineMessage(object->GetId(), RTB_MSG_RESIZE_ELEMENT, static_cast<uintptr_t>(viewWidth_),
                                static_cast<uintptr_t>(viewHeight_)));
    }
    MakeRoomForAppend();
    RichTextRun* run = InsertObject(object);
    if (run == nullptr) return;
    AppendRun(run);
    LayoutPendingRuns();
    FollowContent();
    RequestRender();
}

// Runs are built in place inside pool memory, so they must go back through FreeRun or a pool
// reset, never through delete.
RichTextRun* RichTextBox::NewRun() {
    void* cell = runPool_.Alloc(sizeof(RichTextRun));
    if (cell == nullptr) return nullptr;
    return new (cell) RichTextRun();
}

// Returns the number of bytes used, so a caller can step through a string: 0 at the end or at a
// NUL, 1 for a single byte, 2 for a double-byte character. The run is only queued; its position
// comes from LayoutPendingRuns.
size_t RichTextBox::AppendCharacter(std::string_view text) {
    if (text.empty() || text.front() == '\0') return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    const bool isDouble = lead > 0x80;
    // A lead byte at the end has no trail byte: it makes no character.
    if (isDouble && (text.size() < 2 || text[1] == '\0')) return 1;
    RichTextRun* run = NewRun();
    // The bytes count as used even when no run could be made, so a caller's loop still moves
    // forward.
    if (run == nullptr) return isDouble ? 2 : 1;
    run->content[0] = text[0];
    if (isDouble) {
        run->content[1] = text[1];
        run->flags = RUN_DOUBLE_BYTE;
        // A double-byte character is as wide as the font is high and a single byte half that: at
        // height 14 they take 14 and 7 pixels. Spacing follows the same two-to-one ratio.
        run->width = ToRunSide(style_.fontHeight);
        run->spacing = 2 * charSpacing_;
    } else {
        run->flags = RUN_SINGLE_BYTE | (lead == '\n' ? RUN_NEWLINE : 0);
        run->width = ToRunSide(style_.fontHeight / 2);
        run->spacing = charSpacing_;
    }
    run->flags |= style_.styleBits & RUN_STYLE_BITS;
    run->height = ToRunSide(style_.fontHeight);
    run->colour = style_.colour;
    // The run points into the face table, so the entry has to outlive the run. Clear therefore
    // drops its runs before it shortens the table.
    run->face = &faces_.Entry(faces_.FindOrAdd(style_.face.View()));
    AppendRun(run);
    return isDouble ? 2 : 1;
}

// Prepares the object's clip and depth and returns a run for it, but does not link the run; the
// caller passes it to AppendRun. The run stores just the id, so the object must be findable
// through FindObjectById.
RichTextRun* RichTextBox::InsertObject(SceneObject* object) {
    if (object == nullptr) return nullptr;
    if ((GetFlags() & OBJ_ON_TOP) != 0) object->SetAlwaysOnTop();
    const Rect view = ViewRect();
    if (auto* element = dynamic_cast<RichElement*>(object)) {
        element->SetClip(view);
    } else {
        object->SetClipRect(view.left, view.top, view.right, view.bottom);
    }
    object->SetZ(GetObjectZ());
    RichTextRun* run = NewRun();
    if (run == nullptr) return nullptr;
    run->flags = RUN_OBJECT;
    run->width = ToRunSide(ObjectWidth(object));
    run->height = ToRunSide(ObjectHeight(object));
    run->spacing = 2 * charSpacing_;
    run->colour = style_.colour;
    run->SetObjectId(object->GetId());
    return run;
}

void RichTextBox::AppendRun(RichTextRun* run) {
    if (run == nullptr) return;
    // Cuts any old link, so a run still in another list must not be passed here.
    run->next = nullptr;
    if (pendingLast_ != nullptr) {
        pendingLast_->next = run;
    } else {
        pendingFirst_ = run;
    }
    pendingLast_ = run;
    ++pendingCount_;
}

// Ends the list just before the given run and puts the cursor, the open line and the cache limit
// back to that point, so layout can resume there. Returns the last run kept, or null if none is.
// The cut runs stay chained to each other, and the caller must relink or free them.
RichTextRun* RichTextBox::CutListBefore(RichTextRun* run) {
    if (run == nullptr) return lastRun_;  // nothing is cut: the cursor stays at the end
    RichTextRun* previous = nullptr;
    RichTextRun* lineFirst = nullptr;
    int lineHeight = 0;
    for (RichTextRun* r = firstRun_; r != nullptr && r != run; r = r->next) {
        // A change of lineTop marks a new line. After the loop, lineFirst and lineHeight describe
        // the line of the last run kept.
        if (lineFirst == nullptr || r->lineTop != lineFirst->lineTop) {
            lineFirst = r;
            lineHeight = 0;
        }
        // Hidden runs add nothing to the line height.
        if (r->IsVisible()) lineHeight = std::max<int>(lineHeight, r->Bottom() - r->lineTop);
        previous = r;
    }
    int cut = 0;
    for (RichTextRun* r = run; r != nullptr; r = r->next) ++cut;
    runCount_ -= cut;
    if (previous == nullptr) {
        cursor_ = RichPoint{0, contentTop_};
        openLineHeight_ = 0;
        openLineFirst_ = nullptr;
        firstRun_ = lastRun_ = nullptr;
    } else {
        previous->next = nullptr;
        lastRun_ = previous;
        // If the cut falls inside a line, that line stays open with the height of its remaining
        // runs. For runs at x 0, 14 and 28 on one line, cutting before the third resumes at x 28.
        if (run->lineTop == lineFirst->lineTop) {
            cursor_ = RichPoint{run->x, run->lineTop};
            openLineHeight_ = lineHeight;
            openLineFirst_ = lineFirst;  // runs before the cut share its line
        } else {
            // The cut lies at a line start: the next run opens a new line.
            cursor_ = RichPoint{0, run->lineTop};
            openLineHeight_ = 0;
            openLineFirst_ = nullptr;
        }
    }
    // Runs from the cut on are laid out again: none of them may come from the cache.
    const RichPoint cutAt{0, cursor_.y - 1};
    // Points compare by y, then by x, and the limit only moves back. With the cursor at y 40 the
    // cut point is (0, 39): a limit at y 60 drops to it, while one at y 20 stays.
    if (cutAt.y < cacheValid_.y || (cutAt.y == cacheValid_.y && cutAt.x < cacheValid_.x)) cacheValid_ = cutAt;
    return previous;
}

// Accepts a whole chain, which must end in null, and walks it to find the new last run. It leaves
// runCount_ to the caller.
void RichTextBox::LinkTail(RichTextRun* first) {
    if (first == nullptr) return;
    if (lastRun_ != nullptr) {
        lastRun_->next = first;
    } else {
        firstRun_ = first;
    }
    for (RichTextRun* r = first; r != nullptr; r = r->next) lastRun_ = r;
}

void RichTextBox::LayoutPendingRuns() {
    if (pendingFirst_ == nullptr) return;
    RichTextRun* batch = pendingFirst_;
    const int count = pendingCount_;
    // The queue is emptied before layout, so the batch belongs to the list alone from here on.
    pendingFirst_ = pendingLast_ = nullptr;
    pendingCount_ = 0;

    // The membership test keeps a caret that is not in the laid-out list from being used as a cut
    // point; the batch then goes to the end.
    if (caretRun_ != nullptr && firstRun_ != nullptr && IsInList(caretRun_)) {
        // Text goes in before the caret: the tail after it is laid out again.
        RichTextRun* tail = caretRun_;
        CutListBefore(tail);
        LinkTail(batch);
        // The batch is laid out before the tail is linked behind it, so the cursor it leaves is
        // where the tail starts. For a list A B C with the caret at C and a batch X, the cut
        // leaves A B, then X is placed, then C.
        cursor_ = LayoutRuns(cursor_.x, cursor_.y, batch, count);
        LinkTail(tail);
        cursor_ = LayoutRuns(cursor_.x, cursor_.y, tail, INT_MAX);
        // Moving the tail can change any line below the caret, and the cut has lowered runCount_,
        // so the simple sums of the append path do not apply.
        RecountMetrics();
        TrimLines();
        return;
    }
    RichTextRun* batchLast = batch;
    while (batchLast->next != nullptr) batchLast = batchLast->next;
    LinkTail(batch);
    cursor_ = LayoutRuns(cursor_.x, cursor_.y, batch, count);
    runCount_ += count;
    // Has to be read before TrimLines, which may remove runs.
    contentHeight_ = batchLast->Bottom() - contentTop_;
    TrimLines();
}

// Compares addresses without reading through the argument, so a pointer to a run that has since
// left can be tested. It walks the list, so the cost grows with the text.
bool RichTextBox::IsInList(const RichTextRun* run) const {
    for (const RichTextRun* r = firstRun_; r != nullptr; r = r->next) {
        if (r == run) return true;
    }
    return false;
}

// ---- runs leaving ----

void RichTextBox::HideRun(int index) { SetRunHidden(index, true); }
void RichTextBox::ShowRun(int index) { SetRunHidden(index, false); }

void RichTextBox::SetRunHidden(int index, bool hidden) {
    RichTextRun* run = firstRun_;
    for (int i = 0; run != nullptr && i < index; ++i) run = run->next;
    // An index past the end leaves run null; a negative one skips the loop and is caught here.
    if (run == nullptr || index < 0) return;
    if (hidden) {
        run->flags |= RUN_HIDDEN;
    } else {
        run->flags &= ~RUN_HIDDEN;
    }
    // An object is a scene object of its own and must be hidden at once. Showing just clears the
    // flag, and neither direction asks for a render.
    if ((run->flags & RUN_OBJECT) != 0 && hidden) {
        if (SceneObject* object = FindObjectById(run->GetObjectId())) {
            object->Hide();
            object->Redraw();
        }
    }
}

void RichTextBox::ShowAllRuns() {
    for (RichTextRun* r = firstRun_; r != nullptr; r = r->next) r->flags &= ~RUN_HIDDEN;
}

// May be called twice for the same id: once the lookup finds nothing, it returns. Clear depends on
// this, since an object can be reached both through a run and through linkMap_.
void RichTextBox::DestroyEmbedded(uint32_t objectId) {
    if (objectId == 0) return;
    std::erase(drawnObjects_, objectId);
    SceneObject* object = FindObjectById(objectId);
    if (object == nullptr) return;
    // Detached while still alive, and the hover pointer is dropped before the object goes.
    if (text_ != nullptr && text_->HasChild(objectId)) text_->DetachChild(objectId);
    if (hoveredLink_ == object) hoveredLink_ = nullptr;
    DestroyObject(object, 1);
}

// Releases a run together with its object or link element and clears the pointers that refer to
// it. It does not unlink the run, so the caller must already have taken it out of the list.
void RichTextBox::FreeRun(RichTextRun* run) {
    if (run == nullptr) return;
    if ((run->flags & RUN_OBJECT) != 0) {
        const uint32_t id = run->GetObjectId();
        std::erase_if(linkMap_, [id, run](const auto& entry) { return entry.first == run || entry.second == id; });
        DestroyEmbedded(id);
    } else if ((run->flags & RUN_LINK_FIRST) != 0) {
        if (const auto it = linkMap_.find(run); it != linkMap_.end()) {
            // The id is copied because erasing the entry invalidates the iterator.
            const uint32_t id = it->second;
            linkMap_.erase(it);
            DestroyEmbedded(id);
        }
    }
    // Nothing may walk from, draw or hover what leaves here.
    if (caretRun_ == run) caretRun_ = run->next;
    // Losing either end makes the range meaningless, so the whole selection is dropped, including
    // a drag in progress.
    if (selStart_ == run || selEnd_ == run) {
        ClearSelection();
        selStart_ = selEnd_ = nullptr;
        selecting_ = false;
    }
    if (openLineFirst_ == run) openLineFirst_ = nullptr;
    if (renderFrom_ == run) renderFrom_ = nullptr;
    run->~RichTextRun();
    runPool_.Free(run);
}

// Takes the drawn objects off the canvas and hides them but destroys none; their runs still hold
// the ids.
void RichTextBox::DetachDrawnObjects() {
    for (uint32_t id : drawnObjects_) {
        SceneObject* object = FindObjectById(id);
        if (object == nullptr) continue;
        if (text_ != nullptr) text_->DetachChild(id);
        if (auto* element = dynamic_cast<RichElement*>(object)) {
            element->HideElement();
        } else {
            object->Hide();
            object->Redraw();
        }
    }
    drawnObjects_.clear();
}

void RichTextBox::Clear() {
    // The objects go first, while the runs naming them can still be read. Queued runs are walked
    // too, because they may hold objects that were never laid out.
    DetachDrawnObjects();
    ClearSelection();
    selStart_ = selEnd_ = nullptr;
    selecting_ = false;
    for (RichTextRun* r = firstRun_; r != nullptr; r = r->next) {
        if ((r->flags & RUN_OBJECT) != 0) DestroyEmbedded(r->GetObjectId());
    }
    for (RichTextRun* r = pendingFirst_; r != nullptr; r = r->next) {
        if ((r->flags & RUN_OBJECT) != 0) DestroyEmbedded(r->GetObjectId());
    }
    // DestroyEmbedded does not touch linkMap_, so the loop can run over the map and empty it
    // afterwards.
    for (const auto& [run, id] : linkMap_) DestroyEmbedded(id);
    linkMap_.clear();
    cursor_ = RichPoint{};
    openLineHeight_ = 0;
    openLineFirst_ = nullptr;
    renderFrom_ = nullptr;
    scrollX_ = scrollY_ = 0;
    contentTop_ = 0;
    contentHeight_ = contentWidth_ = 0;
    lineBreaks_ = 0;
    runCount_ = 0;
    caretRun_ = nullptr;
    firstRun_ = lastRun_ = nullptr;
    pendingFirst_ = pendingLast_ = nullptr;
    pendingCount_ = 0;
    hoveredLink_ = nullptr;
    cacheY_ = kRichNoCacheY;
    cacheX_ = 0;
    cacheValid_ = RichPoint{};
    faces_.KeepFirst(kFacesKeptByClear);
    if (text_ != nullptr) {
        text_->Clear();
        text_->Redraw();
    }
    // Frees all cells at once, so every list, caret and selection pointer into the pool has to be
    // null by now.
    runPool_.Reset();
    UpdateScrollBars();
    if (caret_ != nullptr && caret_->IsShown()) PlaceCaret(nullptr);
}

// ---- view and embedded objects ----

Rect RichTextBox::ViewRect() const {
    // Without a text canvas the rectangle is empty.
    if (text_ == nullptr) return Rect{};
    const auto left = static_cast<int32_t>(text_->GetLeft());
    const auto top = static_cast<int32_t>(text_->GetTop());
    return Rect{left, top, left + viewWidth_, top + viewHeight_};
}

void RichTextBox::UpdateViewport() {
    if (text_ == nullptr) return;
    const Rect view = ViewRect();
    text_->SetClipRect(view.left, view.top, view.right, view.bottom);
    // Embedded objects are clipped on their own, so each needs the new rectangle as well as the
    // text canvas.
    for (RichTextRun* r = firstRun_; r != nullptr; r = r->next) {
        if ((r->flags & RUN_OBJECT) == 0) continue;
        SceneObject* object = FindObjectById(r->GetObjectId());
        if (object == nullptr) continue;
        if (auto* element = dynamic_cast<RichElement*>(object)) {
            element->SetClip(view);
        } else {
            object->SetClipRect(view.left, view.top, view.right, view.bottom);
        }
    }
}

void RichTextBox::ResizeEmbeddedObjects() {
    for (RichTextRun* r = firstRun_; r != nullptr; r = r->next) {
        if ((r->flags & RUN_OBJECT) == 0) continue;
        SceneObject* object = FindObjectById(r->GetObjectId());
        if (object == nullptr) continue;
        SendEvent(EngineMessage(object->GetId(), RTB_MSG_RESIZE_ELEMENT, static_cast<uintptr_t>(viewWidth_),
                                static_cast<uintptr_t>(viewHeight_)));
        // Measured after the message, since the object may have changed its size. Only the run's
        // sides are updated; positions stay old until the runs are laid out again.
        r->width = ToRunSide(ObjectWidth(object));
        r->height = ToRunSide(ObjectHeight(object));
    }
}

// Ties a run to the object made for it. FreeRun and Clear later use the entry to destroy that
// object with the run.
void RichTextBox::MapRunPosition(RichTextRun* run, uint32_t objectId) { linkMap_.emplace(run, objectId); }

// ---- messages ----

int RichTextBox::OnEvent(const EngineMessage& message) {
    const auto* input = reinterpret_cast<const InputState*>(message.param2);
    // Messages without input data act as if the pointer were at 0, 0.
    const int px = input != nullptr ? input->x : 0;
    const int py = input != nullptr ? input->y : 0;
    switch (message.code) {
        case EVT_MOUSE_MOVE: OnMouseMove(px, py); return 0;
        case EVT_LBUTTON_DOWN: OnMouseDown(px, py); return 0;
        case EVT_LBUTTON_UP: OnMouseUp(px, py); return 0;
        case EVT_DRAG:
            if ((boxFlags_ & RTB_SELECTABLE) != 0) OnDrag(px, py);
            return 0;
        case EVT_DBLCLICK: OnDoubleClick(px, py); return 0;
        case EVT_WHEEL_UP:
        case EVT_SCROLL_UP:
        case EVT_SCROLL_LEFT:  // a horizontal bar's arrows: one view width
            ScrollLineUp();
            return 0;
        case EVT_WHEEL_DOWN:
        case EVT_SCROLL_DOWN:
        case EVT_SCROLL_RIGHT: ScrollLineDown(); return 0;
        case EVT_KEY_DOWN:
            OnKeyDown(input != nullptr ? static_cast<int>(input->keyDown) : 0,
                      input != nullptr ? static_cast<int>(input->keyFlags) : 0);
            return 0;
        case EVT_FOCUS_LOST: OnFocusLost(); return 0;
        case EVT_SCROLL_CHANGED:
            if (message.param1 != 0) {
                const auto* values = reinterpret_cast<const double*>(message.param1);
                // The bar reports an offset from the top of the content: with contentTop_ 30, a
                // value of 120.7 scrolls to 150.
                ScrollTo(contentTop_ + static_cast<int>(values[0]));
            }
            return 0;
        case EVT_FREE_PAYLOAD:
        case RTB_MSG_APPEND_FREE:
            // TakePostedText hands over the heap copy, which is released when the PostedText goes
            // out of scope, after the append.
            if (const PostedText text = TakePostedText(message.param1)) AppendText(text.get());
            return 0;
        case RTB_MSG_RENDER: Render(true); return 0;
        case RTB_MSG_COPY: CopySelection(); return 0;
        case RTB_MSG_RESERVED: return 0;
        case RTB_MSG_CLEAR: Clear(); return 0;
        case RTB_MSG_OPEN_SPELLED: {
            // The run may have been trimmed since the message was posted.
            auto* run = reinterpret_cast<RichTextRun*>(message.param1);
            if (run != nullptr && IsInList(run)) OpenLinkAtRun(run);
            return 0;
        }
        case RTB_MSG_OPEN_LINK:
            // A heap copy of the target, so a trim since the click lost nothing.
            if (const PostedText target = TakePostedText(message.param1)) (void)OpenLink(target.get());
            return 0;
        default: return ControlObject::OnEvent(message);
    }
}

// The user's half of the rich text box: scrolling by wheel, bar and drag,
// point tests, hovering and clicking links, mouse selection, copying and
// pasting, and opening link targets. The caret, its keys and deleting runs
// are in RichTextBoxCaret.cpp.
//
// Points: input arrives in client pixels; the scene is offset from them by
// the view's top-left, and content coordinates add the scroll position to
// the text canvas's own.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/CanvasObject.h"
#include "engine/EngineLog.h"
#include "engine/GameCore.h"
#include "engine/ObjectModule.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/HyperlinkElement.h"
#include "engine/controls/RichElement.h"
#include "engine/controls/RichTextBox.h"
#include "engine/controls/RichTextBoxPoints.h"
#include "engine/controls/ScrollBarControl.h"
#include "platform/Clipboard.h"
#include "platform/LinkOpener.h"

namespace {

constexpr uint32_t kScrollBarLinks = 0x190a3;
// Multiplied by the height of the line at the top of the view, so three lines of 18 px move the
// view by 54 px.
constexpr int kLinesPerScroll = 3;
// The bar's thickness when the skin has no image for it.
constexpr int kFallbackBarThickness = 16;
// UpdateScrollBars adds this to the background's z each time it shows the bar, so the bar keeps
// its place above a background whose z has changed.
constexpr double kBarZAboveBackground = 0.2;

bool IsHorizontal(uint32_t boxFlags) { return (boxFlags & RTB_HORIZONTAL) != 0; }

// Splits words for SelectWord. Besides line breaks, only a single-byte space separates; tabs,
// punctuation and double-byte runs count as part of a word.
bool IsSeparator(const RichTextRun& run) {
    // The flag is tested before content[0] is compared, so the byte is taken as a character only
    // in a run marked as single-byte.
    return (run.flags & RUN_NEWLINE) != 0 || ((run.flags & RUN_SINGLE_BYTE) != 0 && run.content[0] == ' ');
}

// A box that is not selectable binds no press on its text; one whose links
// are hovered must hear the press, or its links could never be clicked.
void HearPressesOn(SceneObject& text, uint32_t box) {
    // A binding that is already there is kept. OnMouseMove calls this on each move over a link,
    // and without the check every move would bind again.
    if (text.FindEventBinding(EVT_LBUTTON_DOWN) == nullptr) text.BindEvent(EVT_LBUTTON_DOWN, box, EVT_LBUTTON_DOWN);
}

// The height of the line at the top of the view, the unit of a scroll step.
int TopLineHeight(const RichTextBox& box) {
    // No run is found when the text is empty or no visible line covers the scroll position; the
    // style's font height then keeps the step from being lost.
    const RichTextRun* run = box.FindRunAt(box.GetScrollY());
    return run != nullptr ? RichLineHeight(*run) : box.GetStyle().fontHeight;
}

}  // namespace

// Runs of a line are set on a common bottom by PlaceLine, so a run shorter than its neighbours
// still gives the height of the whole line.
int RichLineHeight(const RichTextRun& run) { return run.Bottom() - run.lineTop; }

// The cell is half open and takes in the spacing after the run and the gap under its line, so
// neighbouring cells don't overlap. A run at x 10 with width 8 and spacing 2 holds 10 to 19; 20
// belongs to the next run.
bool RichCellHolds(const RichTextBox& box, const RichTextRun& run, RichPoint point) {
    const double bottom = run.Bottom() + box.LineGap(RichLineHeight(run));
    return point.x >= run.x && point.x < run.x + run.width + run.spacing && point.y >= run.lineTop && point.y < bottom;
}

// A null run stands for the position after the last one: everything else precedes it, and it
// precedes nothing. The order comes from walking the list, so the cost grows with the text, and a
// pair that isn't in the list gives false.
bool RichRunPrecedes(const RichTextRun* first, const RichTextRun* a, const RichTextRun* b) {
    if (a == b || a == nullptr) return false;
    if (b == nullptr) return true;
    for (const RichTextRun* r = first; r != nullptr; r = r->next) {
        if (r == a) return true;
        if (r == b) return false;
    }
    return false;
}

// ---- points ----

RichPoint RichTextBox::ToContentPoint(RichPoint point) const {
    if (text_ == nullptr) return point;
    Rect view{};
    if (const ObjectModule* objects = SceneObject::GetObjectModule(); objects != nullptr) view = objects->GetViewRect();
    const int left = static_cast<int>(std::floor(text_->GetLeft()));
    const int top = static_cast<int>(std::floor(text_->GetTop()));
    return RichPoint{point.x + view.left - left + scrollX_, point.y + view.top - top + scrollY_};
}

RichTextRun* RichTextBox::RunAtPoint(RichPoint point) const {
    const bool isVertical = !IsHorizontal(boxFlags_);
    for (RichTextRun* r = firstRun_; r != nullptr; r = r->next) {
        if (!r->IsVisible()) continue;
        // Tested after hidden runs are skipped, so only visible lines end the search. A horizontal
        // box has a single row, where the test would save nothing.
        if (isVertical && r->lineTop > point.y) break;  // lines only go down from here
        if (RichCellHolds(*this, *r, point)) return r;
    }
    return nullptr;
}

// Returns the run that new text would go in front of; null means the end of the text. Callers must
// not read null as a failure.
RichTextRun* RichTextBox::InsertPositionAt(RichPoint point) const {
    if (RichTextRun* run = RunAtPoint(point); run != nullptr) {
        // The nearer edge wins. For a run at x 10 with width 8, x 13 gives the run itself and x 14
        // the one after it.
        return point.x < run->x + run->width / 2 ? run : run->next;
    }
    if (IsHorizontal(boxFlags_)) return nullptr;
    for (RichTextRun* r = firstRun_; r != nullptr; r = r->next) {
        // The point is beside the text, so the position is in front of the first line break that
        // ends below it, which is the end of that paragraph. With no such break the position is
        // the end of the text.
        if (r->IsVisible() && (r->flags & RUN_NEWLINE) != 0 && r->Bottom() > point.y) return r;
    }
    return nullptr;
}

// Used for the moving end of a selection. It differs from InsertPositionAt only to the right of a
// line's last run, where it returns the first run of the next line, so the line's own end is
// included in the selection.
RichTextRun* RichTextBox::InsertPositionAtOrAfter(RichPoint point) const {
    if (RichTextRun* run = RunAtPoint(point); run != nullptr) {
        return point.x < run->x + run->width / 2 ? run : run->next;
    }
    // Past the end of a line: the selection runs up to the start of the next.
    const RichTextRun* previous = nullptr;
    for (RichTextRun* r = firstRun_; r != nullptr; r = r->next) {
        if (!r->IsVisible()) continue;
        // previous is the last visible run of one line only when r starts a lower one; for two
        // runs on the same line both lineTop tests can't hold together.
        if (previous != nullptr && point.y >= previous->lineTop && point.y < r->lineTop &&
            point.x >= previous->x + previous->width + previous->spacing) {
            return r;
        }
        previous = r;
    }
    return InsertPositionAt(point);
}

// ---- scrolling ----

void RichTextBox::ScrollTo(int position) {
    if (IsHorizontal(boxFlags_)) {
        scrollX_ = std::max(position, 0);
        if (contentWidth_ < viewWidth_) {
            scrollX_ = 0;
        } else if (scrollX_ + viewWidth_ > contentWidth_) {
            // With content 500 wide and a view of 200, a request for 400 ends at 300, so no blank
            // strip shows after the text.
            scrollX_ = contentWidth_ - viewWidth_;
        }
    } else {
        // The smallest position is contentTop_, not 0, because TrimLines drops old lines without
        // moving the remaining ones up. With contentTop_ 40, content 500 high and a view of 200,
        // the range is 40 to 540 less 200, that is 340.
        scrollY_ = std::max(position, contentTop_);
        const int bottom = contentTop_ + contentHeight_;
        if (contentHeight_ < viewHeight_) {
            scrollY_ = contentTop_;
        } else if (scrollY_ + viewHeight_ >= bottom) {
            scrollY_ = bottom - viewHeight_;
        }
    }
    RequestRender();
    // The selection is drawn in view coordinates, so its rectangles must be drawn again after the
    // text has moved under them.
    if (HasSelection()) PaintSelection();
}

void RichTextBox::ScrollUpByLines() {
    if (IsHorizontal(boxFlags_)) {
        // A horizontal box has one row and no line height to step by, so it moves by a whole view.
        if (scrollX_ > 0) ScrollTo(scrollX_ - viewWidth_);
        return;
    }
    if (scrollY_ > contentTop_) ScrollTo(std::max(contentTop_, scrollY_ - kLinesPerScroll * TopLineHeight(*this)));
}

void RichTextBox::ScrollDownByLines() {
    if (IsHorizontal(boxFlags_)) {
        if (contentWidth_ >= viewWidth_) ScrollTo(scrollX_ + viewWidth_);
        return;
    }
    // Nothing moves while the content is shorter than the view; the overshoot at the end is left
    // to ScrollTo.
    if (contentHeight_ >= viewHeight_) ScrollTo(scrollY_ + kLinesPerScroll * TopLineHeight(*this));
}

void RichTextBox::ScrollLineUp() { ScrollUpByLines(); }
void RichTextBox::ScrollLineDown() { ScrollDownByLines(); }

// Content smaller than the view leaves the position as it was, as there is no end to go to.
void RichTextBox::ScrollToEnd() {
    if (IsHorizontal(boxFlags_)) {
        if (contentWidth_ >= viewWidth_) scrollX_ = contentWidth_ - viewWidth_;
    } else if (contentHeight_ >= viewHeight_) {
        scrollY_ = contentTop_ + contentHeight_ - viewHeight_;
    }
    RequestRender();
}

// Returns to the first line still kept, which is at contentTop_ once lines have been trimmed.
// Nothing is drawn if the view is already there.
void RichTextBox::SyncScrollPosition() {
    if (contentTop_ == scrollY_) return;
    scrollY_ = contentTop_;
    RequestRender();
}

void RichTextBox::FollowContent() {
    if ((boxFlags_ & RTB_GROW) != 0) {
        const int room = GetScreenHeight() - static_cast<int>(GetHeight());
        // The height test also ends a loop: LayoutView calls this method again when it is done,
        // and by then the view has the content's height.
        if (room > contentHeight_ && viewHeight_ != contentHeight_ && contentHeight_ > 0) {
            // The box takes the content's height and keeps its top edge.
            const double top = GetTop();
            // The width before a bar is taken off. Passing viewWidth_ instead would make the box
            // lose the bar's thickness, since LayoutView subtracts it again.
            const int width = requestedWidth_;
            SetBoxSize(width, contentHeight_);
            // MoveTo places the centre, so half the new height is added: a top of 100 and a height
            // of 60 give y 130.
            MoveTo(GetX(), top + contentHeight_ / 2.0);
            LayoutView(width, contentHeight_);
            return;
        }
    }
    if ((boxFlags_ & RTB_FOLLOW_CARET) == 0) return;
    if (!IsHorizontal(boxFlags_)) {
        // A null caret run is the position after the last run, so following it means showing the
        // end.
        if (caretRun_ == nullptr) {
            ScrollToEnd();
        } else if (caretRun_->lineTop + caretRun_->height >= scrollY_ + viewHeight_ || caretRun_->lineTop < scrollY_) {
            // The caret's line goes to the top of the view, unless ScrollTo's clamp near the end
            // of the text puts it lower.
            ScrollTo(caretRun_->lineTop);
        }
        return;
    }
    const int right = caretRun_ != nullptr ? caretRun_->Right() : contentWidth_;
    if (right - scrollX_ >= viewWidth_) {
        // Leaves 2 px after the edge: right at 330 in a view of 200 gives 132. Set directly,
        // because ScrollTo would clamp this back to 130 when the content also ends at 330.
        scrollX_ = right - viewWidth_ + 2;
        RequestRender();
    }
}

void RichTextBox::CreateScrollBars() {
    if (background_ == nullptr) return;
    const bool isHorizontal = IsHorizontal(boxFlags_);
    // A reference to the member, so the assignment below stores the new bar in the box. An
    // existing bar makes a second call do nothing.
    ScrollBarControl*& bar = isHorizontal ? hbar_ : vbar_;
    if (bar != nullptr) return;
    // Five settings in a row for each bar, the vertical ones first: track, thumb, thumb pattern,
    // then the buttons before and after. Their order must match the offsets used below.
    const uint32_t first = ZSET_SCROLLBAR_IMAGES + (isHorizontal ? 5 : 0);
    // An unset or empty name loads nothing. The descriptor tests below then skip that part of the
    // bar, so a skin may leave out any of the images.
    auto image = [this](uint32_t key) {
        ImageRef ref;
        if (const char* name = GetStringSetting(key); name != nullptr && name[0] != '\0') GetImage(&ref, name, 0);
        return ref;
    };
    const ImageRef track = image(first);
    int thickness = isHorizontal ? track.height : track.width;
    if (thickness <= 0) thickness = kFallbackBarThickness;

    bar = AddObject(std::make_unique<ScrollBarControl>());
    if (bar == nullptr) return;
    // Only a starting length; LayoutView gives the bar the box's length once it is shown.
    const int length = 100;
    if (isHorizontal) {
        bar->Create(GetId(), length, thickness, 0, 0);
    } else {
        bar->Create(GetId(), thickness, length, 1, 0);
    }
    if (track.descriptor != nullptr) bar->SetTrackImage(track);
    if (const ImageRef thumb = image(first + 1); thumb.descriptor != nullptr) bar->SetThumbImage(thumb);
    if (const ImageRef pattern = image(first + 2); pattern.descriptor != nullptr) bar->SetThumbPattern(pattern);
    const ImageRef before = image(first + 3);
    const ImageRef after = image(first + 4);
    if (isHorizontal) {
        if (before.descriptor != nullptr) bar->CreateLeftButton(before);
        if (after.descriptor != nullptr) bar->CreateRightButton(after);
    } else {
        if (before.descriptor != nullptr) bar->CreateUpButton(before);
        if (after.descriptor != nullptr) bar->CreateDownButton(after);
    }
    // Matches the shown flag's role: UpdateScrollBars reveals the bar when the content first
    // outgrows the view.
    bar->Hide();
    background_->AttachChild(bar, kScrollBarLinks);
}

void RichTextBox::UpdateScrollBars() {
    if ((boxFlags_ & RTB_SCROLL_BARS) == 0 || background_ == nullptr) return;
    const bool isHorizontal = IsHorizontal(boxFlags_);
    ScrollBarControl* bar = isHorizontal ? hbar_ : vbar_;
    if (bar == nullptr) return;
    bool& isShown = isHorizontal ? hbarShown_ : vbarShown_;
    const int content = isHorizontal ? contentWidth_ : contentHeight_;
    const int view = isHorizontal ? viewWidth_ : viewHeight_;
    const bool isNeeded = content > view;
    if (isNeeded) {
        bar->SetZ(background_->GetZ() + kBarZAboveBackground);
        bar->Show();
    } else {
        bar->Hide();
    }
    bar->Redraw();
    // Layout is repeated only when the bar appears or goes, not on each update, since it places
    // every run again.
    if (isNeeded != isShown) {
        // The view narrows for the bar or widens without it.
        isShown = isNeeded;
        LayoutView(requestedWidth_, requestedHeight_);
    }
    FontState font{};
    if (text_ != nullptr) text_->GetFontState(font);
    // Read again rather than taken from content and view above: the layout may have wrapped the
    // text anew and changed both.
    const int shownView = isHorizontal ? viewWidth_ : viewHeight_;
    const int shownContent = isHorizontal ? contentWidth_ : contentHeight_;
    // The bar counts from 0, while scrollY_ counts from contentTop_; after 40 px of trimmed lines
    // a scrollY_ of 100 is position 60.
    const int position = isHorizontal ? scrollX_ : scrollY_ - contentTop_;
    bar->SetScroll(position, std::min(shownView, shownContent), shownContent, font.size);
}

// ---- hovering and clicking ----

HyperlinkElement* RichTextBox::FindLinkElement(const RichTextRun* run) const {
    if (run == nullptr || (run->flags & RUN_LINK) == 0) return nullptr;
    const RichTextRun* linkFirst = nullptr;
    const RichTextRun* r = firstRun_;
    for (; r != nullptr && r != run; r = r->next) {
        if ((r->flags & RUN_LINK_FIRST) != 0) linkFirst = r;
    }
    if (r == nullptr) return nullptr;
    // The loop stops before the run itself, which may be the one that begins the link.
    if ((run->flags & RUN_LINK_FIRST) != 0) linkFirst = run;
    if (linkFirst == nullptr) return nullptr;
    // The link must still end at or after the run.
    bool isClosed = false;
    for (const RichTextRun* t = run; t != nullptr && (t->flags & RUN_LINK) != 0; t = t->next) {
        // Another link starts directly after this one, so a last run found beyond here would close
        // the wrong link.
        if (t != run && (t->flags & RUN_LINK_FIRST) != 0) break;
        if ((t->flags & RUN_LINK_LAST) != 0) {
            isClosed = true;
            break;
        }
    }
    if (!isClosed) return nullptr;
    const auto it = linkMap_.find(linkFirst);
    if (it == linkMap_.end()) return nullptr;
    auto* self = const_cast<RichTextBox*>(this);
    return dynamic_cast<HyperlinkElement*>(self->FindObjectById(it->second));
}

void RichTextBox::OnMouseMove(int x, int y) {
    const RichPoint point = ToContentPoint(RichPoint{x, y});
    const RichTextRun* run = RunAtPoint(point);
    if (HyperlinkElement* link = FindLinkElement(run); link != nullptr) {
        if (text_ != nullptr) HearPressesOn(*text_, GetId());
        // OnLeave and OnHover are sent only when the link changes, not on each move. The old link
        // is left before the new one is entered.
        if (link != hoveredLink_) {
            if (hoveredLink_ != nullptr) hoveredLink_->OnLeave(x, y);
            hoveredLink_ = link;
            link->OnHover(x, y);
        }
        // OnHover may have led to the element's end; look again.
        if (hoveredLink_ != nullptr) hoveredLink_->ShowHandCursor(x, y);
        return;
    }
    // Spelled links have no element to hover; their text is their target, so the run's flag alone
    // decides.
    if (run != nullptr && (run->flags & RUN_SPELLED_LINK) != 0) {
        OnSpelledLinkHover();
    } else {
        ResetCursor();
    }
    if (hoveredLink_ != nullptr) {
        HyperlinkElement* left = hoveredLink_;
        // Cleared before the call, so anything OnLeave sets off already sees that no link is
        // hovered.
        hoveredLink_ = nullptr;
        left->OnLeave(x, y);
    }
}

void RichTextBox::ResetCursor() { ShowWidgetCursor(*this, false); }

void RichTextBox::OnMouseDown(int x, int y) {
    SetFocus(GetId());
    const RichPoint point = ToContentPoint(RichPoint{x, y});
    // Links take the run under the pointer, the caret the insert position.
    if (RichTextRun* run = RunAtPoint(point); run != nullptr) {
        // The two kinds of link are opened differently: a spelled one from its own text, the other
        // through its element.
        if ((run->flags & RUN_SPELLED_LINK) != 0) {
            OpenLinkAtRun(run);
        } else if (HyperlinkElement* link = FindLinkElement(run); link != nullptr) {
            link->OnClick(x, y);
        }
    }
    // Links answer in boxes of either kind; from here on only a selectable box places the caret
    // and starts a selection.
    if ((boxFlags_ & RTB_SELECTABLE) == 0) return;
    RichTextRun* position = InsertPositionAt(point);
    // ClearSelection also resets selecting_, so it has to run before the new drag is started
    // below.
    if (HasSelection()) ClearSelection();
    PlaceCaret(position);
    // Both ends are kept in content coordinates, so the anchor stays on its text while the drag
    // scrolls the view.
    selAnchor_ = point;
    selCurrent_ = point;
    selecting_ = true;
}

// Ends the drag but keeps the marked runs; CopySelection refuses to work until this flag is down.
void RichTextBox::OnMouseUp(int, int) { selecting_ = false; }

void RichTextBox::OnDrag(int x, int y) {
    if (!selecting_) return;
    RichPoint p = ToContentPoint(RichPoint{x, y});
    const int left = scrollX_;
    const int right = scrollX_ + viewWidth_ - 1;
    const int top = scrollY_;
    // The last visible row, inclusive: scrollY_ 100 and a view of 200 give 299.
    const int bottom = scrollY_ + viewHeight_ - 1;
    // Leaving the box above or below also moves the point to the corner, so the selection reaches
    // the beginning or end of the edge line.
    if (p.y < top) {
        p = RichPoint{left, top};
    } else if (p.y > bottom) {
        p = RichPoint{right, bottom};
    }
    // The inner max keeps the upper bound from falling below the lower one when the view has no
    // width, which std::clamp doesn't allow.
    p.x = std::clamp(p.x, left, std::max(left, right));
    if (p.y == top) {
        ScrollUpByLines();
        // Scrolling moved the view's edge, so the point is taken from the new position and the
        // selection grows with each step.
        p.y = scrollY_;
    } else if (p.y == bottom) {
        ScrollDownByLines();
        p.y = scrollY_ + viewHeight_ - 1;
    }
    const int step = style_.fontHeight / 2;
    // Sideways the view moves half a font height per drag event, and again the point follows the
    // edge.
    if (p.x == left && scrollX_ > 0) {
        scrollX_ = std::max(0, scrollX_ - step);
        p.x = scrollX_;
        RequestRender();
    } else if (p.x == right && scrollX_ + viewWidth_ < contentWidth_) {
        scrollX_ = std::min(contentWidth_ - viewWidth_, scrollX_ + step);
        p.x = scrollX_ + viewWidth_ - 1;
        RequestRender();
    }
    selCurrent_ = p;
    DrawSelection();
}

// ---- selection ----

void RichTextBox::DrawSelection() {
    RichTextRun* start = InsertPositionAt(selAnchor_);
    RichTextRun* end = InsertPositionAtOrAfter(selCurrent_);
    // A drag towards the start gives the ends in reverse. Without the swap, painting and copying
    // would walk from the later run and miss the earlier one.
    if (RichRunPrecedes(firstRun_, end, start)) std::swap(start, end);
    HideCaret();
    // Both points lie at one position, so nothing is selected; PaintSelection still runs to wipe
    // what was drawn before.
    if (start == end) {
        selStart_ = selEnd_ = nullptr;
    } else {
        selStart_ = start;
        selEnd_ = end;
    }
    PaintSelection();
}

// Redraws the marks from selStart_ and selEnd_ alone, so it can be called after each scroll. With
// no start it leaves an empty canvas.
void RichTextBox::PaintSelection() {
    if (selection_ == nullptr) return;
    selection_->Show();
    selection_->Clear();
    const bool isVertical = !IsHorizontal(boxFlags_);
    for (const RichTextRun* r = selStart_; r != nullptr && r != selEnd_; r = r->next) {
        if (!r->IsVisible()) continue;
        if (isVertical && r->lineTop >= scrollY_ + viewHeight_) break;
        // The cell, right and bottom edges excluded.
        const int x1 = r->x - scrollX_;
        const int y1 = r->lineTop - scrollY_;
        const int x2 = r->x + r->width + r->spacing - scrollX_;
        // The line gap is included, as in RichCellHolds, so what is marked is the same area that
        // answers to the pointer.
        const int y2 = static_cast<int>(r->Bottom() + LineGap(RichLineHeight(*r))) - scrollY_;
        if (y2 <= 0 || x2 <= 0 || x1 >= viewWidth_) continue;
        selection_->DrawRect(x1, y1, x2 - 1, y2 - 1, 1);
    }
    selection_->Redraw();
}

void RichTextBox::ClearSelection() {
    if (selection_ != nullptr) {
        selection_->Clear();
        selection_->Hide();
        selection_->Redraw();
    }
    selStart_ = selEnd_ = nullptr;
    selecting_ = false;
}

void RichTextBox::OnDoubleClick(int x, int y) {
    if ((boxFlags_ & RTB_SELECTABLE) == 0) return;
    // Clears what the first press of the double click left behind, including its running drag.
    if (selecting_ || HasSelection()) ClearSelection();
    const RichPoint point = ToContentPoint(RichPoint{x, y});
    RichTextRun* run = RunAtPoint(point);
    if (run == nullptr) return;
    selecting_ = true;
    // Double-byte text is selected one character at a time; other text by the word around the
    // pointer.
    if ((run->flags & RUN_DOUBLE_BYTE) != 0) {
        SelectRuns(run, run->next);
    } else {
        SelectWord(x, y);
    }
    // Lowered at once, since the selection is complete and should not follow later drag events.
    selecting_ = false;
}

// Selects from the first run up to but not including the second, null meaning the end. It sets the
// drag points and lets DrawSelection turn them back into runs, so both ways of selecting share one
// path.
void RichTextBox::SelectRuns(RichTextRun* from, RichTextRun* to) {
    if (from == nullptr || from == to) return;
    const RichTextRun* last = from;
    for (const RichTextRun* r = from; r != nullptr && r != to; r = r->next) {
        if (r->IsVisible()) last = r;
    }
    selAnchor_ = RichPoint{from->x, from->lineTop};
    // Inside the last run's right half, whose insert position is the run after it.
    selCurrent_ = RichPoint{last->x + last->width + last->spacing - 1, last->lineTop};
    DrawSelection();
}

void RichTextBox::SelectWord(int x, int y) {
    const RichTextRun* target = RunAtPoint(ToContentPoint(RichPoint{x, y}));
    if (target == nullptr || IsSeparator(*target)) return;
    RichTextRun* wordStart = nullptr;
    RichTextRun* r = firstRun_;
    // In "go to bed" with the pointer on the "o" of "to", the space clears the start found for
    // "go", "t" becomes the new start, and the walk ends at the target.
    for (; r != nullptr; r = r->next) {
        if (IsSeparator(*r)) {
            wordStart = nullptr;
        } else if (wordStart == nullptr) {
            wordStart = r;
        }
        if (r == target) break;
    }
    if (r == nullptr || wordStart == nullptr) return;
    // Stops at the separator, which SelectRuns leaves out, or at null when the word ends the text.
    RichTextRun* wordEnd = r->next;
    while (wordEnd != nullptr && !IsSeparator(*wordEnd)) wordEnd = wordEnd->next;
    SelectRuns(wordStart, wordEnd);
}

void RichTextBox::SetSelectable(bool on) {
    const uint32_t self = GetId();
    if (on) {
        if (text_ != nullptr) {
            for (const uint32_t code : {EVT_LBUTTON_DOWN, EVT_LBUTTON_UP, EVT_DRAG, EVT_DBLCLICK}) {
                // Removed first, so switching on twice, or after HearPressesOn has bound the
                // press, leaves one binding for each event.
                text_->RemoveEventBinding(code);
                text_->BindEvent(code, self, code);
            }
        }
        RemoveEventBinding(EVT_KEY_DOWN);
        BindEventToSelf(EVT_KEY_DOWN);
        boxFlags_ |= RTB_SELECTABLE;
    } else {
        if (text_ != nullptr) {
            // The press goes as well; OnMouseMove binds it again when the pointer reaches a link
            // element.
            for (const uint32_t code : {EVT_LBUTTON_DOWN, EVT_DRAG, EVT_DBLCLICK}) text_->RemoveEventBinding(code);
        }
        RemoveEventBinding(EVT_KEY_DOWN);
        boxFlags_ &= ~RTB_SELECTABLE;
    }
}

// ---- clipboard ----

std::string RichTextBox::GetSelectedText() const {
    std::string text;
    for (const RichTextRun* r = selStart_; r != nullptr && r != selEnd_; r = r->next) {
        if (!r->IsVisible()) continue;
        if ((r->flags & RUN_OBJECT) == 0) {
            text += r->Text();
            continue;
        }
        auto* self = const_cast<RichTextBox*>(this);
        if (const auto* element = dynamic_cast<const RichElement*>(self->FindObjectById(r->GetObjectId()))) {
            text += element->GetPlainText();
        }
    }
    return text;
}

void RichTextBox::CopySelection() {
    // A password box gives no text to the clipboard, and an unfinished drag is not copied.
    if ((boxFlags_ & RTB_PASSWORD) != 0 || selecting_ || !HasSelection()) return;
    const std::string text = GetSelectedText();
    if (text.empty()) return;
    if (!platform::SetClipboardText(text)) WriteRunLog("rich text: the clipboard took no text");
}

void RichTextBox::PasteText() {
    const std::optional<std::string> pasted = platform::GetClipboardText();
    // No value means the clipboard had no text to give, and the box stays as it is.
    if (!pasted.has_value()) return;
    // Pasted text is text, never markup.
    const std::string literal = LiteralRichMarkup(*pasted);
    if (!literal.empty()) AppendText(literal);
}

// ---- links ----

void RichTextBox::OpenLinkAtRun(RichTextRun* run) {
    if (run == nullptr || (run->flags & RUN_SPELLED_LINK) == 0) return;
    std::string target;
    bool isInside = false;
    for (const RichTextRun* r = firstRun_; r != nullptr; r = r->next) {
        if ((r->flags & RUN_SPELLED_LINK) == 0) {
            if (isInside) break;
            // A run outside any link ends the stretch: what was gathered belonged to an earlier
            // link and is dropped. Once the clicked run has been passed, the same gap ends the
            // search instead.
            target.clear();
            continue;
        }
        if ((r->flags & RUN_OBJECT) == 0) target += r->Text();
        if (r == run) isInside = true;
    }
    if (isInside && !target.empty()) (void)OpenLink(target);
}

bool RichTextBox::OpenLink(std::string_view target) {
    // The line goes through "%s" because link targets often hold percent signs, as in "%20", which
    // would be read as format codes.
    return platform::OpenLinkTarget(target, [](const std::string& line) { WriteRunLog("%s", line.c_str()); });
}

// The rich text box's caret (a blinking one-pixel canvas above the
// selection), the input method that follows it, the caret keys and deleting
// runs.
//
// The input method: an editing box starts it when it places its caret while
// it has the focus, moves its window to the caret after every placement and
// stops it when the focus goes.
#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/CanvasObject.h"
#include "engine/InputModule.h"
#include "engine/ObjectModule.h"
#include "engine/controls/RichTextBox.h"
#include "engine/controls/RichTextBoxPoints.h"
#include "platform/TextInput.h"

namespace {

constexpr uint32_t kCaretLinks = 0x1c0a3;
constexpr uint32_t kBlinkIntervalMs = 500;
constexpr int kKeyC = 67;

bool IsHorizontal(uint32_t boxFlags) { return (boxFlags & RTB_HORIZONTAL) != 0; }

// Where the caret stands in content coordinates: its left x, the bottom of
// its line and its height.
struct CaretSpot {
    int x = 0;
    int bottom = 0;
    int height = 0;
};

// A null run means the end of the text, so the place is worked out from the last run, or from the
// view and style when the box is empty.
CaretSpot CaretSpotOf(const RichTextBox& box, const RichTextRun* run) {
    if (run != nullptr) return CaretSpot{run->x, run->Bottom(), RichLineHeight(*run)};
    const RichTextRun* last = box.GetLastRun();
    const bool isHorizontal = IsHorizontal(box.GetBoxFlags());
    if (last == nullptr) {
        // With no run to measure, a one-line box takes the whole view height and any other box the
        // current font height.
        const int height = isHorizontal ? box.GetViewHeight() : box.GetStyle().fontHeight;
        return CaretSpot{0, box.GetContentTop() + height, height};
    }
    const int height = RichLineHeight(*last);
    if (isHorizontal || (last->flags & RUN_NEWLINE) == 0) {
        // The spacing counts, so that the caret stands where the next character would begin: x 40,
        // width 8 and spacing 2 give 50.
        return CaretSpot{last->x + last->width + last->spacing, last->Bottom(), height};
    }
    // After a newline: the start of the line below.
    const int top = box.NextLineY(last->lineTop, height);
    return CaretSpot{0, top + height, height};
}

// The run whose next is `run` (null: the last run); null for the first.
RichTextRun* RunBefore(const RichTextBox& box, const RichTextRun* run) {
    if (run == nullptr) return box.GetLastRun();
    RichTextRun* previous = nullptr;
    // Runs link forward only, so this walks from the first run. A run that is not in the list
    // yields the last run.
    for (RichTextRun* r = box.GetFirstRun(); r != nullptr && r != run; r = r->next) previous = r;
    return previous;
}

// The caret's place on the line starting at `lineFirst`: the first run whose
// left half lies right of x, else the line's last run, or the end when the
// line is the text's last and ends without a newline.
RichTextRun* PositionOnLine(RichTextRun* lineFirst, int x) {
    RichTextRun* lineLast = lineFirst;
    for (RichTextRun* r = lineFirst; r != nullptr && r->lineTop == lineFirst->lineTop; r = r->next) {
        if (!r->IsVisible()) continue;
        // For a run at x 20 with width 10 the middle is 25: x 24 puts the caret before this run,
        // while 25 goes on to the next.
        if (x < r->x + r->width / 2) return r;
        lineLast = r;
    }
    // The caret can only stand before a run. On a line with text below it, the place after the
    // last run would belong to the next line, so the last run itself is the furthest position.
    // Null, the end, fits only the text's last line.
    const bool isTextEnd = lineLast->next == nullptr;
    return isTextEnd && (lineLast->flags & RUN_NEWLINE) == 0 ? nullptr : lineLast;
}

}  // namespace

// ---- the caret ----

CanvasObject* RichTextBox::GetCaret() {
    if (caret_ != nullptr || text_ == nullptr) return caret_;
    caret_ = CreateCanvas(1, 10, caretColour_);
    if (caret_ == nullptr) return nullptr;
    // The caret hangs on the selection canvas when there is one, which keeps it above the
    // highlight; otherwise it hangs on the text canvas.
    SceneObject* holder = selection_ != nullptr ? static_cast<SceneObject*>(selection_) : text_;
    caret_->SetZ(holder->GetZ() + 0.01);
    Rect clip{};
    text_->GetClipRect(clip);
    caret_->SetClipRect(clip.left, clip.top, clip.right, clip.bottom);
    // Unplaced, it would stand in the middle of the box.
    caret_->Hide();
    holder->AttachChild(caret_, kCaretLinks);
    return caret_;
}

void RichTextBox::PlaceCaret(RichTextRun* run) {
    // Stored before the canvas is checked, so the position holds even when no caret can be drawn.
    caretRun_ = run;
    CanvasObject* caret = GetCaret();
    if (caret == nullptr || text_ == nullptr) return;
    const CaretSpot spot = CaretSpotOf(*this, run);
    const int height = std::max(spot.height, 1);
    caret->Resize(1, height);
    caret->SetSize(1, height);
    caret->SetFillColor(caretColour_);
    caret->Clear();
    caret->SetAlpha(1.0);
    caret->Show();
    // Content to screen: a text canvas at left 100.5, a spot at 50 and a scroll of 20 give 100 +
    // 50 - 20 = 130.
    const double x = std::floor(text_->GetLeft()) + spot.x - scrollX_;
    const double bottom = std::floor(text_->GetTop()) + spot.bottom - scrollY_;
    // The y passed is half a height above the line's bottom: bottom 216 and height 16 give 208.
    caret->MoveTo(x + 1, bottom - height / 2.0);
    caret->Redraw();
    // The running blink ends before a new one starts, so repeated placements do not pile up blinks
    // on one canvas.
    CancelObjectActions(caret->GetId());
    BlinkAction(caret, 1.0, -1, kBlinkIntervalMs, 1.0, 0.0, nullptr);

    InputModule* input = GetInputModule();
    platform::TextInput* textInput = input != nullptr ? input->GetTextInput() : nullptr;
    if (textInput == nullptr) return;
    // Started once per focus period: isTextInputOn_ stays set until OnFocusLost stops the input
    // method again.
    if ((boxFlags_ & RTB_EDITING) != 0 && !isTextInputOn_ && HasFocus()) {
        textInput->StartTextInput();
        isTextInputOn_ = true;
    }
    // The input rectangle is relative to the engine's view, so the view's origin is subtracted;
    // without an object module it stays 0, 0.
    Rect view{};
    if (const ObjectModule* objects = SceneObject::GetObjectModule(); objects != nullptr) view = objects->GetViewRect();
    const int left = static_cast<int>(std::floor(caret->GetLeft())) - view.left;
    const int top = static_cast<int>(std::floor(caret->GetTop())) - view.top;
    textInput->SetTextInputRect(platform::IntRect{left, top, left + 1, top + height});
}

// Only the canvas is hidden. caretRun_ keeps its value, so a caller that also wants the position
// forgotten must reset it, as OnFocusLost does.
void RichTextBox::HideCaret() {
    if (caret_ == nullptr) return;
    CancelObjectActions(caret_->GetId());
    caret_->Hide();
    caret_->Redraw();
}

void RichTextBox::OnFocusLost() {
    caretRun_ = nullptr;
    HideCaret();
    // Only a box that started the input method stops it, so losing focus here does not end input
    // begun elsewhere.
    if (isTextInputOn_) {
        isTextInputOn_ = false;
        InputModule* input = GetInputModule();
        if (platform::TextInput* textInput = input != nullptr ? input->GetTextInput() : nullptr)
            textInput->StopTextInput();
    }
    if ((boxFlags_ & RTB_HIDE_ON_FOCUS_LOST) != 0) {
        Hide();
        Redraw();
    }
}

void RichTextBox::OnKeyDown(int key, int) {
    // Copying waits until a selection in progress is finished. The Control state comes from the
    // text input, so without one the key does nothing.
    if (key != kKeyC || selecting_) return;
    InputModule* input = GetInputModule();
    platform::TextInput* textInput = input != nullptr ? input->GetTextInput() : nullptr;
    if (textInput != nullptr && textInput->IsControlDown()) CopySelection();
}

// ---- caret keys ----

void RichTextBox::CaretLeft() {
    if (selecting_) return;
    if (HasSelection()) {
        // Saved before the selection is cleared. The key only collapses the selection to its start
        // and moves no further.
        RichTextRun* start = selStart_;
        ClearSelection();
        PlaceCaret(start);
        return;
    }
    // Also covers an empty box, where both are null.
    if (caretRun_ == firstRun_) return;
    RichTextRun* target = RunBefore(*this, caretRun_);
    if (target == nullptr) return;
    // Set before scrolling, so that a scroll or render started below already sees the new
    // position.
    caretRun_ = target;
    if (target->x < scrollX_) {
        scrollX_ = target->x;
        RequestRender();
    } else if (target->lineTop < scrollY_) {
        ScrollUpByLines();
    }
    PlaceCaret(target);
}

void RichTextBox::CaretRight() {
    if (selecting_) return;
    if (HasSelection()) {
        // The selection's end is exclusive, so the caret lands just after the last selected run;
        // null is the end of the text.
        RichTextRun* end = selEnd_;
        ClearSelection();
        PlaceCaret(end);
        return;
    }
    if (caretRun_ == nullptr) {
        ScrollToEnd();
        PlaceCaret(nullptr);
        return;
    }
    // The view must show the run being passed, because the caret will stand at its right edge; the
    // run after it may be null.
    RichTextRun* passed = caretRun_;
    caretRun_ = passed->next;
    if (IsHorizontal(boxFlags_)) {
        // Keep the caret two pixels inside the view's right edge.
        if (passed->Right() + 2 - scrollX_ > viewWidth_) {
            // With a right edge of 310 and a view 200 wide the scroll becomes 112, which shows
            // that edge at 198.
            scrollX_ = passed->Right() - viewWidth_ + 2;
            RequestRender();
        }
    } else if (passed->Bottom() > scrollY_ + viewHeight_) {
        ScrollDownByLines();
    }
    PlaceCaret(caretRun_);
}

void RichTextBox::CaretUp() {
    if (selecting_) return;
    if (HasSelection()) {
        // Unlike CaretLeft, this goes on after collapsing the selection and moves up from its
        // start.
        RichTextRun* start = selStart_;
        ClearSelection();
        PlaceCaret(start);
    }
    if (firstRun_ == nullptr) return;
    RichTextRun* target = nullptr;
    if (caretRun_ == nullptr && !IsHorizontal(boxFlags_) && (lastRun_->flags & RUN_NEWLINE) != 0) {
        target = lastRun_;  // from below the last newline to the end of the last line
    } else {
        const int lineTop = caretRun_ != nullptr ? caretRun_->lineTop : lastRun_->lineTop;
        RichTextRun* aboveFirst = nullptr;
        for (RichTextRun* r = firstRun_; r != nullptr && r->lineTop < lineTop; r = r->next) {
            // Replaced at each new line top, so the walk ends on the first visible run of the
            // nearest line above: with tops 0, 20 and 40 and the caret at 40, it is the run at 20.
            if (r->IsVisible() && (aboveFirst == nullptr || r->lineTop != aboveFirst->lineTop)) aboveFirst = r;
        }
        if (aboveFirst == nullptr) return;  // on the first line
        // The x comes from the caret's present place and no column is remembered, so passing
        // through a short line can shift the caret left for later moves.
        target = PositionOnLine(aboveFirst, CaretSpotOf(*this, caretRun_).x);
    }
    if (target != nullptr && target->lineTop < scrollY_) ScrollUpByLines();
    PlaceCaret(target);
}

void RichTextBox::CaretDown() {
    if (selecting_) return;
    if (HasSelection()) {
        // As in CaretUp, the move goes on from the collapsed position, here the selection's end.
        RichTextRun* end = selEnd_;
        ClearSelection();
        PlaceCaret(end);
    }
    if (firstRun_ == nullptr) return;
    RichTextRun* belowFirst = nullptr;
    if (caretRun_ != nullptr) {
        for (RichTextRun* r = caretRun_; r != nullptr; r = r->next) {
            if (r->IsVisible() && r->lineTop > caretRun_->lineTop) {
                belowFirst = r;
                break;
            }
        }
    }
    // Nothing lies below, either because the caret is on the last line or already at the end, so
    // the key goes to the end of the text.
    if (belowFirst == nullptr) {
        ScrollToEnd();
        PlaceCaret(nullptr);
        return;
    }
    RichTextRun* target = PositionOnLine(belowFirst, CaretSpotOf(*this, caretRun_).x);
    // A null target is the end of the last line, so the last run stands in for it when checking
    // the view's bottom.
    const RichTextRun* shown = target != nullptr ? target : lastRun_;
    if (shown->Bottom() > scrollY_ + viewHeight_) ScrollDownByLines();
    PlaceCaret(target);
}

// ---- deleting ----

void RichTextBox::DeleteRuns(RichTextRun* from, RichTextRun* to) {
    // IsInList keeps a run that has already left the list from being cut or freed.
    if (from == nullptr || !IsInList(from)) return;
    if (to == from) to = from->next;
    // `to` must follow `from`; anything else deletes to the end.
    const RichTextRun* r = from->next;
    while (r != nullptr && r != to) r = r->next;
    if (r == nullptr) to = nullptr;

    // This also moves the layout cursor to where the first deleted run stood, which the layout of
    // the remaining tail below starts from.
    CutListBefore(from);
    for (RichTextRun* run = from; run != nullptr && run != to;) {
        // Read before FreeRun, which returns the cell to the pool.
        RichTextRun* next = run->next;
        FreeRun(run);
        run = next;
    }
    if (to != nullptr) {
        // The kept tail is linked back and laid out again to its end, since every run in it may
        // move. Deleting c and d from abcdef links e after b and leaves the caret before e.
        LinkTail(to);
        cursor_ = LayoutRuns(cursor_.x, cursor_.y, to, INT_MAX);
    }
    // Counts and sizes are taken from the finished list, so this must follow the relinking and
    // layout.
    RecountMetrics();
    caretRun_ = to;
}

void RichTextBox::DeleteSelectedRuns() {
    // Both ends are read before ClearSelection, because DeleteRuns still needs them.
    RichTextRun* from = selStart_;
    RichTextRun* to = selEnd_;
    ClearSelection();
    DeleteRuns(from, to);
    PlaceCaret(caretRun_);
    RequestRender();
}

void RichTextBox::DeleteBackward() {
    if (HasSelection()) {
        DeleteSelectedRuns();
        return;
    }
    if (caret_ == nullptr || !caret_->IsShown() || caretRun_ == firstRun_) return;
    RichTextRun* before = RunBefore(*this, caretRun_);
    if (before == nullptr) return;
    // The scroll goes back by the deleted run's width, never below 0: 50 less 8 gives 42, and 5
    // gives 0. It is done first because DeleteRuns frees the run.
    if (scrollX_ > 0) scrollX_ = std::max(0, scrollX_ - before->width);
    DeleteRuns(before, before);
    PlaceCaret(caretRun_);
    RequestRender();
}

void RichTextBox::DeleteForward() {
    if (HasSelection()) {
        DeleteSelectedRuns();
        return;
    }
    // At the end of the text there is nothing ahead to delete.
    if (caretRun_ == nullptr) return;
    DeleteRuns(caretRun_, caretRun_);
    PlaceCaret(caretRun_);
    RequestRender();
}

// The index counts from 0 and includes hidden runs; one past the end is ignored.
void RichTextBox::DeleteRunAt(int index) {
    if (index < 0) return;
    RichTextRun* run = firstRun_;
    for (int i = 0; run != nullptr && i < index; ++i) run = run->next;
    if (run != nullptr) DeleteRun(run);
}

void RichTextBox::DeleteRun(RichTextRun* run) {
    if (run == nullptr) return;
    DeleteRuns(run, run);
    RequestRender();
}

void RichTextBox::RemoveObjectRun(uint32_t objectId, int destroyObject) {
    RichTextRun* run = firstRun_;
    while (run != nullptr && ((run->flags & RUN_OBJECT) == 0 || run->GetObjectId() != objectId)) run = run->next;
    // Id 0 is refused, since a run whose object was unhooked below carries it.
    if (run == nullptr || objectId == 0) return;
    if (destroyObject == 0) {
        // Unhooked first, so that freeing the run leaves the object alive.
        std::erase_if(linkMap_,
                      [run, objectId](const auto& entry) { return entry.first == run || entry.second == objectId; });
        // The list of drawn objects must drop the id too, as the object no longer belongs to the
        // box.
        std::erase(drawnObjects_, objectId);
        if (text_ != nullptr && text_->HasChild(objectId)) text_->DetachChild(objectId);
        run->SetObjectId(0);
    }
    DeleteRun(run);
}

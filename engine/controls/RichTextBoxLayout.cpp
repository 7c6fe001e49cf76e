// Laying runs out into lines, trimming the oldest lines and laying the whole
// view out again when its size changes.
#include <algorithm>
#include <climits>

#include "engine/CanvasObject.h"
#include "engine/controls/RichTextBox.h"
#include "engine/controls/ScrollBarControl.h"

// Places the runs from first up to but not including stop on one line. The caller must already
// know the line's final height, as each run's y depends on it.
void RichTextBox::PlaceLine(RichTextRun* first, RichTextRun* stop, int x, int lineTop, int lineHeight) {
    const RichTextRun* previous = nullptr;
    for (RichTextRun* r = first; r != stop; r = r->next) {
        if (!r->IsVisible()) {
            // A hidden run takes the place of the run before it.
            if (previous != nullptr) {
                r->x = previous->x;
                r->y = previous->y;
            } else {
                r->x = x;
                r->y = lineTop;
            }
            // Hidden runs get the line's top as well, so FindLineStart may return one as the start
            // of a line.
            r->lineTop = lineTop;
            continue;
        }
        r->x = x;
        r->lineTop = lineTop;
        r->y = lineTop + lineHeight - r->height;
        x += r->width + r->spacing;
        previous = r;
    }
    // Can only grow here; RecountMetrics is what brings the width down after runs are gone.
    contentWidth_ = std::max(contentWidth_, x);
}

// Lays out up to count runs from the pen position and returns where the next append should
// continue. In a vertical box the line left open is carried between calls in openLineFirst_ and
// openLineHeight_, so appended text can join it.
RichPoint RichTextBox::LayoutRuns(int x, int y, RichTextRun* first, int count) {
    if (first == nullptr || count <= 0) return RichPoint{x, y};
    if ((boxFlags_ & RTB_HORIZONTAL) != 0) {
        const RichTextRun* previous = nullptr;
        int i = 0;
        for (RichTextRun* r = first; r != nullptr && i < count; r = r->next, ++i) {
            r->lineTop = y;
            if (!r->IsVisible()) {
                r->x = previous != nullptr ? previous->x : x;
                r->y = previous != nullptr ? previous->y : 0;
                continue;
            }
            r->x = x;
            // One row without wrapping, 1 px above the view's bottom: a run 12 high in a view of
            // 30 gets y 17. A run taller than the view starts at 0.
            r->y = std::max(viewHeight_ - r->height - 1, 0);
            x += r->width + r->spacing;
            contentWidth_ = std::max(contentWidth_, x);
            previous = r;
        }
        return RichPoint{x, y};
    }

    const int viewWidth = viewWidth_;
    // The line open from earlier appends.
    int lineHeight = openLineHeight_;
    // Kept to tell later whether this append made the open line taller.
    int heightBefore = openLineHeight_;
    RichTextRun* earlierFirst = nullptr;  // the open line's first run from an earlier append
    // The line continues when it holds runs, even runs of no width (a 1 px
    // font's characters) that leave x at 0: they must move down with it.
    if (x > 0 || openLineFirst_ != nullptr) {
        earlierFirst = openLineFirst_ != nullptr ? openLineFirst_ : FindLineStart(y, first);
    }
    int startX = x;                  // where this append's runs of the line begin
    RichTextRun* lineFirst = first;  // this append's first run on the line

    // Must run before newLine, which moves y and clears the height that this needs.
    auto finishLine = [&](RichTextRun* stop) {
        if (earlierFirst != nullptr && lineHeight > heightBefore) {
            // Taller than before: the whole line moves down to one bottom.
            PlaceLine(earlierFirst, stop, 0, y, lineHeight);
            // Runs placed by an earlier append have moved, so the cache is kept only down to the
            // row above this line.
            cacheValid_ = RichPoint{0, y - 1};
        } else {
            // The height is unchanged, so earlier runs stay put and only the new ones are placed.
            PlaceLine(lineFirst, stop, startX, y, lineHeight);
        }
    };
    auto newLine = [&](RichTextRun* next) {
        // Counts wrapped lines and line breaks alike; TrimLines compares this number with
        // maxLines_.
        ++lineBreaks_;
        y = NextLineY(y, lineHeight);
        x = 0;
        lineHeight = 0;
        heightBefore = 0;
        earlierFirst = nullptr;
        startX = 0;
        lineFirst = next;
    };

    int i = 0;
    RichTextRun* r = first;
    for (; r != nullptr && i < count; r = r->next, ++i) {
        // Hidden runs take no room and never cause a wrap; finishLine positions them along with
        // their line.
        if (!r->IsVisible()) continue;
        const int advance = r->width + r->spacing;
        const bool isLineEmpty = x == 0 && earlierFirst == nullptr;
        // In a view of 100 with x at 90, an advance of 10 still fits and 12 wraps. An empty line
        // never wraps, or a run that is too wide would leave a blank line above it.
        if (!isLineEmpty && x + advance > viewWidth) {
            finishLine(r);
            newLine(r);
        }
        if (x == 0 && advance > viewWidth) {
            // Wider than the view by itself: a line of its own.
            lineHeight = std::max<int>(lineHeight, r->height);
            x += advance;
            finishLine(r->next);
            newLine(r->next);
            // Skips the line-break test below, so a wide run that is also a line break ends one
            // line, not two.
            continue;
        }
        x += advance;
        lineHeight = std::max<int>(lineHeight, r->height);
        // The line break belongs to the line it ends, hence r->next as the stop.
        if ((r->flags & RUN_NEWLINE) != 0) {
            finishLine(r->next);
            newLine(r->next);
        }
    }
    // The unfinished last line: placed, and kept open for the next append.
    RichTextRun* const stop = r;
    if (lineFirst != stop || earlierFirst != nullptr) {
        if (lineFirst != stop) finishLine(stop);
        openLineFirst_ = earlierFirst != nullptr ? earlierFirst : lineFirst;
    } else {
        // The last run closed its line, so the next append starts a fresh one.
        openLineFirst_ = nullptr;
    }
    openLineHeight_ = lineHeight;
    return RichPoint{x, y};
}

// Searches only in front of stop, because the runs from there on have not been placed yet and
// their lineTop means nothing.
RichTextRun* RichTextBox::FindLineStart(int lineTop, RichTextRun* stop) const {
    for (RichTextRun* r = firstRun_; r != nullptr && r != stop; r = r->next) {
        if (r->lineTop == lineTop) return r;
    }
    return nullptr;
}

// Drops whole lines from the start until the count fits, then settles the content height and
// scroll position. The remaining runs keep their coordinates; only contentTop_ moves down.
void RichTextBox::TrimLines() {
    while (lineBreaks_ > maxLines_) {
        if (lineBreaks_ >= 2 && firstRun_ != nullptr) {
            const int bottom = firstRun_->Bottom();
            // Runs that share a bottom edge form one line, so the line goes as a whole.
            while (firstRun_ != nullptr && firstRun_->Bottom() == bottom) {
                RichTextRun* run = firstRun_;
                firstRun_ = run->next;
                if (firstRun_ == nullptr) lastRun_ = nullptr;
                --runCount_;
                FreeRun(run);
            }
            // With contentTop_ 0, height 200 and a first line ending at 18, the height becomes 182
            // and the top 18.
            contentHeight_ -= bottom - contentTop_;
            contentTop_ = bottom;
            // A view that showed the dropped line is moved to the first remaining one; a view
            // further down stays where it is.
            scrollY_ = std::max(scrollY_, bottom);
        }
        // Lowered even when no line could be removed, so the loop always ends.
        --lineBreaks_;
    }
    if (contentHeight_ > viewHeight_) {
        if ((boxFlags_ & RTB_EDITING) != 0) {
            // Room for the caret below the text: one more line of the last one's height.
            const int lastLineHeight = lastRun_ != nullptr ? lastRun_->Bottom() - lastRun_->lineTop : openLineHeight_;
            contentHeight_ += std::max(NextLineY(0, lastLineHeight), extraBottom_);
        } else {
            contentHeight_ += extraBottom_;
        }
    } else {
        // All the text fits, so there is nothing to scroll.
        scrollY_ = contentTop_;
    }
}

// Applies a new size: takes off a shown bar, resizes the canvases and cache, then places all runs
// again. It expects background_ to exist whenever text_ does.
void RichTextBox::LayoutView(int width, int height) {
    if (width <= 0 || height <= 0 || text_ == nullptr) return;
    // A scroll bar shown or hidden later lays the view out again at this
    // size, not at the size the box was created with.
    requestedWidth_ = width;
    requestedHeight_ = height;
    int viewWidth = width;
    int viewHeight = height;
    const double left = background_->GetLeft();
    const double top = background_->GetTop();
    if ((boxFlags_ & RTB_SCROLL_BARS) != 0 && vbar_ != nullptr && vbarShown_) {
        const int barWidth = static_cast<int>(vbar_->GetWidth());
        // A width of 300 with a bar of 16 leaves 284 for the text, and the bar's centre lands 292
        // from the left.
        viewWidth = width - barWidth;
        vbar_->SetSize(barWidth, height);
        vbar_->MoveTo(left + width - barWidth / 2.0, top + height / 2.0);
    } else if ((boxFlags_ & RTB_SCROLL_BARS) != 0 && hbar_ != nullptr && hbarShown_) {
        const int barHeight = static_cast<int>(hbar_->GetHeight());
        viewHeight = height - barHeight;
        hbar_->SetSize(width, barHeight);
        hbar_->MoveTo(left + width / 2.0, top + height - barHeight / 2.0);
    }
    // A bar thicker than the box would give a size of zero or less, which the canvases and the
    // cache can't use.
    viewWidth = std::max(viewWidth, 1);
    viewHeight = std::max(viewHeight, 1);
    viewWidth_ = viewWidth;
    viewHeight_ = viewHeight;
    const double textLeft = left + marginLeft_;
    const double textTop = top + marginTop_;
    // Both canvases get the same size and place, since selection rectangles use the text's view
    // coordinates.
    for (CanvasObject* canvas : {text_, selection_}) {
        if (canvas == nullptr) continue;
        canvas->Resize(viewWidth, viewHeight);
        canvas->SetSize(viewWidth, viewHeight);
        canvas->MoveTo(textLeft + viewWidth / 2.0, textTop + viewHeight / 2.0);
        canvas->Clear();
    }
    ResizeEmbeddedObjects();
    UpdateViewport();
    // One entry for each pixel of the view. The factors are widened first so that the product
    // isn't computed in int.
    renderCache_.assign(static_cast<size_t>(viewWidth) * static_cast<size_t>(viewHeight), 0);

    if (firstRun_ != nullptr) {
        // Found before the runs move, so the text at the top of the view can be brought back there
        // after wrapping differently.
        const RichTextRun* topRun = FindRunAt(scrollY_);
        // Everything is laid out from the start, so the count and the open line of earlier appends
        // must not carry over into it.
        lineBreaks_ = 0;
        openLineHeight_ = 0;
        openLineFirst_ = nullptr;
        const int oldWidth = contentWidth_;
        cursor_ = LayoutRuns(0, contentTop_, firstRun_, INT_MAX);
        if (topRun != nullptr) scrollY_ = topRun->y;
        contentHeight_ = lastRun_->Bottom() - contentTop_;
        if ((boxFlags_ & RTB_HORIZONTAL) != 0) {
            contentWidth_ = std::max(oldWidth, lastRun_->Right() + lastRun_->spacing);
        } else {
            contentWidth_ = std::max(oldWidth, viewWidth_);
        }
        // Has to come before FollowContent, which scrolls by the content height and top that
        // trimming changes.
        TrimLines();
        FollowContent();
    } else {
        contentHeight_ = 0;
        contentWidth_ = 0;
        scrollY_ = contentTop_;
    }
    UpdateViewport();
    Render(false);
}

// Returns the first visible run of the line that covers y, counting the gap below a line as part
// of it. Null means y is above the first line, below the last, or there is no visible text.
RichTextRun* RichTextBox::FindRunAt(int y) const {
    for (RichTextRun* r = firstRun_; r != nullptr; r = r->next) {
        if (!r->IsVisible()) continue;
        if (r->lineTop > y) return nullptr;
        if (y < NextLineY(r->lineTop, r->Bottom() - r->lineTop)) return r;
    }
    return nullptr;
}

// Derives the totals again from the positions the runs already have, so these must be up to date.
// Hidden runs count towards runCount_ but not towards lines or sizes.
void RichTextBox::RecountMetrics() {
    int breaks = 0;
    int count = 0;
    int width = 0;
    const RichTextRun* lastVisible = nullptr;
    for (const RichTextRun* r = firstRun_; r != nullptr; r = r->next) {
        ++count;
        if (!r->IsVisible()) continue;
        // Counts changes of line between visible runs, so three lines of text give 2.
        if (lastVisible != nullptr && r->lineTop != lastVisible->lineTop) ++breaks;
        width = std::max(width, r->x + r->width + r->spacing);
        lastVisible = r;
    }
    lineBreaks_ = breaks;
    runCount_ = count;
    contentWidth_ = width;
    contentHeight_ = lastVisible != nullptr ? lastVisible->Bottom() - contentTop_ : 0;
}

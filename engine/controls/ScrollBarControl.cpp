/*
 * Keeps a scroll position and lays out, paints and drags the parts that show it. Create must come
 * first, since it fixes the target and the axis and builds the canvases the rest works on. Thumb
 * and track send their mouse events back to the bar, where OnEvent turns them into a frame change,
 * Drag or PressTrack. Those last two compute a position, pass it to SetScroll and then notify the
 * target. SetScroll places the thumb and the arrows, so SetSize and CreateArrow also run it with
 * the stored values.
 */
#include "engine/controls/ScrollBarControl.h"

#include <cmath>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"

namespace {

// Local codes from the thumb and the track to the bar.
constexpr uint32_t kThumbEnter = 80000002;
constexpr uint32_t kThumbLeave = 80000003;
constexpr uint32_t kThumbPress = 80000004;
constexpr uint32_t kThumbClick = 80000005;
constexpr uint32_t kThumbDrag = 80000006;
constexpr uint32_t kTrackPress = 80000007;

constexpr uint32_t kPartLinks = 0x1bc0ab;
constexpr uint32_t kPatternLinks = 0x1980a2;

// OnEvent reads param2 as an InputState pointer only for a drag or a track press, and tests it for
// null first.
const InputState* InputOf(const EngineMessage& m) { return reinterpret_cast<const InputState*>(m.param2); }

}  // namespace

// The thumb's share of the track is visible / total, and its centre moves over the room that is
// left. For a track from 0 to 100, visible 50 and total 200, the length is 25; position 75 of a
// span of 150 gives 75 * 75 / 150 + 12.5 = 50.
ScrollThumb LayoutScrollThumb(double trackStart, double trackLength, double position, double visible, double total,
                              double minThumbLength) {
    ScrollThumb t;
    t.length = trackLength * visible / total;
    if (t.length < minThumbLength) t.length = minThumbLength;
    const double span = total - visible;
    const double trackEnd = trackStart + trackLength;
    // Written as negated tests so that a NaN lands here too: with visible and total both 0 the
    // length above is 0 / 0, and this branch replaces it.
    if (!(span > 0.0) || !(trackLength > t.length)) {
        // Everything fits, or there is no room to move: the thumb fills the track.
        t.length = trackLength > 0.0 ? trackLength : 0.0;
        t.position = 0.0;
        t.centre = trackStart + t.length / 2;
        return t;
    }
    t.position = position;
    t.centre = trackStart + (trackLength - t.length) * position / span + t.length / 2;
    // Keeps the thumb's start at least one pixel inside the track: in a track from 0 with a thumb
    // of 25, position 0 gives centre 12.5, which becomes 13.5. The end test runs second, so it
    // wins when the two conflict. Only the centre is limited; the position goes back as it came.
    if (trackStart + 1 > t.centre - t.length / 2) t.centre = trackStart + t.length / 2 + 1;
    if (trackEnd < t.centre + t.length / 2) t.centre = trackEnd - t.length / 2;
    return t;
}

// The reverse of the layout: the distance of the thumb's start from the track's start, scaled from
// free room to span. With track 0 to 100, thumb 25, visible 50 and total 200, a start of 25 moved
// by 10 gives 35 * 150 / 75 = 70.
double ScrollDragPosition(double thumbStart, double delta, double trackStart, double trackLength, double thumbLength,
                          double visible, double total) {
    const double span = total - visible;
    const double room = trackLength - thumbLength;
    if (!(span > 0.0) || !(room > 0.0)) return 0.0;
    double p = (thumbStart + delta - trackStart) * span / room;
    if (p < 0.0) p = 0.0;
    if (p > span) p = span;
    return p;
}

bool ScrollPressPosition(double at, double trackStart, double trackLength, double visible, double total,
                         double& position) {
    if (!(trackLength > 0.0)) return false;
    // Scales by total, not by span, so the pressed point becomes the start of the visible part. On
    // a track of 100 with total 200 and visible 50, a press at 60 gives 120, while one at 90 gives
    // 180 and is held at 150.
    double p = std::trunc((at - trackStart) * total / trackLength);
    const double span = total - visible;
    if (p < 0.0) p = 0.0;
    if (p > span) p = span > 0.0 ? std::trunc(span) : 0.0;
    position = p;
    return true;
}

void ScrollBarControl::Create(uint32_t target, int width, int height, int orientation, int reserved) {
    target_ = target;
    vertical_ = orientation;
    reserved_ = reserved;

    // Both canvases start at the full size; the thumb gets its own length from the first SetScroll
    // with a non-zero total.
    thumb_ = CreateCanvas(width, height, 0xff00ff);
    track_ = CreateCanvas(width, height, 0x808040);
    if (thumb_ == nullptr || track_ == nullptr) return;
    thumb_->SetFillColor(0x808080);
    const uint32_t self = GetId();
    thumb_->BindEvent(EVT_MOUSE_ENTER, self, kThumbEnter);
    thumb_->BindEvent(EVT_MOUSE_LEAVE, self, kThumbLeave);
    thumb_->BindEvent(EVT_LBUTTON_DOWN, self, kThumbPress);
    thumb_->BindEvent(EVT_CLICK, self, kThumbClick);
    thumb_->BindEvent(EVT_DRAG, self, kThumbDrag);

    track_->BindEvent(EVT_LBUTTON_DOWN, self, kTrackPress);
    SetBody(track_, LINK_WIDGET_BODY);

    thumb_->SetZ(track_->GetZ() + 0.1);
    track_->AttachChild(thumb_, kPartLinks);
    DrawParts();
}

void ScrollBarControl::DrawParts() {
    if (track_ == nullptr || thumb_ == nullptr) return;
    auto paint = [this](CanvasObject* canvas, const ImageRef& image) {
        canvas->Clear();
        if (image.descriptor != nullptr) {
            if (vertical_ != 0) {
                canvas->DrawStretchedVertical(image);
            } else {
                canvas->DrawStretchedHorizontal(image);
            }
        } else {
            canvas->DrawBorder(0, 1);
        }
        canvas->Redraw();
    };
    paint(track_, trackImage_);
    paint(thumb_, thumbImage_);
}

void ScrollBarControl::SetTrackImage(ImageRef image) {
    if (track_ == nullptr) return;
    track_->SetFillColor(0xff00ff);
    trackImage_ = image;
    DrawParts();
}

void ScrollBarControl::SetThumbImage(ImageRef image) {
    if (thumb_ == nullptr) return;
    // Only the width follows the image. The height is kept because on a vertical bar it is the
    // length that SetScroll worked out.
    thumb_->Resize(image.width, static_cast<int>(thumb_->GetHeight()));
    thumb_->SetSize(image.width, thumb_->GetHeight());
    thumb_->SetFillColor(0xff00ff);
    thumbImage_ = image;
    DrawParts();
}

void ScrollBarControl::SetThumbPattern(ImageRef image) {
    if (thumb_ == nullptr) return;
    if (pattern_ == nullptr) {
        pattern_ = CreateSprite(&image);
        if (pattern_ == nullptr) return;
        pattern_->MoveTo(thumb_->GetX(), thumb_->GetY());
        pattern_->SetZ(thumb_->GetZ() + 0.5);
        if (thumb_->IsShown()) pattern_->Show();
        pattern_->Redraw();
        thumb_->AttachChild(pattern_, kPatternLinks);
    } else {
        pattern_->AttachImage(&image, 1);
        pattern_->Redraw();
    }
}

void ScrollBarControl::CreateUpButton(ImageRef image) {
    if (vertical_ != 0) CreateArrow(image, ArrowEnd::First, EVT_SCROLL_UP);
}
void ScrollBarControl::CreateDownButton(ImageRef image) {
    if (vertical_ != 0) CreateArrow(image, ArrowEnd::Second, EVT_SCROLL_DOWN);
}
void ScrollBarControl::CreateLeftButton(ImageRef image) {
    if (vertical_ == 0) CreateArrow(image, ArrowEnd::First, EVT_SCROLL_LEFT);
}
void ScrollBarControl::CreateRightButton(ImageRef image) {
    if (vertical_ == 0) CreateArrow(image, ArrowEnd::Second, EVT_SCROLL_RIGHT);
}

void ScrollBarControl::CreateArrow(ImageRef image, ArrowEnd end, uint32_t code) {
    if (track_ == nullptr) return;
    ButtonControl*& slot = end == ArrowEnd::First ? first_ : second_;
    if (slot != nullptr) return;  // one button per end
    SceneObject* scene = GetScene() != nullptr ? GetScene() : this;
    ButtonControl* button = scene->AddObject(std::make_unique<ButtonControl>());
    if (button == nullptr) return;
    slot = button;
    // The click goes straight to the target and not through OnEvent, so an arrow leaves position_
    // alone until the target calls SetScroll. The target's id is copied here, which is why Create
    // has to run before this.
    const EngineMessage click(target_, code, 0, 0);
    button->Create(&image, &click, 0, OBJ_PIXEL_HIT);
    button->SetZ(track_->GetZ() + 0.1);
    // A bar already shown shows an arrow added later too.
    if (track_->IsShown()) button->Show();
    track_->AttachChild(button, kPartLinks);
    // Places the new arrow, with -1.0 keeping the line step. While total_ is 0 SetScroll returns
    // early, and the arrow is placed by the first call with a non-zero total.
    SetScroll(position_, visible_, total_, -1.0);
}

int ScrollBarControl::GetTotalLength() {
    if (track_ == nullptr) return 0;
    auto along = [this](SceneObject* o) { return static_cast<int>(vertical_ != 0 ? o->GetHeight() : o->GetWidth()); };
    int length = along(track_);
    if (first_ != nullptr) length += along(first_);
    if (second_ != nullptr) length += along(second_);
    return length;
}

int ScrollBarControl::GetThumbLength() {
    if (thumb_ == nullptr) return 0;
    return static_cast<int>(vertical_ != 0 ? thumb_->GetHeight() : thumb_->GetWidth());
}

void ScrollBarControl::SetLineStep(double step) {
    if (step > 0.0) lineStep_ = step;
}

double ScrollBarControl::TrackStart() const { return vertical_ != 0 ? track_->GetTop() : track_->GetLeft(); }
double ScrollBarControl::TrackLength() const { return vertical_ != 0 ? track_->GetHeight() : track_->GetWidth(); }
double ScrollBarControl::ThumbStart() const { return vertical_ != 0 ? thumb_->GetTop() : thumb_->GetLeft(); }

// Stores the three values even when there is nothing to lay out yet, then replaces the position
// with the one the layout settled on. It does not call NotifyPosition, so a target may call it
// while handling a scroll event without setting off another.
void ScrollBarControl::SetScroll(double position, double visible, double total, double step) {
    position_ = position;
    visible_ = visible;
    total_ = total;
    if (total == 0.0 || track_ == nullptr || thumb_ == nullptr) return;
    SetLineStep(step);

    const ScrollThumb t = LayoutScrollThumb(TrackStart(), TrackLength(), position, visible, total, minThumb_);
    position_ = t.position;
    if (vertical_ != 0) {
        const double w = thumb_->GetWidth();
        thumb_->Resize(static_cast<int>(w), static_cast<int>(t.length));
        thumb_->SetSize(w, t.length);
        DrawParts();
        thumb_->MoveTo(track_->GetX(), t.centre);
    } else {
        const double h = thumb_->GetHeight();
        thumb_->Resize(static_cast<int>(t.length), static_cast<int>(h));
        thumb_->SetSize(t.length, h);
        DrawParts();
        thumb_->MoveTo(t.centre, track_->GetY());
    }
    thumb_->Redraw();

    if (first_ != nullptr) {
        if (vertical_ != 0) {
            // MoveTo takes a centre, so half the arrow's height puts it just outside the track:
            // with the track's top at 100 and an arrow 16 high, the centre is 92 and the arrow
            // covers 84 to 100.
            first_->MoveTo(track_->GetX(), track_->GetTop() - first_->GetHeight() / 2);
        } else {
            first_->MoveTo(track_->GetLeft() - first_->GetWidth() / 2, track_->GetY());
        }
        first_->Redraw();
    }
    if (second_ != nullptr) {
        if (vertical_ != 0) {
            second_->MoveTo(track_->GetX(), track_->GetBottom() + second_->GetHeight() / 2);
        } else {
            second_->MoveTo(track_->GetRight() + second_->GetWidth() / 2, track_->GetY());
        }
        second_->Redraw();
    }
}

void ScrollBarControl::NotifyPosition() {
    // The array lives on this stack frame, so a receiver must copy the values during the event and
    // not keep the pointer.
    double values[3] = {position_, visible_, total_};
    SendEvent(EngineMessage(target_, EVT_SCROLL_CHANGED, reinterpret_cast<uintptr_t>(values), 0));
}

void ScrollBarControl::SetSize(double width, double height) {
    if (track_ == nullptr) return;
    auto along = [this](SceneObject* o) { return static_cast<int>(vertical_ != 0 ? o->GetHeight() : o->GetWidth()); };
    // The given size covers the whole bar, and the track gets what the arrows leave: 200 with two
    // arrows of 16 makes a track of 168. If nothing is left, the old size stays.
    int length = static_cast<int>(vertical_ != 0 ? height : width);
    if (first_ != nullptr) length -= along(first_);
    if (second_ != nullptr) length -= along(second_);
    if (length <= 0) return;
    if (vertical_ != 0) {
        track_->Resize(static_cast<int>(width), length);
        track_->SetSize(width, length);
    } else {
        track_->Resize(length, static_cast<int>(height));
        track_->SetSize(length, height);
    }
    // Needed although SetScroll paints as well, because that call returns before painting while
    // total_ is 0.
    DrawParts();
    SetScroll(position_, visible_, total_, -1.0);
}

void ScrollBarControl::SetThumbFrame(int32_t frame) {
    thumbImage_.frame = frame;
    DrawParts();
}

void ScrollBarControl::Drag(const InputState& input) {
    const double at = vertical_ != 0 ? input.y : input.x;
    const double delta = vertical_ != 0 ? input.dy : input.dx;
    const double start = TrackStart();
    const double length = TrackLength();
    if (at < start || at > start + length) return;
    const double thumbLength = vertical_ != 0 ? thumb_->GetHeight() : thumb_->GetWidth();
    // The delta is added to the thumb's present start, which the last drag has already moved, so
    // it must be the step since then and not the whole distance dragged.
    const double p = ScrollDragPosition(ThumbStart(), delta, start, length, thumbLength, visible_, total_);
    // Laying out first means that NotifyPosition sends the settled position.
    SetScroll(p, visible_, total_, -1.0);
    NotifyPosition();
}

void ScrollBarControl::PressTrack(const InputState& input) {
    const double at = vertical_ != 0 ? input.y : input.x;
    double p = 0.0;
    if (!ScrollPressPosition(at, TrackStart(), TrackLength(), visible_, total_, p)) return;
    SetScroll(p, visible_, total_, -1.0);
    NotifyPosition();
}

int ScrollBarControl::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case kThumbEnter: SetThumbFrame(1); return 1;
        case kThumbLeave: SetThumbFrame(0); return 1;
        case kThumbPress: SetThumbFrame(2); return 1;
        case kThumbClick: SetThumbFrame(1); return 1;
        case kThumbDrag:
            if (track_ != nullptr && InputOf(message) != nullptr) Drag(*InputOf(message));
            return 1;
        case kTrackPress:
            if (track_ != nullptr && InputOf(message) != nullptr) PressTrack(*InputOf(message));
            return 1;
        default: return ControlObject::OnEvent(message);
    }
}

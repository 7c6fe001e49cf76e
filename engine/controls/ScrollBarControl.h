#pragma once
// A vertical or horizontal scroll bar: a track canvas (the body), a thumb
// canvas that is dragged or jumps to a press on the track, an optional grip
// pattern on the thumb and optional arrow buttons outside both ends. The
// position lies in the owner's units, 0 to total - visible; every change the
// user makes is sent at once to one target as EVT_SCROLL_CHANGED. The arrows
// only send their own codes to the target, which scrolls and then calls
// SetScroll.
//
// Construct, add to a scene, then Create.
#include <cstdint>

#include "engine/ControlObject.h"
#include "engine/ImageRef.h"

class ButtonControl;
class CanvasObject;
class SpriteObject;

inline constexpr uint32_t EVT_SCROLL_CHANGED = 19840362;  // param1: double[3] {position, visible, total}
inline constexpr uint32_t EVT_SCROLL_RIGHT = 19840363;
inline constexpr uint32_t EVT_SCROLL_LEFT = 19840364;
inline constexpr uint32_t EVT_SCROLL_UP = 19840365;
inline constexpr uint32_t EVT_SCROLL_DOWN = 19840366;

// The thumb along one axis of a track (start and length in view pixels).
struct ScrollThumb {
    double length = 0.0;
    double centre = 0.0;
    // The position the layout settled on: 0 when the whole content fits.
    double position = 0.0;
};

// Thumb length and centre for a position. When everything is visible, or the
// track is not longer than the thumb would be, the thumb fills the track and
// the position is 0, so no division by a zero or negative span happens.
ScrollThumb LayoutScrollThumb(double trackStart, double trackLength, double position, double visible, double total,
                              double minThumbLength);
// The position a drag leads to from the thumb's start moved by delta.
double ScrollDragPosition(double thumbStart, double delta, double trackStart, double trackLength, double thumbLength,
                          double visible, double total);
// The position a press at `at` on the track jumps to (whole units); false
// for a track of no length, where a press does nothing.
bool ScrollPressPosition(double at, double trackStart, double trackLength, double visible, double total,
                         double& position);

class ScrollBarControl : public ControlObject {
public:
    ScrollBarControl() = default;
    ~ScrollBarControl() override = default;

    void SetSize(double width, double height) override;
    int OnEvent(const EngineMessage& message) override;

    // orientation: 1 vertical, 0 horizontal; reserved is kept and unused.
    virtual void Create(uint32_t target, int width, int height, int orientation, int reserved);
    virtual void SetThumbPattern(ImageRef image);
    virtual void CreateUpButton(ImageRef image);
    virtual void CreateDownButton(ImageRef image);
    virtual void CreateLeftButton(ImageRef image);
    virtual void CreateRightButton(ImageRef image);
    virtual void SetTrackImage(ImageRef image);
    virtual void SetThumbImage(ImageRef image);
    virtual int GetTotalLength();
    virtual int GetThumbLength();
    virtual void SetLineStep(double step);
    // step below or equal to 0 (callers pass -1.0) keeps the line step.
    virtual void SetScroll(double position, double visible, double total, double step);
    virtual void NotifyPosition();
    virtual void DrawParts();
    virtual void SetMinThumbLength(double length) { minThumb_ = length; }

    double GetPosition() const { return position_; }
    double GetVisible() const { return visible_; }
    double GetTotal() const { return total_; }
    double GetLineStep() const { return lineStep_; }
    bool IsVertical() const { return vertical_ != 0; }
    CanvasObject* GetThumb() const { return thumb_; }
    CanvasObject* GetTrack() const { return track_; }
    ButtonControl* GetFirstArrow() const { return first_; }
    ButtonControl* GetSecondArrow() const { return second_; }
    SpriteObject* GetPatternSprite() const { return pattern_; }

private:
    enum class ArrowEnd { First, Second };
    void CreateArrow(ImageRef image, ArrowEnd end, uint32_t code);
    void SetThumbFrame(int32_t frame);
    void Drag(const InputState& input);
    void PressTrack(const InputState& input);
    // Along the bar's axis.
    double TrackStart() const;
    double TrackLength() const;
    double ThumbStart() const;

    // Registered children attached to the track or the bar; not owned here.
    CanvasObject* thumb_ = nullptr;
    int vertical_ = 1;
    int reserved_ = 0;
    uint32_t target_ = 0;
    double position_ = 0.0;
    double visible_ = 0.0;
    double total_ = 0.0;
    double minThumb_ = 15.0;
    double lineStep_ = 0.0;
    ButtonControl* first_ = nullptr;
    ButtonControl* second_ = nullptr;
    ImageRef thumbImage_;
    ImageRef trackImage_;
    CanvasObject* track_ = nullptr;
    SpriteObject* pattern_ = nullptr;
};

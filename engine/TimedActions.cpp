// The step functions of the fourteen action kinds.
#include "engine/TimedActions.h"

#include <cmath>
#include <cstdlib>

#include "engine/EngineLog.h"
#include "engine/GameCore.h"
#include "engine/MusicModule.h"
#include "engine/RecordingMusicModule.h"
#include "engine/SceneObject.h"
#include "engine/SpriteObject.h"

namespace {

// The flip's own degree factor.
constexpr double kFlipRadiansPerDegree = 0.017453292;

// The reference points into the action's own block, so what a step changes here is still there at
// its next step. P must be the record type the action was made with.
template <typename P>
P& Block(void* parameters) {
    return *static_cast<P*>(parameters);
}

}  // namespace

uint32_t PlayOnMusicModule(GameCore* core, const char* path, int option, const EngineMessage& finished) {
    if (core == nullptr) return 0;
    EngineModule* module = core->FindModule(ZENTRIX_MODULE_MUSIC);
    if (auto* music = dynamic_cast<MusicModule*>(module)) return music->PlaySound(path, option, finished);
    if (auto* recording = dynamic_cast<RecordingMusicModule*>(module)) {
        return recording->PlaySound(path, option, finished);
    }
    // Without an audio device the core dropped the module; the program runs
    // on silent, and the log says why a sound did not play.
    WriteRunLog("PlaySound \"%s\": no music module", path != nullptr ? path : "");
    return 0;
}

// Swings alpha between the bounds and counts only the turns at the top, so the blink ends at
// upper. From alpha 1 with bounds 0 and 1, step 0.5 and count 2, the first call turns at 1, then
// come 0.5, 0, 0.5 and 1, and the sixth call turns again and finishes.
int BlinkStep(SceneObject* object, void* parameters, GameCore*, uint32_t) {
    auto& p = Block<BlinkParams>(parameters);
    const double a = object->GetAlpha() + p.step;
    if (a > p.lower) {
        if (a <= p.upper) {
            object->SetAlpha(a);
        } else {
            object->SetAlpha(p.upper);
            if (p.step > 0.0) {
                p.step = -p.step;
                --p.count;
            }
        }
    } else {
        object->SetAlpha(p.lower);
        if (p.step < 0.0) p.step = -p.step;
    }
    object->Redraw();
    return p.count == 0 ? 1 : 0;
}

int RotateStep(SceneObject* object, void* parameters, GameCore*, uint32_t) {
    auto& p = Block<RotateParams>(parameters);
    object->Rotate(p.step);
    // In real values: a step below one degree still arrives.
    const bool arrived = std::fabs(object->GetAngle() - p.target) <= std::fabs(p.step);
    if (arrived) object->SetAngle(p.target);
    object->Redraw();
    return arrived ? 1 : 0;
}

int FadeStep(SceneObject* object, void* parameters, GameCore*, uint32_t) {
    auto& p = Block<FadeParams>(parameters);
    const double alpha = object->GetAlpha();
    // Tested before moving, so the call after the target is reached or passed is the one that
    // finishes: from 0 by 0.2 to 0.5, alpha goes 0.2, 0.4, 0.6 and then 0.5. A step of zero meets
    // neither test and never finishes.
    if ((p.step < 0.0 && alpha <= p.target) || (p.step > 0.0 && alpha >= p.target)) {
        object->SetAlpha(p.target);
        object->Redraw();
        return 1;
    }
    double next = alpha + p.step;
    if (next < 0.0) next = 0.0;
    if (next > 1.0) next = 1.0;
    object->SetAlpha(next);
    object->Redraw();
    return 0;
}

int ShowHideStep(SceneObject* object, void* parameters, GameCore*, uint32_t) {
    if (Block<ShowHideParams>(parameters).show != 0) {
        object->Show();
    } else {
        object->Hide();
    }
    object->Redraw();
    return 1;
}

int MoveStep(SceneObject* object, void* parameters, GameCore*, uint32_t) {
    auto& p = Block<MoveParams>(parameters);
    p.speed += p.accel;
    if (p.accel > 0.0 && p.speed > p.maxSpeed) p.speed = p.maxSpeed;
    double x = object->GetX();
    double y = object->GetY();
    const double tx = p.targetX;
    const double ty = p.targetY;
    if (x != tx && y != ty) {
        const double dx = tx - x;
        const double dy = ty - y;
        // Whole units: within one unit d is 0, so a speed of zero or more lands instead of
        // dividing by it. Otherwise the step follows the straight line; 3 across, 4 down and speed
        // 2 give 1.2 and 1.6.
        const double d = std::trunc(std::sqrt(dx * dx + dy * dy));
        if (p.speed < d) {
            x += p.speed * dx / d;
            y += p.speed * dy / d;
        } else {
            x = tx;
            y = ty;
        }
    } else if (x != tx) {
        if (std::trunc(std::fabs(tx - x)) > p.speed) {
            x += tx > x ? p.speed : -p.speed;
        } else {
            x = tx;
        }
    } else if (y != ty) {
        if (std::trunc(std::fabs(ty - y)) > p.speed) {
            y += ty > y ? p.speed : -p.speed;
        } else {
            y = ty;
        }
    }
    object->MoveTo(x, y);
    object->Redraw();
    return object->GetX() == tx && object->GetY() == ty ? 1 : 0;
}

int DelayStep(SceneObject*, void* parameters, GameCore*, uint32_t elapsedMs) {
    return elapsedMs >= Block<DelayParams>(parameters).ms ? 1 : 0;
}

int TimerStep(SceneObject*, void* parameters, GameCore* core, uint32_t) {
    const auto& p = Block<TimerParams>(parameters);
    // Counted from createdAt and not from the first step, so time spent waiting before that step
    // counts as well.
    return core->GetTime() - p.createdAt > p.ms ? 1 : 0;
}

int RepeatEventStep(SceneObject* object, void* parameters, GameCore*, uint32_t elapsedMs) {
    auto& p = Block<RepeatEventParams>(parameters);
    // The period must not be 0. After a late step several events go out at once: period 100, 350
    // ms elapsed and 1 sent makes 3 due, so 2 are sent. With times at 0 or below the events go on
    // without end.
    const uint32_t due = elapsedMs / p.period;
    while (static_cast<uint32_t>(p.sent) < due && (p.times <= 0 || p.sent < p.times)) {
        object->OnEvent(p.event);
        ++p.sent;
    }
    return p.times > 0 && p.sent >= p.times ? 1 : 0;
}

int FrameAnimStep(SceneObject* object, void* parameters, GameCore*, uint32_t elapsedMs) {
    auto& p = Block<FrameAnimParams>(parameters);
    auto* sprite = static_cast<SpriteObject*>(object);
    if (sprite->Handle().IsValid() == 0) return 1;
    switch (p.mode) {
        case 0:
        case 1:
        case 2: {
            const int32_t before = sprite->GetFrame();
            sprite->AdvanceFrames(elapsedMs, p.startFrame);
            if (sprite->GetFrame() != before) sprite->Redraw();
            // In these modes end is a time in ms, and 0 plays until something else ends the
            // action.
            if (p.end == 0 || elapsedMs < static_cast<uint32_t>(p.end)) return 0;
            if (p.mode == 0) {
                const int64_t count = sprite->GetFrameCount();
                // Rests on the frame before the start, completing the cycle: 8 frames from frame 3
                // end on 2, from frame 0 on 7.
                sprite->SetFrame(count > 0 ? static_cast<int32_t>((count + p.startFrame - 1) % count) : 0);
                sprite->Redraw();
            } else if (p.mode == 2) {
                sprite->SetFrame(p.value);
                sprite->Redraw();
            }
            return 1;
        }
        case 3:
            sprite->SetFrame(p.value);
            sprite->Redraw();
            return 1;
        case 4:
            sprite->NextFrame();
            sprite->Redraw();
            // Here end counts frames, not ms: 3 gives three steps.
            --p.end;
            return p.end == 0 ? 1 : 0;
        default: return 1;
    }
}

int SoundStep(SceneObject*, void* parameters, GameCore* core, uint32_t) {
    const auto& p = Block<SoundParams>(parameters);
    PlayOnMusicModule(core, p.path, p.option, p.event);
    return 1;
}

int DestroyStep(SceneObject* object, void*, GameCore* core, uint32_t) {
    // With the id: the module destroys the object only while both still match.
    core->PostMessage(ZENTRIX_MODULE_OBJECT, ZMSG_DESTROY_OBJECT, reinterpret_cast<uintptr_t>(object), object->GetId());
    return 1;
}

namespace {

int32_t Toward(int32_t current, int32_t target, int32_t step) {
    if (current > target) return current - step < target ? target : current - step;
    if (current < target) return current + step > target ? target : current + step;
    return current;
}

}  // namespace

int ResizeStep(SceneObject* object, void* parameters, GameCore*, uint32_t) {
    auto& p = Block<ResizeParams>(parameters);
    // Advances only from the size set last time. If the object has another size, this step puts
    // the stored one back and the resize goes on at the next.
    if (object->GetWidth() == p.currentW && object->GetHeight() == p.currentH) {
        p.currentW = Toward(p.currentW, p.targetW, p.stepW);
        p.currentH = Toward(p.currentH, p.targetH, p.stepH);
    }
    object->SetSize(p.currentW, p.currentH);
    object->Redraw();
    return p.currentW == p.targetW && p.currentH == p.targetH ? 1 : 0;
}

int FlipStep(SceneObject* object, void* parameters, GameCore*, uint32_t) {
    auto& p = Block<FlipParams>(parameters);
    auto* sprite = static_cast<SpriteObject*>(object);
    if (p.angle == 0) {
        sprite->SetSize(p.width, sprite->GetHeight());
    } else {
        if (p.angle > p.endDeg) p.angle = p.endDeg;
        const double c = std::cos(p.angle * kFlipRadiansPerDegree);
        // The width follows the cosine, and its sign says which face shows: at 60 degrees a width
        // of 100 becomes 50, at 120 it is 50 again with the back image.
        if ((c < 0.0 && p.face == 0) || (c >= 0.0 && p.face == 1)) {
            ImageRef shown;
            sprite->GetImageRef(shown);
            // Attaching with resize takes the new image's size, so the width is set after this;
            // the old image is kept in back for a later turn.
            sprite->AttachImage(&p.back, 1);
            p.back = shown;
            p.face ^= 1;
        }
        sprite->SetSize(std::fabs(c) * p.width, sprite->GetHeight());
    }
    sprite->Redraw();
    // Done once the end angle itself has been shown.
    const int32_t shown = p.angle;
    // May pass the end; the next call cuts it back. With an end of 180 and a step of 50 the angles
    // shown are 0, 50, 100, 150 and 180.
    p.angle += p.stepDeg;
    return shown >= p.endDeg ? 1 : 0;
}

int CallStep(SceneObject*, void* parameters, GameCore*, uint32_t) {
    auto& p = Block<CallParams>(parameters);
    // The data lies in the action's own block, so the function must copy what it needs after the
    // call.
    if (p.function != nullptr) p.function(p.data);
    return 1;
}

#pragma once
// The fourteen kinds of timed action: each kind's parameter block and its
// step function. The creators are EngineObject's action operations; the
// scheduler that runs the steps belongs to the object module.
#include <cstddef>
#include <cstdint>

#include "engine/EngineMessage.h"
#include "engine/ImageRef.h"
#include "engine/TimedAction.h"

class GameCore;
class SceneObject;

struct BlinkParams {
    double step;
    double upper;
    double lower;
    int32_t count;  // bounces off the upper bound still to come; negative: for ever
};
struct RotateParams {
    double step;
    double target;
};
struct FadeParams {
    double step;
    double target;
};
struct ShowHideParams {
    uint8_t show;
};
struct MoveParams {
    double speed;
    double accel;
    double maxSpeed;
    double targetX;
    double targetY;
};
struct DelayParams {
    uint32_t ms;
};
struct TimerParams {
    uint32_t createdAt;  // core time
    uint32_t ms;
};
struct RepeatEventParams {
    uint32_t period;
    int32_t times;  // 0 or less: until cancelled
    int32_t sent;
    EngineMessage event;
};
struct FrameAnimParams {
    int32_t startFrame;
    int32_t mode;
    int32_t value;
    int32_t end;
};
struct SoundParams {
    char path[32];  // NUL-padded
    int32_t option;
    EngineMessage event;
};
struct ResizeParams {
    int32_t currentW;
    int32_t currentH;
    int32_t targetW;
    int32_t targetH;
    int32_t stepW;
    int32_t stepH;
};
struct FlipParams {
    int32_t stepDeg;
    int32_t endDeg;
    int32_t face;   // 1 while the back image shows
    ImageRef back;  // the face not shown
    int32_t width;  // the sprite's width at creation
    int32_t angle;
};
struct CallParams {
    void (*function)(void* data);
    unsigned char data[60];
};
static_assert(sizeof(BlinkParams) == 32);
static_assert(sizeof(RotateParams) == 16 && sizeof(FadeParams) == 16);
static_assert(sizeof(ShowHideParams) == 1);
static_assert(sizeof(MoveParams) == 40);
static_assert(sizeof(DelayParams) == 4 && sizeof(TimerParams) == 8);
static_assert(sizeof(RepeatEventParams) == 40);
static_assert(sizeof(FrameAnimParams) == 16);
static_assert(sizeof(SoundParams) == 64);
static_assert(sizeof(ResizeParams) == 24);
static_assert(sizeof(FlipParams) == 12 + 4 + sizeof(ImageRef) + 8);
static_assert(sizeof(CallParams) == 72 && sizeof(CallParams) <= kActionParameterBytes);

// Step functions: (target, block, core, ms since the first step) -> done.
int BlinkStep(SceneObject* object, void* parameters, GameCore* core, uint32_t elapsedMs);
int RotateStep(SceneObject* object, void* parameters, GameCore* core, uint32_t elapsedMs);
int FadeStep(SceneObject* object, void* parameters, GameCore* core, uint32_t elapsedMs);
int ShowHideStep(SceneObject* object, void* parameters, GameCore* core, uint32_t elapsedMs);
int MoveStep(SceneObject* object, void* parameters, GameCore* core, uint32_t elapsedMs);
int DelayStep(SceneObject* object, void* parameters, GameCore* core, uint32_t elapsedMs);
int TimerStep(SceneObject* object, void* parameters, GameCore* core, uint32_t elapsedMs);
int RepeatEventStep(SceneObject* object, void* parameters, GameCore* core, uint32_t elapsedMs);
int FrameAnimStep(SceneObject* object, void* parameters, GameCore* core, uint32_t elapsedMs);
int SoundStep(SceneObject* object, void* parameters, GameCore* core, uint32_t elapsedMs);
int DestroyStep(SceneObject* object, void* parameters, GameCore* core, uint32_t elapsedMs);
int ResizeStep(SceneObject* object, void* parameters, GameCore* core, uint32_t elapsedMs);
int FlipStep(SceneObject* object, void* parameters, GameCore* core, uint32_t elapsedMs);
int CallStep(SceneObject* object, void* parameters, GameCore* core, uint32_t elapsedMs);

// Module 1004's play, whichever music module is loaded; 0 when none is.
uint32_t PlayOnMusicModule(GameCore* core, const char* path, int option, const EngineMessage& finished);

#pragma once
// The scene object through which all user-interface code talks to the
// engine. It adds no data to SceneObject: each operation reaches a module of
// the object's core (resources 1001, objects 1002, paint 1003, music 1004,
// input 1005), so an object must be registered before it calls one. Only the
// setting operations check for a missing core.
//
// The timed-action creators fill a record from the object module's pool,
// post it to the module and return its id (0 when refused). Each records its
// object's id with the object, so that a start after that object's
// destruction is refused by the scheduler.
#include <cstddef>
#include <cstdint>

#include "engine/EngineMessage.h"
#include "engine/ImageRef.h"
#include "engine/Rect.h"
#include "engine/SceneObject.h"
#include "engine/TimedAction.h"

class CanvasObject;
class EngineModule;
class InputModule;
class PaintModule;
class ResourceModule;
class SpriteObject;
namespace platform {
struct CursorShape;
}

// What the call action calls, with its copied data.
using ActionCallFunction = void (*)(void* data);

// The call action's data area: the block less the function pointer it
// travels with.
inline constexpr size_t kCallActionDataBytes = 60;

class EngineObject : public SceneObject {
public:
    EngineObject() = default;
    ~EngineObject() override = default;

    // Modules by id; null when not loaded.
    virtual ObjectModule* GetObjectModule();
    virtual PaintModule* GetPaintModule();
    virtual ResourceModule* GetResourceModule();
    virtual EngineModule* GetMusicModule();
    virtual InputModule* GetInputModule();

    // The system boxes, built from the widgets (EngineObjectSystemBoxes.cpp).
    virtual uint32_t ShowMessageText(const char* text, const EngineMessage* okEvent, const EngineMessage* cancelEvent,
                                     int seconds);
    virtual void ShowSystemDetails();
    virtual void ShowSystemNote(int show);
    // The id of the last action started: the hide delay, or the fade in.
    virtual uint64_t ShowSystemBoard(const char* text, int seconds);
    // Sends {setting 16, setting 17, param1, param2} now when both settings are set.
    virtual void SendToEventSink(int param1, int param2);
    virtual void CloseSystemBoard();
    virtual SceneObject* FindSystemBoard();

    virtual int32_t GetScreenWidth();
    virtual int32_t GetScreenHeight();
    virtual Rect* GetViewRect(Rect* out);
    virtual uint32_t GetTime();

    // Without a core: setters do nothing, GetIntSetting is -2, GetStringSetting null.
    virtual void SetIntSetting(uint32_t key, int32_t value);
    virtual int32_t GetIntSetting(uint32_t key);
    virtual void SetStringSetting(uint32_t key, const char* text);
    virtual const char* GetStringSetting(uint32_t key);

    // The first word of the file's resource key; 0 when it cannot be opened.
    virtual uint32_t AddResourceFile(const char* path, const char* name);
    // True only for a ZENTRIX_RETURN_OK answer, which the resource module
    // does not give for these (it answers counts): callers ignore it.
    virtual bool AddResourceDirectory(const char* folder);
    virtual bool LoadPackageFile(const char* path);
    virtual bool LoadPackageMemory(const void* block, size_t size);
    // Logs a missing image or a frame out of range to the run log; returns out.
    virtual ImageRef* GetImage(ImageRef* out, const char* name, int frame);
    virtual int ReleaseImage(const char* name, int alsoResource);
    virtual int SaveImageAsPps(const char* name, const char* path);
    // The bytes of the resource named exactly so (no extension added), or null.
    virtual const uint8_t* GetResourceData(const char* name);

    // w or h below 1 covers the screen in that direction.
    virtual void PaintDirect(const ImageRef* image, int x, int y, int w, int h, double angle);
    virtual void PaintClear(uint32_t colour);
    virtual void RedrawAll();

    virtual void BindGlobalEvent(uint32_t code, const EngineMessage* event);
    virtual void UnbindGlobalEvent(uint32_t code);
    virtual uint32_t SetInputListener(uint32_t objectId);
    virtual void SetInputOption(uint32_t objectId);
    virtual void RefreshHover();

    virtual SceneObject* CreateObject();
    virtual SpriteObject* CreateSprite(const ImageRef* image);
    // fill 0xff00ff gives a transparent canvas; it draws text through the
    // object module's shared renderer.
    virtual CanvasObject* CreateCanvas(int width, int height, uint32_t fill);
    // A blurred shadow of the sprite's alpha, one z step behind it and
    // attached to it; all of the sprite's w x h alpha values are used.
    virtual CanvasObject* CreateOutlineSprite(SceneObject* sprite);
    virtual SceneObject* FindObjectByName(const char* name);
    virtual SceneObject* FindObjectById(uint32_t id);
    // Deferred: hidden and redrawn now, destroyed by an action.
    virtual void DestroyObject(SceneObject* object, int deferred);

    // Forwarded unchanged to module 1004; 0 or nothing when it is not loaded.
    virtual uint32_t PlaySound(const char* path, int option, const EngineMessage* finished);
    virtual void StopSound(uint32_t handle);
    virtual void ResumeSound(uint32_t handle, int restart);
    virtual void PauseSound(uint32_t handle);
    virtual void FreeSound(const char* path);
    virtual void StopAllSounds();
    virtual void SetSoundVolume(int muted);

    virtual ActionGroup* BeginGroup();
    virtual ActionGroup* NextGroup();
    virtual void EndGroup();
    virtual void CancelGroup(ActionGroup* group);
    virtual void CancelObjectActions(uint32_t objectId);
    virtual void CancelAction(uint64_t id);

    virtual void SetCursor(const platform::CursorShape* cursor);
    // A colour cursor from a ".cur" file (or an ".ani"'s first frame), loaded
    // once per path. A file that is no cursor writes a run-log line and
    // leaves the cursor as it is.
    virtual void SetCursorFromFile(const char* path);
    virtual void ShowCursor(int show);
    virtual void SetFocus(uint32_t objectId);
    virtual InputState* GetInputState(InputState* out);

    virtual uint32_t GetMinActionInterval() const { return 30; }

    virtual uint64_t BlinkAction(SceneObject* object, double step, int count, uint32_t interval, double upper,
                                 double lower, const EngineMessage* completion);
    virtual uint64_t RotateAction(SceneObject* object, double step, double target, uint32_t interval,
                                  const EngineMessage* completion);
    virtual uint64_t FadeAction(SceneObject* object, double step, double target, uint32_t interval,
                                const EngineMessage* completion);
    virtual uint64_t ShowHideAction(SceneObject* object, int show, const EngineMessage* completion);
    virtual uint64_t MoveAction(SceneObject* object, int x, int y, double speed, double accel, double maxSpeed,
                                const EngineMessage* completion);
    virtual uint64_t DelayAction(uint32_t ms, const EngineMessage* completion);
    virtual uint64_t TimerAction(uint32_t ms, const EngineMessage* completion);
    virtual uint64_t RepeatEventAction(uint32_t period, int times, const EngineMessage* event);
    virtual uint64_t FrameAnimAction(SpriteObject* sprite, int mode, int value, int startFrame, uint32_t interval,
                                     const EngineMessage* completion);
    virtual uint64_t SoundAction(const char* path, int option, const EngineMessage* event);
    virtual uint64_t DestroyAction(SceneObject* object, const EngineMessage* completion);
    virtual uint64_t ResizeAction(SceneObject* object, int startW, int startH, int targetW, int targetH, int stepW,
                                  int stepH, const EngineMessage* completion);
    virtual uint64_t FlipAction(SpriteObject* sprite, int stepDeg, int endDeg, const ImageRef* back, uint32_t interval,
                                const EngineMessage* completion);
    // Refused when length exceeds kCallActionDataBytes.
    virtual uint64_t CallAction(ActionCallFunction function, const void* data, uint32_t length);

private:
    EngineModule* Module(uint32_t id) const;
    // A zeroed record for object, or null (no object module, empty pool).
    TimedAction* NewAction(SceneObject* object);
    // Fills interval, step and completion, posts the record; its id.
    uint64_t PostAction(TimedAction* action, uint32_t interval, ActionStepFunction step,
                        const EngineMessage* completion);
    uint32_t Floored(uint32_t interval) const;
};

/*
 * Turns plain calls into work for the modules of the current core, by one of three routes: a
 * direct call on the module, a message sent and handled at once, or a message posted for a later
 * tick. Timed actions take the last route: a builder gets a block from NewAction, fills in its
 * parameters and hands it to PostAction, which posts it and returns its id. Groups are posted
 * through the same queue, so the order of the calls decides which actions fall between a group's
 * begin and end. Where a core or module is tested for and absent, the call does nothing or returns
 * 0, null or -2.
 */
#include "engine/EngineObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/EngineLog.h"
#include "engine/GameCore.h"
#include "engine/InputModule.h"
#include "engine/MusicModule.h"
#include "engine/ObjectModule.h"
#include "engine/PaintModule.h"
#include "engine/Pps.h"
#include "engine/RecordingMusicModule.h"
#include "engine/ResourceKey.h"
#include "engine/ResourceModule.h"
#include "engine/SpriteObject.h"
#include "engine/TimedActions.h"
#include "platform/Cursor.h"
#include "platform/FileNames.h"

EngineModule* EngineObject::Module(uint32_t id) const {
    GameCore* core = GetCore();
    return core != nullptr ? core->FindModule(id) : nullptr;
}

// The cast gives null both when no module is found and when the one found has another type, so
// callers need a single null test.
ObjectModule* EngineObject::GetObjectModule() { return dynamic_cast<ObjectModule*>(Module(ZENTRIX_MODULE_OBJECT)); }
PaintModule* EngineObject::GetPaintModule() { return dynamic_cast<PaintModule*>(Module(ZENTRIX_MODULE_PAINT)); }
ResourceModule* EngineObject::GetResourceModule() {
    return dynamic_cast<ResourceModule*>(Module(ZENTRIX_MODULE_RESOURCE));
}
// Returns the base type because two different classes can serve as the music module; OnMusic and
// SetSoundVolume find out which one is loaded.
EngineModule* EngineObject::GetMusicModule() { return Module(ZENTRIX_MODULE_MUSIC); }
InputModule* EngineObject::GetInputModule() { return dynamic_cast<InputModule*>(Module(ZENTRIX_MODULE_INPUT)); }

void EngineObject::SendToEventSink(int param1, int param2) {
    const int32_t target = GetIntSetting(ZSET_EVENT_SINK_OBJECT);
    const int32_t code = GetIntSetting(ZSET_EVENT_SINK_CODE);
    // Without a core both read -2: nothing is sent then either.
    if (GetCore() == nullptr || target == 0 || code == 0) return;
    // Widening through intptr_t keeps the sign: -1 becomes a parameter with every bit set, and a
    // receiver that casts it back to int reads -1 again.
    SendEvent(EngineMessage(static_cast<uint32_t>(target), static_cast<uint32_t>(code),
                            static_cast<uintptr_t>(static_cast<intptr_t>(param1)),
                            static_cast<uintptr_t>(static_cast<intptr_t>(param2))));
}

int32_t EngineObject::GetScreenWidth() {
    PaintModule* paint = GetPaintModule();
    return paint != nullptr ? paint->GetWidth() : 0;
}
int32_t EngineObject::GetScreenHeight() {
    PaintModule* paint = GetPaintModule();
    return paint != nullptr ? paint->GetHeight() : 0;
}

// Without an object module the caller's rectangle keeps its old contents, so it should be
// initialised before the call. The pointer comes back either way.
Rect* EngineObject::GetViewRect(Rect* out) {
    if (ObjectModule* objects = GetObjectModule(); objects != nullptr && out != nullptr) *out = objects->GetViewRect();
    return out;
}

uint32_t EngineObject::GetTime() { return GetCore() != nullptr ? GetCore()->GetTime() : 0; }

void EngineObject::SetIntSetting(uint32_t key, int32_t value) {
    if (GetCore() != nullptr) GetCore()->SetInt(key, value);
}
// -2 stands for "no core", and a stored setting of -2 looks the same to the caller.
int32_t EngineObject::GetIntSetting(uint32_t key) { return GetCore() != nullptr ? GetCore()->GetInt(key) : -2; }
void EngineObject::SetStringSetting(uint32_t key, const char* text) {
    if (GetCore() != nullptr) GetCore()->SetString(key, text);
}
const char* EngineObject::GetStringSetting(uint32_t key) {
    return GetCore() != nullptr ? GetCore()->GetString(key) : nullptr;
}

uint32_t EngineObject::AddResourceFile(const char* path, const char* name) {
    ResourceModule* resources = GetResourceModule();
    if (resources == nullptr || path == nullptr) return 0;
    return resources->AddFile(path, name != nullptr ? name : "").hashRS;
}

// Requires a core, as do the two package loaders below. The message carries the bare pointer,
// which works because a sent message is handled before the call returns.
bool EngineObject::AddResourceDirectory(const char* folder) {
    return GetCore()->SendMessage(ZENTRIX_MODULE_RESOURCE, ZMSG_ADD_RESOURCE_DIR, reinterpret_cast<uintptr_t>(folder));
}
bool EngineObject::LoadPackageFile(const char* path) {
    return GetCore()->SendMessage(ZENTRIX_MODULE_RESOURCE, ZMSG_LOAD_PACKAGE_FILE, reinterpret_cast<uintptr_t>(path));
}
bool EngineObject::LoadPackageMemory(const void* block, size_t size) {
    return GetCore()->SendMessage(ZENTRIX_MODULE_RESOURCE, ZMSG_LOAD_PACKAGE_MEMORY, reinterpret_cast<uintptr_t>(block),
                                  size);
}

// Clears the result first, so an early return or a failed lookup leaves an empty reference, not
// the caller's old one. A bad frame number is only logged: the reference is still returned with
// its descriptor set, and callers that index by frame must check the range themselves.
ImageRef* EngineObject::GetImage(ImageRef* out, const char* name, int frame) {
    if (out == nullptr) return out;
    *out = ImageRef{};
    PaintModule* paint = GetPaintModule();
    if (paint == nullptr || name == nullptr) return out;
    paint->GetImage(out, name, frame);
    if (out->descriptor == nullptr) {
        WriteRunLog("res \"%s\" does not exists!", name);
    } else if (frame < 0 || static_cast<uint32_t>(frame) >= out->descriptor->frameCount) {
        WriteRunLog("res \"%s\" invalid frame(%d)!", name, frame);
    }
    return out;
}

int EngineObject::ReleaseImage(const char* name, int alsoResource) {
    PaintModule* paint = GetPaintModule();
    if (paint == nullptr || name == nullptr) return 0;
    // The resource is removed by its key, and that key is read from the image's reference. The
    // lookup therefore comes before the texture is released.
    if (alsoResource != 0) {
        ImageRef ref;
        paint->GetImage(&ref, name, 0);
        if (ResourceModule* resources = GetResourceModule(); resources != nullptr) resources->Remove(ref.key);
    }
    paint->ReleaseTexture(name);
    return 1;
}

int EngineObject::SaveImageAsPps(const char* name, const char* path) {
    PaintModule* paint = GetPaintModule();
    if (paint == nullptr || name == nullptr || path == nullptr) return 0;
    ImageRef ref;
    paint->GetImage(&ref, name, 0);
    if (ref.descriptor == nullptr) return 0;
    const uint8_t header[32] = {};
    const std::vector<uint8_t> bytes = EncodePps(*ref.descriptor, header, 6);
    // An empty encoding stops here with 0 and no file is written. A result of 1 says that the
    // image was found and encoded; it does not report how the write went.
    if (bytes.empty()) return 0;
    WritePpsFile(bytes.data(), bytes.size(), path);
    return 1;
}

const uint8_t* EngineObject::GetResourceData(const char* name) {
    ResourceModule* resources = GetResourceModule();
    if (resources == nullptr || name == nullptr) return nullptr;
    const ResourceKey key = MakeResourceKey(name);
    // The Contains test turns an unknown name into a null result, so GetBytes is asked only for
    // keys the module holds.
    return resources->Contains(key) ? resources->GetBytes(key) : nullptr;
}

void EngineObject::PaintDirect(const ImageRef* image, int x, int y, int w, int h, double angle) {
    PaintModule* paint = GetPaintModule();
    if (paint == nullptr) return;
    // Width and height fall back separately: w = 0 with h = 50 paints a strip 50 high across the
    // full paint width.
    if (w < 1) w = paint->GetWidth();
    if (h < 1) h = paint->GetHeight();
    paint->PaintDirect(image, x, y, w, h, angle);
}

void EngineObject::PaintClear(uint32_t colour) {
    if (PaintModule* paint = GetPaintModule(); paint != nullptr) paint->PaintClear(colour);
}

void EngineObject::RedrawAll() {
    if (ObjectModule* objects = GetObjectModule(); objects != nullptr) objects->RedrawAll();
}

void EngineObject::BindGlobalEvent(uint32_t code, const EngineMessage* event) {
    InputModule* input = GetInputModule();
    if (input != nullptr && event != nullptr) input->BindGlobalEvent(code, *event);
}
void EngineObject::UnbindGlobalEvent(uint32_t code) {
    if (InputModule* input = GetInputModule(); input != nullptr) input->UnbindGlobalEvent(code);
}
uint32_t EngineObject::SetInputListener(uint32_t objectId) {
    InputModule* input = GetInputModule();
    return input != nullptr ? input->SetInputListener(objectId) : 0;
}
void EngineObject::SetInputOption(uint32_t objectId) {
    // The id becomes the input module's modal object, which the method's name does not tell.
    if (InputModule* input = GetInputModule(); input != nullptr) input->SetModalObject(objectId);
}
void EngineObject::RefreshHover() {
    if (InputModule* input = GetInputModule(); input != nullptr) input->RefreshHover();
}
void EngineObject::SetFocus(uint32_t objectId) {
    if (InputModule* input = GetInputModule(); input != nullptr) input->SetFocus(objectId);
}
void EngineObject::SetCursor(const platform::CursorShape* cursor) {
    if (InputModule* input = GetInputModule(); input != nullptr) input->SetCursor(cursor);
}
void EngineObject::SetCursorFromFile(const char* path) {
    InputModule* input = GetInputModule();
    platform::Cursor* cursor = input != nullptr ? input->GetSystemCursor() : nullptr;
    if (cursor == nullptr || path == nullptr) return;
    // The path is converted to native form first, and then its upper and lower case are matched to
    // the file system. A shape that fails to load is logged and the current cursor stays in place.
    const platform::CursorShape* shape = cursor->FileShape(platform::ResolvePathCase(platform::NativePath(path)));
    if (shape == nullptr) {
        WriteRunLog("cursor \"%s\" cannot be loaded!", path);
        return;
    }
    input->SetCursor(shape);
}
void EngineObject::ShowCursor(int show) {
    if (InputModule* input = GetInputModule(); input != nullptr) input->ShowCursor(show);
}
InputState* EngineObject::GetInputState(InputState* out) {
    InputModule* input = GetInputModule();
    if (input != nullptr && out != nullptr) input->GetInputState(*out);
    return out;
}

SceneObject* EngineObject::CreateObject() {
    ObjectModule* objects = GetObjectModule();
    return objects != nullptr ? objects->CreateObject(this) : nullptr;
}

SpriteObject* EngineObject::CreateSprite(const ImageRef* image) {
    ObjectModule* objects = GetObjectModule();
    if (objects == nullptr) return nullptr;
    auto sprite = std::make_unique<SpriteObject>();
    // The image is attached before Register takes over the sprite, so the object module receives
    // it complete. The caller gets a plain pointer and must not delete it; DestroyObject is the
    // way to end the sprite.
    sprite->AttachImage(image, 1);
    return objects->Register(std::move(sprite), this);
}

CanvasObject* EngineObject::CreateCanvas(int width, int height, uint32_t fill) {
    ObjectModule* objects = GetObjectModule();
    if (objects == nullptr) return nullptr;
    auto canvas = std::make_unique<CanvasObject>();
    // The canvas takes its text renderer from the object module, which is why that module is
    // looked up before anything is built.
    canvas->Create(width, height, fill, objects->GetTextRenderer());
    return objects->Register(std::move(canvas), this);
}

// Builds a soft shadow for a sprite: its alpha values are copied into a slightly larger grid,
// blurred with a 3 x 3 mean and written to a new canvas that becomes the sprite's child. Returns
// null when the sprite has no image frame or an empty one. The shadow is computed once from the
// current frame and does not follow later image changes.
CanvasObject* EngineObject::CreateOutlineSprite(SceneObject* sprite) {
    if (sprite == nullptr) return nullptr;
    const auto* handle = dynamic_cast<const ImageFrameHandle*>(sprite->GetImageHandle());
    if (handle == nullptr) return nullptr;
    const int w = handle->GetWidth();
    const int h = handle->GetHeight();
    if (w < 1 || h < 1) return nullptr;
    // One extra cell on each side gives the blur room to spread past the sprite's edge: a 10 x 8
    // sprite gets a 12 x 10 canvas.
    const int gw = w + 2;
    const int gh = h + 2;
    CanvasObject* canvas = CreateCanvas(gw, gh, 0xff00ff);
    if (canvas == nullptr) return nullptr;
    // The halves are whole numbers: a sprite 10 wide with its left edge at 100 gives x = 107.
    canvas->MoveTo(sprite->GetLeft() + w / 2 + 2, sprite->GetTop() + h / 2 + 2);
    // The z differs by a tiny amount, so that the canvas sorts next to its sprite and objects at
    // ordinary z distances do not come between them.
    canvas->SetZ(sprite->GetZ() - 0.0000001);
    if (sprite->IsShown()) canvas->Show();
    sprite->AttachChild(canvas, LINK_WIDGET_BODY);

    // Every alpha value of the sprite, into cells 1..w, 1..h of the grid, so
    // its last row and column cast a shadow too.
    std::vector<uint32_t> grid(static_cast<size_t>(gw) * gh, 0);
    for (int r = 0; r < h; ++r) {
        // Only the top byte is filled, so an alpha of 0x80 is stored as 0x80000000. The three
        // colour bytes stay 0, and so does the border.
        for (int c = 0; c < w; ++c) grid[(r + 1) * gw + (c + 1)] = (handle->GetAlphaAt(c, r) & 0xffu) << 24;
    }
    // Each byte separately: the mean of the 3 x 3 block about each cell,
    // clipped at the edges, from a summed-area table.
    std::vector<uint32_t> out(grid.size(), 0);
    // The table has one more row and column than the grid. Row 0 and column 0 stay zero, so the
    // sums below need no special case at the top and left edges.
    std::vector<uint64_t> sums(static_cast<size_t>(gw + 1) * (gh + 1));
    for (int shift = 0; shift < 32; shift += 8) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int r = 0; r < gh; ++r) {
            for (int c = 0; c < gw; ++c) {
                // Each entry holds the total of the cells above and to the left, its own included:
                // the cell, plus the sum above, plus the sum to the left, minus the corner that
                // both of those contain.
                sums[(r + 1) * (gw + 1) + c + 1] = ((grid[r * gw + c] >> shift) & 0xffu) + sums[r * (gw + 1) + c + 1] +
                                                   sums[(r + 1) * (gw + 1) + c] - sums[r * (gw + 1) + c];
            }
        }
        for (int r = 0; r < gh; ++r) {
            for (int c = 0; c < gw; ++c) {
                const int r0 = std::max(r - 1, 0), r1 = std::min(r + 1, gh - 1);
                const int c0 = std::max(c - 1, 0), c1 = std::min(c + 1, gw - 1);
                // Four table reads give the block's sum: the whole up to the lower right corner,
                // less the part above and the part to the left, plus the corner subtracted twice.
                const uint64_t s = sums[(r1 + 1) * (gw + 1) + c1 + 1] - sums[r0 * (gw + 1) + c1 + 1] -
                                   sums[(r1 + 1) * (gw + 1) + c0] + sums[r0 * (gw + 1) + c0];
                // The divisor counts the cells really covered: 9 inside, 6 on an edge, 4 in a
                // corner. For a 1 x 1 sprite with alpha 255 the grid is 3 x 3, and the results are
                // 255 / 9 = 28 in the middle, 255 / 6 = 42 on the edges and 255 / 4 = 63 in the
                // corners.
                const uint64_t n = static_cast<uint64_t>(r1 - r0 + 1) * (c1 - c0 + 1);
                // A mean of bytes cannot exceed 255, so the shifted value stays within its own
                // byte and OR is enough to combine the four passes.
                out[r * gw + c] |= static_cast<uint32_t>(s / n) << shift;
            }
        }
    }
    // The copy relies on the canvas buffer having exactly gw x gh pixels of 32 bits with no
    // padding between rows. Redraw follows because writing to the buffer directly does not tell
    // the canvas that it changed.
    std::memcpy(canvas->GetPixelBuffer(), out.data(), out.size() * sizeof(uint32_t));
    canvas->Redraw();
    return canvas;
}

SceneObject* EngineObject::FindObjectByName(const char* name) {
    ObjectModule* objects = GetObjectModule();
    return objects != nullptr ? objects->FindObjectByName(name) : nullptr;
}
SceneObject* EngineObject::FindObjectById(uint32_t id) {
    ObjectModule* objects = GetObjectModule();
    return objects != nullptr ? objects->FindObjectById(id) : nullptr;
}

// The deferred way hides the object now and posts a destroy action, so the object outlives this
// call, which suits code still running in one of its handlers. The immediate way sends the message
// and has it handled before returning; the caller must treat the pointer as dead afterwards.
void EngineObject::DestroyObject(SceneObject* object, int deferred) {
    if (object == nullptr) return;
    if (deferred != 0) {
        object->Hide();
        object->Redraw();
        DestroyAction(object, nullptr);
        return;
    }
    GetCore()->SendMessage(ZENTRIX_MODULE_OBJECT, ZMSG_DESTROY_OBJECT, reinterpret_cast<uintptr_t>(object),
                           object->GetId());
}

uint32_t EngineObject::PlaySound(const char* path, int option, const EngineMessage* finished) {
    // A null message becomes an empty one, with target and code 0, which senders skip.
    return PlayOnMusicModule(GetCore(), path, option, finished != nullptr ? *finished : EngineMessage{});
}

namespace {

// Runs f on whichever music module is loaded.
template <typename F>
void OnMusic(EngineModule* module, F f) {
    // The callback is compiled for both classes, so a method used through OnMusic must exist in
    // each with matching arguments. With neither class loaded, nothing runs.
    if (auto* music = dynamic_cast<MusicModule*>(module)) {
        f(*music);
    } else if (auto* recording = dynamic_cast<RecordingMusicModule*>(module)) {
        f(*recording);
    }
}

}  // namespace

void EngineObject::StopSound(uint32_t handle) {
    OnMusic(GetMusicModule(), [&](auto& m) { m.StopSound(handle); });
}
void EngineObject::ResumeSound(uint32_t handle, int restart) {
    OnMusic(GetMusicModule(), [&](auto& m) { m.ResumeSound(handle, restart != 0); });
}
void EngineObject::PauseSound(uint32_t handle) {
    OnMusic(GetMusicModule(), [&](auto& m) { m.PauseSound(handle); });
}
void EngineObject::FreeSound(const char* path) {
    OnMusic(GetMusicModule(), [&](auto& m) { m.FreeSound(path); });
}
void EngineObject::StopAllSounds() {
    OnMusic(GetMusicModule(), [&](auto& m) { m.StopAllSounds(); });
}
// The argument is a mute flag, not a level: non-zero silences. The two music classes offer
// different methods for this, so OnMusic cannot be used; for the recording module the flag becomes
// volume 0 or 1.
void EngineObject::SetSoundVolume(int muted) {
    EngineModule* module = GetMusicModule();
    if (auto* music = dynamic_cast<MusicModule*>(module)) {
        music->SetMuted(muted != 0);
    } else if (auto* recording = dynamic_cast<RecordingMusicModule*>(module)) {
        recording->SetVolume(muted != 0 ? 0.0f : 1.0f);
    }
}

// The group is created at once, so that the caller has a pointer to cancel it with, but it is
// opened by a posted message. Actions are posted too and the queue keeps posting order, so those
// started after this call reach the module after the group has begun.
ActionGroup* EngineObject::BeginGroup() {
    ObjectModule* objects = GetObjectModule();
    ActionGroup* group = objects != nullptr ? objects->NewGroup() : nullptr;
    if (group != nullptr) {
        GetCore()->PostMessage(ZENTRIX_MODULE_OBJECT, ZMSG_BEGIN_GROUP, reinterpret_cast<uintptr_t>(group));
    }
    return group;
}
ActionGroup* EngineObject::NextGroup() {
    ObjectModule* objects = GetObjectModule();
    ActionGroup* group = objects != nullptr ? objects->NewGroup() : nullptr;
    if (group != nullptr) {
        GetCore()->PostMessage(ZENTRIX_MODULE_OBJECT, ZMSG_NEXT_GROUP, reinterpret_cast<uintptr_t>(group));
    }
    return group;
}
// Must be posted like the actions before it: a message sent at once would overtake them and close
// the group before they arrived.
void EngineObject::EndGroup() { GetCore()->PostMessage(ZENTRIX_MODULE_OBJECT, ZMSG_END_GROUP); }
void EngineObject::CancelGroup(ActionGroup* group) {
    GetCore()->PostMessage(ZENTRIX_MODULE_OBJECT, ZMSG_CANCEL_GROUP, reinterpret_cast<uintptr_t>(group));
}
void EngineObject::CancelObjectActions(uint32_t objectId) {
    GetCore()->PostMessage(ZENTRIX_MODULE_OBJECT, ZMSG_CANCEL_OBJECT_ACTIONS, objectId);
}
void EngineObject::CancelAction(uint64_t id) {
    // The whole id: the module reads the pointer-sized parameter as 64 bits.
    GetCore()->PostMessage(ZENTRIX_MODULE_OBJECT, ZMSG_CANCEL_ACTION, static_cast<uintptr_t>(id), 0);
}

// Timed actions.

TimedAction* EngineObject::NewAction(SceneObject* object) {
    // A null object is allowed and is used for actions tied to no scene object, such as delays,
    // timers, sounds and calls.
    ObjectModule* objects = GetObjectModule();
    return objects != nullptr ? objects->NewAction(object) : nullptr;
}

// Raises an interval below the minimum to the minimum and leaves longer ones alone. The builders
// that use the fixed 30 ms do not pass through here.
uint32_t EngineObject::Floored(uint32_t interval) const {
    return interval < GetMinActionInterval() ? GetMinActionInterval() : interval;
}

// The common end of the action builders. The completion message is copied, so the caller's may be
// a temporary; null leaves the action's own default in place. Requires a core, which a non-null
// action from NewAction already implies.
uint64_t EngineObject::PostAction(TimedAction* action, uint32_t interval, ActionStepFunction step,
                                  const EngineMessage* completion) {
    action->interval = interval;
    action->step = step;
    if (completion != nullptr) action->completion = *completion;
    // The id is read before posting, because from then on the action belongs to the object module.
    const uint64_t id = action->id;
    GetCore()->PostMessage(ZENTRIX_MODULE_OBJECT, ZMSG_ADD_ACTION, reinterpret_cast<uintptr_t>(action));
    return id;
}

uint64_t EngineObject::BlinkAction(SceneObject* object, double step, int count, uint32_t interval, double upper,
                                   double lower, const EngineMessage* completion) {
    if (object == nullptr) return 0;
    TimedAction* a = NewAction(object);
    if (a == nullptr) return 0;
    *a->Parameters<BlinkParams>() = BlinkParams{step, upper, lower, count};
    return PostAction(a, Floored(interval), BlinkStep, completion);
}

uint64_t EngineObject::RotateAction(SceneObject* object, double step, double target, uint32_t interval,
                                    const EngineMessage* completion) {
    if (object == nullptr) return 0;
    TimedAction* a = NewAction(object);
    if (a == nullptr) return 0;
    *a->Parameters<RotateParams>() = RotateParams{step, target};
    return PostAction(a, Floored(interval), RotateStep, completion);
}

uint64_t EngineObject::FadeAction(SceneObject* object, double step, double target, uint32_t interval,
                                  const EngineMessage* completion) {
    if (object == nullptr || step == 0.0) return 0;
    const double alpha = object->GetAlpha();
    // Refuses a step that leads away from the target, since such a fade would not arrive: alpha
    // 50, target 200 and step -10 return 0. An alpha already equal to the target is accepted with
    // either sign, so the action is still posted with its completion.
    if ((alpha < target && step < 0.0) || (alpha > target && step > 0.0)) return 0;
    TimedAction* a = NewAction(object);
    if (a == nullptr) return 0;
    *a->Parameters<FadeParams>() = FadeParams{step, target};
    return PostAction(a, Floored(interval), FadeStep, completion);
}

uint64_t EngineObject::ShowHideAction(SceneObject* object, int show, const EngineMessage* completion) {
    if (object == nullptr) return 0;
    TimedAction* a = NewAction(object);
    if (a == nullptr) return 0;
    a->Parameters<ShowHideParams>()->show = show != 0 ? 1 : 0;
    return PostAction(a, 30, ShowHideStep, completion);
}

namespace {

// Drops the fraction and turns negative values into 0: 2.9 gives 2, -3.5 gives 0.
double NonNegativeWhole(double v) {
    const double t = std::trunc(v);
    return t < 0.0 ? 0.0 : t;
}

}  // namespace

uint64_t EngineObject::MoveAction(SceneObject* object, int x, int y, double speed, double accel, double maxSpeed,
                                  const EngineMessage* completion) {
    if (object == nullptr) return 0;
    TimedAction* a = NewAction(object);
    if (a == nullptr) return 0;
    // A top speed below 1 truncates to 0, which here means no practical limit and is replaced by a
    // very large one. Speed and acceleration may stay 0.
    double top = NonNegativeWhole(maxSpeed);
    if (top == 0.0) top = 99999999.0;
    *a->Parameters<MoveParams>() =
        MoveParams{NonNegativeWhole(speed), NonNegativeWhole(accel), top, double(x), double(y)};
    return PostAction(a, 30, MoveStep, completion);
}

uint64_t EngineObject::DelayAction(uint32_t ms, const EngineMessage* completion) {
    TimedAction* a = NewAction(nullptr);
    if (a == nullptr) return 0;
    a->Parameters<DelayParams>()->ms = ms;
    // The delay serves both as parameter and as the action's interval, and it is not raised to the
    // minimum as other intervals are.
    return PostAction(a, ms, DelayStep, completion);
}

uint64_t EngineObject::TimerAction(uint32_t ms, const EngineMessage* completion) {
    TimedAction* a = NewAction(nullptr);
    if (a == nullptr) return 0;
    *a->Parameters<TimerParams>() = TimerParams{GetTime(), ms};
    return PostAction(a, 0, TimerStep, completion);
}

uint64_t EngineObject::RepeatEventAction(uint32_t period, int times, const EngineMessage* event) {
    if (period == 0 || event == nullptr) return 0;
    // The receiver must exist now: the action is tied to that object, and an unknown id returns 0.
    // The event is copied into the parameters, and no completion message is attached.
    SceneObject* target = FindObjectById(event->target);
    if (target == nullptr) return 0;
    TimedAction* a = NewAction(target);
    if (a == nullptr) return 0;
    *a->Parameters<RepeatEventParams>() = RepeatEventParams{period, times, 0, *event};
    return PostAction(a, period, RepeatEventStep, nullptr);
}

// Works out the end value once, when the action is created, so later changes to the sprite's frame
// or durations do not alter it. From mode 2 on, the value itself is the end.
uint64_t EngineObject::FrameAnimAction(SpriteObject* sprite, int mode, int value, int startFrame, uint32_t interval,
                                       const EngineMessage* completion) {
    if (sprite == nullptr) return 0;
    int32_t end = value;
    if (mode == 0) {
        // The value counts whole passes: 3 passes of 400 ms end at 1200. The product is formed in
        // 64 bits before it is narrowed. A value of -1 stores an end of 0 instead of a negative
        // time.
        end = value == -1 ? 0 : static_cast<int32_t>(static_cast<int64_t>(value) * sprite->GetTotalDuration());
    } else if (mode == 1) {
        // Here the value counts frames from the sprite's current one, not from startFrame: at
        // frame 2 with value 3 the durations are summed with bounds 2 and 5.
        end = static_cast<int32_t>(sprite->SumFrameDurations(sprite->GetFrame(), sprite->GetFrame() + value));
    }
    TimedAction* a = NewAction(sprite);
    if (a == nullptr) return 0;
    *a->Parameters<FrameAnimParams>() = FrameAnimParams{startFrame, mode, value, end};
    // The caller's interval counts only from mode 3 up, where it is used without the minimum;
    // lower modes step at 30 ms whatever was passed.
    return PostAction(a, mode >= 3 ? interval : 30, FrameAnimStep, completion);
}

uint64_t EngineObject::SoundAction(const char* path, int option, const EngineMessage* event) {
    // The path is stored inside the action, so its length is limited: 31 characters are accepted
    // and 32 return 0.
    if (path == nullptr || std::strlen(path) > 31) return 0;
    TimedAction* a = NewAction(nullptr);
    if (a == nullptr) return 0;
    auto* p = a->Parameters<SoundParams>();
    std::memcpy(p->path, path, std::strlen(path));  // the block is zeroed: NUL-padded
    p->option = option;
    p->event = event != nullptr ? *event : EngineMessage{};
    return PostAction(a, 0, SoundStep, nullptr);
}

uint64_t EngineObject::DestroyAction(SceneObject* object, const EngineMessage* completion) {
    if (object == nullptr) return 0;
    TimedAction* a = NewAction(object);
    if (a == nullptr) return 0;
    return PostAction(a, 30, DestroyStep, completion);
}

uint64_t EngineObject::ResizeAction(SceneObject* object, int startW, int startH, int targetW, int targetH, int stepW,
                                    int stepH, const EngineMessage* completion) {
    if (object == nullptr) return 0;
    TimedAction* a = NewAction(object);
    if (a == nullptr) return 0;
    *a->Parameters<ResizeParams>() = ResizeParams{startW, startH, targetW, targetH, stepW, stepH};
    return PostAction(a, 30, ResizeStep, completion);
}

uint64_t EngineObject::FlipAction(SpriteObject* sprite, int stepDeg, int endDeg, const ImageRef* back,
                                  uint32_t interval, const EngineMessage* completion) {
    if (sprite == nullptr) return 0;
    TimedAction* a = NewAction(sprite);
    if (a == nullptr) return 0;
    auto* p = a->Parameters<FlipParams>();
    p->stepDeg = stepDeg;
    p->endDeg = endDeg;
    p->face = 0;
    // The back image's reference is copied, and null gives an empty reference. The width is
    // recorded now as a whole number, before any step of the flip has run.
    p->back = back != nullptr ? *back : ImageRef{};
    p->width = static_cast<int32_t>(sprite->GetWidth());
    p->angle = 0;
    return PostAction(a, Floored(interval), FlipStep, completion);
}

// The bytes are copied into the action, so the caller's block may go away after the call. Pointers
// inside it are copied as they are, and what they point to must live until the function has run.
// Length 0 is valid with null data.
uint64_t EngineObject::CallAction(ActionCallFunction function, const void* data, uint32_t length) {
    // The data area is fixed: a longer block would run past it.
    if (length > kCallActionDataBytes || (length != 0 && data == nullptr)) return 0;
    TimedAction* a = NewAction(nullptr);
    if (a == nullptr) return 0;
    auto* p = a->Parameters<CallParams>();
    p->function = function;
    if (length != 0) std::memcpy(p->data, data, length);
    return PostAction(a, 30, CallStep, nullptr);
}

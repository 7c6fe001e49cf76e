#pragma once
// The engine's shared vocabulary: the four-word message that modules, the
// core and scene objects exchange, the module ids, the engine message codes,
// the return codes, the input and object event codes, and the input state
// record that every input event carries in param2.
//
// Parameters are pointer-sized: many codes carry a pointer in param1 or
// param2, and the upper layers' own command codes travel in the same record.
#include <cstdint>
#include <cstdlib>

class MemoryPool;

struct EngineMessage {
    uint32_t target = 0;  // object id, module id, or 0 for the core itself
    uint32_t code = 0;
    uintptr_t param1 = 0;
    uintptr_t param2 = 0;

    constexpr EngineMessage() = default;
    constexpr EngineMessage(uint32_t targetId, uint32_t messageCode, uintptr_t p1 = 0, uintptr_t p2 = 0)
        : target(targetId), code(messageCode), param1(p1), param2(p2) {}

    // A message without a target or a code is "no message": senders skip it.
    constexpr bool IsEmpty() const { return target == 0 || code == 0; }
};
static_assert(sizeof(EngineMessage) == 24, "two 32-bit words and two pointer-sized parameters");

// Frees what a posted message carries for its receiver when the message will
// never be delivered: the receiver is gone when it comes due, or the queue
// holding it is torn down. A delivered message's payload is the receiver's.
using PayloadRelease = void (*)(const EngineMessage& message);

// The release of a param1 that came from malloc (posted texts, queued copies).
inline void FreeMallocParam1(const EngineMessage& message) { std::free(reinterpret_cast<void*>(message.param1)); }

// Module ids.
inline constexpr uint32_t ZENTRIX_MODULE_RESOURCE = 1001;
inline constexpr uint32_t ZENTRIX_MODULE_OBJECT = 1002;
inline constexpr uint32_t ZENTRIX_MODULE_PAINT = 1003;
inline constexpr uint32_t ZENTRIX_MODULE_MUSIC = 1004;
inline constexpr uint32_t ZENTRIX_MODULE_INPUT = 1005;
// The optional failure handler. No module of this program has the id, so
// every failure notice falls back to the core's own reporting.
inline constexpr uint32_t ZENTRIX_MODULE_ERROR_HANDLER = 1010;

// Return codes.
inline constexpr int32_t ZENTRIX_RETURN_OK = 10000;
inline constexpr int32_t ZENTRIX_RETURN_MODULE_INITIAL_FAILD = -99997;
inline constexpr int32_t ZENTRIX_RETURN_MODULE_NOT_FOUND = -99998;
inline constexpr int32_t ZENTRIX_RETURN_MODULE_CRASH = -99999;

// Engine message codes.
inline constexpr uint32_t ZMSG_MODULE_CRASHED = 1002;         // to 1010: failure notice
inline constexpr uint32_t ZMSG_MODULE_DUPLICATE = 1003;       // to 1010: pointer to the duplicate id
inline constexpr uint32_t ZMSG_MODULE_INIT_FAILED = 1004;     // to 1010: pointer to the module id
inline constexpr uint32_t ZMSG_QUEUE_OVERFLOW = 1005;         // to 1010: the module id itself
inline constexpr uint32_t ZMSG_BAD_DISPLAY_DEPTH = 1006;      // to 1010
inline constexpr uint32_t ZMSG_ENABLE_MODULE = 1008;          // to 0: pointer to a module id
inline constexpr uint32_t ZMSG_DISABLE_MODULE = 1009;         // to 0: pointer to a module id
inline constexpr uint32_t ZMSG_LOAD_MODULE = 1010;            // to 0: module object
inline constexpr uint32_t ZMSG_UNLOAD_MODULE = 1011;          // to 0: pointer to a module id
inline constexpr uint32_t ZMSG_DESTROY_OBJECT = 1015;         // to 1002: scene object, its id
inline constexpr uint32_t ZMSG_DELIVER_POSTED_EVENT = 1016;   // to 1002: pooled message copy
inline constexpr uint32_t ZMSG_SEND_EVENT = 1017;             // to 1002: message, delivered now
inline constexpr uint32_t ZMSG_POST_EVENT = 1018;             // to 1002: message, copied and posted as 1016
inline constexpr uint32_t ZMSG_SEND_EVENT_AND_FREE = 1019;    // to 1002: message, release function or 0
inline constexpr uint32_t ZMSG_DELIVER_INPUT_EVENT = 1020;    // to 1002: pooled input event record
inline constexpr uint32_t ZMSG_OBJECT_CHANGED = 1021;         // to 1002: scene object
inline constexpr uint32_t ZMSG_ADD_ACTION = 1023;             // to 1002: timed action
inline constexpr uint32_t ZMSG_BEGIN_GROUP = 1024;            // to 1002: action group
inline constexpr uint32_t ZMSG_NEXT_GROUP = 1025;             // to 1002: action group
inline constexpr uint32_t ZMSG_END_GROUP = 1026;              // to 1002
inline constexpr uint32_t ZMSG_CANCEL_ACTION = 1027;          // to 1002: action id
inline constexpr uint32_t ZMSG_CANCEL_GROUP = 1028;           // to 1002: action group
inline constexpr uint32_t ZMSG_CANCEL_OBJECT_ACTIONS = 1029;  // to 1002: object id
inline constexpr uint32_t ZMSG_FULL_REDRAW = 1030;            // to 1002
inline constexpr uint32_t ZMSG_DRAW_LIST = 1033;              // to 1003: draw list
inline constexpr uint32_t ZMSG_REPAINT = 1034;                // to 1003
inline constexpr uint32_t ZMSG_FREE_SURFACE = 1035;           // to 1003: canvas surface
inline constexpr uint32_t ZMSG_ADD_RESOURCE_FILE = 1038;      // to 1001
inline constexpr uint32_t ZMSG_ADD_RESOURCE_DIR = 1039;       // to 1001
inline constexpr uint32_t ZMSG_LOAD_PACKAGE_FILE = 1040;      // to 1001
inline constexpr uint32_t ZMSG_LOAD_PACKAGE_MEMORY = 1041;    // to 1001
inline constexpr uint32_t ZMSG_FREE_INPUT_EVENT = 1044;       // to 1005: input event record
inline constexpr uint32_t ZMSG_ENABLE_INPUT = 1045;           // to 1005
inline constexpr uint32_t ZMSG_DISABLE_INPUT = 1046;          // to 1005

// Input event codes, produced by the input module.
inline constexpr uint32_t EVT_MOUSE_ENTER = 19840325;
inline constexpr uint32_t EVT_MOUSE_LEAVE = 19840326;
inline constexpr uint32_t EVT_MOUSE_MOVE = 19840327;
inline constexpr uint32_t EVT_LBUTTON_DOWN = 19840328;
inline constexpr uint32_t EVT_LBUTTON_UP = 19840329;
inline constexpr uint32_t EVT_CLICK = 19840330;
inline constexpr uint32_t EVT_DRAG = 19840331;
inline constexpr uint32_t EVT_RBUTTON_DOWN = 19840332;
inline constexpr uint32_t EVT_RBUTTON_UP = 19840333;
inline constexpr uint32_t EVT_RCLICK = 19840334;
inline constexpr uint32_t EVT_RDRAG = 19840335;
inline constexpr uint32_t EVT_BUTTON_RELEASED = 19840336;
inline constexpr uint32_t EVT_DBLCLICK = 19840337;
inline constexpr uint32_t EVT_MOUSE_REST = 19840338;
inline constexpr uint32_t EVT_MOUSE_WAKE = 19840339;
inline constexpr uint32_t EVT_MBUTTON = 19840340;
inline constexpr uint32_t EVT_WHEEL_UP = 19840342;
inline constexpr uint32_t EVT_WHEEL_DOWN = 19840343;
inline constexpr uint32_t EVT_KEY_DOWN = 19840345;
inline constexpr uint32_t EVT_KEY_UP = 19840346;
inline constexpr uint32_t EVT_CHAR = 19840347;
inline constexpr uint32_t EVT_FIRST_CLICK = 19840348;
inline constexpr uint32_t EVT_INPUT_LOST = 19840349;
inline constexpr uint32_t EVT_WINDOW_ENTER = 19840350;
inline constexpr uint32_t EVT_WINDOW_LEAVE = 19840351;
inline constexpr uint32_t EVT_FOCUS_GAINED = 19840352;
inline constexpr uint32_t EVT_FOCUS_LOST = 19840353;

// Binding any code of this range makes an object input-enabled.
inline constexpr bool IsInputEventCode(uint32_t code) { return code >= EVT_MOUSE_ENTER && code <= EVT_FOCUS_LOST; }

// Object event codes handled by the base scene object or sent by the engine.
inline constexpr uint32_t EVT_ENABLED = 19840355;
inline constexpr uint32_t EVT_DISABLED = 19840356;
inline constexpr uint32_t EVT_CURSOR_HAND = 19840357;
inline constexpr uint32_t EVT_CURSOR_ARROW = 19840358;
inline constexpr uint32_t EVT_CURSOR_REFRESH = 19840360;
inline constexpr uint32_t EVT_DRAG_MOVE = 19840372;
inline constexpr uint32_t EVT_SHOW = 19840375;
inline constexpr uint32_t EVT_HIDE = 19840376;
inline constexpr uint32_t EVT_FREE_PAYLOAD = 19840388;  // frees param1, which came from malloc
inline constexpr uint32_t EVT_FREE_PAYLOAD_2 = 19840389;

// Input state bits.
inline constexpr uint32_t INPUT_LBUTTON_HELD = 0x10;
inline constexpr uint32_t INPUT_RBUTTON_HELD = 0x20;
inline constexpr uint32_t INPUT_MOUSE_AT_REST = 0x10000;
inline constexpr uint32_t INPUT_MBUTTON_HELD = 0x80000;
inline constexpr uint32_t INPUT_KEY_HELD = 0x100000;

// A copy of the input module's state, taken when an input event is produced
// and carried in its param2. Lives only in memory; the pool owns the copy.
struct InputState {
    int32_t x = 0;   // window client x minus the view's left edge
    int32_t y = 0;   // window client y minus the view's top edge
    int32_t dx = 0;  // change of x at the last position update
    int32_t dy = 0;
    uint32_t stateBits = 0;      // INPUT_* bits
    uint32_t hovered = 0;        // object id, 0 for none
    uint32_t focused = 0;        // object id, 0 for none
    uint32_t keyFlags = 0;       // flags word of the last key message
    uint32_t keyDown = 0;        // virtual key of the last key pressed
    uint32_t keyUp = 0;          // virtual key of the last key released
    uint32_t repeat = 0;         // repeat count of the last key message
    char character[2] = {0, 0};  // single byte and 0, or lead and trail byte
    MemoryPool* pool = nullptr;  // owns the copy; the receiver never frees it
};

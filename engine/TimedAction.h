#pragma once
// The records of the timed-action scheduler. Both live in cells of the
// ObjectModule's pools, zeroed when taken, and are changed by the scheduler
// alone: creators fill a new action and post ZMSG_ADD_ACTION, and group
// structure is built by posted begin, next-step and end messages.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/EngineMessage.h"

class GameCore;
class SceneObject;
struct ActionGroup;

// (object, parameters, core, ms since the first step) -> non-zero when done.
using ActionStepFunction = int (*)(SceneObject* object, void* parameters, GameCore* core, uint32_t elapsedMs);

// Room for the largest action kind with 64-bit pointers (a call action's
// function pointer and its 60-byte data area, a flip with its image reference).
inline constexpr size_t kActionParameterBytes = 96;

struct TimedAction {
    uint64_t id;
    ActionGroup* group;   // the group open when it started, or null
    SceneObject* object;  // not owned; valid while objectId still names it
    uint32_t objectId;    // the object's id when the action was made
    uint32_t waiting;     // non-zero: waits until its group step may run
    uint32_t ended;       // non-zero: cancelled, removed without finishing
    uint32_t startTime;   // engine ms of the first step; 0 before it
    uint32_t lastStepTime;
    uint32_t interval;  // minimum ms between two steps
    alignas(8) unsigned char parameters[kActionParameterBytes];
    ActionStepFunction step;
    EngineMessage completion;  // code 0: none
    TimedAction* next;

    // The parameter block as the kind's own record.
    template <typename P>
    P* Parameters() {
        static_assert(sizeof(P) <= kActionParameterBytes, "the kind's parameters must fit the block");
        static_assert(alignof(P) <= 8 && std::is_trivially_copyable_v<P>);
        return reinterpret_cast<P*>(parameters);
    }
};
static_assert(std::is_trivially_copyable_v<TimedAction> && std::is_trivially_destructible_v<TimedAction>,
              "pool cells are freed without running a destructor");

struct ActionGroup {
    uint64_t id;
    ActionGroup* parent;        // the group this one is nested in
    ActionGroup* previousStep;  // the step this one follows, while that one runs
    ActionGroup* nextStep;
    ActionGroup* firstNested;  // first live sequence begun inside this one
    ActionGroup* nextSibling;
    uint32_t running;  // actions and nested sequences not yet ended
    // Non-zero while actions may still join (until its end or next-step
    // message): a group never finishes while it is still being built.
    uint32_t open;
};
static_assert(std::is_trivially_copyable_v<ActionGroup> && std::is_trivially_destructible_v<ActionGroup>);

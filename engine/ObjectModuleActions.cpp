// ObjectModule: the timed-action scheduler. Actions run in start order; groups
// make steps run one after another: the actions of a step wait until the step
// before it has ended. Removal happens only inside the pass, so a cancel just
// marks an action ended.
#include <new>

#include "engine/GameCore.h"
#include "engine/ObjectModule.h"
#include "engine/SceneObject.h"

namespace {

const char kNextWithoutBegin[] = "can't NextGroup without BeginGroup!";
const char kEndWithoutBegin[] = "can't EndGroup without BeginGroup!";

// Climbs from g through its parents, so a first step nested inside a later step also counts as
// waiting. StartAction asks this once, when an action joins its group; from then on only
// ReleaseStep lifts the wait.
bool HasPreviousStepUp(const ActionGroup* g) {
    for (; g != nullptr; g = g->parent) {
        if (g->previousStep != nullptr) return true;
    }
    return false;
}

// Whether g is the step or lies nested in it (through the nested lists).
bool IsWithinStep(const ActionGroup* g, const ActionGroup* step) {
    // Later steps of a nested sequence hang on nextStep and are not in the nested lists, so they
    // are not found here. That keeps them waiting when ReleaseStep frees the step around them.
    if (g == step) return true;
    for (const ActionGroup* n = step->firstNested; n != nullptr; n = n->nextSibling) {
        if (IsWithinStep(g, n)) return true;
    }
    return false;
}

}  // namespace

// Returns a record that is not in the list yet; StartAction links it or frees it. The object's id
// is stored beside the pointer so that later checks need not touch an object that may be gone.
// Returns null without a pool or a free cell.
TimedAction* ObjectModule::NewAction(SceneObject* object) {
    if (actionPool_ == nullptr) return nullptr;
    void* cell = actionPool_->Alloc(sizeof(TimedAction));
    if (cell == nullptr) return nullptr;
    auto* action = new (cell) TimedAction{};
    action->id = ++recordIdCounter_;
    action->object = object;
    action->objectId = object != nullptr ? object->GetId() : 0;
    return action;
}

ActionGroup* ObjectModule::NewGroup() {
    if (groupPool_ == nullptr) return nullptr;
    void* cell = groupPool_->Alloc(sizeof(ActionGroup));
    if (cell == nullptr) return nullptr;
    auto* group = new (cell) ActionGroup{};
    group->id = ++recordIdCounter_;
    // EmptyActions finds the groups to free through this set, since groups that are not nested are
    // in no list.
    liveGroups_.insert(group);
    return group;
}

void ObjectModule::FreeAction(TimedAction* action) {
    if (actionPool_ != nullptr) actionPool_->Free(action);
}

void ObjectModule::FreeGroup(ActionGroup* group) {
    liveGroups_.erase(group);
    if (groupPool_ != nullptr) groupPool_->Free(group);
}

size_t ObjectModule::GetActionCount() const {
    size_t n = 0;
    for (const TimedAction* a = firstAction_; a != nullptr; a = a->next) {
        if (a->ended == 0) ++n;
    }
    return n;
}

// Drops every action and group at once, without sending completions. Must not run while RunActions
// is holding a pointer into the list.
void ObjectModule::EmptyActions() {
    for (TimedAction* a = firstAction_; a != nullptr;) {
        TimedAction* next = a->next;
        FreeAction(a);
        a = next;
    }
    firstAction_ = lastAction_ = nullptr;
    // Walks a copy of the set, because FreeGroup erases from liveGroups_ and would invalidate the
    // iterator.
    for (const ActionGroup* g : std::unordered_set<const ActionGroup*>(liveGroups_)) {
        FreeGroup(const_cast<ActionGroup*>(g));
    }
    openGroup_ = nullptr;
}

void ObjectModule::StartAction(TimedAction* action) {
    if (action == nullptr) return;
    // Compares the object now found under the id with the stored pointer, so the pointer is never
    // dereferenced. An action without an object skips the check.
    if (action->object != nullptr && FindObjectById(action->objectId) != action->object) {
        // Its object was destroyed before the start arrived: never step it.
        action->group = nullptr;
        if (action->completion.code != 0) NotifyObject(action->completion);
        FreeAction(action);
        return;
    }
    action->next = nullptr;
    if (lastAction_ != nullptr) {
        lastAction_->next = action;
    } else {
        firstAction_ = action;
    }
    lastAction_ = action;
    // The action joins whichever group is open now, not the one that was open when NewAction made
    // it.
    action->group = openGroup_;
    if (openGroup_ != nullptr) {
        // Counts the action until FinishAction reports it, cancelled or not. The group cannot
        // finish before this is back at zero.
        ++openGroup_->running;
        if (HasPreviousStepUp(openGroup_)) action->waiting = 1;
    }
}

void ObjectModule::BeginGroup(ActionGroup* g) {
    if (!IsLiveGroup(g)) return;
    // A nested group counts as one running item of its parent, however many steps it grows to;
    // FinishGroup gives that one back after the last step.
    if (openGroup_ != nullptr) {
        g->parent = openGroup_;
        ++openGroup_->running;
        ActionGroup** link = &openGroup_->firstNested;
        while (*link != nullptr) link = &(*link)->nextSibling;
        *link = g;
    }
    g->previousStep = nullptr;
    g->running = 0;
    g->open = 1;
    openGroup_ = g;
}

// Takes g out of its parent's nested list or puts the replacement in its place. Does nothing for a
// group without a parent, nor for a later step that is not in the list yet, because its
// predecessor still holds the place.
void ObjectModule::UnlinkNested(ActionGroup* g, ActionGroup* replacement) {
    if (g->parent == nullptr) return;
    for (ActionGroup** link = &g->parent->firstNested; *link != nullptr; link = &(*link)->nextSibling) {
        if (*link == g) {
            if (replacement != nullptr) {
                replacement->nextSibling = g->nextSibling;
                *link = replacement;
            } else {
                *link = g->nextSibling;
            }
            return;
        }
    }
}

void ObjectModule::NextGroup(ActionGroup* g) {
    if (openGroup_ == nullptr) {
        PostMessage(ZENTRIX_MODULE_ERROR_HANDLER, ZMSG_MODULE_CRASHED, reinterpret_cast<uintptr_t>(kNextWithoutBegin),
                    0);
        // The record would never be used.
        if (IsLiveGroup(g)) FreeGroup(g);
        return;
    }
    if (!IsLiveGroup(g)) return;
    ActionGroup* o = openGroup_;
    if (o->running != 0) {
        // Closes the running step and chains g behind it. The parent's count stays as it is, and g
        // enters the parent's nested list only when FinishGroup lets it replace o. With two
        // actions in o, running goes 2, 1, 0, and then g is released.
        o->nextStep = g;
        o->open = 0;
        g->previousStep = o;
        g->parent = o->parent;
        g->firstNested = nullptr;
        g->nextSibling = nullptr;
    } else {
        // An empty step is replaced whole: g takes its place, id included.
        if (o->previousStep != nullptr) o->previousStep->nextStep = g;
        *g = *o;
        UnlinkNested(o, g);
        FreeGroup(o);
    }
    g->running = 0;
    g->open = 1;
    openGroup_ = g;
}

void ObjectModule::EndGroup() {
    if (openGroup_ == nullptr) {
        PostMessage(ZENTRIX_MODULE_ERROR_HANDLER, ZMSG_MODULE_CRASHED, reinterpret_cast<uintptr_t>(kEndWithoutBegin),
                    0);
        return;
    }
    ActionGroup* o = openGroup_;
    // Closing a nested group makes its parent the open one again, so following actions join the
    // parent.
    openGroup_ = o->parent;
    if (o->running != 0) {
        // With the step closed, the last of its actions to end will finish it through
        // GroupStepEnded.
        o->open = 0;
        return;
    }
    // While a predecessor exists, this step is neither in the parent's list nor counted there, so
    // cutting the chain is enough. Otherwise it holds the sequence's place, and both the link and
    // the count must go.
    if (o->previousStep != nullptr) {
        o->previousStep->nextStep = nullptr;  // the empty last step is dropped
    } else if (o->parent != nullptr) {
        UnlinkNested(o, nullptr);
        --o->parent->running;
    }
    ActionGroup* parent = o->parent;
    FreeGroup(o);
    if (parent != nullptr && parent->running == 0 && parent->open == 0) FinishGroup(parent);
}

// A waiting action that is cancelled stays in the list until its step is released, because
// RunActions passes over waiting actions before it looks at ended.
void ObjectModule::CancelAction(uint64_t id) {
    for (TimedAction* a = firstAction_; a != nullptr; a = a->next) {
        if (a->id == id) {
            a->ended = 1;
            return;
        }
    }
}

void ObjectModule::CancelObjectActions(uint32_t objectId) {
    // By the id kept in the action: the object itself may be gone.
    for (TimedAction* a = firstAction_; a != nullptr; a = a->next) {
        if (a->ended == 0 && a->object != nullptr && a->objectId == objectId) a->ended = 1;
    }
}

// Marks the actions of g, of the groups nested in it and of all later steps. The group records
// stay and are freed as the pass removes their actions and the counts fall to zero.
void ObjectModule::CancelGroup(ActionGroup* g) {
    if (!IsLiveGroup(g)) return;
    for (ActionGroup* n = g->firstNested; n != nullptr; n = n->nextSibling) CancelGroup(n);
    if (g->nextStep != nullptr) CancelGroup(g->nextStep);
    for (TimedAction* a = firstAction_; a != nullptr; a = a->next) {
        if (a->group == g) a->ended = 1;
    }
}

// Makes one pass over the list, stepping the actions that are due and removing the ended ones. The
// variable previous trails a, because the list is singly linked and unlinking needs the
// predecessor.
void ObjectModule::RunActions() {
    const uint32_t now = GetLastRunTime();
    TimedAction* previous = nullptr;
    TimedAction* a = firstAction_;
    while (a != nullptr) {
        if (a->waiting != 0) {
            previous = a;
            a = a->next;
            continue;
        }
        bool finish = false;
        bool done = false;
        if (a->ended != 0) {
            finish = true;
        } else {
            // A startTime of zero means not stepped yet, so the first step comes without waiting
            // for the interval and sees an elapsed time of 0. Later, with a last step at 1000 and
            // an interval of 50, a pass at 1049 skips the action and one at 1050 steps it.
            if (a->startTime == 0) {
                a->startTime = now;
            } else if (now < a->lastStepTime + a->interval) {
                previous = a;
                a = a->next;
                continue;
            }
            a->lastStepTime = now;
            if (a->step != nullptr && a->step(a->object, a->parameters, GetCore(), now - a->startTime) != 0) {
                finish = true;
                done = true;
            }
        }
        if (!finish) {
            previous = a;
            a = a->next;
            continue;
        }
        // Unlink first: finishing may start actions, which are appended.
        if (previous != nullptr) {
            previous->next = a->next;
        } else {
            firstAction_ = a->next;
        }
        if (lastAction_ == a) lastAction_ = previous;
        FinishAction(a, done);
        // Read again from the list, as the saved successor would miss actions appended while
        // finishing. Those are still reached in this pass.
        a = previous != nullptr ? previous->next : firstAction_;
    }
}

// Copies the completion and the group first, because the record goes back to the pool before any
// message is sent. A cancelled action gets only NotifyObject; one that ended by itself gets
// SendToObject before it.
void ObjectModule::FinishAction(TimedAction* action, bool done) {
    const EngineMessage completion = action->completion;
    ActionGroup* group = action->group;
    FreeAction(action);
    if (completion.code != 0) {
        if (done) SendToObject(completion);
        NotifyObject(completion);
    }
    if (group != nullptr && IsLiveGroup(group)) GroupStepEnded(group);
}

void ObjectModule::GroupStepEnded(ActionGroup* g) {
    if (g->running > 0) --g->running;
    // An open step with nothing running is kept, since more actions may still join it; EndGroup or
    // NextGroup then deals with it.
    if (g->running == 0 && g->open == 0) FinishGroup(g);
}

void ObjectModule::ReleaseStep(ActionGroup* step) {
    for (TimedAction* a = firstAction_; a != nullptr; a = a->next) {
        if (a->group != nullptr && IsWithinStep(a->group, step)) a->waiting = 0;
    }
}

void ObjectModule::FinishGroup(ActionGroup* g) {
    ActionGroup* next = g->nextStep;
    ActionGroup* parent = g->parent;
    if (next != nullptr) {
        // Cleared before the release so that actions started later into this step, if it is still
        // open, do not wait for a step that is gone.
        next->previousStep = nullptr;
        ReleaseStep(next);
    }
    // The sequence goes on in its next step, which takes g's place among the
    // parent's nested groups.
    UnlinkNested(g, next);
    FreeGroup(g);
    // Only the end of the last step counts as the end of the nested sequence, and this may finish
    // the parent in turn, up through the levels.
    if (parent != nullptr && next == nullptr && IsLiveGroup(parent)) GroupStepEnded(parent);
}

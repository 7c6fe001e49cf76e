/*
 * Shows an integer as glyph images by turning it into text for the base class. The value and the
 * suffix are the state, and Refresh rebuilds the text from them. CountTo hands the object module a
 * timed action whose runs call CountStep until the target is reached.
 */
#include "engine/controls/NumberDisplay.h"

#include <cstdio>
#include <cstdlib>

#include "engine/GameCore.h"
#include "engine/ObjectModule.h"
#include "engine/TimedAction.h"

namespace {

struct CountParameters {
    int32_t target;
    int32_t step;
};

// The cast holds because CountTo creates the action for a NumberDisplay. The result is 1 on the
// run that reaches the target and 0 before it.
int RunCount(SceneObject* object, void* parameters, GameCore*, uint32_t) {
    const auto* p = static_cast<const CountParameters*>(parameters);
    return static_cast<NumberDisplay*>(object)->CountStep(p->target, p->step) ? 1 : 0;
}

}  // namespace

void NumberDisplay::CreateDigits(const char* imageName, uint32_t textFlags) {
    ImageRef first;
    GetImage(&first, imageName, 0);
    Create(2 * first.width, first.height, textFlags);
    for (int i = 0; i < 10; ++i) {
        ImageRef digit = first;
        // Frame i of the image must show digit i.
        digit.frame = i;
        const char text[2] = {static_cast<char>('0' + i), 0};
        AddGlyph(text, digit);
    }
}

void NumberDisplay::SetValue(int32_t value) {
    value_ = value;
    Refresh();
}

void NumberDisplay::SetSuffix(const char* text) {
    suffix_ = text != nullptr ? text : "";
    SetTextFlags(GetTextFlags() | SFT_SUFFIX);
}

void NumberDisplay::ClearSuffix() {
    // Only the flag goes; the suffix text itself stays stored.
    SetTextFlags(GetTextFlags() & ~SFT_SUFFIX);
    Refresh();
}

void NumberDisplay::AddValue(int32_t delta) {
    value_ += delta;
    Refresh();
}

void NumberDisplay::Refresh() {
    std::string text = std::to_string(value_);
    if ((GetTextFlags() & SFT_SUFFIX) != 0) text += suffix_;
    SetText(text.c_str());
}

bool NumberDisplay::CountStep(int32_t target, int32_t step) {
    // The difference is taken in 64 bits because two int32 values can lie further apart than int32
    // holds. From 95 to 100 by 3 the value goes to 98, then lands on 100 instead of passing it.
    if (std::llabs(int64_t(target) - value_) <= step) {
        SetValue(target);
        return true;
    }
    AddValue(value_ < target ? step : -step);
    return false;
}

uint64_t NumberDisplay::CountTo(int32_t target, int32_t step, uint32_t intervalMs, const EngineMessage* completion) {
    ObjectModule* objects = EngineObject::GetObjectModule();
    TimedAction* action = objects != nullptr ? objects->NewAction(this) : nullptr;
    if (action == nullptr) return 0;
    // CountStep picks the direction, so the sign is dropped; a step of 0 becomes 1 so that the
    // count advances.
    const int32_t magnitude = step == 0 ? 1 : (step < 0 ? -step : step);
    *action->Parameters<CountParameters>() = CountParameters{target, magnitude};
    action->interval = intervalMs == 0 ? GetMinActionInterval() : intervalMs;
    action->step = RunCount;
    if (completion != nullptr) action->completion = *completion;
    // Read before the post, which hands the action over to the object module.
    const uint64_t id = action->id;
    GetCore()->PostMessage(ZENTRIX_MODULE_OBJECT, ZMSG_ADD_ACTION, reinterpret_cast<uintptr_t>(action));
    return id;
}

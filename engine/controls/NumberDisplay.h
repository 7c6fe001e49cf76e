#pragma once
// Glyph-image text specialised for integers: a ten-frame digit image gives
// "0" to "9", an optional suffix follows the number, and a timed action can
// count the value towards a target.
#include <cstdint>
#include <string>

#include "engine/controls/SpriteFontText.h"

class NumberDisplay : public SpriteFontText {
public:
    NumberDisplay() = default;
    ~NumberDisplay() override = default;

    virtual void CreateDigits(const char* imageName, uint32_t textFlags);
    virtual int32_t GetValue() const { return value_; }
    virtual void SetValue(int32_t value);
    // Shown from the next refresh on.
    virtual void SetSuffix(const char* text);
    virtual void ClearSuffix();
    virtual void AddValue(int32_t delta);
    virtual void Refresh();
    // 0 when no action could be made.
    virtual uint64_t CountTo(int32_t target, int32_t step, uint32_t intervalMs, const EngineMessage* completion);
    virtual void StopCounting() { CancelObjectActions(GetId()); }

    // One run of a count: true when the target is reached.
    bool CountStep(int32_t target, int32_t step);

private:
    int32_t value_ = 0;
    std::string suffix_;
};

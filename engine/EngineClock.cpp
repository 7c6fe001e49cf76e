#include "engine/EngineClock.h"

#include "platform/Clock.h"

SystemEngineClock::SystemEngineClock()
    : startCounter_(static_cast<int64_t>(platform::MonotonicNs())), startTick_(platform::TickCountMs()) {}

uint32_t SystemEngineClock::GetTime() {
    const int64_t counted = static_cast<int64_t>(platform::MonotonicNs()) - startCounter_;
    // counted * 1000 / frequency without the overflow of the product.
    const int64_t elapsed = counted / (kFrequency / 1000);
    if (elapsed >= last_) {
        last_ = elapsed;
        return static_cast<uint32_t>(elapsed);
    }
    // The counter went backwards: fall back to the tick count. The wrapped
    // case is 1 ms short of the modular difference, as the engine always had it.
    const uint32_t t = platform::TickCountMs();
    const uint32_t b = startTick_;
    const uint32_t result = t >= b ? t - b : 0xFFFFFFFFu - b + t;
    last_ = result;
    return result;
}

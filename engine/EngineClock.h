#pragma once
// The engine's millisecond time source. The built-in clock counts from its
// construction on the platform's monotonic counter and never goes backwards
// while that counter behaves; tests drive it through the platform's manual
// clock.
#include <cstdint>

class EngineClock {
public:
    virtual ~EngineClock() = default;
    // Elapsed milliseconds since the clock started.
    virtual uint32_t GetTime() = 0;
    // Kept for the interface's shape; nothing calls it and the built-in clock
    // answers 0.
    virtual int32_t Adjust(int32_t a, int32_t b) = 0;
};

class SystemEngineClock : public EngineClock {
public:
    SystemEngineClock();
    uint32_t GetTime() override;
    int32_t Adjust(int32_t, int32_t) override { return 0; }

private:
    // The monotonic counter counts nanoseconds; a constant frequency lets the
    // conversion compile to a multiplication.
    static constexpr int64_t kFrequency = 1000000000;
    int64_t startCounter_ = 0;
    int64_t last_ = 0;
    uint32_t startTick_ = 0;
};

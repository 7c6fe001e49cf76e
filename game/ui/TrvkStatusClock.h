#pragma once
// The clock's second tick at the table: the start countdown between games,
// the turn clock's countdown, the overtime reports to the server and the
// pace of automatic play. The view owns the displays; this class keeps the
// two tick counts and decides, calling back through the hooks.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>

inline constexpr int32_t TRVK_SUB_OVERTIME_REPORT = 19840327;

class ITrvkClockHost {
public:
    virtual ~ITrvkClockHost() = default;
    // A display's value, or -1 when it does not exist or is hidden.
    virtual int GetStartCountdown() = 0;
    virtual void SetStartCountdown(int value) = 0;
    virtual int GetTurnClock() = 0;
    virtual void SetTurnClock(int value) = 0;
    virtual uint32_t GetTableStatus() = 0;
    virtual bool IsLookOn() = 0;
    virtual bool IsAutoPlay() = 0;
    virtual int GetCurrentChair() = 0;
    virtual int GetOwnChair() = 0;
    // The trick's first chair, -1 before the lead.
    virtual int GetTrickLeader() = 0;
    // False when btnThrow exists and is hidden.
    virtual bool IsThrowButtonAvailable() = 0;
    // The game's overtime handler, which plays for the user.
    virtual void OnOvertime() = 0;
    virtual void SendGameData(int32_t subId) = 0;
};

class TrvkClockTick {
public:
    explicit TrvkClockTick(ITrvkClockHost& host) : host_(host) {}

    // Once a second.
    void OnClockTick();
    // Plays for the user every 2nd tick when following, every 4th when leading.
    void AutoAction();
    // Trick play begins.
    void ResetAutoTicks() { autoTicks_ = 0; }

    int GetOvertimeTicks() const { return overtimeTicks_; }
    int GetAutoDivisor() const { return autoDivisor_; }

private:
    ITrvkClockHost& host_;
    int overtimeTicks_ = 0;
    int autoTicks_ = 0;
    int autoDivisor_ = 2;
};

#pragma once
// The turn clock at the game's table: where it stands for each seat, the
// seconds each table status gives a turn, and the view's side of the
// second tick (the tick's rules are TrvkClockTick's).
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>

#include "game/ui/TrvkStatusClock.h"
#include "game/ui/TrvkStatusPicture.h"

class CTrvkTableView;

// What moves the own seat's clock.
struct TrvkClockSeat {
    bool lookOn = false;
    bool playing = false;     // trick play (status bit 0x100)
    bool leading = false;     // the trick has no lead yet
    bool remindButton = false;  // [GAMESET] HaveRemindBtn
    bool smallWorkArea = false;
};

// The clock's centre for a seat in a main game of width w and height h,
// with the own card height s1 (setting 50019) and the board height s2
// (50016), relative to the main game's left top corner.
TrvkPoint TrvkClockPoint(int seat, int w, int h, int s1, int s2, const TrvkClockSeat& own);

// A turn's seconds by table status, from the game data's waits.
struct TrvkTurnWaits {
    int bid = 0;
    int call = 0;
    int bottom = 0;
    int play = 0;
};
int TrvkTurnSeconds(uint32_t status, const TrvkTurnWaits& waits);

// The clock tick's view of the table.
class TrvkViewClockHost final : public ITrvkClockHost {
public:
    explicit TrvkViewClockHost(CTrvkTableView& view) : view_(view) {}

    int GetStartCountdown() override;
    void SetStartCountdown(int value) override;
    int GetTurnClock() override;
    void SetTurnClock(int value) override;
    uint32_t GetTableStatus() override;
    bool IsLookOn() override;
    bool IsAutoPlay() override;
    int GetCurrentChair() override;
    int GetOwnChair() override;
    int GetTrickLeader() override;
    bool IsThrowButtonAvailable() override;
    void OnOvertime() override;
    void SendGameData(int32_t subId) override;

private:
    CTrvkTableView& view_;  // the owner
};

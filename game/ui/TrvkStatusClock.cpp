/*
 * Each tick lowers the visible countdowns by one; once the turn clock stands at 0, further ticks
 * count as overtime, and the first of them calls the overtime handler.
 */
#include "game/ui/TrvkStatusClock.h"

void TrvkClockTick::OnClockTick() {
    const int countdown = host_.GetStartCountdown();
    if (countdown > 0 && !host_.IsLookOn() && (host_.GetTableStatus() & 0x2) != 0) host_.SetStartCountdown(countdown - 1);
    const int clock = host_.GetTurnClock();
    if (clock < 0) return;  // no clock, or hidden
    if (clock >= 1) {
        overtimeTicks_ = 0;
        host_.SetTurnClock(clock - 1);
        if (host_.IsAutoPlay() && !host_.IsLookOn()) AutoAction();
        return;
    }
    if (overtimeTicks_ == 0) host_.OnOvertime();
    ++overtimeTicks_;
    // The server hears of an overrun on the 3rd, 13th, 23rd ... tick at 0.
    if (overtimeTicks_ > 0 && overtimeTicks_ % 10 == 3 && !host_.IsLookOn()) host_.SendGameData(TRVK_SUB_OVERTIME_REPORT);
}

void TrvkClockTick::AutoAction() {
    if (host_.IsLookOn() || host_.GetCurrentChair() != host_.GetOwnChair() || !host_.IsThrowButtonAvailable()) return;
    autoDivisor_ = host_.GetTrickLeader() == -1 ? 4 : 2;
    // With a divisor of 4, three eligible ticks only count and the fourth acts; ticks that return
    // above leave the count unchanged.
    if (++autoTicks_ < autoDivisor_) return;
    autoTicks_ = 0;
    host_.OnOvertime();
}

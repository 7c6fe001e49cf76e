#pragma once
// The frame's view of the game's table state. The frame and the card-game
// layer know only this interface; the game implements it with its game data,
// which the application returns from CGameApp::GetGameState.
//
// It also carries what the frame's exit flow needs: how many forced-exit
// requests the player made and when the last one went out. Those two live for
// the whole process: the game's Reset replaces this one and keeps them, so
// only a refusal answer (the tick) clears either.
//
// Thread rule: main thread only.
#include <cstdint>

class IGameState {
public:
    // A new request is refused this long after the last one.
    static constexpr uint32_t kExitRequestWaitMs = 30000;
    // No more requests are offered after this many.
    static constexpr int kMaxForceQuitRequests = 2;

    IGameState() = default;
    virtual ~IGameState() = default;
    IGameState(const IGameState&) = delete;
    IGameState& operator=(const IGameState&) = delete;

    // Bit 0x1 of the table status word.
    virtual bool IsRunning() = 0;
    virtual int GetStatusValue() = 0;
    virtual bool IsChairReady(int chair) = 0;
    virtual uint32_t GetStatus() = 0;
    virtual void SetStatus(uint32_t status) = 0;
    // Words of the game's table record.
    virtual int32_t GetRecordField32() = 0;
    virtual int32_t GetBaseSilver() = 0;
    virtual int32_t GetRecordField40() = 0;
    virtual int GetCurrentChair() = 0;
    virtual int GetBankerChair() = 0;
    virtual void ClearTableRecord() = 0;
    virtual void SetInfoValue(int value) = 0;
    // The body of a chair-ready notice.
    virtual void SetChairReady(const uint8_t* body) = 0;
    virtual void Reset() {
        forceQuitCount_ = 0;
        lastExitRequestTick_ = 0;
    }

    int GetForceQuitCount() const { return forceQuitCount_; }
    uint32_t GetLastExitRequestTick() const { return lastExitRequestTick_; }
    // The player sent an exit request at `tick`.
    void CountExitRequest(uint32_t tick) {
        ++forceQuitCount_;
        lastExitRequestTick_ = tick;
    }
    // The other players refused: the player may ask again at once.
    void ClearExitRequestTick() { lastExitRequestTick_ = 0; }
    // True while a request sent less than 30 s before `now` keeps a new one back.
    bool IsExitRequestWaiting(uint32_t now) const {
        return lastExitRequestTick_ != 0 && now - lastExitRequestTick_ < kExitRequestWaitMs;
    }

private:
    int32_t forceQuitCount_ = 0;
    uint32_t lastExitRequestTick_ = 0;
};

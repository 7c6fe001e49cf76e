#pragma once
// The frame's base of the table scene, "MainGame": the idle-kick timer that
// asks an idle player to leave, the silver check, the allowance and silver
// reward requests with their wait texts, and the frame events it hands to
// overridable handlers. The card-game layer derives the table view from it.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>

#include "engine/PanelObject.h"

class CGameFrame;
class IGameState;
class MessageQueueObject;

inline constexpr uint32_t MAINGAME_EVENT_QR_NOTICE = 80000063;
inline constexpr uint32_t MAINGAME_EVENT_PLAYER_MESSAGE = 80000064;
inline constexpr uint32_t MAINGAME_EVENT_LOTTERY_STATUS = 80000066;
inline constexpr uint32_t MAINGAME_EVENT_LOTTERY_STATUS2 = 80000067;
inline constexpr uint32_t MAINGAME_EVENT_LOTTERY_WIN = 80000068;
inline constexpr uint32_t MAINGAME_EVENT_LOTTERY_BROADCAST = 80000069;
inline constexpr uint32_t MAINGAME_EVENT_SYSTEM_NOTICE = 80000070;
inline constexpr uint32_t MAINGAME_EVENT_TASK_REWARD_FAILED = 80000071;
inline constexpr uint32_t MAINGAME_EVENT_IDLE_KICK = 80000103;

class CMainGame : public PanelObject {
public:
    // Where the table data keeps the idle-kick seconds.
    static constexpr size_t kIdleSecondsOffset = 56;
    // Where a QR-code notice keeps its text.
    static constexpr size_t kQrTextOffset = 32;

    CMainGame() = default;
    ~CMainGame() override = default;

    // Every code answers 1; the eight handlers get the notice's body.
    int OnEvent(const EngineMessage& message) override;

    virtual void ArrangeTable() {}
    // The replay player's panel ("ReplayPlayer"), made only when the
    // application records or plays replays (this game does neither).
    virtual void CreateReplayPlayer();
    virtual void RearrangeTable() {}
    virtual void ClearCards() {}
    virtual void RefreshTable() {}
    // The idle-kick seconds from the table data, with game options 0x40 and 0x80.
    virtual void ReadIdleSeconds();
    // One timer at most: the idle kick after the seconds, when above 0.
    virtual void ArmIdleTimer();
    virtual void CancelIdleTimer();
    virtual void SendStateQuery();
    virtual void QueryAllowance(int a);
    virtual void TakeAllowance(int a, int b);
    virtual void TakeAllowanceEx(int a, int b);
    virtual void TakeSilverReward(int a);
    virtual void OnQrCodeNotice(const uint8_t* /*body*/) {}
    virtual void OnPlayerMessage(const uint8_t* /*body*/) {}
    virtual void OnLotteryStatus(const uint8_t* /*body*/) {}
    virtual void OnLotteryStatus2(const uint8_t* /*body*/) {}
    virtual void OnLotteryWin(const uint8_t* /*body*/) {}
    virtual void OnLotteryBroadcast(const uint8_t* /*body*/) {}
    virtual void OnSystemNotice(const uint8_t* /*body*/) {}
    virtual void OnTaskRewardFailed(const uint8_t* /*body*/) {}

    IGameState* GetGameState();
    CGameFrame* GetGameFrame();
    // The root scene's queue; the frame makes it only in match mode.
    MessageQueueObject* GetMessageQueue() { return nullptr; }

    int GetIdleSeconds() const { return idleSeconds_; }
    uint64_t GetIdleTimerId() const { return idleTimerId_; }

private:
    // TakeAllowance, or TakeAllowanceEx with the request's second form.
    void Take(int a, int b, bool isSecondForm);

    uint64_t idleTimerId_ = 0;
    int idleSeconds_ = -1;
};

#pragma once
// The client's picture of its table: the table status word and its steps, a
// ready mark per chair, the client's copy of the game's table record and the
// last result record. The notification handlers write it when the server
// reports a step; the table view and the bars read it. Chairs read from a
// record index its arrays only inside 0-3.
//
// Status values the client writes: 0x20 at a new game (the deal record's own
// word then replaces it), 0x21 when the view starts the deal, 0x41 after the
// auction or the banker's trump, 0x101 in trick play, 0x2 between games.
//
// Thread rule: main thread only.
#include <cstdint>

#include "frame/GameState.h"
#include "game/TrvkMessages.h"
#include "rules/TableBase.h"
#include "rules/TrvkRecords.h"

class CGameApp;

class CTrvkGameData : public IGameState {
public:
    // The application (not owned, may be null) says whether the client runs
    // in the offline test mode.
    explicit CTrvkGameData(CGameApp* app = nullptr);
    ~CTrvkGameData() override;

    // The frame's interface.
    bool IsRunning() override { return (GetStatus() & TABLE_STATUS_PLAYING) != 0; }
    int GetStatusValue() override { return record_.header.allFlag4000; }
    bool IsChairReady(int chair) override;
    uint32_t GetStatus() override { return static_cast<uint32_t>(record_.header.status); }
    void SetStatus(uint32_t status) override { record_.header.status = static_cast<int32_t>(status); }
    int32_t GetRecordField32() override { return record_.header.gamesPlayed; }
    int32_t GetBaseSilver() override { return record_.header.silverUnit; }
    int32_t GetRecordField40() override { return record_.header.baseScore; }
    int GetCurrentChair() override { return record_.header.turnChair; }
    int GetBankerChair() override { return record_.header.banker; }
    void ClearTableRecord() override;
    void SetInfoValue(int value) override { record_.header.turnChair = value; }
    // A 201160 body: the chair at +12, which the handler checked.
    void SetChairReady(const uint8_t* body) override;
    // Ready marks cleared and status 0x20; the exit-request counts stay.
    void Reset() override;
    // The score bar's colour threshold of the caught points: this game has
    // none, so every total shows red.
    int GetPointThreshold() const { return 0; }

    const TrvkResultInfo& GetResultRecord() const { return result_; }
    const TrvkTableInfo& GetTableRecord() const { return record_; }
    TrvkTableInfo& GetTableRecord() { return record_; }
    // Null outside chairs 0-3.
    const ChairBlock* GetChairBlock(int chair) const;

    int GetCallCount() const { return record_.lastCallCount; }
    int GetCalledCard() const { return record_.lastCallCard; }
    int GetCallerChair() const { return record_.lastCallChair; }
    int GetTrumpSuit() const { return record_.recordedTrumpSuit; }
    int GetTrumpValue() const { return record_.recordedTrumpRank; }
    int GetDealTrumpRank() const { return record_.header.trumpRank; }
    // The level of the chair after the banker; 2 when the banker is no chair.
    int GetOpponentLevel() const;
    static bool IsPartner(int a, int b) { return b == a || b == (a + 2) % kTrvkChairs; }
    // 2 outside chairs 0-3.
    int GetChairLevel(int chair) const;
    int32_t GetRecordField68() const { return record_.header.constant90; }
    int32_t GetRecordField72() const { return record_.header.constant3; }
    int GetBidWaitSeconds() const;
    int GetCallWaitSeconds() const;
    int GetBottomWaitSeconds() const;
    int GetPlayWaitSeconds() const;
    int32_t GetRecordField104() const;
    int32_t GetRecordField100() const;
    void SetRecordField36(const int32_t* value) { record_.header.silverUnit = *value; }
    void SetBankerChair(int chair) { record_.header.banker = chair; }
    void SetCallerChair(int chair) { record_.lastCallChair = chair; }
    void SetCalledCard(int card) { record_.lastCallCard = card; }
    void SetCallCount(int count) { record_.lastCallCount = count; }
    void SetTrumpSuit(int suit) { record_.recordedTrumpSuit = suit; }
    void SetTrumpValue(int value) { record_.recordedTrumpRank = value; }
    bool IsAuction() { return (GetStatus() & TABLE_STATUS_AUCTION) != 0; }
    bool IsCalling() { return (GetStatus() & TABLE_STATUS_CALL_TRUMP) != 0; }
    bool IsBankerTurn() { return (GetStatus() & TABLE_STATUS_BOTTOM) != 0; }
    bool IsPlaying() { return (GetStatus() & TABLE_STATUS_THROW) != 0; }

    // Record setters from checked bodies.
    void SetAuctionResult(int banker) { SetBankerChair(banker); }
    void SetTrumpInfo(const TrumpCallMessage& call);
    // A count of 0 is taken as 1.
    void SetTrumpSet(int banker, int card, int suit, int value, int count);
    void SetBottomBuried(int banker) { SetBankerChair(banker); }
    void SetDealCall(const DealCallMessage& call);
    // The last bid value of the auction that was not a pass; 0 before one.
    void SetLastBidValue(int value) { lastBidValue_ = value; }
    int GetLastBidValue() const { return lastBidValue_; }
    // Ready marks cleared, the 384 bytes over the head of the record (their
    // status word replaces 0x20), the result cleared, no call yet.
    void StartNewGame(const TrvkDealInfo& deal);
    // Status 2, the result kept, the next game's levels, banker and base;
    // the trump value follows the banker's level only for a banker in 0-3.
    void SetGameResult(const TrvkResultInfo& result);
    // Status 0x101, the banker leads.
    void SetTrumpTurned(const TrumpTurnedNotice& turned);

private:
    static constexpr int kReadyBit = 0x2;

    bool IsOfflineTest() const;

    CGameApp* app_;  // not owned
    int32_t chairFlags_[kMaxChairs] = {};
    TrvkTableInfo record_{};
    TrvkResultInfo result_{};
    int lastBidValue_ = 0;
};

#pragma once
// CTrvkTable: this game's table. Its constructor fixes the game's parameters
// and card callbacks; it keeps its own TrvkTableInfo as working state (the
// own record) and builds from it a copy for each chair and for lookers-on,
// in which no one sees a card that view may not see. It deals in its own
// way: 216 shuffled cards, card j to chair j mod 4, the banker's call-wait
// turn under status 0x21.
//
// The calls, the bottom, the levels and the play rules of the later rule
// parts add their overrides to this class as they arrive.
#include <memory>
#include <string>
#include <vector>

#include "rules/CardTable.h"

class CTrvkTable : public CCardTable {
public:
    // The 31 arguments of the game, in their order (see CCardTable).
    CTrvkTable(int tableId, int baseFactor, int levelUnit, int chairCount, int options, int sixth,
               int seventh, int cardCount, int deckCount, int handSize, int bottomSize,
               int kindCount, int kindStride, int secondKindCount, const int* minimumUnits,
               int playWait, int argument17, int autoPlayWait, int topBid, int bottomBid,
               int defaultBid, int auctionWait, int callWait, int bottomWait, int scoreStep,
               int scoreThreshold, int startRank, int topRank, CardSuitFn suit, CardValueFn value,
               CardOrderFn order);
    ~CTrvkTable() override;

    void ResetGame(int full) override;
    void ResetRound() override;
    void ChooseBanker() override;
    void OnBeforeStart() override;
    int GetStartInfoSize() override;
    int BuildStartInfo(void* record, int length) override;
    int GetTableInfoSize() override;
    int BuildTableInfo(void* record, int length, int chair, int lookOnView) override;
    int GetDealInfoSize() override;
    int BuildDealInfo(void* record, int length, int chair, int headerOnly) override;
    int GetResultInfoSize() override;
    int BuildResultInfo(void* result, int length, int extra) override;
    int IsPartner(int a, int b) override;
    int ChooseFirstBanker() override;
    int GetStartBanker() override;
    void EnterPlaying() override;
    int GetTimeoutChair(int turnChair, int seconds) override;
    int AllOthersAgreed(int chair) override;
    void ReadThrowWaits() override;
    std::string GetSettingsPath() override;
    int FirstCardOfChair(int chair) override;
    int CheckDeck() override;
    void BuildRecordHeader(void* record, int length) override;
    void EndAuction() override;
    void EndTrumpCall() override;
    void EndBottom() override;
    void EnterThrow() override;
    int GetPhaseWaitTime() override;
    int GetSuit(int card) override;
    int GetValue(int card) override;
    CardRecord* FindCardRecord(int card) override;
    int GetServerTrumpRank(const void* record, int length) override;
    virtual int IsGameMessage(int id);

    virtual int DealCardTo(int chair);
    virtual int MoveCard(int fromChair, int toChair, int card);
    virtual int KindIndexOf(const int* suit, const int* value);
    virtual int CanPlayExtra();
    virtual int HasTwoAndAce(const int* counts, int suit);

    // The own record, made fresh on first use.
    TrvkTableInfo* GetOwnRecord();
    int32_t* GetOwnRecordPart();  // from word 96
    ChairBlock* GetChairBlock(int chair);
    // The chair's dealt hand (54 codes, -1 when missing), or null before the first deal.
    const int* GetInitialHand(int chair) const;
    int GetMaxAuction() const { return maxAuction_; }
    int GetOperateTime() const { return operateTime_; }
    // [basescore] of this table: the next game's base score when positive.
    int ReadBaseScoreSetting();

protected:
    int CyclesWordIndex() const override { return 120; }
    int NextBankerWordIndex() const override { return 129; }
    void ReadGameSet();
    void SetBlocksOperateTime(int seconds);

    std::vector<int> initialHands_;  // 216 codes, 54 a chair; empty before the first deal
    std::unique_ptr<TrvkTableInfo> own_;
    int operateTime_ = 30;
    uint32_t dealStartTick_ = 0;
    int callType_ = 0;
    int maxAuction_ = 5;
    int bottomPoints_ = 0;
    int bottomMultiplier_ = 0;
};

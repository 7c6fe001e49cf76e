#pragma once
// CCardTable: what every card game of the platform adds to the table base:
// the deck parameters, each chair's hand as a card-count array, the bottom,
// the trump suit and rank, each chair's level, the score history of the last
// 30 games, the bidding and trump-call state and the phase steps of the
// status word. Its constructor installs the suit, value and order card
// callbacks for the whole process (rules/CardCodes.h).
//
// The bids, calls, levels and play analysis of the later rule parts add
// their operations to this class as they arrive.
#include <string>
#include <vector>

#include "rules/CardCodes.h"
#include "rules/TableBase.h"

// One bid of the auction.
struct BidEntry {
    int32_t chair;
    int32_t pass;
    int32_t value;
    int32_t words[4];
};

// A chair's last trump call.
struct CallEntry {
    int32_t requestWord4;
    int32_t suit;
    int32_t value;
    int32_t count;
    int32_t requestWord8;
    int32_t spare[4];
};

class CCardTable : public CTableBase {
public:
    // The seven arguments of CTableBase, then the deck, the waits, the bids,
    // the levels and the three card callbacks. minimumUnits (16 entries) is
    // copied when given.
    CCardTable(int tableId, int baseFactor, int levelUnit, int chairCount, int options, int sixth,
               int seventh, int cardCount, int deckCount, int handSize, int bottomSize,
               int kindCount, int kindStride, int secondKindCount, const int* minimumUnits,
               int playWait, int argument17, int autoPlayWait, int topBid, int bottomBid,
               int defaultBid, int auctionWait, int callWait, int bottomWait, int scoreStep,
               int scoreThreshold, int startRank, int topRank, CardSuitFn suit, CardValueFn value,
               CardOrderFn order);
    ~CCardTable() override;

    void ResetGame(int full) override;
    void ClearChair(int chair) override;
    void ResetRound() override;
    int StartGame(int* failedChair, const StartParameters& parameters) override;
    void StartFromServer(const void* record, int length) override;
    int GetStartInfoSize() override;
    int BuildStartInfo(void* record, int length) override;
    int BuildTableInfo(void* record, int length, int chair, int lookOnView) override;
    int BuildDealInfo(void* record, int length, int chair, int headerOnly) override;
    int GetResultInfoSize() override;
    int BuildResultInfo(void* result, int length, int extra) override;
    int GetResultFlagsA(const void* result, int length) override;
    int GetResultFlagsB(const void* result, int length) override;
    int IsIdle() override;
    int IsPartner(int a, int b) override;
    void EnterPlaying() override;
    int IsWinningChair(const void* result, int length, int chair) override;
    int CanLeave(int a) override;
    int GetTimeoutChair(int turnChair, int seconds) override;

    virtual void ReadThrowWaits();
    virtual std::string GetSettingsPath();
    virtual int FirstCardOfChair(int chair);
    virtual int NoCardB();
    virtual int CollectCardsOfKinds(const int* kindCounts, const int* cards, int n, int* out);
    virtual int PickCardsByCounts(const int* kindCounts, int* out, int chair);
    virtual int TakeCardOfKind(CardRecord* records, int count, int chair, int kind);
    virtual int CountKinds(const int* counts);
    virtual int CountKindsB(const int* counts);
    virtual int KindOfCard(int card);
    virtual int FirstKind(const int* counts);
    virtual int FirstKindB(const int* counts);
    virtual int Deal();
    virtual int DealFromOrder(const std::vector<int>& order);
    virtual int HasDealEnded();
    virtual int ChooseFirstBankerB();
    virtual int GetHandSize();
    virtual int CheckDeck();
    virtual int GetHalfDeck();
    virtual int HasBottom();
    virtual int GetBanker();
    virtual int GetChairRandom();
    virtual int GetBankerB();
    virtual int IsDefenderTurn();
    virtual void BuildRecordHeader(void* record, int length);
    virtual void EndAuction();
    virtual void EndTrumpCall();
    virtual void EndBottom();
    virtual void EnterThrow();
    virtual int GetStatusWait();
    virtual int GetPhaseWaitTime();
    virtual int GetTurnChairB();
    virtual int PlayCards(const PlayRecord* play);
    virtual int GetTrickWinner();
    virtual int CheckHookA();
    virtual int AfterPlay();
    virtual int GetSuit(int card);
    virtual int GetValue(int card);
    virtual int GetPointsOfCard(int card);
    virtual void AddTrickPoints();
    virtual int AwardTrickPoints();
    virtual int GetChairHand();
    virtual int AllOwnedBy(int chair, const int* cards, int n);
    virtual CardRecord* FindCardRecord(int card);
    virtual int CountValidCodes(const int* cards, int n);
    virtual int GetPartnerChair(int chair);
    virtual int AssignBankerSides();
    virtual int CheckHookB();
    virtual int GetStartTrumpSuit();
    virtual int GetStartTrumpRank();
    virtual int InitChairRanks();
    virtual int GetServerTrumpSuit();
    // The rank of the next banker a result record names; the current trump
    // rank for any other record or a chair outside the game.
    virtual int GetServerTrumpRank(const void* record, int length);
    virtual int GetCardSlot(int suit, int value);
    virtual int SumPoints(int ignored, const int* cards, int ignored2);
    virtual int SumBottomPoints(const int* cards);
    virtual int CheckHookC();
    virtual int CheckHookD();
    virtual int CheckHookE();
    virtual int GetChairCardCount(int chair);
    virtual int GetDefenderPoints();
    virtual int CheckHookF();
    virtual int CheckHookG();
    virtual void GiveBottomToBanker();
    virtual void BuryCards(const int* cards, int n);
    virtual int TractorTypeOfUnit(int unit);
    virtual int SetTypeOfUnit(int unit);

    int GetTrumpSuit() const { return trumpSuit_; }
    int GetTrumpRank() const { return trumpRank_; }
    void SetTrumpSuit(int suit) { trumpSuit_ = suit; }
    void SetTargetLevel(int level) { targetLevel_ = level; }
    int GetChairRank(int chair) const { return IsChair(chair) ? chairRanks_[chair] : 0; }
    void SetChairRank(int chair, int rank) { if (IsChair(chair)) chairRanks_[chair] = rank; }
    const int* GetHand(int chair) const { return IsChair(chair) ? hands_[chair] : nullptr; }
    int GetCallWait() const { return callWait_; }
    int GetBottomWait() const { return bottomWait_; }
    int GetAuctionWait() const { return auctionWait_; }
    int GetAutoPlayWait() const { return autoPlayWait_; }
    int GetFirstPlayWait() const { return firstPlayWait_; }
    int GetOtherPlayWait() const { return otherPlayWait_; }
    int GetScoreHistory(int chair, int game) const { return scoreHistory_[chair][game]; }
    void SetScoreHistory(int chair, int game, int value) { scoreHistory_[chair][game] = value; }
    void SetScoreTotal(int chair, int value) { scoreTotals_[chair] = value; }

protected:
    // Words of a result record that the result flags and the winner read.
    virtual int CyclesWordIndex() const { return kCardResultCyclesWord; }
    virtual int NextBankerWordIndex() const { return kCardResultNextBankerWord; }
    // The word of a result record, or `fallback` when the record is too short.
    static int ResultWord(const void* result, int length, int word, int fallback);

    int cardCount_;
    int deckCount_;
    int handSize_;
    int bottomSize_;
    int kindCount_;
    int kindStride_;
    int secondKindCount_;
    int minimumUnits_[16] = {};
    int firstPlayWait_;
    int otherPlayWait_;
    int argument17_;
    int autoPlayWait_;
    int topBid_;
    int bottomBid_;
    int defaultBid_;
    int auctionWait_;
    int callWait_;
    int bottomWait_;
    int scoreStep_;
    int scoreThreshold_;
    int startRank_;
    int topRank_;
    int scoreHistory_[kMaxChairs][kHistoryGames] = {};
    int scoreTotals_[kMaxChairs] = {};
    int targetLevel_ = 0;
    int trumpSuit_ = 0;
    int trumpRank_ = 0;
    int chairRanks_[kMaxChairs] = {};
    int hands_[kMaxChairs][kKindCount] = {};
    int bottomCards_[32] = {};
    int bidCount_ = 0;
    BidEntry bids_[32] = {};
    int currentBid_ = 0;
    int bidWord_ = 0;
    int secondHands_[kMaxChairs][kKindCount] = {};
    int eightWords_[8] = {};
    int oneWord_ = 0;
    int callCount_ = 0;
    int lastCaller_ = -1;
    CallEntry calls_[kMaxChairs] = {};
    int callWord_ = 0;
};

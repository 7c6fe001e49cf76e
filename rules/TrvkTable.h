#pragma once
// CTrvkTable: this game's table. Its constructor fixes the game's parameters
// and card callbacks; it keeps its own TrvkTableInfo as working state (the
// own record) and builds from it a copy for each chair and for lookers-on,
// in which no one sees a card that view may not see. It deals in its own
// way: 216 shuffled cards, card j to chair j mod 4, the banker's call-wait
// turn under status 0x21.
//
// Its overrides are where this game plays otherwise than the base card
// table: the calls and the bottom, the levels, the play rules and the trick
// flow, split by phase over TrvkTable*.cpp.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rules/CardTable.h"
#include "rules/ThrowMessage.h"

struct FollowMemo;
class SettingsFile;

class CTrvkTable : public CCardTable {
public:
    // The 31 arguments of the game, in their order (see CCardTable).
    CTrvkTable(int tableId, int baseFactor, int levelUnit, int chairCount, int options, int sixth, int seventh,
               int cardCount, int deckCount, int handSize, int bottomSize, int kindCount, int kindStride,
               int secondKindCount, const int* minimumUnits, int playWait, int argument17, int autoPlayWait, int topBid,
               int bottomBid, int defaultBid, int auctionWait, int callWait, int bottomWait, int scoreStep,
               int scoreThreshold, int startRank, int topRank, CardSuitFn suit, CardValueFn value, CardOrderFn order);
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
    // The base step with the settings file read once for the result and the
    // next game's values.
    int EndGame(void* result, int length, int extra, int cancelled, const TitleMap* titles) override;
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

    // ---- Play analysis: this game's rules ----
    int PickCardsByCounts(const int* kindCounts, int* out, int chair) override;
    int GetPlayType(const int* cards, int n, int trumpSuit, int trumpRank) override;
    int IsFiveTenKing(const int* counts, int trumpSuit, int trumpRank) override;
    // Both pick operations are empty in this game: 0, nothing changed.
    int PickBeatingCandidate(const PlayRecord* toBeat, PlayAnalysis* analysis) override;
    int PickBestCandidate(PlayAnalysis* analysis) override;
    int IsTrump(int suit, int value, int jokersOnly, int trumpSuit, int trumpRank) override;
    int CompareSpecialTrumps(int suitA, int valueA, int suitB, int valueB, int firstWins, int jokersOnly, int trumpSuit,
                             int trumpRank) override;
    int CompareTrumpSuitCards(int suitA, int valueA, int suitB, int valueB, int firstWins, int jokersOnly,
                              int trumpSuit, int trumpRank) override;
    int ComparePlainCards(int suitA, int valueA, int suitB, int valueB, int firstWins, int trumpSuit,
                          int trumpRank) override;
    int ComparePlays(const int* first, int firstType, const int* second, int secondType, int trumpSuit,
                     int trumpRank) override;
    int GetTrickWinner() override;
    int CheckThrow(const int* throwCounts, int thrower, const int (*hands)[kKindCount], int fill, int* forced,
                   int trumpSuit, int trumpRank) override;
    int CompareMixedThrowFollow(int n, const int* lead, int leadType, const int* follow, int followType, int* part,
                                int* partType, int trumpSuit, int trumpRank) override;
    int IsTractor(const int* counts, int minimumUnits, int unitSize, int trumpSuit, int trumpRank) override;
    int AreAdjacentKinds(int lower, int higher, int flag, int trumpSuit, int trumpRank) override;
    int AreAdjacentPlainKinds(int suitA, int valueA, int suitB, int valueB, int trumpSuit, int trumpRank) override;
    int IsOffSuitRankCard(int suit, int value, int trumpSuit, int trumpRank) override;
    int NextTrumpSuitKind(int kind, int trumpSuit, int trumpRank) override;
    int DecomposeCounts(int* counts, int suitClass, CombinationLists* lists, int trumpSuit, int trumpRank) override;
    int HasCombination(const CombinationLists* lists, int units, int unitSize) override;
    int TakeCombination(CombinationLists* lists, int units, int unitSize, int* result, int suitClass, int trumpSuit,
                        int trumpRank) override;
    int CountKindInCards(const int* cards, int n, int kind) override;

    virtual int IsJokerSuit(int suit);
    virtual int IsTwo(int suit, int value);
    virtual int IsTwoOrThree(int suit, int value);
    virtual int IsRankCard(int suit, int value, int unused, int unused2, int rank);
    virtual int IsSameColourThree(int suit, int value, int unused, int referenceSuit, int unused2);
    virtual int GetTrumpLevel(int suit, int value, int trumpSuit, int trumpRank);
    virtual int GetTrumpGrade(int suit, int value, int unused, int trumpSuit, int trumpRank);
    virtual int LowestOrderCardOfChair(int chair);
    virtual int PlayTypeOfCounts(const int* counts, int ignored, const int* trumpSuit, const int* trumpRank);

    // Display order of the current trump suit and rank.
    virtual int BuildDisplayOrder(int trumpSuit, int trumpRank);
    virtual int GetKindDisplayOrder(int suit, int value);
    virtual int NextDisplayKind(int kind);
    virtual int SortByDisplayOrder(const int* cards, int n, int* result, int unused);
    virtual int KeepsDisplayOrder(int card);
    int GetCardDisplayOrder(int card) const;

    // Tractor and set helpers of the game.
    virtual int AreAdjacentTrumps(int suitA, int valueA, int suitB, int valueB, int flag, int trumpSuit, int trumpRank);
    virtual int FindSetAmong(const int* size, const int* leastKinds, int* counts, const int* suitClass, int* result,
                             int remove, const int* trumpSuit, const int* trumpRank);
    virtual int HighestKindOfClass(const int* counts, const int* suitClass, const int* trumpSuit, const int* trumpRank);
    virtual int CountUnits(const int* counts, int type);
    virtual int SmallestCount(const int* counts, int type);
    virtual int CountThrowUnits(const PlayRecord* play);
    virtual int UnitsOfType(const int* cards, int type);
    int CountKindsWithAtLeast(const int* counts, int n, int suitClass);

    // Combination lists in the order a lead asks for.
    int DecomposeForLead(int* counts, int suitClass, CombinationLists* lists, int trumpSuit, int trumpRank,
                         int leadType) override;
    virtual int CountCombinations(const CombinationLists* lists, int units, int unitSize, int n);
    virtual int HasCombinationOrTractor(const CombinationLists* lists, int units, int unitSize);
    virtual int SubtractCountArrays(int* counts, const int* other, int n);

    // Five-ten-kings and the throw helpers.
    virtual int CompareFiveTenKingFollow(int n, const int* lead, int leadType, const int* follow, int followType,
                                         int* part, int* partType, int trumpSuit, int trumpRank);
    virtual int FindFiveTenKingSets(int* counts, int suit, int n, int* result, int remove, int trumpSuit,
                                    int trumpRank);
    // `result` holds at least `length` entries.
    virtual int SelectFiveTenKingSets(int* cards, int suit, int n, int* result, int remove, int trumpSuit,
                                      int trumpRank, int length);
    virtual int CountOfSuit(const int* cards, const int* length, const int* suit);
    virtual int TrumpCardsOf(const int* cards, int* result, int trumpSuit, int trumpRank);
    virtual int CardsOfClass(const int* cards, int* result, int n, int suitClass, int trumpSuit, int trumpRank);
    virtual int IsTopOfClass(const int* hand, const int* play, int trumpSuit, int trumpRank);
    virtual int TakeFiveTenKingSets(int* cards, int suit, int* result, int trumpSuit, int trumpRank);
    virtual int TakeTriples(int* cards, int suitClass, int* result, int trumpSuit, int trumpRank);
    virtual int FiveTenKingSetCards(const int* cards, int suit, int trumpSuit, int trumpRank);
    // The suit (0..3) of a list or count array holding exactly one card of
    // those suits, -1 otherwise.
    virtual int SuitOfLoneCard(const int* cards, int n);
    virtual int SuitOfLoneCount(const int* counts);
    // ---- end of play analysis ----

    // ---- Follow rules and hints ----
    int CheckFollowCounts(const int* leadCounts, int leadClass, const int* handCounts, int* followCounts, int fill,
                          int trumpSuit, int trumpRank) override;
    int FollowAnswer(const CombinationLists* lists, int units, int unitSize) override;
    int SuggestFollow(const int* hand, int handLength, int* hint, int leadClass, int n, const int* lead, int trumpSuit,
                      int trumpRank) override;
    // Against a trump five-ten-king lead (by option), the hand's n cards
    // highest in display order; otherwise the base form.
    int SuggestFollowEx(const int* hand, int handLength, int* hint, int leadClass, int n, const int* lead,
                        int trumpSuit, int trumpRank, int ruff) override;
    // The lowest card of the 54-entry list whose kind it holds once, -1 when
    // none; `index` gets its position.
    virtual int LowestSingle(const int* cards, int trumpSuit, int trumpRank, int* index);
    // For each kind upward, as many of the list's cards of that kind as the
    // counts ask, in list order, into `result` (n entries); their number.
    virtual int TakeListCardsForCounts(const int* counts, const int* cards, int n, int* result);
    virtual int IsInHint(int card, const int* hint);
    // Quick selection: the cards of runs of adjacent multiples, and of five,
    // ten and king sets. x, y and z are passed on and not read.
    virtual int SelectMultiples(const int* hand, int length, int* result, int x, int y, int minimum, int z);
    virtual int SelectFiveTenKings(const int* hand, int length, int* result, int x, int y);
    virtual int MarkMultiples(const int* counts, int* marks, int x, int y, int minimum, int z);
    virtual int MarkFiveTenKings(const int* counts, int* marks, int x, int y);
    // ---- end of follow rules and hints ----

    // ---- Throws and tricks ----
    // A throw request or play notification is a ThrowMessage. ValidateThrow:
    // 1 accepted (the cards copied to `result`, 64 entries), -1 refused with
    // the forced play in `result`, 0 rejected; a rejected or refused throw
    // changes nothing.
    virtual int ValidateThrow(const ThrowMessage* request, int* result);
    // Enters an accepted play into the own record; 0.
    virtual int PlayCards(ThrowMessage* request);
    // Closes the trick when it is complete and gives the next turn; 1 when
    // the game's play is over.
    virtual int AfterPlay(ThrowMessage* notification);
    // The chair's cards in hand (54 entries, -1 padded); their number.
    virtual int GetChairHand(int chair, int* result);
    // The chair's play in the current trick (64 entries); its card count.
    virtual int GetPlayOfChair(int chair, int* result);
    virtual void AddTrickPoints(int card);
    virtual int AwardTrickPoints(int chair);
    virtual void SetCardState(int code, int owner, int state);
    virtual void MarkTrickPlayed();
    virtual void MarkTrickTaken();
    virtual void MarkPlayedTaken();
    virtual int GetRecordedTrumpRank();
    virtual void SetRecordedTrumpRank(int rank);
    virtual int UpdateChairTime(int chair);
    virtual int IsChairTurnOver(int chair);
    virtual int NextBiddingChair();
    int GetBottomPoints() const { return bottomPoints_; }
    int GetBottomMultiplier() const { return bottomMultiplier_; }
    int GetPlayOver() const { return playOver_; }
    // ---- end of throws and tricks ----

    // ---- Auction ----
    // The game's auction ends after one round of bids, the best one winning
    // (a later equal bid replacing an earlier one), or at once at the top bid.
    int Bid(const BidMessage* bid, int* over) override;
    int EndAuctionStep() override;
    // ---- end of auction ----

    // ---- Trump calls and the bottom ----
    // The banker's trump setting under 0x40: one card it holds.
    int TrumpCall(const TrumpCallMessage* call) override;
    int EndCalls() override;
    void GiveBottomToBanker() override;
    // `cards` is the bury message (word 3 the chair, the cards from word 8),
    // `n` its length in words.
    void BuryCards(const int* cards, int n) override;
    int BuryBottomStep(const int32_t* message, int words) override;
    int HasRepeatedKind(const int* cards) override;
    // A call during the deal with 1 to 4 trump-rank cards of one suit.
    virtual int DealCall(const DealCallMessage* call);
    // The trump turned: word 1 the chair, word 2 the suit, word 3 the count.
    virtual int TrumpTurned(const int32_t* message);
    virtual int RefreshDisplayOrder();
    int GetCallType() const { return callType_; }
    // ---- end of trump calls and the bottom ----

    // ---- Points and levels ----
    int GetDefenderPoints() override;
    int LevelSteps(const void* result, int length, int* defendersWon) override;
    int ComputeLevelChanges(void* result, int length) override;
    int ComputeChanges(void* result, int length) override;
    void PrepareNextGame(void* result, int length) override;
    void ApplyResultToPlayers(void* result, int length) override;
    void CancelResult(void* result, int length) override;
    // ---- end of points and levels ----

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
    // ---- Throws and tricks state ----
    int playOver_ = 0;  // bit 0x1: the last trick is closed
    // ---- end of throws and tricks state ----
    // ---- Play analysis state ----
    int RecordedTrumpRank() override;
    // The follow rules' memo, made on first use (FollowMemo.h).
    FollowMemo& Memo();
    // CheckFollowCounts once the lead is in the memo.
    int JudgeFollow(const FollowMemo& memo, const int* handCounts, int* followCounts, int fill, int trumpSuit,
                    int trumpRank);
    // Breaks the hand up for the lead type into `lists`, from the memo when
    // it holds this hand.
    void DecomposeHand(const int* handCounts, int leadClass, int leadType, CombinationLists* lists, int trumpSuit,
                       int trumpRank);
    std::unique_ptr<FollowMemo> followMemo_;
    // The settings file as a step that reads several values read it (a deal,
    // the end of a game), while that step runs; null otherwise. StepSettings
    // gives it, or reads the file into `read` outside such a step.
    const SettingsFile* stepSettings_ = nullptr;
    const SettingsFile& StepSettings(std::optional<SettingsFile>& read);
    // GetTrickWinner's last answer for the plays it judged (`plays` after
    // the lead; 0 none), with what it came from.
    struct TrickWinnerMemo {
        int plays = 0;
        int winner = 0;
        RulesState state;
        PlayRecord played[kTrvkChairs];
    };
    TrickWinnerMemo trickWinnerMemo_;
    // The record of each code, as the deal placed them (FindCardRecord).
    int recordOfCode_[kTrvkCards] = {};
    bool recordsIndexed_ = false;
    int displayOrderCards_[kTrvkCards] = {};  // by card code
    int displayOrderKinds_[kTrvkCards] = {};  // by kind index; 64 and above stay 0
    // ---- end of play analysis state ----
};

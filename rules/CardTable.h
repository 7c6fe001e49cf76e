#pragma once
// CCardTable: what every card game of the platform adds to the table base:
// the deck parameters, each chair's hand as a card-count array, the bottom,
// the trump suit and rank, each chair's level, the score history of the last
// 30 games, the bidding and trump-call state and the phase steps of the
// status word. Its constructor installs the suit, value and order card
// callbacks for the whole process (rules/CardCodes.h).
//
// Its rules are split by theme over CardTable*.cpp (auction, calls, play
// analysis, combinations, follows, scoring). Each is virtual, so a game's
// table overrides only the rules it plays differently and calls the base
// for the rest.
#include <memory>
#include <string>
#include <vector>

#include "rules/CardCodes.h"
#include "rules/CombinationLists.h"
#include "rules/PlayTypes.h"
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

// What a remembered answer of a table's rules depends on besides its own
// inputs: the trump suit and rank asked about, the table's own, the options
// word and the card callbacks (their generation).
struct RulesState {
    int trumpSuit = -99;
    int trumpRank = -99;
    int tableTrumpSuit = -99;
    int tableTrumpRank = -99;
    int options = 0;
    unsigned callbacks = 0;
    bool operator==(const RulesState&) const = default;
};

class CCardTable : public CTableBase {
public:
    // The seven arguments of CTableBase, then the deck, the waits, the bids,
    // the levels and the three card callbacks. minimumUnits (16 entries) is
    // copied when given.
    CCardTable(int tableId, int baseFactor, int levelUnit, int chairCount, int options, int sixth, int seventh,
               int cardCount, int deckCount, int handSize, int bottomSize, int kindCount, int kindStride,
               int secondKindCount, const int* minimumUnits, int playWait, int argument17, int autoPlayWait, int topBid,
               int bottomBid, int defaultBid, int auctionWait, int callWait, int bottomWait, int scoreStep,
               int scoreThreshold, int startRank, int topRank, CardSuitFn suit, CardValueFn value, CardOrderFn order);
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

    // ---- Play analysis: classifying, ordering and comparing plays ----
    // Every predicate takes the trump suit (4: none) and trump rank (a value
    // 1..13) it is asked under; comparisons return 1 when the first stays
    // ahead, -1 when the second is higher, 0 when equal, -2 when unordered.
    // Count arrays have 64 entries by kind index.
    virtual int GetPlayType(const int* cards, int n, int trumpSuit, int trumpRank);
    virtual int IsJoker(int card);
    virtual int IsFiveTenKing(const int* counts, int trumpSuit, int trumpRank);
    virtual int FindHighestKindOfCount(const int* counts, int length, int minimum);
    virtual int FindLowestKindAbove(const int* counts, int length, int minimum, uint32_t key);
    virtual int AnalysePlay(int chair, const int* cards, int n, PlayAnalysis* analysis, int flags);
    virtual int PickBeatingCandidate(const PlayRecord* toBeat, PlayAnalysis* analysis);
    virtual int PickBestCandidate(PlayAnalysis* analysis);
    virtual void MoveKindCards(int* target, int targetLength, int* source, int sourceLength, int kind, int n, int suit);
    virtual int TryAddSingle(const int* cards, int n, int valid, PlayAnalysis* analysis);
    virtual int MakeSingle(const int* cards, int n, PlayRecord* record);
    virtual int TryAddPair(const int* cards, int n, int valid, PlayAnalysis* analysis);
    virtual int MakePair(const int* cards, int n, const int* counts, int countsLength, PlayRecord* record);
    virtual int TryAddFiveTenKing(const int* cards, int n, int valid, PlayAnalysis* analysis);
    virtual int MakeFiveTenKing(const int* cards, int n, const int* counts, int countsLength, PlayRecord* record);
    virtual int TryAddTriple(const int* cards, int n, int valid, PlayAnalysis* analysis);
    virtual int MakeTriple(const int* cards, int n, const int* counts, int countsLength, PlayRecord* record);
    virtual int TryAddPairTractor(const int* cards, int n, int valid, PlayAnalysis* analysis);
    virtual int MakePairTractor(const int* cards, int n, const int* counts, int countsLength, PlayRecord* record,
                                int units);
    virtual int TryAddTripleTractor(const int* cards, int n, int valid, PlayAnalysis* analysis);
    virtual int MakeTripleTractor(const int* cards, int n, const int* counts, int countsLength, PlayRecord* record,
                                  int units);
    virtual int AddWholeCandidate(const int* cards, int n, int valid, PlayAnalysis* analysis);

    // Trumps and suit classes.
    virtual int IsTrump(int suit, int value, int jokersOnly, int trumpSuit, int trumpRank);
    virtual int IsTrumpOrSameSuit(int suit, int value, int trumpSuit, int trumpRank);
    virtual int SuitClassOfKind(int kind, int trumpSuit, int trumpRank);
    virtual int SuitClassOfCard(int card, int trumpSuit, int trumpRank);
    // IsTrumpOrSameSuit of the card's suit and value, as 1 or 0.
    int IsCardTrumpOrSameSuit(int card, int trumpSuit, int trumpRank);
    // SuitClassOfCard and IsCardTrumpOrSameSuit of every code 0..215 (as
    // the virtual steps answer), for loops over a hand; null when the trump
    // suit lies outside the cache.
    const int8_t* CardClasses(int trumpSuit, int trumpRank);
    const int8_t* CardTrumps(int trumpSuit, int trumpRank);
    // The kinds 1..63 of which IsTrumpOrSameSuit says yes, as bits (1 <<
    // kind), for counting a hand's trumps from its kind counts.
    uint64_t TrumpOrSameSuitKinds(int trumpSuit, int trumpRank);
    virtual int CountInClass(const int* counts, int suitClass, int trumpSuit, int trumpRank);
    virtual int CountInClassOfCards(const int* cards, int n, int suitClass, int trumpSuit, int trumpRank);
    virtual int CountClasses(const int* cards, int n, int trumpSuit, int trumpRank);
    virtual int SingleSuitClass(const int* counts, int trumpSuit, int trumpRank);

    // Comparing kinds, sets and plays.
    virtual int CompareKinds(int a, int b, int firstWins, int jokersOnly, int trumpSuit, int trumpRank);
    virtual int CompareSpecialTrumps(int suitA, int valueA, int suitB, int valueB, int firstWins, int jokersOnly,
                                     int trumpSuit, int trumpRank);
    virtual int CompareTrumpSuitCards(int suitA, int valueA, int suitB, int valueB, int firstWins, int jokersOnly,
                                      int trumpSuit, int trumpRank);
    virtual int ComparePlainCards(int suitA, int valueA, int suitB, int valueB, int firstWins, int trumpSuit,
                                  int trumpRank);
    virtual int CompareCardKinds(int a, int b, int firstWins, int jokersOnly, int trumpSuit, int trumpRank);
    virtual int CompareCards(int a, int b, int trumpSuit, int trumpRank);
    virtual int CompareSetsByTotal(const int* first, const int* second, int trumpSuit, int trumpRank);
    virtual int CompareSetsByFirstKind(const int* first, const int* second, int trumpSuit, int trumpRank);
    virtual int HighestRankedKind(const int* counts, int jokersOnly, int trumpSuit, int trumpRank);
    virtual int LowestKind(const int* counts, int jokersOnly, int trumpSuit, int trumpRank);
    virtual int LowestCard(const int* cards, int n, int jokersOnly, int trumpSuit, int trumpRank);
    virtual int ComparePlays(const int* first, int firstType, const int* second, int secondType, int trumpSuit,
                             int trumpRank);
    virtual int CompareCardLists(int n, const int* first, int firstType, const int* second, int secondType,
                                 int trumpSuit, int trumpRank);

    // Throws: whether a selection may be led and whether a throw stands.
    // `hands` holds one count array per chair.
    virtual int GetThrowType(const int* otherCards, const int* cards, int n, int trumpSuit, int trumpRank);
    virtual int GetThrowTypeChecked(const int* cards, int n, int trumpSuit, int trumpRank);
    virtual int CheckThrow(const int* throwCounts, int thrower, const int (*hands)[kKindCount], int fill, int* forced,
                           int trumpSuit, int trumpRank);
    virtual int CheckThrowCards(const int* cards, int thrower, const int (*hands)[kKindCount], int fill, int* forced,
                                int trumpSuit, int trumpRank);
    // A follow against a mixed-throw lead: -1 with the matched part and its
    // type filled when the follow can beat it, else 1.
    virtual int CompareMixedThrowFollow(int n, const int* lead, int leadType, const int* follow, int followType,
                                        int* part, int* partType, int trumpSuit, int trumpRank);

    // Tractors and combination search.
    virtual int IsTractor(const int* counts, int minimumUnits, int unitSize, int trumpSuit, int trumpRank);
    virtual int IsTractorRun(const int* counts, int minimumUnits, int unitSize, int trumpSuit, int trumpRank);
    // `units` in: the wanted length (0 any); out: the length found.
    virtual int FindTractor(int minimumUnits, int unitSize, int* counts, int suitClass, int* result, int remove,
                            int* units, int trumpSuit, int trumpRank);
    virtual int FindTractorOfClass(int minimumUnits, int unitSize, int* counts, int suitClass, int* result, int remove,
                                   int* units, int trumpSuit, int trumpRank);
    virtual int FindSet(int size, int* counts, int suitClass, int* result, int remove, int trumpSuit, int trumpRank);
    virtual int AreAdjacentKinds(int lower, int higher, int flag, int trumpSuit, int trumpRank);
    virtual int AreAdjacentSpecialTrumps(int suitA, int valueA, int suitB, int valueB, int flag, int trumpSuit,
                                         int trumpRank);
    virtual int AreAdjacentTrumpSuitKinds(int suitA, int valueA, int suitB, int valueB, int trumpSuit, int trumpRank);
    virtual int AreAdjacentPlainKinds(int suitA, int valueA, int suitB, int valueB, int trumpSuit, int trumpRank);
    virtual int StraddlesTrumpRank(int valueA, int valueB, int trumpRank);
    virtual int IsOffSuitRankCard(int suit, int value, int trumpSuit, int trumpRank);
    virtual int TopPlainKindOfTrumpSuit(int trumpSuit, int trumpRank);
    virtual int NextPlainKind(int kind, int trumpSuit, int trumpRank);
    virtual int NextTrumpSuitKind(int kind, int trumpSuit, int trumpRank);

    // Combination lists: the counts are consumed by the decomposition.
    virtual int DecomposeCounts(int* counts, int suitClass, CombinationLists* lists, int trumpSuit, int trumpRank);
    // The same for the hand or follow of a lead of the given type: the game
    // orders its searches by the lead; the base ignores the type.
    virtual int DecomposeForLead(int* counts, int suitClass, CombinationLists* lists, int trumpSuit, int trumpRank,
                                 int leadType);
    virtual void FreeCombinationLists(CombinationLists* lists);
    virtual int HasCombination(const CombinationLists* lists, int units, int unitSize);
    virtual int TakeCombination(CombinationLists* lists, int units, int unitSize, int* result, int suitClass,
                                int trumpSuit, int trumpRank);
    virtual int RemoveCovered(CombinationLists* lists, int firstList, int unitSize, int* counts, int suitClass,
                              int trumpSuit, int trumpRank);
    virtual int TakeFromCombination(CombinationLists* lists, int list, int unitSize, int position, int units,
                                    int* result, int suitClass, int trumpSuit, int trumpRank);
    virtual int TotalOfLists(const CombinationLists* lists);
    virtual int CollectLists(const CombinationLists* lists, int* result);
    virtual int CountKindsInLists(const CombinationLists* lists, int n);
    virtual int ListsCover(const CombinationLists* lists, const int* counts);
    virtual int SubtractFromLists(CombinationLists* lists, const int* counts, int suitClass, int trumpSuit,
                                  int trumpRank);

    virtual int GetPlayKey(const int* cards, int n, int trumpSuit, int trumpRank);
    virtual int CountKindInCards(const int* cards, int n, int kind);
    virtual int GetTypeKind(int type);
    int AllDistinct(const int* cards, int n);
    // ---- end of play analysis ----

    // ---- Follow rules and hints ----
    // Hands and follows are card lists of the hand's length, -1 padded; the
    // lead is a 64-entry card list. IsLegalFollow is 1 when the follow may be
    // played. The structure check in fill mode adds the cards a follow must
    // hold to `followCounts`; in check mode it is 1 when the follow keeps the
    // lead's structure.
    virtual int IsLegalFollow(const int* hand, int handLength, const int* follow, int followLength, int leadClass,
                              int leadCount, const int* lead, int trumpSuit, int trumpRank);
    virtual int CheckFollowStructure(const int* lead, int length, int leadClass, const int* handCounts,
                                     int* followCounts, int fill, int trumpSuit, int trumpRank);
    virtual int CheckFollowCounts(const int* leadCounts, int leadClass, const int* handCounts, int* followCounts,
                                  int fill, int trumpSuit, int trumpRank);
    // Whether the lists answer a lead combination of k units of size v: 1
    // with such a combination (the game also answers 2 for a pair tractor
    // standing in for a four).
    virtual int FollowAnswer(const CombinationLists* lists, int units, int unitSize);
    // Writes a follow of n cards into `hint` (handLength entries); 1.
    // Takes `units` units of `unitSize` cards from the first combination of
    // lists `units`..15 that has them (unit size at least `unitSize`, or
    // exactly it when `exact`), lowest units first so that what is taken
    // from a tractor is a tractor itself, and adds them to `result`; the rest
    // of that combination goes back into the lists. 0 when none has them.
    virtual int TakeLowestUnits(CombinationLists* lists, int units, int unitSize, int exact, int* result, int suitClass,
                                int trumpSuit, int trumpRank);
    // The hand's cards the lead's structure (its kind counts) demands of
    // `structureClass`, appended to the hint's `given` cards up to `wanted`;
    // the new count.
    int TakeDemandedCards(const int* hand, int handLength, int* hint, int given, int wanted, int structureClass,
                          const int* leadCounts, int trumpSuit, int trumpRank);
    // The base follow hint; `completeFromEnd` completes a short class with
    // cards from the end of the hand backwards.
    int SuggestFollowFrom(const int* hand, int handLength, int* hint, int leadClass, int n, const int* lead,
                          int trumpSuit, int trumpRank, bool completeFromEnd);
    virtual int SuggestFollow(const int* hand, int handLength, int* hint, int leadClass, int n, const int* lead,
                              int trumpSuit, int trumpRank);
    // As SuggestFollow; with `ruff`, a hand void in a plain lead class that
    // holds n trumps is offered trumps shaped like the lead, and a short
    // class is completed from the end of the hand.
    virtual int SuggestFollowEx(const int* hand, int handLength, int* hint, int leadClass, int n, const int* lead,
                                int trumpSuit, int trumpRank, int ruff);
    // ---- end of follow rules and hints ----

    // ---- Auction ----
    // Records and judges one bid; `over` is set to 1 when the auction has
    // ended. 1 when the bid was taken, 0 when it was refused (outside the
    // auction, not from the turn chair, or past the bid table), with nothing
    // changed.
    virtual int Bid(const BidMessage* bid, int* over);
    virtual int EndAuctionStep();
    int GetBidCount() const { return bidCount_; }
    int GetCurrentBid() const { return currentBid_; }
    // ---- end of auction ----

    // ---- Trump calls and the bottom ----
    // A refused call or bury changes nothing; the refused calls are logged.
    virtual int TrumpCall(const TrumpCallMessage* call);
    virtual int CallStep(const TrumpCallMessage* call);
    virtual int CallStatusStep(int lastWord);
    virtual int CallTurnStep(int caller, int lastWord);
    virtual int EndCalls();
    virtual int BankerAfterCalls();
    // The bury message: word 3 the chair, the bottom's cards from word 8 on.
    virtual int BuryBottomStep(const int32_t* message, int words);
    virtual int HasRepeatedKind(const int* cards);
    int GetCallCount() const { return callCount_; }
    int GetLastCaller() const { return lastCaller_; }
    const CallEntry& GetCallEntry(int chair) const { return calls_[chair]; }
    // ---- end of trump calls and the bottom ----

    // ---- Points and levels ----
    // Levels the winning side moves for the defenders' points of the result;
    // `defendersWon` is set to 1 when the defenders take over.
    virtual int LevelSteps(const void* result, int length, int* defendersWon);
    virtual int AdvanceRank(int chair, int steps, int* cycles);
    virtual int ApplyRankChanges(const void* result, int length, int* defendersWon, int* cycles);
    virtual int RankAfterGame(int oldRank, int newRank);
    virtual int NextBanker(const void* result, int length, int defendersWon);
    int ComputeLevelChanges(void* result, int length) override;
    // ---- end of points and levels ----

    int GetTrumpSuit() const { return trumpSuit_; }
    int GetTrumpRank() const { return trumpRank_; }
    void SetTrumpSuit(int suit) { trumpSuit_ = suit; }
    void SetTargetLevel(int level) { targetLevel_ = level; }
    int GetChairRank(int chair) const { return IsChair(chair) ? chairRanks_[chair] : 0; }
    void SetChairRank(int chair, int rank) {
        if (IsChair(chair)) chairRanks_[chair] = rank;
    }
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
    // ---- Play analysis helpers ----
    // The trump rank the kind scores are reckoned against (the game keeps it
    // in its own record; the base has none).
    virtual int RecordedTrumpRank() { return 0; }
    // One throw check pass (all tractors from `topTractorUnit` down, then all
    // sets; or size by size); the beaten part, when one is found, goes to
    // `beaten`.
    int CheckThrowPass(const int* throwCounts, int thrower, const int (*hands)[kKindCount], int suitClass,
                       int interleaved, int topTractorUnit, int* beaten, int trumpSuit, int trumpRank);
    // The mixed-throw follow comparison, starting its tractors at `topUnit`.
    int CompareMixedThrowFollowFrom(int topUnit, int n, const int* lead, const int* follow, int* part, int* partType,
                                    int trumpSuit, int trumpRank);
    // Appends a found combination to the list its unit count names.
    int AppendCombination(CombinationLists* lists, int list, const int* counts);
    // The steps of a decomposition: what FindTractor (with the minimum units)
    // or FindSet (into `list`) would take from the counts called again while
    // they find, each appended to the lists; 0 when a list was full. A
    // tractor search is started only while enough kinds hold a unit, and the
    // sets of a ranked class come in one walk down its ranking.
    int TakeTractors(int unitSize, int minimumUnits, int* counts, int suitClass, CombinationLists* lists, int trumpSuit,
                     int trumpRank);
    int TakeSets(int size, int* counts, int suitClass, CombinationLists* lists, int list, int trumpSuit, int trumpRank);
    // The kinds holding at least `minimum` cards (of the class, or of any
    // class for -1) in the ascending order tractors are sorted by: each kind
    // goes before the first listed kind that ranks above it. Returns how many.
    int SortKindsForTractor(const int* counts, int suitClass, int minimum, int* out, int trumpSuit, int trumpRank);
    // The first combination in lists `units`..15 whose unit size is `unitSize`
    // (or at least it); false when there is none.
    bool FindCombination(const CombinationLists* lists, int units, int unitSize, bool atLeast, int* list,
                         int* position);
    // Whether the hand holds a tractor of the unit and class (any one of
    // them) that CompareSetsByTotal puts over the thrown tractor.
    int HandBeatsTractor(const int* hand, const int* thrown, int unitSize, int suitClass, int trumpSuit, int trumpRank);
    // Whether the hand's highest set of the size and class beats the thrown set.
    int HandBeatsSet(const int* hand, const int* thrown, int size, int suitClass, int trumpSuit, int trumpRank);
    // Copies of the hands a throw is checked against: the thrower's hand
    // without the thrown cards; `compared` marks the chairs that count.
    void ThrowCheckHands(const int* throwCounts, int thrower, const int (*hands)[kKindCount], int (*copies)[kKindCount],
                         bool* compared);
    // Kind comparisons and suit classes are asked again and again under one
    // trump suit and rank (every search sorts the kinds of a class), so their
    // answers are kept per trump suit, rank and options word. Each entry is
    // computed on first use by the virtual steps, so overrides still decide.
    RulesState StateFor(int trumpSuit, int trumpRank) const {
        return {trumpSuit, trumpRank, trumpSuit_, trumpRank_, options_, CardCallbacksGeneration()};
    }
    struct KindOrderCache {
        static constexpr int8_t kUnknown = 99;
        static constexpr int kClassSlots = 6;  // classes -1..4 at class + 1
        int trumpSuit = -99;
        int trumpRank = -99;
        int options = 0;
        unsigned callbacks = 0;                        // CardCallbacksGeneration: card entries read them
        int8_t compare[2][2][kKindCount][kKindCount];  // [first wins][jokers only][a][b]
        int8_t suitClass[kKindCount];
        // By card code: its suit class, and whether it is a trump or of the
        // trump suit (IsTrumpOrSameSuit of its suit and value).
        int8_t cardClass[kTrvkCards];
        int8_t cardTrump[kTrvkCards];
        bool cardClassesKnown = false;
        bool cardTrumpsKnown = false;
        bool trumpKindsKnown = false;
        uint64_t trumpKinds = 0;  // TrumpOrSameSuitKinds
        // By kind: IsTrumpOrSameSuit, and IsTrump per jokers-only flag.
        int8_t kindTrump[kKindCount];
        int8_t kindSpecial[2][kKindCount];
        // The kinds of each class that hold cards (value not 0), as bits.
        bool classKindsKnown = false;
        uint64_t classKinds[kClassSlots];
        // Per class: whether CompareKinds (both flags 0) ranks the class's
        // kinds, a total preorder (kUnknown until asked); when it does, each
        // kind's place in it and the class's kinds highest first, equal
        // places in index order.
        int8_t ranked[kClassSlots];
        int8_t place[kKindCount];
        int8_t descending[kClassSlots][kKindCount];
        int8_t classSize[kClassSlots];
    };
    KindOrderCache& KindOrderFor(int trumpSuit, int trumpRank) {
        KindOrderCache& cache = kindOrderCache_;
        if (cache.trumpSuit == trumpSuit && cache.trumpRank == trumpRank && cache.options == options_ &&
            cache.callbacks == CardCallbacksGeneration()) {
            return cache;
        }
        return ResetKindOrder(trumpSuit, trumpRank);
    }
    KindOrderCache& ResetKindOrder(int trumpSuit, int trumpRank);
    // The kinds of the class that hold cards, as bits (1 << kind); of every
    // class for ValuedKinds.
    uint64_t KindsOfClass(int suitClass, int trumpSuit, int trumpRank);
    uint64_t ValuedKinds() const { return valuedKinds_; }
    // The cache with the class's ranking, or null when CompareKinds does not
    // rank its kinds (or the class or trump suit lies outside the cache).
    const KindOrderCache* RankingOfClass(int suitClass, int trumpSuit, int trumpRank);
    // The one class all the kinds (bits) belong to, kNoSingleClass when
    // they are of several (or none, or outside the cache).
    static constexpr int kNoSingleClass = -99;
    int ClassOfKinds(uint64_t kinds, int trumpSuit, int trumpRank);
    // Of the kinds (bits, all of `suitClass` or kNoSingleClass), the one
    // HighestRankedKind or LowestKind picks from them: the highest (lowest),
    // the lowest index on ties; -1 for none.
    int ExtremeOfKinds(uint64_t kinds, int suitClass, int jokersOnly, int direction, int trumpSuit, int trumpRank);
    int HighestOfKinds(uint64_t kinds, int suitClass, int jokersOnly, int trumpSuit, int trumpRank) {
        return ExtremeOfKinds(kinds, suitClass, jokersOnly, 1, trumpSuit, trumpRank);
    }
    int LowestOfKinds(uint64_t kinds, int suitClass, int jokersOnly, int trumpSuit, int trumpRank) {
        return ExtremeOfKinds(kinds, suitClass, jokersOnly, -1, trumpSuit, trumpRank);
    }
    int CompareKindsUncached(int a, int b, int firstWins, int jokersOnly, int trumpSuit, int trumpRank);
    // The comparison with the kinds' trump tests kept in `cache` (null: asked
    // each time).
    int CompareKindsWith(KindOrderCache* cache, int a, int b, int firstWins, int jokersOnly, int trumpSuit,
                         int trumpRank);
    KindOrderCache kindOrderCache_;
    // IsLegalFollow past its first checks and its memory of the last answer.
    int JudgeFollowLists(const int* hand, int handLength, const int* follow, int leadClass, int leadCount,
                         const int* lead, int trumpSuit, int trumpRank);
    // The last follow that IsLegalFollow judged, with every input its
    // answer came from.
    struct JudgedFollow {
        bool known = false;
        RulesState state;
        int handLength = 0;
        int leadClass = 0;
        int leadCount = 0;
        int hand[kHandCards];
        int follow[kHandCards];
        int lead[kPlayCards];
        int legal = 0;
    };
    std::unique_ptr<JudgedFollow> judgedFollow_;
    // GetPointsOfCard by code, for the callbacks' generation and options word
    // it was asked under (generation 0: never).
    int pointsOfCard_[kTrvkCards] = {};
    unsigned pointsCallbacks_ = 0;
    int pointsOptions_ = 0;
    // ---- end of play analysis helpers ----

    int cardCount_;
    int deckCount_;
    int handSize_;
    int bottomSize_;
    int kindCount_;
    int kindStride_;
    uint64_t valuedKinds_ = 0;  // kinds 1..63 of a value (not 0), as bits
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

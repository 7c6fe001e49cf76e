#pragma once
// CTableBase: the generic game table of up to eight chairs. It seats the
// players, keeps the users looking on, the sides, whose turn it is and the
// status word with the tick of its last change; it runs the start checks,
// settles a finished game or a leaver in score and silver, and builds the
// records that describe the table to its users.
//
// A driver constructs the table, seats players, starts games and feeds the
// players' actions in. Every operation is virtual so that a derived table
// replaces any step of the flow; an override that does not handle a case
// calls the base. The driver serialises its calls on one table; only the
// locked value and the players' ready queries are guarded by the lock.
// Time comes from platform/Clock.h and randomness from the table's own
// generator, so a test replays a game exactly.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Sync.h"
#include "rules/TableHelpers.h"
#include "rules/TableOptions.h"
#include "rules/TablePlayer.h"
#include "rules/TableRandom.h"
#include "rules/TrvkRecords.h"

constexpr int TABLE_STATUS_PLAYING = 0x1;
constexpr int TABLE_STATUS_WAITING = 0x2;
constexpr int TABLE_STATUS_AUCTION = 0x10;
constexpr int TABLE_STATUS_CALL_TRUMP = 0x20;
constexpr int TABLE_STATUS_BOTTOM = 0x40;
constexpr int TABLE_STATUS_THROW = 0x100;
constexpr int TABLE_STATUS_TRICK_OPEN = 0x200;
constexpr int TABLE_STATUS_EXTRA = 0x1000;

// Chair-state bits.
constexpr int CHAIR_STATE_LISTED = 0x1;   // required of every chair by BuildUserList
constexpr int CHAIR_STATE_STARTED = 0x2;  // pressed start
constexpr int CHAIR_STATE_NO_CALL = 0x4;  // declared that it makes no trump call
constexpr int CHAIR_STATE_AUTO_PLAY = 0x8;
constexpr int CHAIR_STATE_0x10 = 0x10;
constexpr int CHAIR_STATE_AWAY = 0x20;

// Start-check codes of StartGame.
constexpr int START_OK = 1;
constexpr int START_EMPTY_CHAIR = -10010;  // a chair is empty, or too few pressed start
constexpr int START_LOW_SILVER = -10001;
constexpr int START_SCORE_TOO_LOW = -10100;
constexpr int START_SCORE_TOO_HIGH = -10200;
constexpr int START_PLAYER_GAMES = -10300;
constexpr int START_TABLE_GAMES = -10400;

// The arguments of a start, in their order.
struct StartParameters {
    int silverUnitRequest = 0;
    int minimumSilver = 0;
    int feePer100 = 0;  // mode 6
    int escapeLossCap = 0;
    int escapeSharePercent = 0;
    int silverLimit = 0;
    int mode = 0;      // fee mode: 0, 1, 6, 7, 8 or 9
    int fixedFee = 0;  // modes 1 and 7
    int silverUnitCap = 0;
    int elapsedLimit = 0;      // seconds; 60000 when not positive
    int baseScoreRequest = 0;  // not stored
    int minimumScore = 0;
    int maximumScore = 0;
    int gamesPerPlayer = 0;  // not stored
    int gamesPerTable = 0;   // not stored
    int readyPlayers = 0;    // not stored
    int feePer10000 = 0;     // modes 8 and 9
    int feeThreshold = 0;    // modes 8 and 9
};

// A player's record words taken at the start (user id .. games played).
struct PlayerSnapshot {
    int32_t userId;
    int32_t flags;
    int32_t chair;
    int32_t lookOn;
    int32_t away;
    int32_t score;
    int32_t silver;
    int32_t level;
    int32_t totalMinutes;
    int32_t gamesPlayed;
    int32_t words[8];
};
static_assert(sizeof(PlayerSnapshot) == 18 * 4);

// The odds of the random relief of a loss.
struct BonusOdds {
    int chance;      // percent of losses relieved at all
    int odds[4];     // percent of each relief
    int reliefs[4];  // percent of the loss given back
};

// The list of seated users with their titles (BuildUserList).
struct UserListLine {
    int32_t chair;
    int32_t userId;
    int32_t score;
    int32_t silver;
    int32_t level;
    char title[kTitleRoom];
};
struct TableUserList {
    int32_t chairCount;
    UserListLine lines[kMaxChairs];
};

class CTableBase {
public:
    CTableBase(int tableId, int baseFactor, int levelUnit, int chairCount, int options, int sixth, int seventh);
    virtual ~CTableBase();
    CTableBase(const CTableBase&) = delete;
    CTableBase& operator=(const CTableBase&) = delete;

    virtual void SetTableInfo(const TableBlock* block);
    virtual void ClearTableInfo();
    virtual int HasFixedBaseScore();
    virtual void OnTableIdle();
    virtual void ResetGame(int full);
    virtual void ClearChair(int chair);
    virtual void ResetRound();
    virtual void ResetAll();
    // Seats a player and takes the record: the player count, or -1 (the
    // record is dropped) when the table is full, the chair is outside the
    // table or taken.
    virtual int AddPlayer(std::unique_ptr<TablePlayer> record);
    // Frees the user's chair: the chair, or -1 when the user is unknown. The
    // record is deleted when asked; otherwise it goes back through `released`.
    virtual int RemovePlayer(int userId, int deleteRecord, std::unique_ptr<TablePlayer>* released = nullptr);
    virtual void RemoveLookOnUser(int userId, int chair);
    virtual void RemoveUserEverywhere(int userId, int fromUserMap);
    virtual int IsSeatedUser(int userId);
    virtual int IsLookOnUser(int userId);
    virtual int IsTableFull();
    virtual int IsTableEmpty();
    virtual int IsFullFixedTable();
    virtual int IsValidChair(int chair);
    virtual int GetPlayerCount();
    virtual TablePlayer* FindPlayerByUser(int userId);
    virtual TablePlayer* FindLookOnByUser(int userId);
    virtual void ChooseBanker();
    virtual int CanStart();
    virtual void OnBeforeStart();
    virtual void OnStartHook();
    // Runs the start checks: START_OK, or a start-check code with the
    // failing chair in *failedChair.
    virtual int StartGame(int* failedChair, const StartParameters& parameters);
    virtual void StartFromServer(const void* record, int length);
    virtual int GetStartInfoSize();
    // The builders write nothing and return 0 when length is below the size.
    virtual int BuildStartInfo(void* record, int length);
    virtual int GetTableInfoSize();
    virtual int BuildTableInfo(void* record, int length, int chair, int lookOnView);
    virtual int GetDealInfoSize();
    virtual int BuildDealInfo(void* record, int length, int chair, int headerOnly);
    virtual int GetResultInfoSize();
    virtual int BuildResultInfo(void* result, int length, int extra);
    virtual int GetResultFlagsA(const void* result, int length);
    virtual int GetResultFlagsB(const void* result, int length);
    virtual int IsIdle();
    virtual int CountSides();
    virtual int GetSideSize(int side);
    virtual int CountOutsideSide(int side);
    virtual int NextChairOfSide(int chair, int side);
    virtual int NextChairNotOfSide(int chair, int side);
    virtual void AssignSidesByChair();
    virtual int OnSidesAssigned();
    virtual int IsPartner(int a, int b);
    virtual int GetGamesInDeal();
    virtual int GetDealCounter();
    virtual int GetTurnChair();
    virtual void SetTurn(int chair, int seconds);
    virtual void SetTurnChair(int chair);
    virtual void StampTurn();
    virtual int NextChair(int chair);
    virtual int PrevChair(int chair);
    virtual int TurnToBanker();
    virtual int ChooseFirstBanker();
    virtual int GetStartBanker();
    virtual int GetRecordWord0(const void* record);
    virtual int GetRecordWord1(const void* record);
    virtual int AddStatus(int bits);
    virtual int RemoveStatus(int bits);
    virtual void SetStatus(int value);
    virtual void EnterPlaying();
    virtual void TouchStatus();
    virtual void SetExtraStatus();
    virtual void ClearExtraStatus();
    virtual int ComputeLevelChanges(void* result, int length);
    virtual int IsWinningChair(const void* result, int length, int chair);
    virtual int CanSettle();
    virtual int CanRecord();
    virtual void SetEndReasonEscape(int flag);
    virtual void SetEndReasonNormal();
    virtual int GetFixedBaseWord();
    virtual int GetBaseScore(int request);
    virtual int GetSilverUnit(int request);
    virtual int LevelOfScore(int score, int unit);
    virtual void ComputeNewLevels(const int* before, const int* changes, int* out);
    virtual int BaseFromLevelTable(const int* values, int factor);
    virtual int BaseFromMinimum(const int* values, int factor);
    virtual void FillLevelTitles(void* result, int extra, const TitleMap* titles);
    virtual void PrepareNextGame(void* result, int length);
    virtual int SumOverChairs(const int* values);
    virtual int ScaleGains(const int* holdings, int* changes);
    virtual int TakeFees(const int* holdings, int* changes, int* fees);
    virtual int TakeFeesFromHoldings(const int* holdings, int* after, int* fees);
    virtual int GetFeePercentCap();
    virtual int CheckSilverBalance(int* changes, int* fees, int feeTotal);
    virtual void ApplyResultToPlayers(void* result, int length);
    virtual void CancelResult(void* result, int length);
    virtual int BuildPlayerResults(const void* result, EndRecordLine* lines);
    virtual int GetGameElapsed(int* seconds, int* minutes);
    virtual int ComputeChanges(void* result, int length);
    virtual void ApplyAdjustments(void* result, int length);
    virtual void FillHoldingsBefore(void* result);
    virtual int CanLeave(int a);
    virtual int ActedRecently(int chair, int seconds);
    virtual int GetTimeoutChair(int turnChair, int seconds);
    virtual int CompareSides(int a, int b, int x);
    virtual int Negate(int a);
    virtual int LimitEscapeLoss(int chair, int points, int* share);
    virtual void SharePerChair(int amount, int chair, int otherChair, int* shares);
    virtual int AllOthersAgreed(int chair);
    virtual int BuildUserList(TableUserList* out, const TitleMap* titles);
    virtual int HasFlagA0x100000();
    virtual int HasNonSilverPlayer();
    virtual int ReachedSilverLimit(const void* result);
    virtual int HasFlagA0x400();
    virtual int HasFlagA0x80000();
    virtual int HasFlagA0x200();
    virtual int IsWaiting();
    virtual int IsIdleTooLong();
    virtual int HasFlagB0x1();
    virtual int HasPlayers();
    virtual int IsTurnOver();
    virtual int IsTableStuck();
    virtual int IsChairAway(int chair);
    virtual int IsChairFlag0x10(int chair);
    virtual int IsChairTimedOut(int chair);
    virtual int CountChairEvent(int chair);
    virtual int HasFlagB0x1Bool();
    virtual int IsFirstGame();
    virtual int CanContinue();
    virtual int EndGame(void* result, int length, int extra, int cancelled, const TitleMap* titles);
    virtual void BuildEndHeader(const void* result, int length, int ignored, int value, EndRecordHeader* header,
                                EndRecordLine* lines);
    virtual void AddToTotals(const EndRecordLine* lines, int count);
    virtual int SettleStored(const EndRecordHeader* header, const EndRecordLine* lines, const TitleMap* titles);
    virtual int GetUserExtra(int userId);
    virtual int StartedWithin(int seconds);
    virtual void MarkChairStarted(int chair);
    virtual int CountdownEnabled();
    virtual int IsCountingDown();
    virtual int StartCountdown(int on, int seconds);
    virtual int GetCountdownSeconds();
    virtual int CountActivePlayers();
    virtual int GetCountdownLeft(uint32_t now);
    virtual void ClearCountdown();
    virtual void MarkPresence();
    virtual void GetLeaverPenalty(int chair, int* words);
    virtual int SettleLeaver(LeaverLine* line, int chair, int preview, const TitleMap* titles);
    virtual int BuildLeaverRecord(const LeaverLine* leaverLine, EndRecordHeader* header, LeaverLine* out);
    virtual void AddLeaverTotal(const LeaverLine* line);
    virtual int BuildLeaveHeader(const void* result, int length, int ignored, int value, EndRecordHeader* header,
                                 EndRecordLine* lines);
    virtual int BuildLeaveLines(EndRecordLine* lines);
    virtual int GetAbsentMask();
    virtual int ClampLoss(int holding, int* change);
    virtual int TakeLeaverFee(int silver, int* change, int* fee);
    virtual int TakeLeaverFeeFromHolding(int silver, int* fee);
    virtual int ZeroIfNoGain(int* a, int* b);
    virtual int HasFlagB0x40();
    virtual int HasFlagB0x2();
    virtual int HasFlagB0x1000();
    virtual int CanKick();
    virtual void SnapshotPlayers(int withAway);
    virtual void SnapshotPlayer(int withAway, int chair);
    virtual int AdjustmentsEnabled();
    virtual void ApplyRandomAdjustments(int* scoreChanges);
    virtual int RandomBonus(int change);
    virtual BonusOdds GetBonusOdds();
    virtual int CollectAdjustments(std::vector<int>* users, std::vector<int>* amounts);
    virtual int GetKickTime();
    virtual void OnUserList(int chair, UserListEntry* list, int count);
    virtual void MakeUpPlayer(int chair, UserListEntry* entry);
    virtual void OnUserEntry(int chair, UserListEntry* entry);
    virtual void StorePairs(int chair, const UserListEntry* list, int count);
    virtual void StoreNames(const UserListEntry* list, int count);
    virtual std::string MakeUpPlayerName(int chair);
    virtual int GetLockedValue();
    virtual int CountReadyPlayers();
    virtual int IsPlayerReady(int chair);

    // Not in the flow: the driver's and tests' hold on the table.
    void SeedRandom(uint32_t seed) { random_.Seed(seed); }
    // Enters a looker-on at a chair and takes the record; 0 for a chair
    // outside the table or a seated user.
    int AddLookOnUser(std::unique_ptr<TablePlayer> record, int chair);
    void SetLockedValue(int value);
    void SetHostUser(int userId) { hostUser_ = userId; }
    void SetAgreement(int chair, int agreeingChair, int agreed);
    void SetLeft(int chair, int left) {
        if (IsChair(chair)) leftFlags_[chair] = left;
    }
    void SetChairValue(int chair, int value);
    void SetStoredResult(std::vector<uint8_t> result, int chair, int extra);
    int GetStatus() const { return status_; }
    int GetBankerChair() const { return banker_; }
    int GetSide(int chair) const { return IsChair(chair) ? sides_[chair] : -1; }
    void SetSide(int chair, int side) {
        if (IsChair(chair)) sides_[chair] = side;
    }
    int GetChairState(int chair) const { return IsChair(chair) ? chairState_[chair] : 0; }
    void SetChairState(int chair, int state) {
        if (IsChair(chair)) chairState_[chair] = state;
    }
    int GetGamesPlayed() const { return gamesPlayed_; }
    int GetBaseScoreValue() const { return baseScore_; }
    int GetSilverUnitValue() const { return silverUnit_; }
    int GetTurnLimitMs() const { return turnLimitMs_; }
    int GetHostUser() const { return hostUser_; }
    int HostChanged() const { return hostChanged_; }
    const char* GetGameId() const { return gameId_; }
    const StartParameters& GetStartParameters() const { return start_; }
    int GetAdjustment(int chair) const { return IsChair(chair) ? adjustments_[chair] : 0; }
    TablePlayer* GetPlayer(int chair) const { return IsChair(chair) ? players_[chair] : nullptr; }
    int GetChairCount() const { return chairCount_; }
    int GetOptions() const { return options_; }
    int GetTableId() const { return tableId_; }
    int GetEndReason() const { return endReason_; }

protected:
    bool IsChair(int chair) const { return chair >= 0 && chair < chairCount_; }
    // The seated player of a chair that is not away, or null.
    TablePlayer* PresentPlayer(int chair) const;
    // The first flag words of the seated players (0 for empty chairs).
    int SeatedFlags(int* out, bool flagsB) const;
    int AnySeatedFlag(int mask, bool flagsB) const;
    int IsSilverGame() const;
    // Removes a user-map entry and clears every pointer to its record; the
    // record is handed back.
    std::unique_ptr<TablePlayer> TakeUser(int userId);
    void MoveHostRole(const TablePlayer& leaver);
    void ClearLookOnMaps();
    void FillLevelTitlesOf(TableResultInfo& result, const TitleMap* titles);
    void FillPlayerLine(const TableResultInfo& result, int chair, EndRecordLine& line);
    // The fee of one gain in mode 6; of one holding in modes 7 to 9.
    int GainFee(int gain);
    int HoldingFee(int holding, int smallestPositive);
    int SmallestPositiveSilver();
    TablePlayer* FindUser(int userId);

    // In insertion order, so "the first remaining entry" is defined.
    using UserMap = std::vector<std::pair<int, std::unique_ptr<TablePlayer>>>;
    // Per chair: user id -> record in the user map (not owned).
    using LookOnMap = std::vector<std::pair<int, TablePlayer*>>;

    int tableId_;
    TableBlock block_{};
    int baseFactor_;
    int levelUnit_;
    int chairCount_;
    int options_;
    int sixth_;
    UserMap users_;
    LookOnMap lookOn_[kMaxChairs];
    TablePlayer* players_[kMaxChairs] = {};  // not owned: they live in users_
    int playerFlags_[kMaxChairs] = {};
    int playerFlagsB_[kMaxChairs] = {};
    int allFlag2_ = 0;
    int allFlag4_ = 0;
    int allFlag4000_ = 0;
    int startSwitches_[4] = {};
    StartParameters start_{};
    int adjustments_[kMaxChairs] = {};
    int dealCounter_ = 0;
    int gamesPlayed_ = 0;
    int banker_ = 0;
    int sides_[kMaxChairs] = {};
    int startFlags_ = 0;
    uint32_t lastAction_[kMaxChairs] = {};
    char gameId_[32] = {};
    int status_ = 0;
    uint32_t statusTime_ = 0;
    int turnChair_ = -1;
    uint32_t turnStamp_ = 0;
    uint32_t turnClock_ = 0;
    uint32_t gameStartTick_ = 0;
    int thinkingTime_[kMaxChairs] = {};
    int leftFlags_[kMaxChairs] = {};
    uint32_t turnStart_[kMaxChairs] = {};
    int chairCounters_[kMaxChairs] = {};
    int chairState_[kMaxChairs] = {};
    int chairValues_[kMaxChairs] = {};
    int agreements_[kMaxChairs][kMaxChairs] = {};
    int baseScore_ = 0;
    int silverUnit_ = 0;
    int endReason_ = 0;
    int turnLimitMs_ = 0;
    uint32_t resetTick_ = 0;
    uint32_t countdownStart_ = 0;
    int countdownSeconds_ = 0;
    int leaveFlag_ = 0;
    int leaveWords_[4] = {};
    int missedStarts_[kMaxChairs] = {};
    PlayerSnapshot snapshots_[kMaxChairs] = {};
    std::vector<uint8_t> storedResult_;
    int storedChair_ = -1;
    int storedExtra_ = 0;
    std::vector<int32_t> pairs_;  // chairs x chairs x 8 words
    std::vector<char> names_;     // chairs x 52 bytes
    int64_t gameStartTime_ = 0;
    platform::RecursiveLock lock_;
    int lockedValue_ = 0;
    int hostUser_ = 0;
    int8_t hostChanged_ = 0;
    std::string text_;
    TableRandom random_;
};

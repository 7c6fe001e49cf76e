// CTableBase: construction, seats and users, sides, turns, the status word,
// the start checks and the records. Settlement lives in TableSettlement.cpp,
// made-up players in TableUsers.cpp.
#include "rules/TableBase.h"

#include <algorithm>
#include <cstring>

#include "kpl/KplUtils.h"
#include "platform/Clock.h"
#include "rules/ServerSettings.h"

// Keeps the state of one game table and moves it from seating through the start checks to play.
// users_ owns the player records, while players_ and lookOn_ hold plain pointers into them, so a
// record has to leave through TakeUser, which clears both. StartGame reads the seats, flags and
// presence marks, then picks the banker, sets the playing bit and hands over the turn. The timing
// queries compare NowMs with stamps left by the status and turn setters. ResetGame and ResetRound
// put differing parts of this state back. Most steps are virtual calls, so a derived table can
// replace them one by one.
CTableBase::CTableBase(int tableId, int baseFactor, int levelUnit, int chairCount, int options, int sixth,
                       int /*seventh: not used*/)
    : tableId_(tableId),
      baseFactor_(baseFactor),
      levelUnit_(levelUnit),
      chairCount_(std::clamp(chairCount, 1, kMaxChairs)),
      options_(options),
      sixth_(sixth) {
    // Eight words for each ordered pair of chairs, so 4 chairs give 4 * 4 * 8 = 128. The buffers
    // must get their size here, because the resets only refill them and never resize them.
    pairs_.assign(static_cast<size_t>(chairCount_) * chairCount_ * 8, 0);
    names_.assign(static_cast<size_t>(chairCount_) * 52, 0);
    ClearTableInfo();
    // During construction the virtual calls below this one reach the base versions, so a derived
    // table has to initialise its own state itself.
    ResetAll();
}

CTableBase::~CTableBase() {
    // Only the base reset runs here: the derived parts are already gone.
    CTableBase::ResetGame(1);
}

// A null block keeps the one already stored, and the rest still runs: the game count is taken
// again from the block and the status is replaced by waiting alone, which drops any other bit.
void CTableBase::SetTableInfo(const TableBlock* block) {
    if (block) block_ = *block;
    gamesPlayed_ = block_.gamesPlayed;
    turnStamp_ = NowMs();
    SetStatus(TABLE_STATUS_WAITING);
}

void CTableBase::ClearTableInfo() { block_ = TableBlock{}; }

int CTableBase::HasFixedBaseScore() { return block_.fixedBaseFlag != 0; }

void CTableBase::OnTableIdle() {}

// With full zero this prepares the next game for the same people: users, seats, sides, banker,
// game counts and startFlags_ stay. With full set the table is emptied as well. The part after the
// if block runs in both cases.
void CTableBase::ResetGame(int full) {
    const uint32_t now = NowMs();
    if (full) {
        // This destroys the records that players_ and lookOn_ point to, so both must be cleared
        // before anything reads a chair again.
        users_.clear();
        std::fill(std::begin(players_), std::end(players_), nullptr);
        ClearLookOnMaps();
        allFlag2_ = allFlag4_ = allFlag4000_ = 0;
        std::fill(std::begin(startSwitches_), std::end(startSwitches_), 0);
        start_ = StartParameters{};
        dealCounter_ = 0;
        gamesPlayed_ = 0;
        banker_ = 0;
        startFlags_ = 0;
        std::fill(std::begin(lastAction_), std::end(lastAction_), 0u);
        std::fill(std::begin(sides_), std::end(sides_), -1);
        resetTick_ = now;
        std::fill(std::begin(missedStarts_), std::end(missedStarts_), 0);
        std::fill(pairs_.begin(), pairs_.end(), 0);
        std::fill(names_.begin(), names_.end(), 0);
    }
    // The empty id is the signal for StartGame to make a new one.
    std::memset(gameId_, 0, sizeof(gameId_));
    status_ = 0;
    statusTime_ = now;
    turnChair_ = -1;
    turnStamp_ = turnClock_ = gameStartTick_ = 0;
    turnLimitMs_ = 0;
    std::fill(std::begin(thinkingTime_), std::end(thinkingTime_), 0);
    std::fill(std::begin(leftFlags_), std::end(leftFlags_), 0);
    std::fill(std::begin(turnStart_), std::end(turnStart_), 0u);
    std::fill(std::begin(chairCounters_), std::end(chairCounters_), 0);
    // The started bits go with the rest, so in a ready start the players have to press start again
    // after this reset.
    std::fill(std::begin(chairState_), std::end(chairState_), 0);
    std::fill(std::begin(chairValues_), std::end(chairValues_), 0);
    std::memset(agreements_, 0, sizeof(agreements_));
    endReason_ = 0;
    storedResult_.clear();
    storedChair_ = -1;
    storedExtra_ = 0;
    ClearCountdown();
    leaveFlag_ = 0;
    std::fill(std::begin(leaveWords_), std::end(leaveWords_), 0);
    std::memset(snapshots_, 0, sizeof(snapshots_));
    std::fill(std::begin(adjustments_), std::end(adjustments_), 0);
    {
        platform::RecursiveLockGuard guard(lock_);
        lockedValue_ = 0;
    }
    gameStartTime_ = 0;
}

void CTableBase::ClearChair(int chair) {
    if (!IsChair(chair)) return;
    players_[chair] = nullptr;
    lookOn_[chair].clear();
    playerFlags_[chair] = 0;
    playerFlagsB_[chair] = 0;
    lastAction_[chair] = 0;
    thinkingTime_[chair] = 0;
    leftFlags_[chair] = 0;
    turnStart_[chair] = 0;
    chairCounters_[chair] = 0;
    chairState_[chair] = 0;
    missedStarts_[chair] = 0;
    sides_[chair] = -1;
}

// Unlike ResetGame(0), this sets the game counters and the banker back to 0 but keeps chairState_,
// sides_ and gameId_. The next successful start therefore counts as game 1 and goes on under the
// same id.
void CTableBase::ResetRound() {
    const uint32_t now = NowMs();
    allFlag2_ = allFlag4_ = allFlag4000_ = 0;
    std::fill(std::begin(startSwitches_), std::end(startSwitches_), 0);
    start_ = StartParameters{};
    dealCounter_ = 0;
    gamesPlayed_ = 0;
    banker_ = 0;
    startFlags_ = 0;
    status_ = 0;
    statusTime_ = now;
    turnChair_ = -1;
    turnStamp_ = turnClock_ = gameStartTick_ = 0;
    turnLimitMs_ = 0;
    endReason_ = 0;
    storedResult_.clear();
    storedChair_ = -1;
    storedExtra_ = 0;
    resetTick_ = now;
    countdownStart_ = 0;
    countdownSeconds_ = 0;
    std::fill(std::begin(thinkingTime_), std::end(thinkingTime_), 0);
    std::fill(std::begin(turnStart_), std::end(turnStart_), 0u);
    std::fill(std::begin(leftFlags_), std::end(leftFlags_), 0);
    std::fill(std::begin(chairCounters_), std::end(chairCounters_), 0);
    std::fill(std::begin(chairValues_), std::end(chairValues_), 0);
    std::memset(agreements_, 0, sizeof(agreements_));
    std::memset(snapshots_, 0, sizeof(snapshots_));
    std::fill(pairs_.begin(), pairs_.end(), 0);
    std::fill(names_.begin(), names_.end(), 0);
    platform::RecursiveLockGuard guard(lock_);
    lockedValue_ = 0;
}

void CTableBase::ResetAll() { ResetGame(1); }

// Looks the user up by id whether seated or looking on, and hands ownership to the caller.
// Dropping the returned pointer destroys the record, which does no harm to the table because every
// seat and look-on pointer to it has been cleared by then.
std::unique_ptr<TablePlayer> CTableBase::TakeUser(int userId) {
    auto entry = std::find_if(users_.begin(), users_.end(), [&](const auto& e) { return e.first == userId; });
    if (entry == users_.end()) return nullptr;
    // The record must be moved out before the erase, which would otherwise destroy it. Its address
    // stays the same, so the loop below can still compare against it.
    std::unique_ptr<TablePlayer> record = std::move(entry->second);
    users_.erase(entry);
    for (int c = 0; c < kMaxChairs; ++c) {
        if (players_[c] == record.get()) players_[c] = nullptr;
        std::erase_if(lookOn_[c], [&](const auto& e) { return e.second == record.get(); });
    }
    return record;
}

void CTableBase::ClearLookOnMaps() {
    for (LookOnMap& map : lookOn_) map.clear();
}

// The count, chair and seat tests come before any old record of the user is removed, so a refused
// call leaves the table as it was.
int CTableBase::AddPlayer(std::unique_ptr<TablePlayer> record) {
    if (!record) return -1;
    const int chair = record->chair;
    // A chair outside the table would index past the per-chair arrays.
    if (GetPlayerCount() >= chairCount_ || !IsChair(chair) || players_[chair]) return -1;
    // The raw pointer and the id are read now because the record is moved into users_ below. The
    // move changes only the owner, so the pointer stays valid.
    TablePlayer* seated = record.get();
    const int userId = record->userId;
    auto entry = std::find_if(users_.begin(), users_.end(), [&](const auto& e) { return e.first == userId; });
    if (entry != users_.end()) {
        // The replaced record goes with every pointer to it.
        TakeUser(userId);
    }
    users_.emplace_back(userId, std::move(record));
    players_[chair] = seated;
    // The flag queries read these per-chair copies and not the record, so both have to be filled
    // when the player sits down.
    playerFlags_[chair] = seated->flags;
    playerFlagsB_[chair] = seated->flagsB;
    // A newcomer must not inherit the start pressed by the chair's previous player.
    chairState_[chair] &= ~CHAIR_STATE_STARTED;
    return GetPlayerCount();
}

// Refuses a seated user, but a user who is already looking on is moved: TakeUser drops the old
// record and its list entry first, so one user looks on at one chair at a time.
int CTableBase::AddLookOnUser(std::unique_ptr<TablePlayer> record, int chair) {
    if (!record || !IsChair(chair) || IsSeatedUser(record->userId)) return 0;
    TakeUser(record->userId);
    record->lookOn = 1;
    record->chair = chair;
    // The list entry has to be made before the next line, which moves the record away and leaves
    // this pointer null.
    lookOn_[chair].emplace_back(record->userId, record.get());
    users_.emplace_back(record->userId, std::move(record));
    return 1;
}

// Expects the leaver to be out of users_ and players_ already, or the searches could choose the
// leaver again. An empty user map means nobody is left to be host.
void CTableBase::MoveHostRole(const TablePlayer& leaver) {
    if (users_.empty()) {
        hostUser_ = 0;
        return;
    }
    // The leaver led the players whose hostUserId names him. The lowest such chair takes over and
    // the others are pointed at it: if user 7 leaves and chairs 1 and 3 hold users 12 and 15 with
    // host 7, user 12 becomes host and both records then name 12.
    if (leaver.hostRole && leaver.hostUserId == leaver.userId) {
        int newHost = 0;
        for (int c = 0; c < chairCount_; ++c) {
            if (players_[c] && players_[c]->hostUserId == leaver.userId) {
                newHost = players_[c]->userId;
                break;
            }
        }
        if (newHost != 0) {
            hostUser_ = newHost;
            hostChanged_ = 1;
            for (int c = 0; c < chairCount_; ++c) {
                if (players_[c] && players_[c]->hostUserId == leaver.userId) { players_[c]->hostUserId = newHost; }
            }
        }
        return;
    }
    if (leaver.userId == hostUser_) {
        // users_ keeps insertion order, so the role goes to whoever entered earliest among those
        // remaining, which may be a user looking on.
        hostUser_ = users_.front().first;
        hostChanged_ = 1;
    }
}

// The host role is passed on only when the record is deleted. Without deletion and without
// `released`, the record is still destroyed when this function returns.
int CTableBase::RemovePlayer(int userId, int deleteRecord, std::unique_ptr<TablePlayer>* released) {
    std::unique_ptr<TablePlayer> record = TakeUser(userId);
    if (!record) return -1;
    const int chair = record->chair;
    if (deleteRecord) {
        // This reads the leaver's record, so it has to run before the reset on the next line.
        MoveHostRole(*record);
        record.reset();
    } else if (released) {
        *released = std::move(record);
    }
    ClearChair(chair);
    return chair;
}

// TakeUser clears look-on entries by record pointer; the second pass goes by user id and also
// catches an entry whose user has no record in the map.
void CTableBase::RemoveLookOnUser(int userId, int chair) {
    TakeUser(userId);
    if (IsChair(chair)) {
        std::erase_if(lookOn_[chair], [&](const auto& e) { return e.first == userId; });
    }
}

// With fromUserMap zero only the look-on lists are cleaned, and the record stays owned by users_.
void CTableBase::RemoveUserEverywhere(int userId, int fromUserMap) {
    if (fromUserMap) TakeUser(userId);
    for (LookOnMap& map : lookOn_) {
        std::erase_if(map, [&](const auto& e) { return e.first == userId; });
    }
}

// The answer comes from the record's lookOn mark and not from players_. An unknown user is neither
// seated nor looking on, so both this and IsLookOnUser return 0.
int CTableBase::IsSeatedUser(int userId) {
    for (const auto& [id, record] : users_) {
        if (id == userId) return record->lookOn == 0;
    }
    return 0;
}

int CTableBase::IsLookOnUser(int userId) {
    for (const auto& [id, record] : users_) {
        if (id == userId) return record->lookOn != 0;
    }
    return 0;
}

int CTableBase::IsTableFull() { return GetPlayerCount() == chairCount_; }
int CTableBase::IsTableEmpty() { return GetPlayerCount() == 0; }
int CTableBase::IsFullFixedTable() { return IsTableFull() && HasFixedBaseScore(); }
int CTableBase::IsValidChair(int chair) { return IsChair(chair); }

int CTableBase::GetPlayerCount() {
    int count = 0;
    for (int c = 0; c < chairCount_; ++c) {
        if (players_[c]) ++count;
    }
    return count;
}

TablePlayer* CTableBase::FindPlayerByUser(int userId) {
    for (const auto& [id, record] : users_) {
        if (id == userId) return record->lookOn == 0 ? record.get() : nullptr;
    }
    return nullptr;
}

TablePlayer* CTableBase::FindLookOnByUser(int userId) {
    for (const auto& [id, record] : users_) {
        if (id == userId) return record->lookOn != 0 ? record.get() : nullptr;
    }
    return nullptr;
}

// Callers rely on null covering three cases at once: a chair outside the table, an empty chair and
// a player marked away.
TablePlayer* CTableBase::PresentPlayer(int chair) const {
    if (!IsChair(chair)) return nullptr;
    TablePlayer* player = players_[chair];
    return player && player->away == 0 ? player : nullptr;
}

// Packs the words without gaps, so out[i] need not belong to chair i. `out` needs room for
// chairCount_ entries, and the return value tells how many were written.
int CTableBase::SeatedFlags(int* out, bool flagsB) const {
    int n = 0;
    for (int c = 0; c < chairCount_; ++c) {
        if (players_[c]) out[n++] = flagsB ? playerFlagsB_[c] : playerFlags_[c];
    }
    return n;
}

int CTableBase::AnySeatedFlag(int mask, bool flagsB) const {
    int flags[kMaxChairs];
    const int n = SeatedFlags(flags, flagsB);
    return AnyHasFlags(flags, n, mask);
}

// Reads what the last StartGame found, not the present seats; HasNonSilverPlayer computes its
// answer afresh.
int CTableBase::IsSilverGame() const { return allFlag4_ != 0; }

void CTableBase::ChooseBanker() { banker_ = ChooseFirstBanker(); }
int CTableBase::CanStart() { return 1; }
void CTableBase::OnBeforeStart() {}
void CTableBase::OnStartHook() {}

// The checks run in a fixed order and the first failure decides the code. *failedChair names the
// guilty chair, or stays -1 when the failure belongs to no single chair, as with too few started
// players or the table's game limit.
int CTableBase::StartGame(int* failedChair, const StartParameters& parameters) {
    int failed = -1;
    auto fail = [&](int code) {
        if (failedChair) *failedChair = failed;
        return code;
    };
    // A ready start applies when a seated player has B flag 0x1000 and none has 0x2. It tolerates
    // empty chairs as long as enough players pressed start; otherwise every chair must be taken.
    // MarkPresence uses the same condition, so the two have to change together.
    const bool readyStart = AnySeatedFlag(0x1000, true) && !AnySeatedFlag(0x2, true);
    bool everyChair = true;
    if (readyStart) {
        int started = 0;
        for (int c = 0; c < chairCount_; ++c) {
            if (players_[c] && (chairState_[c] & CHAIR_STATE_STARTED)) ++started;
            if (!players_[c]) everyChair = false;
        }
        if (started < parameters.readyPlayers) return fail(START_EMPTY_CHAIR);
    } else {
        for (int c = 0; c < chairCount_; ++c) {
            if (!players_[c]) {
                failed = c;
                return fail(START_EMPTY_CHAIR);
            }
        }
    }
    int flags[kMaxChairs];
    int n = 0;
    if (everyChair) {
        for (int c = 0; c < chairCount_; ++c) flags[n++] = playerFlags_[c];
    } else {
        n = SeatedFlags(flags, false);
    }
    allFlag2_ = AllHaveFlag2(flags, n);
    allFlag4_ = AllHaveFlag4(flags, n);
    allFlag4000_ = AllHaveFlag0x4000(flags, n);

    start_ = parameters;
    ClearCountdown();
    // This must precede the checks below: they go through PresentPlayer, which skips the players
    // marked away here.
    MarkPresence();

    // The silver minimum matters only when the flag test over the seated players set allFlag4_ and
    // the table option does not switch the check off.
    if (allFlag4_ && !(options_ & TABLE_OPT_NO_SILVER_CHECK)) {
        silverUnit_ = GetSilverUnit(parameters.silverUnitRequest);
        for (int c = 0; c < chairCount_; ++c) {
            const TablePlayer* player = PresentPlayer(c);
            if (player && player->silver < parameters.minimumSilver) {
                failed = c;
                return fail(START_LOW_SILVER);
            }
        }
    }
    for (int c = 0; c < chairCount_; ++c) {
        const TablePlayer* player = PresentPlayer(c);
        if (player && player->score < parameters.minimumScore) {
            failed = c;
            return fail(START_SCORE_TOO_LOW);
        }
    }
    for (int c = 0; c < chairCount_; ++c) {
        const TablePlayer* player = PresentPlayer(c);
        if (player && player->score > parameters.maximumScore) {
            failed = c;
            return fail(START_SCORE_TOO_HIGH);
        }
    }
    // The count is raised before it is compared, so the limit includes the game now starting: with
    // gamesPerPlayer 3, a player who has 2 games goes to 3 and passes, and one who has 3 goes to 4
    // and is refused.
    for (int c = 0; c < chairCount_; ++c) {
        if (players_[c]) ++players_[c]->gamesPlayed;
    }
    for (int c = 0; c < chairCount_; ++c) {
        const TablePlayer* player = PresentPlayer(c);
        if (player && player->gamesPlayed > parameters.gamesPerPlayer) {
            failed = c;
            return fail(START_PLAYER_GAMES);
        }
    }
    // Here the comparison comes before the raise, hence >= where the player check uses >. With a
    // limit of 3, a count of 2 passes and becomes 3, and the next start is refused.
    if (gamesPlayed_ >= parameters.gamesPerTable) return fail(START_TABLE_GAMES);
    ++gamesPlayed_;

    gameStartTick_ = NowMs();
    baseScore_ = GetBaseScore(parameters.baseScoreRequest);
    gameStartTime_ = platform::UnixSeconds();

    // Taken before the hooks run, so the snapshot holds the values the players brought to the
    // game, with gamesPlayed already counting it. Players marked away are left out.
    SnapshotPlayers(0);
    OnBeforeStart();
    OnStartHook();
    ChooseBanker();
    CanStart();
    EnterPlaying();
    // Needs banker_ from ChooseBanker above, since the first turn goes to that chair.
    TurnToBanker();
    AssignSidesByChair();
    // Called for its side effect: it sets dealCounter_ to 1 when this is the table's first game,
    // which works only because gamesPlayed_ was raised above.
    GetGamesInDeal();
    if (gameId_[0] == '\0') KplMakeRandomId(gameId_);
    if (failedChair) *failedChair = -1;
    return START_OK;
}

// The banker and startFlags_ survive the reset at the end because ResetGame clears them only when
// full is set. The length test covers GetRecordWord1, which reads bytes 4 to 7.
void CTableBase::StartFromServer(const void* record, int length) {
    banker_ = GetStartBanker();
    OnSidesAssigned();
    GetDealCounter();
    startFlags_ = record && length >= 8 ? GetRecordWord1(record) : 0;
    ResetGame(0);
}

int CTableBase::GetStartInfoSize() { return sizeof(TableStartInfo); }

// The record is built in a zeroed local and copied out whole, so the caller's buffer needs no
// alignment and fields not set here go out as 0.
int CTableBase::BuildStartInfo(void* record, int length) {
    if (!record || length < static_cast<int>(sizeof(TableStartInfo))) return 0;
    TableStartInfo info{};
    info.tableId = tableId_;
    info.baseFactor = baseFactor_;
    info.chairCount = chairCount_;
    info.baseScore = baseScore_;
    info.silverUnit = silverUnit_;
    std::copy(std::begin(chairState_), std::end(chairState_), info.chairState);
    info.gamesPlayed = gamesPlayed_;
    info.kickTime = GetKickTime();
    std::memcpy(record, &info, sizeof(info));
    return sizeof(info);
}

int CTableBase::GetTableInfoSize() { return 0; }

// The base has no table record of its own, so it only zeroes the whole buffer and reports the
// given length as written.
int CTableBase::BuildTableInfo(void* record, int length, int, int) {
    if (!record || length <= 0) return 0;
    std::memset(record, 0, length);
    return length;
}

int CTableBase::GetDealInfoSize() { return 0; }

int CTableBase::BuildDealInfo(void* record, int length, int, int) {
    if (!record || length <= 0) return 0;
    std::memset(record, 0, length);
    return length;
}

int CTableBase::GetResultInfoSize() { return sizeof(TableResultInfo); }
int CTableBase::GetResultFlagsA(const void*, int) { return 0; }
int CTableBase::GetResultFlagsB(const void*, int) { return 0; }
int CTableBase::IsIdle() { return (status_ & TABLE_STATUS_PLAYING) == 0; }

// Chairs without a side hold -1 and are not counted. Sides 0, 1, 0, 1 give 2.
int CTableBase::CountSides() {
    bool seen[kMaxChairs] = {};
    int count = 0;
    for (int c = 0; c < chairCount_; ++c) {
        const int side = sides_[c];
        if (side >= 0 && side < kMaxChairs && !seen[side]) {
            seen[side] = true;
            ++count;
        }
    }
    return count;
}

int CTableBase::GetSideSize(int side) { return static_cast<int>(std::count(sides_, sides_ + chairCount_, side)); }

int CTableBase::CountOutsideSide(int side) { return chairCount_ - GetSideSize(side); }

// Walks in NextChair order and never returns the starting chair, so -1 means that no other chair
// is on the side. With four chairs and sides 0, 1, 0, 1, starting at chair 0 for side 0 visits 3,
// then returns 2. An override of NextChair must come back round to the start, or this loop does
// not end.
int CTableBase::NextChairOfSide(int chair, int side) {
    if (!IsChair(chair)) return -1;
    for (int c = NextChair(chair); c != chair; c = NextChair(c)) {
        if (sides_[c] == side) return c;
    }
    return -1;
}

int CTableBase::NextChairNotOfSide(int chair, int side) {
    if (!IsChair(chair)) return -1;
    for (int c = NextChair(chair); c != chair; c = NextChair(c)) {
        if (sides_[c] != side) return c;
    }
    return -1;
}

void CTableBase::AssignSidesByChair() {
    for (int c = 0; c < chairCount_; ++c) sides_[c] = c;
}

int CTableBase::OnSidesAssigned() { return 0; }
int CTableBase::IsPartner(int a, int b) { return a == b; }

int CTableBase::GetGamesInDeal() {
    if (gamesPlayed_ == 1) dealCounter_ = 1;
    return dealCounter_;
}

int CTableBase::GetDealCounter() { return dealCounter_; }
int CTableBase::GetTurnChair() { return turnChair_; }

// Restarts the clock even when the turn stays at the same chair. The limit has one second added:
// 30 seconds gives 31000 ms.
void CTableBase::SetTurn(int chair, int seconds) {
    const uint32_t now = NowMs();
    // The outgoing chair is charged with its time before the clock is overwritten. A turnClock_ of
    // 0 means that no turn has been timed yet, so nothing is added.
    if (IsChair(turnChair_) && turnClock_ != 0) { thinkingTime_[turnChair_] += static_cast<int>(now - turnClock_); }
    turnChair_ = chair;
    turnStamp_ = turnClock_ = now;
    if (IsChair(chair)) turnStart_[chair] = now;
    turnLimitMs_ = seconds * 1000 + 1000;
}

// Does nothing when the chair already has the turn, so its clock runs on. Unlike SetTurn it leaves
// turnLimitMs_ and turnStart_ as they were.
void CTableBase::SetTurnChair(int chair) {
    if (chair == turnChair_) return;
    const uint32_t now = NowMs();
    if (IsChair(turnChair_) && turnClock_ != 0) { thinkingTime_[turnChair_] += static_cast<int>(now - turnClock_); }
    turnChair_ = chair;
    turnStamp_ = turnClock_ = now;
}

// Moves only the stamp read by GetTimeoutChair; IsTurnOver and IsTableStuck go by turnClock_ and
// are not put off.
void CTableBase::StampTurn() { turnStamp_ = NowMs(); }
// Play runs towards lower chair numbers: with four chairs, 0 is followed by (0 + 4 - 1) % 4 = 3.
// Adding chairCount_ first keeps the remainder from going negative.
int CTableBase::NextChair(int chair) { return (chair + chairCount_ - 1) % chairCount_; }
int CTableBase::PrevChair(int chair) { return (chair + 1) % chairCount_; }

int CTableBase::TurnToBanker() {
    SetTurnChair(banker_);
    return turnChair_;
}

int CTableBase::ChooseFirstBanker() { return RandomInt(random_, chairCount_); }
int CTableBase::GetStartBanker() { return RandomInt(random_, chairCount_); }

int CTableBase::GetRecordWord0(const void* record) {
    int32_t word;
    std::memcpy(&word, record, sizeof(word));
    return word;
}

int CTableBase::GetRecordWord1(const void* record) {
    int32_t word;
    std::memcpy(&word, static_cast<const char*>(record) + 4, sizeof(word));
    return word;
}

// Playing and waiting exclude each other here, so setting the first removes the second. Zero bits
// change nothing but still renew statusTime_, which is what TouchStatus uses.
int CTableBase::AddStatus(int bits) {
    statusTime_ = NowMs();
    status_ |= bits;
    if (bits & TABLE_STATUS_PLAYING) status_ &= ~TABLE_STATUS_WAITING;
    return status_;
}

int CTableBase::RemoveStatus(int bits) {
    statusTime_ = NowMs();
    status_ &= ~bits;
    return status_;
}

void CTableBase::SetStatus(int value) {
    statusTime_ = NowMs();
    status_ = value;
}

void CTableBase::EnterPlaying() { AddStatus(TABLE_STATUS_PLAYING); }
void CTableBase::TouchStatus() { AddStatus(0); }
void CTableBase::SetExtraStatus() { AddStatus(TABLE_STATUS_EXTRA); }
void CTableBase::ClearExtraStatus() { RemoveStatus(TABLE_STATUS_EXTRA); }
int CTableBase::ComputeLevelChanges(void*, int) { return 0; }

// The end reason decides by side: bit 0x1 gives the win to the banker's side, 0x4 or 0x8 to the
// chairs outside it. Any other reason, such as the 2 of SetEndReasonNormal, yields no winner.
int CTableBase::IsWinningChair(const void*, int, int chair) {
    if (!IsChair(chair) || !IsChair(banker_)) return 0;
    const bool bankerSide = sides_[chair] == sides_[banker_];
    if (endReason_ & 0x1) return bankerSide ? 1 : 0;
    if (endReason_ & (0x4 | 0x8)) return bankerSide ? 0 : 1;
    return 0;
}

int CTableBase::CanSettle() { return 1; }
int CTableBase::CanRecord() { return 1; }
void CTableBase::SetEndReasonEscape(int flag) { endReason_ = flag ? 8 : 4; }
void CTableBase::SetEndReasonNormal() { endReason_ = 2; }
int CTableBase::GetFixedBaseWord() { return block_.fixedBaseFlag; }
int CTableBase::CanLeave(int) { return (status_ & TABLE_STATUS_PLAYING) != 0; }

// Applies only before the table's first game, outside play and with startSwitches_[2] set. A
// lastAction_ of 0 stands for no action, not for an action at tick 0.
int CTableBase::ActedRecently(int chair, int seconds) {
    if (!IsChair(chair) || (status_ & TABLE_STATUS_PLAYING) || gamesPlayed_ != 0 || !startSwitches_[2]) { return 0; }
    return lastAction_[chair] != 0 && NowMs() - lastAction_[chair] < static_cast<uint32_t>(seconds) * 1000u;
}

// Corrects a caller whose idea of the turn differs from the table's, but only once the turn stamp
// is older than the given seconds. Until then the caller's own chair is returned.
int CTableBase::GetTimeoutChair(int turnChair, int seconds) {
    if (turnChair != turnChair_ && NowMs() - turnStamp_ > static_cast<uint32_t>(seconds) * 1000u) { return turnChair_; }
    return turnChair;
}

// Equal chairs give -x, whatever their side. Otherwise 1 means different sides, or a chair outside
// the table, and 0 means the same side.
int CTableBase::CompareSides(int a, int b, int x) {
    if (a == b) return -x;
    if (!IsChair(a) || !IsChair(b)) return 1;
    return sides_[a] != sides_[b] ? 1 : 0;
}

int CTableBase::Negate(int a) { return -a; }

// Row `chair` of agreements_ holds the others' answers to that chair. Empty chairs, away players
// and those marked as left are not asked, so the result is 1 when nobody else remains.
int CTableBase::AllOthersAgreed(int chair) {
    if (!IsChair(chair)) return 0;
    for (int c = 0; c < chairCount_; ++c) {
        if (c == chair || leftFlags_[c]) continue;
        if (!players_[c] || players_[c]->away) continue;
        if (!agreements_[chair][c]) return 0;
    }
    return 1;
}

// Every chair needs its listed bit, empty ones included; otherwise 0 is returned and *out is left
// untouched. An empty chair keeps zeros from the cleared list, and its title is looked up for
// level 0.
int CTableBase::BuildUserList(TableUserList* out, const TitleMap* titles) {
    for (int c = 0; c < chairCount_; ++c) {
        if (!(chairState_[c] & CHAIR_STATE_LISTED)) return 0;
    }
    *out = TableUserList{};
    out->chairCount = chairCount_;
    for (int c = 0; c < chairCount_; ++c) {
        UserListLine& line = out->lines[c];
        line.chair = c;
        if (const TablePlayer* player = players_[c]) {
            line.userId = player->userId;
            line.score = player->score;
            line.silver = player->silver;
            line.level = player->level;
        }
        LookupTitle(titles, line.level, line.title);
    }
    return 1;
}

int CTableBase::HasFlagA0x100000() { return (options_ & TABLE_OPT_FLAG_A_0x100000) || AnySeatedFlag(0x100000, false); }

int CTableBase::HasNonSilverPlayer() {
    int flags[kMaxChairs];
    const int n = SeatedFlags(flags, false);
    return !AllHaveFlag4(flags, n);
}

// `result` must hold a complete TableResultInfo, because no length is passed to check. A player
// with 900 before the game and a change of 150 reaches a limit of 1000; a limit of 0 turns the
// test off.
int CTableBase::ReachedSilverLimit(const void* result) {
    if (!(options_ & TABLE_OPT_SILVER_LIMIT) || start_.silverLimit == 0 || !result) return 0;
    TableResultInfo info;
    std::memcpy(&info, result, sizeof(info));
    for (int c = 0; c < chairCount_; ++c) {
        if (players_[c] && info.silverBefore[c] + info.silverChange[c] >= start_.silverLimit) return 1;
    }
    return 0;
}

int CTableBase::HasFlagA0x400() { return AnySeatedFlag(0x400, false); }
int CTableBase::HasFlagA0x80000() { return AnySeatedFlag(0x80000, false); }
int CTableBase::HasFlagA0x200() { return AnySeatedFlag(0x200, false); }
int CTableBase::IsWaiting() { return (status_ & TABLE_STATUS_WAITING) != 0; }

// Counts from the last status call, so TouchStatus restarts the 60 seconds. The unsigned
// subtraction stays correct when the tick counter wraps.
int CTableBase::IsIdleTooLong() { return block_.idleKickFlag != 0 && NowMs() - statusTime_ > 60000u; }

int CTableBase::HasFlagB0x1() { return AnySeatedFlag(0x1, true); }
int CTableBase::HasPlayers() { return GetPlayerCount() > 0; }

int CTableBase::IsTurnOver() { return NowMs() - turnClock_ >= static_cast<uint32_t>(turnLimitMs_); }

// During play the table gets twice the turn limit plus 10 seconds: after SetTurn with 30 seconds
// that is 2 * 31000 + 10000 = 72000 ms. Outside play it is two minutes since the last status call.
int CTableBase::IsTableStuck() {
    const uint32_t now = NowMs();
    if (status_ & TABLE_STATUS_PLAYING) {
        return now - turnClock_ >= 2u * static_cast<uint32_t>(turnLimitMs_) + 10000u;
    }
    return now - statusTime_ > 120000u;
}

int CTableBase::IsChairAway(int chair) {
    return IsChair(chair) && (chairState_[chair] & (CHAIR_STATE_AWAY | CHAIR_STATE_AUTO_PLAY)) != 0;
}

int CTableBase::IsChairFlag0x10(int chair) { return IsChair(chair) && (chairState_[chair] & CHAIR_STATE_0x10) != 0; }

// A chair on auto play counts as timed out at once. The others are measured from their own
// turnStart_, which SetTurn writes.
int CTableBase::IsChairTimedOut(int chair) {
    if (!IsChair(chair)) return 0;
    if (chairState_[chair] & CHAIR_STATE_AUTO_PLAY) return 1;
    return NowMs() - turnStart_[chair] > static_cast<uint32_t>(turnLimitMs_);
}

int CTableBase::CountChairEvent(int chair) {
    if (!IsChair(chair)) return 0;
    return ++chairCounters_[chair];
}

int CTableBase::HasFlagB0x1Bool() { return HasFlagB0x1() ? 1 : 0; }
int CTableBase::IsFirstGame() { return gamesPlayed_ == 0; }
int CTableBase::CanContinue() { return 1; }

int CTableBase::GetUserExtra(int userId) {
    for (const auto& [id, record] : users_) {
        if (id == userId) return record->extra;
    }
    return 0;
}

int CTableBase::StartedWithin(int seconds) {
    if (seconds == 0 || gameStartTick_ == 0) return 0;
    return NowMs() - gameStartTick_ < static_cast<uint32_t>(seconds) * 1000u;
}

void CTableBase::MarkChairStarted(int chair) {
    if (IsChair(chair)) chairState_[chair] |= CHAIR_STATE_STARTED;
}

// The base answer switches the whole countdown off: StartCountdown and IsCountingDown return 0
// until a derived table overrides this.
int CTableBase::CountdownEnabled() { return 0; }

int CTableBase::IsCountingDown() { return IsIdle() && CountdownEnabled() && countdownStart_ != 0; }

int CTableBase::StartCountdown(int on, int seconds) {
    if (!CountdownEnabled()) return 0;
    if (!on) {
        ClearCountdown();
        return 1;
    }
    // A running countdown is not restarted; it has to be cleared first.
    if (countdownStart_ != 0 || seconds < 1) return 0;
    countdownStart_ = NowMs();
    countdownSeconds_ = seconds;
    return 1;
}

int CTableBase::GetCountdownSeconds() { return countdownSeconds_; }

int CTableBase::CountActivePlayers() {
    int count = 0;
    for (int c = 0; c < chairCount_; ++c) {
        if (players_[c] && players_[c]->userId > 0) ++count;
    }
    return count;
}

// At least one second is always taken off, so 10 seconds reads 9 straight after the start. A
// countdown that has run out reads 2, and 0 is returned only when none was started.
int CTableBase::GetCountdownLeft(uint32_t now) {
    if (countdownStart_ == 0) return 0;
    const int elapsed = static_cast<int>((now - countdownStart_) / 1000);
    const int left = countdownSeconds_ - std::max(1, elapsed);
    return left > 0 ? left : 2;
}

void CTableBase::ClearCountdown() {
    countdownStart_ = 0;
    countdownSeconds_ = 0;
}

// Everyone starts out present. In a ready start, those who did not press start are marked away and
// gain a missed start, while pressing start sets that count back to 0.
void CTableBase::MarkPresence() {
    const bool readyStart = AnySeatedFlag(0x1000, true) && !AnySeatedFlag(0x2, true);
    for (int c = 0; c < chairCount_; ++c) {
        TablePlayer* player = players_[c];
        if (!player) continue;
        player->away = 0;
        if (!readyStart) continue;
        if (chairState_[c] & CHAIR_STATE_STARTED) {
            missedStarts_[c] = 0;
        } else {
            player->away = 1;
            ++missedStarts_[c];
        }
    }
}

// Bit c stands for chair c: with chair 1 empty and chair 3 away the mask is 2 + 8 = 10.
int CTableBase::GetAbsentMask() {
    int mask = 0;
    for (int c = 0; c < chairCount_; ++c) {
        if (!players_[c] || players_[c]->away) mask |= 1 << c;
    }
    return mask;
}

int CTableBase::HasFlagB0x40() { return AnySeatedFlag(0x40, true); }
int CTableBase::HasFlagB0x2() { return AnySeatedFlag(0x2, true); }
int CTableBase::HasFlagB0x1000() { return AnySeatedFlag(0x1000, true); }
int CTableBase::CanKick() { return 1; }

// The array is cleared first, so a skipped chair is recognised by its zero entry and never shows a
// player from an earlier game.
void CTableBase::SnapshotPlayers(int withAway) {
    std::memset(snapshots_, 0, sizeof(snapshots_));
    for (int c = 0; c < chairCount_; ++c) {
        const TablePlayer* player = players_[c];
        if (!player || (player->away && !withAway)) continue;
        PlayerSnapshot& s = snapshots_[c];
        s.userId = player->userId;
        s.flags = player->flags;
        s.chair = player->chair;
        s.lookOn = player->lookOn;
        s.away = player->away;
        s.score = player->score;
        s.silver = player->silver;
        s.level = player->level;
        s.totalMinutes = player->totalMinutes;
        s.gamesPlayed = player->gamesPlayed;
    }
}

// Refreshes only score and silver; the identity and the other words stay as SnapshotPlayers took
// them.
void CTableBase::SnapshotPlayer(int withAway, int chair) {
    if (!IsChair(chair)) return;
    const TablePlayer* player = players_[chair];
    if (!player || (player->away && !withAway)) return;
    snapshots_[chair].score = player->score;
    snapshots_[chair].silver = player->silver;
}

int CTableBase::GetKickTime() { return ReadKickTime(); }

int CTableBase::GetLockedValue() {
    platform::RecursiveLockGuard guard(lock_);
    return lockedValue_;
}

void CTableBase::SetLockedValue(int value) {
    platform::RecursiveLockGuard guard(lock_);
    lockedValue_ = value;
}

// PresentPlayer is tested first, so IsReady is never called on an empty chair. The lock is held
// over the whole count.
int CTableBase::CountReadyPlayers() {
    platform::RecursiveLockGuard guard(lock_);
    int count = 0;
    for (int c = 0; c < chairCount_; ++c) {
        if (PresentPlayer(c) && players_[c]->IsReady()) ++count;
    }
    return count;
}

int CTableBase::IsPlayerReady(int chair) {
    platform::RecursiveLockGuard guard(lock_);
    const TablePlayer* player = PresentPlayer(chair);
    return player && player->IsReady() ? 1 : 0;
}

void CTableBase::SetChairValue(int chair, int value) {
    if (IsChair(chair)) chairValues_[chair] = value;
}

// Takes the bytes over by move, and they stay until the next call or until a reset clears them.
void CTableBase::SetStoredResult(std::vector<uint8_t> result, int chair, int extra) {
    storedResult_ = std::move(result);
    storedChair_ = chair;
    storedExtra_ = extra;
}

void CTableBase::SetAgreement(int chair, int agreeingChair, int agreed) {
    if (IsChair(chair) && IsChair(agreeingChair)) agreements_[chair][agreeingChair] = agreed;
}

// The application's people at the table: the conversions from the server's
// records, the lookups, the table state, the player view, the results ring,
// and the reactions to enter replies, limits, allowances and user updates.
//
// Every record that comes from the server is read through a BoundedBody, so
// a short record reads zeros and a count never reaches past the records that
// arrived or the slots that hold them. Sums of server values wrap instead of
// overflowing.
#include <cstring>

#include "engine/EngineMessage.h"
#include "engine/SceneObject.h"
#include "frame/GameApp.h"
#include "frame/GameState.h"
#include "frame/TextFormat.h"
#include "frame/ui/GameFrame.h"

namespace {

// Keeps the table's people in two forms, user records by chair and raw table-state player records,
// and applies server messages to them. A message is wrapped with its expected size, its chair is
// checked against the seated users, and the new value is then stored: in a match mostly in the raw
// player bytes, otherwise in the chair's user record. Changes are followed by events to side panel
// objects and calls to the game frame, which are skipped when there is no frame. A zero user id
// marks a free slot throughout, so the lookups treat it as nobody. Match updates rewrite single
// fields of stored player bytes, so the table state or match login has to be in place first.
constexpr uint32_t kPlayerViewSortedEvent = 80000022;
constexpr uint32_t kAdvertBarRefreshEvent = 80000054;
constexpr uint32_t kUserListRefillEvent = 80000055;
constexpr uint32_t kUserListClearViewEvent = 80000056;
constexpr uint32_t kInputBarSilverEvent = 80000082;

constexpr int32_t kMemberFlag = 0x1;
constexpr int32_t kSpecialFlag = 0x1000;
constexpr size_t kMatchStateOffset = 8;
// Counted from the start of the match extra record, not of the reply: in the login reply the word
// lies at 260 + 36 = 296.
constexpr size_t kMatchLoginValueOffset = 36;
constexpr size_t kMatchLoginPlayerBytes = 260;
// The bonuses are subtracted from sort keys, and smaller keys come first. The own bonus is ten
// times the flagged one, which puts the own row ahead of flagged rows with similar keys.
constexpr int kOwnRowBonus = 10000000;
constexpr int kFlaggedRowBonus = 1000000;

// List and table bodies.
constexpr size_t kListIdsOffset = 12;
// The ids run from +12 to the records at +64, four bytes each, which leaves room for 13 of them.
constexpr size_t kListRecordsOffset = 64;
constexpr size_t kListUpdateRecordsOffset = 60;
constexpr size_t kTableRecordsOffset = 68;

// Unsigned addition is defined to wrap, where signed overflow would be undefined: 2147483647 plus
// 1 gives -2147483648.
int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// A null scene is ignored, so a lookup's result can be passed in without a test.
void SendTo(SceneObject* scene, uint32_t code, uintptr_t param = 0) {
    if (scene != nullptr) scene->OnEvent(EngineMessage(0, code, param, 0));
}

}  // namespace

// ---- Conversions ----

void CGameApp::UnpackUserRecord(UserRecord& out, const ServerUserRecord& record) {
    // Fields the server record does not carry, such as the look-on and card-view flags, keep their
    // old values here. The list loaders therefore reset the slot to an empty UserRecord before
    // calling.
    out.userId = record.userId;
    out.flags = record.flags;
    out.state = record.state;
    out.tableNo = record.tableNo;
    out.chairNo = record.chairNo;
    out.serverValue68 = record.serverValue20;
    out.serverValue72 = record.serverValue24;
    out.networkSpeed = record.networkSpeed;
    out.character = record.character;
    // Source and destination sizes are passed separately, so the two records may give the same
    // text fields of different lengths.
    CopyTextField(out.userName, sizeof out.userName, RecordText(record.userName, sizeof record.userName));
    CopyTextField(out.nickname, sizeof out.nickname, RecordText(record.nickname, sizeof record.nickname));
    out.silver = record.silver;
    out.level = record.level;
    // The server record has only the level number. Its title comes from levelTitles_, and a level
    // missing there leaves the title empty.
    CopyTextField(out.levelTitle, sizeof out.levelTitle, GetLevelTitle(record.level));
    out.score = record.score;
    out.disconnectCount = record.disconnectCount;
    out.gamesWon = record.gamesWon;
    out.gamesLost = record.gamesLost;
    out.gamesDrawn = record.gamesDrawn;
    out.gamesOther = record.gamesOther;
    out.playSeconds = record.playSeconds;
    // Whole minutes, rounded down for a positive time: 150 seconds give 2.
    out.experienceMinutes = record.playSeconds / 60;
}

// The reverse of UnpackUserRecord. The level title and the experience minutes are left out, since
// unpacking derives them again from the level and the play seconds.
void CGameApp::PackUserRecord(ServerUserRecord& out, const UserRecord& user) {
    out.userId = user.userId;
    out.flags = user.flags;
    out.state = user.state;
    out.tableNo = user.tableNo;
    out.chairNo = user.chairNo;
    out.serverValue20 = user.serverValue68;
    out.serverValue24 = user.serverValue72;
    out.networkSpeed = user.networkSpeed;
    out.character = user.character;
    CopyTextField(out.userName, sizeof out.userName, RecordText(user.userName, sizeof user.userName));
    CopyTextField(out.nickname, sizeof out.nickname, RecordText(user.nickname, sizeof user.nickname));
    out.silver = user.silver;
    out.level = user.level;
    out.score = user.score;
    out.disconnectCount = user.disconnectCount;
    out.gamesWon = user.gamesWon;
    out.gamesLost = user.gamesLost;
    out.gamesDrawn = user.gamesDrawn;
    out.gamesOther = user.gamesOther;
    out.playSeconds = user.playSeconds;
}

// Chair and table come from the caller, not from the player record. Level, level title and score
// are not taken from the record either, so a caller that wants them empty must clear the user
// first.
void CGameApp::FillUserFromTablePlayer(UserRecord& out, const TablePlayerRecord& player, int chair, int table) {
    out.userId = player.userId;
    out.flags = player.flags;
    CopyTextField(out.userName, sizeof out.userName, RecordText(player.userName, sizeof player.userName));
    CopyTextField(out.nickname, sizeof out.nickname, RecordText(player.nickname, sizeof player.nickname));
    out.serverValue68 = player.serverValue8;
    out.serverValue72 = player.serverValue12;
    out.character = player.character;
    out.silver = player.silver;
    out.disconnectCount = player.disconnectCount;
    out.gamesWon = player.gamesWon;
    out.gamesLost = player.gamesLost;
    out.gamesDrawn = player.gamesDrawn;
    out.gamesOther = player.gamesOther;
    out.playSeconds = player.playSeconds;
    out.tableNo = table;
    out.chairNo = chair;
    // The look-on flag and the words up to the card-view flag's end start clear.
    std::memset(reinterpret_cast<uint8_t*>(&out) + offsetof(UserRecord, isLookOn), 0, 24);
    // An empty record carries id 0. Without the zero test it would match an own id that is still 0
    // and move the own chair to a free seat.
    if (player.userId == userId_ && player.userId != 0) {
        chairNo_ = chair;
        tableInfo_.tableNo = table;
    }
}

void CGameApp::SetRoomInfo(const uint8_t* room, size_t length) {
    const BoundedBody body(room, length, sizeof(ReplayRoomRecord));
    const auto record = LoadRecord<ReplayRoomRecord>(body.Data());
    roomInfo_.roomId = record.roomId;
    tableInfo_.tableNo = record.tableNo;
    // The count is limited to the chair slots, so a replay's number cannot take later loops past
    // the arrays.
    tableInfo_.playerCount = std::clamp(record.playerCount, 0, kChairSlots);
    roomInfo_.roomOptions = record.roomOptions;
    roomInfo_.gameOptions = record.gameOptions;
}

// Unlike UnpackUserRecord, this takes the level title from the seat record itself, so a replay
// does not depend on levelTitles_. Table number, network speed and experience minutes are not
// written and keep what the caller had.
void CGameApp::CopyUserRecord(UserRecord& out, const uint8_t* seat, size_t length) {
    const BoundedBody body(seat, length, sizeof(ReplaySeatRecord));
    const auto s = LoadRecord<ReplaySeatRecord>(body.Data());
    out.userId = s.userId;
    out.flags = s.flags;
    out.state = s.state;
    out.chairNo = s.chairNo;
    out.serverValue68 = s.serverValue68;
    out.serverValue72 = s.serverValue72;
    out.character = s.character;
    CopyTextField(out.userName, sizeof out.userName, RecordText(s.userName, sizeof s.userName));
    CopyTextField(out.nickname, sizeof out.nickname, RecordText(s.nickname, sizeof s.nickname));
    out.silver = s.silver;
    out.level = s.level;
    CopyTextField(out.levelTitle, sizeof out.levelTitle, RecordText(s.levelTitle, sizeof s.levelTitle));
    out.score = s.score;
    out.disconnectCount = s.disconnectCount;
    out.gamesWon = s.gamesWon;
    out.gamesLost = s.gamesLost;
    out.gamesDrawn = s.gamesDrawn;
    out.gamesOther = s.gamesOther;
    out.playSeconds = s.playSeconds;
}

// ---- Lookups ----

UserRecord* CGameApp::FindUser(int userId) {
    if (userId == 0) return nullptr;  // the id of every free slot
    // Chairs are searched before look-on slots, so a user present in both resolves to the seated
    // record. The result points into the application's own arrays: a later list can put another
    // user in the same slot, so it should not be kept across messages.
    for (UserRecord& user : chairUsers_) {
        if (user.userId == userId) return &user;
    }
    for (UserRecord& user : lookOnUsers_) {
        if (user.userId == userId) return &user;
    }
    return nullptr;
}

// The players are stored as raw bytes, so each one is loaded just to read its id. The pointer
// returned leads to the stored bytes, not to that loaded copy.
TableStatePlayer* CGameApp::FindTablePlayer(int userId) {
    if (userId == 0) return nullptr;
    for (TableStatePlayer& player : tableStatePlayers_) {
        if (LoadRecord<TablePlayerRecord>(player.bytes).userId == userId) return &player;
    }
    return nullptr;
}

bool CGameApp::IsChairTaken(int chair) const { return GetChairUserId(chair) != 0; }

// A chair outside the slots gives 0, the same as a free one. IsChairTaken is built on this, so the
// update handlers use that one test both as their bounds check and as proof of a seated user
// before they index chairUsers_.
int CGameApp::GetChairUserId(int chair) const {
    return chair >= 0 && chair < kChairSlots ? chairUsers_[chair].userId : 0;
}

// An unknown user gives -1. A look-on user gives the chair number in his record, so a result of 0
// or more does not prove that he is seated.
int CGameApp::GetUserChair(int userId) {
    const UserRecord* user = FindUser(userId);
    return user != nullptr ? user->chairNo : -1;
}

bool CGameApp::IsPlayerUser(int userId) const {
    if (userId == 0) return false;
    for (const UserRecord& user : chairUsers_) {
        if (user.userId == userId) return true;
    }
    return false;
}

// Being seated wins: a user found in both arrays counts as a player and not as a look-on user.
bool CGameApp::IsLookOnUser(int userId) const {
    if (userId == 0 || IsPlayerUser(userId)) return false;
    for (const UserRecord& user : lookOnUsers_) {
        if (user.userId == userId) return true;
    }
    return false;
}

bool CGameApp::IsMemberUser(int userId) {
    const UserRecord* user = FindUser(userId);
    return user != nullptr && (user->flags & kMemberFlag) != 0;
}

// The look-on slots come first here, the opposite of FindUser. For a user present in both arrays
// the flags of the look-on record decide.
bool CGameApp::IsSpecialUser(int userId) const {
    if (userId == 0) return false;
    for (const UserRecord& user : lookOnUsers_) {
        if (user.userId == userId) return (user.flags & kSpecialFlag) != 0;
    }
    for (const UserRecord& user : chairUsers_) {
        if (user.userId == userId) return (user.flags & kSpecialFlag) != 0;
    }
    return false;
}

int CGameApp::GetUserBlockFlag(int userId) {
    const UserRecord* user = FindUser(userId);
    return user != nullptr ? user->blocksCardView : 0;
}

namespace {

std::string UserName(const UserRecord* user) {
    return user != nullptr ? RecordText(user->userName, sizeof user->userName) : std::string();
}

// The nickname is added in brackets: name "ann" with nickname "sun" gives "ann[sun]". An empty
// nickname gives the name alone, without empty brackets.
std::string UserTitle(const UserRecord* user) {
    if (user == nullptr) return std::string();
    const std::string name = UserName(user);
    const std::string nickname = RecordText(user->nickname, sizeof user->nickname);
    return nickname.empty() ? name : name + "[" + nickname + "]";
}

}  // namespace

// The chair test has to come before the index is used, since it is what turns an out-of-range
// chair into an empty name.
std::string CGameApp::GetChairUserName(int chair) const {
    return IsChairTaken(chair) ? UserName(&chairUsers_[chair]) : std::string();
}

std::string CGameApp::GetUserName(int userId) { return UserName(FindUser(userId)); }

std::string CGameApp::GetChairUserTitle(int chair) const {
    return IsChairTaken(chair) ? UserTitle(&chairUsers_[chair]) : std::string();
}

std::string CGameApp::GetUserTitle(int userId) { return UserTitle(FindUser(userId)); }

std::string CGameApp::GetLevelTitle(int level) const {
    const auto it = levelTitles_.find(level);
    return it != levelTitles_.end() ? it->second : std::string();
}

// The state is kept as four bytes inside the match extra record. Copying them in and out avoids
// reading an integer through a byte pointer that may not be aligned for it.
int CGameApp::GetMatchState() const {
    int32_t state;
    std::memcpy(&state, matchExtra_.bytes + kMatchStateOffset, sizeof state);
    return state;
}

void CGameApp::SetMatchState(int state) {
    const int32_t word = state;
    std::memcpy(matchExtra_.bytes + kMatchStateOffset, &word, sizeof word);
}

// Outside a match, for a chair out of range or when the seat flag is clear the answer is -1, so
// that value does not say which case applied.
int CGameApp::GetMatchSeatValue(int chair) {
    if (!IsMatch() || chair < 0 || chair >= kChairSlots) return -1;
    const auto player = LoadRecord<TablePlayerRecord>(tableStatePlayers_[chair].bytes);
    return player.matchSeatFlag != 0 ? player.matchSeatValue : -1;
}

// ---- Table and player lists ----

void CGameApp::SetPlayersFromList(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, kListRecordsOffset + kChairSlots * sizeof(ServerUserRecord));
    // The count word sits at +8. If it says 4 but only two whole records arrived, the count is 2,
    // and both loops below and the stored player count use that.
    const int count = body.Count(8, kListRecordsOffset, sizeof(ServerUserRecord), kChairSlots);
    for (int i = 0; i < count; ++i) {
        // The own chair is the position of the own id in the id list. When the id is not listed,
        // chairNo_ keeps its value.
        if (body.Word(kListIdsOffset + 4 * i) == userId_ && userId_ != 0) chairNo_ = i;
    }
    tableInfo_.tableNo = body.Word(4);
    tableInfo_.playerCount = count;
    // The loop covers the full set of slots, not just the count, so players from a longer earlier
    // list do not remain seated.
    for (int i = 0; i < kChairSlots; ++i) {
        chairUsers_[i] = UserRecord{};
        if (i >= count) continue;
        UnpackUserRecord(chairUsers_[i],
                         LoadRecord<ServerUserRecord>(body.Data() + kListRecordsOffset + i * sizeof(ServerUserRecord)));
    }
}

void CGameApp::UpdatePlayersFromList(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, kListUpdateRecordsOffset + kChairSlots * sizeof(ServerUserRecord));
    const int count = body.Count(8, kListUpdateRecordsOffset, sizeof(ServerUserRecord), kChairSlots);
    for (int i = 0; i < count; ++i) {
        const auto record =
            LoadRecord<ServerUserRecord>(body.Data() + kListUpdateRecordsOffset + i * sizeof(ServerUserRecord));
        // The own chair's record is passed over, so the own user's local data survives the update.
        // Slots past the count are also left alone, unlike in SetPlayersFromList.
        if (record.chairNo == chairNo_) continue;
        chairUsers_[i] = UserRecord{};
        UnpackUserRecord(chairUsers_[i], record);
    }
}

void CGameApp::SetPlayersFromTable(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, kTableRecordsOffset + kChairSlots * sizeof(ServerUserRecord));
    const int count = body.Count(16, kTableRecordsOffset, sizeof(ServerUserRecord), kChairSlots);
    // The own chair indexes the chair records: a value outside them is not taken.
    if (const int chair = body.Word(12); chair >= -1 && chair < kChairSlots) chairNo_ = chair;
    tableInfo_.tableNo = body.Word(8);
    tableInfo_.playerCount = count;
    // The slots are cleared in a loop of their own because records are stored by their chair
    // number, in whatever order they come. Clearing slot i while reading record i could wipe a
    // player already placed there.
    for (UserRecord& user : chairUsers_) user = UserRecord{};
    for (int i = 0; i < count; ++i) {
        const auto record =
            LoadRecord<ServerUserRecord>(body.Data() + kTableRecordsOffset + i * sizeof(ServerUserRecord));
        // A record with a chair outside the slots is dropped, though the player count set above
        // still includes it.
        if (record.chairNo < 0 || record.chairNo >= kChairSlots) continue;
        // If two records name the same chair, this second clearing keeps leftovers of the first
        // out of the later one, which wins.
        chairUsers_[record.chairNo] = UserRecord{};
        UnpackUserRecord(chairUsers_[record.chairNo], record);
    }
}

bool CGameApp::SetTableState(const uint8_t* data, size_t length) {
    constexpr size_t kHeadBytes = sizeof(TableStateHead);
    constexpr size_t kPlayerBytes = sizeof(TableStatePlayer);
    const BoundedBody body(data, length, kHeadBytes + kChairSlots * kPlayerBytes);
    // A body without a complete head is refused before anything is stored, so the previous table
    // state stays whole.
    if (!body.Has(kHeadBytes)) return false;
    const int count = body.Count(offsetof(TableStateDataHead, playerCount), kHeadBytes, kPlayerBytes, kChairSlots);
    auto head = LoadRecord<TableStateDataHead>(body.Data());
    head.playerCount = count;  // the stored head never promises records that are not there
    StoreRecord(tableStateHead_.bytes, head);
    // The raw player bytes are stored first, and the chair users are derived from them further
    // down. Slots past the count are emptied in both.
    for (int i = 0; i < kChairSlots; ++i) {
        tableStatePlayers_[i] = TableStatePlayer{};
        if (i < count)
            std::memcpy(tableStatePlayers_[i].bytes, body.Data() + kHeadBytes + i * kPlayerBytes, kPlayerBytes);
    }
    // This reads the stored head, so it must follow the store above.
    UpdateFromTableState();
    for (int i = 0; i < kChairSlots; ++i) {
        chairUsers_[i] = UserRecord{};
        if (i < count) {
            // The position in the list is the chair. Filling also moves the own chair and table
            // number when the own id turns up at this position.
            FillUserFromTablePlayer(chairUsers_[i], LoadRecord<TablePlayerRecord>(tableStatePlayers_[i].bytes), i,
                                    head.tableNo);
        }
    }
    return true;
}

void CGameApp::UpdateFromTableState() {
    const auto head = LoadRecord<TableStateDataHead>(tableStateHead_.bytes);
    roomInfo_.roomId = head.roomId;
    tableStateValue_ = head.tableStateValue;
    tableInfo_.tableNo = head.tableNo;
    tableInfo_.playerCount = std::clamp(head.playerCount, 0, kChairSlots);
}

// A replay gives 0, so it is not uploaded again. Otherwise the server's flag is returned as it
// came, not reduced to 0 or 1.
int CGameApp::ShouldUploadReplay() {
    if (IsReplayMode()) return 0;
    return LoadRecord<TableStateDataHead>(tableStateHead_.bytes).uploadFlag;
}

void CGameApp::SetPlayerView(const uint8_t* data, size_t length) {
    constexpr size_t kRowsOffset = 24;
    const BoundedBody body(data, length, kRowsOffset);
    playerViewCount_ = body.Count(4, kRowsOffset, sizeof(PlayerViewRow), kPlayerViewRows);
    // This count is stored without a limit. SortPlayerView only compares row positions with it, so
    // a value above the row count simply covers every row.
    playerViewFlaggedCount_ = body.Word(8);
    playerViewFlag_ = body.Word(20);
    playerViewRemaining_ = body.Word(12);
    // Rows past the count are emptied too, so a shorter view does not show rows of an earlier one.
    for (int i = 0; i < kPlayerViewRows; ++i) {
        playerViewRows_[i] = PlayerViewRow{};
        if (i < playerViewCount_) {
            std::memcpy(playerViewRows_[i].bytes, body.Data() + kRowsOffset + i * sizeof(PlayerViewRow),
                        sizeof(PlayerViewRow));
        }
    }
}

void CGameApp::SortPlayerView() {
    const int count = std::clamp(playerViewCount_, 0, kPlayerViewRows);
    // An empty view sends no sorted event.
    if (count == 0) return;
    // Keys are wide: a server key near the 32-bit limit less the bonus does not wrap.
    int64_t keys[kPlayerViewRows];
    // The keys are worked out for the whole view before any row moves, because the flagged rows
    // are recognised by their position in the order the server sent.
    for (int i = 0; i < count; ++i) {
        const auto row = LoadRecord<PlayerViewRowFields>(playerViewRows_[i].bytes);
        keys[i] = row.sortKey;
        // The own row gets the own bonus even when it is also flagged. With own key 500, flagged
        // key 300 and plain key 100 the results are -9999500, -999700 and 100, which gives the
        // order own, flagged, plain.
        if (row.userId == userId_ && userId_ != 0) {
            keys[i] -= kOwnRowBonus;
        } else if (playerViewFlag_ != 0 && i < playerViewFlaggedCount_) {
            keys[i] -= kFlaggedRowBonus;
        }
    }
    // Keys and rows are swapped together so that an index keeps naming the same player in both.
    // Rows with equal keys may change places: keys 2, 2, 1 end as 1, 2, 2 with the two equal rows
    // reversed.
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            if (keys[j] >= keys[i]) continue;
            std::swap(keys[i], keys[j]);
            std::swap(playerViewRows_[i], playerViewRows_[j]);
        }
    }
    SendTo(GetSubSystem(), kPlayerViewSortedEvent);
    SendTo(GetMainGame(), kPlayerViewSortedEvent);
}

// ---- Results ----

void CGameApp::ResetRoundResults() {
    std::memset(roundResults_, 0, sizeof roundResults_);
    std::memset(chairTotals_, 0, sizeof chairTotals_);
    roundCount_ = 0;
}

// The rounds form a ring: after kResultRounds rounds the next one overwrites position 0. The
// totals are not reduced by what is overwritten, so they cover the rounds since the last reset,
// not just those still in the ring. The caller must supply one value per chair, and the new round
// count is returned.
int CGameApp::AddRoundResult(const int32_t* values) {
    const int chairs = std::clamp(GetChairCount(), 0, kChairSlots);
    const int position = roundCount_ % kResultRounds;
    for (int chair = 0; chair < chairs; ++chair) {
        roundResults_[position][chair] = values[chair];
        chairTotals_[chair] = WrapAdd(chairTotals_[chair], values[chair]);
    }
    return ++roundCount_;
}

void CGameApp::OnRoundResult(const uint8_t* record, size_t length) {
    const BoundedBody body(record, length, sizeof(RoundResultRecord));
    // A short record is dropped whole. Read as zeros, its missing part would set scores and silver
    // to wrong values.
    if (!body.Has(sizeof(RoundResultRecord))) return;
    std::memcpy(lastRoundResult_.bytes, body.Data(), sizeof lastRoundResult_.bytes);
    const auto result = LoadRecord<RoundResultFields>(body.Data());
    const bool isSilver = IsSilverRoom();
    // In a match the result goes to the table-state records and the win and loss counters stay as
    // they are. Otherwise it goes to the seated users.
    if (IsMatch()) {
        const int players = std::clamp(result.playerCount, 0, kChairSlots);
        for (int i = 0; i < players; ++i) {
            auto player = LoadRecord<TablePlayerRecord>(tableStatePlayers_[i].bytes);
            // The new value is built from the previous one in the same record, not from the stored
            // one. With 500 before and a change of -120 the score is 380, even if an earlier
            // update was missed.
            player.matchScore = WrapAdd(result.previousScores[i], result.scoreChanges[i]);
            player.silver = WrapAdd(result.previousSilver[i], result.silverChanges[i]);
            StoreRecord(tableStatePlayers_[i].bytes, player);
        }
    } else {
        const int chairs = std::clamp(GetChairCount(), 0, kChairSlots);
        for (int i = 0; i < chairs; ++i) {
            // Free chairs are skipped, and so are chairs whose bit is set in the mask: a mask of 5
            // has bits 0 and 2 set and leaves chairs 0 and 2 untouched.
            if (!IsChairTaken(i) || (result.unchangedChairMask & (1u << i)) != 0) continue;
            UserRecord& user = chairUsers_[i];
            user.level = result.levels[i];
            CopyTextField(user.levelTitle, sizeof user.levelTitle, RecordText(result.levelTitles[i], 16));
            user.score = WrapAdd(result.previousScores[i], result.scoreChanges[i]);
            user.silver = WrapAdd(result.previousSilver[i], result.silverChanges[i]);
            // This counter goes up for every counted round, in addition to exactly one of won,
            // lost or drawn below.
            user.gamesOther = WrapAdd(user.gamesOther, 1);
            // In a silver room the sign of the silver change decides the outcome, elsewhere that
            // of the score change. Zero counts as drawn.
            const int32_t counted = isSilver ? result.silverChanges[i] : result.scoreChanges[i];
            int32_t& games = counted > 0 ? user.gamesWon : counted < 0 ? user.gamesLost : user.gamesDrawn;
            games = WrapAdd(games, 1);
        }
    }
    // The ring takes the changes of every chair in use, including those the loop above skipped.
    AddRoundResult(isSilver ? result.silverChanges : result.scoreChanges);
    RefreshAdvertBar();
    RefreshUserList();
    RefreshUserList2();
    if (CGameFrame* frame = GetGameFrame()) frame->RefreshPlayerDetail();
}

// ---- Refreshes and the lobby ----

namespace {

// The object is looked up again on each call, so no pointer is held that a rebuilt panel could
// leave stale. Without a frame or a sub-system the result is null, which SendTo ignores.
SceneObject* FindSidePanelObject(CGameApp& app, const char* name) {
    CGameFrame* frame = app.GetGameFrame();
    if (frame == nullptr || app.GetSubSystem() == nullptr) return nullptr;
    return frame->FindObjectByName(name);
}

}  // namespace

void CGameApp::RefreshAdvertBar() { SendTo(FindSidePanelObject(*this, "AdvertBar"), kAdvertBarRefreshEvent); }
void CGameApp::RefreshUserList() { SendTo(FindSidePanelObject(*this, "UserListBar"), kUserListRefillEvent); }
void CGameApp::RefreshUserList2() { SendTo(FindSidePanelObject(*this, "UserListBar"), kUserListClearViewEvent); }

bool CGameApp::PostLobbyNotify(uint32_t word) {
    return lobbyChannel_ != nullptr && lobbyChannel_->Post(lobbyWnd_, WM_LOBBY_NOTIFY, gameWnd_, word);
}

void CGameApp::SetAnnouncement(const std::string& text) { CopyTextField(announcement_, sizeof announcement_, text); }

// The request is open only while the count is below the maximum. Without a game state there is no
// count to check, so the answer is no.
bool CGameApp::CanRequestForceQuit() {
    if (HasGameOption02()) return false;
    const IGameState* state = GetGameState();
    return state != nullptr && state->GetForceQuitCount() < IGameState::kMaxForceQuitRequests;
}

// ---- Enter replies ----

void CGameApp::OnEnterGameWaiting() {
    // -1 stands for no own chair. Taking chair 0 gives the frame, which is told next, a number
    // that can index the chair arrays.
    if (chairNo_ == -1) chairNo_ = 0;
    if (CGameFrame* frame = GetGameFrame()) frame->OnEnterWaiting();
}

void CGameApp::OnEnterGameResume() {
    if (chairNo_ == -1) chairNo_ = 0;
    // The playing state is set before the frame is told, so the frame's handler already finds the
    // game running.
    SetGamePlaying();
    if (CGameFrame* frame = GetGameFrame()) frame->OnEnterResume();
}

void CGameApp::OnEnterGameRunning() {
    if (chairNo_ == -1) chairNo_ = 0;
    SetGamePlaying();
    if (CGameFrame* frame = GetGameFrame()) frame->OnEnterRunning();
}

// The reply is a 260-byte player part followed by the match extra record. Both are copied to their
// stores, then one word of the extra record is written into the player, and only then is chair 0
// filled from it.
void CGameApp::OnMatchLoginOk(const uint8_t* reply, size_t length) {
    const BoundedBody body(reply, length, kMatchLoginPlayerBytes + sizeof(MatchExtraRecord));
    if (chairNo_ == -1) chairNo_ = 0;
    // The slot is emptied first, so bytes beyond the 260 copied do not keep an earlier player's
    // data.
    tableStatePlayers_[0] = TableStatePlayer{};
    std::memcpy(tableStatePlayers_[0].bytes, body.Data(), kMatchLoginPlayerBytes);
    std::memcpy(matchExtra_.bytes, body.Data() + kMatchLoginPlayerBytes, sizeof matchExtra_.bytes);
    auto player = LoadRecord<TablePlayerRecord>(tableStatePlayers_[0].bytes);
    player.matchLoginValue = body.Word(kMatchLoginPlayerBytes + kMatchLoginValueOffset);
    StoreRecord(tableStatePlayers_[0].bytes, player);
    // The current table number is passed in because the fill writes it to the user and, for the
    // own id, back to tableInfo_.
    FillUserFromTablePlayer(chairUsers_[0], player, 0, GetTableNo());
    if (CGameFrame* frame = GetGameFrame()) frame->OnMatchLogin();
}

namespace {

// Takes the frame's method as a pointer, so the null test for a missing frame is written once for
// the match replies below.
void OnFrame(CGameApp& app, void (CGameFrame::*show)()) {
    if (CGameFrame* frame = app.GetGameFrame()) (frame->*show)();
}

}  // namespace

void CGameApp::OnMatchNotSignedUp() { OnFrame(*this, &CGameFrame::ShowNoSignUp); }
void CGameApp::OnMatchEliminated() { OnFrame(*this, &CGameFrame::ShowEliminated); }
void CGameApp::OnMatchEnded() { OnFrame(*this, &CGameFrame::ShowMatchEnded); }
void CGameApp::OnMatchTooLate() { OnFrame(*this, &CGameFrame::ShowMatchLate); }
void CGameApp::OnMatchAlreadyStarted() { OnFrame(*this, &CGameFrame::ShowMatchStarted); }
void CGameApp::OnMatchCancelled() { OnFrame(*this, &CGameFrame::ShowSystemCancelled); }
void CGameApp::OnMatchQuit() { OnFrame(*this, &CGameFrame::ShowSelfCancelled); }
void CGameApp::OnMatchAwaitingCheck() { OnFrame(*this, &CGameFrame::ShowSignUpAwaitingCheck); }
void CGameApp::OnMatchRejected() { OnFrame(*this, &CGameFrame::ShowSignUpRejected); }

// ---- Silver limits and allowances ----

namespace {

// Limit records: +8 silver carried, +12 the room's limit.
constexpr size_t kLimitRecordBytes = 16;

// The prepared event goes along with the box and is addressed to the input bar, with the limit as
// its parameter. Without an input bar there would be nobody to address, so no box is shown at all.
void ShowSilverBox(CGameApp& app, const std::string& text, int32_t limit) {
    SceneObject* inputBar = FindSidePanelObject(app, "InputBar");
    if (inputBar == nullptr) return;
    // Widening the limit as a signed value first keeps its sign in the pointer-sized parameter.
    const EngineMessage take(inputBar->GetId(), kInputBarSilverEvent,
                             static_cast<uintptr_t>(static_cast<int64_t>(limit)), 0);
    app.ShowMessageBox(text.c_str(), &take, nullptr, 10, 53, "zxf财神");
}

}  // namespace

void CGameApp::OnSilverTooLow(const uint8_t* record, size_t length) {
    // Anyone who is not a player in a silver room gets a plain tip, and the record is not read.
    if (!IsSilverRoomPlayer()) {
        ShowTip("对不起，您的银子不够啦！", 10, 48, "zxf没钱");
        return;
    }
    const BoundedBody body(record, length, kLimitRecordBytes);
    // The amounts are widened to 64 bits, so the difference cannot overflow. A minimum of 1000
    // with 300 carried reports 700 short.
    const int64_t carried = body.Word(8);
    const int64_t minimum = body.Word(12);
    ShowSilverBox(*this,
                  FormatText("本房间最少需携带银子%lld两\r\n您只携带了%lld两\r\n仍少了%lld两,是否从保险箱划银？",
                             static_cast<long long>(minimum), static_cast<long long>(carried),
                             static_cast<long long>(minimum - carried)),
                  static_cast<int32_t>(minimum));
}

void CGameApp::OnSilverTooHigh(const uint8_t* record, size_t length) {
    if (!IsSilverRoomPlayer()) {
        ShowTip("客官，您的银子也太多了，快去存起来吧！", 10, 48, "zxf财神");
        return;
    }
    const BoundedBody body(record, length, kLimitRecordBytes);
    const int64_t carried = body.Word(8);
    const int64_t maximum = body.Word(12);
    // The difference is taken the other way round from OnSilverTooLow: 5000 carried with a maximum
    // of 3000 reports 2000 over.
    ShowSilverBox(*this,
                  FormatText("本房间最多可携带银子%lld两\r\n您携带了%lld两\r\n仍超了%lld两,是否将银子存入保险箱？",
                             static_cast<long long>(maximum), static_cast<long long>(carried),
                             static_cast<long long>(carried - maximum)),
                  static_cast<int32_t>(maximum));
}

namespace {

// A failure line of the allowance requests: the server's own text (markup of
// the server's making), or ours when it sent none.
void AddAllowanceFailure(CGameApp& app, const char* serverText, const char* fallback) {
    // Null and empty server texts are treated alike, so the chat line does not come out blank.
    const char* text = serverText != nullptr && serverText[0] != '\0' ? serverText : fallback;
    app.AddChatText(FormatText(" <z=vm系统通知> <c=255>%s\r\n", text).c_str());
}

}  // namespace

// Success is silent here; only a failure adds a chat line.
void CGameApp::OnAllowanceConfig(bool isSuccess, const char* text) {
    if (!isSuccess) AddAllowanceFailure(*this, text, "获取低保活动配置失败!");
}

void CGameApp::OnAllowanceTaken(bool isSuccess, const char* text, int amount) {
    if (!isSuccess) {
        AddAllowanceFailure(*this, text, "领取银子失败!");
        return;
    }
    ShowMessageBox(FormatText("已赠送银子%d两到%s中!", amount, "游戏").c_str(), nullptr, nullptr, 10, 52, "zxf财神");
}

// ---- User updates ----

namespace {

constexpr size_t kScoreBodyBytes = 64;  // the title field at +48 is 16 bytes
constexpr size_t kSilverBodyBytes = 20;
// A silver change with the new base silver at +20, which the side panel's
// line reads from the body passed on: short bodies are padded to it.
constexpr size_t kSilverChangeBytes = 24;
// Each asset body ends with its chair word: 112 + 4 = 116 here and 152 + 4 = 156 for the second
// form. The offsets passed to TakeAssetChange must match these sizes.
constexpr size_t kAssetBodyBytes = 116;
constexpr size_t kAsset2BodyBytes = 156;
constexpr size_t kNamePartBytes = 52;
// Three words, the user id, the chair and the new value, shared by the look and the member
// notices.
constexpr size_t kLookBodyBytes = 12;

}  // namespace

void CGameApp::OnUserScoreUpdate(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, kScoreBodyBytes);
    const int chair = body.Word(4);
    if (!IsChairTaken(chair)) return;
    UserRecord& user = chairUsers_[chair];
    user.level = body.Word(44);
    CopyTextField(user.levelTitle, sizeof user.levelTitle, body.Text(48, sizeof user.levelTitle));
    // The score is the sum of the words at +32 and +24, the silver that of +36 and +28. Words of
    // 200 and -50 give 150, whatever was stored before.
    user.score = WrapAdd(body.Word(32), body.Word(24));
    user.silver = WrapAdd(body.Word(36), body.Word(28));
    user.gamesOther = WrapAdd(user.gamesOther, 1);
    // Counted as a loss whatever the sign: this notice comes after a loss.
    user.gamesLost = WrapAdd(user.gamesLost, 1);
    RefreshUserList();
    if (CGameFrame* frame = GetGameFrame()) frame->RefreshPlayerDetail();
}

void CGameApp::OnUserSilverUpdate(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, kSilverChangeBytes);
    const int chair = body.Word(4);
    // A zero word at +8 drops the notice, while OnUserScoreUpdate2 drops only negative ones.
    if (body.Word(8) == 0 || !IsChairTaken(chair)) return;
    if (IsMatch()) {
        auto player = LoadRecord<TablePlayerRecord>(tableStatePlayers_[chair].bytes);
        // The word at +16 replaces the stored silver instead of being added to it, so the same
        // notice arriving twice does no harm.
        player.silver = body.Word(16);
        StoreRecord(tableStatePlayers_[chair].bytes, player);
    } else {
        chairUsers_[chair].silver = body.Word(16);
    }
    RefreshUserList();
    if (CGameFrame* frame = GetGameFrame()) {
        frame->RefreshPlayerDetail();
        // The frame gets the padded body, not the raw data, because its reader goes beyond what a
        // short message holds.
        frame->OnUserSilverChanged(body.Data());
    }
}

void CGameApp::OnUserScoreUpdate2(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, kSilverBodyBytes);
    const int chair = body.Word(4);
    if (body.Word(8) < 0 || !IsChairTaken(chair)) return;
    // As with silver, a match keeps the score in the raw player record, and an ordinary table
    // keeps it in the chair's user record.
    if (IsMatch()) {
        auto player = LoadRecord<TablePlayerRecord>(tableStatePlayers_[chair].bytes);
        player.matchScore = body.Word(16);
        StoreRecord(tableStatePlayers_[chair].bytes, player);
    } else {
        chairUsers_[chair].score = body.Word(16);
    }
    RefreshUserList();
    if (CGameFrame* frame = GetGameFrame()) frame->RefreshPlayerDetail();
}

namespace {

// An asset change for this game's silver (which 0) or score (which 1).
constexpr int32_t kGameAssetKind = 2;

}  // namespace

// The result tells whether the notice fits the user now in that chair, not whether a value
// changed. A change of another kind or for another game still returns true, so the callers pass it
// on although nothing was stored here.
bool CGameApp::TakeAssetChange(const BoundedBody& body, size_t chairOffset) {
    const int chair = body.Word(chairOffset);
    if (!IsChairTaken(chair) || chairUsers_[chair].userId != body.Word(0)) return false;
    const int32_t which = body.Word(8);
    if (body.Word(4) != kGameAssetKind || body.Word(12) != GetGameId() || (which != 0 && which != 1)) return true;
    // This is the new value itself, not a difference.
    const int32_t value = body.Word(24);
    if (IsMatch()) {
        auto player = LoadRecord<TablePlayerRecord>(tableStatePlayers_[chair].bytes);
        (which == 0 ? player.silver : player.matchScore) = value;
        StoreRecord(tableStatePlayers_[chair].bytes, player);
    } else {
        (which == 0 ? chairUsers_[chair].silver : chairUsers_[chair].score) = value;
    }
    RefreshUserList();
    return true;
}

void CGameApp::OnUserAssetChange(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, kAssetBodyBytes);
    if (!TakeAssetChange(body, 112)) return;
    if (CGameFrame* frame = GetGameFrame()) frame->OnUserInfoChanged(body.Data());
}

// Differs from OnUserAssetChange in where the chair lies and in who is told: OnAssetChanged
// receives the body with its length, instead of the frame.
void CGameApp::OnUserAssetChange2(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, kAsset2BodyBytes);
    if (TakeAssetChange(body, 152)) OnAssetChanged(body.Data(), body.Length());
}

void CGameApp::SetChairUserNames(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, kChairSlots * kNamePartBytes);
    for (int chair = 0; chair < kChairSlots; ++chair) {
        const size_t part = chair * kNamePartBytes;
        // Each chair has its own 52-byte part, so chair 2 starts at 104. A part that did not
        // arrive whole is skipped and the old name stays, where reading it as zeros would blank
        // the name.
        if (!body.Has(part + kNamePartBytes) || !IsChairTaken(chair)) continue;
        UserRecord& user = chairUsers_[chair];
        CopyTextField(user.userName, sizeof user.userName, body.Text(part, sizeof user.userName));
    }
    // The frame is told even when no name was replaced.
    if (CGameFrame* frame = GetGameFrame()) frame->OnUserNamesChanged(body.Data());
}

bool CGameApp::OnUserLookState(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, kLookBodyBytes);
    const int userId = body.Word(0);
    const int chair = body.Word(4);
    const int32_t character = body.Word(8);
    if (character < 0 || !IsChairTaken(chair)) return false;
    UserRecord& user = chairUsers_[chair];
    // The id must match the chair's present user, so a late notice about someone who has left does
    // not change his successor. A look already in place counts as no change.
    if (user.userId != userId || user.character == character) return false;
    // In a random-seat room a player sees only his own new look.
    if (IsRandomSeatRoom() && userId != userId_ && !IsLookOn()) return false;
    user.character = character;
    RefreshUserList();
    if (IsLookOnUser(userId)) return false;
    if (CGameFrame* frame = GetGameFrame()) frame->RefreshPlayerDetail();
    return true;
}

// True means the member bit really changed, so a repeated notice gives false. Nothing is refreshed
// here; a caller that shows the flag has to act on the result.
bool CGameApp::OnUserMemberState(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, kLookBodyBytes);
    const int chair = body.Word(4);
    if (!IsChairTaken(chair) || chairUsers_[chair].userId != body.Word(0)) return false;
    UserRecord& user = chairUsers_[chair];
    const int32_t before = user.flags;
    // Only the member bit is touched: flags 0x1001 with a zero word become 0x1000, and the special
    // flag stays.
    user.flags = body.Word(8) != 0 ? (before | kMemberFlag) : (before & ~kMemberFlag);
    return user.flags != before;
}

#pragma once
// The records in which the game server reports the people at the table, and
// the bounded view through which every server body is read.
//
// The server's records are byte-exact: 32-bit little-endian words and GBK
// texts in fixed fields that need not hold their NUL. The application keeps
// its own copies in the lobby's layouts (frame/LobbyRecords.h): a
// ServerUserRecord becomes a 320-byte UserRecord, the table state's player
// records are kept whole. Fields are read by copying bytes, never by casting
// a pointer into a body.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame/LobbyRecords.h"

#pragma pack(push, 1)

// One user as the server's enter replies, list replies and notifications
// carry it.
struct ServerUserRecord {
    int32_t userId;
    int32_t flags;
    int32_t state;
    int32_t tableNo;
    int32_t chairNo;
    int32_t serverValue20;
    int32_t serverValue24;
    int32_t networkSpeed;
    int32_t character;
    char userName[32];
    char nickname[16];
    int32_t silver;
    int32_t level;
    int32_t score;
    int32_t disconnectCount;
    int32_t gamesWon;
    int32_t gamesLost;
    int32_t gamesDrawn;
    int32_t gamesOther;
    int32_t playSeconds;
    uint8_t reserved120[16];
};
static_assert(sizeof(ServerUserRecord) == 136);
static_assert(offsetof(ServerUserRecord, tableNo) == 12 && offsetof(ServerUserRecord, chairNo) == 16);
static_assert(offsetof(ServerUserRecord, serverValue20) == 20 && offsetof(ServerUserRecord, serverValue24) == 24);
static_assert(offsetof(ServerUserRecord, networkSpeed) == 28 && offsetof(ServerUserRecord, character) == 32);
static_assert(offsetof(ServerUserRecord, userName) == 36 && offsetof(ServerUserRecord, nickname) == 68);
static_assert(offsetof(ServerUserRecord, silver) == 84 && offsetof(ServerUserRecord, level) == 88);
static_assert(offsetof(ServerUserRecord, score) == 92 && offsetof(ServerUserRecord, disconnectCount) == 96);
static_assert(offsetof(ServerUserRecord, gamesWon) == 100 && offsetof(ServerUserRecord, gamesDrawn) == 108);
static_assert(offsetof(ServerUserRecord, gamesOther) == 112 && offsetof(ServerUserRecord, playSeconds) == 116);

// One player of the table state (tournaments); kept whole in the
// application's TableStatePlayer copies.
struct TablePlayerRecord {
    int32_t userId;
    int32_t flags;
    int32_t serverValue8;
    int32_t serverValue12;
    int32_t character;
    char userName[32];
    char nickname[16];
    uint8_t reserved68[20];
    int32_t matchSeatFlag;
    uint8_t reserved92[4];
    int32_t matchSeatValue;
    uint8_t reserved100[84];
    int32_t value184;
    int32_t matchScore;
    int32_t silver;
    int32_t gamesWon;
    int32_t gamesLost;
    int32_t gamesDrawn;
    int32_t gamesOther;
    int32_t disconnectCount;
    int32_t playSeconds;
    uint8_t reserved220[44];
    int32_t matchLoginValue;
    uint8_t reserved268[20];
};
static_assert(sizeof(TablePlayerRecord) == sizeof(TableStatePlayer));
static_assert(offsetof(TablePlayerRecord, character) == 16 && offsetof(TablePlayerRecord, userName) == 20);
static_assert(offsetof(TablePlayerRecord, nickname) == 52 && offsetof(TablePlayerRecord, matchSeatFlag) == 88);
static_assert(offsetof(TablePlayerRecord, matchSeatValue) == 96 && offsetof(TablePlayerRecord, value184) == 184);
static_assert(offsetof(TablePlayerRecord, matchScore) == 188 && offsetof(TablePlayerRecord, silver) == 192);
static_assert(offsetof(TablePlayerRecord, gamesWon) == 196 && offsetof(TablePlayerRecord, gamesOther) == 208);
static_assert(offsetof(TablePlayerRecord, disconnectCount) == 212 && offsetof(TablePlayerRecord, playSeconds) == 216);
static_assert(offsetof(TablePlayerRecord, matchLoginValue) == 264);

// The head of the table-state body; the player records follow it.
struct TableStateDataHead {
    int32_t roomId;
    int32_t tableStateValue;
    int32_t tableNo;
    int32_t playerCount;
    uint8_t reserved16[124];
    int32_t uploadFlag;  // non-zero: the match replay recorder uploads its file
    uint8_t reserved144[100];
};
static_assert(sizeof(TableStateDataHead) == sizeof(TableStateHead));
static_assert(offsetof(TableStateDataHead, playerCount) == 12 && offsetof(TableStateDataHead, uploadFlag) == 140);

// The part of the game result that the frame reads.
struct RoundResultFields {
    uint8_t reserved0[8];
    int32_t playerCount;
    uint8_t reserved12[84];
    int32_t previousScores[8];
    int32_t previousSilver[8];
    int32_t scoreChanges[8];
    int32_t silverChanges[8];
    uint8_t reserved224[32];
    int32_t levels[8];
    char levelTitles[8][16];
    uint8_t reserved416[4];
    uint32_t unchangedChairMask;  // bit = chair whose user is not updated
    uint8_t reserved424[8];
};
static_assert(sizeof(RoundResultFields) == sizeof(RoundResultRecord));
static_assert(offsetof(RoundResultFields, previousScores) == 96 && offsetof(RoundResultFields, previousSilver) == 128);
static_assert(offsetof(RoundResultFields, scoreChanges) == 160 && offsetof(RoundResultFields, silverChanges) == 192);
static_assert(offsetof(RoundResultFields, levels) == 256 && offsetof(RoundResultFields, levelTitles) == 288);
static_assert(offsetof(RoundResultFields, unchangedChairMask) == 420);

// One row of the player view.
struct PlayerViewRowFields {
    int32_t userId;
    int32_t matchScore;
    int32_t silver;
    int32_t sortKey;
    uint8_t reserved16[48];
};
static_assert(sizeof(PlayerViewRowFields) == sizeof(PlayerViewRow) && offsetof(PlayerViewRowFields, sortKey) == 12);

// The seat record of a replay file.
struct ReplaySeatRecord {
    int32_t userId;
    int32_t flags;
    int32_t state;
    int32_t chairNo;
    int32_t serverValue68;
    int32_t serverValue72;
    int32_t character;
    char userName[32];
    char nickname[16];
    int32_t silver;
    int32_t level;
    char levelTitle[16];
    int32_t score;
    int32_t disconnectCount;
    int32_t gamesWon;
    int32_t gamesLost;
    int32_t gamesDrawn;
    int32_t gamesOther;
    int32_t playSeconds;
};
static_assert(sizeof(ReplaySeatRecord) == 128);
static_assert(offsetof(ReplaySeatRecord, serverValue68) == 16 && offsetof(ReplaySeatRecord, character) == 24);
static_assert(offsetof(ReplaySeatRecord, userName) == 28 && offsetof(ReplaySeatRecord, nickname) == 60);
static_assert(offsetof(ReplaySeatRecord, silver) == 76 && offsetof(ReplaySeatRecord, levelTitle) == 84);
static_assert(offsetof(ReplaySeatRecord, score) == 100 && offsetof(ReplaySeatRecord, gamesWon) == 108);
static_assert(offsetof(ReplaySeatRecord, playSeconds) == 124);

// The room record of a replay file.
struct ReplayRoomRecord {
    int32_t roomId;
    int32_t tableNo;
    int32_t playerCount;
    uint8_t reserved12[4];
    int32_t roomOptions;
    uint8_t reserved20[44];
    int32_t gameOptions;
};
static_assert(sizeof(ReplayRoomRecord) == 68 && offsetof(ReplayRoomRecord, gameOptions) == 64);

#pragma pack(pop)

// A copy of a record kept as bytes, and back.
template <class Record>
Record LoadRecord(const void* bytes) {
    Record record;
    std::memcpy(&record, bytes, sizeof record);
    return record;
}
template <class Record>
void StoreRecord(void* bytes, const Record& record) {
    std::memcpy(bytes, &record, sizeof record);
}

// A server body, copied once into a zero-filled buffer at least as large as
// the record its reader expects, plus one NUL byte: every fixed field can be
// read, and every text ends inside the buffer. Only `Length` bytes came from
// the server; counts are taken as far as whole records of them go.
class BoundedBody {
public:
    // No message of the connection is longer; anything past it is dropped.
    static constexpr size_t kMaxBytes = size_t{1} << 24;

    BoundedBody(const uint8_t* body, size_t length, size_t recordBytes);

    const uint8_t* Data() const { return bytes_.data(); }
    uint8_t* Data() { return bytes_.data(); }
    size_t Length() const { return length_; }
    // True when the server sent at least `bytes`.
    bool Has(size_t bytes) const { return length_ >= bytes; }

    int32_t Word(size_t offset) const {
        int32_t value = 0;
        if (offset + sizeof value <= bytes_.size()) std::memcpy(&value, bytes_.data() + offset, sizeof value);
        return value;
    }
    // The text at `offset`, at most `maxBytes` long and never past the body.
    std::string Text(size_t offset, size_t maxBytes) const {
        if (offset >= bytes_.size()) return std::string();
        const char* text = reinterpret_cast<const char*>(bytes_.data() + offset);
        return std::string(text, strnlen(text, std::min(maxBytes, bytes_.size() - offset)));
    }
    // The count word at `countOffset`, cut to `slots` and to the whole records
    // of `recordBytes` that the body holds from `firstOffset`; negative is 0.
    int Count(size_t countOffset, size_t firstOffset, size_t recordBytes, int slots) const {
        const int32_t count = Word(countOffset);
        if (count <= 0 || length_ <= firstOffset) return 0;
        const size_t whole = (length_ - firstOffset) / recordBytes;
        return static_cast<int>(std::min({static_cast<size_t>(count), whole, static_cast<size_t>(slots)}));
    }

private:
    size_t length_;
    std::vector<uint8_t> bytes_;
};

// Copies `text` into a field of `size` bytes: at most size - 1 bytes, cut
// before a double-byte character that would not fit whole, NUL-filled.
void CopyTextField(char* field, size_t size, const std::string& text);
// A fixed text field, up to its first NUL or its end.
std::string RecordText(const char* field, size_t size);

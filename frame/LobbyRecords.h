#pragma once
// Records the lobby hands the client and the client keeps byte for byte:
// 32-bit little-endian words and NUL-terminated GBK texts in fixed fields.
// Bytes the client does not interpret are carried in `reserved` blocks so the
// records can be copied whole to and from the wire.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct RoomInfo {
    int32_t roomId;
    uint8_t reserved4[8];
    int32_t roomValue;    // names the room's notice file
    int32_t roomOptions;  // 0x4 silver room, 0x4000 no leaving during a game
    char roomName[64];
    char advertHost[64];
    char noticeHost[64];
    char placeName[76];
    int32_t noticePeriodSeconds;  // match variant only
    int32_t gameOptions;
    int32_t gameOptions2;
    uint8_t reserved300[4];
    int32_t requestRoomWord;  // sent in request heads
    int32_t gameOptions3;     // 0x20000 replays may be recorded, 0x40000 card counter allowed
    uint8_t reserved312[8];
    int32_t hasLevelTitles;  // non-zero: a level-title text follows the user records
    uint8_t reserved324[4];
    int32_t roomListCount;
    uint8_t reserved332[112];
};
static_assert(sizeof(RoomInfo) == 444);
static_assert(offsetof(RoomInfo, roomValue) == 12 && offsetof(RoomInfo, roomOptions) == 16);
static_assert(offsetof(RoomInfo, roomName) == 20 && offsetof(RoomInfo, advertHost) == 84);
static_assert(offsetof(RoomInfo, noticeHost) == 148 && offsetof(RoomInfo, placeName) == 212);
static_assert(offsetof(RoomInfo, noticePeriodSeconds) == 288 && offsetof(RoomInfo, gameOptions) == 292);
static_assert(offsetof(RoomInfo, gameOptions2) == 296 && offsetof(RoomInfo, requestRoomWord) == 304);
static_assert(offsetof(RoomInfo, gameOptions3) == 308 && offsetof(RoomInfo, hasLevelTitles) == 320);
static_assert(offsetof(RoomInfo, roomListCount) == 328);

struct TableInfo {
    int32_t tableNo;
    uint8_t reserved4[4];
    int32_t playerCount;  // player records that follow in the enter-game data
    int32_t lookOnCount;  // look-on records that follow them
    uint8_t reserved16[160];
};
static_assert(sizeof(TableInfo) == 176);
static_assert(offsetof(TableInfo, playerCount) == 8 && offsetof(TableInfo, lookOnCount) == 12);

struct UserRecord {
    int32_t userId;  // 0: a free slot
    int32_t flags;   // bit 0 member badge, bit 12 special account
    int32_t state;
    uint8_t reserved12[8];
    char userName[32];
    char nickname[16];
    int32_t serverValue68;
    int32_t serverValue72;
    int32_t character;  // picks the user's figure pictures
    int32_t silver;
    int32_t level;
    char levelTitle[16];
    int32_t score;
    int32_t experienceMinutes;
    int32_t disconnectCount;
    int32_t networkSpeed;
    int32_t gamesWon;
    int32_t gamesLost;
    int32_t gamesDrawn;
    int32_t gamesOther;
    int32_t playSeconds;
    int32_t tableNo;
    int32_t chairNo;
    int32_t isLookOn;
    uint8_t reserved152[12];
    int32_t blocksCardView;  // non-zero: this user's requests to see the cards are ignored
    uint8_t reserved168[152];
};
static_assert(sizeof(UserRecord) == 320);
static_assert(offsetof(UserRecord, userName) == 20 && offsetof(UserRecord, nickname) == 52);
static_assert(offsetof(UserRecord, serverValue68) == 68 && offsetof(UserRecord, character) == 76);
static_assert(offsetof(UserRecord, silver) == 80 && offsetof(UserRecord, levelTitle) == 88);
static_assert(offsetof(UserRecord, score) == 104 && offsetof(UserRecord, gamesWon) == 120);
static_assert(offsetof(UserRecord, gamesOther) == 132 && offsetof(UserRecord, playSeconds) == 136);
static_assert(offsetof(UserRecord, tableNo) == 140 && offsetof(UserRecord, isLookOn) == 148);
static_assert(offsetof(UserRecord, blocksCardView) == 164);

// Records whose fields the server-record Parts read; carried whole here.
struct MatchInfo {
    uint8_t bytes[1480];  // +72 the match name, +200 a second text
};
struct RoundResultRecord {
    uint8_t bytes[432];
};
struct TableStateHead {
    uint8_t bytes[244];  // the second word is the table-state value
};
struct TableStatePlayer {
    uint8_t bytes[288];
};
struct MatchExtraRecord {
    uint8_t bytes[68];
};
struct PlayerViewRow {
    uint8_t bytes[64];
};
static_assert(sizeof(MatchInfo) == 1480 && sizeof(RoundResultRecord) == 432);
static_assert(sizeof(TableStateHead) == 244 && sizeof(TableStatePlayer) == 288);
static_assert(sizeof(MatchExtraRecord) == 68 && sizeof(PlayerViewRow) == 64);

#pragma pack(pop)

// Offsets of the match record's texts.
inline constexpr size_t kMatchNameOffset = 72;
inline constexpr size_t kMatchText2Offset = 200;

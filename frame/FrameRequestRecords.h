#pragma once
// The bodies of the frame's requests to the game server, byte for byte:
// 32-bit little-endian words and NUL-terminated GBK texts in fixed fields.
// Every byte a record does not name is zero; the senders value-initialise
// the record before they fill it.
#include <cstddef>
#include <cstdint>

#include "frame/PlatformUtils.h"

#pragma pack(push, 1)

// Where the sender sits; most requests begin with it.
struct SeatAddress {
    int32_t userId;
    int32_t roomId;
    int32_t tableNo;
    int32_t chairNo;
};
static_assert(sizeof(SeatAddress) == 16);

// The head of the enter-game request.
struct GameRequestHead {
    int32_t userId;  // +0 and +4 are the own user record's first two words
    int32_t flags;
    int32_t gameId;
    int32_t roomId;
    int32_t tableNo;
    int32_t chairNo;
    char machineId[kMachineIdSize];
    int32_t isLookOn;
    uint8_t reserved60[12];
    int32_t requestTag;
    uint8_t reserved76[12];
    int32_t roomWord304;
    uint8_t reserved92[16];
};
static_assert(sizeof(GameRequestHead) == 108);
static_assert(offsetof(GameRequestHead, machineId) == 24 && offsetof(GameRequestHead, isLookOn) == 56);
static_assert(offsetof(GameRequestHead, requestTag) == 72 && offsetof(GameRequestHead, roomWord304) == 88);

// The head of the match login request.
struct MatchRequestHead {
    int32_t userId;
    int32_t flags;
    int32_t gameId;
    int32_t tableStateValue;
    int32_t roomId;
    int32_t tableNo;
    int32_t chairNo;
    char machineId[kMachineIdSize];
    int32_t isLookOn;
    int32_t gameOptions2;
    int32_t roomWord304;
    uint8_t reserved72[104];
};
static_assert(sizeof(MatchRequestHead) == 176);
static_assert(offsetof(MatchRequestHead, machineId) == 28 && offsetof(MatchRequestHead, isLookOn) == 60);
static_assert(offsetof(MatchRequestHead, gameOptions2) == 64 && offsetof(MatchRequestHead, roomWord304) == 68);

// A seat and nothing else: the table requests without a value.
struct SeatRequest {
    SeatAddress seat;
    uint8_t reserved16[16];
};
static_assert(sizeof(SeatRequest) == 32);

// Both leave requests.
struct LeaveRecord {
    int32_t userId;  // the user who leaves, as the caller names it
    int32_t roomId;
    int32_t tableNo;
    int32_t value;    // the chair, when the own user leaves
    int32_t isOther;  // 1: the user is not the own user
    int32_t tableNo2;
    int32_t ownChairNo;
    int32_t ownUserId;
    char machineId[kMachineIdSize];
    uint8_t reserved64[32];
};
static_assert(sizeof(LeaveRecord) == 96);
static_assert(offsetof(LeaveRecord, ownUserId) == 28 && offsetof(LeaveRecord, machineId) == 32);

inline constexpr int kChatTextBytes = 62;    // 61 bytes of text and the NUL
inline constexpr int kReasonTextBytes = 64;  // 63 bytes of text and the NUL

struct InputChatRequest {
    SeatAddress seat;
    char machineId[kMachineIdSize];
    char text[kChatTextBytes];
    uint8_t reserved110[18];
};
static_assert(sizeof(InputChatRequest) == 128 && offsetof(InputChatRequest, text) == 48);

// The call, the exit answer: a seat, a user and one value.
struct SeatUserRequest {
    SeatAddress seat;
    int32_t userId;
    int32_t value;  // the called user's chair, or the agree flag
    uint8_t reserved24[16];
};
static_assert(sizeof(SeatUserRequest) == 40);

struct ExitRequest {
    SeatAddress seat;
    int32_t reserved16;
    char reason[kReasonTextBytes];
};
static_assert(sizeof(ExitRequest) == 84 && offsetof(ExitRequest, reason) == 20);

struct UserActionRequest {
    int32_t roomId;
    int32_t userId;
    int32_t value;
    uint8_t reserved12[20];
};
static_assert(sizeof(UserActionRequest) == 32);

struct MatchQueryRequest {
    int32_t userId;
    int32_t tableStateValue;
    int32_t roomId;
    int32_t roomWord304;
    uint8_t reserved16[16];
};
static_assert(sizeof(MatchQueryRequest) == 32);

// Match sign-up and give-up.
struct MatchEntryRequest {
    int32_t userId;
    int32_t gameId;
    int32_t roomId;
    uint8_t reserved12[44];
};
static_assert(sizeof(MatchEntryRequest) == 56);

struct RewardRequest {
    int32_t userId;
    int32_t gameId;
    int32_t roomId;
    int32_t tableNo;
    int32_t chairNo;
    int32_t amount;
    int32_t reserved24;
    char machineId[kMachineIdSize];
    uint8_t reserved60[132];
};
static_assert(sizeof(RewardRequest) == 192 && offsetof(RewardRequest, machineId) == 28);

// Opening the safe box and asking for its protection challenge.
struct SafeBoxRequest {
    int32_t userId;
    int32_t gameId;
    int32_t reserved8;
    char machineId[kMachineIdSize];
    uint8_t reserved44[32];
};
static_assert(sizeof(SafeBoxRequest) == 76 && offsetof(SafeBoxRequest, machineId) == 12);

inline constexpr int32_t kSafeBoxSave = 1;
inline constexpr int32_t kSafeBoxTake = 2;

// Both silver moves between the safe box and the table.
struct SafeBoxMove {
    int32_t userId;
    int32_t gameId;
    int32_t roomId;
    int32_t tableNo;
    int32_t chairNo;
    int32_t amount;
    int32_t answer;  // the protection-password answer, take only
    uint8_t reserved28[20];
    char machineId[kMachineIdSize];
    int32_t tableSilver;  // the own chair's silver
    int32_t kind;         // kSafeBoxSave or kSafeBoxTake
    uint8_t reserved88[24];
};
static_assert(sizeof(SafeBoxMove) == 112);
static_assert(offsetof(SafeBoxMove, machineId) == 48 && offsetof(SafeBoxMove, tableSilver) == 80);
static_assert(offsetof(SafeBoxMove, kind) == 84);

struct AllowanceConfigRequest {
    SeatAddress seat;
    int32_t value;
    uint8_t reserved20[300];
};
static_assert(sizeof(AllowanceConfigRequest) == 320);

inline constexpr int kAllowanceNameBytes = 36;
inline constexpr int kAllowanceRequestBytes = 104;  // the first form's part of AllowanceRequest
inline constexpr int kAllowanceConfigBytes = 124;   // the configuration record an answer carries

// Taking the allowance: the first form sends the first 104 bytes with no
// machine identifier, the second all 136 with it.
struct AllowanceRequest {
    SeatAddress seat;
    char userName[kAllowanceNameBytes];
    int32_t value;
    int32_t kind;
    uint8_t reserved60[12];
    char machineId[kMachineIdSize];
    uint8_t reserved104[32];
};
static_assert(sizeof(AllowanceRequest) == 136 && offsetof(AllowanceRequest, value) == 52);
static_assert(offsetof(AllowanceRequest, machineId) == 72 && offsetof(AllowanceRequest, reserved104) == 104);

struct NetStatsReport {
    int32_t userId;
    int32_t averageMs;
    int32_t maximumMs;
    int32_t reserved12;
};
static_assert(sizeof(NetStatsReport) == 16);

// What a notification handler that failed was handling, beside the last
// notification the handler recorded before it.
struct NotifyErrorRecord {
    int32_t userId;
    int32_t roomId;
    int32_t tableNo;
    int32_t tableNo2;  // the table again, not the chair
    int32_t isLookOn;
    int32_t notifyId;
    int32_t subId;  // the game-data sub-id of 229500, else 0
    int32_t length;
    uint32_t tick;
    int32_t lastId;
    int32_t lastSubId;
    int32_t lastLength;
    uint32_t lastTick;
    uint8_t reserved52[76];
};
static_assert(sizeof(NotifyErrorRecord) == 128 && offsetof(NotifyErrorRecord, lastTick) == 48);

#pragma pack(pop)

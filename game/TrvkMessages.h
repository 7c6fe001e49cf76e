#pragma once
// The game's own notification ids, sub-message ids and the records of its
// deal calls and turned trump, beside the rules' records and the card
// layer's. Little-endian 32-bit words; every offset a peer reads is pinned.
#include <cstddef>
#include <cstdint>

#include "rules/TrvkRecords.h"

constexpr uint32_t CG_NTF_GAME_START = 211040;
constexpr uint32_t CG_NTF_GAME_RESULT = 211080;
constexpr uint32_t CG_NTF_TABLE_INFO = 211160;
constexpr uint32_t NTF_PLAYER_LEFT = 211000;
constexpr uint32_t NTF_CHAT_SELF = 211200;
constexpr uint32_t CG_NTF_QRCODE = 211920;
constexpr int32_t TRVK_MSG_DEAL_CALL = 19840344;
constexpr uint32_t TRVK_MSG_TRUMP_TURNED = 19840346;

// Sub-messages of game-data requests.
constexpr int32_t TRVK_SUB_RESYNC = 19840325;
constexpr int32_t TRVK_SUB_OVERTIME = 19840327;
constexpr int32_t TRVK_SUB_AUTOPLAY_ON = 19840329;
constexpr int32_t TRVK_SUB_AUTOPLAY_OFF = 19840330;
// The end of the own deal (and the calling overtime): one sub-id for both.
constexpr int32_t TRVK_SUB_DEAL_DONE = 19840345;

// 19840344 as the server sends it to all: the deal call with its kind.
constexpr size_t kDealCallKindOffset = 28;
static_assert(offsetof(DealCallMessage, words7) == kDealCallKindOffset);
static_assert(offsetof(DealCallMessage, chair) == 12 && offsetof(DealCallMessage, count) == 20);
static_assert(offsetof(DealCallMessage, value) == 24);

// 19840346: the trump turned at the end of the calls.
struct TrumpTurnedNotice {
    int32_t banker;
    int32_t caller;  // -1 when the server turned it
    int32_t suit;
    int32_t count;
    int32_t words4[2];
    int32_t isPlayerCall;  // 1 when a player turned the trump
};
static_assert(sizeof(TrumpTurnedNotice) == 28);
static_assert(offsetof(TrumpTurnedNotice, isPlayerCall) == 24);

// 211000: a player left the table.
struct PlayerLeftNotice {
    int32_t word0;
    int32_t chair;
    int32_t isForced;  // non-zero: the player forced the exit
    int32_t words3[2];
    int32_t scoreChange;
    int32_t silverChange;
};
static_assert(sizeof(PlayerLeftNotice) == 28);
static_assert(offsetof(PlayerLeftNotice, scoreChange) == 20 && offsetof(PlayerLeftNotice, silverChange) == 24);

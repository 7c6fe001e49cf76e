#pragma once
// The game's messages as the loopback table server accepts and sends them:
// their ids, the bodies the rules keep no record for, and the receipt of a
// throw body. All fields are little-endian 32-bit words; every request
// starts with the sender's seat (user id, room id, table number, chair),
// which the server replaces with the seat it bound the connection to.
#include <cstddef>
#include <cstdint>

#include "rules/ThrowMessage.h"
#include "rules/TrvkRecords.h"

class CTrvkTable;

namespace tableserver {

// Requests, and the notifications that echo them.
constexpr int32_t REQ_ENTER_GAME = 200110;  // the frame's; its game part is the flow's Enter
constexpr int32_t REQ_START = 201160;       // also the notification of a chair that is ready
constexpr int32_t CG_REQ_BID = 222050;
constexpr int32_t CG_REQ_THROW = 222070;
constexpr int32_t CG_REQ_GAME_DATA = 229510;
constexpr int32_t CG_REQ_VIEW_CARDS = 229550;
constexpr int32_t CG_REQ_VIEW_CARDS_ANSWER = 229560;
constexpr int32_t TRVK_MSG_DEAL_CALL = 19840344;
// Notifications.
constexpr int32_t NTF_PLAYER_ENTER_TABLE = 211011;
constexpr int32_t CG_NTF_GAME_START = 211040;
constexpr int32_t CG_NTF_GAME_RESULT = 211080;
constexpr int32_t CG_NTF_TABLE_INFO = 211160;
constexpr int32_t CG_NTF_AUCTION_BID = 222150;
constexpr int32_t CG_NTF_AUCTION_OVER = 222151;
constexpr int32_t CG_NTF_TRUMP_SET = 222156;
constexpr int32_t CG_NTF_BOTTOM_BURIED = 225166;
constexpr int32_t CG_NTF_CARDS_PLAYED = 222170;
constexpr int32_t CG_NTF_CARDS_PLAYED_B = 222175;
constexpr int32_t CG_NTF_GAME_DATA = 229500;
constexpr int32_t TRVK_MSG_TRUMP_TURNED = 19840346;
// Sub-ids of the game-data messages.
constexpr int32_t TRVK_SUB_RESYNC = 19840325;
constexpr int32_t TRVK_SUB_OVERTIME = 19840327;
constexpr int32_t TRVK_SUB_AUTOPLAY_ON = 19840329;
constexpr int32_t TRVK_SUB_AUTOPLAY_OFF = 19840330;
constexpr int32_t TRVK_SUB_DEAL_DONE = 19840345;
// Reply results.
constexpr int32_t RC_OK = 10;
constexpr int32_t RC_ENTER_WAITING = 210200;
constexpr int32_t RC_ENTER_RUNNING = 210220;
constexpr int32_t CG_RSP_THROW_REFUSED = 222075;
// The answer to a request the table refuses: no code of its own, so the
// client reads it as "not done" like any code but 10.
constexpr int32_t RC_REFUSED = 0;

struct SeatAddress {
    int32_t userId;
    int32_t roomId;
    int32_t tableNumber;
    int32_t chair;
};
static_assert(sizeof(SeatAddress) == 16);

// The start request and the ready notification.
struct StartMessage {
    SeatAddress seat;
    int32_t zero[4];
};
static_assert(sizeof(StartMessage) == 32);

// The head of a game-data request (229510) and notification (229500); the
// payload follows.
struct GameDataHeader {
    int32_t roomId;
    int32_t userId;
    int32_t subId;
    int32_t zero;
    int32_t payloadLength;  // bytes
};
static_assert(sizeof(GameDataHeader) == 20);

struct ViewCardsAnswer {
    SeatAddress seat;
    int32_t askingUserId;
    int32_t allow;
    int32_t zero[4];
};
static_assert(sizeof(ViewCardsAnswer) == 40);

// The reply to a refused throw: the cards the chair must play instead.
struct ThrowRefusal {
    SeatAddress seat;
    int32_t count;
    int32_t cards[kHandCards];
};
static_assert(offsetof(ThrowRefusal, cards) == 20);

// The auction's end, the bottom buried: the banker's chair first.
struct BankerNotification {
    int32_t banker;
    int32_t zero[3];
};
static_assert(sizeof(BankerNotification) == 16);

// The banker's trump after the auction (222156).
struct TrumpSetNotification {
    int32_t zero0;
    int32_t banker;
    int32_t card;
    int32_t suit;
    int32_t value;
    int32_t count;
    int32_t zero24[2];
};
static_assert(sizeof(TrumpSetNotification) == 32);
static_assert(offsetof(TrumpSetNotification, count) == 20);

// A player at the table as the enter notification (211011) shows it.
struct ServerUserRecord {
    int32_t userId;
    int32_t flags;
    int32_t state;
    int32_t tableNumber;
    int32_t chair;
    int32_t values[2];
    int32_t speed;
    int32_t character;
    char name[32];
    char nickname[16];
    int32_t silver;
    int32_t level;
    int32_t score;
    int32_t words96[10];
};
static_assert(sizeof(ServerUserRecord) == 136);
static_assert(offsetof(ServerUserRecord, chair) == 16);
static_assert(offsetof(ServerUserRecord, name) == 36);
static_assert(offsetof(ServerUserRecord, silver) == 84);

}  // namespace tableserver

// The trump-turned notification (19840346) every chair gets when trick play
// opens after the calling window.
struct TrumpTurnedNotification {
    int32_t banker;
    int32_t chair;  // the chair that turned the trump
    int32_t suit;
    int32_t count;  // cards shown
    int32_t spare[2];
    int32_t byPlayer;  // 1 when the calls fixed the trump, 0 when the table turned it
};
static_assert(sizeof(TrumpTurnedNotification) == 28);
static_assert(offsetof(TrumpTurnedNotification, byPlayer) == 24);

// The notification for a table that has just turned its trump.
TrumpTurnedNotification BuildTrumpTurnedNotification(const CTrvkTable& table, int byPlayer);

// The receipt of a throw body from the seat the connection is bound to:
// false unless the body is 112 + 4 n bytes with n of 1 to 54; else the body
// copied into `out` (filled with -1 first) with word 3 set to the seat.
bool ReceiveThrowBody(int seat, const uint8_t* body, size_t size, ThrowMessage* out);

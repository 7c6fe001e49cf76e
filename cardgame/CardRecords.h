#pragma once
// The card-game requests' and notifications' own records beside the rules'
// (BidMessage, TrumpCallMessage, DealCallMessage, ThrowMessage). Little-endian
// 32-bit words; every size and offset a peer reads is pinned.
#include <cstddef>
#include <cstdint>

#include "frame/FrameRequestRecords.h"

// Card-game request ids.
constexpr int32_t CG_REQ_BID = 222050;
constexpr int32_t CG_REQ_TRUMP_CALL = 222055;
constexpr int32_t CG_REQ_BOTTOM_CARDS = 222060;
constexpr int32_t CG_REQ_CARD_LIST = 222065;
constexpr int32_t CG_REQ_THROW = 222070;
constexpr int32_t CG_RSP_THROW_REFUSED = 222075;
constexpr int32_t CG_REQ_GAME_DATA = 229510;
constexpr int32_t CG_REQ_VIEW_CARDS = 229550;
constexpr int32_t CG_REQ_VIEW_CARDS_ANSWER = 229560;

// Card-game notification ids.
constexpr uint32_t CG_NTF_PLAYER_STARTED = 201160;
constexpr uint32_t CG_NTF_PLAYER_OFFLINE = 211240;
constexpr uint32_t CG_NTF_TABLE_WAITING = 211300;
constexpr uint32_t CG_NTF_AUCTION_BID = 222150;
constexpr uint32_t CG_NTF_AUCTION_OVER = 222151;
constexpr uint32_t CG_NTF_TRUMP_CALLED = 222155;
constexpr uint32_t CG_NTF_TRUMP_SET = 222156;
constexpr uint32_t CG_NTF_222160 = 222160;
constexpr uint32_t CG_NTF_225165 = 225165;
constexpr uint32_t CG_NTF_BOTTOM_BURIED = 225166;
constexpr uint32_t CG_NTF_CARDS_PLAYED = 222170;
constexpr uint32_t CG_NTF_CARDS_PLAYED_B = 222175;
constexpr uint32_t CG_NTF_GAME_DATA = 229500;
constexpr uint32_t CG_NTF_VIEW_CARDS_ASKED = 229550;
constexpr uint32_t CG_NTF_VIEW_CARDS_ANSWER = 229570;
constexpr uint32_t CG_NTF_VIEW_CARDS_SHOWN = 229580;

// The head of a game-data request (229510) and notification (229500); the
// payload follows it.
struct GameDataHeader {
    int32_t roomId;
    int32_t userId;
    int32_t subId;
    int32_t zero12;
    int32_t payloadLength;  // bytes after the head
};
static_assert(sizeof(GameDataHeader) == 20);
static_assert(offsetof(GameDataHeader, subId) == 8);
static_assert(offsetof(GameDataHeader, payloadLength) == 16);

// 229560: the answer to another user's request to see the own cards.
struct CardViewAnswer {
    SeatAddress seat;
    int32_t askingUserId;
    int32_t isAllowed;  // 1 allow, 0 refuse
    int32_t zero24[4];
};
static_assert(sizeof(CardViewAnswer) == 40);
static_assert(offsetof(CardViewAnswer, askingUserId) == 16);

// The head of the reply to a refused throw (222075): the cards that must be
// played instead follow `count`.
struct ThrowRefusalHead {
    SeatAddress seat;
    int32_t count;
};
static_assert(sizeof(ThrowRefusalHead) == 20);
constexpr size_t kThrowRefusalCardsOffset = 20;

// 222156: the banker's trump.
struct TrumpSetNotice {
    int32_t word0;
    int32_t banker;
    int32_t card;
    int32_t suit;
    int32_t value;
    int32_t count;  // 0 is read as 1
};
static_assert(sizeof(TrumpSetNotice) == 24);

// The split of game-data sub-ids onto the view's two handlers.
constexpr int32_t kGameDataAFirst = 19840324;
constexpr int32_t kGameDataALast = 19840332;
constexpr int32_t kGameDataBFirst = 19840335;
constexpr int32_t kGameDataBLast = 19840341;

// Bodies with a count: 32 + 4 x n (222060) and 64 + 4 x n (222065) bytes.
constexpr int kBottomCardsHeadBytes = 32;
constexpr int kCardListHeadBytes = 64;

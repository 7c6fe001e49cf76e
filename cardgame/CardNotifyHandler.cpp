/*
 * Turns card-play notifications into game-state changes and calls on the table view. OnNotify
 * looks the id up in a route table, and the handler found there typically checks the body's
 * length, copies it into a typed record and passes that to the view. Handlers that change the game
 * state do so before the view call, so a view that reads the state sees the new one; without a
 * state the view is still called. An id with no route goes to the base handler and is not fed to
 * the replay from here.
 */
#include "cardgame/CardNotifyHandler.h"

#include <cstring>

#include "cardgame/CardGameApp.h"
#include "frame/GameState.h"
#include "kpl/KplLog.h"
#include "platform/Clock.h"

namespace {

using Handler = void (CCardNotifyHandler::*)(const uint8_t*, size_t);

struct Route {
    uint32_t id;
    Handler handler;
};

// The member pointers name virtual functions, so a call through them reaches a derived class's
// override. The first entry with a matching id wins, and GetCardIds reports the ids in this order.
constexpr Route kRoutes[] = {
    {CG_NTF_PLAYER_STARTED, &CCardNotifyHandler::OnPlayerStarted},
    {CG_NTF_PLAYER_OFFLINE, &CCardNotifyHandler::OnPlayerOffline},
    {CG_NTF_TABLE_WAITING, &CCardNotifyHandler::OnTableWaiting},
    {CG_NTF_AUCTION_BID, &CCardNotifyHandler::OnAuctionBid},
    {CG_NTF_AUCTION_OVER, &CCardNotifyHandler::OnAuctionOver},
    {CG_NTF_TRUMP_CALLED, &CCardNotifyHandler::OnTrumpCalled},
    {CG_NTF_TRUMP_SET, &CCardNotifyHandler::OnTrumpSet},
    {CG_NTF_222160, &CCardNotifyHandler::OnNotify222160},
    {CG_NTF_225165, &CCardNotifyHandler::OnNotify225165},
    {CG_NTF_BOTTOM_BURIED, &CCardNotifyHandler::OnBottomBuried},
    {CG_NTF_CARDS_PLAYED, &CCardNotifyHandler::OnCardsPlayed},
    {CG_NTF_CARDS_PLAYED_B, &CCardNotifyHandler::OnCardsPlayedB},
    {CG_NTF_GAME_DATA, &CCardNotifyHandler::OnGameData},
    {CG_NTF_VIEW_CARDS_ASKED, &CCardNotifyHandler::OnCardViewAsked},
    {CG_NTF_VIEW_CARDS_ANSWER, &CCardNotifyHandler::OnCardViewAnswer},
    {CG_NTF_VIEW_CARDS_SHOWN, &CCardNotifyHandler::OnCardsShown},
};

// Status words given to the game state: 0x21 when the auction ends, 0x41 when the trump is set,
// 0x101 when the bottom is buried.
constexpr uint32_t kStatusCallTrump = 0x21;
constexpr uint32_t kStatusBottom = 0x41;
constexpr uint32_t kStatusThrow = 0x101;
constexpr size_t kSeatBytes = sizeof(SeatAddress);

// Copying the bytes avoids an unaligned read from the raw body. The caller must have checked that
// offset + 4 bytes arrived.
int32_t WordAt(const uint8_t* body, size_t offset) {
    int32_t value = 0;
    std::memcpy(&value, body + offset, sizeof value);
    return value;
}

}  // namespace

CCardNotifyHandler::CCardNotifyHandler(CCardGameApp& app) : CGameNotifyHandler(app), cardApp_(app) {}

CCardNotifyHandler::~CCardNotifyHandler() = default;

std::vector<uint32_t> CCardNotifyHandler::GetCardIds() {
    std::vector<uint32_t> ids;
    for (const Route& route : kRoutes) ids.push_back(route.id);
    return ids;
}

// Asked of the application on each call and may be null, so callers test it before use.
IGameState* CCardNotifyHandler::State() { return cardApp_.GetGameState(); }

bool CCardNotifyHandler::IsLongEnough(uint32_t id, size_t length, size_t needed) {
    if (length >= needed) return true;
    KplLog("notify %u refused: %zu bytes, %zu needed", id, length, needed);
    return false;
}

bool CCardNotifyHandler::IsTableChair(uint32_t id, int32_t chair) {
    if (chair >= 0 && chair < kTrvkChairs) return true;
    KplLog("notify %u dropped: chair %d", id, chair);
    return false;
}

// The caller must have checked that at least kThrowBodyHeader bytes arrived; with fewer, the
// unsigned subtraction below would wrap.
ThrowMessage CCardNotifyHandler::CopyPlay(const uint8_t* body, size_t length) {
    ThrowMessage play;
    // Bytes of 0xFF make each 32-bit word read as -1, so card slots that did not arrive cannot
    // pass for card 0.
    std::memset(&play, 0xFF, sizeof play);
    std::memcpy(&play, body, std::min(length, sizeof play));
    const size_t arrived = (std::min(length, sizeof play) - kThrowBodyHeader) / sizeof(int32_t);
    // With 10 bytes after the header two whole cards arrived, so a count of 5 becomes 2; a
    // negative count becomes 0.
    play.play.count = std::clamp(play.play.count, 0, static_cast<int>(arrived));
    return play;
}

bool CCardNotifyHandler::DispatchCardId(uint32_t id, const uint8_t* body, size_t length) {
    for (const Route& route : kRoutes) {
        if (route.id == id) {
            (this->*route.handler)(body, length);
            // True means the id belongs to this layer, even when the handler refused the body, so
            // the base handler does not get it as well.
            return true;
        }
    }
    return false;
}

void CCardNotifyHandler::OnNotify(uint32_t id, const uint8_t* body, size_t length) {
    if (body == nullptr) length = 0;
    // A null body becomes an empty one with a valid address, so the handlers can pass the pointer
    // on and do arithmetic on it.
    static const uint8_t kEmpty[1] = {};
    if (body == nullptr) body = kEmpty;
    if (!DispatchCardId(id, body, length)) {
        CGameNotifyHandler::OnNotify(id, body, length);
        return;
    }
    // Runs after the handler, and also for a body the handler refused.
    FeedReplay(id, body, length);
}

void CCardNotifyHandler::FeedReplay(uint32_t id, const uint8_t* body, size_t length) {
    // CCardGameApp answers 0 to CanRecordReplay, so the feed stays silent unless a derived
    // application overrides that.
    if (cardApp_.IsReplayMode() == 0 && cardApp_.CanRecordReplay() != 0) View().OnGameNotification(id, body, length);
}

void CCardNotifyHandler::RecordLastNotify(uint32_t id, const uint8_t* body, size_t length) {
    CGameNotifyHandler::RecordLastNotify(id, body, length);
    // Only a sub-id that arrived is read.
    if (id == CG_NTF_GAME_DATA && body != nullptr && length >= offsetof(GameDataHeader, subId) + sizeof(int32_t)) {
        // The sub-id ends at byte 12, so a 12-byte body is enough here although OnGameData itself
        // asks for the full 20-byte head.
        SetLastSubId(static_cast<uint32_t>(WordAt(body, offsetof(GameDataHeader, subId))));
    }
}

void CCardNotifyHandler::OnPlayerStarted(const uint8_t* body, size_t length) {
    if (!IsLongEnough(CG_NTF_PLAYER_STARTED, length, kSeatBytes)) return;
    const SeatAddress seat = Copy<SeatAddress>(body, length);
    if (!IsTableChair(CG_NTF_PLAYER_STARTED, seat.chairNo)) return;
    // The state gets the address of a local copy, which is valid during this call only.
    if (IGameState* state = State()) state->SetChairReady(reinterpret_cast<const uint8_t*>(&seat));
    View().OnPlayerStarted(seat.chairNo);
}

void CCardNotifyHandler::OnPlayerOffline(const uint8_t* body, size_t length) {
    if (!IsLongEnough(CG_NTF_PLAYER_OFFLINE, length, sizeof(int32_t))) return;
    // This word is a user id, not a chair, so the chair range check does not apply.
    View().OnPlayerOffline(WordAt(body, 0));
}

void CCardNotifyHandler::OnTableWaiting(const uint8_t*, size_t) {
    // While a game is being played the notification is ignored, so the waiting state cannot
    // replace a running table.
    if (cardApp_.IsGamePlaying() == 0) View().ShowWaitingState();
}

void CCardNotifyHandler::OnAuctionBid(const uint8_t* body, size_t length) {
    // Only the part before words6 is required; whatever is missing from there on stays zero in the
    // copy.
    if (!IsLongEnough(CG_NTF_AUCTION_BID, length, offsetof(BidMessage, words6))) return;
    View().OnAuctionBid(Copy<BidMessage>(body, length));
}

void CCardNotifyHandler::OnAuctionOver(const uint8_t*, size_t) {
    if (IGameState* state = State()) state->SetStatus(kStatusCallTrump);
    View().OnAuctionOver();
}

void CCardNotifyHandler::OnTrumpCalled(const uint8_t* body, size_t length) {
    if (!IsLongEnough(CG_NTF_TRUMP_CALLED, length, offsetof(TrumpCallMessage, lastWord))) return;
    View().OnTrumpCalled(Copy<TrumpCallMessage>(body, length));
}

void CCardNotifyHandler::OnTrumpSet(const uint8_t* body, size_t length) {
    if (!IsLongEnough(CG_NTF_TRUMP_SET, length, sizeof(TrumpSetNotice))) return;
    if (IGameState* state = State()) state->SetStatus(kStatusBottom);
    View().OnTrumpSet(Copy<TrumpSetNotice>(body, length));
}

// The body goes on raw and without a length check, here and in OnNotify225165, so the view must
// test the length before it reads.
void CCardNotifyHandler::OnNotify222160(const uint8_t* body, size_t length) { View().OnNotify222160(body, length); }

void CCardNotifyHandler::OnNotify225165(const uint8_t* body, size_t length) { View().OnNotify225165(body, length); }

void CCardNotifyHandler::OnBottomBuried(const uint8_t*, size_t) {
    if (IGameState* state = State()) state->SetStatus(kStatusThrow);
    View().OnBottomBuried();
}

void CCardNotifyHandler::OnCardsPlayed(const uint8_t* body, size_t length) {
    if (!IsLongEnough(CG_NTF_CARDS_PLAYED, length, kThrowBodyHeader)) return;
    View().OnCardsPlayed(CopyPlay(body, length));
}

void CCardNotifyHandler::OnCardsPlayedB(const uint8_t* body, size_t length) {
    if (!IsLongEnough(CG_NTF_CARDS_PLAYED_B, length, kThrowBodyHeader)) return;
    View().OnCardsPlayedB(CopyPlay(body, length));
}

void CCardNotifyHandler::OnGameData(const uint8_t* body, size_t length) {
    if (!IsLongEnough(CG_NTF_GAME_DATA, length, sizeof(GameDataHeader))) return;
    const GameDataHeader head = Copy<GameDataHeader>(body, length);
    // The payload is what arrived after the head, never more than it names.
    const size_t arrived = length - sizeof head;
    // A negative length counts as 0; cast directly it would become a huge size. For a 50-byte body
    // 30 bytes follow the head: a named length of 12 passes 12 on, one of 100 passes 30.
    const size_t named = head.payloadLength > 0 ? static_cast<size_t>(head.payloadLength) : 0;
    View().OnGameData(head, body + sizeof head, std::min(arrived, named));
}

void CCardNotifyHandler::OnCardViewAsked(const uint8_t* body, size_t length) {
    if (!IsLongEnough(CG_NTF_VIEW_CARDS_ASKED, length, sizeof(int32_t))) return;
    const int32_t askingUserId = WordAt(body, 0);
    // Either a general refusal or a block on this user drops the request before the view hears of
    // it; no answer is sent from here.
    if (cardApp_.GetRejectKanPaiAsk() != 0 || cardApp_.GetUserBlockFlag(askingUserId) != 0) return;
    View().OnCardViewAsked(askingUserId);
}

void CCardNotifyHandler::OnCardViewAnswer(const uint8_t* body, size_t length) {
    // The first 24 bytes, up to and including isAllowed, are enough; the trailing words are zero
    // when absent.
    if (!IsLongEnough(CG_NTF_VIEW_CARDS_ANSWER, length, offsetof(CardViewAnswer, zero24))) return;
    View().OnCardViewAnswer(Copy<CardViewAnswer>(body, length));
}

void CCardNotifyHandler::OnCardsShown(const uint8_t* body, size_t length) {
    if (!IsLongEnough(CG_NTF_VIEW_CARDS_SHOWN, length, 2 * sizeof(int32_t))) return;
    // The second word must equal the application's own chair number, otherwise the view is not
    // called. The length check above covers just these two words, so the view must check the rest
    // itself.
    if (WordAt(body, sizeof(int32_t)) != cardApp_.GetChairNo()) return;
    View().OnCardsShown(body, length);
}

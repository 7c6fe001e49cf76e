/*
 * Turns the moves of a card game into requests on the frame's connection. Most senders write the
 * own seat into a record and pass it through the virtual Request to CoreRequest, which hands it to
 * the frame; the answer to a card view goes through Send instead. When Request fails, the senders
 * that return a code give RC_SEND_FAILED, so a caller sees one kind of value for server results
 * and lost requests alike.
 */
#include "cardgame/CardConnection.h"

#include <cstring>
#include <vector>

#include "frame/GameApp.h"

namespace {

constexpr int kCardRequestTimeoutS = 5;

}  // namespace

CCardConnection::CCardConnection() = default;
CCardConnection::~CCardConnection() = default;

bool CCardConnection::CoreRequest(std::string& text, int32_t requestId, int& length, const void* body, int& result,
                                  Reply& reply, int wait) {
    // The qualified name is essential: a plain call to Request would dispatch back to this class,
    // which calls CoreRequest again, without end.
    return CGameConnection::Request(text, requestId, length, body, result, reply, wait);
}

bool CCardConnection::Request(std::string& text, int32_t requestId, int& length, const void* body, int& result,
                              Reply& reply, int wait) {
    return CoreRequest(text, requestId, length, body, result, reply, wait);
}

int CCardConnection::GetTimeoutSeconds(int32_t requestId) {
    // The floor itself is excluded: 220000 gets the frame's timeout, 222070 gets 5 s.
    if (requestId > kCardRequestIdFloor) return kCardRequestTimeoutS;
    return CGameConnection::GetTimeoutSeconds(requestId);
}

void CCardConnection::StampSeat(void* record) {
    const SeatAddress seat = OwnSeat();
    // The record must begin with its seat and be at least that large; whatever the caller had
    // there is overwritten.
    std::memcpy(record, &seat, sizeof seat);
}

// The length is a copy, so what Request writes back to it is lost here, and the reply's body is
// dropped on return. Use RequestGameData when the body matters.
int CCardConnection::WaitedResult(std::string& text, int32_t requestId, const void* body, int length) {
    int result = 0;
    Reply reply;
    if (!Request(text, requestId, length, body, result, reply, kWaitReply)) return RC_SEND_FAILED;
    return result;
}

bool CCardConnection::AnswerCardView(int userId, int allow) {
    CardViewAnswer body{};
    body.seat = OwnSeat();
    body.askingUserId = userId;
    body.isAllowed = allow;
    return Send(CG_REQ_VIEW_CARDS_ANSWER, &body, sizeof body);
}

int CCardConnection::AskCardView() {
    SeatRequest body{};
    body.seat = OwnSeat();
    std::string text;
    int length = sizeof body, result = 0;
    Reply reply;
    // Nothing is waited for, so result keeps its 0 unless Request itself sets it.
    return Request(text, CG_REQ_VIEW_CARDS, length, &body, result, reply, kNoWait) ? result : RC_SEND_FAILED;
}

int CCardConnection::SendBid(int isPass, int value) {
    BidMessage body{};
    StampSeat(&body);
    body.pass = isPass;
    body.value = value;
    std::string text;
    return WaitedResult(text, CG_REQ_BID, &body, sizeof body);
}

int CCardConnection::SendTrumpCall(std::string& text, TrumpCallMessage& body) {
    // Text left from an earlier call must not pass for this request's.
    text.clear();
    StampSeat(&body);
    return WaitedResult(text, CG_REQ_TRUMP_CALL, &body, sizeof body);
}

int CCardConnection::SendBottomCards(std::string& /*text*/, const void* /*record*/, int /*count*/) {
    return RC_SEND_FAILED;
}

int CCardConnection::SendCardList(std::string& /*text*/, const void* /*record*/, int /*count*/) {
    return RC_SEND_FAILED;
}

int CCardConnection::SendThrow(std::string& text, ThrowMessage& record) {
    // The count decides how many bytes are read from the record, so a value beyond kPlayCards
    // would run past its end. A refused record is left unstamped; a count of 0 goes through.
    if (record.play.count < 0 || record.play.count > kPlayCards) return RC_SEND_FAILED;
    StampSeat(&record);
    return WaitedResult(text, CG_REQ_THROW, &record, ThrowBodySize(record.play.count));
}

namespace {

// The head and payload in one block, the head naming the own user.
std::vector<uint8_t> GameDataBody(const SeatAddress& seat, int32_t subId, int length, const void* payload) {
    // A null payload or a length of 0 or less counts as no payload, so the head's length matches
    // the bytes that follow: 8 with a null pointer is sent as 0.
    const int payloadBytes = payload != nullptr && length > 0 ? length : 0;
    std::vector<uint8_t> body(sizeof(GameDataHeader) + static_cast<size_t>(payloadBytes));
    GameDataHeader head{};
    head.roomId = seat.roomId;
    head.userId = seat.userId;
    head.subId = subId;
    head.payloadLength = payloadBytes;
    std::memcpy(body.data(), &head, sizeof head);
    if (payloadBytes > 0) std::memcpy(body.data() + sizeof head, payload, static_cast<size_t>(payloadBytes));
    return body;
}

}  // namespace

int CCardConnection::SendGameData(int32_t subId, int length, const void* payload, int wait) {
    const std::vector<uint8_t> body = GameDataBody(OwnSeat(), subId, length, payload);
    std::string text;
    int bodyLength = static_cast<int>(body.size()), result = 0;
    Reply reply;
    if (!Request(text, CG_REQ_GAME_DATA, bodyLength, body.data(), result, reply, wait)) return RC_SEND_FAILED;
    // Without waiting there is no server result to report, so 0 means only that Request succeeded.
    return wait == kNoWait ? 0 : result;
}

CGameConnection::Reply CCardConnection::RequestGameData(int32_t subId, int& result, int& length, const void* payload) {
    const std::vector<uint8_t> body = GameDataBody(OwnSeat(), subId, length, payload);
    std::string text;
    // Goes in as the size of the request and comes back as that of the reply. The caller's length
    // likewise holds the payload's size on entry and the reply's on return.
    int bodyLength = static_cast<int>(body.size());
    Reply reply;
    if (!Request(text, CG_REQ_GAME_DATA, bodyLength, body.data(), result, reply, kWaitReply)) {
        result = RC_SEND_FAILED;
        length = 0;
        return nullptr;
    }
    length = bodyLength;
    return reply;
}

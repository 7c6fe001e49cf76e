/*
 * Extends the card layer's requests with a checked play and the call made during the deal. Both
 * clear the text and stamp the seat before sending, and the checked play goes through Request
 * here, which settles what counts as failure.
 */
#include "game/TrvkConnection.h"

#include <algorithm>
#include <cstring>

#include "game/TrvkMessages.h"
#include "kpl/KplLog.h"

CTrvkConnection::CTrvkConnection() = default;
CTrvkConnection::~CTrvkConnection() = default;

bool CTrvkConnection::Request(std::string& text, int32_t requestId, int& length, const void* body, int& result,
                              Reply& reply, int wait) {
    const bool isAnswered = CCardConnection::Request(text, requestId, length, body, result, reply, wait);
    // Ids up to the floor keep the base result; above it, an unwaited request counts as sent
    // whatever the base returned.
    if (requestId <= kCardRequestIdFloor) return isAnswered;
    if (wait == kNoWait || isAnswered) return true;
    KplLog("ProcoessRequest Faild,ReQuestid:%ld,nResponse:%ld", static_cast<long>(requestId),
           static_cast<long>(result));
    return false;
}

int CTrvkConnection::SendBid(int isPass, int value) { return CCardConnection::SendBid(isPass, value); }

int CTrvkConnection::SendThrow(std::string& text, ThrowMessage& record) {
    return CCardConnection::SendThrow(text, record);
}

int CTrvkConnection::SendThrowChecked(std::string& text, ThrowMessage& record, int32_t* forced) {
    text.clear();
    // Checked first, because the count sets how many bytes of the record are sent.
    if (record.play.count < 0 || record.play.count > kPlayCards) return RC_SEND_FAILED;
    StampSeat(&record);
    // length goes in as the body's size and comes back as the reply's.
    int length = ThrowBodySize(record.play.count), result = 0;
    Reply reply;
    if (!Request(text, CG_REQ_THROW, length, &record, result, reply, kWaitReply)) return RC_SEND_FAILED;
    if (result == CG_RSP_THROW_REFUSED && reply != nullptr && forced != nullptr &&
        length >= static_cast<int>(kThrowRefusalCardsOffset)) {
        ThrowRefusalHead head{};
        std::memcpy(&head, reply.get(), sizeof head);
        const int arrived = (length - static_cast<int>(kThrowRefusalCardsOffset)) / static_cast<int>(sizeof(int32_t));
        // The smallest bound wins: a head claiming 5 cards with 10 bytes behind it copies 2, and a
        // negative count copies none.
        const int count = std::clamp(head.count, 0, std::min(kHandCards, arrived));
        std::memcpy(forced, reply.get() + kThrowRefusalCardsOffset, static_cast<size_t>(count) * sizeof(int32_t));
    }
    return result;
}

int CTrvkConnection::SendDealCall(std::string& text, DealCallMessage& record) {
    text.clear();
    StampSeat(&record);
    return WaitedResult(text, TRVK_MSG_DEAL_CALL, &record, sizeof record);
}

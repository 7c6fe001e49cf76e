#pragma once
// The game's server connection: the card layer's requests plus a play the
// server may refuse with the cards that must be played instead, and the
// trump call during the deal. A waited request above 220000 that fails
// leaves one line in the daily log with its id and result.
//
// Thread rule: main thread, as the frame's requests.
#include <cstdint>
#include <string>

#include "cardgame/CardConnection.h"
#include "rules/TrvkRecords.h"

class CTrvkConnection : public CCardConnection {
public:
    CTrvkConnection();
    ~CTrvkConnection() override;

    bool Request(std::string& text, int32_t requestId, int& length, const void* body, int& result, Reply& reply,
                 int wait) override;
    int SendBid(int isPass, int value) override;
    int SendThrow(std::string& text, ThrowMessage& record) override;

    // Appended, in slot order.
    // Sends the play; on 222075 the cards that must be played instead go
    // into `forced` (54 entries the caller filled with -1), at most 54 and
    // never more than the reply holds. Returns 10, 222075, another code, or
    // RC_SEND_FAILED without an answer.
    virtual int SendThrowChecked(std::string& text, ThrowMessage& record, int32_t* forced);
    virtual int SendDealCall(std::string& text, DealCallMessage& record);
};

#pragma once
// The card-game layer's server connection: what every trick-taking game of
// the platform sends during play (bids, trump calls, plays, requests to see
// cards and their answers, game-data sub-messages). Every request above
// 220000 waits 5 s. Each request names the own seat, whatever the caller's
// record says, so the server can hold every message to its sender's chair.
//
// Thread rule: main thread, as the frame's requests.
#include <cstdint>
#include <string>

#include "cardgame/CardRecords.h"
#include "frame/GameConnection.h"
#include "rules/ThrowMessage.h"

// Request ids above this one wait 5 s and log their failures.
constexpr int32_t kCardRequestIdFloor = 220000;

class CCardConnection : public CGameConnection {
public:
    CCardConnection();
    ~CCardConnection() override;

    bool Request(std::string& text, int32_t requestId, int& length, const void* body, int& result, Reply& reply,
                 int wait) override;
    int GetTimeoutSeconds(int32_t requestId) override;
    bool AnswerCardView(int userId, int allow) override;

    // Appended, in slot order. Each returns the reply's result code, or
    // RC_SEND_FAILED when no answer came.
    virtual int AskCardView();
    virtual int SendBid(int isPass, int value);
    virtual int SendTrumpCall(std::string& text, TrumpCallMessage& body);
    // Nothing in this client sends the bottom or a card list; both refuse.
    virtual int SendBottomCards(std::string& text, const void* record, int count);
    virtual int SendCardList(std::string& text, const void* record, int count);
    virtual int SendThrow(std::string& text, ThrowMessage& record);

    // The head and `length` bytes of payload as one 229510 request; 0 when
    // sent without waiting, else the reply's result code, RC_SEND_FAILED on
    // failure.
    int SendGameData(int32_t subId, int length, const void* payload, int wait);
    // The same, always waiting: the reply (null when none came) with its
    // length; on failure RC_SEND_FAILED and 0.
    Reply RequestGameData(int32_t subId, int& result, int& length, const void* payload);

protected:
    // The frame's request core, below this layer's rules; a test records here.
    virtual bool CoreRequest(std::string& text, int32_t requestId, int& length, const void* body, int& result,
                             Reply& reply, int wait);
    // Writes the own seat over the first four words of a record.
    void StampSeat(void* record);
    // A waited request of `length` bytes: its result, RC_SEND_FAILED without
    // an answer.
    int WaitedResult(std::string& text, int32_t requestId, const void* body, int length);
};

#pragma once
// The client's one connection to the game server: the framed Kpl protocol
// plus the proxy, the synchronous request core every request goes through,
// the common result texts and the record heads of the frame's requests.
//
// Every request goes through Request, which returns true when an answer
// arrived (the caller then decides by the result code) and false with a text
// when none did. A sender reads a reply only as far as the reply reaches: a
// reply too short for what its result carries is treated as no reply.
//
// Thread rule: requests are made on the main thread; the socket's worker
// delivers to the communication thread.
#include <cstdint>
#include <memory>
#include <string>

#include "frame/ConnectionAppLink.h"
#include "frame/FrameRequestRecords.h"
#include "kpl/KplClientSocket.h"
#include "kpl/ProxySocket.h"

namespace platform {
class Cursor;
}
class CGameApp;

// Results the client gives itself or reads from the server.
constexpr int RC_OK = 10;
constexpr int RC_NO_OBJECT = 1000;
constexpr int RC_TIMEOUT = 1030;
constexpr int RC_DISCONNECTED = 1031;
constexpr int RC_SEND_FAILED = 10100;
constexpr int RC_GAME_RUNNING = 210030;
constexpr int RC_LEAVE_WAIT = 210085;
constexpr int RC_LEAVE_REFUSED = 210086;
constexpr int RC_WAIT_RESULT = 210087;
constexpr int RC_ENTER_WAITING = 210200;
constexpr int RC_ENTER_RESUME = 210210;
constexpr int RC_ENTER_RUNNING = 210220;
constexpr int RC_MATCH_LOGIN_OK = 210500;
constexpr int RC_SILVER_TOO_LOW = 210541;
constexpr int RC_SILVER_TOO_HIGH = 210542;
constexpr int RC_TABLE_CHANGE_TOO_OFTEN = 210550;
constexpr int NTF_SYSTEM_TEXT = 60031;

// The frame's request ids.
constexpr int32_t REQ_CHECK_VERSION = 201001;
constexpr int32_t REQ_NET_STATS = 201020;
constexpr int32_t REQ_ENTER_GAME = 200110;
constexpr int32_t REQ_SAFEBOX_OPEN = 200040;
constexpr int32_t REQ_SAFEBOX_TAKE = 200041;
constexpr int32_t REQ_SAFEBOX_SAVE = 200042;
constexpr int32_t REQ_SAFEBOX_KEY = 200043;
constexpr int32_t REQ_LEAVE_GAME = 201120;
constexpr int32_t REQ_ASK_LEAVE = 201125;
constexpr int32_t REQ_QUERY_GAME_RUNNING = 201130;
constexpr int32_t REQ_START = 201160;
constexpr int32_t REQ_TABLE_201161 = 201161;
constexpr int32_t REQ_NOTIFY_ERROR = 201162;
constexpr int32_t REQ_START_CHECKED = 201165;
constexpr int32_t REQ_CALL_PLAYER = 201200;
constexpr int32_t REQ_INPUT_CHAT = 201211;
constexpr int32_t REQ_EXIT_REQUEST = 201212;
constexpr int32_t REQ_EXIT_ANSWER = 201213;
constexpr int32_t REQ_ENTER_MATCH = 201220;
constexpr int32_t REQ_MATCH_QUERY = 201221;
constexpr int32_t REQ_USER_ACTION = 201230;
constexpr int32_t REQ_MATCH_SIGN_UP = 201231;
constexpr int32_t REQ_MATCH_GIVE_UP = 201232;
constexpr int32_t REQ_CHANGE_TABLE = 201300;
constexpr int32_t REQ_CHECK_SILVER = 201302;
constexpr int32_t REQ_TAKE_REWARD = 201303;
constexpr int32_t REQ_TAKE_ALLOWANCE = 214000;
constexpr int32_t REQ_TAKE_ALLOWANCE2 = 214001;
constexpr int32_t REQ_ALLOWANCE_CONFIG = 214010;

// The wait flag of a request: whether the core waits for its answer.
enum RequestWait : int {
    kNoWait = 0,    // returns once sent; any answer is ignored
    kWaitReply = 1  // waits up to the id's time-out
};

// The highest reply time the statistics report.
constexpr uint32_t kNetStatsCapMs = 60000;

class CGameConnection : public CKplClientSocket {
public:
    using Reply = std::unique_ptr<uint8_t[]>;

    CGameConnection();
    ~CGameConnection() override;
    CGameConnection(const CGameConnection&) = delete;
    CGameConnection& operator=(const CGameConnection&) = delete;

    // Not virtual: where the connection reaches the application and the busy
    // cursor (both not owned; null cursor: none is shown).
    void SetAppLink(ConnectionAppLink* link) { link_ = link != nullptr ? link : &DefaultConnectionAppLink(); }
    ConnectionAppLink& AppLink() { return *link_; }
    void SetWaitCursor(platform::Cursor* cursor) { waitCursor_ = cursor; }
    // The proxy connect's deadline in ms in place of its 10 s (0: 10 s).
    void SetProxyDeadlineMs(int ms) { proxySocket_.SetDeadlineMs(ms); }

    // The socket's own connect and request stay reachable beside the
    // connection's operations of the same names.
    using CKplClientSocket::Connect;
    using CKplSocket::Request;

    // Virtual operations, in slot order.
    // Row 2 of the settings' key table, AES, no compression.
    virtual void UseBuiltInKey();
    // Ends the connection (the stay at the table is over).
    virtual void Disconnect();
    // Drops any earlier connection and connects, through the proxy when the
    // settings ask for one; proxyFailed is 1 when the proxy could not be used.
    virtual bool Connect(const char* name, const char* host, int port, int& proxyFailed);
    virtual const char* GetProxyHost() { return proxyHost_; }
    // The queue of the thread that receives the socket's notifications (not owned).
    virtual void SetOwnerThread(platform::MessageQueue* ownerThread) { ownerThread_ = ownerThread; }
    // [PROXY] of the lobby's settings file. The password is kept only to be
    // passed to the proxy socket.
    virtual void ReadProxySettings(const std::string& iniPath);
    // Sends `length` bytes of `body` as request `requestId`. With kWaitReply
    // it waits for the answer: true with its result code, reply and length
    // (the reply is null when it has no body), false with RC_TIMEOUT,
    // RC_DISCONNECTED, RC_SEND_FAILED or a server text (60031) in `text`.
    // With kNoWait it returns true once sent, with result, reply and length 0.
    virtual bool Request(std::string& text, int32_t requestId, int& length, const void* body, int& result, Reply& reply,
                         int wait);
    virtual int GetTimeoutSeconds(int32_t requestId);
    // A code not listed leaves the text as it is.
    virtual void GetResultText(std::string& text, int result);
    virtual CGameApp* GetApp();
    virtual bool IsGameRunning();
    virtual bool GetTableData() { return false; }
    virtual bool CheckVersion(std::string& text, int& requiredMajor, int& requiredMinor);
    virtual bool EnterMatch(std::string& text);
    virtual bool EnterGame(std::string& text);
    virtual bool StartGameChecked(std::string& text);
    virtual bool TakeSilverReward(std::string& text, int amount);
    virtual bool StartGame(std::string& text);
    virtual bool SendTableRequest(std::string& text);
    virtual bool LeaveGame(int userId, int value);
    // True when the server keeps the player; the text says why.
    virtual bool AskLeave(std::string& text, int userId, int value);
    virtual bool SendChat() { return false; }
    virtual bool SendInputChat(const char* text);
    virtual bool CallPlayer(int userId);
    virtual bool SendTableValue() { return false; }
    // The average and the highest reply time since the last report; clears them.
    virtual bool ReportNetStats();
    virtual bool SendMatchQuery();
    virtual bool ReportNotifyError(int32_t notifyId, const void* body, int length);
    virtual bool SendUserAction(int value);
    virtual bool MatchSignUp();
    virtual bool MatchGiveUp();
    virtual bool SendExitRequest(const char* reason);
    virtual bool AnswerExitRequest(int userId, int agree);
    // The card-game layer sends the answer; the frame has no cards to show.
    virtual bool AnswerCardView(int /*userId*/, int /*allow*/) { return false; }
    virtual bool LotteryDraw() { return false; }
    virtual bool LotteryDraw2() { return false; }
    virtual bool ClaimTaskReward() { return false; }
    virtual bool PackOwnUser(uint8_t* serverRecord);
    // Both false, writing nothing, when the own user is not at the table.
    virtual bool FillRequestHead(GameRequestHead& head);
    virtual bool FillLongRequestHead(MatchRequestHead& head);
    virtual void StoreTableData(const uint8_t* reply, int length);
    // False when a random-seat reply's player list does not fit in it.
    virtual bool StoreResumeData(const uint8_t* reply, int length);
    virtual void StoreRunningData(const uint8_t* reply, int length);
    virtual bool ChangeTable(std::string& text);
    virtual bool CheckSilver(std::string& text);
    // record: 32 bytes.
    virtual bool SafeBoxOpen(std::string& text, uint8_t* record);
    virtual bool SafeBoxSave(std::string& text, int& amount, int& result);
    virtual bool SafeBoxTake(std::string& text, int amount, int answer);
    // record: 24 bytes.
    virtual bool SafeBoxQueryKey(std::string& text, uint8_t* record, int& result);
    // A code not listed gives "操作失败！".
    virtual void GetSafeBoxResultText(std::string& text, int code);
    // A code not listed leaves the text as it is.
    virtual void GetAccountResultText(std::string& text, int code);
    // record: 124 bytes.
    virtual bool GetAllowanceConfig(std::string& text, int value, uint8_t* record);
    virtual bool TakeAllowance(std::string& text, int value, int kind, int& amount);
    virtual bool TakeAllowance2(std::string& text, int value, int kind, int& amount);

    // The reply-time statistics (main thread).
    uint32_t GetReplyTotalMs() const { return replyTotalMs_; }
    uint32_t GetReplyCount() const { return replyCount_; }
    uint32_t GetReplyMaxMs() const { return replyMaxMs_; }
    int GetServerPort() const { return serverPort_; }
    const char* GetServerName() const { return serverName_; }
    const char* GetServerHost() const { return serverHost_; }

protected:
    static constexpr int kNameBytes = 32;

    // Hands an answer that arrived to the caller: a server text (60031)
    // becomes the error text and false, any other result its text and true.
    bool TakeAnswer(std::string& text, KplMessage& response, int& length, int& result, Reply& reply);
    SeatAddress OwnSeat();
    const UserRecord* FindOwnUser();
    // A wait-0 request: sent, no answer read.
    bool Send(int32_t requestId, const void* body, int length);
    // Request with a body of one record and no interest in the caller's text.
    bool Ask(std::string& text, int32_t requestId, const void* body, int length, int& result, Reply& reply,
             int& replyLength);
    // A wait-0 request whose failure text the caller shows.
    bool SendWithText(std::string& text, int32_t requestId, const void* body, int length);
    LeaveRecord MakeLeaveRecord(int userId, int value);
    bool SendMatchEntry(int32_t requestId);
    bool AllowanceRequestFor(std::string& text, int32_t requestId, int value, int kind, int& amount, int bodyBytes);
    bool CheckedStart(std::string& text, int32_t requestId);
    SafeBoxMove MakeSafeBoxMove(int amount, int answer, int32_t kind);
    bool SafeBoxQuery(std::string& text, int32_t requestId, uint8_t* record, int recordBytes, int* resultOut);

    CBlockingProxySocket proxySocket_;
    int serverPort_ = 0;
    char serverName_[kNameBytes] = {};
    char serverHost_[kNameBytes] = {};
    int proxyNeed_ = 0;
    int proxyPort_ = 0;
    int proxySock_ = 0;
    char proxyHost_[kNameBytes] = {};
    char proxyUser_[kNameBytes] = {};
    char proxyPassword_[kNameBytes] = {};            // never logged or shown; wiped with the object
    platform::MessageQueue* ownerThread_ = nullptr;  // not owned
    uint32_t replyTotalMs_ = 0;
    uint32_t replyCount_ = 0;
    uint32_t replyMaxMs_ = 0;

private:
    ConnectionAppLink* link_ = &DefaultConnectionAppLink();  // not owned
    platform::Cursor* waitCursor_ = nullptr;                 // not owned
};

// The connection itself, the request core, the time-outs, the result texts,
// the request heads and where the enter-game replies are stored. The
// senders are in FrameRequests.cpp and SafeBoxRequests.cpp.
#include "frame/GameConnection.h"

#include <algorithm>
#include <cstring>

#include "frame/GameApp.h"
#include "kpl/KplCipher.h"
#include "kpl/KplEndian.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/Profile.h"

namespace {

constexpr int kConnectTimeoutS = 10;
constexpr int kStartWaitMs = 10000;
constexpr int kAttachSocketKind = 5;  // passed as the start-up sequence has it; not used
constexpr int kBuiltInKeyRow = 2;
constexpr int kProxySettingChars = 31;
constexpr int kResumeHeadBytes = 60;

// The busy cursor for one scope, when there is a cursor.
class WaitCursorScope {
public:
    explicit WaitCursorScope(platform::Cursor* cursor) : cursor_(cursor) {
        if (cursor_ != nullptr) cursor_->BeginWait();
    }
    ~WaitCursorScope() {
        if (cursor_ != nullptr) cursor_->EndWait();
    }
    // A copy would call EndWait a second time for one BeginWait.
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    platform::Cursor* cursor_;
};

// A NUL-terminated copy of at most size - 1 bytes.
void CopyField(char* field, size_t size, const std::string& text) {
    // Clearing the whole field supplies the NUL and removes the tail of a longer old value: with
    // size 4, "abcd" is stored as "abc" and a NUL. size must be at least 1, or size - 1 would
    // wrap.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

void Wipe(void* bytes, size_t count) {
    // The optimiser may drop plain writes to memory that is about to be released; it has to keep
    // volatile ones.
    volatile uint8_t* p = static_cast<volatile uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) p[i] = 0;
}

void CopyInto(std::span<uint8_t> buffer, const uint8_t* bytes, int length) {
    // A negative length must stop here, as the cast below would make it a huge count. A short
    // reply leaves the rest of the buffer as it was; a long one is cut.
    if (bytes == nullptr || length <= 0 || buffer.empty()) return;
    std::memcpy(buffer.data(), bytes, std::min(buffer.size(), static_cast<size_t>(length)));
}

}  // namespace

CGameConnection::CGameConnection() : CKplClientSocket(nullptr, 0, 0, 0) {}

CGameConnection::~CGameConnection() {
    Stop();
    Wipe(proxyPassword_, sizeof proxyPassword_);
}

void CGameConnection::UseBuiltInKey() { (void)SelectBuiltinKey(kBuiltInKeyRow, KPL_CIPHER_AES, 0); }

void CGameConnection::Disconnect() {
    // Attach took the proxy's descriptor, so this close only ends a proxy
    // connect that never reached Attach.
    proxySocket_.Close();
    Stop();
}

// Drops any earlier connection, then goes through the proxy or straight to the host. On false,
// proxyFailed is 1 if the proxy stage failed and 0 if the direct connect or the start-up after the
// proxy did. Name, host and port are stored on success, so a failed attempt leaves the previous
// ones in place.
bool CGameConnection::Connect(const char* name, const char* host, int port, int& proxyFailed) {
    WaitCursorScope busy(waitCursor_);
    proxyFailed = 0;
    Stop();
    const char* greeting = GetConnectGreeting();
    const int greetingLength = GetConnectGreetingLength() + 1;  // with its NUL
    int connected = 0;
    if (proxyNeed_ != 0) {
        if (!proxySocket_.ConnectWait(host, port, proxySock_, proxyHost_, proxyPort_, proxyUser_, proxyPassword_,
                                      kConnectTimeoutS, 1)) {
            proxyFailed = 1;
            return false;
        }
        connected = Attach(proxySocket_.Detach(), nullptr, ownerThread_, KPL_MODE_CLIENT, greeting, greetingLength,
                           kStartWaitMs, nullptr, 0, kAttachSocketKind);
    } else {
        connected = CKplClientSocket::Connect(host, port, kConnectTimeoutS, nullptr, ownerThread_, KPL_MODE_CLIENT,
                                              greeting, greetingLength, kStartWaitMs, 0);
    }
    if (connected == 0) return false;
    serverPort_ = port;
    CopyField(serverName_, sizeof serverName_, name != nullptr ? name : "");
    CopyField(serverHost_, sizeof serverHost_, host != nullptr ? host : "");
    return true;
}

void CGameConnection::ReadProxySettings(const std::string& iniPath) {
    const auto text = [&](const char* key, char* field) {
        std::string value = platform::GetPrivateProfileString("PROXY", key, "", iniPath);
        if (value.size() > kProxySettingChars) value.resize(kProxySettingChars);
        CopyField(field, kNameBytes, value);
        Wipe(value.data(), value.size());
    };
    proxyNeed_ = platform::GetPrivateProfileInt("PROXY", "Need", 0, iniPath);
    proxyPort_ = platform::GetPrivateProfileInt("PROXY", "Port", 1080, iniPath);
    proxySock_ = platform::GetPrivateProfileInt("PROXY", "Sock", PROXY_SOCKS5, iniPath);
    text("Host", proxyHost_);
    text("User", proxyUser_);
    text("pwd", proxyPassword_);
}

// length goes in as the body's size and comes out as the reply's, 0 when there is none. True means
// that the request went out and, if a reply was awaited, that one arrived; whether the server
// agreed is for result to tell. On false, text holds the reason or the server's own words.
bool CGameConnection::Request(std::string& text, int32_t requestId, int& length, const void* body, int& result,
                              Reply& reply, int wait) {
    WaitCursorScope busy(waitCursor_);
    reply.reset();
    if (!IsConnected()) {
        result = RC_DISCONNECTED;
        text = "与服务器连接断开。";
        length = 0;
        return false;
    }
    KplEnvelope envelope;
    envelope.socketHandle = GetHandle();
    envelope.responseWanted = wait;
    const KplMessage request(requestId, body, body != nullptr ? std::max(length, 0) : 0);
    const int timeoutMs = GetTimeoutSeconds(requestId) * 1000;
    const uint32_t start = platform::TickCountMs();
    KplMessage response;
    int timedOut = 0;
    // Through the base's virtual operation: a test's socket seam sees the call.
    CKplSocket& socket = *this;
    if (socket.Request(envelope, request, response, timedOut, timeoutMs, 0, 0, 1, nullptr, 0) == 0) {
        length = 0;
        if (timedOut != 0) {
            result = RC_TIMEOUT;
            text = "请求处理超时。";
        } else {
            result = RC_SEND_FAILED;
            text = "请求发送失败。";
        }
        return false;
    }
    // There is no reply to take apart here, and going on would count an answer that didn't come in
    // the timing figures.
    if (wait == kNoWait) {
        length = 0;
        result = 0;
        return true;
    }
    // An unsigned difference counts right across the tick's wrap.
    const uint32_t elapsed = platform::TickCountMs() - start;
    // Requests that failed, timed out or wanted no reply have returned by now, so these totals
    // cover answered ones. Across the wrap, a start of 0xFFFFFFF0 and an end of 0x10 give 32 ms.
    ++replyCount_;
    replyTotalMs_ += elapsed;
    replyMaxMs_ = std::max(replyMaxMs_, elapsed);
    return TakeAnswer(text, response, length, result, reply);
}

// The message id of the response serves as the result code, and the body moves to the caller.
// Server text is the one case that returns false: it is copied into text, then the body is
// released and length set to 0.
bool CGameConnection::TakeAnswer(std::string& text, KplMessage& response, int& length, int& result, Reply& reply) {
    length = response.bodyLength;
    result = response.header.messageId;
    reply = std::move(response.body);
    if (result == NTF_SYSTEM_TEXT) {
        // The server's own text, which need not end in a NUL.
        const char* serverText = reinterpret_cast<const char*>(reply.get());
        text = serverText != nullptr ? std::string(serverText, strnlen(serverText, static_cast<size_t>(length))) : "";
        reply.reset();
        length = 0;
        return false;
    }
    GetResultText(text, result);
    return true;
}

// In seconds; Request multiplies by 1000, so REQ_ENTER_GAME may wait 30000 ms. An id that isn't
// listed gets 10.
int CGameConnection::GetTimeoutSeconds(int32_t requestId) {
    switch (requestId) {
        case REQ_ENTER_GAME:
        case REQ_ENTER_MATCH:
        case REQ_TAKE_ALLOWANCE:
        case REQ_TAKE_ALLOWANCE2:
        case REQ_ALLOWANCE_CONFIG: return 30;
        case REQ_CHECK_VERSION: return 15;
        case REQ_QUERY_GAME_RUNNING: return 5;
        default: return 10;
    }
}

// An unlisted code leaves text untouched, so a message the caller put there before the request is
// still there afterwards.
void CGameConnection::GetResultText(std::string& text, int result) {
    switch (result) {
        case RC_NO_OBJECT: text = "对象不存在。"; break;
        case 1001: text = "对象已存在。"; break;
        case 1010: text = "请求处理失败。"; break;
        case 10000: text = "不支持的请求。"; break;
        case 210008: text = "用户认证失败。"; break;
        case 210010: text = "游戏还没有准备好,请稍候再旁观。"; break;
        case 210020: text = "没有空余的旁观位置。"; break;
        case 210060:
        case 210070:
        case 210078:
        case 210535: text = "进入游戏失败，请重新开始。"; break;
        default: break;
    }
}

CGameApp* CGameConnection::GetApp() { return GetGameApp(); }

// Null when there is no app or link_ doesn't find the user id; PackOwnUser and the two
// head-filling methods turn that into false.
const UserRecord* CGameConnection::FindOwnUser() {
    const CGameApp* app = GetApp();
    return app != nullptr ? link_->FindUser(app->GetUserId()) : nullptr;
}

bool CGameConnection::PackOwnUser(uint8_t* serverRecord) {
    const UserRecord* own = FindOwnUser();
    if (own == nullptr) return false;
    link_->PackUserRecord(serverRecord, *own);
    return true;
}

bool CGameConnection::FillRequestHead(GameRequestHead& head) {
    const UserRecord* own = FindOwnUser();
    if (own == nullptr) return false;
    // This needs no null test: FindOwnUser returns null without an app, so a record in hand means
    // there is one.
    CGameApp* app = GetApp();
    head.userId = own->userId;
    head.flags = own->flags;
    head.gameId = app->GetGameId();
    head.roomId = app->GetRoomId();
    head.tableNo = app->GetTableNo();
    head.chairNo = app->GetChairNo();
    link_->GetMachineId(head.machineId);
    head.isLookOn = app->IsLookOn() != 0 ? 1 : 0;
    head.requestTag = app->GetRequestTag();
    head.roomWord304 = app->GetRoomWord304();
    return true;
}

// Works like FillRequestHead, but adds the table state value and gameOptions2 and sets no request
// tag. On false the head hasn't been filled and mustn't be sent.
bool CGameConnection::FillLongRequestHead(MatchRequestHead& head) {
    const UserRecord* own = FindOwnUser();
    if (own == nullptr) return false;
    CGameApp* app = GetApp();
    head.userId = own->userId;
    head.flags = own->flags;
    head.gameId = app->GetGameId();
    head.tableStateValue = app->GetTableStateValue();
    head.roomId = app->GetRoomId();
    head.tableNo = app->GetTableNo();
    head.chairNo = app->GetChairNo();
    link_->GetMachineId(head.machineId);
    head.isLookOn = app->IsLookOn() != 0 ? 1 : 0;
    head.gameOptions2 = app->GetGameOptions2();
    head.roomWord304 = app->GetRoomWord304();
    return true;
}

void CGameConnection::StoreTableData(const uint8_t* reply, int length) {
    CopyInto(link_->TableDataBuffer(), reply, length);
}

// An empty reply is a success with nothing to store. False means that the player list doesn't fit
// the reply, and it is returned before any player or buffer changes.
bool CGameConnection::StoreResumeData(const uint8_t* reply, int length) {
    if (reply == nullptr || length <= 0) return true;
    CGameApp* app = GetApp();
    if (app == nullptr || !app->IsRandomSeatRoom() || app->IsLookOn() != 0) {
        CopyInto(link_->GameDataBuffer(), reply, length);
        return true;
    }
    // A 60-byte head whose third word counts the 136-byte player records
    // that follow; the count is the server's and is checked against the
    // reply before anything is read by it.
    if (length < kResumeHeadBytes) return false;
    // The 64-bit sum keeps a huge count from overflowing. With a length of 400, a count of 2 ends
    // the list at 60 + 272 = 332 and leaves 68 bytes of game data; a count of 3 ends it at 468 and
    // is refused. A negative count needs its own test, because its listEnd, -76 for -1, would pass
    // the other one.
    const int64_t count = KplLoadI32(reply + 8);
    const int64_t listEnd = kResumeHeadBytes + count * kServerUserRecordBytes;
    if (count < 0 || listEnd > length) return false;
    link_->UpdatePlayersFromList(reply, static_cast<int>(listEnd));
    CopyInto(link_->GameDataBuffer(), reply + listEnd, length - static_cast<int>(listEnd));
    return true;
}

// Writes to the same buffer as StoreResumeData, from its start, so whichever runs later overwrites
// the other's data.
void CGameConnection::StoreRunningData(const uint8_t* reply, int length) {
    CopyInto(link_->GameDataBuffer(), reply, length);
}

SeatAddress CGameConnection::OwnSeat() {
    const CGameApp* app = GetApp();
    if (app == nullptr) return {};
    return {app->GetUserId(), app->GetRoomId(), app->GetTableNo(), app->GetChairNo()};
}

bool CGameConnection::Send(int32_t requestId, const void* body, int length) {
    std::string text;
    return SendWithText(text, requestId, body, length);
}

// Request uses one variable for both lengths, so replyLength starts as the body's length and is
// then replaced by the reply's, or by 0 on failure.
bool CGameConnection::Ask(std::string& text, int32_t requestId, const void* body, int length, int& result, Reply& reply,
                          int& replyLength) {
    replyLength = length;
    return Request(text, requestId, replyLength, body, result, reply, kWaitReply);
}

// length is a copy, so Request's zeroing of it stays local. True says that the request was sent,
// not that the server acted on it, so result and reply are dropped.
bool CGameConnection::SendWithText(std::string& text, int32_t requestId, const void* body, int length) {
    int result = 0;
    Reply reply;
    return Request(text, requestId, length, body, result, reply, kNoWait);
}

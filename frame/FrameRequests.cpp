// The frame's requests of the connection, the table, the chat, the match and
// the diagnostics: each builds its body, sends it through the request core
// and turns the answer into its result. The silver, safe-box and allowance
// requests are in SafeBoxRequests.cpp.
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/PlatformUtils.h"
#include "kpl/KplEndian.h"
#include "platform/Clock.h"

namespace {

// The notification id for which ReportNotifyError also reads a sub-id out of the body.
constexpr int32_t NTF_GAME_DATA = 229500;

// Whether the reply holds `bytes` bytes.
bool Holds(const CGameConnection::Reply& reply, int length, int bytes) { return reply && length >= bytes; }

// The text cut at a character boundary into a NUL-terminated field.
void CopyText(char* field, size_t size, const char* text) {
    // One byte is held back for the NUL: a 62-byte field takes at most 61 bytes of text, and a
    // two-byte character starting at the 61st byte is dropped whole, leaving 60. Null text gives
    // an all-zero field, and clearing first keeps the tail zero as the request records require.
    const std::string cut = CutAtCharBoundary(text != nullptr ? text : "", size - 1);
    std::memset(field, 0, size);
    std::memcpy(field, cut.data(), cut.size());
}

}  // namespace

// False covers both "not running" and "no answer"; the error text stays local, so a caller cannot
// tell them apart.
bool CGameConnection::IsGameRunning() {
    SeatRequest body{};
    body.seat = OwnSeat();
    std::string text;
    int result = 0, length = 0;
    Reply reply;
    if (!Ask(text, REQ_QUERY_GAME_RUNNING, &body, sizeof body, result, reply, length)) return false;
    // The option word is taken whatever the result code says, so the room options are refreshed
    // even when no game is running.
    if (Holds(reply, length, 4)) link_->SetRoomOptions(KplLoadI32(reply.get()));
    return result == RC_GAME_RUNNING;
}

// Accepts only an exact match of both version words. For a client at 3.5, a reply of 4.0 sets
// requiredMajor to 4, 3.6 sets requiredMinor to 6, and 3.4 or 2.9 means the server is behind. The
// output that is not concerned keeps the caller's value, so callers should initialise both.
bool CGameConnection::CheckVersion(std::string& text, int& requiredMajor, int& requiredMinor) {
    int result = 0, length = 0;
    Reply reply;
    const CGameApp* app = GetApp();
    // The two version words are all the client reads of the answer.
    if (app == nullptr || !Ask(text, REQ_CHECK_VERSION, nullptr, 0, result, reply, length) ||
        !Holds(reply, length, 8)) {
        text = "服务器繁忙，请稍候再试。";
        return false;
    }
    const int major = KplLoadI32(reply.get()), minor = KplLoadI32(reply.get() + 4);
    if (major > app->GetVersionMajor()) {
        text = "您的游戏程序太旧了,必须下载新的程序才能玩游戏。";
        requiredMajor = major;
        return false;
    }
    if (major == app->GetVersionMajor() && minor > app->GetVersionMinor()) {
        text = "您的游戏程序需要更新。";
        requiredMinor = minor;
        return false;
    }
    // The newer cases have returned by now, so what is left is an older server or an equal
    // version; the minor test matters only when the majors are equal.
    if (major < app->GetVersionMajor() || minor < app->GetVersionMinor()) {
        text = "服务正在更新中，请稍候再试。";
        return false;
    }
    return true;
}

// True means the server gave one of the known match answers, not that the login succeeded:
// elimination or cancellation also returns true, and the link tells the application which it was.
bool CGameConnection::EnterMatch(std::string& text) {
    MatchRequestHead head{};
    if (!FillLongRequestHead(head) || head.userId == 0) {
        text = "对象不存在。";
        return false;
    }
    int result = 0, length = 0;
    Reply reply;
    if (!Ask(text, REQ_ENTER_MATCH, &head, sizeof head, result, reply, length)) {
        text = "服务器未回应登入请求!";
        return false;
    }
    switch (result) {
        case RC_MATCH_LOGIN_OK:
        case 210521:
        case 210530:
        case 210531:
        case 210533:
        case 210534:
        case 210536:
        case 210537:
        case 210538:
        case 210539:
        case 210540: link_->OnMatchAnswer(result, reply.get(), length); return true;
        default: return false;
    }
}

// Sends the 108-byte head, alone or followed by the 136-byte own user record, and lets the result
// code choose how the reply's data is stored and which entry callback the application gets. In
// each successful case the data is stored before the callback runs; keep that order, since the
// callback may read it.
bool CGameConnection::EnterGame(std::string& text) {
    GameRequestHead head{};
    CGameApp* app = GetApp();
    if (app == nullptr || !FillRequestHead(head) || head.userId == 0) {
        text = "对象不存在。";
        return false;
    }
    uint8_t body[sizeof head + kServerUserRecordBytes] = {};
    std::memcpy(body, &head, sizeof head);
    int length = sizeof head;
    // The full 244 bytes go out only when the option is set and the own record could be packed;
    // otherwise the length stays at 108 and the tail of the body is not sent.
    if (app->HasGameOption40() && PackOwnUser(body + sizeof head)) length = sizeof body;
    int result = 0;
    Reply reply;
    // length goes in as the size of the request and comes back as the size of the reply.
    if (!Ask(text, REQ_ENTER_GAME, body, length, result, reply, length)) return false;
    switch (result) {
        case RC_ENTER_WAITING:
            StoreTableData(reply.get(), length);
            app->OnEnterGameWaiting();
            return true;
        case RC_ENTER_RESUME:
            // Of the three entry cases only resuming can still fail here, when its data cannot be
            // stored; the application is then not told that it entered.
            if (!StoreResumeData(reply.get(), length)) {
                text = "进入游戏失败，请重新开始。";
                return false;
            }
            app->OnEnterGameResume();
            return true;
        case RC_ENTER_RUNNING:
            StoreRunningData(reply.get(), length);
            app->OnEnterGameRunning();
            return true;
        case RC_WAIT_RESULT: text = "进入游戏失败，请等待本局结果提交。"; return false;
        default: return false;
    }
}

// Shared by StartGameChecked and CheckSilver, which differ only in the request id. An accepted
// request also stops the idle timer; a silver refusal passes the reply body to the application and
// still returns false.
bool CGameConnection::CheckedStart(std::string& text, int32_t requestId) {
    SeatRequest body{};
    body.seat = OwnSeat();
    int result = 0, length = 0;
    Reply reply;
    if (!Ask(text, requestId, &body, sizeof body, result, reply, length)) return false;
    switch (result) {
        case RC_OK: link_->CancelIdleTimer(); return true;
        case RC_SILVER_TOO_LOW: link_->OnSilverTooLow(reply.get(), length); return false;
        case RC_SILVER_TOO_HIGH: link_->OnSilverTooHigh(reply.get(), length); return false;
        default: return false;
    }
}

bool CGameConnection::StartGameChecked(std::string& text) { return CheckedStart(text, REQ_START_CHECKED); }

// Unlike CheckedStart, this evaluates no result code: the return value is just that of
// SendWithText, and the idle timer is left alone.
bool CGameConnection::StartGame(std::string& text) {
    text.clear();
    SeatRequest body{};
    body.seat = OwnSeat();
    return SendWithText(text, REQ_START, &body, sizeof body);
}

bool CGameConnection::SendTableRequest(std::string& text) {
    text.clear();
    SeatRequest body{};
    body.seat = OwnSeat();
    return SendWithText(text, REQ_TABLE_201161, &body, sizeof body);
}

// The seat fields describe the sender even when another user is named. With own user 7, a userId
// of 7 gives isOther 0 and a userId of 9 gives 1, while ownUserId stays 7 in both.
LeaveRecord CGameConnection::MakeLeaveRecord(int userId, int value) {
    const SeatAddress seat = OwnSeat();
    LeaveRecord body{};
    body.userId = userId;
    body.roomId = seat.roomId;
    body.tableNo = seat.tableNo;
    body.value = value;
    body.isOther = userId != seat.userId ? 1 : 0;
    body.tableNo2 = seat.tableNo;
    body.ownChairNo = seat.chairNo;
    body.ownUserId = seat.userId;
    link_->GetMachineId(body.machineId);
    return body;
}

bool CGameConnection::LeaveGame(int userId, int value) {
    const LeaveRecord body = MakeLeaveRecord(userId, value);
    return Send(REQ_LEAVE_GAME, &body, sizeof body);
}

// True means leaving is refused and text holds the reason; false means the user may go, also when
// no answer came. This is the reverse of FrameConnectionPort::AskLeave, so an adapter between them
// has to invert the result.
bool CGameConnection::AskLeave(std::string& text, int userId, int value) {
    text.clear();
    const LeaveRecord body = MakeLeaveRecord(userId, value);
    int result = 0, length = 0;
    Reply reply;
    if (!Ask(text, REQ_ASK_LEAVE, &body, sizeof body, result, reply, length)) return false;
    switch (result) {
        case RC_LEAVE_REFUSED:
            text = "生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)";
            return true;
        case RC_LEAVE_WAIT: {
            // A wait answer too short to hold the seconds counts as permission to leave.
            if (!Holds(reply, length, 4)) break;
            char line[128];
            std::snprintf(line, sizeof line, "系统已经为您分配了随机桌位，\r\n\r\n必须再等 %d 秒钟才能离开。",
                          KplLoadI32(reply.get()));
            text = line;
            return true;
        }
        case RC_WAIT_RESULT: text = "离开游戏失败，请等待本局结果提交。"; return true;
        default: break;
    }
    // Any other answer allows leaving, so text is emptied and a caller finds no stale reason
    // beside false.
    text.clear();
    return false;
}

bool CGameConnection::SendInputChat(const char* text) {
    InputChatRequest body{};
    body.seat = OwnSeat();
    link_->GetMachineId(body.machineId);
    CopyText(body.text, sizeof body.text, text);
    return Send(REQ_INPUT_CHAT, &body, sizeof body);
}

bool CGameConnection::CallPlayer(int userId) {
    SeatUserRequest body{};
    body.seat = OwnSeat();
    body.userId = userId;
    // The default link gives -1 for a user who is not at the table, and the request is sent with
    // that value.
    body.value = link_->GetUserChair(userId);
    return Send(REQ_CALL_PLAYER, &body, sizeof body);
}

// Reports the replies counted since the previous report. A total of 1000 ms over 3 replies gives
// an average of 333, as the division drops the remainder, and no replies give 0. Both figures are
// capped before the cast to signed.
bool CGameConnection::ReportNetStats() {
    NetStatsReport body{};
    body.userId = OwnSeat().userId;
    const uint32_t average = replyCount_ > 0 ? replyTotalMs_ / replyCount_ : 0;
    body.averageMs = static_cast<int32_t>(std::min(average, kNetStatsCapMs));
    body.maximumMs = static_cast<int32_t>(std::min(replyMaxMs_, kNetStatsCapMs));
    // Cleared before the send and whatever its outcome, so each report starts a new period.
    replyTotalMs_ = replyCount_ = replyMaxMs_ = 0;
    return Send(REQ_NET_STATS, &body, sizeof body);
}

bool CGameConnection::SendMatchQuery() {
    const CGameApp* app = GetApp();
    const SeatAddress seat = OwnSeat();
    MatchQueryRequest body{};
    body.userId = seat.userId;
    body.tableStateValue = app != nullptr ? app->GetTableStateValue() : 0;
    body.roomId = seat.roomId;
    body.roomWord304 = app != nullptr ? app->GetRoomWord304() : 0;
    return Send(REQ_MATCH_QUERY, &body, sizeof body);
}

// Pairs the notification that failed with the one the handler recorded last. That last record
// comes through the link and is all zeros when there is no handler.
bool CGameConnection::ReportNotifyError(int32_t notifyId, const void* body, int length) {
    const SeatAddress seat = OwnSeat();
    const CGameApp* app = GetApp();
    NotifyErrorRecord record{};
    record.userId = seat.userId;
    record.roomId = seat.roomId;
    record.tableNo = seat.tableNo;
    record.tableNo2 = seat.tableNo;
    record.isLookOn = app != nullptr && app->IsLookOn() != 0 ? 1 : 0;
    record.notifyId = notifyId;
    // The sub-id fills bytes 8 to 11, hence the minimum of 12; a shorter or null body leaves it 0.
    if (notifyId == NTF_GAME_DATA && body != nullptr && length >= 12)
        record.subId = KplLoadI32(static_cast<const uint8_t*>(body) + 8);
    record.length = length;
    record.tick = platform::TickCountMs();
    const LastNotifyRecord last = link_->GetLastNotify();
    record.lastId = last.id;
    record.lastSubId = last.subId;
    record.lastLength = last.length;
    record.lastTick = last.tick;
    return Send(REQ_NOTIFY_ERROR, &record, sizeof record);
}

bool CGameConnection::SendUserAction(int value) {
    const SeatAddress seat = OwnSeat();
    UserActionRequest body{};
    body.roomId = seat.roomId;
    body.userId = seat.userId;
    body.value = value;
    return Send(REQ_USER_ACTION, &body, sizeof body);
}

// Signing up and giving up share one body; only the request id tells the server which is meant.
bool CGameConnection::SendMatchEntry(int32_t requestId) {
    const CGameApp* app = GetApp();
    const SeatAddress seat = OwnSeat();
    MatchEntryRequest body{};
    body.userId = seat.userId;
    body.gameId = app != nullptr ? app->GetGameId() : 0;
    body.roomId = seat.roomId;
    return Send(requestId, &body, sizeof body);
}

bool CGameConnection::MatchSignUp() { return SendMatchEntry(REQ_MATCH_SIGN_UP); }

bool CGameConnection::MatchGiveUp() { return SendMatchEntry(REQ_MATCH_GIVE_UP); }

bool CGameConnection::SendExitRequest(const char* reason) {
    ExitRequest body{};
    body.seat = OwnSeat();
    CopyText(body.reason, sizeof body.reason, reason);
    return Send(REQ_EXIT_REQUEST, &body, sizeof body);
}

// The seat is that of the user answering; userId is sent as a separate field beside it.
bool CGameConnection::AnswerExitRequest(int userId, int agree) {
    SeatUserRequest body{};
    body.seat = OwnSeat();
    body.userId = userId;
    body.value = agree;
    return Send(REQ_EXIT_ANSWER, &body, sizeof body);
}

// A look-on user is turned away before anything is sent, with text untouched.
bool CGameConnection::ChangeTable(std::string& text) {
    CGameApp* app = GetApp();
    if (app == nullptr || app->IsLookOn() != 0) return false;
    SeatRequest body{};
    body.seat = OwnSeat();
    int result = 0, length = 0;
    Reply reply;
    if (!Ask(text, REQ_CHANGE_TABLE, &body, sizeof body, result, reply, length)) return false;
    if (result == RC_OK) return true;
    // This refusal is shown as a chat line instead of through text, so a caller that sees false
    // need not have a message to display.
    if (result == RC_TABLE_CHANGE_TOO_OFTEN)
        app->AddChatText(" <z=vm系统通知> <c=255>您的换桌操作过于频繁，请稍等片刻!\r\n");
    return false;
}

bool CGameConnection::CheckSilver(std::string& text) {
    CGameApp* app = GetApp();
    // Nothing is sent unless the user is playing and both options are set, so false can also mean
    // that no check took place.
    if (app == nullptr || app->IsLookOn() != 0 || !app->HasGameOption02() || !app->HasGameOption80()) return false;
    return CheckedStart(text, REQ_CHECK_SILVER);
}

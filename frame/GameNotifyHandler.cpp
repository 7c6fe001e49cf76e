/*
 * Takes server notifications by id and turns them into what the player sees or what the client
 * remembers. A single route table drives everything: OnNotify finds the id there and calls the
 * matching handler with the raw body and its length. Most handlers wrap the body in a BoundedBody,
 * so they can test what arrived before reading fields at fixed offsets. They then send an event to
 * a scene, call the root frame, show a chat line or tip, or change user and table records. The
 * lasting table and user state belongs to the application object, while the scenes and the frame
 * are looked up at each use because they may be absent.
 */
#include "frame/GameNotifyHandler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/EngineMessage.h"
#include "engine/SceneObject.h"
#include "engine/controls/RichTextMarkup.h"
#include "frame/GameApp.h"
#include "frame/GameState.h"
#include "frame/TextFormat.h"
#include "frame/UserRecords.h"
#include "frame/ui/GameFrame.h"
#include "platform/Clock.h"

namespace {

using Handler = void (CGameNotifyHandler::*)(const uint8_t*, size_t);

// Pairs an id with a pointer to a member function, so handlers reached through the table must
// share one signature, even those that ignore the body.
struct Route {
    uint32_t id;
    Handler handler;
};

// The frame's notifications in the dispatcher's order.
constexpr Route kRoutes[] = {
    {60031, &CGameNotifyHandler::OnSystemNotice},       {201200, &CGameNotifyHandler::OnCallPlayer},
    {201210, &CGameNotifyHandler::OnChatMessage},       {201212, &CGameNotifyHandler::OnExitRequest},
    {201213, &CGameNotifyHandler::OnExitAnswer},        {210530, &CGameNotifyHandler::OnMessageBox},
    {211000, &CGameNotifyHandler::OnPlayerLeft},        {211010, &CGameNotifyHandler::OnPlayerLeaveTable},
    {211011, &CGameNotifyHandler::OnPlayerEnterTable},  {211020, &CGameNotifyHandler::OnLookOnLeave},
    {211025, &CGameNotifyHandler::OnLobbyForward},      {211028, &CGameNotifyHandler::OnTablePlayers},
    {211030, &CGameNotifyHandler::OnUserInfoUpdate},    {211110, &CGameNotifyHandler::OnSilverShort},
    {211120, &CGameNotifyHandler::OnPlayerNotSeated},   {211130, &CGameNotifyHandler::OnScoreShort},
    {211132, &CGameNotifyHandler::OnScoreOverLimit},    {211134, &CGameNotifyHandler::OnTotalRoundsLimit},
    {211136, &CGameNotifyHandler::OnTableRoundsLimit},  {211137, &CGameNotifyHandler::OnOutOfHours},
    {211138, &CGameNotifyHandler::OnServerTextBox},     {211150, &CGameNotifyHandler::OnTableState},
    {211170, &CGameNotifyHandler::OnPlayerViewUpdate},  {211190, &CGameNotifyHandler::OnMatchOver},
    {211191, &CGameNotifyHandler::OnMatchNotice2},      {211199, &CGameNotifyHandler::OnMatchBegin},
    {211200, &CGameNotifyHandler::OnChatSelf},          {211201, &CGameNotifyHandler::OnMatchCancelled},
    {211202, &CGameNotifyHandler::OnMatchNotice211202}, {211203, &CGameNotifyHandler::OnMatchSignUpOk},
    {211204, &CGameNotifyHandler::OnMatchQuitOk},       {211205, &CGameNotifyHandler::OnMatchSignUpFailed},
    {211206, &CGameNotifyHandler::OnMatchQuitFailed},   {211210, &CGameNotifyHandler::OnMatchOutFull},
    {211220, &CGameNotifyHandler::OnMatchTablesLeft},   {211230, &CGameNotifyHandler::OnGameTimeout},
    {211241, &CGameNotifyHandler::OnMatchNotice},       {211242, &CGameNotifyHandler::OnMatchListUpdate},
    {211243, &CGameNotifyHandler::OnSystemBoardText},   {211400, &CGameNotifyHandler::OnAnnouncement},
    {211410, &CGameNotifyHandler::OnMatchResultBox},    {211430, &CGameNotifyHandler::OnUserLookState},
    {211440, &CGameNotifyHandler::OnUserMemberState},   {211510, &CGameNotifyHandler::OnUserScoreUpdate},
    {211600, &CGameNotifyHandler::OnUserSilverUpdate},  {211601, &CGameNotifyHandler::OnUserScoreUpdate2},
    {211700, &CGameNotifyHandler::OnTableUsers},        {211800, &CGameNotifyHandler::OnIdleRounds},
    {211900, &CGameNotifyHandler::OnMemberSkill},       {211910, &CGameNotifyHandler::OnUserNames},
    {211920, &CGameNotifyHandler::OnQrCodeNotice},      {211930, &CGameNotifyHandler::OnUserAssetChange},
    {211931, &CGameNotifyHandler::OnUserAssetChange2},  {214100, &CGameNotifyHandler::OnLotteryStatus},
    {214101, &CGameNotifyHandler::OnLotteryStatus2},    {214102, &CGameNotifyHandler::OnLotteryWin},
    {214103, &CGameNotifyHandler::OnLotteryBroadcast},  {214110, &CGameNotifyHandler::OnTaskRewardFailed},
};
// Stops the build when a route is added or dropped without this number being changed. It does not
// notice a repeated id: OnNotify would use the first entry, and GetFrameIds would return the id
// twice.
static_assert(std::size(kRoutes) == 58);

// Scene event codes.
constexpr uint32_t kMatchOverEvent = 80000026;
constexpr uint32_t kMatchListEvent = 80000028;
constexpr uint32_t kChatEvent = 80000058;
constexpr uint32_t kChatSelfEvent = 80000059;
constexpr uint32_t kAnnouncementEvent = 80000060;
constexpr uint32_t kMemberSkillEvent = 80000061;
constexpr uint32_t kQrCodeEvent = 80000063;
constexpr uint32_t kLookStateEvent = 80000064;
constexpr uint32_t kMemberStateEvent = 80000065;
constexpr uint32_t kLotteryStatusEvent = 80000066;
constexpr uint32_t kLotteryStatus2Event = 80000067;
constexpr uint32_t kLotteryWinEvent = 80000068;
constexpr uint32_t kLotteryBroadcastEvent = 80000069;
constexpr uint32_t kSystemNoticeEvent = 80000070;
constexpr uint32_t kTaskRewardFailedEvent = 80000071;

// The match states this dispatcher writes: OnMatchBegin sets the first, OnMatchOver the second.
constexpr int kMatchStartedState = 500;
constexpr int kMatchOverState = 600;
// Players may come and go during a game only in rooms with this option.
constexpr int kEnterLeaveDuringGameOption = 0x1000;
constexpr COLORREF kBoardColour = 0xFFFFFF;
constexpr int kBoardSize = 16;
// Bounds both time tables of the out-of-hours notice. Eight 4-byte start times from offset 28 end
// at 28 + 32 = 60, exactly where the end times begin, so raising this value would make the two
// tables overlap.
constexpr int kMaxOpenPeriods = 8;
// Stride of the rows in OnUserInfoUpdate. The title is the last field read, at 28 and 24 bytes
// long, which ends at 52.
constexpr size_t kUserInfoRecordBytes = 52;
constexpr size_t kTablePlayersHeadBytes = 64;
constexpr size_t kPlayerViewHeadBytes = 24;
constexpr size_t kPlayerViewRowBytes = 64;

// The records the scenes read from an event's parameter are all smaller
// than this (the largest, the QR-code record, is 520 bytes), so a body
// padded to it can be read anywhere a receiver looks.
constexpr size_t kSceneRecordBytes = 1024;

// A user's name or title as markup that shows exactly its characters.
std::string Escaped(const std::string& text) { return LiteralRichMarkup(text); }

}  // namespace

// Built from the same table that OnNotify searches, so an id reported here is one that has a
// handler.
std::vector<uint32_t> CGameNotifyHandler::GetFrameIds() {
    std::vector<uint32_t> ids;
    for (const Route& route : kRoutes) ids.push_back(route.id);
    return ids;
}

// Linear search that stops at the first match; an id without a route is ignored silently. The
// handler runs inside this call and gets the body unchecked, so testing the length is up to the
// handler or whatever it passes the body to.
void CGameNotifyHandler::OnNotify(uint32_t id, const uint8_t* body, size_t length) {
    for (const Route& route : kRoutes) {
        if (route.id == id) {
            (this->*route.handler)(body, length);
            return;
        }
    }
}

// Keeps only the facts about the notification, not its bytes, so nothing here depends on how long
// the body lives. The length is narrowed to 32 bits.
void CGameNotifyHandler::RecordLastNotify(uint32_t id, const uint8_t* /*body*/, size_t length) {
    last_.id = id;
    last_.subId = 0;
    last_.length = static_cast<uint32_t>(length);
    last_.tick = platform::TickCountMs();
}

// The pointer travels as an integer in the event, and the last argument is 0, so the receiver is
// not told how many bytes follow. That is why callers pad the body before sending. The bytes
// belong to the calling handler, so a receiver should not count on them after OnEvent returns.
void CGameNotifyHandler::SendToMainGame(uint32_t code, const void* param) {
    if (SceneObject* scene = app_.GetMainGame()) {
        scene->OnEvent(EngineMessage(0, code, reinterpret_cast<uintptr_t>(param), 0));
    }
}

// Like SendToMainGame, but the event can carry the length too. OnAnnouncement is the exception on
// ownership: it passes a heap copy that the receiver must free.
void CGameNotifyHandler::SendToSubSystem(uint32_t code, const void* param, size_t length) {
    if (SceneObject* scene = app_.GetSubSystem()) {
        scene->OnEvent(EngineMessage(0, code, reinterpret_cast<uintptr_t>(param), length));
    }
}

// ---- Events for the scenes ----

void CGameNotifyHandler::ForwardToScenes(uint32_t code, SceneOrder order, const uint8_t* data, size_t length) {
    // The padding is what lets a scene read its whole record from a short body, since the main
    // game gets no length to test against.
    const BoundedBody body(data, length, kSceneRecordBytes);
    // The order is visible to the receivers, as the first scene finishes its handling before the
    // second hears of the event. Each send looks its scene up afresh, so a scene that went away
    // during the first call is not reached through an old pointer.
    switch (order) {
        case SceneOrder::kMainGameThenSubSystem:
            SendToMainGame(code, body.Data());
            SendToSubSystem(code, body.Data(), body.Length());
            break;
        case SceneOrder::kSubSystemThenMainGame:
            SendToSubSystem(code, body.Data(), body.Length());
            SendToMainGame(code, body.Data());
            break;
        case SceneOrder::kMainGameOnly: SendToMainGame(code, body.Data()); break;
        case SceneOrder::kSubSystemOnly: SendToSubSystem(code, body.Data(), body.Length()); break;
    }
}

void CGameNotifyHandler::OnSystemNotice(const uint8_t* body, size_t length) {
    ForwardToScenes(kSystemNoticeEvent, SceneOrder::kMainGameThenSubSystem, body, length);
}
void CGameNotifyHandler::OnChatMessage(const uint8_t* body, size_t length) {
    ForwardToScenes(kChatEvent, SceneOrder::kSubSystemOnly, body, length);
}
void CGameNotifyHandler::OnChatSelf(const uint8_t* body, size_t length) {
    ForwardToScenes(kChatSelfEvent, SceneOrder::kSubSystemOnly, body, length);
}
// The sign-up count: the scenes take the number itself, as from the login.
void CGameNotifyHandler::OnMatchListUpdate(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, 4);
    if (!body.Has(4)) return;
    // The step through uint32_t prevents sign extension where pointers are 64 bits wide: a word of
    // -1 becomes 0xFFFFFFFF, not sixteen F digits. The event holds the number and no address, so
    // ForwardToScenes cannot be used here.
    const auto count = static_cast<uintptr_t>(static_cast<uint32_t>(body.Word(0)));
    const EngineMessage event(0, kMatchListEvent, count, 0);
    if (SceneObject* scene = app_.GetMainGame()) scene->OnEvent(event);
    if (SceneObject* scene = app_.GetSubSystem()) scene->OnEvent(event);
}
// The only forwarded event that the sub system receives before the main game.
void CGameNotifyHandler::OnMemberSkill(const uint8_t* body, size_t length) {
    ForwardToScenes(kMemberSkillEvent, SceneOrder::kSubSystemThenMainGame, body, length);
}
void CGameNotifyHandler::OnQrCodeNotice(const uint8_t* body, size_t length) {
    ForwardToScenes(kQrCodeEvent, SceneOrder::kMainGameOnly, body, length);
}
void CGameNotifyHandler::OnLotteryStatus(const uint8_t* body, size_t length) {
    ForwardToScenes(kLotteryStatusEvent, SceneOrder::kMainGameThenSubSystem, body, length);
}
void CGameNotifyHandler::OnLotteryStatus2(const uint8_t* body, size_t length) {
    ForwardToScenes(kLotteryStatus2Event, SceneOrder::kMainGameThenSubSystem, body, length);
}
void CGameNotifyHandler::OnLotteryWin(const uint8_t* body, size_t length) {
    ForwardToScenes(kLotteryWinEvent, SceneOrder::kMainGameThenSubSystem, body, length);
}
void CGameNotifyHandler::OnLotteryBroadcast(const uint8_t* body, size_t length) {
    ForwardToScenes(kLotteryBroadcastEvent, SceneOrder::kMainGameThenSubSystem, body, length);
}
void CGameNotifyHandler::OnTaskRewardFailed(const uint8_t* body, size_t length) {
    ForwardToScenes(kTaskRewardFailedEvent, SceneOrder::kMainGameThenSubSystem, body, length);
}

// ---- Calls on the root scene ----

void CGameNotifyHandler::OnExitRequest(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, kSceneRecordBytes);
    // The padding would read a shorter body's bytes as part of a user id.
    if (!body.Has(4)) return;
    if (CGameFrame* frame = app_.GetGameFrame()) frame->ShowExitRequestBox(body.Data());
}

void CGameNotifyHandler::OnMatchTablesLeft(const uint8_t* data, size_t length) {
    // No length test follows, because the padding gives the frame enough bytes to read even when
    // the body is short; the frame is not told the length. The two match notices below work the
    // same way.
    const BoundedBody body(data, length, kSceneRecordBytes);
    if (CGameFrame* frame = app_.GetGameFrame()) frame->ShowMatchTablesLeft(body.Data());
}

void CGameNotifyHandler::OnMatchNotice(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, kSceneRecordBytes);
    if (CGameFrame* frame = app_.GetGameFrame()) frame->OnMatchNotice(body.Data());
}

void CGameNotifyHandler::OnMatchNotice2(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, kSceneRecordBytes);
    if (CGameFrame* frame = app_.GetGameFrame()) frame->QueueMatchNotice2(body.Data());
}

void CGameNotifyHandler::OnMatchBegin(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, kSceneRecordBytes);
    // Set before the frame is called, so code run from its OnMatchBegin already finds the new
    // state. It is also set when there is no frame.
    app_.SetMatchState(kMatchStartedState);
    if (CGameFrame* frame = app_.GetGameFrame()) frame->OnMatchBegin(body.Data());
}

void CGameNotifyHandler::OnMatchOver(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, kSceneRecordBytes);
    // The order is state, sub system, frame: the sub system has handled the end of the match
    // before the frame queues its own display of it. The state changes even if neither exists.
    app_.SetMatchState(kMatchOverState);
    SendToSubSystem(kMatchOverEvent, body.Data());
    if (CGameFrame* frame = app_.GetGameFrame()) frame->QueueMatchOver(body.Data());
}

void CGameNotifyHandler::OnMatchCancelled(const uint8_t*, size_t) {
    if (CGameFrame* frame = app_.GetGameFrame()) frame->ShowSystemCancelled();
}

void CGameNotifyHandler::OnMatchSignUpOk(const uint8_t*, size_t) {
    if (CGameFrame* frame = app_.GetGameFrame()) frame->ShowSignUpOk();
}

void CGameNotifyHandler::OnMatchQuitOk(const uint8_t*, size_t) {
    if (CGameFrame* frame = app_.GetGameFrame()) frame->ShowQuitOk();
}

namespace {

// The board with the server's text at +16, or ours when it sent none.
void ShowBoardText(CGameApp& app, const uint8_t* data, size_t length, size_t offset, const char* fallback) {
    // The offset differs by message: 16 for the two failure notices, 24 for the plain board text.
    // A body that ends at or before the offset yields an empty text, which selects the fallback.
    const BoundedBody body(data, length, offset);
    std::string text = body.Text(offset, body.Length());
    // With a null fallback the empty text stays as it is and still goes to the board.
    if (text.empty() && fallback != nullptr) text = fallback;
    if (CGameFrame* frame = app.GetGameFrame()) frame->ShowSystemBoard(text.c_str(), kBoardColour, kBoardSize);
}

}  // namespace

void CGameNotifyHandler::OnMatchSignUpFailed(const uint8_t* data, size_t length) {
    ShowBoardText(app_, data, length, 16, "报名失败,请重试!");
}

void CGameNotifyHandler::OnMatchQuitFailed(const uint8_t* data, size_t length) {
    ShowBoardText(app_, data, length, 16, "退赛失败,请重试!");
}

void CGameNotifyHandler::OnSystemBoardText(const uint8_t* data, size_t length) {
    ShowBoardText(app_, data, length, 24, nullptr);
}

void CGameNotifyHandler::OnMessageBox(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, 0);
    CGameFrame* frame = app_.GetGameFrame();
    // The box belongs to the frame, so without one the server's message is dropped.
    if (frame == nullptr) return;
    // The engine's own box: it returns at once, so no loop runs inside the
    // dispatch; its OK button only closes it.
    const EngineMessage closeOnly{};
    frame->ShowMessageText(body.Text(0, body.Length()).c_str(), &closeOnly, nullptr, 0);
}

// ---- Chat lines and tips ----

void CGameNotifyHandler::OnCallPlayer(const uint8_t* data, size_t length) {
    // Layout: the caller's id at 0 and the called player's id at 16. The last word ends at 20,
    // hence the length required.
    const BoundedBody body(data, length, 20);
    if (!body.Has(20)) return;
    const int called = body.Word(16);
    // Both titles are escaped because the line carries markup of its own; a title containing a tag
    // would otherwise change how the rest of the line is drawn.
    app_.AddChatText(FormatText(" %s呼叫 <c=%d>%s\n", Escaped(app_.GetUserTitle(body.Word(0))).c_str(), 32768,
                                Escaped(app_.GetUserTitle(called)).c_str())
                         .c_str());
    // The chat line appears for any call, the sound only for the player being called. The test
    // against 0 matters while the client's own id is still 0: a called id of 0 would then match
    // it.
    if (called == app_.GetUserId() && called != 0) {
        if (CGameFrame* frame = app_.GetGameFrame()) frame->PlaySound("SndAhoo", 1, nullptr);
    }
}

void CGameNotifyHandler::OnExitAnswer(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, 24);
    if (!body.Has(24)) return;
    // The answering player is at 0, the one who asked to leave at 16, and the answer at 20, where
    // any value but 0 counts as consent.
    const bool isAgreed = body.Word(20) != 0;
    app_.AddChatText(FormatText(" <c=%d>%s%s%s的退出请求 \r\n", 2906200,
                                Escaped(app_.GetUserName(body.Word(0))).c_str(), isAgreed ? "答应" : "拒绝",
                                Escaped(app_.GetUserName(body.Word(16))).c_str())
                         .c_str());
    // Only a refusal clears the tick of the exit request; after consent it is left as it was.
    if (!isAgreed) {
        if (IGameState* state = app_.GetGameState()) state->ClearExitRequestTick();
    }
}

void CGameNotifyHandler::OnMatchOutFull(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, 12);
    if (!body.Has(12)) return;
    app_.AddChatText(
        FormatText(" <z=vm系统通知><c=255,s=240> 出局人数已满，本局结束后将等待其他桌结束确定前%d名晋级者。\r\n",
                   body.Word(8))
            .c_str());
}

void CGameNotifyHandler::OnGameTimeout(const uint8_t*, size_t) {
    app_.AddChatText(" <z=vm系统通知>#r 游戏超时，本局结束!\r\n");
}

namespace {

// A tip about the user at +0, whose name goes into `format` escaped.
void ShowUserTip(CGameApp& app, const uint8_t* data, size_t length, const char* format, int seconds) {
    // The format must contain exactly one %s and no other conversion, since the user's name is the
    // only argument passed.
    const BoundedBody body(data, length, 4);
    if (!body.Has(4)) return;
    app.ShowTip(FormatText(format, Escaped(app.GetUserName(body.Word(0))).c_str()).c_str(), seconds, 1, nullptr);
}

}  // namespace

void CGameNotifyHandler::OnSilverShort(const uint8_t* data, size_t length) {
    ShowUserTip(app_, data, length, "%s的银子不够了，这一桌游戏结束。", 5);
}

void CGameNotifyHandler::OnScoreShort(const uint8_t* data, size_t length) {
    ShowUserTip(app_, data, length, "%s的积分不够了，这一桌游戏结束。", 5);
}

void CGameNotifyHandler::OnScoreOverLimit(const uint8_t* data, size_t length) {
    ShowUserTip(app_, data, length, "%s的积分超出限制，这一桌游戏结束。", 5);
}

void CGameNotifyHandler::OnPlayerNotSeated(const uint8_t*, size_t) {
    app_.ShowTip("有玩家未入座，游戏结束。", 5, 1, nullptr);
}

void CGameNotifyHandler::OnTotalRoundsLimit(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, 16);
    if (!body.Has(16)) return;
    // The user is named by the word at 0, and the limit shown is the word at 12.
    app_.ShowTip(FormatText("%s的总局数超出限制(%d局)，这一桌游戏结束。",
                            Escaped(app_.GetUserName(body.Word(0))).c_str(), body.Word(12))
                     .c_str(),
                 30, 1, nullptr);
}

void CGameNotifyHandler::OnTableRoundsLimit(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, 12);
    if (!body.Has(12)) return;
    app_.ShowTip(FormatText("这一桌的局数超出限制(%d局)，游戏结束。", body.Word(8)).c_str(), 30, 1, nullptr);
}

void CGameNotifyHandler::OnOutOfHours(const uint8_t* data, size_t length) {
    constexpr size_t kStartsOffset = 28;
    constexpr size_t kEndsOffset = 60;
    // Padded to 60 + 4 * 8 = 92 bytes, the full size of both time tables.
    const BoundedBody body(data, length, kEndsOffset + 4 * kMaxOpenPeriods);
    // Only the head up to the count is required, so a notice without periods still shows its first
    // sentence. The count is limited by the end times, which lie behind the start times: if an end
    // time arrived, its start did too. A body of 72 bytes holds 12 bytes of end times, so at most
    // 3 periods are listed.
    if (!body.Has(12)) return;
    // Periods only as far as both of their times arrived.
    const int count = body.Count(8, kEndsOffset, 4, kMaxOpenPeriods);
    std::string text = "已超出限定时间，不能继续游戏。";
    if (count > 0) text += "下列时间段开放：\r\n\r\n";
    for (int i = 0; i < count; ++i) {
        const int32_t start = body.Word(kStartsOffset + 4 * i);
        const int32_t end = body.Word(kEndsOffset + 4 * i);
        // The times are hours and minutes in one decimal number: 930 gives hour 9 and minute 30,
        // and 2205 gives 22 and 05, where the two-digit format keeps the leading zero.
        text += FormatText("%d点%02d分 ~ %d点%02d分\r\n", start / 100, start % 100, end / 100, end % 100);
    }
    app_.ShowTip(text.c_str(), 60, 1, nullptr);
}

void CGameNotifyHandler::OnServerTextBox(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, 8);
    if (!body.Has(8)) return;
    app_.ShowTip(body.Text(8, body.Length()).c_str(), 60, 1, nullptr);
}

void CGameNotifyHandler::OnIdleRounds(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, 12);
    // Applies only to a seated player: someone looking on, or without a chair, has no idle rounds
    // to be told about.
    if (!body.Has(12) || app_.IsLookOn() || app_.GetChairNo() < 0) return;
    // User and chair must both match, so a notice about another player or about a different seat
    // is ignored.
    if (body.Word(0) != app_.GetUserId() || body.Word(4) != app_.GetChairNo()) return;
    app_.ShowTip(FormatText("您已经连续%d局未参与本桌游戏了，请您换张桌子！", body.Word(8)).c_str(), 5, 1, nullptr);
}

void CGameNotifyHandler::OnAnnouncement(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, 32);
    if (!body.Has(32)) return;
    // The text is stored first, so the application has it even when no sub system exists to
    // receive the event.
    app_.SetAnnouncement(body.Text(32, body.Length()));
    // Leaves before the copy is made, because without a receiver nobody would free it.
    if (app_.GetSubSystem() == nullptr) return;
    // The receiver frees the copy, as it frees every posted text.
    const char* announcement = app_.GetAnnouncement();
    // Allocated with malloc because ownership passes to the receiver. The text is read back from
    // the application, so the event carries what was actually stored, and the extra byte is for
    // the closing NUL.
    char* copy = static_cast<char*>(std::malloc(std::strlen(announcement) + 1));
    // Without memory only the event is lost; the stored announcement remains.
    if (copy == nullptr) return;
    std::strcpy(copy, announcement);
    SendToSubSystem(kAnnouncementEvent, copy);
}

void CGameNotifyHandler::OnMatchResultBox(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, 32);
    // Happens before the text is looked at and without a length test: the result ends the
    // connection even if the body is too short, in which case the box opens with empty texts.
    app_.DisconnectServer();
    const std::string text = body.Text(32, body.Length());
    // The first bar that is a character of its own: a double-byte
    // character's second byte may have the bar's value.
    size_t bar = std::string::npos;
    // A byte above 0x80 starts a double-byte character, so the byte after it is skipped unread.
    // For the bytes B1 7C 41 7C the 7C at index 1 belongs to the first character, and the bar
    // found is the one at index 3. A lone lead byte at the end just finishes the loop.
    for (size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) > 0x80) {
            ++i;
        } else if (text[i] == '|') {
            bar = i;
            break;
        }
    }
    // The bar itself goes into neither part, and later bars stay in the text: "A|B|C" gives the
    // title "A" and the text "B|C". Without a bar the title is empty and the whole text is shown.
    const std::string title = bar == std::string::npos ? std::string() : text.substr(0, bar);
    const std::string rest = bar == std::string::npos ? text : text.substr(bar + 1);
    app_.ShowChoiceBox(title.c_str(), rest.c_str(), 1, 60, 1, nullptr, "查看成绩", "退出");
}

// ---- Table and users ----

void CGameNotifyHandler::OnPlayerLeft(const uint8_t*, size_t) {
    // The hooks are optional. When present they end the stay and hide the wait text before the
    // connection is dropped; the disconnect follows either way.
    if (hooks_ != nullptr) {
        hooks_->EndStayAtTable();
        hooks_->HideWaitText();
    }
    app_.DisconnectServer();
}

void CGameNotifyHandler::OnLobbyForward(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, 4);
    if (body.Has(4)) app_.PostLobbyNotify(static_cast<uint32_t>(body.Word(0)));
}

void CGameNotifyHandler::OnLookOnLeave(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, 4);
    if (!body.Has(4)) return;
    UserRecord* user = app_.FindUser(body.Word(0));
    CGameFrame* frame = app_.GetGameFrame();
    if (user != nullptr && frame != nullptr) frame->OnLookOnLeave(user);
}

namespace {

// The player count as a number of chairs: the lobby's copy may hold anything.
int SeatedCount(CGameApp& app) { return std::clamp(app.GetTablePlayerCount(), 0, CGameApp::kChairSlots); }

// Shared by the enter and leave handlers, so both kinds of change are accepted or dropped by the
// same rule. Outside a running game the option bit does not matter.
bool IsChangeAllowedNow(CGameApp& app) {
    return !app.IsGamePlaying() || (app.GetGameOptions() & kEnterLeaveDuringGameOption) != 0;
}

}  // namespace

void CGameNotifyHandler::OnPlayerEnterTable(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, sizeof(ServerUserRecord));
    if (!IsChangeAllowedNow(app_)) return;
    // A record that did not arrive whole would seat a user with made-up fields.
    if (!body.Has(sizeof(ServerUserRecord))) return;
    const auto record = LoadRecord<ServerUserRecord>(body.Data());
    // The id and the chair come from the server and are tested before anything is changed. The
    // chair then selects a record, so a number outside the slots must not get past the next check.
    if (record.userId <= 0) return;
    const int chair = record.chairNo;
    if (chair < 0 || chair >= CGameApp::kChairSlots) return;
    // Tested before the chair's record is overwritten. A player arriving in a taken chair replaces
    // the record without raising the count. For a free chair the count is capped by the chairs of
    // the table: with 4 chairs, 3 players become 4, and a stale 4 stays 4 instead of becoming 5.
    if (!app_.IsChairTaken(chair)) {
        app_.SetTablePlayerCount(
            std::min(SeatedCount(app_) + 1, std::clamp(app_.GetChairCount(), 0, CGameApp::kChairSlots)));
    }
    UserRecord& user = app_.ChairUser(chair);
    // Emptied first so that no value of the previous occupant survives in a field the unpacking
    // does not write. The reference points into the application's own storage, and the frame below
    // is handed that same record.
    user = UserRecord{};
    app_.UnpackUserRecord(user, record);
    if (CGameFrame* frame = app_.GetGameFrame()) frame->OnPlayerEnter(&user);
}

void CGameNotifyHandler::OnPlayerLeaveTable(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, 36);
    // Words used: user at 0, chair at 4, table at 28 and, at 32, whether the others agreed to the
    // exit.
    if (!IsChangeAllowedNow(app_) || !body.Has(36)) return;
    const int userId = body.Word(0);
    const int chair = body.Word(4);
    UserRecord* user = app_.FindUser(userId);
    // The message must agree with the stored record on table and chair, and the user must be a
    // player. This drops a message about a seat the user no longer holds, which would otherwise
    // empty the wrong chair.
    if (user == nullptr || user->tableNo != body.Word(28) || user->chairNo != chair || !app_.IsPlayerUser(userId)) {
        return;
    }
    // The chair compared is the client's own or, while looking on, the one being watched. The tip
    // comes before the records are cleared, because it still needs the title of the user in that
    // chair.
    if (chair == app_.GetChairNo()) {
        if (app_.IsLookOn()) {
            app_.ShowTip(FormatText("%s 已经离开，旁观结束。", Escaped(app_.GetChairUserTitle(chair)).c_str()).c_str(),
                         10, 48, "zxf抱歉");
        } else if (body.Word(32) != 0) {
            app_.ShowTip("其他玩家同意您退出游戏！", 10, 48, "zxf胜利");
        }
    }
    // The record found by id and the record of the chair are reached separately and may or may not
    // be the same object, so both end up cleared.
    if (app_.IsChairTaken(chair)) {
        UserRecord& seated = app_.ChairUser(chair);
        // Called while the record is still filled, so the frame can read who is leaving.
        if (CGameFrame* frame = app_.GetGameFrame()) frame->OnPlayerLeave(&seated);
        seated = UserRecord{};
        // The lower bound keeps the count at 0 when it was already 0 before this player left.
        app_.SetTablePlayerCount(std::max(SeatedCount(app_) - 1, 0));
    }
    *user = UserRecord{};
}

void CGameNotifyHandler::OnTablePlayers(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, kTablePlayersHeadBytes);
    if (!body.Has(kTablePlayersHeadBytes)) return;
    // The application takes over the list before the frame is told, so the frame finds the new
    // players when it reacts.
    app_.SetPlayersFromList(body.Data(), body.Length());
    if (CGameFrame* frame = app_.GetGameFrame()) frame->OnPlayersListed();
    const int count = body.Count(8, kTablePlayersHeadBytes, sizeof(ServerUserRecord), CGameApp::kChairSlots);
    // Whatever follows the counted user records is passed on as extra data. The head was checked
    // above and the count covers only records that arrived, which keeps this unsigned subtraction
    // of lengths from wrapping around.
    const size_t extra = kTablePlayersHeadBytes + count * sizeof(ServerUserRecord);
    OnTableExtra(body.Data() + extra, body.Length() - extra);
}

void CGameNotifyHandler::OnUserInfoUpdate(const uint8_t* data, size_t length) {
    constexpr size_t kRecordsOffset = 8;
    const BoundedBody body(data, length, kRecordsOffset);
    // The count is at 0 and the rows start at 8. It is limited to the rows that arrived and to the
    // seats plus the look-on places: a body of 112 bytes has room for (112 - 8) / 52 = 2 rows,
    // whatever number it claims.
    const int count =
        body.Count(0, kRecordsOffset, kUserInfoRecordBytes, CGameApp::kChairSlots + CGameApp::kLookOnSlots);
    for (int i = 0; i < count; ++i) {
        const size_t record = kRecordsOffset + i * kUserInfoRecordBytes;
        UserRecord* user = app_.FindUser(body.Word(record + 12));
        // An unknown user is skipped and the remaining rows are still applied.
        if (user == nullptr) continue;
        user->score = body.Word(record + 16);
        user->silver = body.Word(record + 20);
        user->level = body.Word(record + 24);
        // The server's title field is 24 bytes; ours holds 15 and the NUL.
        CopyTextField(user->levelTitle, sizeof user->levelTitle, body.Text(record + 28, 24));
    }
}

void CGameNotifyHandler::OnTableState(const uint8_t* data, size_t length) {
    // A rejected table state changes nothing further: no banner is shown and the game is not
    // marked as playing.
    if (!app_.SetTableState(data, length)) return;
    if (CGameFrame* frame = app_.GetGameFrame()) frame->ShowRoundBanner();
    app_.SetGamePlaying();
}

void CGameNotifyHandler::OnPlayerViewUpdate(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, kPlayerViewHeadBytes);
    if (!body.Has(kPlayerViewHeadBytes)) return;
    // The view is stored as a whole first. The loop then copies three values of each row into the
    // matching table player, so that both places hold the same numbers.
    app_.SetPlayerView(body.Data(), body.Length());
    const int count = body.Count(4, kPlayerViewHeadBytes, kPlayerViewRowBytes, CGameApp::kPlayerViewRows);
    for (int i = 0; i < count; ++i) {
        const auto row = LoadRecord<PlayerViewRowFields>(body.Data() + kPlayerViewHeadBytes + i * kPlayerViewRowBytes);
        TableStatePlayer* stored = app_.FindTablePlayer(row.userId);
        // A row whose user is not among the table players is passed over here but remains part of
        // the view stored above.
        if (stored == nullptr) continue;
        // The player is kept as raw bytes, so the record is copied out, changed and written back
        // whole; fields not assigned here keep their values.
        auto player = LoadRecord<TablePlayerRecord>(stored->bytes);
        player.matchScore = row.matchScore;
        player.silver = row.silver;
        player.value184 = row.sortKey;
        StoreRecord(stored->bytes, player);
    }
    // Sorted once, after the loop has applied the rows, instead of after each one.
    app_.SortPlayerView();
}

// This and the similar handlers below pass body and length on untouched; reading and checking them
// is the application's part.
void CGameNotifyHandler::OnUserScoreUpdate(const uint8_t* body, size_t length) { app_.OnUserScoreUpdate(body, length); }

void CGameNotifyHandler::OnUserSilverUpdate(const uint8_t* body, size_t length) {
    app_.OnUserSilverUpdate(body, length);
}

void CGameNotifyHandler::OnUserScoreUpdate2(const uint8_t* body, size_t length) {
    app_.OnUserScoreUpdate2(body, length);
}

void CGameNotifyHandler::OnUserAssetChange(const uint8_t* body, size_t length) { app_.OnUserAssetChange(body, length); }

void CGameNotifyHandler::OnUserAssetChange2(const uint8_t* body, size_t length) {
    app_.OnUserAssetChange2(body, length);
}

void CGameNotifyHandler::OnUserNames(const uint8_t* body, size_t length) { app_.SetChairUserNames(body, length); }

void CGameNotifyHandler::OnTableUsers(const uint8_t* body, size_t length) {
    // The users are replaced before the frame is told, so it redraws from the new list.
    app_.SetPlayersFromTable(body, length);
    if (CGameFrame* frame = app_.GetGameFrame()) frame->OnTableUsersChanged();
}

void CGameNotifyHandler::OnUserLookState(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, kSceneRecordBytes);
    // The application decides first: if it does not accept the change, the scenes hear nothing.
    // Otherwise its own records are already updated when they receive the event.
    if (!app_.OnUserLookState(body.Data(), body.Length())) return;
    SendToMainGame(kLookStateEvent, body.Data());
    SendToSubSystem(kLookStateEvent, body.Data());
}

void CGameNotifyHandler::OnUserMemberState(const uint8_t* data, size_t length) {
    const BoundedBody body(data, length, kSceneRecordBytes);
    // Follows the same order as the look state above: application first, then the main game, then
    // the sub system, with the padded body standing in for a length.
    if (!app_.OnUserMemberState(body.Data(), body.Length())) return;
    SendToMainGame(kMemberStateEvent, body.Data());
    SendToSubSystem(kMemberStateEvent, body.Data());
}

#pragma once
// The frame's handler of server notifications: one dispatcher maps the
// frame's notification ids to one virtual handler each, and each handler
// turns its body into calls on the application, on the root scene and into
// events for the "MainGame" and "SubSystem" scenes. The card-game layer and
// the game derive from it, handle their own ids first and pass the rest on.
//
// Bodies are outside input. Every handler reads its body through a
// zero-filled copy at least as large as its record plus a NUL byte, ignores a
// body shorter than the fixed fields it acts on, takes counts only as far as
// whole records arrived, and passes that copy (never the raw body) to the
// scenes. User names and titles go into markup escaped; server texts stay
// markup. The body belongs to the caller of OnNotify; scene events are
// synchronous, so the copy outlives them.
//
// Thread rule: main thread, inside the engine lock the main window takes
// around each dispatch.
#include <cstddef>
#include <cstdint>
#include <vector>

class CGameApp;

// What the dispatch asks of the main window, which the handler does not own.
class NotifyWindowHooks {
public:
    virtual ~NotifyWindowHooks() = default;
    // A player left and the game there ended: the stay at the table is over.
    virtual void EndStayAtTable() {}
    virtual void HideWaitText() {}
};

class CGameNotifyHandler {
public:
    // The last notification, for the error report.
    struct LastNotify {
        uint32_t id = 0;
        uint32_t subId = 0;
        uint32_t length = 0;
        uint32_t tick = 0;
    };

    // The application is not owned and outlives the handler.
    explicit CGameNotifyHandler(CGameApp& app) : app_(app) {}
    virtual ~CGameNotifyHandler() = default;
    CGameNotifyHandler(const CGameNotifyHandler&) = delete;
    CGameNotifyHandler& operator=(const CGameNotifyHandler&) = delete;

    // Calls the handler of `id`; an id not in the frame's table is ignored.
    virtual void OnNotify(uint32_t id, const uint8_t* body, size_t length);
    virtual void OnCallPlayer(const uint8_t* body, size_t length);
    // Stores id, sub-id 0, length and the tick; called after every dispatch.
    virtual void RecordLastNotify(uint32_t id, const uint8_t* body, size_t length);
    virtual void OnAnnouncement(const uint8_t* body, size_t length);
    virtual void OnChatMessage(const uint8_t* body, size_t length);
    virtual void OnUserInfoUpdate(const uint8_t* body, size_t length);
    virtual void OnPlayerLeft(const uint8_t* body, size_t length);
    virtual void OnExitRequest(const uint8_t* body, size_t length);
    virtual void OnExitAnswer(const uint8_t* body, size_t length);
    virtual void OnLobbyForward(const uint8_t* body, size_t length);
    virtual void OnLookOnLeave(const uint8_t* body, size_t length);
    virtual void OnPlayerNotSeated(const uint8_t* body, size_t length);
    virtual void OnSilverShort(const uint8_t* body, size_t length);
    virtual void OnScoreShort(const uint8_t* body, size_t length);
    virtual void OnScoreOverLimit(const uint8_t* body, size_t length);
    virtual void OnTotalRoundsLimit(const uint8_t* body, size_t length);
    virtual void OnTableRoundsLimit(const uint8_t* body, size_t length);
    virtual void OnOutOfHours(const uint8_t* body, size_t length);
    virtual void OnServerTextBox(const uint8_t* body, size_t length);
    virtual void OnChatSelf(const uint8_t* body, size_t length);
    virtual void OnMatchResultBox(const uint8_t* body, size_t length);
    virtual void OnIdleRounds(const uint8_t* body, size_t length);
    virtual void OnMemberSkill(const uint8_t* body, size_t length);
    virtual void OnUserNames(const uint8_t* body, size_t length);
    virtual void OnQrCodeNotice(const uint8_t* body, size_t length);
    virtual void OnPlayerEnterTable(const uint8_t* body, size_t length);
    virtual void OnPlayerLeaveTable(const uint8_t* body, size_t length);
    virtual void OnTablePlayers(const uint8_t* body, size_t length);
    // The data after the player records of 211028; the game reads it.
    virtual void OnTableExtra(const uint8_t* /*data*/, size_t /*length*/) {}
    virtual void OnTableState(const uint8_t* body, size_t length);
    virtual void OnPlayerViewUpdate(const uint8_t* body, size_t length);
    virtual void OnMessageBox(const uint8_t* body, size_t length);
    virtual void OnMatchBegin(const uint8_t* body, size_t length);
    virtual void OnMatchTablesLeft(const uint8_t* body, size_t length);
    virtual void OnMatchNotice(const uint8_t* body, size_t length);
    virtual void OnMatchOver(const uint8_t* body, size_t length);
    virtual void OnMatchNotice2(const uint8_t* body, size_t length);
    virtual void OnMatchOutFull(const uint8_t* body, size_t length);
    virtual void OnGameTimeout(const uint8_t* body, size_t length);
    virtual void OnMatchCancelled(const uint8_t* body, size_t length);
    virtual void OnMatchNotice211202(const uint8_t* /*body*/, size_t /*length*/) {}
    virtual void OnMatchSignUpOk(const uint8_t* body, size_t length);
    virtual void OnMatchQuitOk(const uint8_t* body, size_t length);
    virtual void OnMatchSignUpFailed(const uint8_t* body, size_t length);
    virtual void OnMatchQuitFailed(const uint8_t* body, size_t length);
    virtual void OnMatchListUpdate(const uint8_t* body, size_t length);
    virtual void OnSystemBoardText(const uint8_t* body, size_t length);
    virtual void OnUserScoreUpdate(const uint8_t* body, size_t length);
    virtual void OnUserSilverUpdate(const uint8_t* body, size_t length);
    virtual void OnUserScoreUpdate2(const uint8_t* body, size_t length);
    virtual void OnUserAssetChange(const uint8_t* body, size_t length);
    virtual void OnUserAssetChange2(const uint8_t* body, size_t length);
    virtual void OnTableUsers(const uint8_t* body, size_t length);
    virtual void OnUserLookState(const uint8_t* body, size_t length);
    virtual void OnUserMemberState(const uint8_t* body, size_t length);
    virtual void OnLotteryStatus(const uint8_t* body, size_t length);
    virtual void OnLotteryStatus2(const uint8_t* body, size_t length);
    virtual void OnLotteryWin(const uint8_t* body, size_t length);
    virtual void OnLotteryBroadcast(const uint8_t* body, size_t length);
    virtual void OnSystemNotice(const uint8_t* body, size_t length);
    virtual void OnTaskRewardFailed(const uint8_t* body, size_t length);

    const LastNotify& GetLastNotify() const { return last_; }
    // Not owned; null: the main window's part is skipped.
    void SetWindowHooks(NotifyWindowHooks* hooks) { hooks_ = hooks; }

    // The frame's notification ids, in the dispatcher's order.
    static std::vector<uint32_t> GetFrameIds();

protected:
    CGameApp& App() { return app_; }
    // Sends {0, code, body, 0} to the scene now; nothing when it is missing.
    void SendToMainGame(uint32_t code, const void* param);
    // param2 carries the body's length, so the side panel reads every field inside it.
    void SendToSubSystem(uint32_t code, const void* param, size_t length = 0);
    enum class SceneOrder {
        kMainGameThenSubSystem,
        kSubSystemThenMainGame,
        kMainGameOnly,
        kSubSystemOnly,
    };
    // The body, padded to any record a scene reads, as the event's parameter.
    void ForwardToScenes(uint32_t code, SceneOrder order, const uint8_t* body, size_t length);
    // A derived RecordLastNotify's sub-id of the notification just recorded.
    void SetLastSubId(uint32_t subId) { last_.subId = subId; }

private:
    CGameApp& app_;
    NotifyWindowHooks* hooks_ = nullptr;
    LastNotify last_;
};

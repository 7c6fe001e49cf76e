#pragma once
// The frame's application object: everything the process knows about its
// place on the platform (the lobby's command line, the copies of the lobby's
// room, table and user records, the server's table state, paths and colours).
// Exactly one object of the most derived class exists; every other part of the
// client reaches it through GetGameApp. Its virtual operations keep the
// frame's defaults here; the card layer and the game override them, and the
// capabilities that are not built yet leave them at null, 0 or empty.
//
// Thread rule: main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "frame/CommThread.h"
#include "frame/LobbyExchange.h"
#include "frame/LobbyKey.h"
#include "frame/LobbyRecords.h"
#include "frame/PlatformUtils.h"
#include "frame/UserRecords.h"

struct EngineMessage;

namespace platform {
class Window;
}
class SceneObject;
class CGameFrame;
class CGameConnection;
class CGameNotifyHandler;
class IGameState;
class CGameFrameWnd;
class LobbyLinkChannel;

class CGameApp {
public:
    static constexpr int kChairSlots = 8;
    static constexpr int kLookOnSlots = 64;
    static constexpr int kPlayerViewRows = 100;
    static constexpr int kResultRounds = 30;

    // Clears every record, sets table and chair to -1, reads [Test] IsMatch and
    // the [CommColors] of the skin settings file. Registers the object as the
    // one GetGameApp returns.
    CGameApp(const char* appName, int defaultServerPort, int versionMajor, int versionMinor);
    virtual ~CGameApp();
    CGameApp(const CGameApp&) = delete;
    CGameApp& operator=(const CGameApp&) = delete;

    // The command line as the lobby hands it: argv[1..] joined by blanks.
    static std::string JoinArguments(int argc, const char* const* argv);
    // Reads the lobby's fields; false when the program must end (fewer than 9
    // fields: the user is asked whether to start the lobby).
    bool ParseCommandLine(const std::string& commandLine);

    // Accessors.
    int GetUserId() const { return userId_; }
    int GetChairNo() const { return chairNo_; }
    int GetTableNo() const { return tableInfo_.tableNo; }
    int GetRoomId() const { return roomInfo_.roomId; }
    int IsLookOn() const { return isLookOn_; }
    int IsOffline() const { return isOffline_; }
    int GetGameId() const { return gameId_; }
    uint32_t GetLobbyWnd() const { return lobbyWnd_; }
    int GetServerPort() const { return serverPort_; }
    const char* GetServerAddress() const { return serverAddress_; }
    const char* GetGameTitle() const { return gameTitle_; }
    std::string GetRoomName() const;
    std::string GetPlaceName() const;
    std::string GetTableInfoText() const;
    std::string GetTableInfoText2() const;
    int GetRestartMark() const { return restartMark_; }
    int GetTablePlayerCount() const { return tableInfo_.playerCount; }
    int GetRoomOptions() const { return roomInfo_.roomOptions; }
    int GetGameOptions() const { return roomInfo_.gameOptions; }
    int GetGameOptions2() const { return roomInfo_.gameOptions2; }
    int GetGameOptions3() const { return roomInfo_.gameOptions3; }
    int GetRoomWord304() const { return roomInfo_.requestRoomWord; }
    int GetRoomValue() const { return roomInfo_.roomValue; }
    bool IsSilverRoom() const { return (GetRoomOptions() & 0x4) != 0; }
    bool IsNoEscapeRoom() const { return (GetRoomOptions() & 0x4000) != 0; }
    bool HasGameOption02() const { return (GetGameOptions() & 0x2) != 0; }
    bool IsRandomSeatRoom() const { return (GetGameOptions() & 0x8) != 0; }
    bool HasGameOption40() const { return (GetGameOptions() & 0x40) != 0; }
    bool HasGameOption80() const { return (GetGameOptions() & 0x80) != 0; }
    int GetTableStateValue() const { return tableStateValue_; }
    const std::string& GetAppName() const { return appName_; }
    int GetVersionMajor() const { return versionMajor_; }
    int GetVersionMinor() const { return versionMinor_; }
    int GetDefaultServerPort() const { return defaultServerPort_; }
    int GetTableNoField() const { return tableNoField_; }
    int GetRoomIdField() const { return roomIdField_; }
    int GetField4() const { return field4_; }
    std::string GetUserDataPath() const;
    COLORREF GetAdvertHeaderColor() const { return advertHeaderColor_; }
    COLORREF GetAdvertTextColor() const { return advertTextColor_; }
    COLORREF GetAdvertBackColor() const { return advertBackColor_; }
    COLORREF GetAdvertGridColor() const { return advertGridColor_; }
    COLORREF GetPlayerViewHeaderColor() const { return playerViewHeaderColor_; }
    COLORREF GetPlayerViewTextColor() const { return playerViewTextColor_; }
    COLORREF GetTitleTextColor() const { return titleTextColor_; }
    int GetSideFlag() const { return sideFlag_; }
    void SetSideFlag(int flags) { sideFlag_ = flags; }
    void SetOffline(int isOffline) { isOffline_ = isOffline; }
    const RoomInfo& GetRoomInfo() const { return roomInfo_; }
    const TableInfo& GetTableInfo() const { return tableInfo_; }
    const UserRecord& GetChairUser(int chair) const { return chairUsers_[chair]; }
    const UserRecord& GetLookOnUser(int slot) const { return lookOnUsers_[slot]; }

    // Settings files and folders, as native paths.
    std::string GetAppIniPath() const;
    const std::string& GetSkinIniPath() const { return skinIniPath_; }
    std::string GetLobbyIniPath() const;
    // The program's temp/ folder, made when missing.
    std::string GetTempDir() const;
    static std::string GetExeDir();

    // The window the main window draws in (not owned); null before it exists.
    platform::Window* GetMainWindow() const { return mainWindow_; }
    void SetMainWindow(platform::Window* window) { mainWindow_ = window; }

    // The lobby message exchange. Channel and hooks are not owned; without a
    // channel nothing is sent, without hooks the main window's part is skipped.
    void SetLobbyChannel(LobbyChannel* channel) { lobbyChannel_ = channel; }
    void SetLobbyHooks(LobbyFrameHooks* hooks);
    CLobbyKey& GetLobbyKey() { return lobbyKey_; }
    // The main window's handle on the lobby link (0 before it exists).
    uint32_t GetGameWnd() const { return gameWnd_; }
    void SetLostDuringGame(int isLost) { isLostDuringGame_ = isLost; }
    void SetRequiredVersion(int major, int minor) {
        requiredVersionMajor_ = major;
        requiredVersionMinor_ = minor;
    }
    // Command 2 (5 when the connection was lost during a game) with `window`
    // as the game window handle; false while offline or with the lobby gone.
    bool NotifyLobbyLeave(uint32_t window);
    // Command 11, enciphered; false when the lobby window is gone.
    bool SendLobbyText(const char* text, int kind);
    // Records the main window's handle, tells the communication thread and,
    // unless offline, posts 37144 (match client) or 37125 to the lobby.
    void NotifyLobbyGameWnd(uint32_t window);
    // A copy-data from the link for the main window: taken only from the
    // lobby window, deciphered, bounded by the command's minimum length.
    LobbyCopyResult OnLobbyCopyData(uint32_t sender, uint32_t command, const uint8_t* data, size_t size);
    // Deciphered enter-game data; false (and the window closed 2000 ms later,
    // on the current clock) when it does not seat the own user.
    bool OnLobbyEnterGame(const uint8_t* data, size_t size);
    bool OnLobbyEnterMatch(const uint8_t* data, size_t size);
    // Posts WM_CLOSE once a failed start's 2000 ms have passed; the main loop
    // calls it on every pass.
    void PollLobbyClose();
    const std::map<int, std::string>& GetLevelTitles() const { return levelTitles_; }
    // The wait dialog's handle on the lobby link, where the lobby answers
    // sign requests (0 before it exists).
    void SetLobbyWaitWnd(uint32_t window) { lobbyWaitWnd_ = window; }
    // Asks the lobby for a signature (37132 with the wait dialog's handle and
    // a request id) and waits up to 6000 ms on the current clock. Empty on
    // time-out, for an answer naming another user, and at once, posting
    // nothing, with the lobby gone. The request is withdrawn before it
    // returns, so a later answer finds nothing.
    std::string RequestLobbySign();
    // Command 14, on the wait dialog's thread (any thread): taken only from
    // the lobby window and for a pending request, whose waiter it wakes.
    LobbyCopyResult OnLobbySignAnswer(uint32_t sender, const uint8_t* data, size_t size);
    // Posts to the lobby's frame window (class "ZereZezaFrame"); false when
    // there is none. The parameters cross the link as 32-bit values.
    bool PostToLobbyFrame(uint32_t message, uintptr_t wparam, intptr_t lparam);

    // The leave notice went to the lobby (the frame's ExitGame): the main
    // window's close handler then closes at once instead of leaving again,
    // so the lobby hears of the leave exactly once.
    bool IsLeaveNotified() const { return isLeaveNotified_; }
    void MarkLeaveNotified() { isLeaveNotified_ = true; }

    // Services. A chat line goes to the side panel as event 80000057; the
    // boxes go to the root scene with their arguments unchanged. Each does
    // nothing when its scene does not exist.
    void AddChatText(const char* text);
    void ShowMessageBox(const char* text, const EngineMessage* okEvent, const EngineMessage* cancelEvent, int seconds,
                        int flags, const char* picture);
    void ShowTip(const char* text, int seconds, int flags, const char* picture);
    void ShowChoiceBox(const char* text, const char* link, int signFlag, int seconds, int flags, const char* picture,
                       const char* okImage, const char* cancelImage);
    // The connection's Disconnect, when there is a connection.
    void DisconnectServer();

    // The server connection's: a game-running reply replaces the room option bits.
    void SetRoomOptions(int options) { roomInfo_.roomOptions = options; }

    // Virtual operations, in slot order.
    virtual int IsGamePlaying() { return isGamePlaying_; }
    virtual int IsMatch() { return isMatch_; }
    virtual void SetGamePlaying() { isGamePlaying_ = 1; }
    virtual void ClearGamePlaying() { isGamePlaying_ = 0; }
    virtual bool EnterServerGame() { return IsMatch() ? EnterMatch() : EnterTable(); }
    // Entry through the server connection, which the frame does not have yet:
    // success when offline, else false.
    virtual bool EnterMatch();
    virtual bool EnterTable();
    virtual bool CreateMainWindow() { return false; }
    // The root scene the main window hands to the engine; the game's.
    virtual std::unique_ptr<CGameFrame> CreateGameFrame();
    virtual int GetChairCount() = 0;
    virtual CGameNotifyHandler* GetNotifyHandler() { return nullptr; }
    virtual CGameConnection* GetConnection() { return nullptr; }
    virtual int GetRequestTag() { return 0; }
    virtual void* GetTableDataBuffer() { return nullptr; }
    virtual void* GetGameDataBuffer() { return nullptr; }
    virtual IGameState* GetGameState() { return nullptr; }
    virtual int GetSoundEffectSetting() { return 0; }
    virtual CGameFrame* GetGameFrame() { return nullptr; }
    virtual SceneObject* GetMainGame() { return nullptr; }
    virtual SceneObject* GetSubSystem() { return nullptr; }
    virtual int HandleChatCommand(const char* /*text*/) { return 0; }
    // The own row first, the flagged rows next, then by key; 80000022 to the
    // SubSystem and then the MainGame scene.
    virtual void SortPlayerView();
    // Enter replies: an own chair still at -1 becomes 0, then the root scene.
    virtual void OnEnterGameWaiting();
    virtual void OnEnterGameResume();
    virtual void OnEnterGameRunning();
    // The match-login reply: 260 bytes of player record 0, then the 68-byte
    // match extra record.
    virtual void OnMatchLoginOk(const uint8_t* reply, size_t length);
    virtual void OnMatchNotSignedUp();
    virtual void OnMatchEliminated();
    virtual void OnMatchEnded();
    virtual void OnMatchTooLate();
    virtual void OnMatchAlreadyStarted();
    virtual void OnMatchCancelled();
    virtual void OnMatchQuit();
    virtual void OnMatchAwaitingCheck();
    virtual void OnMatchRejected();
    virtual void ShowTextAndClose(const char* text);
    // Limit records: +8 silver carried, +12 the room's minimum or maximum.
    virtual void OnSilverTooLow(const uint8_t* record, size_t length);
    virtual void OnSilverTooHigh(const uint8_t* record, size_t length);
    virtual void OnAllowanceConfig(bool isSuccess, const char* text);
    virtual void OnAllowanceTaken(bool isSuccess, const char* text, int amount);
    virtual void SetReplayMode(int flag);
    virtual int CanRecordReplay() { return (GetGameOptions3() & 0x20000) != 0; }
    virtual int ShouldUploadReplay();
    virtual int IsReplayMode() { return isReplayMode_; }
    virtual int IsCardCounterEnabled() { return (GetGameOptions3() & 0x40000) != 0; }
    // Starts the lobby program named by [SYSTEM] ExePath of the platform
    // settings file; anything but an existing executable file starts nothing
    // and writes one log line.
    virtual bool LaunchLobby();
    virtual void LeaveGame();
    virtual void PackUserRecord(ServerUserRecord& out, const UserRecord& user);
    // The title comes from the level-title map, the minutes from the seconds.
    virtual void UnpackUserRecord(UserRecord& out, const ServerUserRecord& record);
    // List body: +4 table, +8 count n, +12 n user ids, the records from +64.
    virtual void SetPlayersFromList(const uint8_t* body, size_t length);
    // The same body with the records from +60; slot i takes record i.
    virtual void UpdatePlayersFromList(const uint8_t* body, size_t length);
    // Table body: +8 table, +12 own chair, +16 count n, the records from +68.
    virtual void SetPlayersFromTable(const uint8_t* body, size_t length);
    virtual std::string GetPortraitDir();
    virtual std::string GetCharacterDir(int id);
    // The address signed as BuildSignedUrl (address, true) signs it.
    virtual void BuildSignedUrl(const char* url, std::string& signedUrl);
    virtual void ResetRoundResults();
    // One value per chair below the chair count; returns the new round count.
    virtual int AddRoundResult(const int32_t* values);
    virtual void RefreshAdvertBar();
    virtual void RefreshUserList();
    virtual void RefreshUserList2();
    // Game option 0x2 off and fewer than two forced-exit requests so far.
    virtual bool CanRequestForceQuit();
    virtual bool IsSilverRoomPlayer() { return !IsLookOn() && IsSilverRoom() && (GetGameOptions() & 0x1000000) != 0; }
    // The table-state body: its head, then its player records.
    virtual bool SetTableState(const uint8_t* body, size_t length);
    virtual void OnRoundResult(const uint8_t* record, size_t length);
    // Replay records.
    virtual void SetRoomInfo(const uint8_t* room, size_t length);
    virtual void CopyUserRecord(UserRecord& out, const uint8_t* seat, size_t length);
    // User updates; each takes the notification's body.
    virtual void OnUserScoreUpdate(const uint8_t* body, size_t length);
    virtual void OnUserSilverUpdate(const uint8_t* body, size_t length);
    virtual void OnUserScoreUpdate2(const uint8_t* body, size_t length);
    virtual void OnUserAssetChange(const uint8_t* body, size_t length);
    virtual void OnUserAssetChange2(const uint8_t* body, size_t length);
    virtual void SetChairUserNames(const uint8_t* body, size_t length);
    // True when the user's look changed (the scenes are told then).
    virtual bool OnUserLookState(const uint8_t* body, size_t length);
    // True when the member badge changed.
    virtual bool OnUserMemberState(const uint8_t* body, size_t length);
    // The asset-change hook of 211931; empty here.
    virtual void OnAssetChanged(const uint8_t* /*body*/, size_t /*length*/) {}

    // User records, table state and results (GameAppUsers.cpp). Players are
    // searched in chairs 0 to 7, then look-on users in slots 0 to 63; the
    // lookups give none, -1, 0 or an empty text for a user not at the table.
    UserRecord* FindUser(int userId);
    // The user's table-state player record, or none.
    TableStatePlayer* FindTablePlayer(int userId);
    bool IsChairTaken(int chair) const;
    int GetChairUserId(int chair) const;
    int GetUserChair(int userId);
    bool IsPlayerUser(int userId) const;
    bool IsLookOnUser(int userId) const;
    bool IsMemberUser(int userId);
    // A look-on record wins when the user is in both lists.
    bool IsSpecialUser(int userId) const;
    int GetUserBlockFlag(int userId);
    std::string GetChairUserName(int chair) const;
    std::string GetUserName(int userId);
    // "name[nickname]", or the name alone without a nickname.
    std::string GetChairUserTitle(int chair) const;
    std::string GetUserTitle(int userId);
    std::string GetLevelTitle(int level) const;
    int GetMatchState() const;
    void SetMatchState(int state);
    bool IsMatchNotStarted() const { return GetMatchState() < 500; }
    bool IsMatchStarted() const { return GetMatchState() >= 500; }
    bool IsMatchOver() const { return GetMatchState() >= 600; }
    int GetMatchSeatValue(int chair);
    // Clears +148 to +171; the own user's chair and table follow the record.
    void FillUserFromTablePlayer(UserRecord& out, const TablePlayerRecord& player, int chair, int table);
    void UpdateFromTableState();
    UserRecord& ChairUser(int chair) { return chairUsers_[chair]; }
    UserRecord& LookOnUser(int slot) { return lookOnUsers_[slot]; }
    void SetTablePlayerCount(int count) { tableInfo_.playerCount = count; }
    const TableStatePlayer& GetTablePlayer(int index) const { return tableStatePlayers_[index]; }
    const TableStateHead& GetTableStateHead() const { return tableStateHead_; }
    const MatchExtraRecord& GetMatchExtra() const { return matchExtra_; }
    // ---- Match accessors: words of the match extra record (MatchRecords.h) ----
    int32_t GetMatchExtraWord(size_t offset) const;
    void SetMatchExtraWord(size_t offset, int32_t value);
    int GetMatchSecondsToStart() const;
    void SetMatchSecondsToStart(int seconds);
    int GetMatchFee() const;
    int GetMatchFeeKind() const;
    int GetMatchSignUpCount() const;
    int GetMatchElapsedSeconds() const;
    int GetOwnMatchState() const;
    void SetOwnMatchState(int state);
    int GetOwnMatchRank() const;
    void SetOwnMatchRank(int rank);
    // The standings' qualifying marks (head +20) and the players still in (head +12).
    int GetPlayerViewFlag() const { return playerViewFlag_; }
    int GetPlayerViewRemaining() const { return playerViewRemaining_; }
    const RoundResultRecord& GetLastRoundResult() const { return lastRoundResult_; }
    int GetRoundResult(int chair, int position) const { return roundResults_[position][chair]; }
    int GetChairTotal(int chair) const { return chairTotals_[chair]; }
    int GetRoundCount() const { return roundCount_; }
    // The player-view block from a player-view body: +4 row count, +8 flagged
    // rows, +20 flag, the 64-byte rows from +24.
    void SetPlayerView(const uint8_t* body, size_t length);
    int GetPlayerViewCount() const { return playerViewCount_; }
    int GetPlayerViewFlaggedCount() const { return playerViewFlaggedCount_; }
    const PlayerViewRow& GetPlayerViewRow(int index) const { return playerViewRows_[index]; }
    // The last announcement, at most 255 bytes.
    const char* GetAnnouncement() const { return announcement_; }
    void SetAnnouncement(const std::string& text);
    // 37127 to the lobby window with the main window's handle and `word`.
    bool PostLobbyNotify(uint32_t word);
    // 37128 to the lobby window with the main window's handle and the user
    // id: the lobby answers with the user's card (GameAppSidePanel.cpp).
    bool PostLobbyShowUser(int userId);
    // An asset change of a user at the chair named at `chairOffset`: this
    // game's silver or score; false when the chair does not hold the user.
    bool TakeAssetChange(const BoundedBody& body, size_t chairOffset);

    // Start and stop of the running client (GameAppStart.cpp).
    // Log, command line, sockets, communication thread and the server
    // connection with its version check; false ends the program (status 1).
    virtual bool InitInstance();
    // The log closed, the socket class unregistered, the communication
    // thread stopped; returns the exit status.
    virtual int ExitInstance();
    void SetCommandLine(std::string commandLine) { commandLine_ = std::move(commandLine); }
    const std::string& GetCommandLine() const { return commandLine_; }
    // Unless offline: the wait text, the connection through the
    // communication thread, the version check; on failure the text a while,
    // then the lobby's leave notice without a window.
    bool ConnectServer();
    // The wait dialog's text (a non-zero `show`) or its hiding, posted to the
    // communication thread; nothing without one.
    void ShowWaitText(const char* text, int show);
    // The text, hidden again after `seconds`.
    void ShowWaitTextFor(const char* text, int seconds);
    // Starts the communication thread; with a main queue given, also binds
    // the main window and the thread's wait dialog on the lobby link (the
    // lobby's copy-data then reach the main queue as thread messages and the
    // wait dialog's thread), and the link becomes the lobby channel.
    bool StartCommThread();
    // Stops a running communication thread (at most 1000 ms); a second call
    // does nothing.
    void StopCommThread();
    // The queue of the main window's loop (not owned; it outlives the
    // application's link).
    void SetMainQueue(platform::MessageQueue* queue) { mainQueue_ = queue; }
    // The main window's handle on the lobby link; 0 without a link.
    uint32_t GetLobbyMainHandle() const;
    // The lobby window still exists.
    bool IsLobbyAlive();
    // The main window object, owned; its platform window becomes the main window.
    void SetFrameWnd(std::unique_ptr<CGameFrameWnd> frame);
    CGameFrameWnd* GetFrameWnd() const { return frameWnd_.get(); }
    // The waits of the start and the failures (2000, 3000, 5000 ms) go
    // through this, on the current clock unless replaced.
    using Sleeper = std::function<void(uint32_t ms)>;
    void SetSleeper(Sleeper sleeper) { sleeper_ = std::move(sleeper); }
    void Sleep(uint32_t ms);


    // Pages and signed addresses (GameAppWeb.cpp).
    // The address opened in the user's browser: the wait text for 15 s, the
    // address signed (when `isSigned`) and checked by the link opener on a
    // thread of its own, then WM_BROWSER_DONE to the main window.
    void OpenUrl(const std::string& url, bool isSigned);
    // The lobby's "uid=%d&sign=%s" appended, only when `isSigned` and the
    // address is an http(s) one whose host the allowed-host file names; any
    // other address comes back unchanged. A signed address is never logged.
    std::string BuildSignedUrl(const std::string& url, bool isSigned);
    // The query after "?", or after "&" when the address has a "?" already.
    static std::string AppendUrlQuery(const std::string& url, const std::string& query);
    std::string GetAdvertUrl() const;
    std::string GetPayUrl() const;
    std::string GetWebHost() const;
    // The address against the allowed-host file under [WEB] DomainKey; false
    // without the file or the key.
    bool IsUrlAllowed(const std::string& url);
    // [WEB] DomainKey of kpl.ini, loaded on first use unless loaded before.
    CLobbyKey& GetWebDomainKey() { return webDomainKey_; }
    // Where signatures come from: RequestLobbySign unless replaced.
    using SignSource = std::function<std::string()>;
    void SetSignSource(SignSource source) { signSource_ = std::move(source); }
    // Waits for the page-opening threads started so far, at most `timeoutMs`.
    static bool WaitForOpenUrlJobs(int timeoutMs);

protected:
    // How the communication thread is made (tests change its hooks).
    virtual CGameCommThread::Options CommThreadOptions();
    // Closes the log, first of the end's steps (tests watch its place).
    virtual void CloseLog();

    static constexpr int kServerAddressSize = 32;
    static constexpr int kGameTitleSize = 128;

    int isReplayMode_ = 0;
    int isOffline_ = 0;
    int sideFlag_ = 0;
    int isMatch_ = 0;
    int requiredVersionMajor_ = 0;
    int requiredVersionMinor_ = 0;
    const int versionMajor_;
    const int versionMinor_;
    const int defaultServerPort_;
    platform::Window* mainWindow_ = nullptr;  // not owned
    int isLostDuringGame_ = 0;
    std::map<int, std::string> levelTitles_;
    int isGamePlaying_ = 0;

    // The lobby's command-line fields.
    int gameId_ = 0;
    char serverAddress_[kServerAddressSize] = {};
    int roomIdField_ = 0;
    uint32_t lobbyWnd_ = 0;  // window handles are 32-bit values on the lobby link
    int field4_ = 0;
    int userId_ = 0;
    int tableNoField_ = -1;
    int chairNo_ = -1;
    int isLookOn_ = 0;
    int restartMark_ = 0;
    int serverPort_ = 0;
    char gameTitle_[kGameTitleSize] = {};

    RoomInfo roomInfo_{};
    TableInfo tableInfo_{};
    MatchInfo matchInfo_{};
    RoundResultRecord lastRoundResult_{};
    UserRecord chairUsers_[kChairSlots]{};
    UserRecord lookOnUsers_[kLookOnSlots]{};
    TableStateHead tableStateHead_{};
    int tableStateValue_ = 0;
    TableStatePlayer tableStatePlayers_[kChairSlots]{};
    MatchExtraRecord matchExtra_{};
    int playerViewCount_ = 0;
    int playerViewFlaggedCount_ = 0;
    int playerViewFlag_ = 0;
    int playerViewRemaining_ = 0;
    PlayerViewRow playerViewRows_[kPlayerViewRows]{};

    std::string skinIniPath_;
    COLORREF advertHeaderColor_ = 0;
    COLORREF advertTextColor_ = 0;
    COLORREF advertBackColor_ = 0;
    COLORREF advertGridColor_ = 0;
    COLORREF playerViewHeaderColor_ = 0;
    COLORREF playerViewTextColor_ = 0;
    COLORREF titleTextColor_ = 0;

    int roundResults_[kResultRounds][kChairSlots]{};
    int chairTotals_[kChairSlots]{};
    int roundCount_ = 0;
    char announcement_[256] = {};

private:
    static constexpr uint32_t kFailedStartCloseMs = 2000;

    void TakeLookOnAdd(const uint8_t* data);
    // 201220 (match) or 200110 (table); the text for 2000 ms and the window
    // closed on failure.
    bool EnterThroughServer(bool isMatch);

    std::string commandLine_;
    std::unique_ptr<CGameCommThread> commThread_;
    // A stopped thread's queue stays alive until the application ends: the
    // connection may still hold it as its owner thread.
    std::unique_ptr<CGameCommThread> stoppedCommThread_;
    platform::MessageQueue* mainQueue_ = nullptr;  // not owned
    // Its endpoints post to the two queues: it goes before the threads' state.
    std::unique_ptr<LobbyLinkChannel> lobbyLink_;
    Sleeper sleeper_;
    // Declared after the records the window reads; destroyed before them.
    std::unique_ptr<CGameFrameWnd> frameWnd_;

    CLobbyKey lobbyKey_;
    CLobbyKey webDomainKey_;
    bool isWebKeyTried_ = false;
    SignSource signSource_;
    LobbyChannel* lobbyChannel_ = nullptr;                // not owned
    LobbyFrameHooks* lobbyHooks_ = &NoLobbyFrameHooks();  // not owned
    uint32_t gameWnd_ = 0;
    uint32_t lobbyWaitWnd_ = 0;
    // Pending sign requests by id, shared with the wait dialog's thread.
    struct SignRequest;
    std::mutex signMutex_;
    std::map<uint32_t, std::shared_ptr<SignRequest>> signRequests_;  // guarded by signMutex_
    uint32_t nextSignRequestId_ = 1;                                 // guarded by signMutex_
    bool isClosePending_ = false;
    bool isLeaveNotified_ = false;
    uint32_t closeStartMs_ = 0;
    std::string appName_;
    void ReadColors();
};

// The application object; null before it is built and after it is gone.
CGameApp* GetGameApp();

/*
 * Lets a test or tool feed notifications to a CGameNotifyHandler and read what it did from one
 * ordered list of text lines. RigApp owns the handler and offers it, through virtual getters,
 * recording versions of the frame, the scenes and the connection. These share a reference to
 * RigApp's log, so lines from different objects keep their true order. Overrides that answer
 * questions mostly return fixed values, and the public flags and setters put the application in
 * the state a case needs before the notification is fed in.
 */
#pragma once
// A headless application for the notification tests, frame-lab and the fuzz
// target: a recording root scene, recording "MainGame" and "SubSystem"
// scenes, named side-panel objects, a recording lobby channel, connection,
// window hooks and game state. Every effect becomes one line of `log`, in
// order: "kind|field|field...", texts as their GBK bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/SceneObject.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/GameNotifyHandler.h"
#include "frame/GameState.h"
#include "frame/ui/GameFrame.h"

namespace notify_test {

using Log = std::vector<std::string>;

// A null becomes a visible mark, so it can be told from an empty text; a std::string may not be
// built from a null pointer.
inline std::string Text(const char* text) { return text != nullptr ? text : "(null)"; }

// The bar depends on the line being empty, not on the part's position: "a", "", "b" gives a||b,
// but a leading empty part would lose its bar. The recorders therefore start with a fixed kind.
// Bars inside a text are not escaped.
inline std::string Join(std::initializer_list<std::string> parts) {
    std::string line;
    for (const std::string& part : parts) line += (line.empty() ? "" : "|") + part;
    return line;
}

// The first words of an event's record, so a line shows which body it carries.
inline std::string Words(uintptr_t param, int count) {
    // A null gives a single 0 and a record of zeros gives 0,0, so the two stay apart. Otherwise
    // param must point to at least 4 * count readable bytes.
    if (param == 0) return "0";
    std::string words;
    for (int i = 0; i < count; ++i) {
        int32_t word;
        // memcpy, because the address need not be aligned. The bytes 07 00 00 00 FF FF FF FF with
        // count 2 read as 7,-1 on a little-endian machine.
        std::memcpy(&word, reinterpret_cast<const uint8_t*>(param) + 4 * i, 4);
        words += (i == 0 ? "" : ",") + std::to_string(word);
    }
    return words;
}

// What param1 means depends on the message code: a text, a block to free, a plain number or the
// address of a record. A code that sends anything else needs a branch of its own, since the last
// branch reads 8 bytes through a non-zero param1.
class RecordingScene : public SceneObject {
public:
    RecordingScene(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    int OnEvent(const EngineMessage& m) override {
        if (m.code == 80000057) {  // the application's chat line
            log_.push_back(Join({"chat", Text(reinterpret_cast<const char*>(m.param1))}));
        } else if (m.code == 80000060) {  // the announcement's copy is the receiver's
            log_.push_back(Join({"event", name_, std::to_string(m.code), Text(reinterpret_cast<char*>(m.param1))}));
            // Freed after Text has copied it into the line. The sender must have allocated it with
            // malloc and must not touch it again.
            std::free(reinterpret_cast<void*>(m.param1));
        } else if (m.code == 80000028) {  // the sign-up count is the number itself
            // Through Words the count would be taken for an address and read from.
            log_.push_back(Join({"event", name_, std::to_string(m.code), std::to_string(m.param1)}));
        } else {
            log_.push_back(Join({"event", name_, std::to_string(m.code), Words(m.param1, 2)}));
        }
        return 0;
    }

private:
    std::string name_;
    Log& log_;
};

// Gives target:code:param1, for example 3:80000060:0, or none for a null message. param1 is
// printed as a number and not followed.
inline std::string Message(const EngineMessage* m) {
    if (m == nullptr) return "none";
    return std::to_string(m->target) + ":" + std::to_string(m->code) + ":" + std::to_string(m->param1);
}

// The overrides write a line and do not call the base class, so a case sees the request for a box
// or panel and not its effect. Methods of CGameFrame that are not overridden here keep their own
// behaviour.
class RecordingFrame : public CGameFrame {
public:
    explicit RecordingFrame(Log& log) : log_(log) {}
    std::map<std::string, std::unique_ptr<RecordingScene>> objects;  // found by FindObjectByName

    // Adding a name again destroys the earlier scene, so a pointer FindObjectByName gave out for
    // it goes stale.
    void Add(const std::string& name) { objects[name] = std::make_unique<RecordingScene>(name, log_); }
    SceneObject* FindObjectByName(const char* name) override {
        // find, because operator[] would insert an empty entry for an unknown name; such a name
        // gives null.
        const auto it = objects.find(name);
        return it != objects.end() ? it->second.get() : nullptr;
    }
    uint32_t ShowMessageText(const char* text, const EngineMessage* ok, const EngineMessage* cancel,
                             int seconds) override {
        // The kind engine-box keeps this call apart from ShowMessageBox, which logs box. The
        // result is 1 each time, so it cannot tell two boxes apart.
        log_.push_back(Join({"engine-box", Text(text), Message(ok), Message(cancel), std::to_string(seconds)}));
        return 1;
    }
    uint32_t PlaySound(const char* path, int option, const EngineMessage* finished) override {
        log_.push_back(Join({"sound", Text(path), std::to_string(option), Message(finished)}));
        return 1;
    }
    void OnEnterWaiting() override { Call("OnEnterWaiting"); }
    void OnEnterResume() override { Call("OnEnterResume"); }
    void OnEnterRunning() override { Call("OnEnterRunning"); }
    void OnMatchLogin() override { Call("OnMatchLogin"); }
    void ShowNoSignUp() override { Call("ShowNoSignUp"); }
    void ShowEliminated() override { Call("ShowEliminated"); }
    void ShowMatchEnded() override { Call("ShowMatchEnded"); }
    void ShowMatchLate() override { Call("ShowMatchLate"); }
    void ShowSystemCancelled() override { Call("ShowSystemCancelled"); }
    void ShowSelfCancelled() override { Call("ShowSelfCancelled"); }
    void ShowSignUpAwaitingCheck() override { Call("ShowSignUpAwaitingCheck"); }
    void ShowSignUpRejected() override { Call("ShowSignUpRejected"); }
    void ShowMatchStarted() override { Call("ShowMatchStarted"); }
    void ShowSignUpOk() override { Call("ShowSignUpOk"); }
    void ShowQuitOk() override { Call("ShowQuitOk"); }
    void ShowMessageBox(const char* text, const EngineMessage* ok, const EngineMessage* cancel, int seconds, int flags,
                        const char* picture) override {
        log_.push_back(Join({"box", Text(text), Message(ok), Message(cancel), std::to_string(seconds),
                             std::to_string(flags), Text(picture)}));
    }
    void ShowTip(const char* text, int seconds, int flags, const char* picture) override {
        log_.push_back(Join({"tip", Text(text), std::to_string(seconds), std::to_string(flags), Text(picture)}));
    }
    void ShowChoiceBox(const char* text, const char* link, int signFlag, int seconds, int flags, const char* picture,
                       const char* okImage, const char* cancelImage) override {
        log_.push_back(Join({"choice", Text(text), Text(link), std::to_string(signFlag), std::to_string(seconds),
                             std::to_string(flags), Text(picture), Text(okImage), Text(cancelImage)}));
    }
    void RefreshPlayerDetail() override { Call("RefreshPlayerDetail"); }
    void ShowSystemBoard(const char* text, COLORREF colour, int size) override {
        // The colour is a decimal COLORREF with red in the low byte: pure red is 255, pure blue
        // 16711680.
        log_.push_back(Join({"board", Text(text), std::to_string(colour), std::to_string(size)}));
    }
    void ShowRoundBanner() override { Call("ShowRoundBanner"); }
    void OnMatchBegin(const uint8_t* body) override { Call("OnMatchBegin", body); }
    void ShowMatchTablesLeft(const uint8_t* body) override { Call("ShowMatchTablesLeft", body); }
    void OnMatchNotice(const uint8_t* body) override { Call("OnMatchNotice", body); }
    void QueueMatchOver(const uint8_t* body) override { Call("QueueMatchOver", body); }
    void QueueMatchNotice2(const uint8_t* body) override { Call("QueueMatchNotice2", body); }
    void OnPlayersListed() override { Call("OnPlayersListed"); }
    void OnPlayerEnter(UserRecord* user) override { Call("OnPlayerEnter", user); }
    void OnPlayerLeave(UserRecord* user) override { Call("OnPlayerLeave", user); }
    void OnLookOnEnter(UserRecord* user) override { Call("OnLookOnEnter", user); }
    void OnLookOnLeave(UserRecord* user) override { Call("OnLookOnLeave", user); }
    void ShowExitRequestBox(const uint8_t* body) override { Call("ShowExitRequestBox", body); }
    void OnTableUsersChanged() override { Call("OnTableUsersChanged"); }
    void OnUserSilverChanged(const void* record) override { Call("OnUserSilverChanged", record); }
    void OnUserInfoChanged(const void* record) override { Call("OnUserInfoChanged", record); }
    void OnUserNamesChanged(const void* record) override { Call("OnUserNamesChanged", record); }

private:
    void Call(const char* name) { log_.push_back(Join({"frame", name})); }
    // Reads the first 8 bytes of a non-null record, whatever its type, so nothing shorter may be
    // passed; a null is logged as 0.
    void Call(const char* name, const void* record) {
        log_.push_back(Join({"frame", name, Words(reinterpret_cast<uintptr_t>(record), 2)}));
    }
    Log& log_;
};

// Reports success for windows, posts and copied data, while FindWindow returns 0. Post leaves a
// line and SendCopyData leaves none, so copied data cannot be checked from the log.
class RecordingChannel : public LobbyChannel {
public:
    explicit RecordingChannel(Log& log) : log_(log) {}
    bool IsWindow(uint32_t) override { return true; }
    bool Post(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) override {
        log_.push_back(Join({"lobby-post", std::to_string(window), std::to_string(message), std::to_string(wparam),
                             std::to_string(lparam)}));
        return true;
    }
    bool SendCopyData(uint32_t, uint32_t, uint32_t, const uint8_t*, size_t) override { return true; }
    uint32_t FindWindow(std::string_view) override { return 0; }

private:
    Log& log_;
};

// Disconnect is recorded and closes nothing; the rest is the plain CGameConnection.
class RecordingConnection : public CGameConnection {
public:
    explicit RecordingConnection(Log& log) : log_(log) {}
    void Disconnect() override { log_.push_back("app|Disconnect"); }

private:
    Log& log_;
};

class RecordingHooks : public NotifyWindowHooks {
public:
    explicit RecordingHooks(Log& log) : log_(log) {}
    void EndStayAtTable() override { log_.push_back("window|EndStayAtTable"); }
    void HideWaitText() override { log_.push_back("window|HideWaitText"); }

private:
    Log& log_;
};

// Holds nothing: the setters drop their value, so after SetStatus(5) GetStatus still gives 0, and
// the game never counts as running.
class RigState : public IGameState {
public:
    bool IsRunning() override { return false; }
    int GetStatusValue() override { return 0; }
    bool IsChairReady(int) override { return false; }
    uint32_t GetStatus() override { return 0; }
    void SetStatus(uint32_t) override {}
    int32_t GetRecordField32() override { return 0; }
    int32_t GetBaseSilver() override { return 0; }
    int32_t GetRecordField40() override { return 0; }
    int GetCurrentChair() override { return 0; }
    int GetBankerChair() override { return 0; }
    void ClearTableRecord() override {}
    void SetInfoValue(int) override {}
    void SetChairReady(const uint8_t*) override {}
};

// The application: 4 chairs, the scenes above, game id 7, own user 1001.
class RigApp final : public CGameApp {
public:
    static constexpr int kGameId = 7;
    static constexpr int kOwnUserId = 1001;

    RigApp() : CGameApp("frame-lab", 31203, 21, 0) {
        gameId_ = kGameId;
        userId_ = kOwnUserId;
        lobbyWnd_ = 4242;
        levelTitles_ = {{1, "新手"}, {2, "高手"}, {3, "大师"}};
        SetLobbyChannel(&channel);
        frame.Add("AdvertBar");
        frame.Add("UserListBar");
        frame.Add("InputBar");
        handler.SetWindowHooks(&hooks);
    }
    // Members are destroyed before the base class, so the base must let go of channel first.
    ~RigApp() override { SetLobbyChannel(nullptr); }

    int GetChairCount() override { return 4; }
    // hasFrame set to false wins over engineFrame and gives the handler an application with no
    // frame at all. The objects added in the constructor belong to frame, not to engineFrame.
    CGameFrame* GetGameFrame() override {
        if (!hasFrame) return nullptr;
        return engineFrame != nullptr ? engineFrame : &frame;
    }
    SceneObject* GetMainGame() override { return hasScenes ? &mainGame : nullptr; }
    SceneObject* GetSubSystem() override { return hasScenes ? &subSystem : nullptr; }
    IGameState* GetGameState() override { return &state; }
    CGameConnection* GetConnection() override { return &connection; }
    CGameNotifyHandler* GetNotifyHandler() override { return &handler; }
    // Unlike the frame's overrides, this one also runs the base, so the application's own handling
    // takes place; its line comes before those the base may cause.
    void SetGamePlaying() override {
        log.push_back("app|SetGamePlaying");
        CGameApp::SetGamePlaying();
    }

    // This setter and the five after it write the base's fields directly and add no line, so the
    // log holds what the notification caused and not the preparation.
    void SetMatch(int isMatch) { isMatch_ = isMatch; }
    void SetLookOn(int isLookOn) { isLookOn_ = isLookOn; }
    void SetOwnChair(int chair) { chairNo_ = chair; }
    void SetTable(int table) { tableInfo_.tableNo = table; }
    void SetGameOptions(int options) { roomInfo_.gameOptions = options; }
    void SetPlaying(int isPlaying) { isGamePlaying_ = isPlaying; }
    void SetGameWnd(uint32_t window) {
        // The main window's handle on the lobby link is recorded as the lobby exchange does it.
        NotifyLobbyGameWnd(window);
    }

    // Must stay ahead of the recorders: they keep references to it, so it has to be built before
    // them and destroyed after them.
    Log log;
    bool hasFrame = true;
    CGameFrame* engineFrame = nullptr;  // a root scene registered in an engine, instead of `frame`
    bool hasScenes = true;
    RecordingFrame frame{log};
    RecordingScene mainGame{"MainGame", log};
    RecordingScene subSystem{"SubSystem", log};
    RecordingChannel channel{log};
    RecordingConnection connection{log};
    RecordingHooks hooks{log};
    RigState state;
    // Declared last, so it is destroyed first and does not outlive the hooks it was given.
    CGameNotifyHandler handler{*this};
};

}  // namespace notify_test

#include "tests/frame/tools/FrameSession.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/ObjectModule.h"
#include "engine/RecordingMusicModule.h"
#include "engine/ResourceKey.h"
#include "engine/ResourceModule.h"
#include "engine/ZentrixWnd.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/SpriteFontLayout.h"
#include "engine/controls/SpriteFontText.h"
#include "frame/ConnectionAppLink.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/GameNotifyHandler.h"
#include "frame/GameState.h"
#include "frame/LobbyExchange.h"
#include "frame/MainWnd.h"
#include "frame/ui/ExitReasonBox.h"
#include "frame/ui/MatchPanel.h"
#include "frame/NoticeDownload.h"
#include "frame/ui/SafeBoxDialogs.h"
#include "frame/ui/SubSystem.h"
#include "frame/ui/AdvertWebPage.h"
#include "frame/ui/UserListBarSlots.h"
#include "frame/ui/SystemInfoBox.h"
#include "frame/ui/SystemInputBox.h"
#include "frame/ui/SystemRequestBoxes.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Gbk.h"
#include "platform/MessageQueue.h"
#include "platform/Paths.h"
#include "platform/WindowMessages.h"
#include "platform/WindowNull.h"
#include "platform/WindowSurface.h"
#include "tests/frame/NotifyRig.h"

namespace framelab {
namespace {

// A null text shows as "(null)", so the tracing callers can hand on an optional picture, link or
// reason without a test of their own.
std::string Utf8(const char* gbk) { return gbk != nullptr ? platform::GbkToUtf8(gbk) : std::string("(null)"); }
// Script words are UTF-8 while the engine's object names and texts are GBK, so words pass through
// here before a lookup or a box. A character without a GBK form becomes a question mark.
std::string Gbk(const std::string& utf8) { return platform::Utf8ToGbk(utf8, platform::Unmappable::Question); }

// A parameter as the trace prints it: pointers (input states, records) vary
// from run to run and show as "ptr".
std::string Param(uintptr_t p) { return p > 0xFFFFFFFFu ? std::string("ptr") : std::to_string(p); }

// The live sessions' clocks, newest last, and the clock that was current
// before the first. A session that goes puts back the newest one still
// alive: sessions may end in any order (a test that replaces one session by
// another builds the new one first), and a clock put back blindly could be
// one that has gone already.
struct SessionClocks {
    // Borrowed pointers: each clock belongs to its session's clock_.
    std::vector<platform::Clock*> live;
    platform::Clock* before = nullptr;
};
SessionClocks& Clocks() {
    static SessionClocks clocks;
    return clocks;
}
void InstallSessionClock(platform::Clock* clock) {
    SessionClocks& c = Clocks();
    // Read only while no session is live. A second session would otherwise record the first one's
    // clock as the outside clock and put that back at the end.
    if (c.live.empty()) c.before = &platform::CurrentClock();
    c.live.push_back(clock);
    platform::SetCurrentClock(clock);
}
// Has the signature of a unique_ptr deleter for void, and frees nothing: it takes the clock out of
// the list. The pointer is compared here, not followed.
void RemoveSessionClock(void* p) {
    auto* clock = static_cast<platform::Clock*>(p);
    SessionClocks& c = Clocks();
    // Asked before the list changes, because only the session whose clock is current may switch
    // it. With live = [A, B] and A going first, B is current and stays so; when B goes, the list
    // is empty and the clock from before A comes back.
    const bool isCurrent = &platform::CurrentClock() == clock;
    std::erase(c.live, clock);
    if (isCurrent) platform::SetCurrentClock(c.live.empty() ? c.before : c.live.back());
}

// A chat line for the side panel: its text is traced too.
constexpr uint32_t kChatTextEvent = 80000057;

// The messages the lab's boxes send: traced as the root scene's events.
constexpr uint32_t kLabBoxOk = 81000001;
constexpr uint32_t kLabBoxCancel = 81000002;
// The click of the lab's own table button (the `tablebutton` step).
constexpr uint32_t kLabTableButton = 81000003;

// Gives "target:code", or "none" for a null event. The parameters are left out, so a box's line
// shows who gets its answer and not what comes with it.
std::string MessageText(const EngineMessage* m) {
    return m == nullptr ? "none" : std::to_string(m->target) + ":" + std::to_string(m->code);
}

// The packages in the order the game loads them, with whether each loads.
struct Package {
    const char* path;  // GBK, under the program folder
    // Null means the package is loaded whatever the options say; otherwise the function decides
    // from the session's options.
    bool (*isLoaded)(const Options&);
};
const Package kPackages[] = {
    {"skins\\frame.zxr", nullptr},
    {"skins\\common.zxr", nullptr},
    {"skins\\FemaleSound.zxr", nullptr},
    {"skins\\MaleSound.zxr", nullptr},
    {"skins\\cardmaster.zxr", [](const Options& o) { return o.isCardCounterEnabled; }},
    {"skins\\聊天框资源包.zxr", nullptr},
    {"skins\\zxface_pabo.zxr", nullptr},
    {"skins\\zxfaces_pabo.zxr", nullptr},
    {"skins\\replay.zxr", [](const Options& o) { return o.isReplayMode; }},
    {"skins\\大分辨率对应.zxr", nullptr},
};

// A scene that puts every event it receives into the trace.
template <typename Base>
class Traced : public Base {
public:
    // The name is the label used in the trace. It is not set as the engine's object name, and Base
    // has to be default constructible.
    Traced(Session& session, const char* name) : session_(session), name_(name) {}
    int OnEvent(const EngineMessage& m) override {
        // Traced before the base handles the event, so that lines caused by the handling follow
        // the event that caused them.
        session_.Trace("event " + name_ + " " + std::to_string(m.code) + " " + Param(m.param1) + " " + Param(m.param2));
        // For the chat and notice events param1 is a pointer to GBK text. The event line shows it
        // as "ptr" at most, so the text gets a line of its own, read before the base handler is
        // given the pointer.
        if (m.code == kChatTextEvent && m.param1 != 0) session_.Trace("chat " + Utf8(reinterpret_cast<char*>(m.param1)));
        if (m.code == kNoticeTextEvent && m.param1 != 0)
            session_.Trace("notice " + Utf8(reinterpret_cast<const char*>(m.param1)));
        return Base::OnEvent(m);
    }

protected:
    Session& session_;

private:
    std::string name_;
};

// The main game: its QR-code handler, empty in the base, says when it is called.
class LabMainGame final : public Traced<CMainGame> {
public:
    using Traced<CMainGame>::Traced;
    void OnQrCodeNotice(const uint8_t* body) override {
        // The scenes' records are 1024 bytes; the lab reads its text well inside.
        const char* text = reinterpret_cast<const char*>(body) + kQrTextOffset;
        // strnlen stops at 256 bytes, so a text without a terminator is cut there, and the
        // temporary string supplies the terminator that Utf8 needs.
        session_.Trace("OnQrCodeNotice " + Utf8(std::string(text, strnlen(text, 256)).c_str()));
    }
};

// The splitter bar looks up its images through its own GetImage, so it needs the same
// missing-image report as the root scene has in LabFrame::GetImage.
class LabSplitter final : public CSplitterBar {
public:
    LabSplitter(Session& session, CGameFrame* frame) : CSplitterBar(frame), session_(session) {}
    ImageRef* GetImage(ImageRef* out, const char* name, int frame) override {
        // The base fills the reference first; a null descriptor afterwards is how a name that was
        // not found shows. The reference is returned either way, and the lookup goes on as it
        // would without the trace.
        CSplitterBar::GetImage(out, name, frame);
        if (out->descriptor == nullptr) session_.Trace("missing image " + Utf8(name));
        return out;
    }

private:
    Session& session_;
};

// The lobby stand-in's end of the link: every command is traced, the leave
// notices counted.
class LabLobby final : public LobbyChannel {
public:
    explicit LabLobby(Session& session) : session_(session) {}
    // Any handle counts as a live window and every message as delivered, so the application's
    // lobby traffic runs although no lobby is there.
    bool IsWindow(uint32_t) override { return true; }
    uint32_t FindWindow(std::string_view) override { return 0; }
    bool Post(uint32_t, uint32_t message, uint32_t wparam, uint32_t lparam) override {
        session_.Trace("lobby post " + std::to_string(message) + " " + std::to_string(wparam) + " " +
                       std::to_string(lparam));
        return true;
    }
    bool SendCopyData(uint32_t, uint32_t, uint32_t command, const uint8_t* data, size_t size) override {
        // The size is that of the data as handed over, before LOBBY_CD_TEXT is decrypted below.
        session_.Trace("lobby copydata " + std::to_string(command) + " " + std::to_string(size));
        std::vector<uint8_t> plain;
        // The tests run in this order: the command first, since only text messages are decrypted
        // here, then the decryption, which fills plain, and last the size, which has to cover a
        // whole LobbyTextRecord before it is copied out.
        if (command == LOBBY_CD_TEXT && DecryptLobbyData(session_.Application().GetLobbyKey(), data, size, plain) &&
            plain.size() >= sizeof(LobbyTextRecord)) {
            LobbyTextRecord record;
            // Copied instead of cast, because a byte vector's contents need not be a
            // LobbyTextRecord object. The last text byte is then overwritten, so that Utf8 finds
            // an end even if the sender filled the field.
            std::memcpy(&record, plain.data(), sizeof record);
            record.text[sizeof record.text - 1] = '\0';
            session_.Trace("lobby text " + Utf8(record.text) + " " + std::to_string(record.kind));
        }
        // Both ways of closing count as a leave notice, the ordinary one and the one for a lost
        // game.
        if (command == LOBBY_CD_GAME_CLOSED || command == LOBBY_CD_GAME_CLOSED_LOST) session_.CountLeaveNotice();
        return true;
    }

private:
    Session& session_;
};

// The server's side of the frame's requests until a table server answers:
// each request is traced and answered as the session says.
class LabConnection final : public CGameConnection {
public:
    explicit LabConnection(Session& session) : session_(session) {}
    // True means that the leave is refused and text holds the reason. An empty leaveRefusal
    // therefore lets the leave go on, and Wnd::WindowProc keeps the window open on true.
    bool AskLeave(std::string& text, int userId, int value) override {
        Trace("AskLeave " + std::to_string(userId) + " " + std::to_string(value));
        text = session_.leaveRefusal;
        return !text.empty();
    }
    bool SendExitRequest(const char* reason) override {
        Trace("SendExitRequest " + Utf8(reason));
        return true;
    }
    bool AnswerExitRequest(int userId, int agree) override {
        Trace("AnswerExitRequest " + std::to_string(userId) + " " + std::to_string(agree));
        return true;
    }
    bool SendInputChat(const char* text) override {
        Trace("SendInputChat " + Utf8(text));
        return true;
    }
    // The requests that go through Answer share the session's requestText and isRequestDone, so a
    // test sets those two before the scene asks. Output parameters other than the text stay as the
    // caller left them.
    bool CheckSilver(std::string& text) override { return Answer("CheckSilver", text); }
    bool GetAllowanceConfig(std::string& text, int value, uint8_t*) override {
        return Answer("GetAllowanceConfig " + std::to_string(value), text);
    }
    bool TakeAllowance(std::string& text, int value, int kind, int&) override {
        return Answer("TakeAllowance " + std::to_string(value) + " " + std::to_string(kind), text);
    }
    bool TakeAllowance2(std::string& text, int value, int kind, int&) override {
        return Answer("TakeAllowance2 " + std::to_string(value) + " " + std::to_string(kind), text);
    }
    bool TakeSilverReward(std::string& text, int amount) override {
        return Answer("TakeSilverReward " + std::to_string(amount), text);
    }
    // The requests that go through Traced succeed whatever isRequestDone says; there is no refusal
    // for a test to set up.
    bool MatchSignUp() override { return Traced("MatchSignUp"); }
    bool SendUserAction(int value) override { return Traced("SendUserAction " + std::to_string(value)); }
    bool CallPlayer(int userId) override { return Traced("CallPlayer " + std::to_string(userId)); }
    bool MatchGiveUp() override { return Traced("MatchGiveUp"); }
    bool SendMatchQuery() override { return Traced("SendMatchQuery"); }
    bool EnterMatch(std::string&) override { return Traced("EnterMatch"); }
    bool SendTableRequest(std::string& text) override { return Answer("SendTableRequest", text); }

private:
    // The prefix makes requests easy to pick out, as in "await request MatchSignUp" in a script or
    // TakeTraceLines("request ").
    void Trace(const std::string& request) { session_.Trace("request " + request); }
    // Inside this class the name means this function and hides the Traced class template above.
    bool Traced(const std::string& request) {
        Trace(request);
        return true;
    }
    // The text is written on success as well as on failure, as a caller may show it in either
    // case.
    bool Answer(const std::string& request, std::string& text) {
        Trace(request);
        text = session_.requestText;
        return session_.isRequestDone;
    }
    Session& session_;
};

// The running client's connection. The card-view answer belongs to the
// card-game layer's connection; the lab sends the same 40-byte body so the
// user list's permission item reaches the table server.
class LabServerConnection final : public CGameConnection {
public:
    // Builds the answer from the own seat, the asking user and the permission, and sends it as one
    // fixed block. Its result is that of Send.
    bool AnswerCardView(int userId, int allow) override {
        struct {
            SeatAddress seat;
            int32_t askingUserId;
            int32_t isAllowed;
            int32_t zero24[4];
        } body{};
        // The three fields after the seat take 4 + 4 + 16 = 24 bytes, so the seat has to take 16.
        // A change to SeatAddress, or padding between the fields, stops the build here instead of
        // sending a shifted body. The braces above zero the last 16 bytes.
        static_assert(sizeof body == 40);
        body.seat = OwnSeat();
        body.askingUserId = userId;
        body.isAllowed = allow;
        return Send(kCardViewAnswerRequest, &body, sizeof body);
    }

private:
    static constexpr int32_t kCardViewAnswerRequest = 229560;
};

}  // namespace

class Session::App final : public CGameApp {
public:
    // This runs inside make_unique in the session's constructor, before Session::app_ is assigned.
    // Nothing here may therefore call Session::Application() or GameState().
    App(Session& session, const Options& options) : CGameApp("frame-lab", 31203, 21, 0), session_(session) {
        std::snprintf(gameTitle_, sizeof gameTitle_, "%s", "四副牌拖拉机");
        titleTextColor_ = 0xD2ECF6;  // cream on the lacquer top bar
        // The room's option words come from the session's options, so a test picks the room's kind
        // before the application starts.
        roomInfo_.gameOptions = options.gameOptions;
        roomInfo_.roomOptions = options.roomOptions;
        isReplayMode_ = options.isReplayMode ? 1 : 0;
        cardCounter_ = options.isCardCounterEnabled;
        // Set only when asked for; otherwise the base's own value stands.
        if (options.isMatch) isMatch_ = 1;
        // The own user at chair 2 of table 5, so that the requests' heads fill.
        userId_ = kLabUserId;
        chairNo_ = 2;
        tableInfo_.tableNo = 5;
        // The own seat is held in three places: chairNo_, tableInfo_ and this record. Table 5 and
        // chair 2 have to agree in all of them, with the array index equal to the chair number.
        UserRecord& own = chairUsers_[2];
        own.userId = kLabUserId;
        own.tableNo = 5;
        own.chairNo = 2;
        SetLobbyChannel(&lobby_);
    }
    int GetChairCount() override { return 4; }
    // The frame comes into being with the window, later than the application, so the scene getters
    // below test for it and answer null until then.
    CGameFrame* GetGameFrame() override { return session_.Frame(); }
    SceneObject* GetMainGame() override { return session_.Frame() ? session_.Frame()->GetMainGame() : nullptr; }
    SceneObject* GetSubSystem() override { return session_.Frame() ? session_.Frame()->GetSubSystem() : nullptr; }
    // The session's own buffer, zero except for the idle seconds that its constructor writes in.
    void* GetTableDataBuffer() override { return session_.TableData().data(); }
    int IsCardCounterEnabled() override { return cardCounter_ ? 1 : 0; }
    CGameConnection* GetConnection() override {
        return session_.realConnection != nullptr ? session_.realConnection : &connection_;
    }
    IGameState* GetGameState() override { return &state_; }
    CGameNotifyHandler* GetNotifyHandler() override { return &handler_; }
    // The running client's table entry, once the lobby's enter-game data came.
    bool EnterServerGame() override {
        // The session is told of the entry on a refusal too, and the trace line carries which of
        // the two it was.
        const bool isEntered = CGameApp::EnterServerGame();
        session_.Trace(std::string("entered table ") + (isEntered ? "yes" : "no"));
        session_.SetEntered();
        return isEntered;
    }
    // The two allowance answers are traced in place of the base's handling, which is not called.
    void OnAllowanceConfig(bool isSuccess, const char* text) override {
        session_.Trace("OnAllowanceConfig " + std::to_string(isSuccess) + " " + Utf8(text));
    }
    void OnAllowanceTaken(bool isSuccess, const char* text, int amount) override {
        session_.Trace("OnAllowanceTaken " + std::to_string(isSuccess) + " " + Utf8(text) + " " +
                       std::to_string(amount));
    }

private:
    // Declared ahead of lobby_ and connection_, whose initialisers use it: members are built in
    // the order of declaration.
    Session& session_;
    LabLobby lobby_{session_};
    LabConnection connection_{session_};
    notify_test::RigState state_;  // the exit-request bookkeeping of its base
    CGameNotifyHandler handler_{*this};
    bool cardCounter_ = false;
};

// The running client's main window: the frame's, with the recording music
// module; its close handler is the frame's own.
class Session::ClientWnd final : public CGameFrameWnd {
public:
    ClientWnd(Session& session, platform::EventLoop& loop) : CGameFrameWnd(loop), session_(session) {}
    void OnClose() override {
        // Written before the frame's handler runs, so that the lines of the close flow follow it.
        session_.Trace("close handler");
        CGameFrameWnd::OnClose();
    }

protected:
    std::unique_ptr<EngineModule> CreateMusicModule() override { return std::make_unique<RecordingMusicModule>(); }

private:
    Session& session_;
};

// The main window's stand-in until the frame's own exists: the engine with
// the lab's root scene, the recording music module, and a close handler that
// leaves the table once, then closes.
class Session::Wnd final : public CZentrixWnd {
public:
    Wnd(Session& session, platform::EventLoop& loop) : CZentrixWnd(loop), session_(session) {}

protected:
    int OnCreate() override {
        // The raw pointer goes to the session before the object moves into the engine, and
        // SetLinks comes after SetFrame because it fills the links of the session's frame. All of
        // it precedes InitEngine, so the root scene has its links when the engine takes it.
        auto frame = std::make_unique<LabFrame>(session_);
        session_.SetFrame(frame.get());
        session_.SetLinks();
        InitEngine(std::move(frame));
        return 0;
    }
    std::unique_ptr<EngineModule> CreateMusicModule() override { return std::make_unique<RecordingMusicModule>(); }
    // Only WM_CLOSE gets special treatment. The first close asks for leave, tells the lobby and
    // marks that as done; a later one finds the mark and goes straight to the engine, so the lobby
    // hears of the leave once.
    intptr_t WindowProc(platform::Window& window, platform::Message& message) override {
        if (message.id == platform::WM_CLOSE) {
            session_.Trace("close handler");
            CGameApp* app = GetGameApp();
            if (app != nullptr && !app->IsLeaveNotified()) {
                // Filled by AskLeave when it answers true, and then shown to the player.
                std::string refusal;
                if (app->GetConnection() != nullptr &&
                    app->GetConnection()->AskLeave(refusal, app->GetUserId(), app->GetChairNo())) {
                    // A refusal shows its reason for 5 seconds without events for the buttons.
                    // Returning 0 keeps the message from the engine, so the window stays, and as
                    // the leave is not marked the next close asks again.
                    session_.Frame()->ShowMessageBox(refusal.c_str(), nullptr, nullptr, 5, 0, nullptr);
                    return 0;
                }
                app->NotifyLobbyLeave(app->GetGameWnd());
                app->MarkLeaveNotified();
            }
        }
        // Every other message, and a close that was not refused, goes on to the engine.
        return CZentrixWnd::WindowProc(window, message);
    }

private:
    Session& session_;
};

// The order matters: the table data first, then the clock and the program folder, and the
// application last, so that it finds all three in place when it is built.
Session::Session(Options options) : options_(std::move(options)), tableData_(kTableDataBufferBytes, 0) {
    // Placed at the offset that the main game gives for its idle seconds, and copied bytewise
    // because the buffer is plain bytes.
    std::memcpy(tableData_.data() + CMainGame::kIdleSecondsOffset, &options_.idleSeconds, sizeof(int));
    // The null backend brings the manual clock with it. With a real window the manual clock has to
    // be asked for.
    if (options_.isNullBackend || options_.isManualClock) {
        clock_ = std::make_unique<platform::ManualClock>();
        InstallSessionClock(clock_.get());
        platform::Clock* installed = clock_.get();
        // A scope guard and not an owner: its deleter takes the clock out of the list, while
        // clock_ frees it.
        clockGuard_ = std::unique_ptr<void, void (*)(void*)>(installed, RemoveSessionClock);
    }
    if (!options_.programDir.empty()) {
        // LoadSkinPackages appends package paths directly to the folder, hence the closing slash.
        // Made absolute and normal, "skins/../game" in /home becomes "/home/game/", and a later
        // change of the working directory does not move it.
        std::string dir = std::filesystem::absolute(options_.programDir).lexically_normal().string();
        if (dir.back() != '/') dir += '/';
        platform::SetProgramDirOverride(dir);
    }
    app_ = std::make_unique<App>(*this, options_);
    app_->SetOffline(options_.isOffline ? 1 : 0);
}

CGameApp& Session::Application() const { return *app_; }

IGameState* Session::GameState() const { return app_->GetGameState(); }

// The order follows who uses whom: windows before the loop they were built on, the loop before the
// connection, and the application last. A session that was never started passes through too, as
// the pointers are then empty.
Session::~Session() {
    wnd_.reset();
    // The running client's window belongs to the application, not to wnd_. ExitInstance comes
    // first, while the window is still there, and then the window goes.
    if (serverConnection_ != nullptr) {
        app_->ExitInstance();
        app_->SetFrameWnd(nullptr);  // the window goes before its loop
        frame_ = nullptr;
        host_ = nullptr;
    }
    loop_.reset();
    // Cleared before the object is freed, since the application outlives it here and GetConnection
    // would otherwise still answer with it.
    realConnection = nullptr;
    serverConnection_.reset();
    app_.reset();
    if (!options_.programDir.empty()) platform::SetProgramDirOverride("");
}

// Makes the backend, the queue and the loop, then one of the two kinds of window. On false, error
// says why, and the destructor clears away what had been made.
bool Session::Start(std::string& error) {
    std::unique_ptr<platform::WindowBackend> backend;
    if (options_.isNullBackend) {
        auto null = std::make_unique<platform::NullWindowBackend>();
        // A borrowed pointer for the pointer and key steps: the backend itself moves into the loop
        // below. It stays null with a real window, which is how the other methods tell the two
        // apart.
        null_ = null.get();
        // Outside the work area, which begins at 0, 0, so nothing lies under the pointer until a
        // script moves it.
        null_->SetMousePosition({-50, -50});
        backend = std::move(null);
    } else {
        backend = platform::CreateSdlWindowBackend();
        if (backend == nullptr) {
            error = "no window system";
            return false;
        }
    }
    queue_ = std::make_unique<platform::MessageQueue>();
    const platform::IntRect work{0, 0, options_.workWidth, options_.workHeight};
    if (null_ != nullptr) null_->SetWorkArea(work);
    loop_ = std::make_unique<platform::EventLoop>(std::move(backend), *queue_);
    if (!options_.lobbyCommandLine.empty()) return StartClient(error);
    wnd_ = std::make_unique<Wnd>(*this, *loop_);
    // Set before Create, so that whatever asks the session for its window while that window is
    // being made finds the host.
    host_ = wnd_.get();
    if (!wnd_->Create("四副牌拖拉机", platform::WS_POPUP | platform::WS_VISIBLE, 0, work)) {
        error = "the window was refused";
        return false;
    }
    app_->SetMainWindow(wnd_->GetWindow());
    // The input module takes a press at engine time 0 for none: a script's
    // first double click needs the clock to have moved.
    Wait(200);
    return true;
}

// As the running client starts: the command line, the communication thread
// with the lobby link, the connection and its version check; then the main
// window, announced to the lobby, and the turns until the lobby's enter-game
// data has entered the table (or the client ended).
bool Session::StartClient(std::string& error) {
    constexpr auto kEntryWait = std::chrono::seconds(10);
    // In place before InitInstance, so that GetConnection answers with the real connection from
    // the start, and before SetLinks, which looks at it to choose where the links lead.
    serverConnection_ = std::make_unique<LabServerConnection>();
    realConnection = serverConnection_.get();
    app_->SetCommandLine(options_.lobbyCommandLine);
    app_->SetMainQueue(queue_.get());
    app_->SetOffline(0);
    // On the manual clock a sleep moves the clock instead of holding up the thread. Otherwise the
    // engine's time would stand still during the application's waits.
    if (clock_ != nullptr) app_->SetSleeper([this](uint32_t ms) { clock_->AdvanceMs(ms); });
    if (!app_->InitInstance()) {
        error = "the start failed";
        return false;
    }
    auto wnd = std::make_unique<ClientWnd>(*this, *loop_);
    if (!wnd->Create(app_->GetGameTitle(), 0, 0, {})) {
        error = "the window was refused";
        return false;
    }
    host_ = wnd.get();
    auto frame = std::make_unique<LabFrame>(*this);
    // Kept before the frame moves into the engine. SetLinks needs it, and so do the scene getters
    // of the application.
    frame_ = frame.get();
    SetLinks();
    wnd->InitEngine(std::move(frame));
    platform::Window* window = wnd->GetWindow();
    window->Show(true);
    window->SetFocus();
    window->InvalidateAll();
    // Taken before the window moves to the application, after which wnd is empty.
    const uint32_t handle = wnd->GetHandle();
    app_->SetFrameWnd(std::move(wnd));
    app_->NotifyLobbyGameWnd(handle);
    // Limited by real time, because the lobby and the server do not follow the manual clock.
    // Running out is no failure here: the result is true, and the "entered table" line in the
    // trace shows whether the entry came.
    const auto end = std::chrono::steady_clock::now() + kEntryWait;
    while (!isEntered_ && !HasEnded() && std::chrono::steady_clock::now() < end) RealTimeTurn();
    FlushPlatformCalls();
    return true;
}

void Session::SetLinks() {
    FrameLinks& links = frame_->Links();
    // The links capture this session, so the frame must not call them after the session has gone.
    // The work area is read from the options at each call.
    links.workArea = [this] { return platform::IntRect{0, 0, options_.workWidth, options_.workHeight}; };
    // The cursor as the last pointer event placed it on the screen: SDL's
    // global mouse state can lag behind input an X test tool synthesises.
    links.cursorPosition = [this] {
        // The input state is in client coordinates, hence the conversion. Without a window the
        // answer is 0, 0.
        InputState input;
        frame_->GetInputState(&input);
        return Window() != nullptr ? Window()->ClientToScreen({input.x, input.y}) : platform::IntPoint{};
    };
    // The running client's go on to the application; the lab's only trace.
    const bool isClient = serverConnection_ != nullptr;
    // Whether this is the running client is settled once, when the links are made, and copied into
    // them. SetLinks therefore has to run after serverConnection_ is set.
    links.stopCommThread = [this, isClient] {
        Trace("StopCommThread");
        if (isClient) app_->StopCommThread();
    };
    // Traced and nothing more in both modes: no page opens during a session.
    links.openUrl = [this](const std::string& url, int sign) {
        Trace("OpenUrl " + Utf8(url.c_str()) + " " + std::to_string(sign));
    };
    // The text may be null, when the wait text is taken away for instance, and then shows as
    // "(null)".
    links.showWaitText = [this, isClient](const char* text, int shown) {
        Trace("ShowWaitText " + Utf8(text) + " " + std::to_string(shown));
        if (isClient) app_->ShowWaitText(text, shown);
    };
    frame_->SetShopRoot(options_.shopRoot);
}

platform::Window* Session::Window() const { return host_ != nullptr ? host_->GetWindow() : nullptr; }

bool Session::IsAlive() const { return Window() != nullptr && Window()->IsAlive(); }

// The module found under the resource id is taken to be a ResourceModule without a check. Null
// before the window is there.
ResourceModule* Session::Resources() const {
    return host_ != nullptr ? static_cast<ResourceModule*>(host_->GetCore()->FindModule(ZENTRIX_MODULE_RESOURCE))
                            : nullptr;
}

// Also null when makeMainGame supplied a scene that is not a CMainGame, so callers have to test
// the result even after a start.
CMainGame* Session::MainGame() const {
    return frame_ != nullptr ? dynamic_cast<CMainGame*>(frame_->GetMainGame()) : nullptr;
}

// Two lists with different lives: trace_ is emptied by TakeTrace after each step, while unawaited_
// keeps its lines until AwaitLine matches one. An await can so find a line that an earlier step
// has already printed.
void Session::Trace(const std::string& line) {
    trace_.push_back(line);
    unawaited_.push_back(line);
}

// Turns the calls recorded by the backend and the music module into trace lines. They join the
// trace at the time of the flush, so within one stretch of turns they stand after the lines that
// the scenes wrote directly. Whoever reads the trace has to flush first.
void Session::FlushPlatformCalls() {
    if (null_ != nullptr) {
        for (const std::string& call : null_->Calls()) {
            // Presents and captures are every frame's; the trace keeps the window's own calls.
            if (call.rfind("place", 0) == 0 || call.rfind("minimise", 0) == 0 || call.rfind("flash", 0) == 0 ||
                call.rfind("raise", 0) == 0 ||
                call.rfind("create", 0) == 0)
                Trace("window " + call);
        }
        // Emptied after the copy, or the next flush would trace the same calls again.
        null_->ClearCalls();
    }
    // The music module is reached through the window's engine, so before a start there is nothing
    // more to gather.
    if (host_ == nullptr) return;
    auto* music = dynamic_cast<RecordingMusicModule*>(host_->GetCore()->FindModule(ZENTRIX_MODULE_MUSIC));
    if (music == nullptr) return;
    for (const std::string& call : music->Calls()) {
        // "play path=" is 10 characters long, so the name starts at at + 10 and runs to the next
        // blank or to the end. In "play path=SndHi x" at is 0 and the blank is at 15, which leaves
        // 15 - 0 - 10 = 5 characters, "SndHi".
        const size_t at = call.find("play path=");
        if (at == std::string::npos) continue;
        const size_t end = call.find(' ', at + 10);
        const std::string name = call.substr(at + 10, end == std::string::npos ? std::string::npos : end - at - 10);
        Trace("sound " + Utf8(name.c_str()));
        ResourceModule* resources = Resources();
        // Sounds are kept under their name with ".sound" appended. A name that the packages lack
        // gets a second line, in the way that missing images do.
        if (resources != nullptr && !resources->Contains(MakeResourceKey(name + ".sound")))
            Trace("missing sound " + Utf8(name.c_str()));
    }
    music->ClearCalls();
}

std::vector<std::string> Session::TakeTrace() {
    FlushPlatformCalls();
    std::vector<std::string> lines;
    // The swap hands over the lines and leaves trace_ empty, so each line is returned once.
    lines.swap(trace_);
    return lines;
}

std::vector<std::string> Session::TakeTraceLines(const std::string& prefix) {
    std::vector<std::string> kept;
    // The whole trace is taken, so lines with another prefix are dropped and a later TakeTrace
    // does not bring them back. They can still be awaited.
    for (std::string& line : TakeTrace())
        if (line.rfind(prefix, 0) == 0) kept.push_back(std::move(line));
    return kept;
}

// One turn of the loop; the manual clock moves 5 ms first.
void Session::Turn() {
    // Moved before the loop runs, so timers that come due within these 5 ms fire in this same
    // turn. The loop must not block on the manual clock, as nothing would move the clock on while
    // it waits.
    if (clock_ != nullptr) clock_->AdvanceMs(5);
    const auto wait = clock_ != nullptr ? platform::EventLoop::Wait::Never : platform::EventLoop::Wait::WhenIdle;
    // Stays set: once the loop has quit, the later waits and awaits end at once.
    if (loop_->RunOnce(wait) == platform::EventLoop::TurnResult::Quit) hasQuit_ = true;
}

// Does nothing before Start has made the loop. Whatever the clock, the flush at the end puts
// window and sound calls into the trace.
void Session::Wait(uint32_t ms) {
    if (loop_ == nullptr) return;
    if (clock_ == nullptr) {
        RunFor(ms / 1000.0);  // the real clock: the loop runs that long
    } else {
        // Counts in the same 5 ms that Turn adds to the clock, and the two have to match. A wait
        // is rounded up to whole turns: Wait(12) runs for 0, 5 and 10 and moves the clock 15 ms,
        // and Wait(0) runs no turn.
        for (uint32_t done = 0; done < ms && !HasEnded(); done += 5) Turn();
    }
    FlushPlatformCalls();
}

void Session::RunFor(double seconds) {
    // The end is tested before each turn, so zero seconds run none.
    const uint64_t end = platform::MonotonicNs() + static_cast<uint64_t>(seconds * 1e9);
    while (!HasEnded() && platform::MonotonicNs() < end) Turn();
}

// The lobby and the server run in real time: on the manual clock each turn
// also lets a millisecond pass, so their messages can arrive.
void Session::RealTimeTurn() {
    Turn();
    if (clock_ != nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool Session::RunToEnd(double seconds) {
    // Real seconds, even on the manual clock. The result is false when they pass and the client is
    // still running.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (loop_ != nullptr && !HasEnded() && std::chrono::steady_clock::now() < end) RealTimeTurn();
    FlushPlatformCalls();
    return HasEnded();
}

// While the button is held the pointer moves on the screen, as in a drag
// that moves the window under it: points are taken in the client area as it
// stood at the press.
void Session::Move(int x, int y) {
    if (null_ == nullptr || !IsAlive()) return;
    // Where the client area's corner is on the screen at this moment, which during a drag is no
    // longer where it was at the press.
    const platform::IntPoint origin = Window()->ClientToScreen({0, 0});
    // Say the corner was at 100, 50 at the press and the window has since been dragged to 130, 50.
    // Move(10, 10) then goes to screen point 110, 60, which in the present client area is -20, 10.
    // Without the held button it would go to 140, 60, that is 10, 10.
    const platform::IntPoint screen = isHeld_ ? platform::IntPoint{x + pressOrigin_.x, y + pressOrigin_.y}
                                              : platform::IntPoint{x + origin.x, y + origin.y};
    x_ = screen.x - origin.x, y_ = screen.y - origin.y;
    // The backend's cursor and the mouse event have to name the same point, since code may read
    // either of them.
    null_->SetMousePosition(screen);
    null_->MoveMouse(Window()->NativeId(), x_, y_);
    Wait(10);
}

void Session::Down() {
    if (null_ == nullptr || !IsAlive()) return;
    isHeld_ = true;
    // Taken before the press is delivered, as the handlers of the press may begin to move the
    // window.
    pressOrigin_ = Window()->ClientToScreen({0, 0});
    null_->Press(Window()->NativeId(), platform::MouseButton::Left, x_, y_);
    Wait(10);
}

void Session::RightDown() {
    if (null_ == nullptr || !IsAlive()) return;
    // The right button does not count as held, so moves between its press and its release keep
    // following the window.
    null_->Press(Window()->NativeId(), platform::MouseButton::Right, x_, y_);
    Wait(10);
}

void Session::RightUp() {
    if (null_ == nullptr || !IsAlive()) return;
    null_->Release(Window()->NativeId(), platform::MouseButton::Right, x_, y_);
    Wait(10);
}

void Session::Wheel(int steps) {
    if (null_ == nullptr || !IsAlive()) return;
    // Turned at the place of the last Move, as the presses and releases are.
    null_->Wheel(Window()->NativeId(), x_, y_, steps);
    Wait(10);
}

void Session::Up() {
    if (null_ == nullptr || !IsAlive()) return;
    isHeld_ = false;
    // Released at x_, y_ as the last Move left them, so a script has to move the pointer to a new
    // place before a click there.
    null_->Release(Window()->NativeId(), platform::MouseButton::Left, x_, y_);
    Wait(10);
}

void Session::DoubleClick() {
    // Press and release each wait 10 ms, so on the manual clock the second press comes 20 ms after
    // the first. That gap has to stay within the engine's double-click time.
    Down();
    Up();
    Down();
    Up();
}

namespace {

// A sprite-font text of the match panels: its box when shown, and the frame
// of each character's glyph ("gap" for one its glyph set lacks).
void MatchTextLine(std::ostream& out, const char* name, const SpriteFontText* text, const std::string& shown) {
    // A hidden text leaves no line at all, so its appearance shows as a new line in the
    // comparison.
    if (text == nullptr || !text->IsShown()) return;
    out << "MatchText " << name << " " << text->GetLeft() << " " << text->GetTop() << " " << text->GetRight() << " "
        << text->GetBottom() << " frames";
    // The shown string is split again here and each character is looked up in the text's own glyph
    // set. Line breaks have no glyph and are passed over, so that they do not show as gaps.
    for (const GlyphChar& c : SplitGlyphText(shown)) {
        if (c.key == '\r' || c.key == '\n') continue;
        const ImageRef* glyph = text->FindGlyph(c.key);
        out << " " << (glyph != nullptr ? std::to_string(glyph->frame) : std::string("gap"));
    }
    out << "\n";
}

}  // namespace

const ButtonControl* Session::MatchButton(const std::string& which) const {
    // There is no panel without a frame, and the frame may have none either. An unknown name and a
    // button that was not made both give null too, so the caller has one test to make.
    const MatchPanelState* m = frame_ != nullptr ? frame_->GetMatchPanel() : nullptr;
    if (m == nullptr) return nullptr;
    if (which == "signup") return m->signUpButton;
    if (which == "giveup") return m->giveUpButton;
    if (which == "award") return m->awardButton;
    if (which == "exchange") return m->exchangeButton;
    if (which == "close") return m->closeButton;
    return nullptr;
}

// Describes the layout in text, one object to a line, for comparison beside a picture. Hidden or
// missing match objects are left out, while the splitter's arrow is listed in either case with its
// state at the end.
std::string Session::ObjectsText() {
    std::ostringstream out;
    const auto rect = [&out](const char* name, const Rect& r) {
        out << name << " " << r.left << " " << r.top << " " << r.right << " " << r.bottom << "\n";
    };
    if (frame_ == nullptr) return {};
    Rect r;
    // The comma makes both calls part of the if: GetRect fills r, and the line is written from it
    // at once, before the next object uses r again.
    if (frame_->GetMainGame() != nullptr) frame_->GetMainGame()->GetRect(&r), rect("MainGame", r);
    if (frame_->GetSubSystem() != nullptr) frame_->GetSubSystem()->GetRect(&r), rect("SubSystem", r);
    if (const MatchPanelState* m = frame_->GetMatchPanel()) {
        MatchTextLine(out, "countdown", m->countdownText, m->countdownShown);
        MatchTextLine(out, "fee", m->feeText, m->feeShown);
        MatchTextLine(out, "round", m->roundText, m->roundShown);
        MatchTextLine(out, "tablesLeft", m->tablesLeftText, m->tablesLeftShown);
        // The buttons, the result dialog and its dimmer while shown: box, z and
        // (the dimmer) opacity.
        const auto shown = [&out](const char* name, const SceneObject* o) {
            if (o == nullptr || !o->IsShown()) return;
            out << name << " " << o->GetLeft() << " " << o->GetTop() << " " << o->GetRight() << " " << o->GetBottom()
                << " z " << o->GetZ() << " alpha " << o->GetAlpha() << "\n";
        };
        for (const char* button : {"signup", "giveup", "award", "exchange", "close"})
            shown((std::string("MatchButton ") + button).c_str(), MatchButton(button));
        shown("MatchResultDlg", m->resultDialog);
        shown("MatchDimmer", m->dimmer);
    }
    if (CSplitterBar* bar = frame_->GetSplitter(); bar != nullptr && bar->GetArrow() != nullptr) {
        const CanvasObject* a = bar->GetArrow();
        out << "SplitterArrow " << a->GetLeft() << " " << a->GetTop() << " " << a->GetRight() << " " << a->GetBottom()
            << " frame " << bar->GetArrowFrame() << (bar->IsCollapsed() ? " collapsed" : " shown") << " z " << a->GetZ()
            << " body z " << bar->GetZ() << " layer " << a->GetLayer() << "/" << bar->GetLayer()
            << (a->IsShown() ? " visible" : " hidden") << "\n";
    }
    // The window's place on the screen, which shows a move or a maximise that the client
    // coordinates above cannot.
    if (IsAlive()) {
        const platform::IntRect w = Window()->ScreenRect();
        out << "Window " << w.left << " " << w.top << " " << w.right << " " << w.bottom << "\n";
    }
    return out.str();
}

bool Session::Dump(const std::string& path) {
    if (!IsAlive()) return false;
    // Lets the loop paint what the last step changed, four turns on the manual clock, before the
    // presented picture is read.
    Wait(20);
    platform::WindowSurface surface;
    if (!Window()->ReadPresented(surface)) return false;
    if (!platform::SaveFramePng(surface.View(), path, platform::PngAlpha::Opaque)) return false;
    // Written beside the picture under the same name with ".objects" added, from the same state,
    // as no turn runs between the two.
    std::ofstream objects(path + ".objects");
    objects << ObjectsText();
    return static_cast<bool>(objects);
}

// The line may have come in an earlier step: the lines since the last
// await's match count, and a match passes over those before it.
bool Session::AwaitLine(const std::string& words) {
    const auto seen = [&] {
        // Window and sound lines reach the list through the flush alone, so an await for one of
        // them depends on this call in each round.
        FlushPlatformCalls();
        for (size_t i = 0; i < unawaited_.size(); ++i) {
            const std::string& line = unawaited_[i];
            // The words must stand at the start of the line and end at a blank or at the line's
            // end. "event MainGame 5" so matches "event MainGame 5 0 0" but not "event MainGame 57
            // 0 0".
            if (line.rfind(words, 0) != 0 || (line.size() > words.size() && line[words.size()] != ' ')) continue;
            // The matched line goes together with those before it, so awaiting the same words
            // again needs a new line. The reference into the list is dead after this, which is why
            // the function returns at once.
            unawaited_.erase(unawaited_.begin(), unawaited_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return true;
        }
        return false;
    };
    // The manual clock stands still meanwhile: the scenes' timers keep their time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Looked at before any turn, so a line that is already there costs no waiting, and before
    // HasEnded, so the lines of the last turn still count after the window has closed.
    while (!seen()) {
        if (HasEnded() || std::chrono::steady_clock::now() >= giveUp) return false;
        if (clock_ == nullptr) {
            Turn();
            continue;
        }
        // Turn is not used on the manual clock because it would move that clock by 5 ms. The short
        // sleep gives the lobby and the server time to answer.
        if (loop_->RunOnce(platform::EventLoop::Wait::Never) == platform::EventLoop::TurnResult::Quit) hasQuit_ = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Carries out one script line that is already split into words; w needs at least the step's name.
// False ends the script, with the reason added to out.
bool Session::Step(const std::vector<std::string>& w, std::string& out) {
    // A missing number counts as 0, so steps that need one test the number of words themselves.
    const auto arg = [&w](size_t i) { return i < w.size() ? std::stoi(w[i]) : 0; };
    const auto fail = [&out](const std::string& why) {
        out += "error: " + why + "\n";
        return false;
    };
    // The test's own steps are asked first and can so take over a built-in name. isKnown tells a
    // step that failed from one that the extension does not know, which goes on to the list below.
    if (options_.extraStep) {
        bool isKnown = false;
        const bool ok = options_.extraStep(*this, w, out, isKnown);
        if (isKnown) return ok;
    }
    const std::string& op = w[0];
    // These steps feed events into the null backend; a real window takes its input from the window
    // system. Refusing them here keeps null_ from being used while it is null.
    const bool isPointer = op == "move" || op == "down" || op == "up" || op == "dblclick" || op == "key" ||
                           op == "rdown" || op == "rup" || op == "wheel";
    if (isPointer && null_ == nullptr) return fail(op + " needs the null backend");
    if (op == "move") {
        Move(arg(1), arg(2));
    } else if (op == "down") {
        Down();
    } else if (op == "up") {
        Up();
    } else if (op == "dblclick") {
        DoubleClick();
    } else if (op == "rdown") {
        RightDown();
    } else if (op == "rup") {
        RightUp();
    } else if (op == "wheel") {
        Wheel(arg(1));
    } else if (op == "wait") {
        Wait(static_cast<uint32_t>(arg(1)));
    } else if (op == "key") {
        // Down and up are both queued before the loop turns.
        null_->KeyDown(Window()->NativeId(), static_cast<uint16_t>(arg(1)));
        null_->KeyUp(Window()->NativeId(), static_cast<uint16_t>(arg(1)));
        Wait(10);
    } else if (op == "blur") {
        // The player turns to another window.
        if (null_ == nullptr) return fail("blur needs the null backend");
        // Focus on window 0 means that none of the session's windows has it.
        null_->SetFocusWindow(0);
    } else if (op == "await") {
        // await WORDS...: the loop runs in real time (the server's and the
        // lobby's messages arrive meanwhile) until a trace line begins with
        // the whole words WORDS, at most 10 s.
        if (w.size() < 2) return fail("await WORDS...");
        std::string wanted;
        // Joined by single blanks, as RunScript has split at any white space. A trace line with
        // two blanks in a row can therefore not be named past them.
        for (size_t i = 1; i < w.size(); ++i) wanted += (i > 1 ? " " : "") + w[i];
        if (!AwaitLine(wanted)) return fail("no trace line " + wanted);
    } else if (op == "find") {
        // find NAME: whether the object is there, with its centre and size.
        if (w.size() < 2 || frame_ == nullptr) return fail("find NAME");
        SceneObject* found = frame_->FindObjectByName(Gbk(w[1]).c_str());
        // Cut toward zero, so that a fraction of a pixel does not show in the trace.
        const auto number = [](double v) { return std::to_string(static_cast<int>(v)); };
        Trace("object " + w[1] +
              (found == nullptr ? std::string(" none")
                                : " at " + number(found->GetX()) + " " + number(found->GetY()) + " size " +
                                      number(found->GetWidth()) + " " + number(found->GetHeight())));
    } else if (op == "click") {
        // click BOX ok|cancel: a press and release where the box's button is drawn.
        if (w.size() < 3 || frame_ == nullptr || null_ == nullptr) return fail("click BOX ok|cancel (null backend)");
        auto* box = dynamic_cast<CSystemInfoBox*>(frame_->FindObjectByName(Gbk(w[1]).c_str()));
        // Any word other than "ok" means the cancel button. An object that is missing or is no
        // CSystemInfoBox ends in the same error as a missing button.
        ButtonControl* button = box == nullptr ? nullptr : w[2] == "ok" ? box->GetOkButton() : box->GetCancelButton();
        if (button == nullptr) return fail("no button " + w[2] + " on " + w[1]);
        // An object's X and Y are its centre, so the click lands on the button wherever the box
        // was placed.
        Move(static_cast<int>(button->GetX()), static_cast<int>(button->GetY()));
        Down();
        Up();
    } else if (op == "press") {
        // press signup|giveup|award|exchange|close: a click at the centre of
        // a match panel's button, wherever the layout put it.
        if (w.size() < 2 || frame_ == nullptr || null_ == nullptr) return fail("press BUTTON (null backend)");
        const ButtonControl* button = MatchButton(w[1]);
        // A button that is not made reports an error; one that is made but hidden is still clicked
        // at its place.
        if (button == nullptr) return fail("no match button " + w[1]);
        Move(static_cast<int>(button->GetX()), static_cast<int>(button->GetY()));
        Down();
        Up();
    } else if (op == "tablebutton") {
        // tablebutton X Y: a button on the table at that centre whose click
        // sends kLabTableButton to the main game (traced as its event).
        CMainGame* game = MainGame();
        if (w.size() < 3 || frame_ == nullptr || game == nullptr) return fail("tablebutton X Y");
        // The frame owns the button; the pointer is used to set it up and to show it.
        auto* button = frame_->AddObject(std::make_unique<ButtonControl>());
        if (button == nullptr) return fail("no button");
        ImageRef ref;
        frame_->GetImage(&ref, "btn_giveup", 0);
        const EngineMessage click(game->GetId(), kLabTableButton);
        button->Create(&ref, &click, 0, 0);
        button->SetName("LabTableButton");
        button->MoveTo(arg(1), arg(2));
        button->Show();
        button->Redraw();
        Wait(5);
    } else if (op == "shot") {
        if (w.size() < 2 || !Dump(w[1])) return fail("cannot dump");
    } else if (op == "send") {
        if (w.size() < 3 || frame_ == nullptr) return fail("send OBJECT CODE [P1 [P2]]");
        SceneObject* target = frame_->FindObjectByName(Gbk(w[1]).c_str());
        if (target == nullptr) return fail("no object " + w[1]);
        // Reads an event parameter: missing is 0, a number is taken as it is, and "heap:TEXT"
        // gives the address of a malloc copy in GBK, for events that carry text. The step keeps no
        // hold on the copy and does not free it. TEXT is a single word, as the line was split at
        // blanks.
        const auto u = [&w](size_t i) -> uintptr_t {
            if (i >= w.size()) return 0;
            if (w[i].rfind("heap:", 0) != 0) return static_cast<uintptr_t>(std::stoll(w[i]));
            const std::string text = Gbk(w[i].substr(5));
            char* copy = static_cast<char*>(std::malloc(text.size() + 1));
            if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
            return reinterpret_cast<uintptr_t>(copy);
        };
        // Sent straight to the object, so its handling is done when SendEvent returns; the wait
        // after it lets the events that follow from it run.
        target->SendEvent(EngineMessage(target->GetId(), static_cast<uint32_t>(std::stoul(w[2])), u(3), u(4)));
        Wait(5);
    } else if (op == "seat") {
        // seat CHAIR USERID NAME: a player at the table, for the boxes that name one.
        if (w.size() < 4 || arg(1) < 0 || arg(1) >= Application().GetChairCount()) return fail("seat CHAIR USERID NAME");
        UserRecord& user = Application().ChairUser(arg(1));
        user.userId = arg(2);
        // Cut to the field's size if it is longer, with the terminator kept.
        std::snprintf(user.userName, sizeof user.userName, "%s", Gbk(w[3]).c_str());
    } else if (op == "call") {
        if (w.size() < 3 || frame_ == nullptr) return fail("call OBJECT OPERATION ARGS");
        const std::string& object = w[1];
        const std::string& operation = w[2];
        CMainGame* game = MainGame();
        // Operations of the root scene. A name that this list does not know goes on to OpenBox,
        // which has the final say on whether it exists.
        if (object == "GameFrame") {
            if (operation == "ToggleMaximize")
                frame_->ToggleMaximize();
            else if (operation == "Minimize")
                frame_->Minimize();
            else if (operation == "ExitGame")
                frame_->ExitGame();
            else if (operation == "OpenShopPage")
                frame_->OpenShopPage(arg(3));
            else if (operation == "OpenShopHome")
                frame_->OpenShopHome();
            else if (operation == "ShowQuitConfirmBoard")
                frame_->ShowQuitConfirmBoard();
            else if (operation == "ShowSystemBoard")
                frame_->ShowSystemBoard(Gbk(w.size() > 3 ? w[3] : "").c_str(), 0x000000, w.size() > 4 ? arg(4) : 14);
            else if (operation == "Layout")
                frame_->OnLayout();
            else if (operation == "StartNotifyDownload" && Application().GetFrameWnd() != nullptr)
                Application().GetFrameWnd()->StartNotifyDownload();
            else if (operation == "SetPendingExitBox")
                frame_->SetPendingExitBox(frame_);
            else if (operation == "ShowExitState")
                Trace("exit state count " + std::to_string(GameState()->GetForceQuitCount()) + " tick " +
                      std::to_string(GameState()->GetLastExitRequestTick()) + " pending " +
                      (frame_->GetPendingExitBox() != nullptr ? "box" : "none"));
            else if (!OpenBox(w, out))
                return false;
        } else if (object == "MainGame" && game != nullptr) {
            // The operation's arguments start at the fourth word, so "call MainGame TakeAllowance
            // 3 1" gives 3 and 1; missing ones count as 0.
            if (operation == "ReadIdleSeconds")
                game->ReadIdleSeconds();
            else if (operation == "ArmIdleTimer")
                game->ArmIdleTimer();
            else if (operation == "CancelIdleTimer")
                game->CancelIdleTimer();
            else if (operation == "SendStateQuery")
                game->SendStateQuery();
            else if (operation == "QueryAllowance")
                game->QueryAllowance(arg(3));
            else if (operation == "TakeAllowance")
                game->TakeAllowance(arg(3), arg(4));
            else if (operation == "TakeAllowanceEx")
                game->TakeAllowanceEx(arg(3), arg(4));
            else if (operation == "TakeSilverReward")
                game->TakeSilverReward(arg(3));
            else
                return fail("no such call");
        } else if (object == "SplitterBar" && frame_->GetSplitter() != nullptr) {
            if (operation == "SetCollapsed")
                frame_->GetSplitter()->SetCollapsed(arg(3));
            else
                return fail("no such call");
        } else {
            return fail("no object " + object);
        }
        // One turn on the manual clock, so that messages the call has posted show in this step's
        // part of the trace and not in the next one's.
        Wait(5);
    } else {
        return fail("unknown step");
    }
    return true;
}

// The root scene's boxes, opened as their callers do: the application's
// message boxes and tips, another player's exit request as its notification
// gives it, the look-on user's card-view request as the table view passes it
// and the exit-reason box as the game's forced-exit request opens it.
bool Session::OpenBox(const std::vector<std::string>& w, std::string& out) {
    const auto fail = [&out](const std::string& why) {
        out += "error: " + why + "\n";
        return false;
    };
    const auto word = [&w](size_t i) { return i < w.size() ? Gbk(w[i]) : std::string(); };
    // Base 0 takes hexadecimal flags as well: "0x10" is 16, and a leading zero means octal, so
    // "010" is 8. Unlike in Step, a missing word gives the fallback and not 0.
    const auto number = [&w](size_t i, int fallback) { return i < w.size() ? std::stoi(w[i], nullptr, 0) : fallback; };
    const std::string& operation = w[2];
    // Both answers go to the root scene, so a click on the first button shows as "event GameFrame
    // 81000001" and on the second as "event GameFrame 81000002".
    const EngineMessage ok(frame_->GetId(), kLabBoxOk), cancel(frame_->GetId(), kLabBoxCancel);
    if (operation == "ShowMessageBox") {
        // ShowMessageBox TEXT [FLAGS [SECONDS [PICTURE]]]
        const std::string picture = word(6);
        // The script gives the flags before the seconds, the method takes them the other way
        // round. In "call GameFrame ShowMessageBox Hi 3 10" the flags are word 4, 3, and the
        // seconds word 5, 10. Left out, they are 1 and 0.
        frame_->ShowMessageBox(word(3).c_str(), &ok, &cancel, number(5, 0), number(4, 1),
                               picture.empty() ? nullptr : picture.c_str());
    } else if (operation == "ShowTip") {
        // ShowTip TEXT [SECONDS [FLAGS [PICTURE]]]
        const std::string picture = word(6);
        // Here the seconds come first in the script too: word 4 with 5 as fallback, then the flags
        // with 1.
        frame_->ShowTip(word(3).c_str(), number(4, 5), number(5, 1), picture.empty() ? nullptr : picture.c_str());
    } else if (operation == "ShowExitRequestBox") {
        // ShowExitRequestBox USERID [REASON]: the body as the dispatch copies it.
        std::vector<uint8_t> body(1025, 0);
        const int32_t user = number(3, 0);
        std::memcpy(body.data(), &user, sizeof user);
        // Cut to the record's limit before the copy. The body was filled with zeros, so the reason
        // ends in a zero byte without one being written.
        const std::string reason = word(4).substr(0, ExitRequestRecord::kMaxReasonBytes);
        std::memcpy(body.data() + ExitRequestRecord::kReasonOffset, reason.data(), reason.size());
        frame_->ShowExitRequestBox(body.data());
    } else if (operation == "ShowViewCardsRequestBox") {
        // ShowViewCardsRequestBox NAME [PICTURE]
        auto* box = frame_->AddObject(std::make_unique<CViewCardsRequestBox>());
        if (box == nullptr) return fail("no box");
        box->SetName("ViewCardsRequestBox");
        const std::string picture = word(4);
        // Named and filled before it is shown, so that the popup appears complete and later steps
        // can find it by its name.
        box->SetupRequest(word(3).c_str(), picture.empty() ? nullptr : picture.c_str(), &ok, &cancel);
        box->SetDraggable(1);
        frame_->PlaySound("SndHi", 1, nullptr);
        frame_->ShowPopupBox(box);
    } else if (operation == "OpenExitReasonBox") {
        // OpenExitReasonBox: 3 lines, 60 bytes, centred on the main game.
        if (OpenExitReasonBox(*frame_, Application().IsSilverRoom()) == nullptr) return fail("no box");
    } else if (operation == "OpenSafeBox") {
        // OpenSafeBox: the balance read from the connection (200040).
        CSafeBoxDlg* box = OpenSafeBox(*frame_);
        // Opening can fail when the balance request is refused, and then there is no box to read
        // from.
        if (box == nullptr) return fail("the safe box did not open");
        Trace("safebox balance " + std::to_string(box->GetBalance()));
    } else if (operation == "OpenKeyPad") {
        // OpenKeyPad CHALLENGE [MODE]
        if (OpenKeyPad(*frame_, number(3, 0), number(4, 1)) == nullptr) return fail("no pad");
    } else {
        return fail("no such call");
    }
    return true;
}

bool Session::RunScript(const std::string& path, std::string& out) {
    std::ifstream in(path);
    if (!in) {
        out += "error: cannot read " + path + "\n";
        return false;
    }
    for (std::string line; std::getline(in, line);) {
        // A hash cuts the line wherever it stands, inside a text as well, so step arguments cannot
        // contain one.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        // The step is repeated in the output after ">", and its trace lines follow indented, so
        // each line can be put down to the step that caused it.
        out += ">";
        for (const std::string& s : w) out += " " + s;
        out += "\n";
        const bool ok = Step(w, out);
        // Printed before the result is looked at, so a failed step still shows what happened up to
        // the failure.
        for (const std::string& t : TakeTrace()) out += "  " + t + "\n";
        if (!ok) return false;
        // The window closed (the frame's objects went with it), or the loop quit.
        if (HasEnded()) break;
    }
    // A script whose window closed early also ends here with true; the steps left over are not run
    // and not reported.
    return true;
}

// The root scene derives from CGameFrame directly and so traces its events itself, in the form
// that Traced uses for the other scenes.
int LabFrame::OnEvent(const EngineMessage& m) {
    session_.Trace("event GameFrame " + std::to_string(m.code) + " " + Param(m.param1) + " " + Param(m.param2));
    return CGameFrame::OnEvent(m);
}

void LabFrame::LoadSkinPackages() {
    const std::string dir = platform::ProgramDir();
    for (const Package& p : kPackages) {
        // A package whose option is off is passed over, and the rest keep their order.
        if (p.isLoaded != nullptr && !p.isLoaded(session_.GetOptions())) continue;
        // The folder is converted before the two are joined, because the package path is GBK
        // already and must not be converted a second time.
        const std::string path = Gbk(dir) + p.path;
        if (!LoadPackageFile(path.c_str())) {
            // The module answers counts, not ZENTRIX_RETURN_OK: a missing file
            // shows as missing names when they are looked up.
        }
    }
}

void LabFrame::CreateFrameButtons() {
    // Set before the base makes its buttons, so the base finds the tracing splitter in place. The
    // test keeps a second call from adding another one.
    if (GetSplitter() == nullptr) SetSplitter(AddObject(std::make_unique<LabSplitter>(session_, this)));
    CGameFrame::CreateFrameButtons();
}

void LabFrame::CreateScenes() {
    // The options are tried in a fixed order: a scene supplied by the test, then the bars panel,
    // then the chat panel, and a plain panel when none is chosen. A supplied scene so wins even if
    // the others are set too.
    if (session_.GetOptions().makeSubSystem) {
        SetSubSystem(AddObject(session_.GetOptions().makeSubSystem(session_)));
    } else if (session_.GetOptions().isBarsPanel) {
        auto bars = std::make_unique<Traced<CBarsSubSystem>>(session_, "SubSystem");
        // Given to the panel before it moves into the frame, after which bars is empty. The pages
        // get a null first argument and a function that writes their lines into the trace.
        bars->SetPageFactory([this] {
            return std::make_unique<CAdvertWebPage>(
                nullptr, [this](const std::string& line) { session_.Trace("page " + Utf8(line.c_str())); });
        });
        SetSubSystem(AddObject(std::move(bars)));
    } else if (session_.GetOptions().isChatPanel) {
        SetSubSystem(AddObject(std::make_unique<Traced<CSubSystem>>(session_, "SubSystem")));
    } else {
        SetSubSystem(AddObject(std::make_unique<Traced<PanelObject>>(session_, "SubSystem")));
    }
    // The side panel is added before the main game in every case, so the order in which the frame
    // holds the two does not depend on the options.
    if (session_.GetOptions().makeMainGame) {
        SetMainGame(AddObject(session_.GetOptions().makeMainGame(session_)));
    } else {
        SetMainGame(AddObject(std::make_unique<LabMainGame>(session_, "MainGame")));
    }
}

ImageRef* LabFrame::GetImage(ImageRef* out, const char* name, int frame) {
    // Looked up first and then tested, as in LabSplitter::GetImage: names that the loaded packages
    // lack show up here, when they are used.
    CGameFrame::GetImage(out, name, frame);
    if (out->descriptor == nullptr) session_.Trace("missing image " + Utf8(name));
    return out;
}

void LabFrame::ShowMessageBox(const char* text, const EngineMessage* okEvent, const EngineMessage* cancelEvent,
                              int seconds, int flags, const char* picture) {
    // Traced before the base opens the box, so image and sound lines caused by the box come after
    // it. The text stands in brackets because it may contain blanks.
    session_.Trace("box ShowMessageBox [" + Utf8(text) + "] " + MessageText(okEvent) + " " + MessageText(cancelEvent) +
                   " " + std::to_string(seconds) + " " + std::to_string(flags) + " " + Utf8(picture));
    CGameFrame::ShowMessageBox(text, okEvent, cancelEvent, seconds, flags, picture);
}

void LabFrame::ShowTip(const char* text, int seconds, int flags, const char* picture) {
    // Seconds and flags are written in the order of the parameters, followed by the picture or
    // "(null)".
    session_.Trace("box ShowTip [" + Utf8(text) + "] " + std::to_string(seconds) + " " + std::to_string(flags) + " " +
                   Utf8(picture));
    CGameFrame::ShowTip(text, seconds, flags, picture);
}

void LabFrame::ShowChoiceBox(const char* text, const char* link, int signFlag, int seconds, int flags,
                             const char* picture, const char* okImage, const char* cancelImage) {
    // The link and both button images are optional and show as "(null)" when they are left out, so
    // the number of fields in the line stays the same.
    session_.Trace("box ShowChoiceBox [" + Utf8(text) + "] " + Utf8(link) + " " + std::to_string(signFlag) + " " +
                   std::to_string(seconds) + " " + std::to_string(flags) + " " + Utf8(picture) + " " + Utf8(okImage) +
                   " " + Utf8(cancelImage));
    CGameFrame::ShowChoiceBox(text, link, signFlag, seconds, flags, picture, okImage, cancelImage);
}

}  // namespace framelab

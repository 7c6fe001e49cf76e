#pragma once
// The main window's root scene, "GameFrame": the window's own frame (top bar,
// borders, buttons), the table background and the splitter, and the parent of
// the two scenes that fill the window, "MainGame" (the table) and "SubSystem"
// (the side panel). The application, the notification dispatch and the
// requests reach the table's scenes through its relays and show their boxes
// through it. The game derives its own root scene from it.
//
// The operations below are declared in slot order. The user list's player
// panels are not the frame's: they keep an empty default here, so that
// callers and tests can already reach them. The tournament's match panels
// live in MatchPanel.cpp, made only in match mode.
//
// Layout: the top bar (25 high from "Frame_Top"), thin borders left, right
// and bottom (3 from "Frame_Left", "Frame_Right", "Frame_Bottom"), the main
// game scene from (4, 25) to the splitter, the splitter ("左右分隔条_bg"
// wide), the side panel to W - 4, all down to H - 4.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/EngineMessage.h"
#include "engine/PanelObject.h"
#include "frame/LobbyRecords.h"
#include "frame/PlatformUtils.h"
#include "frame/ui/FrameLinks.h"

class ButtonControl;
class CanvasObject;
class CPlayerPanels;
class CSplitterBar;
class SceneObject;
struct MatchPanelState;

// Engine integer settings the root scene writes at creation for the bars.
inline constexpr uint32_t FRAME_PROP_TAB_HEIGHT = 50007;
inline constexpr uint32_t FRAME_PROP_HEADER_ROW_HEIGHT = 50008;
inline constexpr uint32_t FRAME_PROP_SCORE_ROW_HEIGHT = 50009;
inline constexpr uint32_t FRAME_PROP_SCORE_COLUMN_WIDTH = 50010;
inline constexpr uint32_t FRAME_PROP_SCROLLBAR_HEIGHT = 50011;
inline constexpr uint32_t FRAME_PROP_BOX_COUNTER = 50012;
inline constexpr uint32_t FRAME_PROP_OWN_NAME_COLOR = 50013;
inline constexpr uint32_t FRAME_PROP_OTHER_NAME_COLOR = 50014;

// The events the root scene relays to its child scenes.
inline constexpr uint32_t FRAME_EVENT_MAIN_GAME_RESET = 80000003;
inline constexpr uint32_t FRAME_EVENT_ENTER_WAITING = 80000011;
inline constexpr uint32_t FRAME_EVENT_ENTER_RESUME = 80000012;
inline constexpr uint32_t FRAME_EVENT_ENTER_RUNNING = 80000013;
inline constexpr uint32_t FRAME_EVENT_PLAYER_ENTER = 80000014;
inline constexpr uint32_t FRAME_EVENT_LOOKON_ENTER = 80000015;
inline constexpr uint32_t FRAME_EVENT_PLAYER_LEAVE = 80000016;
inline constexpr uint32_t FRAME_EVENT_LOOKON_LEAVE = 80000017;
inline constexpr uint32_t FRAME_EVENT_TABLE_SEATED = 80000018;
inline constexpr uint32_t FRAME_EVENT_USERS_CHANGED = 80000019;
inline constexpr uint32_t FRAME_EVENT_TABLE_CHANGED = 80000020;
inline constexpr uint32_t FRAME_EVENT_SILVER_CHANGED = 80000021;
inline constexpr uint32_t FRAME_EVENT_NAMES_CHANGED = 80000062;
inline constexpr uint32_t FRAME_EVENT_OPEN_SETTINGS = 80000084;
inline constexpr uint32_t FRAME_EVENT_ASSET_GAIN = 80000104;

// The root scene's own command codes (its OnEvent table).
inline constexpr uint32_t FRAME_CMD_EXIT_REASON_OK = 80000008;
inline constexpr uint32_t FRAME_CMD_EXIT_REASON_CANCEL = 80000009;
inline constexpr uint32_t FRAME_CMD_ANSWER_EXIT_REQUEST = 80000010;
inline constexpr uint32_t FRAME_CMD_SETTINGS = 80000086;
inline constexpr uint32_t FRAME_CMD_HELP = 80000087;
inline constexpr uint32_t FRAME_CMD_SHOP = 80000088;
inline constexpr uint32_t FRAME_CMD_CLOSE = 80000089;
inline constexpr uint32_t FRAME_CMD_EXIT_GAME = 80000090;
inline constexpr uint32_t FRAME_CMD_CLOSE_CLIENT = 80000091;
inline constexpr uint32_t FRAME_CMD_FIT = 80000094;
inline constexpr uint32_t FRAME_CMD_MINIMIZE = 80000095;
inline constexpr uint32_t FRAME_CMD_DRAG_MOVE = 80000096;
inline constexpr uint32_t FRAME_CMD_DRAG_BEGIN = 80000097;
inline constexpr uint32_t FRAME_CMD_DRAG_END = 80000098;

// The match panels' events and commands.
inline constexpr uint32_t FRAME_EVENT_ARRANGE_TABLE = 80000002;
inline constexpr uint32_t FRAME_CMD_MATCH_QUERY = 80000006;
inline constexpr uint32_t FRAME_CMD_MATCH_TABLE_REQUEST = 80000024;
inline constexpr uint32_t FRAME_EVENT_MATCH_BEGIN = 80000025;
inline constexpr uint32_t FRAME_CMD_MATCH_OVER_SHOW = 80000027;
inline constexpr uint32_t FRAME_EVENT_SIGNUP_COUNT = 80000028;
inline constexpr uint32_t FRAME_CMD_MATCH_RESULT_SHOW = 80000029;
inline constexpr uint32_t FRAME_EVENT_BIND_OWN_BOARD = 80000030;
inline constexpr uint32_t FRAME_CMD_SIGN_UP = 80000039;
inline constexpr uint32_t FRAME_CMD_GIVE_UP = 80000040;
inline constexpr uint32_t FRAME_CMD_COUNTDOWN_STEP = 80000045;
inline constexpr uint32_t FRAME_EVENT_REFRESH_OWN_BOARD = 80000052;
inline constexpr uint32_t FRAME_EVENT_STOP_TURN_CLOCK = 80000053;
inline constexpr uint32_t FRAME_CMD_AWARD_PAGE = 80000099;
inline constexpr uint32_t FRAME_CMD_EXCHANGE_PAGE = 80000100;

class CGameFrame : public PanelObject {
public:
    static constexpr int kDefaultTopHeight = 25;
    static constexpr int kDefaultSideBorderWidth = 3;
    static constexpr int kDefaultBottomHeight = 3;
    // The canvas fill of a frame part whose image is missing (a COLORREF).
    static constexpr COLORREF kMissingFill = 0x4CB122;

    CGameFrame();
    ~CGameFrame() override;
    CGameFrame(const CGameFrame&) = delete;
    CGameFrame& operator=(const CGameFrame&) = delete;

    int OnCreate() override;
    int OnEvent(const EngineMessage& message) override;
    void OnLayout() override;
    // The lobby's enter-game data was accepted: the child scenes are ready,
    // then the application enters the server's game.
    void OnReady() override;

    virtual void InitLayoutProperties();
    virtual void LoadSkinPackages() {}
    virtual void CreateTableBackground();
    virtual void CreateFrameBorder();
    virtual void CreateLeftBorder();
    virtual void CreateRightBorder();
    virtual void CreateBottomBorder();
    virtual void PlaceSplitter();
    virtual void CreateFrameButtons();
    virtual void CreateScenes() {}
    // Store a child scene (the caller registered it under this scene) and name it.
    virtual void SetMainGame(PanelObject* scene);
    virtual void SetSubSystem(PanelObject* scene);
    virtual int GetDefaultSidePanelWidth();

    // Table-entry results relayed to the child scenes.
    virtual void OnEnterWaiting();
    virtual void OnEnterResume();
    virtual void OnEnterRunning();

    // Match panel states (MatchPanel.cpp); each does nothing outside match mode.
    virtual void OnMatchLogin();
    virtual void ShowNoSignUp();
    virtual void ShowEliminated();
    virtual void ShowMatchEnded();
    virtual void ShowMatchLate();
    virtual void ShowSystemCancelled();
    virtual void ShowSelfCancelled();
    virtual void ShowSignUpAwaitingCheck();
    virtual void ShowSignUpRejected();
    virtual void ShowMatchStarted();
    virtual void ShowSignUpOk();
    virtual void ShowQuitOk();

    virtual void RequestExit() {}
    // Leaves the table and closes the client, or shows the server's refusal.
    virtual void ExitGame();
    // The shop page of a clothes id (nothing for a negative id).
    virtual void OpenShopPage(int clothesId);
    virtual void ReservedUserCommand(int /*userId*/) {}
    // Match sign-up and give-up: the request, then the button rests 5 s.
    virtual void SignUp();
    virtual void GiveUp();
    // The player detail board from a player board.
    virtual void ShowPlayerCardAt(int userId, int x, int y);
    virtual void HidePlayerCard(int userId);

    // Window operations of the captionless window.
    virtual void ToggleMaximize();
    virtual void Minimize();
    virtual void DragMove();
    // The point is in client coordinates.
    virtual void BeginDrag(int x, int y);
    virtual void EndDrag();
    virtual void OpenSettings();
    virtual void OpenHelpPage() {}
    virtual void OpenShopHome();
    virtual int GetFittedWidth();
    virtual int GetFittedHeight() { return 600; }

    virtual void ShowPlayerBoardAt(int userId, int x, int y);
    // Places the board at the table's right edge, keeping its pinned state.
    virtual void PlacePlayerBoard();
    virtual void ShowAutoPlayAnimation(int /*on*/) {}

    // System message boxes. Button messages are engine messages sent when the
    // button is pressed; an empty message does nothing.
    // Each opens a CSystemInfoBox centred on the screen (GameFrameBoxes.cpp).
    virtual void ShowMessageBox(const char* text, const EngineMessage* okEvent, const EngineMessage* cancelEvent,
                                int seconds, int flags, const char* picture);
    virtual void ShowTip(const char* text, int seconds, int flags, const char* picture);
    virtual void ShowChoiceBox(const char* text, const char* link, int signFlag, int seconds, int flags,
                               const char* picture, const char* okImage, const char* cancelImage);

    // Match results and the player panels.
    // The record is a whole result (224 bytes) or match-over (40 bytes) record.
    virtual void ShowMatchResult(const uint8_t* record);
    virtual void ShowMatchOver(const uint8_t* record);
    virtual void HideMatchEndText();
    // While the detail board is shown: the connection's user action with the
    // shown user.
    virtual void SendBoardUserAction(int userId, int action);
    virtual void ShowPlayerDetail(int /*userId*/) {}
    virtual void ShowPlayerDetailFromRecord(const UserRecord* user);
    // Re-asks the card of the user the player detail board shows.
    virtual void RefreshPlayerDetail();
    virtual void ShowMatchWelcome();

    // A centred notice board with one line of text.
    virtual void ShowSystemBoard(const char* text, COLORREF colour, int size);

    // Match notifications; each takes the notification's body, which the
    // dispatch pads with zeros to at least the record's size.
    virtual void ShowRoundBanner();
    virtual void OnMatchBegin(const uint8_t* body);
    virtual void ShowMatchTablesLeft(const uint8_t* body);
    // Its first 160 bytes are read.
    virtual void OnMatchNotice(const uint8_t* body);
    virtual void QueueMatchOver(const uint8_t* body);
    virtual void QueueMatchNotice2(const uint8_t* body);

    // User and table events relayed to the child scenes. The records are the
    // application's own 320-byte user records.
    virtual void OnPlayersListed();
    virtual void OnPlayerEnter(UserRecord* user);
    virtual void OnPlayerLeave(UserRecord* user);
    virtual void OnLookOnEnter(UserRecord* user);
    // Zeroes the caller's record once the side panel has had it.
    virtual void OnLookOnLeave(UserRecord* user);
    // Another player's exit request (the 201212 body).
    virtual void ShowExitRequestBox(const uint8_t* body);
    virtual void OnTableUsersChanged();
    virtual void OnUserSilverChanged(const void* record);
    virtual void OnUserInfoChanged(const void* record);
    virtual void OnUserNamesChanged(const void* record);
    virtual void NotifyMainGameReset();

    // The window is maximised when its rectangle has the work area's size;
    // the answer is kept.
    bool IsMaximized();
    // The width the side panel takes now (0 collapses it).
    void SetSidePanelWidth(int width) { visibleSidePanelWidth_ = width; }
    // Slides a box in from below the bottom-right corner, then flashes the window.
    void ShowPopupBox(SceneObject* box);
    void ShowQuitConfirmBoard();

    PanelObject* GetMainGame() const { return mainGame_; }
    PanelObject* GetSubSystem() const { return subSystem_; }
    CSplitterBar* GetSplitter() const { return splitter_; }
    int GetSidePanelWidth() const { return sidePanelWidth_; }
    int GetVisibleSidePanelWidth() const { return visibleSidePanelWidth_; }
    int GetFittedX() const { return fittedX_; }
    int GetFittedY() const { return fittedY_; }
    SceneObject* GetPendingExitBox() const { return pendingExitBox_; }
    void SetPendingExitBox(SceneObject* box) { pendingExitBox_ = box; }
    // The player detail board and the character pictures (PlayerPanels.h),
    // made on first use.
    CPlayerPanels& PlayerPanels();
    // The lobby's user card: the detail board at the cursor.
    void ShowLobbyUserCard(const UserRecord& user);
    // The requests and services around the frame (FrameLinks.h).
    FrameLinks& Links() { return links_; }
    // The shop site's root address (a setting); empty opens no page.
    void SetShopRoot(std::string root) { shopRoot_ = std::move(root); }
    // The match panels' objects and state; none outside match mode.
    MatchPanelState* GetMatchPanel() const { return match_.get(); }

protected:
    // A game derives its splitter: it sets it before the frame buttons are made.
    void SetSplitter(CSplitterBar* splitter) { splitter_ = splitter; }
    // The main window's place: moves and sizes it, or minimises it.
    void PlaceMainWindow(int x, int y, int width, int height);
    // The work area, the main window's rectangle and the cursor.
    platform::IntRect WorkArea();
    platform::IntRect MainWindowRect();
    platform::IntPoint CursorPosition();
    // A game's maximise branch: the maximised state with its side-panel width,
    // and the fit button's picture.
    void SetMaximizedSidePanel(int width) {
        isMaximized_ = true;
        sidePanelWidth_ = visibleSidePanelWidth_ = width;
    }
    void ShowFitButtonImage(const char* image);

private:
    // Sends the event to the main game scene, then to the side panel;
    // `alsoUsersChanged` adds 80000019 to the side panel alone.
    void Relay(uint32_t code, uintptr_t param1, bool alsoUsersChanged);
    void PostClose();
    // The match part of creation, layout and the event table (MatchPanel.cpp).
    void CreateMatchPanel();
    void LayoutMatchPanel(const Rect& main);
    bool OnMatchEvent(const EngineMessage& message);
    ButtonControl* AddFrameButton(ButtonControl*& button, const char* image, uint32_t click);
    // Width and height of a skin image, 0 when it is missing.
    int ImageWidth(const char* name);
    int ImageHeight(const char* name);
    // The image's canvas for a border, created on first use.
    CanvasObject* BorderCanvas(CanvasObject*& canvas, const char* image, int width, int height);
    int TopHeight();
    void PaintBorder(CanvasObject* canvas, const char* image, const Rect& place, double z,
                     const std::function<void(CanvasObject&)>& extra = {});

    PanelObject* mainGame_ = nullptr;  // registered children: the object module owns them
    PanelObject* subSystem_ = nullptr;
    int sidePanelWidth_ = 250;
    int visibleSidePanelWidth_ = 250;
    CanvasObject* topBar_ = nullptr;
    CanvasObject* leftBorder_ = nullptr;
    CanvasObject* rightBorder_ = nullptr;
    CanvasObject* bottomBorder_ = nullptr;
    CanvasObject* titleCanvas_ = nullptr;
    ButtonControl* closeButton_ = nullptr;
    ButtonControl* fitButton_ = nullptr;
    ButtonControl* minimizeButton_ = nullptr;
    ButtonControl* settingsButton_ = nullptr;
    ButtonControl* helpButton_ = nullptr;
    ButtonControl* shopButton_ = nullptr;
    CSplitterBar* splitter_ = nullptr;
    bool isMaximized_ = true;
    int fittedX_ = 100;
    int fittedY_ = 100;
    int dragAnchorX_ = -1;
    int dragAnchorY_ = -1;
    CanvasObject* quitBoard_ = nullptr;
    CanvasObject* systemBoard_ = nullptr;
    SceneObject* pendingExitBox_ = nullptr;
    FrameLinks links_;
    std::string shopRoot_;
    std::unique_ptr<MatchPanelState> match_;
    // Defined where CPlayerPanels is complete (the destructor is out of line).
    std::unique_ptr<CPlayerPanels> playerPanels_;
};

// The rectangle of the main window's root scene's main game scene (or side
// panel), or the root scene's own when that child does not exist.
Rect GetMainGameRect();
Rect GetSubSystemRect();

#pragma once
// The side panel's scene, "SubSystem": the bars in one column (advert or
// match list bar, user list bar, chat box, input bar) over a backdrop, and the
// one place where every chat and system line of the client is worded.
//
// The bars are found by object name; a missing one is skipped by every
// operation. The user list, advert and match list bars belong to other parts
// of the client: their creation slots return null here and a derived scene
// fills them. A slot that makes its bar adds it to this scene (AddObject) and
// returns it; the scene then names it.
//
// Layout: each bar takes the scene's width, stacked from the scene's top by
// the heights below whether or not the bar exists yet, so a bar created later
// lands where the others expect it; the input bar sits on the scene's bottom.
//
// OnEvent answers 1 for every code: no event sent here is passed on.
//
// Thread rule: main thread, inside the engine lock.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/PanelObject.h"
#include "frame/LobbyRecords.h"

class CanvasObject;
class ButtonControl;
class CChatBox;
class CGameApp;
class CInputBar;

// The bar buttons' events.
inline constexpr uint32_t BAR_EVENT_CLEAR_CHAT = 19840395;
inline constexpr uint32_t BAR_EVENT_FACE_BUTTON = 19840396;
inline constexpr uint32_t BAR_EVENT_SCREENSHOT = 19840397;
inline constexpr uint32_t BAR_EVENT_COMPLAINT = 19840398;
inline constexpr uint32_t BAR_EVENT_SAFE_BOX = 19840399;
inline constexpr uint32_t BAR_EVENT_USER_ACTION = 19840401;

// The events the scene words as lines or acts on; a record's body length,
// when the sender knows it, comes in param2 (0: the record's own size).
inline constexpr uint32_t FRAME_EVENT_CHAT_LINE = 80000057;
inline constexpr uint32_t FRAME_EVENT_CHAT_OTHER = 80000058;
inline constexpr uint32_t FRAME_EVENT_CHAT_SELF = 80000059;
inline constexpr uint32_t FRAME_EVENT_ANNOUNCEMENT = 80000060;
inline constexpr uint32_t FRAME_EVENT_MEMBER_SKILL = 80000061;
inline constexpr uint32_t FRAME_EVENT_LOTTERY_STATUS = 80000066;
inline constexpr uint32_t FRAME_EVENT_LOTTERY_STATUS2 = 80000067;
inline constexpr uint32_t FRAME_EVENT_LOTTERY_WIN = 80000068;
inline constexpr uint32_t FRAME_EVENT_LOTTERY_BROADCAST = 80000069;
inline constexpr uint32_t FRAME_EVENT_SYSTEM_NOTICE = 80000070;
inline constexpr uint32_t FRAME_EVENT_TASK_REWARD_FAILED = 80000071;
inline constexpr uint32_t FRAME_EVENT_NOTIFY_TEXT = 80000072;
inline constexpr uint32_t FRAME_EVENT_FACE_SEND = 80000073;
inline constexpr uint32_t FRAME_EVENT_FACE_PICKED = 80000074;
inline constexpr uint32_t FRAME_EVENT_INPUT_ENTER = 80000075;
inline constexpr uint32_t FRAME_EVENT_SEND_CHAT = 80000076;
inline constexpr uint32_t FRAME_EVENT_QUICK_CHAT = 80000077;
inline constexpr uint32_t FRAME_EVENT_QUICK_PHRASE = 80000078;
inline constexpr uint32_t FRAME_EVENT_CLEAR_CHAT = 80000083;

// Object names of the side panel's bars.
inline constexpr const char* kOperateBarName = "OpereateBar";
inline constexpr const char* kAdvertBarName = "AdvertBar";
inline constexpr const char* kScoreBarName = "ScoreBar";
inline constexpr const char* kUserListBarName = "UserListBar";
inline constexpr const char* kMatchListBarName = "MatchListBar";
inline constexpr const char* kChatBoxName = "ChatBox";
inline constexpr const char* kInputBarName = "InputBar";

class CSubSystem : public PanelObject {
public:
    CSubSystem() = default;
    ~CSubSystem() override;
    CSubSystem(const CSubSystem&) = delete;
    CSubSystem& operator=(const CSubSystem&) = delete;

    // Creates the backdrop and the bars (outside match mode the advert and
    // user list bars, in match mode the match list bar), then the chat box
    // and the input bar with its buttons.
    int OnCreate() override;
    int OnEvent(const EngineMessage& message) override;
    void OnLayout() override;
    // The game was entered; the game words its welcome line.
    virtual void ShowWelcome() {}

    // Bar creation slots: each makes its bar, adds it to this scene and
    // returns it (null: no such bar). The scene names what they return.
    virtual PanelObject* CreateAdvertBar() { return nullptr; }
    virtual PanelObject* CreateOperateBar() { return nullptr; }
    virtual PanelObject* CreateUserListBar() { return nullptr; }
    // Any scene object: the match list bar is a control, which the layout
    // moves and sizes (a panel slot still overrides it, returning a panel).
    virtual SceneObject* CreateMatchListBar() { return nullptr; }

    // Chat box and input bar creation (the scene names what they return).
    virtual CChatBox* CreateChatBox();
    // The input bar and its system buttons, then the quick-chat phrases.
    virtual CInputBar* CreateSystemButtons();
    virtual void AddQuickChatPhrases() {}
    // The safe-box button (a silver-room player's): the quick silver menu.
    virtual void OnSafeBoxButton();
    virtual void SetupQuickSilver();

    // The chat view.
    virtual void ClearChat();
    // A JPEG of the window into the program folder's temp/, and a line with a
    // link to that folder (the folder as text when its path would break the
    // link), or the failure line when nothing was written.
    virtual void SaveScreenshot();
    virtual void OpenComplaintPage();
    // A face from the picker: inserted into the input (insertOnly, or the
    // input already holds text), else sent at once.
    virtual void OnFaceChosen(const char* code, uintptr_t picker, int insertOnly);
    // The user's own chat text: cut to 60 bytes (250 for a member) on a
    // character boundary, at most one text every 2000 ms (special users and
    // offline play excepted), then the server gets it as typed.
    virtual void SendChatText(const char* text);
    virtual void AddOtherChatLine(const uint8_t* record, size_t length);
    virtual void AddChatSelfLine(const uint8_t* record, size_t length);
    virtual void AddNoticeText(const char* text);
    virtual void AddMemberSkillLines(const uint8_t* record, size_t length);
    virtual void AddPlayerEnterLine(const UserRecord* user);
    virtual void AddPlayerLeaveLine(UserRecord* user);
    virtual void AddLookOnEnterLine(const UserRecord* user);
    virtual void AddLookOnLeaveLine(const UserRecord* user);
    virtual void AddSeatAssignedLine();
    virtual void AddTableChangedLine();
    virtual void AddSilverChangeLine(const uint8_t* record, size_t length);
    virtual void AddAssetGainLine(const uint8_t* record, size_t length);
    virtual void AddLotteryStatusLine(const uint8_t* record, size_t length);
    virtual void AddLotteryStatus2Line(const uint8_t* record, size_t length);
    virtual void AddLotteryWinLine(const uint8_t* record, size_t length);
    virtual void AddLotteryBroadcastLine(const uint8_t* record, size_t length);
    virtual void AddSystemNoticeLine(const uint8_t* record, size_t length);
    virtual void AddTaskRewardFailedLine(const uint8_t* record, size_t length);

    // Bar heights in pixels.
    virtual int GetAdvertBarHeight();
    virtual int GetOperateBarHeight();
    virtual int GetMatchListBarHeight();
    virtual int GetUserListBarHeight();
    virtual int GetUserListRowHeight();
    virtual int GetChatBoxHeight();
    virtual int GetInputBarHeight();

    // A child bar by object name, null when it is missing.
    SceneObject* FindBar(const char* name);
    CanvasObject* GetBackdrop() const { return backdrop_; }
    CChatBox* GetChatBox();
    CInputBar* GetInputBar();
    uint32_t GetLastChatTick() const { return lastChatTick_; }
    // The platform's service host (for the complaint page), e.g. "http://host".
    void SetServiceHost(std::string host) { serviceHost_ = std::move(host); }

protected:
    // Appends a line through the application (which returns it as 80000057),
    // or straight to the chat box without one.
    void AddLine(const std::string& line);
    // The user's name, title and chat text as markup shows them exactly.
    std::string NameOf(int userId);
    std::string TitleOf(int userId);
    // Height of a skin image, 0 when it is missing.
    int SkinImageHeight(const char* name);
    int ChairCount();
    bool IsMatchMode();
    // Places a bar, when it exists: a panel gets the rectangle (and lays
    // itself out), any other object is moved and sized.
    static void PlaceBar(SceneObject* bar, const Rect& rect);

private:
    void CreateBackdrop();
    void DrawBackdrop(int width, int height);
    void AddBar(SceneObject* bar, const char* name);
    ButtonControl* AddSystemButton(CInputBar& bar, const char* image, const char* name, uint32_t click,
                                   const char* tip);

    CanvasObject* backdrop_ = nullptr;
    uint32_t lastChatTick_ = 0;
    bool hasChatted_ = false;
    std::string serviceHost_;
};

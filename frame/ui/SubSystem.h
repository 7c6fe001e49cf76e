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
#include <cstdint>

#include "engine/PanelObject.h"

class CanvasObject;
class CGameApp;

// The bar buttons' events.
inline constexpr uint32_t BAR_EVENT_CLEAR_CHAT = 19840395;
inline constexpr uint32_t BAR_EVENT_FACE_BUTTON = 19840396;
inline constexpr uint32_t BAR_EVENT_SCREENSHOT = 19840397;
inline constexpr uint32_t BAR_EVENT_COMPLAINT = 19840398;
inline constexpr uint32_t BAR_EVENT_SAFE_BOX = 19840399;
inline constexpr uint32_t BAR_EVENT_USER_ACTION = 19840401;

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
    virtual PanelObject* CreateMatchListBar() { return nullptr; }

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

protected:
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
    void AddBar(PanelObject* bar, const char* name);

    CanvasObject* backdrop_ = nullptr;
};

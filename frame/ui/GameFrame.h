#pragma once
// The main window's root scene, "GameFrame": the window's own frame (top bar,
// borders, buttons), the table background and the splitter, and the parent of
// the two scenes that fill the window, "MainGame" (the table) and "SubSystem"
// (the side panel). The application, the notification dispatch and the
// requests reach the table's scenes through its relays and show their boxes
// through it. The game derives its own root scene from it.
//
// The operations below are declared in slot order. Those whose behaviour the
// root scene does not have yet keep an empty default here, so that callers
// and tests can already reach them; each moves into GameFrame.cpp as it is
// built.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>

#include "engine/EngineMessage.h"
#include "engine/PanelObject.h"
#include "frame/LobbyRecords.h"
#include "frame/PlatformUtils.h"

class SceneObject;

class CGameFrame : public PanelObject {
public:
    CGameFrame() = default;
    ~CGameFrame() override = default;
    CGameFrame(const CGameFrame&) = delete;
    CGameFrame& operator=(const CGameFrame&) = delete;

    // Table-entry results relayed to the child scenes.
    virtual void OnEnterWaiting() {}
    virtual void OnEnterResume() {}
    virtual void OnEnterRunning() {}

    // Match panel states.
    virtual void OnMatchLogin() {}
    virtual void ShowNoSignUp() {}
    virtual void ShowEliminated() {}
    virtual void ShowMatchEnded() {}
    virtual void ShowMatchLate() {}
    virtual void ShowSystemCancelled() {}
    virtual void ShowSelfCancelled() {}
    virtual void ShowSignUpAwaitingCheck() {}
    virtual void ShowSignUpRejected() {}
    virtual void ShowMatchStarted() {}
    virtual void ShowSignUpOk() {}
    virtual void ShowQuitOk() {}

    // System message boxes. Button messages are engine messages sent when the
    // button is pressed; an empty message does nothing.
    virtual void ShowMessageBox(const char* /*text*/, const EngineMessage* /*okEvent*/,
                                const EngineMessage* /*cancelEvent*/, int /*seconds*/, int /*flags*/,
                                const char* /*picture*/) {}
    virtual void ShowTip(const char* /*text*/, int /*seconds*/, int /*flags*/, const char* /*picture*/) {}
    virtual void ShowChoiceBox(const char* /*text*/, const char* /*link*/, int /*signFlag*/, int /*seconds*/,
                               int /*flags*/, const char* /*picture*/, const char* /*okImage*/,
                               const char* /*cancelImage*/) {}

    // Re-asks the card of the user the player detail board shows.
    virtual void RefreshPlayerDetail() {}

    // A centred notice board with one line of text.
    virtual void ShowSystemBoard(const char* /*text*/, COLORREF /*colour*/, int /*size*/) {}

    // Match notifications; each takes the notification's body.
    virtual void ShowRoundBanner() {}
    virtual void OnMatchBegin(const uint8_t* /*body*/) {}
    virtual void ShowMatchTablesLeft(const uint8_t* /*body*/) {}
    virtual void OnMatchNotice(const uint8_t* /*body*/) {}
    virtual void QueueMatchOver(const uint8_t* /*body*/) {}
    virtual void QueueMatchNotice2(const uint8_t* /*body*/) {}

    // User and table events relayed to the child scenes. The records are the
    // application's own 320-byte user records.
    virtual void OnPlayersListed() {}
    virtual void OnPlayerEnter(UserRecord* /*user*/) {}
    virtual void OnPlayerLeave(UserRecord* /*user*/) {}
    virtual void OnLookOnEnter(UserRecord* /*user*/) {}
    virtual void OnLookOnLeave(UserRecord* /*user*/) {}
    // Another player's exit request (the 201212 body).
    virtual void ShowExitRequestBox(const uint8_t* /*body*/) {}
    virtual void OnTableUsersChanged() {}
    virtual void OnUserSilverChanged(const void* /*record*/) {}
    virtual void OnUserInfoChanged(const void* /*record*/) {}
    virtual void OnUserNamesChanged(const void* /*record*/) {}
    virtual void NotifyMainGameReset() {}
};

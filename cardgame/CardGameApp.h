#pragma once
// The card-game layer of the application: what every card game of the
// platform shares between the frame's CGameApp and the game's application.
// It registers the platform's replay file type (in the settings stand-in of
// the system's file associations, ReplayRegistry.h), keeps the player-left
// and large-layout flags the card table view reads and gives the card
// parameters the view asks for; the game overrides most of them from its
// game state.
//
// Thread rule: main thread only.
#include <string>

#include "frame/GameApp.h"

class CCardGameApp : public CGameApp {
public:
    // Passes the identity on, then reads [CommColors] AdvBk and AdvGrid of the
    // skin settings file again with the card layer's defaults.
    CCardGameApp(const char* appName, int defaultServerPort, int versionMajor, int versionMinor);
    ~CCardGameApp() override;

    // Rewrites the four replay entries with the current platform root; a
    // failed write is skipped.
    void RegisterReplayFileType();
    // The replay file named on `commandLine` after the program's own path
    // (`programPath`): kept as the replay path when it exists, and replay mode
    // set when the command line ends in "vmrep". True when a file was taken.
    bool CheckReplayCommandLine(const std::string& commandLine, const std::string& programPath);
    const std::string& GetReplayFilePath() const { return replayFilePath_; }
    // The process's command line as the program received it.
    const std::string& GetProcessCommandLine() const { return GetCommandLine(); }

    // Set when another player left and the game ended; never cleared.
    int IsPlayerLeft() const { return isPlayerLeft_; }
    void SetPlayerLeft() { isPlayerLeft_ = 1; }

    // The start-up's first step, then the frame's start-up.
    virtual bool InitInstance();
    virtual int ExitInstance() { return 0; }

    // Virtual operations, in slot order.
    virtual int GetRejectKanPaiAsk() { return 0; }
    virtual int GetPlayClockSeconds() { return 20; }
    virtual int GetBottomClockSeconds() { return 20; }
    virtual int GetTrumpSuit() { return 3; }
    virtual int GetTrumpRank() { return 0; }
    virtual int GetHandCapacity() { return 64; }
    virtual int IsLargeLayout() { return isLargeLayout_; }
    virtual void SetLargeLayout(int flag) { isLargeLayout_ = flag; }

    // Card games of this layer never record replays, whatever the room says.
    int CanRecordReplay() override { return 0; }

protected:
    // The frame's own start-up: log, command line, sockets, communication
    // thread, connection and version check.
    virtual bool StartFrame() { return CGameApp::InitInstance(); }

private:
    std::string replayFilePath_;
    int isPlayerLeft_ = 0;
    int isLargeLayout_ = 0;
};

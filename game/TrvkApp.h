#pragma once
// The game's application: the identity the frame needs ("trvk", port 31203,
// version 21.0), the embedded server connection, notification handler and
// game data with their buffers, the game's own settings ([GAMESET] of the
// program's trvk.ini) and the card parameters the views read from the game
// data. The one rule object of the process lives beside it (TrvkRules.h).
//
// Thread rule: main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cardgame/CardGameApp.h"
#include "frame/ConnectionAppLink.h"
#include "game/TrvkConnection.h"
#include "game/TrvkGameData.h"
#include "game/TrvkNotifyHandler.h"

class CGameFrame;
namespace platform {
class EventLoop;
}

class CTrvkApp : public CCardGameApp {
public:
    // The [GAMESET] keys, read at start and written at exit with "%d".
    struct GameSettings {
        int soundEffect = 1;
        int music = 0;  // read and ignored: always written as 0
        int rejectKanPaiAsk = 0;
        int scoreType = 0;
        int haveRemindBtn = 1;
        int flashClickTip = 1;
    };

    CTrvkApp();
    ~CTrvkApp() override;

    // Replay entries, settings, the replay command line, online always, then
    // the frame's start-up and the main window.
    bool InitInstance() override;
    // The settings saved, then the frame's exit.
    int ExitInstance() override;
    // The main window on the program's loop (none without one).
    bool CreateMainWindow() override;
    CGameFrame* GetGameFrame() override;
    // The root scene's two scenes, so that the frame's services (chat lines,
    // the sorted player view, notices) reach the table and the side panel.
    SceneObject* GetMainGame() override;
    SceneObject* GetSubSystem() override;
    std::unique_ptr<CGameFrame> CreateGameFrame() override;
    // The loop the main window runs on (not owned; it outlives the application).
    void SetEventLoop(platform::EventLoop* loop) { loop_ = loop; }
    int GetChairCount() override { return kTrvkChairs; }
    CGameNotifyHandler* GetNotifyHandler() override { return &handler_; }
    CGameConnection* GetConnection() override { return connectionInUse_; }
    IGameState* GetGameState() override { return &gameData_; }
    int GetRequestTag() override { return 0; }
    void* GetTableDataBuffer() override { return tableData_.data(); }
    void* GetGameDataBuffer() override { return gameDataBuffer_.data(); }
    int GetSoundEffectSetting() override { return settings_.soundEffect; }
    int HandleChatCommand(const char*) override { return 0; }
    int CanRecordReplay() override { return 0; }
    int GetRejectKanPaiAsk() override { return settings_.rejectKanPaiAsk; }
    int GetPlayClockSeconds() override { return gameData_.GetPlayWaitSeconds(); }
    int GetBottomClockSeconds() override { return gameData_.GetBottomWaitSeconds(); }
    int GetTrumpSuit() override { return gameData_.GetTrumpSuit(); }
    int GetTrumpRank() override { return gameData_.GetTrumpValue(); }
    int GetHandCapacity() override { return kHandCards; }

    // Appended, in slot order.
    // At most 1024 pixels of work area while the banker sets the trump.
    virtual bool IsSmallWorkArea();
    // A main window at most 800 pixels wide.
    virtual bool IsSmallWindow();
    virtual int GetHaveRemindBtn() { return settings_.haveRemindBtn; }
    virtual void SetFlashClickTip(int flag) { settings_.flashClickTip = flag; }

    void LoadGameSettings();
    // False when the file could not be written.
    bool SaveGameSettings();
    const GameSettings& GetGameSettings() const { return settings_; }

    // --- the settings board's choices (TrvkSettingsBoard.cpp) ---
    // The board starts from [GAMESET] SoundEffect and RejectKanPaiAsk and
    // applies into them, so the card-view refusal follows it at once and the
    // file keeps both at exit.
    void ApplyBoardChoices(int soundEffect, int rejectKanPaiAsk) {
        settings_.soundEffect = soundEffect;
        settings_.rejectKanPaiAsk = rejectKanPaiAsk;
    }
    // --- end of the settings board's choices ---

    CTrvkConnection& Connection() { return *connectionInUse_; }
    CTrvkNotifyHandler& Handler() { return handler_; }
    CTrvkGameData& GameData() { return gameData_; }

protected:
    // The width of the screen's work area; the main window stands in, as the
    // frame sizes it to the work area. No window: none is small.
    virtual int GetWorkAreaWidth();
    // Every request goes through `connection` from now on (not owned; it
    // outlives the application's use of it): the lab records through one.
    void UseConnection(CTrvkConnection& connection) { connectionInUse_ = &connection; }

private:
    static constexpr int kSmallWorkAreaWidth = 1024;
    static constexpr int kSmallWindowWidth = 800;

    platform::EventLoop* loop_ = nullptr;
    GameSettings settings_;
    CTrvkConnection connection_;
    CTrvkConnection* connectionInUse_ = &connection_;
    CTrvkGameData gameData_;
    CTrvkNotifyHandler handler_;
    std::vector<uint8_t> tableData_ = std::vector<uint8_t>(kTableDataBufferBytes);
    std::vector<uint8_t> gameDataBuffer_ = std::vector<uint8_t>(kGameDataBufferBytes);
};

#pragma once
// The game's notification handler: the game's own notifications (game
// start, result, the full table record, the QR-code text, the deal calls and
// the turned trump) and the card handlers whose game-data steps follow the
// game's status values. Every other id goes to the card layer's handler.
// Lengths and chair words are checked as the card layer does; a chair of -1
// is allowed only for the caller of a trump the server turned.
//
// Thread rule: main thread, inside the engine lock.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cardgame/CardNotifyHandler.h"
#include "game/TrvkTableView.h"

class CTrvkGameData;

// The tip shown when a player left: with the forced flag the deducted
// silver and score as positive amounts.
std::string FormatPlayerLeftTip(const std::string& title, const PlayerLeftNotice& notice);

class CTrvkNotifyHandler : public CCardNotifyHandler {
public:
    // Neither is owned; both outlive the handler.
    CTrvkNotifyHandler(CCardGameApp& app, CTrvkGameData& data);
    ~CTrvkNotifyHandler() override;

    void OnNotify(uint32_t id, const uint8_t* body, size_t length) override;
    void OnPlayerLeft(const uint8_t* body, size_t length) override;
    void OnChatSelf(const uint8_t* body, size_t length) override;
    void OnTableExtra(const uint8_t* data, size_t length) override;
    void OnAuctionOver(const uint8_t* body, size_t length) override;
    void OnTrumpCalled(const uint8_t* body, size_t length) override;
    void OnTrumpSet(const uint8_t* body, size_t length) override;
    void OnBottomBuried(const uint8_t* body, size_t length) override;

    // Appended, in slot order.
    virtual void OnGameStart(const uint8_t* body, size_t length);
    virtual void OnTrumpCallShown(const uint8_t* body, size_t length);
    virtual void OnTrumpTurned(const uint8_t* body, size_t length);

    void OnTableInfo(const uint8_t* body, size_t length);
    void OnGameResult(const uint8_t* body, size_t length);

    // The game's table view (not owned); null: the view's part is skipped.
    void SetTrvkView(ITrvkTableView* view);

    // The game's own notification ids, dispatched before the card layer's.
    static std::vector<uint32_t> GetGameIds();

private:
    void OnQrCode(const uint8_t* body, size_t length);
    // The banker chair at +0 of a body long enough to hold it, in 0-3.
    static bool TakeBanker(uint32_t id, const uint8_t* body, size_t length, int32_t& banker);
    ITrvkTableView& GameView() { return *gameView_; }

    CTrvkGameData& data_;
    ITrvkTableView noView_;
    ITrvkTableView* gameView_ = &noView_;  // not owned
};

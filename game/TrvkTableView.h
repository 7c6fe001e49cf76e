#pragma once
// What the game's notification handler asks of the game's table view beside
// the card table view's operations, and of the side panel's score bar. The
// view is a later piece; a test or fuzz view stands in. Records are the
// handler's checked copies, read during the call only.
//
// Thread rule: main thread, inside the engine lock.
#include <cstddef>
#include <cstdint>

#include "cardgame/CardTableView.h"
#include "game/TrvkMessages.h"

class ITrvkTableView : public virtual ICardTableView {
public:
    // The view sets status 0x21 here when it starts the deal.
    virtual void OnGameStart() {}
    virtual void OnGameResult(const TrvkResultInfo& /*result*/) {}
    virtual void ResetTable() {}
    virtual void RefreshPlayerBoards() {}
    virtual void OnTrumpCallShown(const DealCallMessage& /*call*/) {}
    virtual void OnTrumpTurned(const TrumpTurnedNotice& /*turned*/) {}
    virtual void OnQuickChat(const uint8_t* /*body*/, size_t /*length*/) {}
    // The QR-code panel's text record, when the panel exists.
    virtual void ShowQrCode(const uint8_t* /*body*/, size_t /*length*/) {}
    // The side panel's score bar: shown in match mode, else hidden.
    virtual void RefreshScores() {}
    virtual void HideScoreBar() {}
    // The main window comes to the front.
    virtual void RaiseMainWindow() {}
};

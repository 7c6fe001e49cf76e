/*
 * Turns raw server notifications into changes of the game data and calls on the table view.
 * OnNotify looks the id up in kRoutes and runs the game's handler, or passes the id on to the card
 * layer, which reaches the game again through the overridden handlers. A typical handler checks
 * the length, copies the body into a record, checks its chairs, updates data_ and calls the view
 * last. That order matters: a rejected body changes nothing, and the view finds the new state when
 * it reads the game data.
 */
#include "game/TrvkNotifyHandler.h"

#include <cstdio>
#include <cstring>

#include "cardgame/CardGameApp.h"
#include "engine/controls/RichTextMarkup.h"
#include "game/TrvkGameData.h"
#include "game/TrvkRules.h"

namespace {

using Handler = void (CTrvkNotifyHandler::*)(const uint8_t*, size_t);

// One dispatch entry. A null handler stands for OnQrCode, which is private and so cannot be named
// in a table outside the class.
struct Route {
    uint32_t id;
    Handler handler;
};

// The ids the game dispatches itself; 201160, 211240, 222170 and 229500 keep
// the card layer's handlers, reached through it.
constexpr Route kRoutes[] = {
    {CG_NTF_GAME_START, &CTrvkNotifyHandler::OnGameStart},
    {CG_NTF_GAME_RESULT, &CTrvkNotifyHandler::OnGameResult},
    {CG_NTF_TABLE_INFO, &CTrvkNotifyHandler::OnTableInfo},
    {CG_NTF_QRCODE, nullptr},
    {static_cast<uint32_t>(TRVK_MSG_DEAL_CALL), &CTrvkNotifyHandler::OnTrumpCallShown},
    {TRVK_MSG_TRUMP_TURNED, &CTrvkNotifyHandler::OnTrumpTurned},
};

// Both status values carry the playing bit, so IsRunning stays true while the banker handles the
// bottom and through the tricks.
constexpr uint32_t kStatusBottom = TABLE_STATUS_BOTTOM | TABLE_STATUS_PLAYING;
constexpr uint32_t kStatusThrow = TABLE_STATUS_THROW | TABLE_STATUS_PLAYING;
constexpr int kTipSeconds = 10;
constexpr int kTipStyle = 48;
constexpr char kTipFace[] = "zxf抱歉";

// Copies the bytes instead of casting the pointer, since a body need not be aligned for a 32-bit
// read. The caller must have checked that offset + 4 bytes exist.
int32_t WordAt(const uint8_t* body, size_t offset) {
    int32_t value = 0;
    std::memcpy(&value, body + offset, sizeof value);
    return value;
}

}  // namespace

// Changes arrive as signed amounts and are negated for display: silverChange -200 and scoreChange
// -3 print as 200 and 3, silver first. The text is cut to 511 bytes plus the terminator, so a very
// long title shortens the tip instead of overrunning the buffer.
std::string FormatPlayerLeftTip(const std::string& title, const PlayerLeftNotice& notice) {
    char text[512];
    const std::string shown = LiteralRichMarkup(title);
    if (notice.isForced != 0) {
        std::snprintf(text, sizeof text, "%s 已经强行退出，游戏结束。(扣除%d两,%d分)", shown.c_str(),
                      -notice.silverChange, -notice.scoreChange);
    } else {
        std::snprintf(text, sizeof text, "%s 已经离开，游戏结束。", shown.c_str());
    }
    return text;
}

CTrvkNotifyHandler::CTrvkNotifyHandler(CCardGameApp& app, CTrvkGameData& data) : CCardNotifyHandler(app), data_(data) {}

CTrvkNotifyHandler::~CTrvkNotifyHandler() = default;

std::vector<uint32_t> CTrvkNotifyHandler::GetGameIds() {
    std::vector<uint32_t> ids;
    for (const Route& route : kRoutes) ids.push_back(route.id);
    return ids;
}

void CTrvkNotifyHandler::SetTrvkView(ITrvkTableView* view) {
    // Falling back to noView_ keeps gameView_ non-null, so the handlers can call GameView()
    // without a check; its own operations are empty.
    gameView_ = view != nullptr ? view : &noView_;
    SetView(view);
}

void CTrvkNotifyHandler::OnNotify(uint32_t id, const uint8_t* body, size_t length) {
    static const uint8_t kEmpty[1] = {};
    // A missing body becomes an empty one, so handlers get a valid pointer and their length checks
    // see 0.
    if (body == nullptr) {
        body = kEmpty;
        length = 0;
    }
    for (const Route& route : kRoutes) {
        if (route.id != id) continue;
        if (route.handler != nullptr) {
            (this->*route.handler)(body, length);
        } else {
            OnQrCode(body, length);
        }
        // The replay is fed after the handler has run, even when that handler rejected the body.
        // Ids outside the table leave this feed to the card layer's OnNotify.
        FeedReplay(id, body, length);
        return;
    }
    CCardNotifyHandler::OnNotify(id, body, length);
}

void CTrvkNotifyHandler::OnGameStart(const uint8_t* body, size_t length) {
    if (!IsLongEnough(CG_NTF_GAME_START, length, sizeof(TrvkDealInfo))) return;
    const TrvkDealInfo deal = Copy<TrvkDealInfo>(body, length);
    CardApp().SetGamePlaying();
    CardApp().SetSideFlag(deal.options);
    FollowTableOptions(deal.options);
    // The record must be filled before the view is called: the view sets the dealing status in
    // OnGameStart, and a later StartNewGame would overwrite it with the deal's status.
    data_.StartNewGame(deal);
    GameView().OnGameStart();
}

void CTrvkNotifyHandler::OnTableExtra(const uint8_t* data, size_t length) {
    // A table-players notice with a deal record after its list starts a new
    // game as 211040 does.
    if (data == nullptr || length == 0) return;
    OnGameStart(data, length);
}

void CTrvkNotifyHandler::OnGameResult(const uint8_t* body, size_t length) {
    if (!IsLongEnough(CG_NTF_GAME_RESULT, length, sizeof(TrvkResultInfo))) return;
    const TrvkResultInfo result = Copy<TrvkResultInfo>(body, length);
    CardApp().ClearGamePlaying();
    data_.SetGameResult(result);
    CardApp().OnRoundResult(reinterpret_cast<const uint8_t*>(&result), sizeof result);
    GameView().OnGameResult(result);
}

void CTrvkNotifyHandler::OnTableInfo(const uint8_t* body, size_t length) {
    if (!IsLongEnough(CG_NTF_TABLE_INFO, length, sizeof(TrvkTableInfo))) return;
    // The view is reset before the new record arrives, and the score and board refreshes wait
    // until after the copy so that they show the new values.
    GameView().ResetTable();
    // The view reads the game data's record; the application's buffer keeps
    // the copy the enter replies also fill.
    std::memcpy(&data_.GetTableRecord(), body, sizeof(TrvkTableInfo));
    if (void* buffer = CardApp().GetGameDataBuffer()) std::memcpy(buffer, body, sizeof(TrvkTableInfo));
    if (CardApp().IsMatch() != 0) {
        GameView().RefreshScores();
    } else {
        GameView().HideScoreBar();
    }
    GameView().RefreshPlayerBoards();
}

void CTrvkNotifyHandler::OnQrCode(const uint8_t* body, size_t length) { GameView().ShowQrCode(body, length); }

void CTrvkNotifyHandler::OnTrumpCallShown(const uint8_t* body, size_t length) {
    const uint32_t id = static_cast<uint32_t>(TRVK_MSG_DEAL_CALL);
    // The body must reach through the kind word, 28 + 4 = 32 bytes.
    if (!IsLongEnough(id, length, kDealCallKindOffset + sizeof(int32_t))) return;
    const DealCallMessage call = Copy<DealCallMessage>(body, length);
    if (!IsTableChair(id, call.chair)) return;
    data_.SetDealCall(call);
    GameView().OnTrumpCallShown(call);
}

void CTrvkNotifyHandler::OnTrumpTurned(const uint8_t* body, size_t length) {
    if (!IsLongEnough(TRVK_MSG_TRUMP_TURNED, length, sizeof(TrumpTurnedNotice))) return;
    const TrumpTurnedNotice turned = Copy<TrumpTurnedNotice>(body, length);
    if (!IsTableChair(TRVK_MSG_TRUMP_TURNED, turned.banker)) return;
    // A trump the server turned has no caller.
    const bool isServerTurn = turned.caller == -1 && turned.isPlayerCall != 1;
    // Caller -1 with isPlayerCall 0 passes as a server turn. Caller -1 with isPlayerCall 1
    // contradicts itself, so it goes through the chair check and is dropped. A caller of 2 is
    // checked like any other chair, whatever the flag says.
    if (!isServerTurn && !IsTableChair(TRVK_MSG_TRUMP_TURNED, turned.caller)) return;
    data_.SetTrumpTurned(turned);
    GameView().OnTrumpTurned(turned);
}

bool CTrvkNotifyHandler::TakeBanker(uint32_t id, const uint8_t* body, size_t length, int32_t& banker) {
    if (!IsLongEnough(id, length, sizeof(int32_t))) return false;
    // The word is stored before its range is checked, so after a false return banker may hold a
    // number that is no chair and must not be used.
    banker = WordAt(body, 0);
    return IsTableChair(id, banker);
}

void CTrvkNotifyHandler::OnAuctionOver(const uint8_t* body, size_t length) {
    int32_t banker = -1;
    if (!TakeBanker(CG_NTF_AUCTION_OVER, body, length, banker)) return;
    data_.SetStatus(kStatusBottom);
    data_.SetAuctionResult(banker);
    View().OnAuctionOver();
}

void CTrvkNotifyHandler::OnTrumpCalled(const uint8_t* body, size_t length) {
    // The length is required only up to lastWord, so a body that ends before that word is still
    // accepted.
    if (!IsLongEnough(CG_NTF_TRUMP_CALLED, length, offsetof(TrumpCallMessage, lastWord))) return;
    const TrumpCallMessage call = Copy<TrumpCallMessage>(body, length);
    if (!IsTableChair(CG_NTF_TRUMP_CALLED, call.chair)) return;
    data_.SetTrumpInfo(call);
    View().OnTrumpCalled(call);
}

void CTrvkNotifyHandler::OnTrumpSet(const uint8_t* body, size_t length) {
    if (!IsLongEnough(CG_NTF_TRUMP_SET, length, sizeof(TrumpSetNotice))) return;
    TrumpSetNotice trump = Copy<TrumpSetNotice>(body, length);
    if (!IsTableChair(CG_NTF_TRUMP_SET, trump.banker)) return;
    // Corrected in the local copy because the view receives this record directly; SetTrumpSet
    // applies the same rule only to what it stores.
    if (trump.count == 0) trump.count = 1;
    data_.SetStatus(kStatusBottom);
    data_.SetTrumpSet(trump.banker, trump.card, trump.suit, trump.value, trump.count);
    View().OnTrumpSet(trump);
}

void CTrvkNotifyHandler::OnBottomBuried(const uint8_t* body, size_t length) {
    int32_t banker = -1;
    if (!TakeBanker(CG_NTF_BOTTOM_BURIED, body, length, banker)) return;
    data_.SetStatus(kStatusThrow);
    data_.SetBottomBuried(banker);
    View().OnBottomBuried();
}

void CTrvkNotifyHandler::OnPlayerLeft(const uint8_t* body, size_t length) {
    if (!IsLongEnough(NTF_PLAYER_LEFT, length, sizeof(PlayerLeftNotice))) return;
    const PlayerLeftNotice notice = Copy<PlayerLeftNotice>(body, length);
    // The chair is checked before the card layer acts on the notice and before it is used to look
    // up the player's title.
    if (!IsTableChair(NTF_PLAYER_LEFT, notice.chair)) return;
    CCardNotifyHandler::OnPlayerLeft(body, length);
    CardApp().SetPlayerLeft();
    GameView().RaiseMainWindow();
    const std::string tip = FormatPlayerLeftTip(CardApp().GetChairUserTitle(notice.chair), notice);
    CardApp().ShowTip(tip.c_str(), kTipSeconds, kTipStyle, kTipFace);
}

void CTrvkNotifyHandler::OnChatSelf(const uint8_t* body, size_t length) {
    // The view gets the body and length as they arrived, so an implementation has to bound its own
    // reads.
    GameView().OnQuickChat(body, length);
    CCardNotifyHandler::OnChatSelf(body, length);
}

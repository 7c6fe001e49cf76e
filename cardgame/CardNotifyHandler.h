#pragma once
// The card-game layer's notification handler: the notifications of card
// play (start pressed, bids, trump calls and the trump set, the buried
// bottom, plays, game-data sub-messages, card views, a dropped player) turn
// into game-state changes and one call on the card table view each. Its ids
// are dispatched first; every other id goes to the frame's handler.
//
// A body is refused (and logged) when it is shorter than the record the
// handler reads; bytes past the record are ignored. A chair word outside
// 0-3 drops the notification (logged) before anything changes.
//
// Thread rule: main thread, inside the engine lock.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cardgame/CardTableView.h"
#include "frame/GameNotifyHandler.h"

class CCardGameApp;
class IGameState;

class CCardNotifyHandler : public CGameNotifyHandler {
public:
    explicit CCardNotifyHandler(CCardGameApp& app);
    ~CCardNotifyHandler() override;

    void OnNotify(uint32_t id, const uint8_t* body, size_t length) override;
    // The game-data sub-id only when the body holds it.
    void RecordLastNotify(uint32_t id, const uint8_t* body, size_t length) override;

    // Virtual operations added, in slot order.
    virtual void OnPlayerStarted(const uint8_t* body, size_t length);
    virtual void OnGameData(const uint8_t* body, size_t length);
    virtual void OnPlayerOffline(const uint8_t* body, size_t length);
    virtual void OnTableWaiting(const uint8_t* body, size_t length);
    virtual void OnCardViewAsked(const uint8_t* body, size_t length);
    virtual void OnCardViewAnswer(const uint8_t* body, size_t length);
    virtual void OnCardsShown(const uint8_t* body, size_t length);
    virtual void OnAuctionBid(const uint8_t* body, size_t length);
    virtual void OnAuctionOver(const uint8_t* body, size_t length);
    virtual void OnTrumpCalled(const uint8_t* body, size_t length);
    virtual void OnTrumpSet(const uint8_t* body, size_t length);
    virtual void OnNotify222160(const uint8_t* body, size_t length);
    virtual void OnNotify225165(const uint8_t* body, size_t length);
    virtual void OnBottomBuried(const uint8_t* body, size_t length);
    virtual void OnCardsPlayedB(const uint8_t* body, size_t length);
    virtual void OnCardsPlayed(const uint8_t* body, size_t length);

    // The table view (not owned); null: the view's part is skipped.
    void SetView(ICardTableView* view) { view_ = view != nullptr ? view : &noView_; }

    // The card layer's notification ids, in the dispatcher's order.
    static std::vector<uint32_t> GetCardIds();

protected:
    CCardGameApp& CardApp() { return cardApp_; }
    ICardTableView& View() { return *view_; }
    IGameState* State();
    // False (logged) when the body is shorter than `needed` bytes.
    static bool IsLongEnough(uint32_t id, size_t length, size_t needed);
    // False (logged) for a chair word outside 0-3.
    static bool IsTableChair(uint32_t id, int32_t chair);
    // A zero-filled copy of the first sizeof(Record) bytes.
    template <typename Record>
    static Record Copy(const uint8_t* body, size_t length);
    // The body as a play: -1 past what arrived, the count cut to the cards
    // that did.
    static ThrowMessage CopyPlay(const uint8_t* body, size_t length);
    // Dispatches the card layer's ids; false for another id.
    bool DispatchCardId(uint32_t id, const uint8_t* body, size_t length);
    // The replay recorder's feed, off while replaying or when the
    // application records none.
    void FeedReplay(uint32_t id, const uint8_t* body, size_t length);

private:
    CCardGameApp& cardApp_;
    ICardTableView noView_;
    ICardTableView* view_ = &noView_;  // not owned
};

template <typename Record>
Record CCardNotifyHandler::Copy(const uint8_t* body, size_t length) {
    Record record{};
    if (body != nullptr) std::memcpy(&record, body, std::min(length, sizeof record));
    return record;
}

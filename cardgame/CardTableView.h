#pragma once
// What the card notification handler asks of the card table view, the
// "MainGame" scene. The view is a later piece; the handler reaches it only
// through this interface, and a test or fuzz view stands in. Every record is
// the handler's zero-filled copy of a body whose length it checked; the view
// reads it during the call only. The defaults do nothing.
//
// Thread rule: main thread, inside the engine lock.
#include <cstddef>
#include <cstdint>

#include "cardgame/CardRecords.h"
#include "rules/ThrowMessage.h"
#include "rules/TrvkRecords.h"

class ICardTableView {
public:
    ICardTableView() = default;
    virtual ~ICardTableView() = default;
    ICardTableView(const ICardTableView&) = delete;
    ICardTableView& operator=(const ICardTableView&) = delete;

    virtual void OnPlayerStarted(int /*chair*/) {}
    virtual void OnPlayerOffline(int /*userId*/) {}
    virtual void ShowWaitingState() {}
    virtual void OnAuctionBid(const BidMessage& /*bid*/) {}
    virtual void OnAuctionOver() {}
    virtual void OnTrumpCalled(const TrumpCallMessage& /*call*/) {}
    virtual void OnTrumpSet(const TrumpSetNotice& /*trump*/) {}
    virtual void OnNotify222160(const uint8_t* /*body*/, size_t /*length*/) {}
    virtual void OnNotify225165(const uint8_t* /*body*/, size_t /*length*/) {}
    virtual void OnBottomBuried() {}
    // The play with its cards after the count set to -1.
    virtual void OnCardsPlayed(const ThrowMessage& /*play*/) {}
    virtual void OnCardsPlayedB(const ThrowMessage& /*play*/) {}
    // Splits the sub-ids onto OnGameDataA and OnGameDataB; others are
    // ignored. `length` is what arrived of the payload, never more than the
    // head names.
    virtual void OnGameData(const GameDataHeader& head, const uint8_t* payload, size_t length);
    virtual void OnGameDataA(int32_t /*subId*/, const uint8_t* /*payload*/, size_t /*length*/) {}
    virtual void OnGameDataB(int32_t /*subId*/, const uint8_t* /*payload*/, size_t /*length*/) {}
    virtual void OnCardViewAsked(int /*askingUserId*/) {}
    virtual void OnCardViewAnswer(const CardViewAnswer& /*answer*/) {}
    // +4 the chair whose cards follow.
    virtual void OnCardsShown(const uint8_t* /*body*/, size_t /*length*/) {}
    // The replay recorder's feed.
    virtual void OnGameNotification(uint32_t /*id*/, const uint8_t* /*body*/, size_t /*length*/) {}
};

#pragma once
// The game's card: the mark over an own card's corner, the raise of a card
// just received, and the drawing of every state by the game's table
// geometry (TrvkCardPlacement).
//
// Thread rule: main thread, inside the engine lock.
#include "cardgame/ui/CardSprite.h"
#include "game/ui/TrvkCardPlacement.h"

class CTrvkCardSprite : public CCardSprite {
public:
    CTrvkCardSprite() = default;

    int OnCreate() override;
    // CARD_EVENT_FLIGHT_END with param1 set also ends the new-card raise and
    // takes the mark flag from param2.
    int OnEvent(const EngineMessage& message) override;
    int GetImageIndex(int code) override { return ::GetImageIndex(code); }
    void Refresh() override;
    CardSpriteState& Fields() override { return fields_; }
    TrvkCardState& TrvkFields() { return fields_; }

    // Where the table is; the view's, which outlives its cards. Until it is
    // set the card is not drawn.
    void SetTable(const CardTableGeometry* table) { table_ = table; }
    SpriteObject* Mark() const { return mark_; }

private:
    TrvkCardState fields_;
    const CardTableGeometry* table_ = nullptr;
    SpriteObject* mark_ = nullptr;  // the engine's
};

#pragma once
// One playing card on the table: a control whose body sprite shows the
// card's face or back. It forwards its input to the "MainGame" scene, which
// does the selecting and dragging, and draws itself from its fields; the
// game's sprite replaces the drawing and every position.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>

#include "cardgame/ui/CardSizes.h"
#include "cardgame/ui/CardSpriteState.h"
#include "engine/ControlObject.h"

class SpriteObject;

// Card input forwarded to the table view, the sprite in param1.
inline constexpr uint32_t CARD_EVENT_PRESS = 80000137;
inline constexpr uint32_t CARD_EVENT_RELEASE = 80000138;
inline constexpr uint32_t CARD_EVENT_RIGHT_PRESS = 80000139;
inline constexpr uint32_t CARD_EVENT_DRAG = 80000140;
inline constexpr uint32_t CARD_EVENT_RIGHT_PRESS_ANYWHERE = 80000141;
inline constexpr uint32_t CARD_EVENT_ENTER = 80000142;
inline constexpr uint32_t CARD_EVENT_LEAVE = 80000143;
// A move action that carried the card has ended.
inline constexpr uint32_t CARD_EVENT_FLIGHT_END = 80000144;

inline constexpr uint32_t kCardBodyLinks = 0x1BC0EB;

class CCardSprite : public ControlObject {
public:
    CCardSprite() = default;
    ~CCardSprite() override = default;

    // The body from the small own back, the back sizes, and the input bindings.
    int OnCreate() override;
    // CARD_EVENT_FLIGHT_END ends a flight; the rest goes to the control.
    int OnEvent(const EngineMessage& message) override;
    virtual int GetImageIndex(int /*code*/) { return 0; }
    // The size class of a main-game width; the class's own back goes on the body.
    virtual void UpdateSize(int mainGameWidth);
    // The family's generic drawing is never used by this game.
    virtual void Refresh() {}

    virtual CardSpriteState& Fields() = 0;
    const CardSizes& Sizes() const { return sizes_; }
    const CardBackSizes& BackSizes() const { return backs_; }
    SpriteObject* Body() const { return body_; }

protected:
    // The skin's image, or a reference without a descriptor when it lacks it.
    ImageRef LoadImage(const char* name, int frame);

private:
    ImageSize SizeOf(const char* name);

    CardSizes sizes_;
    CardBackSizes backs_;
    SpriteObject* body_ = nullptr;  // the engine's; attached as the body
};

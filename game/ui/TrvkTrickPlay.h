#pragma once
// Trick play in the game's table view: the events and times of the play
// queue, and the pure decisions the view applies (which plays fly in, the
// follow-count note, the place of the play buttons and of the +N digits,
// the card an overtime lead takes). The view's operations are in
// TrvkTrickPlay.cpp.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cardgame/ui/CardHand.h"
#include "game/ui/TrvkCardPlacement.h"

// Events of the view's own (param1 and param2 as each says).
inline constexpr uint32_t TRVK_EVENT_THROW_REFUSED = 80000116;  // a queued 222175 record
inline constexpr uint32_t TRVK_EVENT_RETURN_SHOWN = 80000117;   // param1 the chair, param2 the count
inline constexpr uint32_t TRVK_EVENT_CARDS_PLAYED = 80000118;   // a queued 222170 record
inline constexpr uint32_t TRVK_EVENT_TRICK_POINTS = 80000120;   // param1 the winner, param2 the points
// The forced cards of a refused throw go out once, this event later.
inline constexpr uint32_t TRVK_EVENT_FORCED_THROW = 80000211;
// The own last cards play themselves.
inline constexpr uint32_t TRVK_EVENT_LAST_PLAY = 80000212;
// A flown point card reached the score bar: param1 the flying sprite's index.
inline constexpr uint32_t TRVK_EVENT_POINT_LANDED = 80000213;

inline constexpr uint32_t kTrvkRefusedShowMs = 1500;
inline constexpr uint32_t kTrvkForcedThrowDelayMs = 1000;
inline constexpr uint32_t kTrvkLastPlayDelayMs = 500;
inline constexpr uint32_t kTrvkBankerSidePauseMs = 1000;
inline constexpr uint32_t kTrvkFlyStartMs = 500;
inline constexpr double kTrvkFlySpeed = 90.0;  // pixels per step
inline constexpr int kTrvkFlyingSprites = 48;

// The cards of a play record that its body really holds: at most 64, and no
// more than (length - 112) / 4 whatever the count word claims.
int ClampPlayCount(int count, size_t bodyLength);

// Triples, five-ten-kings, tractors of pairs or triples and mixed throws of
// at least 4 cards move in card by card; the other plays appear at once.
bool IsAnimatedPlay(int type, int count);

// The follow-count note for n cards to follow and s selected: "缺%d张" or
// "多%d张" (GBK), empty when they agree or the lead has 3 cards or fewer.
std::string FollowCountText(int toFollow, int selected);

// The two play buttons' centres.
struct PlayButtonPlaces {
    int throwX = 0;
    int remindX = 0;
    int y = 0;
    bool operator==(const PlayButtonPlaces&) const = default;
};
// viewCentreX and viewBottom of the view; the two layout settings (the small
// board's height and the own card's) and the button's height.
PlayButtonPlaces PlacePlayButtons(int viewCentreX, int viewBottom, int boardHeight, int cardHeight, int buttonHeight,
                                  bool leading, bool haveRemindBtn);

// Where a seat's +N digits rise, relative to the main-game rectangle. The
// three-player form takes the own seat's lift (the two layout settings) and
// the side seats' offset o.
struct EffectLayout {
    int width = 0;
    int height = 0;
    int players = 4;
    int boardHeight = 0;  // setting 50016
    int cardHeight = 0;   // setting 50019
    int sideOffset = 0;   // o: card back + small board + 40 + half the bid label + 10
};
CardPoint GetEffectPoint(const EffectLayout& layout, int seat);

// The own hand card an overtime lead raises: the smallest display order,
// the later card in list order on a tie; -1 for an empty hand.
int PickOvertimeLead(CardList cards, int ownChair, const CardKey& displayOrder);

// What the trick play asks of the side panel's score bar. The panel gives
// it; without one, point cards are not flown.
class ITrvkScoreSlots {
public:
    virtual ~ITrvkScoreSlots() = default;
    // Takes a slot for the card; its centre in scene coordinates. 0 when the
    // bar takes no card.
    virtual int GetScoreSlotPosition(int card, CardPoint* point) = 0;
    // The flown card landed in its slot.
    virtual void ShowScoreCard(int card) = 0;
    // A rebuilt table's caught cards, all landed at once in place of what
    // the bar held.
    virtual void SetScoreCards(const int32_t* cards, int count) = 0;
};

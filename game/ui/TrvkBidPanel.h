#pragma once
// The level bidding's panel parts and texts: the level-number display that
// turns the mouse wheel into the table view's bid steps, and the small
// decisions of the auction that need no scene (levels, voices, the next
// bidder, the chat lines of the auction and the trump set, the bury count).
//
// The wire carries the bid value, 120 to 200 in steps of 10; level button
// i means 10i + 120; the spoken and written level is (value - 100) / 10,
// 2 to 10.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/controls/NumberDisplay.h"

// A level button's number: wheel up raises, wheel down lowers the view's bid.
class CTrvkBidPanel : public NumberDisplay {
public:
    explicit CTrvkBidPanel(uint32_t viewId) : viewId_(viewId) {}
    int OnEvent(const EngineMessage& message) override;

private:
    uint32_t viewId_;
};

inline constexpr int kTrvkFirstBidValue = 120;
inline constexpr int kTrvkBidValueStep = 10;

constexpr int BidValueOfButton(int button) { return kTrvkBidValueStep * button + kTrvkFirstBidValue; }
constexpr int BidButtonOfValue(int value) { return (value - kTrvkFirstBidValue) / kTrvkBidValueStep; }
// The spoken and written level of a bid value.
constexpr int BidLevelOfValue(int value) { return (value - 100) / kTrvkBidValueStep; }

// The voice file of a level ("Female_7档_2.ogg"); empty outside levels 1-10.
// Levels 7, 8 and 10 have a second voice, taken when the first number a
// generator seeded with `seed` draws is odd.
std::string BidVoiceName(bool female, int level, uint32_t seed);

// "%d档起叫,最高可以叫%d档" of the record's lowest and highest bid values.
std::string FormatBidRange(int lowestValue, int highestValue);
// The chat lines of the auction's end: the banker and the winning level.
std::string FormatAuctionOver(const std::string& bankerName, int level);
// The chat line of the trump set: the suit's name, "系统" outside 0-3.
std::string FormatTrumpSetLine(int suit);
// "缺%d张" or "多%d张" of the selected cards against the bottom; empty when equal.
std::string FormatBuryCount(int selected, int bottom);

// The chair after `chair` that has not passed, walking to the next lower
// chair number as the server does; -1 when every chair passed.
int NextBidder(int chair, int chairs, const std::function<bool(int chair)>& hasPassed);

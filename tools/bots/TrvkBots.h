#pragma once
// The bots of this game's table. A TrvkBot makes one chair's choices (its
// calls during the deal, its bids, the banker's trump, its leads and
// follows); TrvkBotPace makes the table's (when the bots act, when one lets
// its clock run out, whether a game nobody called goes to the auction).
// Every draw comes from the run's seed and every choice from what the table
// shows, never from a clock, so one seed gives one game wherever the bots
// play: the rules' self-play and the loopback table server link this one
// library and play the same games.
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "rules/TrvkRecords.h"

class CTrvkTable;
class CombinationLists;

class TrvkBot {
public:
    TrvkBot(uint32_t seed, int chair);
    ~TrvkBot();
    TrvkBot(TrvkBot&&) noexcept;
    TrvkBot& operator=(TrvkBot&&) noexcept;

    int Chair() const { return chair_; }

    // A call now, when the bot chooses to call at this moment and holds more
    // trump-rank cards of the suit it picks than the last call showed. While
    // a client's deal runs the bot counts only the first `dealtCards` cards
    // of its deal, the ones the client has seen it get.
    std::optional<DealCallMessage> ChooseDealCall(CTrvkTable& table, int dealtCards = kHandCards);
    // The bot's turn in the auction: a pass or a bid of 120 to 200.
    BidMessage ChooseBid();
    // The banker's trump after the auction: one card of a suit it holds.
    TrumpCallMessage ChooseTrumpCall(CTrvkTable& table);

    struct Lead {
        std::vector<int> cards;
        bool wholeHand = false;  // the bot leads its whole hand
    };
    // A lead: the whole hand when the table allows it and the bot wants to,
    // else one combination of a class the hand holds.
    Lead ChooseLead(CTrvkTable& table);
    // Drawn before every follow the bot makes itself: one in eight says yes.
    // The self-play then first tries a random pick of the follow's size; the
    // server's bots follow at once, keeping the draw so that both play the
    // same games.
    bool DrawWrongFollowTry();

private:
    int chair_;
    std::mt19937 random_;
    // The lead's breakdown of the hand, kept from lead to lead: a set of
    // lists is some kilobytes, too much to allocate and clear for every lead.
    std::unique_ptr<CombinationLists> lists_;
};

// The follow the table suggests for the chair against the trick's lead: a
// bot's follow, and the play made for a chair whose clock ran out or that
// plays automatically.
std::vector<int> SuggestedFollow(CTrvkTable& table, int chair);
// The play made for a chair at its turn when it does not play itself: the
// suggested follow, or its lowest card when it leads.
std::vector<int> PlayForChair(CTrvkTable& table, int chair);

class TrvkBotPace {
public:
    explicit TrvkBotPace(uint32_t seed);

    // Milliseconds to the next moment of the calling window at which the
    // bots may call.
    int NextCallMomentMs();
    // When nobody called: one game in four goes to the auction.
    bool AuctionWithoutCalls();

    struct Turn {
        bool letsClockRunOut = false;  // the chair does not play; the table plays for it
        int delayMs = 0;               // otherwise the bot plays this long after its turn began
    };
    // Drawn at the start of every turn of trick play.
    Turn NextTurn();

    // A bid comes this long after the bidder's turn began.
    static constexpr int kBidDelayMs = 1000;

private:
    std::mt19937 random_;
};

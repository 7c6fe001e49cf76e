#pragma once
// TrvkTableFlow: one table of the game on the loopback server. It seats the
// client at the chair it was started for and bots at the others, deals,
// runs the calls, the auction (when asked for), the tricks and the result,
// game after game, over the rules' own table.
//
// It knows no socket and reads no clock but the process clock
// (platform::TickCountMs, which tests replace with a manual clock): the
// server program binds each connection with Enter, passes every request of
// that connection to Request and sends the reply it returns, calls Poll
// when NextDueInMs says a step is due, and after each of those calls sends
// what TakeOutgoing hands it, in order. Every request is judged as coming
// from the seat its connection entered with: a seat word naming another user
// or chair, a body whose length does not match its count, a request out of
// turn or out of phase is refused, logged, and leaves the table as it was.
//
// Single-threaded: call it from one thread.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rules/TrvkGameTable.h"
#include "tools/bots/TrvkBots.h"
#include "tools/tableserver/trvk/TrvkFlowOutputs.h"
#include "tools/tableserver/trvk/TrvkMessages.h"
#include "tools/tableserver/trvk/TrvkRecordDump.h"

namespace tableserver {

// Whether a game that nobody called goes to the auction.
enum class AuctionRule {
    kOff,           // never: the table turns the trump
    kNobodyCalled,  // always (the server's --auction)
    kLikeSelfPlay,  // one game in four, drawn as the rules' self-play draws it
};

struct TrvkFlowOptions {
    uint32_t seed = 0;  // deals and bots
    int games = 0;      // results before Finished(); 0 plays on
    // The chair the server was started for; -1 puts bots at all four, and
    // the games start without a client.
    int clientChair = -1;
    AuctionRule auction = AuctionRule::kOff;
    // The table refuses a failing mixed lead with the cards to play instead
    // (the table option that allows mixed leads).
    bool forcedPlay = false;
    // Every player carries the silver flag and the games start with a silver
    // unit, so that results carry silver changes besides the score changes.
    bool silverRoom = false;
    // Milliseconds a bot waits before each move; none keeps the self-play's
    // pace, in which a bot now and then lets its clock run out.
    std::optional<int> botDelayMs;
    // Milliseconds the bots hold their next move after a client comes back
    // to a game under way, so that what it is shown first is the table it
    // was sent (a test reads its first frame against that record).
    int rebuildSettleMs = 0;
    // The turn seconds shown (+76 of a play) when a client's chair is next;
    // none shows the table's wait.
    std::optional<int> clientClockSeconds;
    int tableId = -1;  // the rules' table id (per-table settings)
    int32_t roomId = 0;
    int32_t tableNumber = 1;                      // on the wire
    std::function<void(const std::string&)> log;  // one line per refusal and oddity
    // Where every chair's record goes as JSON at each change of status, after
    // each trick and with each 211160 sent; empty: nowhere.
    std::string dumpRecordDir;
    // Chair bits (away, automatic play) each bot's chair shows from every
    // game's start on; a client's chair keeps its own.
    std::array<int, 4> botMarks{};
    // Bit c set: the bot at chair c is a woman (her user record's sex word,
    // +20 of the enter notification), so her phrases and bids are spoken
    // in the female voice.
    uint32_t femaleChairs = 0;
};

struct Outgoing {
    static constexpr int kAllChairs = -1;
    int chair;  // a chair, or kAllChairs
    int32_t id;
    std::vector<uint8_t> body;
};

struct Reply {
    int32_t result = RC_REFUSED;
    std::vector<uint8_t> body;
    bool awaited = false;  // the request waits for this reply; the others get none
};

// What the summary line of a game says.
struct GameSummary {
    int game = 0;         // from 1
    int cardsPlayed = 0;  // plays' cards
    bool eachCardOnce = false;
    int tricks = 0;
    int defenderPoints = 0;
    std::string resultSha256;
    std::vector<uint8_t> result;  // the 1424-byte result record
    std::string Line() const;
};

class TrvkTableFlow {
public:
    explicit TrvkTableFlow(TrvkFlowOptions options);
    ~TrvkTableFlow();
    TrvkTableFlow(const TrvkTableFlow&) = delete;
    TrvkTableFlow& operator=(const TrvkTableFlow&) = delete;

    // The game's part of an enter request (200110): binds `connection` to the
    // chair for the user. 210200 with the start record at a waiting table,
    // 210220 with the chair's table record while a game runs; the bots'
    // announcements and the table record (211160) follow as outgoing
    // messages. Refused when the chair is not the one the server was
    // started for or another connection holds it.
    Reply Enter(int connection, int32_t userId, int chair);
    // The connection is gone: its chair keeps its seat and is played for.
    void Leave(int connection);
    // A request of a bound connection, and its reply.
    Reply Request(int connection, int32_t id, const uint8_t* body, size_t size);
    // Runs every step due at the current clock.
    void Poll();
    // Milliseconds from now to the next step, 0 when one is due, -1 when the
    // table waits for a client.
    int64_t NextDueInMs() const;
    std::vector<Outgoing> TakeOutgoing();
    // A notification for every chair from outside the game (the bots' chat).
    void Broadcast(int32_t id, const std::vector<uint8_t>& body) { Emit(Outgoing::kAllChairs, id, body.data(), body.size()); }

    bool Finished() const;
    const std::vector<GameSummary>& Summaries() const { return summaries_; }
    int Refusals() const { return refusals_; }
    // SHA-256 of the table's own record: a refused request leaves it as it was.
    std::string TableRecordSha256();
    // Every message both ways as one trace line; every notification the
    // chair gets into the capture. Neither is owned.
    void SetTrace(std::ostream* trace) { outputs_.SetTrace(trace); }
    void SetCapture(int chair, std::ostream* capture) { outputs_.SetCapture(chair, capture); }

    CTrvkTable& Table();  // for tests: the rules' table the flow plays on
    // A game is dealt and not yet over (the leave questions' answer).
    bool IsGameRunning() const { return phase_ != Phase::kWaiting && phase_ != Phase::kFinished; }
    int32_t UserIdAt(int chair) const { return chair >= 0 && chair < 4 ? seats_[chair].userId : 0; }
    // The sex word of a chair's user record: 1 for a bot set female.
    int32_t SexAt(int chair) const {
        return chair >= 0 && chair < 4 && !seats_[chair].human ? (options_.femaleChairs >> chair) & 1 : 0;
    }
    int TurnChair();

private:
    enum class Phase { kWaiting, kCalling, kAuction, kBottom, kTricks, kFinished };
    enum class Step { kNone, kStart, kCallMoment, kBotMove, kPlayFor, kBankerTrump };
    struct Seat {
        bool human = false;
        int connection = -1;  // -1: no connection bound
        int32_t userId = 0;
        bool ready = false;
        bool dealDone = false;
        bool autoPlay = false;
        uint64_t sentChange = 0;  // the table change the chair's last 211160 showed
    };

    int SeatOfConnection(int connection) const;
    bool Refuse(int chair, int32_t id, const std::string& why);
    void Emit(int chair, int32_t id, const void* body, size_t size);
    template <class T>
    void Emit(int chair, int32_t id, const T& body) {
        Emit(chair, id, &body, sizeof(body));
    }
    void EmitTableInfo(int chair);
    // The table's chair state shows a client's automatic play and absence
    // (a game's end clears it; every start sets it again).
    void ShowChairState(int chair);
    void Schedule(Step step, int delayMs);
    // False, refused, unless the seat words name the chair's user and the chair.
    bool SeatMatches(int chair, int32_t id, const SeatAddress& seat);
    // A request body of T's size that starts with the sender's own seat;
    // false, refused, otherwise.
    template <class T>
    bool ReadSeated(int chair, int32_t id, const uint8_t* body, size_t size, T* out) {
        static_assert(sizeof(T) >= sizeof(SeatAddress));
        if (!body || size != sizeof(T)) return Refuse(chair, id, "a body of " + std::to_string(size) + " bytes");
        std::memcpy(out, body, sizeof(T));
        SeatAddress seat;
        std::memcpy(&seat, out, sizeof(seat));
        return SeatMatches(chair, id, seat);
    }
    // Writes the chair's seat over the first words of a message.
    template <class T>
    void StampSeat(int chair, T* message) const {
        static_assert(sizeof(T) >= sizeof(SeatAddress));
        const SeatAddress seat{seats_[chair].userId, options_.roomId, options_.tableNumber, chair};
        std::memcpy(message, &seat, sizeof(seat));
    }

    // Requests by phase.
    Reply OnStart(int chair, const uint8_t* body, size_t size);
    Reply OnDealCall(int chair, const uint8_t* body, size_t size);
    Reply OnBid(int chair, const uint8_t* body, size_t size);
    Reply OnThrow(int chair, const uint8_t* body, size_t size);
    Reply OnGameData(int chair, const uint8_t* body, size_t size);
    Reply OnViewCards(int chair, int32_t id, const uint8_t* body, size_t size);

    // The flow's steps.
    void MarkReady(int chair);
    void StartGame();
    void CallMoment();
    bool AcceptDealCall(int chair, DealCallMessage call);
    bool AnyClient() const;
    // How many cards of its deal each chair has been shown to get.
    int DealtCardsNow() const;
    bool CallsOver();
    void EndCalls();
    void OpenAuction();
    void BeginBidTurn();
    bool AcceptBid(int chair, BidMessage bid);
    void SetBankerTrump();
    void BeginTurn();
    void BotMove();
    void PlayFor();
    // Plays the cards for the chair through the same receipt as a client's
    // throw; the reply the chair's connection would get.
    Reply Throw(int chair, const std::vector<int>& cards);
    Reply JudgeThrow(int chair, ThrowMessage& m);
    void EndGame();
    int ClockSecondsFor(int chair, int tableSeconds) const;

    TrvkFlowOptions options_;
    std::unique_ptr<TrvkGameTable> table_;
    std::vector<TrvkBot> bots_;
    TrvkBotPace pace_;
    Seat seats_[kTrvkChairs];
    Phase phase_ = Phase::kWaiting;
    Step step_ = Step::kNone;
    uint32_t stepAt_ = 0;
    uint32_t dealStartMs_ = 0;
    uint64_t changes_ = 1;
    std::vector<Outgoing> outgoing_;
    FlowOutputs outputs_;
    std::vector<GameSummary> summaries_;
    int played_[kTrvkCards] = {};
    int tricks_ = 0;
    int refusals_ = 0;
    TrvkRecordDump dump_;
};

}  // namespace tableserver

/*
 * Runs games at one table on a single timer and queues the messages they produce. A client's moves
 * come in through Enter, Request and Leave; bot moves, pauses and time-outs come from Poll, which
 * runs the one scheduled step once it is due. Both routes meet in AcceptDealCall, AcceptBid and
 * JudgeThrow, where the rules' table judges the move before anything is emitted. phase_ decides
 * which requests are in place, and changes_ counts the changes a client may have to catch up with.
 * Emit only queues, so the owner must keep calling Poll and TakeOutgoing.
 */
#include "tools/tableserver/trvk/TrvkTableFlow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "platform/Clock.h"
#include "tools/tableserver/trvk/Sha256.h"

namespace tableserver {

namespace {

// A bot's user id is this plus its chair, so chair 2 has 1002; Enter refuses a client that names
// the id of a seated bot.
constexpr int32_t kBotUserIdBase = 1000;
// Past the call wait a client that has not finished its deal no longer
// holds the trump back.
constexpr int kCallGraceSeconds = 15;
// Bounds one Poll: bots without delays always have a next step due, and a flow with no limit on
// its games would not return.
constexpr int kMaxStepsPerPoll = 100000;

// A turn the chair lets run out is played for it a second after its clock
// shows zero.
int TurnTimeoutMs(int seconds) { return (seconds + 1) * 1000 + 1; }

// The count is 32 bits wide and wraps to 0, so Poll and NextDueInMs judge a due time by a signed
// difference.
uint32_t NowMs() { return platform::TickCountMs(); }

constexpr int32_t kSilverPlayerFlag = 0x4;

// Score and silver are the same 100 and 1000 that Enter reports for the bots, so the two places
// must change together.
std::unique_ptr<TablePlayer> Player(int32_t userId, int chair, bool silverRoom) {
    auto player = std::make_unique<TablePlayer>();
    player->userId = userId;
    if (silverRoom) player->flags |= kSilverPlayerFlag;
    player->chair = chair;
    player->score = 100;
    player->silver = 1000;
    return player;
}

// A new Sha256 for each call, since HexDigest spends the object.
std::string HexSha256(const void* data, size_t size) {
    Sha256 sha;
    sha.Update(data, size);
    return sha.HexDigest();
}

}  // namespace

// When a card is missing or doubled the line reads like "game 2: 200 cards played, not each once,
// in 50 tricks", so the commas belong to that wording.
std::string GameSummary::Line() const {
    return "game " + std::to_string(game) + ": " + std::to_string(cardsPlayed) + " cards played" +
           (eachCardOnce ? " once" : ", not each once,") + " in " + std::to_string(tricks) + " tricks, defenders " +
           std::to_string(defenderPoints) + " points, result sha256 " + resultSha256;
}

// Seats a bot, ready at once, in every chair but the client's. The client's own player is added in
// Enter, when its user id is known.
TrvkTableFlow::TrvkTableFlow(TrvkFlowOptions options)
    : options_(std::move(options)),
      table_(std::make_unique<TrvkGameTable>(
          TRVK_TABLE_OPTIONS | (options_.forcedPlay ? TABLE_OPT_MIXED_THROW_LEAD : 0), options_.tableId)),
      pace_(options_.seed),
      dump_(options_.dumpRecordDir) {
    table_->SeedRandom(options_.seed);
    for (int c = 0; c < kTrvkChairs; ++c) {
        // bots_ is looked up by chair, so the client's chair gets a bot too; SetBankerTrump uses
        // it when the client is the banker.
        bots_.emplace_back(options_.seed, c);
        Seat& seat = seats_[c];
        seat.human = c == options_.clientChair;
        if (seat.human) continue;
        seat.userId = kBotUserIdBase + c;
        seat.ready = true;
        table_->AddPlayer(Player(seat.userId, c, options_.silverRoom));
    }
    // Without a client the first Poll starts the game; with one, the start waits until its request
    // makes the last seat ready.
    if (options_.clientChair < 0) Schedule(Step::kStart, 0);
}

TrvkTableFlow::~TrvkTableFlow() = default;

CTrvkTable& TrvkTableFlow::Table() { return *table_; }

int TrvkTableFlow::TurnChair() { return table_->GetTurnChair(); }

bool TrvkTableFlow::Finished() const { return phase_ == Phase::kFinished; }

// Hashes the table's own record, not one chair's view of it.
std::string TrvkTableFlow::TableRecordSha256() { return HexSha256(table_->GetOwnRecord(), sizeof(TrvkTableInfo)); }

// The exchange leaves the queue empty, so each message is handed out once, in the order it was
// emitted.
std::vector<Outgoing> TrvkTableFlow::TakeOutgoing() { return std::exchange(outgoing_, {}); }

int TrvkTableFlow::SeatOfConnection(int connection) const {
    // A seat without a client holds connection -1, which a negative argument would match.
    if (connection < 0) return -1;
    for (int c = 0; c < kTrvkChairs; ++c) {
        if (seats_[c].human && seats_[c].connection == connection) return c;
    }
    return -1;
}

// Counts and logs a refusal and returns false, so that a bool method can return the call itself.
// Nothing is emitted; the answer is left to the caller's Reply.
bool TrvkTableFlow::Refuse(int chair, int32_t id, const std::string& why) {
    ++refusals_;
    if (options_.log)
        options_.log("refused " + std::to_string(id) + " from chair " + std::to_string(chair) + ": " + why);
    return false;
}

// Copies the body, so the caller may reuse its buffer, as StartGame does for the deals. The
// message is recorded when it is queued, and a status changed just before it is dumped right after
// it.
void TrvkTableFlow::Emit(int chair, int32_t id, const void* body, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(body);
    outputs_.Sent(chair, id, bytes, size);
    outgoing_.push_back({chair, id, std::vector<uint8_t>(bytes, bytes + size)});
    dump_.DumpIfStatusChanged(*table_);
}

void TrvkTableFlow::EmitTableInfo(int chair) {
    std::vector<uint8_t> record(sizeof(TrvkTableInfo));
    table_->BuildTableInfo(record.data(), static_cast<int>(record.size()), chair, 0);
    Emit(chair, CG_NTF_TABLE_INFO, record.data(), record.size());
    // Notes the state this chair has now been shown; a resync request with no change since then
    // sends nothing.
    seats_[chair].sentChange = changes_;
    dump_.Dump(*table_, "table-info", chair);
}

// Rebuilds the automatic-play and away bits from the seat and keeps the chair's other bits. An
// unchanged state returns early, so that changes_ does not make a resync send the same record
// again.
void TrvkTableFlow::ShowChairState(int chair) {
    int state = table_->GetChairState(chair) & ~(CHAIR_STATE_AUTO_PLAY | CHAIR_STATE_AWAY);
    if (seats_[chair].autoPlay) state |= CHAIR_STATE_AUTO_PLAY;
    if (seats_[chair].connection < 0) state |= CHAIR_STATE_AWAY;
    if (state == table_->GetChairState(chair)) return;
    table_->SetChairState(chair, state);
    ++changes_;
}

// There is one timer for the whole table: a new step replaces the one waiting. That is how a
// client's move in time cancels its time-out, once the next turn is scheduled.
void TrvkTableFlow::Schedule(Step step, int delayMs) {
    step_ = step;
    stepAt_ = NowMs() + static_cast<uint32_t>(std::max(delayMs, 0));
}

bool TrvkTableFlow::SeatMatches(int chair, int32_t id, const SeatAddress& seat) {
    if (seat.userId != seats_[chair].userId) {
        return Refuse(chair, id, "names user " + std::to_string(seat.userId) + ", not the seat's");
    }
    if (seat.chair != chair) return Refuse(chair, id, "names chair " + std::to_string(seat.chair));
    return true;
}

// Seats a client, or brings one back to a running game. The reply carries the start information
// between games and the full record during one; the bots, those that are ready, and the table
// record follow as notifications to this chair.
Reply TrvkTableFlow::Enter(int connection, int32_t userId, int chair) {
    Reply reply;
    // Set before the checks, so that a refused entry is answered as well.
    reply.awaited = true;
    if (chair != options_.clientChair || chair < 0 || chair >= kTrvkChairs) {
        Refuse(chair, REQ_ENTER_GAME, "the table seats its client at chair " + std::to_string(options_.clientChair));
        return reply;
    }
    Seat& seat = seats_[chair];
    // A seat keeps its user id after Leave, so only the same user can come back to it; 0 means
    // that nobody has sat there yet.
    if (seat.connection >= 0 || SeatOfConnection(connection) >= 0 || (seat.userId != 0 && seat.userId != userId) ||
        userId <= 0) {
        Refuse(chair, REQ_ENTER_GAME, "the chair is taken or the connection seated");
        return reply;
    }
    // The rules' table holds one player per user id: a second one would be
    // seated and then no game could start.
    for (int c = 0; c < kTrvkChairs; ++c) {
        if (c != chair && seats_[c].userId == userId) {
            Refuse(chair, REQ_ENTER_GAME, "user " + std::to_string(userId) + " sits at chair " + std::to_string(c));
            return reply;
        }
    }
    // A returning client's player is still at the rules' table, since Leave clears only the
    // connection.
    if (seat.userId == 0) table_->AddPlayer(Player(userId, chair, options_.silverRoom));
    seat.userId = userId;
    seat.connection = connection;
    // This must come before the record is built below, or the reply would still show the returning
    // chair as away. Between games it is left to StartGame.
    if (phase_ != Phase::kWaiting && phase_ != Phase::kFinished) ShowChairState(chair);
    if (phase_ == Phase::kWaiting || phase_ == Phase::kFinished) {
        reply.result = RC_ENTER_WAITING;
        reply.body.resize(sizeof(TrvkStartInfo));
        table_->BuildStartInfo(reply.body.data(), static_cast<int>(reply.body.size()));
    } else {
        reply.result = RC_ENTER_RUNNING;
        reply.body.resize(sizeof(TrvkTableInfo));
        table_->BuildTableInfo(reply.body.data(), static_cast<int>(reply.body.size()), chair, 0);
    }
    outputs_.Replied(chair, REQ_ENTER_GAME, reply.result, reply.body.size());
    for (int c = 0; c < kTrvkChairs; ++c) {
        if (seats_[c].human) continue;
        ServerUserRecord user{};
        user.userId = seats_[c].userId;
        user.tableNumber = options_.tableNumber;
        user.chair = c;
        user.values[0] = SexAt(c);
        std::snprintf(user.name, sizeof(user.name), "bot%d", c);
        std::snprintf(user.nickname, sizeof(user.nickname), "bot%d", c);
        user.silver = 1000;
        user.score = 100;
        Emit(chair, NTF_PLAYER_ENTER_TABLE, user);
        // StartGame clears the ready flags, so a client entering during a game gets no ready
        // notifications.
        if (seats_[c].ready) {
            StartMessage ready{};
            StampSeat(c, &ready);
            Emit(chair, REQ_START, ready);
        }
    }
    EmitTableInfo(chair);
    // Holds back a bot's move that would fall due while the client rebuilds its table. The step is
    // only ever moved later: with a settle time of 1000, a move due in 200 ms waits 1000, and one
    // due in 3000 keeps its time.
    if (IsGameRunning() && step_ == Step::kBotMove && options_.rebuildSettleMs > 0) {
        stepAt_ = std::max(stepAt_, NowMs() + static_cast<uint32_t>(options_.rebuildSettleMs));
    }
    return reply;
}

// Gives up the connection but keeps the user id, the player and the automatic-play switch, so the
// client can return through Enter.
void TrvkTableFlow::Leave(int connection) {
    const int chair = SeatOfConnection(connection);
    if (chair < 0) return;
    seats_[chair].connection = -1;
    ShowChairState(chair);
    if (options_.log) options_.log("chair " + std::to_string(chair) + " left; the table plays for it");
    // The step waiting may be the client's full time-out; it is replaced by the shorter route of
    // automatic play. If it is another chair's turn, BeginTurn or BeginBidTurn finds the missing
    // connection later.
    if ((phase_ == Phase::kTricks || phase_ == Phase::kAuction) && table_->GetTurnChair() == chair) {
        Schedule(Step::kPlayFor, table_->GetAutoPlayWait() * 1000);
    }
}

Reply TrvkTableFlow::Request(int connection, int32_t id, const uint8_t* body, size_t size) {
    const int chair = SeatOfConnection(connection);
    // Traced before any check, so refused requests show too, with chair -1 for a connection that
    // has no seat.
    outputs_.Received(chair, id, body, size);
    Reply reply;
    if (chair < 0) {
        Refuse(chair, id, "the connection has no seat");
    } else if (id == REQ_START) {
        reply = OnStart(chair, body, size);
    } else if (id == TRVK_MSG_DEAL_CALL) {
        reply = OnDealCall(chair, body, size);
    } else if (id == CG_REQ_BID) {
        reply = OnBid(chair, body, size);
    } else if (id == CG_REQ_THROW) {
        reply = OnThrow(chair, body, size);
    } else if (id == CG_REQ_GAME_DATA) {
        reply = OnGameData(chair, body, size);
    } else if (id == CG_REQ_VIEW_CARDS || id == CG_REQ_VIEW_CARDS_ANSWER) {
        reply = OnViewCards(chair, id, body, size);
    } else {
        Refuse(chair, id, "not a request of this table");
    }
    // Decides for every outcome, whatever the handler put there: only calls, bids and throws get a
    // reply. By now the handler has emitted its notifications, so their trace lines stand before
    // the reply's.
    reply.awaited = id == CG_REQ_BID || id == CG_REQ_THROW || id == TRVK_MSG_DEAL_CALL;
    if (reply.awaited) outputs_.Replied(chair, id, reply.result, reply.body.size());
    return reply;
}

Reply TrvkTableFlow::OnStart(int chair, const uint8_t* body, size_t size) {
    StartMessage m;
    if (!ReadSeated(chair, REQ_START, body, size, &m)) return {};
    if (phase_ != Phase::kWaiting) {
        Refuse(chair, REQ_START, "no game to start");
    } else if (seats_[chair].ready) {
        Refuse(chair, REQ_START, "already ready");
    } else {
        MarkReady(chair);
        return {RC_OK, {}, false};
    }
    return {};
}

// The last seat to become ready starts the game inside this call. The notification therefore goes
// out first, and a caller must expect phase_ to have changed on return.
void TrvkTableFlow::MarkReady(int chair) {
    seats_[chair].ready = true;
    StartMessage ready{};
    StampSeat(chair, &ready);
    Emit(Outgoing::kAllChairs, REQ_START, ready);
    if (std::all_of(std::begin(seats_), std::end(seats_), [](const Seat& s) { return s.ready; })) StartGame();
}

void TrvkTableFlow::StartGame() {
    int failed = 0;
    StartParameters start = OpenRoomStart();
    if (options_.silverRoom) start.silverUnitRequest = 1;
    // On a refusal the phase stays as it was and no step is scheduled.
    if (table_->StartGame(&failed, start) != START_OK) {
        if (options_.log) options_.log("the game does not start: chair " + std::to_string(failed));
        return;
    }
    phase_ = Phase::kCalling;
    ++changes_;
    tricks_ = 0;
    // One count per card code; EndGame uses them to tell whether each card was played exactly
    // once.
    std::fill(std::begin(played_), std::end(played_), 0);
    for (int c = 0; c < kTrvkChairs; ++c) {
        seats_[c].ready = false;
        // Bots count as done with their deal at once, so only a client's chair can hold the calls
        // open.
        seats_[c].dealDone = !seats_[c].human;
        if (seats_[c].human) {
            ShowChairState(c);
        } else if (options_.botMarks[c] != 0) {
            // The marks are added to the bits the start has set, not put in their place.
            table_->SetChairState(c, table_->GetChairState(c) | options_.botMarks[c]);
        }
    }
    std::vector<uint8_t> deal(sizeof(TrvkDealInfo));
    // Each chair gets a deal built for it alone, not one message for all.
    for (int c = 0; c < kTrvkChairs; ++c) {
        table_->BuildDealInfo(deal.data(), static_cast<int>(deal.size()), c, 0);
        Emit(c, CG_NTF_GAME_START, deal.data(), deal.size());
    }
    // DealtCardsNow and CallsOver both measure the call window from this moment.
    dealStartMs_ = NowMs();
    Schedule(Step::kCallMoment, pace_.NextCallMomentMs());
}

Reply TrvkTableFlow::OnDealCall(int chair, const uint8_t* body, size_t size) {
    DealCallMessage m;
    if (!ReadSeated(chair, TRVK_MSG_DEAL_CALL, body, size, &m)) return {};
    if (phase_ != Phase::kCalling) {
        Refuse(chair, TRVK_MSG_DEAL_CALL, "the calls are over");
        return {};
    }
    if (!AcceptDealCall(chair, m)) return {};
    // A call can come when the window has already closed, so this is tested at once and not left
    // to the next call moment.
    if (CallsOver()) EndCalls();
    return {RC_OK, {}, true};
}

// Takes a client's or a bot's call by value, because the seat and the spare words are overwritten:
// what a client put there is not passed on to the others.
bool TrvkTableFlow::AcceptDealCall(int chair, DealCallMessage call) {
    StampSeat(chair, &call);
    call.words7[0] = call.words7[1] = call.words7[2] = 0;
    if (table_->DealCall(&call) != 1) {
        return Refuse(
            chair, TRVK_MSG_DEAL_CALL,
            "a call of " + std::to_string(call.count) + " of suit " + std::to_string(call.suit) + " the rules refuse");
    }
    ++changes_;
    // The kind is read from the table after the call has been accepted, since it describes that
    // call.
    call.words7[0] = table_->GetCallType();  // the call's kind
    Emit(Outgoing::kAllChairs, TRVK_MSG_DEAL_CALL, call);
    return true;
}

void TrvkTableFlow::CallMoment() {
    // Read once, so that every bot in this round judges by the same number of cards. They are
    // asked in chair order, and a later one sees the table with the earlier calls made.
    const int dealt = DealtCardsNow();
    for (int c = 0; c < kTrvkChairs; ++c) {
        if (seats_[c].human) continue;
        if (std::optional<DealCallMessage> call = bots_[c].ChooseDealCall(*table_, dealt)) AcceptDealCall(c, *call);
    }
    if (CallsOver()) {
        EndCalls();
    } else {
        Schedule(Step::kCallMoment, pace_.NextCallMomentMs());
    }
}

// A chair kept for a client counts whether or not the client is connected.
bool TrvkTableFlow::AnyClient() const {
    return std::any_of(std::begin(seats_), std::end(seats_), [](const Seat& s) { return s.human; });
}

int TrvkTableFlow::DealtCardsNow() const {
    if (!AnyClient()) return kHandCards;
    // A client's deal shows one card of every hand at a time over the call
    // wait; the bots call only with the cards shown so far.
    const uint64_t elapsed = NowMs() - dealStartMs_;
    // At least one second, since the wait divides below. With a wait of 27 seconds and hands of
    // 54, 5 seconds into the deal give 1 + 5000 * 54 / 27000 = 11 cards.
    const uint64_t wait = static_cast<uint64_t>(std::max(table_->GetCallWait(), 1)) * 1000u;
    return static_cast<int>(std::min<uint64_t>(kHandCards, 1 + elapsed * kHandCards / wait));
}

bool TrvkTableFlow::CallsOver() {
    const bool anyHuman = AnyClient();
    // Bots deal in no time; without a client the table's own window holds.
    if (!anyHuman) return table_->EndCalls() != 0;
    // A chair whose client is gone keeps its deal's window, so that the
    // client may come back to its calls; its window ends with the wait.
    const uint32_t elapsedMs = NowMs() - dealStartMs_;
    // Releases only a chair without a connection. A connected client holds the calls open until it
    // reports its deal done, or until the limit below.
    const bool waitOver = elapsedMs >= static_cast<uint32_t>(std::max(table_->GetCallWait(), 0)) * 1000u;
    const bool allDone = std::all_of(std::begin(seats_), std::end(seats_),
                                     [&](const Seat& s) { return s.dealDone || (s.connection < 0 && waitOver); });
    // With a call wait of 20 seconds the calls end after 35000 ms, even if a client has not
    // reported.
    const uint32_t limitMs = static_cast<uint32_t>(table_->GetCallWait() + kCallGraceSeconds) * 1000u;
    return allDone || elapsedMs > limitMs;
}

// Ends the calls in one of three ways: the last call fixes the trump, an auction opens, or the
// table turns a suit itself. The first and last go straight on to the tricks; the auction gets
// there through SetBankerTrump.
void TrvkTableFlow::EndCalls() {
    const TrvkTableInfo& own = *table_->GetOwnRecord();
    int byPlayer = 1;
    if (own.lastCallCount > 0) {
        int32_t turned[4] = {0, own.lastCallChair, own.recordedTrumpSuit, own.lastCallCount};
        table_->TrumpTurned(turned);
    } else {
        // Asked before the rule is looked at, so that pace_ is called alike under every
        // AuctionRule and its later draws do not shift.
        const bool drawn = pace_.AuctionWithoutCalls();
        if (options_.auction == AuctionRule::kNobodyCalled ||
            (options_.auction == AuctionRule::kLikeSelfPlay && drawn)) {
            OpenAuction();
            return;
        }
        byPlayer = 0;
        int32_t turned[4] = {0, table_->GetBankerChair(), table_->DrawTurnedSuit(), 0};
        table_->TrumpTurned(turned);
    }
    ++changes_;
    // Built after TrumpTurned, since the notification is read from the table.
    Emit(Outgoing::kAllChairs, TRVK_MSG_TRUMP_TURNED, BuildTrumpTurnedNotification(*table_, byPlayer));
    phase_ = Phase::kTricks;
    BeginTurn();
}

// Swaps the calling status for the auction's and gives the banker the first turn, all before the
// records go out, so that they show the auction open.
void TrvkTableFlow::OpenAuction() {
    table_->RemoveStatus(TABLE_STATUS_CALL_TRUMP);
    table_->AddStatus(TABLE_STATUS_AUCTION);
    table_->SetTurn(table_->GetBankerChair(), table_->GetAuctionWait());
    phase_ = Phase::kAuction;
    ++changes_;
    // No other message tells a client the auction has opened.
    for (int c = 0; c < kTrvkChairs; ++c) EmitTableInfo(c);
    BeginBidTurn();
}

// One step covers each case: a bot moves by itself, an absent or automatic chair is passed for
// after a short wait, and for a connected client the step is its time-out, replaced if its bid
// comes first.
void TrvkTableFlow::BeginBidTurn() {
    const Seat& seat = seats_[table_->GetTurnChair()];
    if (!seat.human) {
        Schedule(Step::kBotMove, options_.botDelayMs.value_or(TrvkBotPace::kBidDelayMs));
    } else if (seat.autoPlay || seat.connection < 0) {
        Schedule(Step::kPlayFor, table_->GetAutoPlayWait() * 1000);
    } else {
        // A wait of 15 seconds gives (15 + 1) * 1000 + 1 = 16001 ms.
        Schedule(Step::kPlayFor, TurnTimeoutMs(table_->GetAuctionWait()));
    }
}

Reply TrvkTableFlow::OnBid(int chair, const uint8_t* body, size_t size) {
    BidMessage m;
    if (!ReadSeated(chair, CG_REQ_BID, body, size, &m)) return {};
    if (phase_ != Phase::kAuction || table_->GetTurnChair() != chair) {
        Refuse(chair, CG_REQ_BID, "a bid out of turn");
        return {};
    }
    // AcceptBid has already scheduled what comes next, so only the reply is left.
    if (!AcceptBid(chair, m)) return {};
    return {RC_OK, {}, true};
}

// The one way into the rules for a client's bid, a bot's bid and the pass made for a silent chair.
// The seat is stamped again, so the echo to all names the true bidder.
bool TrvkTableFlow::AcceptBid(int chair, BidMessage bid) {
    StampSeat(chair, &bid);
    int over = 0;
    if (table_->Bid(&bid, &over) != 1) return Refuse(chair, CG_REQ_BID, "a bid the rules refuse");
    ++changes_;
    Emit(Outgoing::kAllChairs, CG_NTF_AUCTION_BID, bid);
    if (!over) {
        BeginBidTurn();
        return true;
    }
    table_->EndAuctionStep();
    // Read after the auction step, so that a change of banker made by the auction counts.
    const int banker = table_->GetBankerChair();
    Emit(Outgoing::kAllChairs, CG_NTF_AUCTION_OVER, BankerNotification{banker, {}});
    phase_ = Phase::kBottom;
    // A client banker sends no trump of its own: its bottom wait runs out
    // and the table sets the trump for it.
    Schedule(Step::kBankerTrump,
             seats_[banker].human ? table_->GetBottomWait() * 1000 : options_.botDelayMs.value_or(0));
    return true;
}

// Names the trump and buries the bottom in one step, then opens the tricks. The choice comes from
// the bot of the banker's chair, even when a client sits there.
void TrvkTableFlow::SetBankerTrump() {
    const int banker = table_->GetBankerChair();
    TrumpCallMessage call = bots_[banker].ChooseTrumpCall(*table_);
    StampSeat(banker, &call);
    if (table_->TrumpCall(&call) != 1 && options_.log) options_.log("the banker's trump refused");
    Emit(Outgoing::kAllChairs, CG_NTF_TRUMP_SET,
         TrumpSetNotification{0, banker, call.card, call.suit, call.value, call.count, {}});
    int32_t bury[8 + 1];
    // Apart from word 3, where a seat has its chair, the words stay -1, so the body names no cards
    // to bury.
    std::fill(std::begin(bury), std::end(bury), -1);
    bury[3] = banker;
    table_->BuryBottomStep(bury, 9);
    ++changes_;
    Emit(Outgoing::kAllChairs, CG_NTF_BOTTOM_BURIED, BankerNotification{banker, {}});
    phase_ = Phase::kTricks;
    BeginTurn();
}

void TrvkTableFlow::BeginTurn() {
    const int chair = table_->GetTurnChair();
    // No play in the trick yet means that the chair leads, which has its own wait.
    const bool lead = table_->GetOwnRecord()->playsInTrick == 0;
    const int wait = lead ? table_->GetFirstPlayWait() : table_->GetOtherPlayWait();
    const Seat& seat = seats_[chair];
    if (!seat.human) {
        // The draw is made with a fixed delay too, so that the bots' games
        // stay the self-play's whatever the pace.
        const TrvkBotPace::Turn turn = pace_.NextTurn();
        // A fixed delay goes before the drawn turn, so no bot lets its clock run out when one is
        // set.
        if (options_.botDelayMs) {
            Schedule(Step::kBotMove, *options_.botDelayMs);
        } else if (turn.letsClockRunOut) {
            // The turn then goes to PlayFor, just as for a client that stays silent.
            Schedule(Step::kPlayFor, TurnTimeoutMs(wait));
        } else {
            Schedule(Step::kBotMove, turn.delayMs);
        }
    } else if (seat.autoPlay || seat.connection < 0) {
        Schedule(Step::kPlayFor, table_->GetAutoPlayWait() * 1000);
    } else {
        Schedule(Step::kPlayFor, TurnTimeoutMs(wait));
    }
}

// Makes the move of the bot whose turn it is, by the same methods that take a client's moves.
void TrvkTableFlow::BotMove() {
    const int chair = table_->GetTurnChair();
    if (phase_ == Phase::kAuction) {
        // With a client at the table a bid of 165 goes out as 160.
        BidMessage bid = bots_[chair].ChooseBid();
        // A client bids in steps of 10 and shows bids so; the bots' own
        // steps of 5 stay for a table of bots, the self-play's games.
        if (AnyClient()) bid.value -= bid.value % 10;
        AcceptBid(chair, bid);
        return;
    }
    if (phase_ != Phase::kTricks) return;
    std::vector<int> cards;
    // A lead is the bot's own choice; a follow is taken from the shared suggestion instead.
    if (table_->GetOwnRecord()->playsInTrick == 0) {
        cards = bots_[chair].ChooseLead(*table_).cards;
    } else {
        (void)bots_[chair].DrawWrongFollowTry();
        cards = SuggestedFollow(*table_, chair);
    }
    Throw(chair, cards);
}

// Moves for a chair whose time has run out, that plays automatically or whose client is gone: a
// pass in the auction, a play in the tricks. In other phases it does nothing.
void TrvkTableFlow::PlayFor() {
    const int chair = table_->GetTurnChair();
    if (phase_ == Phase::kAuction) {
        BidMessage pass{};
        pass.pass = 1;
        AcceptBid(chair, pass);
    } else if (phase_ == Phase::kTricks) {
        Throw(chair, PlayForChair(*table_, chair));
    }
}

// Lays the table's own play out as a body from the wire, so that it meets the same check as a
// client's and gives the same filled message. Two cards make 112 + 8 = 120 bytes.
Reply TrvkTableFlow::Throw(int chair, const std::vector<int>& cards) {
    const int n = static_cast<int>(cards.size());
    std::vector<uint8_t> body(ThrowBodySize(n), 0);
    SeatAddress seat;
    StampSeat(chair, &seat);
    std::memcpy(body.data(), &seat, sizeof(seat));
    std::memcpy(body.data() + offsetof(ThrowMessage, play.count), &n, sizeof(n));
    std::memcpy(body.data() + kThrowBodyHeader, cards.data(), 4 * cards.size());
    ThrowMessage m;
    // An empty choice of cards ends here, since the count must be at least 1.
    if (!ReceiveThrowBody(chair, body.data(), body.size(), &m)) {
        Refuse(chair, CG_REQ_THROW, "the table's own play of " + std::to_string(n) + " cards");
        return {};
    }
    return JudgeThrow(chair, m);
}

Reply TrvkTableFlow::OnThrow(int chair, const uint8_t* body, size_t size) {
    ThrowMessage m;
    if (!ReceiveThrowBody(chair, body, size, &m)) {
        Refuse(chair, CG_REQ_THROW, "a body of " + std::to_string(size) + " bytes for its count");
        return {};
    }
    // Read from the body and not from m, where the receipt has already put the real seat over the
    // chair. The 16 bytes are there, since a shorter body has been refused.
    int32_t named[4];
    std::memcpy(named, body, sizeof(named));
    if (named[0] != seats_[chair].userId) {
        Refuse(chair, CG_REQ_THROW, "names user " + std::to_string(named[0]) + ", not the seat's");
        return {};
    }
    // The seat, not the body, says whose play it is.
    if (named[3] != chair && options_.log) {
        options_.log("222070 from chair " + std::to_string(chair) + " names chair " + std::to_string(named[3]) +
                     "; judged as the sender's");
    }
    if (phase_ != Phase::kTricks || table_->GetTurnChair() != chair) {
        Refuse(chair, CG_REQ_THROW, "a play out of turn");
        return {};
    }
    return JudgeThrow(chair, m);
}

// Judges a play and carries it out. The message is also the output: after the play the next chair,
// the closed trick and the clock are in it, and it is sent on in that form.
Reply TrvkTableFlow::JudgeThrow(int chair, ThrowMessage& m) {
    int result[kPlayCards];
    std::fill(std::begin(result), std::end(result), -1);
    const int verdict = table_->ValidateThrow(&m, result);
    // A verdict of -1 counts as a failed lead only with forced play; without that option it is
    // refused below like any verdict but 1.
    if (verdict == -1 && options_.forcedPlay) {
        // The failed lead is shown to all; the chair must play the forced
        // cards instead, and the table is as it was.
        Reply reply{CG_RSP_THROW_REFUSED, {}, true};
        ThrowRefusal refusal{};
        std::memcpy(&refusal.seat, &m, sizeof(refusal.seat));
        std::fill(std::begin(refusal.cards), std::end(refusal.cards), -1);
        // Packs the cards to the front and leaves out the -1 entries, while count grows from the
        // zeroed struct.
        for (int card : result) {
            if (card >= 0 && refusal.count < kHandCards) refusal.cards[refusal.count++] = card;
        }
        // The reply is cut after the last card: 3 forced cards give 20 + 12 = 32 bytes.
        const size_t size = offsetof(ThrowRefusal, cards) + 4 * static_cast<size_t>(refusal.count);
        reply.body.resize(size);
        std::memcpy(reply.body.data(), &refusal, size);
        // The turn stays where it is and no step is scheduled, so a client's time-out goes on
        // running while it answers with the forced cards.
        Emit(Outgoing::kAllChairs, CG_NTF_CARDS_PLAYED_B, &m, ThrowBodySize(m.play.count));
        if (options_.log) options_.log("chair " + std::to_string(chair) + "'s mixed lead fails; forced play sent");
        return reply;
    }
    if (verdict != 1) {
        Refuse(chair, CG_REQ_THROW, "a play the rules reject");
        return {};
    }
    // The slots past the count hold -1 from the receipt, so the range test passes over them.
    for (int card : m.play.cards) {
        if (card >= 0 && card < kTrvkCards) ++played_[card];
    }
    table_->PlayCards(&m);
    const int over = table_->AfterPlay(&m);
    const bool closed = m.trickClosed == 1;
    // After a closed trick the next play is a lead, so the clock shown is the first-play wait, the
    // same choice BeginTurn makes for its timer.
    m.clockSeconds = ClockSecondsFor(m.nextChair, closed ? table_->GetFirstPlayWait() : table_->GetOtherPlayWait());
    if (closed) ++tricks_;
    ++changes_;
    // Sent before the branch below, so that clients see the last play before the result, and this
    // play before the next turn.
    Emit(Outgoing::kAllChairs, CG_NTF_CARDS_PLAYED, &m, ThrowBodySize(m.play.count));
    // Every play: a client shows the table one play at a time, and a test
    // takes the record of the play the client has come to.
    dump_.Dump(*table_, closed ? "trick" : "play");
    if (over) {
        EndGame();
    } else {
        BeginTurn();
    }
    return {RC_OK, {}, true};
}

// Changes only the seconds shown in the message; the table's own time-out for a client still
// follows the table's wait.
int TrvkTableFlow::ClockSecondsFor(int chair, int tableSeconds) const {
    if (chair >= 0 && chair < kTrvkChairs && seats_[chair].human && options_.clientClockSeconds) {
        return *options_.clientClockSeconds;
    }
    return tableSeconds;
}

// Settles the game, sends the result and makes the table ready for the next one. The result must
// be taken and sent before ResetGame clears the table.
void TrvkTableFlow::EndGame() {
    GameSummary summary;
    summary.result.resize(sizeof(TrvkResultInfo));
    if (table_->EndGame(summary.result.data(), static_cast<int>(summary.result.size()), 0, 0, nullptr) != 1 &&
        options_.log) {
        options_.log("the game's end refused");
    }
    TrvkResultInfo result;
    std::memcpy(&result, summary.result.data(), sizeof(result));
    summary.game = static_cast<int>(summaries_.size()) + 1;
    summary.cardsPlayed = std::accumulate(std::begin(played_), std::end(played_), 0);
    // Catches what the total hides: one card played twice and another not at all still add up to
    // the right number.
    summary.eachCardOnce = std::all_of(std::begin(played_), std::end(played_), [](int n) { return n == 1; });
    summary.tricks = tricks_;
    summary.defenderPoints = result.defenderPoints;
    summary.resultSha256 = HexSha256(summary.result.data(), summary.result.size());
    Emit(Outgoing::kAllChairs, CG_NTF_GAME_RESULT, summary.result.data(), summary.result.size());
    if (options_.log) options_.log(summary.Line());
    // The move empties the summary, so the hash, the message and the log line all have to come
    // first.
    summaries_.push_back(std::move(summary));
    table_->ResetGame(0);
    table_->SetStatus(TABLE_STATUS_WAITING);
    ++changes_;
    step_ = Step::kNone;
    // A limit of 0 or less lets the table play on without end.
    if (options_.games > 0 && static_cast<int>(summaries_.size()) >= options_.games) {
        phase_ = Phase::kFinished;
        return;
    }
    phase_ = Phase::kWaiting;
    for (int c = 0; c < kTrvkChairs; ++c) {
        // The last bot's MarkReady can start the next game and change the phase, which is why it
        // is tested again for each chair. With a client at the table the game waits for its start
        // request instead.
        if (!seats_[c].human && phase_ == Phase::kWaiting) MarkReady(c);
    }
}

// These bodies begin with a GameDataHeader and not with a seat, so the user is checked here and
// not by ReadSeated.
Reply TrvkTableFlow::OnGameData(int chair, const uint8_t* body, size_t size) {
    GameDataHeader head;
    if (!body || size < sizeof(head)) {
        Refuse(chair, CG_REQ_GAME_DATA, "a body of " + std::to_string(size) + " bytes");
        return {};
    }
    std::memcpy(&head, body, sizeof(head));
    // The negative test comes first, since the cast would turn -1 into a huge size. A body of 24
    // bytes must claim exactly 4.
    if (head.payloadLength < 0 || static_cast<size_t>(head.payloadLength) != size - sizeof(head)) {
        Refuse(chair, CG_REQ_GAME_DATA,
               "a payload of " + std::to_string(head.payloadLength) + " in " + std::to_string(size) + " bytes");
        return {};
    }
    if (head.userId != seats_[chair].userId) {
        Refuse(chair, CG_REQ_GAME_DATA, "names user " + std::to_string(head.userId) + ", not the seat's");
        return {};
    }
    const uint8_t* payload = body + sizeof(head);
    switch (head.subId) {
        case TRVK_SUB_DEAL_DONE:
            if (phase_ != Phase::kCalling) {
                Refuse(chair, CG_REQ_GAME_DATA, "a deal done outside the deal");
                return {};
            }
            seats_[chair].dealDone = true;
            // This may have been the report the calls were waiting for, so they end now and not at
            // the next call moment.
            if (CallsOver()) EndCalls();
            return {RC_OK, {}, false};
        case TRVK_SUB_RESYNC:
            if (seats_[chair].sentChange != changes_) EmitTableInfo(chair);
            return {RC_OK, {}, false};
        case TRVK_SUB_OVERTIME:
            // The client's clock ran past zero: the table keeps its own time
            // and plays for the chair when it runs out, so the report only
            // has to be well formed.
            if (head.payloadLength != 0) {
                Refuse(chair, CG_REQ_GAME_DATA, "an overtime report with a payload");
                return {};
            }
            return {RC_OK, {}, false};
        case TRVK_SUB_AUTOPLAY_ON:
        case TRVK_SUB_AUTOPLAY_OFF: {
            int32_t named;
            if (head.payloadLength != 4) {
                Refuse(chair, CG_REQ_GAME_DATA, "an automatic play switch without its chair");
                return {};
            }
            std::memcpy(&named, payload, sizeof(named));
            // A client may switch only its own chair.
            if (named != chair) {
                Refuse(chair, CG_REQ_GAME_DATA, "an automatic play switch for chair " + std::to_string(named));
                return {};
            }
            const bool on = head.subId == TRVK_SUB_AUTOPLAY_ON;
            seats_[chair].autoPlay = on;
            // The switch is kept between games as well; StartGame then shows it on the chair.
            if (phase_ != Phase::kWaiting && phase_ != Phase::kFinished) ShowChairState(chair);
            // The header with one payload word, 24 bytes, sent to all so that every client can
            // mark the chair.
            struct {
                GameDataHeader head;
                int32_t chair;
            } confirm{{options_.roomId, seats_[chair].userId, head.subId, 0, 4}, chair};
            static_assert(sizeof(confirm) == 24);
            Emit(Outgoing::kAllChairs, CG_NTF_GAME_DATA, confirm);
            const bool turn =
                (phase_ == Phase::kTricks || phase_ == Phase::kAuction) && table_->GetTurnChair() == chair;
            // Switching on during the chair's own turn swaps its time-out for the automatic-play
            // wait. Switching off leaves the waiting step alone, so a play already scheduled still
            // comes unless the client moves first.
            if (turn && on) Schedule(Step::kPlayFor, table_->GetAutoPlayWait() * 1000);
            return {RC_OK, {}, false};
        }
        default:
            Refuse(chair, CG_REQ_GAME_DATA, "sub-id " + std::to_string(head.subId) + " is not this game's");
            return {};
    }
}

// Both requests end in a default Reply, even when the body is well formed; reading it only settles
// which reason is logged.
Reply TrvkTableFlow::OnViewCards(int chair, int32_t id, const uint8_t* body, size_t size) {
    // Only a user looking on at a chair may ask to see its cards, and only
    // the asked player may answer; this table seats players only.
    if (id == CG_REQ_VIEW_CARDS) {
        StartMessage ask;  // a seat and four zero words, as the start request
        if (ReadSeated(chair, id, body, size, &ask)) Refuse(chair, id, "not from a user looking on at that chair");
        return {};
    }
    ViewCardsAnswer answer;
    if (ReadSeated(chair, id, body, size, &answer)) {
        Refuse(chair, id, "user " + std::to_string(answer.askingUserId) + " did not ask this player");
    }
    return {};
}

// Tells the owner how long it may sleep before the next Poll: -1 when no step waits, 0 when one is
// due or late.
int64_t TrvkTableFlow::NextDueInMs() const {
    if (step_ == Step::kNone) return -1;
    // The signed difference holds across the wrap of the count: a step at 5, seen at 4294967290,
    // is 11 ms away.
    const int32_t left = static_cast<int32_t>(stepAt_ - NowMs());
    return std::max<int64_t>(left, 0);
}

// Runs steps until the next one is not yet due, none is left, or the bound is reached. Steps
// without a delay therefore follow one another within one call.
void TrvkTableFlow::Poll() {
    for (int n = 0; n < kMaxStepsPerPoll && step_ != Step::kNone; ++n) {
        if (static_cast<int32_t>(NowMs() - stepAt_) < 0) return;
        // Cleared before the step runs, because the step itself schedules the next one; clearing
        // it afterwards would wipe that out. A step that schedules nothing ends the loop.
        const Step step = std::exchange(step_, Step::kNone);
        switch (step) {
            case Step::kStart: StartGame(); break;
            case Step::kCallMoment: CallMoment(); break;
            case Step::kBotMove: BotMove(); break;
            case Step::kPlayFor: PlayFor(); break;
            case Step::kBankerTrump: SetBankerTrump(); break;
            case Step::kNone: break;
        }
    }
}

}  // namespace tableserver

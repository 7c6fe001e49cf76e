/*
 * Plays whole games between four bots on a manual clock and holds the table to the rules of the
 * game as they go. Each game runs from the start through the call window, or an auction, and the
 * tricks to the result record, after which the same table is reset for the next one. The driver
 * keeps its own tally of cards and points thrown and compares it with the table's records at the
 * end. Bot messages also go into a running hash, as do the results, so two runs of a seed can be
 * compared by digest. A failed check does not stop the code by itself: the first failure text is
 * kept, and the loops and early returns look at it.
 */
#include "tests/rules/selfplay/SelfPlay.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>

#include "platform/Clock.h"
#include "rules/CombinationLists.h"
#include "rules/KindCounts.h"
#include "rules/TableHelpers.h"
#include "rules/ThrowMessage.h"
#include "rules/TrvkTable.h"
#include "tests/fixtures/rules/GameTable.h"
#include "tests/rules/selfplay/FollowProperty.h"
#include "tools/bots/TrvkBots.h"
#include "tools/tableserver/trvk/Sha256.h"

void SelfPlayStats::Add(const SelfPlayStats& o) {
    games += o.games;
    auctions += o.auctions;
    turnedTrumps += o.turnedTrumps;
    calledTrumps += o.calledTrumps;
    tricks += o.tricks;
    timeouts += o.timeouts;
    refusedPicks += o.refusedPicks;
    wholeHandLeads += o.wholeHandLeads;
    for (int i = 0; i < 513; ++i) leads[i] += o.leads[i];
}

namespace {

// Compares the whole status word, so a mix of flags that is not listed fails even if each flag is
// valid alone.
bool AllowedStatus(int status) {
    return status == 0x21 || status == 0x11 || status == 0x41 || status == 0x101 || status == 0x301 || status == 0x2;
}

class Driver {
public:
    // The seed feeds the table, the bots and the pace, and the clock starts at a fixed time, so a
    // run does not depend on when it is started. The generator for the checks keeps its default
    // seed.
    Driver(uint32_t seed, bool checks)
        : seed_(seed), checks_(checks), bots_{{seed, 0}, {seed, 1}, {seed, 2}, {seed, 3}}, pace_(seed) {
        clock_.SetTickCountMs(1000000);
        clock_.SetLocalTime(2024, 3, 3, 9, 0, 0);
        table_.SeedRandom(seed);
        testing_support::SeatFour(table_);
    }

    // Good for one call, because the result is moved out at the end. The digests are filled in
    // after a failed run too, over what was played until then.
    SelfPlayRun Run(int games) {
        for (int g = 0; g < games && run_.failure.empty(); ++g) PlayGame();
        run_.transcriptSha256 = transcript_.HexDigest();
        Sha256 results;
        for (const auto& r : run_.results) results.Update(r.data(), r.size());
        run_.resultsSha256 = results.HexDigest();
        return std::move(run_);
    }

private:
    // Keeps only the first failure, since later ones are often its consequences. The result is
    // handed back so that a caller can leave early where going on makes no sense. The game number
    // counts finished games, so the first game is reported as game 0.
    bool Check(bool holds, const std::string& what) {
        if (!holds && run_.failure.empty()) {
            std::ostringstream out;
            out << "seed " << seed_ << " game " << run_.stats.games << " trick " << trick_ << ": " << what;
            run_.failure = out.str();
        }
        return holds;
    }
    bool StatusOk() {
        return !checks_ || Check(AllowedStatus(table_.GetStatus()), "status " + std::to_string(table_.GetStatus()));
    }
    // A body as it crosses the wire, into the transcript.
    void Send(const void* body, size_t size) { transcript_.Update(body, size); }
    void Wait(int ms) { clock_.AdvanceMs(static_cast<uint64_t>(ms)); }

    // Runs at the start of each game even with checks off. A table record is 2873 words of 4
    // bytes, hence 11492. The chair comes from the generator for the checks, so these extra draws
    // leave the course of the game alone.
    void CheckRecordSizes() {
        static std::vector<uint8_t> buffer(sizeof(TrvkTableInfo));
        Check(table_.GetStartInfoSize() == 1096 && table_.GetDealInfoSize() == 384 &&
                  table_.GetTableInfoSize() == 11492 && table_.GetResultInfoSize() == 1424,
              "record sizes");
        Check(table_.BuildStartInfo(buffer.data(), 1096) == table_.GetStartInfoSize(), "start record");
        const int chair = static_cast<int>(checkRng_() % kTrvkChairs);
        Check(table_.BuildDealInfo(buffer.data(), 384, chair, 0) == table_.GetDealInfoSize(), "deal record");
        Check(table_.BuildTableInfo(buffer.data(), 11492, chair, 0) == table_.GetTableInfoSize(), "table record");
    }

    // The order matters: the tallies are cleared before the first throw, and the table is reset
    // and set to waiting only after the result has been taken from it.
    void PlayGame() {
        trick_ = 0;
        std::fill(std::begin(played_), std::end(played_), 0);
        int failed = 0;
        if (!Check(table_.StartGame(&failed, testing_support::OpenStart()) == START_OK, "start")) { return; }
        StatusOk();
        CheckRecordSizes();
        CallWindow();
        if (!run_.failure.empty()) return;
        PlayTricks();
        if (!run_.failure.empty()) return;
        EndOfGame();
        table_.ResetGame(0);
        table_.SetStatus(TABLE_STATUS_WAITING);
        StatusOk();
        ++run_.stats.games;
    }

    // Bots call with trump-rank cards they hold at random moments of the
    // window; past 25 s (or at a 4-card call) the trump is turned, or, when
    // nobody called, a share of the games runs the auction instead.
    void CallWindow() {
        while (!table_.EndCalls()) {
            // In this loop only this wait moves the clock, so it has to come on every pass for the
            // window to run out.
            Wait(pace_.NextCallMomentMs());
            for (int c = 0; c < kTrvkChairs; ++c) {
                std::optional<DealCallMessage> m = bots_[c].ChooseDealCall(table_);
                if (!m) continue;
                // Only the transcript gets the copy with the wrong seat, for example 0 from chair
                // 3. The table is given the message with the real seat.
                DealCallMessage claimed = *m;
                claimed.chair = (c + 1) % 4;  // what the bot claims; the driver knows better
                Send(&claimed, sizeof(claimed));
                Check(table_.DealCall(&*m) == 1, "a held deal call refused");
                StatusOk();
            }
        }
        const TrvkTableInfo& own = *table_.GetOwnRecord();
        if (own.lastCallCount > 0) {
            ++run_.stats.calledTrumps;
            // Word 1 holds the chair, word 2 the suit and word 3 the number of cards called, which
            // is 0 when the table turns the trump itself.
            int32_t turned[4] = {0, own.lastCallChair, own.recordedTrumpSuit, own.lastCallCount};
            Check(table_.TrumpTurned(turned) == 1, "trump turned with the last call");
            NotifyTrumpTurned(1);
        } else if (pace_.AuctionWithoutCalls()) {
            Auction();
        } else {
            ++run_.stats.turnedTrumps;
            int32_t turned[4] = {0, table_.GetBankerChair(), table_.DrawTurnedSuit(), 0};
            Check(table_.TrumpTurned(turned) == 1, "trump turned by the table");
            NotifyTrumpTurned(0);
        }
        // The auction and both ways of turning the trump must end in this same status.
        Check(table_.GetStatus() == 0x101, "trick play after the calls");
    }

    // Every chair learns the banker and the trump once trick play opens.
    void NotifyTrumpTurned(int byPlayer) {
        // Built from the table, so it has to follow TrumpTurned. The auction branch sends none,
        // which is why the list can be shorter than the number of games.
        const TrumpTurnedNotification n = BuildTrumpTurnedNotification(table_, byPlayer);
        Check(n.banker == table_.GetBankerChair() && n.suit == table_.GetTrumpSuit(),
              "the trump-turned notification names the table's banker and trump");
        Send(&n, sizeof(n));
        run_.trumpTurned.push_back(n);
    }

    void Auction() {
        ++run_.stats.auctions;
        // The call flag goes and the auction flag comes before the turn is set, so that the status
        // check below sees one step and not two.
        table_.RemoveStatus(TABLE_STATUS_CALL_TRUMP);
        table_.AddStatus(TABLE_STATUS_AUCTION);
        table_.SetTurn(table_.GetBankerChair(), table_.GetAuctionWait());
        StatusOk();
        // The turn is read anew for every bid, as the table decides who speaks next and when the
        // bidding is over.
        for (int over = 0; !over && run_.failure.empty();) {
            const BidMessage m = bots_[table_.GetTurnChair()].ChooseBid();
            Send(&m, sizeof(m));
            Wait(TrvkBotPace::kBidDelayMs);
            Check(table_.Bid(&m, &over) == 1, "a bid in turn refused");
            StatusOk();
        }
        Check(table_.EndAuctionStep() == 1 && table_.GetStatus() == 0x41, "auction end");
        // Read after the auction has ended, because this chair sets the trump and sends the bury
        // step.
        const int banker = table_.GetBankerChair();
        const TrumpCallMessage call = bots_[banker].ChooseTrumpCall(table_);
        Send(&call, sizeof(call));
        Check(table_.TrumpCall(&call) == 1, "the banker's trump setting refused");
        StatusOk();
        // All words stay -1 except the seat in word 3, so the message names no cards.
        int32_t bury[8 + 1];
        std::fill(std::begin(bury), std::end(bury), -1);
        bury[3] = banker;
        Send(bury, sizeof(bury));
        Check(table_.BuryBottomStep(bury, 9) == 1, "bury step");
    }

    std::vector<int> ChooseLead(int chair) {
        TrvkBot::Lead lead = bots_[chair].ChooseLead(table_);
        if (lead.wholeHand) ++run_.stats.wholeHandLeads;
        return std::move(lead.cards);
    }

    std::vector<int> Hint(int chair) {
        // With checks on, the hint is first tested against the follow property. The cards returned
        // come from the same call either way, so the checks do not change the game.
        if (checks_) {
            const TrvkTableInfo& own = *table_.GetOwnRecord();
            int hand[kHandCards];
            table_.GetChairHand(chair, hand);
            const std::string fault =
                CheckHint(table_, hand, own.plays[0].cards, table_.GetTrumpSuit(), table_.GetTrumpRank());
            Check(fault.empty(), "hint: " + fault);
        }
        return SuggestedFollow(table_, chair);
    }

    // A random pick of the follow's size that is not a legal follow must be
    // refused without a trace in the own record.
    void TryIllegalPick(int chair) {
        // A reference to the live record, so the comparison below needs a copy taken before the
        // attempt.
        const TrvkTableInfo& own = *table_.GetOwnRecord();
        int hand[kHandCards];
        const int n = table_.GetChairHand(chair, hand);
        const int count = own.plays[0].count;
        std::shuffle(hand, hand + n, checkRng_);
        int pick[kHandCards];
        FillInvalidCards(pick, kHandCards);
        std::copy(hand, hand + count, pick);
        // The hand is read again because the shuffle above has lost its order.
        int sorted[kHandCards];
        table_.GetChairHand(chair, sorted);
        // A random pick can happen to be legal. It is then dropped, and the counter covers only
        // real refusals.
        if (table_.IsLegalFollow(sorted, kHandCards, pick, count, own.leadKey, count, own.plays[0].cards,
                                 table_.GetTrumpSuit(), table_.GetTrumpRank())) {
            return;
        }
        ThrowMessage m;
        // Filling with 0xff makes every int -1, so the card slots behind the pick read as empty.
        std::memset(&m, 0xff, sizeof(m));
        m.chair = chair;
        m.play.count = count;
        std::copy(pick, pick + count, m.play.cards);
        static TrvkTableInfo before;
        before = own;
        int result[kPlayCards];
        Check(table_.ValidateThrow(&m, result) == 0, "an illegal follow accepted");
        Check(std::memcmp(&before, &own, sizeof(before)) == 0, "a refused follow changed the record");
        ++run_.stats.refusedPicks;
    }

    void Throw(int chair, const std::vector<int>& cards) {
        // A play fills at most the message's card list: one buffer on the
        // stack for every throw rather than an allocation each.
        if (!Check(cards.size() <= static_cast<size_t>(kPlayCards), "a play longer than a throw holds")) return;
        std::array<uint8_t, ThrowBodySize(kPlayCards)> buffer;
        const size_t size = ThrowBodySize(static_cast<int>(cards.size()));
        uint8_t* body = buffer.data();
        // Only the header and the cards actually played go into the body: three cards add 12 bytes
        // after the header, not the full card list.
        ThrowMessage header;
        std::memset(&header, 0, sizeof(header));
        // Chair 3 claims to be chair 1 here. ReceiveThrowBody is given the real chair apart from
        // the body.
        header.chair = (chair + 2) % 4;  // a claim the driver does not trust
        header.play.count = static_cast<int>(cards.size());
        std::memcpy(body, &header, kThrowBodyHeader);
        std::memcpy(body + kThrowBodyHeader, cards.data(), 4 * cards.size());
        Send(body, size);
        ThrowMessage m;
        if (!Check(ReceiveThrowBody(chair, body, size, &m), "a throw body of the wrong size")) return;
        // Taken before PlayCards changes it: 0 marks a lead, 3 the play that closes the trick.
        const int m0 = table_.GetOwnRecord()->playsInTrick;
        int result[kPlayCards];
        if (!Check(table_.ValidateThrow(&m, result) == 1, "a legal throw refused")) return;
        if (m0 == 0) {
            const int type = table_.GetPlayType(m.play.cards, kPlayCards, table_.GetTrumpSuit(), table_.GetTrumpRank());
            // The clamp keeps an unexpected type inside the 513 counters; a negative one lands in
            // slot 0.
            ++run_.stats.leads[std::clamp(type, 0, 512)];
            trickCount_ = static_cast<int>(cards.size());
            trickPoints_ = 0;
        } else {
            Check(static_cast<int>(cards.size()) == trickCount_, "plays of one trick differ in size");
        }
        // A tally apart from the table's own records, which EndOfGame compares with them. The
        // points start again at each lead, so after the last throw they are those of the last
        // trick.
        for (int card : cards) {
            ++played_[card];
            trickPoints_ += table_.GetPointsOfCard(card);
        }
        table_.PlayCards(&m);
        // Kept until the next lead, so at the end of the game it is the lead of the last trick,
        // whose units set the multiplier.
        if (m0 == 0) lastLead_ = table_.GetOwnRecord()->plays[0];
        StatusOk();
        over_ = table_.AfterPlay(&m);
        // The next chair, the winner and the closed flag are read back from the message once
        // AfterPlay has run.
        const int next = m.nextChair;
        m.clockSeconds = m.trickClosed == 1 ? table_.GetFirstPlayWait() : table_.GetOtherPlayWait();
        if (m0 == kTrvkChairs - 1) {
            ++trick_;
            ++run_.stats.tricks;
            Check(m.trickClosed == 1 && next == m.winner && table_.GetTurnChair() == m.winner,
                  "the trick's winner leads the next");
        }
        StatusOk();
    }

    void PlayTricks() {
        over_ = 0;
        // Four hands of 54 cards allow at most 216 throws, even if all are singles. The bound of
        // 217 ends a game that never reports its end, and the check after the loop then fails.
        for (int guard = 0; !over_ && run_.failure.empty() && guard < 54 * 4 + 1; ++guard) {
            int chair = table_.GetTurnChair();
            const bool lead = table_.GetOwnRecord()->playsInTrick == 0;
            std::vector<int> cards;
            const TrvkBotPace::Turn turn = pace_.NextTurn();
            if (turn.letsClockRunOut) {
                // The chair lets its clock run out: the driver acts for the
                // chair the table names.
                const int wait = lead ? table_.GetFirstPlayWait() : table_.GetOtherPlayWait();
                // Goes one second and one millisecond past the limit: a wait of 30 s becomes 31001
                // ms.
                Wait((wait + 1) * 1000 + 1);
                // The seat passed in is not the one on turn; the chair the table returns is the
                // one that plays.
                chair = table_.GetTimeoutChair((chair + 1) % 4, wait);
                ++run_.stats.timeouts;
                // A chair that times out on the lead plays one card, its lowest in order; on a
                // follow it plays the hint.
                if (lead) {
                    cards = {table_.LowestOrderCardOfChair(chair)};
                } else {
                    cards = Hint(chair);
                }
            } else {
                Wait(turn.delayMs);
                if (lead) {
                    cards = ChooseLead(chair);
                } else {
                    // The draw is made with checks off too, so that both
                    // runs of a seed play the same game.
                    const bool pick = bots_[chair].DrawWrongFollowTry();
                    if (checks_ && pick) TryIllegalPick(chair);
                    cards = Hint(chair);
                }
            }
            Throw(chair, cards);
            // Between tricks only, after 4, 13, 22 and so on have been finished, so the records
            // are also built from partly played hands.
            if (checks_ && trick_ % 9 == 4 && table_.GetOwnRecord()->playsInTrick == 0) { CheckRecordSizes(); }
        }
        Check(over_ == 1, "the play did not end");
    }

    void EndOfGame() {
        const TrvkTableInfo& own = *table_.GetOwnRecord();
        const int banker = table_.GetBankerChair();
        // The defenders are the chairs that are not partners of the banker. Their sum is taken
        // before EndGame and must match the result record.
        int caught = 0, defenders = 0, points = 0;
        for (int c = 0; c < kTrvkChairs; ++c) {
            caught += own.chairBlocks[c].points;
            if (!table_.IsPartner(c, banker)) defenders += own.chairBlocks[c].points;
        }
        if (checks_) {
            for (int card = 0; card < kTrvkCards; ++card) {
                points += table_.GetPointsOfCard(card);
                // A count of 0 means a card was lost on the way, 2 that it was played twice.
                Check(played_[card] == 1,
                      "card " + std::to_string(card) + " played " + std::to_string(played_[card]) + " times");
            }
            for (const CardRecord& r : own.cards) {
                Check(r.state == CARD_PLAYED || r.state == CARD_TAKEN, "a card record not played");
            }
            for (int c = 0; c < kTrvkChairs; ++c) Check(table_.GetChairCardCount(c) == 0, "a hand not empty");
            Check(points == 400, "points of the cards");
            const int k = table_.CountThrowUnits(&lastLead_);
            const int p = trickPoints_;
            // The last trick's points count k times. With p = 20 and k = 2 the chairs hold 400 -
            // 20 + 40 = 420. If the banker's side takes that trick with k above 1, the 40 drop out
            // again and 380 remain; with k = 1 the sum stays 400.
            int expected = 400 - p + k * p;
            // The last trick's winner has the turn after it.
            if (table_.IsPartner(table_.GetTurnChair(), banker) && k > 1) { expected -= k * p; }
            Check(caught == expected,
                  "caught points " + std::to_string(caught) + " against " + std::to_string(expected));
            lastK_ = k;
            lastP_ = p;
        }
        // Starts zeroed, so any byte EndGame leaves alone is the same in every run and cannot
        // disturb the results digest.
        std::array<uint8_t, sizeof(TrvkResultInfo)> bytes{};
        Check(table_.EndGame(bytes.data(), static_cast<int>(bytes.size()), 0, 0, nullptr) == 1, "end");
        TrvkResultInfo r;
        std::memcpy(&r, bytes.data(), sizeof(r));
        if (checks_) {
            Check(r.defenderPoints == defenders, "result word 116");
            // A multiplier of 1 is recorded as 0, while the points of the last trick are recorded
            // in either case.
            Check(r.bottomMultiplier == (lastK_ == 1 ? 0 : lastK_), "result word 118");
            Check(r.bottomPoints == lastP_, "result word 119");
            int levels = 0;
            for (int c = 0; c < kTrvkChairs; ++c) {
                // What one side gains the other must lose, so the four changes add up to zero, as
                // with 2, -2, 2, -2.
                levels += r.base.levelChanges[c];
                Check(r.base.scoreChange[c] == r.base.levelChanges[c] * r.base.baseScore, "score change");
            }
            Check(levels == 0, "level changes do not cancel");
        }
        run_.results.push_back(bytes);
    }

    uint32_t seed_;
    bool checks_;
    // Declared before the guard that refers to it and before the table, so the clock is built
    // first and destroyed last of the three.
    platform::ManualClock clock_;
    platform::ScopedClock guard_{clock_};
    testing_support::GameRulesTable table_;
    TrvkBot bots_[kTrvkChairs];
    TrvkBotPace pace_;
    std::mt19937 checkRng_;  // draws of the checks only
    Sha256 transcript_;
    SelfPlayRun run_;
    int played_[kTrvkCards] = {};
    int trick_ = 0;
    int over_ = 0;
    PlayRecord lastLead_{};
    int trickCount_ = 0;
    int trickPoints_ = 0;
    // This and the next field carry the last trick's multiplier and points past EndGame, and are
    // set only with checks on.
    int lastK_ = 0;
    int lastP_ = 0;
};

}  // namespace

// The driver holds the table and the bots by value, so it is put on the heap. A new one for each
// call starts every run from its seed alone.
SelfPlayRun RunSelfPlay(uint32_t seed, int games, bool checks) {
    auto driver = std::make_unique<Driver>(seed, checks);
    return driver->Run(games);
}

// trvk-autoclient --port P --mode MODE --games N [--chair C] [--user U]
//                 [--room R] [--table T] [--report FILE]
//
// A headless client of the game on the loopback table server: the game's
// real connection, notification handler and game data, with a table view
// that plays its own chair with the process's one rule object and sends
// every play through SendThrowChecked. The modes:
//
//   call     it calls the trump with one card at its deal and ends its deal
//            when another chair counters (or when the call wait is over)
//   quiet    it ends its deal at once and calls nothing
//   auction  quiet, and at its bid turns it bids 160, then passes once,
//            then bids 160 again
//   forced   quiet, and it leads two plain cards as one play where it can;
//            a refusal's forced cards are sent once more
//   auto     quiet, and at its first turn of trick play it switches on
//            automatic play and plays no more itself
//
// After each result it checks its game data against the result record and
// writes one line to the report:
//
//   result 1 status 2 levels 2 3 2 3 banker 1 tricks 47 forced 0 counters 1
//
// Exit status 0 when the games were played and every check held, 1 after
// the first fault (the reason on standard error), 2 for a wrong command.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/TrvkApp.h"
#include "game/TrvkRules.h"
#include "game/TrvkThrow.h"
#include "kpl/KplSocket.h"
#include "platform/Clock.h"
#include "platform/MessageQueue.h"
#include "platform/Sync.h"
#include "rules/CardCodes.h"
#include "rules/PlayTypes.h"

namespace {

// Nothing from the server for this long ends the run.
constexpr uint32_t kIdleLimitMs = 90000;
constexpr int32_t kAuctionBid = 160;

enum class Mode { kCall, kQuiet, kAuction, kForced, kAuto };

struct Options {
    int port = 0;
    Mode mode = Mode::kQuiet;
    int games = 1;
    int chair = 0;
    int32_t user = 2001;
    int32_t room = 0;
    int32_t table = 1;
    std::string report;
};

bool ParseInt(const char* text, long low, long high, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && out >= low && out <= high;
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const char* value = argv[i + 1];
        long n = 0;
        if (arg == "--mode") {
            const std::string m = value;
            if (m == "call") o.mode = Mode::kCall;
            else if (m == "quiet") o.mode = Mode::kQuiet;
            else if (m == "auction") o.mode = Mode::kAuction;
            else if (m == "forced") o.mode = Mode::kForced;
            else if (m == "auto") o.mode = Mode::kAuto;
            else return false;
        } else if (arg == "--report") {
            o.report = value;
        } else if (!ParseInt(value, INT32_MIN, INT32_MAX, n)) {
            return false;
        } else if (arg == "--port") {
            o.port = static_cast<int>(n);
        } else if (arg == "--games") {
            o.games = static_cast<int>(n);
        } else if (arg == "--chair") {
            o.chair = static_cast<int>(n);
        } else if (arg == "--user") {
            o.user = static_cast<int32_t>(n);
        } else if (arg == "--room") {
            o.room = static_cast<int32_t>(n);
        } else if (arg == "--table") {
            o.table = static_cast<int32_t>(n);
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && o.port > 0 && o.port < 65536 && o.games > 0 && o.chair >= 0 && o.chair < kTrvkChairs;
}

// The game's application seated as the command line says, as the lobby's
// enter data would seat it.
class AutoApp final : public CTrvkApp {
public:
    explicit AutoApp(const Options& o) {
        userId_ = o.user;
        chairNo_ = o.chair;
        tableInfo_.tableNo = o.table;
        roomInfo_.roomId = o.room;
        UserRecord& own = ChairUser(o.chair);
        own.userId = o.user;
        own.tableNo = o.table;
        own.chairNo = o.chair;
    }
};

// The table view: it follows the own hand and the trick from the handler's
// calls, and says what the client is to send next; the loop sends it once
// the notification has been handled.
class AutoView final : public ITrvkTableView {
public:
    AutoView(AutoApp& app, const Options& o) : app_(app), data_(app.GameData()), o_(o) {}

    bool IsDone() const { return results_ >= o_.games || !fault_.empty(); }
    const std::string& Fault() const { return fault_; }
    const std::vector<std::string>& Report() const { return report_; }

    void OnEntered() { wantStart_ = true; }

    // ---- the handler's calls ----
    void OnGameStart() override {
        // The view starts the deal at once.
        data_.SetStatus(TABLE_STATUS_CALL_TRUMP | TABLE_STATUS_PLAYING);
        hand_.clear();
        for (int card : data_.GetTableRecord().header.cards) {
            if (card >= 0) hand_.push_back(card);
        }
        lead_.clear();
        tricks_ = forced_ = counters_ = 0;
        hasCalled_ = isDealDone_ = false;
        dealStartMs_ = platform::TickCountMs();
        wantCall_ = o_.mode == Mode::kCall;
        wantDealDone_ = !wantCall_;
    }
    void OnTrumpCallShown(const DealCallMessage& call) override {
        if (call.chair == o_.chair || !hasCalled_) return;
        ++counters_;
        if (!isDealDone_) wantDealDone_ = true;
    }
    void OnTrumpTurned(const TrumpTurnedNotice& turned) override {
        if (turned.banker == o_.chair) wantPlay_ = true;
    }
    void RefreshPlayerBoards() override {
        // The auction opens with the table record.
        if (!data_.IsAuction()) return;
        bids_ = 0;
        if (data_.GetCurrentChair() == o_.chair) wantBid_ = true;
    }
    void OnAuctionBid(const BidMessage& bid) override {
        // One round, each chair after the one before it in the rules' order;
        // the top bid ends it at once.
        if (!bid.pass && bid.value >= data_.GetTableRecord().header.topBid) return;
        if (++bids_ < kTrvkChairs && GetTrvkRules().NextChair(bid.chair) == o_.chair) wantBid_ = true;
    }
    void OnBottomBuried() override {
        if (data_.GetBankerChair() == o_.chair) wantPlay_ = true;
    }
    void OnCardsPlayed(const ThrowMessage& play) override {
        std::vector<int> cards;
        for (int i = 0; i < play.play.count && i < kPlayCards; ++i) cards.push_back(play.play.cards[i]);
        if (play.chair == o_.chair) {
            for (int card : cards) {
                const auto at = std::find(hand_.begin(), hand_.end(), card);
                if (at == hand_.end()) return Fail("the server played a card the hand does not hold");
                hand_.erase(at);
            }
        }
        if (play.playIndex == 0) lead_ = cards;
        if (play.trickClosed == 1) {
            ++tricks_;
            lead_.clear();
        }
        if (play.nextChair == o_.chair && !hand_.empty()) wantPlay_ = true;
    }
    void OnGameData(const GameDataHeader& head, const uint8_t* payload, size_t length) override {
        int32_t chair = -1;
        if (length >= sizeof chair) std::memcpy(&chair, payload, sizeof chair);
        if (head.subId == TRVK_SUB_AUTOPLAY_ON && chair == o_.chair) isAutoConfirmed_ = true;
        ITrvkTableView::OnGameData(head, payload, length);
    }
    void OnGameResult(const TrvkResultInfo& result) override {
        ++results_;
        if (data_.GetStatus() != static_cast<uint32_t>(TABLE_STATUS_WAITING)) return Fail("the status after the result");
        std::string line = "result " + std::to_string(results_) + " status " + std::to_string(data_.GetStatus()) +
                           " levels";
        for (int c = 0; c < kTrvkChairs; ++c) {
            if (data_.GetChairLevel(c) != result.ranksAfter[c]) return Fail("a level after the result");
            line += " " + std::to_string(data_.GetChairLevel(c));
        }
        if (data_.GetBankerChair() != result.nextBanker) return Fail("the next banker");
        if (!hand_.empty()) return Fail("cards left in hand at the result");
        line += " banker " + std::to_string(data_.GetBankerChair()) + " tricks " + std::to_string(tricks_) +
                " forced " + std::to_string(forced_) + " counters " + std::to_string(counters_);
        if (o_.mode == Mode::kAuto) line += std::string(" auto ") + (isAutoConfirmed_ ? "1" : "0");
        report_.push_back(line);
        wantPlay_ = wantBid_ = false;
        if (results_ < o_.games) wantStart_ = true;
    }

    // ---- what the client sends ----
    void Act() {
        CTrvkConnection& connection = app_.Connection();
        std::string text;
        if (std::exchange(wantStart_, false) && !connection.StartGame(text)) return Fail("the start: " + text);
        if (std::exchange(wantCall_, false)) Call();
        const bool isCallWaitOver =
            platform::TickCountMs() - dealStartMs_ >= static_cast<uint32_t>(data_.GetCallWaitSeconds()) * 1000u;
        if (!isDealDone_ && dealStartMs_ != 0 && (wantDealDone_ || isCallWaitOver)) {
            wantDealDone_ = false;
            isDealDone_ = true;
            if (connection.SendGameData(TRVK_SUB_DEAL_DONE, 0, nullptr, kNoWait) != 0)
                return Fail("the deal's end was not sent");
        }
        if (std::exchange(wantBid_, false)) Bid();
        if (std::exchange(wantPlay_, false)) Play();
    }
    // Milliseconds to the next thing the client does by itself.
    uint32_t NextWaitMs() const {
        if (o_.mode != Mode::kCall || isDealDone_ || dealStartMs_ == 0) return kIdleLimitMs;
        const uint32_t wait = static_cast<uint32_t>(data_.GetCallWaitSeconds()) * 1000u;
        const uint32_t gone = platform::TickCountMs() - dealStartMs_;
        return gone >= wait ? 0 : wait - gone;
    }

    void Fail(const std::string& why) {
        if (fault_.empty()) fault_ = "game " + std::to_string(results_ + 1) + ": " + why;
    }

private:
    int TrumpSuit() { return data_.GetTrumpSuit(); }
    int TrumpRank() { return data_.GetDealTrumpRank(); }

    // One trump-rank card of the suit the hand holds most of them in.
    void Call() {
        const int rank = TrumpRank();
        int held[4] = {};
        for (int card : hand_) {
            if (CardSuitOf(card) < 4 && CardValueOf(card) == rank) ++held[CardSuitOf(card)];
        }
        const int suit = static_cast<int>(std::max_element(held, held + 4) - held);
        if (held[suit] == 0) return;  // nothing to call with: the deal runs out
        DealCallMessage call{};
        call.suit = suit;
        call.count = 1;
        call.value = rank;
        std::string text;
        if (app_.Connection().SendDealCall(text, call) != RC_OK) return Fail("the own call was refused");
        hasCalled_ = true;
    }

    void Bid() {
        ++bidTurns_;
        const bool isPass = bidTurns_ == 2;
        if (app_.Connection().SendBid(isPass ? 1 : 0, isPass ? 0 : kAuctionBid) != RC_OK)
            Fail("bid turn " + std::to_string(bidTurns_) + " was refused");
    }

    void Play() {
        if (o_.mode == Mode::kAuto) {
            if (isAutoRequested_) return;  // the table plays for the chair
            isAutoRequested_ = true;
            const int32_t chair = o_.chair;
            if (app_.Connection().SendGameData(TRVK_SUB_AUTOPLAY_ON, sizeof chair, &chair, kNoWait) != 0)
                Fail("the automatic play switch was not sent");
            return;
        }
        std::vector<int> cards = lead_.empty() ? Lead() : Follow();
        if (cards.empty()) return Fail("no cards to play");
        int32_t forced[kHandCards];
        const int result = Throw(cards, forced);
        if (result == CG_RSP_THROW_REFUSED) {
            ++forced_;
            cards.clear();
            for (int card : forced) {
                if (card >= 0) cards.push_back(card);
            }
            if (cards.empty()) return Fail("a refusal without its forced cards");
            if (Throw(cards, forced) != RC_OK) Fail("the forced cards were refused");
        } else if (result != RC_OK) {
            Fail("a play of " + std::to_string(cards.size()) + " cards got " + std::to_string(result));
        }
    }

    int Throw(const std::vector<int>& cards, int32_t* forced) {
        ThrowMessage record{};
        if (!FillThrowPlay(record, cards.data(), static_cast<int>(cards.size()), TrumpSuit(), TrumpRank()))
            return RC_SEND_FAILED;
        std::fill(forced, forced + kHandCards, -1);
        std::string text;
        return app_.Connection().SendThrowChecked(text, record, forced);
    }

    // A single, or in the forced mode two plain cards led as one play.
    std::vector<int> Lead() {
        if (o_.mode == Mode::kForced) {
            CTrvkTable& rules = GetTrvkRules();
            for (size_t i = 0; i < hand_.size(); ++i) {
                for (size_t j = i + 1; j < hand_.size(); ++j) {
                    int pair[kPlayCards];
                    std::fill(std::begin(pair), std::end(pair), -1);
                    pair[0] = hand_[i];
                    pair[1] = hand_[j];
                    if (rules.GetPlayType(pair, kPlayCards, TrumpSuit(), TrumpRank()) == PLAY_MIXED_THROW)
                        return {hand_[i], hand_[j]};
                }
            }
        }
        return {hand_.front()};
    }

    // The rule object's follow hint against the trick's lead.
    std::vector<int> Follow() {
        CTrvkTable& rules = GetTrvkRules();
        int hand[kHandCards], hint[kHandCards], lead[kPlayCards];
        std::fill(std::begin(hand), std::end(hand), -1);
        std::fill(std::begin(hint), std::end(hint), -1);
        std::fill(std::begin(lead), std::end(lead), -1);
        std::copy(hand_.begin(), hand_.end(), hand);
        std::copy(lead_.begin(), lead_.end(), lead);
        const int key = rules.GetPlayKey(lead, kHandCards, TrumpSuit(), TrumpRank());
        rules.SuggestFollow(hand, kHandCards, hint, key, static_cast<int>(lead_.size()), lead, TrumpSuit(),
                            TrumpRank());
        std::vector<int> cards;
        for (int card : hint) {
            if (card >= 0) cards.push_back(card);
        }
        return cards;
    }

    AutoApp& app_;
    CTrvkGameData& data_;
    const Options o_;
    std::vector<int> hand_;
    std::vector<int> lead_;  // the trick's first play; empty: the next play leads
    std::vector<std::string> report_;
    std::string fault_;
    uint32_t dealStartMs_ = 0;
    int results_ = 0, tricks_ = 0, forced_ = 0, counters_ = 0, bids_ = 0, bidTurns_ = 0;
    bool wantStart_ = false, wantCall_ = false, wantDealDone_ = false, wantBid_ = false, wantPlay_ = false;
    bool hasCalled_ = false, isDealDone_ = false, isAutoRequested_ = false, isAutoConfirmed_ = false;
};

int Run(const Options& o) {
    AutoApp app(o);
    AutoView view(app, o);
    app.Handler().SetTrvkView(&view);
    platform::MessageQueue queue;
    CTrvkConnection& connection = app.Connection();
    connection.SetOwnerThread(&queue);
    connection.UseBuiltInKey();
    int proxyFailed = 0;
    if (!connection.Connect("trvk", "127.0.0.1", o.port, proxyFailed)) {
        std::fprintf(stderr, "trvk-autoclient: no connection to port %d\n", o.port);
        return 1;
    }
    std::string text;
    if (!connection.EnterGame(text)) {
        std::fprintf(stderr, "trvk-autoclient: the enter was refused\n");
        return 1;
    }
    view.OnEntered();
    view.Act();
    while (!view.IsDone()) {
        platform::Message m;
        const uint32_t waitMs = view.NextWaitMs();
        const platform::MessageQueue::GetResult got = queue.Get(m, platform::DeadlineAfterMs(waitMs));
        if (got == platform::MessageQueue::GetResult::TimedOut && waitMs >= kIdleLimitMs) {
            view.Fail("nothing from the server");
            break;
        }
        if (got == platform::MessageQueue::GetResult::Message && m.id == KPL_WM_SOCKET_MESSAGE) {
            auto* delivery = platform::PayloadAs<KplDelivery>(m);
            if (delivery == nullptr || delivery->message == nullptr) continue;
            const KplMessage& message = *delivery->message;
            const int32_t id = message.header.messageId;
            if (delivery->envelope != nullptr && delivery->envelope->messageId == 0 &&
                (id == KPL_MSG_SOCKET_CLOSED || id == KPL_MSG_SOCKET_ERROR)) {
                view.Fail("the connection ended");
                break;
            }
            const size_t length = static_cast<size_t>(std::max(message.bodyLength, 0));
            app.Handler().OnNotify(static_cast<uint32_t>(id), message.body.get(), length);
            app.Handler().RecordLastNotify(static_cast<uint32_t>(id), message.body.get(), length);
        }
        view.Act();
    }
    std::FILE* report = o.report.empty() ? stdout : std::fopen(o.report.c_str(), "w");
    if (report == nullptr) return 1;
    for (const std::string& line : view.Report()) std::fprintf(report, "%s\n", line.c_str());
    if (report != stdout) std::fclose(report);
    connection.Disconnect();
    if (!view.Fault().empty()) {
        std::fprintf(stderr, "trvk-autoclient: %s\n", view.Fault().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: trvk-autoclient --port P --mode call|quiet|auction|forced|auto --games N [--chair C]\n"
                     "       [--user U] [--room R] [--table T] [--report FILE]\n");
        return 2;
    }
    return Run(options);
}

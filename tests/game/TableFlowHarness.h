#pragma once
// One table flow on a manual clock, headless: the clock and the program
// folder as the rules' self-play sets them, a client connection (1) at the
// chair the options name, and every message the flow sends kept with the
// clock's tick at which it went out.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rules/CardCodes.h"
#include "tests/fixtures/TempDir.h"
#include "tools/tableserver/trvk/TrvkTableFlow.h"

namespace testing_support {

constexpr int kClientConnection = 1;
constexpr int32_t kClientUser = 77;

struct SentMessage {
    tableserver::Outgoing message;
    uint32_t atMs;
    int32_t Word(size_t offset) const {
        int32_t value = 0;
        if (offset + 4 <= message.body.size()) std::memcpy(&value, message.body.data() + offset, 4);
        return value;
    }
};

class FlowRun {
public:
    explicit FlowRun(tableserver::TrvkFlowOptions options) {
        clock_->SetTickCountMs(1000000);
        clock_->SetLocalTime(2024, 3, 3, 9, 0, 0);
        options.log = [this](const std::string& line) { log.push_back(line); };
        flow_ = std::make_unique<tableserver::TrvkTableFlow>(std::move(options));
    }

    tableserver::TrvkTableFlow& Flow() { return *flow_; }
    CTrvkTable& Table() { return flow_->Table(); }
    uint32_t NowMs() { return clock_->TickCountMs(); }

    // Runs the flow's steps, moving the clock to each, until `until` holds
    // (checked after every step), the flow finishes or waits for the client.
    bool RunUntil(const std::function<bool()>& until, int maxSteps = 200000) {
        for (int n = 0; n < maxSteps; ++n) {
            Collect();
            if (until()) return true;
            const int64_t due = flow_->NextDueInMs();
            if (due < 0 || flow_->Finished()) return false;
            clock_->AdvanceMs(static_cast<uint64_t>(due));
            flow_->Poll();
        }
        return false;
    }
    bool RunToEnd() {
        RunUntil([] { return false; });
        return flow_->Finished();
    }

    tableserver::Reply Enter(int chair, int connection = kClientConnection, int32_t user = kClientUser) {
        tableserver::Reply reply = flow_->Enter(connection, user, chair);
        Collect();
        return reply;
    }
    tableserver::Reply Send(int32_t id, const std::vector<uint8_t>& body, int connection = kClientConnection) {
        tableserver::Reply reply = flow_->Request(connection, id, body.data(), body.size());
        Collect();
        return reply;
    }

    // Messages since `from` with the id (and, for game data, the sub-id).
    std::vector<SentMessage> Find(int32_t id, size_t from = 0) const {
        std::vector<SentMessage> found;
        for (size_t i = from; i < sent.size(); ++i) {
            if (sent[i].message.id == id) found.push_back(sent[i]);
        }
        return found;
    }

    std::vector<SentMessage> sent;
    std::vector<std::string> log;

private:
    void Collect() {
        for (tableserver::Outgoing& m : flow_->TakeOutgoing()) sent.push_back({std::move(m), NowMs()});
    }

    ScopedProgramDir dir_;
    ScopedManualClock clock_;
    std::unique_ptr<tableserver::TrvkTableFlow> flow_;
};

// Request bodies as the client builds them.
inline std::vector<uint8_t> Words(std::initializer_list<int32_t> words, size_t size) {
    std::vector<uint8_t> body(size, 0);
    size_t at = 0;
    for (int32_t w : words) {
        if (at + 4 > size) break;
        std::memcpy(body.data() + at, &w, 4);
        at += 4;
    }
    return body;
}
inline std::vector<uint8_t> StartBody(int chair = 0, int32_t user = kClientUser) {
    return Words({user, 0, 1, chair}, 32);
}
inline std::vector<uint8_t> DealCallBody(int suit, int count, int rank, int chair = 0) {
    return Words({kClientUser, 0, 1, chair, suit, count, rank}, 40);
}
inline std::vector<uint8_t> BidBody(int pass, int value, int chair = 0) {
    return Words({kClientUser, 0, 1, chair, pass, value}, 40);
}
inline std::vector<uint8_t> ThrowBody(const std::vector<int>& cards, int chair = 0, int32_t user = kClientUser) {
    std::vector<uint8_t> body = Words({user, 0, 1, chair}, ThrowBodySize(static_cast<int>(cards.size())));
    const int32_t n = static_cast<int32_t>(cards.size());
    std::memcpy(body.data() + 108, &n, 4);
    for (size_t i = 0; i < cards.size(); ++i) std::memcpy(body.data() + 112 + 4 * i, &cards[i], 4);
    return body;
}
inline std::vector<uint8_t> GameDataBody(int32_t subId, const std::vector<int32_t>& payload,
                                         int32_t user = kClientUser) {
    std::vector<uint8_t> body = Words({0, user, subId, 0, static_cast<int32_t>(4 * payload.size())}, 20);
    for (int32_t w : payload) {
        const auto* p = reinterpret_cast<const uint8_t*>(&w);
        body.insert(body.end(), p, p + 4);
    }
    return body;
}

inline tableserver::TrvkFlowOptions ClientOptions(uint32_t seed) {
    tableserver::TrvkFlowOptions options;
    options.seed = seed;
    options.clientChair = 0;
    return options;
}

// The client at chair 0, seated and ready: the game is dealt.
inline void EnterAndStart(FlowRun& run) {
    run.Enter(0);
    run.Send(tableserver::REQ_START, StartBody());
}

// The client's cards in hand now.
inline std::vector<int> ClientHand(FlowRun& run, int chair = 0) {
    int hand[kHandCards];
    const int n = run.Table().GetChairHand(chair, hand);
    return std::vector<int>(hand, hand + n);
}

inline bool ClientTurn(FlowRun& run, bool lead) {
    return (run.Table().GetStatus() & TABLE_STATUS_THROW) && run.Flow().TurnChair() == 0 &&
           (run.Table().GetOwnRecord()->playsInTrick == 0) == lead;
}

}  // namespace testing_support

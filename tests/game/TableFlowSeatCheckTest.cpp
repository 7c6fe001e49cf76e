// Requests the table refuses: each judged as coming from the seat its
// connection entered with, refused and logged with the table record as it
// was and nothing sent, and the game goes on to its result.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/game/TableFlowHarness.h"
#include "tools/bots/TrvkBots.h"

namespace {

using namespace testing_support;
using namespace tableserver;

enum class At {
    kWaiting,           // seated, before the start
    kCalling,           // dealt, the client's deal running
    kAuction,           // another chair's bid
    kOtherTurn,         // another chair's play
    kClientTurn,        // the client's play
    kClientTurnPlayed,  // the client's play, after it has played
};

bool Reach(FlowRun& run, At at) {
    run.Enter(0);
    if (at == At::kWaiting) return true;
    run.Send(REQ_START, StartBody());
    if (at == At::kCalling) return true;
    run.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_DEAL_DONE, {}));
    switch (at) {
        case At::kAuction:
            return run.RunUntil(
                [&] { return (run.Table().GetStatus() & TABLE_STATUS_AUCTION) && run.Flow().TurnChair() != 0; });
        case At::kOtherTurn:
            return run.RunUntil(
                [&] { return (run.Table().GetStatus() & TABLE_STATUS_THROW) && run.Flow().TurnChair() != 0; });
        case At::kClientTurn: return run.RunUntil([&] { return ClientTurn(run, true) || ClientTurn(run, false); });
        default:
            return run.RunUntil([&] {
                const bool played = !run.Find(CG_NTF_CARDS_PLAYED).empty() &&
                                    std::any_of(run.sent.begin(), run.sent.end(), [](const SentMessage& m) {
                                        return m.message.id == CG_NTF_CARDS_PLAYED && m.Word(12) == 0;
                                    });
                return played && (ClientTurn(run, true) || ClientTurn(run, false));
            });
    }
}

// The client's trump-rank cards of its best suit: {suit, count, rank}.
std::array<int, 3> BestCall(FlowRun& run) {
    const SentMessage deal = run.Find(CG_NTF_GAME_START)[0];
    const int rank = deal.Word(112);
    std::array<int, 4> held{};
    for (int i = 0; i < kHandCards; ++i) {
        const int card = deal.Word(136 + 4 * i);
        if (card >= 0 && CardSuitOf(card) < 4 && CardValueOf(card) == rank) ++held[CardSuitOf(card)];
    }
    const int suit = static_cast<int>(
        std::min_element(held.begin(), held.end(), [](int a, int b) { return (a == 0 ? 99 : a) < (b == 0 ? 99 : b); }) -
        held.begin());
    return {suit, held[suit], rank};
}

std::vector<uint8_t> WithWord(std::vector<uint8_t> body, size_t offset, int32_t value) {
    std::memcpy(body.data() + offset, &value, 4);
    return body;
}

std::vector<int> ClientPlay(FlowRun& run) { return PlayForChair(run.Table(), 0); }

int PlayedBefore(FlowRun& run) {
    for (const SentMessage& m : run.sent) {
        if (m.message.id == CG_NTF_CARDS_PLAYED && m.Word(12) == 0) return m.Word(112);
    }
    return -1;
}

struct Case {
    const char* label;
    At at;
    int32_t id;
    std::function<std::vector<uint8_t>(FlowRun&)> body;
};

TEST(TableFlowSeatCheckTest, RefusedWithTheTableAsItWasAndTheGameGoesOn) {
    const std::vector<Case> cases = {
        {"a start naming another chair", At::kWaiting, REQ_START, [](FlowRun&) { return StartBody(2); }},
        {"a start naming another user", At::kWaiting, REQ_START, [](FlowRun&) { return StartBody(0, 1001); }},
        {"a start of 28 bytes", At::kWaiting, REQ_START,
         [](FlowRun&) {
             std::vector<uint8_t> body = StartBody();
             body.resize(28);
             return body;
         }},
        {"a call of more cards than held", At::kCalling, TRVK_MSG_DEAL_CALL,
         [](FlowRun& run) {
             const std::array<int, 3> call = BestCall(run);
             return DealCallBody(call[0], call[1] + 1, call[2]);
         }},
        {"a call of suit 4", At::kCalling, TRVK_MSG_DEAL_CALL,
         [](FlowRun& run) { return DealCallBody(4, 1, BestCall(run)[2]); }},
        {"a call naming another chair", At::kCalling, TRVK_MSG_DEAL_CALL,
         [](FlowRun& run) {
             const std::array<int, 3> call = BestCall(run);
             return DealCallBody(call[0], call[1], call[2], 1);
         }},
        {"a call of 36 bytes", At::kCalling, TRVK_MSG_DEAL_CALL,
         [](FlowRun& run) {
             const std::array<int, 3> call = BestCall(run);
             std::vector<uint8_t> body = DealCallBody(call[0], call[1], call[2]);
             body.resize(36);
             return body;
         }},
        {"a bid out of turn", At::kAuction, CG_REQ_BID, [](FlowRun&) { return BidBody(0, 150); }},
        {"a play for the chair whose turn it is", At::kOtherTurn, CG_REQ_THROW,
         [](FlowRun& run) {
             const int turn = run.Flow().TurnChair();
             return ThrowBody(PlayForChair(run.Table(), turn), turn);
         }},
        {"a card not held", At::kClientTurn, CG_REQ_THROW,
         [](FlowRun& run) {
             std::vector<int> play = ClientPlay(run);
             play[0] = ClientHand(run, 1)[0];
             return ThrowBody(play);
         }},
        {"a card played before", At::kClientTurnPlayed, CG_REQ_THROW,
         [](FlowRun& run) {
             std::vector<int> play = ClientPlay(run);
             play[0] = PlayedBefore(run);
             return ThrowBody(play);
         }},
        {"a count the body does not hold", At::kClientTurn, CG_REQ_THROW,
         [](FlowRun& run) {
             const std::vector<int> play = ClientPlay(run);
             return WithWord(ThrowBody(play), 108, static_cast<int32_t>(play.size()) + 1);
         }},
        {"a play naming another user", At::kClientTurn, CG_REQ_THROW,
         [](FlowRun& run) { return ThrowBody(ClientPlay(run), 0, 1002); }},
        {"automatic play for another chair", At::kCalling, CG_REQ_GAME_DATA,
         [](FlowRun&) { return GameDataBody(TRVK_SUB_AUTOPLAY_ON, {2}); }},
        {"game data longer than its payload", At::kCalling, CG_REQ_GAME_DATA,
         [](FlowRun&) { return WithWord(GameDataBody(TRVK_SUB_AUTOPLAY_ON, {0}), 16, 8); }},
        {"game data naming another user", At::kCalling, CG_REQ_GAME_DATA,
         [](FlowRun&) { return GameDataBody(TRVK_SUB_DEAL_DONE, {}, 1003); }},
        {"a view answer for another player", At::kCalling, CG_REQ_VIEW_CARDS_ANSWER,
         [](FlowRun&) {
             return Words({1001, 0, 1, 1, kClientUser, 1}, 40);
         }},
        {"a view answer nobody asked for", At::kCalling, CG_REQ_VIEW_CARDS_ANSWER,
         [](FlowRun&) {
             return Words({kClientUser, 0, 1, 0, 5000, 1}, 40);
         }},
        {"a view request from a seated player", At::kCalling, CG_REQ_VIEW_CARDS,
         [](FlowRun&) {
             return Words({kClientUser, 0, 1, 0}, 32);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TrvkFlowOptions options = ClientOptions(5);
        options.games = 1;
        if (c.at == At::kAuction) options.auction = AuctionRule::kNobodyCalled;
        FlowRun run(options);
        ASSERT_TRUE(Reach(run, c.at));
        const std::vector<uint8_t> body = c.body(run);
        const std::string record = run.Flow().TableRecordSha256();
        const int refusals = run.Flow().Refusals();
        const size_t sent = run.sent.size();
        EXPECT_NE(run.Send(c.id, body).result, RC_OK);
        EXPECT_EQ(run.Flow().Refusals(), refusals + 1);
        ASSERT_FALSE(run.log.empty());
        EXPECT_EQ(run.log.back().rfind("refused " + std::to_string(c.id) + " from chair 0: ", 0), 0u) << run.log.back();
        EXPECT_EQ(run.Flow().TableRecordSha256(), record);
        EXPECT_EQ(run.sent.size(), sent);
        // The game goes on, the client under automatic play.
        if (c.at == At::kWaiting) run.Send(REQ_START, StartBody());
        EXPECT_EQ(run.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_AUTOPLAY_ON, {0})).result, RC_OK);
        if (c.at == At::kWaiting || c.at == At::kCalling) {
            run.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_DEAL_DONE, {}));
        }
        ASSERT_TRUE(run.RunToEnd());
        EXPECT_EQ(run.Flow().Summaries().at(0).cardsPlayed, kTrvkCards);
        EXPECT_TRUE(run.Flow().Summaries().at(0).eachCardOnce);
        EXPECT_EQ(run.Flow().Refusals(), refusals + 1);
    }
}

// The chair word of a play does not choose the player: the seat does.
TEST(TableFlowSeatCheckTest, APlayNamingAnotherChairIsTheSendersOwn) {
    FlowRun run(ClientOptions(5));
    ASSERT_TRUE(Reach(run, At::kClientTurn));
    const size_t sent = run.sent.size();
    EXPECT_EQ(run.Send(CG_REQ_THROW, ThrowBody(ClientPlay(run), 2)).result, RC_OK);
    const std::vector<SentMessage> played = run.Find(CG_NTF_CARDS_PLAYED, sent);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].Word(12), 0);
    EXPECT_NE(run.log.back().find("judged as the sender's"), std::string::npos);
    EXPECT_EQ(run.Flow().Refusals(), 0);
}

}  // namespace

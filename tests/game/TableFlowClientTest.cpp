// The table flow with a client at chair 0 and three bots: seating, the
// deal's calls, the auction, a refused mixed lead with its forced play, and
// the plays the table makes for a client that does not play.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "rules/PlayTypes.h"
#include "tests/game/TableFlowHarness.h"

namespace {

using namespace testing_support;
using namespace tableserver;

// The client's trump-rank cards by suit, from its deal record.
std::array<int, 4> RankCardsBySuit(const SentMessage& deal) {
    std::array<int, 4> held{};
    const int rank = deal.Word(112);
    for (int i = 0; i < kHandCards; ++i) {
        const int card = deal.Word(136 + 4 * i);
        if (card >= 0 && CardSuitOf(card) < 4 && CardValueOf(card) == rank) ++held[CardSuitOf(card)];
    }
    return held;
}

TEST(TableFlowClientTest, EnterShowsTheBotsAndTheFourthStartDeals) {
    FlowRun run(ClientOptions(5));
    EXPECT_EQ(run.Enter(1).result, RC_REFUSED) << "a bot's chair";
    const Reply entered = run.Enter(0);
    EXPECT_EQ(entered.result, RC_ENTER_WAITING);
    EXPECT_EQ(entered.body.size(), 1096u);
    EXPECT_EQ(run.Enter(0, 2, 78).result, RC_REFUSED) << "a taken chair";
    const std::vector<SentMessage> users = run.Find(NTF_PLAYER_ENTER_TABLE);
    ASSERT_EQ(users.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(users[i].message.chair, 0);
        EXPECT_EQ(users[i].message.body.size(), 136u);
        EXPECT_EQ(users[i].Word(16), i + 1);
    }
    EXPECT_EQ(run.Find(REQ_START).size(), 3u);
    ASSERT_EQ(run.Find(CG_NTF_TABLE_INFO).size(), 1u);
    EXPECT_EQ(run.Find(CG_NTF_TABLE_INFO)[0].message.body.size(), 11492u);
    EXPECT_TRUE(run.Find(CG_NTF_GAME_START).empty());

    const size_t before = run.sent.size();
    run.Send(REQ_START, StartBody());
    const std::vector<SentMessage> echo = run.Find(REQ_START, before);
    ASSERT_EQ(echo.size(), 1u);
    EXPECT_EQ(echo[0].message.chair, Outgoing::kAllChairs);
    EXPECT_EQ(echo[0].Word(12), 0);
    const std::vector<SentMessage> deals = run.Find(CG_NTF_GAME_START, before);
    ASSERT_EQ(deals.size(), 4u);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(deals[c].message.chair, c);
        EXPECT_EQ(deals[c].message.body.size(), 384u);
        EXPECT_EQ(deals[c].Word(60), 0x21);
    }
    // Entering while the game runs gives the chair's table record.
    run.Flow().Leave(kClientConnection);
    const Reply back = run.Enter(0, 3);
    EXPECT_EQ(back.result, RC_ENTER_RUNNING);
    EXPECT_EQ(back.body.size(), 11492u);
}

// A client whose user id is a bot's would be a second player of that id at
// the rules' table, and no game would start: it is refused, and the chair
// stays free for the client the table was started for.
TEST(TableFlowClientTest, AnEnterWithABotsUserIdIsRefused) {
    FlowRun run(ClientOptions(5));
    for (int32_t botUser : {1000 + 1, 1000 + 3}) {
        SCOPED_TRACE(botUser);
        const size_t before = run.sent.size();
        EXPECT_EQ(run.Enter(0, kClientConnection, botUser).result, RC_REFUSED);
        EXPECT_EQ(run.sent.size(), before);
        ASSERT_FALSE(run.log.empty());
        EXPECT_EQ(run.log.back().rfind("refused 200110 from chair 0: user " + std::to_string(botUser), 0), 0u)
            << run.log.back();
    }
    EXPECT_EQ(run.Enter(0).result, RC_ENTER_WAITING);
    run.Send(REQ_START, StartBody());
    EXPECT_EQ(run.Find(CG_NTF_GAME_START).size(), 4u);
}

// The client calls with one trump-rank card of its best suit; bots may
// counter while its deal runs, with the cards it has shown them get. The
// trump turned is the last call shown.
TEST(TableFlowClientTest, TheLastCallShownTurnsTheTrump) {
    int countered = 0;
    for (uint32_t seed = 5; seed < 25; ++seed) {
        SCOPED_TRACE(seed);
        FlowRun run(ClientOptions(seed));
        EnterAndStart(run);
        const SentMessage deal = run.Find(CG_NTF_GAME_START)[0];
        const std::array<int, 4> held = RankCardsBySuit(deal);
        const int suit = static_cast<int>(std::max_element(held.begin(), held.end()) - held.begin());
        ASSERT_GT(held[suit], 0);
        const Reply call = run.Send(TRVK_MSG_DEAL_CALL, DealCallBody(suit, 1, deal.Word(112)));
        EXPECT_EQ(call.result, RC_OK);
        EXPECT_TRUE(call.awaited);
        const std::vector<SentMessage> shown = run.Find(TRVK_MSG_DEAL_CALL);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].Word(12), 0);
        EXPECT_EQ(shown[0].Word(28), 1) << "the first call's kind";
        // The client's deal takes 20 s; then it says so.
        const uint32_t start = run.NowMs();
        run.RunUntil([&] { return run.NowMs() - start >= 20000; });
        EXPECT_TRUE(run.Find(TRVK_MSG_TRUMP_TURNED).empty()) << "trump turned while the client deals";
        run.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_DEAL_DONE, {}));
        const std::vector<SentMessage> calls = run.Find(TRVK_MSG_DEAL_CALL);
        const std::vector<SentMessage> turned = run.Find(TRVK_MSG_TRUMP_TURNED);
        ASSERT_EQ(turned.size(), 1u);
        EXPECT_EQ(turned[0].Word(24), 1);
        EXPECT_EQ(turned[0].Word(4), calls.back().Word(12));
        EXPECT_EQ(turned[0].Word(8), calls.back().Word(16));
        EXPECT_EQ(turned[0].Word(12), calls.back().Word(20));
        EXPECT_EQ(turned[0].Word(0), run.Table().GetBankerChair());
        EXPECT_EQ(run.Table().GetStatus(), 0x101);
        if (calls.size() > 1) ++countered;
        // A bot calls only with the cards the client's deal has shown it get.
        for (const SentMessage& c : calls) {
            if (c.Word(12) == 0) continue;
            const int shown = std::min<int>(kHandCards, 1 + (c.atMs - deal.atMs) * kHandCards / 25000);
            const int* dealt = run.Table().GetInitialHand(c.Word(12));
            int held = 0;
            for (int i = 0; i < shown; ++i) {
                held += CardSuitOf(dealt[i]) == c.Word(16) && CardValueOf(dealt[i]) == c.Word(24);
            }
            EXPECT_GE(held, c.Word(20)) << "chair " << c.Word(12) << " with " << shown << " cards shown";
        }
    }
    EXPECT_GT(countered, 0) << "no bot countered the client's call";
}

// A client whose deal never ends holds the trump back for the call wait
// and 15 s more, no longer.
TEST(TableFlowClientTest, TheCallsEndWithoutTheClientAfterTheCallWaitAndFifteenSeconds) {
    FlowRun run(ClientOptions(5));
    EnterAndStart(run);
    const uint32_t dealt = run.Find(CG_NTF_GAME_START)[0].atMs;
    ASSERT_TRUE(run.RunUntil([&] { return !run.Find(TRVK_MSG_TRUMP_TURNED).empty(); }));
    const uint32_t after = run.Find(TRVK_MSG_TRUMP_TURNED)[0].atMs - dealt;
    EXPECT_GT(after, 40000u);
    EXPECT_LE(after, 41500u);
}

TEST(TableFlowClientTest, NobodyCallsAndTheTableTurnsTheTrump) {
    FlowRun run(ClientOptions(5));
    EnterAndStart(run);
    run.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_DEAL_DONE, {}));
    const std::vector<SentMessage> turned = run.Find(TRVK_MSG_TRUMP_TURNED);
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_EQ(turned[0].Word(24), 0);
    EXPECT_EQ(turned[0].Word(12), 0);
    EXPECT_EQ(turned[0].Word(4), turned[0].Word(0));
    EXPECT_EQ(run.Table().GetStatus(), 0x101);
}

// The client's clock reports each overrun (no payload): accepted and nothing
// else changes; a report that carries bytes is refused and logged.
TEST(TableFlowClientTest, AnOvertimeReportIsAcceptedAndChangesNothing) {
    FlowRun run(ClientOptions(5));
    EnterAndStart(run);
    const std::string before = run.Flow().TableRecordSha256();
    const size_t logged = run.log.size();
    EXPECT_EQ(run.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_OVERTIME, {})).result, RC_OK);
    EXPECT_EQ(run.Flow().TableRecordSha256(), before);
    EXPECT_EQ(run.log.size(), logged);
    EXPECT_NE(run.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_OVERTIME, {1})).result, RC_OK);
    EXPECT_EQ(run.Flow().TableRecordSha256(), before);
    EXPECT_GT(run.log.size(), logged);
}

// With --auction a game nobody called is bid for: the table record opens it,
// the client bids or passes in its turn, the banker's trump and bottom close it.
TEST(TableFlowClientTest, AuctionWhenNobodyCalled) {
    struct Case {
        int pass;
        int value;
    };
    for (const Case& c : {Case{0, 160}, Case{1, 0}}) {
        SCOPED_TRACE(c.pass);
        TrvkFlowOptions options = ClientOptions(11);
        options.auction = AuctionRule::kNobodyCalled;
        std::ostringstream trace;
        FlowRun run(options);
        run.Flow().SetTrace(&trace);
        EnterAndStart(run);
        const size_t dealt = run.sent.size();
        run.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_DEAL_DONE, {}));
        EXPECT_TRUE(run.Find(TRVK_MSG_TRUMP_TURNED).empty());
        const std::vector<SentMessage> opened = run.Find(CG_NTF_TABLE_INFO, dealt);
        ASSERT_EQ(opened.size(), 4u);
        for (const SentMessage& m : opened) EXPECT_EQ(m.Word(60), 0x11);
        ASSERT_TRUE(
            run.RunUntil([&] { return run.Flow().TurnChair() == 0 || !run.Find(CG_NTF_AUCTION_OVER).empty(); }));
        if (run.Find(CG_NTF_AUCTION_OVER).empty()) {
            EXPECT_EQ(run.Send(CG_REQ_BID, BidBody(c.pass, c.value)).result, RC_OK);
        }
        const std::vector<SentMessage> bids = run.Find(CG_NTF_AUCTION_BID);
        for (const SentMessage& bid : bids) {
            EXPECT_EQ(bid.Word(20) % 10, 0) << "a bid the client cannot show";
            if (bid.Word(16) == 0) {
                EXPECT_GE(bid.Word(20), 120);
                EXPECT_LE(bid.Word(20), 200);
            }
        }
        const auto own = std::find_if(bids.begin(), bids.end(), [](const SentMessage& m) { return m.Word(12) == 0; });
        ASSERT_NE(own, bids.end());
        EXPECT_EQ(own->Word(16), c.pass);
        EXPECT_EQ(own->Word(20), c.value);
        EXPECT_NE(trace.str().find("C>S 222050 chair=0 len=40 pass=" + std::to_string(c.pass) +
                                   " value=" + std::to_string(c.value)),
                  std::string::npos);
        ASSERT_TRUE(run.RunUntil([&] { return !run.Find(CG_NTF_BOTTOM_BURIED).empty(); }));
        const int banker = run.Find(CG_NTF_AUCTION_OVER)[0].Word(0);
        ASSERT_EQ(run.Find(CG_NTF_TRUMP_SET).size(), 1u);
        const SentMessage set = run.Find(CG_NTF_TRUMP_SET)[0];
        EXPECT_EQ(set.Word(4), banker);
        EXPECT_EQ(set.Word(20), 1);
        EXPECT_EQ(set.Word(12), run.Table().GetTrumpSuit());
        EXPECT_EQ(run.Find(CG_NTF_BOTTOM_BURIED)[0].Word(0), banker);
        EXPECT_EQ(run.Table().GetStatus(), 0x101);
        EXPECT_EQ(run.Flow().Refusals(), 0);
    }
}

// The seed whose first banker is chair 0, so that the client leads first.
uint32_t SeedWithClientBanker(TrvkFlowOptions options) {
    for (uint32_t seed = 1; seed < 200; ++seed) {
        options.seed = seed;
        FlowRun run(options);
        EnterAndStart(run);
        if (run.Table().GetBankerChair() == 0) return seed;
    }
    return 0;
}

// A mixed lead of two plain cards another hand beats, when the client holds one.
std::vector<int> FailingMixedLead(FlowRun& run) {
    const std::vector<int> hand = ClientHand(run);
    CTrvkTable& table = run.Table();
    for (size_t i = 0; i < hand.size(); ++i) {
        for (size_t j = i + 1; j < hand.size(); ++j) {
            const std::vector<int> lead = {hand[i], hand[j]};
            std::vector<uint8_t> body = ThrowBody(lead);
            ThrowMessage m;
            if (!ReceiveThrowBody(0, body.data(), body.size(), &m)) continue;
            if (table.GetPlayType(m.play.cards, kPlayCards, table.GetTrumpSuit(), table.GetTrumpRank()) !=
                PLAY_MIXED_THROW) {
                continue;
            }
            int forced[kPlayCards];
            if (table.ValidateThrow(&m, forced) == -1) return lead;
        }
    }
    return {};
}

TEST(TableFlowClientTest, AFailingMixedLeadIsAnsweredWithTheForcedPlay) {
    TrvkFlowOptions options = ClientOptions(0);
    options.forcedPlay = true;
    options.seed = SeedWithClientBanker(options);
    ASSERT_NE(options.seed, 0u);
    FlowRun run(options);
    EnterAndStart(run);
    run.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_DEAL_DONE, {}));
    ASSERT_TRUE(ClientTurn(run, true));
    const std::vector<int> lead = FailingMixedLead(run);
    ASSERT_FALSE(lead.empty());
    const std::string before = run.Flow().TableRecordSha256();
    const size_t sentBefore = run.sent.size();
    const Reply refused = run.Send(CG_REQ_THROW, ThrowBody(lead));
    ASSERT_EQ(refused.result, CG_RSP_THROW_REFUSED);
    ASSERT_GE(refused.body.size(), 24u);
    int32_t m;
    std::memcpy(&m, refused.body.data() + 16, 4);
    ASSERT_GE(m, 1);
    ASSERT_EQ(refused.body.size(), 20u + 4u * m);
    std::vector<int> forced(m);
    std::memcpy(forced.data(), refused.body.data() + 20, 4 * forced.size());
    for (int card : forced) EXPECT_NE(std::find(lead.begin(), lead.end(), card), lead.end());
    EXPECT_EQ(run.Flow().TableRecordSha256(), before);
    const std::vector<SentMessage> shown = run.Find(CG_NTF_CARDS_PLAYED_B, sentBefore);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message.chair, Outgoing::kAllChairs);
    EXPECT_EQ(shown[0].Word(108), static_cast<int>(lead.size()));
    EXPECT_TRUE(run.Find(CG_NTF_CARDS_PLAYED, sentBefore).empty());
    // The forced cards, sent once more, are the lead.
    EXPECT_EQ(run.Send(CG_REQ_THROW, ThrowBody(forced)).result, RC_OK);
    const std::vector<SentMessage> played = run.Find(CG_NTF_CARDS_PLAYED, sentBefore);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].Word(12), 0);
    EXPECT_EQ(played[0].Word(108), m);
}

// A client that never plays is played for: after the automatic-play wait
// once it asked for automatic play or its connection went, else a second
// after its clock ran out
// (the table's wait, whatever clock the client is shown).
TEST(TableFlowClientTest, TheTablePlaysForAClientThatDoesNotPlay) {
    enum class Client { kAutoPlay, kGone, kIdle };
    struct Case {
        Client client;
        uint32_t afterMs;
    };
    for (const Case& c : {Case{Client::kAutoPlay, 2000}, Case{Client::kGone, 2000}, Case{Client::kIdle, 31001}}) {
        SCOPED_TRACE(static_cast<int>(c.client));
        TrvkFlowOptions options = ClientOptions(21);
        options.games = 1;
        options.clientClockSeconds = 12;
        FlowRun run(options);
        EnterAndStart(run);
        if (c.client == Client::kAutoPlay) {
            EXPECT_EQ(run.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_AUTOPLAY_ON, {0})).result, RC_OK);
            const std::vector<SentMessage> confirmed = run.Find(CG_NTF_GAME_DATA);
            ASSERT_EQ(confirmed.size(), 1u);
            EXPECT_EQ(confirmed[0].message.body.size(), 24u);
            EXPECT_EQ(confirmed[0].Word(8), TRVK_SUB_AUTOPLAY_ON);
            EXPECT_EQ(confirmed[0].Word(16), 4);
            EXPECT_EQ(confirmed[0].Word(20), 0);
        }
        run.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_DEAL_DONE, {}));
        if (c.client == Client::kGone) run.Flow().Leave(kClientConnection);
        // The chair state (word 652 of the chair copies) says why the table plays for it.
        const int32_t state = c.client == Client::kAutoPlay ? 0x8 : c.client == Client::kGone ? 0x20 : 0;
        EXPECT_EQ(run.Table().GetChairState(0) & 0x28, state);
        if (c.client == Client::kAutoPlay) {
            const size_t from = run.sent.size();
            run.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_RESYNC, {}));
            ASSERT_EQ(run.Find(CG_NTF_TABLE_INFO, from).size(), 1u);
            EXPECT_EQ(run.Find(CG_NTF_TABLE_INFO, from)[0].Word(2608) & 0x8, 0x8);
        }
        ASSERT_TRUE(run.RunToEnd());
        const GameSummary& game = run.Flow().Summaries().at(0);
        EXPECT_EQ(game.cardsPlayed, kTrvkCards);
        EXPECT_TRUE(game.eachCardOnce);
        // Each of the client's plays comes the same wait after the message
        // that gave it the turn (the trump turned or the play before).
        int clientPlays = 0;
        uint32_t turnAt = run.Find(TRVK_MSG_TRUMP_TURNED)[0].atMs;
        int next = run.Find(TRVK_MSG_TRUMP_TURNED)[0].Word(0);
        for (const SentMessage& p : run.Find(CG_NTF_CARDS_PLAYED)) {
            if (p.Word(12) == 0) {
                ASSERT_EQ(next, 0);
                EXPECT_EQ(p.atMs - turnAt, c.afterMs);
                ++clientPlays;
            }
            turnAt = p.atMs;
            next = p.Word(28);
            // The clock the next chair gets: the client's own, else the table's wait.
            EXPECT_EQ(p.Word(76), next == 0 ? 12 : 30);
        }
        EXPECT_GT(clientPlays, 12);
        EXPECT_NE(run.Find(CG_NTF_GAME_RESULT).size(), 0u);
    }
}

// With a bot delay every bot moves that long after its turn began, and none
// lets its clock run out.
TEST(TableFlowClientTest, BotsMoveAfterTheBotDelay) {
    TrvkFlowOptions options = ClientOptions(21);
    options.games = 1;
    options.botDelayMs = 700;
    FlowRun run(options);
    EnterAndStart(run);
    run.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_AUTOPLAY_ON, {0}));
    run.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_DEAL_DONE, {}));
    ASSERT_TRUE(run.RunToEnd());
    uint32_t turnAt = run.Find(TRVK_MSG_TRUMP_TURNED)[0].atMs;
    int bots = 0;
    for (const SentMessage& p : run.Find(CG_NTF_CARDS_PLAYED)) {
        EXPECT_EQ(p.atMs - turnAt, p.Word(12) == 0 ? 2000u : 700u);
        bots += p.Word(12) != 0;
        turnAt = p.atMs;
    }
    EXPECT_GT(bots, 3 * 12);
}

}  // namespace

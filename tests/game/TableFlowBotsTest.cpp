// Whole games with bots at all four chairs through the loopback server's
// table flow: the same games as the rules' self-play for the same seed, and
// one seed giving one trace and one set of results.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/game/TableFlowHarness.h"
#include "tests/rules/selfplay/SelfPlay.h"

namespace {

using testing_support::FlowRun;
using testing_support::SentMessage;
using namespace tableserver;

TrvkFlowOptions BotsOnly(uint32_t seed, int games) {
    TrvkFlowOptions options;
    options.seed = seed;
    options.games = games;
    options.auction = AuctionRule::kLikeSelfPlay;
    return options;
}

TEST(TableFlowBotsTest, FourBotsPlayTheSelfPlaysGames) {
    constexpr int kGames = 5;
    int auctions = 0, called = 0, turned = 0;
    for (uint32_t seed : {1u, 3u, 13u, 424242u}) {
        SCOPED_TRACE(seed);
        SelfPlayRun expected;
        {
            testing_support::ScopedProgramDir dir;
            expected = RunSelfPlay(seed, kGames, false);
        }
        ASSERT_TRUE(expected.failure.empty()) << expected.failure;
        auctions += expected.stats.auctions;
        called += expected.stats.calledTrumps;
        turned += expected.stats.turnedTrumps;

        FlowRun run(BotsOnly(seed, kGames));
        ASSERT_TRUE(run.RunToEnd());
        const std::vector<GameSummary>& games = run.Flow().Summaries();
        ASSERT_EQ(games.size(), expected.results.size());
        for (size_t g = 0; g < games.size(); ++g) {
            SCOPED_TRACE(g);
            EXPECT_EQ(games[g].cardsPlayed, kTrvkCards);
            EXPECT_TRUE(games[g].eachCardOnce);
            EXPECT_EQ(std::vector<uint8_t>(expected.results[g].begin(), expected.results[g].end()), games[g].result);
        }
        // Every trick's plays: four of one size, which add up to 216 cards
        // a game over the tricks the summaries count.
        const std::vector<SentMessage> plays = run.Find(CG_NTF_CARDS_PLAYED);
        int cards = 0, tricks = 0, summed = 0;
        for (const SentMessage& p : plays) {
            cards += p.Word(108);
            if (p.Word(20) == 1) ++tricks;
        }
        for (const GameSummary& g : games) summed += g.tricks;
        EXPECT_EQ(cards, kGames * kTrvkCards);
        EXPECT_EQ(tricks, summed);
        EXPECT_EQ(static_cast<int>(plays.size()), 4 * tricks);
        // The trump turned as the self-play turned it, game by game.
        const std::vector<SentMessage> trumps = run.Find(TRVK_MSG_TRUMP_TURNED);
        ASSERT_EQ(trumps.size(), expected.trumpTurned.size());
        for (size_t i = 0; i < trumps.size(); ++i) {
            const TrumpTurnedNotification& n = expected.trumpTurned[i];
            EXPECT_EQ(trumps[i].message.body.size(), sizeof(n));
            EXPECT_EQ(std::memcmp(trumps[i].message.body.data(), &n, sizeof(n)), 0) << i;
        }
        EXPECT_EQ(static_cast<int>(run.Find(CG_NTF_AUCTION_OVER).size()), expected.stats.auctions);
        EXPECT_EQ(run.Flow().Refusals(), 0);
    }
    // The seeds cover the three ways a trump is fixed.
    EXPECT_GT(auctions, 0);
    EXPECT_GT(called, 0);
    EXPECT_GT(turned, 0);
}

std::string TraceOf(uint32_t seed, std::vector<std::string>* shas) {
    std::ostringstream trace;
    FlowRun run(BotsOnly(seed, 3));
    run.Flow().SetTrace(&trace);
    EXPECT_TRUE(run.RunToEnd());
    for (const GameSummary& g : run.Flow().Summaries()) shas->push_back(g.resultSha256);
    return trace.str();
}

TEST(TableFlowBotsTest, OneSeedOneTraceAndOneResult) {
    std::vector<std::string> a, b, other;
    const std::string first = TraceOf(77, &a);
    EXPECT_EQ(first, TraceOf(77, &b));
    EXPECT_NE(first, TraceOf(78, &other));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
    // A line a message of its own, with its key fields.
    EXPECT_NE(first.find("S>C 211040 to=0 len=384 banker="), std::string::npos);
    EXPECT_NE(first.find("S>C 211080 to=all len=1424 defenders="), std::string::npos);
}

}  // namespace

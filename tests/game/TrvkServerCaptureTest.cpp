// A seeded game of the loopback server's table flow, captured at the
// client's chair and replayed into the game's handler: every body the server
// sends passes the handler's checks, and after each step the game data
// shows what the server's own record says.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/game/GameTestSupport.h"
#include "tests/game/TableFlowHarness.h"
#include "tools/tableserver/trvk/TrvkFlowOutputs.h"

namespace {

// Reads four bytes at a byte offset in the machine's own order; memcpy lets the offset be
// unaligned. A body that ends before offset + 4 gives 0 instead of a read past its end, so a
// comparison with a field that is absent is a comparison with 0.
int32_t WordOf(const std::vector<uint8_t>& body, size_t offset) {
    int32_t value = 0;
    if (offset + 4 <= body.size()) std::memcpy(&value, body.data() + offset, 4);
    return value;
}

// One game with the client under automatic play, as chair 0 received it.
std::vector<tableserver::CapturedMessage> CapturedGame(uint32_t seed, tableserver::AuctionRule auction) {
    // The seed and the auction rule are all that a caller chooses, and one game is the limit.
    tableserver::TrvkFlowOptions options = testing_support::ClientOptions(seed);
    options.games = 1;
    options.auction = auction;
    std::ostringstream capture;
    testing_support::FlowRun run(options);
    // The capture is attached before the client enters, so the messages of entering and starting
    // are in it too. The stream is declared before the run and so outlives it.
    run.Flow().SetCapture(0, &capture);
    testing_support::EnterAndStart(run);
    run.Send(tableserver::CG_REQ_GAME_DATA, testing_support::GameDataBody(tableserver::TRVK_SUB_AUTOPLAY_ON, {0}));
    run.Send(tableserver::CG_REQ_GAME_DATA, testing_support::GameDataBody(tableserver::TRVK_SUB_DEAL_DONE, {}));
    // The flow is driven until chair 0 has its result.
    run.RunUntil([&] { return !run.Find(tableserver::CG_NTF_GAME_RESULT).empty(); });
    bool complete = false;
    return tableserver::ReadCapture(capture.str(), &complete);
}

// Joins the game's fixture, which supplies the app, Notify and Dir, with an auction rule as the
// parameter. Each rule therefore gets a fresh app to replay into.
class ServerCaptureTest : public game_test::GameFixture,
                          public ::testing::WithParamInterface<tableserver::AuctionRule> {};

TEST_P(ServerCaptureTest, TheGameDataFollowsTheServersRecords) {
    const auto messages = CapturedGame(31, GetParam());
    ASSERT_FALSE(messages.empty());
    // A capture that stopped early would leave the later sums with half a game, so the last
    // message must be the result.
    ASSERT_EQ(messages.back().id, tableserver::CG_NTF_GAME_RESULT);
    CTrvkGameData& data = app_.GameData();
    int trumpTurns = 0, starts = 0;
    for (const auto& m : messages) {
        SCOPED_TRACE(m.id);
        // The string is built from a range, not from a C string, so zero bytes inside the body are
        // kept. The handler runs first; the switch then compares the data with the same body. Ids
        // without a case are replayed all the same.
        Notify(static_cast<uint32_t>(m.id), std::string(m.body.begin(), m.body.end()));
        const auto& b = m.body;
        switch (m.id) {
            case tableserver::CG_NTF_GAME_START:
                ++starts;
                EXPECT_EQ(data.GetStatus(), 0x21u);  // the view's start of the deal
                EXPECT_EQ(data.GetBankerChair(), WordOf(b, 52));
                break;
            case tableserver::TRVK_MSG_DEAL_CALL:
                EXPECT_EQ(data.GetCallerChair(), WordOf(b, 12));
                EXPECT_EQ(data.GetCallCount(), WordOf(b, 20));
                break;
            case tableserver::TRVK_MSG_TRUMP_TURNED:
                ++trumpTurns;
                EXPECT_EQ(data.GetStatus(), 0x101u);
                EXPECT_EQ(data.GetBankerChair(), WordOf(b, 0));
                EXPECT_EQ(data.GetCurrentChair(), WordOf(b, 0));
                EXPECT_EQ(data.GetTrumpSuit(), WordOf(b, 8));
                break;
            case tableserver::CG_NTF_AUCTION_OVER:
                EXPECT_EQ(data.GetStatus(), 0x41u);
                EXPECT_EQ(data.GetBankerChair(), WordOf(b, 0));
                break;
            case tableserver::CG_NTF_TRUMP_SET:
                EXPECT_EQ(data.GetStatus(), 0x41u);
                EXPECT_EQ(data.GetTrumpSuit(), WordOf(b, 12));
                // A count of 0 in the body stands as 1 in the game data, while 2 stays 2.
                EXPECT_EQ(data.GetCallCount(), std::max(1, WordOf(b, 20)));
                break;
            case tableserver::CG_NTF_BOTTOM_BURIED: EXPECT_EQ(data.GetStatus(), 0x101u); break;
            case tableserver::CG_NTF_TABLE_INFO:
                // The expected status comes from the body here, where the other cases expect a
                // fixed one.
                EXPECT_EQ(data.GetStatus(), static_cast<uint32_t>(WordOf(b, 60)));
                break;
            case tableserver::CG_NTF_GAME_RESULT:
                EXPECT_EQ(data.GetStatus(), 0x2u);
                // The four levels lie side by side, at 484, 488, 492 and 496.
                for (int chair = 0; chair < 4; ++chair)
                    EXPECT_EQ(data.GetChairLevel(chair), WordOf(b, 484 + 4 * chair));
                EXPECT_EQ(data.GetBankerChair(), WordOf(b, 516));
                EXPECT_EQ(data.GetBaseSilver(), WordOf(b, 520));
                // The trump value is the level of the banker named at 516: for banker 2 it is the
                // word at 484 + 4 * 2 = 492.
                EXPECT_EQ(data.GetTrumpValue(), WordOf(b, 484 + 4 * WordOf(b, 516)));
                break;
            default: break;
        }
    }
    EXPECT_EQ(starts, 1);
    // The whole deal was played, each card once.
    int cardsPlayed = 0;
    // Adds up the card count at 108 over all plays, whoever made them.
    for (const auto& m : messages) {
        if (m.id == tableserver::CG_NTF_CARDS_PLAYED) cardsPlayed += WordOf(m.body, 108);
    }
    EXPECT_EQ(cardsPlayed, 216);
    // A trump is turned once when the auction is off and not at all under the other rule.
    EXPECT_EQ(trumpTurns, GetParam() == tableserver::AuctionRule::kOff ? 1 : 0);
    // Nothing the server sent was refused or dropped.
    EXPECT_EQ(game_test::CountLinesWith(Dir(), "notify "), 0);
}

// Both rules play the same seed, 31.
INSTANTIATE_TEST_SUITE_P(Rules, ServerCaptureTest,
                         ::testing::Values(tableserver::AuctionRule::kOff, tableserver::AuctionRule::kNobodyCalled));

}  // namespace

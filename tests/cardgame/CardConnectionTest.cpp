// The card layer's requests over the recording core: time-outs, wait flags,
// the game-data head and the failure codes.
#include <gtest/gtest.h>

#include "cardgame/CardConnection.h"
#include "cardgame/CardGameApp.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/cardgame/RecordingCore.h"

namespace {

using cardgame_test::ScriptedAnswer;
using cardgame_test::WordOf;
using cardgame_test::Words;

// Checks what the card connection sends and how it reports replies, without a real server. The app
// stands in for a seated player with fixed user, room, table and chair numbers, and these reappear
// in the expected message bodies. A recording core keeps each request in sent and answers from
// script by request id, so a test sets the script first, makes the call and then compares the
// recorded words.
class SeatedCardApp : public CCardGameApp {
public:
    SeatedCardApp() : CCardGameApp("trvk", 31203, 21, 0) {
        userId_ = 1001;
        chairNo_ = 2;
        tableInfo_.tableNo = 5;
        roomInfo_.roomId = 3;
    }
    int GetChairCount() override { return 4; }
};

class CardConnectionTest : public ::testing::Test {
protected:
    CardConnectionTest() { connection_.app = &app_; }

    // Members are built in this order and destroyed in reverse, so the directory exists before the
    // app and outlives both it and the connection that points to the app.
    testing_support::ScopedProgramDir programDir_;
    SeatedCardApp app_;
    cardgame_test::RecordingCore<CCardConnection> connection_;
};

TEST_F(CardConnectionTest, IdsAboveTheCardFloorWaitFiveSecondsOthersKeepTheFrames) {
    // The floor itself is excluded: 220000 still waits 10 seconds while 220001 waits 5. Smaller
    // ids have their own times, and 201130 shows that one of these can be 5 as well.
    const std::pair<int32_t, int> table[] = {{220001, 5},  {222050, 5},  {229510, 5},  {19840344, 5}, {220000, 10},
                                             {201160, 10}, {200110, 30}, {201001, 15}, {201130, 5}};
    for (const auto& [id, seconds] : table) EXPECT_EQ(connection_.GetTimeoutSeconds(id), seconds) << id;
}

TEST_F(CardConnectionTest, GameDataCarriesItsHeadAndOnlyThePayloadGiven) {
    EXPECT_EQ(connection_.SendGameData(19840327, 0, nullptr, kNoWait), 0);
    const int32_t chair = 2;
    EXPECT_EQ(connection_.SendGameData(19840329, 4, &chair, kNoWait), 0);
    ASSERT_EQ(connection_.sent.size(), 2u);
    // The head is five words: room, user, request id, a zero and the payload length in bytes. The
    // second body has length 4 and one more word, the chair.
    EXPECT_EQ(connection_.sent[0].body, Words({3, 1001, 19840327, 0, 0}));
    EXPECT_EQ(connection_.sent[1].body, Words({3, 1001, 19840329, 0, 4, 2}));
    for (const auto& request : connection_.sent) {
        EXPECT_EQ(request.id, CG_REQ_GAME_DATA);
        EXPECT_EQ(request.wait, kNoWait);
        EXPECT_EQ(request.timeoutSeconds, 5);
    }
}

TEST_F(CardConnectionTest, AWaitedGameDataRequestHandsTheReplyOrNothing) {
    int result = 0, length = 0;
    // Unscripted: the core times out.
    EXPECT_EQ(connection_.RequestGameData(19840325, result, length, nullptr), nullptr);
    EXPECT_EQ(result, RC_SEND_FAILED);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(connection_.sent.back().wait, kWaitReply);

    connection_.script[CG_REQ_GAME_DATA] = ScriptedAnswer{true, RC_OK, Words({3, 1001, 19840325, 0, 0})};
    length = 0;
    const auto reply = connection_.RequestGameData(19840325, result, length, nullptr);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(result, RC_OK);
    // Five words of four bytes each. The reply is handed over with its head, so the request id is
    // found at byte 8, after room and user.
    EXPECT_EQ(length, 20);
    EXPECT_EQ(WordOf(std::string(reinterpret_cast<const char*>(reply.get()), 20), 8), 19840325);
}

TEST_F(CardConnectionTest, CardViewRequestsGoWithoutWaitingAndNameTheOwnSeat) {
    EXPECT_EQ(connection_.AskCardView(), 0);
    EXPECT_TRUE(connection_.AnswerCardView(2002, 0));
    ASSERT_EQ(connection_.sent.size(), 2u);
    EXPECT_EQ(connection_.sent[0].id, CG_REQ_VIEW_CARDS);
    // Here the user comes before the room, the reverse of the game-data head, followed by table
    // and chair.
    EXPECT_EQ(connection_.sent[0].body, Words({1001, 3, 5, 2}, 32));
    EXPECT_EQ(connection_.sent[1].id, CG_REQ_VIEW_CARDS_ANSWER);
    EXPECT_EQ(connection_.sent[1].body, Words({1001, 3, 5, 2, 2002, 0}, 40));
    for (const auto& request : connection_.sent) EXPECT_EQ(request.wait, kNoWait);
}

TEST_F(CardConnectionTest, ATrumpCallNamesTheOwnSeatWhateverTheViewFilledIn) {
    TrumpCallMessage call{};
    // User 77 and chair 0 are deliberately wrong: the body must carry 1001 and 2 instead, while
    // the card and the last word go through unchanged.
    call.userId = 77;
    call.chair = 0;
    call.card = 40;
    call.count = 1;
    call.lastWord = -1;
    connection_.script[CG_REQ_TRUMP_CALL] = ScriptedAnswer{true, RC_OK, ""};
    std::string text = "old";
    EXPECT_EQ(connection_.SendTrumpCall(text, call), RC_OK);
    const std::string& body = connection_.sent.back().body;
    // Stops the test on a wrong size, so the reads at fixed offsets below stay inside the body.
    ASSERT_EQ(body.size(), 48u);
    EXPECT_EQ(WordOf(body, 0), 1001);
    EXPECT_EQ(WordOf(body, 12), 2);
    EXPECT_EQ(WordOf(body, 16), 40);
    EXPECT_EQ(WordOf(body, 32), -1);
}

TEST_F(CardConnectionTest, AFailedCoreGivesSendFailed) {
    // The core's own code, RC_DISCONNECTED, is not passed on; the caller sees RC_SEND_FAILED.
    connection_.script[CG_REQ_BID] = ScriptedAnswer{false, RC_DISCONNECTED, ""};
    EXPECT_EQ(connection_.SendBid(1, 0), RC_SEND_FAILED);
    std::string text;
    ThrowMessage play{};
    play.play.count = 65;  // more than a play holds: nothing is sent
    EXPECT_EQ(connection_.SendThrow(text, play), RC_SEND_FAILED);
    // The one entry is the failed bid, which was recorded; the oversized throw never reached the
    // core.
    EXPECT_EQ(connection_.sent.size(), 1u);
}

}  // namespace

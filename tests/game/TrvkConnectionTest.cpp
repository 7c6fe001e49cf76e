// The game's requests over the recording core: byte layouts against the
// goldens the layout script writes from the protocol's tables, time-outs,
// failure codes and their log line, and the refused throw's forced cards.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "game/TrvkThrow.h"
#include "platform/Clock.h"
#include "rules/CardCodes.h"
#include "tests/fixtures/cardgame/RecordingCore.h"
#include "tests/game/GameTestSupport.h"

namespace {

using cardgame_test::ScriptedAnswer;
using cardgame_test::Words;
using game_test::CountLinesWith;

const std::string kGoldens = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/goldens/layouts.txt";

// The bytes are taken as unsigned, so that c >> 4 stays within 0 to 15 for bytes above 127; 0xAB
// gives "ab".
std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

// Each entry is a name, a size and the bytes in hex. A file that cannot be opened gives an empty
// map, which is why the caller checks the count.
std::map<std::string, std::string> ReadGoldens() {
    std::map<std::string, std::string> goldens;
    std::ifstream file(kGoldens);
    std::string name, hex;
    size_t size = 0;
    while (file >> name >> size >> hex) goldens[name] = hex;
    return goldens;
}

class TrvkConnectionTest : public game_test::GameFixture {
protected:
    TrvkConnectionTest() {
        connection_.app = &app_;
        platform::SetCurrentClock(&clock_);
    }
    // The clock set in the constructor is a member, so it must be unset before the members are
    // destroyed.
    ~TrvkConnectionTest() override { platform::SetCurrentClock(nullptr); }

    // Needs at least one request sent. The next request changes what it gives, so the tests store
    // each body at once.
    const cardgame_test::SentRequest& Last() { return connection_.sent.back(); }

    platform::ManualClock clock_;
    cardgame_test::RecordingCore<CTrvkConnection> connection_;
};

TEST_F(TrvkConnectionTest, BodiesMatchTheProtocolsByteTables) {
    const auto goldens = ReadGoldens();
    ASSERT_EQ(goldens.size(), 8u) << kGoldens;
    std::map<std::string, std::string> sent;
    std::string text;
    // These three wait for an answer, and a waited request without a script counts as timed out
    // and returns RC_SEND_FAILED.
    for (int32_t id : {CG_REQ_THROW, CG_REQ_BID, TRVK_MSG_DEAL_CALL}) connection_.script[id] = ScriptedAnswer{};

    // Three fives of diamonds, classified by the one rule object.
    ThrowMessage play{};
    play.chair = 0;  // the own seat replaces whatever the view wrote
    const int cards[3] = {3, 16, 29};
    ASSERT_TRUE(FillThrowPlay(play, cards, 3, 3, 2));
    int32_t forced[kHandCards];
    EXPECT_EQ(connection_.SendThrowChecked(text, play, forced), RC_OK);
    sent["throw_3_cards"] = Last().body;

    EXPECT_EQ(connection_.SendBid(0, 160), RC_OK);
    sent["bid_160"] = Last().body;

    app_.GameData().GetTableRecord().header.trumpRank = 7;
    DealCallMessage call{};
    call.suit = 2;
    call.count = 2;
    call.value = app_.GameData().GetDealTrumpRank();
    EXPECT_EQ(connection_.SendDealCall(text, call), RC_OK);
    sent["deal_call"] = Last().body;

    EXPECT_EQ(connection_.SendGameData(TRVK_SUB_OVERTIME, 0, nullptr, kNoWait), 0);
    sent["game_data_empty"] = Last().body;
    const int32_t chair = app_.GetChairNo();
    EXPECT_EQ(connection_.SendGameData(TRVK_SUB_AUTOPLAY_ON, 4, &chair, kNoWait), 0);
    sent["game_data_autoplay_on"] = Last().body;
    EXPECT_EQ(connection_.AskCardView(), 0);
    sent["view_cards"] = Last().body;
    EXPECT_TRUE(connection_.AnswerCardView(2002, 1));
    sent["view_cards_answer"] = Last().body;

    // The notify is recorded at 4000 ms and the failure reported at 5000, so 1000 ms lie between
    // the two whenever the test runs.
    clock_.SetTickCountMs(4000);
    const std::string result(1424, '\0');
    app_.Handler().RecordLastNotify(211080, reinterpret_cast<const uint8_t*>(result.data()), result.size());
    clock_.SetTickCountMs(5000);
    // Five words fill 20 bytes and the rest of the 40 are zeros.
    const std::string failing = Words({3, 1001, 19840329, 0, 20}, 40);
    EXPECT_TRUE(connection_.ReportNotifyError(229500, failing.data(), 40));
    sent["notify_error"] = Last().body;

    // Goes by the goldens: a name that no request stored yields an empty string from sent and
    // fails the comparison.
    for (const auto& [name, hex] : goldens) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Hex(sent[name]), hex);
    }
}

TEST_F(TrvkConnectionTest, EveryCardAndGameRequestWaitsFiveSecondsTheFramesKeepTheirs) {
    std::string text;
    ThrowMessage play{};
    TrumpCallMessage trump{};
    DealCallMessage call{};
    int32_t forced[kHandCards];
    int result = 0, length = 0;
    (void)connection_.SendBid(1, 0);
    (void)connection_.SendTrumpCall(text, trump);
    (void)connection_.SendThrowChecked(text, play, forced);
    (void)connection_.SendDealCall(text, call);
    (void)connection_.SendGameData(TRVK_SUB_RESYNC, 0, nullptr, kNoWait);
    (void)connection_.RequestGameData(TRVK_SUB_RESYNC, result, length, nullptr);
    (void)connection_.AskCardView();
    (void)connection_.AnswerCardView(2002, 1);
    (void)connection_.StartGame(text);
    // All nine are recorded, though none has a scripted answer and the waited ones fail.
    ASSERT_EQ(connection_.sent.size(), 9u);
    for (const auto& request : connection_.sent) {
        SCOPED_TRACE(request.id);
        // The ids above 220000 are the card and game requests; StartGame, 201160, is below and
        // keeps 10 s.
        EXPECT_EQ(request.timeoutSeconds, request.id > 220000 ? 5 : 10);
    }
    EXPECT_EQ(connection_.sent.back().id, 201160);
}

TEST_F(TrvkConnectionTest, FailedWaitedRequestsReturnSendFailedAndLogTheirResult) {
    std::string text;
    DealCallMessage call{};
    // Unscripted: the core waits out its time-out.
    EXPECT_EQ(connection_.SendDealCall(text, call), RC_SEND_FAILED);
    EXPECT_EQ(CountLinesWith(Dir(), "ProcoessRequest Faild,ReQuestid:19840344,nResponse:1030"), 1);

    // The caller gets RC_SEND_FAILED for a lost connection too; the real code, 1031, is found only
    // in the log line.
    connection_.script[CG_REQ_BID] = ScriptedAnswer{false, RC_DISCONNECTED, ""};
    EXPECT_EQ(connection_.SendBid(0, 160), RC_SEND_FAILED);
    EXPECT_EQ(CountLinesWith(Dir(), "ProcoessRequest Faild,ReQuestid:222050,nResponse:1031"), 1);

    // A request sent without waiting and a frame request log nothing.
    connection_.script[CG_REQ_GAME_DATA] = ScriptedAnswer{false, RC_SEND_FAILED, ""};
    (void)connection_.SendGameData(TRVK_SUB_RESYNC, 0, nullptr, kNoWait);
    EXPECT_FALSE(connection_.ChangeTable(text));
    // The two lines are those of the failed calls above, so the count has not grown.
    EXPECT_EQ(CountLinesWith(Dir(), "ProcoessRequest Faild"), 2);

    // The length starts at 99, so the 0 expected below must have been written by the call.
    int result = 0, length = 99;
    EXPECT_EQ(connection_.RequestGameData(TRVK_SUB_RESYNC, result, length, nullptr), nullptr);
    EXPECT_EQ(result, RC_SEND_FAILED);
    EXPECT_EQ(length, 0);
}

TEST_F(TrvkConnectionTest, ARefusedThrowFillsOnlyTheForcedCardsThatFit) {
    struct Case {
        const char* label;
        int result;
        std::string reply;
        int copied;
        int first;  // the first forced card, -1 for none
    };
    // The reply has five words, 20 bytes, before the cards, the fifth being their count. A 40-byte
    // reply has room for (40 - 20) / 4 = 5 cards whatever it names, and of 70 sent only the 54
    // that forced can hold are taken. An accepted throw leaves forced untouched, though its reply
    // names three.
    const Case cases[] = {
        {"three cards", CG_RSP_THROW_REFUSED, Words({1001, 3, 5, 2, 3, 40, 41, 42}), 3, 40},
        {"200 named in 40 bytes", CG_RSP_THROW_REFUSED, Words({1001, 3, 5, 2, 200, 40, 41, 42, 43, 44}), 5, 40},
        {"70 named and sent", CG_RSP_THROW_REFUSED, Words({1001, 3, 5, 2, 70}, 20 + 70 * 4), 54, 0},
        {"none named", CG_RSP_THROW_REFUSED, Words({1001, 3, 5, 2, 0, 40}), 0, -1},
        {"a negative count", CG_RSP_THROW_REFUSED, Words({1001, 3, 5, 2, -3, 40}), 0, -1},
        {"no room for the count", CG_RSP_THROW_REFUSED, Words({1001, 3, 5, 2}), 0, -1},
        {"accepted", RC_OK, Words({1001, 3, 5, 2, 3, 40, 41, 42}), 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        connection_.script[CG_REQ_THROW] = ScriptedAnswer{true, c.result, c.reply};
        ThrowMessage play{};
        play.play.count = 1;
        play.play.cards[0] = 40;
        int32_t forced[kHandCards];
        // Marks each slot as no card, so the count below finds only what the call wrote.
        FillInvalidCards(forced, kHandCards);
        std::string text;
        EXPECT_EQ(connection_.SendThrowChecked(text, play, forced), c.result);
        EXPECT_EQ(CountValidCards(forced, kHandCards), c.copied);
        EXPECT_EQ(forced[0], c.first);
        // The request has its fixed size whatever the reply was.
        EXPECT_EQ(Last().body.size(), 116u);
    }
}

}  // namespace

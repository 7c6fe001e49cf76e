// Bodies the game's handler must refuse: too short for their record, or
// naming a chair outside the table. Each leaves the game data as it was and
// one log line; the view hears nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/fixtures/cardgame/RecordingCore.h"
#include "tests/game/GameTestSupport.h"

namespace {

using cardgame_test::Words;
using game_test::CountLinesWith;
using game_test::GameFixture;

class NotifyFaultsTest : public GameFixture {
protected:
    // The game data's bytes that a refusal must leave alone.
    std::string Snapshot() {
        CTrvkGameData& data = app_.GameData();
        std::string bytes = cardgame_test::Bytes(&data.GetTableRecord(), sizeof(TrvkTableInfo));
        bytes += cardgame_test::Bytes(&data.GetResultRecord(), sizeof(TrvkResultInfo));
        for (int chair = 0; chair < 8; ++chair) bytes += data.IsChairReady(chair) ? '1' : '0';
        return bytes;
    }
};

// Size faults are logged as "refused" with the byte count, chair faults as "dropped" with the
// chair. Chair 4 is the first one outside the table. The filler is 0x01 so that a body copied in
// spite of its size leaves non-zero bytes in the snapshot.
TEST_F(NotifyFaultsTest, RefusedBodiesChangeNothingAndAreLogged) {
    struct Case {
        const char* label;
        uint32_t id;
        std::string body;
        const char* logged;
    };
    const Case cases[] = {
        {"table record one byte short", 211160, std::string(11491, '\x01'), "notify 211160 refused: 11491 bytes"},
        {"result of 100 bytes", 211080, std::string(100, '\x01'), "notify 211080 refused: 100 bytes"},
        {"deal one byte short", 211040, std::string(383, '\x01'), "notify 211040 refused: 383 bytes"},
        {"game data of 10 bytes", 229500, std::string(10, '\x01'), "notify 229500 refused: 10 bytes"},
        {"trump turned to chair 9", 19840346, Words({9, 0, 1, 2, 0, 0, 1}), "notify 19840346 dropped: chair 9"},
        {"trump turned by chair 4", 19840346, Words({1, 4, 1, 2, 0, 0, 1}), "notify 19840346 dropped: chair 4"},
        {"a player's turn with no caller", 19840346, Words({1, -1, 1, 2, 0, 0, 1}),
         "notify 19840346 dropped: chair -1"},
        {"auction over to chair 9", 222151, Words({9}), "notify 222151 dropped: chair 9"},
        {"trump set by chair -2", 222156, Words({0, -2, 40, 3, 2, 1}), "notify 222156 dropped: chair -2"},
        {"bottom buried by chair 4", 225166, Words({4}), "notify 225166 dropped: chair 4"},
        {"started at chair 8", 201160, Words({1001, 3, 5, 8}), "notify 201160 dropped: chair 8"},
        {"deal call from chair 5", 19840344, Words({1001, 3, 5, 5, 1, 1, 2, 1}), "notify 19840344 dropped: chair 5"},
        {"deal call without its kind", 19840344, Words({1001, 3, 5, 1, 1, 1, 2}), "notify 19840344 refused: 28"},
        {"player left from chair 6", 211000, Words({0, 6, 1, 0, 0, -20, -500}), "notify 211000 dropped: chair 6"},
        {"auction over of 3 bytes", 222151, std::string(3, '\0'), "notify 222151 refused: 3 bytes"},
    };
    // The rows run on one app and one log directory, so each logged text must be unique to its row
    // for the count of 1 to hold. A new row for an id already listed needs another chair or size.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string before = Snapshot();
        Notify(c.id, c.body);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(CountLinesWith(Dir(), c.logged), 1);
    }
    // Checked once for all rows, since the view's calls add up over the loop. The left flag is
    // asked for separately because the snapshot does not include it, and the row for 211000 is the
    // one that could set it.
    EXPECT_EQ(view_.calls, std::vector<std::string>{});
    EXPECT_EQ(app_.IsPlayerLeft(), 0);
}

TEST_F(NotifyFaultsTest, BytesBeyondARecordAreIgnored) {
    // 384 bytes are the whole record, one more than the body refused above. The tail of 0x7f would
    // show in the words after the head if the handler copied by the body's length.
    std::string deal = std::string(384, '\0') + std::string(100, '\x7f');
    const int32_t status = 0x1, banker = 3;
    std::memcpy(deal.data() + 60, &status, 4);
    std::memcpy(deal.data() + 52, &banker, 4);
    Notify(211040, deal);
    EXPECT_EQ(app_.GameData().GetBankerChair(), 3);
    // The words after the head keep what they held.
    EXPECT_EQ(app_.GameData().GetTableRecord().trickChairs[0], -1);
}

// The counterpart of the refused row "a player's turn with no caller": the last word is 0 here,
// not 1, and that makes -1 a valid caller. The first word, 1, becomes the current chair, and the
// view is told.
TEST_F(NotifyFaultsTest, ATrumpTheServerTurnedHasNoCaller) {
    Notify(19840346, Words({1, -1, 2, 1, 0, 0, 0}));
    EXPECT_EQ(app_.GameData().GetStatus(), 0x101u);
    EXPECT_EQ(app_.GameData().GetCallerChair(), -1);
    EXPECT_EQ(app_.GameData().GetCurrentChair(), 1);
    EXPECT_EQ(view_.calls, std::vector<std::string>{"turned -1"});
}

TEST_F(NotifyFaultsTest, AResultNamingNoChairAsBankerKeepsTheTrumpValue) {
    app_.GameData().SetTrumpValue(9);
    std::string result(1424, '\0');
    // Eight levels of 4 bytes fill offsets 484 to 515, so the banker follows at 516. Chair 7 has
    // an entry in the array but no place at the table: using it as an index would give the trump
    // value 11, not the 9 set before.
    const int32_t levels[8] = {4, 5, 6, 7, 8, 9, 10, 11}, banker = 7;
    std::memcpy(result.data() + 484, levels, sizeof levels);
    std::memcpy(result.data() + 516, &banker, 4);
    Notify(211080, result);
    EXPECT_EQ(app_.GameData().GetTrumpValue(), 9);
    // The rest of the result is still taken: the status changes and chair 3 gets the fourth level,
    // 7. Only what depends on the banker is left out.
    EXPECT_EQ(app_.GameData().GetStatus(), 0x2u);
    EXPECT_EQ(app_.GameData().GetChairLevel(3), 7);
    EXPECT_EQ(app_.GameData().GetOpponentLevel(), 2);  // no banker: the default level
}

}  // namespace

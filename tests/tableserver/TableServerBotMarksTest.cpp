// --bot-marks: the bots' chairs the table shows away or on automatic play in
// every game, what the option takes and refuses, and what a client's table
// record then carries.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "rules/TableBase.h"
#include "tests/fixtures/ServerProgram.h"
#include "tests/game/TableFlowHarness.h"
#include "tests/tableserver/RawTableClient.h"
#include "tools/tableserver/BotMarks.h"

namespace {

using namespace tableserver;

// Checks the marks at three depths: the parser alone, the server program started with a mark, and
// a flow run in this process. A mark is a chair state value kept at its chair's index, with 0 for
// none, so "1=away,3=auto" fills indexes 1 and 3. The same array goes into the flow's options and
// is compared with the table's chair states, then with the record a client gets on entering again.
TEST(TableServerBotMarksTest, TheOptionTakesEachChairOnceWithAwayOrAuto) {
    const struct {
        const char* text;
        std::optional<std::array<int, 4>> marks;
    } cases[] = {
        {"1=away,3=auto", std::array<int, 4>{0, CHAIR_STATE_AWAY, 0, CHAIR_STATE_AUTO_PLAY}},
        {"0=auto", std::array<int, 4>{CHAIR_STATE_AUTO_PLAY, 0, 0, 0}},
        {"1=away,1=auto", std::nullopt},
        {"4=away", std::nullopt},
        {"1=gone", std::nullopt},
        {"1=away,,2=auto", std::nullopt},
        {"1away", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseBotMarks(c.text), c.marks);
    }
}

TEST(TableServerBotMarksTest, TheClientsOwnChairCannotBeMarked) {
    testing_support::TempDir dir;
    const std::string secrets = raw_table::WriteSettings(dir);
    for (const char* marks : {"2=away", "1=away"}) {
        SCOPED_TRACE(marks);
        testing_support::ServerProgram server;
        const int port = server.Run(TRVK_TABLESERVER_PATH, {"--secrets", secrets, "--game", "trvk", "--chair", "2",
                                                            "--bot-marks", marks, "--port", "0"});
        // Chair 2 is the client's by --chair 2, so marking it must end the program with status 2
        // and no port; the same command line with chair 1 marked must give one.
        if (marks[0] == '2') {
            EXPECT_EQ(port, 0);
            EXPECT_EQ(server.Reap(), 2);
        } else {
            EXPECT_GT(port, 0) << "a bot's chair is taken";
        }
    }
}

// The marks come with each game's start, beside the client's own chair word.
TEST(TableServerBotMarksTest, TheTableRecordShowsTheMarkedBotsOnly) {
    TrvkFlowOptions options = testing_support::ClientOptions(5);
    options.botMarks = {0, CHAIR_STATE_AWAY, 0, CHAIR_STATE_AUTO_PLAY};
    testing_support::FlowRun run(options);
    testing_support::EnterAndStart(run);
    // The mask keeps just the two mark bits, so other bits in a chair's state do not disturb the
    // comparison; chairs 0 and 2 must come out as 0.
    const int marks = CHAIR_STATE_AWAY | CHAIR_STATE_AUTO_PLAY;
    for (int chair = 0; chair < 4; ++chair) {
        SCOPED_TRACE(chair);
        EXPECT_EQ(run.Table().GetChairState(chair) & marks, options.botMarks[chair]);
    }
    // A client entering again mid-game reads them from its table record.
    run.Flow().Leave(testing_support::kClientConnection);
    const tableserver::Reply again = run.Enter(0);
    ASSERT_EQ(again.result, RC_ENTER_RUNNING);
    TrvkTableInfo record;
    // The size must match before the copy, which reads a whole record from the body whatever its
    // length.
    ASSERT_EQ(again.body.size(), sizeof record);
    std::memcpy(&record, again.body.data(), sizeof record);
    EXPECT_EQ(record.chairState[1] & marks, CHAIR_STATE_AWAY);
    EXPECT_EQ(record.chairState[3] & marks, CHAIR_STATE_AUTO_PLAY);
    EXPECT_EQ(record.chairState[2] & marks, 0);
    EXPECT_EQ(record.chairState[0] & marks, 0);
}

}  // namespace

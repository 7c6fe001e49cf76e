// The test hooks' script and phase rules, and that the hooks do nothing
// while no variable names them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/TrvkTestHooks.h"
#include "rules/TableBase.h"

namespace {

using Op = TrvkScriptStep::Op;

// Fourteen lines give twelve steps: the comment and the blank line yield none. The step index
// below therefore counts real steps, not script lines.
TEST(TrvkTestHooksTest, TheScriptTakesTheLabsInputStepsAndRefusesAnyOtherLine) {
    std::vector<TrvkScriptStep> steps;
    std::string error;
    ASSERT_TRUE(ParseTrvkScript("# a comment\n\nmove 10 20\ndown\nup\nrdown\nrup\nkey 13\nclick btn_StartGame\n"
                                "wait 250\nphase waiting\nshot later\nclose\nquit\n",
                                steps, error))
        << error;
    const std::vector<Op> ops = {Op::Move, Op::Down, Op::Up,    Op::RightDown, Op::RightUp, Op::Key,
                                 Op::Click, Op::Wait, Op::Phase, Op::Shot,      Op::Close,   Op::Quit};
    // Must stop the test on a mismatch: the checks below index up to step 8 and would read past a
    // shorter vector.
    ASSERT_EQ(steps.size(), ops.size());
    for (size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(steps[i].op, ops[i]) << i;
    EXPECT_EQ(steps[0].x, 10);
    EXPECT_EQ(steps[0].y, 20);
    // A step has no field of its own for a key code or a wait: both go into x, and only click and
    // phase are checked for a name.
    EXPECT_EQ(steps[5].x, 13);
    EXPECT_EQ(steps[6].name, "btn_StartGame");
    EXPECT_EQ(steps[7].x, 250);
    EXPECT_EQ(steps[8].name, "waiting");

    // Each bad line is named by its number, and nothing after it runs.
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"move 10\n", "line 1: move 10"},       {"down\nkey 70000\n", "line 2: key 70000"},
        {"wait -5\n", "line 1: wait -5"},       {"click\n", "line 1: click"},
        {"phase\n", "line 1: phase"},           {"drag 1 2\n", "line 1: drag 1 2"},
    };
    for (const auto& c : bad) {
        std::vector<TrvkScriptStep> out;
        // Cleared so that a message left by the case before cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(ParseTrvkScript(c.text, out, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// The table mixes bits on purpose: calling trump gives "deal" with or without the playing bit, and
// an open trick on top of the throw bit is still "play".
TEST(TrvkTestHooksTest, EachPhaseOfTheStatusWordHasItsSnapshotAndTheWaitingTableNone) {
    const struct {
        uint32_t status;
        const char* phase;
    } cases[] = {
        {0, ""},
        {TABLE_STATUS_WAITING, ""},  // the start prompt takes "waiting" itself
        {TABLE_STATUS_PLAYING | TABLE_STATUS_CALL_TRUMP, "deal"},
        {TABLE_STATUS_CALL_TRUMP, "deal"},
        {TABLE_STATUS_PLAYING | TABLE_STATUS_AUCTION, "auction"},
        {TABLE_STATUS_PLAYING | TABLE_STATUS_BOTTOM, "bottom"},
        {TABLE_STATUS_PLAYING | TABLE_STATUS_THROW, "play"},
        {TABLE_STATUS_PLAYING | TABLE_STATUS_THROW | TABLE_STATUS_TRICK_OPEN, "play"},
    };
    for (const auto& c : cases) EXPECT_EQ(TrvkStatusPhase(c.status), c.phase) << std::hex << c.status;
}

TEST(TrvkTestHooksTest, WithoutTheVariablesNothingIsTakenOrWrapped) {
    TrvkTestHooks hooks(TrvkHookSettings{});
    EXPECT_FALSE(hooks.IsSnapshotOn());
    EXPECT_FALSE(hooks.IsScripted());
    hooks.TakeSnapshot("waiting");
    hooks.OnTimer();
    EXPECT_EQ(hooks.SnapshotCount(), 0);
    // The backend handed in must come back as it is, with no wrapper around it; for null that
    // means null.
    EXPECT_EQ(hooks.WrapBackend(nullptr), nullptr);
    // Named but not attached to a window: a request waits for nothing.
    TrvkTestHooks unattached(TrvkHookSettings{"/nonexistent", "", ""});
    // A directory is named here, so only the absent window keeps the request and the timer from
    // counting a snapshot.
    unattached.TakeSnapshot("waiting");
    unattached.OnTimer();
    EXPECT_EQ(unattached.SnapshotCount(), 0);
}

}  // namespace

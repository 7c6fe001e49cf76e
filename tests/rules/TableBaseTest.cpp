/*
 * Exercises the table rules at two levels: CTableBase by itself, from MakeBase, and the full game
 * table from MakeGameTable. Small rules about seats, host, status, sides and time sit in one list
 * of cases, where a lambda returns what it saw as an Observed and a loop compares that with the
 * expected fields. Later tests follow a started game through banker sides, resets and card moves,
 * and read words of server records. Time moves when a test advances the manual clock, and building
 * a second table can replace the card callbacks the first one uses.
 */
#include "rules/TableBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "rules/TrvkTable.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/rules/GameTable.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

using testing_support::MakeGameTable;
using testing_support::MakePlayer;
using testing_support::OpenStart;
using testing_support::ScopedGameCardCallbacks;
using testing_support::ScopedManualClock;
using testing_support::ScopedProgramDir;
using testing_support::SeatFour;

constexpr int kBanker = 1;

// What a case of the table below observes: one value, or several named ones,
// so that a failure says which of them differs.
struct Observed {
    // Left implicit so that a lambda returning a plain int, or a bare expected number such as -1,
    // converts to an Observed.
    Observed(int value) : fields{{"", value}} {}  // a case with one result
    Observed(std::initializer_list<std::pair<const char*, int>> named) : fields(named.begin(), named.end()) {}
    bool operator==(const Observed&) const = default;

    // Compared by position, name and value, so a case must return its results in the same order as
    // its expected fields.
    std::vector<std::pair<std::string, int>> fields;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Observed. A mismatch then reads like "host 13, host changed 1" instead of a dump of bytes.
void PrintTo(const Observed& observed, std::ostream* out) {
    const char* separator = "";
    for (const auto& [name, value] : observed.fields) {
        *out << separator << (name.empty() ? "" : name + " ") << value;
        separator = ", ";
    }
}

class TableBaseTest : public ::testing::Test {
protected:
    // Starting above 0 matters to ElapsedSince, which reports a start tick of 0 as not started.
    TableBaseTest() { clock->SetTickCountMs(50000); }

    CTableBase MakeBase(int options = 0) { return CTableBase(7, 0, 1, 4, options, 0, 0); }

    ScopedManualClock clock;
    ScopedProgramDir programDir;  // no settings file: every default
    ScopedGameCardCallbacks callbacks;
};

TEST_F(TableBaseTest, SeatsSidesStatusAndTurnsAsOneTable) {
    struct Case {
        const char* label;
        std::function<Observed()> actual;
        Observed expected;
    };
    // One clock serves the whole list and keeps what earlier cases added, so a case may count on
    // the time passed since its own table was made, but not on an absolute tick.
    const std::vector<Case> cases = {
        {"AddPlayer on a taken chair is refused and the map stays",
         [&] {
             CTableBase table = MakeBase();
             table.AddPlayer(MakePlayer(11, 2));
             const int refused = table.AddPlayer(MakePlayer(12, 2));
             return Observed{{"refused", refused},
                             {"user 11 seated", table.IsSeatedUser(11)},
                             {"user 12 seated", table.IsSeatedUser(12)},
                             {"players", table.GetPlayerCount()}};
         },
         {{"refused", -1}, {"user 11 seated", 1}, {"user 12 seated", 0}, {"players", 1}}},
        {"AddPlayer for chair 8 is refused",
         [&] {
             CTableBase table = MakeBase();
             const int refused = table.AddPlayer(MakePlayer(11, 8));
             return Observed{{"refused", refused}, {"user 11 seated", table.IsSeatedUser(11)}};
         },
         {{"refused", -1}, {"user 11 seated", 0}}},
        {"AddPlayer for chair 4 of four is refused", [&] { return MakeBase().AddPlayer(MakePlayer(11, 4)); }, -1},
        {"AddPlayer for chair -1 is refused", [&] { return MakeBase().AddPlayer(MakePlayer(11, -1)); }, -1},
        {"AddPlayer counts the seated players",
         [&] {
             CTableBase table = MakeBase();
             table.AddPlayer(MakePlayer(11, 0));
             return table.AddPlayer(MakePlayer(12, 3));
         },
         2},
        {"host leaving hands the role to the first player following it",
         [&] {
             CTableBase table = MakeBase();
             auto host = MakePlayer(11, 0);
             host->hostRole = 1;
             host->hostUserId = 11;
             table.AddPlayer(std::move(host));
             table.AddPlayer(MakePlayer(12, 1));  // follows nobody
             // Users 13 and 14 follow 11. When 11 goes, 13 becomes host and 14 is switched to
             // follow it; 12 has the lower id and chair but is passed over because it followed
             // nobody.
             for (int chair : {2, 3}) {
                 auto follower = MakePlayer(11 + chair, chair);
                 follower->hostUserId = 11;
                 table.AddPlayer(std::move(follower));
             }
             table.SetHostUser(11);
             table.RemovePlayer(11, 1);
             return Observed{{"host", table.GetHostUser()},
                             {"host changed", table.HostChanged()},
                             {"user 14 follows", table.FindPlayerByUser(14)->hostUserId}};
         },
         {{"host", 13}, {"host changed", 1}, {"user 14 follows", 13}}},
        {"the current host user leaving hands the role to the first remaining entry",
         [&] {
             CTableBase table = MakeBase();
             // After 22 leaves, user 23 holds the lowest chair, yet 21 is chosen: the order of
             // chairs does not decide who becomes host.
             table.AddPlayer(MakePlayer(21, 3));
             table.AddPlayer(MakePlayer(22, 0));
             table.AddPlayer(MakePlayer(23, 1));
             table.SetHostUser(22);
             table.RemovePlayer(22, 1);
             return Observed{{"host", table.GetHostUser()}, {"host changed", table.HostChanged()}};
         },
         {{"host", 21}, {"host changed", 1}}},
        {"the last user leaving clears the host",
         [&] {
             CTableBase table = MakeBase();
             table.AddPlayer(MakePlayer(21, 3));
             table.SetHostUser(21);
             const int removed = table.RemovePlayer(21, 1);
             return Observed{{"removed", removed}, {"host", table.GetHostUser()}};
         },
         {{"removed", 3}, {"host", 0}}},
        {"a removal without deleting keeps the host",
         [&] {
             CTableBase table = MakeBase();
             table.AddPlayer(MakePlayer(21, 3));
             table.AddPlayer(MakePlayer(22, 1));
             table.SetHostUser(21);
             // With 0 as the second argument the player is handed over through released, which
             // then owns it, and the host role is not passed on to user 22.
             std::unique_ptr<TablePlayer> released;
             table.RemovePlayer(21, 0, &released);
             return Observed{{"host", table.GetHostUser()}, {"user 21 released", released && released->userId == 21}};
         },
         {{"host", 21}, {"user 21 released", 1}}},
        {"RemovePlayer of an unknown user", [&] { return MakeBase().RemovePlayer(5, 1); }, -1},
        {"NextChair(0)", [&] { return MakeBase().NextChair(0); }, 3},
        {"PrevChair(3)", [&] { return MakeBase().PrevChair(3); }, 0},
        {"AddStatus(0x21) on 0x2",
         [&] {
             CTableBase table = MakeBase();
             table.SetStatus(0x2);
             // 0x21 contains the playing bit 0x1, and adding that drops the earlier 0x2, giving
             // 0x21 and not 0x23. Without the playing bit, as in the next case, the bits combine:
             // 0x2 | 0x20 is 0x22.
             return table.AddStatus(0x21);
         },
         0x21},
        {"AddStatus(0x20) on 0x2",
         [&] {
             CTableBase table = MakeBase();
             table.SetStatus(0x2);
             return table.AddStatus(0x20);
         },
         0x22},
        {"SetTableInfo leaves exactly 0x2",
         [&] {
             CTableBase table = MakeBase();
             table.SetStatus(0x1371);
             TableBlock block{};
             block.gamesPlayed = 9;
             // Overwrites the status instead of adding to it, so none of the bits of 0x1371
             // survive.
             table.SetTableInfo(&block);
             return Observed{{"status", table.GetStatus()}, {"games", table.GetGamesPlayed()}};
         },
         {{"status", 0x2}, {"games", 9}}},
        {"CountSides of 0, 1, 0, 1",
         [&] {
             CTableBase table = MakeBase();
             // Sides alternate 0, 1, 0, 1 and each different value counts once. The next case
             // shows that -1 counts as no side.
             for (int c = 0; c < 4; ++c) table.SetSide(c, c % 2);
             return table.CountSides();
         },
         2},
        {"CountSides of all -1", [&] { return MakeBase().CountSides(); }, 0},
        {"base IsPartner(1, 1)", [&] { return MakeBase().IsPartner(1, 1); }, 1},
        {"base IsPartner(1, 3)", [&] { return MakeBase().IsPartner(1, 3); }, 0},
        {"game IsPartner(0, 2)", [&] { return MakeGameTable()->IsPartner(0, 2); }, 1},
        {"game IsPartner(2, 0)", [&] { return MakeGameTable()->IsPartner(2, 0); }, 1},
        {"game IsPartner(3, 1)", [&] { return MakeGameTable()->IsPartner(3, 1); }, 1},
        {"game IsPartner(1, 2)", [&] { return MakeGameTable()->IsPartner(1, 2); }, 0},
        {"GetPhaseWaitTime at 0x21: the call wait",
         [&] {
             auto table = MakeGameTable();
             // The bits next to the playing bit select the wait: 0x20 gives 25, 0x40 gives 40, and
             // 0x300 gives 30.
             table->SetStatus(0x21);
             return table->GetPhaseWaitTime();
         },
         25},
        {"GetPhaseWaitTime at 0x41: the bottom wait",
         [&] {
             auto table = MakeGameTable();
             table->SetStatus(0x41);
             return table->GetPhaseWaitTime();
         },
         40},
        {"GetPhaseWaitTime at 0x301: the first-play wait",
         [&] {
             auto table = MakeGameTable();
             table->SetStatus(0x301);
             return table->GetPhaseWaitTime();
         },
         30},
        {"IsTurnOver just before the limit",
         [&] {
             CTableBase table = MakeBase();
             // A turn of 5 seconds gets one second more: the limit is 6000 ms, so 5999 is still in
             // time and 6000, in the next case, is over.
             table.SetTurn(2, 5);
             clock->AdvanceMs(5999);
             return table.IsTurnOver();
         },
         0},
        {"IsTurnOver at exactly the limit",
         [&] {
             CTableBase table = MakeBase();
             table.SetTurn(2, 5);
             clock->AdvanceMs(6000);
             return Observed{{"limit ms", table.GetTurnLimitMs()}, {"over", table.IsTurnOver()}};
         },
         {{"limit ms", 6000}, {"over", 1}}},
        {"SetTurnChair to the chair that has the turn keeps its clock",
         [&] {
             CTableBase table = MakeBase();
             table.SetTurn(2, 5);
             clock->AdvanceMs(3000);
             // Naming the same chair again must not buy time: 3000 + 3000 ms since SetTurn reaches
             // the 6000 limit. In the next case chair 1 takes over and has used only 3000.
             table.SetTurnChair(2);
             clock->AdvanceMs(3000);
             return table.IsTurnOver();
         },
         1},
        {"SetTurnChair to another chair restarts the clock",
         [&] {
             CTableBase table = MakeBase();
             table.SetTurn(2, 5);
             clock->AdvanceMs(3000);
             table.SetTurnChair(1);
             clock->AdvanceMs(3000);
             return Observed{{"over", table.IsTurnOver()}, {"turn chair", table.GetTurnChair()}};
         },
         {{"over", 0}, {"turn chair", 1}}},
        {"IsTableStuck while playing just before 2 x limit + 10000 ms",
         [&] {
             CTableBase table = MakeBase();
             table.AddStatus(TABLE_STATUS_PLAYING);
             table.SetTurn(0, 5);
             // This is 22000 ms less one. A turn has to stay unanswered for twice its limit and
             // ten seconds more before the table counts as stuck.
             clock->AdvanceMs(2 * 6000 + 10000 - 1);
             return table.IsTableStuck();
         },
         0},
        {"IsTableStuck while playing at 2 x limit + 10000 ms",
         [&] {
             CTableBase table = MakeBase();
             table.AddStatus(TABLE_STATUS_PLAYING);
             table.SetTurn(0, 5);
             clock->AdvanceMs(2 * 6000 + 10000);
             return table.IsTableStuck();
         },
         1},
        {"IsTableStuck idle at 120000 ms",
         [&] {
             CTableBase table = MakeBase();
             table.SetStatus(0x2);
             // An idle table has a fixed bound and a strict comparison: exactly 120000 ms is not
             // stuck, 120001 is. The bound while playing is already met at equality.
             clock->AdvanceMs(120000);
             return table.IsTableStuck();
         },
         0},
        {"IsTableStuck idle past 120000 ms",
         [&] {
             CTableBase table = MakeBase();
             table.SetStatus(0x2);
             clock->AdvanceMs(120001);
             return table.IsTableStuck();
         },
         1},
        {"GetCardSlot(2, 13): the first ace of hearts", [&] { return MakeGameTable()->GetCardSlot(2, 13); }, 116},
        {"GetPartnerChair, no lone banker", [&] { return MakeGameTable()->GetPartnerChair(3); }, 1},
        {"ElapsedSince from tick 0",
         [&] {
             // Filled with 7 to show that both outputs are set to 0 even though the call reports
             // nothing started.
             int seconds = 7, minutes = 7;
             const int started = ElapsedSince(0, &seconds, &minutes, 60000);
             return Observed{{"started", started}, {"seconds", seconds}, {"minutes", minutes}};
         },
         {{"started", 0}, {"seconds", 0}, {"minutes", 0}}},
        {"ElapsedSince past the limit gives 0 seconds",
         [&] {
             int seconds = 0, minutes = 0;
             const uint32_t start = platform::TickCountMs();
             // 125000 ms come out as 125 seconds and 2 minutes: the seconds are the whole time,
             // not what is left over after the minutes. The last argument is in seconds too, since
             // 125 is within a limit of 60000 but past one of 100.
             clock->AdvanceMs(125000);
             const int started = ElapsedSince(start, &seconds, &minutes, 60000);
             const int within = seconds, withinMinutes = minutes;
             ElapsedSince(start, &seconds, &minutes, 100);
             return Observed{{"started", started},
                             {"seconds within 60000", within},
                             {"minutes within 60000", withinMinutes},
                             {"seconds past 100", seconds}};
         },
         {{"started", 1}, {"seconds within 60000", 125}, {"minutes within 60000", 2}, {"seconds past 100", 0}}},
        {"AllOthersAgreed skips empty chairs in the base",
         [&] {
             CTableBase table = MakeBase();
             table.AddPlayer(MakePlayer(1, 0));
             table.AddPlayer(MakePlayer(2, 1));
             // Chair 1 is the only other one taken, so its agreement is enough; chairs 2 and 3 are
             // empty and are not waited for.
             table.SetAgreement(0, 1, 1);
             return table.AllOthersAgreed(0);
         },
         1},
        {"AllOthersAgreed of the game does not skip empty chairs",
         [&] {
             auto table = MakeGameTable();
             table->AddPlayer(MakePlayer(1, 0));
             table->AddPlayer(MakePlayer(2, 1));
             table->SetAgreement(0, 1, 1);
             // Marking chair 2 as left takes it out of the count, but chair 3 is empty without
             // being marked and so holds the answer at 0 until its agreement is set.
             table->SetLeft(2, 1);
             const int missing = table->AllOthersAgreed(0);
             table->SetAgreement(0, 3, 1);
             return Observed{{"agreed before chair 3", missing}, {"agreed with chair 3", table->AllOthersAgreed(0)}};
         },
         {{"agreed before chair 3", 0}, {"agreed with chair 3", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.actual(), c.expected);
    }
}

// Three separate ranges with gaps of two ids: 19840324 to 19840332, 19840335 to 19840341 and
// 19840344 to 19840347. Both ends of each range are tested along with the ids just outside.
TEST_F(TableBaseTest, GameMessagesAtTheEndsOfTheirRanges) {
    auto table = MakeGameTable();
    const struct {
        int id;
        int expected;
    } cases[] = {{19840323, 0}, {19840324, 1}, {19840332, 1}, {19840333, 0}, {19840334, 0}, {19840335, 1},
                 {19840341, 1}, {19840342, 0}, {19840343, 0}, {19840344, 1}, {19840347, 1}, {19840348, 0}};
    for (const auto& c : cases) EXPECT_EQ(table->IsGameMessage(c.id), c.expected) << c.id;
}

TEST_F(TableBaseTest, BankerPlayingAloneHasNoPartner) {
    auto table = MakeGameTable(-1, TRVK_TABLE_OPTIONS | TABLE_OPT_BANKER_ALONE);
    SeatFour(*table);
    int failed = 0;
    ASSERT_EQ(table->StartGame(&failed, OpenStart()), START_OK);
    const int banker = table->GetBankerChair();
    EXPECT_EQ(table->GetPartnerChair(banker), banker);
    EXPECT_EQ(table->AssignBankerSides(), 2);
    EXPECT_EQ(table->GetSideSize(1), 3);
    EXPECT_EQ(table->GetSide(banker), 0);
    const int other = (banker + 1) % 4;
    // The partner is the next chair round the table that is not the banker. With banker 1, other
    // is 2 and its partner 3; the first branch of the condition is for a chair whose next
    // neighbour is the banker.
    EXPECT_EQ(table->GetPartnerChair(other), (other + 1) % 4 == banker ? (other + 2) % 4 : (other + 1) % 4);
}

// ResetRound clears the status, the games played and the turn chair but leaves the sides and the
// game id alone; ResetGame is what empties the id.
TEST_F(TableBaseTest, ResetRoundKeepsSidesAdjustmentsAndTheGameId) {
    auto table = MakeGameTable();
    SeatFour(*table);
    int failed = 0;
    ASSERT_EQ(table->StartGame(&failed, OpenStart()), START_OK);
    table->SetSide(2, 5);
    const std::string gameId = table->GetGameId();
    ASSERT_EQ(gameId.size(), 30u);
    for (char ch : gameId) EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f')) << ch;
    table->ResetRound();
    EXPECT_EQ(table->GetSide(2), 5);
    EXPECT_EQ(table->GetGameId(), gameId);
    EXPECT_EQ(table->GetStatus(), 0);
    EXPECT_EQ(table->GetGamesPlayed(), 0);
    EXPECT_EQ(table->GetTurnChair(), -1);
    table->ResetGame(0);
    EXPECT_STREQ(table->GetGameId(), "");
}

TEST_F(TableBaseTest, MoveCardNeedsTheFromChairToOwnTheCard) {
    auto table = MakeGameTable();
    SeatFour(*table);
    int failed = 0;
    ASSERT_EQ(table->StartGame(&failed, OpenStart()), START_OK);
    const int card = table->FirstCardOfChair(0);
    ASSERT_GE(card, 0);
    EXPECT_EQ(table->MoveCard(1, 2, card), 0);
    EXPECT_EQ(table->GetChairCardCount(0), 54);
    EXPECT_EQ(table->MoveCard(0, 2, card), 1);
    EXPECT_EQ(table->GetChairCardCount(0), 53);
    EXPECT_EQ(table->GetChairCardCount(2), 55);
    // The record's owner and both chair counts have to change together: 54 and 54 become 53 and
    // 55.
    EXPECT_EQ(table->FindCardRecord(card)->owner, 2);
}

TEST_F(TableBaseTest, RemovedRecordLeavesNoPointerBehind) {
    CTableBase table = MakeBase();
    table.AddPlayer(MakePlayer(31, 1));
    ASSERT_EQ(table.AddLookOnUser(MakePlayer(32, 0), 1), 1);
    EXPECT_EQ(table.IsLookOnUser(32), 1);
    EXPECT_EQ(table.FindPlayerByUser(32), nullptr);
    // The call removes a seated user too. The chair must be emptied along with the deleted record,
    // or GetPlayer(1) would return a dangling pointer.
    table.RemoveLookOnUser(31, 1);  // a seated user named by mistake
    EXPECT_EQ(table.GetPlayer(1), nullptr);
    EXPECT_EQ(table.GetPlayerCount(), 0);
    table.RemoveUserEverywhere(32, 1);
    EXPECT_EQ(table.IsLookOnUser(32), 0);
}

}  // namespace

namespace {

// Plain arithmetic in place of real card rules: card 61 gives suit 1, value 5 and order -61.
int SuitFromAnotherGame(int card, int) { return card % 4; }
int ValueFromAnotherGame(int card, int) { return card % 7; }
int OrderFromAnotherGame(int card, int, int) { return -card; }

TEST_F(TableBaseTest, ASecondTableWithOtherCallbacksChangesCardsForTheFirst) {
    // Declared before both tables and so destroyed after them, once no table is left that uses the
    // other callbacks.
    testing_support::ScopedCardCallbacks restore;
    auto first = MakeGameTable();
    EXPECT_EQ(GetCardSuit(61), 1);
    EXPECT_EQ(first->GetSuit(61), 1);
    // The last three arguments are the callbacks. Building the table is enough to install them for
    // every table, which is why the first table's value for card 61 becomes 5 without a call that
    // changes it.
    CCardTable second(2, 0, 1, 4, 0, 0, 0, 216, 4, 54, 0, 64, 14, 17, nullptr, 30, 4, 2, 200, 120, 120, 30, 25, 40, 80,
                      160, 2, 13, SuitFromAnotherGame, ValueFromAnotherGame, OrderFromAnotherGame);
    EXPECT_EQ(GetCardSuit(61), 61 % 4);
    EXPECT_EQ(first->GetSuit(61), 61 % 4);
    EXPECT_EQ(first->GetValue(61), 61 % 7);
    EXPECT_EQ(GetCardOrder(61), -61);
}

TEST_F(TableBaseTest, ResultWordsOfTheGameAndTheServerTrumpRank) {
    auto table = MakeGameTable();
    SeatFour(*table);
    int failed = 0;
    ASSERT_EQ(table->StartGame(&failed, OpenStart()), START_OK);
    // Gives chair c rank 3 + c, so a rank read later tells which chair it came from: 5 is chair 2.
    for (int c = 0; c < 4; ++c) table->SetChairRank(c, 3 + c);
    const int banker = table->GetBankerChair();

    std::vector<int32_t> result(356, 0);
    result[129] = (banker + 2) % 4;  // the next banker: the banker's partner
    result[161] = -7;                // a dealt card in this record, not a chair
    EXPECT_EQ(table->IsWinningChair(result.data(), 1424, 0), 1);
    // Just word 129 changes here, and the answer for chair 0 turns from 1 to 0 with it.
    result[129] = (banker + 1) % 4;
    EXPECT_EQ(table->IsWinningChair(result.data(), 1424, 0), 0);

    table->SetTargetLevel(9);
    result[120] = 0;  // no completed cycles
    EXPECT_EQ(table->GetResultFlagsA(result.data(), 1424), 1);
    result[120] = 1;
    EXPECT_EQ(table->GetResultFlagsA(result.data(), 1424), 0);
    EXPECT_EQ(table->GetResultFlagsB(result.data(), 1424), 0);  // the game does not stop at a cycle

    // Only a result record names the chair whose rank is played next.
    result[129] = 2;
    EXPECT_EQ(table->GetServerTrumpRank(result.data(), 1424), 5);
    // 9 is no chair of this table, so the present trump rank is the answer instead of a chair's
    // rank.
    result[129] = 9;
    EXPECT_EQ(table->GetServerTrumpRank(result.data(), 1424), table->GetTrumpRank());
    std::vector<int32_t> start(274, 0);
    // In a start record word 129 is score history, chair 3 and game 17 (22 + 90 + 17). Read as a
    // chair it would give rank 5; the trump rank expected after the call is 2.
    start[129] = 2;
    start[1] = 0x2;
    table->StartFromServer(start.data(), 1096);
    EXPECT_EQ(table->GetTrumpRank(), 2);
    EXPECT_EQ(table->GetTrumpSuit(), 3);
    EXPECT_EQ(table->GetBankerChair(), banker);
}

}  // namespace

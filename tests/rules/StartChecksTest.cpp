/*
 * Checks what StartGame answers for four chairs in many states, and the record of words a started
 * table writes. The fixture turns a list of Seat values into a real table, a case tightens the
 * StartParameters from OpenStart for its own point, and the result code is compared together with
 * the chair that StartGame names. The manual clock, program directory and card callbacks are
 * fixture members, so they are in place before a test builds its table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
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

// Set in Seat::flags, this bit makes minimumSilver count; with it clear, a player holding 99
// against a minimum of 100 still starts.
constexpr int kSilver = 0x4;

// The defaults pass OpenStart as they are, so a case changes just the fields it is about. The
// start record test also rests on the score of 100.
struct Seat {
    int score = 100;
    int silver = 1000;
    int flags = 0;
    int flagsB = 0;
    int gamesPlayed = 0;
    bool seated = true;
    bool pressedStart = false;
};

struct StartCase {
    const char* label;
    std::vector<Seat> seats;
    std::function<void(StartParameters&)> adjust;
    int tableGamesPlayed;
    int expected;
    // -1 where no single chair is named, which covers some failures too, such as a table that has
    // had its games.
    int failedChair;
};

class StartChecksTest : public ::testing::Test {
protected:
    StartChecksTest() { clock->SetTickCountMs(777000); }

    // Reads chairs 0 to 3 without a bounds check, so the list needs at least four entries; an
    // empty chair is an entry with seated false, and its pressedStart is ignored. User ids are 500
    // plus the chair.
    std::unique_ptr<CTrvkTable> Seated(const std::vector<Seat>& seats, int tableGames) {
        auto table = MakeGameTable();
        table->SeedRandom(5);
        TableBlock block{};
        block.gamesPlayed = tableGames;
        table->SetTableInfo(&block);
        for (int chair = 0; chair < 4; ++chair) {
            const Seat& seat = seats[chair];
            if (!seat.seated) continue;
            auto player = MakePlayer(500 + chair, chair, seat.score, seat.silver, seat.flags);
            player->flagsB = seat.flagsB;
            player->gamesPlayed = seat.gamesPlayed;
            table->AddPlayer(std::move(player));
            if (seat.pressedStart) table->MarkChairStarted(chair);
        }
        return table;
    }

    ScopedManualClock clock;
    ScopedProgramDir programDir;
    ScopedGameCardCallbacks callbacks;
};

std::vector<Seat> FourSeats() { return std::vector<Seat>(4); }

// Takes the list by value and returns the changed copy, so calls can nest, the inner change being
// made first.
std::vector<Seat> With(std::vector<Seat> seats, int chair, std::function<void(Seat&)> change) {
    change(seats[chair]);
    return seats;
}

std::vector<Seat> AllSilver() {
    std::vector<Seat> seats = FourSeats();
    for (Seat& seat : seats) seat.flags = kSilver;
    return seats;
}

TEST_F(StartChecksTest, CodesInTheirOrderWithTheFailingChair) {
    const auto none = [](StartParameters&) {};
    const std::vector<StartCase> cases = {
        {"four players start", FourSeats(), none, 0, START_OK, -1},
        {"an empty chair", With(FourSeats(), 2, [](Seat& s) { s.seated = false; }), none, 0, START_EMPTY_CHAIR, 2},
        {"the first empty chair is named",
         With(With(FourSeats(), 3, [](Seat& s) { s.seated = false; }), 1, [](Seat& s) { s.seated = false; }), none, 0,
         START_EMPTY_CHAIR, 1},
        {"ready start with too few pressed",
         [] {
             // Two have pressed where readyPlayers asks for three, so the start fails. The chair
             // reported is -1, although chair 3 stands empty. In the next case three presses are
             // enough and the empty chair no longer matters.
             std::vector<Seat> seats = FourSeats();
             for (Seat& seat : seats) seat.flagsB = 0x1000;
             seats[0].pressedStart = seats[1].pressedStart = true;
             seats[3].seated = false;
             return seats;
         }(),
         [](StartParameters& p) { p.readyPlayers = 3; }, 0, START_EMPTY_CHAIR, -1},
        {"ready start with enough pressed and an empty chair",
         [] {
             std::vector<Seat> seats = FourSeats();
             for (Seat& seat : seats) seat.flagsB = 0x1000;
             seats[0].pressedStart = seats[1].pressedStart = seats[2].pressedStart = true;
             seats[3].seated = false;
             return seats;
         }(),
         [](StartParameters& p) { p.readyPlayers = 3; }, 0, START_OK, -1},
        {"silver below the minimum", With(AllSilver(), 2, [](Seat& s) { s.silver = 99; }),
         [](StartParameters& p) { p.minimumSilver = 100; }, 0, START_LOW_SILVER, 2},
        {"low silver comes before a low score",
         With(With(AllSilver(), 3, [](Seat& s) { s.silver = 99; }), 0, [](Seat& s) { s.score = -5; }),
         [](StartParameters& p) {
             // Chair 0 fails on score and chair 3 on silver, yet chair 3 is named: silver is
             // checked for all chairs before scores are.
             p.minimumSilver = 100;
             p.minimumScore = 0;
         },
         0, START_LOW_SILVER, 3},
        {"silver is not checked outside a silver game", With(FourSeats(), 2, [](Seat& s) { s.silver = 99; }),
         [](StartParameters& p) { p.minimumSilver = 100; }, 0, START_OK, -1},
        {"score below the range", With(FourSeats(), 1, [](Seat& s) { s.score = -1; }),
         [](StartParameters& p) { p.minimumScore = 0; }, 0, START_SCORE_TOO_LOW, 1},
        {"a low score anywhere comes before a high one",
         With(With(FourSeats(), 0, [](Seat& s) { s.score = 900; }), 3, [](Seat& s) { s.score = -1; }),
         [](StartParameters& p) {
             // Chair 0 is above 500 and chair 3 below 0. Chair 3 is named, so the low check goes
             // round the whole table before the high check decides.
             p.minimumScore = 0;
             p.maximumScore = 500;
         },
         0, START_SCORE_TOO_LOW, 3},
        {"score above the range", With(FourSeats(), 3, [](Seat& s) { s.score = 501; }),
         [](StartParameters& p) { p.maximumScore = 500; }, 0, START_SCORE_TOO_HIGH, 3},
        {"a player has had its games", With(FourSeats(), 0, [](Seat& s) { s.gamesPlayed = 5; }),
         [](StartParameters& p) { p.gamesPerPlayer = 5; }, 0, START_PLAYER_GAMES, 0},
        {"the table has had its games", FourSeats(), [](StartParameters& p) { p.gamesPerTable = 3; }, 3,
         START_TABLE_GAMES, -1},
        {"the table's last game", FourSeats(), [](StartParameters& p) { p.gamesPerTable = 3; }, 2, START_OK, -1},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto table = Seated(c.seats, c.tableGamesPlayed);
        StartParameters parameters = OpenStart();
        c.adjust(parameters);
        // 99 is neither a chair nor -1, so a StartGame that leaves the output unset fails the
        // check below.
        int failed = 99;
        EXPECT_EQ(table->StartGame(&failed, parameters), c.expected);
        EXPECT_EQ(failed, c.failedChair);
        EXPECT_EQ(table->GetTrumpSuit(), 3);
        EXPECT_EQ(table->GetStatus() & TABLE_STATUS_PLAYING, c.expected == START_OK ? 1 : 0);
    }
}

// A player's count goes up even when the table limit refuses the start, and is not taken back:
// chair 2 goes from 4 to 5 to 6 over two attempts, while the table stays at 6.
TEST_F(StartChecksTest, GamesPlayedStayCountedAfterAFailedStart) {
    std::vector<Seat> seats = FourSeats();
    seats[2].gamesPlayed = 4;
    auto table = Seated(seats, 6);
    StartParameters parameters = OpenStart();
    parameters.gamesPerTable = 6;
    int failed = 0;
    ASSERT_EQ(table->StartGame(&failed, parameters), START_TABLE_GAMES);
    EXPECT_EQ(table->GetPlayer(2)->gamesPlayed, 5);
    EXPECT_EQ(table->GetPlayer(0)->gamesPlayed, 1);
    EXPECT_EQ(table->GetGamesPlayed(), 6);
    EXPECT_EQ(table->GetTrumpSuit(), 3);
    ASSERT_EQ(table->StartGame(&failed, parameters), START_TABLE_GAMES);
    EXPECT_EQ(table->GetPlayer(2)->gamesPlayed, 6);
}

TEST_F(StartChecksTest, StartRecordsWordByWord) {
    auto table = Seated(AllSilver(), 0);
    table->SetChairState(1, 0x2);
    StartParameters parameters = OpenStart();
    parameters.silverUnitRequest = 2;
    int failed = 0;
    ASSERT_EQ(table->StartGame(&failed, parameters), START_OK);
    for (int chair = 0; chair < 4; ++chair) {
        for (int game = 0; game < 30; ++game) table->SetScoreHistory(chair, game, chair * 100 + game);
        table->SetScoreTotal(chair, 1000 + chair);
    }
    table->SetChairState(3, 0x21);

    // 274 words are 1096 bytes. The filler shows up in the comparison if BuildStartInfo leaves a
    // word unwritten instead of zeroing it.
    std::vector<int32_t> words(274, 0x5555);
    ASSERT_EQ(table->BuildStartInfo(words.data(), 1096), 1096);
    std::vector<int32_t> expected(274, 0);
    expected[0] = -1;  // table id
    expected[1] = -1;  // base factor
    expected[2] = 4;   // chairs
    expected[3] = 5;   // base score of level 4 (scores of 100)
    // 1000 / 100 is 10, whose log2 rounds down to 3, and -1 / 10 is 0 in integers, so this is 2 x
    // 8 x 1.
    expected[4] = 16;  // 2 x 2^floor(log2(1000 / 100)) x (-1 / 10 + 1)
    expected[5 + 1] = 0x2;
    expected[5 + 3] = 0x21;
    expected[13] = 1;    // games played
    expected[14] = 120;  // kick time
    for (int chair = 0; chair < 4; ++chair) {
        // Thirty words a chair from word 22: chair 3, game 29 lands on 22 + 90 + 29 = 141. The
        // totals begin at 262, and the words between stay 0.
        for (int game = 0; game < 30; ++game) expected[22 + 30 * chair + game] = chair * 100 + game;
        expected[262 + chair] = 1000 + chair;
    }
    for (int w = 0; w < 274; ++w) EXPECT_EQ(words[w], expected[w]) << "word " << w;

    std::vector<int32_t> base(22, 0x5555);
    // The qualified call runs the base class version, whose 88 bytes match the first 22 words of
    // the longer record.
    ASSERT_EQ(table->CTableBase::BuildStartInfo(base.data(), 88), 88);
    for (int w = 0; w < 22; ++w) EXPECT_EQ(base[w], expected[w]) << "word " << w;
    EXPECT_EQ(table->BuildStartInfo(words.data(), 1095), 0);
}

}  // namespace

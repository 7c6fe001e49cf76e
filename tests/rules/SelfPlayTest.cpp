// Whole games at one table with four bot chairs: the game's invariants over
// many seeded games, and one seed giving one transcript and one result.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rules/PlayTypes.h"
#include "tests/fixtures/TempDir.h"
#include "tests/rules/selfplay/SelfPlay.h"
#include "tools/tableserver/trvk/Sha256.h"

namespace {

// 10,000 games in the plain build; the sanitizer builds run 3,000 of them
// to stay within a minute.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kTables = 150;
#else
constexpr int kTables = 500;
#endif
constexpr int kGamesPerTable = 20;

int32_t WordAt(const std::array<uint8_t, sizeof(TrvkResultInfo)>& r, int offset) {
    int32_t value;
    std::memcpy(&value, r.data() + offset, sizeof(value));
    return value;
}

TEST(SelfPlayTest, InvariantsHoldOverSeededGames) {
    testing_support::ScopedProgramDir dir;
    SelfPlayStats total;
    for (int t = 0; t < kTables; ++t) {
        const SelfPlayRun run = RunSelfPlay(1000 + t, kGamesPerTable, true);
        ASSERT_TRUE(run.failure.empty()) << run.failure;
        ASSERT_EQ(run.stats.games, kGamesPerTable);
        total.Add(run.stats);
    }
    std::printf(
        "self-play: %d games, %d tricks, %d auctions, %d called, %d turned, %d timeouts, "
        "%d illegal picks refused, %d whole-hand leads\n",
        total.games, total.tricks, total.auctions, total.calledTrumps, total.turnedTrumps, total.timeouts,
        total.refusedPicks, total.wholeHandLeads);
    std::printf("leads by type:");
    for (int type : {PLAY_SINGLE, PLAY_PAIR, PLAY_TRIPLE, PLAY_FOUR, PLAY_PAIR_TRACTOR, PLAY_TRIPLE_TRACTOR,
                     PLAY_QUAD_TRACTOR, PLAY_MIXED_THROW}) {
        std::printf(" %d:%d", type, total.leads[type]);
    }
    std::printf("\n");
    EXPECT_GE(total.tricks, total.games * 13);  // a trick takes at most 16 cards of a hand
    EXPECT_GT(total.auctions, 0);
    EXPECT_GT(total.calledTrumps, 0);
    EXPECT_GT(total.refusedPicks, 0);
    for (int type : {PLAY_SINGLE, PLAY_PAIR, PLAY_TRIPLE, PLAY_FOUR, PLAY_PAIR_TRACTOR}) {
        EXPECT_GT(total.leads[type], 0) << type;
    }
}

TEST(SelfPlayTest, OneSeedOneTranscriptAndOneResult) {
    testing_support::ScopedProgramDir dir;
    const SelfPlayRun a = RunSelfPlay(424242, kGamesPerTable, true);
    const SelfPlayRun b = RunSelfPlay(424242, kGamesPerTable, true);
    const SelfPlayRun unchecked = RunSelfPlay(424242, kGamesPerTable, false);
    const SelfPlayRun other = RunSelfPlay(424243, kGamesPerTable, false);
    ASSERT_TRUE(a.failure.empty()) << a.failure;
    std::printf("seed 424242: transcript %s, results %s\n", a.transcriptSha256.c_str(), a.resultsSha256.c_str());
    EXPECT_EQ(a.transcriptSha256, b.transcriptSha256);
    EXPECT_EQ(a.resultsSha256, b.resultsSha256);
    EXPECT_EQ(a.resultsSha256, unchecked.resultsSha256) << "the checks change the game";
    EXPECT_NE(a.resultsSha256, other.resultsSha256);
    ASSERT_EQ(a.results.size(), b.results.size());
    for (size_t g = 0; g < a.results.size(); ++g) {
        SCOPED_TRACE(g);
        const auto& r = a.results[g];
        EXPECT_EQ(r, b.results[g]);
        // The words the client reads.
        int scoreChanges = 0;
        for (int chair = 0; chair < 4; ++chair) {
            scoreChanges += WordAt(r, 160 + 4 * chair);
            EXPECT_GE(WordAt(r, 484 + 4 * chair), 2);
            EXPECT_LE(WordAt(r, 484 + 4 * chair), 13);
        }
        EXPECT_EQ(scoreChanges, 0);
        EXPECT_GE(WordAt(r, 464), -400);
        EXPECT_LE(WordAt(r, 464), 400 * 4);
        EXPECT_TRUE(WordAt(r, 468) == 0 || WordAt(r, 468) == 1);
        EXPECT_GE(WordAt(r, 516), 0);
        EXPECT_LT(WordAt(r, 516), 4);
        EXPECT_EQ(WordAt(r, 528), 5);
        EXPECT_EQ(r[1404], 0);
    }
}

// The transcript hash is SHA-256 with either engine: the standard's
// examples, and a long message fed in uneven pieces.
TEST(SelfPlayTest, TranscriptHashIsSha256WithEitherEngine) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const std::vector<Case> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (Sha256::Engine engine : {Sha256::Engine::kFastest, Sha256::Engine::kPortable}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.digest);
            Sha256 sha(engine);
            for (size_t at = 0, step = 1; at < c.message.size(); at += step, step = step * 3 % 97 + 1) {
                sha.Update(c.message.data() + at, std::min(step, c.message.size() - at));
            }
            EXPECT_EQ(sha.HexDigest(), c.digest);
        }
    }
    std::printf("SHA instructions: %s\n", Sha256::HasShaInstructions() ? "used" : "absent");
}

}  // namespace

TEST(SelfPlayTest, TrumpTurnedNotificationSaysWhoFixedTheTrump) {
    testing_support::ScopedProgramDir dir;
    const SelfPlayRun run = RunSelfPlay(777, kGamesPerTable, true);
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    ASSERT_EQ(static_cast<int>(run.trumpTurned.size()), run.stats.calledTrumps + run.stats.turnedTrumps);
    ASSERT_GT(run.stats.calledTrumps, 0);
    ASSERT_GT(run.stats.turnedTrumps, 0);
    int byPlayers = 0;
    for (const TrumpTurnedNotification& n : run.trumpTurned) {
        uint8_t body[sizeof(n)];
        std::memcpy(body, &n, sizeof(n));
        int32_t word[7];
        std::memcpy(word, body, sizeof(body));
        EXPECT_GE(word[2], 0);
        EXPECT_LE(word[2], 3);
        if (word[6] == 1) {
            ++byPlayers;
            EXPECT_GE(word[3], 1);  // the cards of the winning call
            EXPECT_LE(word[3], 4);
        } else {
            EXPECT_EQ(word[6], 0);
            EXPECT_EQ(word[3], 0);        // the table shows no card
            EXPECT_EQ(word[1], word[0]);  // and turns it for the banker
        }
    }
    EXPECT_EQ(byPlayers, run.stats.calledTrumps);
}

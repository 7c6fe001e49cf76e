// Whole games of the headless game client against the table server program
// with three bots: both programs end with 0, the server's results are the
// ones the client's game data shows, and each table of calls, bids, forced
// plays and automatic play shows in the server's trace. One seed plays the
// same games twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/ServerProgram.h"
#include "tests/fixtures/TempDir.h"
#include "tools/tableserver/trvk/Sha256.h"
#include "tools/tableserver/trvk/TrvkFlowOutputs.h"
#include "tools/tableserver/trvk/TrvkMessages.h"

namespace {

namespace fs = std::filesystem;
using tableserver::CapturedMessage;

// Both programs get this count, and the checks use it for summary lines, captured results and
// report lines, so a changed value carries through without touching the tests.
constexpr int kGames = 3;
constexpr int kRoom = 3;
constexpr int kTable = 5;
constexpr int kProgramMs = 240000;
constexpr char kKeyRow[] = "000102030405060708090a0b0c0d0e0f";
constexpr char kGreeting[] = "ABCDEFGHIJKLMNOPQRST";
constexpr char kLobbyKey[] = "2b7e151628aed2a6abf7158809cf4f3c";
// The server's waits for the table (id -1): automatic play at once, the
// banker's bottom in a second, the client's deal twenty seconds.
constexpr char kServerWaits[] =
    "[EntrustWait]\n-1=0\n[BottomWait]\n-1=1\n[CallWait]\n-1=20\n[AuctionWait]\n-1=30\n";

// Copies the four bytes in the host's byte order; memcpy works at offsets that are not aligned. A
// body too short for the word gives 0: offset 484 needs at least 488 bytes.
int32_t WordOf(const std::vector<uint8_t>& body, size_t offset) {
    int32_t value = 0;
    if (offset + 4 <= body.size()) std::memcpy(&value, body.data() + offset, 4);
    return value;
}

// A file that cannot be opened gives an empty string and no error, so callers have to notice a
// missing file by its content.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The line ends are dropped, empty lines are kept, and a last line without a line end still
// counts. Empty text gives no lines at all.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Searching backwards from position 0 can only match at the start, so the rest of a long line is
// not scanned.
bool StartsWith(const std::string& line, const std::string& head) { return line.rfind(head, 0) == 0; }

// One result line of the server's output, taken apart by the regular expression in Play.
// CheckGames holds it against the captured result and the client's report.
struct Summary {
    int cards = 0;
    bool once = false;
    int tricks = 0;
    std::string sha;
};

// What one run of both programs left.
struct GamesRun {
    // Both statuses stay -1 when Play gives up before the programs have run, so CheckGames cannot
    // mistake such a run for an exit with 0.
    int serverStatus = -1;
    int clientStatus = -1;
    std::vector<Summary> summaries;
    std::vector<std::string> trace;
    std::string traceText;
    std::vector<CapturedMessage> capture;
    std::vector<std::string> report;  // the client's lines
    std::string serverOut;
};

struct Scenario {
    const char* name;
    const char* mode;  // the client's
    uint32_t seed;
    std::vector<std::string> serverOptions;
};

// Every test gets a new fixture, so its settings, server copy and output files lie in its own
// folder. The member order matters: config_ is built from work_'s path and env_ takes config_'s
// text, so work_, config_ and env_ must be declared in that order.
class AutoClientGamesTest : public ::testing::Test {
protected:
    AutoClientGamesTest() : config_(work_.Path() + "config"), env_("XDG_CONFIG_HOME", config_.c_str()) {
        // One settings file for both programs, readable by the owner only.
        fs::create_directories(config_ + "/trvk");
        const std::string kpl = config_ + "/trvk/kpl.ini";
        // The stream is a temporary, closed at the end of this statement, so the file is written
        // out before its permissions are narrowed.
        std::ofstream(kpl) << "[KPL]\nKeyRow2=" << kKeyRow << "\nGreeting=" << kGreeting << "\n[LOBBY]\nKey="
                           << kLobbyKey << "\n";
        fs::permissions(kpl, fs::perms::owner_read | fs::perms::owner_write);
        // The server's program folder holds its waits.
        fs::create_directories(work_.Path() + "server");
        server_ = work_.Path() + "server/tableserver";
        // The copy gives the server a program folder of its own, where the waits can be written
        // without touching the build's folder. A failed copy throws, and the test fails before
        // anything is started.
        fs::copy_file(TRVK_TABLESERVER_PATH, server_);
        std::ofstream(work_.Path() + "server/TrVkSvr.ini") << kServerWaits;
    }

    // Runs one server and one client to their end, then reads what they left. The server comes
    // first because the client needs its port, and the files are read only after both were reaped.
    // The tag names the output files, so two runs within one test need different tags.
    GamesRun Play(const Scenario& s, const std::string& tag) {
        GamesRun run;
        const std::string trace = work_.Path() + tag + ".trace", capture = work_.Path() + tag + ".cap",
                          report = work_.Path() + tag + ".report";
        std::vector<std::string> args = {"--game",  "trvk", "--bots",  "3",   "--seed",  std::to_string(s.seed),
                                         "--games", std::to_string(kGames), "--bot-delay", "0",
                                         "--room",  std::to_string(kRoom),  "--table", std::to_string(kTable),
                                         "--trace", trace, "--capture", capture};
        args.insert(args.end(), s.serverOptions.begin(), s.serverOptions.end());
        testing_support::ServerProgram server;
        const int port = server.Run(server_, args);
        EXPECT_GT(port, 0);
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // above and the run is left here with its defaults.
        if (port <= 0) return run;
        testing_support::ServerProgram client;
        EXPECT_TRUE(client.Start(TRVK_AUTOCLIENT_PATH,
                                 {"--port", std::to_string(port), "--mode", s.mode, "--games", std::to_string(kGames),
                                  "--room", std::to_string(kRoom), "--table", std::to_string(kTable), "--report",
                                  report}));
        // The client is waited for first, with the long limit that covers all the games; the
        // server then gets only a short one to finish.
        run.clientStatus = client.Reap(kProgramMs);
        run.serverStatus = server.Reap(10000);
        run.serverOut = server.Rest();
        // The whole line has to match, so other output is passed over. "game 1: 216 cards played
        // once in 40 tricks, defenders -5 points, result sha256 ..." gives cards 216, once true
        // and tricks 40; the points may be negative and are not kept.
        const std::regex line(
            R"(game (\d+): (\d+) cards played( once|, not each once,) in (\d+) tricks, defenders -?\d+ points, result sha256 ([0-9a-f]{64}))");
        for (const std::string& text : Lines(run.serverOut)) {
            std::smatch m;
            if (std::regex_match(text, m, line))
                run.summaries.push_back({std::stoi(m[2].str()), m[3].str() == " once", std::stoi(m[4].str()), m[5].str()});
        }
        run.traceText = ReadAll(trace);
        run.trace = Lines(run.traceText);
        bool complete = false;
        run.capture = tableserver::ReadCapture(ReadAll(capture), &complete);
        EXPECT_TRUE(complete);
        run.report = Lines(ReadAll(report));
        return run;
    }

    // Both ended with 0, every game was whole, and after each result the
    // client's game data showed the result the server recorded.
    static void CheckGames(const GamesRun& run) {
        EXPECT_EQ(run.serverStatus, 0) << run.serverOut;
        EXPECT_EQ(run.clientStatus, 0);
        // The size checks are fatal because the loop below indexes all three lists by game. A
        // fatal failure leaves only this function; the calling test goes on.
        ASSERT_EQ(run.summaries.size(), static_cast<size_t>(kGames)) << run.serverOut;
        std::vector<std::vector<uint8_t>> results;
        for (const CapturedMessage& m : run.capture) {
            if (m.id == tableserver::CG_NTF_GAME_RESULT) results.push_back(m.body);
        }
        ASSERT_EQ(results.size(), static_cast<size_t>(kGames));
        ASSERT_EQ(run.report.size(), static_cast<size_t>(kGames));
        for (int g = 0; g < kGames; ++g) {
            SCOPED_TRACE("game " + std::to_string(g + 1));
            const Summary& s = run.summaries[g];
            // The count alone would pass with one card played twice and another left out, so the
            // flag is checked with it.
            EXPECT_EQ(s.cards, 216);
            EXPECT_TRUE(s.once);
            // Hashing the captured body again ties the capture to the line the server printed; the
            // two are paired by their order.
            Sha256 sha;
            sha.Update(results[g].data(), results[g].size());
            EXPECT_EQ(sha.HexDigest(), s.sha);
            const std::vector<uint8_t>& r = results[g];
            // The levels are the words at 484, 488, 492 and 496, the banker the word at 516. The
            // space added after the tricks keeps an expected 12 from matching a reported 123.
            std::string expected = "result " + std::to_string(g + 1) + " status 2 levels";
            for (int c = 0; c < 4; ++c) expected += " " + std::to_string(WordOf(r, 484 + 4 * c));
            expected += " banker " + std::to_string(WordOf(r, 516)) + " tricks " + std::to_string(s.tricks) + " ";
            EXPECT_TRUE(StartsWith(run.report[g], expected)) << run.report[g] << "\nexpected " << expected;
        }
        // The spaces around the field make it match the whole value, so other results such as 10
        // or 222075 are not taken for 0.
        EXPECT_TRUE(std::none_of(run.trace.begin(), run.trace.end(), [](const std::string& l) {
            return StartsWith(l, "S>C reply") && l.find(" result=0 ") != std::string::npos;
        })) << "a request the table refused";
    }

    // Heads are compared as plain text, so a shorter one takes in more lines: "C>S 222050 chair=0"
    // counts bids and passes alike.
    static int Count(const GamesRun& run, const std::string& head) {
        return static_cast<int>(std::count_if(run.trace.begin(), run.trace.end(),
                                              [&](const std::string& l) { return StartsWith(l, head); }));
    }

    testing_support::TempDir work_;
    std::string config_;
    testing_support::ScopedEnv env_;
    std::string server_;
};

// The bots' calls come at moments of the client's deal, so whether one
// counters in a game depends on the pace: the seeds together show it.
TEST_F(AutoClientGamesTest, TheClientCallsAndTheBotsCounter) {
    int counters = 0;
    for (uint32_t seed : {11u, 14u}) {
        SCOPED_TRACE(seed);
        const GamesRun run = Play({"call", "call", seed, {}}, "call" + std::to_string(seed));
        CheckGames(run);
        const int calls = Count(run, "C>S 19840344 chair=0 len=40");
        EXPECT_GE(calls, 1);
        EXPECT_EQ(Count(run, "S>C reply 19840344 chair=0 result=10"), calls);
        // A bot's call shown after the client's.
        bool called = false;
        // Walks the trace in order. A 211040 line clears the flag, so a bot's call is never paired
        // with a client's call from before it. The client's own call is shown to all as well, and
        // the chair test leaves it out.
        for (const std::string& l : run.trace) {
            if (StartsWith(l, "S>C 211040")) called = false;
            if (StartsWith(l, "C>S 19840344")) called = true;
            if (called && StartsWith(l, "S>C 19840344 to=all") && l.find(" chair=0 ") == std::string::npos)
                ++counters;
        }
        // A game the client called in turns the trump by a player's call.
        EXPECT_EQ(Count(run, "S>C 19840346 to=all"), kGames);
        // At least, not exactly: a bot's call can also turn the trump in a game where the client
        // made none.
        EXPECT_GE(std::count_if(run.trace.begin(), run.trace.end(),
                                [](const std::string& l) {
                                    return StartsWith(l, "S>C 19840346") && l.find(" by=1") != std::string::npos;
                                }),
                  calls);
    }
    // Checked after the loop on the sum, so one seed without a counter does not fail the test.
    EXPECT_GE(counters, 1);
}

TEST_F(AutoClientGamesTest, NobodyCallsAndTheTableTurnsTheTrump) {
    const GamesRun run = Play({"quiet", "quiet", 7, {}}, "quiet");
    CheckGames(run);
    EXPECT_EQ(Count(run, "C>S 19840344"), 0);
    EXPECT_EQ(Count(run, "S>C 19840344"), 0);
    int turned = 0;
    for (const CapturedMessage& m : run.capture) {
        if (m.id != static_cast<int32_t>(tableserver::TRVK_MSG_TRUMP_TURNED)) continue;
        // Counted so that a capture without these messages fails below instead of skipping the
        // check on the word.
        ++turned;
        EXPECT_EQ(WordOf(m.body, 24), 0);
    }
    EXPECT_EQ(turned, kGames);
}

TEST_F(AutoClientGamesTest, InTheAuctionTheClientBidsAndPassesOnce) {
    const GamesRun run = Play({"auction", "auction", 7, {"--auction"}}, "auction");
    CheckGames(run);
    EXPECT_EQ(Count(run, "S>C 19840346"), 0);
    EXPECT_EQ(Count(run, "S>C 211160 to=0 len=11492 banker="), 1 + kGames);  // the enter, then each auction
    EXPECT_GE(Count(run, "C>S 222050 chair=0 len=40 pass=0 value=160"), 1);
    // One pass over all three games together, not one in each.
    EXPECT_EQ(Count(run, "C>S 222050 chair=0 len=40 pass=1 value=0"), 1);
    EXPECT_EQ(Count(run, "S>C reply 222050 chair=0 result=10"), Count(run, "C>S 222050 chair=0"));
    EXPECT_EQ(Count(run, "S>C 222151 to=all"), kGames);
    EXPECT_EQ(Count(run, "S>C 225166 to=all"), kGames);
}

TEST_F(AutoClientGamesTest, AFailingMixedLeadIsPlayedAsItsForcedCards) {
    const GamesRun run = Play({"forced", "forced", 7, {"--forced-play"}}, "forced");
    CheckGames(run);
    int refused = 0;
    // Goes by index because each refusal starts a new search from the line after it.
    for (size_t i = 0; i < run.trace.size(); ++i) {
        if (!StartsWith(run.trace[i], "S>C reply 222070 chair=0 result=222075")) continue;
        ++refused;
        // The failed lead is shown, and the next play of the client is taken.
        const auto next = std::find_if(run.trace.begin() + static_cast<long>(i) + 1, run.trace.end(),
                                       [](const std::string& l) { return StartsWith(l, "S>C reply 222070 chair=0"); });
        // Must be fatal, since the next line reads through the iterator.
        ASSERT_NE(next, run.trace.end());
        EXPECT_TRUE(StartsWith(*next, "S>C reply 222070 chair=0 result=10 ")) << *next;
    }
    // Without at least one refused lead the loop would have checked nothing, and the equality
    // below would hold as 0 = 0.
    EXPECT_GE(refused, 1);
    EXPECT_EQ(Count(run, "S>C 222175 to=all"), refused);
}

TEST_F(AutoClientGamesTest, AutomaticPlayIsPlayedByTheServer) {
    const GamesRun run = Play({"auto", "auto", 7, {}}, "auto");
    CheckGames(run);
    EXPECT_EQ(Count(run, "C>S 229510/19840329 chair=0 len=24"), 1);
    const auto on = std::find_if(run.trace.begin(), run.trace.end(), [](const std::string& l) {
        return StartsWith(l, "S>C 229500/19840329 to=all len=24 chair=0");
    });
    ASSERT_NE(on, run.trace.end());
    // Counting starts at the line that shows automatic play switched on, so the client's own plays
    // before it are allowed.
    EXPECT_EQ(std::count_if(on, run.trace.end(), [](const std::string& l) { return StartsWith(l, "C>S 222070"); }), 0);
    // The client sends no play after that line, so these plays of chair 0 are the server's; the
    // lower bound shows that the games really went on.
    EXPECT_GT(std::count_if(on, run.trace.end(),
                            [](const std::string& l) {
                                return StartsWith(l, "S>C 222170 to=all") && l.find(" chair=0 ") != std::string::npos;
                            }),
              50);
}

// Deals and bots go by the seed, never the clock: two runs, one trace.
TEST_F(AutoClientGamesTest, OneSeedPlaysTheSameGamesTwice) {
    for (const Scenario& s : {Scenario{"quiet", "quiet", 19, {}}, Scenario{"forced", "forced", 19, {"--forced-play"}}}) {
        SCOPED_TRACE(s.name);
        // The tags differ, as in "quiet1" and "quiet2", so the second run does not write over the
        // first one's files.
        const GamesRun first = Play(s, std::string(s.name) + "1");
        const GamesRun second = Play(s, std::string(s.name) + "2");
        CheckGames(first);
        CheckGames(second);
        // Two missing traces would both read as empty and compare equal.
        EXPECT_FALSE(first.traceText.empty());
        // Compares the full text, so anything that differs between runs, such as a port or a time
        // of day, would break this test if it entered the trace.
        EXPECT_EQ(first.traceText, second.traceText);
        ASSERT_EQ(first.summaries.size(), second.summaries.size());
        for (size_t g = 0; g < first.summaries.size(); ++g) EXPECT_EQ(first.summaries[g].sha, second.summaries[g].sha);
    }
}

}  // namespace

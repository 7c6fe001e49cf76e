// The game's table on the loopback server, over real sockets with a raw
// client: every request judged as coming from the seat the connection
// entered with, and whole games against three bots through the program.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

#include "tests/fixtures/ServerProgram.h"
#include "tests/tableserver/RawTableClient.h"
#include "tools/tableserver/TrvkServerFlow.h"
#include "tools/tableserver/trvk/Sha256.h"

namespace {

using namespace raw_table;
using namespace tableserver;

constexpr uint32_t kSeed = 20240303;
constexpr int kCards = kTrvkCards;

// Counts the cards of every play the client saw; the client's own plays
// are kept in order.
struct PlaySeen {
    int count[kCards] = {};
    std::vector<std::vector<int>> own;
    int tricks = 0;

    void Add(const Note& note, int ownChair) {
        const int n = Word(note.body, offsetof(ThrowMessage, play.count));
        std::vector<int> cards;
        for (int i = 0; i < n; ++i) cards.push_back(Word(note.body, kThrowBodyHeader + 4 * i));
        for (int card : cards) {
            if (card >= 0 && card < kCards) ++count[card];
        }
        if (Word(note.body, 12) == ownChair) own.push_back(cards);
        if (Word(note.body, offsetof(ThrowMessage, trickClosed)) == 1) ++tricks;
    }
    bool EachCardOnce() const {
        return std::all_of(std::begin(count), std::end(count), [](int n) { return n == 1; });
    }
};

// The client's part of a game from its deal to the result: follows the
// table, sends its deal done and plays its turns. `atNote` runs after each
// message is applied; it returns false to stop.
class GameClient {
public:
    GameClient(RawClient& client, uint32_t seed, std::function<void()> poll = {})
        : client_(client), table_(seed, 0), poll_(std::move(poll)) {}

    // The next message; the flow is polled while none has come (in-process).
    std::optional<Note> Next() {
        if (!poll_) return client_.Next();
        for (int n = 0; n < 500; ++n) {
            poll_();
            if (std::optional<Note> note = client_.Next(20)) return note;
        }
        return std::nullopt;
    }

    // Takes messages until `until` holds after one, playing the own turns
    // when `play` is set; false when the connection ended first.
    bool RunUntil(const std::function<bool(const Note&)>& until, bool play = true) {
        for (;;) {
            std::optional<Note> note = Next();
            if (!note) return false;
            std::string why;
            EXPECT_TRUE(table_.Apply(*note, why)) << note->id << ": " << why;
            if (note->id == CG_NTF_CARDS_PLAYED) {
                seen.Add(*note, 0);
                if (Word(note->body, 12) == 0) isOwnPlaySent_ = false;
            }
            if (note->id == CG_NTF_GAME_START) dealt = *note;
            if (until(*note)) return true;
            if (play) PlayIfOwnTurn();
        }
    }
    void PlayIfOwnTurn() {
        if (IsOwnTurn()) PlayOwn(0);
    }
    // Plays the legal cards the followed table picks; the seat's chair word
    // as given.
    void PlayOwn(int chairWord) {
        const RawClient::Answer answer = client_.Ask(CG_REQ_THROW, ThrowBody(table_.Play(), chairWord));
        EXPECT_TRUE(answer.arrived);
        EXPECT_EQ(answer.result, RC_OK);
        isOwnPlaySent_ = true;
        if (afterOwnPlay) afterOwnPlay();
    }
    bool IsOwnTurn() { return !isOwnPlaySent_ && table_.IsOwnTurn(); }
    FollowedTable& Table() { return table_; }

    PlaySeen seen;
    Note dealt;
    std::function<void()> afterOwnPlay;

private:
    RawClient& client_;
    FollowedTable table_;
    std::function<void()> poll_;
    bool isOwnPlaySent_ = false;
};

bool Is(const Note& note, int32_t id) { return note.id == id; }

// ---------------------------------------------------------------------------
// The seat checks, against the server and its flow in this process: the test
// polls the flow itself, so between two polls only the requests move it.

class SeatCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        TrvkFlowOptions options;
        options.seed = kSeed;
        options.games = 1;
        options.clientChair = 0;
        options.botDelayMs = 0;
        options.roomId = kRoom;
        options.tableNumber = kTable;
        options.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> guard(logMutex_);
            log_.push_back(line);
            logged_.notify_all();
        };
        server_ = std::make_unique<TableServer>(kKey, kGreeting, TableScript{});
        flow_ = std::make_unique<TrvkServerFlow>(*server_, std::move(options));
        server_->SetFlow(flow_.get());
        ASSERT_TRUE(client_.Connect(server_->Port()));
    }
    void TearDown() override {
        client_.Close();
        server_->SetFlow(nullptr);
    }

    size_t LogSize() {
        std::lock_guard<std::mutex> guard(logMutex_);
        return log_.size();
    }
    // The first log line after `from` holding `text`, once it came.
    std::string LineAfter(size_t from, const std::string& text) {
        std::unique_lock<std::mutex> lock(logMutex_);
        std::string found;
        logged_.wait_for(lock, std::chrono::seconds(5), [&] {
            for (size_t i = from; i < log_.size() && found.empty(); ++i) {
                if (log_[i].find(text) != std::string::npos) found = log_[i];
            }
            return !found.empty();
        });
        return found;
    }

    // Sends a request the table must refuse (waiting for its answer when
    // `ask`): refused, logged with its id, the table record as it was.
    void ExpectRefused(const char* what, int32_t id, const Bytes& body, bool ask) {
        SCOPED_TRACE(what);
        const std::string before = flow_->TableRecordSha256();
        const int refusals = flow_->Refusals();
        const size_t from = LogSize();
        if (ask) {
            const RawClient::Answer answer = client_.Ask(id, body);
            EXPECT_TRUE(answer.arrived);
            EXPECT_NE(answer.result, RC_OK);
            EXPECT_NE(answer.result, RC_ENTER_WAITING);
        } else {
            EXPECT_TRUE(client_.Send(id, body));
        }
        EXPECT_NE(LineAfter(from, "refused " + std::to_string(id)), "");
        EXPECT_EQ(flow_->TableRecordSha256(), before);
        // The server's own enter checks come before the flow's count.
        if (id != REQ_ENTER_GAME) { EXPECT_EQ(flow_->Refusals(), refusals + 1); }
    }

    std::unique_ptr<TableServer> server_;
    std::unique_ptr<TrvkServerFlow> flow_;
    RawClient client_;
    std::mutex logMutex_;
    std::condition_variable logged_;
    std::vector<std::string> log_;
};

TEST_F(SeatCheckTest, RefusesWhatTheSeatMayNotSendAndPlaysOnToTheResult) {
    GameClient game(client_, kSeed, [this] { flow_->Poll(); });

    ExpectRefused("an enter with another room", REQ_ENTER_GAME, WithWord(EnterBody(0), 12, kRoom + 1), true);
    ExpectRefused("an enter for a bot's chair", REQ_ENTER_GAME, EnterBody(1, 4242), true);
    const RawClient::Answer entered = client_.Ask(REQ_ENTER_GAME, EnterBody(0));
    ASSERT_TRUE(entered.arrived);
    ASSERT_EQ(entered.result, RC_ENTER_WAITING);
    EXPECT_EQ(entered.body.size(), sizeof(TrvkStartInfo));
    ExpectRefused("a second enter for the taken chair", REQ_ENTER_GAME, EnterBody(0), true);
    ExpectRefused("a start for a bot's chair", REQ_START, SeatBody(32, 1), false);
    ExpectRefused("a start naming another user", REQ_START, SeatBody(32, 0, kUser + 1), false);

    ASSERT_TRUE(client_.Send(REQ_START, SeatBody(32)));
    ASSERT_TRUE(game.RunUntil([](const Note& n) { return Is(n, CG_NTF_GAME_START); }));
    // The client's trump-rank cards of one suit it holds, from its deal.
    const int rank = Word(game.dealt.body, 112);
    int held[4] = {};
    for (int i = 0; i < kHandCards; ++i) {
        const int card = Word(game.dealt.body, 136 + 4 * i);
        if (card >= 0 && CardSuitOf(card) < 4 && CardValueOf(card) == rank) ++held[CardSuitOf(card)];
    }
    const int suit = static_cast<int>(std::max_element(std::begin(held), std::end(held)) - std::begin(held));
    ASSERT_GT(held[suit], 0);
    ASSERT_LT(held[suit], 4) << "pick a seed whose client holds fewer than four of a kind";
    ExpectRefused("a call of more cards than held", TRVK_MSG_DEAL_CALL,
                  Words({kUser, kRoom, kTable, 0, suit, held[suit] + 1, rank}, 40), true);
    ExpectRefused("a call of suit 4", TRVK_MSG_DEAL_CALL, Words({kUser, kRoom, kTable, 0, 4, 1, rank}, 40), true);
    ExpectRefused("a call naming another chair", TRVK_MSG_DEAL_CALL,
                  Words({kUser, kRoom, kTable, 2, suit, 1, rank}, 40), true);
    ExpectRefused("a bid out of turn", CG_REQ_BID, Words({kUser, kRoom, kTable, 0, 0, 160}, 40), true);
    ExpectRefused("automatic play for another chair", CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_AUTOPLAY_ON, {2}), false);
    ExpectRefused("a game-data payload longer than sent", CG_REQ_GAME_DATA,
                  WithWord(GameDataBody(TRVK_SUB_AUTOPLAY_ON, {0}), 16, 8), false);
    ExpectRefused("an answer to a view nobody asked for", CG_REQ_VIEW_CARDS_ANSWER,
                  Words({kUser, kRoom, kTable, 0, kUser + 5, 1}, 40), false);
    ExpectRefused("a throw whose count is not its length", CG_REQ_THROW,
                  WithWord(ThrowBody({1, 2}), offsetof(ThrowMessage, play.count), 3), true);

    ASSERT_TRUE(client_.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_DEAL_DONE, {})));
    // Right after the client's play the next chair is a bot's until the flow
    // is polled: a play naming that chair is the sender's, out of turn.
    bool isOtherTurnChecked = false;
    game.afterOwnPlay = [&] {
        const int turn = flow_->TurnChair();
        if (isOtherTurnChecked || turn == 0) return;
        int hand[kHandCards];
        ASSERT_GT(flow_->Table([&](CTrvkTable& t) { return t.GetChairHand(turn, hand); }), 0);
        ExpectRefused("a play naming the chair whose turn it is", CG_REQ_THROW, ThrowBody({hand[0]}, turn), true);
        isOtherTurnChecked = true;
    };
    ASSERT_TRUE(game.RunUntil([&](const Note&) { return game.IsOwnTurn() && !game.seen.own.empty(); }));
    EXPECT_TRUE(isOtherTurnChecked);
    std::vector<int> hand = game.Table().Hand();
    int notHeld = 0;
    while (std::find(hand.begin(), hand.end(), notHeld) != hand.end()) ++notHeld;
    ExpectRefused("a card not held", CG_REQ_THROW, ThrowBody({notHeld}), true);
    ExpectRefused("a card played before", CG_REQ_THROW, ThrowBody({game.seen.own[0][0]}), true);
    ExpectRefused("a play naming another user", CG_REQ_THROW, ThrowBody(game.Table().Play(), 0, kUser + 1), true);
    // A play naming another chair is judged as the sender's own.
    const size_t from = LogSize();
    game.PlayOwn(/*chairWord*/ 2);
    EXPECT_NE(LineAfter(from, "names chair 2; judged as the sender's"), "");

    ASSERT_TRUE(game.RunUntil([](const Note& n) { return Is(n, CG_NTF_GAME_RESULT); }));
    EXPECT_TRUE(game.seen.EachCardOnce());
    flow_->Poll();
    EXPECT_TRUE(flow_->Finished());
    ASSERT_EQ(flow_->Summaries().size(), 1u);
    EXPECT_EQ(flow_->Summaries()[0].cardsPlayed, kCards);
    EXPECT_TRUE(flow_->Summaries()[0].eachCardOnce);
    EXPECT_EQ(flow_->Summaries()[0].tricks, game.seen.tricks);
}

// ---------------------------------------------------------------------------
// The program: tableserver --game trvk, run as a child with its standard
// output on a pipe.

std::string FileSha256(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    Sha256 sha;
    sha.Update(bytes.str().data(), bytes.str().size());
    return sha.HexDigest();
}

struct WholeGame {
    int exitStatus = -1;
    std::string output;
    std::string traceSha256;
    int tricks = 0;  // as the client counted them
};

// One game of the program with the raw client at chair 0 playing the
// followed table's picks.
WholeGame PlayWholeGame(const testing_support::TempDir& dir, uint32_t seed, const std::string& name) {
    WholeGame run;
    testing_support::ServerProgram server;
    const std::string trace = dir.Path() + name + ".trace";
    const int port = server.Run(TRVK_TABLESERVER_PATH, {"--secrets",   WriteSettings(dir),
                                                        "--game",      "trvk",
                                                        "--bots",      "3",
                                                        "--seed",      std::to_string(seed),
                                                        "--games",     "1",
                                                        "--bot-delay", "0",
                                                        "--chair",     "0",
                                                        "--room",      std::to_string(kRoom),
                                                        "--table",     std::to_string(kTable),
                                                        "--trace",     trace,
                                                        "--capture",   dir.Path() + name + ".capture",
                                                        "--port",      "0"});
    EXPECT_GT(port, 0);
    if (port <= 0) return run;
    RawClient client;
    EXPECT_TRUE(client.Connect(port));
    GameClient game(client, seed);
    const RawClient::Answer entered = client.Ask(REQ_ENTER_GAME, EnterBody(0));
    EXPECT_EQ(entered.result, RC_ENTER_WAITING);
    EXPECT_TRUE(client.Send(REQ_START, SeatBody(32)));
    EXPECT_TRUE(game.RunUntil([&](const Note& n) {
        if (Is(n, CG_NTF_GAME_START)) {
            EXPECT_TRUE(client.Send(CG_REQ_GAME_DATA, GameDataBody(TRVK_SUB_DEAL_DONE, {})));
        }
        return Is(n, CG_NTF_GAME_RESULT);
    }));
    EXPECT_TRUE(game.seen.EachCardOnce());
    run.tricks = game.seen.tricks;
    run.exitStatus = server.Reap(10000);
    run.output = server.Rest();
    run.traceSha256 = FileSha256(trace);
    EXPECT_GT(std::ifstream(dir.Path() + name + ".capture", std::ios::ate | std::ios::binary).tellg(), 0);
    return run;
}

TEST(TableServerProgramGameTest, PlaysAWholeGameWithTheClientAndEndsAfterIt) {
    testing_support::TempDir dir;
    const WholeGame first = PlayWholeGame(dir, kSeed, "first");
    EXPECT_EQ(first.exitStatus, 0);
    EXPECT_NE(first.output.find("game 1: 216 cards played once in " + std::to_string(first.tricks) + " tricks"),
              std::string::npos)
        << first.output;
    EXPECT_EQ(first.output.find("refused"), std::string::npos) << first.output;
    // One seed, one game: the same trace.
    const WholeGame again = PlayWholeGame(dir, kSeed, "again");
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_EQ(again.traceSha256, first.traceSha256);
    EXPECT_NE(PlayWholeGame(dir, kSeed + 1, "other").traceSha256, first.traceSha256);
}

}  // namespace

// A table that plays on until its client leaves ends with 0 when it does; one
// with games still to play reports the early leave.
TEST(TableServerProgramGameTest, TheClientsLeaveEndsATableOfEndlessGamesWithZero) {
    testing_support::TempDir dir;
    for (const auto& [games, status] : {std::pair<const char*, int>{"0", 0}, {"2", 1}}) {
        testing_support::ServerProgram server;
        const int port = server.Run(TRVK_TABLESERVER_PATH, {"--secrets", WriteSettings(dir), "--game", "trvk", "--bots",
                                                            "3", "--games", games, "--chair", "0", "--room",
                                                            std::to_string(kRoom), "--table", std::to_string(kTable),
                                                            "--port", "0"});
        ASSERT_GT(port, 0);
        RawClient client;
        ASSERT_TRUE(client.Connect(port));
        EXPECT_EQ(client.Ask(REQ_ENTER_GAME, EnterBody(0)).result, RC_ENTER_WAITING);
        client.Close();
        EXPECT_EQ(server.Reap(10000), status) << "--games " << games << ": " << server.Rest();
    }
}

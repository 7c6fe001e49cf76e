// The look-on connection of the loopback table, over real sockets with two
// raw clients: the look-on user's enter, the chair's messages with its hand
// hidden, and the card-view exchange relayed between him and the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "tests/tableserver/ClientChairTable.h"
#include "tests/tableserver/RawTableClient.h"
#include "tools/tableserver/TrvkServerFlow.h"

namespace {

using namespace raw_table;
using namespace tableserver;

constexpr int32_t kLookOnUser = 3001;

// One TrvkServerFlow serves both connections: the player talks to server_, the look-on user to
// lookOnServer_, whose LookOnTableFlow wraps the same flow. Each test starts with the player
// already waiting at chair 0 and the look-on user connected but not entered.
class TableServerLookOnTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<TableServer>(kKey, kGreeting, TableScript{});
        lookOnServer_ = std::make_unique<TableServer>(kKey, kGreeting, TableScript{});
        flow_ = std::make_unique<TrvkServerFlow>(*server_, ClientChairTable(11));
        lookOnFlow_ = std::make_unique<LookOnTableFlow>(*flow_);
        // Both flows are installed before either client connects, so the first request already
        // finds its handler.
        flow_->SetLookOnServer(lookOnServer_.get());
        lookOnServer_->SetFlow(lookOnFlow_.get());
        server_->SetFlow(flow_.get());
        ASSERT_TRUE(player_.Connect(server_->Port()));
        ASSERT_TRUE(lookOn_.Connect(lookOnServer_->Port()));
        ASSERT_EQ(player_.Ask(REQ_ENTER_GAME, EnterBody(0)).result, RC_ENTER_WAITING);
    }
    // The servers hold raw pointers to the flows, and the flows are destroyed before the servers.
    // Clearing the pointers first keeps a server from reaching a dead flow during its own
    // destruction.
    void TearDown() override {
        player_.Close();
        lookOn_.Close();
        lookOnServer_->SetFlow(nullptr);
        server_->SetFlow(nullptr);
        flow_->SetLookOnServer(nullptr);
    }
    // The next message of the id on the client, the flow polled meanwhile.
    std::optional<Note> NextOf(RawClient& client, int32_t id) {
        // Notes with other ids are read and dropped, so a caller must ask for one client's
        // messages in the order they arrive. The other client is not read here, and its notes stay
        // queued for a later call.
        for (int n = 0; n < 500; ++n) {
            flow_->Poll();
            if (std::optional<Note> note = client.Next(20); note && note->id == id) return note;
        }
        return std::nullopt;
    }
    // The word at 56 is what makes this a look-on enter: the same body without it is refused in
    // the first test.
    Bytes LookOnEnter(int chair) { return WithWord(EnterBody(chair, kLookOnUser), 56, 1); }
    // Enters the look-on user and starts the game; the player's dealt hand.
    std::vector<int32_t> EnterAndDeal() {
        // The look-on user enters before the player's start, so that the game-start notice goes to
        // both connections.
        EXPECT_EQ(lookOn_.Ask(REQ_ENTER_GAME, LookOnEnter(0)).result, RC_ENTER_WAITING);
        EXPECT_TRUE(player_.Send(REQ_START, SeatBody(32)));
        std::optional<Note> own = NextOf(player_, CG_NTF_GAME_START);
        std::optional<Note> watched = NextOf(lookOn_, CG_NTF_GAME_START);
        EXPECT_TRUE(own && watched);
        // A function that returns a value cannot use ASSERT, so a missing notice is recorded by
        // EXPECT and ends here with an empty hand, before the bodies are dereferenced.
        if (!own || !watched) return {};
        TrvkDealInfo ownDeal{}, watchedDeal{};
        // The smaller of the two sizes bounds each copy. A body shorter than the record leaves
        // zeros in the rest, and for the watched deal those zeros fail the check for -1 below.
        std::memcpy(&ownDeal, own->body.data(), std::min(own->body.size(), sizeof ownDeal));
        std::memcpy(&watchedDeal, watched->body.data(), std::min(watched->body.size(), sizeof watchedDeal));
        EXPECT_TRUE(std::all_of(std::begin(watchedDeal.cards), std::end(watchedDeal.cards),
                                [](int32_t code) { return code == -1; }))
            << "the look-on user never gets the hand's codes with the deal";
        std::vector<int32_t> hand;
        // Negative codes mark slots without a card and are left out, so the hand's size is the
        // number of cards really dealt.
        for (int32_t code : ownDeal.cards) {
            if (code >= 0) hand.push_back(code);
        }
        return hand;
    }
    // The answer always comes from the player's seat at chair 0 and names the look-on user as the
    // asker; allow is 1 to show the hand and 0 to refuse.
    Bytes Answer(int32_t allow) {
        ViewCardsAnswer answer{};
        answer.seat = {kUser, kRoom, kTable, 0};
        answer.askingUserId = kLookOnUser;
        answer.allow = allow;
        Bytes body(sizeof answer);
        std::memcpy(body.data(), &answer, sizeof answer);
        return body;
    }

    // Members are destroyed in reverse order: the clients, then the look-on flow, the flow it
    // refers to, and last the servers that the flow refers to. Keep this order when adding
    // members.
    std::unique_ptr<TableServer> server_, lookOnServer_;
    std::unique_ptr<TrvkServerFlow> flow_;
    std::unique_ptr<LookOnTableFlow> lookOnFlow_;
    RawClient player_, lookOn_;
};

TEST_F(TableServerLookOnTest, OnlyAUserLookingOnAtTheClientsChairEnters) {
    EXPECT_EQ(lookOn_.Ask(REQ_ENTER_GAME, EnterBody(0, kLookOnUser)).result, RC_REFUSED) << "no look-on word";
    EXPECT_EQ(lookOn_.Ask(REQ_ENTER_GAME, LookOnEnter(1)).result, RC_REFUSED) << "a bot's chair";
    EXPECT_EQ(lookOn_.Ask(REQ_ENTER_GAME, WithWord(EnterBody(0, kUser), 56, 1)).result, RC_REFUSED)
        << "the seated player himself";
    // This enter uses the same connection as the three refused ones, so it also shows that a
    // refusal neither closes the connection nor bars the user.
    EXPECT_EQ(lookOn_.Ask(REQ_ENTER_GAME, LookOnEnter(0)).result, RC_ENTER_WAITING);
    std::vector<int32_t> seen;
    // The notices must come in chair order, the player first and then the bots of chairs 1 to 3.
    for (int i = 0; i < 4; ++i) {
        std::optional<Note> user = NextOf(lookOn_, NTF_PLAYER_ENTER_TABLE);
        ASSERT_TRUE(user);
        seen.push_back(Word(user->body, 0));
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{kUser, kBotUserBase + 1, kBotUserBase + 2, kBotUserBase + 3}));
}

TEST_F(TableServerLookOnTest, AnAllowedRequestShowsTheWatchedHandToTheLookOnUser) {
    const std::vector<int32_t> hand = EnterAndDeal();
    // An empty hand would let the comparison of cards below pass without proving anything.
    ASSERT_FALSE(hand.empty());
    ASSERT_TRUE(lookOn_.Send(CG_REQ_VIEW_CARDS, SeatBody(32, 0, kLookOnUser)));
    std::optional<Note> question = NextOf(player_, CG_REQ_VIEW_CARDS);
    ASSERT_TRUE(question);
    EXPECT_EQ(Word(question->body, 0), kLookOnUser);

    ASSERT_TRUE(player_.Send(CG_REQ_VIEW_CARDS_ANSWER, Answer(1)));
    std::optional<Note> answer = NextOf(lookOn_, 229570);
    ASSERT_TRUE(answer);
    // The offsets follow ViewCardsAnswer: the four seat words fill bytes 0 to 15, so the asking
    // user is at 16 and allow at 20.
    EXPECT_EQ(Word(answer->body, 0), kUser);
    EXPECT_EQ(Word(answer->body, 16), kLookOnUser);
    EXPECT_EQ(Word(answer->body, 20), 1);
    // NextOf drops what it passes over, so this wait succeeds only if the hand arrives after the
    // answer.
    std::optional<Note> shown = NextOf(lookOn_, 229580);
    ASSERT_TRUE(shown);
    EXPECT_EQ(Word(shown->body, 4), 0) << "the watched chair";
    // The count must match before the codes are read, since the loop takes one word per card from
    // byte 12 on; the third card, for example, is at 12 + 4 * 2 = 20.
    ASSERT_EQ(Word(shown->body, 8), static_cast<int32_t>(hand.size()));
    std::vector<int32_t> codes;
    for (size_t i = 0; i < hand.size(); ++i) codes.push_back(Word(shown->body, 12 + 4 * i));
    std::vector<int32_t> expected = hand;
    // Both lists are sorted because the order of the cards in the notice is left open; equal codes
    // still have to occur equally often.
    std::sort(codes.begin(), codes.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(codes, expected);
}

TEST_F(TableServerLookOnTest, ARefusalComesBackWithoutTheHandAndAnUnaskedAnswerIsTheFlows) {
    EnterAndDeal();
    // Nobody asked: the table refuses it. The two users' connections race, so
    // the question goes out only once the refusal is in.
    const int refusals = flow_->Refusals();
    ASSERT_TRUE(player_.Send(CG_REQ_VIEW_CARDS_ANSWER, Answer(1)));
    // Polling stops as soon as the refusal is counted. The player's connection is read meanwhile
    // and its notes are discarded.
    for (int n = 0; n < 500 && flow_->Refusals() == refusals; ++n) {
        flow_->Poll();
        (void)player_.Next(5);
    }
    ASSERT_EQ(flow_->Refusals(), refusals + 1);
    ASSERT_TRUE(lookOn_.Send(CG_REQ_VIEW_CARDS, SeatBody(32, 0, kLookOnUser)));
    ASSERT_TRUE(NextOf(player_, CG_REQ_VIEW_CARDS));
    ASSERT_TRUE(player_.Send(CG_REQ_VIEW_CARDS_ANSWER, Answer(0)));
    std::optional<Note> answer = NextOf(lookOn_, 229570);
    ASSERT_TRUE(answer);
    EXPECT_EQ(Word(answer->body, 20), 0);
    // A second question and an allowing answer: the next notice after the
    // refusal's is this answer, so no hand followed the refusal.
    ASSERT_TRUE(lookOn_.Send(CG_REQ_VIEW_CARDS, SeatBody(32, 0, kLookOnUser)));
    ASSERT_TRUE(NextOf(player_, CG_REQ_VIEW_CARDS));
    ASSERT_TRUE(player_.Send(CG_REQ_VIEW_CARDS_ANSWER, Answer(1)));
    std::optional<Note> next;
    for (int n = 0; n < 500 && !next; ++n) {
        flow_->Poll();
        // NextOf would silently skip a hand sent after the refusal, so this loop stops at
        // whichever of the two ids comes first.
        if (std::optional<Note> note = lookOn_.Next(20); note && (note->id == 229570 || note->id == 229580)) next = note;
    }
    ASSERT_TRUE(next);
    EXPECT_EQ(next->id, 229570);
    // The allow word tells the new answer from a repeat of the refusal, which carried 0.
    EXPECT_EQ(Word(next->body, 20), 1);
}

}  // namespace

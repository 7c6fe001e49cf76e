// The program's --female-bots CHAIRS: the enter notices of the bots named
// carry the female sex word (+20), the others none; the option's refusals.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/fixtures/ServerProgram.h"
#include "tests/tableserver/RawTableClient.h"
#include "tools/tableserver/BotSeats.h"

namespace {

using namespace raw_table;
using namespace tableserver;

// Starts the server program with chairs 1 and 3 named, enters as the client at chair 2 and gathers
// the sex word of each bot's enter notice under its chair. The second test checks the parser
// alone, which turns a chair list into a bit mask or into nothing.
TEST(TableServerBotSexTest, TheNamedBotsEnterAsWomenAndTheOthersAsMen) {
    testing_support::TempDir dir;
    testing_support::ServerProgram server;
    const int port = server.Run(TRVK_TABLESERVER_PATH,
                                {"--secrets", WriteSettings(dir), "--game", "trvk", "--bots", "3", "--chair", "2",
                                 "--room", std::to_string(kRoom), "--table", std::to_string(kTable),
                                 "--female-bots", "1,3", "--port", "0"});
    ASSERT_GT(port, 0);
    RawClient client;
    ASSERT_TRUE(client.Connect(port));
    EXPECT_EQ(client.Ask(REQ_ENTER_GAME, EnterBody(2)).result, RC_ENTER_WAITING);
    std::map<int, int32_t> sexByChair;
    // The size is tested before the next message is taken, so nothing more is read once three
    // different chairs are in. A repeated chair would only overwrite its entry.
    for (std::optional<Note> note; sexByChair.size() < 3 && (note = client.Next());) {
        if (note->id == NTF_PLAYER_ENTER_TABLE) sexByChair[Word(note->body, 16)] = Word(note->body, 20);
    }
    EXPECT_EQ(sexByChair, (std::map<int, int32_t>{{0, 0}, {1, 1}, {3, 1}}));
    client.Close();
    (void)server.Reap(10000);
}

// Chair n sets bit n, so "0,3" gives 1 + 8 = 0x9 in whatever order the chairs stand. "12" is
// refused, not read as chairs 1 and 2.
TEST(TableServerBotSexTest, TheChairListTakesSingleChairsOnceEach) {
    const struct {
        const char* text;
        std::optional<uint32_t> chairs;
    } cases[] = {
        {"1", 0x2}, {"0,3", 0x9}, {"3,2,1,0", 0xF}, {"", std::nullopt}, {"4", std::nullopt},
        {"1,1", std::nullopt}, {"1,", std::nullopt}, {",1", std::nullopt}, {"12", std::nullopt},
        {"1;2", std::nullopt}, {"-1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseChairList(c.text), c.chairs) << c.text;
}

}  // namespace

// A client that drops out of a running game and connects again, over real
// sockets with raw clients: the server takes the new connection on the same
// port, checks its entry like a first one (the seat keeps its user) and
// answers it with the chair's table record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

#include "tests/tableserver/ClientChairTable.h"
#include "tests/tableserver/RawTableClient.h"
#include "tools/tableserver/TrvkServerFlow.h"

namespace {

using namespace raw_table;
using namespace tableserver;

class TableServerReconnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<TableServer>(kKey, kGreeting, TableScript{});
        flow_ = std::make_unique<TrvkServerFlow>(*server_, ClientChairTable(7));
        server_->SetFlow(flow_.get());
        server_->AcceptReconnects();
    }
    void TearDown() override { server_->SetFlow(nullptr); }
    // The next notification of the id, the flow polled meanwhile.
    std::optional<Note> NextOf(RawClient& client, int32_t id) {
        for (int n = 0; n < 500; ++n) {
            flow_->Poll();
            if (std::optional<Note> note = client.Next(20); note && note->id == id) return note;
        }
        return std::nullopt;
    }

    std::unique_ptr<TableServer> server_;
    std::unique_ptr<TrvkServerFlow> flow_;
};

TEST_F(TableServerReconnectTest, TheSameUserEntersItsChairAgainOnANewConnection) {
    {
        RawClient first;
        ASSERT_TRUE(first.Connect(server_->Port()));
        ASSERT_EQ(first.Ask(REQ_ENTER_GAME, EnterBody(0)).result, RC_ENTER_WAITING);
        ASSERT_TRUE(first.Send(REQ_START, SeatBody(32)));
        ASSERT_TRUE(NextOf(first, CG_NTF_GAME_START));
        first.Close();
    }
    RawClient again;
    ASSERT_TRUE(again.Connect(server_->Port()));
    // Another user at the kept seat, or the right user at another chair, is refused.
    EXPECT_EQ(again.Ask(REQ_ENTER_GAME, EnterBody(0, kUser + 1)).result, RC_REFUSED);
    EXPECT_EQ(again.Ask(REQ_ENTER_GAME, EnterBody(1)).result, RC_REFUSED);
    const RawClient::Answer entered = again.Ask(REQ_ENTER_GAME, EnterBody(0));
    EXPECT_EQ(entered.result, RC_ENTER_RUNNING);
    EXPECT_EQ(entered.body.size(), sizeof(TrvkTableInfo));
    const std::optional<Note> record = NextOf(again, CG_NTF_TABLE_INFO);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->body.size(), sizeof(TrvkTableInfo));
    // The game goes on with the chair seated: neither away nor played for.
    TrvkTableInfo info{};
    std::memcpy(&info, record->body.data(), sizeof info);
    EXPECT_NE(info.header.status & 0x1, 0);
    EXPECT_EQ(info.chairState[0] & CHAIR_STATE_AWAY, 0);
}

TEST_F(TableServerReconnectTest, ANewConnectionWithAWrongGreetingIsRefusedAndTheNextIsHeard) {
    {
        RawClient first;
        ASSERT_TRUE(first.Connect(server_->Port()));
        ASSERT_EQ(first.Ask(REQ_ENTER_GAME, EnterBody(0)).result, RC_ENTER_WAITING);
        first.Close();
    }
    {
        RawClient stranger;
        // Twenty characters, as the connect sends 21 bytes with the NUL.
        (void)stranger.Connect(server_->Port(), "not the greeting!!!!");
        EXPECT_FALSE(stranger.Ask(REQ_ENTER_GAME, EnterBody(0)).arrived);
    }
    RawClient again;
    ASSERT_TRUE(again.Connect(server_->Port()));
    EXPECT_EQ(again.Ask(REQ_ENTER_GAME, EnterBody(0)).result, RC_ENTER_WAITING);
}

}  // namespace

// The exit-request box's answers on the wire: the lab's client with a real
// connection to the in-process table server, whose record of what it
// received is checked at the offsets the answer fills.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/controls/ButtonControl.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/ui/SystemRequestBoxes.h"
#include "tests/frame/ConnectionFixture.h"
#include "tests/frame/tools/FrameSession.h"

namespace {

class SystemBoxesWireTest : public ::testing::Test {
protected:
    void SetUp() override {
        framelab::Options options;
        options.programDir = TRVK_PLAIN_SKIN_HOME;
        options.isNullBackend = true;
        session_ = std::make_unique<framelab::Session>(options);
        std::string error;
        ASSERT_TRUE(session_->Start(error)) << error;
        server_ = std::make_unique<tableserver::TableServer>(conn_test::kFixtureKey, conn_test::kFixtureGreeting,
                                                             tableserver::TableScript{});
        server_->SetReply(REQ_EXIT_ANSWER, tableserver::ReplyRule{RC_OK, "", 0});
        connection_.SetSettingsPath(conn_test::WriteKplSettings(dir_));
        connection_.UseBuiltInKey();
        connection_.SetOwnerThread(&queue_);
        int proxyFailed = -1;
        ASSERT_TRUE(connection_.Connect("", "127.0.0.1", server_->Port(), proxyFailed));
        session_->realConnection = &connection_;
        UserRecord& user = session_->Application().ChairUser(1);
        user.userId = 1002;
        std::snprintf(user.userName, sizeof user.userName, "%s", "abcd");
    }
    void TearDown() override {
        if (session_ != nullptr) session_->realConnection = nullptr;
        connection_.Disconnect();
    }
    // Opens the box for an exit request of user 1002, as the dispatch does.
    CExitRequestBox* OpenRequest() {
        std::vector<uint8_t> body(1025, 0);
        const int32_t id = 1002;
        std::memcpy(body.data(), &id, 4);
        std::memcpy(body.data() + 20, "有事先走", std::strlen("有事先走"));
        session_->Frame()->ShowExitRequestBox(body.data());
        return dynamic_cast<CExitRequestBox*>(session_->Frame()->FindObjectByName("ExitRequestBox1002"));
    }
    std::vector<tableserver::RecordedMessage> Answers() {
        std::vector<tableserver::RecordedMessage> found;
        for (const auto& m : server_->Received())
            if (m.requestId == REQ_EXIT_ANSWER) found.push_back(m);
        return found;
    }

    testing_support::TempDir dir_;
    platform::MessageQueue queue_;
    std::unique_ptr<framelab::Session> session_;
    std::unique_ptr<tableserver::TableServer> server_;
    CGameConnection connection_;
};

TEST_F(SystemBoxesWireTest, AgreeingAndTheExpiryEachPutOneAnswerOnTheWire) {
    CExitRequestBox* box = OpenRequest();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetOkButton(), nullptr);
    box->GetOkButton()->SendClick();
    box->GetCancelButton()->SendClick();  // the box has ended: no second answer
    ASSERT_TRUE(server_->WaitForRequests(1));
    session_->Wait(50);

    ASSERT_NE(OpenRequest(), nullptr);
    session_->Wait(30900);
    EXPECT_EQ(Answers().size(), 1u);
    session_->Wait(400);
    ASSERT_TRUE(server_->WaitForRequests(2));
    const auto answers = Answers();
    ASSERT_EQ(answers.size(), 2u);
    // +16 the requesting user, +20 the answer.
    EXPECT_EQ(answers[0].body.substr(16, 8), conn_test::Words({1002, 1}));
    EXPECT_EQ(answers[1].body.substr(16, 8), conn_test::Words({1002, 0}));
}

}  // namespace

// The exit-request box's answers on the wire: the lab's client with a real
// connection to the in-process table server, whose record of what it
// received is checked at the offsets the answer fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <vector>

#include "engine/controls/ButtonControl.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/GameNotifyHandler.h"
#include "frame/ui/SystemRequestBoxes.h"
#include "kpl/KplSocket.h"
#include "platform/Window.h"
#include "platform/WindowNull.h"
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
                                                             script_);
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

    // What the connection delivered since the last call, handed to the
    // notification handler as the main window hands it on; answers how many.
    int DispatchDelivered(CGameNotifyHandler& handler) {
        int count = 0;
        platform::Message message;
        while (queue_.Peek(message)) {
            auto* delivery = platform::PayloadAs<KplDelivery>(message);
            if (message.id != KPL_WM_SOCKET_MESSAGE || delivery == nullptr || delivery->message == nullptr) continue;
            if (delivery->envelope != nullptr && delivery->envelope->messageId == 0) continue;  // a socket notice
            const KplMessage& m = *delivery->message;
            handler.OnNotify(static_cast<uint32_t>(m.header.messageId), m.body.get(),
                             static_cast<size_t>(std::max(m.bodyLength, 0)));
            ++count;
        }
        return count;
    }

    tableserver::TableScript script_;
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

// The table server pushes the requests at the connection: the first for the
// seated user, a second for a user who is not at the table.
class PushedExitRequestTest : public SystemBoxesWireTest {
protected:
    PushedExitRequestTest() {
        script_.actions.push_back(Push(1002, "有事先走"));
        script_.actions.push_back(Push(4242, "x"));
    }
    static tableserver::ScriptAction Push(int32_t userId, const std::string& reason) {
        std::string body(84, '\0');
        std::memcpy(body.data(), &userId, 4);
        body.replace(20, reason.size(), reason);
        return tableserver::ScriptAction{tableserver::ScriptAction::Kind::kPush, 201212, body, tableserver::kAtOnce};
    }
};

TEST_F(PushedExitRequestTest, ThePushedRequestOpensTheBoxFlashesTheWindowAndAgreeingAnswersOnTheWire) {
    CGameNotifyHandler handler(session_->Application());
    platform::NullWindowBackend* null = session_->Null();
    ASSERT_NE(null, nullptr);
    null->SetFocusWindow(0);  // the player is in another window
    session_->TakeTrace();
    // The socket's worker runs on real time: its posts are waited for (5 s at most).
    int delivered = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (delivered < 2 && std::chrono::steady_clock::now() < giveUp) {
        delivered += DispatchDelivered(handler);
        std::this_thread::yield();
    }
    session_->Wait(20);
    ASSERT_EQ(delivered, 2);
    auto* box = dynamic_cast<CExitRequestBox*>(session_->Frame()->FindObjectByName("ExitRequestBox1002"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(session_->Frame()->FindObjectByName("ExitRequestBox4242"), nullptr) << "not at the table";
    const auto trace = session_->TakeTrace();
    const std::string flash = "window flash " + std::to_string(session_->Window()->NativeId());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), flash), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "sound SndHi"), 1);
    EXPECT_EQ(box->GetText(), "<c=255>abcd<c=0> 请求退出!");

    session_->Wait(3000);  // slid in
    const int w = session_->Frame()->GetScreenWidth(), h = session_->Frame()->GetScreenHeight();
    EXPECT_EQ(box->GetX(), w - int(box->GetWidth()) / 2 - 4);
    EXPECT_EQ(box->GetY(), h - int(box->GetHeight()) / 2 - 4);
    ButtonControl* agree = box->GetOkButton();
    ASSERT_NE(agree, nullptr);
    // A click where the button is drawn.
    session_->Move(int(agree->GetX()), int(agree->GetY()));
    session_->Down();
    session_->Up();
    session_->Wait(50);
    ASSERT_TRUE(server_->WaitForRequests(1));
    const auto answers = Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].body.substr(16, 8), conn_test::Words({1002, 1}));
    EXPECT_EQ(session_->Frame()->FindObjectByName("ExitRequestBox1002"), nullptr);
}

}  // namespace

// The dispatch's failure report as the table server receives it: the main
// window, the real connection and notification handler, and a handler that
// throws for one notification.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kpl/KplSocket.h"
#include "kpl/KplEndian.h"
#include "tests/frame/ConnectionFixture.h"
#include "tests/frame/FrameTestDoubles.h"

namespace {

// Feeds three hand-made notifications to a frame window whose app holds a live connection to a
// server on 127.0.0.1. The handler records the first and third ids and throws on the second. The
// window has to survive the throw, keep dispatching, and send the server one 128-byte message
// describing the failing notification and the one before it. The reads of that message depend on
// its size having been asserted first.
constexpr uint32_t kFailingId = 229500;  // a game-data notification: its sub-id at +8

class ThrowingHandler final : public CGameNotifyHandler {
public:
    using CGameNotifyHandler::CGameNotifyHandler;
    // Throws before the push, so a failing id never gets into dispatched. The base method is not
    // called.
    void OnNotify(uint32_t id, const uint8_t*, size_t) override {
        if (id == kFailingId) throw std::runtime_error("bad record");
        dispatched.push_back(id);
    }
    std::vector<uint32_t> dispatched;
};

// Hands out its own members by address, so the connection and the handler live exactly as long as
// the app.
class WireApp final : public CGameApp {
public:
    WireApp() : CGameApp("trvk", 31203, 21, 0) {}
    int GetChairCount() override { return 4; }
    CGameConnection* GetConnection() override { return &connection; }
    CGameNotifyHandler* GetNotifyHandler() override { return &handler; }

    CGameConnection connection;
    ThrowingHandler handler{*this};
};

// Needs at + 4 bytes in body. The highest offset read here is 44, well inside the 128 bytes
// asserted before.
int32_t WordAt(const std::string& body, size_t at) { return KplLoadI32(reinterpret_cast<const uint8_t*>(&body[at])); }

TEST(MainWndWireTest, AThrowingHandlerIsReportedWithTheNotificationBeforeIt) {
    testing_support::ScopedProgramDir home;
    testing_support::TempDir dir;
    platform::MessageQueue queue;
    platform::EventLoop loop(std::make_unique<platform::NullWindowBackend>(), queue);
    WireApp app;
    ASSERT_TRUE(app.ParseCommandLine(frame_test::CommandLine()));
    tableserver::TableServer server(conn_test::kFixtureKey, conn_test::kFixtureGreeting, {});
    app.connection.SetSettingsPath(conn_test::WriteKplSettings(dir));
    app.connection.UseBuiltInKey();
    platform::MessageQueue deliveries;  // never read: the test hands the window its records itself
    app.connection.SetOwnerThread(&deliveries);
    int proxyFailed = -1;
    ASSERT_TRUE(app.connection.Connect("", "127.0.0.1", server.Port(), proxyFailed));
    auto wnd = std::make_unique<frame_test::TestWnd>(loop);
    ASSERT_TRUE(wnd->Create("测试", 0, 0, {}));
    wnd->InitEngine(std::make_unique<PanelObject>());
    // Taken before the unique_ptr is moved into the app, since deliver still needs the window
    // afterwards.
    CGameFrameWnd* window = wnd.get();
    app.SetFrameWnd(std::move(wnd));

    auto deliver = [&](int32_t id, const std::string& body) {
        KplDelivery delivery{std::make_unique<KplEnvelope>(),
                             std::make_unique<KplMessage>(id, body.data(), static_cast<int32_t>(body.size()))};
        delivery.envelope->connectionId = app.connection.GetId();
        delivery.envelope->messageId = 7;
        window->OnSocketNotify(delivery);
    };
    std::string failing(40, '\0');
    // Sets only the low byte of the little-endian word at 8, so the word reads 17.
    failing[8] = 17;
    deliver(211000, std::string(64, '\0'));
    deliver(static_cast<int32_t>(kFailingId), failing);
    EXPECT_EQ(app.handler.GetLastNotify().id, kFailingId) << "recorded although it threw";
    deliver(211002, std::string(12, '\0'));
    EXPECT_EQ(app.handler.dispatched, (std::vector<uint32_t>{211000, 211002}));
    EXPECT_EQ(app.handler.GetLastNotify().id, 211002u);

    ASSERT_TRUE(server.WaitForRequests(1));
    std::vector<tableserver::RecordedMessage> reports;
    // The server may have recorded other messages too, so the reports are picked out by request
    // id.
    for (const auto& m : server.Received()) {
        if (m.requestId == 201162) reports.push_back(m);
    }
    ASSERT_EQ(reports.size(), 1u);
    const std::string& body = reports[0].body;
    ASSERT_EQ(body.size(), 128u);
    EXPECT_EQ(reports[0].responseWanted, 0) << "a report, not a request";
    EXPECT_EQ(WordAt(body, 0), frame_test::kUserId);
    EXPECT_EQ(WordAt(body, 20), static_cast<int32_t>(kFailingId));
    EXPECT_EQ(WordAt(body, 24), 17) << "its sub-id";
    EXPECT_EQ(WordAt(body, 28), 40);
    EXPECT_EQ(WordAt(body, 36), 211000) << "the notification before the failing one";
    // The previous body's length, as the 40 at offset 28 is the failing one's.
    EXPECT_EQ(WordAt(body, 44), 64);
    // The server and the deliveries queue are destroyed before app, so the connection has to let
    // go of both here.
    app.connection.Disconnect();
    app.SetFrameWnd(nullptr);
}

}  // namespace

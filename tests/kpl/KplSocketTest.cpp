/*
 * Runs a real client socket against a test server on the loopback address. Requests are made on
 * the test's thread, which waits for the answer, while notifications, errors and the closed notice
 * come through the owner queue and are fetched with Take. The fixture selects the key before a
 * test connects, and the server is built with the same key. Where the server must act while a
 * request or connect is blocking, a helper thread plays its part, usually after WaitForRequests
 * shows that the request has arrived.
 */
#include "kpl/KplSocket.h"

#include <gtest/gtest.h>

#include <thread>

#include "kpl/KplClientSocket.h"
#include "kpl/KplEndian.h"
#include "platform/Clock.h"
#include "platform/Net.h"
#include "tests/fixtures/TempDir.h"
#include "tests/kpl/KplSocketFixture.h"
#include "tests/kpl/KplTestSupport.h"
#include "tools/testserver/KplTestServer.h"

namespace {

using kpl_test::Frame;
using kpl_test::KplTestServer;
using kpl_test::Take;

constexpr int32_t kFixtureRequest = 201001;

KplEnvelope Wanted(int32_t wanted = 1) {
    KplEnvelope e;
    e.responseWanted = wanted;
    return e;
}

class KplSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings file must be in place first, because key row 2 is looked up in it; that row
        // holds the key the server uses.
        socket_.SetSettingsPath(kpl_test::WriteSettings(dir_));
        ASSERT_EQ(socket_.SelectBuiltinKey(2, KPL_CIPHER_AES, 0), 1);
    }

    // The game connection's connect: greeting with its zero byte, mode 0, owner thread.
    void Connect(CKplSocket& socket) {
        ASSERT_EQ(socket.Connect("127.0.0.1", server_.Port(), 10, nullptr, &queue_, KPL_MODE_CLIENT,
                                 kpl_test::kFixtureGreeting, 21, 10000, 0),
                  1);
    }

    // The return value is 1 for success and 0 for failure, and timedOut tells a wait that ended
    // without an answer. With wanted at 0 the call doesn't wait, so tests that pass it use
    // WaitForRequests before they look at the server's side.
    int Request(CKplSocket& socket, int32_t id, const std::string& body, KplMessage& response, int& timedOut,
                int timeoutMs = 2000, int32_t wanted = 1) {
        const KplMessage request = kpl_test::Message(id, body);
        return socket.Request(Wanted(wanted), request, response, timedOut, timeoutMs, 0, 0, 1, nullptr, 0);
    }

    testing_support::TempDir dir_;
    CKplClientSocket socket_{nullptr, 0, 0, 0};
    KplTestServer server_{kpl_test::FixtureKey()};
    platform::MessageQueue queue_;
};

TEST_F(KplSocketTest, GreetingAndFirstRequestByteForByte) {
    server_.Script(kFixtureRequest, {0, "OK"});
    Connect(socket_);
    KplMessage response;
    int timedOut = -1;
    ASSERT_EQ(Request(socket_, kFixtureRequest, "", response, timedOut), 1);
    EXPECT_EQ(timedOut, 0);
    EXPECT_EQ(response.header.messageId, 0);
    EXPECT_EQ(response.bodyLength, 2);
    EXPECT_EQ(kpl_test::Body(response), "OK");

    const std::vector<uint8_t> got = server_.Received();
    // The greeting goes out as its length, 21 in little-endian order, then 20 letters and the zero
    // byte. The request frame must follow directly, with nothing between them.
    std::vector<uint8_t> expected = kpl_test::FromHex("15000000 4142434445464748494a4b4c4d4e4f5051525354 00");
    const std::vector<uint8_t> frame = kpl_test::FromHex(kpl_test::kFixtureFrame);
    expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(got, expected);

    // The answer the server sent: one 144-byte frame with the fixture's CRC.
    KplTestServer other(kpl_test::FixtureKey());
    // A second server that has sent nothing builds the answer, so the frame can be examined
    // without reading it from the connection. Its two body bytes leave it at 144 bytes, the size
    // of the empty request's frame.
    const std::vector<Frame> answer = other.Frames(1, 0, "OK");
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].size(), 144u);
    EXPECT_EQ(KplLoadU32(answer[0].data() + KplFragmentHeader::kCrcAt), 0xfab37caau);
}

TEST_F(KplSocketTest, NotificationsArriveInOrderWithTheirIds) {
    Connect(socket_);
    const std::string mid(1424, 'm'), big(11492, 'b');
    kpl_test::FrameOptions compressed;
    compressed.type = KPL_FRAG_MESSAGE;
    compressed.compressFlags = KPL_COMPRESS_ZLIB;
    compressed.responseWanted = 1;
    kpl_test::FrameOptions plain;
    plain.type = KPL_FRAG_MESSAGE;
    // A full piece of 4000 bytes travels in a frame of 4060, so the last frame of 3632 carries
    // 3572. The pieces add up to 11572, 80 more than the body, for headers and cipher padding.
    const std::vector<Frame> bigFrames = server_.Frames(9, 30003, big, plain);
    ASSERT_EQ(bigFrames.size(), 3u);
    EXPECT_EQ(bigFrames[0].size(), 4060u);
    EXPECT_EQ(bigFrames[1].size(), 4060u);
    EXPECT_EQ(bigFrames[2].size(), 3632u);
    ASSERT_TRUE(server_.PushAll(server_.Frames(7, 30001, "", plain)));
    ASSERT_TRUE(server_.PushAll(server_.Frames(8, 30002, mid, compressed)));
    ASSERT_TRUE(server_.PushAll(bigFrames));

    struct Expect {
        int32_t frameId, id, wanted;
        const std::string* body;
    } const rows[] = {{7, 30001, 0, nullptr}, {8, 30002, 1, &mid}, {9, 30003, 0, &big}};
    for (const Expect& row : rows) {
        SCOPED_TRACE(row.id);
        auto d = Take(queue_);
        ASSERT_TRUE(d);
        // Two ids are involved: the envelope carries the frame's message id, such as 7, while the
        // message header carries the application's id, such as 30001.
        EXPECT_EQ(d->envelope->messageId, row.frameId);
        EXPECT_EQ(d->envelope->responseWanted, row.wanted);
        EXPECT_EQ(d->envelope->connectionId, socket_.GetId());
        EXPECT_EQ(d->envelope->socketHandle, socket_.GetHandle());
        EXPECT_EQ(d->message->header.messageId, row.id);
        EXPECT_EQ(kpl_test::Body(*d->message), row.body ? *row.body : "");
    }
}

TEST_F(KplSocketTest, LongRequestGoesOutInPiecesOfOneMessage) {
    // This socket has had no key selected, so the request leaves unenciphered and the piece
    // lengths follow from the body size without padding.
    CKplSocket raw(nullptr, 0, 0, 0, 1, KPL_MAX_PIECE_SIZE);
    Connect(raw);
    KplMessage response;
    int timedOut = 0;
    ASSERT_EQ(Request(raw, 5, std::string(9932, 'x'), response, timedOut, 0, 0), 1);
    ASSERT_TRUE(server_.WaitForRequests(1));
    const kpl_test::ServerRequest r = server_.Requests()[0];
    EXPECT_EQ(r.requestId, 5);
    EXPECT_EQ(r.body, std::string(9932, 'x'));
    EXPECT_EQ(r.cipherFlags, 0u);
    ASSERT_EQ(r.frames, 3);
    // 9932 body bytes and 68 bytes of headers make 10000, which is cut into 4000, 4000 and 2000.
    EXPECT_EQ(r.pieceLengths, (std::vector<int32_t>{4000, 4000, 2000}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.headers[i].fragmentNumber, i + 1);
        EXPECT_EQ(r.headers[i].lastFlag, i == 2 ? 1 : 0);
        // The pieces share one message id, but the sequence rises by one with each frame; only the
        // third is flagged as the last.
        EXPECT_EQ(r.headers[i].messageId, r.headers[0].messageId);
        EXPECT_EQ(r.headers[i].sequence, r.headers[0].sequence + i);
    }
}

TEST_F(KplSocketTest, ARequestTakesOnlyTheAnswerToItsOwnId) {
    Connect(socket_);
    KplMessage response;
    int timedOut = 0;
    // Nothing answers the first request, so it gives up after 200 ms. Its id stays known to the
    // server, which can then answer it late.
    EXPECT_EQ(Request(socket_, 11, "first", response, timedOut, 200), 0);
    EXPECT_EQ(timedOut, 1);
    ASSERT_TRUE(server_.WaitForRequests(1));

    // The answers have to be pushed from another thread, because the second request blocks this
    // one. The late answer goes first, so a socket that took whatever came next would return the
    // wrong body.
    std::thread answer([&] {
        ASSERT_TRUE(server_.WaitForRequests(2));
        const auto rs = server_.Requests();
        ASSERT_TRUE(server_.PushAll(server_.Frames(rs[0].frameMessageId, 0, "late answer to 1")));
        ASSERT_TRUE(server_.PushAll(server_.Frames(rs[1].frameMessageId, 0, "answer to 2")));
    });
    EXPECT_EQ(Request(socket_, 12, "second", response, timedOut, 2000), 1);
    answer.join();
    EXPECT_EQ(timedOut, 0);
    EXPECT_EQ(kpl_test::Body(response), "answer to 2");
}

TEST_F(KplSocketTest, AResponseWithAGapIsAnErrorAndTheRequestTimesOut) {
    Connect(socket_);
    std::thread answer([&] {
        ASSERT_TRUE(server_.WaitForRequests(1));
        kpl_test::FrameOptions o;
        o.pieceSize = 100;
        std::vector<Frame> frames = server_.Frames(server_.Requests()[0].frameMessageId, 0, std::string(300, 'r'), o);
        ASSERT_GE(frames.size(), 3u);
        ASSERT_TRUE(server_.Push(frames[0]));
        // Frame 1 is left out, so the third piece arrives where the second is due.
        ASSERT_TRUE(server_.Push(frames[2]));
    });
    KplMessage response;
    int timedOut = 0;
    // A client receives pieces of up to 4000 bytes; these are 100.
    EXPECT_EQ(Request(socket_, 13, "", response, timedOut, 300), 0);
    answer.join();
    EXPECT_EQ(timedOut, 1);
    auto d = Take(queue_);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->message->header.messageId, KPL_MSG_SOCKET_ERROR);
    EXPECT_EQ(d->envelope->messageId, 0);
    EXPECT_FALSE(kpl_test::HasPending(queue_));
}

TEST_F(KplSocketTest, NoResponseWantedReturnsAtOnceAndAnAnswerIsAnError) {
    server_.Script(kFixtureRequest, {0, "OK"});  // not sent: no response is wanted
    Connect(socket_);
    KplMessage response;
    int timedOut = 0;
    // The 30 s limit has no effect here, since with no response wanted the call returns once the
    // request is sent.
    EXPECT_EQ(Request(socket_, 21, "", response, timedOut, 30000, 0), 1);
    ASSERT_TRUE(server_.WaitForRequests(1));
    EXPECT_EQ(server_.Requests()[0].responseWanted, 0);
    // The frame id matches the request just sent, yet no wait is open for it, so the worker
    // reports the answer as a socket error.
    ASSERT_TRUE(server_.PushAll(server_.Frames(server_.Requests()[0].frameMessageId, 0, "unasked")));
    auto d = Take(queue_);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->message->header.messageId, KPL_MSG_SOCKET_ERROR);
}

TEST_F(KplSocketTest, StopEndsAWaitingRequestAtOnce) {
    Connect(socket_);
    std::thread stopper([&] {
        ASSERT_TRUE(server_.WaitForRequests(1));
        socket_.Stop();
    });
    KplMessage response;
    int timedOut = 0;
    const uint64_t start = platform::MonotonicNs();
    EXPECT_EQ(Request(socket_, 31, "", response, timedOut, 30000), 0);
    // Request can return while Stop is still finishing on the other thread, so the join comes
    // before the id is checked.
    stopper.join();
    // A stopped wait is reported as timed out too, so a caller can't tell the two apart by this
    // value.
    EXPECT_EQ(timedOut, 1);
    EXPECT_LT(platform::MonotonicNs() - start, 5000000000ull);  // far below the 30 s time-out
    EXPECT_EQ(socket_.GetId(), 0);
}

TEST_F(KplSocketTest, AWrongCrcGivesExactlyOneError) {
    Connect(socket_);
    kpl_test::FrameOptions note;
    note.type = KPL_FRAG_MESSAGE;
    std::vector<Frame> bad = server_.Frames(3, 40001, "x", note);
    // Flipping the last byte spoils the checksum but leaves the frame's length right, so the
    // receiver still knows where the next frame starts.
    bad[0].back() ^= 0xff;
    ASSERT_TRUE(server_.PushAll(bad));
    auto d = Take(queue_);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->message->header.messageId, KPL_MSG_SOCKET_ERROR);
    // Whatever follows is parsed again: the next notice is the good message.
    ASSERT_TRUE(server_.PushAll(server_.Frames(4, 40002, "y", note)));
    d = Take(queue_);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->message->header.messageId, 40002);
}

TEST_F(KplSocketTest, TheServerClosingGivesOneClosedNoticeAndNoMoreReads) {
    Connect(socket_);
    const int32_t id = socket_.GetId();
    server_.CloseClient();
    auto d = Take(queue_);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->message->header.messageId, KPL_MSG_SOCKET_CLOSED);
    EXPECT_EQ(d->envelope->connectionId, id);
    EXPECT_EQ(socket_.IsConnected(), 0);
    // The count is taken after the closed notice and compared 100 ms later; an equal value shows
    // that the worker no longer reads the ended stream.
    const int32_t reads = socket_.GetReadEvents();
    // A closed stream that were still polled would wake the worker at once.
    EXPECT_FALSE(Take(queue_, 100));
    EXPECT_EQ(socket_.GetReadEvents(), reads);
    KplMessage response;
    int timedOut = 0;
    // On a closed connection even a request that wants no answer fails.
    EXPECT_EQ(Request(socket_, 41, "", response, timedOut, 0, 0), 0);
}

// While a request waits, the worker is not woken by the socket's input but
// still by its hang-up: the request reads the end itself, and the end is
// told once.
TEST_F(KplSocketTest, TheServerClosingWhileARequestWaitsGivesOneClosedNotice) {
    Connect(socket_);
    std::thread closer([&] {
        // Waiting for the request first makes sure that the close happens after it was sent, while
        // the caller is still waiting.
        ASSERT_TRUE(server_.WaitForRequests(1));
        server_.CloseClient();
    });
    KplMessage response;
    int timedOut = 0;
    EXPECT_EQ(Request(socket_, 42, "", response, timedOut, 300), 0);
    closer.join();
    auto d = Take(queue_);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->message->header.messageId, KPL_MSG_SOCKET_CLOSED);
    EXPECT_EQ(socket_.IsConnected(), 0);
    const int32_t reads = socket_.GetReadEvents();
    EXPECT_FALSE(Take(queue_, 100));
    EXPECT_EQ(socket_.GetReadEvents(), reads);
}

TEST_F(KplSocketTest, AStalledSendBreaksTheConnectionOnce) {
    // The small buffer is set before connecting, so that little of the request can be taken in
    // once the server stops reading.
    server_.SetSmallReceiveBuffer();
    Connect(socket_);
    socket_.SetSendStallMs(100);
    server_.StopReading();
    KplMessage response;
    int timedOut = 0;
    // 16 MiB can't drain into a peer that no longer reads, so the send makes no progress for the
    // 100 ms set above and the connection is given up.
    EXPECT_EQ(Request(socket_, 51, std::string(16 << 20, 's'), response, timedOut, 0, 0), 0);
    auto d = Take(queue_);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->message->header.messageId, KPL_MSG_SOCKET_ERROR);
    EXPECT_EQ(socket_.IsConnected(), 0);
    EXPECT_EQ(Request(socket_, 52, "", response, timedOut, 0, 0), 0);
    EXPECT_FALSE(Take(queue_, 100));  // no second notice, also not a closed one
}

TEST_F(KplSocketTest, StopWhileALargeMessageIsDecoded) {
    Connect(socket_);
    kpl_test::FrameOptions note;
    note.type = KPL_FRAG_MESSAGE;
    ASSERT_TRUE(server_.PushAll(server_.Frames(5, 50001, std::string(2 << 20, 'd'), note)));
    // 25 bytes are the greeting with its length, so this shows that the connection is up but not
    // how far the worker has got with the 2 MiB message. Stop has to cope with either case.
    ASSERT_TRUE(server_.WaitForBytes(25));
    socket_.Stop();
    EXPECT_EQ(socket_.GetId(), 0);
    EXPECT_EQ(socket_.GetHandle(), -1);
}

TEST_F(KplSocketTest, RestartsGetConsecutiveIdsAndStopLeavesZero) {
    CKplSocket never(nullptr, 0, 0, 0, 1, KPL_MAX_PIECE_SIZE);
    never.Stop();  // never started: returns at once
    EXPECT_EQ(never.GetId(), 0);

    Connect(socket_);
    const int32_t first = socket_.GetId();
    socket_.Stop();
    EXPECT_EQ(socket_.GetId(), 0);
    KplTestServer second(kpl_test::FixtureKey());
    ASSERT_EQ(socket_.Connect("127.0.0.1", second.Port(), 10, nullptr, &queue_, KPL_MODE_CLIENT,
                              kpl_test::kFixtureGreeting, 21, 0, 0),
              1);
    // Stop sets the id to 0 but doesn't reset the numbering, so the same object continues with the
    // next id on a new server.
    EXPECT_EQ(socket_.GetId(), first + 1);
}

TEST_F(KplSocketTest, StartRefusesBothOwnersAndAConnectThatFails) {
    platform::Window* window = reinterpret_cast<platform::Window*>(&queue_);  // never used: refused first
    EXPECT_EQ(socket_.Connect("127.0.0.1", server_.Port(), 10, window, &queue_, KPL_MODE_CLIENT,
                              kpl_test::kFixtureGreeting, 21, 0, 0),
              0);
    EXPECT_EQ(socket_.GetId(), 0);
    // The hook makes the name fail to resolve without depending on the machine's network. It stays
    // set beyond this call, so it is cleared below; the checks between are EXPECT, which lets the
    // clearing run even if one fails.
    platform::SetUnresolvableHostHook([](const std::string& host) { return host == "nowhere"; });
    EXPECT_EQ(socket_.Connect("nowhere", server_.Port(), 1, nullptr, &queue_, KPL_MODE_CLIENT,
                              kpl_test::kFixtureGreeting, 21, 0, 0),
              0);
    platform::SetUnresolvableHostHook(nullptr);
    EXPECT_EQ(socket_.GetId(), 0);
}

TEST_F(KplSocketTest, WithoutOwnerMessagesAreDecodedAndFreed) {
    server_.Script(kFixtureRequest, {0, "OK"});
    // Neither window nor queue is given, so a decoded notification has no receiver, while answers
    // to requests still reach their caller.
    ASSERT_EQ(socket_.Connect("127.0.0.1", server_.Port(), 10, nullptr, nullptr, KPL_MODE_CLIENT,
                              kpl_test::kFixtureGreeting, 21, 0, 0),
              1);
    kpl_test::FrameOptions note;
    note.type = KPL_FRAG_MESSAGE;
    ASSERT_TRUE(server_.PushAll(server_.Frames(2, 60001, "nobody", note)));
    KplMessage response;
    int timedOut = 0;
    // The answer comes after the notification: both went through the worker.
    EXPECT_EQ(Request(socket_, kFixtureRequest, "", response, timedOut), 1);
    EXPECT_FALSE(kpl_test::HasPending(queue_));
}

TEST_F(KplSocketTest, PostsToAClosedQueueFreeTheirRecords) {
    server_.Script(kFixtureRequest, {0, "OK"});
    Connect(socket_);
    // Closing the queue under a live connection makes the post of the notification fail. The
    // answer doesn't travel through the queue, so the request can still succeed.
    queue_.Close();
    kpl_test::FrameOptions note;
    note.type = KPL_FRAG_MESSAGE;
    ASSERT_TRUE(server_.PushAll(server_.Frames(2, 61001, std::string(5000, 'f'), note)));
    KplMessage response;
    int timedOut = 0;
    // Answered after the notification: the worker went past the failed post.
    EXPECT_EQ(Request(socket_, kFixtureRequest, "", response, timedOut), 1);
}

TEST_F(KplSocketTest, AwaitPeerModeDiscardsThePeersFirstBytes) {
    // In this mode Connect takes bytes from the peer before it returns, so they are pushed from a
    // second thread. Left in the stream, the first four letters of hello would be read as a frame
    // length.
    std::thread peer([&] { ASSERT_TRUE(server_.Push(Frame{'h', 'e', 'l', 'l', 'o'})); });
    const int connected =
        socket_.Connect("127.0.0.1", server_.Port(), 10, nullptr, &queue_, KPL_MODE_AWAIT_PEER, nullptr, 0, 2000, 0);
    // The join must come before the ASSERT: leaving the test with the thread still joinable would
    // end the process.
    peer.join();
    ASSERT_EQ(connected, 1);
    kpl_test::FrameOptions note;
    note.type = KPL_FRAG_MESSAGE;
    ASSERT_TRUE(server_.PushAll(server_.Frames(2, 70001, "after", note)));
    auto d = Take(queue_);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->message->header.messageId, 70001);
}

TEST_F(KplSocketTest, RequireCipherDropsUnencipheredMessages) {
    socket_.RequireCipher(1);
    Connect(socket_);
    kpl_test::FrameOptions clear;
    clear.type = KPL_FRAG_MESSAGE;
    clear.cipherFlags = 0;
    kpl_test::FrameOptions aes;
    aes.type = KPL_FRAG_MESSAGE;
    // The unenciphered message goes first. The first delivery is 80002, so the dropped one
    // produces neither a message nor an error notice.
    ASSERT_TRUE(server_.PushAll(server_.Frames(2, 80001, "clear", clear)));
    ASSERT_TRUE(server_.PushAll(server_.Frames(3, 80002, "aes", aes)));
    auto d = Take(queue_);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->message->header.messageId, 80002);
}

}  // namespace

/*
 * Feeds hand-built frames to KplFrameReceiver and compares the outcomes it reports with expected
 * lists. Pieces encodes a message and splits it, Frame wraps a piece in a header, and Join strings
 * frames into one stream. Outcomes feeds that stream and drains Next after each chunk into Seen
 * pairs of kind and reason. The receiver keeps its state between calls, so tests reuse one to
 * check recovery and take a fresh one to isolate cases. Responses need ExpectResponse before their
 * frames are fed; messages need no such step.
 */
#include "kpl/KplFrameReceiver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kpl/KplEndian.h"
#include "tests/kpl/KplTestSupport.h"

namespace {

using namespace kpl_test;

KplReceiverConfig Config() {
    KplReceiverConfig c;
    // The same key that Pieces encodes with; with another one the messages here would not decode.
    c.key = FixtureKey();
    c.socketHandle = 77;
    c.connectionId = 5;
    return c;
}

// The pieces of one encoded message, to frame by hand.
std::vector<std::vector<uint8_t>> Pieces(const KplMessage& m, int maxPiece = KPL_MAX_PIECE_SIZE,
                                         uint32_t compressFlags = 0) {
    CKplByteBuffer encoded, composed;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_EQ(KplEncodeMessage(m, FixtureKey(), 128, KPL_CIPHER_AES, compressFlags, encoded), 1);
    KplComposePackets(encoded, composed, maxPiece);
    std::vector<std::vector<uint8_t>> out;
    // The composed buffer is a run of entries, each a 4-byte length followed by that many bytes.
    // The length prefix is stripped here because Frame writes its own framing around the piece.
    for (size_t pos = 0; pos + 4 < composed.GetSize();) {
        const size_t len = static_cast<size_t>(KplLoadI32(composed.GetData(pos)));
        out.emplace_back(composed.GetData(pos + 4), composed.GetData(pos + 4 + len));
        pos += 4 + len;
    }
    return out;
}

std::vector<uint8_t> Frame(int32_t type, int32_t id, int32_t fragment, bool last, const std::vector<uint8_t>& piece,
                           bool crc = true) {
    KplFragmentHeader h;
    h.type = type;
    // The sequence is the same in each frame; the tests tell messages apart by id and fragment
    // number.
    h.sequence = 1;
    h.messageId = id;
    h.fragmentNumber = fragment;
    h.lastFlag = last ? 1 : 0;
    CKplByteBuffer out;
    // With crc false the receiver still takes the frame, which lets a test change bytes after
    // framing without a checksum to recompute.
    KplWriteFrame(h, piece.data(), piece.size(), crc, out);
    return Bytes(out);
}

// The piece without its last `bytes` bytes.
std::vector<uint8_t> Cut(const std::vector<uint8_t>& piece, size_t bytes) {
    // The count must not exceed the piece's size, or the end iterator would fall before the
    // beginning.
    return std::vector<uint8_t>(piece.begin(), piece.end() - static_cast<std::ptrdiff_t>(bytes));
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct Seen {
    KplReceiveKind kind;
    KplReceiveReason reason;
    bool operator==(const Seen&) const = default;
};

// Lets a failed comparison print names such as kind:reason instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << KplReceiveKindName(s.kind) << ":" << KplReceiveReasonName(s.reason);
}

// Feeds in chunks of `chunk` bytes (0: all at once), taking outcomes after each.
std::vector<Seen> Outcomes(KplFrameReceiver& r, const std::vector<uint8_t>& bytes, size_t chunk = 0,
                           std::vector<std::string>* bodies = nullptr) {
    std::vector<Seen> seen;
    // A chunk of 0 becomes one step longer than the input, so the loop runs once and the step is
    // never zero.
    const size_t step = chunk ? chunk : bytes.size() + 1;
    for (size_t pos = 0; pos < bytes.size(); pos += step) {
        r.Feed(bytes.data() + pos, std::min(step, bytes.size() - pos));
        KplReceiveOutcome o;
        // One feed can complete several frames or none, so Next is called until it returns false.
        // Outcomes without a message add nothing to the bodies.
        while (r.Next(o)) {
            seen.push_back({o.kind, o.reason});
            if (bodies && o.message) bodies->push_back(Body(*o.message));
        }
    }
    return seen;
}

constexpr auto kAccepted = KplReceiveKind::kAccepted;
constexpr auto kDelivered = KplReceiveKind::kDelivered;
constexpr auto kResponse = KplReceiveKind::kResponse;
constexpr auto kDropped = KplReceiveKind::kDropped;
constexpr auto kBad = KplReceiveKind::kBadFrame;
constexpr auto kProtocol = KplReceiveKind::kProtocolError;
using R = KplReceiveReason;

TEST(KplFrameReceiver, ChunkingNeverChangesTheOutcome) {
    const std::string big(9000, 'b');
    // 9000 bytes need three pieces, so this message yields two accepted fragments and then a
    // delivery.
    const auto p = Pieces(Message(42, big));
    ASSERT_EQ(p.size(), 3u);
    // The frame of type 7 sits between two good messages to show that it is skipped whole and the
    // next one is still found.
    const auto stream = Join({Frame(1, 1, 1, true, Pieces(Message(1, "one"))[0]), Frame(1, 2, 1, false, p[0]),
                              Frame(1, 2, 2, false, p[1]), Frame(1, 2, 3, true, p[2]), Frame(7, 3, 1, true, p[0]),
                              Frame(1, 4, 1, true, Pieces(Message(4, "four"))[0])});
    const std::vector<Seen> expected = {{kDelivered, R::kNone}, {kAccepted, R::kNone}, {kAccepted, R::kNone},
                                        {kDelivered, R::kNone}, {kBad, R::kType},      {kDelivered, R::kNone}};
    // Chunks of 1 and 7 bytes split even the length field, while 4096 can hold the end of one
    // frame and the start of the next. The list of outcomes must be the same as for one single
    // feed.
    for (size_t chunk : {size_t{0}, size_t{1}, size_t{7}, size_t{4096}}) {
        SCOPED_TRACE(chunk);
        KplFrameReceiver r(Config());
        std::vector<std::string> bodies;
        EXPECT_EQ(Outcomes(r, stream, chunk, &bodies), expected);
        EXPECT_EQ(bodies, (std::vector<std::string>{"one", big, "four"}));
        EXPECT_EQ(r.Buffered(), 0u);
    }
}

// Messages and responses of one fragment decode in place and those of
// several from the joined buffer; compressed ones take the general decoder
// either way. Each form comes twice, so a buffer kept from the first must
// not leak into the second.
TEST(KplFrameReceiver, EveryFormDecodesFromOneFragmentOrMany) {
    std::string noise(9000, '\0');
    uint32_t x = 1;
    // A linear congruential generator whose unsigned arithmetic wraps at 32 bits; the top byte is
    // taken because the low bits repeat quickly. From x = 1 the first state is 0x41C67EA6, giving
    // the byte 0x41. Such data barely compresses, so the compressed case still fills three
    // fragments.
    for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    struct Case {
        const char* label;
        uint32_t compress;
        std::string first, second;
        size_t fragments;
    };
    // The second body differs from the first in length or content. In the last case it is the
    // noise moved by one byte, so bytes left over from the first would not match.
    const Case cases[] = {
        {"plain, one fragment", 0, "first", "the second one", 1},
        {"plain, three fragments", 0, noise, std::string(9000, 's'), 3},
        {"compressed, one fragment", KPL_COMPRESS_ZLIB, std::string(5000, 'c'), "tiny", 1},
        {"compressed, three fragments", KPL_COMPRESS_ZLIB, noise, noise.substr(1) + "!", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (int32_t type : {KPL_FRAG_MESSAGE, KPL_FRAG_RESPONSE}) {
            SCOPED_TRACE(type);
            // One receiver serves both bodies, so the second meets whatever buffers the first left
            // behind.
            KplFrameReceiver r(Config());
            int32_t id = 0;
            for (const std::string& body : {c.first, c.second}) {
                const auto p = Pieces(Message(11, body), KPL_MAX_PIECE_SIZE, c.compress);
                ASSERT_EQ(p.size(), c.fragments);
                ++id;
                // A finished response clears the awaited id, so each id is registered again before
                // its frames are fed.
                if (type == KPL_FRAG_RESPONSE) r.ExpectResponse(id);
                std::vector<uint8_t> stream;
                for (size_t i = 0; i < p.size(); ++i) {
                    const auto f = Frame(type, id, static_cast<int32_t>(i + 1), i + 1 == p.size(), p[i]);
                    stream.insert(stream.end(), f.begin(), f.end());
                }
                std::vector<std::string> bodies;
                const auto seen = Outcomes(r, stream, 0, &bodies);
                ASSERT_FALSE(seen.empty());
                // Only the last outcome is compared; with three fragments the ones before it are
                // acceptances.
                EXPECT_EQ(seen.back(), (Seen{type == KPL_FRAG_RESPONSE ? kResponse : kDelivered, R::kNone}));
                EXPECT_EQ(bodies, std::vector<std::string>{body});
            }
        }
    }
}

// However a message is cut into pieces, its body comes out whole: a first
// piece too short for the heads has the pieces joined, longer ones are
// deciphered as they come, with blocks split between two pieces.
TEST(KplFrameReceiver, AnyPieceSizeGivesTheSameBody) {
    std::string noise(3000, '\0');
    uint32_t x = 7;
    for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    // A full piece of 777 bytes is 48 AES blocks and 9 bytes, so two successive cuts cannot both
    // fall on a block edge. 4000 is the only size here that is a multiple of 16.
    for (const int maxPiece : {17, 67, 68, 100, 777, 1001, 4000}) {
        // An empty body must still be delivered, as an empty string and not as a missing message.
        for (const size_t length : {0, 1, 47, 1424, 3000}) {
            SCOPED_TRACE(std::to_string(maxPiece) + " " + std::to_string(length));
            const std::string body = noise.substr(0, length);
            const auto p = Pieces(Message(5, body), maxPiece);
            std::vector<uint8_t> stream;
            for (size_t i = 0; i < p.size(); ++i) {
                const auto f = Frame(KPL_FRAG_MESSAGE, 3, static_cast<int32_t>(i + 1), i + 1 == p.size(), p[i]);
                stream.insert(stream.end(), f.begin(), f.end());
            }
            KplFrameReceiver r(Config());
            std::vector<std::string> bodies;
            const auto seen = Outcomes(r, stream, 0, &bodies);
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.back(), (Seen{kDelivered, R::kNone}));
            EXPECT_EQ(bodies, std::vector<std::string>{body});
        }
    }
}

TEST(KplFrameReceiver, EnvelopeCarriesTheFirstFrameAndTheSocket) {
    KplFrameReceiver r(Config());
    KplFragmentHeader h;
    h.type = 1;
    h.messageId = 9;
    h.fragmentNumber = 1;
    h.lastFlag = 1;
    // Frame has no parameter for this field, so the header is filled in by hand.
    h.responseWanted = 1;
    CKplByteBuffer frame;
    const auto piece = Pieces(Message(300, "n"))[0];
    KplWriteFrame(h, piece.data(), piece.size(), true, frame);
    r.Feed(frame.GetData(), frame.GetSize());
    KplReceiveOutcome o;
    // Fatal checks, since the envelope and message are dereferenced below and are there only with
    // a delivery.
    ASSERT_TRUE(r.Next(o));
    ASSERT_EQ(o.kind, kDelivered);
    EXPECT_EQ(o.envelope->socketHandle, 77);
    // Two ids travel separately: 9 comes from the frame header and lands in the envelope, while
    // 300 is inside the encoded message. The socket and connection values come from the
    // configuration.
    EXPECT_EQ(o.envelope->messageId, 9);
    EXPECT_EQ(o.envelope->responseWanted, 1);
    EXPECT_EQ(o.envelope->connectionId, 5);
    EXPECT_EQ(o.message->header.messageId, 300);
}

TEST(KplFrameReceiver, MessageReassemblyRules) {
    const auto p = Pieces(Message(1, std::string(6000, 'z')));
    ASSERT_EQ(p.size(), 2u);
    struct Case {
        const char* label;
        std::vector<uint8_t> stream;
        std::vector<Seen> expected;
    };
    // A message must start at fragment 1 and go on without gaps under one id. Starting 8 while 7
    // is open loses both, so fragment 2 of 8 then finds nothing open. A frame refused for its type
    // leaves the open message alone, and fragment 2 of 7 still completes it. Wrong total lengths
    // are reported only at the last fragment, after the earlier ones were accepted.
    const Case cases[] = {
        {"fragment 2 with nothing open is ignored", Frame(1, 7, 2, true, p[1]), {{kDropped, R::kNoMessage}}},
        {"fragment 1 of 8 while 7 is open drops both",
         Join({Frame(1, 7, 1, false, p[0]), Frame(1, 8, 1, false, p[0]), Frame(1, 8, 2, true, p[1])}),
         {{kAccepted, R::kNone}, {kDropped, R::kOutOfOrder}, {kDropped, R::kNoMessage}}},
        {"a gap drops the message",
         Join({Frame(1, 7, 1, false, p[0]), Frame(1, 7, 3, true, p[1])}),
         {{kAccepted, R::kNone}, {kDropped, R::kOutOfOrder}}},
        {"a bad frame leaves the open message as it was",
         Join({Frame(1, 7, 1, false, p[0]), Frame(3, 7, 2, false, p[1]), Frame(1, 7, 2, true, p[1])}),
         {{kAccepted, R::kNone}, {kBad, R::kType}, {kDelivered, R::kNone}}},
        {"ids and numbers must be positive",
         Join({Frame(1, 0, 1, true, p[0]), Frame(1, 1, -1, true, p[0])}),
         {{kBad, R::kMessageId}, {kBad, R::kFragmentNumber}}},
        {"a message that does not decode is dropped", Frame(1, 1, 1, true, p[0]), {{kDropped, R::kDecodeFailed}}},
        {"pieces a block short of their cipher head's length do not decode",
         Join({Frame(1, 7, 1, false, p[0]), Frame(1, 7, 2, true, Cut(p[1], 16))}),
         {{kAccepted, R::kNone}, {kDropped, R::kDecodeFailed}}},
        {"pieces ending inside a block do not decode",
         Join({Frame(1, 7, 1, false, p[0]), Frame(1, 7, 2, true, Cut(p[1], 5))}),
         {{kAccepted, R::kNone}, {kDropped, R::kDecodeFailed}}},
        {"pieces beyond their cipher head's length do not decode",
         Join({Frame(1, 7, 1, false, p[0]), Frame(1, 7, 2, false, p[1]),
               Frame(1, 7, 3, true, std::vector<uint8_t>(16, 0x11))}),
         {{kAccepted, R::kNone}, {kAccepted, R::kNone}, {kDropped, R::kDecodeFailed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new receiver for each case, so a message left open by one cannot affect the next.
        KplFrameReceiver r(Config());
        EXPECT_EQ(Outcomes(r, c.stream), c.expected);
    }
    // The same message whole again after each of them.
    KplFrameReceiver r(Config());
    // Message 7 fails at its last fragment, when its first piece has already been taken in.
    // Message 8 on the same receiver must then give exactly its own 6000 bytes.
    std::vector<std::string> bodies;
    (void)Outcomes(r, Join({Frame(1, 7, 1, false, p[0]), Frame(1, 7, 2, true, Cut(p[1], 16))}));
    EXPECT_EQ(Outcomes(r, Join({Frame(1, 8, 1, false, p[0]), Frame(1, 8, 2, true, p[1])}), 0, &bodies),
              (std::vector<Seen>{{kAccepted, R::kNone}, {kDelivered, R::kNone}}));
    EXPECT_EQ(bodies, std::vector<std::string>{std::string(6000, 'z')});
}

TEST(KplFrameReceiver, ResponseRules) {
    const auto p = Pieces(Message(0, std::string(6000, 'r')));
    const auto small = Pieces(Message(0, "OK"))[0];
    struct Case {
        const char* label;
        int32_t awaited;
        std::vector<uint8_t> stream;
        std::vector<Seen> expected;
        int32_t after;
    };
    // An awaited id of 0 means none. A lower id is dropped and the wait goes on, so 5 is still
    // awaited after 4 arrives. A higher id or a gap ends the wait: after 6 arrives, even 5 is
    // refused. A repeated fragment 1 is dropped without harm, and fragment 2 still completes the
    // response.
    const Case cases[] = {
        {"none awaited", 0, Frame(2, 5, 1, true, small), {{kBad, R::kNoResponseAwaited}}, 0},
        {"the awaited one",
         5,
         Join({Frame(2, 5, 1, false, p[0]), Frame(2, 5, 1, false, p[0]), Frame(2, 5, 2, true, p[1])}),
         {{kAccepted, R::kNone}, {kDropped, R::kDuplicate}, {kResponse, R::kNone}},
         0},
        {"a lower id is late", 5, Frame(2, 4, 1, true, small), {{kDropped, R::kLateResponse}}, 5},
        {"a higher id cancels",
         5,
         Join({Frame(2, 6, 1, true, small), Frame(2, 5, 1, true, small)}),
         {{kBad, R::kResponseIdAbove}, {kBad, R::kNoResponseAwaited}},
         0},
        {"a gap cancels",
         5,
         Join({Frame(2, 5, 1, false, p[0]), Frame(2, 5, 3, true, p[1])}),
         {{kAccepted, R::kNone}, {kBad, R::kResponseGap}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KplFrameReceiver r(Config());
        r.ExpectResponse(c.awaited);
        EXPECT_EQ(Outcomes(r, c.stream), c.expected);
        // Starting at -1, a value no case expects, shows that the call really wrote the awaited
        // id.
        int32_t expected = -1, count = -1;
        r.GetResponseState(expected, count);
        EXPECT_EQ(expected, c.after);
    }
}

TEST(KplFrameReceiver, LengthFaults) {
    const auto piece = Pieces(Message(1, "x"))[0];
    const auto good = Frame(1, 1, 1, true, piece);
    // Builds a 4-byte length field holding n, followed by `extra` zero bytes; the two are separate
    // so that a length can be sent without its frame.
    auto withLength = [](int32_t n, size_t extra) {
        std::vector<uint8_t> f(4 + extra, 0);
        KplStoreI32(f.data(), n);
        return f;
    };
    // 1..56: a whole bad frame, consumed; parsing goes on.
    {
        KplFrameReceiver r(Config());
        // The piece length ends 56 bytes after the length field, so a frame with n = 56 has no
        // room for a piece. The good frame is delivered only if exactly n bytes were consumed for
        // each bad one.
        EXPECT_EQ(Outcomes(r, Join({withLength(56, 56), withLength(1, 1), good})),
                  (std::vector<Seen>{{kBad, R::kFrameLength}, {kBad, R::kFrameLength}, {kDelivered, R::kNone}}));
    }
    // Impossible lengths: a protocol error as soon as the length is there,
    // signalled once, and nothing after it is read.
    for (int32_t n : {0, -5, 0x7fffffff, KPL_MAX_PIECE_SIZE + KPL_FRAME_OVERHEAD + 1}) {
        SCOPED_TRACE(n);
        KplFrameReceiver r(Config());
        // Only the 4 length bytes are fed, so the error must not wait for a body. With 0x7fffffff
        // such a wait would cover 2 GB.
        EXPECT_EQ(Outcomes(r, withLength(n, 0)), (std::vector<Seen>{{kProtocol, R::kFrameLength}}));
        EXPECT_TRUE(r.HasProtocolError());
        // The error stays: a good frame fed afterwards yields no outcome and is not buffered
        // either.
        EXPECT_TRUE(Outcomes(r, good).empty());
        EXPECT_EQ(r.Buffered(), 0u);
    }
    // The longest valid frame is still a frame.
    {
        KplFrameReceiver r(Config());
        auto f = withLength(KPL_MAX_PIECE_SIZE + KPL_FRAME_OVERHEAD, KPL_MAX_PIECE_SIZE + KPL_FRAME_OVERHEAD);
        // The length is accepted, and the frame fails later because its zero bytes state a piece
        // length of 0.
        EXPECT_EQ(Outcomes(r, f), (std::vector<Seen>{{kBad, R::kPieceLength}}));
    }
    // A piece length that disagrees with n.
    {
        auto f = Frame(1, 1, 1, true, piece, false);
        // Offset 56 counts from the start of the frame, including its 4-byte length, and holds the
        // piece length. It is made one too large while n stays as it was.
        KplStoreI32(f.data() + 56, static_cast<int32_t>(piece.size()) + 1);
        KplFrameReceiver r(Config());
        EXPECT_EQ(Outcomes(r, f), (std::vector<Seen>{{kBad, R::kPieceLength}}));
    }
}

TEST(KplFrameReceiver, ReassemblyStopsAtTheCap) {
    KplFrameReceiver r(Config());
    const std::vector<uint8_t> piece(KPL_MAX_PIECE_SIZE, 0x11);
    // The cap covers one envelope plus 4 bytes and the piece for each fragment. Integer division
    // rounds down, so `fit` fragments stay within it and one more goes over.
    const size_t fit = (KPL_MAX_MESSAGE_BYTES - KplEnvelope::kWireSize) / (4 + piece.size());
    KplReceiveOutcome o;
    for (size_t i = 1; i <= fit; ++i) {
        const auto f = Frame(1, 1, static_cast<int32_t>(i), false, piece, false);
        r.Feed(f.data(), f.size());
        ASSERT_TRUE(r.Next(o));
        // The pieces are not valid cipher data, yet they are accepted, since a decoding failure is
        // only reported with the last fragment.
        ASSERT_EQ(o.kind, kAccepted) << i;
    }
    const auto over = Frame(1, 1, static_cast<int32_t>(fit + 1), true, piece, false);
    r.Feed(over.data(), over.size());
    ASSERT_TRUE(r.Next(o));
    EXPECT_EQ(o.kind, kBad);
    // The size check comes before decoding: this fragment is marked last but is refused as too
    // large, not as undecodable.
    EXPECT_EQ(o.reason, R::kTooLarge);
    // The partial message is gone: its next fragment opens nothing.
    const auto next = Frame(1, 1, static_cast<int32_t>(fit + 2), true, piece, false);
    r.Feed(next.data(), next.size());
    ASSERT_TRUE(r.Next(o));
    EXPECT_EQ(o.reason, R::kNoMessage);
}

// A requester registers ids from its own thread while the worker feeds.
TEST(KplFrameReceiver, ResponseStateFromAnotherThread) {
    KplFrameReceiver r(Config());
    const auto piece = Pieces(Message(0, "OK"))[0];
    std::atomic<bool> stop{false};
    // A plain int is enough because only the feeding side touches it.
    int outcomes = 0;
    std::thread requester([&] {
        int32_t id = 1;
        while (!stop.load()) {
            int32_t expected = 0, count = 0;
            r.GetResponseState(expected, count);
            // Only this thread registers ids, so one seen as 0 cannot become set before the call.
            // The ids run 2, 3, 4, 1 and repeat, the same range as the frames, so a frame can meet
            // an equal, lower, higher or absent id.
            if (expected == 0) r.ExpectResponse(id++ % 4 + 1);
        }
    });
    // A failed assertion leaves only this lambda, so the requester is joined.
    [&] {
        for (int i = 0; i < 2000; ++i) {
            const auto f = Frame(2, i % 4 + 1, 1, true, piece);
            r.Feed(f.data(), f.size());
            KplReceiveOutcome o;
            while (r.Next(o)) {
                ++outcomes;
                const Seen seen{o.kind, o.reason};
                // The four outcomes match the awaited id being equal to, above or below the
                // frame's id, or absent. Which one occurs depends on timing, so each is allowed.
                const bool allowed = seen == Seen{kResponse, R::kNone} || seen == Seen{kDropped, R::kLateResponse} ||
                                     seen == Seen{kBad, R::kResponseIdAbove} ||
                                     seen == Seen{kBad, R::kNoResponseAwaited};
                ASSERT_TRUE(allowed) << seen;
                if (o.kind == kResponse) { ASSERT_EQ(Body(*o.message), "OK"); }
            }
        }
    }();
    stop = true;
    requester.join();
    // Each frame is a complete response and gives exactly one outcome, whatever the requester did
    // meanwhile.
    EXPECT_EQ(outcomes, 2000);
}

}  // namespace

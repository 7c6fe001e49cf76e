/*
 * Pins down the frame format by writing frames with a KplFrameWriter and reading them back through
 * a KplFrameReceiver that has the fixture key. A message is serialized, run through the compress
 * and cipher steps and cut into pieces of up to 4000 bytes, and each piece gets 60 bytes of
 * framing. Other tests call the codec, the piece splitter and the decoder directly to check sizes
 * and refusals. A writer keeps counting message ids and fragments across calls, so expected values
 * depend on what a test has already sent with it.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "kpl/KplEndian.h"
#include "kpl/KplFrameReceiver.h"
#include "kpl/KplLog.h"
#include "tests/fixtures/TempDir.h"
#include "tests/kpl/KplTestSupport.h"

namespace {

using namespace kpl_test;

KplReceiverConfig FixtureConfig() {
    KplReceiverConfig c;
    c.key = FixtureKey();
    return c;
}

// Feeds everything and collects every outcome.
std::vector<KplReceiveOutcome> Receive(KplFrameReceiver& r, const std::vector<uint8_t>& bytes) {
    r.Feed(bytes.data(), bytes.size());
    std::vector<KplReceiveOutcome> all;
    KplReceiveOutcome o;
    while (r.Next(o)) all.push_back(std::move(o));
    return all;
}

TEST(KplWireFormat, FixtureRequestFrameByteForByte) {
    KplFrameWriter writer;
    SendOptions o;
    o.responseWanted = 1;
    const auto frame = Frames(writer, Message(201001, ""), o);
    // Equality down to the byte needs a fresh writer, because the frame holds the message id and
    // the fragment sequence. The 144 bytes are 84 encoded bytes for an empty body plus 60 of
    // framing.
    EXPECT_EQ(frame, FromHex(kFixtureFrame));
    ASSERT_EQ(frame.size(), 144u);
    EXPECT_EQ(KplLoadU32(frame.data() + 16), 0x6d4cba5eu);

    KplFrameReceiver receiver(FixtureConfig());
    auto out = Receive(receiver, frame);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].kind, KplReceiveKind::kDelivered);
    EXPECT_EQ(out[0].message->header.messageId, 201001);
    EXPECT_EQ(out[0].message->bodyLength, 0);
    EXPECT_EQ(out[0].envelope->messageId, 1);
    EXPECT_EQ(out[0].envelope->responseWanted, 1);  // delivered with the flag; never answered
}

TEST(KplWireFormat, FixtureResponseFrame) {
    KplFrameWriter writer;
    SendOptions o;
    o.type = KPL_FRAG_RESPONSE;
    const auto frame = Frames(writer, Message(0, "OK"), o, 1);
    ASSERT_EQ(frame.size(), 144u);
    EXPECT_EQ(KplLoadU32(frame.data() + 16), 0xfab37caau);
    EXPECT_EQ(KplLoadI32(frame.data() + 4), 2);  // type
    EXPECT_EQ(KplLoadI32(frame.data() + 8), 1);  // sequence

    KplFrameReceiver receiver(FixtureConfig());
    // The awaited response is announced before the frame is fed. Once it has arrived, both values
    // from GetResponseState are 0; they start at -1 below, so the zeros prove that the call wrote
    // them.
    receiver.ExpectResponse(1);
    auto out = Receive(receiver, frame);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].kind, KplReceiveKind::kResponse);
    EXPECT_EQ(out[0].message->header.messageId, 0);
    EXPECT_EQ(Body(*out[0].message), "OK");
    int32_t expected = -1, count = -1;
    receiver.GetResponseState(expected, count);
    EXPECT_EQ(expected, 0);
    EXPECT_EQ(count, 0);
}

TEST(KplWireFormat, LargeBodyTravelsAsThreeFrames) {
    // 11492 body bytes serialize to 11520 and encode to 11572, which splits into 4000 + 4000 +
    // 3572. With 60 bytes of framing each, the frames are 4060, 4060 and 3632 bytes long.
    std::string body(11492, '\0');
    // The fixed seed repeats the same bytes on each run, and random bytes do not shrink under
    // compression, so the encoded size is predictable.
    std::mt19937 rng(3);
    for (auto& c : body) c = static_cast<char>(rng());
    const KplMessage m = Message(201001, body);
    CKplByteBuffer encoded;
    ASSERT_EQ(KplEncodeMessage(m, FixtureKey(), 128, KPL_CIPHER_AES, 0, encoded), 1);
    EXPECT_EQ(encoded.GetSize(), 11572u);

    KplFrameWriter writer;
    const auto frames = Frames(writer, m);
    std::vector<size_t> sizes;
    // Walks from frame to frame by the length word, which does not count its own 4 bytes: n = 4056
    // means 4060 bytes.
    for (size_t pos = 0; pos < frames.size();) {
        const size_t n = KplLoadU32(frames.data() + pos);
        sizes.push_back(n + 4);
        // Every frame's CRC: zlib's crc32 over the frame with offsets 12..19 zero.
        std::vector<uint8_t> copy(frames.begin() + pos, frames.begin() + pos + n + 4);
        const uint32_t stored = KplLoadU32(copy.data() + 16);
        EXPECT_EQ(KplLoadI32(copy.data() + 12), 1);
        std::fill(copy.begin() + 12, copy.begin() + 20, 0);
        EXPECT_EQ(stored, static_cast<uint32_t>(crc32(0, copy.data(), static_cast<uInt>(copy.size()))));
        pos += n + 4;
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{4060, 4060, 3632}));

    KplFrameReceiver receiver(FixtureConfig());
    auto out = Receive(receiver, frames);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].kind, KplReceiveKind::kAccepted);
    EXPECT_EQ(out[1].kind, KplReceiveKind::kAccepted);
    ASSERT_EQ(out[2].kind, KplReceiveKind::kDelivered);
    EXPECT_EQ(Body(*out[2].message), body);
}

TEST(KplWireFormat, EncodedSizesAndPieceBoundaries) {
    // Empty body: 28 serialized, 48 with the skipped compress step, 84 with AES.
    CKplByteBuffer b;
    // The steps work in place on b, hence a size check after each. The cipher's growth fits
    // padding to the next 16-byte block plus 20 bytes: 48 goes to 64 and then 84.
    KplSerializeMessage(Message(5, ""), b);
    EXPECT_EQ(b.GetSize(), 28u);
    CKplCodec codec(FixtureKey(), 128, KPL_CIPHER_AES, 0);
    ASSERT_EQ(codec.CompressStep(b, KPL_CODEC_ENCODE), 1);
    EXPECT_EQ(b.GetSize(), 48u);
    ASSERT_EQ(codec.CipherStep(b, KPL_CODEC_ENCODE), 1);
    EXPECT_EQ(b.GetSize(), 84u);
    // b still holds the 84 bytes from above; the same size again shows that encoding replaces old
    // content instead of appending to it.
    ASSERT_EQ(KplEncodeMessage(Message(5, ""), FixtureKey(), 128, KPL_CIPHER_AES, 0, b), 1);
    EXPECT_EQ(b.GetSize(), 84u);

    // Without steps the encoded form is 40 bytes longer than the serialized one,
    // so a body of 3932 gives exactly 4000 bytes: one frame of n = 4056.
    KplFrameWriter writer;
    SendOptions plain;
    plain.cipherFlags = 0;
    // 28 + 3932 + 40 = 4000 fills one piece exactly, so this frame is both the first and the last.
    const auto one = Frames(writer, Message(1, std::string(3932, 'a')), plain);
    ASSERT_EQ(one.size(), 4060u);
    EXPECT_EQ(KplLoadI32(one.data()), 4056);
    EXPECT_EQ(KplLoadI32(one.data() + 32), 1);  // fragment number
    EXPECT_EQ(KplLoadI32(one.data() + 36), 1);  // last

    // One more body byte gives 4001 encoded bytes, so a second frame carries a single byte: 60 + 1
    // = 61 on the wire. The first frame now has 0 in its last-piece word.
    const auto two = Frames(writer, Message(1, std::string(3933, 'a')), plain);
    ASSERT_EQ(two.size(), 4060u + 61u);
    EXPECT_EQ(KplLoadI32(two.data() + 36), 0);
    EXPECT_EQ(KplLoadI32(two.data() + 4060), 57);  // a 1-byte piece
    EXPECT_EQ(KplLoadI32(two.data() + 4060 + 32), 2);
    EXPECT_EQ(KplLoadI32(two.data() + 4060 + 36), 1);
    EXPECT_EQ(KplLoadI32(two.data() + 4060 + 28), 2);  // message id 2 of this writer
    EXPECT_EQ(KplLoadI32(two.data() + 4060 + 8), 3);   // third fragment sent
}

// Every single-bit flip outside the length and the CRC flag word.
TEST(KplWireFormat, AnyFlippedBitIsABadFrame) {
    const auto fixture = FromHex(kFixtureFrame);
    int positions = 0;
    for (size_t byte = 4; byte < fixture.size(); ++byte) {
        // Besides the length, which sets where the frame ends, the flag word is left out because
        // it decides whether the CRC is checked at all. The CRC's own bytes 16..19 are flipped
        // too.
        if (byte >= 12 && byte < 16) continue;
        for (int bit = 0; bit < 8; ++bit) {
            auto frame = fixture;
            frame[byte] ^= static_cast<uint8_t>(1 << bit);
            KplFrameReceiver receiver(FixtureConfig());
            auto out = Receive(receiver, frame);
            ASSERT_EQ(out.size(), 1u) << byte << ":" << bit;
            ASSERT_EQ(out[0].kind, KplReceiveKind::kBadFrame) << byte << ":" << bit;
            ++positions;
        }
    }
    // Guards the loop itself: 144 - 4 - 4 = 136 bytes of 8 bits make 1088 flips.
    EXPECT_EQ(positions, 1088);
}

TEST(KplWireFormat, FrameWithoutCrcIsAcceptedUnchecked) {
    KplFrameWriter writer;
    SendOptions o;
    o.crc = false;
    auto frame = Frames(writer, Message(7, "x"), o);
    frame[20] ^= 0xFF;  // a reserved word: no CRC guards it
    KplFrameReceiver receiver(FixtureConfig());
    auto out = Receive(receiver, frame);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, KplReceiveKind::kDelivered);
    EXPECT_EQ(out[0].crc, KplCrcVerdict::kUnchecked);
}

TEST(KplWireFormat, DecomposeRefusesBadPieceLengthsAndLogsThem) {
    // The program directory and the clock fix the log's place, file name and time stamps, so both
    // are set before logging starts.
    testing_support::ScopedProgramDir dir;
    testing_support::ScopedManualClock clock;
    clock->SetLocalTime(2024, 3, 3, 9, 5, 7);
    KplLogInit("Game", 0xA001D);
    // Writes a 4-byte length and then its data for each piece. dataBytes caps the data, so
    // build({50}, 10) claims 50 bytes but holds 10; zero and negative lengths get no data.
    auto build = [](const std::vector<int32_t>& lens, size_t dataBytes) {
        std::vector<uint8_t> out;
        for (int32_t len : lens) {
            uint8_t w[4];
            KplStoreI32(w, len);
            out.insert(out.end(), w, w + 4);
            if (len > 0) out.insert(out.end(), std::min<size_t>(static_cast<size_t>(len), dataBytes), 'p');
        }
        return out;
    };
    CKplByteBuffer out;
    const auto good = build({3, 2}, 100);
    EXPECT_EQ(KplDecomposePackets(good.data(), good.size(), out, 4000), 2);
    EXPECT_EQ(out.GetSize(), 5u);
    const auto zero = build({0}, 0);
    const auto zeroPlus = [&] {
        auto v = zero;
        v.push_back(0);
        return v;
    }();
    EXPECT_EQ(KplDecomposePackets(zeroPlus.data(), zeroPlus.size(), out, 4000), 0);
    const auto negative = build({-1, 2}, 100);
    EXPECT_EQ(KplDecomposePackets(negative.data(), negative.size(), out, 4000), 0);
    const auto beyond = build({50}, 10);  // claims more than is there
    EXPECT_EQ(KplDecomposePackets(beyond.data(), beyond.size(), out, 4000), 0);
    // The 5 bytes of the good run are gone, so a refused buffer leaves no old data in out.
    EXPECT_EQ(out.GetSize(), 0u);
    // All 4001 bytes are present here, so the refusal comes from the limit of 4000, and it is
    // logged with a different text from the three cases above.
    const auto tooLong = build({4001}, 5000);
    EXPECT_EQ(KplDecomposePackets(tooLong.data(), tooLong.size(), out, 4000), 0);
    const std::string stamp = "2024/03/03  09:05:07  ";
    EXPECT_EQ(dir.Dir().Read("Game20240303.log"),
              stamp + "packet decompose error! len = 0\r\n" + stamp + "packet decompose error! len = -1\r\n" + stamp +
                  "packet decompose error! len = 50\r\n" + stamp + "packet length error! len = 4001\r\n");
    KplLogInit(nullptr, 0);
}

TEST(KplWireFormat, DecodeRefusesShortOrInconsistentBuffers) {
    // Both pointers start non-null, so the null checks below prove that a failed decode clears
    // them.
    std::unique_ptr<KplEnvelope> env = std::make_unique<KplEnvelope>();
    std::unique_ptr<KplMessage> msg = std::make_unique<KplMessage>();
    const uint8_t few[10] = {};
    EXPECT_EQ(KplDecodeMessage(few, sizeof few, env, msg, FixtureKey(), 128, KPL_CIPHER_AES, 0, 4000), 0);
    EXPECT_EQ(env, nullptr);
    EXPECT_EQ(msg, nullptr);

    // A reassembled buffer whose message claims a longer body than decoded.
    CKplByteBuffer encoded, composed;
    KplMessage m = Message(9, "abcd");
    CKplByteBuffer serialized;
    KplSerializeMessage(m, serialized);
    // Offset 24 holds the body length, just ahead of the body at 28. It goes from 4 to 5 before
    // the codec runs, so the encoding stays valid and the inconsistency shows up once the message
    // is decoded.
    KplStoreI32(serialized.GetData(24), 5);
    CKplCodec codec(FixtureKey(), 128, KPL_CIPHER_AES, 0);
    ASSERT_EQ(codec.Run(serialized, KPL_CODEC_ENCODE), 1);
    KplComposePackets(serialized, composed, 4000);
    // The pieces of a reassembled buffer start after 24 bytes, filled with zeros here. The 10-byte
    // buffer above is shorter than that prefix.
    std::vector<uint8_t> reassembled(24, 0);
    reassembled.insert(reassembled.end(), composed.GetData(), composed.GetData() + composed.GetSize());
    EXPECT_EQ(
        KplDecodeMessage(reassembled.data(), reassembled.size(), env, msg, FixtureKey(), 128, KPL_CIPHER_AES, 0, 4000),
        0);
}

// A message deciphered straight into its body ends where its length says,
// whether the body ends in the data's last block, on a block boundary or
// blocks before the data does (a serialized message with bytes after it).
TEST(KplWireFormat, DecodedBodyEndsAtItsLengthWhereverTheDataEnds) {
    for (const size_t bodyBytes : {1, 15, 16, 17, 100, 1424}) {
        for (const size_t trailing : {0, 1, 16, 33}) {
            SCOPED_TRACE(std::to_string(bodyBytes) + " + " + std::to_string(trailing));
            std::vector<uint8_t> body(bodyBytes);
            for (size_t i = 0; i < bodyBytes; ++i) body[i] = static_cast<uint8_t>(i * 7 + 1);
            CKplByteBuffer encoded;
            KplSerializeMessage(KplMessage(77, body.data(), static_cast<int32_t>(bodyBytes)), encoded);
            // Added after serializing but before encoding, so the message's length does not count
            // these bytes while the cipher covers them.
            for (size_t i = 0; i < trailing; ++i) encoded.Append("\xEE", 1);
            CKplCodec writer(FixtureKey(), 128, KPL_CIPHER_AES, 0);
            ASSERT_EQ(writer.Run(encoded, KPL_CODEC_ENCODE), 1);

            CKplCodec reader(FixtureKey(), 128, KPL_CIPHER_AES, 0);
            CKplByteBuffer scratch;
            KplMessage decoded;
            ASSERT_EQ(KplDecodePieces(encoded.GetData(), encoded.GetSize(), scratch, reader, decoded), 1);
            EXPECT_EQ(decoded.header.messageId, 77);
            ASSERT_EQ(decoded.bodyLength, static_cast<int32_t>(bodyBytes));
            EXPECT_EQ(std::vector<uint8_t>(decoded.body.get(), decoded.body.get() + bodyBytes), body);
        }
    }
}

TEST(KplWireFormat, CopyAndFreeMessage) {
    KplMessage a = Message(3, "body");
    KplMessage b;
    KplCopyMessage(b, a);
    EXPECT_EQ(b.header.messageId, 3);
    EXPECT_EQ(Body(b), "body");
    EXPECT_NE(b.body.get(), a.body.get());
    KplFreeMessageBody(a);
    EXPECT_EQ(a.body, nullptr);
    EXPECT_EQ(a.bodyLength, 0);
    // Copying a message without a body has to drop the body b already had, not keep it.
    KplCopyMessage(b, a);
    EXPECT_EQ(b.body, nullptr);
    EXPECT_EQ(b.bodyLength, 0);
}

}  // namespace

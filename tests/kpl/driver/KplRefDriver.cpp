// The side of the reference cross-check that runs our code: tests/kpl/kpl_ref.py
// hands it files and compares what comes back.
//
//   kpl_ref_driver encode IN OUT   IN: records {id, wanted, compress flags, L, body};
//                                  OUT: the frames of each, one peer's counters
//   kpl_ref_driver decode IN OUT   IN: a frame stream; OUT: records
//                                  {envelope id, wanted, message id, L, body}
//   kpl_ref_driver base64 IN OUT   IN: {L, bytes}...; OUT: {L, base64 text}...
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kpl/Base64.h"
#include "kpl/KplByteBuffer.h"
#include "kpl/KplEndian.h"
#include "kpl/KplFrame.h"
#include "kpl/KplFrameReceiver.h"
#include "kpl/KplPackets.h"

namespace {

// Encode encrypts with this key and Decode is configured with it, so the script must use the same
// 16 bytes (the 128 bits Encode passes) on its side.
const uint8_t kKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// A path that can't be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void PutI32(std::vector<uint8_t>& out, int32_t v) {
    uint8_t w[4];
    KplStoreI32(w, v);
    out.insert(out.end(), w, w + 4);
}

// One writer serves the whole run, so message ids and counters carry on from record to record.
// Each message is encoded with the key first, then composed into pieces, then cut into frames;
// each step reads the buffer the step before filled.
int Encode(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    KplFrameWriter writer;
    for (size_t pos = 0; pos + 16 <= in.size();) {
        const int32_t id = KplLoadI32(&in[pos]);
        const int32_t wanted = KplLoadI32(&in[pos + 4]);
        const uint32_t compress = KplLoadU32(&in[pos + 8]);
        const int32_t length = KplLoadI32(&in[pos + 12]);
        pos += 16;
        // pos never passes in.size() here, so the subtraction can't wrap. With 20 bytes of input
        // and L = 5, the header leaves 4 bytes, 5 > 4, and the run fails before the body is
        // touched.
        if (length < 0 || static_cast<size_t>(length) > in.size() - pos) return 1;
        const KplMessage message(id, in.data() + pos, length);
        pos += static_cast<size_t>(length);
        CKplByteBuffer encoded, composed, frames;
        if (!KplEncodeMessage(message, kKey, 128, KPL_CIPHER_AES, compress, encoded)) return 1;
        KplComposePackets(encoded, composed, KPL_MAX_PIECE_SIZE);
        // The envelope id comes from the writer's own sequence and is separate from the record's
        // id, which travels inside the message. Decode reports both.
        if (!writer.WriteFragments(composed.GetData(), composed.GetSize(), writer.NextMessageId(), KPL_FRAG_MESSAGE,
                                   wanted, true, frames)) {
            return 1;
        }
        out.insert(out.end(), frames.GetData(), frames.GetData() + frames.GetSize());
    }
    return 0;
}

// Feeds the whole stream at once, then drains it with Next until nothing more comes out. Any
// outcome other than accepted or delivered ends the run with 1.
int Decode(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    KplReceiverConfig config;
    config.key = kKey;
    KplFrameReceiver receiver(config);
    receiver.Feed(in.data(), in.size());
    KplReceiveOutcome o;
    while (receiver.Next(o)) {
        // An accepted frame has no finished message to report yet, so it adds no record.
        if (o.kind == KplReceiveKind::kAccepted) continue;
        if (o.kind != KplReceiveKind::kDelivered) {
            std::fprintf(stderr, "frame at %llu: %s %s\n", static_cast<unsigned long long>(o.streamOffset),
                         KplReceiveKindName(o.kind), KplReceiveReasonName(o.reason));
            return 1;
        }
        PutI32(out, o.envelope->messageId);
        PutI32(out, o.envelope->responseWanted);
        PutI32(out, o.message->header.messageId);
        PutI32(out, o.message->bodyLength);
        // An empty body writes only its length of 0, and the body pointer is left alone.
        if (o.message->bodyLength)
            out.insert(out.end(), o.message->body.get(), o.message->body.get() + o.message->bodyLength);
    }
    // Bytes still buffered mean the stream stopped inside a frame, which counts as failure even if
    // every earlier message was delivered.
    return receiver.Buffered() == 0 ? 0 : 1;
}

int Base64(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    CBase64 coder;
    for (size_t pos = 0; pos + 4 <= in.size();) {
        const int32_t length = KplLoadI32(&in[pos]);
        pos += 4;
        if (length < 0 || static_cast<size_t>(length) > in.size() - pos) return 1;
        std::vector<uint8_t> text;
        coder.EncodeBytes(std::vector<uint8_t>(in.begin() + static_cast<std::ptrdiff_t>(pos),
                                               in.begin() + static_cast<std::ptrdiff_t>(pos) + length),
                          text);
        pos += static_cast<size_t>(length);
        // The length written is that of the encoded text, not of the input: 3 bytes in give 4 out.
        PutI32(out, static_cast<int32_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kpl_ref_driver encode|decode|base64 IN OUT\n");
        return 2;
    }
    const std::string mode = argv[1];
    const std::vector<uint8_t> in = ReadAll(argv[2]);
    std::vector<uint8_t> out;
    // A mode that matches none of the three names leaves 2 here, the same code as wrong usage; bad
    // input gives 1.
    int rc = 2;
    if (mode == "encode") rc = Encode(in, out);
    if (mode == "decode") rc = Decode(in, out);
    if (mode == "base64") rc = Base64(in, out);
    // OUT is opened only after success, so a failed run neither creates nor truncates it.
    if (rc != 0) return rc;
    std::ofstream(argv[3], std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return 0;
}

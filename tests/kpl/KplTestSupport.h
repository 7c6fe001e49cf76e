#pragma once
// Shared by the kpl suites: the fixture key, hex helpers, and the whole send
// path of one message into frames.
#include <cstdint>
#include <string>
#include <vector>

#include "kpl/KplByteBuffer.h"
#include "kpl/KplCipher.h"
#include "kpl/KplFrame.h"
#include "kpl/KplMessage.h"
#include "kpl/KplPackets.h"

namespace kpl_test {

// 000102...0f: the key the fixtures are written with.
inline const uint8_t* FixtureKey() {
    static const uint8_t key[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    return key;
}

// Request 201001, empty body, AES, response wanted, message id 1, sequence 1.
inline constexpr const char kFixtureFrame[] =
    "8c000000 01000000 01000000 01000000 5eba4c6d 00000000 00000000 01000000"
    "01000000 01000000 00000000 01000000 00000000 00000000 54000000 00010000"
    "30000000 00000000 00000000 40000000 8bd7c82b f357e8c6 dabdb0b8 bbb8b303"
    "f0f90c6f 4c7a775d af8b6ee8 26aa637d c6a13b37 878f5b82 6f4f8162 a1c8d879"
    "c6a13b37 878f5b82 6f4f8162 a1c8d879";

inline std::vector<uint8_t> FromHex(const std::string& text) {
    std::vector<uint8_t> out;
    int high = -1;
    for (char c : text) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

inline std::vector<uint8_t> Bytes(const CKplByteBuffer& b) {
    return b.GetSize() ? std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetSize()) : std::vector<uint8_t>{};
}

struct SendOptions {
    uint32_t cipherFlags = KPL_CIPHER_AES;
    uint32_t compressFlags = 0;
    int32_t type = KPL_FRAG_MESSAGE;
    int32_t responseWanted = 0;
    bool crc = true;
};

// Serialize, encode, compose and frame one message with the writer's next
// message id (or the id given, for a response).
inline std::vector<uint8_t> Frames(KplFrameWriter& writer, const KplMessage& message, const SendOptions& o = {},
                                   int32_t messageId = 0) {
    CKplByteBuffer encoded, composed, out;
    if (!KplEncodeMessage(message, FixtureKey(), 128, o.cipherFlags, o.compressFlags, encoded)) return {};
    KplComposePackets(encoded, composed, KPL_MAX_PIECE_SIZE);
    const int32_t id = messageId ? messageId : writer.NextMessageId();
    writer.WriteFragments(composed.GetData(), composed.GetSize(), id, o.type, o.responseWanted, o.crc, out);
    return Bytes(out);
}

inline KplMessage Message(int32_t id, const std::string& body) {
    return KplMessage(id, body.data(), static_cast<int32_t>(body.size()));
}

inline std::string Body(const KplMessage& m) {
    return m.body ? std::string(reinterpret_cast<const char*>(m.body.get()), static_cast<size_t>(m.bodyLength))
                  : std::string();
}

}  // namespace kpl_test

/*
 * Turns lobby messages into flat byte packets and back. Encoding writes the nine head words in
 * order and appends the data; parsing reads the same words at fixed offsets, so the two must
 * change together. Parsing stops at the first failed check and returns its verdict, which can then
 * be turned into text.
 */
#include "platform/LobbyPacket.h"

namespace platform {
namespace {

// The caller must have checked that four bytes exist at `at`. Each byte is widened before its
// shift, so a high top byte cannot land in a sign bit. Bytes 56 4C 4E 4B give 0x4B4E4C56 on a host
// of either byte order.
uint32_t ReadWord(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

void WriteWord(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

const char* LobbyPacketVerdictName(LobbyPacketVerdict verdict) {
    switch (verdict) {
        case LobbyPacketVerdict::Accepted: return "accepted";
        case LobbyPacketVerdict::ShortHead: return "short head";
        case LobbyPacketVerdict::BadMagic: return "bad magic";
        case LobbyPacketVerdict::UnknownKind: return "unknown kind";
        case LobbyPacketVerdict::BadHandle: return "bad window handle";
        case LobbyPacketVerdict::Oversize: return "oversize";
        case LobbyPacketVerdict::LengthMismatch: return "head and length disagree";
        case LobbyPacketVerdict::DataOnNonCopy: return "data on a post or ack";
    }
    return "unknown";
}

LobbyPacketVerdict ParseLobbyPacket(std::span<const uint8_t> bytes, LobbyPacket& out) {
    if (bytes.size() < kLobbyHeadBytes) return LobbyPacketVerdict::ShortHead;
    LobbyHead head;
    head.magic = ReadWord(bytes, 0);
    if (head.magic != kLobbyMagic) return LobbyPacketVerdict::BadMagic;
    const uint32_t kind = ReadWord(bytes, 4);
    // Checked as a plain number before the cast, so head.kind only ever holds a named kind.
    if (kind < 1 || kind > 3) return LobbyPacketVerdict::UnknownKind;
    head.kind = static_cast<LobbyKind>(kind);
    head.sender = ReadWord(bytes, 8);
    head.target = ReadWord(bytes, 12);
    // A sender of 0 passes, since a message may come from no window; a target of 0 does not.
    if (!IsLobbyHandle(head.target) || head.sender >= 0x80000000u) return LobbyPacketVerdict::BadHandle;
    head.message = ReadWord(bytes, 16);
    head.wparam = ReadWord(bytes, 20);
    head.lparam = ReadWord(bytes, 24);
    head.dataBytes = ReadWord(bytes, 28);
    head.sequence = ReadWord(bytes, 32);
    // The count is checked against the limit before it is compared with
    // anything, so no arithmetic on it can wrap.
    if (head.dataBytes > kLobbyMaxDataBytes || bytes.size() > kLobbyMaxPacketBytes) {
        return LobbyPacketVerdict::Oversize;
    }
    // A head announcing 10 data bytes passes only in a packet of exactly 46, so trailing bytes are
    // refused like missing ones.
    if (bytes.size() != kLobbyHeadBytes + head.dataBytes) return LobbyPacketVerdict::LengthMismatch;
    if (head.kind != LobbyKind::CopyData && head.dataBytes != 0) return LobbyPacketVerdict::DataOnNonCopy;
    // First write to `out`: every refusal above leaves the caller's packet as it was.
    out.head = head;
    out.data.assign(bytes.begin() + kLobbyHeadBytes, bytes.end());
    return LobbyPacketVerdict::Accepted;
}

std::vector<uint8_t> EncodeLobbyPacket(const LobbyHead& head, std::span<const uint8_t> data) {
    std::vector<uint8_t> out;
    out.reserve(kLobbyHeadBytes + data.size());
    WriteWord(out, head.magic);
    WriteWord(out, static_cast<uint32_t>(head.kind));
    WriteWord(out, head.sender);
    WriteWord(out, head.target);
    WriteWord(out, head.message);
    WriteWord(out, head.wparam);
    WriteWord(out, head.lparam);
    // Taken from `data`, not head.dataBytes, so a stale count in the head cannot contradict the
    // packet's length.
    WriteWord(out, static_cast<uint32_t>(data.size()));
    WriteWord(out, head.sequence);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace platform

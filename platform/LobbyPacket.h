#pragma once
// One packet of the lobby link: a fixed 36-byte head of nine little-endian
// 32-bit words, then the copy-data bytes.
//
//   +0 magic        kLobbyMagic
//   +4 kind         1 post, 2 copy-data, 3 ack
//   +8 sender       window handle of the sender (0: none)
//  +12 target       window handle it is for
//  +16 message      the posted message id, or the copy-data's dwData
//  +20 wparam
//  +24 lparam       for an ack: the receiver's result
//  +28 dataBytes    copy-data bytes after the head (0 for posts and acks)
//  +32 sequence     the sender's count; an ack repeats the one it answers
//
// The parser is pure and trusts nothing: it is the fuzz target.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr uint32_t kLobbyMagic = 0x4B4E4C56;  // "VLNK" read as little-endian bytes
inline constexpr size_t kLobbyHeadBytes = 36;
inline constexpr size_t kLobbyMaxDataBytes = 65536;
inline constexpr size_t kLobbyMaxPacketBytes = kLobbyHeadBytes + kLobbyMaxDataBytes;

// Window handles on the link: non-zero and below 2^31.
inline constexpr bool IsLobbyHandle(uint32_t handle) { return handle != 0 && handle < 0x80000000u; }

enum class LobbyKind : uint32_t {
    Post = 1,
    CopyData = 2,
    Ack = 3,
};

struct LobbyHead {
    uint32_t magic = kLobbyMagic;
    LobbyKind kind = LobbyKind::Post;
    uint32_t sender = 0;
    uint32_t target = 0;
    uint32_t message = 0;
    uint32_t wparam = 0;
    uint32_t lparam = 0;
    uint32_t dataBytes = 0;
    uint32_t sequence = 0;
};

enum class LobbyPacketVerdict {
    Accepted,
    ShortHead,  // fewer bytes than a head
    BadMagic,
    UnknownKind,
    BadHandle,       // a target that is no window handle, or a sender above 2^31
    Oversize,        // more copy-data bytes than the link carries
    LengthMismatch,  // the head's byte count disagrees with the packet's length
    DataOnNonCopy,   // a post or an ack with data bytes
};

const char* LobbyPacketVerdictName(LobbyPacketVerdict verdict);

struct LobbyPacket {
    LobbyHead head;
    std::vector<uint8_t> data;  // dataBytes bytes
};

// Parses one whole packet; `out` is filled only when Accepted.
[[nodiscard]] LobbyPacketVerdict ParseLobbyPacket(std::span<const uint8_t> bytes, LobbyPacket& out);

// The packet's bytes: the head with dataBytes set from `data`, then `data`.
std::vector<uint8_t> EncodeLobbyPacket(const LobbyHead& head, std::span<const uint8_t> data = {});

}  // namespace platform

// Lobby link packets fed as arbitrary bytes: the parser must accept or name a
// refusal without reading past the input, and whatever it accepts must
// encode back to exactly the bytes it came from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/LobbyPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    platform::LobbyPacket packet;
    if (platform::ParseLobbyPacket(bytes, packet) != platform::LobbyPacketVerdict::Accepted) return 0;
    if (packet.data.size() != packet.head.dataBytes || packet.data.size() > platform::kLobbyMaxDataBytes) {
        std::abort();
    }
    if (!platform::IsLobbyHandle(packet.head.target)) std::abort();
    const std::vector<uint8_t> again = platform::EncodeLobbyPacket(packet.head, packet.data);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    return 0;
}

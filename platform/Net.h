#pragma once
// The few socket questions the Kpl utilities ask: turning host text into an
// IPv4 address, and whether a socket is connected and for how long.
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// An IPv4 endpoint with both fields in network byte order, as a socket
// address carries them.
struct Ipv4Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;
};

// "" is the any-address; a dotted address is taken as it stands; anything
// else is looked up as a host name (its first IPv4 address). False when the
// name cannot be resolved.
[[nodiscard]] bool ResolveIpv4(const std::string& host, uint32_t& addressNetworkOrder);

uint16_t HostToNetwork16(uint16_t value);
uint32_t HostToNetwork32(uint32_t value);

// Seconds since the socket was noted connected (0 when it is connected but was
// never noted), or -1 when the descriptor has no peer.
int SocketConnectedSeconds(int fd);

// The socket layer notes a connection when it completes and forgets the
// descriptor when it closes it; the age comes from the current clock.
void NoteSocketConnected(int fd);
void ForgetSocket(int fd);
// The connection ended (end of stream, error, shutdown): the descriptor reads
// as not connected until it is noted connected again or forgotten.
void NoteSocketDisconnected(int fd);

// For tests: while a hook is set, a host name (never a dotted address) for
// which it returns true does not resolve. Null removes it.
void SetUnresolvableHostHook(std::function<bool(const std::string& host)> hook);

}  // namespace platform

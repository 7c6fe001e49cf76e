// The proxy protocols of CProxySocket, without a socket.
#include <cstring>
#include <vector>

#include "kpl/Base64.h"
#include "kpl/ProxySocket.h"

namespace {

constexpr char kHttpPrefix[] = "HTTP/";

// High byte first, whatever the host's order: 8080 (0x1F90) goes out as 1F 90.
void PutPort(std::string& out, uint16_t port) {
    out.push_back(static_cast<char>(port >> 8));
    out.push_back(static_cast<char>(port & 0xff));
}

// The value already lies in memory in network order, so its bytes are copied without a swap.
void PutAddress(std::string& out, uint32_t addressNetworkOrder) {
    uint8_t b[4];
    std::memcpy(b, &addressNetworkOrder, 4);
    out.append(reinterpret_cast<const char*>(b), 4);
}

std::string Dotted(uint32_t addressNetworkOrder) {
    uint8_t b[4];
    std::memcpy(b, &addressNetworkOrder, 4);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

// The unsigned type matters: as signed chars, bytes from 0x80 up would be negative and count as
// control characters.
bool HasControl(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

}  // namespace

// Credentials without a user name count as none. The object does no input or output itself: Begin
// and Feed fill out with the bytes to send, and Want says how many reply bytes to read next.
CProxyHandshake::CProxyHandshake(int type, const ProxyTarget& target, bool useCredentials, const std::string& user,
                                 const std::string& password)
    : type_(type),
      target_(target),
      useCredentials_(useCredentials && !user.empty()),
      user_(user),
      password_(password) {}

// With step_ at 0, Want asks for nothing and Feed refuses further bytes.
CProxyHandshake::Status CProxyHandshake::Fail(int error) {
    error_ = error;
    step_ = 0;
    reply_.clear();
    return Status::kFailed;
}

CProxyHandshake::Status CProxyHandshake::Begin(std::string& out) {
    out.clear();
    // An address of 0 means the proxy is to resolve the name itself.
    const bool byName = target_.address == 0;
    // A length that would wrap its byte, or a line break that would add
    // headers, fails before anything is sent.
    if (byName && (target_.name.empty() || target_.name.size() > 255)) return Fail(PROXY_ERR_HANDSHAKE);
    // Checked even when an address is given, because the HTTP request prefers the name. It also
    // keeps out a zero byte, which would end a SOCKS4 name early.
    if (HasControl(target_.name)) return Fail(PROXY_ERR_HANDSHAKE);
    if (useCredentials_ && (user_.size() > 255 || password_.size() > 255)) return Fail(PROXY_ERR_HANDSHAKE);
    reply_.clear();
    replyLength_ = 0;
    switch (type_) {
        case PROXY_SOCKS4:
        case PROXY_SOCKS4A:
            // Version 4, command 1 (connect), then port and address; the single 0 after the
            // address ends an empty user id.
            out.push_back(4);
            out.push_back(1);
            PutPort(out, target_.port);
            if (!byName) {
                PutAddress(out, target_.address);
                out.push_back(0);
            } else {
                out.append("\0\0\0\1", 4);
                out.push_back(0);
                out += target_.name;
                out.push_back(0);
            }
            replyLength_ = 8;
            break;
        case PROXY_SOCKS5:
            // Version, number of methods, then the methods: 2 is user name and password, 0 is no
            // authentication. Method 2 is offered only when there are credentials to answer it
            // with.
            out = useCredentials_ ? std::string("\5\2\2\0", 4) : std::string("\5\1\0", 3);
            replyLength_ = 2;
            break;
        case PROXY_HTTP: {
            const std::string host = target_.name.empty() ? Dotted(target_.address) : target_.name;
            const std::string hostPort = host + ":" + std::to_string(target_.port);
            out = "CONNECT " + hostPort + " HTTP/1.1\r\nHost: " + hostPort + "\r\n";
            if (useCredentials_) {
                const std::string pair = user_ + ":" + password_;
                std::vector<uint8_t> text;
                CBase64 coder;
                // The bytes form: one line, however long the pair is.
                if (!coder.EncodeBytes(std::vector<uint8_t>(pair.begin(), pair.end()), text))
                    return Fail(PROXY_ERR_HANDSHAKE);
                out += "Proxy-Authorization: Basic ";
                out.append(text.begin(), text.end());
                out += "\r\n";
            }
            out += "\r\n";
            replyLength_ = PROXY_HTTP_REPLY_LIMIT;
            break;
        }
        default: return Fail(PROXY_ERR_HANDSHAKE);
    }
    step_ = 1;
    return Status::kSend;
}

// Reading more than this would take bytes that belong to the tunnelled stream. The subtraction
// cannot wrap, as Feed never stores more than was wanted.
size_t CProxyHandshake::Want() const {
    if (step_ == 0 || isDone_) return 0;
    if (type_ == PROXY_HTTP) return 1;  // the end of the header shows only byte by byte
    return replyLength_ - reply_.size();
}

CProxyHandshake::Status CProxyHandshake::Feed(const uint8_t* bytes, size_t count, std::string& out) {
    out.clear();
    if (step_ == 0 || isDone_) return Fail(PROXY_ERR_HANDSHAKE);  // data before the handshake began
    if (count == 0) return Status::kMore;
    // Bytes beyond the wanted count are dropped and not reported to the caller.
    if (count > Want()) count = Want();
    reply_.append(reinterpret_cast<const char*>(bytes), count);
    if (type_ == PROXY_HTTP) return HttpByte();
    if (reply_.size() < replyLength_) return Status::kMore;
    const auto* r = reinterpret_cast<const uint8_t*>(reply_.data());
    if (type_ == PROXY_SOCKS4 || type_ == PROXY_SOCKS4A) {
        // A granted SOCKS4 reply starts with 0 and 90; its other six bytes are read only to clear
        // them from the stream.
        if (r[0] != 0 || r[1] != 90) return Fail(PROXY_ERR_HANDSHAKE);
        isDone_ = true;
        step_ = 0;
        return Status::kDone;
    }
    return SocksFive(out);
}

// For "a.com" and port 80 this gives 05 01 00 03 05, the five letters, then 00 50. The length fits
// its byte because Begin refused empty names and those over 255.
void CProxyHandshake::SocksFiveRequest(std::string& out) const {
    out = std::string("\5\1\0", 3);
    if (target_.address != 0) {
        out.push_back(1);
        PutAddress(out, target_.address);
    } else {
        out.push_back(3);
        out.push_back(static_cast<char>(target_.name.size()));
        out += target_.name;
    }
    PutPort(out, target_.port);
}

// Step 1 reads the chosen method, step 2 the login result, step 3 the connect reply. Step 2 is
// skipped when the proxy asks for no login.
CProxyHandshake::Status CProxyHandshake::SocksFive(std::string& out) {
    const auto* r = reinterpret_cast<const uint8_t*>(reply_.data());
    switch (step_) {
        case 1:
            if (r[0] != 5 || r[1] == 0xff) return Fail(PROXY_ERR_SOCKS5_REFUSED);
            if (r[1] == 0) {
                SocksFiveRequest(out);
                step_ = 3;
                // Five bytes are the least that tell the whole length: four of header and the
                // first address byte, which for a name is its length.
                replyLength_ = 5;
            } else if (r[1] == 2) {
                if (!useCredentials_) return Fail(PROXY_ERR_NO_CREDENTIALS);
                out.push_back(1);
                out.push_back(static_cast<char>(user_.size()));
                out += user_;
                out.push_back(static_cast<char>(password_.size()));
                out += password_;
                step_ = 2;
                replyLength_ = 2;
            } else {
                return Fail(PROXY_ERR_AUTH_METHOD);
            }
            // Cleared only after the last use of r, which points into this buffer; the next reply
            // is then counted from zero.
            reply_.clear();
            return Status::kSend;
        case 2:
            if (r[1] != 0) return Fail(PROXY_ERR_AUTH_REJECTED);
            SocksFiveRequest(out);
            step_ = 3;
            replyLength_ = 5;
            reply_.clear();
            return Status::kSend;
        case 3:
            // A length of 5 marks the first part of the reply. The lengths set below are 7 or
            // more, so the second pass goes on to the end.
            if (replyLength_ == 5) {
                if (r[0] != 5 || r[1] != 0) return Fail(PROXY_ERR_HANDSHAKE);
                switch (r[3]) {
                    case 1: replyLength_ = 10; break;
                    // Four header bytes, one length byte, the name and two port bytes: a name of 9
                    // makes 16. An IPv4 address makes 4 + 4 + 2 = 10, an IPv6 address 4 + 16 + 2 =
                    // 22.
                    case 3: replyLength_ = 7 + static_cast<size_t>(r[4]); break;
                    case 4: replyLength_ = 22; break;
                    default: return Fail(PROXY_ERR_HANDSHAKE);
                }
                // The five bytes stay in reply_, so for an IPv4 reply Want now asks for the other
                // five.
                return Status::kMore;
            }
            isDone_ = true;
            step_ = 0;
            return Status::kDone;
        default: return Fail(PROXY_ERR_HANDSHAKE);
    }
}

CProxyHandshake::Status CProxyHandshake::HttpByte() {
    const size_t n = reply_.size();
    // Only as much of the prefix as has arrived is compared, so a reply in another protocol fails
    // at its first wrong byte.
    const size_t common = n < sizeof kHttpPrefix - 1 ? n : sizeof kHttpPrefix - 1;
    if (reply_.compare(0, common, kHttpPrefix, common) != 0) return Fail(PROXY_ERR_HANDSHAKE);
    const size_t lineEnd = reply_.find("\r\n");
    if (lineEnd != std::string::npos) {
        const size_t space = reply_.find(' ');
        // The first digit of the status code decides: "HTTP/1.1 200 OK" passes, while "HTTP/1.1
        // 407" fails as soon as its line ends, without waiting for the headers.
        if (space == std::string::npos || space + 1 >= lineEnd || reply_[space + 1] != '2')
            return Fail(PROXY_ERR_HANDSHAKE);
    }
    if (n >= 4 && reply_.compare(n - 4, 4, "\r\n\r\n") == 0) {
        isDone_ = true;
        step_ = 0;
        return Status::kDone;
    }
    // Tested after the blank line, so a header that ends exactly at the limit is still accepted.
    if (n >= PROXY_HTTP_REPLY_LIMIT) return Fail(PROXY_ERR_HANDSHAKE);
    return Status::kMore;
}

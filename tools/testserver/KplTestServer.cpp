/*
 * Accepts one client at a time on its own thread, cuts the byte stream into length-prefixed frames
 * and joins frames with the same message id until the last one completes a request. Callers wait
 * for requests, script answers that go out as soon as a request is parsed, or build frames with
 * Frames and send them with Push. mutex_ guards the receiving state, sendMutex_ the client
 * descriptor and the sending. A scripted answer takes sendMutex_ while mutex_ is held, so taking
 * them in the opposite order can deadlock.
 */
#include "tools/testserver/KplTestServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "kpl/KplByteBuffer.h"
#include "kpl/KplEndian.h"
#include "kpl/KplPackets.h"

namespace kpl_test {

namespace {

// The next whole length-prefixed frame of `bytes` from `at` (moved past it):
// its start and its length word, false while it is not all there.
bool NextFrame(const std::vector<uint8_t>& bytes, size_t& at, const uint8_t*& frame, int32_t& n) {
    // The length word does not count itself: a length of 10 needs 14 bytes here. On false, `at`
    // stays put, so the same frame is tried again when more bytes have come.
    const size_t avail = bytes.size() - at;
    if (avail < 4) return false;
    frame = bytes.data() + at;
    n = KplLoadI32(frame);
    // The sign is tested before the cast: -1 as size_t plus 4 would wrap to 3 and pass the size
    // check.
    if (n < 0 || avail < static_cast<size_t>(n) + 4) return false;
    at += static_cast<size_t>(n) + 4;
    return true;
}

// Reassembles one message's frames and decodes it into r: the frames'
// headers and piece lengths, and once it decodes the message's id, body and
// cipher flags (false when it does not).
bool DecodeParts(const std::vector<Frame>& parts, int32_t frameMessageId, CKplCodec& codec, ServerRequest& r) {
    // The decoder gets one envelope followed by every frame's piece, each starting at its piece
    // length word; the fragment headers are left out.
    CKplByteBuffer reassembled;
    KplEnvelope env;
    env.messageId = frameMessageId;
    env.Store(reassembled.Grow(KplEnvelope::kWireSize));
    for (const Frame& f : parts) {
        // Headers and lengths are recorded before decoding, so r keeps them even when the message
        // does not decode.
        r.headers.push_back(KplFragmentHeader::Load(f.data() + 4));
        r.pieceLengths.push_back(KplLoadI32(f.data() + KplFragmentHeader::kPieceLengthAt));
        reassembled.Append(f.data() + KplFragmentHeader::kPieceLengthAt, f.size() - KplFragmentHeader::kPieceLengthAt);
    }
    std::unique_ptr<KplEnvelope> envelope;
    std::unique_ptr<KplMessage> message;
    KplDecodeTrace trace;
    if (!KplDecodeMessage(reassembled.GetData(), reassembled.GetSize(), envelope, message, codec, KPL_MAX_PIECE_SIZE,
                          &trace))
        return false;
    r.requestId = message->header.messageId;
    if (message->body) r.body.assign(reinterpret_cast<const char*>(message->body.get()), message->bodyLength);
    r.cipherFlags = static_cast<uint32_t>(trace.cipher.stepFlags);
    return true;
}

}  // namespace

// Each codec is used under its own lock: decodeCodec_ under mutex_, encodeCodec_ under
// encodeMutex_ and sentCodec_ under sendMutex_.
KplTestServer::KplTestServer(const uint8_t* key)
    : key_(key),
      decodeCodec_(key, 128, KPL_CIPHER_AES, 0),
      encodeCodec_(key, 128, KPL_CIPHER_AES, 0),
      sentCodec_(key, 128, KPL_CIPHER_AES, 0) {
    if (listener_.IsListening()) thread_ = std::thread([this] { Run(); });
}

KplTestServer::~KplTestServer() {
    // Set before CloseClient, which otherwise waits up to two seconds for a connection. isReading_
    // is set as well, so that a paused Serve wakes and sees the closing flag.
    isClosing_ = true;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        isReading_ = true;
        changed_.notify_all();
    }
    listener_.Close();
    CloseClient();
    if (thread_.joinable()) thread_.join();
    // Closed only after the join, because the server thread may use the descriptor until then.
    if (clientFd_ >= 0) close(clientFd_);
}

void KplTestServer::Run() {
    for (;;) {
        const int fd = listener_.Accept();
        if (fd < 0) return;
        const int one = 1;
        // Small frames go out at once instead of being held back to be joined with later ones.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // A new connection starts with its greeting; what the last one
            // left unfinished is dropped.
            parsed_ = received_.size();
            // Parts are keyed by message id alone, so a leftover part would be joined to a new
            // message with the same id. received_ and requests_ stay, and their counts run on
            // across connections.
            pending_.clear();
            greetingSeen_ = false;
            hasClientEnded_ = false;
        }
        {
            std::lock_guard<std::mutex> guard(sendMutex_);
            // The ended connection's descriptor stays until now, so that a
            // push in between fails at once instead of waiting.
            if (clientFd_ >= 0) close(clientFd_);
            clientFd_ = fd;
            accepted_.notify_all();
        }
        Serve(fd);
        if (isClosing_ || !isAcceptingReconnects_.load()) return;
        {
            std::lock_guard<std::mutex> guard(sendMutex_);
            shutdown(fd, SHUT_RDWR);
        }
        // Called with neither mutex held, so the observer may call back into the server.
        if (ServerObserver* observer = observer_.load()) observer->OnClientEnd();
    }
}

void KplTestServer::Serve(int fd) {
    uint8_t chunk[65536];
    for (;;) {
        {
            // While reading is paused nothing leaves the socket, so its receive buffer can fill
            // and hold up the client's sends.
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return isReading_ || isClosing_; });
        }
        if (isClosing_) return;
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // An orderly end and a receive error both count as the client's end.
            if (n <= 0) {
                hasClientEnded_ = true;
                changed_.notify_all();
                return;
            }
            received_.insert(received_.end(), chunk, chunk + n);
            Parse();
            changed_.notify_all();
        }
        Notify();
    }
}

// Swaps the queues out under the lock and calls the observer after releasing it, so that a
// callback may use Script or Requests. Within a batch, greetings come before requests.
void KplTestServer::Notify() {
    ServerObserver* observer = observer_.load();
    if (observer == nullptr) return;
    std::vector<std::string> greetings;
    std::vector<ServerRequest> requests;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        greetings.swap(newGreetings_);
        requests.swap(newRequests_);
    }
    for (const std::string& g : greetings) observer->OnGreeting(g);
    for (const ServerRequest& r : requests) observer->OnRequest(r);
}

// Runs with mutex_ held. parsed_ moves past whole frames only, so a frame split between two
// receives is taken up when its rest arrives.
void KplTestServer::Parse() {
    const uint8_t* p = nullptr;
    int32_t n = 0;
    while (NextFrame(received_, parsed_, p, n)) {
        if (!greetingSeen_) {  // the raw greeting frame
            greetingSeen_ = true;
            if (observer_.load() != nullptr) newGreetings_.emplace_back(reinterpret_cast<const char*>(p + 4), n);
            continue;
        }
        // Too short to hold a fragment header, which the next line would read past the frame's
        // end.
        if (n < KPL_FRAME_OVERHEAD) continue;
        const KplFragmentHeader h = KplFragmentHeader::Load(p + 4);
        std::vector<Frame>& parts = pending_[h.messageId];
        // The copy includes the length word, because DecodeParts counts its offsets from there.
        parts.emplace_back(p, p + n + 4);
        if (!h.lastFlag) continue;

        ServerRequest r;
        r.frameMessageId = h.messageId;
        r.responseWanted = h.responseWanted;
        r.frames = static_cast<int>(parts.size());
        (void)DecodeParts(parts, h.messageId, decodeCodec_, r);
        pending_.erase(h.messageId);
        // Stored whether or not it decoded, so WaitForRequests counts undecodable messages too.
        requests_.push_back(r);
        if (observer_.load() != nullptr) newRequests_.push_back(r);
        // The answer carries the request's frame message id, which ties it to the request, and the
        // result code in the place of the message id.
        auto it = script_.find(r.requestId);
        if (it != script_.end() && r.responseWanted) {
            FrameOptions o;
            o.pieceSize = it->second.pieceSize;
            o.crc = it->second.crc;
            (void)PushAll(Frames(r.frameMessageId, it->second.resultCode, it->second.body, o));
        }
    }
}

void KplTestServer::Script(int32_t requestId, const ScriptedAnswer& answer) {
    std::lock_guard<std::mutex> guard(mutex_);
    script_[requestId] = answer;
}

std::vector<Frame> KplTestServer::Frames(int32_t frameMessageId, int32_t messageId, const std::string& body,
                                         const FrameOptions& o) {
    KplMessage m(messageId, body.data(), static_cast<int32_t>(body.size()));
    CKplByteBuffer encoded;
    std::lock_guard<std::mutex> guard(encodeMutex_);
    (void)encodeCodec_.Init(key_, 128, o.cipherFlags, o.compressFlags);
    if (!KplEncodeMessage(m, encodeCodec_, encoded)) return {};
    // Pieces of any size the test asks for, also above the client's limit.
    std::vector<Frame> frames;
    // With 2500 encoded bytes and a pieceSize of 1000 the pieces are 1000, 1000 and 500, and only
    // the third has lastFlag. A pieceSize of 0 would never advance pos.
    size_t pos = 0;
    int number = 0;
    const size_t total = encoded.GetSize();
    while (pos < total) {
        const size_t len = std::min(static_cast<size_t>(o.pieceSize), total - pos);
        KplFragmentHeader h;
        h.type = o.type;
        // The sequence runs on from message to message, while fragment numbers start at 1 in each.
        h.sequence = ++nextSequence_;
        h.messageId = frameMessageId;
        h.fragmentNumber = ++number;
        h.lastFlag = pos + len == total ? 1 : 0;
        h.responseWanted = o.responseWanted;
        CKplByteBuffer out;
        KplWriteFrame(h, encoded.GetData(pos), len, o.crc, out);
        frames.emplace_back(out.GetData(), out.GetData() + out.GetSize());
        pos += len;
    }
    return frames;
}

// Holds sendMutex_ for the whole send, so bytes pushed from different threads never mix. Returns
// false if no client connects within two seconds or the connection fails midway.
bool KplTestServer::Push(const Frame& bytes) {
    std::unique_lock<std::mutex> guard(sendMutex_);
    accepted_.wait_for(guard, std::chrono::seconds(2), [this] { return clientFd_ >= 0; });
    // Stamped before the first byte goes: the client may read it before
    // send returns.
    const auto writtenAt = std::chrono::steady_clock::now();
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (clientFd_ < 0) return false;
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a broken
        // connection return an error instead of raising SIGPIPE, which would end the process.
        const ssize_t n = send(clientFd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    if (isReportingSends_.load()) ReportSent(bytes, writtenAt);
    return true;
}

// Runs under Push's sendMutex_, and so does OnSent: an observer that calls Push from there would
// block on itself. The bytes need not be whole frames, since sent_ collects them across pushes.
void KplTestServer::ReportSent(const Frame& bytes, std::chrono::steady_clock::time_point writtenAt) {
    ServerObserver* observer = observer_.load();
    if (observer == nullptr) return;
    sent_.insert(sent_.end(), bytes.begin(), bytes.end());
    size_t at = 0;
    const uint8_t* p = nullptr;
    int32_t n = 0;
    while (NextFrame(sent_, at, p, n)) {
        if (n < KPL_FRAME_OVERHEAD) continue;
        const KplFragmentHeader h = KplFragmentHeader::Load(p + 4);
        std::vector<Frame>& parts = sentParts_[h.messageId];
        parts.emplace_back(p, p + n + 4);
        if (!h.lastFlag) continue;
        ServerRequest decoded;
        const bool isDecoded = DecodeParts(parts, h.messageId, sentCodec_, decoded);
        sentParts_.erase(h.messageId);
        if (!isDecoded) continue;
        SentMessage message;
        message.writtenAt = writtenAt;
        message.type = h.type;
        message.frameMessageId = h.messageId;
        message.messageId = decoded.requestId;
        message.body = std::move(decoded.body);
        observer->OnSent(message);
    }
    // Erased after the loop because p points into sent_. With a 14-byte frame and 6 bytes of the
    // next, `at` is 14 and the 6 bytes wait for a later push.
    sent_.erase(sent_.begin(), sent_.begin() + static_cast<std::ptrdiff_t>(at));
}

// One Push for all frames keeps other senders from getting in between and gives them a single
// writtenAt.
bool KplTestServer::PushAll(const std::vector<Frame>& frames) {
    Frame all;
    for (const Frame& f : frames) all.insert(all.end(), f.begin(), f.end());
    return Push(all);
}

// n is a total since the server started, not a number of further requests.
bool KplTestServer::WaitForRequests(size_t n, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= n; });
}

bool KplTestServer::WaitForBytes(size_t n, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return received_.size() >= n; });
}

// The flag is cleared when the next connection is accepted, so it speaks of the latest connection
// only.
bool KplTestServer::WaitForClientEnd(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return hasClientEnded_; });
}

std::vector<ServerRequest> KplTestServer::Requests() {
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_;
}

std::vector<uint8_t> KplTestServer::Received() {
    std::lock_guard<std::mutex> guard(mutex_);
    return received_;
}

void KplTestServer::CloseClient() {
    std::unique_lock<std::mutex> guard(sendMutex_);
    // The client may have connected before the server thread accepted it.
    if (!isClosing_) accepted_.wait_for(guard, std::chrono::seconds(2), [this] { return clientFd_ >= 0; });
    // Shutdown wakes the server thread's recv but keeps the descriptor number taken, so it cannot
    // be reused while that thread still holds it.
    if (clientFd_ >= 0) shutdown(clientFd_, SHUT_RDWR);
}

void KplTestServer::SetSmallReceiveBuffer() { listener_.SetReceiveBufferBytes(4096); }

// A recv already waiting still delivers one more chunk; the pause takes hold before the next one.
void KplTestServer::StopReading() {
    std::lock_guard<std::mutex> guard(mutex_);
    isReading_ = false;
}

void KplTestServer::Resume() {
    std::lock_guard<std::mutex> guard(mutex_);
    isReading_ = true;
    changed_.notify_all();
}

}  // namespace kpl_test

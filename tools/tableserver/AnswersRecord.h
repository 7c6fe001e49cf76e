#pragma once
// The table server's answers record: one line per message it wrote to the
// client, on the steady clock its record of what it received uses, so that
// the two (and the lobby stand-in's lines) merge in time.
//
//   <µs> answer <request id> <result> <length> <hex>   a response
//   <µs> notify - <id> <length> <hex>                  a notification
//
// <µs> is when the write that finished the message began. A response whose
// request the record never saw names request 0.
//
// Thread rule: any thread; one lock keeps the lines whole and in call order.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "tools/testserver/KplTestServer.h"

namespace tableserver {

// Microseconds on the steady clock, as both records write them.
uint64_t MonotonicUs(std::chrono::steady_clock::time_point at);
// The bytes as lowercase hex digits.
std::string HexBytes(const std::string& bytes);

// One answers line, without its newline; answeredId is the request a response
// answers.
std::string AnswerLine(const kpl_test::SentMessage& message, int32_t answeredId);

class AnswersRecord {
public:
    AnswersRecord() = default;
    ~AnswersRecord();
    AnswersRecord(const AnswersRecord&) = delete;
    AnswersRecord& operator=(const AnswersRecord&) = delete;

    // Writes to the file from now on (truncated): false when it cannot be
    // opened.
    bool Open(const std::string& path);
    // A request that waits for its answer arrived: the answer's line names it.
    void Expect(int32_t frameMessageId, int32_t requestId);
    // A message was written to the client.
    void Write(const kpl_test::SentMessage& message);

private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;           // guarded by mutex_
    std::map<int32_t, int32_t> awaited_;  // guarded by mutex_: request ids by frame message id
};

}  // namespace tableserver

/*
 * While a file is open, writes one text line for each message handed to it, with the time, kind,
 * ids, body size and body in hex. Expect stores which request a frame id belongs to, and Write
 * looks that id up for a response, so Expect has to run first. One mutex guards the file and the
 * id map.
 */
#include "tools/tableserver/AnswersRecord.h"

#include "kpl/KplFrame.h"

namespace tableserver {

uint64_t MonotonicUs(std::chrono::steady_clock::time_point at) {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count());
}

std::string HexBytes(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

std::string AnswerLine(const kpl_test::SentMessage& m, int32_t answeredId) {
    const bool isAnswer = m.type == KPL_FRAG_RESPONSE;
    return std::to_string(MonotonicUs(m.writtenAt)) +
           (isAnswer ? " answer " + std::to_string(answeredId) : " notify -") + " " + std::to_string(m.messageId) +
           " " + std::to_string(m.body.size()) + " " + HexBytes(m.body);
}

AnswersRecord::~AnswersRecord() {
    if (file_ != nullptr) std::fclose(file_);
}

// The new file is opened before the old one is closed, so a failed open leaves the current record
// running.
bool AnswersRecord::Open(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    std::lock_guard<std::mutex> guard(mutex_);
    if (file_ != nullptr) std::fclose(file_);
    file_ = file;
    return true;
}

void AnswersRecord::Expect(int32_t frameMessageId, int32_t requestId) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (file_ != nullptr) awaited_[frameMessageId] = requestId;
}

void AnswersRecord::Write(const kpl_test::SentMessage& message) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (file_ == nullptr) return;
    // Stays 0 for a response that was not announced. A matched id is erased, so it serves one
    // answer.
    int32_t answeredId = 0;
    if (message.type == KPL_FRAG_RESPONSE) {
        if (auto it = awaited_.find(message.frameMessageId); it != awaited_.end()) {
            answeredId = it->second;
            awaited_.erase(it);
        }
    }
    std::fprintf(file_, "%s\n", AnswerLine(message, answeredId).c_str());
    std::fflush(file_);
}

}  // namespace tableserver

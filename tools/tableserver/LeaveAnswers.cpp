/*
 * Turns the refusal option into a rule and builds the answers to the leave and exit requests from
 * it. The outcome travels in the result code, while the body carries one word of detail; exit
 * refusals are built apart, from the request's own body.
 */
#include "tools/tableserver/LeaveAnswers.h"

#include <cstring>

#include "kpl/KplEndian.h"

namespace tableserver {

namespace {

constexpr int32_t kResultOk = 10;
constexpr size_t kExitAnswerBytes = 40;
constexpr size_t kAskingUserOffset = 16;

void Store(std::string& bytes, size_t offset, int32_t word) {
    KplStoreI32(reinterpret_cast<uint8_t*>(bytes.data() + offset), word);
}

}  // namespace

std::optional<LeaveRule> ParseLeaveRefusal(const std::string& text) {
    if (text == "escape") return LeaveRule{kLeaveRefusedResult, 0};
    if (text == "result") return LeaveRule{kLeaveResultPendingResult, 0};
    constexpr const char* kWait = "wait:";
    if (text.rfind(kWait, 0) != 0) return std::nullopt;
    const std::string seconds = text.substr(std::strlen(kWait));
    // Six digits at most keep the number at 999999 or below, so the conversion cannot overflow and
    // the cast loses nothing.
    if (seconds.empty() || seconds.size() > 6 || seconds.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return LeaveRule{kLeaveWaitResult, static_cast<int32_t>(std::stol(seconds))};
}

std::optional<Answer> AnswerLeaveQuestion(int32_t requestId, bool isGameRunning, const LeaveRule& rule) {
    if (requestId == 201130) {
        // The first word replaces the client's room option bits.
        std::string body(4, '\0');
        Store(body, 0, rule.roomOptions);
        // The options go out whether or not a game runs; only the result code differs.
        return Answer{isGameRunning ? kGameRunningResult : kResultOk, body};
    }
    if (requestId != 201125) return std::nullopt;
    if (rule.refusal == 0) return Answer{kResultOk, {}};
    std::string body(4, '\0');
    Store(body, 0, rule.waitSeconds);
    // For "wait:30" this is result 210085 with 30 in the body; the other two refusals carry 0.
    return Answer{rule.refusal, body};
}

std::vector<ExitAnswer> RefuseExitRequest(const std::string& requestBody, const std::vector<int32_t>& others) {
    // The asking user is the first word, so a shorter body must be turned away before the load
    // below.
    if (requestBody.size() < 4) return {};
    int32_t askingUser = 0;
    askingUser = KplLoadI32(reinterpret_cast<const uint8_t*>(requestBody.data()));
    std::vector<ExitAnswer> answers;
    for (int32_t user : others) {
        std::string body(kExitAnswerBytes, '\0');
        Store(body, 0, user);
        Store(body, kAskingUserOffset, askingUser);  // +20 stays 0: refused
        answers.push_back({user, std::move(body)});
    }
    return answers;
}

}  // namespace tableserver

// The table's part of the frame's leave questions: whether a game runs is
// the flow's, and the bots at the other chairs refuse an exit request.
#include <vector>

#include "tools/tableserver/TrvkServerFlow.h"

namespace tableserver {

void TrvkServerFlow::SetLeaveRule(const LeaveRule& rule) {
    std::lock_guard<std::mutex> guard(mutex_);
    leaveRule_ = rule;
}

std::optional<Answer> TrvkServerFlow::AnswerLeave(const kpl_test::ServerRequest& request) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (request.requestId != kExitRequestId) {
        return AnswerLeaveQuestion(request.requestId, flow_.IsGameRunning(), leaveRule_);
    }
    if (clientChair_ < 0) return std::nullopt;
    std::vector<int32_t> others;
    for (int chair = 0; chair < 4; ++chair) {
        if (chair != clientChair_) others.push_back(flow_.UserIdAt(chair));
    }
    // Sent without waiting: the refusals go out behind the (empty) answer.
    isAnswerPending_ = true;
    for (ExitAnswer& answer : RefuseExitRequest(request.body, others)) {
        queue_.push_back({clientChair_, kExitAnswerId, std::vector<uint8_t>(answer.body.begin(), answer.body.end())});
    }
    // No answer is taken for a request sent without waiting; the server then
    // calls SendAnswer with no frames, which sends the queue.
    return Answer{10, {}};
}

}  // namespace tableserver

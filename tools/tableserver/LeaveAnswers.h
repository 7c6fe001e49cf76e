#pragma once
// How the loopback table answers the frame's questions about leaving: 201130
// says whether a game runs (210030) and hands back no room option bits;
// 201125 lets the client go unless the server was told to keep it, with one
// of the three refusals the client words itself; an exit request (201212)
// is refused by every other chair with 201213, as bots that play on.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/tableserver/TableServer.h"

namespace tableserver {

inline constexpr int32_t kGameRunningResult = 210030;
inline constexpr int32_t kLeaveWaitResult = 210085;
inline constexpr int32_t kLeaveRefusedResult = 210086;
inline constexpr int32_t kLeaveResultPendingResult = 210087;
inline constexpr int32_t kExitRequestId = 201212;
inline constexpr int32_t kExitAnswerId = 201213;

struct LeaveRule {
    int32_t refusal = 0;  // a refusing result, 0 to let the client go
    int32_t waitSeconds = 0;  // with kLeaveWaitResult
    // The room option word the answer to 201130 carries, which replaces the
    // client's (0x4000: a room that cannot be left during a game).
    int32_t roomOptions = 0;
};

// --refuse-leave: "escape" (a room that forbids leaving), "wait:SECONDS" (a
// random-seat room's waiting time) or "result" (a result not yet
// submitted); none for anything else.
std::optional<LeaveRule> ParseLeaveRefusal(const std::string& text);

// The answer to 201130 or 201125, none for other requests.
std::optional<Answer> AnswerLeaveQuestion(int32_t requestId, bool isGameRunning, const LeaveRule& rule);

// The 201213 refusals of an exit request: one per chair in `others`, each
// from that chair's user, naming the asking user; none for a body too short
// to name him.
struct ExitAnswer {
    int32_t userId;  // the answering user
    std::string body;
};
std::vector<ExitAnswer> RefuseExitRequest(const std::string& requestBody, const std::vector<int32_t>& others);

}  // namespace tableserver

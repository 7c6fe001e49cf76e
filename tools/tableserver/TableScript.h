#pragma once
// The table server's script: how it answers the client's requests and what it
// does by itself. One rule a line; '#' starts a comment.
//
//   reply ID RESULT [BODY] [delay MS]   answer request ID with RESULT
//   hold ID                             keep ID's answers back ...
//   release ID [after ID2]              ... until ID2 arrives (any request)
//   silent ID                           never answer ID
//   push ID BODY [after ID2]            a notification, at the connection
//                                       or once ID2 arrives
//   close [after ID2]                   end the connection
//   stall [after ID2]                   stop reading
//
// BODY is hex:<digits>, text:<the rest of the line> (UTF-8 in the file, sent
// as GBK with its NUL) or @<file> (relative to the script's folder). An
// action with "after" runs once, after the answer to the first ID2.
//
// A reply is a response: 210530 written as a reply answers 201220, written as
// a push it is the message-box notification. The two never mix.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tableserver {

// "after" not given: at the connection, or for a release the next request.
inline constexpr int32_t kAtOnce = 0;

struct ReplyRule {
    int32_t result = 0;
    std::string body;
    int delayMs = 0;
};

struct ScriptAction {
    enum class Kind { kPush, kRelease, kClose, kStall };
    Kind kind = Kind::kPush;
    int32_t id = 0;  // the notification id, or the held request id
    std::string body;
    int32_t afterId = kAtOnce;
};

struct TableScript {
    std::map<int32_t, ReplyRule> replies;
    std::set<int32_t> held;
    std::set<int32_t> silent;
    std::vector<ScriptAction> actions;
};

// The script's text: the script, or nullopt with the first bad line's number
// and why in `error`. baseDir (with its trailing '/') resolves @file bodies.
std::optional<TableScript> ParseTableScript(const std::string& text, const std::string& baseDir, std::string& error);

// A body as written after a rule: nullopt when it is none of the three forms
// or its file cannot be read.
std::optional<std::string> ParseBody(const std::string& written, const std::string& baseDir);

}  // namespace tableserver

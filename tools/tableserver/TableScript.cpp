/*
 * Reads a table script line by line into reply rules, held and silent request ids, and a list of
 * actions. Each line is cut into words, a trailing delay or after pair is taken off, and the rest
 * is parsed by its verb. Bodies go through ParseBody, but a text body is cut from the raw line so
 * that its blanks survive. The first bad line ends the parse with its number in the error.
 */
#include "tools/tableserver/TableScript.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/Gbk.h"

namespace tableserver {

namespace {

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::optional<int32_t> ParseId(const std::string& word) {
    int32_t value = 0;
    const char* end = word.data() + word.size();
    const auto [p, ec] = std::from_chars(word.data(), end, value);
    // The whole word must be a number: "12x" stops short of the end, and a value beyond 32 bits
    // sets the error code.
    if (ec != std::errc() || p != end) return std::nullopt;
    return value;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A trailing "<keyword> N" pair: N, and the words before it.
std::optional<int32_t> TakeTrailing(std::vector<std::string>& words, const char* keyword, size_t minimum) {
    // The minimum protects the words the rule itself needs: "release after 7" has three words
    // where four are required, so "after" is not taken as a keyword there.
    if (words.size() < minimum + 2 || words[words.size() - 2] != keyword) return std::nullopt;
    const std::optional<int32_t> value = ParseId(words.back());
    // The pair is removed only when its number parses; otherwise the words stay and are judged as
    // part of the rule.
    if (value) words.resize(words.size() - 2);
    return value;
}

// The line's text after the first `skip` words, blanks inside kept.
std::string RestAfterWords(const std::string& line, size_t skip) {
    size_t pos = 0;
    for (size_t i = 0; i < skip; ++i) {
        pos = line.find_first_not_of(" \t", pos);
        pos = line.find_first_of(" \t", pos);
        // The line ended within or before a word to be skipped, so nothing is left.
        if (pos == std::string::npos) return {};
    }
    pos = line.find_first_not_of(" \t", pos);
    return pos == std::string::npos ? std::string() : line.substr(pos);
}

// The body of a rule whose body begins at word `first`; a text body runs to
// the end of the line but for a trailing "delay N" or "after N".
std::optional<std::string> BodyOf(const std::string& line, const std::vector<std::string>& words, size_t first,
                                  const std::string& baseDir) {
    if (words.size() <= first) return std::string();
    if (words[first].rfind("text:", 0) != 0) return ParseBody(words[first], baseDir);
    // The words have lost the blanks between them, so the text is taken from the line itself,
    // where a trailing pair is still present and must be cut again.
    std::string rest = RestAfterWords(line, first);
    for (const char* keyword : {" delay ", " after "}) {
        const size_t at = rest.rfind(keyword);
        // The cut needs a number that reaches the line's end: "text:wait delay 50" becomes
        // "text:wait", while "text:no delay here" stays whole.
        if (at != std::string::npos && ParseId(rest.substr(at + std::string(keyword).size()))) rest.resize(at);
    }
    return ParseBody(rest, baseDir);
}

}  // namespace

std::optional<std::string> ParseBody(const std::string& written, const std::string& baseDir) {
    if (written.rfind("hex:", 0) == 0) {
        std::string bytes;
        const std::string digits = written.substr(4);
        // An even count also keeps the read of the second digit in range; "hex:" alone gives an
        // empty body, which is not a failure.
        if (digits.size() % 2 != 0) return std::nullopt;
        for (size_t i = 0; i < digits.size(); i += 2) {
            const int high = HexDigit(digits[i]), low = HexDigit(digits[i + 1]);
            if (high < 0 || low < 0) return std::nullopt;
            // "7f" gives 7 * 16 + 15 = 127.
            bytes.push_back(static_cast<char>(high * 16 + low));
        }
        return bytes;
    }
    if (written.rfind("text:", 0) == 0) {
        std::string gbk = platform::Utf8ToGbk(written.substr(5), platform::Unmappable::Question);
        // The terminator is part of the body, so "text:" alone gives one zero byte; hex and file
        // bodies get none added.
        gbk.push_back('\0');
        return gbk;
    }
    if (written.rfind('@', 0) == 0 && written.size() > 1) {
        // The base is put in front as it stands, so a directory has to end in its separator.
        std::ifstream in(baseDir + written.substr(1), std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    return std::nullopt;
}

std::optional<TableScript> ParseTableScript(const std::string& text, const std::string& baseDir, std::string& error) {
    TableScript script;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the script as an editor shows it.
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A text body may itself contain '#', so a line with "text:" anywhere keeps everything
        // behind the sign.
        if (const size_t hash = line.find('#'); hash != std::string::npos && line.rfind("text:") == std::string::npos)
            line.resize(hash);
        std::vector<std::string> words = Split(line);
        if (words.empty()) continue;
        const auto fail = [&](const char* why) {
            error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        };
        // This reference stays valid when a trailing pair is taken off below, since that only
        // shortens the list and leaves the first word in place.
        const std::string& verb = words[0];
        if (verb == "reply") {
            ReplyRule rule;
            // The pair is taken from a copy, so the id and result are still read from the full
            // list of words.
            std::vector<std::string> head = words;
            if (const auto delay = TakeTrailing(head, "delay", 3)) rule.delayMs = *delay;
            const auto id = words.size() >= 3 ? ParseId(words[1]) : std::nullopt;
            const auto result = words.size() >= 3 ? ParseId(words[2]) : std::nullopt;
            if (!id || !result || rule.delayMs < 0) return fail("reply needs ID RESULT [BODY] [delay MS]");
            rule.result = *result;
            // No body written means an empty one; a missing value is left to mean a body that
            // failed to parse.
            const auto body = head.size() > 3 ? BodyOf(line, head, 3, baseDir) : std::optional<std::string>("");
            if (!body) return fail("the body is not hex:, text: or a readable @file");
            rule.body = *body;
            // A later reply for the same id replaces the earlier one.
            script.replies[*id] = rule;
        } else if (verb == "hold" || verb == "silent") {
            const auto id = words.size() == 2 ? ParseId(words[1]) : std::nullopt;
            if (!id) return fail("hold and silent take one request id");
            (verb == "hold" ? script.held : script.silent).insert(*id);
        } else if (verb == "release" || verb == "push" || verb == "close" || verb == "stall") {
            ScriptAction action;
            // Counts the verb and, for release and push, the id; it is both the minimum for the
            // trailing pair and the exact length of a rule without a body.
            const size_t named = verb == "release" || verb == "push" ? 2 : 1;
            if (const auto after = TakeTrailing(words, "after", named)) action.afterId = *after;
            if (words.size() < named) return fail("the request or notification id is missing");
            if (named == 2) {
                const auto id = ParseId(words[1]);
                if (!id) return fail("the id is not a number");
                action.id = *id;
            }
            if (verb == "push") {
                action.kind = ScriptAction::Kind::kPush;
                if (words.size() < 3) return fail("push needs ID BODY");
                const auto body = BodyOf(line, words, 2, baseDir);
                if (!body) return fail("the body is not hex:, text: or a readable @file");
                action.body = *body;
            } else if (words.size() != named) {
                return fail("unexpected words after the rule");
            } else {
                action.kind = verb == "release" ? ScriptAction::Kind::kRelease
                              : verb == "close" ? ScriptAction::Kind::kClose
                                                : ScriptAction::Kind::kStall;
            }
            // Actions keep the order of the script's lines.
            script.actions.push_back(action);
        } else {
            return fail("unknown rule");
        }
    }
    return script;
}

}  // namespace tableserver

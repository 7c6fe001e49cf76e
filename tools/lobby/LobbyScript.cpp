/*
 * Turns a script's text into the list of actions that the lobby then plays. ReadScript splits each
 * line into words at white space, and ParseAction takes them through a Reader, which keeps the
 * position in the line and the first thing that went wrong. For a send, BuildPayload makes the
 * record bytes at once, from the line's words, the client's fields or a file beside the script, so
 * nothing is left to look up when the action runs. The first bad line ends the reading with an
 * error that names the path and line. Names and titles taken from the script are converted from
 * UTF-8 to GBK on the way into the records.
 */
#include "tools/lobby/LobbyScript.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "frame/LobbyExchange.h"
#include "platform/Gbk.h"

namespace lobby {
namespace {

using Words = std::vector<std::string>;

// A character that GBK lacks becomes a question mark instead of failing the line.
std::string Gbk(const std::string& utf8) { return platform::Utf8ToGbk(utf8, platform::Unmappable::Question); }

// A GBK text into a fixed field, cut to leave its terminator.
template <size_t N>
void SetText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Appends the record's memory as it is, padding included, so records are value-initialised before
// they are filled. T must be trivially copyable; a char array also works and goes in at its full
// size, not just up to its terminator.
template <typename T>
void Append(std::vector<uint8_t>& out, const T& record) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    out.insert(out.end(), bytes, bytes + sizeof record);
}

// Reads words as the script's line grammar goes; each Take names what it
// wanted when the line has none or a bad one.
class Reader {
public:
    explicit Reader(Words words) : words_(std::move(words)) {}
    bool AtEnd() const { return next_ >= words_.size(); }
    // Valid only when AtEnd is false.
    const std::string& Peek() const { return words_[next_]; }
    bool Take(std::string& out, const char* what) {
        if (AtEnd()) return Fail(std::string("missing ") + what);
        out = words_[next_++];
        return true;
    }
    // The word is used up even when it is bad, while out is set on success alone, so defaults
    // survive a failure. The value is narrowed to T: 0xFFFFFFFF read into an int32_t becomes -1.
    template <typename T>
    bool TakeNumber(T& out, const char* what) {
        std::string word;
        int64_t value = 0;
        if (!Take(word, what)) return false;
        if (!ParseNumber(word, value)) return Fail(std::string("bad ") + what + " '" + word + "'");
        out = static_cast<T>(value);
        return true;
    }
    // A number that may follow, when the next word is one.
    template <typename T>
    void TakeOptionalNumber(T& out) {
        int64_t value = 0;
        if (!AtEnd() && ParseNumber(Peek(), value)) {
            out = static_cast<T>(value);
            ++next_;
        }
    }
    // Returns false so that a caller can store the reason and leave in one statement.
    bool Fail(const std::string& why) {
        error_ = why;
        return false;
    }
    const std::string& Error() const { return error_; }

private:
    Words words_;
    size_t next_ = 0;
    std::string error_;
};

UserRecord MakeUser(int userId, int tableNo, int chairNo, bool isLookOn, int state) {
    UserRecord user{};
    user.userId = userId;
    user.state = state;
    // A name made from the id, such as "P1001", so users can be told apart without the script
    // naming them.
    SetText(user.userName, "P" + std::to_string(userId));
    user.tableNo = tableNo;
    user.chairNo = chairNo;
    user.isLookOn = isLookOn ? 1 : 0;
    return user;
}

// The room's notice host ("name" or "name:port"), where the client fetches its notice page.
bool TakeNoticeHost(Reader& in, RoomInfo& room) {
    std::string host;
    if (!in.Take(host, "notice host")) return false;
    SetText(room.noticeHost, host);
    return true;
}

// Writes the room, the table, the players, the look-ons and then the title text if there is one.
// The fields may come in any order on the line, since users are collected first and appended at
// the end.
bool BuildEnter(Reader& in, const ClientFields& fields, std::vector<uint8_t>& out) {
    RoomInfo room{};
    room.roomId = fields.roomId;
    // The literal goes in without Gbk(), which is for words read from the UTF-8 script.
    SetText(room.roomName, "测试房间");
    TableInfo table{};
    table.tableNo = fields.tableNo;
    std::vector<UserRecord> players, lookOns;
    std::string title;
    bool hasTitle = false;
    while (!in.AtEnd()) {
        std::string word;
        (void)in.Take(word, "a field");
        if (word == "options") {
            if (!in.TakeNumber(room.gameOptions, "option word")) return false;
        } else if (word == "room-options") {
            if (!in.TakeNumber(room.roomOptions, "room option word")) return false;
        } else if (word == "options3") {
            if (!in.TakeNumber(room.gameOptions3, "option word 3")) return false;
        } else if (word == "player") {
            int userId = 0, chair = 0, state = 1;
            if (!in.TakeNumber(userId, "user id") || !in.TakeNumber(chair, "chair")) return false;
            // State is 1 unless the line gives a number after the chair.
            in.TakeOptionalNumber(state);
            players.push_back(MakeUser(userId, fields.tableNo, chair, false, state));
        } else if (word == "look-on") {
            int userId = 0, chair = 0;
            if (!in.TakeNumber(userId, "user id")) return false;
            in.TakeOptionalNumber(chair);
            lookOns.push_back(MakeUser(userId, fields.tableNo, chair, true, 1));
        } else if (word == "place") {
            std::string place;
            if (!in.Take(place, "place name")) return false;
            SetText(room.placeName, Gbk(place));
        } else if (word == "notice-host") {
            if (!TakeNoticeHost(in, room)) return false;
        } else if (word == "title") {
            if (!in.Take(title, "title text")) return false;
            title = Gbk(title);
            hasTitle = true;
        } else {
            return in.Fail("unknown enter field '" + word + "'");
        }
    }
    // The counts must match the records appended below, as they tell how many users follow.
    // "player 7 0 look-on 9 player 8 1" gives 2 players and 1 look-on, in the order 7, 8, 9.
    table.playerCount = static_cast<int32_t>(players.size());
    table.lookOnCount = static_cast<int32_t>(lookOns.size());
    room.hasLevelTitles = hasTitle ? 1 : 0;
    Append(out, room);
    Append(out, table);
    for (const UserRecord& user : players) Append(out, user);
    for (const UserRecord& user : lookOns) Append(out, user);
    // The text takes its full fixed size, zero-filled, and is left out entirely without a title;
    // hasLevelTitles was set from the same flag, so the two agree.
    if (hasTitle) {
        char text[kLevelTitleTextBytes] = {};
        SetText(text, title);
        Append(out, text);
    }
    return true;
}

// Unlike BuildEnter this fills a block of fixed size, with the parts at set offsets: the room at
// 0, the table at kMatchRoomBlockBytes, then one user and the match directly after it. Bytes not
// written stay zero.
bool BuildEnterMatch(Reader& in, const ClientFields& fields, std::vector<uint8_t>& out) {
    int userId = 0;
    if (!in.TakeNumber(userId, "user id")) return false;
    int noticeSeconds = 60;
    std::string name = "测试赛";
    RoomInfo room{};
    while (!in.AtEnd()) {
        std::string word;
        (void)in.Take(word, "a field");
        if (word == "notice") {
            if (!in.TakeNumber(noticeSeconds, "notice period")) return false;
        } else if (word == "notice-host") {
            if (!TakeNoticeHost(in, room)) return false;
        } else if (word == "match") {
            if (!in.Take(name, "match name")) return false;
            name = Gbk(name);
        } else {
            return in.Fail("unknown enter-match field '" + word + "'");
        }
    }
    // Must come before the copies below, which write into the buffer without growing it. The parts
    // have to fit into kEnterMatchBytes.
    out.assign(kEnterMatchBytes, 0);
    room.roomId = fields.roomId;
    room.noticePeriodSeconds = noticeSeconds;
    std::memcpy(out.data(), &room, sizeof room);
    TableInfo table{};
    table.tableNo = fields.tableNo;
    table.playerCount = 1;
    std::memcpy(out.data() + kMatchRoomBlockBytes, &table, sizeof table);
    const UserRecord user = MakeUser(userId, fields.tableNo, 0, false, 1);
    std::memcpy(out.data() + kMatchRoomBlockBytes + sizeof table, &user, sizeof user);
    MatchInfo match{};
    // As large as the gap between the two offsets, so the name, cut by SetText if need be, ends
    // before the text that follows it in the match.
    char matchName[kMatchText2Offset - kMatchNameOffset] = {};
    SetText(matchName, name);
    std::memcpy(match.bytes + kMatchNameOffset, matchName, sizeof matchName);
    std::memcpy(out.data() + kMatchRoomBlockBytes + sizeof table + sizeof user, &match, sizeof match);
    return true;
}

// The chair is optional and comes before the name, so a number after the user id is taken as the
// chair: "user 7 Ann" has chair 0 and the name Ann, and "user 7 42" has chair 42 and the name P7.
bool BuildUser(Reader& in, const ClientFields& fields, std::vector<uint8_t>& out) {
    int userId = 0, chair = 0;
    if (!in.TakeNumber(userId, "user id")) return false;
    in.TakeOptionalNumber(chair);
    UserRecord user = MakeUser(userId, fields.tableNo, chair, false, 1);
    std::string name;
    if (!in.AtEnd() && in.Take(name, "name")) SetText(user.userName, Gbk(name));
    Append(out, user);
    return true;
}

bool BuildLeaveTable(Reader& in, const ClientFields& fields, std::vector<uint8_t>& out) {
    LobbyLeaveTableRecord record{};
    std::string window;
    if (!in.Take(window, "window")) return false;
    int64_t handle = 0;
    // "self" gives the lobby's own handle, which a script cannot know beforehand when it is chosen
    // at random. A number can name another window instead.
    if (window == "self") {
        record.lobbyWnd = fields.lobbyWnd;
    } else if (ParseNumber(window, handle)) {
        record.lobbyWnd = static_cast<uint32_t>(handle);
    } else {
        return in.Fail("bad window '" + window + "'");
    }
    if (!in.TakeNumber(record.userId, "user id") || !in.TakeNumber(record.tableNo, "table") ||
        !in.TakeNumber(record.chairNo, "chair")) {
        return false;
    }
    Append(out, record);
    return true;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream file(path, std::ios::binary);
    // Fails when the file cannot be opened. An empty file counts as read and gives an empty
    // payload.
    if (!file) return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

bool BuildPayload(Reader& in, const ClientFields& fields, const std::string& folder, std::vector<uint8_t>& out) {
    std::string what;
    if (!in.Take(what, "payload")) return false;
    // The name is joined to the script's folder, so "@a.bin" in scripts/t.txt reads scripts/a.bin
    // wherever the program was started. A lone "@" falls through to the unknown payloads.
    if (what.size() > 1 && what[0] == '@') {
        if (!ReadFileBytes(folder + what.substr(1), out)) return in.Fail("cannot read " + folder + what.substr(1));
        return true;
    }
    if (what == "enter") return BuildEnter(in, fields, out);
    if (what == "enter-match") return BuildEnterMatch(in, fields, out);
    if (what == "user") return BuildUser(in, fields, out);
    if (what == "leave-table") return BuildLeaveTable(in, fields, out);
    // Each number becomes four bytes in the machine's own order, so "words 1 2" gives eight bytes
    // and "words" alone an empty payload.
    if (what == "words") {
        while (!in.AtEnd()) {
            int32_t word = 0;
            if (!in.TakeNumber(word, "word")) return false;
            Append(out, word);
        }
        return true;
    }
    return in.Fail("unknown payload '" + what + "'");
}

// Expects at least one word, which ReadScript ensures by skipping blank lines. Each verb takes
// what it needs, and the check at the end refuses what is left over.
bool ParseAction(Reader& in, const ClientFields& fields, const std::string& folder, Action& action) {
    std::string verb;
    (void)in.Take(verb, "action");
    if (verb == "on") {
        action.kind = ActionKind::On;
        if (!in.TakeNumber(action.number, "message")) return false;
        in.TakeOptionalNumber(action.timeoutMs);
    } else if (verb == "send" || verb == "send-plain") {
        action.kind = verb == "send" ? ActionKind::Send : ActionKind::SendPlain;
        if (!in.TakeNumber(action.number, "command")) return false;
        // Peek is reached only when a word is there, and words split from a line are not empty, so
        // front() is valid. The built payloads are kept for "send", which enciphers them.
        if (action.kind == ActionKind::SendPlain && (in.AtEnd() || in.Peek().front() != '@')) {
            return in.Fail("send-plain takes @FILE");
        }
        if (!BuildPayload(in, fields, folder, action.data)) return false;
    } else if (verb == "sign") {
        action.kind = ActionKind::Sign;
        // The client's own user id, unless "uid" gives another.
        action.signUserId = fields.userId;
        std::string word;
        if (!in.Take(word, "signature, silent or uid")) return false;
        // The keywords are recognised in first place only. "sign uid 5 silent" sends the signature
        // "silent" for user 5, and does not keep quiet.
        if (word == "silent") {
            action.isSilent = true;
        } else {
            if (word == "uid") {
                if (!in.TakeNumber(action.signUserId, "user id") || !in.Take(word, "signature")) return false;
            }
            action.signature = Gbk(word);
        }
    } else if (verb == "post") {
        action.kind = ActionKind::Post;
        if (!in.TakeNumber(action.number, "message")) return false;
        // Both are optional, but lparam can be given only after wparam, as numbers are taken in
        // order.
        in.TakeOptionalNumber(action.wparam);
        in.TakeOptionalNumber(action.lparam);
    } else if (verb == "wait") {
        action.kind = ActionKind::Wait;
        if (!in.TakeNumber(action.number, "milliseconds")) return false;
    } else if (verb == "exit") {
        action.kind = ActionKind::Exit;
    } else {
        return in.Fail("unknown action '" + verb + "'");
    }
    // Catches words that no branch took, such as "exit now", instead of dropping them silently.
    if (!in.AtEnd()) return in.Fail("unexpected '" + in.Peek() + "'");
    return true;
}

}  // namespace

// Reads decimal or 0x-prefixed hex, and the whole word must be used: "0x1F" gives 31 and "-5"
// gives -5, while "12a", "0x", an empty word and a number too large for 64 bits are refused. On
// false, value may have been changed already, as by "12a", so callers must not use it then.
bool ParseNumber(const std::string& word, int64_t& value) {
    const bool isHex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const char* first = word.data() + (isHex ? 2 : 0);
    const char* last = word.data() + word.size();
    if (first == last) return false;
    const auto [end, ec] = std::from_chars(first, last, value, isHex ? 16 : 10);
    return ec == std::errc() && end == last;
}

bool ReadScript(const std::string& path, const ClientFields& fields, std::vector<Action>& actions, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    const size_t slash = path.rfind('/');
    // Keeps the slash, so names can be appended directly. A path without one gives an empty
    // folder, which means the current directory.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string line;
    // Counts skipped lines as well, so the number in an error or in a stopped script's message is
    // the line's place in the file.
    for (int number = 1; std::getline(file, line); ++number) {
        std::istringstream split(line);
        Words words;
        for (std::string word; split >> word;) words.push_back(word);
        // A "#" makes a comment only as the first character of the first word; later in a line it
        // is an ordinary word.
        if (words.empty() || words.front().front() == '#') continue;
        Action action;
        action.line = number;
        action.text = line;
        Reader in(std::move(words));
        if (!ParseAction(in, fields, folder, action)) {
            // Actions from earlier lines are still in the list on failure, so the caller should go
            // by the result and not by the list.
            error = path + ":" + std::to_string(number) + ": " + in.Error();
            return false;
        }
        actions.push_back(std::move(action));
    }
    return true;
}

}  // namespace lobby

#pragma once
// The lobby stand-in's script: one action a line, words separated by blanks,
// '#' starting a comment line. Numbers are decimal or 0x hexadecimal; texts
// are UTF-8 here and GBK on the wire; "@FILE" names a file relative to the
// script's folder.
//
//   on MSG [MS]          wait up to MS (5000) ms for a post of MSG or a
//                        copy-data of command MSG from the client
//   send N enter [options W] [room-options W] [options3 W]
//                [player UID CHAIR [STATE]]... [look-on UID [CHAIR]]...
//                [title TEXT] [place TEXT] [notice-host HOST]
//                        command N with a table client's enter-game data
//   send N enter-match UID [notice S] [match NAME] [notice-host HOST]
//                        the match client's enter-game data
//   send N user UID [CHAIR [NAME]]      one user record (commands 4 and 7)
//   send N leave-table WND|self UID TABLE CHAIR        command 6's record
//   send N words W...    32-bit words, zero-filled to whole blocks
//   send N @FILE         the file's bytes
//   send-plain N @FILE   the file's bytes as they stand, not enciphered
//   sign TEXT | sign silent | sign uid N TEXT
//                        answers the last 37132 with command 14 to its
//                        wparam (silent: no answer)
//   post MSG [WPARAM [LPARAM]]          a post to the client's main window
//   wait MS
//   exit                 the stand-in's windows vanish; the client runs on
//
// Every "send" but send-plain is enciphered under the lobby key.
#include <cstdint>
#include <string>
#include <vector>

namespace lobby {

// What the records the script builds take from the command line.
struct ClientFields {
    int gameId = 7;
    int roomId = 3;
    int userId = 1001;
    int tableNo = 5;
    int chairNo = 2;
    uint32_t lobbyWnd = 0;  // the stand-in's own handle ("self")
};

enum class ActionKind { On, Send, SendPlain, Sign, Post, Wait, Exit };

struct Action {
    ActionKind kind = ActionKind::Wait;
    int line = 0;
    std::string text;           // the line as written, for the output
    uint32_t number = 0;        // on: the message; send: the command; post: the message; wait: ms
    uint32_t timeoutMs = 5000;  // on
    uint32_t wparam = 0;        // post
    uint32_t lparam = 0;        // post
    bool isSilent = false;      // sign
    int signUserId = 0;         // sign
    std::string signature;      // sign (GBK)
    std::vector<uint8_t> data;  // send, send-plain: the plain payload
};

// Reads the script; false with `error` naming the line on any fault.
bool ReadScript(const std::string& path, const ClientFields& fields, std::vector<Action>& actions, std::string& error);

// Parses one number as the script writes them; false for anything else.
bool ParseNumber(const std::string& word, int64_t& value);

}  // namespace lobby

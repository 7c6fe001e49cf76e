// tableserver [--secrets FILE] [--script FILE] [--port 0] [--record OUT] [--answers OUT]
//             [--game trvk --bots 3|4 --seed S --games N [--auction] [--forced-play] [--silver-room]
//              [--bot-delay MS] [--client-clock S] [--chair C] [--room N] [--table N]
//              [--trace FILE] [--capture FILE] [--dump-record DIR] [--bot-chat] [--qr TEXT[,URL]]
//              [--bot-marks CHAIR=away|auto,...] [--rebuild-settle MS]
//              [--female-bots CHAIRS]]   e.g. 1,3: those bots' records say female
//             [--match SECONDS]   a tournament: sign-up, countdown, start, results
//             [--match-steps-after ID]   the start and the end each wait for request ID
//             [--refuse-leave escape|wait:SECONDS|result]   201125 keeps the client
//             [--room-options N]   the room option word of the answer to 201130
//             [--look-on]   a second port for a user looking on at the client's chair
//
// Serves one client on the loopback addresses with the key row 2 and the
// greeting of the secrets file's [KPL] (the client's kpl.ini by default),
// answers from the script, then from the game's table (--game), then with
// the frame's answers, prints "listening 127.0.0.1:PORT" once it takes
// connections and ends when the client is gone, or with a game once its
// games are played. A client that drops may connect again and enter its
// chair, checked like a new one; meanwhile the table plays for it, and it
// ends only once nothing is left to play for the one gone. --record writes what it receives, --answers what it
// sends, on the same steady clock. No secret is ever printed.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/Paths.h"
#include "platform/PrivateFile.h"
#include "platform/Profile.h"
#include "platform/Clock.h"
#include "tools/tableserver/BotChat.h"
#include "tools/tableserver/BotMarks.h"
#include "tools/tableserver/BotSeats.h"
#include "tools/tableserver/MatchServerFlow.h"
#include "tools/tableserver/QrNotice.h"
#include "tools/tableserver/TableServer.h"
#include "tools/tableserver/TrvkServerFlow.h"

namespace {

constexpr int kKeyBytes = 16;
// How often the loop looks whether the client is gone while the table waits.
constexpr int64_t kClientCheckMs = 100;

int Usage(const char* why) {
    std::fprintf(stderr,
                 "tableserver: %s\nusage: tableserver [--secrets FILE] [--script FILE] [--port 0] [--record OUT]\n"
                 "       [--answers OUT]\n"
                 "       [--game trvk --bots 3|4 --seed S --games N [--auction] [--forced-play] [--silver-room] [--bot-delay MS]\n"
                 "        [--client-clock S] [--chair C] [--room N] [--table N] [--trace FILE] [--capture FILE]\n"
                 "        [--dump-record DIR] [--bot-chat] [--qr TEXT[,URL]] [--bot-marks CHAIR=away|auto,...]\n"
                 "        [--female-bots CHAIRS] [--rebuild-settle MS]]\n"
                 "       [--match SECONDS [--match-steps-after ID]] [--refuse-leave escape|wait:SECONDS|result] [--look-on]\n"
                 "       [--room-options N]\n",
                 why);
    return 2;
}

// A whole decimal number in [low, high].
bool ParseNumber(const std::string& text, long long low, long long high, long long& out) {
    if (text.empty() || text.size() > 19) return false;
    size_t at = text[0] == '-' ? 1 : 0;
    if (at == text.size()) return false;
    for (size_t i = at; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    out = std::stoll(text);
    return out >= low && out <= high;
}

void PrintListening(int port) {
    std::printf("listening 127.0.0.1:%d\n", port);
    std::fflush(stdout);
}

struct GameArgs {
    std::string game;
    long long bots = 3, seed = 0, games = 0, chair = 0, room = 0, table = 1;
    std::optional<int> botDelayMs, clientClockSeconds;
    int rebuildSettleMs = 0;
    bool auction = false, forcedPlay = false, silverRoom = false, botChat = false;
    std::string tracePath, capturePath, dumpRecordDir;
    tableserver::LeaveRule leave;
    // The look-on connection's own server, when asked for (not owned).
    tableserver::TableServer* lookOn = nullptr;
    std::optional<tableserver::QrOption> qr;
    std::array<int, 4> botMarks{};
    uint32_t femaleChairs = 0;  // bit c: the bot at chair c is female
};

// Serves the game's table until its games are played: 0, or 1 when the
// client left a table that waits for it with games still to play (with
// --games 0 the client's leave is the end).
int RunGame(tableserver::TableServer& server, const GameArgs& args) {
    std::ofstream trace, capture;
    if (!args.tracePath.empty()) {
        trace.open(args.tracePath, std::ios::binary | std::ios::trunc);
        if (!trace) return std::fprintf(stderr, "tableserver: cannot write %s\n", args.tracePath.c_str()), 1;
        // Line by line, so that a server ended by a signal leaves the trace whole.
        trace.setf(std::ios::unitbuf);
    }
    const int clientChair = args.bots == 4 ? -1 : static_cast<int>(args.chair);
    if (!args.capturePath.empty()) {
        capture.open(args.capturePath, std::ios::binary | std::ios::trunc);
        if (!capture) return std::fprintf(stderr, "tableserver: cannot write %s\n", args.capturePath.c_str()), 1;
        // Message by message, like the trace: a server ended by a signal
        // leaves every notification it sent.
        capture.setf(std::ios::unitbuf);
    }
    tableserver::TrvkFlowOptions options;
    options.seed = static_cast<uint32_t>(args.seed);
    options.games = static_cast<int>(args.games);
    options.clientChair = clientChair;
    options.auction = args.auction ? tableserver::AuctionRule::kNobodyCalled : tableserver::AuctionRule::kOff;
    options.forcedPlay = args.forcedPlay;
    options.silverRoom = args.silverRoom;
    options.botDelayMs = args.botDelayMs;
    options.rebuildSettleMs = args.rebuildSettleMs;
    options.clientClockSeconds = args.clientClockSeconds;
    options.roomId = static_cast<int32_t>(args.room);
    options.tableNumber = static_cast<int32_t>(args.table);
    options.dumpRecordDir = args.dumpRecordDir;
    options.botMarks = args.botMarks;
    options.femaleChairs = args.femaleChairs;
    options.log = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    tableserver::TrvkServerFlow flow(server, std::move(options), trace.is_open() ? &trace : nullptr,
                                     clientChair < 0 ? 0 : clientChair, capture.is_open() ? &capture : nullptr);
    flow.SetLeaveRule(args.leave);
    tableserver::LookOnTableFlow lookOnFlow(flow);
    if (args.lookOn != nullptr) {
        flow.SetLookOnServer(args.lookOn);
        args.lookOn->SetFlow(&lookOnFlow);
        std::printf("look-on 127.0.0.1:%d\n", args.lookOn->Port());
    }
    if (args.qr) flow.SendAfterEnter(tableserver::kQrNoticeId, tableserver::MakeQrNotice(*args.qr));
    server.SetFlow(&flow);
    // A client that drops may come back to its seat, checked as a new one.
    if (clientChair >= 0) server.AcceptReconnects();
    // Only now: a client that connects at once meets the table.
    PrintListening(server.Port());
    bool isClientGone = false;
    int status = 0;
    std::optional<tableserver::BotChat> botChat;
    if (args.botChat) {
        std::vector<int32_t> bots;
        for (int c = 0; c < 4; ++c)
            if (c != clientChair) bots.push_back(tableserver::kBotChatUserIdBase + c);
        botChat.emplace(static_cast<uint32_t>(args.seed), std::move(bots), platform::TickCountMs());
    }
    for (;;) {
        // The server's thread tells the flow of the leave itself, in order
        // with the requests, so that a quick reconnect is never unseated.
        isClientGone = server.WaitForClientEnd(0);
        if (botChat && !isClientGone) {
            if (auto line = botChat->Poll(platform::TickCountMs())) flow.Broadcast(tableserver::kChatNotice, *line);
        }
        flow.Poll();
        if (flow.Finished()) break;
        int64_t due = flow.NextDueInMs();
        if (botChat && !isClientGone) {
            const int64_t chatDue = botChat->NextDueInMs(platform::TickCountMs());
            if (chatDue >= 0) due = due < 0 ? chatDue : std::min(due, chatDue);
        }
        if (isClientGone && due < 0) {
            // Nobody is left to start the next game: the normal end of a
            // table that plays on until its client leaves.
            if (args.games > 0) {
                std::fprintf(stderr, "tableserver: the client left before the games were played\n");
                status = 1;
            }
            break;
        }
        flow.Wait(due < 0 ? kClientCheckMs : std::min(due, kClientCheckMs));
    }
    server.SetFlow(nullptr);
    if (args.lookOn != nullptr) {
        args.lookOn->SetFlow(nullptr);
        flow.SetLookOnServer(nullptr);
    }
    return status;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Key row 2 (its first 16 bytes) and the greeting; false with the reason.
bool ReadSecrets(const std::string& path, uint8_t* key, std::string& greeting, const char*& why) {
    std::string text;
    const platform::PrivateFileStatus status = platform::ReadPrivateFile(path, text);
    if (status != platform::PrivateFileStatus::kOk) {
        why = platform::PrivateFileStatusText(status);
        return false;
    }
    const std::optional<std::string> row = platform::FindProfileValue(text, "KPL", "KeyRow2");
    const std::optional<std::string> words = platform::FindProfileValue(text, "KPL", "Greeting");
    why = "[KPL] needs KeyRow2 (at least 32 hex digits) and Greeting";
    if (!row || !words || row->size() < 2 * kKeyBytes) return false;
    for (int i = 0; i < kKeyBytes; ++i) {
        const int high = HexDigit((*row)[2 * i]), low = HexDigit((*row)[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        key[i] = static_cast<uint8_t>(high * 16 + low);
    }
    greeting = *words;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string secretsPath = platform::ConfigDir() + "kpl.ini", scriptPath, recordPath, answersPath;
    int matchSeconds = -1;
    long long matchStepAfter = 0;
    GameArgs game;
    bool wantsLookOn = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--auction") {
            game.auction = true;
            continue;
        }
        if (arg == "--forced-play") {
            game.forcedPlay = true;
            continue;
        }
        if (arg == "--silver-room") {
            game.silverRoom = true;
            continue;
        }
        if (arg == "--bot-chat") {
            game.botChat = true;
            continue;
        }
        if (arg == "--look-on") {
            wantsLookOn = true;
            continue;
        }
        if (i + 1 >= argc) return Usage("an option lacks its value");
        const std::string value = argv[++i];
        if (arg == "--secrets") {
            secretsPath = value;
        } else if (arg == "--script") {
            scriptPath = value;
        } else if (arg == "--record") {
            recordPath = value;
        } else if (arg == "--answers") {
            answersPath = value;
        } else if (arg == "--port") {
            if (value != "0") return Usage("only --port 0 (a free port) is served");
        } else if (arg == "--game") {
            if (value != "trvk") return Usage("only --game trvk is served");
            game.game = value;
        } else if (arg == "--bots") {
            if (!ParseNumber(value, 3, 4, game.bots)) return Usage("--bots takes 3 or 4");
        } else if (arg == "--seed") {
            if (!ParseNumber(value, 0, UINT32_MAX, game.seed)) return Usage("--seed takes 0 to 4294967295");
        } else if (arg == "--games") {
            if (!ParseNumber(value, 0, 1000000, game.games)) return Usage("--games takes 0 to 1000000");
        } else if (arg == "--chair") {
            if (!ParseNumber(value, 0, 3, game.chair)) return Usage("--chair takes 0 to 3");
        } else if (arg == "--room") {
            if (!ParseNumber(value, INT32_MIN, INT32_MAX, game.room)) return Usage("--room takes a 32-bit number");
        } else if (arg == "--table") {
            if (!ParseNumber(value, INT32_MIN, INT32_MAX, game.table)) return Usage("--table takes a 32-bit number");
        } else if (arg == "--bot-delay" || arg == "--client-clock") {
            long long n = 0;
            if (!ParseNumber(value, 0, 3600000, n)) return Usage("--bot-delay and --client-clock take 0 to 3600000");
            (arg == "--bot-delay" ? game.botDelayMs : game.clientClockSeconds) = static_cast<int>(n);
        } else if (arg == "--rebuild-settle") {
            long long n = 0;
            if (!ParseNumber(value, 0, 60000, n)) return Usage("--rebuild-settle takes 0 to 60000");
            game.rebuildSettleMs = static_cast<int>(n);
        } else if (arg == "--match") {
            long long n = 0;
            if (!ParseNumber(value, 0, INT32_MAX, n)) return Usage("--match takes the seconds to the start");
            matchSeconds = static_cast<int>(n);
        } else if (arg == "--match-steps-after") {
            if (!ParseNumber(value, 1, INT32_MAX, matchStepAfter)) return Usage("--match-steps-after takes a request id");
        } else if (arg == "--refuse-leave") {
            const std::optional<tableserver::LeaveRule> rule = tableserver::ParseLeaveRefusal(value);
            if (!rule) return Usage("--refuse-leave takes escape, wait:SECONDS or result");
            game.leave.refusal = rule->refusal;
            game.leave.waitSeconds = rule->waitSeconds;
        } else if (arg == "--room-options") {
            long long n = 0;
            if (!ParseNumber(value, 0, INT32_MAX, n)) return Usage("--room-options takes a room option word");
            game.leave.roomOptions = static_cast<int32_t>(n);
        } else if (arg == "--trace") {
            game.tracePath = value;
        } else if (arg == "--capture") {
            game.capturePath = value;
        } else if (arg == "--dump-record") {
            if (!std::filesystem::is_directory(value)) return Usage("--dump-record takes a folder that exists");
            game.dumpRecordDir = value;
        } else if (arg == "--bot-marks") {
            const std::optional<std::array<int, 4>> marks = tableserver::ParseBotMarks(value);
            if (!marks) return Usage("--bot-marks takes CHAIR=away or CHAIR=auto items, each chair once");
            game.botMarks = *marks;
        } else if (arg == "--female-bots") {
            const std::optional<uint32_t> chairs = tableserver::ParseChairList(value);
            if (!chairs) return Usage("--female-bots takes chairs 0 to 3, comma-separated");
            game.femaleChairs = *chairs;
        } else if (arg == "--qr") {
            game.qr = tableserver::ParseQrOption(value);
            if (!game.qr) return Usage("--qr takes TEXT[,URL], each under 256 bytes");
        } else {
            return Usage("unknown option");
        }
    }
    if (game.botMarks[game.chair] != 0 && game.bots == 3) return Usage("--bot-marks names the client's chair");
    if (scriptPath.empty() && game.game.empty() && matchSeconds < 0)
        return Usage("--script, --game or --match is required");

    std::optional<tableserver::TableScript> script = tableserver::TableScript{};
    if (!scriptPath.empty()) {
        std::ifstream scriptFile(scriptPath, std::ios::binary);
        if (!scriptFile) return Usage("the script cannot be read");
        std::ostringstream scriptText;
        scriptText << scriptFile.rdbuf();
        const size_t slash = scriptPath.rfind('/');
        const std::string scriptDir = slash == std::string::npos ? "" : scriptPath.substr(0, slash + 1);
        std::string error;
        script = tableserver::ParseTableScript(scriptText.str(), scriptDir, error);
        if (!script) {
            std::fprintf(stderr, "tableserver: %s: %s\n", scriptPath.c_str(), error.c_str());
            return 2;
        }
    }

    uint8_t key[kKeyBytes] = {};
    std::string greeting;
    const char* why = "";
    if (!ReadSecrets(secretsPath, key, greeting, why)) {
        std::fprintf(stderr, "tableserver: secrets %s refused: %s\n", secretsPath.c_str(), why);
        return 2;
    }
    tableserver::TableServer server(key, greeting, std::move(*script));
    if (server.Port() == 0) {
        std::fprintf(stderr, "tableserver: cannot listen on 127.0.0.1\n");
        return 1;
    }
    if (!recordPath.empty() && !server.RecordTo(recordPath)) {
        std::fprintf(stderr, "tableserver: cannot write %s\n", recordPath.c_str());
        return 1;
    }
    if (!answersPath.empty() && !server.AnswersTo(answersPath)) {
        std::fprintf(stderr, "tableserver: cannot write %s\n", answersPath.c_str());
        return 1;
    }
    std::unique_ptr<tableserver::TableServer> lookOn;
    if (wantsLookOn && !game.game.empty()) {
        lookOn = std::make_unique<tableserver::TableServer>(key, greeting, tableserver::TableScript{});
        if (lookOn->Port() <= 0) return std::fprintf(stderr, "tableserver: cannot listen on 127.0.0.1\n"), 1;
        game.lookOn = lookOn.get();
    }
    if (!game.game.empty()) return RunGame(server, game);
    std::unique_ptr<tableserver::MatchServerFlow> matchFlow;
    if (matchSeconds >= 0) {
        tableserver::MatchFlowOptions options;
        options.secondsToStart = matchSeconds;
        options.stepAfterId = static_cast<int32_t>(matchStepAfter);
        matchFlow = std::make_unique<tableserver::MatchServerFlow>(server, options);
        server.SetFlow(matchFlow.get());
    }
    PrintListening(server.Port());
    while (!server.WaitForClientEnd(1000)) {}
    return server.IsGreetingRefused() ? 1 : 0;
}

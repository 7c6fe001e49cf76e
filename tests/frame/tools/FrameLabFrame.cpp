// frame-lab frame: the client with the lab's root scene (FrameSession.h).
//   frame-lab frame [--program-dir DIR] [--work-area WxH] [--null | --window] [--manual-clock]
//                   [--script FILE] [--trace] [--dump F.png] [--seconds S]
//                   [--card-counter] [--replay] [ARG...]
// ARG... is the lobby's command line, as the lobby stand-in starts a client:
// the running client's start against the table server it names, the script
// once the table is entered, and then the client runs on until its window
// closes or the lobby goes (exit status 0; 1 when the start fails).
// The window is SDL's (a real one, or none under SDL_VIDEODRIVER=dummy),
// but a script runs on the null backend unless --window is given: its
// pointer steps need it. The trace
// goes to stdout, one line per event, request, box, sound, window call and
// missing resource name; --dump writes the picture and F.png.objects. A real
// window says "ready" once it is up and runs --seconds before the dump.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "frame/GameApp.h"
#include "platform/Paths.h"
#include "tests/frame/tools/FrameSession.h"

int RunFrame(int argc, const char* const* argv) {
    framelab::Options options;
    options.programDir = platform::ProgramDir() + "../../game/";
    options.isBarsPanel = true;  // the window shows the real side panel
    std::string script, dump;
    double seconds = 0;
    bool isWindowAsked = false;
    std::vector<const char*> lobbyArgs = {"frame-lab"};  // JoinArguments skips the program's name
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--program-dir")
            options.programDir = value();
        else if (a == "--work-area") {
            const std::string v = value();
            if (std::sscanf(v.c_str(), "%dx%d", &options.workWidth, &options.workHeight) != 2) {
                std::cerr << "frame-lab: --work-area WxH\n";
                return 2;
            }
        } else if (a == "--null")
            options.isNullBackend = true;
        else if (a == "--window")
            isWindowAsked = true;
        else if (a == "--manual-clock")
            options.isManualClock = true;
        else if (a == "--trace")
            options.isTraced = true;
        else if (a == "--script")
            script = value();
        else if (a == "--dump")
            dump = value();
        else if (a == "--seconds")
            seconds = std::stod(value());
        else if (a == "--card-counter")
            options.isCardCounterEnabled = true;
        else if (a == "--replay")
            options.isReplayMode = true;
        else if (a == "--idle-seconds")
            options.idleSeconds = std::stoi(value());
        else if (a == "--game-options")
            options.gameOptions = std::stoi(value(), nullptr, 0);
        else if (a.rfind("--", 0) != 0)
            lobbyArgs.push_back(argv[i]);
        else {
            std::cerr << "frame-lab frame: unknown option " << a << "\n";
            return 2;
        }
    }
    if (!script.empty() && !isWindowAsked) options.isNullBackend = true;
    const bool isClient = lobbyArgs.size() > 1;
    if (isClient) options.lobbyCommandLine = CGameApp::JoinArguments(static_cast<int>(lobbyArgs.size()), lobbyArgs.data());
    framelab::Session session(options);
    std::string error;
    if (!session.Start(error)) {
        std::cerr << "frame-lab frame: " << error << "\n";
        return 1;
    }
    if (!options.isNullBackend) {
        // A real window's checker waits for this line before it looks.
        std::printf("ready\n");
        std::fflush(stdout);
    }
    std::string out;
    for (const std::string& line : session.TakeTrace()) out += line + "\n";
    bool ok = true;
    if (!script.empty()) ok = session.RunScript(script, out);
    if (seconds > 0) session.RunFor(seconds);
    // The running client's end is its window's or the lobby's.
    constexpr double kClientEndSeconds = 120;
    const bool hasEnded = !isClient || !ok || session.RunToEnd(kClientEndSeconds);
    for (const std::string& line : session.TakeTrace()) out += line + "\n";
    if (!hasEnded) out += "error: the client did not end\n";
    ok = ok && hasEnded;
    if (options.isTraced || !ok) std::cout << out;
    if (ok && !dump.empty() && !isClient && !session.Dump(dump)) {
        std::cerr << "frame-lab frame: cannot dump " << dump << "\n";
        return 1;
    }
    return ok ? 0 : 1;
}

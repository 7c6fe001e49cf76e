// frame-lab: drives pieces of the frame headless and prints what they did.
//   frame-lab cmdline [--answer yes|no] ARG...
// parses ARG... as the lobby's command line (joined by blanks) and prints
// every field, one "name value" line each; a question box is printed as
// "box flags 0x.. text-hex <GBK bytes as hex>" and answered as told (No
// unless --answer yes). FRAME_LAB_HOME, when set, is the program folder (the
// log goes there).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/GameApp.h"
#include "kpl/KplLog.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Spawn.h"
#include "tests/frame/tools/FrameLabLobby.h"

// FrameLabNotify.cpp: notify-play and notify-conversions.
int RunFrameLabNotify(int argc, const char* const* argv);

namespace {

class LabApp final : public CGameApp {
public:
    LabApp() : CGameApp("frame-lab", 31203, 21, 0) {}
    int GetChairCount() override { return 4; }
};

std::string Hex(const std::string& bytes) {
    std::string hex;
    char digits[4];
    for (unsigned char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return hex;
}

int RunCmdline(int argc, const char* const* argv) {
    int answer = platform::IDNO;
    int first = 0;
    if (argc >= 2 && std::strcmp(argv[0], "--answer") == 0) {
        answer = std::strcmp(argv[1], "yes") == 0 ? platform::IDYES : platform::IDNO;
        first = 2;
    }
    // JoinArguments skips argv[0], the program's own name.
    std::vector<const char*> args = {"frame-lab"};
    for (int i = first; i < argc; ++i) args.push_back(argv[i]);

    platform::ScopedMessageBoxHandler box([answer](const platform::MessageBoxRequest& request) {
        std::printf("box flags 0x%x text-hex %s\n", request.flags, Hex(request.text).c_str());
        return answer;
    });
    KplLogInit("Game", 0);
    LabApp app;
    const bool isRead = app.ParseCommandLine(CGameApp::JoinArguments(static_cast<int>(args.size()), args.data()));
    std::printf("result %s\n", isRead ? "true" : "false");
    if (isRead) {
        const RoomInfo& room = app.GetRoomInfo();
        std::printf("game %d\n", app.GetGameId());
        std::printf("server %s\n", app.GetServerAddress());
        std::printf("server-bytes %zu\n", std::strlen(app.GetServerAddress()));
        std::printf("room %d\n", app.GetRoomIdField());
        std::printf("lobby-wnd %u\n", app.GetLobbyWnd());
        std::printf("field4 %d\n", app.GetField4());
        std::printf("user %d\n", app.GetUserId());
        std::printf("table %d\n", app.GetTableNoField());
        std::printf("chair %d\n", app.GetChairNo());
        std::printf("look-on %d\n", app.IsLookOn());
        std::printf("restart %d\n", app.GetRestartMark());
        std::printf("title-hex %s\n", Hex(app.GetGameTitle()).c_str());
        std::printf("title-bytes %zu\n", std::strlen(app.GetGameTitle()));
        std::printf("port %d\n", app.GetServerPort());
        int32_t words[3];
        std::memcpy(&words[0], reinterpret_cast<const uint8_t*>(&room) + 16, 4);
        std::memcpy(&words[1], reinterpret_cast<const uint8_t*>(&room) + 292, 4);
        std::memcpy(&words[2], reinterpret_cast<const uint8_t*>(&room) + 308, 4);
        std::printf("room+16 %d\nroom+292 %d\nroom+308 %d\n", words[0], words[1], words[2]);
    }
    // A started lobby is reaped before the lab ends, so its output is complete.
    platform::WaitForSpawnedPrograms(5000);
    return 0;
}

}  // namespace

int RunFrameLabClient(int argc, const char* const* argv);  // FrameLabRun.cpp
int RunFrame(int argc, const char* const* argv);  // FrameLabFrame.cpp
int RunFrameLabMarkup(int argc, const char* const* argv);  // FrameLabMarkup.cpp
int RunFrameLabUrl(int argc, const char* const* argv);  // FrameLabUrl.cpp

int main(int argc, char** argv) {
    if (const char* home = std::getenv("FRAME_LAB_HOME")) platform::SetProgramDirOverride(home);
    if (argc >= 2 && std::strcmp(argv[1], "cmdline") == 0) return RunCmdline(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "frame") == 0) return RunFrame(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "lobby-client") == 0) return RunLobbyClient(argc - 2, argv + 2);
    if (argc >= 2 && std::strncmp(argv[1], "notify-", 7) == 0) return RunFrameLabNotify(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "run") == 0) return RunFrameLabClient(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "markup") == 0) return RunFrameLabMarkup(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "url") == 0) return RunFrameLabUrl(argc - 2, argv + 2);
    std::fprintf(stderr, "usage: frame-lab cmdline [--answer yes|no] ARG...\n");
    return 2;
}

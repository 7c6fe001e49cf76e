// The lobby's command line and the start of the lobby program.
#include <cstring>
#include <vector>

#include "frame/GameApp.h"
#include "kpl/KplLog.h"
#include "platform/FileNames.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"

namespace {

constexpr int kMaxParts = 30;
// ParseCommandLine reads parts 0 to 8 with no further check, so this must not drop below 9 while
// it does.
constexpr int kRequiredParts = 9;
constexpr const char* kStartFromLobbyText = "该程序必须从游戏大厅中启动,是否启动游戏大厅？\r\n\r\n(frame2.0)";

}  // namespace

// Skips argv[0], the program itself, and puts one space between the others; with no arguments the
// line is empty.
std::string CGameApp::JoinArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

// Fills the start fields by position. Offline it succeeds without touching them; with fewer than
// nine parts it fails, even when the player agrees to start the lobby.
bool CGameApp::ParseCommandLine(const std::string& commandLine) {
    if (IsOffline()) return true;
    std::string text = commandLine;
    if (!text.empty() && text.front() == '"') {
        text.erase(0, 1);
        if (!text.empty()) text.pop_back();
    }
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    char* parts[kMaxParts] = {};
    char* rest = nullptr;
    const int count = SplitBar(buffer.data(), parts, kMaxParts, &rest);
    if (count < kRequiredParts) {
        if (platform::ShowMessageBox(kStartFromLobbyText, appName_,
                                     platform::MB_ICONINFORMATION | platform::MB_YESNO) == platform::IDYES) {
            LaunchLobby();
        }
        return false;
    }
    gameId_ = TextToInt(parts[0]);
    // The cut leaves one byte of the field for the NUL that the copy below takes along.
    const std::string address = CutAtCharBoundary(parts[1], kServerAddressSize - 1);
    std::memcpy(serverAddress_, address.c_str(), address.size() + 1);
    roomIdField_ = TextToInt(parts[2]);
    lobbyWnd_ = static_cast<uint32_t>(TextToInt(parts[3]));
    field4_ = TextToInt(parts[4]);
    userId_ = TextToInt(parts[5]);
    tableNoField_ = TextToInt(parts[6]);
    chairNo_ = TextToInt(parts[7]);
    isLookOn_ = TextToInt(parts[8]);
    if (count > 9) restartMark_ = TextToInt(parts[9]);
    if (count > 10) {
        const std::string title = CutAtCharBoundary(parts[10], kGameTitleSize - 1);
        std::memcpy(gameTitle_, title.c_str(), title.size() + 1);
    }
    if (count > 11) serverPort_ = TextToInt(parts[11]);
    // A port that is absent or 0 falls back to the default.
    if (serverPort_ == 0) serverPort_ = defaultServerPort_;
    // The three option words are taken together or not at all: a line of 14 parts sets the title
    // and port but leaves all three options as they were.
    if (count > 14) {
        roomInfo_.roomOptions = TextToInt(parts[12]);
        roomInfo_.gameOptions = TextToInt(parts[13]);
        roomInfo_.gameOptions3 = TextToInt(parts[14]);
    }
    return true;
}

// An empty lobby path is still handed on, so that the refusal gets a verdict and a log line like
// any other.
bool CGameApp::LaunchLobby() {
    const std::string path = GetLobbyExePath();
    const std::string native = path.empty() ? std::string() : platform::NativePath(path);
    const platform::ProgramVerdict verdict = platform::StartProgramFile(native);
    if (verdict == platform::ProgramVerdict::Started) return true;
    KplLogWriteLine(("LaunchLobby: " + platform::ProgramRefusalLine(verdict, path)).c_str());
    return false;
}

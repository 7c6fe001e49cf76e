/*
 * Adds to the frame's application the advert colours of the skin and the handling of replay files.
 * The constructor reads the colours, and InitInstance registers the replay type before it starts
 * the frame. CheckReplayCommandLine keeps the path of a file named on the command line and
 * switches to replay mode if the line ends in the replay suffix.
 */
#include "cardgame/CardGameApp.h"

#include <filesystem>

#include "cardgame/ReplayRegistry.h"
#include "frame/PlatformUtils.h"
#include "platform/Profile.h"

namespace {

constexpr COLORREF kAdvertBackColor = 0xDDEFE9;
constexpr COLORREF kAdvertGridColor = 0xCEE5DD;
constexpr char kReplayExtension[] = ".vmrep";
constexpr char kReplayTypeName[] = "VmReplay";
constexpr char kReplayDescription[] = "Velmora存盘文件";
constexpr char kReplayIconFile[] = "share\\Image\\common\\replayico.ico";
constexpr char kReplayPlayerFile[] = "Replayer.exe";
constexpr char kReplaySuffix[] = "vmrep";

// Without a skin file the text stays empty and goes to ParseRgbText with the default.
COLORREF SkinColor(const std::string& skinIni, const char* key, COLORREF defaultColor) {
    const std::string text = skinIni.empty() ? "" : platform::GetPrivateProfileString("CommColors", key, "", skinIni);
    return ParseRgbText(text.c_str(), defaultColor);
}

}  // namespace

CCardGameApp::CCardGameApp(const char* appName, int defaultServerPort, int versionMajor, int versionMinor)
    : CGameApp(appName, defaultServerPort, versionMajor, versionMinor) {
    advertBackColor_ = SkinColor(skinIniPath_, "AdvBk", kAdvertBackColor);
    advertGridColor_ = SkinColor(skinIniPath_, "AdvGrid", kAdvertGridColor);
}

CCardGameApp::~CCardGameApp() = default;

void CCardGameApp::RegisterReplayFileType() {
    // Rewritten at every start, so a moved platform folder is repaired.
    const std::string root = GetPlatformRoot();
    (void)WriteReplayRegistry(GetReplayRegistryPath(), kReplayExtension, kReplayTypeName, kReplayDescription,
                              root + kReplayIconFile, BuildReplayOpenCommand(root + kReplayPlayerFile));
}

// Takes all that follows the program's path as one file name, so blanks inside it survive:
// "/p/game" "/r/my a.vmrep" yields /r/my a.vmrep.
bool CCardGameApp::CheckReplayCommandLine(const std::string& commandLine, const std::string& programPath) {
    std::string line = commandLine;
    for (char& c : line) {
        if (c == '"') c = ' ';
    }
    TrimSpaces(line);
    // An empty path would be found at position 0 and make the whole line the file name.
    if (programPath.empty()) return false;
    const size_t at = line.find(programPath);
    if (at == std::string::npos) return false;
    std::string file = line.substr(at + programPath.size());
    TrimSpaces(file);
    std::error_code error;
    // The overload with an error code reports a bad path as false instead of throwing.
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) return false;
    // Any existing regular file is kept and gives true; only the suffix test below decides on
    // replay mode.
    replayFilePath_ = file;
    // sizeof counts the closing zero, so 6 - 1 = 5 characters are compared. The size check keeps
    // the unsigned subtraction from wrapping on a shorter line.
    const size_t suffix = sizeof kReplaySuffix - 1;
    if (line.size() >= suffix && line.compare(line.size() - suffix, suffix, kReplaySuffix) == 0) SetReplayMode(1);
    return true;
}

bool CCardGameApp::InitInstance() {
    // Returns nothing, so a failed registration does not keep the game from starting.
    RegisterReplayFileType();
    return StartFrame();
}

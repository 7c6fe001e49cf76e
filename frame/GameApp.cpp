/*
 * Registers the application object, finds its settings and skin files, and turns its raw records
 * into texts, paths and colours. The constructor depends on its order: the application name gives
 * the settings path, that file can name the skin file, and the skin file gives the colours. Chat
 * lines, boxes and disconnects are forwarded to whatever object the virtual getters return; they
 * are dropped when a getter returns null, as the class's own defaults do.
 */
#include "frame/GameApp.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "engine/EngineMessage.h"
#include "engine/SceneObject.h"
#include "frame/GameConnection.h"
#include "frame/LobbyLinkChannel.h"
#include "frame/MainWnd.h"
#include "frame/ui/GameFrame.h"
#include "platform/FileNames.h"
#include "platform/Paths.h"
#include "platform/Profile.h"

namespace {

CGameApp* theApp = nullptr;

// The side panel shows the text of this event as a chat-box line.
constexpr uint32_t kChatTextEvent = 80000057;

// A folder or a missing path gives false; a symbolic link counts as the file it points to.
bool IsFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A fixed text field of a record, up to its first NUL or its end.
std::string FieldText(const void* field, size_t size) {
    const char* text = static_cast<const char*>(field);
    // strnlen stops at size, so a completely filled field without a NUL is not read past its end:
    // 32 filled bytes give 32 characters.
    return std::string(text, strnlen(text, size));
}

}  // namespace

CGameApp* GetGameApp() { return theApp; }

CGameApp::CGameApp(const char* appName, int defaultServerPort, int versionMajor, int versionMinor)
    : versionMajor_(versionMajor),
      versionMinor_(versionMinor),
      defaultServerPort_(defaultServerPort),
      serverPort_(defaultServerPort),
      appName_(appName ? appName : "") {
    theApp = this;
    isMatch_ = platform::GetPrivateProfileInt("Test", "IsMatch", 0, GetAppIniPath());
    const std::string appIni = GetAppIniPath();
    // A settings file without a Path leaves skinIniPath_ empty; skins\skin.ini is tried only when
    // there is no settings file at all.
    if (IsFile(appIni)) {
        const std::string skin = platform::GetPrivateProfileString("SKIN", "Path", "", appIni);
        if (!skin.empty()) {
            const std::string native = platform::NativePath(skin);
            // An absolute path keeps its own root; any other is taken as a file of the program's
            // folder.
            skinIniPath_ = native.front() == '/' ? platform::ResolvePathCase(native) : platform::ProgramFile(skin);
        }
    } else if (const std::string skin = platform::ProgramFile("skins\\skin.ini"); IsFile(skin)) {
        skinIniPath_ = skin;
    }
    ReadColors();
}

CGameApp::~CGameApp() {
    // A newer object may have registered itself since, and must then stay registered.
    if (theApp == this) theApp = nullptr;
}

void CGameApp::ReadColors() {
    struct Entry {
        const char* key;
        COLORREF defaultColor;
        COLORREF* target;
    };
    // COLORREF holds red in the low byte, so 0x355808 is red 8, green 88, blue 53.
    const Entry entries[] = {
        {"AdvHeader", 0x355808, &advertHeaderColor_},
        {"AdvText", 0, &advertTextColor_},
        {"AdvBk", 0xE5F1E1, &advertBackColor_},
        {"AdvGrid", 0xD9E6D8, &advertGridColor_},
        {"PlayerViewHeader", 0, &playerViewHeaderColor_},
        {"PlayerViewText", 0, &playerViewTextColor_},
        {"TitleText", 0, &titleTextColor_},
    };
    for (const Entry& e : entries) {
        // Without a skin file the text stays empty, and ParseRgbText still receives the entry's
        // default colour.
        const std::string text =
            skinIniPath_.empty() ? "" : platform::GetPrivateProfileString("CommColors", e.key, "", skinIniPath_);
        *e.target = ParseRgbText(text.c_str(), e.defaultColor);
    }
}

std::string CGameApp::GetRoomName() const { return FieldText(roomInfo_.roomName, sizeof roomInfo_.roomName); }
std::string CGameApp::GetPlaceName() const { return FieldText(roomInfo_.placeName, sizeof roomInfo_.placeName); }

std::string CGameApp::GetTableInfoText() const {
    // Both texts lie in the same match record: the first ends at the latest where the second
    // begins, the second at the record's end.
    return FieldText(matchInfo_.bytes + kMatchNameOffset, kMatchText2Offset - kMatchNameOffset);
}

std::string CGameApp::GetTableInfoText2() const {
    return FieldText(matchInfo_.bytes + kMatchText2Offset, sizeof matchInfo_.bytes - kMatchText2Offset);
}

std::string CGameApp::GetUserDataPath() const {
    char name[48];
    // The longest id, -2147483648, makes 21 characters and a NUL, well within the 48 bytes.
    std::snprintf(name, sizeof name, "users\\%d.dat", userId_);
    return PlatformFile(name);
}

std::string CGameApp::GetAppIniPath() const { return platform::ProgramFile(SafeFileNameComponent(appName_) + ".ini"); }

std::string CGameApp::GetLobbyIniPath() const { return PlatformFile("ZereZeza.ini"); }

std::string CGameApp::GetTempDir() const {
    const std::string dir = platform::ProgramFile("temp\\");
    (void)platform::MakeDirectories(dir);  // a missing folder shows when a file is written there
    return dir;
}

std::string CGameApp::GetExeDir() { return platform::ProgramDir(); }

void CGameApp::SetReplayMode(int flag) {
    isReplayMode_ = flag;
    // Replay mode forces offline, but a call with 0 leaves isOffline_ as it is; SetOffline changes
    // it separately.
    if (flag != 0) isOffline_ = 1;
}

std::string CGameApp::GetPortraitDir() { return PlatformFile("Share\\Image\\portrait\\"); }

std::string CGameApp::GetCharacterDir(int id) {
    char folder[64];
    std::snprintf(folder, sizeof folder, "Share\\Image\\Character\\%d\\", id);
    return PlatformFile(folder);
}

void CGameApp::AddChatText(const char* text) {
    SceneObject* subSystem = GetSubSystem();
    if (subSystem == nullptr) return;
    // The pointer crosses as an integer and nothing is copied here, so text must stay valid at
    // least while OnEvent runs.
    subSystem->OnEvent(EngineMessage(0, kChatTextEvent, reinterpret_cast<uintptr_t>(text), 0));
}

void CGameApp::ShowMessageBox(const char* text, const EngineMessage* okEvent, const EngineMessage* cancelEvent,
                              int seconds, int flags, const char* picture) {
    if (CGameFrame* frame = GetGameFrame()) frame->ShowMessageBox(text, okEvent, cancelEvent, seconds, flags, picture);
}

void CGameApp::ShowTip(const char* text, int seconds, int flags, const char* picture) {
    if (CGameFrame* frame = GetGameFrame()) frame->ShowTip(text, seconds, flags, picture);
}

void CGameApp::ShowChoiceBox(const char* text, const char* link, int signFlag, int seconds, int flags,
                             const char* picture, const char* okImage, const char* cancelImage) {
    if (CGameFrame* frame = GetGameFrame()) {
        frame->ShowChoiceBox(text, link, signFlag, seconds, flags, picture, okImage, cancelImage);
    }
}

void CGameApp::DisconnectServer() {
    if (CGameConnection* connection = GetConnection()) connection->Disconnect();
}

#include "cardgame/ReplayRegistry.h"

#include "platform/Paths.h"
#include "platform/Profile.h"

std::string GetReplayRegistryPath() { return platform::ConfigDir() + "classes.ini"; }

std::string BuildReplayOpenCommand(const std::string& playerPath) { return "\"" + playerPath + "\" \"%1\""; }

namespace {

// The settings reader drops one pair of enclosing quotes; a value that has
// them of its own gets one more pair so it reads back as written.
std::string Stored(const std::string& value) {
    const bool isQuoted =
        value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'');
    return isQuoted ? '"' + value + '"' : value;
}

}  // namespace

int WriteReplayRegistry(const std::string& path, const char* extension, const char* typeName, const char* description,
                        const std::string& iconPath, const std::string& openCommand) {
    const std::string type = typeName;
    const std::pair<std::string, std::string> entries[] = {
        {extension, type},
        {type, description},
        {type + "\\DefaultIcon", iconPath},
        {type + "\\Shell\\Open\\Command", openCommand},
    };
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) (void)platform::MakeDirectories(path.substr(0, slash + 1));
    int written = 0;
    for (const auto& [key, value] : entries) {
        if (platform::WritePrivateProfileString(key.c_str(), "@", Stored(value).c_str(), path)) ++written;
    }
    return written;
}

/*
 * Finds the program's folder and file name through /proc/self/exe and the settings folder through
 * the environment. One mutex guards the three overrides, where an empty string means that none is
 * set. The real program values are read once and kept, while the environment is read on each call
 * to ConfigDir.
 */
#include "platform/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
std::string g_programOverride;
std::string g_configOverride;
std::string g_nameOverride;

std::string WithSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir.push_back('/');
    return dir;
}

std::string ReadProgramPath() {
    char buf[4096];
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n <= 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

std::string ReadProgramDir() {
    std::string path = ReadProgramPath();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string ReadProgramFileName() {
    std::string path = ReadProgramPath();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string ProgramDir() {
    static const std::string real = ReadProgramDir();
    std::lock_guard lock(g_mutex);
    return g_programOverride.empty() ? real : g_programOverride;
}

void SetProgramDirOverride(const std::string& dir) {
    std::lock_guard lock(g_mutex);
    g_programOverride = WithSlash(dir);
}

std::string ProgramFileName() {
    static const std::string real = ReadProgramFileName();
    std::lock_guard lock(g_mutex);
    return g_nameOverride.empty() ? real : g_nameOverride;
}

void SetProgramFileNameOverride(const std::string& name) {
    std::lock_guard lock(g_mutex);
    g_nameOverride = name;
}

std::string ConfigDir() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_configOverride.empty()) return g_configOverride;
    }
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask, and HOME decides instead;
    // without HOME the result is ./.config/trvk/.
    if (xdg && *xdg == '/') return WithSlash(xdg) + "trvk/";
    const char* home = std::getenv("HOME");
    return WithSlash(home && *home ? home : ".") + ".config/trvk/";
}

void SetConfigDirOverride(const std::string& dir) {
    std::lock_guard lock(g_mutex);
    g_configOverride = WithSlash(dir);
}

bool MakeDirectories(const std::string& dir) {
    if (dir.empty()) return false;
    // Creates each prefix that ends before a slash, then the whole: "/a/b/" gives "/a", "/a/b" and
    // "/a/b/". Starting at 1 skips the empty prefix before a leading slash.
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        std::string prefix = dir.substr(0, pos);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST also comes back when a plain file has the name, so only this check proves that a
    // folder is there.
    struct stat st {};
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform

#include "platform/FileNames.h"

#include <dirent.h>
#include <sys/stat.h>

#include <utility>

#include "platform/Gbk.h"
#include "platform/Paths.h"

namespace platform {
namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsFoldingAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` ("" for the current folder) spelt like `name` but for
// the case of ASCII letters; "" when there is none.
std::string FindFoldedEntry(const std::string& dir, std::string_view name) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return {};
    std::string best;
    while (const dirent* entry = readdir(d)) {
        std::string_view candidate(entry->d_name);
        if (EqualsFoldingAscii(candidate, name) && (best.empty() || candidate < best)) { best = candidate; }
    }
    closedir(d);
    return best;
}

// `base` (already resolved: "", "/" or a folder ending in '/') followed by the
// components of `rest`, each resolved under the one before. Separators are
// kept as given.
std::string ResolveUnder(std::string base, std::string_view rest) {
    bool resolving = true;
    size_t pos = 0;
    while (pos < rest.size()) {
        size_t slash = rest.find('/', pos);
        size_t end = slash == std::string_view::npos ? rest.size() : slash;
        std::string name(rest.substr(pos, end - pos));
        if (resolving && !name.empty() && name != "." && name != ".." && !Exists(base + name)) {
            std::string found = FindFoldedEntry(base, name);
            if (found.empty()) {
                resolving = false;  // nothing below a missing component exists
            } else {
                name = std::move(found);
            }
        }
        base += name;
        if (slash == std::string_view::npos) break;
        base += '/';
        pos = slash + 1;
    }
    return base;
}

}  // namespace

std::string NativePath(std::string_view gbkPath) {
    std::string path(gbkPath);
    for (size_t i = 0; i < path.size(); ++i) {
        if (IsGbkPairAt(path, i)) {
            ++i;  // the pair is one character, whatever its trail byte looks like
        } else if (path[i] == '\\') {
            path[i] = '/';
        }
    }
    return GbkToUtf8(path);
}

std::string ResolvePathCase(const std::string& nativePath) {
    if (!nativePath.empty() && nativePath[0] == '/') {
        return ResolveUnder("/", std::string_view(nativePath).substr(1));
    }
    return ResolveUnder("", nativePath);
}

std::string ProgramFile(std::string_view gbkRelativePath) {
    return ResolveUnder(ProgramDir(), NativePath(gbkRelativePath));
}

}  // namespace platform

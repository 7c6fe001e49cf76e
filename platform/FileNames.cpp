#include "platform/FileNames.h"

#include <utility>

#include "platform/FolderListing.h"
#include "platform/Gbk.h"
#include "platform/Paths.h"

namespace platform {
namespace {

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
        if (resolving && !name.empty() && name != "." && name != "..") {
            std::string found = FindFolderEntry(base, name);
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

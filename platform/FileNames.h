#pragma once
// The system's file names are Windows paths in GBK: '\' separators, letters in
// any case. The files themselves live on Linux under UTF-8 names whose case is
// whatever the disk has. These functions turn the first into the second.
#include <string>
#include <string_view>

namespace platform {

// A path of the system (GBK bytes, '\' or '/' separators) as a native UTF-8
// path: separators become '/', but a GBK trail byte 0x5C is no separator; the
// bytes are converted GBK -> UTF-8.
std::string NativePath(std::string_view gbkPath);

// Looks each component of an existing native path up case-insensitively (ASCII
// letters) under its parent, returning the spelling on disk; components that
// exist in no case are kept as given, and so is everything after them. An
// exact spelling wins over others; among several other spellings the first in
// byte order wins, so the answer does not depend on directory order.
std::string ResolvePathCase(const std::string& nativePath);

// ProgramDir() + the relative system path, converted and resolved: the way
// every ini, log and skin file is found. Only the part under the program
// folder is looked up.
std::string ProgramFile(std::string_view gbkRelativePath);

}  // namespace platform

#pragma once
// Runs a helper program (looked up in PATH) with an argument list, never a
// shell, and hands back what it printed: for dialogs of the desktop such as
// the file chooser. Its standard input and error are /dev/null.
//
// Thread rule: any thread; the caller waits for the program to end.
#include <string>
#include <vector>

namespace platform {

// True when the program ran and ended with status 0; `output` holds at most
// `maxBytes` of its standard output.
[[nodiscard]] bool RunForOutput(const std::vector<std::string>& argv, std::string& output,
                                size_t maxBytes = 64 * 1024);

}  // namespace platform

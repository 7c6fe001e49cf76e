#pragma once
// Starting another program without a shell: the one door the link opener and
// the process start share. The child's standard streams go to /dev/null and a
// thread of its own reaps it, so the caller never waits for it. Any thread may
// call these.
#include <string>
#include <vector>

namespace platform {

// How the program name argv[0] is found.
enum class SpawnLookup {
    SearchPath,  // a bare name is looked up in PATH (posix_spawnp)
    ExactPath,   // argv[0] is the file to run, as it stands (posix_spawn)
};

// Starts argv[0] with the argument list argv; the error number, or 0.
[[nodiscard]] int SpawnDetached(const std::vector<std::string>& argv, SpawnLookup lookup);

// Waits until every program started so far has ended and been reaped, at most
// `timeoutMs`; true when none is left. For tests and orderly shutdown.
bool WaitForSpawnedPrograms(int timeoutMs);

}  // namespace platform

/*
 * Starts a program with its standard output on a pipe, collects that up to a cap, then takes its
 * exit status. The parent has to close its own write end before reading, or the loop would never
 * see end of file. Waiting comes after reading, since a program stuck on a full pipe would not
 * end.
 */
#include "platform/RunOutput.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace platform {

bool RunForOutput(const std::vector<std::string>& argv, std::string& output, size_t maxBytes) {
    output.clear();
    if (argv.empty()) return false;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copy made by dup2 lacks the close-on-exec flag, so it stays open in the program while
    // the pipe's original descriptors close.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return false;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Past the cap the rest is read and dropped, so the program never blocks.
        const size_t room = maxBytes - output.size();
        // With a cap of 5000 and two full reads, the first adds 4096 bytes and the second 904;
        // after that room is 0.
        output.append(buffer, std::min(room, static_cast<size_t>(n)));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Output already collected stays in place even when this yields false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform

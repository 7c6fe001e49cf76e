/*
 * Starts a program with its standard streams on /dev/null and leaves no zombie behind.
 * SpawnDetached builds the argument array, spawns the child and hands its pid to a detached thread
 * that blocks in waitpid until the child ends. Those threads share one counter under reaperMutex
 * with WaitForSpawnedPrograms, which sleeps until it reaches zero or the time runs out.
 */
#include "platform/Spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

extern char** environ;

namespace platform {
namespace {

std::mutex reaperMutex;
std::condition_variable reaperChanged;
int runningPrograms = 0;  // guarded by reaperMutex

void ReapInBackground(pid_t pid) {
    {
        // Counted before the thread exists, so a WaitForSpawnedPrograms called right after
        // SpawnDetached cannot see zero while the child still runs.
        std::lock_guard<std::mutex> lock(reaperMutex);
        ++runningPrograms;
    }
    std::thread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        std::lock_guard<std::mutex> lock(reaperMutex);
        --runningPrograms;
        reaperChanged.notify_all();
    }).detach();
}

}  // namespace

int SpawnDetached(const std::vector<std::string>& argv, SpawnLookup lookup) {
    if (argv.empty()) return EINVAL;
    std::vector<std::string> args = argv;  // posix_spawn takes non-const strings
    std::vector<char*> pointers;
    // The pointers lead into args, which must stay alive and unchanged until the spawn call
    // returns; the null added after them ends the list.
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return errno;
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = lookup == SpawnLookup::SearchPath
                          ? posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ)
                          : posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error == 0) ReapInBackground(pid);
    return error;
}

bool WaitForSpawnedPrograms(int timeoutMs) {
    std::unique_lock<std::mutex> lock(reaperMutex);
    return reaperChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return runningPrograms == 0; });
}

}  // namespace platform

#pragma once
// Process signals the client turns into its own events: a broken pipe never
// ends the process, and SIGTERM and SIGINT become a request to close the main
// window (the user's close), never a sudden end.
#include <functional>
#include <memory>
#include <thread>

#include "platform/Tcp.h"

namespace platform {

// SIGPIPE ignored for the whole process; false when the system refuses.
[[nodiscard]] bool IgnoreBrokenPipe();

// SIGTERM and SIGINT read through a signalfd on a thread of its own.
class CloseSignals {
public:
    // Blocks both signals in the calling thread, which every thread started
    // after it inherits (so call it before any other thread starts), and
    // calls onSignal on the watcher's thread for each one that arrives. Null
    // when the descriptor cannot be made.
    static std::unique_ptr<CloseSignals> Watch(std::function<void(int signal)> onSignal);
    // Stops the watcher; the signals stay blocked in the threads that have them so.
    ~CloseSignals();
    CloseSignals(const CloseSignals&) = delete;
    CloseSignals& operator=(const CloseSignals&) = delete;

private:
    CloseSignals(int fd, std::function<void(int)> onSignal);
    void Run();

    const int fd_;
    std::function<void(int)> onSignal_;
    TcpWake stop_;
    std::thread thread_;
};

}  // namespace platform

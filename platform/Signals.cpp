/*
 * Turns SIGTERM and SIGINT into calls of a callback on a thread of its own, and makes writes to a
 * broken pipe fail with EPIPE instead of ending the process. Watch belongs before the start of
 * other threads: they inherit its signal mask, and a thread without it could still take the signal
 * the default way.
 */
#include "platform/Signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace platform {

bool IgnoreBrokenPipe() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGPIPE, &action, nullptr) == 0;
}

std::unique_ptr<CloseSignals> CloseSignals::Watch(std::function<void(int signal)> onSignal) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return nullptr;
    const int fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd < 0) return nullptr;
    return std::unique_ptr<CloseSignals>(new CloseSignals(fd, std::move(onSignal)));
}

CloseSignals::CloseSignals(int fd, std::function<void(int)> onSignal) : fd_(fd), onSignal_(std::move(onSignal)) {
    thread_ = std::thread([this] { Run(); });
}

CloseSignals::~CloseSignals() {
    stop_.Signal();
    // Run uses fd_ until it is woken, so the join precedes the close. The callback must not
    // destroy this object, or the thread would join itself.
    thread_.join();
    close(fd_);
}

void CloseSignals::Run() {
    for (;;) {
        const TcpPollResult ready = TcpPoll(fd_, true, false, stop_.Fd(), -1);
        if (ready.woken) return;
        signalfd_siginfo info{};
        // The descriptor is non-blocking, so this drains the pending signals and then goes back to
        // polling.
        while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            onSignal_(static_cast<int>(info.ssi_signo));
        }
    }
}

}  // namespace platform

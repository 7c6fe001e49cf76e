#pragma once
// What the lab's real-window modes share: trace lines printed at once (a
// script under Xvfb waits for them), bytes as hex, and the loop that runs a
// host window on the real clock for some seconds, polling after every turn
// and saying "window L T W H" and "ready" once the first frames are out.
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ZentrixWnd.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/MessageBoxSdl.h"
#include "platform/WindowBackend.h"

namespace lab {

inline void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// "61 62 63".
inline std::string HexBytes(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        char b[4];
        std::snprintf(b, sizeof b, out.empty() ? "%02X" : " %02X", static_cast<unsigned char>(c));
        out += b;
    }
    return out;
}

class LabWindowLoop {
public:
    // False, with a message, when there is no window system.
    bool Open() {
        std::unique_ptr<platform::WindowBackend> backend = platform::CreateSdlWindowBackend();
        if (backend == nullptr) {
            std::cerr << "zentrix-lab: no window system\n";
            return false;
        }
        platform::InstallSdlMessageBoxHandler();
        loop_ = std::make_unique<platform::EventLoop>(std::move(backend), queue_);
        return true;
    }
    platform::EventLoop& Loop() { return *loop_; }

    // Runs the window's loop for `seconds` or until it closes; `poll` after
    // every turn; 300 ms in, the window's screen rectangle, `readyLines` and
    // "ready".
    void Run(const CZentrixWnd& wnd, double seconds, const std::function<void()>& poll,
             const std::vector<std::string>& readyLines = {}) {
        const uint64_t start = platform::MonotonicNs();
        const uint64_t end = start + static_cast<uint64_t>(seconds * 1e9);
        bool ready = false;
        while (platform::MonotonicNs() < end && wnd.GetWindow() != nullptr && wnd.GetWindow()->IsAlive()) {
            if (loop_->RunOnce(platform::EventLoop::Wait::WhenIdle) == platform::EventLoop::TurnResult::Quit) return;
            poll();
            if (ready || platform::MonotonicNs() < start + 300'000'000) continue;
            ready = true;
            const platform::IntRect r = wnd.GetWindow()->ScreenRect();
            Say("window " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top));
            for (const std::string& line : readyLines) Say(line);
            Say("ready");
        }
    }

private:
    platform::MessageQueue queue_;
    std::unique_ptr<platform::EventLoop> loop_;
};

}  // namespace lab

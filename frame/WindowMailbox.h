#pragma once
// Posting from a worker thread to a window that may end first: the window
// closes its mailbox as it goes, and a post after that is refused (the caller
// keeps and frees its record). Shared by the window and every worker that
// reports to it.
//
// Thread rule: Post from any thread; Close on the window's thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/MessageQueue.h"

class WindowMailbox {
public:
    // How a message reaches the window (its platform window's Post).
    using Poster = std::function<bool(uint32_t id, uintptr_t wparam, intptr_t lparam,
                                      std::unique_ptr<platform::Payload> payload)>;

    explicit WindowMailbox(Poster poster) : poster_(std::move(poster)) {}
    WindowMailbox(const WindowMailbox&) = delete;
    WindowMailbox& operator=(const WindowMailbox&) = delete;

    // False once closed, or when the window refuses it; the payload is then freed.
    [[nodiscard]] bool Post(uint32_t id, uintptr_t wparam, intptr_t lparam, std::unique_ptr<platform::Payload> payload);
    void Close();
    bool IsOpen();

private:
    std::mutex mutex_;
    Poster poster_;  // guarded by mutex_; empty once closed
};

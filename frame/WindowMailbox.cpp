#include "frame/WindowMailbox.h"

bool WindowMailbox::Post(uint32_t id, uintptr_t wparam, intptr_t lparam, std::unique_ptr<platform::Payload> payload) {
    // Under the lock, so that Close cannot return while a post is on its way.
    std::lock_guard<std::mutex> lock(mutex_);
    return poster_ && poster_(id, wparam, lparam, std::move(payload));
}

void WindowMailbox::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    poster_ = nullptr;
}

bool WindowMailbox::IsOpen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<bool>(poster_);
}

/*
 * Routes each message box request to one process-wide handler, or to stderr with the answer IDOK
 * while none is set. The scoped class swaps that same handler and puts the old one back.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <utility>

#include "platform/Gbk.h"

namespace platform {
namespace {

int WriteToStderr(const MessageBoxRequest& request) {
    const std::string line = GbkToUtf8(request.caption) + ": " + GbkToUtf8(request.text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return IDOK;
}

// A function-local static is built on first use, so a handler can be installed even during static
// initialization.
MessageBoxHandler& CurrentHandler() {
    static MessageBoxHandler handler;
    return handler;
}

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) { CurrentHandler() = std::move(handler); }

int ShowMessageBox(std::string_view text, std::string_view caption, uint32_t flags, const void* owner) {
    MessageBoxRequest request{owner, std::string(text), std::string(caption), flags};
    // Copy the handler: a box may install another handler while it is shown.
    const MessageBoxHandler handler = CurrentHandler();
    return handler ? handler(request) : WriteToStderr(request);
}

ScopedMessageBoxHandler::ScopedMessageBoxHandler(MessageBoxHandler handler) : previous_(std::move(CurrentHandler())) {
    CurrentHandler() = std::move(handler);
}

// Nested scopes must end in reverse order, or an older handler replaces a newer one.
ScopedMessageBoxHandler::~ScopedMessageBoxHandler() { CurrentHandler() = std::move(previous_); }

}  // namespace platform

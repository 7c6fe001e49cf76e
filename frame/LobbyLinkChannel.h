#pragma once
// The client's end of the lobby link: its two windows there (the main window
// and the communication thread's wait dialog, each a random handle bound on
// the queue of the thread that owns it), the channel its messages to the
// lobby leave by, and the two doors by which what the lobby sends reaches the
// application.
//
// Thread rule: Open and destruction on the main thread, with both queues
// alive; the channel's operations from any thread. TakeLobbyMessage runs on
// the thread of the main window's queue, TakeLobbySignAnswer on the thread of
// the wait dialog's.
#include <cstdint>
#include <memory>
#include <string_view>

#include "frame/LobbyExchange.h"

class CGameApp;

namespace platform {
class LobbyEndpoint;
class MessageQueue;
struct Message;
}  // namespace platform

class LobbyLinkChannel final : public LobbyChannel {
public:
    // Binds the main window on `mainQueue` (its messages target `mainWindow`)
    // and the wait dialog on `waitQueue` (target `waitDialog`); targets and
    // queues are not owned. Null, with the link's log line, when either
    // cannot be bound.
    static std::unique_ptr<LobbyLinkChannel> Open(platform::MessageQueue& mainQueue, void* mainWindow,
                                                  platform::MessageQueue& waitQueue, void* waitDialog);
    // Out of line: the endpoints are incomplete here. Unbinds both handles.
    ~LobbyLinkChannel() override;
    LobbyLinkChannel(const LobbyLinkChannel&) = delete;
    LobbyLinkChannel& operator=(const LobbyLinkChannel&) = delete;

    uint32_t MainWindowHandle() const;
    uint32_t WaitDialogHandle() const;

    bool IsWindow(uint32_t window) override;
    // Both leave with the main window as their sender; a failure writes one
    // log line with the reason.
    bool Post(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) override;
    bool SendCopyData(uint32_t window, uint32_t wparam, uint32_t command, const uint8_t* data, size_t size) override;
    uint32_t FindWindow(std::string_view className) override;

private:
    LobbyLinkChannel(std::unique_ptr<platform::LobbyEndpoint> mainWindow,
                     std::unique_ptr<platform::LobbyEndpoint> waitDialog);

    std::unique_ptr<platform::LobbyEndpoint> mainWindow_;
    std::unique_ptr<platform::LobbyEndpoint> waitDialog_;
};

// The main window's loop calls this for each message it takes. A copy-data
// from the link goes to CGameApp::OnLobbyCopyData with the packet's sender
// handle, and its sender is answered 1 when it was handled, else 0; a command
// that is not the lobby's keeps its payload for the window's own handling.
// False for any other message. `result`, when given, receives the outcome.
bool TakeLobbyMessage(CGameApp& app, platform::Message& message, LobbyCopyResult* result = nullptr);

// The wait dialog's counterpart: a copy-data of command 14 goes to
// CGameApp::OnLobbySignAnswer and is answered the same way.
bool TakeLobbySignAnswer(CGameApp& app, platform::Message& message, LobbyCopyResult* result = nullptr);

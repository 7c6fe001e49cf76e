// The lobby channel on the lobby link, and the doors from the link's queues
// into the application.
#include "frame/LobbyLinkChannel.h"

#include <span>

#include "frame/GameApp.h"
#include "kpl/KplLog.h"
#include "platform/LobbyLink.h"
#include "platform/MessageQueue.h"

namespace {

// Reduces the link's status to the channel's yes or no. Post and SendCopyData both end here, so a
// failure of either is logged in one form, with the message or command number and the target
// window.
bool IsDelivered(platform::LobbySendStatus status, const char* what, uint32_t id, uint32_t window) {
    if (status == platform::LobbySendStatus::Delivered) return true;
    KplLog("lobby link: %s %u to w%u not delivered: %s", what, id, window, platform::LobbySendStatusName(status));
    return false;
}

// The link's copy-data record of a message, or null for any other message.
platform::LobbyCopyData* CopyDataOf(platform::Message& message) {
    if (message.id != platform::kLobbyCopyDataMessage) return nullptr;
    return platform::PayloadAs<platform::LobbyCopyData>(message);
}

// Completes the sender's reply with 1 for kHandled and 0 for the other outcomes, so a full look-on
// list and a wrong sender look the same to the lobby; only `result` tells them apart.
void Answer(platform::LobbyCopyData& copy, LobbyCopyResult outcome, LobbyCopyResult* result) {
    if (result != nullptr) *result = outcome;
    // A command that is not ours is left to the window, whose reply answers 0
    // unless it completes it.
    if (outcome != LobbyCopyResult::kNotLobbyCommand) copy.reply.Complete(outcome == LobbyCopyResult::kHandled ? 1 : 0);
}

}  // namespace

std::unique_ptr<LobbyLinkChannel> LobbyLinkChannel::Open(platform::MessageQueue& mainQueue, void* mainWindow,
                                                         platform::MessageQueue& waitQueue, void* waitDialog) {
    auto main = platform::LobbyEndpoint::Open(mainQueue, mainWindow);
    if (main == nullptr) return nullptr;
    // If this second binding fails, the first endpoint is destroyed on return, so no caller gets a
    // channel with only one window bound.
    auto wait = platform::LobbyEndpoint::Open(waitQueue, waitDialog);
    if (wait == nullptr) return nullptr;
    // The constructor is private, out of reach of make_unique, hence the plain new.
    return std::unique_ptr<LobbyLinkChannel>(new LobbyLinkChannel(std::move(main), std::move(wait)));
}

LobbyLinkChannel::LobbyLinkChannel(std::unique_ptr<platform::LobbyEndpoint> mainWindow,
                                   std::unique_ptr<platform::LobbyEndpoint> waitDialog)
    : mainWindow_(std::move(mainWindow)), waitDialog_(std::move(waitDialog)) {}

LobbyLinkChannel::~LobbyLinkChannel() = default;

uint32_t LobbyLinkChannel::MainWindowHandle() const { return mainWindow_->Handle(); }

uint32_t LobbyLinkChannel::WaitDialogHandle() const { return waitDialog_->Handle(); }

bool LobbyLinkChannel::IsWindow(uint32_t window) { return platform::LobbyIsWindow(window); }

bool LobbyLinkChannel::Post(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) {
    // The step through int32_t sign-extends the parameter: 0xFFFFFFFF travels as -1, not as
    // 4294967295, where intptr_t has 64 bits.
    const auto status = platform::LobbyPost(MainWindowHandle(), window, message, wparam,
                                            static_cast<intptr_t>(static_cast<int32_t>(lparam)));
    return IsDelivered(status, "post", message, window);
}

bool LobbyLinkChannel::SendCopyData(uint32_t window, uint32_t wparam, uint32_t command, const uint8_t* data,
                                    size_t size) {
    // The receiver's answer is required by the call but not passed on: true from here means
    // delivered, not accepted.
    intptr_t answer = 0;
    const auto status = platform::LobbySendCopyData(MainWindowHandle(), window, wparam, command,
                                                    std::span<const uint8_t>(data, size), answer);
    return IsDelivered(status, "copy-data", command, window);
}

uint32_t LobbyLinkChannel::FindWindow(std::string_view className) { return platform::LobbyFindWindow(className); }

bool TakeLobbyMessage(CGameApp& app, platform::Message& message, LobbyCopyResult* result) {
    platform::LobbyCopyData* copy = CopyDataOf(message);
    if (copy == nullptr) return false;
    Answer(*copy, app.OnLobbyCopyData(copy->sender, copy->dwData, copy->data.data(), copy->data.size()), result);
    // True means the message was a copy-data, even when its command was not the lobby's. A caller
    // that wants to handle such a command itself must look at `result`.
    return true;
}

bool TakeLobbySignAnswer(CGameApp& app, platform::Message& message, LobbyCopyResult* result) {
    platform::LobbyCopyData* copy = CopyDataOf(message);
    if (copy == nullptr) return false;
    // Any command but the sign reply keeps this value, so Answer leaves its reply uncompleted and
    // the application never sees it.
    LobbyCopyResult outcome = LobbyCopyResult::kNotLobbyCommand;
    if (copy->dwData == LOBBY_CD_SIGN_REPLY) {
        outcome = app.OnLobbySignAnswer(copy->sender, copy->data.data(), copy->data.size());
    }
    Answer(*copy, outcome, result);
    return true;
}

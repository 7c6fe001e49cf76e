#pragma once
// The two neighbours that start-up, the main window and the close flow talk
// to: the server connection's operations they call and the notification
// handler's two entry points. Each keeps the operation's own name, so the
// connection and the handler answer them directly once they implement these
// interfaces; until then the application returns none and every caller
// treats that as "no server" (offline-like) or "no handler".
//
// Thread rule: main thread only.
#include <cstdint>
#include <string>

namespace platform {
class MessageQueue;
}

class FrameConnectionPort {
public:
    virtual ~FrameConnectionPort() = default;

    // Connecting.
    virtual void ReadProxySettings(const std::string& lobbyIniPath) = 0;
    virtual void UseBuiltInKey() = 0;
    // The queue the socket's worker delivers to (not owned).
    virtual void SetOwnerThread(platform::MessageQueue* queue) = 0;
    // True once connected; proxyFailed is 1 when the proxy refused.
    virtual bool Connect(const char* name, const char* address, int port, int& proxyFailed) = 0;
    virtual std::string GetProxyHost() = 0;
    // The current connection's id (CKplSocket::GetId); 0 when none.
    virtual int32_t GetId() = 0;

    // Requests. False means no usable reply (the text says why where there
    // is one).
    // 201001: true when the version is accepted; refused with the text and
    // the version the server requires.
    virtual bool CheckVersion(std::string& errorText, int& requiredMajor, int& requiredMinor) = 0;
    virtual bool EnterGame(std::string& errorText) = 0;                                   // 200110
    virtual bool EnterMatch(std::string& errorText) = 0;                                  // 201220
    virtual void ReportNetStats() = 0;                                                    // 201020
    virtual void ReportNotifyError(int32_t id, const uint8_t* body, int32_t length) = 0;  // 201162
    // 201130: true with the answer; false when no answer came.
    virtual bool IsGameRunning(bool& isRunning) = 0;
    // 201125: false with the server's refusal text; true when allowed or
    // when no answer came (a client without a server can always close).
    virtual bool AskLeave(int userId, int chairNo, std::string& refusal) = 0;
    virtual void LeaveGame(int userId, int chairNo) = 0;  // 201120
};

class FrameNotifyPort {
public:
    virtual ~FrameNotifyPort() = default;
    // One server notification; may throw.
    virtual void OnNotify(int32_t id, const uint8_t* body, int32_t length) = 0;
    virtual void RecordLastNotify(int32_t id, const uint8_t* body, int32_t length) = 0;
};

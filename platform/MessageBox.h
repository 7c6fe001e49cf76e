#pragma once
// Modal message boxes. The window layer installs the real handler; until
// then (and in headless runs) the default writes the text to stderr. Tests
// install a recording handler. Call from the thread that owns the windows.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Flags and answers with the values of the Windows message box, which the
// callers pass through unchanged.
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_OKCANCEL = 0x1;
inline constexpr uint32_t MB_YESNO = 0x4;
inline constexpr uint32_t MB_ICONERROR = 0x10;
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONWARNING = 0x30;
inline constexpr uint32_t MB_ICONINFORMATION = 0x40;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageBoxRequest {
    const void* owner = nullptr;  // the owning window, null for none
    std::string text;             // GBK
    std::string caption;          // GBK
    uint32_t flags = MB_OK;
};

// Shows the box and returns the button pressed.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Installs the handler; an empty one restores the default (stderr, answers IDOK).
void SetMessageBoxHandler(MessageBoxHandler handler);

int ShowMessageBox(std::string_view text, std::string_view caption, uint32_t flags, const void* owner = nullptr);

// Installs a handler for one scope and restores the previous one.
class ScopedMessageBoxHandler {
public:
    explicit ScopedMessageBoxHandler(MessageBoxHandler handler);
    ~ScopedMessageBoxHandler();
    ScopedMessageBoxHandler(const ScopedMessageBoxHandler&) = delete;
    ScopedMessageBoxHandler& operator=(const ScopedMessageBoxHandler&) = delete;

private:
    MessageBoxHandler previous_;
};

}  // namespace platform

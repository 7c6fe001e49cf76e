#pragma once
// What the root scene and the main-game scene ask of the client's main
// window and communication thread, which the running client sets: the work
// area of the screen, the global cursor, stopping the communication thread,
// the wait text and opening an address directly. An unset one does nothing
// (the work area is then empty, the cursor at (0, 0)).
//
// Thread rule: main thread.
#include <functional>
#include <string>

#include "platform/WindowGeometry.h"

struct FrameLinks {
    std::function<platform::IntRect()> workArea;
    std::function<platform::IntPoint()> cursorPosition;
    // The application's StopCommThread.
    std::function<void()> stopCommThread;
    // The application's ShowWaitText (text, shown).
    std::function<void(const char* text, int shown)> showWaitText;
    // Opens an address without the lobby (OpenUrl: address and sign flag).
    std::function<void(const std::string& url, int sign)> openUrl;
};

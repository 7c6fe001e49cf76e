#pragma once
// The client program's main: the main thread's queue and its loop on SDL's
// window backend, SIGINT and SIGTERM closing the main window as the user
// would, the application's start (which opens the main window), the loop
// until the window ends, then the application's exit.
//
// Thread rule: main thread only.
#include <functional>
#include <memory>

class CGameApp;
class CGameFrameWnd;
class PanelObject;
namespace platform {
class EventLoop;
class WindowBackend;
}  // namespace platform

using ClientAppMaker = std::function<std::unique_ptr<CGameApp>(platform::EventLoop& loop)>;
// Takes the display's backend and returns the one the loop runs on (a test
// hook may put its own events in front of the display's).
using BackendWrapper =
    std::function<std::unique_ptr<platform::WindowBackend>(std::unique_ptr<platform::WindowBackend> backend)>;

// `makeApp` builds the application on the program's loop; its command line
// is `programName` and argv[0..argc) joined as the lobby gave them. Exit
// status 0 after a normal end, 1 when the start fails.
int RunClientProgram(const char* programName, int argc, const char* const* argv, const ClientAppMaker& makeApp,
                     const BackendWrapper& wrapBackend = nullptr);

// Opens `frame` as the application's main window over the screen's work
// area, with `root` as its root scene: shown, focused, owned by the
// application, its handle told to the lobby. False when no window opens.
bool OpenMainWindow(CGameApp& app, platform::EventLoop& loop, std::unique_ptr<CGameFrameWnd> frame,
                    std::unique_ptr<PanelObject> root);

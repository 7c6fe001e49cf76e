/*
 * Builds the client's main objects in dependency order, runs the loop and takes them down again.
 * RunClientProgram creates the queue, the signal watcher, the backend, the loop and the
 * application in turn; OpenMainWindow creates a frame and passes its ownership to the application.
 * The window's address is shared with the signal callback through an atomic.
 */
#include "frame/ClientProgram.h"

#include <atomic>
#include <vector>

#include "engine/PanelObject.h"
#include "frame/GameApp.h"
#include "frame/MainWnd.h"
#include "kpl/KplLog.h"
#include "platform/EventLoop.h"
#include "platform/Signals.h"
#include "platform/WindowMessages.h"

int RunClientProgram(const char* programName, int argc, const char* const* argv, const ClientAppMaker& makeApp,
                     const BackendWrapper& wrapBackend) {
    // Declared first and so destroyed last: the signal callback, the loop and the application all
    // hold on to this queue.
    platform::MessageQueue queue;
    // Before any other thread starts, so that every thread leaves the two
    // signals to the watcher; a signal closes the main window as the user would.
    std::atomic<void*> mainWindow{nullptr};
    auto signals = platform::CloseSignals::Watch([&](int signal) {
        KplLog("signal %d: closing", signal);
        (void)queue.Post(mainWindow.load(), platform::WM_CLOSE, 0, 0);
    });
    std::unique_ptr<platform::WindowBackend> backend = platform::CreateSdlWindowBackend();
    if (backend == nullptr) return 1;
    if (wrapBackend) backend = wrapBackend(std::move(backend));
    platform::EventLoop loop(std::move(backend), queue);
    std::unique_ptr<CGameApp> app = makeApp(loop);
    // The program name takes the first place, so argv must hold the arguments only.
    std::vector<const char*> args = {programName};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    app->SetCommandLine(CGameApp::JoinArguments(static_cast<int>(args.size()), args.data()));
    app->SetMainQueue(&queue);
    if (!app->InitInstance()) {
        // A failed start goes through the same exit steps as a normal end, without running the
        // loop.
        app->ExitInstance();
        app->SetFrameWnd(nullptr);
        return 1;
    }
    mainWindow.store(app->GetMainWindow());
    const int code = loop.Run();
    // Cleared before the window is taken down, so a late signal no longer posts to its address.
    mainWindow.store(nullptr);
    app->ExitInstance();
    app->SetFrameWnd(nullptr);  // the window goes before its loop
    return code;
}

bool OpenMainWindow(CGameApp& app, platform::EventLoop& loop, std::unique_ptr<CGameFrameWnd> frame,
                    std::unique_ptr<PanelObject> root) {
    const platform::IntRect requested = loop.Backend().WorkArea();
    // On failure the frame is still owned here and is destroyed on return.
    if (!frame->Create(app.GetGameTitle(), 0x23080000, 0, requested)) return false;
    frame->InitEngine(std::move(root));
    platform::Window* window = frame->GetWindow();
    window->Show(true);
    window->SetFocus();
    window->InvalidateAll();
    // Read before the move below, after which `frame` is empty.
    const uint32_t handle = frame->GetHandle();
    app.SetFrameWnd(std::move(frame));
    app.NotifyLobbyGameWnd(handle);
    return true;
}

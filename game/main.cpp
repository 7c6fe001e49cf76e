// trvk: the game client. The lobby starts it with its command line as the
// last argument; it connects to the game server the line names, enters the
// table and runs until its window closes. The test hooks
// (game/ui/TrvkTestHooks.h) act only when their variables are set.
#include <memory>

#include "frame/ClientProgram.h"
#include "game/TrvkApp.h"
#include "game/ui/TrvkTestHooks.h"
#include "platform/WindowBackend.h"

int main(int argc, char** argv) {
    TrvkTestHooks& hooks = TrvkTestHooks::Process();
    return RunClientProgram(
        "trvk", argc - 1, argv + 1,
        [](platform::EventLoop& loop) {
            auto app = std::make_unique<CTrvkApp>();
            app->SetEventLoop(&loop);
            return app;
        },
        [&hooks](std::unique_ptr<platform::WindowBackend> backend) { return hooks.WrapBackend(std::move(backend)); });
}

// trvk: the game client. The lobby starts it with its command line as the
// last argument; it connects to the game server the line names, enters the
// table and runs until its window closes.
#include <memory>

#include "frame/ClientProgram.h"
#include "game/TrvkApp.h"

int main(int argc, char** argv) {
    return RunClientProgram("trvk", argc - 1, argv + 1, [](platform::EventLoop& loop) {
        auto app = std::make_unique<CTrvkApp>();
        app->SetEventLoop(&loop);
        return app;
    });
}

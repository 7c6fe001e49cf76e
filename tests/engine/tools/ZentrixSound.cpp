// zentrix-sound: the music module on the real audio device for a while.
//   zentrix-sound --res FOLDER --play NAME [--play NAME...] [--plays N]
//                 --run MS [--stop-at MS] [--stop-all-at MS] [--no-fx] [--soundfont SF2]
//                 [--window]
// Loads every file of FOLDER as a resource, plays each NAME with N plays and
// a completion message, runs the engine for MS milliseconds of real time and
// prints each start and completion; times count from when the plays have
// started ("playing from"). --stop-at stops the first play's handle
// (0 for a MIDI song); --stop-all-at stops everything. SDL's driver choice
// holds: SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=F writes the mix to F.
// --window plays through module 1004 of a host window left with its
// defaults (on the null window backend, ticked by its own timer), as the game
// gets it; the module is the window's, so starts and completions are not
// printed and --no-fx and --soundfont do not apply.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/GameCore.h"
#include "engine/MusicModule.h"
#include "engine/PanelObject.h"
#include "engine/ResourceModule.h"
#include "engine/ZentrixWnd.h"
#include "platform/EventLoop.h"
#include "platform/MessageQueue.h"
#include "platform/WindowMessages.h"
#include "platform/WindowNull.h"

namespace {

GameCore* g_core = nullptr;

uint32_t Now() { return g_core != nullptr ? g_core->GetTime() : 0; }

// The device, telling each play that starts from the beginning.
class PrintingAudio final : public platform::Audio {
public:
    explicit PrintingAudio(std::unique_ptr<platform::Audio> inner) : inner_(std::move(inner)) {}
    bool Open() override { return inner_->Open(); }
    void Close() override { inner_->Close(); }
    bool IsOpen() const override { return inner_->IsOpen(); }
    platform::AudioHandle StreamFromMemory(const void* data, size_t length) override {
        return inner_->StreamFromMemory(data, length);
    }
    bool StreamFree(platform::AudioHandle handle) override { return inner_->StreamFree(handle); }
    bool Play(platform::AudioHandle handle, bool restart) override {
        const int before = inner_->IsActive(handle);
        const bool played = inner_->Play(handle, restart);
        if (played && (restart || before == platform::AUDIO_STOPPED)) {
            std::printf("start %u at %u ms\n", handle, Now());
        }
        return played;
    }
    bool Pause(platform::AudioHandle handle) override { return inner_->Pause(handle); }
    bool StopChannel(platform::AudioHandle handle) override { return inner_->StopChannel(handle); }
    int IsActive(platform::AudioHandle handle) const override { return inner_->IsActive(handle); }
    void SetMasterGain(float gain) override { inner_->SetMasterGain(gain); }
    float GetMasterGain() const override { return inner_->GetMasterGain(); }
    void SetMusicRenderer(platform::MusicRenderer* renderer) override { inner_->SetMusicRenderer(renderer); }
    void SetPostMixTap(platform::PostMixTap tap) override { inner_->SetPostMixTap(std::move(tap)); }

private:
    std::unique_ptr<platform::Audio> inner_;
};

// Module 1002's place: prints each completion message and frees it.
class CompletionPrinter : public EngineModule {
public:
    int Init() override { return 1; }
    void Release() override {}
    void Update() override { DrainQueue(); }
    uint32_t GetId() const override { return ZENTRIX_MODULE_OBJECT; }
    const char* GetName() const override { return "CompletionPrinter"; }
    int32_t OnMessage(uint32_t code, uintptr_t param1, uintptr_t) override {
        if (code == ZMSG_SEND_EVENT_AND_FREE) {
            auto* message = reinterpret_cast<EngineMessage*>(param1);
            std::printf("completion %u %u at %u ms\n", message->target, message->code, Now());
            delete message;
        }
        return ZENTRIX_RETURN_OK;
    }
};

// A host window with the default modules, its resources loaded from a folder.
class SoundWnd final : public CZentrixWnd {
public:
    SoundWnd(platform::EventLoop& loop, std::string folder) : CZentrixWnd(loop), folder_(std::move(folder)) {}

protected:
    int OnCreate() override {
        auto resources = std::make_unique<ResourceModule>();
        if (resources->AddDirectory(folder_) == 0) {
            std::fprintf(stderr, "zentrix-sound: no files in %s\n", folder_.c_str());
            return -1;
        }
        InitEngine(std::make_unique<PanelObject>(), std::move(resources));
        return 0;
    }

private:
    std::string folder_;
};

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    std::vector<std::string> names;
    int plays = 1;
    long runMs = 1000, stopAt = -1, stopAllAt = -1;
    bool inWindow = false;
    platform::MidiSynthSettings midi = MusicModule::DefaultMidiSettings();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--res" && hasValue)
            folder = argv[++i];
        else if (arg == "--play" && hasValue)
            names.push_back(argv[++i]);
        else if (arg == "--plays" && hasValue)
            plays = std::atoi(argv[++i]);
        else if (arg == "--run" && hasValue)
            runMs = std::atol(argv[++i]);
        else if (arg == "--stop-at" && hasValue)
            stopAt = std::atol(argv[++i]);
        else if (arg == "--stop-all-at" && hasValue)
            stopAllAt = std::atol(argv[++i]);
        else if (arg == "--soundfont" && hasValue)
            midi.soundfontPath = argv[++i];
        else if (arg == "--no-fx")
            midi.reverb = midi.chorus = false;
        else if (arg == "--window")
            inWindow = true;
        else {
            std::fprintf(stderr, "zentrix-sound: unknown argument %s (see the source's head)\n", arg.c_str());
            return 2;
        }
    }
    if (folder.empty() || names.empty()) {
        std::fprintf(stderr, "zentrix-sound: --res FOLDER and --play NAME are needed\n");
        return 2;
    }

    // Either a core built here, with a printing device and module 1002's
    // place taken by the completion printer, or a default host window.
    GameCore core;
    platform::MessageQueue queue;
    platform::EventLoop loop(std::make_unique<platform::NullWindowBackend>(), queue);
    SoundWnd wnd(loop, folder);
    GameCore* engine = &core;
    if (inWindow) {
        if (!wnd.Create("zentrix-sound", platform::WS_POPUP, 0, {0, 0, 64, 48})) return 1;
        engine = wnd.GetCore();
    } else {
        core.Init(nullptr);
        auto resources = std::make_unique<ResourceModule>();
        ResourceModule* resourceModule = resources.get();
        core.LoadModule(std::move(resources), true, false);
        core.LoadModule(std::make_unique<CompletionPrinter>(), true, false);
        if (resourceModule->AddDirectory(folder) == 0) {
            std::fprintf(stderr, "zentrix-sound: no files in %s\n", folder.c_str());
            return 1;
        }
        auto audio = std::make_unique<PrintingAudio>(platform::CreateSdlAudio());
        core.LoadModule(std::make_unique<MusicModule>(std::move(audio), midi), true, false);
    }
    g_core = engine;
    EngineModule* module = engine->FindModule(ZENTRIX_MODULE_MUSIC);
    auto* music = dynamic_cast<MusicModule*>(module);
    if (music == nullptr) {
        std::printf(module == nullptr ? "no audio device: the music module declined to start\n"
                                      : "module 1004 is not the music module but a stand-in\n");
        return 1;
    }

    uint32_t firstHandle = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const uint32_t handle =
            music->PlaySound(names[i].c_str(), plays, EngineMessage(1, 9000 + static_cast<uint32_t>(i)));
        std::printf("play %s -> handle %u\n", names[i].c_str(), handle);
        if (i == 0) firstHandle = handle;
    }
    // The engine clock started just before the device opened, so its times
    // are positions in the device's output. Starting the plays can take long
    // (a soundfont loads for the first song), so --run and the stops count
    // from when they have started; "playing from" says where that is.
    const uint32_t begun = Now();
    std::printf("playing from %u ms\n", begun);
    for (;;) {
        const long elapsed = static_cast<long>(Now() - begun);
        if (elapsed >= runMs) break;
        if (stopAt >= 0 && elapsed >= stopAt) {
            std::printf("stop %u at %u ms\n", firstHandle, Now());
            music->StopSound(firstHandle);
            stopAt = -1;
        }
        if (stopAllAt >= 0 && elapsed >= stopAllAt) {
            std::printf("stop all at %u ms\n", Now());
            music->StopAllSounds();
            stopAllAt = -1;
        }
        if (inWindow) {
            loop.RunOnce(platform::EventLoop::Wait::WhenIdle);  // until the window's next 5 ms tick
        } else {
            core.Run();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::fflush(stdout);
    engine->UnloadAllModules();
    g_core = nullptr;
    return 0;
}

#pragma once
// The window the engine runs in: it embeds one GameCore, loads the five
// engine modules into it (resources, objects, paint, music, input), registers
// a root scene, runs one engine tick on a 5 ms timer of the platform's loop,
// forwards input to the InputModule and size changes to the paint and object
// modules. It is the core's host: minimised state, client-to-screen and the
// cursor clip come from the platform window.
//
// The owner calls InitEngine after Create, once the window has its size (the
// frame's application does so for the main window); the base class starts no
// engine by itself. Engine timer ids come from one process-wide counter
// starting at 19840323.
//
// Loop thread only.
#include <cstdint>
#include <memory>

#include "engine/EngineHost.h"
#include "engine/GameCore.h"
#include "engine/PanelObject.h"
#include "platform/Window.h"

class EngineModule;
#include "engine/ResourceModule.h"

namespace platform {
class EventLoop;
class TextInput;
}  // namespace platform

class CZentrixWnd : public EngineHost {
public:
    static constexpr uint32_t kFirstTimerId = 19840323;
    static constexpr uint32_t kTickMs = 5;

    // The loop is not owned and must outlive the window.
    explicit CZentrixWnd(platform::EventLoop& loop, std::unique_ptr<EngineClock> clock = nullptr);
    ~CZentrixWnd() override;
    CZentrixWnd(const CZentrixWnd&) = delete;
    CZentrixWnd& operator=(const CZentrixWnd&) = delete;

    // Creates the platform window (WS_POPUP: borderless). False when the
    // system or OnCreate refused it.
    virtual bool Create(const char* nameGbk, uint32_t style, uint32_t exStyle, const platform::IntRect& rect);
    // Loads the modules and registers the root scene (taken: the object
    // module owns it once registered); `resources` replaces the default
    // resource module. Returns the timer id, 0 when no timer could be set.
    virtual uintptr_t InitEngine(std::unique_ptr<PanelObject> root,
                                 std::unique_ptr<ResourceModule> resources = nullptr);
    virtual void OnEngineResize();
    virtual void Tick();
    virtual int32_t GetClientWidth() const { return clientWidth_; }
    virtual int32_t GetClientHeight() const { return clientHeight_; }
    // Hands data another program copied to the window to the root scene.
    virtual void OnCopyData(const CopyData* data);

    GameCore* GetCore() { return &core_; }
    PanelObject* GetRootScene() const { return root_; }
    platform::Window* GetWindow() const { return window_; }
    // The input method the editing boxes use (SDL's), made by InitEngine.
    platform::TextInput* GetTextInput() const { return textInput_.get(); }
    uintptr_t GetTimerId() const { return timerId_; }
    static void TimerProc(platform::Window& window, uintptr_t timerId);

    // EngineHost.
    bool IsMinimised() const override;
    Point ClientToScreen(Point client) const override;
    bool GetCursorClip(Rect& out) const override;
    void SetCursorClip(const Rect* screenRect) override;

protected:
    // WM_CREATE; a negative answer refuses the window.
    virtual int OnCreate() { return 0; }
    // The music module the engine loads as 1004: the real one, on the
    // platform's audio device (SDL's driver choice holds). A test or lab that
    // wants no sound overrides it with the recording stand-in. Without a
    // device the module declines to start and the engine runs on silent.
    virtual std::unique_ptr<EngineModule> CreateMusicModule();
    // Every message of the window; derived windows chain to it.
    virtual intptr_t WindowProc(platform::Window& window, platform::Message& message);
    // Whether Create asks for double-click messages (the window class's
    // double-click style).
    void SetWantsDoubleClicks(bool wants) { wantsDoubleClicks_ = wants; }

private:
    platform::EventLoop& loop_;
    PanelObject* root_ = nullptr;                    // owned by the object module once registered
    std::unique_ptr<PanelObject> unregisteredRoot_;  // kept when no object module took it
    uintptr_t timerId_ = 0;
    bool wantsDoubleClicks_ = false;
    int32_t clientWidth_ = 0;
    int32_t clientHeight_ = 0;
    // Before the core: the input module points at it until the modules go.
    std::unique_ptr<platform::TextInput> textInput_;
    GameCore core_;
    std::unique_ptr<platform::Window> ownedWindow_;
    platform::Window* window_ = nullptr;  // set from the first message, before Create returns
};

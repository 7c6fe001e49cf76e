/*
 * Feeds the messages of one platform window into an embedded GameCore. WM_SIZE stores the client
 * size, which InitEngine later hands to the paint and object modules, so the window must be
 * created and sized first. The timer set by InitEngine comes back to WindowProc as WM_TIMER and
 * runs the tick there, while mouse and key messages go to the input module. Modules are looked up
 * by id at each use, and an absent one is skipped. WM_DESTROY ends the cycle by unloading the
 * modules and dropping the root scene.
 */
#include "engine/ZentrixWnd.h"

#include <atomic>

#include "engine/GdiPaintModule.h"
#include "engine/InputModule.h"
#include "engine/MusicModule.h"
#include "engine/ObjectModule.h"
#include "engine/ResourceModule.h"
#include "platform/EventLoop.h"
#include "platform/TextInput.h"
#include "platform/WindowMessages.h"

namespace {

// Each InitEngine call takes the next number, so two engine windows in one process get 19840323
// and 19840324 and never share a timer id.
std::atomic<uint32_t> nextTimerId{CZentrixWnd::kFirstTimerId};

}  // namespace

CZentrixWnd::CZentrixWnd(platform::EventLoop& loop, std::unique_ptr<EngineClock> clock)
    : loop_(loop), core_(std::move(clock)) {}

// Virtual calls made during this destructor resolve to this class, so a derived WindowProc no
// longer sees the messages that Destroy causes.
CZentrixWnd::~CZentrixWnd() {
    // Destroying the window unloads the modules while this object is whole.
    if (ownedWindow_ != nullptr) ownedWindow_->Destroy();
}

bool CZentrixWnd::Create(const char* nameGbk, uint32_t style, uint32_t exStyle, const platform::IntRect& rect) {
    platform::WindowCreateInfo info;
    info.titleGbk = nameGbk != nullptr ? nameGbk : "";
    info.style = style;
    info.exStyle = exStyle;
    info.rect = rect;
    // Read once here: SetWantsDoubleClicks must be called before Create to have an effect.
    info.wantsDoubleClicks = wantsDoubleClicks_;
    ownedWindow_ = loop_.CreateWindow(
        info, [this](platform::Window& window, platform::Message& message) { return WindowProc(window, message); });
    // The first message may already have stored the window's address in window_ before creation
    // was refused; clearing it avoids a dangling pointer.
    if (ownedWindow_ == nullptr) window_ = nullptr;
    return ownedWindow_ != nullptr;
}

std::unique_ptr<EngineModule> CZentrixWnd::CreateMusicModule() { return std::make_unique<MusicModule>(); }

uintptr_t CZentrixWnd::InitEngine(std::unique_ptr<PanelObject> root, std::unique_ptr<ResourceModule> resources) {
    if (resources == nullptr) resources = std::make_unique<ResourceModule>();
    auto objects = std::make_unique<ObjectModule>();
    // The paint and input modules receive window_ as it stands now, which is null unless Create
    // has succeeded.
    auto paint = std::make_unique<GdiPaintModule>(window_);
    auto music = CreateMusicModule();
    auto input = std::make_unique<InputModule>(window_);
    // Made once and kept by this object; the input module gets only a plain pointer to it.
    if (textInput_ == nullptr) textInput_ = platform::CreateSdlTextInput();
    input->SetTextInput(textInput_.get());
    core_.Init(this);
    core_.LoadModule(std::move(resources), true, true);
    core_.LoadModule(std::move(objects), true, false);
    core_.LoadModule(std::move(paint), true, true);
    // An override of CreateMusicModule may return null, and the engine then runs with no music
    // module loaded.
    if (music != nullptr) core_.LoadModule(std::move(music), true, false);
    core_.LoadModule(std::move(input), true, true);

    // Ownership has moved into the core, so the modules are looked up again; a null result means
    // the core holds no such module.
    auto* paintModule = dynamic_cast<PaintModule*>(core_.FindModule(ZENTRIX_MODULE_PAINT));
    auto* objectModule = dynamic_cast<ObjectModule*>(core_.FindModule(ZENTRIX_MODULE_OBJECT));
    if (paintModule != nullptr && objectModule != nullptr && root != nullptr) {
        // The sizes are set before the root registers, so its first OnLayout already works with
        // the real view. The origin is the centre in whole pixels: an 801 by 600 client area gives
        // (400, 300).
        paintModule->Resize(clientWidth_, clientHeight_);
        objectModule->SetViewOrigin(clientWidth_ / 2, clientHeight_ / 2);
        objectModule->SetViewSize(clientWidth_, clientHeight_);
        root_ = objectModule->Register(std::move(root), nullptr);
        root_->OnLayout();
        objectModule->RedrawAll();
    } else {
        // root_ stays null in this branch, so resizes and copied data pass the scene by; the
        // object itself lives until WM_DESTROY or this window's destruction.
        unregisteredRoot_ = std::move(root);
    }
    // The id is used up even when there is no window and 0 is returned.
    timerId_ = nextTimerId.fetch_add(1);
    if (window_ == nullptr) return 0;
    return window_->SetTimer(timerId_, kTickMs, &CZentrixWnd::TimerProc);
}

void CZentrixWnd::OnEngineResize() {
    // The two modules are tested separately, so one still gets the new size when the other is
    // absent. Layout follows the new view size because the scene may place itself by it.
    if (auto* paint = dynamic_cast<PaintModule*>(core_.FindModule(ZENTRIX_MODULE_PAINT))) {
        paint->Resize(clientWidth_, clientHeight_);
    }
    if (auto* objects = dynamic_cast<ObjectModule*>(core_.FindModule(ZENTRIX_MODULE_OBJECT))) {
        objects->SetViewOrigin(clientWidth_ / 2, clientHeight_ / 2);
        objects->SetViewSize(clientWidth_, clientHeight_);
        if (root_ != nullptr) root_->OnLayout();
        objects->RedrawAll();
    }
}

void CZentrixWnd::Tick() { core_.Run(); }

void CZentrixWnd::TimerProc(platform::Window& window, uintptr_t timerId) {
    // The window's handler is bound to its CZentrixWnd: it calls the virtual
    // Tick, so a derived window may wrap or replace the tick.
    window.Send(platform::WM_TIMER, timerId, 0);
}

void CZentrixWnd::OnCopyData(const CopyData* data) {
    // Data that arrives before the root is registered, or after WM_DESTROY, is dropped.
    if (root_ != nullptr) root_->OnCopyData(data);
}

bool CZentrixWnd::IsMinimised() const { return window_ != nullptr && window_->IsMinimised(); }

Point CZentrixWnd::ClientToScreen(Point client) const {
    if (window_ == nullptr) return client;
    const platform::IntPoint p = window_->ClientToScreen({client.x, client.y});
    return Point{p.x, p.y};
}

bool CZentrixWnd::GetCursorClip(Rect& out) const {
    // The clip is read from the loop's cursor, not from a copy kept here; out is left untouched
    // when the answer is false.
    const std::optional<platform::IntRect> r = loop_.MouseCursor().ConfinedRect();
    if (!r) return false;
    out = Rect{r->left, r->top, r->right, r->bottom};
    return true;
}

void CZentrixWnd::SetCursorClip(const Rect* screenRect) {
    if (window_ == nullptr) return;
    if (screenRect == nullptr) {
        loop_.MouseCursor().Confine(*window_, nullptr);
        return;
    }
    const platform::IntRect r{screenRect->left, screenRect->top, screenRect->right, screenRect->bottom};
    loop_.MouseCursor().Confine(*window_, &r);
}

intptr_t CZentrixWnd::WindowProc(platform::Window& window, platform::Message& message) {
    using namespace platform;
    // Set from the first message, so OnCreate and other code running inside Create can already use
    // the window.
    if (window_ == nullptr) window_ = &window;
    auto* input = dynamic_cast<InputModule*>(core_.FindModule(ZENTRIX_MODULE_INPUT));
    const int x = XFromLparam(message.lparam);
    const int y = YFromLparam(message.lparam);
    const uint32_t keyFlags = LowWord(message.wparam);
    switch (message.id) {
        case WM_CREATE: return OnCreate() < 0 ? -1 : 0;
        case WM_TIMER:
            // Timers with other ids are ignored. The zero test matters before InitEngine, when
            // timerId_ is 0 and a timer message with id 0 would otherwise match.
            if (message.wparam == timerId_ && timerId_ != 0) Tick();
            return 0;
        case WM_PAINT:
            core_.SendMessage(ZENTRIX_MODULE_PAINT, ZMSG_REPAINT, 0, 0);
            return DefaultWindowProc(window, message);
        case WM_SIZE: {
            DefaultWindowProc(window, message);
            const int32_t w = LowWord(static_cast<uintptr_t>(message.lparam));
            const int32_t h = HighWord(static_cast<uintptr_t>(message.lparam));
            // Minimising reports 0 by 0, which is ignored so the last real size survives. A window
            // of 800 by 600 that is minimised and restored gets 800 by 600 again, equal to the
            // stored size, so no new layout runs.
            if (w != 0 && h != 0 && (w != clientWidth_ || h != clientHeight_)) {
                clientWidth_ = w;
                clientHeight_ = h;
                OnEngineResize();
            }
            return 0;
        }
        case WM_DESTROY:
            // The object module owns the registered root, so root_ is cleared straight after the
            // unload and later messages find null instead of a stale pointer.
            core_.UnloadAllModules();
            root_ = nullptr;
            unregisteredRoot_.reset();
            window.KillTimer(timerId_);
            return 0;
        // A nonzero answer tells the system the background is already erased, which avoids a flash
        // of background before the engine paints.
        case WM_ERASEBKGND: return 1;
        default: break;
    }
    // The messages above work without an input module; those below need one and otherwise get the
    // default handling.
    if (input == nullptr) return DefaultWindowProc(window, message);
    switch (message.id) {
        case WM_SETCURSOR: input->RefreshCursor(); return 0;
        case WM_MOUSEMOVE: input->OnMouseMove(x, y, keyFlags); return 0;
        case WM_MOUSEWHEEL: {
            // Wheel messages carry screen coordinates, unlike the other mouse messages, so they
            // are converted before the input module sees them.
            const IntPoint client = window.ScreenToClient({x, y});
            input->OnMouseWheel(client.x, client.y, WheelDeltaFromWparam(message.wparam), keyFlags);
            return 0;
        }
        case WM_LBUTTONDOWN:
            window.SetFocus();
            // Capture keeps mouse messages coming to this window while the button is held, so a
            // release outside the client area still arrives.
            loop_.MouseCursor().SetCapture(window);
            input->OnLButtonDown(x, y, keyFlags);
            return 0;
        case WM_LBUTTONUP:
            // Released before the input module runs, so whatever the release triggers starts
            // without the capture.
            loop_.MouseCursor().ReleaseCapture();
            input->OnLButtonUp(x, y, keyFlags);
            return 0;
        case WM_LBUTTONDBLCLK: input->OnLButtonDblClk(x, y, keyFlags); return 0;
        case WM_RBUTTONDOWN:
            loop_.MouseCursor().SetCapture(window);
            input->OnRButtonDown(x, y, keyFlags);
            return 0;
        case WM_RBUTTONUP:
            loop_.MouseCursor().ReleaseCapture();
            input->OnRButtonUp(x, y, keyFlags);
            return 0;
        case WM_MBUTTONDOWN: input->OnMButtonDown(x, y, keyFlags); return 0;
        case WM_MBUTTONUP: input->OnMButtonUp(x, y, keyFlags); return 0;
        case WM_KEYDOWN:
            input->OnKeyDown(static_cast<uint32_t>(message.wparam), KeyRepeatCount(message.lparam),
                             KeyFlags(message.lparam));
            return 0;
        case WM_KEYUP:
            input->OnKeyUp(static_cast<uint32_t>(message.wparam), KeyRepeatCount(message.lparam),
                           KeyFlags(message.lparam));
            return 0;
        case WM_CHAR:
            input->OnChar(static_cast<uint32_t>(message.wparam), KeyRepeatCount(message.lparam),
                          KeyFlags(message.lparam));
            return 0;
        // A key or button held now may be released in another window, so the input module is told
        // before the default handling runs.
        case WM_KILLFOCUS: input->OnInputLost(); return DefaultWindowProc(window, message);
        default: return DefaultWindowProc(window, message);
    }
}

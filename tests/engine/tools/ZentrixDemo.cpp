// zentrix-demo: the engine in a window of its own, showing about twenty
// sprites of a skin package: a fan of cards, a card back, a paletted chip, a
// four-frame animation, a turned card, a translucent card, two overlapping
// cards at (400, 300) whose top one toggles its image when clicked, and one
// card that --move shifts. The events of the two overlapping cards are
// printed, and "ready" once the animation is done.
//
//   zentrix-demo --package PKG [--manual-clock] [--ticks N] [--dump PATTERN]
//                [--move TICK] [--seconds S]
//
// With --manual-clock each tick advances the clock by 10 ms and turns the
// loop once (headless: SDL's dummy driver or, failing that, the null
// backend); PATTERN (printf style, e.g. out/f%03d.png) names the frame dumped
// after each tick. Without it the loop runs on the real clock for S seconds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/GdiPaintModule.h"
#include "engine/Geometry.h"
#include "engine/ObjectModule.h"
#include "engine/SpriteObject.h"
#include "engine/ZentrixWnd.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/MessageBoxSdl.h"
#include "platform/MessageQueue.h"
#include "platform/WindowMessages.h"
#include "platform/WindowNull.h"
#include "tests/engine/RecordingMusicWnd.h"

namespace {

// Runs the engine on either clock and prints a trace of what it does. main picks the clock, the
// window backend and the loop, then creates the wnd, which loads the package and hands the scene
// to the engine. The scene adds its sprites at its first usable layout, and the wnd and main reach
// some of them through plain pointers it keeps. From then on each turn of the loop lets Tick drive
// the animation from the engine's time, after which main reports what was composed.
constexpr const char* kFaces = "牌正面71x96";
constexpr const char* kBack = "牌背面71x96";
constexpr uint32_t kSpinMs = 480;  // four frames of 120 ms

// A null result also decides the routing: OnEvent passes such codes to the base class.
const char* EventName(uint32_t code) {
    switch (code) {
        case EVT_LBUTTON_DOWN: return "EVT_LBUTTON_DOWN";
        case EVT_LBUTTON_UP: return "EVT_LBUTTON_UP";
        case EVT_CLICK: return "EVT_CLICK";
        case EVT_BUTTON_RELEASED: return "EVT_BUTTON_RELEASED";
        case EVT_KEY_DOWN: return "EVT_KEY_DOWN";
        case EVT_KEY_UP: return "EVT_KEY_UP";
        case EVT_CHAR: return "EVT_CHAR";
        default: return nullptr;
    }
}

// A sprite whose traced events are printed; the top card toggles on click.
class DemoSprite : public SpriteObject {
public:
    // Named codes are printed and answered with 1 without reaching SpriteObject; the rest go to it
    // untouched. param2 is read as an InputState only for key and character events, and only when
    // it isn't null.
    int OnEvent(const EngineMessage& m) override {
        const char* name = EventName(m.code);
        if (name == nullptr) return SpriteObject::OnEvent(m);
        const auto* state = reinterpret_cast<const InputState*>(m.param2);
        std::printf("event %s id=%u", name, GetId());
        if (m.code == EVT_KEY_DOWN && state != nullptr) std::printf(" vk=0x%02X", state->keyDown);
        // Without the cast a char above 0x7F could be sign-extended, so the byte C4 would print as
        // FFFFFFC4.
        if (m.code == EVT_CHAR && state != nullptr) std::printf(" char=%02X", uint8_t(state->character[0]));
        std::printf("\n");
        if (m.code == EVT_CLICK && toggle != nullptr) {
            showingAlternate = !showingAlternate;
            // The flag has flipped already, so the first click attaches the toggle image and the
            // second brings back the one saved in original.
            AttachImage(showingAlternate ? toggle : &original, 0);
            std::printf("toggled id=%u\n", GetId());
        }
        // Piped output is buffered in blocks, so without the flush a reader would get the event
        // late.
        std::fflush(stdout);
        return 1;
    }
    const ImageRef* toggle = nullptr;  // not owned: the scene's
    ImageRef original;
    bool showingAlternate = false;
};

class DemoScene : public PanelObject {
public:
    void OnLayout() override {
        auto* paint = dynamic_cast<PaintModule*>(GetCore()->FindModule(ZENTRIX_MODULE_PAINT));
        // Leaves sprites_ empty, so a later layout with a paint module and a width still builds
        // the scene.
        if (paint == nullptr || paint->GetWidth() == 0) return;
        ImageRef table;
        paint->GetImage(&table, "demo_table", 0);
        paint->PaintClear(0x00306020);
        paint->PaintDirect(&table, 0, 0, paint->GetWidth(), paint->GetHeight(), 0.0);
        // The table is painted at every layout, the sprites are added once; a second pass would
        // duplicate them.
        if (!sprites_.empty()) return;
        paint->GetImage(&back_, kBack, 0);
        // The fan steps 40 pixels right and one up in z per card: i = 0 lands at x 300, z 10 and i
        // = 12 at x 780, z 22.
        for (int i = 0; i < 13; ++i) Add(kFaces, i, 300 + i * 40, 650, 10 + i);
        Add(kBack, 0, 100, 150, 10);
        Add(kFaces, 20, 1100, 150, 10)->SetAlpha(0.5);
        Add(kFaces, 30, 1100, 500, 10)->SetAngle(30);
        Add("demo_chip", 0, 640, 200, 10);
        spin = Add("demo_spin", 0, 900, 300, 10);
        covered = Add(kFaces, 40, 390, 290, 20);
        top = Add(kFaces, 41, 400, 300, 21);
        mover = Add(kFaces, 50, 200, 450, 10);
        // These are the same seven codes EventName knows. A code bound here but not named there
        // would go to the base class and print nothing.
        for (DemoSprite* s : {covered, top}) {
            for (uint32_t code : {EVT_LBUTTON_DOWN, EVT_LBUTTON_UP, EVT_CLICK, EVT_BUTTON_RELEASED, EVT_KEY_DOWN,
                                  EVT_KEY_UP, EVT_CHAR}) {
                s->BindEventToSelf(code);
            }
            s->SetEventReceiver(1);
        }
        // Has to follow Add, which attaches the face this saves. The toggle pointer aims at the
        // member back_, filled above, so it holds as long as the scene does.
        top->GetImageRef(top->original);
        top->toggle = &back_;
        std::printf("sprites %zu covered=%u top=%u\n", sprites_.size(), covered->GetId(), top->GetId());
        std::fflush(stdout);
    }

    // Needs a paint module, which OnLayout has checked before calling. A missing image is only
    // reported: the sprite is still created, placed and counted, so ids and the sprite total don't
    // depend on it.
    DemoSprite* Add(const char* image, int frame, double x, double y, double z) {
        auto* paint = dynamic_cast<PaintModule*>(GetCore()->FindModule(ZENTRIX_MODULE_PAINT));
        ImageRef ref;
        paint->GetImage(&ref, image, frame);
        if (ref.descriptor == nullptr) std::fprintf(stderr, "zentrix-demo: no image %s\n", image);
        DemoSprite* s = AddObject(std::make_unique<DemoSprite>());
        s->AttachImage(&ref, 1);
        s->MoveTo(x, y);
        s->SetZ(z);
        s->Show();
        s->Redraw();
        sprites_.push_back(s);
        return s;
    }

    // These four stay null until OnLayout has added the sprites, so Tick and main test the ones
    // they use.
    DemoSprite* spin = nullptr;
    DemoSprite* covered = nullptr;
    DemoSprite* top = nullptr;
    DemoSprite* mover = nullptr;

private:
    ImageRef back_;
    std::vector<DemoSprite*> sprites_;  // owned by the object module
};

class DemoWnd : public engine_test::RecordingMusicWnd {
public:
    DemoWnd(platform::EventLoop& loop, std::string package) : RecordingMusicWnd(loop), package_(std::move(package)) {}

    void Tick() override {
        if (scene_ != nullptr && scene_->spin != nullptr && !animationDone) {
            const uint32_t elapsed = GetCore()->GetTime() - startMs_;
            const int before = scene_->spin->GetFrame();
            // Passes the whole time since the start, not the step since the last tick. The cap
            // holds the end on the fourth frame, which spans 360 to 479 ms; 480 would lie past it.
            scene_->spin->AdvanceFrames(elapsed >= kSpinMs ? kSpinMs - 1 : elapsed, 0);
            // Redrawing only on a change keeps ticks within one frame from adding to the printed
            // invalidated boxes.
            if (scene_->spin->GetFrame() != before) scene_->spin->Redraw();
            // Set after the last advance, so the final frame is in place before the flag stops
            // this block. In manual steps of 10 ms that takes at least 48 ticks.
            animationDone = elapsed >= kSpinMs;
        }
        CZentrixWnd::Tick();
    }
    GdiPaintModule* Paint() { return dynamic_cast<GdiPaintModule*>(GetCore()->FindModule(ZENTRIX_MODULE_PAINT)); }
    DemoScene* Scene() const { return scene_; }
    bool animationDone = false;

protected:
    int OnCreate() override {
        auto resources = std::make_unique<ResourceModule>();
        if (resources->LoadPackageFile(package_) == 0) {
            std::fprintf(stderr, "zentrix-demo: cannot load %s\n", package_.c_str());
            return -1;
        }
        auto scene = std::make_unique<DemoScene>();
        // Taken before the move below, which leaves the unique_ptr empty.
        scene_ = scene.get();
        const uintptr_t timer = InitEngine(std::move(scene), std::move(resources));
        std::printf("timer %lu\n", static_cast<unsigned long>(timer));
        // Read after the package is loaded and the engine set up, so that time doesn't eat into
        // the animation.
        startMs_ = GetCore()->GetTime();
        return 0;
    }

private:
    std::string package_;
    DemoScene* scene_ = nullptr;  // owned by the object module
    uint32_t startMs_ = 0;
};

void PrintRect(const char* label, const Rect& r) {
    std::printf("%s [%d,%d,%d,%d)\n", label, r.left, r.top, r.right, r.bottom);
}

}  // namespace

int main(int argc, char** argv) {
    std::string package, dump;
    bool manual = false;
    // Ticks count from 1, so -1 matches none and the card stays put unless --move is given.
    int ticks = 60, moveAt = -1;
    double seconds = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Advances the option loop's own i, so the value isn't parsed as an option next. An option
        // at the end of the line exits with 2.
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zentrix-demo: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--package")
            package = next();
        else if (a == "--manual-clock")
            manual = true;
        else if (a == "--ticks")
            ticks = std::atoi(next());
        else if (a == "--dump")
            dump = next();
        else if (a == "--move")
            moveAt = std::atoi(next());
        else if (a == "--seconds")
            seconds = std::atof(next());
        else {
            std::fprintf(stderr,
                         "usage: zentrix-demo --package PKG [--manual-clock] [--ticks N] [--dump PATTERN] "
                         "[--move TICK] [--seconds S]\n");
            return 2;
        }
    }
    if (package.empty()) {
        std::fprintf(stderr, "zentrix-demo: --package is required\n");
        return 2;
    }

    // The clock is declared before its guard and so outlives it. Both come before the backend,
    // loop and wnd, so nothing below starts on real time in a manual run.
    platform::ManualClock manualClock;
    std::unique_ptr<platform::ScopedClock> clockGuard;
    if (manual) clockGuard = std::make_unique<platform::ScopedClock>(manualClock);

    std::unique_ptr<platform::WindowBackend> backend = platform::CreateSdlWindowBackend();
    // Only a manual run falls back to the null backend; on the real clock, no SDL backend means
    // exit 1.
    if (backend != nullptr) {
        platform::InstallSdlMessageBoxHandler();
    } else if (manual) {
        backend = std::make_unique<platform::NullWindowBackend>();
    } else {
        return 1;
    }
    platform::MessageQueue queue;
    platform::EventLoop loop(std::move(backend), queue);
    DemoWnd wnd(loop, package);
    if (!wnd.Create("Zentrix 演示", platform::WS_POPUP | platform::WS_VISIBLE, 0, {0, 0, 1280, 800})) return 1;
    GdiPaintModule* paint = wnd.Paint();
    if (paint == nullptr) return 1;

    // Counted after Create, so frames composed while creating the window aren't reported.
    uint64_t composed = paint->GetComposedFrames();
    bool saidReady = false;
    // Prints a box only if the frame count moved during the turn, joining the invalidated
    // rectangles into one. "ready" comes out once.
    auto afterTurn = [&](int tick) {
        if (paint->GetComposedFrames() != composed) {
            composed = paint->GetComposedFrames();
            Rect all;
            for (const Rect& r : paint->GetLastInvalidated()) all = UnionRect(all, r);
            if (manual) std::printf("tick %d ", tick);
            PrintRect("invalidated", all);
        }
        if (wnd.animationDone && !saidReady) {
            saidReady = true;
            std::printf("ready\n");
        }
        std::fflush(stdout);
    };

    if (manual) {
        for (int tick = 1; tick <= ticks; ++tick) {
            // Shifts the card before the clock step, so the turn below can compose it and its
            // invalidated box can be held against the two printed here. From (200, 450) the card
            // goes to (237, 473).
            if (tick == moveAt && wnd.Scene() != nullptr && wnd.Scene()->mover != nullptr) {
                DemoSprite* m = wnd.Scene()->mover;
                DrawState s;
                m->GetDrawState(s);
                PrintRect("before", BoundingRect(s));
                m->MoveBy(37, 23);
                m->Redraw();
                m->GetDrawState(s);
                PrintRect("after", BoundingRect(s));
            }
            manualClock.AdvanceMs(10);
            // Never blocks: the manual clock moves only in this loop, so waiting would not bring a
            // timer nearer.
            loop.RunOnce(platform::EventLoop::Wait::Never);
            afterTurn(tick);
            if (!dump.empty()) {
                char path[4096];
                std::snprintf(path, sizeof path, dump.c_str(), tick);
                if (!platform::SaveFramePng(paint->GetBitmap().View(), path, platform::PngAlpha::Opaque)) return 1;
            }
        }
        return 0;
    }
    const uint64_t endNs = platform::MonotonicNs() + static_cast<uint64_t>(seconds * 1e9);
    // Ends at the deadline, when the window is gone or on Quit, whichever comes first.
    while (platform::MonotonicNs() < endNs && wnd.GetWindow() != nullptr && wnd.GetWindow()->IsAlive()) {
        if (loop.RunOnce(platform::EventLoop::Wait::WhenIdle) == platform::EventLoop::TurnResult::Quit) break;
        afterTurn(0);
    }
    return 0;
}

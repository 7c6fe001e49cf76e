/*
 * Drives the client from a script file and records what its window shows, both switched on by
 * environment variables. WrapBackend puts a scripted event queue in front of the display's
 * backend; Attach then parses the script, swaps in the recording music module and starts the
 * window timer. At each timer turn OnTimer turns status changes and newly shown buttons into
 * snapshot requests, writes those that are due and then runs the script. The two halves meet in
 * takenNames_: WriteSnapshot adds a name there, and a phase step waits until it finds its own.
 * WrapBackend has to come before the script runs, since RunScript does nothing while backend_ is
 * null.
 */
#include "game/ui/TrvkTestHooks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "engine/EngineMessage.h"
#include "engine/GameCore.h"
#include "engine/GdiPaintModule.h"
#include "engine/ObjectModule.h"
#include "engine/RecordingMusicModule.h"
#include "engine/controls/ButtonControl.h"
#include "frame/MainWnd.h"
#include "frame/ui/ChatBox.h"
#include "frame/ui/GameFrame.h"
#include "frame/ui/RichNoticeView.h"
#include "frame/ui/SubSystem.h"
#include "frame/ui/SystemInfoBox.h"
#include "game/TrvkApp.h"
#include "game/ui/TrvkSceneDump.h"
#include "game/ui/TrvkScoreBar.h"
#include "game/ui/TrvkSubSystem.h"
#include "game/ui/TrvkTableView.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "platform/WindowSurface.h"

namespace {

// Past the engine's own timer ids, which count up from 19840323.
constexpr uintptr_t kHookTimer = 0x7452564B;  // "TRVK"
// Half the step gap, so a script step goes out at the first timer turn on which its gap has
// passed.
constexpr uint32_t kHookTimerMs = 5;
// The pause after each input step, as a hand would leave it.
constexpr uint64_t kStepGapNs = 10'000'000;
// The longest a snapshot waits for the engine to draw after its request.
constexpr uint64_t kSettleNs = 200'000'000;

// An unset variable and one set to nothing both give an empty string, which IsSnapshotOn and
// IsScripted read as the hook being off.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

// The display's backend with the script's events first in its queue; every
// other call goes to the real one.
class ScriptedBackend final : public platform::WindowBackend {
public:
    explicit ScriptedBackend(std::unique_ptr<platform::WindowBackend> real) : real_(std::move(real)) {}

    // Events leave in the order they were pushed, so a button press pushed before its release also
    // arrives before it.
    void Push(const platform::BackendEvent& event) { queued_.push_back(event); }
    // Takes screen coordinates. hasPointer_ is not reset, so after the first call
    // GlobalMousePosition keeps giving the script's position wherever the real mouse goes.
    void SetPointer(platform::IntPoint screen) { pointer_ = screen, hasPointer_ = true; }

    platform::NativeWindowId CreateNativeWindow(const platform::NativeWindowParams& p) override {
        return real_->CreateNativeWindow(p);
    }
    void DestroyNativeWindow(platform::NativeWindowId id) override { real_->DestroyNativeWindow(id); }
    void ShowNativeWindow(platform::NativeWindowId id, bool on) override { real_->ShowNativeWindow(id, on); }
    platform::IntSize ClientSize(platform::NativeWindowId id) override { return real_->ClientSize(id); }
    platform::IntPoint ClientOrigin(platform::NativeWindowId id) override { return real_->ClientOrigin(id); }
    platform::IntRect FrameRect(platform::NativeWindowId id) override { return real_->FrameRect(id); }
    bool IsMinimised(platform::NativeWindowId id) override { return real_->IsMinimised(id); }
    bool HasFocus(platform::NativeWindowId id) override { return real_->HasFocus(id); }
    void Focus(platform::NativeWindowId id) override { real_->Focus(id); }
    void FlashNativeWindow(platform::NativeWindowId id) override { real_->FlashNativeWindow(id); }
    void RaiseNativeWindow(platform::NativeWindowId id) override { real_->RaiseNativeWindow(id); }
    void SetMaximumSize(platform::NativeWindowId id, platform::IntSize size) override {
        real_->SetMaximumSize(id, size);
    }
    platform::IntRect WorkArea() override { return real_->WorkArea(); }
    void PlaceNativeWindow(platform::NativeWindowId id, const platform::IntRect& r) override {
        real_->PlaceNativeWindow(id, r);
    }
    void MinimiseNativeWindow(platform::NativeWindowId id) override { real_->MinimiseNativeWindow(id); }
    void Present(platform::NativeWindowId id, const platform::FrameView& frame,
                 const std::vector<platform::IntRect>& rects) override {
        real_->Present(id, frame, rects);
    }
    bool ReadPresented(platform::NativeWindowId id, std::vector<uint8_t>& pixels, platform::IntSize& size) override {
        return real_->ReadPresented(id, pixels, size);
    }
    bool PollEvent(platform::BackendEvent& out) override {
        // The real queue is asked only once the script's is empty; its own events wait there until
        // then.
        if (queued_.empty()) return real_->PollEvent(out);
        out = queued_.front();
        queued_.pop_front();
        return true;
    }
    void WaitForEvent(uint64_t deadlineNs) override {
        // With a scripted event queued the wait returns at once; otherwise the loop would sleep on
        // the real display although input is ready to poll.
        if (queued_.empty()) real_->WaitForEvent(deadlineNs);
    }
    void Wake() override { real_->Wake(); }
    void CaptureMouse(bool on) override { real_->CaptureMouse(on); }
    platform::IntPoint GlobalMousePosition() override {
        return hasPointer_ ? pointer_ : real_->GlobalMousePosition();
    }
    void SetMouseRect(platform::NativeWindowId id, const platform::IntRect* r) override { real_->SetMouseRect(id, r); }
    std::optional<platform::IntRect> MouseRect(platform::NativeWindowId id) override { return real_->MouseRect(id); }
    void* CreateSystemCursor(platform::SystemCursor kind) override { return real_->CreateSystemCursor(kind); }
    void* CreateColorCursor(const platform::CursorImage& image) override { return real_->CreateColorCursor(image); }
    void FreeCursor(void* native) override { real_->FreeCursor(native); }
    void SetCursorShape(void* native) override { real_->SetCursorShape(native); }
    void ShowCursor(bool on) override { real_->ShowCursor(on); }

private:
    std::unique_ptr<platform::WindowBackend> real_;
    std::deque<platform::BackendEvent> queued_;
    platform::IntPoint pointer_;
    bool hasPointer_ = false;
};

TrvkHookSettings TrvkHookSettings::FromEnvironment() {
    // The order must follow the fields of TrvkHookSettings: all three are strings, so a swapped
    // pair would still compile.
    return TrvkHookSettings{Env("TRVK_SNAPSHOT"), Env("TRVK_SNAPSHOT_HOLD"), Env("TRVK_SCRIPT")};
}

// Appends to `out`, and when a line fails the steps parsed before it stay there. The line number
// in the error starts at 1 and counts blank and comment lines too. Words after the ones a step
// needs are ignored.
bool ParseTrvkScript(const std::string& text, std::vector<TrvkScriptStep>& out, std::string& error) {
    using Op = TrvkScriptStep::Op;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(line);
        std::string op;
        // A successful read gives at least one character, so op[0] exists; a blank line fails the
        // read and is skipped like a comment.
        if (!(words >> op) || op[0] == '#') continue;
        TrvkScriptStep step;
        bool ok = true;
        if (op == "move") {
            step.op = Op::Move;
            // Both numbers are needed, so "move 10" is an error; negative coordinates are
            // accepted.
            ok = static_cast<bool>(words >> step.x >> step.y);
        } else if (op == "down" || op == "up" || op == "rdown" || op == "rup" || op == "close" || op == "quit") {
            // Close is what remains when no other word matches, so a word added to the condition
            // above also needs its own case here or it would close the window.
            step.op = op == "down" ? Op::Down : op == "up" ? Op::Up : op == "rdown" ? Op::RightDown
                      : op == "rup"  ? Op::RightUp
                      : op == "quit" ? Op::Quit
                                     : Op::Close;
        } else if (op == "key" || op == "wait") {
            step.op = op == "key" ? Op::Key : Op::Wait;
            // The limits protect the casts in RunScript: a key goes into 16 bits, where 65536
            // would become 0, and a negative wait would turn into a huge unsigned one.
            ok = static_cast<bool>(words >> step.x) && step.x >= 0 && (op == "wait" || step.x <= 0xFFFF);
        } else if (op == "click" || op == "phase" || op == "shot") {
            step.op = op == "click" ? Op::Click : op == "phase" ? Op::Phase : Op::Shot;
            ok = static_cast<bool>(words >> step.name);
            // Scene objects are looked up by GBK name, so the UTF-8 word is converted once here.
            // Names of phase and shot steps stay as written, because they are compared with
            // snapshot names.
            if (ok && step.op == Op::Click) step.name = platform::Utf8ToGbk(step.name, platform::Unmappable::Question);
        } else {
            ok = false;
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": " + line;
            return false;
        }
        out.push_back(std::move(step));
    }
    return true;
}

// The first matching bit wins: a status with both the call-trump and the throw bit gives "deal",
// not "play".
std::string TrvkStatusPhase(uint32_t status) {
    if ((status & TABLE_STATUS_CALL_TRUMP) != 0) return "deal";
    if ((status & TABLE_STATUS_AUCTION) != 0) return "auction";
    if ((status & TABLE_STATUS_BOTTOM) != 0) return "bottom";
    if ((status & TABLE_STATUS_THROW) != 0) return "play";
    return {};  // between games the start prompt takes "waiting" itself
}

TrvkTestHooks::TrvkTestHooks(TrvkHookSettings settings) : settings_(std::move(settings)) {}

TrvkTestHooks::~TrvkTestHooks() = default;

TrvkTestHooks& TrvkTestHooks::Process() {
    // Built at the first call, so changes to the environment after that have no effect.
    static TrvkTestHooks hooks(TrvkHookSettings::FromEnvironment());
    return hooks;
}

std::unique_ptr<platform::WindowBackend> TrvkTestHooks::WrapBackend(std::unique_ptr<platform::WindowBackend> real) {
    if (!IsScripted() || real == nullptr) return real;
    auto wrapped = std::make_unique<ScriptedBackend>(std::move(real));
    // The caller owns the backend and this is only a plain pointer to it, so the returned object
    // has to live as long as the script runs.
    backend_ = wrapped.get();
    return wrapped;
}

bool TrvkTestHooks::Attach(CTrvkApp& app) {
    if (!IsSnapshotOn() && !IsScripted()) return true;
    CGameFrameWnd* frame = app.GetFrameWnd();
    // Nothing has been stored at this point, so Attach can be called again once the window exists.
    if (frame == nullptr || frame->GetWindow() == nullptr) return false;
    app_ = &app;
    window_ = frame->GetWindow();
    if (IsScripted()) {
        std::ifstream in(settings_.scriptPath);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        // The parser is not run when the file fails to open, which leaves `error` empty and
        // selects the "cannot read" text below. An empty file is a valid script with no steps.
        if (!in || !ParseTrvkScript(text.str(), script_, error)) {
            std::fprintf(stderr, "TRVK_SCRIPT %s: %s\n", settings_.scriptPath.c_str(),
                         error.empty() ? "cannot read" : error.c_str());
            return false;
        }
    }
    if (IsSnapshotOn()) {
        // The requests are what a dump reports; the test run plays nothing.
        GameCore& core = *frame->GetCore();
        EngineLockGuard locked(core);
        core.UnloadModule(ZENTRIX_MODULE_MUSIC);
        auto recording = std::make_unique<RecordingMusicModule>();
        // The pointer is taken before the move below hands the module to the core. If loading
        // fails it is set back to null, and WriteSnapshot then leaves the sounds out.
        sounds_ = recording.get();
        if (core.LoadModule(std::move(recording), true, false) != ZENTRIX_RETURN_OK) sounds_ = nullptr;
        // Drops whatever was recorded while loading, so the first dump starts with an empty list.
        if (sounds_ != nullptr) sounds_->ClearCalls();
    }
    // The callback holds `this`, so the hooks must outlive the window's timer.
    window_->SetTimer(kHookTimer, kHookTimerMs, [this](platform::Window&, uintptr_t) { OnTimer(); });
    return true;
}

void TrvkTestHooks::TakeSnapshot(const char* name) {
    // A request made before Attach is dropped, not kept for later, because app_ is still null.
    if (!IsSnapshotOn() || app_ == nullptr || name == nullptr || IsPending(name)) return;
    // The frame count and the time are those of the request; OnTimer compares against both to
    // decide when the picture is due.
    pending_.push_back({name, ComposedFrames(), platform::MonotonicNs()});
}

// Looks only at requests not yet written, so the same name can be asked for again later and gets a
// new number.
bool TrvkTestHooks::IsPending(const char* name) const {
    for (const Pending& waiting : pending_) {
        if (waiting.name == name) return true;
    }
    return false;
}

// Asks for a snapshot when a button goes from hidden to shown, by comparing with the flags kept
// from the previous timer turn. A button that stays visible asks once.
void TrvkTestHooks::NoteActionMoments(uint32_t status) {
    CGameFrame* scene = app_->GetGameFrame();
    auto* view = scene != nullptr ? dynamic_cast<CTrvkTableView*>(scene->GetMainGame()) : nullptr;
    if (view == nullptr) return;
    const ButtonControl* play = view->Buttons().throwCards;
    const bool shown = play != nullptr && play->IsShown();
    // The game's first turn is the view's own "own-turn", asked for in the
    // same turn of the loop that showed the button; so is its "waiting".
    if (shown && !throwShown_ && !IsPending("own-turn")) TakeSnapshot("turn");
    // Updated even when "own-turn" was pending, so the same showing does not ask for "turn" once
    // that request has been written.
    throwShown_ = shown;
    const ButtonControl* start = view->Buttons().start;
    const bool startShown = start != nullptr && start->IsShown();
    if (startShown && !startShown_ && !IsPending("waiting")) TakeSnapshot("start");
    startShown_ = startShown;
    if ((status & TABLE_STATUS_CALL_TRUMP) == 0) {
        // Leaving the call-trump status re-arms the "call" snapshot for the next deal.
        callSeen_ = false;
        return;
    }
    // Looks at the four suits until one button is both shown and enabled; callSeen_ then ends the
    // loop and blocks further requests in this deal.
    for (int suit = 0; suit < 4 && !callSeen_; ++suit) {
        const ButtonControl* call = view->CallButton(suit);
        if (call != nullptr && call->IsShown() && call->IsInputEnabled()) {
            callSeen_ = true;
            TakeSnapshot("call");
        }
    }
}

uint64_t TrvkTestHooks::ComposedFrames() const {
    CGameFrameWnd* frame = app_ != nullptr ? app_->GetFrameWnd() : nullptr;
    auto* paint = frame != nullptr ? dynamic_cast<GdiPaintModule*>(frame->GetCore()->FindModule(ZENTRIX_MODULE_PAINT))
                                   : nullptr;
    // Without a paint module the count stays 0, so a snapshot becomes due through the time limit
    // alone.
    return paint != nullptr ? paint->GetComposedFrames() : 0;
}

void TrvkTestHooks::AddChat(const char* text) {
    if (IsSnapshotOn() && text != nullptr) chat_ += text;
}

// The order matters: requests are collected first, then the due ones are written, then the script
// runs, so a phase step can go on in the same turn in which its snapshot was taken.
void TrvkTestHooks::OnTimer() {
    if (app_ == nullptr || window_ == nullptr || !window_->IsAlive()) return;
    const uint32_t status = app_->GameData().GetStatus();
    // The whole word is compared, so a change in another bit during a phase asks for that phase's
    // name again.
    if (status != lastStatus_) {
        lastStatus_ = status;
        if (const std::string phase = TrvkStatusPhase(status); !phase.empty()) TakeSnapshot(phase.c_str());
    }
    NoteActionMoments(status);
    while (!pending_.empty()) {
        const Pending& next = pending_.front();
        // A request made at frame count 120 is due at 121, or after 200 ms if the count still
        // reads 120. Requests are in time order, so when the first is not due the later ones wait
        // behind it.
        if (ComposedFrames() == next.composedAtRequest && platform::MonotonicNs() < next.requestNs + kSettleNs) break;
        // A copy, because `next` refers into the deque and dies with pop_front. Removing the entry
        // before writing also means that a failed snapshot is not tried again.
        const std::string name = next.name;
        pending_.pop_front();
        if (!WriteSnapshot(name)) std::fprintf(stderr, "TRVK_SNAPSHOT: cannot write %s\n", name.c_str());
        Hold();
    }
    RunScript();
}

bool TrvkTestHooks::WriteSnapshot(const std::string& name) {
    CGameFrameWnd* frame = app_->GetFrameWnd();
    CGameFrame* scene = app_->GetGameFrame();
    auto* view = scene != nullptr ? dynamic_cast<CTrvkTableView*>(scene->GetMainGame()) : nullptr;
    // Returns before the counter moves, so a request without a table view uses up no number and
    // leaves no name for a phase step.
    if (frame == nullptr || view == nullptr) return false;
    GameCore& core = *frame->GetCore();
    // Held to the end of the function, so redraw, picture, dump and sound list all come from one
    // hold of the engine lock.
    EngineLockGuard locked(core);
    // The whole frame drawn now and shown whole: the screen is what the dump says.
    if (auto* objects = dynamic_cast<ObjectModule*>(core.FindModule(ZENTRIX_MODULE_OBJECT))) objects->RedrawAll();
    if (auto* paint = dynamic_cast<GdiPaintModule*>(core.FindModule(ZENTRIX_MODULE_PAINT))) paint->Present();
    ++taken_;
    char stem[16];
    // The third snapshot, named auction, becomes "03-auction"; from 100 on the number simply grows
    // wider, and the buffer has room for the largest int.
    std::snprintf(stem, sizeof stem, "%02d-", taken_);
    const std::string base = settings_.snapshotDir + "/" + stem + name;
    TrvkSceneExtras extras;
    // Copied and not cleared, so each dump carries all the chat gathered so far, unlike the sounds
    // below, which start afresh.
    extras.chat = chat_;
    if (auto* side = dynamic_cast<CSubSystem*>(scene->GetSubSystem())) {
        if (CChatBox* box = side->GetChatBox(); box != nullptr && box->GetView() != nullptr) {
            extras.chatBox = box->GetView()->GetPlainText();
            extras.hasChatBox = true;
            // Hides the table view of the same name within this block; DumpTrvkScene below gets
            // the outer one.
            CRichNoticeView& view = *box->GetView();
            for (const RichTextRun* r = view.GetFirstRun(); r != nullptr; r = r->next) {
                if (r->IsVisible()) extras.chatRuns.push_back(view.DescribeRun(*r));
            }
        }
    }
    if (auto* side = dynamic_cast<CTrvkSubSystem*>(scene->GetSubSystem())) {
        if (CTrvkScoreBar* bar = side->GetTrvkScoreBar()) {
            extras.hasScoreBar = true;
            for (int i = 0; i < kScoreBarSlots; ++i) {
                const ScoreSlot& slot = bar->Slot(i);
                // Card 0 is a valid card, only negative values are left out. The total below is
                // the bar's own figure, not a sum over the cards listed here.
                if (slot.card >= 0 && slot.used != 0 && slot.shown != 0) extras.scoreBarCards.push_back(slot.card);
            }
            extras.scoreBarTotal = bar->GetTotalPoints();
        }
    }
    if (auto* side = dynamic_cast<CTrvkSubSystem*>(scene->GetSubSystem())) extras.sidePanel = side->DumpLayout();
    // The message boxes still open, by the number each was opened with.
    for (int n = 1; n <= scene->GetIntSetting(FRAME_PROP_BOX_COUNTER); ++n) {
        const std::string name = "SystemInfoBox" + std::to_string(n);
        auto* box = dynamic_cast<CSystemInfoBox*>(scene->FindObjectByName(name.c_str()));
        // The numbers can have gaps where a box is gone or finished, so the loop skips and goes on
        // to the counter's end.
        if (box == nullptr || box->IsFinished()) continue;
        extras.infoBoxes += "infobox " + name + " shown=" + (box->IsShown() ? "1" : "0") +
                            " flags=" + std::to_string(box->GetBoxFlags()) +
                            " seconds=" + std::to_string(box->GetSecondsLeft()) +
                            " face=" + (box->GetFaceSprite() != nullptr ? "1" : "0") +
                            " text=" + EscapeDumpText(box->GetText()) + "\n";
    }
    if (sounds_ != nullptr) {
        extras.sounds = sounds_->Calls();
        // Cleared after copying, so the next dump lists only the sounds requested since this one.
        sounds_->ClearCalls();
    }
    extras.hasWindow = true;
    extras.window = window_->ScreenRect();
    platform::WindowSurface surface;
    // A failed read skips the picture, but the text dump is still attempted and the failure is
    // kept in `ok`.
    bool ok = window_->ReadPresented(surface) &&
              platform::SaveFramePng(surface.View(), base + ".png", platform::PngAlpha::Opaque);
    std::ofstream text(base + ".txt", std::ios::binary);
    text << DumpTrvkScene(*view, *app_, extras);
    ok = static_cast<bool>(text) && ok;
    std::printf("phase %02d %s\n", taken_, name.c_str());
    // Output to a pipe is buffered, and Hold may block right after this; without the flush a
    // reader would wait for a line that has not left the process.
    std::fflush(stdout);
    // Added even when a file could not be written, so a script waiting for this phase still goes
    // on.
    takenNames_.push_back(name);
    return ok;
}

// The loop stands still until the FIFO gives a line: nothing is drawn meanwhile.
void TrvkTestHooks::Hold() {
    if (settings_.holdFifo.empty()) return;
    // Opening a FIFO for reading blocks until a writer opens it, so the wait starts here and not
    // at the first read.
    const int fd = ::open(settings_.holdFifo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "TRVK_SNAPSHOT_HOLD %s: cannot open\n", settings_.holdFifo.c_str());
        return;
    }
    char c = 0;
    for (;;) {
        // One byte at a time, so nothing after the newline is taken: "go" and its newline need
        // three reads. An interrupted read is repeated, so a signal does not end the hold.
        const ssize_t n = ::read(fd, &c, 1);
        if (n == 1 && c != '\n') continue;
        if (n < 0 && errno == EINTR) continue;
        break;  // the line's end, the writer's end or an error
    }
    ::close(fd);
}

// The snapshots since the last phase step count; a match passes over those before it.
bool TrvkTestHooks::IsPhaseTaken(const std::string& name) {
    for (size_t i = 0; i < takenNames_.size(); ++i) {
        if (takenNames_[i] != name) continue;
        // With deal, call and auction taken, waiting for "call" removes the first two and leaves
        // auction. A later wait for "deal" then needs a new snapshot of that name.
        takenNames_.erase(takenNames_.begin(), takenNames_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return true;
    }
    return false;
}

// Sends at most one input event per call and returns; only a phase step lets the loop run on to
// the next step.
void TrvkTestHooks::RunScript() {
    using Op = TrvkScriptStep::Op;
    if (backend_ == nullptr) return;
    while (nextStep_ < script_.size() || !stepEvents_.empty()) {
        const uint64_t now = platform::MonotonicNs();
        if (now < nextStepNs_) return;
        // The rest of a click or key goes out before the next step is read, so steps do not mix.
        if (!stepEvents_.empty()) {
            backend_->Push(stepEvents_.front());
            stepEvents_.pop_front();
            nextStepNs_ = now + kStepGapNs;
            return;
        }
        const TrvkScriptStep& step = script_[nextStep_];
        // Returns without moving nextStep_, so the same step is tried again at the next timer
        // turn. It needs snapshots switched on, since only WriteSnapshot fills takenNames_.
        if (step.op == Op::Phase && !IsPhaseTaken(step.name)) return;
        ++nextStep_;
        nextStepNs_ = now + kStepGapNs;
        platform::BackendEvent event;
        event.window = window_->NativeId();
        // Button and key steps carry no position of their own, so they happen where the last move
        // or click left the pointer, at first 0,0.
        event.x = pointerX_;
        event.y = pointerY_;
        using Kind = platform::BackendEvent::Kind;
        switch (step.op) {
            // Takes back the gap set above: a phase sends no input, so the next step may run in
            // this same turn.
            case Op::Phase: nextStepNs_ = now; continue;
            // Replaces the usual gap instead of adding to it. The cast comes before the
            // multiplication because 3000 ms is already 3,000,000,000 ns, too large for an int.
            case Op::Wait: nextStepNs_ = now + uint64_t(step.x) * 1'000'000; return;
            // Posted as a window message, so it is handled after this timer turn, whereas quit
            // below calls the frame directly.
            case Op::Close: (void)window_->Post(platform::WM_CLOSE, 0, 0); return;
            case Op::Quit:
                if (CGameFrameWnd* frame = app_->GetFrameWnd()) frame->CloseNow();
                return;
            // Only queues the request, which a later timer turn writes; a phase step with the same
            // name makes the script wait for it.
            case Op::Shot: TakeSnapshot(step.name.c_str()); return;
            case Op::Click: {
                CGameFrame* scene = app_->GetGameFrame();
                SceneObject* object = scene != nullptr ? scene->FindObjectByName(step.name.c_str()) : nullptr;
                // The step has already been counted, so a missing object is reported and the
                // script goes on with the next line.
                if (object == nullptr) {
                    std::fprintf(stderr, "TRVK_SCRIPT: no object %s\n", platform::GbkToUtf8(step.name).c_str());
                    return;
                }
                // The position is read when the step runs, so an object that has moved is hit
                // where it is now. The cast drops the fraction: 10.9 becomes 10.
                pointerX_ = event.x = static_cast<int>(object->GetX());
                pointerY_ = event.y = static_cast<int>(object->GetY());
                // Set before the move is queued, so code that asks for the global mouse position
                // while handling the event gets the matching point, in screen coordinates.
                backend_->SetPointer(window_->ClientToScreen({pointerX_, pointerY_}));
                event.kind = Kind::MouseMove;
                backend_->Push(event);
                event.kind = Kind::ButtonDown;
                // Press and release are kept for later turns, so a click spreads over three events
                // at least 10 ms apart: move, down, up.
                stepEvents_.push_back(event);
                event.kind = Kind::ButtonUp;
                stepEvents_.push_back(event);
                break;
            }
            case Op::Move:
                pointerX_ = event.x = step.x;
                pointerY_ = event.y = step.y;
                backend_->SetPointer(window_->ClientToScreen({pointerX_, pointerY_}));
                event.kind = Kind::MouseMove;
                backend_->Push(event);
                break;
            case Op::Down:
            case Op::Up:
            case Op::RightDown:
            case Op::RightUp:
                // Kind and button are chosen separately: "rup" gives ButtonUp here and the right
                // button below.
                event.kind = step.op == Op::Down || step.op == Op::RightDown ? Kind::ButtonDown : Kind::ButtonUp;
                event.button = step.op == Op::Down || step.op == Op::Up ? platform::MouseButton::Left
                                                                        : platform::MouseButton::Right;
                backend_->Push(event);
                break;
            case Op::Key:
                // The parser has limited the value to 0xFFFF, so the cast loses nothing. The
                // release follows one gap later through stepEvents_.
                event.virtualKey = static_cast<uint16_t>(step.x);
                event.kind = Kind::KeyDown;
                backend_->Push(event);
                event.kind = Kind::KeyUp;
                stepEvents_.push_back(event);
                break;
        }
        return;  // one input step a gap
    }
}

#pragma once
// The wait dialog of the communication thread: a 311 x 68 popup with a text
// and an animated bar, painted by that thread while the main thread blocks
// (connecting, synchronous requests, the lobby's sign request). It takes no
// input. Without a display the same frame is kept in memory and every text
// is logged, so a headless run can be checked by its dump.
//
//   +--------------------------------------------+  (0,0)
//   |        text (26,18) 261 x 27               |
//   |   bar (8,48) 296 x 14: six bands           |
//   +--------------------------------------------+  (311,68)
//
// Thread rule: the communication thread only (its timers are on that
// thread's queue).
#include <cstdint>
#include <memory>
#include <string>

#include "frame/PlatformUtils.h"
#include "platform/MessageQueue.h"
#include "platform/WindowSurface.h"

namespace platform {
class GlyphSource;
class PopupWindow;
}  // namespace platform

// The animated bar: six bands, a bright one fading out to both sides, turned
// one band to the right on every timer tick.
class CWaitBar {
public:
    static constexpr int kBands = 6;
    static constexpr uintptr_t kTimerId = 1;
    static constexpr COLORREF kDefaultForeground = 0x1A462E;
    static constexpr COLORREF kDefaultBackground = 0x429473;

    // The queue its timer runs on (not owned).
    explicit CWaitBar(platform::MessageQueue& queue) : queue_(queue) {}
    CWaitBar(const CWaitBar&) = delete;
    CWaitBar& operator=(const CWaitBar&) = delete;

    // Band 3 takes the foreground; bands 2, 1, 0 and 4, 5 each fade one
    // step of (foreground - background) / 3 further toward the background,
    // channel by channel, never past it.
    void SetColors(COLORREF foreground, COLORREF background);
    // Timer 1 every `intervalMs`, restarted when it runs.
    void Start(uint32_t intervalMs);
    void Stop();
    bool IsRunning() const { return isRunning_; }
    // One tick: band 5's colour moves to band 0, every other band takes its
    // left neighbour's. Returns how many turns were made so far.
    int Turn();
    int Turns() const { return turns_; }

    COLORREF Band(int index) const { return bands_[index]; }
    COLORREF Background() const { return background_; }
    // Paints the bar into `rect` of the surface: the background, then band i
    // from width / 6 × i, band 5 reaching the right edge.
    void Paint(platform::WindowSurface& surface, const platform::IntRect& rect) const;

    // The message target of its timer.
    void* TimerTarget() { return this; }

private:
    platform::MessageQueue& queue_;
    COLORREF bands_[kBands] = {};
    COLORREF foreground_ = 0;
    COLORREF background_ = 0xFFFFFF;
    int foregroundBand_ = 3;
    int steps_[3] = {};  // red, green, blue
    bool isRunning_ = false;
    int turns_ = 0;
};

// How the dialog shows itself.
enum class WaitDialogOutput {
    kDisplayWhenPresent,  // a popup on the display when there is one, else in memory
    kMemoryOnly,          // never a popup (tests)
};

class CCommWaitDlg {
public:
    static constexpr int kWidth = 311;
    static constexpr int kHeight = 68;
    static constexpr platform::IntRect kTextRect{26, 18, 26 + 261, 18 + 27};
    static constexpr platform::IntRect kBarRect{8, 48, 8 + 296, 48 + 14};
    static constexpr uintptr_t kHideTimerId = 100;
    static constexpr uint32_t kBarIntervalMs = 200;
    static constexpr COLORREF kButtonFace = 0xF0F0F0;
    static constexpr const char* kFaceName = "宋体";
    static constexpr int kFontSize = 12;

    // The queue is the communication thread's (not owned). A null glyph
    // source makes the FreeType one of this thread.
    CCommWaitDlg(platform::MessageQueue& queue, WaitDialogOutput output,
                 std::unique_ptr<platform::GlyphSource> glyphs = nullptr);
    ~CCommWaitDlg();
    CCommWaitDlg(const CCommWaitDlg&) = delete;
    CCommWaitDlg& operator=(const CCommWaitDlg&) = delete;

    // Takes the skin settings file ("" for none) and reads its background
    // bitmap and bar colours; repaints.
    void OnLoadSkin(const std::string& skinIniPath);
    // Replaces the text and shows the dialog; a non-zero `seconds` (re)starts
    // the hide timer, 0 leaves a running one alone.
    void ShowText(const std::string& text, uint32_t seconds);
    void Hide();
    bool IsShown() const { return isShown_; }
    // A timer message of this thread's queue: the hide timer or the bar's.
    // False when it belongs to neither.
    bool OnTimer(const platform::Message& message);

    // Takes the popup's pending display events (a lost picture is painted again).
    void ProcessDisplayEvents();
    // The popup's descriptor, -1 without a display.
    int DisplayFd() const;

    const std::string& Text() const { return text_; }
    bool HasHideTimer() const { return hideTimerId_ != 0; }
    bool HasBitmap() const { return hasBitmap_; }
    CWaitBar& Bar() { return bar_; }
    // What the dialog shows (kept also without a display).
    const platform::WindowSurface& Frame() const { return frame_; }

private:
    void Compose();
    void Present();
    void DrawText();

    platform::MessageQueue& queue_;
    CWaitBar bar_;
    std::string skinIniPath_;
    uintptr_t hideTimerId_ = 0;
    bool hasBitmap_ = false;
    platform::WindowSurface background_;  // the bitmap as loaded
    platform::WindowSurface frame_{kWidth, kHeight};
    std::unique_ptr<platform::GlyphSource> glyphs_;
    std::unique_ptr<platform::PopupWindow> popup_;
    std::string text_;
    bool isShown_ = false;
};

// Capture, confinement, shapes and the display count, recorded by the null
// backend and read back from SDL's dummy driver.
#include "platform/Cursor.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/EventLoop.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessages.h"
#include "platform/WindowNull.h"

namespace {

using namespace platform;

// A 640 x 480 popup (740 - 100 by 530 - 50). Its position matters to the confinement test, where
// screen coordinates are turned into the window's own.
std::unique_ptr<Window> PlainWindow(EventLoop& loop) {
    WindowCreateInfo info;
    info.style = WS_POPUP | WS_VISIBLE;
    info.rect = {100, 50, 740, 530};
    return loop.CreateWindow(info, DefaultWindowProc);
}

TEST(Cursor, NullBackendRecordsCaptureConfineShapeAndShowCalls) {
    MessageQueue queue;
    auto backend = std::make_unique<NullWindowBackend>();
    // The loop takes ownership of the backend, so this plain pointer is kept for inspection and is
    // valid only while the loop lives.
    NullWindowBackend* null = backend.get();
    EventLoop loop(std::move(backend), queue);
    auto window = PlainWindow(loop);
    Cursor& cursor = loop.MouseCursor();
    // Drops what creating the window recorded, so the list at the end starts with the first cursor
    // call.
    null->ClearCalls();

    cursor.SetCapture(*window);
    EXPECT_EQ(cursor.CaptureWindow(), window.get());
    cursor.ReleaseCapture();
    cursor.ReleaseCapture();  // nothing captured: no call

    // The backend is handed the rectangle relative to the window at (100, 50): 110 - 100 = 10 and
    // 60 - 50 = 10, up to 210 - 100 = 110 and 160 - 50 = 110. ConfinedRect still answers in screen
    // coordinates.
    const IntRect screen{110, 60, 210, 160};
    cursor.Confine(*window, &screen);
    EXPECT_EQ(cursor.ConfinedRect(), screen);
    cursor.Confine(*window, nullptr);
    EXPECT_EQ(cursor.ConfinedRect(), std::nullopt);

    const CursorShape* hand = cursor.SystemShape(SystemCursor::Hand);
    EXPECT_EQ(cursor.SystemShape(SystemCursor::Hand), hand);  // loaded once
    // SetShape returns the shape it replaces, which is null the first time.
    EXPECT_EQ(cursor.SetShape(hand), nullptr);
    EXPECT_EQ(cursor.SetShape(cursor.SystemShape(SystemCursor::Arrow)), hand);

    // The display count as ShowCursor keeps it: hidden below 0.
    EXPECT_EQ(cursor.Show(false), -1);
    // Only crossing between 0 and -1 reaches the backend. The counts -1, -2, -1, 0, 1 therefore
    // record just two calls: "cursor-show 0" at the first step and "cursor-show 1" at the fourth.
    EXPECT_EQ(cursor.Show(false), -2);
    EXPECT_EQ(cursor.Show(true), -1);
    EXPECT_EQ(cursor.Show(true), 0);
    EXPECT_EQ(cursor.Show(true), 1);

    null->SetMousePosition({333, 444});
    EXPECT_EQ(cursor.Position(), (IntPoint{333, 444}));

    cursor.SetCapture(*window);
    // The window is destroyed while it holds the capture, and the record must show "capture 0"
    // before "destroy 1".
    window->Destroy();  // the window's capture goes with it
    EXPECT_EQ(cursor.CaptureWindow(), nullptr);

    EXPECT_EQ(null->Calls(),
              (std::vector<std::string>{"capture 1", "capture 0", "confine 1 (10,10,110,110)", "confine 1 none",
                                        "cursor-load hand", "cursor-set hand", "cursor-load arrow", "cursor-set arrow",
                                        "cursor-show 0", "cursor-show 1", "capture 1", "capture 0", "destroy 1"}));
}

// Waits are counted. The first BeginWait remembers the current shape and sets the wait cursor,
// inner pairs only move the count, and the EndWait that brings it back to 0 restores the shape.
TEST(Cursor, WaitsNestAndTheShapeBeforeTheFirstComesBack) {
    NullWindowBackend backend;
    Cursor cursor(backend);
    const CursorShape* hand = cursor.SystemShape(SystemCursor::Hand);
    cursor.SetShape(hand);
    backend.ClearCalls();
    cursor.BeginWait();
    cursor.BeginWait();  // a request inside a connect
    EXPECT_EQ(cursor.Shape()->kind, SystemCursor::Wait);
    cursor.EndWait();
    EXPECT_EQ(cursor.Shape()->kind, SystemCursor::Wait);
    cursor.EndWait();
    EXPECT_EQ(cursor.Shape(), hand);
    cursor.EndWait();  // unmatched: nothing
    EXPECT_EQ(cursor.OpenWaits(), 0);
    // Two waits and three ends give one change to the wait cursor and one back.
    EXPECT_EQ(backend.Calls(), (std::vector<std::string>{"cursor-load wait", "cursor-set wait", "cursor-set hand"}));

    Cursor fresh(backend);  // no shape set before the wait: the arrow after it
    fresh.BeginWait();
    fresh.EndWait();
    EXPECT_EQ(fresh.Shape()->kind, SystemCursor::Arrow);
}

TEST(Cursor, NullBackendRecordsMessageBoxes) {
    auto null = std::make_unique<NullWindowBackend>();
    ScopedMessageBoxHandler handler(null->RecordingMessageBoxHandler(IDYES));
    // The handler answers with the IDYES it was built with, so no box opens and nothing blocks.
    EXPECT_EQ(ShowMessageBox("text", "caption", MB_YESNO | MB_ICONINFORMATION), IDYES);
    // The flags are recorded as one number: MB_YESNO 0x4 with MB_ICONINFORMATION 0x40 gives 0x44.
    EXPECT_EQ(null->Calls(), (std::vector<std::string>{"message-box 0x44 [caption] text"}));
}

TEST(Cursor, SdlConfinementReadsBackInScreenPixels) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    MessageQueue queue;
    EventLoop loop(CreateSdlWindowBackend(), queue);
    auto window = PlainWindow(loop);
    ASSERT_TRUE(window);
    Cursor& cursor = loop.MouseCursor();
    // The origin is asked for and not assumed, so the test holds wherever the window was really
    // placed.
    const IntPoint origin = window->ClientToScreen({0, 0});
    const IntRect screen = IntRect{10, 20, 110, 220}.Offset(origin.x, origin.y);
    cursor.Confine(*window, &screen);
    EXPECT_EQ(cursor.ConfinedRect(), screen);
    cursor.Confine(*window, nullptr);
    EXPECT_EQ(cursor.ConfinedRect(), std::nullopt);
    // Shapes, capture and the count go through SDL without a display.
    EXPECT_EQ(cursor.SetShape(cursor.SystemShape(SystemCursor::Hand)), nullptr);
    cursor.SetCapture(*window);
    cursor.ReleaseCapture();
    EXPECT_EQ(cursor.Show(false), -1);
    EXPECT_EQ(cursor.Show(true), 0);
}

}  // namespace

#pragma once
// What the engine asks of the window it runs in: whether it is minimised (no
// frame is composed then), the client-to-screen conversion, and the cursor
// clip that objects with OBJ_CONFINE_CURSOR set while the left button is held.
// The host window implements it on the platform's window; tests use a
// recording double. The core stores it as its window handle.
#include "engine/Rect.h"

class EngineHost {
public:
    virtual ~EngineHost() = default;
    virtual bool IsMinimised() const = 0;
    virtual Point ClientToScreen(Point client) const = 0;
    // The current cursor clip in screen pixels; false when the cursor is free.
    virtual bool GetCursorClip(Rect& out) const = 0;
    // Confines the cursor to the rectangle; null frees it.
    virtual void SetCursorClip(const Rect* screenRect) = 0;
};

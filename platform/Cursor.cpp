/*
 * Keeps the pointer's state for the windows and passes changes on to the backend. Shapes are made
 * on first request, cached until destruction and handed out as pointers into the caches, so a
 * shape must not be used after this object is gone. Capture and confinement remember a window they
 * don't own, which is why ForgetWindow has to run before that window is destroyed. Waits and the
 * display count are counters that reach the backend when they cross their threshold.
 */
#include "platform/Cursor.h"

#include "platform/CursorFile.h"
#include "platform/Window.h"

namespace platform {

Cursor::Cursor(WindowBackend& backend) : backend_(backend) {}

Cursor::~Cursor() {
    for (auto& [kind, shape] : shapes_) {
        if (shape.native != nullptr) backend_.FreeCursor(shape.native);
    }
    // No null check is needed here, because FileShape stores a shape only once the backend has
    // made it.
    for (auto& [path, shape] : fileShapes_) backend_.FreeCursor(shape.native);
}

void Cursor::SetCapture(Window& window) {
    if (!window.IsAlive()) return;
    captureWindow_ = &window;
    backend_.CaptureMouse(true);
}

void Cursor::ReleaseCapture() {
    if (captureWindow_ == nullptr) return;
    captureWindow_ = nullptr;
    backend_.CaptureMouse(false);
}

IntPoint Cursor::Position() { return backend_.GlobalMousePosition(); }

void Cursor::Confine(Window& window, const IntRect* screenRect) {
    // One window is confined at a time: the old window's rectangle is lifted first, even when the
    // new window turns out to be dead.
    if (confinedWindow_ != nullptr && confinedWindow_ != &window) {
        backend_.SetMouseRect(confinedWindow_->NativeId(), nullptr);
        confinedWindow_ = nullptr;
    }
    if (!window.IsAlive()) return;
    if (screenRect == nullptr) {
        backend_.SetMouseRect(window.NativeId(), nullptr);
        confinedWindow_ = nullptr;
        return;
    }
    // The backend takes client coordinates. For a client area starting at screen (100, 50) the
    // origin is (-100, -50), so a screen left edge of 150 becomes 50.
    const IntPoint origin = window.ScreenToClient({0, 0});
    const IntRect client = screenRect->Offset(origin.x, origin.y);
    backend_.SetMouseRect(window.NativeId(), &client);
    confinedWindow_ = &window;
}

std::optional<IntRect> Cursor::ConfinedRect() {
    if (confinedWindow_ == nullptr) return std::nullopt;
    std::optional<IntRect> client = backend_.MouseRect(confinedWindow_->NativeId());
    if (!client) return std::nullopt;
    const IntPoint origin = confinedWindow_->ClientToScreen({0, 0});
    return client->Offset(origin.x, origin.y);
}

const CursorShape* Cursor::SystemShape(SystemCursor kind) {
    auto it = shapes_.find(kind);
    // Map nodes don't move when others are added, so shape pointers given out earlier stay valid.
    if (it == shapes_.end()) it = shapes_.emplace(kind, CursorShape{kind, backend_.CreateSystemCursor(kind)}).first;
    return &it->second;
}

const CursorShape* Cursor::FileShape(const std::string& nativePath) {
    if (auto it = fileShapes_.find(nativePath); it != fileShapes_.end()) return &it->second;
    const std::optional<CursorImage> image = LoadCursorImageFile(nativePath);
    if (!image) return nullptr;
    void* native = backend_.CreateColorCursor(*image);
    if (native == nullptr) return nullptr;
    return &fileShapes_.emplace(nativePath, CursorShape{SystemCursor::Arrow, native}).first->second;
}

const CursorShape* Cursor::SetShape(const CursorShape* shape) {
    // A null shape changes nothing and so serves to query the current one.
    const CursorShape* previous = shape_;
    if (shape != nullptr) {
        shape_ = shape;
        backend_.SetCursorShape(shape->native);
    }
    return previous;
}

void Cursor::BeginWait() {
    // The outermost wait alone saves the shape; a nested one would save the busy shape and EndWait
    // would then restore that.
    if (openWaits_++ == 0) shapeBeforeWait_ = SetShape(SystemShape(SystemCursor::Wait));
}

void Cursor::EndWait() {
    // An EndWait without an open wait is ignored, so the count can't go negative.
    if (openWaits_ == 0) return;
    if (--openWaits_ == 0) {
        // Before any shape was set there is nothing to go back to but the arrow.
        SetShape(shapeBeforeWait_ != nullptr ? shapeBeforeWait_ : SystemShape(SystemCursor::Arrow));
        shapeBeforeWait_ = nullptr;
    }
}

int Cursor::Show(bool isShown) {
    const bool wasShown = displayCount_ >= 0;
    displayCount_ += isShown ? 1 : -1;
    const bool nowShown = displayCount_ >= 0;
    // From 0, two hides give -1 and -2 but reach the backend once; the pointer returns at the
    // second show, when the count is 0 again.
    if (wasShown != nowShown) backend_.ShowCursor(nowShown);
    return displayCount_;
}

void Cursor::ForgetWindow(Window& window) {
    if (captureWindow_ == &window) ReleaseCapture();
    if (confinedWindow_ == &window) {
        backend_.SetMouseRect(window.NativeId(), nullptr);
        confinedWindow_ = nullptr;
    }
}

}  // namespace platform

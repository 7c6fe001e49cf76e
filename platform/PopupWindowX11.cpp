// The popup on Xlib: a Display of its own, so that it never shares SDL's
// connection or thread.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/PopupWindow.h"

namespace platform {
namespace {

// Owns the display connection and the window handed to it, along with the graphics context it
// makes. The last frame is kept in pixels_, so that a lost picture can be painted again without
// the caller.
class X11PopupWindow final : public PopupWindow {
public:
    X11PopupWindow(Display* display, ::Window window, Visual* visual, int depth, IntRect rect)
        : display_(display), window_(window), visual_(visual), depth_(depth), rect_(rect) {
        gc_ = XCreateGC(display_, window_, 0, nullptr);
    }

    ~X11PopupWindow() override {
        // The connection closes last, because the other two calls still send requests over it.
        XFreeGC(display_, gc_);
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }

    int ConnectionFd() const override { return ConnectionNumber(display_); }
    IntRect ScreenRect() const override { return rect_; }
    bool IsShown() const override { return isShown_; }

    void Show(const FrameView& frame) override {
        // Kept before painting, since ProcessEvents may have to repaint this frame long after the
        // caller's pixels are gone.
        Keep(frame);
        if (!isShown_) {
            XMapRaised(display_, window_);
            isShown_ = true;
        } else {
            XRaiseWindow(display_, window_);
        }
        Paint();
        // Xlib buffers requests, and an owner that only polls the descriptor would not send them,
        // so they are pushed out here.
        XFlush(display_);
    }

    void Hide() override {
        if (!isShown_) return;
        XUnmapWindow(display_, window_);
        isShown_ = false;
        XFlush(display_);
    }

    void ProcessEvents() override {
        bool isExposed = false;
        // Drains the queue fully: Xlib may have read events into memory already, and a poll on the
        // descriptor would not report those. However many exposures arrive, one Paint answers
        // them.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == Expose || event.type == MapNotify) isExposed = true;
        }
        if (isExposed && isShown_) {
            Paint();
            XFlush(display_);
        }
    }

private:
    // The frame cut or padded to the popup's size, in the server's 32-bit
    // layout (B, G, R, unused on a little-endian TrueColor visual).
    void Keep(const FrameView& frame) {
        const int width = rect_.Width();
        const int height = rect_.Height();
        // Starts from zeros, so the part that the frame does not cover is black. For a 300 x 100
        // popup and a 320 x 80 frame, 300 columns of 80 rows are copied and the last 20 rows stay
        // black.
        pixels_.assign(static_cast<size_t>(width) * height * 4, 0);
        for (int y = 0; y < height && y < frame.height; ++y) {
            const int columns = std::min(width, frame.width);
            if (columns <= 0) break;
            // Source rows are pitchBytes apart, which may be more than their pixels need, while
            // rows in pixels_ are packed; hence one copy per row.
            std::memcpy(&pixels_[static_cast<size_t>(y) * width * 4],
                        frame.pixels + static_cast<size_t>(y) * frame.pitchBytes, static_cast<size_t>(columns) * 4);
        }
    }

    void Paint() {
        if (pixels_.empty()) return;
        // The image only wraps pixels_ without copying it, so the size and the row length of width
        // * 4 must match what Keep stored.
        XImage* image = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                                     reinterpret_cast<char*>(pixels_.data()), static_cast<unsigned>(rect_.Width()),
                                     static_cast<unsigned>(rect_.Height()), 32, rect_.Width() * 4);
        if (image == nullptr) return;
        XPutImage(display_, window_, gc_, image, 0, 0, 0, 0, static_cast<unsigned>(rect_.Width()),
                  static_cast<unsigned>(rect_.Height()));
        // XDestroyImage would otherwise free the vector's memory.
        image->data = nullptr;  // ours, not the image's
        XDestroyImage(image);
    }

    Display* display_;
    ::Window window_;
    Visual* visual_;
    int depth_;
    IntRect rect_;
    GC gc_;
    bool isShown_ = false;
    // Empty until the first Show, afterwards width * height * 4 bytes.
    std::vector<uint8_t> pixels_;
};

}  // namespace

std::unique_ptr<PopupWindow> PopupWindow::Open(IntSize size) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0' || size.width <= 0 || size.height <= 0) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    const int screen = DefaultScreen(display);
    XVisualInfo found{};
    // The frame goes out as it is: only a 24-bit TrueColor visual with 32-bit
    // pixels takes it without a conversion.
    if (XMatchVisualInfo(display, screen, 24, TrueColor, &found) == 0 || ImageByteOrder(display) != LSBFirst) {
        std::fprintf(stderr, "popup: no 24-bit TrueColor visual\n");
        XCloseDisplay(display);
        return nullptr;
    }
    const int screenWidth = DisplayWidth(display, screen);
    const int screenHeight = DisplayHeight(display, screen);
    // Centred on the whole X screen: 400 x 200 on 1920 x 1080 gives left 760, top 440, right 1160,
    // bottom 640. A popup larger than the screen gets negative left or top values and hangs over
    // evenly.
    const IntRect rect{(screenWidth - size.width) / 2, (screenHeight - size.height) / 2,
                       (screenWidth - size.width) / 2 + size.width, (screenHeight - size.height) / 2 + size.height};
    XSetWindowAttributes attributes{};
    // Keeps the window manager from placing, framing or focusing the window.
    attributes.override_redirect = True;
    attributes.event_mask = ExposureMask | StructureNotifyMask;  // no input
    // A window whose visual differs from its parent's needs its own colormap and border pixel, or
    // the server may refuse it with BadMatch.
    attributes.colormap = XCreateColormap(display, RootWindow(display, screen), found.visual, AllocNone);
    attributes.border_pixel = 0;
    attributes.background_pixel = 0xF0F0F0;
    const ::Window window =
        XCreateWindow(display, RootWindow(display, screen), rect.left, rect.top, static_cast<unsigned>(size.width),
                      static_cast<unsigned>(size.height), 0, 24, InputOutput, found.visual,
                      CWOverrideRedirect | CWEventMask | CWColormap | CWBorderPixel | CWBackPixel, &attributes);
    // From here the popup object owns the connection and closes it; the earlier failure paths have
    // to do so themselves.
    return std::make_unique<X11PopupWindow>(display, window, found.visual, 24, rect);
}

}  // namespace platform

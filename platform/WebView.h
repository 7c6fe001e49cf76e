#pragma once
// An embedded page view, in place of the browser control a bar would host.
// No HTML engine is built: the one back-end is a null view that runs the
// before-navigate callback for every navigation, records the address and
// reports completion without fetching anything. Advert and shop pages are
// therefore not shown in the window; what the callbacks decide (cancelled
// navigations, commands, the loaded and error flags) works as it would.
//
// Navigation is by GET only: no post data and no extra headers reach a page.
//
// Thread rule: the owner's (main) thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/WindowGeometry.h"

namespace platform {

class WebView {
public:
    struct Callbacks {
        // Before every navigation; true cancels it (the view stays where it was).
        std::function<bool(const std::string& url)> beforeNavigate;
        // A navigation that failed; it is not cancelled.
        std::function<void(const std::string& url)> navigateError;
        // A document finished loading.
        std::function<void(const std::string& url)> documentComplete;
    };

    virtual ~WebView() = default;

    // Made in the parent's rectangle (window coordinates); false when it cannot be.
    [[nodiscard]] virtual bool Create(const IntRect& rect, Callbacks callbacks) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Move(const IntRect& rect) = 0;
    virtual void Navigate(const std::string& url) = 0;
    virtual void Reload() = 0;
    // Clicks every element whose inner text equals the text; the number clicked.
    virtual int ClickElementByText(const std::string& text) = 0;

    // The address the view shows now (empty before the first navigation).
    virtual const std::string& CurrentUrl() const = 0;
    virtual bool IsVisible() const = 0;
    virtual IntRect Rect() const = 0;
};

// The null view: no page is fetched or drawn.
std::unique_ptr<WebView> CreateNullWebView();

}  // namespace platform

/*
 * Keeps a web view's placement, visibility and address without showing or loading anything: Create
 * stores the callbacks, and Navigate, which Reload also uses, runs them inside the call, so a
 * navigation has finished by the time it returns.
 */
#include "platform/WebView.h"

namespace platform {
namespace {

class NullWebView final : public WebView {
public:
    bool Create(const IntRect& rect, Callbacks callbacks) override {
        rect_ = rect;
        callbacks_ = std::move(callbacks);
        return true;
    }
    void Show() override { isVisible_ = true; }
    void Hide() override { isVisible_ = false; }
    void Move(const IntRect& rect) override { rect_ = rect; }
    void Navigate(const std::string& url) override {
        // True from beforeNavigate cancels: url_ keeps the previous address and documentComplete
        // is not called.
        if (callbacks_.beforeNavigate && callbacks_.beforeNavigate(url)) return;
        url_ = url;
        if (callbacks_.documentComplete) callbacks_.documentComplete(url);
    }
    void Reload() override {
        // No address to repeat, so neither callback runs.
        if (url_.empty()) return;
        // A copy: the callbacks may navigate again.
        const std::string url = url_;
        Navigate(url);
    }
    int ClickElementByText(const std::string&) override { return 0; }
    const std::string& CurrentUrl() const override { return url_; }
    bool IsVisible() const override { return isVisible_; }
    IntRect Rect() const override { return rect_; }

private:
    Callbacks callbacks_;
    std::string url_;
    IntRect rect_{};
    bool isVisible_ = false;
};

}  // namespace

std::unique_ptr<WebView> CreateNullWebView() { return std::make_unique<NullWebView>(); }

}  // namespace platform

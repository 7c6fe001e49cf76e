#pragma once
// The advert bar's page on the web capability's view (the null view unless
// another is given). Navigation passes the allowed-host filter with the
// application's [WEB] DomainKey; the view is made at once so that no
// navigation ever skips the filter. Each request can be reported to a
// recorder ("navigate URL", "cancel URL", "place L T W H", "show", "hide",
// "reload", "click TEXT N"), which is how the lab's trace sees the page.
//
// Thread rule: main thread, inside the engine lock.
#include <functional>
#include <memory>
#include <string>

#include "frame/ui/AdvertBar.h"
#include "platform/WebView.h"


class CAdvertWebPage final : public IAdvertPageView {
public:
    using Recorder = std::function<void(const std::string& line)>;
    explicit CAdvertWebPage(std::unique_ptr<platform::WebView> view = nullptr, Recorder record = {});
    ~CAdvertWebPage() override;

    void SetFilterEnabled(bool isEnabled) override;
    void SetAllowedHostFile(const std::string& path) override;
    void Navigate(const std::string& url) override;
    void Place(int left, int top, int width, int height) override;
    void SetShown(bool isShown) override;
    void Reload() override;
    bool ClickElementByText(const std::string& text) override;

    // The address the view shows (empty before a navigation passed).
    const std::string& CurrentUrl() const;
    bool IsVisible() const;

private:
    class GameView;
    Recorder record_;  // before the view, which reports through it
    std::unique_ptr<GameView> view_;
};

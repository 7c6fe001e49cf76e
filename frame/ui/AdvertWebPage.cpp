/*
 * Passes the advert bar's page requests on to a web view and writes a line to the recorder, if
 * there is one, for what was asked. Navigate writes no line itself: OnBeforeNavigate2 reports the
 * address once the decision to go or cancel is made. The filter is switched on in the constructor,
 * before a caller can navigate.
 */
#include "frame/ui/AdvertWebPage.h"

#include "frame/GameApp.h"
#include "frame/WebView.h"
#include "platform/WebView.h"

// The game view with the application's host check: the key stays with the
// application, loaded once, and the file is the advert domain file.
class CAdvertWebPage::GameView final : public CGameWebView {
public:
    GameView(std::unique_ptr<platform::WebView> view, const Recorder& record)
        : CGameWebView(std::move(view)), record_(record) {}

    bool IsUrlAllowed(const std::string& url) override {
        CGameApp* app = GetGameApp();
        // Without an application object every address is refused.
        return app != nullptr && app->IsUrlAllowed(url);
    }
    bool OnBeforeNavigate2(const std::string& url) override {
        // True means cancelled, so the base class's answer is returned unchanged and the recorder
        // cannot alter it.
        const bool isCancelled = CGameWebView::OnBeforeNavigate2(url);
        if (record_) record_((isCancelled ? "cancel " : "navigate ") + url);
        return isCancelled;
    }

private:
    // Refers to the outer object's recorder, which therefore has to outlive this view.
    const Recorder& record_;
};

CAdvertWebPage::CAdvertWebPage(std::unique_ptr<platform::WebView> view, Recorder record)
    : record_(std::move(record)), view_(std::make_unique<GameView>(std::move(view), record_)) {
    (void)view_->Create({0, 0, 0, 0});
    view_->SetFilterEnabled(1);
}

CAdvertWebPage::~CAdvertWebPage() = default;

void CAdvertWebPage::SetFilterEnabled(bool isEnabled) { view_->SetFilterEnabled(isEnabled ? 1 : 0); }

void CAdvertWebPage::SetAllowedHostFile(const std::string& path) { view_->SetAllowedHostFile(path); }

void CAdvertWebPage::Navigate(const std::string& url) { view_->Navigate(url); }

void CAdvertWebPage::Place(int left, int top, int width, int height) {
    // Move takes edges, not sizes: left 10 and width 200 give a right edge of 210.
    view_->View().Move({left, top, left + width, top + height});
    if (record_)
        record_("place " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(width) + " " +
                std::to_string(height));
}

void CAdvertWebPage::SetShown(bool isShown) {
    if (isShown) {
        view_->View().Show();
    } else {
        view_->View().Hide();
    }
    if (record_) record_(isShown ? "show" : "hide");
}

void CAdvertWebPage::Reload() {
    if (record_) record_("reload");
    view_->View().Reload();
}

bool CAdvertWebPage::ClickElementByText(const std::string& text) {
    const int clicked = view_->ClickElementByText(text);
    if (record_) record_("click " + text + " " + std::to_string(clicked));
    // The recorder gets the number of elements clicked, the caller only whether there was one.
    return clicked > 0;
}

const std::string& CAdvertWebPage::CurrentUrl() const { return view_->View().CurrentUrl(); }

bool CAdvertWebPage::IsVisible() const { return view_->View().IsVisible(); }

#pragma once
// The side panel's top bar, "AdvertBar": two tabs over either the advert page
// (a web view lying over the engine's drawing) or the score table of the
// people at the table (the chair totals and up to 30 past rounds, newest
// first, scrolled by columns). The score tab returns by itself to the advert
// page after a while unless the user pressed the table; a seated player of a
// random-seat room has only the advert tab.
//
// The page goes through IAdvertPageView, which the web capability's view
// fills; without one the bar shows only the score table.
//
// Construct with the page view, add it to a scene (OnCreate); SetRect places
// it (OnLayout).
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/PanelObject.h"
#include "engine/Rect.h"
#include "frame/ui/AdvertScoreTable.h"

class ButtonControl;
class CanvasObject;
class CUserListScrollBar;

inline constexpr uint32_t BAR_EVENT_ADVERT_TAB = 19840402;
inline constexpr uint32_t BAR_EVENT_SCORE_TAB = 19840403;
inline constexpr uint32_t BAR_EVENT_ADVERT_CYCLE = 19840404;
inline constexpr uint32_t BAR_EVENT_SCORE_PRESSED = 19840405;
inline constexpr uint32_t FRAME_EVENT_REFRESH_ADVERT = 80000054;

// What the advert bar asks of its web view.
class IAdvertPageView {
public:
    virtual ~IAdvertPageView() = default;
    // Navigation only to the hosts of the allowed-host file.
    virtual void SetFilterEnabled(bool isEnabled) = 0;
    virtual void SetAllowedHostFile(const std::string& path) = 0;
    virtual void Navigate(const std::string& url) = 0;
    virtual void Place(int left, int top, int width, int height) = 0;
    virtual void SetShown(bool isShown) = 0;
    virtual void Reload() = 0;
    // False when the page has no element with that text.
    virtual bool ClickElementByText(const std::string& text) = 0;
};

class CAdvertBar : public PanelObject {
public:
    explicit CAdvertBar(std::unique_ptr<IAdvertPageView> page = nullptr);
    ~CAdvertBar() override;

    int OnCreate() override;
    int OnEvent(const EngineMessage& message) override;

    // Virtual operations, in slot order.
    // The page of [ADVERT] WWW3 or of the room's advert host; an address
    // longer than 259 characters is refused whole (logged), never cut.
    virtual void LoadAdvertPage();
    void OnLayout() override;
    virtual void ClickPageButton(const std::string& text);
    virtual void ReloadPage();
    virtual void OpenAnnouncement(const std::string& url);
    virtual void DrawScoreTab();
    virtual void RefreshScoreTab();
    virtual void OnScroll(const double* state);
    virtual void ScrollLeft();
    virtual void ScrollRight();
    virtual void ShowAdvertTab();
    virtual void ShowScoreTab();
    virtual void OnCycleTimer();
    virtual bool IsAdvertPageShown() const;
    virtual void HideAdvertWindow();
    virtual void RestoreAdvertWindow();

    // The advert address ([ADVERT] WWW3 or the advert host's page); the
    // running client sets where it comes from.
    void SetAdvertUrl(std::string url) { advertUrl_ = std::move(url); }
    IAdvertPageView* GetPage() const { return page_.get(); }
    ButtonControl* GetAdvertTabButton() const { return advertTab_; }
    ButtonControl* GetScoreTabButton() const { return scoreTab_; }
    CanvasObject* GetScoreCanvas() const { return scoreCanvas_; }
    CUserListScrollBar* GetScrollBar() const { return scrollBar_; }
    bool IsScoreTabShown() const { return isScoreTabShown_; }
    const AdvertCycle& GetCycle() const { return cycle_; }
    // The last table drawn, in canvas pixels.
    const ScoreTableLayout& GetScoreLayout() const { return layout_; }
    // The table's scroll position (pixels it is moved left).
    int GetScrollPosition() const;

private:
    bool IsRandomSeatPlayer() const;
    ScoreTableMetrics Metrics();
    ButtonControl* MakeTab(const char* image, uint32_t code);
    void SetScrollState(int position, int visible);
    void ArmCycle(int delayMs);
    Rect BarRect() const;

    std::unique_ptr<IAdvertPageView> page_;
    ButtonControl* scoreTab_ = nullptr;  // scene objects: the object module owns them
    ButtonControl* advertTab_ = nullptr;
    AdvertCycle cycle_{10, 3};
    bool isScoreTabShown_ = false;
    CanvasObject* scoreCanvas_ = nullptr;
    CUserListScrollBar* scrollBar_ = nullptr;
    std::string advertUrl_;
    ScoreTableLayout layout_;
};

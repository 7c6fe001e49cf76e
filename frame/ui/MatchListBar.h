#pragma once
// The side panel's bar in match mode, "MatchListBar": the table's title, the
// own portrait, the own rank and the players still in as sprite digits, the
// match clock with the games played (before the start, the number of users
// signed up) and the standings list. The side panel's scene creates it
// (CreateMatchListBar) and drives it: 80000022 RefreshRankList, 80000025
// StartClock, 80000026 StopClock, 80000028 ShowSignUpCount.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/ControlObject.h"

class CanvasObject;
class CMatchPlayerList;
class NumberDisplay;
class SceneObject;
class SpriteObject;

// The clock action's event to the bar.
inline constexpr uint32_t MATCH_BAR_CLOCK_TICK = 80000001;
// The portrait's input, to the side panel with the own user id.
inline constexpr uint32_t MATCH_BAR_OWN_USER_ACTION = 19840401;

class CMatchListBar : public ControlObject {
public:
    int OnCreate() override;
    int OnEvent(const EngineMessage& message) override;

    // The side panel places the bar by size and centre: each move lays out
    // its parts again.
    void MoveTo(double x, double y) override;
    virtual void OnLayout();
    virtual void RefreshRankList();
    virtual void PlaceRankDigits();
    virtual void DrawTableInfo();
    virtual void DrawOwnPortrait();
    // One clock runs: a start (or resume) stops a running one first.
    virtual void StartClock();
    virtual void StopClock();
    virtual void ResumeClock();
    virtual void OnClockTick();
    virtual void ShowSignUpCount(int count);

    // The picture of a figure (type 2: 48 x 48) as an image name the engine
    // loads; the user list's. Unset or empty: no portrait.
    void SetAvatarSource(std::function<std::string(int figure, int type)> source) { avatar_ = std::move(source); }

    CMatchPlayerList* GetList() const { return list_; }
    NumberDisplay* GetRankDigits() const { return rankDigits_; }
    NumberDisplay* GetRestDigits() const { return restDigits_; }
    SpriteObject* GetDivision() const { return division_; }
    CanvasObject* GetPortrait() const { return portrait_; }
    CanvasObject* GetTitleCanvas() const { return titleCanvas_; }
    CanvasObject* GetClockCanvas() const { return clockCanvas_; }
    uint64_t GetClockAction() const { return clockAction_; }
    int GetElapsed() const { return elapsed_; }
    // The last line the clock canvas shows, and the title's font height.
    const std::string& GetClockLine() const { return clockLine_; }
    int GetTitleFontHeight() const { return titleFontHeight_; }

private:
    void DrawClockLine(const std::string& line);
    void BindPortrait();

    CMatchPlayerList* list_ = nullptr;
    NumberDisplay* rankDigits_ = nullptr;
    NumberDisplay* restDigits_ = nullptr;
    SpriteObject* division_ = nullptr;
    CanvasObject* portrait_ = nullptr;
    CanvasObject* titleCanvas_ = nullptr;
    CanvasObject* clockCanvas_ = nullptr;
    uint64_t clockAction_ = 0;
    int elapsed_ = 0;
    std::string clockLine_;
    int titleFontHeight_ = 0;
    std::function<std::string(int, int)> avatar_;
};

// The bar, made in the scene and created; null when it cannot be made.
CMatchListBar* CreateMatchListBar(SceneObject& scene);

#pragma once
// The card games' side panel: the frame's bars with a score bar between the
// advert bar and the user list, created in the family's order. CScoreBar is
// the family's empty score-bar base; each game derives the bar it shows and
// names it "ScoreBar".
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>

#include "engine/ControlObject.h"
#include "frame/ui/UserListBarSlots.h"

// A code the side panel takes with no action.
inline constexpr uint32_t CARD_BAR_EVENT_IGNORED = 19840408;

class CScoreBar : public ControlObject {
public:
    CScoreBar() = default;
    ~CScoreBar() override = default;

    // The bar was given its place: a game's bar redraws for its size.
    virtual void OnLayout() {}
    virtual void OnWelcome() {}
    virtual void HideScores() {}
    virtual void RefreshScores() {}
    virtual void UpdateScores() {}
};

class CCardSubSystem : public CBarsSubSystem {
public:
    using CBarsSubSystem::CBarsSubSystem;
    ~CCardSubSystem() override = default;

    // In match mode the match list bar; otherwise the backdrop, then the
    // advert, score and user list bars. Then the chat box and the input bar.
    int OnCreate() override;
    int OnEvent(const EngineMessage& message) override;

    virtual void HideScoreBar();
    // The match list's clock resumes; the score bar refreshes.
    virtual void RefreshScores();
    virtual void UpdateScoreBar();
    // Makes the bar, adds it to this scene and returns it (the bar names itself).
    virtual CScoreBar* CreateScoreBar();
    // Header row + 4 score rows + a scroll bar + 1 (settings 50008, 50009, 50011).
    virtual int GetScoreBarHeight();

    CScoreBar* GetScoreBar();
};

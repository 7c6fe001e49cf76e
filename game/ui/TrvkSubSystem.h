#pragma once
// The game's side panel, "SubSystem": the card games' bars laid out in one
// column from y = 32 under the window's top bar (the advert, score and user
// list bars over the "bit_SystemBar" backdrop, then the chat box and the
// input bar), the welcome line, and the nine quick-chat phrases.
//
// The table view reaches the score bar through it: a flying point card takes
// its slot (GetScoreSlotPosition) and shows when it lands (ShowScoreCard).
//
// Thread rule: main thread, inside the engine lock.
#include <string>

#include "cardgame/ui/CardSubSystem.h"
#include "game/ui/TrvkTrickPlay.h"

class CTrvkScoreBar;
struct Rect;

class CTrvkSubSystem : public CCardSubSystem, public ITrvkScoreSlots {
public:
    // Bars start here when the scene's own top is above 30.
    static constexpr int kBarsTop = 32;

    using CCardSubSystem::CCardSubSystem;
    ~CTrvkSubSystem() override;

    void OnLayout() override;
    // The game was entered.
    void OnReady() override { ShowWelcome(); }
    void ShowWelcome() override;
    CChatBox* CreateChatBox() override;
    int GetUserListBarHeight() override;
    int GetChatBoxHeight() override;
    void AddQuickChatPhrases() override;
    CScoreBar* CreateScoreBar() override;
    int GetScoreBarHeight() override;

    // The card takes a score slot; its place in scene coordinates (x by half
    // the table's card width, setting 50018). 0 without a score bar or slot.
    int GetScoreSlotPosition(int card, int* x, int* y);
    int GetScoreSlotPosition(int card, CardPoint* point) override;
    void ShowScoreCard(int card) override;
    void SetScoreCards(const int32_t* cards, int count) override;
    CTrvkScoreBar* GetTrvkScoreBar();
    // Where the panel and each bar stand, with the score bar's canvas and
    // total digits and the chat view's text box and scroll bar, one line each
    // ("side ..."), for the snapshots' scene dumps.
    std::string DumpLayout();

protected:
    // The main window starts downloading the room's notice.
    virtual void StartNoticeDownload();
    bool IsFrameMaximized();
    // The game application's small-window rule (at most 800 px wide).
    virtual bool IsSmallWindow();
    // The backdrop behind the advert, score and user list bars, from the
    // scene's own top.
    void PlaceBackdrop(const Rect& scene, int hOp, int hBack);
};

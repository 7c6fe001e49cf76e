/*
 * Fills the side panel with its bars and passes score updates on to the score bar. That bar is
 * looked up by name at each call, and where there is none, as in match mode where OnCreate makes
 * none, the calls to it are skipped.
 */
#include "cardgame/ui/CardSubSystem.h"

#include <memory>

#include "frame/ui/ChatBox.h"
#include "frame/ui/GameFrame.h"
#include "frame/ui/InputBar.h"
#include "frame/ui/MatchListBar.h"

namespace {

constexpr int kScoreRows = 4;

}  // namespace

int CCardSubSystem::OnCreate() {
    if (IsMatchMode()) {
        AddBar(CreateMatchListBar(), kMatchListBarName);
    } else {
        CreateBackdrop();
        AddBar(CreateAdvertBar(), kAdvertBarName);
        CreateScoreBar();
        AddBar(CreateUserListBar(), kUserListBarName);
    }
    AddBar(CreateChatBox(), kChatBoxName);
    AddBar(CreateSystemButtons(), kInputBarName);
    return 1;
}

int CCardSubSystem::OnEvent(const EngineMessage& message) {
    // Returns before the base class, which therefore does not see this code.
    if (message.code == CARD_BAR_EVENT_IGNORED) return 1;
    return CBarsSubSystem::OnEvent(message);
}

// A bar under this name that is not a CScoreBar also gives null, so callers test the result.
CScoreBar* CCardSubSystem::GetScoreBar() { return dynamic_cast<CScoreBar*>(FindBar(kScoreBarName)); }

void CCardSubSystem::HideScoreBar() {
    if (CScoreBar* bar = GetScoreBar()) bar->HideScores();
}

void CCardSubSystem::RefreshScores() {
    if (CMatchListBar* list = GetMatchListBar()) list->ResumeClock();
    if (CScoreBar* bar = GetScoreBar()) bar->RefreshScores();
}

void CCardSubSystem::UpdateScoreBar() {
    if (CScoreBar* bar = GetScoreBar()) bar->UpdateScores();
}

CScoreBar* CCardSubSystem::CreateScoreBar() { return AddObject(std::make_unique<CScoreBar>()); }

int CCardSubSystem::GetScoreBarHeight() {
    // A header of 20, score rows of 18 and a scroll bar of 16 give 20 + 4 * 18 + 16 + 1 = 109.
    return GetIntSetting(FRAME_PROP_HEADER_ROW_HEIGHT) + kScoreRows * GetIntSetting(FRAME_PROP_SCORE_ROW_HEIGHT) +
           GetIntSetting(FRAME_PROP_SCROLLBAR_HEIGHT) + 1;
}

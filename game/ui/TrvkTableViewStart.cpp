// The game view's game start: the opening chat line, the table reset, the
// calling status and the shuffle; and the sound setting the view applies.
#include <string>

#include "engine/EngineMessage.h"
#include "engine/GameCore.h"
#include "game/TrvkApp.h"
#include "game/TrvkGameData.h"
#include "game/TrvkSound.h"
#include "game/ui/TrvkGameStart.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkTableView.h"

namespace {

constexpr uint32_t kCallingStatus = 0x21;

}  // namespace

void CTrvkTableView::OnGameStart() {
    CTrvkGameData* data = GameData();
    CGameApp* app = App();
    if (data == nullptr || app == nullptr) return;
    HideStartPrompt();
    // The ready marks go with the game's start; a table record between games
    // (211160) resets the boards and keeps them.
    for (CTrvkPlayerBoard* board : boards_) {
        if (board != nullptr) board->HideAnimation();
    }
    const TrvkDealInfo& deal = data->GetTableRecord().header;
    TrvkGameStartFacts facts;
    facts.isReplay = app->IsReplayMode() != 0;
    facts.isMatch = app->IsMatch() != 0;
    facts.isSilverRoom = app->IsSilverRoom();
    facts.gameNumber = deal.gamesPlayed;
    facts.baseSilver = deal.silverUnit;
    facts.baseScore = deal.baseScore;
    if (const std::string line = TrvkGameStartLine(facts); !line.empty()) AddChatText(line.c_str());
    ResetTable();
    ClearScoreBar();
    CreateGameInfoBoard();
    // The first game's banker is not known before the calls; later ones start with it.
    if (deal.gamesPlayed > 1) {
        if (CTrvkPlayerBoard* banker = Board(ChairToSeat(data->GetBankerChair()))) banker->ShowBanker(1);
    }
    HideWaitSolo();
    data->SetStatus(kCallingStatus);
    BeginDeal();
}

void CTrvkTableView::ResetTable() {
    for (CTrvkPlayerBoard* board : boards_) {
        if (board == nullptr) continue;
        board->ResetBoard();
    }
    ResetCardCounter();
}

void CTrvkTableView::ApplySoundSetting() {
    CTrvkApp* app = TrvkApp();
    GameCore* core = GetCore();
    if (app == nullptr || core == nullptr) return;
    TrvkEngineSoundSwitch sound(core->FindModule(ZENTRIX_MODULE_MUSIC));
    ApplyTrvkSoundSetting(sound, TrvkSoundChoiceAtCreation(*app));
}

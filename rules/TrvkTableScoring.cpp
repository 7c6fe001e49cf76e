// CTrvkTable points and levels: the defenders' points, levels of 80 points,
// score changes, the next game's banker, rank and base score, and the score
// history.
#include <algorithm>

#include "rules/ServerSettings.h"
#include "rules/TrvkTable.h"

namespace {

TrvkResultInfo* GameResultOf(void* result, int length) {
    // A missing or too short buffer gives null, and the callers then leave the result alone.
    // Otherwise the pointer refers to the caller's own memory, so writes through it reach the
    // caller.
    if (!result || length < static_cast<int>(sizeof(TrvkResultInfo))) return nullptr;
    return static_cast<TrvkResultInfo*>(result);
}

}  // namespace

// Sums the points of the chairs that are not partners of banker_, so it has to run before
// PrepareNextGame moves banker_ on.
int CTrvkTable::GetDefenderPoints() {
    int points = 0;
    for (int c = 0; c < std::min(chairCount_, kTrvkChairs); ++c) {
        if (!IsPartner(c, banker_)) points += GetOwnRecord()->chairBlocks[c].points;
    }
    return points;
}

int CTrvkTable::LevelSteps(const void* result, int length, int* defendersWon) {
    const int a = ResultWord(result, length, 116, 0);
    if (a < 0) {
        if (defendersWon) *defendersWon = 0;
        // Division truncates toward zero, so a further level needs a full 80 points below zero:
        // -79 gives 3, -80 gives 4 and -160 gives 5.
        return 3 - a / 80;
    }
    return CCardTable::LevelSteps(result, length, defendersWon);
}

int CTrvkTable::ComputeLevelChanges(void* result, int length) {
    TrvkResultInfo* info = GameResultOf(result, length);
    if (!info) return 0;
    // The point words come first: the level rule and everything after it in
    // the result read them.
    const TrvkTableInfo& own = *GetOwnRecord();
    for (int c = 0; c < kTrvkChairs; ++c) info->pointsCaught[c] = own.chairBlocks[c].points;
    info->defenderPoints = GetDefenderPoints();
    info->defendersWonLastTrick = own.defendersWonLastTrick;
    info->bottomMultiplier = bottomMultiplier_;
    info->bottomPoints = bottomPoints_;

    const int a = info->defenderPoints;
    int won = 0;
    const int b = LevelSteps(result, length, &won);
    // When the defenders win, the banker's side loses one level at 160 points and one more for
    // each further 80: 240 gives -(80 / 80 + 1) = -2. Otherwise the steps from LevelSteps count in
    // the banker's favour.
    const int bankerGain = won ? -((a - 160) / 80 + 1) : b;
    for (int c = 0; c < chairCount_; ++c) {
        // The change is added to what the result already holds, so a second call on the same
        // result would count it twice.
        info->base.levelChanges[c] += IsPartner(c, banker_) ? bankerGain : -bankerGain;
    }
    return 1;
}

int CTrvkTable::ComputeChanges(void* result, int length) {
    TrvkResultInfo* info = GameResultOf(result, length);
    if (!info) return 0;
    for (int c = 0; c < chairCount_; ++c) {
        // Reads the level changes, so ComputeLevelChanges has to run first. With a base score of
        // 5, a gain of 2 levels scores 10 and a loss of 2 scores -10.
        info->base.scoreChange[c] = info->base.levelChanges[c] * baseScore_;
        if (silverUnit_ != 0) info->base.silverChange[c] = silverUnit_ * info->base.levelChanges[c];
    }
    return 1;
}

void CTrvkTable::PrepareNextGame(void* result, int length) {
    CCardTable::PrepareNextGame(result, length);
    TrvkResultInfo* info = GameResultOf(result, length);
    if (!info) return;
    int won = 0, cycles = 0;
    // The ranks are brought up to date before they are copied to the result and before the next
    // banker's rank becomes the trump rank.
    info->completedCycles = ApplyRankChanges(result, length, &won, &cycles);
    std::copy(std::begin(chairRanks_), std::end(chairRanks_), info->ranksAfter);
    const int next = NextBanker(result, length, won);
    info->nextBanker = next;
    info->nextBaseScore = GetBaseScore(0);
    const int setting = ReadBaseScoreSetting();
    // Only a positive setting overrides the base score; zero or less keeps the value from
    // GetBaseScore.
    if (setting > 0) info->nextBaseScore = setting;
    info->base.winning = IsPartner(next, banker_);
    if (IsChair(next)) trumpRank_ = chairRanks_[next];
    SetRecordedTrumpRank(trumpRank_);
    // The banker changes last because the partner test for the winning flag above still needs the
    // old one.
    banker_ = next;
}

void CTrvkTable::ApplyResultToPlayers(void* result, int length) {
    CCardTable::ApplyResultToPlayers(result, length);
    TrvkResultInfo* info = GameResultOf(result, length);
    if (!info) return;
    // Maps the game number onto a ring of kHistoryGames slots. Game 1 uses slot 0, and adding
    // kHistoryGames before the second remainder keeps the index valid for gamesPlayed_ of 0, which
    // gives the last slot.
    const int entry = ((gamesPlayed_ - 1) % kHistoryGames + kHistoryGames) % kHistoryGames;
    for (int c = 0; c < kTrvkChairs; ++c) {
        const int change = silverUnit_ != 0 ? info->base.silverChange[c] : info->base.scoreChange[c];
        scoreHistory_[c][entry] = change;
        // The totals keep growing while the history slot is overwritten, so they also cover games
        // that have left the ring.
        scoreTotals_[c] += change;
    }
}

void CTrvkTable::CancelResult(void* result, int length) {
    CCardTable::CancelResult(result, length);
    if (TrvkResultInfo* info = GameResultOf(result, length)) info->cancelled = 1;
}

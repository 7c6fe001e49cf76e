// CCardTable points and levels: how many levels a game's points are worth,
// ranks after the game and the next banker.
#include <algorithm>

#include "rules/CardTable.h"

namespace {

constexpr int kDefenderPointsWord = 116;

int* LevelChangesOf(void* result, int length) {
    if (!result || length < static_cast<int>(sizeof(TableResultInfo))) return nullptr;
    return static_cast<TableResultInfo*>(result)->levelChanges;
}

}  // namespace

// Below the threshold the banker side gains the shortfall in steps, with a part step counting as a
// whole one. With threshold 80 and step 40, 0 points give 3, 35 give 1 + 1 = 2 and 40 give 1. At
// exactly 80 the defenders win but gain 0 levels.
int CCardTable::LevelSteps(const void* result, int length, int* defendersWon) {
    const int a = ResultWord(result, length, kDefenderPointsWord, 0);
    const int t = scoreThreshold_, s = scoreStep_ > 0 ? scoreStep_ : 1;
    if (defendersWon) *defendersWon = 0;
    if (a <= 0) return t / s + 1;
    if (a < t) return (t - a) / s + (a % s != 0 ? 1 : 0);
    if (defendersWon) *defendersWon = 1;
    return (a - t) / s;
}

// Wrapping from topRank_ to startRank_ uses up one step, and TABLE_OPT_STOP_AT_CYCLE drops any
// steps left after it. cycles is added to, not reset, so the caller must zero it first.
int CCardTable::AdvanceRank(int chair, int steps, int* cycles) {
    if (!IsChair(chair)) return 0;
    int& rank = chairRanks_[chair];
    for (int i = 0; i < steps; ++i) {
        if (rank == topRank_) {
            rank = startRank_;
            if (cycles) ++*cycles;
            if (options_ & TABLE_OPT_STOP_AT_CYCLE) break;
        } else {
            ++rank;
        }
    }
    return rank;
}

int CCardTable::ApplyRankChanges(const void* result, int length, int* defendersWon, int* cycles) {
    int won = 0;
    const int steps = LevelSteps(result, length, &won);
    if (defendersWon) *defendersWon = won;
    int completed = 0;
    for (int c = 0; c < chairCount_; ++c) {
        const bool bankerSide = IsPartner(c, banker_) != 0;
        // Skips the losing side: the banker's partners when the defenders won, the other chairs
        // otherwise.
        if (bankerSide == (won != 0)) continue;
        // Saved first because AdvanceRank changes chairRanks_[c] in place.
        const int old = chairRanks_[c];
        chairRanks_[c] = RankAfterGame(old, AdvanceRank(c, steps, &completed));
    }
    if (cycles) *cycles = completed;
    return completed;
}

int CCardTable::RankAfterGame(int, int newRank) { return newRank; }

int CCardTable::NextBanker(const void* result, int length, int defendersWon) {
    if (ResultWord(result, length, CyclesWordIndex(), 0) != 0 && (options_ & TABLE_OPT_STOP_AT_CYCLE)) {
        return RandomInt(random_, chairCount_);
    }
    // Takes the first chair after the banker that is on the winning side; the banker stays if none
    // is found.
    for (int c = NextChair(banker_), i = 0; i < chairCount_; c = NextChair(c), ++i) {
        if ((IsPartner(c, banker_) != 0) != (defendersWon != 0)) return c;
    }
    return banker_;
}

int CCardTable::ComputeLevelChanges(void* result, int length) {
    int* changes = LevelChangesOf(result, length);
    // length is in bytes, so the points word needs at least 468 of them.
    if (!changes || length < (kDefenderPointsWord + 1) * 4) return 0;
    const int a = ResultWord(result, length, kDefenderPointsWord, 0);
    int won = 0;
    const int b = LevelSteps(result, length, &won);
    // A defender win counts one level more here than in LevelSteps, so just reaching the threshold
    // still moves 1 level.
    const int bankerGain = won ? -((a - scoreThreshold_) / std::max(scoreStep_, 1) + 1) : b;
    // Adds to the values already in the record, so a second call would count the game twice.
    for (int c = 0; c < chairCount_; ++c) { changes[c] += IsPartner(c, banker_) ? bankerGain : -bankerGain; }
    // A chair that has left takes over the losses of its partners that
    // stayed; a chair that is its own partner ends the walk.
    for (int c = 0; c < chairCount_; ++c) {
        if (GetPartnerChair(c) == c) break;
        if (!leftFlags_[c]) continue;
        for (int p = 0; p < chairCount_; ++p) {
            if (p == c || leftFlags_[p] || !IsPartner(p, c) || changes[p] >= 0) continue;
            changes[c] += changes[p];
            // Zeroing keeps a second departed partner from taking the same loss again.
            changes[p] = 0;
        }
    }
    return 1;
}

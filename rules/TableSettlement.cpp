// CTableBase: base score and silver unit, the settlement of a finished game
// (changes, fees, the cap on losses, random relief), the end records and the
// settlement of a player who leaves a running game.
#include <algorithm>
#include <cstring>

#include "platform/Clock.h"
#include "rules/CardCodes.h"
#include "rules/TableBase.h"

namespace {

// Null when the buffer is missing or too short for a TableResultInfo, which callers take as
// nothing to settle. A longer buffer is accepted and read from its start.
TableResultInfo* ResultOf(void* result, int length) {
    if (!result || length < static_cast<int>(sizeof(TableResultInfo))) return nullptr;
    return static_cast<TableResultInfo*>(result);
}

const TableResultInfo* ResultOf(const void* result, int length) { return ResultOf(const_cast<void*>(result), length); }

// ceil(a x b / divisor) for non-negative a and b.
int CeilMulDiv(int64_t a, int64_t b, int64_t divisor) { return static_cast<int>((a * b + divisor - 1) / divisor); }

}  // namespace

// A linear search by user id that returns null for an unknown one; users_ keeps ownership of the
// record.
TablePlayer* CTableBase::FindUser(int userId) {
    for (const auto& [id, record] : users_) {
        if (id == userId) return record.get();
    }
    return nullptr;
}

// A positive request wins outright. Otherwise an empty chair counts as score 0, which pulls the
// smallest score, and with it the level, down to 0 unless a fixed base score applies.
int CTableBase::GetBaseScore(int request) {
    if (request > 0) return request;
    int scores[kMaxChairs] = {};
    for (int c = 0; c < chairCount_; ++c) {
        if (players_[c]) scores[c] = players_[c]->score;
    }
    return BaseFromLevelTable(scores, baseFactor_);
}

int CTableBase::GetSilverUnit(int request) {
    int silver[kMaxChairs] = {};
    for (int c = 0; c < chairCount_; ++c) {
        if (players_[c]) silver[c] = players_[c]->silver;
    }
    // With allFlag2_ set the factor is 0, so only the power of two from the smallest holding
    // multiplies the request.
    const int value = request * BaseFromMinimum(silver, allFlag2_ ? 0 : baseFactor_);
    const int cap = start_.silverUnitCap;
    switch (start_.mode) {
        case 0:
        case 1: return cap > 0 ? std::min(value, cap) : value;
        case 7:
        case 8:
        // In these modes the cap is compared with the smallest positive holding, not with the
        // value: once every positive holding reaches the cap, the unit is the cap itself.
        case 9: return cap > 0 && SmallestPositiveSilver() >= cap ? cap : value;
        default: return value;
    }
}

// Starts from 0 as the mark for none found yet, so the result is 0 when no present player holds
// silver.
int CTableBase::SmallestPositiveSilver() {
    int smallest = 0;
    for (int c = 0; c < chairCount_; ++c) {
        const TablePlayer* player = PresentPlayer(c);
        if (player && player->silver > 0 && (smallest == 0 || player->silver < smallest)) { smallest = player->silver; }
    }
    return smallest;
}

int CTableBase::LevelOfScore(int score, int unit) { return ScoreLevel(score, unit); }

// The before and change arrays must be final, relief included, because the level follows from
// their sum.
void CTableBase::ComputeNewLevels(const int* before, const int* changes, int* out) {
    for (int c = 0; c < chairCount_; ++c) out[c] = LevelOfScore(before[c] + changes[c], levelUnit_);
}

// A fixed base score bypasses the level table altogether, whatever the players' scores.
int CTableBase::BaseFromLevelTable(const int* values, int) {
    if (HasFixedBaseScore()) return block_.fixedBaseScore;
    return BaseFromLevel(values, 0, chairCount_, levelUnit_);
}

int CTableBase::BaseFromMinimum(const int* values, int factor) { return BaseFromSmallest(values, factor, chairCount_); }

void CTableBase::FillLevelTitlesOf(TableResultInfo& result, const TitleMap* titles) {
    if (HasFlagB0x1()) return;
    for (int c = 0; c < chairCount_; ++c) {
        // A level without a title leaves the field empty, not stale.
        std::memset(result.title[c], 0, sizeof(result.title[c]));
        LookupTitle(titles, result.levelAfter[c], result.title[c]);
    }
}

void CTableBase::FillLevelTitles(void* result, int, const TitleMap* titles) {
    if (TableResultInfo* info = ResultOf(result, sizeof(TableResultInfo))) FillLevelTitlesOf(*info, titles);
}

// Reads the players' current silver through GetSilverUnit, so it has to run after the result has
// been applied to them.
void CTableBase::PrepareNextGame(void* result, int length) {
    if (TableResultInfo* info = ResultOf(result, length)) {
        info->nextSilverUnit = GetSilverUnit(start_.silverUnitRequest);
    }
}

int CTableBase::SumOverChairs(const int* values) { return SumInts(values, chairCount_); }

// Caps each loss and takes the uncovered part back from the winners in proportion to their gains.
// With holdings 200, 1000, 1000 and changes -500, 300, 200 the shortfall is 300: the loser pays
// 200 and the winners give back 180 and 120, leaving -200, 120, 80.
int CTableBase::ScaleGains(const int* holdings, int* changes) {
    int gains[kMaxChairs] = {};
    int64_t totalGain = 0;
    int smallestPositive = 0;
    for (int c = 0; c < chairCount_; ++c) {
        // The original gains are kept apart, so each winner's share stays the same while changes
        // is being reduced for several losers.
        gains[c] = std::max(changes[c], 0);
        totalGain += gains[c];
        if (holdings[c] > 0 && (smallestPositive == 0 || holdings[c] < smallestPositive)) {
            smallestPositive = holdings[c];
        }
    }
    for (int c = 0; c < chairCount_; ++c) {
        // Without the option every loser shares one cap, the smallest positive holding at the
        // table; if nobody holds anything, that cap is 0 and losses vanish.
        const int cap = (options_ & TABLE_OPT_LOSS_CAP_OWN) ? holdings[c] : smallestPositive;
        if (changes[c] >= 0 || changes[c] + cap >= 0) continue;
        const int shortfall = -(changes[c] + cap);
        changes[c] = -cap;
        if (totalGain == 0) continue;
        for (int w = 0; w < chairCount_; ++w) {
            if (gains[w] <= 0) continue;
            // Rounding each share up keeps integer division from leaving part of the shortfall
            // with the winners; a gain stops at 0 and never turns into a loss.
            changes[w] = std::max(0, changes[w] - CeilMulDiv(shortfall, gains[w], totalGain));
        }
    }
    return SumOverChairs(changes);
}

// The rate applies to whole hundreds and grows with the gain, up to a percentage cap. For gain
// 50000 and feePer100 2: 2 x 500 = 1000, times ceil(2.5) = 3 gives 3000, and the cap 5 x 500 cuts
// it to 2500.
int CTableBase::GainFee(int gain) {
    if (gain <= 100) return 0;
    int64_t fee = static_cast<int64_t>(start_.feePer100) * (gain / 100);
    if (gain > 10000) fee *= gain > 100000 ? 5 : CeilMulDiv(gain, 5, 100000);
    const int64_t cap = static_cast<int64_t>(GetFeePercentCap()) * (gain / 100);
    return static_cast<int>(std::min(fee, cap));
}

// Mode 6 charges winners by the size of their gain, mode 1 charges every present player a fixed
// fee, and other modes take nothing. Fees are subtracted from changes and added to fees, so the
// two must always move together.
int CTableBase::TakeFees(const int* holdings, int* changes, int* fees) {
    int taken = 0;
    if (start_.mode == 6) {
        for (int c = 0; c < chairCount_; ++c) {
            if (changes[c] <= 0) continue;
            const int fee = GainFee(changes[c]);
            changes[c] -= fee;
            fees[c] += fee;
            taken += fee;
        }
    } else if (start_.mode == 1) {
        int64_t shortTotal = 0;
        for (int c = 0; c < chairCount_; ++c) {
            if (!PresentPlayer(c)) continue;
            // What a player can pay is its holding after the game's change. With 30 left and a
            // fixed fee of 50 it pays 30, and the other 20 goes into shortTotal.
            const int available = changes[c] + holdings[c];
            const int paid = std::clamp(available, 0, start_.fixedFee);
            changes[c] -= paid;
            fees[c] += paid;
            taken += paid;
            shortTotal += start_.fixedFee - paid;
        }
        // What a player could not pay is taken from those still ahead.
        for (int c = 0; c < chairCount_ && shortTotal > 0; ++c) {
            // Gains are already net of the player's own fee here. Chairs are asked in order, so
            // the lowest winning chair covers the missing amount first.
            if (changes[c] <= 0) continue;
            const int paid = static_cast<int>(std::min<int64_t>(changes[c], shortTotal));
            changes[c] -= paid;
            fees[c] += paid;
            taken += paid;
            shortTotal -= paid;
        }
    }
    return taken;
}

// Mode 7 takes a flat fee, mode 8 the same fee from everyone based on the smallest holding, and
// mode 9 a fee on the chair's own holding. None exceeds the holding. In mode 8, smallest 1005 at
// feePer10000 20 gives ceil(2.01) = 3.
int CTableBase::HoldingFee(int holding, int smallestPositive) {
    if (holding <= 0) return 0;
    switch (start_.mode) {
        case 7: return std::min(holding, start_.fixedFee);
        case 8:
            if (smallestPositive <= 0 || smallestPositive < start_.feeThreshold) return 0;
            return std::min(holding, CeilMulDiv(smallestPositive, start_.feePer10000, 10000));
        case 9:
            if (holding < start_.feeThreshold) return 0;
            return std::min(holding, CeilMulDiv(start_.feePer10000, holding, 10000));
        default: return 0;
    }
}

// Finds the smallest holding in a first pass, before any fee is taken, so the chair order cannot
// influence a fee. The holdings left over go to after for the caller to cap losses with.
int CTableBase::TakeFeesFromHoldings(const int* holdings, int* after, int* fees) {
    const bool snapshotCase = HasFlagB0x1000();
    int smallestPositive = 0;
    for (int c = 0; c < chairCount_; ++c) {
        after[c] = holdings[c];
        if (holdings[c] > 0 && (smallestPositive == 0 || holdings[c] < smallestPositive)) {
            smallestPositive = holdings[c];
        }
    }
    int taken = 0;
    for (int c = 0; c < chairCount_; ++c) {
        // With snapshots, a chair is charged if a user was recorded there, without asking whether
        // that player is still present.
        const bool charged = snapshotCase ? snapshots_[c].userId > 0 : PresentPlayer(c) != nullptr;
        if (!charged) continue;
        const int fee = HoldingFee(holdings[c], smallestPositive);
        fees[c] = fee;
        after[c] -= fee;
        taken += fee;
    }
    return taken;
}

// Percent of a gain, counted in whole hundreds, that GainFee may take at most.
int CTableBase::GetFeePercentCap() { return 5; }

// Expects changes already net of fees. Changes of -100 and 95 with a fee of 5 add up to 0 and
// stand; a total of 1 or more clears both arrays and returns 0.
int CTableBase::CheckSilverBalance(int* changes, int* fees, int feeTotal) {
    if (static_cast<int64_t>(feeTotal) + SumOverChairs(changes) <= 0) return 1;
    // Silver would be created: nothing of the settlement stands.
    std::fill(changes, changes + chairCount_, 0);
    std::fill(fees, fees + chairCount_, 0);
    return 0;
}

// Casts without a length check, so the caller must pass a full TableResultInfo. Without snapshots,
// an empty chair keeps whatever the record already held.
void CTableBase::FillHoldingsBefore(void* result) {
    TableResultInfo* info = static_cast<TableResultInfo*>(result);
    const bool fromSnapshots = HasFlagB0x1000();
    for (int c = 0; c < chairCount_; ++c) {
        if (fromSnapshots) {
            info->scoreBefore[c] = snapshots_[c].score;
            info->silverBefore[c] = snapshots_[c].silver;
        } else if (const TablePlayer* player = players_[c]) {
            info->scoreBefore[c] = player->score;
            info->silverBefore[c] = player->silver;
        }
    }
}

// Writes nothing, so the changes already in the record are what gets settled.
int CTableBase::ComputeChanges(void*, int) { return 0; }

// Relief touches score changes only; silver changes pass through unaltered.
void CTableBase::ApplyAdjustments(void* result, int length) {
    if (!AdjustmentsEnabled()) return;
    if (TableResultInfo* info = ResultOf(result, length)) ApplyRandomAdjustments(info->scoreChange);
}

// Builds the record without changing any player's score or silver; ApplyResultToPlayers does that
// later. Returns 0 for an unusable buffer, before writing anything.
int CTableBase::BuildResultInfo(void* result, int length, int extra) {
    TableResultInfo* info = ResultOf(result, length);
    if (!info) return 0;
    info->endReason = endReason_;
    info->chairCount = chairCount_;
    info->gamesPlayed = gamesPlayed_;
    info->banker = banker_;
    std::copy(std::begin(sides_), std::end(sides_), info->sides);
    info->baseScore = baseScore_;
    info->silverUnit = silverUnit_;
    // Holdings come first, because the silver caps, the fees and the new levels below all read
    // them from the record.
    FillHoldingsBefore(info);

    ComputeLevelChanges(result, length);
    info->winning = IsWinningChair(result, length, extra);
    ComputeChanges(result, length);
    ApplyAdjustments(result, length);

    if (IsSilverGame() && silverUnit_ != 0) {
        int feeTotal = 0;
        if (start_.mode >= 7 && start_.mode <= 9) {
            int left[kMaxChairs] = {};
            // The fee leaves the holdings before losses are capped, so a loser can cover both.
            // With the own-holding cap, a holding of 100 and a fee of 5 limit the loss to 95, and
            // the net change is -100.
            feeTotal = TakeFeesFromHoldings(info->silverBefore, left, info->fee);
            ScaleGains(left, info->silverChange);
            for (int c = 0; c < chairCount_; ++c) info->silverChange[c] -= info->fee[c];
        } else {
            // Here losses are capped first, since these fees depend on the final gain or on what
            // the change leaves.
            ScaleGains(info->silverBefore, info->silverChange);
            feeTotal = TakeFees(info->silverBefore, info->silverChange, info->fee);
        }
        CheckSilverBalance(info->silverChange, info->fee, feeTotal);
    }

    // Follows the adjustments, as relief on a loss can alter the level reached.
    ComputeNewLevels(info->scoreBefore, info->scoreChange, info->levelAfter);
    // Bits already set in the record are kept.
    info->resultFlags |= GetResultFlagsA(result, length) | GetResultFlagsB(result, length);
    info->absentMask = GetAbsentMask();
    return 1;
}

// Assigns before plus change rather than adding to the player, so applying the same record twice
// gives the same totals. Absent players keep their values, and silver never drops below 0.
void CTableBase::ApplyResultToPlayers(void* result, int length) {
    TableResultInfo* info = ResultOf(result, length);
    if (!info) return;
    for (int c = 0; c < chairCount_; ++c) {
        TablePlayer* player = PresentPlayer(c);
        if (!player) continue;
        player->score = info->scoreBefore[c] + info->scoreChange[c];
        player->level = info->levelAfter[c];
        if (IsSilverGame()) player->silver = std::max(0, info->silverBefore[c] + info->silverChange[c]);
    }
}

// Each seated player's own stored level replaces the computed one, so the record agrees with
// players who were left unchanged.
void CTableBase::CancelResult(void* result, int length) {
    TableResultInfo* info = ResultOf(result, length);
    if (!info) return;
    for (int c = 0; c < chairCount_; ++c) {
        info->scoreChange[c] = 0;
        info->silverChange[c] = 0;
        if (const TablePlayer* player = players_[c]) info->levelAfter[c] = player->level;
    }
}

// Leaves tableId and value alone; the callers set them. The outcome columns follow the sign of the
// score change, so a change of 0 counts as drawn.
void CTableBase::FillPlayerLine(const TableResultInfo& result, int chair, EndRecordLine& line) {
    const TablePlayer* player = players_[chair];
    line.userId = player ? player->userId : 0;
    line.baseFactor = baseFactor_;
    line.chair = chair;
    line.baseScore = baseScore_;
    line.silverUnit = silverUnit_;
    line.scoreBefore = result.scoreBefore[chair];
    line.silverBefore = result.silverBefore[chair];
    GetGameElapsed(&line.seconds, &line.minutes);
    line.one = 1;
    line.zero12 = 0;
    const int change = result.scoreChange[chair];
    line.won = change > 0;
    line.lost = change < 0;
    line.drawn = change == 0;
    line.scoreChange = change;
    line.silverChange = result.silverChange[chair];
    line.levelAfter = result.levelAfter[chair];
    std::memcpy(line.title, result.title[chair], sizeof(line.title));
    line.fee = result.fee[chair];
}

// Lines are indexed by chair, so empty chairs leave gaps and the returned count is not the end of
// the used range.
int CTableBase::BuildPlayerResults(const void* result, EndRecordLine* lines) {
    const TableResultInfo* info = ResultOf(result, sizeof(TableResultInfo));
    if (!info || !lines) return 0;
    int count = 0;
    for (int c = 0; c < chairCount_; ++c) {
        if (!players_[c]) continue;
        FillPlayerLine(*info, c, lines[c]);
        ++count;
    }
    return count;
}

// A limit of 0 or less is replaced in start_ itself, so the default stays for later calls. Both
// times are 0 while the start tick is 0.
int CTableBase::GetGameElapsed(int* seconds, int* minutes) {
    // The limit is in seconds: a limit of 60000 ms would zero the time of
    // every real game.
    if (start_.elapsedLimit <= 0) start_.elapsedLimit = 60000;
    return ElapsedSince(gameStartTick_, seconds, minutes, start_.elapsedLimit);
}

// Settles a game in a fixed order: build, then cancel or apply, then titles, which need the final
// levels, then the next silver unit, which needs the players' new silver. If the build fails, no
// player is touched.
int CTableBase::EndGame(void* result, int length, int extra, int cancelled, const TitleMap* titles) {
    if (!BuildResultInfo(result, length, extra)) return 0;
    if (cancelled) {
        CancelResult(result, length);
    } else {
        ApplyResultToPlayers(result, length);
    }
    FillLevelTitles(result, extra, titles);
    PrepareNextGame(result, length);
    return 1;
}

void CTableBase::BuildEndHeader(const void* result, int length, int, int value, EndRecordHeader* header,
                                EndRecordLine* lines) {
    *header = EndRecordHeader{};
    header->chairCount = chairCount_;
    header->tableId = tableId_;
    header->value = value;
    header->resetTick = static_cast<int32_t>(resetTick_);
    if (HasNonSilverPlayer()) header->flags |= 0x1;
    if (ReachedSilverLimit(ResultOf(result, length))) header->flags |= 0x2;
    // Every line is reset and stamped before the results go in, so an empty chair still yields a
    // line with the table id and value. The array needs room for chairCount_ lines.
    for (int c = 0; c < chairCount_; ++c) {
        lines[c] = EndRecordLine{};
        lines[c].tableId = tableId_;
        lines[c].value = value;
    }
    BuildPlayerResults(ResultOf(result, length), lines);
}

void CTableBase::AddToTotals(const EndRecordLine* lines, int count) {
    for (int i = 0; i < count; ++i) {
        // Lines of empty chairs carry user id 0 and add to nobody.
        if (TablePlayer* player = FindUser(lines[i].userId); player && lines[i].userId != 0) {
            player->totalMinutes += lines[i].minutes;
        }
    }
}

// Settles from the amounts in the given lines instead of computing them again. Lines are read by
// chair, so they must follow the layout of BuildPlayerResults, one per chair.
int CTableBase::SettleStored(const EndRecordHeader* header, const EndRecordLine* lines, const TitleMap* titles) {
    TableResultInfo* info = ResultOf(storedResult_.data(), static_cast<int>(storedResult_.size()));
    if (!info || !header || !lines) return 0;
    // A record for another number of chairs settles nothing.
    if (header->chairCount != chairCount_) return 0;
    for (int c = 0; c < chairCount_; ++c) {
        info->scoreBefore[c] = lines[c].scoreBefore;
        info->silverBefore[c] = lines[c].silverBefore;
        info->scoreChange[c] = lines[c].scoreChange;
        info->silverChange[c] = lines[c].silverChange;
        info->levelAfter[c] = lines[c].levelAfter;
        info->fee[c] = lines[c].fee;
    }
    const int length = static_cast<int>(storedResult_.size());
    ApplyResultToPlayers(info, length);
    info->resultFlags |= GetResultFlagsA(info, length) | GetResultFlagsB(info, length);
    PrepareNextGame(info, length);
    // The players have already taken the level given in their line; this recalculation affects
    // only the stored record and the titles filled from it.
    ComputeNewLevels(info->scoreBefore, info->scoreChange, info->levelAfter);
    FillLevelTitles(info, storedExtra_, titles);
    return 1;
}

// The loss is the smallest of points times unit, the player's silver and the escape cap. For 20
// points at unit 50, silver 800 and cap 600, it is 600, and a 25 percent share is 150.
int CTableBase::LimitEscapeLoss(int chair, int points, int* share) {
    const TablePlayer* player = IsChair(chair) ? players_[chair] : nullptr;
    int64_t loss = static_cast<int64_t>(points) * silverUnit_;
    if (player) loss = std::min<int64_t>(loss, player->silver);
    loss = std::min<int64_t>(loss, start_.escapeLossCap);
    // Comes after the limits, because a negative holding or negative points would otherwise turn
    // the loss negative.
    loss = std::max<int64_t>(loss, 0);
    if (share) *share = static_cast<int>(loss * start_.escapeSharePercent / 100);
    return static_cast<int>(loss);
}

// Splits the amount among the chairs whose side differs from otherChair's, walking round from
// chair. The first one reached also gets the remainder, so 100 over three chairs gives 34, 33 and
// 33 and nothing is lost.
void CTableBase::SharePerChair(int amount, int chair, int otherChair, int* shares) {
    std::fill(shares, shares + chairCount_, 0);
    if (!IsChair(chair) || !IsChair(otherChair)) return;
    int receivers[kMaxChairs];
    int count = 0;
    int c = chair;
    for (int step = 0; step < chairCount_; ++step, c = NextChair(c)) {
        if (sides_[c] != sides_[otherChair]) receivers[count++] = c;
    }
    if (count == 0) return;
    for (int i = 0; i < count; ++i) shares[receivers[i]] = amount / count;
    shares[receivers[0]] += amount % count;
}

// No penalty by default. SettleLeaver reads the three words as penalty word, score change and
// silver change.
void CTableBase::GetLeaverPenalty(int, int* words) { words[0] = words[1] = words[2] = 0; }

// Returns 0 when the loss had to be cut: holding 300 with change -500 becomes -300. Gains and
// covered losses return 1 unchanged.
int CTableBase::ClampLoss(int holding, int* change) {
    if (*change < 0 && -*change > holding) {
        *change = -holding;
        return 0;
    }
    return 1;
}

// Follows the modes of TakeFees for a single player, but an unpaid part is not passed to others.
// With silver 100, change -80 and a fixed fee of 50, it takes 20 and the change becomes -100.
int CTableBase::TakeLeaverFee(int silver, int* change, int* fee) {
    int taken = 0;
    if (start_.mode == 6) {
        if (*change > 0) taken = GainFee(*change);
    } else if (start_.mode == 1) {
        taken = std::clamp(silver + *change, 0, start_.fixedFee);
    }
    *change -= taken;
    *fee += taken;
    return taken;
}

// Adds to the fee only; the caller must subtract it from the silver change after capping the loss.
int CTableBase::TakeLeaverFeeFromHolding(int silver, int* fee) {
    const int taken = HoldingFee(silver, SmallestPositiveSilver());
    *fee += taken;
    return taken;
}

// The one-player form of CheckSilverBalance: a change and fee that together exceed 0 would create
// silver, so both are cleared.
int CTableBase::ZeroIfNoGain(int* a, int* b) {
    if (static_cast<int64_t>(*a) + *b > 0) {
        *a = 0;
        *b = 0;
        return 0;
    }
    return 1;
}

// Settles one leaver with the same order of fees and caps as BuildResultInfo. Nothing is written
// when the line is missing or the chair has no player.
int CTableBase::SettleLeaver(LeaverLine* line, int chair, int preview, const TitleMap* titles) {
    TablePlayer* player = IsChair(chair) ? players_[chair] : nullptr;
    if (!line || !player) return 0;
    *line = LeaverLine{};
    line->userId = player->userId;
    line->chair = chair;
    line->gamesPlayed = gamesPlayed_;
    line->baseScore = baseScore_;
    line->silverUnit = silverUnit_;
    line->score = player->score;
    line->silver = player->silver;
    int penalty[3] = {};
    GetLeaverPenalty(chair, penalty);
    line->penaltyWord = penalty[0];
    line->scoreChange = penalty[1];
    line->silverChange = penalty[2];
    if (IsSilverGame() && silverUnit_ != 0) {
        if (start_.mode >= 7 && start_.mode <= 9) {
            TakeLeaverFeeFromHolding(line->silver, &line->fee);
            // The loss is capped by what the fee leaves, so the fee subtracted next still fits in
            // the holding.
            ClampLoss(line->silver - line->fee, &line->silverChange);
            line->silverChange -= line->fee;
        } else {
            ClampLoss(line->silver, &line->silverChange);
            TakeLeaverFee(line->silver, &line->silverChange, &line->fee);
        }
        ZeroIfNoGain(&line->silverChange, &line->fee);
    }
    line->levelAfter = LevelOfScore(line->score + line->scoreChange, levelUnit_);
    // A preview leaves the player untouched and reports no changes and the present level, while
    // the fee and penalty word stay in the line.
    if (preview) {
        line->scoreChange = 0;
        line->silverChange = 0;
        line->levelAfter = player->level;
    } else {
        // Adds to the player's running score, unlike ApplyResultToPlayers, so settling the same
        // leaver again without preview would charge the penalty twice.
        player->score += line->scoreChange;
        player->level = line->levelAfter;
        if (IsSilverGame()) player->silver = std::max(0, player->silver + line->silverChange);
    }
    if (!HasFlagB0x1()) LookupTitle(titles, line->levelAfter, line->title);
    return 1;
}

int CTableBase::BuildLeaverRecord(const LeaverLine* leaverLine, EndRecordHeader* header, LeaverLine* out) {
    if (!leaverLine || !header || !out) return 0;
    *header = EndRecordHeader{};
    header->chairCount = 1;
    header->tableId = tableId_;
    header->resetTick = static_cast<int32_t>(resetTick_);
    if (AnySeatedFlag(0x4, false)) header->flags |= 0x1;
    header->flags |= 0x100;
    *out = *leaverLine;
    // Must follow the copy, which would otherwise overwrite the times.
    GetGameElapsed(&out->seconds, &out->minutes);
    return 1;
}

// Counts the minutes in the line, so it needs one completed by BuildLeaverRecord; SettleLeaver
// does not fill them.
void CTableBase::AddLeaverTotal(const LeaverLine* line) {
    if (!line || line->userId == 0) return;
    if (TablePlayer* player = FindUser(line->userId)) player->totalMinutes += line->minutes;
}

// Uses a zeroed result, so every line shows no change and counts as drawn. Only present players
// get a line, packed from index 0 rather than placed by chair.
int CTableBase::BuildLeaveLines(EndRecordLine* lines) {
    TableResultInfo current{};
    FillHoldingsBefore(&current);
    for (int c = 0; c < chairCount_; ++c) {
        if (players_[c]) current.levelAfter[c] = players_[c]->level;
    }
    int count = 0;
    for (int c = 0; c < chairCount_; ++c) {
        if (!PresentPlayer(c)) continue;
        lines[count] = EndRecordLine{};
        FillPlayerLine(current, c, lines[count]);
        ++count;
    }
    return count;
}

int CTableBase::BuildLeaveHeader(const void*, int, int, int value, EndRecordHeader* header, EndRecordLine* lines) {
    *header = EndRecordHeader{};
    int present[kMaxChairs];
    int n = 0;
    for (int c = 0; c < chairCount_; ++c) {
        if (PresentPlayer(c)) present[n++] = playerFlags_[c];
    }
    header->chairCount = n;
    header->tableId = tableId_;
    header->value = value;
    header->resetTick = static_cast<int32_t>(resetTick_);
    // The test for n is needed because AllHaveFlag4 holds for an empty list.
    if (n > 0 && AllHaveFlag4(present, n)) header->flags |= 0x1;
    if (leaveFlag_) header->flags |= 0x200;
    const int written = BuildLeaveLines(lines);
    // Stamped afterwards, since BuildLeaveLines resets each line it writes.
    for (int i = 0; i < written; ++i) {
        lines[i].tableId = tableId_;
        lines[i].value = value;
    }
    return written;
}

int CTableBase::AdjustmentsEnabled() { return 0; }

// Only present players with flag 0x1 and a losing score qualify. The amount given back is kept in
// adjustments_ for CollectAdjustments to report.
void CTableBase::ApplyRandomAdjustments(int* scoreChanges) {
    for (int c = 0; c < chairCount_; ++c) {
        const TablePlayer* player = PresentPlayer(c);
        if (!player || !(player->flags & 0x1) || scoreChanges[c] >= 0) continue;
        const int relieved = RandomBonus(scoreChanges[c]);
        adjustments_[c] = relieved - scoreChanges[c];
        scoreChanges[c] = relieved;
    }
}

// Uses up to two draws from the table's generator, so a call shifts every later draw of a seeded
// game. A change of 0 or more returns before drawing.
int CTableBase::RandomBonus(int change) {
    if (change >= 0) return change;
    const BonusOdds odds = GetBonusOdds();
    if (random_.Below(100) > odds.chance) return change;
    const int r = random_.Below(100);
    int relief = 0;
    int cumulative = 0;
    for (int i = 0; i < 4; ++i) {
        // The odds are added up as the loop goes. With the default odds, a draw of 90 passes 84
        // but is below 96, so 50 percent of the loss returns and -200 becomes -100.
        cumulative += odds.odds[i];
        if (r < cumulative) {
            relief = odds.reliefs[i];
            break;
        }
    }
    const int64_t back = static_cast<int64_t>(-change) * relief / 100;
    // At least one point comes back: 10 percent of a loss of 5 rounds down to 0, yet the change
    // becomes -4.
    return change + static_cast<int>(std::max<int64_t>(back, 1));
}

// Odds and reliefs pair up by index. The odds add up to 100, so a draw from 0 to 99 always finds
// an entry, and the last one, with odds 0, is never chosen.
BonusOdds CTableBase::GetBonusOdds() { return BonusOdds{55, {84, 12, 4, 0}, {10, 50, 100, 0}}; }

// Appends user and amount together, so equal indexes belong to the same player when both lists
// start out equally long. Either list may be null, and the result tells whether any relief was
// found.
int CTableBase::CollectAdjustments(std::vector<int>* users, std::vector<int>* amounts) {
    int any = 0;
    for (int c = 0; c < chairCount_; ++c) {
        const TablePlayer* player = players_[c];
        if (!player || !(player->flags & 0x1) || adjustments_[c] <= 0) continue;
        if (users) users->push_back(player->userId);
        if (amounts) amounts->push_back(adjustments_[c]);
        any = 1;
    }
    return any;
}

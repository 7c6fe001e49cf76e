/*
 * Keeps the client's table record current and answers questions from it. The notification handler
 * writes server steps through the setters here, and status, banker, trump and waiting times are
 * then read from the same record_, so a setter has to run before the view is told. Ready marks,
 * the last result and the last bid lie outside the record and are cleared separately. A new game
 * overwrites the record's header; a result prepares that header for the game after it.
 */
#include "game/TrvkGameData.h"

#include <cstring>

#include "frame/FrameRequestRecords.h"
#include "frame/GameApp.h"
#include "rules/CardCodes.h"

namespace {

constexpr int kDefaultLevel = 2;
constexpr int kOfflineBidWait = 30;
constexpr int kOfflineCallWait = 25;
constexpr int kOfflineBottomWait = 40;
constexpr int kOfflinePlayWait = 30;
constexpr int32_t kOfflineField104 = 1;
constexpr int32_t kOfflineField100 = 10;

bool IsChair(int chair) { return chair >= 0 && chair < kTrvkChairs; }

}  // namespace

CTrvkGameData::CTrvkGameData(CGameApp* app) : app_(app) { InitTrvkTableInfo(&record_); }

CTrvkGameData::~CTrvkGameData() = default;

// Without an application the client counts as online, so the getters below answer from the record.
bool CTrvkGameData::IsOfflineTest() const { return app_ != nullptr && app_->IsOffline() != 0; }

bool CTrvkGameData::IsChairReady(int chair) {
    return chair >= 0 && chair < kMaxChairs && (chairFlags_[chair] & kReadyBit) != 0;
}

void CTrvkGameData::ClearTableRecord() { InitTrvkTableInfo(&record_); }

void CTrvkGameData::SetChairReady(const uint8_t* body) {
    int32_t chair = -1;
    std::memcpy(&chair, body + offsetof(SeatAddress, chairNo), sizeof chair);
    if (chair >= 0 && chair < kMaxChairs) chairFlags_[chair] |= kReadyBit;
}

void CTrvkGameData::Reset() {
    // Only the ready bit is cleared; other bits in a chair's flags survive into the next game.
    for (int32_t& flags : chairFlags_) flags &= ~kReadyBit;
    SetStatus(TABLE_STATUS_CALL_TRUMP);
}

const ChairBlock* CTrvkGameData::GetChairBlock(int chair) const {
    return IsChair(chair) ? &record_.chairBlocks[chair] : nullptr;
}

int CTrvkGameData::GetOpponentLevel() const {
    const int banker = record_.header.banker;
    if (!IsChair(banker)) return kDefaultLevel;
    // The modulo wraps the last chair to the first: with banker 3 this reads the level of chair (3
    // + 1) % 4 = 0.
    return record_.header.chairRanks[(banker + 1) % kTrvkChairs];
}

int CTrvkGameData::GetChairLevel(int chair) const {
    return IsChair(chair) ? record_.header.chairRanks[chair] : kDefaultLevel;
}

int CTrvkGameData::GetBidWaitSeconds() const { return IsOfflineTest() ? kOfflineBidWait : record_.header.auctionWait; }
int CTrvkGameData::GetCallWaitSeconds() const { return IsOfflineTest() ? kOfflineCallWait : record_.header.callWait; }
int CTrvkGameData::GetBottomWaitSeconds() const {
    return IsOfflineTest() ? kOfflineBottomWait : record_.header.bottomWait;
}
int CTrvkGameData::GetPlayWaitSeconds() const {
    return IsOfflineTest() ? kOfflinePlayWait : record_.header.firstPlayWait;
}
int32_t CTrvkGameData::GetRecordField104() const {
    return IsOfflineTest() ? kOfflineField104 : record_.header.bottomBid;
}
int32_t CTrvkGameData::GetRecordField100() const { return IsOfflineTest() ? kOfflineField100 : record_.header.topBid; }

void CTrvkGameData::SetTrumpInfo(const TrumpCallMessage& call) {
    SetCalledCard(call.card);
    SetTrumpSuit(GetCardSuit(call.card));
    SetTrumpValue(GetCardValue(call.card));
    SetCallCount(call.count);
    SetCallerChair(call.chair);
}

void CTrvkGameData::SetTrumpSet(int banker, int card, int suit, int value, int count) {
    SetCalledCard(card);
    SetTrumpSuit(suit);
    SetTrumpValue(value);
    SetCallCount(count == 0 ? 1 : count);
    SetCallerChair(banker);
}

// Only the count and the caller change; the called card, suit and trump value keep what an earlier
// step wrote.
void CTrvkGameData::SetDealCall(const DealCallMessage& call) {
    SetCallCount(call.count);
    SetCallerChair(call.chair);
}

void CTrvkGameData::StartNewGame(const TrvkDealInfo& deal) {
    Reset();
    // The header goes in after Reset, because the deal's own status has to win. The call fields
    // lie outside the header and need the separate resets below.
    record_.header = deal;
    result_ = TrvkResultInfo{};
    SetCallerChair(-1);
    SetCalledCard(-1);
    SetCallCount(0);
    lastBidValue_ = 0;
}

// With next banker 2 and ranksAfter[2] equal to 5, the four levels are copied, the banker becomes
// 2 and the trump value 5.
void CTrvkGameData::SetGameResult(const TrvkResultInfo& result) {
    SetStatus(TABLE_STATUS_WAITING);
    result_ = result;
    std::memcpy(record_.header.chairRanks, result.ranksAfter, sizeof record_.header.chairRanks);
    SetBankerChair(result.nextBanker);
    SetRecordField36(&result.nextBaseScore);
    // A banker word outside the chairs keeps the trump value it had.
    if (IsChair(result.nextBanker)) SetTrumpValue(result.ranksAfter[result.nextBanker]);
}

void CTrvkGameData::SetTrumpTurned(const TrumpTurnedNotice& turned) {
    SetTrumpSuit(turned.suit);
    SetCallCount(turned.count);
    SetCallerChair(turned.caller);
    SetBankerChair(turned.banker);
    SetStatus(TABLE_STATUS_THROW | TABLE_STATUS_PLAYING);
    // The turn moves to the banker as well, so GetCurrentChair and GetBankerChair agree when play
    // begins.
    SetInfoValue(turned.banker);
}

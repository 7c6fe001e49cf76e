// The table rebuilt from the server's table record (211160), in whatever
// phase the game is: the 216 cards, the hands, the clock, a deal under way,
// the shown calls, the pools and the boards' marks and points. The record's
// card table and chairs come from outside: a card the table cannot hold is
// hidden, and counts are kept to what the sprites can show.
#include <algorithm>
#include <iterator>
#include <vector>

#include "engine/SpriteObject.h"
#include "engine/controls/NumberDisplay.h"
#include "game/TrvkApp.h"
#include "game/TrvkGameData.h"
#include "game/TrvkRules.h"
#include "game/ui/TrvkCardSprite.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkTableView.h"
#include "rules/TableBase.h"

namespace {

constexpr uint32_t kStatusAuction = 0x10;
constexpr uint32_t kStatusCalling = 0x20;
constexpr uint32_t kStatusBottom = 0x40;
constexpr uint32_t kStatusPlay = 0x100;
// The chair words carry the rules' bits: away, and automatic play.
constexpr int32_t kOfflineBits = CHAIR_STATE_AWAY;
constexpr int32_t kAutoPlayBit = CHAIR_STATE_AUTO_PLAY;

bool IsChair(int chair) { return chair >= 0 && chair < kTrvkChairs; }

}  // namespace

void CTrvkTableView::RefreshTable() {
    CTrvkGameData* data = GameData();
    CGameApp* app = App();
    if (data == nullptr || app == nullptr) return;
    const TrvkTableInfo& record = data->GetTableRecord();
    const uint32_t status = data->GetStatus();
    app->SetSideFlag(record.header.options);
    FollowTableOptions(record.header.options);
    if (slogan_ != nullptr) slogan_->Hide();
    for (CTrvkPlayerBoard* board : boards_) {
        if (board != nullptr) board->HideCharacter();
    }
    // The server answers with what the client may have missed. The chair
    // block's own word is already in the game data: the record the view
    // reads is the one the notification stored.
    if (!IsLookOn()) SendGameData(TRVK_SUB_RESYNC, nullptr, 0);

    RebuildCards(record);
    const int banker = (status & kStatusAuction) != 0 ? -1 : data->GetBankerChair();
    PlaceAllHands();
    StartClock();
    MoveClockToChair(data->GetCurrentChair(), record.header.turnSecondsLeft);
    if ((status & (kStatusAuction | kStatusCalling)) != 0) {
        ArrangeHand(1);
    } else {
        ArrangeHandBySuit(FindTrumpCard(data->GetTrumpSuit(), data->GetDealTrumpRank()));
    }
    ShowStatusText();

    if ((status & kStatusCalling) != 0 && !IsLookOn()) {
        if (clock_ != nullptr) clock_->Hide();
        ResumeDeal(record.header.turnSecondsLeft * 1000.0);
    }
    if ((status & kStatusCalling) != 0) RebuildCalls();
    if ((status & kStatusPlay) != 0 && (status & kStatusBottom) == 0) {
        GetTrvkRules().BuildDisplayOrder(data->GetTrumpSuit(), data->GetDealTrumpRank());
        // The bar shows what the side against the banker has won so far, as
        // trick play flies it there: the blocks of the two chairs outside the
        // banker's side (not the open trick's points, which fly at its close).
        std::vector<int32_t> won;
        for (int chair = 0; chair < kTrvkChairs; ++chair) {
            if (CTrvkGameData::IsPartner(data->GetBankerChair(), chair)) continue;
            const ChairBlock& block = record.chairBlocks[chair];
            const int count = std::clamp(block.pointCardCount, 0, kPointCards);
            std::copy_if(block.pointCards, block.pointCards + count, std::back_inserter(won),
                         [](int32_t card) { return card >= 0 && card < kTrvkCards; });
        }
        FeedScoreBar(won.data(), static_cast<int>(won.size()));
        HidePlayedCards();
        ShowPointDigits();
    }
    CreateGameInfoBoard();
    ShowGameButtons();
    ShowTurnButtons();
    RebuildBoards(record, banker);
    RedrawCards();
    if ((status & kStatusAuction) != 0) PostAuctionTurn();
}

void CTrvkTableView::RebuildCards(const TrvkTableInfo& record) {
    for (int i = 0; i < kTrvkCardSprites; ++i) {
        CTrvkCardSprite* card = cards_[i];
        if (card == nullptr) continue;
        const CardRecord& from = record.cards[i];
        TrvkCardState& f = card->TrvkFields();
        f.Reset();
        if (IsChair(from.owner) && from.code >= -1 && from.code < kTrvkCards) {
            f.ownerChair = from.owner;
            f.seat = ChairToSeat(from.owner);
            f.code = from.code;
            f.faceUp = from.code != -1 ? 1 : 0;
            f.state = from.state;
            f.index = std::clamp(from.position, 0, kTrvkCardSprites - 1);
            f.rowCount = std::clamp(from.count, 0, kTrvkCardSprites);
        } else {
            // No chair to hold it or no such card: off the table.
            f.code = -1;
            f.faceUp = 0;
        }
        card->Refresh();
    }
}

void CTrvkTableView::RebuildCalls() {
    CTrvkGameData* data = GameData();
    if (data == nullptr) return;
    const int caller = data->GetCallerChair();
    // A call has 1 to 4 cards, whatever count the record names.
    const int count = IsChair(caller) ? std::clamp(data->GetCallCount(), 0, kTrvkCallSprites) : 0;
    if (count == 0) return;
    CreateCallCards();
    const bool isOwn = caller == OwnChair() && !IsLookOn();
    const int called = data->GetCalledCard();
    for (int i = 0; i < count; ++i) {
        CTrvkCardSprite* sprite = callCards_[i];
        if (sprite == nullptr) continue;
        sprite->UpdateSize(geometry_.width);
        TrvkCardState& f = sprite->TrvkFields();
        f.state = SPRITE_SHOWN;
        f.ownerChair = caller;
        f.seat = ChairToSeat(caller);
        f.rowCount = kTrvkCallSprites;
        f.index = i;
        f.faceUp = isOwn && called >= 0 && called < kTrvkCards ? 1 : 0;
        f.code = f.faceUp != 0 ? called : -1;
        sprite->Refresh();
    }
}

void CTrvkTableView::RebuildBoards(const TrvkTableInfo& record, int banker) {
    CGameApp* app = App();
    CTrvkGameData* data = GameData();
    if (app == nullptr || data == nullptr) return;
    const int players = std::min(app->GetChairCount(), kTrvkChairs);
    // While the first game's calls are made nobody is banker yet.
    const bool bankerShown = !data->IsCalling() || record.header.gamesPlayed != 1;
    for (int chair = 0; chair < kTrvkChairs; ++chair) {
        const int seat = ChairToSeat(chair);
        CTrvkPlayerBoard* board = seat >= 0 && seat < players ? Board(seat) : nullptr;
        if (board == nullptr) continue;
        if (bankerShown && chair == banker) board->ShowBanker(1);
        if (chair != OwnChair() || IsLookOn()) {
            const int32_t flags = record.chairState[chair];
            if ((flags & kOfflineBits) != 0) {
                board->ShowOffline(1);
            } else if ((flags & kAutoPlayBit) != 0) {
                board->ShowAutoPlay(1);
            }
        }
        board->AddPoints(record.chairBlocks[chair].points);
    }
}

void CTrvkTableView::FeedScoreBar(const int32_t* cards, int count) {
    if (ITrvkScoreSlots* slots = ScoreSlots()) slots->SetScoreCards(cards, count);
}

void CTrvkTableView::HidePlayedCards() {
    for (CTrvkCardSprite* card : pool_) {
        if (card == nullptr) continue;
        TrvkCardState& f = card->TrvkFields();
        f.Reset();
        f.state = SPRITE_POOL;
        f.code = -1;
        f.markFlag = 0;
        f.reviewLit = 0;
        card->Refresh();
        card->Hide();
    }
    CTrvkGameData* data = GameData();
    if (IsLookOn() || data == nullptr) return;
    for (int chair = 0; chair < kTrvkChairs; ++chair) {
        const ChairBlock& block = data->GetTableRecord().chairBlocks[chair];
        PlacePlayedCards(chair, block.pointCards, std::clamp(block.pointCardCount, 0, kPointCards));
        SortPlayedCards(chair);
    }
}

void CTrvkTableView::PlacePlayedCards(int chair, const int32_t* cards, int count) {
    CGameApp* app = App();
    const int players = app != nullptr ? app->GetChairCount() : 0;
    if (chair < 0 || chair >= players || count <= 0 || cards == nullptr) return;
    // Each card the pool can show takes the next free sprite.
    int placed = 0;
    int at = 0;
    for (int j = 0; j < count; ++j) {
        if (cards[j] < 0 || cards[j] >= kTrvkCards) continue;
        while (at < kTrvkPoolSprites && (pool_[at] == nullptr || pool_[at]->TrvkFields().code != -1)) ++at;
        if (at == kTrvkPoolSprites) return;
        CTrvkCardSprite* card = pool_[at];
        TrvkCardState& f = card->TrvkFields();
        f.code = cards[j];
        f.ownerChair = chair;
        f.seat = ChairToSeat(chair);
        f.index = placed++;
        f.rowCount = count;
        f.faceUp = 1;
        card->Refresh();
    }
}

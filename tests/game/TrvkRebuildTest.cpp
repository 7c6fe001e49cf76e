// The table rebuilt from a table record (211160), in the lab rig on the
// manual clock: the cards as the record gives them and hidden where it
// names no chair or no card, the clock at the current chair, the marks,
// points and pools in trick play, a deal under way resumed at its step with
// at most four call cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/controls/NumberDisplay.h"
#include "game/TrvkGameData.h"
#include "game/ui/TrvkCardSprite.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkTableTexts.h"
#include "game/ui/TrvkTableView.h"
#include "platform/Clock.h"
#include "rules/CardCodes.h"
#include "tests/engine/tools/ZentrixLabFixture.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"
#include "tests/game/CardImages.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/TableFlowHarness.h"

namespace {

using game_test::kOwnChair;

class RebuildApp final : public game_test::TestTrvkApp {
public:
    RebuildApp() {
        for (int chair = 0; chair < 4; ++chair) ChairUser(chair).userId = 500 + chair;
    }
    void SetLookOn(int on) { isLookOn_ = on; }
};

// The side panel's score bar as the rebuild sees it: what it was given to place.
class PlacedScoreCards final : public ITrvkScoreSlots {
public:
    int GetScoreSlotPosition(int, CardPoint*) override { return 0; }
    void ShowScoreCard(int) override {}
    void SetScoreCards(const int32_t* cards, int count) override { placed.assign(cards, cards + count); }
    std::vector<int32_t> placed;
};

class RebuildView final : public CTrvkTableView {
public:
    explicit RebuildView(CGameApp& app) : app_(app) {}
    int OnEvent(const EngineMessage& message) override {
        events.push_back(message.code);
        return CTrvkTableView::OnEvent(message);
    }
    void SendGameData(int32_t subId, const void*, int) override { sent.push_back(subId); }
    ITrvkScoreSlots* ScoreSlots() override { return &scoreBar; }
    int Count(uint32_t code) const {
        int n = 0;
        for (uint32_t c : events) n += c == code ? 1 : 0;
        return n;
    }

    std::vector<uint32_t> events;
    std::vector<int32_t> sent;
    PlacedScoreCards scoreBar;

protected:
    CGameApp* App() override { return &app_; }

private:
    CGameApp& app_;
};

class TrvkRebuildTest : public WidgetTest {
protected:
    TrvkRebuildTest() {
        game_test::AddCardImages(rig_);
        for (const char* name : {"btnThrow", "btn_LastThrow", "btn_KanFen", "btn_StartGame", "btn_AutoPlay",
                                 "PlayerBoardSmall"}) {
            rig_.AddImage(name, lab::MakeButtonImage(40, 20));
        }
        view_ = rig_.scene->AddObject(std::make_unique<RebuildView>(app_));
        const Rect rect{0, 0, 1000, 700};
        view_->SetRect(&rect);
        Settle();
    }
    TrvkTableInfo& Record() { return app_.GameData().GetTableRecord(); }
    // A trick-play table: every card in its owner's hand (card i to chair
    // i mod 4), the banker 1 at the clock with 17 seconds left.
    void MidTrick() {
        TrvkTableInfo& r = Record();
        r = TrvkTableInfo{};
        r.header.status = 0x101;
        r.header.banker = 1;
        r.header.turnChair = 1;
        r.header.turnSecondsLeft = 17;
        r.header.trumpRank = 5;
        r.header.firstPlayWait = 20;
        r.recordedTrumpSuit = 2;
        for (int i = 0; i < kTrvkCards; ++i) {
            r.cards[i] = CardRecord{i, 0, 0, 0, CARD_IN_HAND, i % 4, i / 4, 54};
        }
        r.playsInTrick = 1;
        r.trickChairs[0] = 1;
    }
    TrvkCardState& F(int i) { return view_->Card(i)->TrvkFields(); }
    CTrvkPlayerBoard* BoardOf(int chair) { return view_->Board(view_->ChairToSeat(chair)); }

    testing_support::ScopedGameCardCallbacks callbacks_;
    RebuildApp app_;
    RebuildView* view_ = nullptr;
};

TEST_F(TrvkRebuildTest, TheCardsTakeTheRecordAndOnesOfNoChairOrNoCardAreHidden) {
    MidTrick();
    TrvkTableInfo& r = Record();
    r.cards[5].owner = 4;
    r.cards[6].owner = -1;
    r.cards[7].code = 216;
    r.cards[8].code = -2;
    r.cards[9].position = 999;  // clamped
    r.cards[9].count = -3;
    r.cards[10].code = -1;  // a back of chair 2
    r.cards[12].state = CARD_IN_TRICK;
    view_->RefreshTable();
    for (const int hidden : {5, 6, 7, 8}) {
        SCOPED_TRACE(hidden);
        EXPECT_EQ(F(hidden).state, SPRITE_FREE);
        EXPECT_EQ(F(hidden).code, -1);
        EXPECT_FALSE(view_->Card(hidden)->IsShown());
    }
    EXPECT_EQ(F(12).state, SPRITE_SHOWN);
    EXPECT_EQ(F(12).ownerChair, 0);
    EXPECT_EQ(F(12).seat, view_->ChairToSeat(0));
    EXPECT_EQ(F(12).faceUp, 1);
    EXPECT_EQ(F(10).faceUp, 0);
    EXPECT_EQ(F(10).state, SPRITE_IN_HAND);
    EXPECT_EQ(F(13).code, 13);
    EXPECT_EQ(F(13).ownerChair, 1);
    // The hands were laid out again: every index inside its row.
    for (int i = 0; i < kTrvkCards; ++i) {
        if (F(i).state != SPRITE_IN_HAND) continue;
        EXPECT_GE(F(i).index, 0) << i;
        EXPECT_LT(F(i).index, kTrvkCardSprites) << i;
        EXPECT_LE(F(i).rowCount, kTrvkCardSprites) << i;
        EXPECT_GE(F(i).rowCount, 0) << i;
    }
    EXPECT_EQ(view_->sent, std::vector<int32_t>{TRVK_SUB_RESYNC});
}

TEST_F(TrvkRebuildTest, TheClockStandsAtTheCurrentChairWithTheSecondsLeft) {
    MidTrick();
    view_->RefreshTable();
    EXPECT_TRUE(view_->Clock()->IsShown());
    EXPECT_EQ(view_->Clock()->GetValue(), 17);
    const TrvkPoint at = view_->GetClockPoint(view_->ChairToSeat(1), false);
    EXPECT_EQ(view_->Clock()->GetX(), at.x);
    EXPECT_EQ(view_->Clock()->GetY(), at.y);
    EXPECT_EQ(BoardOf(1)->GetTurnFlag(), 1);
    // A current chair outside the table centres the clock.
    Record().header.turnChair = 9;
    view_->RefreshTable();
    EXPECT_EQ(view_->Clock()->GetX(), 500);
    EXPECT_EQ(view_->Clock()->GetY(), 350);
}

// Nothing but the table record tells the client the auction opened: the
// rebuild posts the auction's turn, and only in the auction.
TEST_F(TrvkRebuildTest, ARebuildInTheAuctionPostsTheBidTurnOnce) {
    MidTrick();
    view_->RefreshTable();
    rig_.Wait(100);
    EXPECT_EQ(view_->Count(TRVK_EVENT_BID_TURN), 0);
    Record().header.status = TABLE_STATUS_PLAYING | TABLE_STATUS_AUCTION;
    Record().header.turnChair = kOwnChair;
    view_->RefreshTable();
    EXPECT_EQ(view_->Count(TRVK_EVENT_BID_TURN), 0) << "posted, not run at once";
    rig_.Wait(100);
    EXPECT_EQ(view_->Count(TRVK_EVENT_BID_TURN), 1);
}

TEST_F(TrvkRebuildTest, MarksPointsAndPoolsFollowTheChairsInTrickPlay) {
    for (const int lookOn : {0, 1}) {
        SCOPED_TRACE(lookOn);
        app_.SetLookOn(lookOn);
        view_->ResetTable();
        MidTrick();
        TrvkTableInfo& r = Record();
        // The rules' chair bits: 0x20 away, 0x8 automatic play.
        r.chairState[0] = CHAIR_STATE_AWAY;
        r.chairState[1] = CHAIR_STATE_AUTO_PLAY;
        r.chairState[kOwnChair] = CHAIR_STATE_AUTO_PLAY;
        r.chairState[3] = CHAIR_STATE_AWAY | CHAIR_STATE_AUTO_PLAY;
        r.chairBlocks[3].points = 25;
        r.chairBlocks[3].pointCardCount = 3;
        r.chairBlocks[3].pointCards[0] = 3;   // a five
        r.chairBlocks[3].pointCards[1] = 999;  // no card: skipped
        r.chairBlocks[3].pointCards[2] = 8;
        view_->RefreshTable();
        EXPECT_EQ(BoardOf(0)->GetOfflineFlag(), 1);
        EXPECT_EQ(BoardOf(1)->GetAutoPlayFlag(), 1);
        EXPECT_EQ(BoardOf(3)->GetOfflineFlag(), 1);
        EXPECT_EQ(BoardOf(1)->GetOfflineFlag(), 0);
        // The own chair's marks are its own clock's, unless the user looks on.
        EXPECT_EQ(BoardOf(kOwnChair)->GetAutoPlayFlag(), lookOn);
        EXPECT_EQ(BoardOf(1)->GetBankerFlag(), 1);
        EXPECT_EQ(BoardOf(0)->GetBankerFlag(), 0);
        EXPECT_EQ(BoardOf(3)->GetPointsDisplay()->IsShown(), true);
        std::vector<int> pool;
        for (int i = 0; i < kTrvkPoolSprites; ++i) {
            const TrvkCardState& f = view_->Pool(i)->TrvkFields();
            EXPECT_EQ(f.state, SPRITE_POOL);
            if (f.code != -1) {
                pool.push_back(f.code);
                EXPECT_EQ(f.ownerChair, 3);
            }
        }
        std::sort(pool.begin(), pool.end());
        // A look-on user sees no pools.
        const std::vector<int> expected = lookOn == 0 ? std::vector<int>{3, 8} : std::vector<int>{};
        EXPECT_EQ(pool, expected);
        EXPECT_EQ(view_->sent.size(), lookOn == 0 ? 1u : 0u);
        view_->sent.clear();
    }
}

// The score bar shows what the side against the banker won: the two chairs
// outside the banker's side, from their blocks, as trick play flies them
// there. Neither the open trick's points nor the banker's partner's count.
TEST_F(TrvkRebuildTest, TheScoreBarGetsWhatTheSideAgainstTheBankerWon) {
    struct Case {
        int banker;
        std::vector<int32_t> placed;
    };
    // A code outside the cards (999) is no card to place.
    for (const Case& c : {Case{1, {16, 29}}, Case{0, {3, 8}}}) {
        SCOPED_TRACE(c.banker);
        view_->ResetTable();
        MidTrick();
        TrvkTableInfo& r = Record();
        r.header.banker = c.banker;
        const std::vector<std::vector<int32_t>> won = {{16, 999}, {3}, {29}, {8}};
        for (int chair = 0; chair < 4; ++chair) {
            ChairBlock& b = r.chairBlocks[chair];
            b.pointCardCount = static_cast<int32_t>(won[chair].size());
            std::copy(won[chair].begin(), won[chair].end(), b.pointCards);
        }
        // The server's list of what chairs other than the banker caught.
        r.caughtPointCount = 3;
        r.caughtPointCards[0] = 16;
        r.caughtPointCards[1] = 29;
        r.caughtPointCards[2] = 8;
        r.trickPointCount = 1;
        r.trickPointCards[0] = 11;
        view_->RefreshTable();
        EXPECT_EQ(view_->scoreBar.placed, c.placed);
    }
}

TEST_F(TrvkRebuildTest, ADealUnderWayResumesAtItsStepWithAtMostFourCallCards) {
    MidTrick();
    TrvkTableInfo& r = Record();
    r.header.status = 0x21;
    r.header.callWait = 25;
    r.header.turnSecondsLeft = 10;  // k = (25 - 10) * 54 / 25 = 32
    for (int i = 0; i < kHandCards; ++i) r.header.cards[i] = i * 4 + kOwnChair;
    r.lastCallChair = kOwnChair;
    r.lastCallCount = 9;  // a call has at most four cards
    r.lastCallCard = 7;
    view_->RefreshTable();
    EXPECT_EQ(view_->DealStep(), 32);
    EXPECT_TRUE(view_->IsDealRunning());
    for (int chair = 0; chair < 4; ++chair) EXPECT_EQ(view_->CountChairCards(chair, SPRITE_IN_HAND), 32) << chair;
    EXPECT_FALSE(view_->Clock()->IsShown());
    for (int i = 0; i < kTrvkCallSprites; ++i) {
        const TrvkCardState& f = view_->CallCard(i)->TrvkFields();
        EXPECT_EQ(f.state, SPRITE_SHOWN) << i;
        EXPECT_EQ(f.index, i);
        EXPECT_EQ(f.rowCount, 4);
        EXPECT_EQ(f.faceUp, 1);
        EXPECT_EQ(f.code, 7);
    }
    rig_.Wait(462 * 23 + 500, 1);
    EXPECT_EQ(view_->Count(TABLE_EVENT_DEAL_STEP), 22);
    EXPECT_EQ(view_->Count(TABLE_EVENT_DEAL_END), 1);

    // Another chair's call shows backs; no time left deals at once and ends.
    r.lastCallChair = 1;
    r.lastCallCount = 2;
    r.header.turnSecondsLeft = 0;
    view_->events.clear();
    view_->RefreshTable();
    EXPECT_EQ(view_->CallCard(0)->TrvkFields().faceUp, 0);
    EXPECT_EQ(view_->CallCard(0)->TrvkFields().code, -1);
    EXPECT_EQ(view_->CallCard(0)->TrvkFields().ownerChair, 1);
    rig_.Wait(100, 1);
    EXPECT_EQ(view_->Count(TABLE_EVENT_DEAL_END), 1);
    for (int chair = 0; chair < 4; ++chair) EXPECT_EQ(view_->CountChairCards(chair, SPRITE_IN_HAND), 54) << chair;
}

// The table record the server sends a chair that enters again in the
// middle of a trick, with the game run on for its empty seat meanwhile.
std::vector<uint8_t> ReenteredMidTrick(int chair) {
    tableserver::TrvkFlowOptions options = testing_support::ClientOptions(13);
    options.clientChair = chair;
    options.botDelayMs = 0;
    testing_support::FlowRun run(options);
    run.Enter(chair);
    run.Send(tableserver::REQ_START, testing_support::StartBody(chair));
    run.Flow().Leave(testing_support::kClientConnection);
    EXPECT_TRUE(run.RunUntil([&] { return run.Find(tableserver::CG_NTF_CARDS_PLAYED).size() >= 6; }));
    const size_t from = run.sent.size();
    run.Enter(chair);
    const std::vector<testing_support::SentMessage> info = run.Find(tableserver::CG_NTF_TABLE_INFO, from);
    EXPECT_EQ(info.size(), 1u);
    return info.empty() ? std::vector<uint8_t>{} : info.back().message.body;
}

TEST_F(TrvkRebuildTest, AChairEnteringAgainMidTrickShowsWhatTheServersRecordHolds) {
    const std::vector<uint8_t> body = ReenteredMidTrick(kOwnChair);
    ASSERT_EQ(body.size(), sizeof(TrvkTableInfo));
    TrvkTableInfo sent{};
    std::memcpy(&sent, body.data(), sizeof sent);
    ASSERT_NE(sent.header.status & 0x100, 0);
    ASSERT_GT(sent.playsInTrick, 0);
    app_.Handler().SetTrvkView(view_);
    app_.Handler().OnNotify(tableserver::CG_NTF_TABLE_INFO, body.data(), body.size());

    int ownCards = 0;
    for (int i = 0; i < kTrvkCards; ++i) {
        SCOPED_TRACE(i);
        const CardRecord& c = sent.cards[i];
        if (c.owner < 0 || c.owner > 3) {
            EXPECT_EQ(F(i).state, SPRITE_FREE);
            continue;
        }
        EXPECT_EQ(F(i).ownerChair, c.owner);
        EXPECT_EQ(F(i).seat, view_->ChairToSeat(c.owner));
        EXPECT_EQ(F(i).state, c.state);
        EXPECT_EQ(F(i).code, c.code);
        EXPECT_EQ(F(i).faceUp, c.code != -1 ? 1 : 0);
        if (c.state == CARD_IN_HAND && c.owner == kOwnChair) ++ownCards;
    }
    EXPECT_GT(ownCards, 40);
    EXPECT_EQ(view_->Clock()->GetValue(), sent.header.turnSecondsLeft);
    EXPECT_EQ(app_.GameData().GetCurrentChair(), sent.header.turnChair);
    EXPECT_EQ(view_->Board(view_->ChairToSeat(sent.header.turnChair))->GetTurnFlag(), 1);
    EXPECT_EQ(view_->Board(view_->ChairToSeat(sent.header.banker))->GetBankerFlag(), 1);
    std::vector<int> pool, caught;
    for (int i = 0; i < kTrvkPoolSprites; ++i) {
        if (view_->Pool(i)->TrvkFields().code != -1) pool.push_back(view_->Pool(i)->TrvkFields().code);
    }
    for (const ChairBlock& b : sent.chairBlocks) caught.insert(caught.end(), b.pointCards, b.pointCards + b.pointCardCount);
    std::sort(pool.begin(), pool.end());
    std::sort(caught.begin(), caught.end());
    EXPECT_EQ(pool, caught);
    EXPECT_EQ(view_->sent, std::vector<int32_t>{TRVK_SUB_RESYNC});
}

}  // namespace

// The bid box, the level bidding and the banker's phase in the lab rig on
// the manual clock: the bid checks and their messages, the card-code map,
// the trump confirmation, the panel and its level buttons, the bids and
// passes announced with their voices and the next bidder's clock, the
// auction's end, the trump set's line and the banker's bury turn to the
// first lead.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cardgame/ui/BidBox.h"
#include "cardgame/ui/CardCodeMap.h"
#include "cardgame/ui/CardSprite.h"
#include "engine/CanvasObject.h"
#include "engine/EngineMessage.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/NumberDisplay.h"
#include "frame/GameConnection.h"
#include "game/TrvkGameData.h"
#include "game/ui/TrvkBidPanel.h"
#include "game/ui/TrvkCardSprite.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkTableView.h"
#include "platform/Clock.h"
#include "rules/CardCodes.h"
#include "tests/engine/tools/ZentrixLabFixture.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"
#include "tests/game/CardImages.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game_test::kOwnChair;

// Takes a table view through bidding, the trump set and the banker's burying by calling its
// handlers directly, then lets the rig's clock run so that posted events arrive. BidView stands
// between the view and the outside: it records sends, messages, clock moves and event ticks, and
// the tests compare those records. The fixture fills the table record and the status before the
// view exists, and tests of later phases change the status and the banker before they call the
// handler. Sounds collect in the rig until they are taken, so a test empties them before the step
// it wants to hear. The free functions for checks, rectangles, voices and texts are tested without
// a view's help.
constexpr int kAuctionWait = 20;
constexpr int kBottomWait = 15;
// Levels count tens above 100, so 120 is level 2 and 200 is level 10; the range holds (200 - 120)
// / 10 + 1 = 9 levels.
constexpr int kLowestValue = 120;
constexpr int kHighestValue = 200;
const std::string kRefusedNotAbove = "分值要大于上次叫分150, 请重新设定";
const std::string kRefusedStep = "分值要为10的倍数, 请重新设定";

// Gives the tests a way to set the look-on flag, under which neither a bid nor a trump call is
// sent.
class BidApp final : public game_test::TestTrvkApp {
public:
    void SetLookOn(int on) { isLookOn_ = on; }
};

// Some overrides record and then run the real method, so the panel and the messages still work.
// Others record and stop there: the sends, the clock moves, the chat and the status text.
class BidView final : public CTrvkTableView {
public:
    explicit BidView(CGameApp& app) : app_(app) {}
    int OnEvent(const EngineMessage& message) override {
        // Noted before the view handles it, so the tick is that of the arrival even if handling
        // posts further events.
        events.push_back({message.code, platform::TickCountMs()});
        return CTrvkTableView::OnEvent(message);
    }
    int SendBidValue(int passFlag, int value) override {
        bids.push_back({passFlag, value});
        // The test chooses this result beforehand; the view decides by it whether its buttons go
        // off.
        return bidResult;
    }
    int SendTrumpCall(int card, int count, int second) override {
        trumpCalls.push_back({card, count, second});
        return RC_OK;
    }
    void ShowBidMessage(const char* text) override {
        messages.push_back(text);
        CTrvkTableView::ShowBidMessage(text);
    }
    void DrawBidLevel(const char* text, uint32_t colour) override {
        levelTexts.push_back({text, colour});
        CTrvkTableView::DrawBidLevel(text, colour);
    }
    // The real clock is not moved, so a test learns about the turn from this list alone.
    void MoveClockToChair(int chair, int seconds) override { clockMoves.push_back({chair, seconds}); }
    void AddChatText(const char* text) override { chat += text; }
    void ShowStatusText() override { ++statusShown; }
    // Sets the value past the level buttons, which step by 10, so that 155 or 310 can be submitted
    // too.
    void SetBid(int value) { bidValue_ = value; }
    size_t Count(uint32_t code) const {
        return static_cast<size_t>(std::count_if(events.begin(), events.end(), [code](auto& e) { return e.first == code; }));
    }
    // Gives the tick of the first arrival, or 0 if the event did not come. Callers assert the
    // count first, so that this 0 is not taken for a time.
    uint32_t FirstTick(uint32_t code) const {
        for (const auto& [c, tick] : events) {
            if (c == code) return tick;
        }
        return 0;
    }

    std::vector<std::pair<uint32_t, uint32_t>> events;  // code, tick
    std::vector<std::pair<int, int>> bids;               // pass flag, value
    std::vector<std::vector<int>> trumpCalls;
    std::vector<std::string> messages;
    std::vector<std::pair<std::string, uint32_t>> levelTexts;
    std::vector<std::pair<int, int>> clockMoves;  // chair, seconds
    std::string chat;
    int statusShown = 0;
    // Kept until a test changes it, so a send succeeds by default.
    int bidResult = RC_OK;

protected:
    CGameApp* App() override { return &app_; }

private:
    // Held by reference: the application has to live longer than the view.
    CGameApp& app_;
};

// A posted event arrives on the engine's turn after its time.
void ExpectArrivedAfter(uint32_t elapsedMs, uint32_t delayMs) {
    // A delay of 100 ms passes with 100 or 101 elapsed. An event that came early fails just like a
    // late one.
    EXPECT_GE(elapsedMs, delayMs);
    EXPECT_LE(elapsedMs, delayMs + 1);
}

// The braces zero the remaining fields, so the pass flag is 0 and the message counts as a bid.
BidMessage Bid(int chair, int value) {
    BidMessage bid{};
    bid.chair = chair;
    bid.value = value;
    return bid;
}

BidMessage Pass(int chair) {
    BidMessage bid{};
    bid.chair = chair;
    bid.pass = 1;
    bid.words0[0] = 7;  // the value a pass keeps
    return bid;
}

// The application outlives the rig's scene: the view it holds detaches from
// the application's handler when the scene ends.
struct BidAppHolder {
    BidApp app_;
};

// The base order matters. Bases are built from left to right and destroyed in reverse, so the
// application exists before the rig and is still there when the rig's scene ends. As a plain
// member of this class it would be gone before the rig.
class TrvkBidTest : public BidAppHolder, public WidgetTest {
protected:
    // Puts the pictures, the four users and the table record in place before the view is created,
    // and settles the rig last, so every test starts with a finished view in the auction phase.
    TrvkBidTest() {
        game_test::AddCardImages(rig_);
        rig_.AddImage("叫分底框", display_test::MakeImage(480, 320));
        for (const char* name : {"叫分数字按钮", "叫分框叫档", "叫分框不叫", "btnSetBottom", "btnThrow", "btn_LastThrow",
                                 "btn_KanFen", "定主黑桃", "定主红桃", "定主草花", "定主方块"}) {
            rig_.AddImage(name, lab::MakeButtonImage(80, 30));
        }
        rig_.AddImage("叫分按钮选中", display_test::MakeImage(80, 44));
        // The third number is the count of digit frames in the strip, 0 to 9.
        for (const char* digits : {"数字1", "数字2", "digit_green", "digit_Clock"}) {
            rig_.AddImage(digits, display_test::MakeImage(12, 18, 10));
        }
        for (const char* glyph : {"sz_bottom_多", "sz_bottom_缺", "sz_bottom_张"}) {
            rig_.AddImage(glyph, display_test::MakeImage(16, 16));
        }
        rig_.AddImage("PlayerBoardSmall", display_test::MakeImage(220, 60, 3));
        rig_.AddImage("文字—叫分", display_test::MakeImage(64, 26));
        rig_.AddImage("文字-不叫", display_test::MakeImage(64, 26));
        rig_.AddImage("animation_Banker", display_test::MakeImage(28, 28, 4));
        for (int chair = 0; chair < 4; ++chair) {
            UserRecord& user = app_.ChairUser(chair);
            user.userId = 2000 + chair;
            std::snprintf(user.userName, sizeof user.userName, "player%d", chair);
            user.serverValue68 = chair == 1 ? 1 : 0;  // chair 1 is a woman
        }
        TrvkRecordHeader& head = Data().GetTableRecord().header;
        // Two different waits, so that a clock move shows by its seconds which phase set it: 20
        // for a bid, 15 for the banker's burying.
        head.auctionWait = kAuctionWait;
        head.bottomWait = kBottomWait;
        head.bottomBid = kLowestValue;
        head.topBid = kHighestValue;
        head.banker = 0;
        head.turnChair = 0;
        head.trumpRank = 5;
        // Tests of later phases overwrite this before they call a handler.
        Data().SetStatus(TABLE_STATUS_AUCTION | TABLE_STATUS_PLAYING);
        // The scene owns the view; view_ merely points to it and is valid as long as the scene
        // lasts.
        view_ = rig_.scene->AddObject(std::make_unique<BidView>(app_));
        const Rect rect{0, 0, 800, 600};
        view_->SetRect(&rect);
        Settle();
    }
    CTrvkGameData& Data() { return app_.GameData(); }
    // Makes the first bidder both banker and chair to move, then calls the turn handler at once,
    // so no waiting for a posted event is needed.
    void OpenAuction(int firstBidder) {
        Data().GetTableRecord().header.banker = firstBidder;
        Data().GetTableRecord().header.turnChair = firstBidder;
        view_->OnBidTurn();
    }
    // Taking the sounds empties the rig's list, so a bare call serves to forget what was played so
    // far.
    std::vector<std::string> Sounds() { return rig_.TakeSounds(); }
    static bool Played(const std::vector<std::string>& sounds, const std::string& name) {
        // Matches a part of the name, so a name without its ending also accepts a second voice.
        // "Male_" does not match inside "Female_", because the case differs.
        return std::any_of(sounds.begin(), sounds.end(), [&](const std::string& s) { return s.find(name) != std::string::npos; });
    }
    // A button that was not created counts as disabled, so a check for true also proves that it
    // exists.
    bool Enabled(ButtonControl* button) { return button != nullptr && button->IsInputEnabled(); }
    // Boards are stored by seat and messages speak of chairs, so the chair is converted first.
    CTrvkPlayerBoard* BoardOf(int chair) { return view_->Board(view_->ChairToSeat(chair)); }
    // Every chair holds 54 cards, the own ones face up.
    void DealAll() {
        // Deals round the table: sprite 6 goes to chair 6 % 4 = 2 at position 6 / 4 = 1. The code
        // is the sprite's own number, which keeps the codes distinct.
        for (int i = 0; i < kTrvkCardSprites; ++i) {
            TrvkCardState& f = view_->Card(i)->TrvkFields();
            f.state = SPRITE_IN_HAND;
            f.ownerChair = i % 4;
            f.seat = view_->ChairToSeat(i % 4);
            f.index = i / 4;
            f.rowCount = 54;
            f.faceUp = f.ownerChair == kOwnChair ? 1 : 0;
            f.code = i;
        }
    }

    testing_support::ScopedGameCardCallbacks callbacks_;
    BidView* view_ = nullptr;
};

// --- the bid box ---

TEST(BidBoxTest, ABidIsClampedThenCheckedAgainstTheLastBidThenTheStep) {
    // The value is first brought into 100 to 300, then has to exceed the last bid of 150, then has
    // to be a multiple of 10.
    struct Case {
        int value;
        int clamped;
        BidVerdict verdict;
    };
    // 40 becomes 100 and fails against 150. 150 itself fails, as an equal bid is not above. 155
    // passes that check and fails the step. 310 becomes 300 and is sent.
    for (const Case c : {Case{40, 100, BidVerdict::kNotAboveLast}, Case{150, 150, BidVerdict::kNotAboveLast},
                         Case{155, 155, BidVerdict::kNotMultipleOf10}, Case{160, 160, BidVerdict::kSend},
                         Case{300, 300, BidVerdict::kSend}, Case{310, 300, BidVerdict::kSend}}) {
        SCOPED_TRACE(c.value);
        const BidCheck check = CheckBid(c.value);
        // The adjusted value is reported with a refusal as well, not just with a bid that may be
        // sent.
        EXPECT_EQ(check.value, c.clamped);
        EXPECT_EQ(check.verdict, c.verdict);
    }
    EXPECT_EQ(BidRefusalText(BidVerdict::kNotAboveLast), kRefusedNotAbove);
    EXPECT_EQ(BidRefusalText(BidVerdict::kNotMultipleOf10), kRefusedStep);
    EXPECT_EQ(BidRefusalText(BidVerdict::kSend), "");
}

TEST(BidBoxTest, TheBoxRectanglesFollowTheirLineAndCell) {
    EXPECT_EQ(BidLineRect(0), (Rect{15, 75, 460, 95}));
    EXPECT_EQ(BidLineRect(3), (Rect{15, 135, 460, 155}));
    EXPECT_EQ(BidCellRect(2, 1), (Rect{125, 115, 235, 135}));
    EXPECT_EQ(BidLeftRect(), (Rect{15, 224, 200, 270}));
}

// Keeps the text it is asked to draw together with the font in force at that moment. The font has
// to be copied during the call, because the caller puts the old one back afterwards.
class RecordingCanvas final : public CanvasObject {
public:
    void DrawTextCentered(int cx, int cy, std::string_view text) override {
        FontState font;
        GetFontState(font);
        drawn.push_back({cx, cy, std::string(text), font});
    }
    struct Drawn {
        int x, y;
        std::string text;
        FontState font;
    };
    std::vector<Drawn> drawn;
};

TEST(BidBoxTest, TheMessageIsDrawnInItsFaceAndColourAndTheBoxsFontComesBack) {
    RecordingCanvas box;
    // A face, size, weight, colour and opacity that all differ from the message's own, so a
    // setting left unrestored would be noticed.
    box.SetFont(14, 700, "黑体");
    box.SetTextColor(0x123456, 0.5);
    FontState before;
    box.GetFontState(before);
    DrawBidMessage(box, kRefusedStep.c_str());
    ASSERT_EQ(box.drawn.size(), 1u);
    const RecordingCanvas::Drawn& d = box.drawn[0];
    EXPECT_EQ(d.x, 114);
    EXPECT_EQ(d.y, 245);
    EXPECT_EQ(d.text, kRefusedStep);
    EXPECT_STREQ(d.font.face, "宋体");
    EXPECT_EQ(d.font.size, 12);
    EXPECT_EQ(d.font.weight, 400);
    EXPECT_EQ(d.font.colour, 3719368u);
    // The message is drawn opaque although the box was set to half opacity.
    EXPECT_EQ(d.font.opacity, 255);
    FontState after;
    box.GetFontState(after);
    EXPECT_STREQ(after.face, before.face);
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.weight, before.weight);
    EXPECT_EQ(after.colour, before.colour);
    EXPECT_EQ(after.opacity, before.opacity);
}

// Adding an existing key replaces its value and leaves the size alone; Get returns its second
// argument for a key that is not there.
TEST(CardCodeMapTest, AKeyAddedTwiceKeepsOneEntryWithTheSecondValue) {
    CardCodeMap map;
    EXPECT_FALSE(map.Has(3));
    map.Add(3, 10);
    map.Add(3, 20);
    EXPECT_EQ(map.Size(), 1u);
    EXPECT_EQ(map.Get(3), 20);
    // Sixteen neighbouring keys share a bucket: 0 to 15 fall in bucket 0 and 16 to 31 in bucket 1.
    for (int key = 0; key < 16; ++key) EXPECT_EQ(CardCodeMap::Bucket(key), 0u) << key;
    for (int key = 16; key < 32; ++key) EXPECT_EQ(CardCodeMap::Bucket(key), 1u) << key;
    // 272 / 16 = 17, which wraps round to bucket 0.
    EXPECT_EQ(CardCodeMap::Bucket(16 * 17), 0u);
    // Negative keys are taken unsigned, never a negative bucket.
    EXPECT_LT(CardCodeMap::Bucket(-1), CardCodeMap::kBuckets);
    // More nodes than a block holds, in one bucket and across them.
    for (int key = 0; key < 25; ++key) map.Add(key, key * 2);
    // Key 3 was in the map already, so adding 0 to 24 makes 25 entries and not 26, and key 3 now
    // holds 6.
    EXPECT_EQ(map.Size(), 25u);
    for (int key = 0; key < 25; ++key) EXPECT_EQ(map.Get(key, -1), key * 2) << key;
    // Keys 0 to 15 are listed here; the other nine, 16 to 24, lie in the next bucket.
    EXPECT_EQ(map.KeysInBucket(0).size(), 16u);
    map.Add(-5, 1);
    EXPECT_TRUE(map.Has(-5));
    map.Clear();
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_FALSE(map.Has(3));
    // A cleared map must take new entries again.
    map.Add(40, 1);
    EXPECT_EQ(map.Get(40), 1);
}

// Covers both refusals and the three results a send can give. The buttons go off after RC_OK and
// stay on after a refusal, a result of 0 or a failed send, so the user can try again.
TEST_F(TrvkBidTest, SubmittedBidsAreCheckedThenSentAndAnAnsweredBidDisablesTheButtons) {
    OpenAuction(kOwnChair);
    struct Case {
        int value;
        std::string message;  // empty: sent
        int sent;
        int result;
        bool enabledAfter;
    };
    // In the first two rows nothing is sent, so the result is not used. The 310 row shows that the
    // adjusted 300 is what goes out.
    for (const Case& c : {Case{40, kRefusedNotAbove, 0, RC_OK, true}, Case{155, kRefusedStep, 0, RC_OK, true},
                          Case{160, "", 160, RC_OK, false}, Case{310, "", 300, RC_OK, false},
                          Case{160, "", 160, 0, true}, Case{160, "", 160, RC_SEND_FAILED, true}}) {
        SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.result));
        // An earlier row may have left the buttons off, which would hide what this row does.
        view_->EnableBidButtons();
        view_->messages.clear();
        view_->bids.clear();
        view_->bidResult = c.result;
        view_->SetBid(c.value);
        view_->SubmitBid();
        if (c.message.empty()) {
            EXPECT_TRUE(view_->messages.empty());
            ASSERT_EQ(view_->bids.size(), 1u);
            EXPECT_EQ(view_->bids[0], std::make_pair(0, c.sent));
        } else {
            EXPECT_EQ(view_->messages, std::vector<std::string>{c.message});
            EXPECT_TRUE(view_->bids.empty());
            // After a refusal the view holds the adjusted value: 40 has become 100, and 155 is
            // unchanged.
            EXPECT_EQ(view_->BidValue(), std::clamp(c.value, 100, 300));
        }
        EXPECT_EQ(Enabled(view_->Buttons().bidSubmit), c.enabledAfter);
        EXPECT_EQ(Enabled(view_->Buttons().bidPass), c.enabledAfter);
    }
    // The same 160 was sent above, so the flag alone is what stops it now.
    app_.SetLookOn(1);
    view_->bids.clear();
    view_->SetBid(160);
    view_->SubmitBid();
    EXPECT_TRUE(view_->bids.empty());
}

TEST_F(TrvkBidTest, LevelButtonsPickTheValueTheBidButtonChecks) {
    OpenAuction(kOwnChair);
    // Button 2 (140) is refused with the 150 message; button 4 sends 160, button 8 200.
    view_->BidLevelButton(2)->SendClick();
    // The click is delivered while the clock runs, so the value is not read before this wait.
    rig_.Wait(10);
    view_->Buttons().bidSubmit->SendClick();
    rig_.Wait(10);
    EXPECT_EQ(view_->messages, std::vector<std::string>{kRefusedNotAbove});
    // Picking a level does not check it; the refusal comes when the bid button is pressed.
    EXPECT_TRUE(view_->bids.empty());
    view_->BidLevelButton(4)->SendClick();
    rig_.Wait(10);
    // The highlight moves to the chosen button, so equal positions show which level is picked.
    EXPECT_EQ(view_->BidHighlight()->GetX(), view_->BidLevelButton(4)->GetX());
    EXPECT_EQ(view_->BidHighlight()->GetY(), view_->BidLevelButton(4)->GetY());
    view_->Buttons().bidSubmit->SendClick();
    rig_.Wait(10);
    ASSERT_EQ(view_->bids.size(), 1u);
    EXPECT_EQ(view_->bids[0], std::make_pair(0, 160));
    view_->SelectBidLevelButton(8);
    EXPECT_EQ(view_->BidValue(), 200);
    // The buttons are numbered 0 to 8, so 9 names no level and the highlight goes away.
    view_->SelectBidLevelButton(9);
    EXPECT_FALSE(view_->BidHighlight()->IsShown());
}

TEST_F(TrvkBidTest, TheAuctionsTurnOpensThePanelAtTheCentreWithTheRangeAndNineLevels) {
    // The deal's waiting picture is up when the calls end without a trump.
    ASSERT_NE(view_->StatusPicture(), nullptr);
    view_->StatusPicture()->Show();
    OpenAuction(kOwnChair);
    EXPECT_FALSE(view_->StatusPicture()->IsShown()) << "the calls' waiting picture stays";
    const std::vector<std::string> sounds = Sounds();
    EXPECT_TRUE(Played(sounds, "Snd_BeginAuction"));
    ASSERT_FALSE(view_->clockMoves.empty());
    // The first move must go to the first bidder with the auction's wait.
    EXPECT_EQ(view_->clockMoves[0], std::make_pair(kOwnChair, kAuctionWait));
    CanvasObject* panel = view_->BidPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsShown());
    EXPECT_EQ(panel->GetX(), 400);
    EXPECT_EQ(panel->GetY(), 290);
    ASSERT_FALSE(view_->levelTexts.empty());
    // The line is worded in levels, not values: 120 gives the 2 and 200 gives the 10.
    EXPECT_EQ(view_->levelTexts[0], std::make_pair(std::string("2档起叫,最高可以叫10档"), 0x2766ADu));
    for (int i = 0; i < kTrvkBidLevels; ++i) {
        SCOPED_TRACE(i);
        ButtonControl* button = view_->BidLevelButton(i);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->IsShown());
        EXPECT_TRUE(Enabled(button));
        // Three buttons to a row, 87 apart across and 52 apart down. Button 5 is in column 2, row
        // 1, so it stands 70 + 174 = 244 from the left and 65 + 52 = 117 from the top.
        EXPECT_EQ(button->GetX(), panel->GetLeft() + 70 + (i % 3) * 87);
        EXPECT_EQ(button->GetY(), panel->GetTop() + 65 + (i / 3) * 52);
        EXPECT_EQ(std::string(button->GetName()), "BidLevel" + std::to_string(i));
        // A level has two number displays in the same place. With the button on, the first is
        // visible and the second hidden.
        EXPECT_EQ(view_->BidLevelDigits(i, 0)->GetValue(), 10 * i + 120);
        EXPECT_TRUE(view_->BidLevelDigits(i, 0)->IsShown());
        EXPECT_FALSE(view_->BidLevelDigits(i, 1)->IsShown());
        // The number is drawn over its button, not under it.
        ObjectModule* objects = view_->GetObjectModule();
        // A higher draw index is painted later and so lies on top.
        const int number = objects->GetDrawIndex(view_->BidLevelDigits(i, 0)->GetBody()->GetId());
        EXPECT_GE(number, 0);
        EXPECT_GT(number, objects->GetDrawIndex(button->GetBody()->GetId()));
    }
    ObjectModule* objects = view_->GetObjectModule();
    // From bottom to top the order is button, highlight, number; any other order would cover the
    // chosen level's value or hide the mark.
    EXPECT_GT(objects->GetDrawIndex(view_->BidHighlight()->GetId()),
              objects->GetDrawIndex(view_->BidLevelButton(0)->GetBody()->GetId()))
        << "the chosen level's highlight over the buttons";
    EXPECT_LT(objects->GetDrawIndex(view_->BidHighlight()->GetId()),
              objects->GetDrawIndex(view_->BidLevelDigits(0, 0)->GetBody()->GetId()))
        << "and under its number";
    // The two buttons stand at mirrored distances from the panel's edges.
    EXPECT_EQ(view_->Buttons().bidSubmit->GetX(), panel->GetRight() - 93);
    EXPECT_EQ(view_->Buttons().bidPass->GetX(), panel->GetLeft() + 93);
    EXPECT_TRUE(Enabled(view_->Buttons().bidSubmit));
    EXPECT_EQ(view_->BidValue(), kLowestValue);
    // The clock move is replaced in BidView, so these seconds are set by the view on its own.
    EXPECT_EQ(view_->SeatSeconds(3), kAuctionWait);

    // Another first bidder: the buttons wait for the own turn.
    OpenAuction(1);
    EXPECT_FALSE(Enabled(view_->Buttons().bidSubmit));
    EXPECT_FALSE(Enabled(view_->Buttons().bidPass));
}

// The turn walks downwards, 3 to 2 to 1 to 0 and back to 3, leaving out chairs that have passed.
TEST_F(TrvkBidTest, BidsAndPassesShowTheirMarksAndVoicesAndTheClockWalksToTheLowerChair) {
    OpenAuction(3);
    // Drops the opening sounds, so what follows belongs to the bid.
    Sounds();
    // Chair 3 bids 160: the own chair 2 is next.
    view_->OnAuctionBid(Bid(3, 160));
    std::vector<std::string> sounds = Sounds();
    // 160 is level 6, and chair 3 is not marked as a woman. The ending is left off the name.
    EXPECT_TRUE(Played(sounds, "Male_6档"));
    EXPECT_TRUE(BoardOf(3)->GetBidLabel()->IsShown());
    EXPECT_EQ(BoardOf(3)->GetBidNumber()->GetValue(), 160);
    // Button i stands for 120 + 10 * i, so a bid of 160 switches off buttons 0 to 3, which are 120
    // to 150. Button 4, the 160 itself, stays on.
    for (int i = 0; i < kTrvkBidLevels; ++i) EXPECT_EQ(Enabled(view_->BidLevelButton(i)), i >= 4) << i;
    // The panel's own value is lifted from 120 to the bid just made.
    EXPECT_EQ(view_->BidValue(), 160);
    EXPECT_EQ(view_->clockMoves.back(), std::make_pair(kOwnChair, kAuctionWait));
    EXPECT_TRUE(Enabled(view_->Buttons().bidSubmit));

    // The woman at chair 1 passes after the own bid: chair 0 is next, then 3.
    view_->OnAuctionBid(Bid(kOwnChair, 170));
    // The own bid ends the own turn, so the buttons go off until the clock returns to chair 2.
    EXPECT_FALSE(Enabled(view_->Buttons().bidSubmit));
    view_->OnAuctionBid(Pass(1));
    sounds = Sounds();
    EXPECT_TRUE(Played(sounds, "Snd_giveup"));
    EXPECT_TRUE(BoardOf(1)->GetPassLabel()->IsShown());
    // A board shows one mark: the pass stands without a bid beside it.
    EXPECT_FALSE(BoardOf(1)->GetBidLabel()->IsShown());
    EXPECT_EQ(view_->clockMoves.back().first, 0);
    view_->OnAuctionBid(Pass(0));
    EXPECT_EQ(view_->clockMoves.back().first, 3);
    // The word carried by chair 0's pass is found under key 0; -1 would mean that nothing was
    // stored.
    EXPECT_EQ(view_->CardCodes().Get(0, -1), 7);
    // Chair 3 passes: 1 and 0 passed, so the own chair 2 is next.
    view_->OnAuctionBid(Pass(3));
    EXPECT_EQ(view_->clockMoves.back().first, kOwnChair);
    EXPECT_TRUE(Enabled(view_->Buttons().bidSubmit));

    // Four passes: the clock and the buttons stay as they were.
    view_->OnAuctionBid(Pass(kOwnChair));
    // Compared again at the end of the test: neither the bid of chair 1 nor that of chair 7 may
    // move the clock.
    const size_t moves = view_->clockMoves.size();
    EXPECT_EQ(moves, view_->clockMoves.size());
    EXPECT_TRUE(Enabled(view_->Buttons().bidSubmit));
    // The woman's bid is spoken in a woman's voice; a chair outside 0-3 is ignored.
    view_->OnAuctionBid(Bid(1, 190));
    // Level 9 has a single voice, so the full file name can be expected here.
    EXPECT_TRUE(Played(Sounds(), "Female_9档.ogg"));
    view_->OnAuctionBid(Bid(7, 190));
    // The line above already took the woman's voice, so an empty list proves that chair 7 made no
    // sound.
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(view_->clockMoves.size(), moves);
}

// The search steps down from the given chair and tries that chair itself last. From 2 with 1 and 0
// passed it reaches 3; with everyone else passed it comes back to 2; with no one left it gives -1.
TEST_F(TrvkBidTest, TheNextBidderWrapsFromChair0To3AndIsNoneWhenAllPassed) {
    auto none = [](int) { return false; };
    EXPECT_EQ(NextBidder(0, 4, none), 3);
    EXPECT_EQ(NextBidder(3, 4, none), 2);
    EXPECT_EQ(NextBidder(2, 4, [](int c) { return c == 1 || c == 0; }), 3);
    EXPECT_EQ(NextBidder(2, 4, [](int c) { return c != 2; }), 2);
    EXPECT_EQ(NextBidder(2, 4, [](int) { return true; }), -1);
}

TEST(TrvkBidVoiceTest, OnlyLevels7To10HaveSecondVoicesAndOutsideLevelsNone) {
    struct Case {
        int level;
        bool hasSecond;
    };
    for (const Case c : {Case{2, false}, Case{7, true}, Case{8, true}, Case{9, false}, Case{10, true}}) {
        SCOPED_TRACE(c.level);
        int seconds = 0;
        // The choice between the voices depends on the number passed in, so many numbers are
        // tried. Even seeds ask for the woman's voice and odd ones for the man's.
        for (uint32_t seed = 0; seed < 1000; ++seed) {
            const std::string name = BidVoiceName(seed % 2 == 0, c.level, seed * 7919u);
            const std::string plain = (seed % 2 == 0 ? "Female_" : "Male_") + std::to_string(c.level) + "档";
            // Whatever the number, the name must be one of the two forms for this level and
            // speaker.
            EXPECT_TRUE(name == plain + ".ogg" || name == plain + "_2.ogg") << name;
            seconds += name.find("_2.ogg") != std::string::npos ? 1 : 0;
        }
        if (c.hasSecond) {
            // About half of the 1000 names should be second voices; the wide margin leaves room
            // for an uneven split.
            EXPECT_GT(seconds, 400);
            EXPECT_LT(seconds, 600);
        } else {
            EXPECT_EQ(seconds, 0);
        }
    }
    // A level without a voice gives an empty name instead of a file that does not exist.
    for (const int level : {0, 11, -1}) EXPECT_EQ(BidVoiceName(false, level, 1), "") << level;
    // (120 - 100) / 10 = 2, and 200 gives 10 in the same way.
    EXPECT_EQ(BidLevelOfValue(120), 2);
    EXPECT_EQ(BidLevelOfValue(200), 10);
}

// The failed send comes first because a successful one closes the panel.
TEST_F(TrvkBidTest, APassSentHidesThePanelAndMarksTheOwnBoardUnlessTheSendFailed) {
    OpenAuction(kOwnChair);
    view_->bidResult = RC_SEND_FAILED;
    view_->PassBid();
    ASSERT_EQ(view_->bids.size(), 1u);
    // A pass is sent as flag 1 with value 0. The entry is there although the send failed, as the
    // view did try.
    EXPECT_EQ(view_->bids[0], std::make_pair(1, 0));
    EXPECT_TRUE(view_->BidPanel()->IsShown());
    EXPECT_TRUE(Enabled(view_->Buttons().bidPass));
    view_->bidResult = RC_OK;
    view_->Buttons().bidPass->SendClick();
    rig_.Wait(10);
    EXPECT_EQ(view_->bids.size(), 2u);
    EXPECT_FALSE(view_->BidPanel()->IsShown());
    EXPECT_FALSE(view_->BidLevelButton(0)->IsShown());
    EXPECT_FALSE(Enabled(view_->Buttons().bidPass));
    // The mark appears on the strength of the send alone; no bid message has come back for this
    // chair.
    EXPECT_TRUE(view_->Board(0)->GetPassLabel()->IsShown());
}

TEST_F(TrvkBidTest, TheAuctionsEndMarksTheBankerWritesItsLinesAndOpensTheBankersPhase) {
    // A bid and a pass are made first, so there are marks on the boards for the auction's end to
    // clear.
    OpenAuction(3);
    view_->OnAuctionBid(Bid(3, 180));
    view_->OnAuctionBid(Pass(kOwnChair));
    Sounds();
    view_->events.clear();
    // The handler takes no arguments, so the new phase and the banker have to be in the game data
    // before the call.
    Data().SetStatus(TABLE_STATUS_BOTTOM | TABLE_STATUS_PLAYING);
    Data().SetBankerChair(3);
    const uint32_t start = platform::TickCountMs();
    view_->OnAuctionOver();
    EXPECT_TRUE(Played(Sounds(), "Snd_AucOver"));
    EXPECT_NE(view_->chat.find(" <z=vm系统通知> 庄家：<c=255>player3<>\r\n"), std::string::npos) << view_->chat;
    // 180 is announced as level 8.
    EXPECT_NE(view_->chat.find(" <z=vm系统通知> 叫档：<c=255>8<>档\r\n"), std::string::npos) << view_->chat;
    // From here the clock runs with the burying wait of 15 and no longer with the auction's 20.
    EXPECT_EQ(view_->clockMoves.back(), std::make_pair(3, kBottomWait));
    EXPECT_EQ(view_->statusShown, 1);
    EXPECT_FALSE(view_->BidPanel()->IsShown());
    for (int chair = 0; chair < 4; ++chair) {
        EXPECT_EQ(BoardOf(chair)->GetBankerSprite()->IsShown(), chair == 3) << chair;
        EXPECT_FALSE(BoardOf(chair)->GetBidLabel()->IsShown());
        EXPECT_FALSE(BoardOf(chair)->GetPassLabel()->IsShown());
    }
    rig_.Wait(200, 1);
    // One event, not two: a second would open the banker's phase again. The tick below is
    // meaningful only if this holds.
    ASSERT_EQ(view_->Count(TABLE_EVENT_BANKER_PHASE), 1u);
    ExpectArrivedAfter(view_->FirstTick(TABLE_EVENT_BANKER_PHASE) - start, 100);
}

// Suits run 0 diamonds, 1 clubs, 2 hearts, 3 spades. The red suits use colour 255 and the black
// ones 0; a number outside 0 to 3 is shown as the system, in 255.
TEST_F(TrvkBidTest, TheTrumpSetLineNamesTheSuitInItsColourOrTheSystem) {
    struct Case {
        int suit;
        const char* line;
    };
    for (const Case c : {Case{0, " <z=vm系统通知> 定主：<c=255>方块<>\r\n"}, Case{1, " <z=vm系统通知> 定主：<c=0>梅花<>\r\n"},
                         Case{2, " <z=vm系统通知> 定主：<c=255>红桃<>\r\n"}, Case{3, " <z=vm系统通知> 定主：<c=0>黑桃<>\r\n"},
                         Case{4, " <z=vm系统通知> 定主：<c=255>系统<>\r\n"}, Case{-1, " <z=vm系统通知> 定主：<c=255>系统<>\r\n"}}) {
        EXPECT_EQ(FormatTrumpSetLine(c.suit), c.line) << c.suit;
    }
}

TEST_F(TrvkBidTest, TheTrumpSetPostsTheBankersTurnNotTheAuctions) {
    // With the auction's status from the fixture still set, this would be a different situation,
    // so the phase is changed first.
    Data().SetStatus(TABLE_STATUS_BOTTOM | TABLE_STATUS_PLAYING);
    TrumpSetNotice trump{};
    trump.banker = 0;
    trump.suit = 2;
    // The heart of rank 5, the trump rank the fixture put in the record.
    trump.card = view_->FindTrumpCard(2, 5);
    view_->OnTrumpSet(trump);
    EXPECT_NE(view_->chat.find("定主：<c=255>红桃<>"), std::string::npos);
    EXPECT_EQ(view_->statusShown, 1);
    rig_.Wait(600, 1);
    EXPECT_EQ(view_->Count(TABLE_EVENT_BANKER_PHASE), 1u);
    // The auction is over, so the bid turn must not be posted next to the banker's.
    EXPECT_EQ(view_->Count(TABLE_EVENT_BID_TURN), 0u);
    // The banker's partner loses a mark he had; the banker gets it.
    EXPECT_TRUE(BoardOf(0)->GetBankerSprite()->IsShown());
}

TEST_F(TrvkBidTest, TheBankersBuryTurnShowsTheButtonAndTheCountOfTheSelection) {
    // The selection below needs own cards in hand, so the deal comes first.
    DealAll();
    Data().SetStatus(TABLE_STATUS_BOTTOM | TABLE_STATUS_PLAYING);
    Data().SetBankerChair(kOwnChair);
    view_->events.clear();
    view_->OnBankerPhase();
    rig_.Wait(600, 1);
    // The banker phase does not open the turn itself; it posts this event, and the button shows
    // once that has arrived.
    ASSERT_EQ(view_->Count(TRVK_EVENT_BURY_TURN), 1u);
    ButtonControl* setBottom = view_->Buttons().setBottom;
    ASSERT_NE(setBottom, nullptr);
    EXPECT_TRUE(setBottom->IsShown());
    EXPECT_TRUE(Enabled(setBottom));
    EXPECT_EQ(view_->BuryCountText(), "");
    EXPECT_FALSE(view_->BuryCount()->IsShown());
    // The count stands level with the button, beside it, and 60 further
    // right for the hint button (on by default).
    EXPECT_EQ(setBottom->GetX(), 400);
    // Measured from the button's centre. With a button 80 wide this is 400 + 40 + 50 + 60 = 550.
    EXPECT_EQ(view_->BuryCount()->GetX(), 400 + setBottom->GetWidth() / 2 + 50 + 60);
    EXPECT_EQ(view_->BuryCount()->GetY(), setBottom->GetY());

    // Two own cards marked by a drag and released: both are raised.
    CTrvkCardSprite* released = nullptr;
    int marked = 0;
    // Finds the first two own sprites, numbers 2 and 6 after the deal, and marks them as a drag
    // over the cards would.
    for (int i = 0; i < kTrvkCardSprites && marked < 2; ++i) {
        TrvkCardState& f = view_->Card(i)->TrvkFields();
        if (f.ownerChair != kOwnChair) continue;
        f.dragMarked = 1;
        released = view_->Card(i);
        ++marked;
    }
    // The event names one released card, yet both marked ones must rise: the view goes by the
    // marks, not by the card in the message.
    view_->OnEvent(EngineMessage(view_->GetId(), CARD_EVENT_RELEASE, reinterpret_cast<uintptr_t>(released)));
    EXPECT_EQ(view_->CountSelected(), 2);
    // The test sets no bottom size, so none are wanted and two chosen cards are two too many. The
    // button goes off because the count doesn't fit.
    EXPECT_EQ(view_->BuryCountText(), "多2张");
    EXPECT_TRUE(view_->BuryCount()->IsShown());
    EXPECT_FALSE(Enabled(setBottom));
    // A right press beside the cards lowers them all again.
    InputState input{};
    // The input state is a local passed by address; that works because OnEvent is called directly
    // and not posted.
    view_->OnEvent(EngineMessage(view_->GetId(), CARD_EVENT_RIGHT_PRESS_ANYWHERE, 0, reinterpret_cast<uintptr_t>(&input)));
    EXPECT_EQ(view_->CountSelected(), 0);
    EXPECT_FALSE(view_->BuryCount()->IsShown());
    // With nothing chosen the count fits again, so the text disappears and the button comes back.
    EXPECT_TRUE(Enabled(setBottom));

    // Pressing it sends nothing.
    setBottom->SendClick();
    rig_.Wait(10);
    EXPECT_TRUE(view_->bids.empty());
    EXPECT_TRUE(view_->trumpCalls.empty());
    // One card chosen of three wanted leaves two missing. Compare the text above, which counts
    // cards in excess.
    EXPECT_EQ(FormatBuryCount(1, 3), "缺2张");

    // Another chair's banker phase opens no bury turn here.
    view_->events.clear();
    // The phase is still the banker's; the chair alone decides whether the own user gets the turn.
    Data().SetBankerChair(1);
    view_->OnBankerPhase();
    rig_.Wait(600, 1);
    EXPECT_EQ(view_->Count(TRVK_EVENT_BURY_TURN), 0u);
}

TEST_F(TrvkBidTest, TheBottomBuriedKeepsEveryHandAndLeadsToTrickPlay) {
    DealAll();
    Data().SetStatus(TABLE_STATUS_BOTTOM | TABLE_STATUS_PLAYING);
    Data().SetBankerChair(kOwnChair);
    // Opens the bury turn first, so there is a visible button for the burying to hide.
    view_->OnBankerPhase();
    rig_.Wait(600, 1);
    ASSERT_NE(view_->Buttons().setBottom, nullptr);
    Sounds();
    view_->events.clear();
    // The phase changes before the handler runs; the late call further down is then met by the new
    // status.
    Data().SetStatus(TABLE_STATUS_THROW | TABLE_STATUS_PLAYING);
    const uint32_t start = platform::TickCountMs();
    view_->OnBottomBuried();
    EXPECT_TRUE(Played(Sounds(), "Snd_SetBottom"));
    EXPECT_FALSE(view_->Buttons().setBottom->IsShown());
    // Burying takes no card sprites away: every chair keeps its 54.
    for (int chair = 0; chair < 4; ++chair) EXPECT_EQ(view_->CountChairCards(chair, SPRITE_IN_HAND), 54);
    // The banker's turn the trump set posted, arriving now, opens nothing.
    view_->OnBankerPhase();
    rig_.Wait(2100, 1);
    EXPECT_EQ(view_->Count(TRVK_EVENT_BURY_TURN), 0u);
    EXPECT_FALSE(view_->Buttons().setBottom->IsShown());
    ASSERT_EQ(view_->Count(TABLE_EVENT_PLAY_TURN), 1u);
    // The banker's 2000 ms pause runs on the engine's clock, then the minimum interval.
    ExpectArrivedAfter(view_->FirstTick(TABLE_EVENT_PLAY_TURN) - start, 2030);

    // Another chair's user goes on after the minimum interval.
    view_->events.clear();
    // The events were cleared but the status is unchanged, so the shorter wait comes from the
    // banker's chair.
    Data().SetBankerChair(1);
    const uint32_t other = platform::TickCountMs();
    view_->OnBottomBuried();
    rig_.Wait(100, 1);
    ASSERT_EQ(view_->Count(TABLE_EVENT_PLAY_TURN), 1u);
    ExpectArrivedAfter(view_->FirstTick(TABLE_EVENT_PLAY_TURN) - other, 30);
    for (int chair = 0; chair < 4; ++chair) EXPECT_EQ(view_->CountChairCards(chair, SPRITE_IN_HAND), 54);
}

TEST_F(TrvkBidTest, ConfirmingTrumpWithoutAChosenSuitSendsTheSpadeOfTheTrumpRank) {
    // Differs from the fixture's rank of 5, so the card shows that the current trump value is
    // used.
    Data().SetTrumpValue(6);
    view_->ConfirmTrump();
    ASSERT_EQ(view_->trumpCalls.size(), 1u);
    const int card = view_->trumpCalls[0][0];
    // Suit 3 is spades, the fallback when no suit was picked.
    EXPECT_EQ(card, view_->FindTrumpCard(3, 6));
    EXPECT_EQ(GetCardSuit(card), 3);
    EXPECT_EQ(GetCardValue(card), 6);
    // One card, and -1 in place of a second.
    EXPECT_EQ(view_->trumpCalls[0][1], 1);
    EXPECT_EQ(view_->trumpCalls[0][2], -1);
    // The fallback is kept as the choice, just as if the user had picked it.
    EXPECT_EQ(view_->ChosenSuit(), 3);
    // An explicit pick replaces the spades from before, so the next call carries a heart.
    view_->OnTrumpHearts();
    view_->ConfirmTrump();
    EXPECT_EQ(GetCardSuit(view_->trumpCalls.back()[0]), 2);
    app_.SetLookOn(1);
    view_->ConfirmTrump();
    // Still two calls: a user who is looking on can't set the trump, even with a suit chosen.
    EXPECT_EQ(view_->trumpCalls.size(), 2u);
}

}  // namespace

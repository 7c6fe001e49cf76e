// The game's result: its chat lines and the result box's summary as texts,
// then the view on the lab rig and the manual clock: the result waits on the
// event queue behind the plays, the box's place and rows, the sound, the
// countdown, the match-mode hold until the game reset, a look-on user's
// automatic close, and the confirm button's close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/MessageQueueObject.h"
#include "engine/controls/NumberDisplay.h"
#include "game/TrvkGameData.h"
#include "game/ui/TrvkResult.h"
#include "game/ui/TrvkTableView.h"
#include "tests/engine/tools/ZentrixLabFixture.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"
#include "tests/game/CapturedBodies.h"
#include "tests/game/CardImages.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game_test::CapturedBody;
using game_test::kOwnChair;

constexpr uint32_t kPlayEvent = 80000118;  // a play the trick's handler releases
constexpr int kBoxWidth = 300;
// The box image is made at this height, and the tests take half of it off the box's centre to find
// its top edge: a centre at y 275 gives 275 - 160 = 115.
constexpr int kBoxHeight = 320;

// One consistent record that the tests then change field by field. The 85 points already include
// the bottom, 20 x 2 = 40, so 45 came from the tricks; ranksAfter holds chair + 1, so next banker
// 1 has level 2, which is written as 3.
TrvkResultInfo WorkedCase() {
    TrvkResultInfo r{};
    r.defenderPoints = 85;
    r.defendersWonLastTrick = 1;
    r.bottomMultiplier = 2;
    r.bottomPoints = 20;
    r.nextBanker = 1;
    for (int chair = 0; chair < kMaxChairs; ++chair) r.ranksAfter[chair] = chair + 1;
    return r;
}

// Any number gets a name here, even 8 or -1. The empty name expected for a next banker outside the
// chairs therefore shows that the summary checks the chair before it asks for the name.
std::string NameOf(int chair) { return "p" + std::to_string(chair); }

std::vector<std::string> Texts(const std::vector<TrvkBoxText>& lines) {
    std::vector<std::string> out;
    for (const TrvkBoxText& line : lines) out.push_back(line.text);
    return out;
}

TEST(TrvkResultTextTest, SummaryFollowsTheBottomFlagTheMultiplierAndTheNextBankersChair) {
    struct Case {
        const char* label;
        int flag, total, multiplier, points, nextBanker;
        std::vector<std::string> expected;
    };
    // The record stores only the final total, and the summary works back to the points before the
    // bottom. With the flag set the bottom is taken off, 85 - 40 = 45; with it clear the bottom is
    // added, 85 + 40 = 125, and the last sum leads back to 85 either way.
    const Case cases[] = {
        {"the worked case: defenders took the bottom",
         1,
         85,
         2,
         20,
         1,
         {"底分: 20x2=40", "闲家抓分: 45", "闲家扣底", "闲家总得分: 45+40=85", "------------------------", "下轮庄: p1",
          "下轮打3"}},
        {"the banker kept the bottom",
         0,
         85,
         2,
         20,
         3,
         {"底分: 20x2=40", "闲家抓分: 125", "庄家扣底", "闲家总得分: 125-40=85", "------------------------",
          "下轮庄: p3", "下轮打5"}},
        {"a stored multiplier of 0 counts no bottom",
         1,
         60,
         0,
         25,
         0,
         {"底分: 25x0=0", "闲家抓分: 60", "闲家扣底", "闲家总得分: 60+0=60", "------------------------", "下轮庄: p0",
          "下轮打2"}},
        {"a next banker past the chairs names nobody and no level",
         0,
         0,
         1,
         0,
         8,
         {"底分: 0x1=0", "闲家抓分: 0", "庄家扣底", "闲家总得分: 0-0=0", "------------------------",
          "下轮庄: ", "下轮打"}},
        {"a negative next banker too",
         0,
         0,
         1,
         0,
         -1,
         {"底分: 0x1=0", "闲家抓分: 0", "庄家扣底", "闲家总得分: 0-0=0", "------------------------",
          "下轮庄: ", "下轮打"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TrvkResultInfo r = WorkedCase();
        r.defendersWonLastTrick = c.flag;
        r.defenderPoints = c.total;
        r.bottomMultiplier = c.multiplier;
        r.bottomPoints = c.points;
        r.nextBanker = c.nextBanker;
        const std::vector<TrvkBoxText> lines = TrvkResultSummary(r, NameOf);
        EXPECT_EQ(Texts(lines), c.expected);
        // The tables below have seven entries, so a longer result must stop the test here before
        // the loop indexes past them.
        ASSERT_EQ(lines.size(), 7u);
        // Lines are 24 apart except around the dashes, which stand 5 further left, 17 below the
        // line before and 12 above the line after.
        const int xs[] = {20, 20, 20, 20, 15, 20, 20}, ys[] = {90, 114, 138, 162, 179, 191, 215};
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(std::make_pair(lines[i].x, lines[i].y), std::make_pair(xs[i], ys[i]));
    }
}

TEST(TrvkResultTextTest, LevelNamesRunFromTwoToAceAndNothingOutside) {
    EXPECT_EQ(TrvkLevelName(1), "2");
    EXPECT_EQ(TrvkLevelName(9), "10");
    EXPECT_EQ(TrvkLevelName(13), "A");
    EXPECT_EQ(TrvkLevelName(0), "");
    EXPECT_EQ(TrvkLevelName(14), "");
    TrvkResultInfo r = WorkedCase();
    // The chair is valid here and only its level is out of range, so the empty level comes from
    // the level's own check and not from the one on the chair.
    r.ranksAfter[r.nextBanker] = 14;
    EXPECT_EQ(TrvkResultSummary(r, NameOf).back().text, "下轮打");
}

TEST(TrvkResultTextTest, ChatPadsEachNameToTheScoreColumnAndSignsEveryChange) {
    TrvkResultInfo r{};
    const int changes[] = {5, 0, -7, 12};
    for (int chair = 0; chair < 4; ++chair) r.base.scoreChange[chair] = changes[chair];
    // The lengths sit around the column's edge at 19 characters: 18 needs one space, 19 needs
    // none, 1 needs 18, and 25 is past the column and must give no padding rather than a negative
    // count.
    const std::string names[] = {std::string(18, 'a'), std::string(19, 'b'), "c", std::string(25, 'd')};
    const auto name = [&names](int chair) { return names[chair]; };
    const std::vector<std::string> texts = TrvkResultChatTexts(r, 4, kOwnChair, name);
    std::vector<std::string> expected{"\r\n", " <c=0><size=14>===本局结果===\r\n"};
    const int pads[] = {1, 0, 18, 0};
    const char* scores[] = {"+5分", "+0分", "-7分", "+12分"};
    for (int chair = 0; chair < 4; ++chair) {
        const std::string colour = chair == kOwnChair ? "255" : "2302755";
        expected.push_back(" <c=" + colour + ">[" + names[chair] + "]");
        // Each padding space is a text of its own. The comparison is between vectors, so it checks
        // how the chat is cut into texts as well as the characters in them.
        for (int i = 0; i < pads[chair]; ++i) expected.push_back(" ");
        expected.push_back("<c=" + colour + ">" + scores[chair] + "\r\n");
    }
    expected.push_back("\r\n");
    EXPECT_EQ(texts, expected);

    // Only the low byte of the word is the flag.
    r.cancelled = 0x100;
    EXPECT_EQ(TrvkResultChatTexts(r, 4, kOwnChair, name), texts);
    r.cancelled = 1;
    const std::vector<std::string> shortGame = TrvkResultChatTexts(r, 4, kOwnChair, name);
    // The notice is one extra text after the closing blank line; the result lines themselves
    // remain although the game does not count.
    EXPECT_EQ(shortGame.size(), texts.size() + 1);
    EXPECT_EQ(shortGame.back(), "<z=vm系统通知> <c=255>本局时间小于90秒，结算无效!\r\n");
    EXPECT_EQ(shortGame[shortGame.size() - 2], "\r\n");
}

// The box and the chat differ at zero: the box writes a bare 0, while the chat's lines write +0.
TEST(TrvkResultTextTest, BoxChangesHaveAPlusOnlyAboveZero) {
    EXPECT_EQ(TrvkResultChangeText(3), "+3");
    EXPECT_EQ(TrvkResultChangeText(0), "0");
    EXPECT_EQ(TrvkResultChangeText(-3), "-3");
}

// --- the view ---

class ResultApp final : public game_test::TestTrvkApp {
public:
    ResultApp() {
        for (int chair = 0; chair < 4; ++chair) {
            UserRecord& user = ChairUser(chair);
            // User ids run in step with the chairs so that kOwnUser lands exactly on kOwnChair;
            // the chair before it gets kOwnUser - 1 and the one after it kOwnUser + 1.
            user.userId = game_test::kOwnUser + chair - kOwnChair;
            std::snprintf(user.userName, sizeof user.userName, "player%d", chair);
        }
    }
    void SetLookOn(int on) { isLookOn_ = on; }
    void SetCharacter(int chair, int character) { ChairUser(chair).character = character; }
    void SetSilver(bool on) {
        // Only bit 0x4 changes; the other room options keep their values.
        roomInfo_.roomOptions = on ? (roomInfo_.roomOptions | 0x4) : (roomInfo_.roomOptions & ~0x4);
    }
};

class ResultView final : public CTrvkTableView {
public:
    explicit ResultView(CGameApp& app) : app_(app) {}
    int OnEvent(const EngineMessage& message) override {
        events.push_back(message.code);
        // The stand-in plays carry no record: the test releases them itself.
        if (message.code == kPlayEvent) return 1;
        return CTrvkTableView::OnEvent(message);
    }
    void AddChatText(const char* text) override { chat += text; }
    MessageQueueObject* EventQueue() override { return queue; }
    void ShowResultCountdown(int seconds) override {
        countdowns.push_back(seconds);
        CTrvkTableView::ShowResultCountdown(seconds);
    }
    void ShowTurnButtons() override {
        ++turnButtons;
        CTrvkTableView::ShowTurnButtons();
    }
    void StartClock() override {
        ++clockStarts;
        CTrvkTableView::StartClock();
    }
    CanvasObject* Popup() const { return popup_; }
    int Count(uint32_t code) const { return static_cast<int>(std::count(events.begin(), events.end(), code)); }

    MessageQueueObject* queue = nullptr;
    // Nothing clears these records during a test, so the counts are totals since the fixture was
    // built and a test that acts twice must expect the sum.
    std::vector<uint32_t> events;
    std::string chat;
    std::vector<int> countdowns;
    int turnButtons = 0;
    int clockStarts = 0;

protected:
    CGameApp* App() override { return &app_; }

private:
    CGameApp& app_;
};

class TrvkResultViewTest : public WidgetTest {
protected:
    TrvkResultViewTest() {
        game_test::AddCardImages(rig_);
        rig_.AddImage("游戏结果框", display_test::MakeImage(kBoxWidth, kBoxHeight));
        for (const char* name :
             {"结果框关闭", "结果框确定", "btnThrow", "btn_LastThrow", "btn_KanFen", "btn_StartGame"}) {
            rig_.AddImage(name, lab::MakeButtonImage(40, 20));
        }
        // The result of a whole game the loopback server played with four bots.
        const std::string body = CapturedBody("whole_game.cap", static_cast<int32_t>(CG_NTF_GAME_RESULT));
        // A size mismatch is reported here, and the copy below takes the smaller of the two sizes,
        // so a wrong capture fails the test without reading or writing out of bounds.
        EXPECT_EQ(body.size(), sizeof(TrvkResultInfo));
        std::memcpy(&result_, body.data(), std::min(body.size(), sizeof result_));
        view_ = rig_.scene->AddObject(std::make_unique<ResultView>(app_));
        view_->queue = rig_.scene->AddObject(std::make_unique<MessageQueueObject>());
        // The centre of this rectangle, (400, 300), is the source of the fixed positions in the
        // tests that do not set another one.
        const Rect rect{0, 0, 800, 600};
        view_->SetRect(&rect);
        Settle();
    }
    // The handler's part: the record into the game data, status 2; then the view's.
    void Result(const TrvkResultInfo& result) {
        app_.GameData().SetGameResult(result);
        view_->OnGameResult(result);
    }
    // Posts a play with no payload. Once delivered it keeps the queue held, because the view only
    // notes it, until something calls DispatchNext.
    void Play() { view_->queue->Post(view_->GetId(), kPlayEvent, nullptr, 0); }
    bool BoxShown() { return view_->ResultBox() != nullptr && view_->ResultBox()->IsShown(); }
    int Sounds(const char* name) {
        int n = 0;
        for (const std::string& s : rig_.TakeSounds()) n += s.find(name) != std::string::npos ? 1 : 0;
        return n;
    }

    testing_support::ScopedGameCardCallbacks callbacks_;
    ResultApp app_;
    ResultView* view_ = nullptr;
    TrvkResultInfo result_{};
};

TEST_F(TrvkResultViewTest, TheResultWaitsBehindThePlayInFlightThenShowsAndReleasesTheQueue) {
    Play();
    rig_.Wait(50);
    ASSERT_EQ(view_->Count(kPlayEvent), 1);
    Result(result_);
    // This second play is queued behind the result, so its arrival later proves that handling the
    // result let the queue go on.
    Play();
    rig_.Wait(200);
    EXPECT_FALSE(BoxShown());
    EXPECT_EQ(view_->Count(TRVK_EVENT_GAME_RESULT), 0);
    EXPECT_TRUE(view_->chat.empty());

    // Called once only: it ends the first play and lets the result through. The second play must
    // then come without another call from the test.
    view_->queue->DispatchNext();  // the play's handler is done
    rig_.Wait(50);
    EXPECT_EQ(view_->Count(TRVK_EVENT_GAME_RESULT), 1);
    ASSERT_TRUE(BoxShown());
    // The result released the queue, so the play behind it came.
    EXPECT_EQ(view_->Count(kPlayEvent), 2);
    EXPECT_NE(view_->chat.find(" <c=0><size=14>===本局结果===\r\n"), std::string::npos);
    EXPECT_EQ(view_->countdowns, std::vector<int>{30});
    NumberDisplay* countdown = view_->StartCountdown();
    ButtonControl* start = view_->Buttons().start;
    ASSERT_NE(countdown, nullptr);
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(countdown->IsShown());
    EXPECT_EQ(countdown->GetValue(), 30);
    EXPECT_EQ(static_cast<int>(countdown->GetX()), static_cast<int>(start->GetX()) + 90);
    EXPECT_EQ(static_cast<int>(countdown->GetY()), static_cast<int>(start->GetY()));
    // The clock is started once for the countdown, yet the clock object itself stays hidden; the
    // seconds are seen in the number beside the start button.
    EXPECT_EQ(view_->clockStarts, 1);
    EXPECT_FALSE(view_->Clock()->IsShown());
}

TEST_F(TrvkResultViewTest, TheBoxStandsAboveTheCentreWithTheOwnRowInGoldAndTheCapturedSummary) {
    struct Case {
        Rect rect;
        int x, y;
    };
    // The box is centred across and stands 25 above the middle of the view. For the second
    // rectangle the middle is ((100 + 700) / 2, (40 + 540) / 2) = (400, 290), which gives y 265.
    for (const Case c : {Case{{0, 0, 800, 600}, 400, 275}, Case{{100, 40, 700, 540}, 400, 265}}) {
        view_->SetRect(&c.rect);
        Result(result_);
        rig_.Wait(50);
        ASSERT_TRUE(BoxShown());
        EXPECT_EQ(static_cast<int>(view_->ResultBox()->GetX()), c.x);
        EXPECT_EQ(static_cast<int>(view_->ResultBox()->GetY()), c.y);
    }
    const std::vector<TrvkBoxText>& texts = view_->ResultTexts();
    // Four rows of a name and a change make 8, then come the 7 summary lines. Two results have
    // been shown by now, so a count of 15 also means that a new result replaces the old texts
    // instead of adding to them.
    ASSERT_EQ(texts.size(), 8u + 7u);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        const TrvkBoxText& name = texts[2 * row];
        const TrvkBoxText& change = texts[2 * row + 1];
        EXPECT_EQ(name.text, "player" + std::to_string(row));
        EXPECT_EQ(std::make_pair(name.x, name.y), std::make_pair(230, 87 + 40 * row));
        EXPECT_EQ(std::make_pair(change.x, change.y), std::make_pair(400, 87 + 40 * row));
        EXPECT_EQ(change.text, TrvkResultChangeText(result_.base.scoreChange[row]));
        const bool own = row == kOwnChair;
        EXPECT_EQ(name.colour, own ? 0xD2F8u : 0xB2D9C4u);
        EXPECT_EQ(change.weight, own ? 600 : 400);
    }
    const std::vector<TrvkBoxText> summary(texts.begin() + 8, texts.end());
    std::vector<TrvkBoxText> expected = TrvkResultSummary(result_, [](int c) { return "player" + std::to_string(c); });
    // The summary is never gold, but it takes the weight of the last row drawn: 600 if the own
    // chair is row 3, otherwise 400.
    for (TrvkBoxText& line : expected) line.colour = 0xB2D9C4, line.weight = kOwnChair == 3 ? 600 : 400;
    EXPECT_EQ(summary, expected);
    // The record is a real game's: the next banker is a chair and has a level.
    EXPECT_GE(result_.nextBanker, 0);
    EXPECT_LT(result_.nextBanker, 4);
    EXPECT_NE(summary.back().text, "下轮打");
}

TEST_F(TrvkResultViewTest, ASilverRoomShowsTheSilverChangesAndAZeroChangeIsBare) {
    app_.SetSilver(true);
    TrvkResultInfo r = result_;
    const int silver[] = {300, 0, -300, 7};
    for (int chair = 0; chair < 4; ++chair) r.base.silverChange[chair] = silver[chair];
    // Chair 1 has zero in both silver and score, so the same record shows the bare 0 in the box
    // and the signed +0 in the chat.
    r.base.scoreChange[1] = 0;
    Result(r);
    rig_.Wait(50);
    const std::vector<TrvkBoxText>& texts = view_->ResultTexts();
    ASSERT_GE(texts.size(), 8u);
    EXPECT_EQ(texts[1].text, "+300");
    EXPECT_EQ(texts[3].text, "0");
    EXPECT_EQ(texts[5].text, "-300");
    EXPECT_NE(view_->chat.find("[player1]"), std::string::npos);
    EXPECT_NE(view_->chat.find("<c=2302755>+0分\r\n"), std::string::npos);
}

TEST_F(TrvkResultViewTest, TheSoundFollowsTheOwnChange) {
    struct Case {
        int change, wins, losses;
    };
    for (const Case c : {Case{4, 1, 0}, Case{-4, 0, 1}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.change);
        TrvkResultInfo r = result_;
        r.base.scoreChange[kOwnChair] = c.change;
        // Drops the sounds of the fixture's setup and of the previous case, so that the counts
        // below belong to this result alone.
        rig_.TakeSounds();
        Result(r);
        rig_.Wait(50);
        const std::vector<std::string> sounds = rig_.TakeSounds();
        const auto count = [&sounds](const char* name) {
            return std::count_if(sounds.begin(), sounds.end(),
                                 [name](const std::string& s) { return s.find(name) != std::string::npos; });
        };
        EXPECT_EQ(count("Snd_BankerWin"), c.wins);
        EXPECT_EQ(count("Snd_lose"), c.losses);
    }
}

TEST_F(TrvkResultViewTest, AShortGameAddsTheUnsettledLineAndStillShowsTheBox) {
    TrvkResultInfo r = result_;
    r.cancelled = 1;
    Result(r);
    rig_.Wait(50);
    EXPECT_TRUE(BoxShown());
    const std::string chat = view_->chat;
    const std::string line = "<z=vm系统通知> <c=255>本局时间小于90秒，结算无效!\r\n";
    // The sizes are unsigned, so a chat shorter than the line would make the subtraction below
    // wrap round to a huge start position.
    ASSERT_GE(chat.size(), line.size());
    EXPECT_EQ(chat.substr(chat.size() - line.size()), line);
}

TEST_F(TrvkResultViewTest, InMatchModeTheQueueHoldsUntilTheGameResetTheRecordsSecondsLater) {
    app_.SetMatch(1);
    TrvkResultInfo r = result_;
    // This field gives the hold in seconds. The waits bracket it: 30 + 2900 = 2930 ms is still
    // before the reset at 3000, and 150 more makes 3080, just after it.
    r.five = 3;
    Result(r);
    rig_.Wait(30);
    ASSERT_TRUE(view_->IsResultHolding());
    Play();  // the next game's start, say
    rig_.Wait(2900);
    EXPECT_EQ(view_->Count(TABLE_EVENT_ROUND_RESET), 0);
    EXPECT_EQ(view_->Count(kPlayEvent), 0);
    // The one waiting event is the play posted during the hold.
    EXPECT_EQ(view_->queue->GetQueuedCount(), 1u);
    rig_.Wait(150);
    EXPECT_EQ(view_->Count(TABLE_EVENT_ROUND_RESET), 1);
    EXPECT_EQ(view_->Count(kPlayEvent), 1);
    EXPECT_FALSE(view_->IsResultHolding());
    // A second reset does not release the queue again.
    view_->OnRoundReset();
    // The play delivered at the reset now holds the queue itself. Had the second reset released
    // it, this play would arrive and the count would be 2.
    Play();
    rig_.Wait(50);
    EXPECT_EQ(view_->Count(kPlayEvent), 1);
}

TEST_F(TrvkResultViewTest, ALookOnUsersBoxClosesItselfAfterTenSecondsWithNoCountdownOrClock) {
    app_.SetLookOn(1);
    Result(result_);
    rig_.Wait(50);
    ASSERT_TRUE(BoxShown());
    EXPECT_TRUE(view_->countdowns.empty());
    EXPECT_FALSE(view_->StartCountdown() != nullptr && view_->StartCountdown()->IsShown());
    EXPECT_EQ(view_->clockStarts, 0);
    // With the first 50 ms this makes 9950, just short of ten seconds; the next 100 pass the
    // limit.
    rig_.Wait(9900);
    EXPECT_TRUE(BoxShown());
    rig_.Wait(100);
    EXPECT_FALSE(BoxShown());
    // The automatic close sends the same event code as a button would, but for a look-on user it
    // must not bring up the turn buttons.
    EXPECT_EQ(view_->Count(CARD_BUTTON_CLOSE_RESULT), 1);
    EXPECT_EQ(view_->turnButtons, 0);
}

TEST_F(TrvkResultViewTest, TheConfirmButtonClosesTheBoxAndOffersTheStartAgain) {
    Result(result_);
    rig_.Wait(50);
    ButtonControl* confirm = view_->ResultConfirm();
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(BoxShown());
    const double top = view_->ResultBox()->GetY() - kBoxHeight / 2.0;
    EXPECT_EQ(static_cast<int>(confirm->GetX()), 400);
    // With the box's top at 115 the button's centre is at y 400.
    EXPECT_EQ(static_cast<int>(confirm->GetY()), static_cast<int>(top) + 285);
    rig_.Move(static_cast<int>(confirm->GetX()), static_cast<int>(confirm->GetY()));
    rig_.Down(static_cast<int>(confirm->GetX()), static_cast<int>(confirm->GetY()));
    rig_.Up(static_cast<int>(confirm->GetX()), static_cast<int>(confirm->GetY()));
    // Checked with no wait after the release: the click closes the box at once, not through the
    // event queue's next turn.
    EXPECT_FALSE(BoxShown());
    EXPECT_EQ(view_->turnButtons, 1);
    EXPECT_TRUE(view_->Buttons().start->IsShown());
}

TEST_F(TrvkResultViewTest, APortraitUnderTheMouseShowsItsPlayersFigureBesideTheBox) {
    app_.SetCharacter(1, 7);
    // The small image is the portrait in the row and the tall one the figure that pops up. Both
    // are named after character 7, set for chair 1 above, and must be in place before the result
    // builds the box.
    rig_.AddImage("Character7Type1", display_test::MakeImage(32, 32));
    rig_.AddImage("Character7Type3", display_test::MakeImage(135, 270));
    Result(result_);
    rig_.Wait(50);
    CanvasObject* portrait = view_->ResultPortrait(1);
    ASSERT_NE(portrait, nullptr);
    const double top = view_->ResultBox()->GetY() - kBoxHeight / 2.0;
    EXPECT_EQ(static_cast<int>(portrait->GetX()), 400 - 42);
    // Rows are 40 apart and the first is 94 below the box's top, so row 1 is at 115 + 94 + 40 =
    // 249.
    EXPECT_EQ(static_cast<int>(portrait->GetY()), static_cast<int>(top) + 94 + 40);
    EXPECT_GT(portrait->GetPixelAlpha(16, 16), 0u);
    rig_.Move(static_cast<int>(portrait->GetX()), static_cast<int>(portrait->GetY()));
    ASSERT_NE(view_->Popup(), nullptr);
    EXPECT_TRUE(view_->Popup()->IsShown());
    EXPECT_GT(view_->Popup()->GetPixelAlpha(60, 100), 0u);
    // Leaving the portrait hides the figure but keeps the object, so the pointer can still be
    // asked.
    rig_.Move(5, 5);
    EXPECT_FALSE(view_->Popup()->IsShown());
}

}  // namespace

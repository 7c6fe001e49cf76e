// The game's side panel in the frame lab's client on the null backend, the
// manual clock and the plain stand-in skin: the bars' column from y = 32 and
// its heights, match mode, the chat view's text box, the welcome line, the
// nine phrases and the splitter's arrow.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/controls/ScrollBarControl.h"
#include "engine/controls/NumberDisplay.h"
#include "frame/GameApp.h"
#include "frame/ui/ChatBox.h"
#include "frame/ui/InputBar.h"
#include "frame/ui/MatchListBar.h"
#include "frame/ui/RichNoticeView.h"
#include "game/TrvkVoices.h"
#include "platform/Window.h"
#include "game/ui/TrvkChatBox.h"
#include "game/ui/TrvkScoreBar.h"
#include "game/ui/TrvkSplitterBar.h"
#include "game/ui/TrvkSubSystem.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"
#include "tests/frame/tools/FrameSession.h"
#include "tests/game/GameTestSupport.h"

namespace {

class LabPanel final : public CTrvkSubSystem {
public:
    int downloads = 0;

protected:
    void StartNoticeDownload() override { ++downloads; }
    // The game application's rule on the lab's window.
    bool IsSmallWindow() override {
        CGameApp* app = GetGameApp();
        CGameFrame* frame = app != nullptr ? app->GetGameFrame() : nullptr;
        return frame != nullptr && frame->GetScreenWidth() <= 800;
    }
};

class TrvkSubSystemTest : public ::testing::Test {
protected:
    void Start(int workWidth = 1280, bool isMatch = false, int workHeight = 800) {
        framelab::Options options;
        options.programDir = TRVK_PLAIN_SKIN_HOME;
        options.isNullBackend = true;
        options.workWidth = workWidth;
        options.workHeight = workHeight;
        options.isMatch = isMatch;
        options.makeSubSystem = [this](framelab::Session&) {
            auto panel = std::make_unique<LabPanel>();
            panel_ = panel.get();
            return panel;
        };
        s_.reset();  // one session at a time
        s_ = std::make_unique<framelab::Session>(options);
        std::string error;
        ASSERT_TRUE(s_->Start(error)) << error;
        s_->TakeTrace();
    }
    int Setting(uint32_t key) { return panel_->GetIntSetting(key); }
    Rect RectOf(const char* name) {
        Rect r;
        if (auto* panel = dynamic_cast<PanelObject*>(panel_->FindBar(name))) panel->GetRect(&r);
        return r;
    }
    int ImageHeight(const char* name) {
        ImageRef image;
        panel_->GetImage(&image, name, 0);
        return image.height;
    }

    std::unique_ptr<framelab::Session> s_;
    LabPanel* panel_ = nullptr;
};

TEST_F(TrvkSubSystemTest, BarsStartAt32AndTheBackdropAndChatBoxFollowTheScenesOwnTop) {
    Start();
    ASSERT_TRUE(s_->Frame()->IsMaximized());
    CTrvkScoreBar* score = panel_->GetTrvkScoreBar();
    ASSERT_NE(score, nullptr);
    const int hAdv = panel_->GetAdvertBarHeight(), hScore = panel_->GetScoreBarHeight();
    const int hUl = panel_->GetUserListBarHeight(), hIn = panel_->GetInputBarHeight();
    EXPECT_EQ(hScore, 4 * Setting(50009) + Setting(50008) + 1 + Setting(50011));
    EXPECT_EQ(hUl, ImageHeight("SystemUserListBar") + 4 * ImageHeight("UserListBlock") + Setting(50011));
    for (const int top : {25, 10}) {
        SCOPED_TRACE(top);
        Rect scene;
        panel_->GetRect(&scene);
        scene.top = top;
        panel_->SetRect(&scene);
        const int W = scene.right - scene.left, H = scene.bottom - top;
        EXPECT_EQ(RectOf(kAdvertBarName).top, 32);
        EXPECT_EQ(RectOf(kAdvertBarName).right - RectOf(kAdvertBarName).left, W - 2);
        // Placed by integer centres: an odd height stands half a pixel higher.
        EXPECT_NEAR(score->GetTop(), 32 + hAdv, 0.5);
        EXPECT_DOUBLE_EQ(score->GetWidth(), W - 2);
        EXPECT_EQ(RectOf(kUserListBarName).top, 32 + hAdv + hScore);
        const CanvasObject* back = panel_->GetBackdrop();
        EXPECT_TRUE(back->IsShown());
        EXPECT_NEAR(back->GetTop(), top, 0.5);
        EXPECT_DOUBLE_EQ(back->GetHeight(), hScore + hUl + hAdv + (32 - top) + 2);
        const int hChat = H - hAdv - hScore - hUl - hIn - 1;
        EXPECT_EQ(panel_->GetChatBoxHeight(), hChat);
        const Rect chat = RectOf(kChatBoxName);
        EXPECT_EQ(chat.bottom - chat.top, hChat);
        EXPECT_EQ((chat.top + chat.bottom) / 2, 32 + H - hChat / 2 - hIn) << "the centre moves with 32 - top";
        EXPECT_EQ(RectOf(kInputBarName).bottom, scene.bottom);
    }
    // The chat view's text box.
    auto* box = dynamic_cast<CTrvkChatBox*>(panel_->GetChatBox());
    ASSERT_NE(box, nullptr);
    const Rect chat = RectOf(kChatBoxName);
    EXPECT_EQ(box->GetView()->GetMargins().x, 0);
    EXPECT_EQ(box->GetView()->GetMargins().y, 1);
    EXPECT_EQ(box->GetView()->GetViewWidth(), chat.right - chat.left - 12);
    EXPECT_EQ(box->GetView()->GetViewHeight(), chat.bottom - chat.top - 17);
}

TEST_F(TrvkSubSystemTest, TheScoreBarAndUserListHeightsFollowTheFrameAndTheWindow) {
    struct Case {
        int workWidth;
        bool isFitted;
        int rows;
        bool hasScrollRow;
    };
    for (const Case c : {Case{1280, false, 4, true}, Case{800, false, 2, true}, Case{1280, true, 2, false}}) {
        SCOPED_TRACE(c.workWidth);
        Start(c.workWidth);
        if (c.isFitted) s_->Window()->Place({100, 100, 1100, 700});
        s_->Wait(20);
        ASSERT_EQ(s_->Frame()->IsMaximized(), !c.isFitted);
        EXPECT_EQ(panel_->GetUserListBarHeight(),
                  ImageHeight("SystemUserListBar") + c.rows * ImageHeight("UserListBlock") + Setting(50011));
        EXPECT_EQ(panel_->GetScoreBarHeight(),
                  4 * Setting(50009) + Setting(50008) + 1 + (c.hasScrollRow ? Setting(50011) : 0));
    }
}

TEST_F(TrvkSubSystemTest, MatchModeHasNoScoreAdvertUserListOrBackdrop) {
    Start(1280, true);
    for (const char* name : {kScoreBarName, kAdvertBarName, kUserListBarName})
        EXPECT_EQ(panel_->FindBar(name), nullptr) << name;
    EXPECT_EQ(panel_->GetBackdrop(), nullptr);
    EXPECT_NE(panel_->FindBar(kMatchListBarName), nullptr);
    // Neither reaches a score bar; the match list's clock stays as it was.
    panel_->HideScoreBar();
    panel_->RefreshScores();
    EXPECT_EQ(panel_->GetMatchListBar()->GetClockAction(), 0u);
    EXPECT_EQ(panel_->OnEvent(EngineMessage(panel_->GetId(), CARD_BAR_EVENT_IGNORED, 1, 2)), 1);
}

TEST_F(TrvkSubSystemTest, TheWelcomeLineNamesTheTablePlusOneAndStartsTheNoticeDownload) {
    Start();
    panel_->OnReady();
    const std::string text = panel_->GetChatBox()->GetView()->GetPlainText();
    EXPECT_NE(text.find("欢迎来到"), std::string::npos);
    EXPECT_NE(text.find("您的位置： 第6桌"), std::string::npos) << "table 5 shows as 6";
    EXPECT_EQ(panel_->downloads, 1);
    // The phrases stand in the input bar in the table's order.
    const auto& phrases = panel_->GetInputBar()->GetPhrases();
    ASSERT_EQ(phrases.size(), 9u);
    for (int i = 0; i < kQuickChatPhraseCount; ++i) EXPECT_EQ(phrases[i], QuickChatPhraseTable[i]);
}

TEST_F(TrvkSubSystemTest, TheArrowCollapsesThePanelAndRestoresTheDefaultWidth) {
    Start();
    CGameFrame* frame = s_->Frame();
    auto* splitter = frame->AddObject(std::make_unique<CTrvkSplitterBar>(frame));
    ASSERT_NE(splitter, nullptr);
    frame->SetSidePanelWidth(300);
    const EngineMessage press(splitter->GetId(), CSplitterBar::kArrowPress);
    s_->TakeTrace();
    EXPECT_EQ(splitter->OnEvent(press), 1);
    EXPECT_EQ(splitter->IsCollapsed(), 1);
    EXPECT_EQ(frame->GetVisibleSidePanelWidth(), 0);
    EXPECT_EQ(s_->TakeTraceLines("sound"), std::vector<std::string>{"sound SndHitButton"});
    EXPECT_EQ(splitter->OnEvent(press), 1);
    EXPECT_EQ(splitter->IsCollapsed(), 0);
    EXPECT_EQ(frame->GetVisibleSidePanelWidth(), frame->GetDefaultSidePanelWidth());
    EXPECT_EQ(s_->TakeTraceLines("sound"), std::vector<std::string>{"sound SndHitButton"});
}

// The running client's screens: each bar below the one before it, the score
// total inside the score bar, and the chat view's scroll bar at the chat
// box's right edge with the text box the box's height, once enough lines
// need it.
TEST_F(TrvkSubSystemTest, TheBarsStackWithoutOverlapAndTheChatScrollBarStandsAtTheRightEdge) {
    for (const auto& [w, h] : {std::pair{1280, 800}, {1024, 768}, {1366, 768}, {1920, 1080}, {800, 600}}) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        Start(w, false, h);
        if (HasFatalFailure()) return;
        CTrvkScoreBar* score = panel_->GetTrvkScoreBar();
        ASSERT_NE(score, nullptr);
        testing_support::ScopedGameCardCallbacks callbacks;
        const int cards[] = {game_test::CardOf(3, 9), game_test::CardOf(2, 12)};  // a ten and a king: 20 points
        score->SetCards(cards, 2);
        for (int i = 0; i < 40; ++i) panel_->GetChatBox()->AppendLine("一行聊天的文字\r\n");
        // No layout after the lines: the bar that they need lays the view out itself.
        s_->Wait(1000);

        const Rect advert = RectOf(kAdvertBarName), users = RectOf(kUserListBarName), chat = RectOf(kChatBoxName);
        // Integer centres put an odd-height bar half a pixel up.
        EXPECT_LE(advert.bottom, score->GetTop() + 0.5);
        EXPECT_LE(score->GetBottom(), users.top);
        EXPECT_LE(users.bottom, chat.top);
        EXPECT_GT(users.bottom, users.top);
        const NumberDisplay* total = score->GetDigits(CTrvkScoreBar::kRed);
        ASSERT_TRUE(total->IsShown());
        EXPECT_LE(total->GetBottom(), score->GetBottom());
        EXPECT_GE(total->GetTop(), score->GetTop());
        EXPECT_LE(total->GetRight(), score->GetRight());
        EXPECT_LE(total->GetHeight(), ImageHeight("score_分"));

        CRichNoticeView* view = panel_->GetChatBox()->GetView();
        const ScrollBarControl* bar = view->GetVerticalBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->IsShown());
        const int boxW = chat.right - chat.left, boxH = chat.bottom - chat.top;
        EXPECT_EQ(view->GetViewHeight(), boxH - 17);
        EXPECT_EQ(view->GetViewWidth(), boxW - 12 - static_cast<int>(bar->GetWidth()));
        // The text box's right edge, then the bar's own 5 px to the right.
        EXPECT_DOUBLE_EQ(bar->GetRight(), chat.left + boxW - 12 + 5);
        // Centred on the text box's height (its arrows stand beyond its track).
        EXPECT_NEAR(bar->GetY(), chat.top + (boxH - 17) / 2.0, 0.5);
        EXPECT_GT(bar->GetHeight(), (boxH - 17) / 2);
        EXPECT_LE(bar->GetRight(), chat.right);
    }
}

}  // namespace

// Trick play flies a defenders' point card to the slot the side panel gives
// and lands it in the panel's score bar: the view finds the slots through the
// application's side panel (the bar alone is no slot giver, and a view that
// asked it flew nothing).
TEST_F(TrvkSubSystemTest, TrickPlaysPointCardsReachTheScoreBarThroughThePanel) {
    Start();
    CGameApp* app = GetGameApp();
    ASSERT_NE(app, nullptr);
    auto* slots = dynamic_cast<ITrvkScoreSlots*>(app->GetSubSystem());
    ASSERT_NE(slots, nullptr);
    CTrvkScoreBar* bar = panel_->GetTrvkScoreBar();
    ASSERT_NE(bar, nullptr);
    constexpr int kTen = 8;  // a ten: 10 points
    CardPoint at;
    ASSERT_EQ(slots->GetScoreSlotPosition(kTen, &at), 1);
    int slot = -1;
    for (int i = 0; i < kScoreBarSlots; ++i) {
        if (bar->Slot(i).card == kTen) slot = i;
    }
    ASSERT_GE(slot, 0);
    EXPECT_EQ(at.y, bar->Slot(slot).y + static_cast<int>(bar->GetTop()));
    // By half the table's card width (setting 50018) to the right.
    EXPECT_EQ(at.x, bar->Slot(slot).x + static_cast<int>(bar->GetLeft()) + Setting(50018) / 2);
    EXPECT_EQ(bar->GetTotalPoints(), 0);  // on its way
    slots->ShowScoreCard(kTen);
    EXPECT_EQ(bar->GetTotalPoints(), 10);
    EXPECT_EQ(bar->Slot(slot).shown, 1);
}

// A rebuilt table's caught cards land in the panel's score bar at once, in
// place of what it held (a card still on its way among them); a card with no
// row (a joker) takes no slot.
TEST_F(TrvkSubSystemTest, ARebuildPlacesTheCaughtCardsInTheScoreBarThroughThePanel) {
    Start();
    CGameApp* app = GetGameApp();
    ASSERT_NE(app, nullptr);
    auto* slots = dynamic_cast<ITrvkScoreSlots*>(app->GetSubSystem());
    ASSERT_NE(slots, nullptr);
    CTrvkScoreBar* bar = panel_->GetTrvkScoreBar();
    ASSERT_NE(bar, nullptr);
    constexpr int kFive = 3, kTen = 8, kKing = 11, kJoker = 208;
    CardPoint at;
    ASSERT_EQ(slots->GetScoreSlotPosition(kKing, &at), 1);  // flying when the record came
    const int32_t caught[] = {kTen, kFive, kJoker, kTen};
    slots->SetScoreCards(caught, 4);
    std::vector<int> landed;
    int waiting = 0;
    for (int i = 0; i < kScoreBarSlots; ++i) {
        const ScoreSlot& slot = bar->Slot(i);
        if (slot.used != 0 && slot.shown != 0) landed.push_back(slot.card);
        if (slot.used != 0 && slot.shown == 0) ++waiting;
    }
    std::sort(landed.begin(), landed.end());
    EXPECT_EQ(landed, (std::vector<int>{kFive, kTen, kTen}));
    EXPECT_EQ(waiting, 0);
    EXPECT_EQ(bar->GetTotalPoints(), 25);
}

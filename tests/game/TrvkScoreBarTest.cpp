// The side panel's score bar in the lab rig on the manual clock: where each
// suit's point cards sit, the red total and its box, a card never added, the
// cards refused (no row, a full row), the face size by the table's width and
// the bar cleared for a new game.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/controls/NumberDisplay.h"
#include "game/ui/TrvkScoreBar.h"
#include "rules/CardCodes.h"
#include "tests/engine/tools/ZentrixLabFixture.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"
#include "tests/game/CardImages.h"
#include "tests/game/GameTestSupport.h"

namespace {

constexpr int kDiamonds = 0, kHearts = 2, kSpades = 3;
constexpr int kFive = 4, kTen = 9, kKing = 12;  // values: 1 the two .. 13 the ace
constexpr int kBarWidth = 248, kBarHeight = 127;

using game_test::CardOf;

class LabScoreBar final : public CTrvkScoreBar {
public:
    int windowWidth = 1280;

protected:
    int MainWindowWidth() override { return windowWidth; }
};

class TrvkScoreBarTest : public WidgetTest {
protected:
    TrvkScoreBarTest() {
        game_test::AddCardImages(rig_);
        rig_.AddImage("scorebar_bk", lab::MakeButtonImage(32, 64, 1));
        rig_.AddImage("scorebar_pattern", display_test::MakeImage(120, 40));
        for (const char* digits : {"digit_green", "digit_yellow", "digit_red"})
            rig_.AddImage(digits, display_test::MakeImage(12, 16, 10));
        rig_.AddImage("score_庄闲", display_test::MakeImage(20, 20, 2));
        rig_.AddImage("score_分", display_test::MakeImage(20, 20));
        bar_ = rig_.scene->AddObject(std::make_unique<LabScoreBar>());
        Place(kBarWidth, kBarHeight);
        Settle();
    }
    void Place(int width, int height) {
        bar_->SetSize(width, height);
        bar_->MoveTo(600, 300);
        bar_->OnLayout();
    }
    uint32_t Pixel(int x, int y) { return bar_->GetCanvas()->GetPixel(x, y); }
    std::vector<uint8_t> CanvasBytes() {
        const CanvasObject* c = bar_->GetCanvas();
        const uint8_t* p = c->GetPixelBuffer();
        return std::vector<uint8_t>(p, p + size_t(c->GetImageWidth()) * c->GetImageHeight() * 4);
    }
    // The width of the face drawn at the canvas's left top: the faces' green
    // channel is their own y (small here), the backdrop's is 200.
    int DrawnFaceWidth() {
        int x = 0;
        while (x < 200 && ((Pixel(x, 5) >> 8) & 0xFF) < 100) ++x;
        return x;
    }

    testing_support::ScopedGameCardCallbacks callbacks_;
    LabScoreBar* bar_ = nullptr;
};

TEST_F(TrvkScoreBarTest, SuitsFillTheirRowsAtColumnStepsOfTheBarWidth) {
    const int cards[] = {CardOf(kSpades, kFive), CardOf(kDiamonds, kKing), CardOf(kSpades, kTen),
                         CardOf(kDiamonds, kTen, 3)};
    bar_->SetCards(cards, 4);
    // step = (248 - 82 - 2) / 11 = 14; rows of (127 - 2) / 4 = 31.
    const struct {
        int slot, card, x, y;
    } placed[] = {{0, cards[0], 0, 0}, {1, cards[2], 14, 0}, {36, cards[1], 0, 93}, {37, cards[3], 14, 93}};
    for (const auto& p : placed) {
        SCOPED_TRACE(p.slot);
        EXPECT_EQ(bar_->Slot(p.slot).card, p.card);
        EXPECT_EQ(bar_->Slot(p.slot).shown, 1);
        EXPECT_EQ(bar_->Slot(p.slot).x, p.x);
        EXPECT_EQ(bar_->Slot(p.slot).y, p.y);
    }
    EXPECT_EQ(bar_->GetCount(), 4);
    EXPECT_EQ(bar_->Slot(2).used, 0);
    EXPECT_EQ(bar_->Slot(11).x, 11 * 14);
    // A bar so wide that the step would reach a card's width packs at half of it.
    Place(1100, kBarHeight);
    EXPECT_EQ(bar_->Slot(1).x, 41);
    EXPECT_EQ(bar_->Slot(11).x, 11 * 41);
}

TEST_F(TrvkScoreBarTest, EightyPointsCountUpInRedBesideTheLabelInItsBoxAndNoneHidesAll) {
    std::vector<int> cards;
    for (int n = 0; n < 4; ++n) cards.push_back(CardOf(kSpades, kTen, n)), cards.push_back(CardOf(kSpades, kKing, n));
    bar_->SetCards(cards.data(), static_cast<int>(cards.size()));
    EXPECT_EQ(bar_->GetTotalPoints(), 80);
    NumberDisplay* red = bar_->GetDigits(CTrvkScoreBar::kRed);
    EXPECT_TRUE(red->IsShown());
    EXPECT_FALSE(bar_->GetDigits(CTrvkScoreBar::kGreen)->IsShown());
    EXPECT_FALSE(bar_->GetDigits(CTrvkScoreBar::kYellow)->IsShown());
    rig_.Wait(1000);
    EXPECT_EQ(red->GetValue(), 80);
    // textW = (12 + 3) x 2 + 20 = 50: centred 5 + 25 left of the canvas's right.
    const CanvasObject* canvas = bar_->GetCanvas();
    EXPECT_DOUBLE_EQ(red->GetX(), canvas->GetRight() - 30);
    // The box: (20 + 50 + 10) x (20 + 5) in the bottom-right corner; the label
    // "闲" (frame 1) at (248 - 5 - 50 - 20, 125 - 20 - 2) over it.
    const int w = canvas->GetImageWidth(), h = canvas->GetImageHeight();
    EXPECT_EQ(Pixel(w - 1, h - 1), CTrvkScoreBar::kTotalBoxColour);
    EXPECT_EQ(Pixel(w - 80, h - 25), CTrvkScoreBar::kTotalBoxColour);
    EXPECT_NE(Pixel(w - 81, h - 26), CTrvkScoreBar::kTotalBoxColour);
    EXPECT_NE(Pixel(w - 75, h - 18), CTrvkScoreBar::kTotalBoxColour) << "the label's left column";
    EXPECT_EQ(Pixel(w - 76, h - 18), CTrvkScoreBar::kTotalBoxColour);
    EXPECT_NE(Pixel(w - 56, h - 18), CTrvkScoreBar::kTotalBoxColour) << "the label's right column";
    EXPECT_EQ(Pixel(w - 55, h - 18), CTrvkScoreBar::kTotalBoxColour);
    EXPECT_EQ(Pixel(w - 60, h - 23), CTrvkScoreBar::kTotalBoxColour) << "above the label";

    bar_->SetCards(nullptr, 0);
    for (int which : {CTrvkScoreBar::kGreen, CTrvkScoreBar::kYellow, CTrvkScoreBar::kRed}) {
        EXPECT_FALSE(bar_->GetDigits(which)->IsShown());
        EXPECT_EQ(bar_->GetDigits(which)->GetValue(), 0);
    }
    EXPECT_NE(Pixel(w - 1, h - 1), CTrvkScoreBar::kTotalBoxColour);
}

TEST_F(TrvkScoreBarTest, AFlownCardShowsWhenItLandsAndACardNeverAddedChangesNothing) {
    ScorePoint at;
    const int five = CardOf(kSpades, kFive);
    ASSERT_EQ(bar_->AddCard(five, &at), 1);
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(bar_->Slot(0).used, 1);
    EXPECT_EQ(bar_->Slot(0).shown, 0);
    EXPECT_EQ(bar_->GetTotalPoints(), 0) << "points count once the card lands";
    const std::vector<uint8_t> before = CanvasBytes();
    bar_->ShowCard(CardOf(kSpades, kTen));
    EXPECT_EQ(CanvasBytes(), before);
    EXPECT_EQ(bar_->Slot(0).shown, 0);
    bar_->ShowCard(five);
    EXPECT_EQ(bar_->Slot(0).shown, 1);
    EXPECT_EQ(bar_->GetTotalPoints(), 5);
    EXPECT_NE(CanvasBytes(), before);
}

TEST_F(TrvkScoreBarTest, AJokerAndAThirteenthCardOfARowAreRefused) {
    ScorePoint at{-7, -7};
    for (int joker : {208, 215, -1, 216}) {
        SCOPED_TRACE(joker);
        EXPECT_EQ(bar_->FindFreeSlot(joker, &at), -1);
        EXPECT_EQ(bar_->AddCard(joker, &at), 0);
    }
    EXPECT_EQ(at.x, -7);
    // Twelve point cards fill a row; a thirteenth has no slot, and the rows
    // beside it stay empty.
    std::vector<int> hearts;
    for (int value : {kFive, kTen, kKing})
        for (int n = 0; n < 4; ++n) hearts.push_back(CardOf(2, value, n));
    hearts.push_back(CardOf(2, kFive, 0));  // a repeated code
    hearts.push_back(208);
    bar_->SetCards(hearts.data(), static_cast<int>(hearts.size()));
    EXPECT_EQ(bar_->GetCount(), 12);
    EXPECT_EQ(bar_->AddCard(CardOf(2, kTen, 1), &at), 0);
    for (int i = 0; i < kScoreBarSlots; ++i) EXPECT_EQ(bar_->Slot(i).used != 0, i >= 12 && i < 24) << i;
    EXPECT_EQ(bar_->GetTotalPoints(), 4 * 25);
}

TEST_F(TrvkScoreBarTest, FacesFollowTheWindowWidthLessTheBar) {
    const int card = CardOf(kSpades, kFive);
    for (const auto& [tableWidth, face] : {std::pair{1000, 71}, {1001, 82}, {1600, 82}, {1601, 98}}) {
        SCOPED_TRACE(tableWidth);
        bar_->windowWidth = tableWidth + kBarWidth;
        bar_->SetCards(&card, 1);
        EXPECT_EQ(DrawnFaceWidth(), face);
    }
}

// The total's digits ride on the canvas, which a layout resizes: they keep
// their own size and stay in the corner box, whether the total was counted
// before the first layout or before the bar grew or shrank.
TEST_F(TrvkScoreBarTest, TheTotalKeepsItsSizeInsideTheBarWhenTheBarIsResized) {
    const int cards[] = {CardOf(kSpades, kTen), CardOf(kHearts, kKing)};
    bar_->SetCards(cards, 2);
    rig_.Wait(1000);
    const double width = bar_->GetDigits(CTrvkScoreBar::kRed)->GetWidth();
    const double height = bar_->GetDigits(CTrvkScoreBar::kRed)->GetHeight();
    auto* fresh = rig_.scene->AddObject(std::make_unique<LabScoreBar>());
    fresh->SetCards(cards, 2);  // a rebuild's cards, before any layout
    rig_.Wait(1000);
    for (LabScoreBar* bar : {fresh, bar_}) {
        for (const auto& [w, h] : {std::pair{kBarWidth, kBarHeight}, {kBarWidth, kBarHeight + 16}, {300, 60},
                                   {kBarWidth, kBarHeight}}) {
            SCOPED_TRACE(::testing::Message() << (bar == fresh ? "laid out late " : "") << w << "x" << h);
            bar->SetSize(w, h);
            bar->MoveTo(600, 300);
            bar->OnLayout();
            const NumberDisplay* red = bar->GetDigits(CTrvkScoreBar::kRed);
            ASSERT_TRUE(red->IsShown());
            EXPECT_EQ(red->GetValue(), 20);
            EXPECT_DOUBLE_EQ(red->GetWidth(), width);
            EXPECT_DOUBLE_EQ(red->GetHeight(), height);
            EXPECT_LE(red->GetBottom(), bar->GetBottom());
            EXPECT_GE(red->GetTop(), bar->GetTop());
            EXPECT_LE(red->GetRight(), bar->GetRight());
            EXPECT_GE(red->GetLeft(), bar->GetRight() - 80) << "within the corner box";
        }
    }
}

TEST_F(TrvkScoreBarTest, ClearEmptiesEverySlotAndTheTotal) {
    std::vector<int> cards;
    for (int suit = 0; suit < 4; ++suit) cards.push_back(CardOf(suit, kKing));
    bar_->SetCards(cards.data(), 4);
    rig_.Wait(1000);
    bar_->Clear();
    EXPECT_EQ(bar_->GetCount(), 0);
    for (int i = 0; i < kScoreBarSlots; ++i) EXPECT_EQ(bar_->Slot(i).used, 0) << i;
    for (int which : {CTrvkScoreBar::kGreen, CTrvkScoreBar::kYellow, CTrvkScoreBar::kRed}) {
        EXPECT_EQ(bar_->GetDigits(which)->GetValue(), 0);
        EXPECT_FALSE(bar_->GetDigits(which)->IsShown());
    }
    EXPECT_EQ(DrawnFaceWidth(), 0) << "no face is drawn";
}

}  // namespace

// The game's player board in the lab rig: its placements by seat, the chair
// it shows, its marks and labels, and the character picture.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/NumberDisplay.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "tests/engine/tools/ZentrixLabFixture.h"
#include "tests/game/GameTestSupport.h"

namespace {

constexpr int kW = 1000, kH = 700, kPlate = 36;

// The functions take a seat, the place on the screen from 0 to 3, and never a chair. Their points
// are centres measured from the top left corner of the area. For seat 0 the plate stands at y =
// 700 - 36 / 2 = 682, and the picture, 270 pixels high in the fixture below, rests on top of it at
// 700 - 36 - 135 = 529.
TEST(TrvkBoardGeometryTest, BoardsReadyMarksPicturesAndBidLabelsGoByTheSeat) {
    struct Case {
        int seat;
        TrvkBoardPlace board;
        // The two ready points differ only in the card height passed in, 96 or 132. The larger one
        // moves the marks of seats 1 to 3 another 22 pixels inward (200 to 222, 800 to 778) and
        // must leave seat 0 alone. The character of seat 2 stands at the right edge, as for seat
        // 3, although its plate is at the top.
        TrvkPoint ready, readyTall, character, bid;
    };
    // bid label: o = 68 + 36 + 40 + 32 + 10 = 186; seats 0 and 3 at H - 96 - 36 - 51.
    const std::vector<Case> cases = {
        {0, {{500, 682}, 0}, {500, 525}, {500, 525}, {500, 529}, {500, 517}},
        {1, {{17, 350}, 272}, {200, 350}, {222, 350}, {103, 350}, {186, 309}},
        {2, {{500, 18}, 0}, {500, 200}, {500, 222}, {897, 350}, {814, 309}},
        {3, {{982, 350}, 90}, {800, 350}, {778, 350}, {897, 350}, {500, 517}},
    };
    for (const Case& c : cases) {
        const TrvkBoardPlace board = TrvkBoardPoint(c.seat, kW, kH, kPlate);
        EXPECT_EQ(board.centre, c.board.centre) << "seat " << c.seat;
        EXPECT_EQ(board.angle, c.board.angle) << "seat " << c.seat;
        EXPECT_EQ(TrvkReadyMarkPoint(c.seat, kW, kH, kPlate, 96, false), c.ready) << "seat " << c.seat;
        EXPECT_EQ(TrvkReadyMarkPoint(c.seat, kW, kH, kPlate, 132, false), c.readyTall) << "seat " << c.seat;
        EXPECT_EQ(TrvkCharacterPoint(c.seat, kW, kH, kPlate), c.character) << "seat " << c.seat;
        EXPECT_EQ(TrvkBidLabelPoint(c.seat, kW, kH, kPlate, 68, 64, 36, 96), c.bid) << "seat " << c.seat;
    }
    // The own ready mark moves beside the own character picture while it shows.
    EXPECT_EQ(TrvkReadyMarkPoint(0, kW, kH, kPlate, 96, true), (TrvkPoint{666, 529}));
    // A seat outside 0 to 3 yields the origin, not a label position.
    EXPECT_EQ(TrvkBidLabelPoint(5, kW, kH, kPlate, 68, 64, 36, 96), (TrvkPoint{0, 0}));
}

TEST(TrvkBoardGeometryTest, LongNamesAreShortenedToEightBytesAndTwoDots) {
    // Nine bytes are still left whole. The cut starts at ten, where the first 8 bytes plus two
    // dots make 10 bytes again.
    EXPECT_EQ(CPlayerBoard::ShortenName("ninechars"), "ninechars");
    EXPECT_EQ(CPlayerBoard::ShortenName("tenletters"), "tenlette..");
    EXPECT_EQ(CPlayerBoard::ShortenName(""), "");
}

class LabBoard : public CTrvkPlayerBoard {
protected:
    // The area is 1000 x 700 like the one in the geometry test, but its corner is at (100, 50).
    // Every screen position expected below is therefore a geometry point plus that corner, and a
    // board that forgot to add it would fail.
    Rect GetGameRect() override { return {100, 50, 100 + kW, 50 + kH}; }
};

class TrvkPlayerBoardTest : public WidgetTest {
protected:
    TrvkPlayerBoardTest() {
        // The sizes count here, not the pictures. The plate's 36, the card back's 68 and the
        // label's 64 are the values the geometry test passes in, so changing one of these images
        // moves the points expected below.
        rig_.AddImage("PlayerBoardSmall", display_test::MakeImage(220, kPlate, 3));
        for (const char* name : {"animation_Ready", "animation_Banker", "animation_AutoPlay", "animation_Offline"})
            rig_.AddImage(name, display_test::MakeImage(28, 28, 4));
        rig_.AddImage("bit_Duan", display_test::MakeImage(28, 28, 10));
        for (const char* digits : {"ScoreDigit", "digit_restcard", "数字1"})
            rig_.AddImage(digits, display_test::MakeImage(12, 18, 10));
        for (const char* glyph : {"ScoreUnite", "word_zhang"}) rig_.AddImage(glyph, display_test::MakeImage(18, 18));
        rig_.AddImage("文字—叫分", display_test::MakeImage(64, 26));
        rig_.AddImage("文字-不叫", display_test::MakeImage(64, 26));
        rig_.AddImage("牌背面50x68", display_test::MakeImage(50, 68));
        rig_.AddImage("Character5Type1", display_test::MakeImage(32, 32));
        rig_.AddImage("Character5Type3", display_test::MakeImage(135, 270));
        for (int chair = 0; chair < 4; ++chair) {
            UserRecord& user = app_.ChairUser(chair);
            user.userId = 2000 + chair;
            std::snprintf(user.userName, sizeof user.userName, "player%d", chair);
            // Only chair 1 has a character. Its number 5 is the one in the names of the two
            // Character5 images, and 0 stands for no picture.
            user.character = chair == 1 ? 5 : 0;
        }
        rig_.scene->SetIntSetting(50016, kPlate);
        rig_.scene->SetIntSetting(50019, 96);
    }
    LabBoard* MakeBoard(int seat) {
        // The scene owns the board and the returned pointer only borrows it. CreateParts fixes the
        // seat once, while the chair comes later through ShowPlayer, which needs the parts to
        // exist.
        LabBoard* board = rig_.scene->AddObject(std::make_unique<LabBoard>());
        board->CreateParts(seat);
        return board;
    }

    game_test::TestTrvkApp app_;
};

TEST_F(TrvkPlayerBoardTest, ShowingAChairPlacesThePlateAndClearingHidesEverything) {
    LabBoard* board = MakeBoard(1);
    EXPECT_FALSE(board->IsShown());
    // Showing chair -1 on an empty board must leave it empty.
    board->ShowPlayer(-1);
    EXPECT_EQ(board->GetChair(), -1);

    board->ShowPlayer(3);
    EXPECT_EQ(board->GetChair(), 3);
    EXPECT_TRUE(board->IsShown());
    CanvasObject* plate = board->GetBoardCanvas();
    EXPECT_EQ(plate->GetImageHeight(), kPlate);
    EXPECT_DOUBLE_EQ(plate->GetAngle(), 272);
    // Chair 3 is shown on the board of seat 1, and the plate goes to the point of seat 1. Using
    // the chair as the seat would put it at 100 + 982 instead.
    EXPECT_DOUBLE_EQ(plate->GetX(), 100 + 17);
    EXPECT_DOUBLE_EQ(plate->GetY(), 50 + 350);
    EXPECT_FALSE(board->GetPointsDisplay()->IsShown());
    ASSERT_NE(plate->FindEventBinding(EVT_MOUSE_ENTER), nullptr);
    EXPECT_EQ(plate->FindEventBinding(EVT_MOUSE_ENTER)->code, BOARD_EVENT_HOVER_ON);

    board->ShowReady();
    ASSERT_NE(board->GetReadyMark(), nullptr);
    EXPECT_TRUE(board->GetReadyMark()->IsShown());
    EXPECT_DOUBLE_EQ(board->GetReadyMark()->GetZ(), 10000);
    // 200 is the ready point of seat 1 for a card height of 96, the value the fixture stores under
    // 50019.
    EXPECT_DOUBLE_EQ(board->GetReadyMark()->GetX(), 100 + 200);
    board->SetRestCount(12);
    EXPECT_TRUE(board->GetRestCountDisplay()->IsShown());
    EXPECT_EQ(board->GetRestCountDisplay()->GetValue(), 12);
    // A count of zero hides the display instead of showing the digit 0.
    board->SetRestCount(0);
    EXPECT_FALSE(board->GetRestCountDisplay()->IsShown());

    board->ClearPlayer();
    EXPECT_EQ(board->GetChair(), -1);
    EXPECT_FALSE(board->IsShown());
    EXPECT_FALSE(board->GetReadyMark()->IsShown());
    // Clearing also takes the hover binding away, so an empty plate sends no hover events. The
    // ready mark, by contrast, is kept as an object and only hidden.
    EXPECT_EQ(plate->FindEventBinding(EVT_MOUSE_ENTER), nullptr);
}

TEST_F(TrvkPlayerBoardTest, BankerAndOfflineMarksBlinkAndAResetClearsThem) {
    LabBoard* board = MakeBoard(0);
    board->ShowPlayer(0);
    board->ShowBanker(1);
    EXPECT_EQ(board->GetBankerFlag(), 1);
    EXPECT_TRUE(board->GetBankerSprite()->IsShown());
    // 60 pixels right of the plate's left edge.
    EXPECT_DOUBLE_EQ(board->GetBankerSprite()->GetX(), board->GetBoardCanvas()->GetLeft() + 60);
    board->ShowOffline(1);
    EXPECT_EQ(board->GetOfflineFlag(), 1);
    EXPECT_TRUE(board->GetBadge()->IsShown());
    // Not a match: no rank badge to return to, so the badge hides again.
    board->ShowOffline(0);
    EXPECT_FALSE(board->GetBadge()->IsShown());
    // The offline badge and the banker mark are separate sprites, so ending one state must not
    // hide the other.
    EXPECT_TRUE(board->GetBankerSprite()->IsShown());

    board->ResetBoard();
    EXPECT_EQ(board->GetBankerFlag(), 0);
    EXPECT_EQ(board->GetOfflineFlag(), 0);
    EXPECT_FALSE(board->GetBankerSprite()->IsShown());
}

TEST_F(TrvkPlayerBoardTest, TheBidLabelShowsTheValueOrThePassAndHidesAllThree) {
    LabBoard* board = MakeBoard(2);
    board->ShowPlayer(1);
    board->ShowBidLabel(150);
    EXPECT_TRUE(board->GetBidLabel()->IsShown());
    EXPECT_TRUE(board->GetBidNumber()->IsShown());
    EXPECT_EQ(board->GetBidNumber()->GetValue(), 150);
    EXPECT_FALSE(board->GetPassLabel()->IsShown());
    // Seat 2: x = W - o with o = 68 + 36 + 40 + 32 + 10, y = H/2 - 41.
    EXPECT_DOUBLE_EQ(board->GetBidLabel()->GetX(), 100 + 814);
    EXPECT_DOUBLE_EQ(board->GetBidLabel()->GetY(), 50 + 309);
    // Zero is the pass: the pass label replaces the label and number left from the bid of 150,
    // without a HideBidLabel call in between.
    board->ShowBidLabel(0);
    EXPECT_FALSE(board->GetBidLabel()->IsShown());
    EXPECT_TRUE(board->GetPassLabel()->IsShown());
    board->HideBidLabel();
    EXPECT_FALSE(board->GetPassLabel()->IsShown());
    EXPECT_FALSE(board->GetBidNumber()->IsShown());
}

TEST_F(TrvkPlayerBoardTest, TheCharacterPictureIsMirroredOnRequestAndHiddenWithoutOne) {
    LabBoard* plain = MakeBoard(1);
    LabBoard* mirrored = MakeBoard(2);
    // Both boards show chair 1, the one with a character, so they draw from the same picture and
    // can be compared pixel by pixel.
    plain->ShowPlayer(1);
    mirrored->ShowPlayer(1);
    plain->DrawCharacterPicture(false);
    mirrored->DrawCharacterPicture(true);
    ASSERT_TRUE(plain->IsCharacterShown());
    ASSERT_TRUE(mirrored->IsCharacterShown());
    const CanvasObject* a = plain->GetCharacterCanvas();
    const CanvasObject* b = mirrored->GetCharacterCanvas();
    // This guards the loop below. If the picture had equal edge columns, an unmirrored copy could
    // pass as a mirrored one.
    EXPECT_NE(a->GetPixel(0, 10), a->GetPixel(134, 10));
    // The picture is 135 columns wide, so column x comes from 134 - x: 0 from 134, 1 from 133, and
    // the middle column 67 from itself.
    for (int x : {0, 1, 67, 133, 134}) EXPECT_EQ(b->GetPixel(x, 10), a->GetPixel(134 - x, 10)) << "column " << x;
    EXPECT_DOUBLE_EQ(plain->GetCharacterCanvas()->GetX(), 100 + kPlate + 67);

    LabBoard* nobody = MakeBoard(3);
    nobody->ShowPlayer(2);  // character 0: no picture
    nobody->DrawCharacterPicture(true);
    EXPECT_FALSE(nobody->IsCharacterShown());
}

TEST_F(TrvkPlayerBoardTest, CaughtPointsRollUpAndStayBesideThePlate) {
    LabBoard* board = MakeBoard(0);
    board->ShowPlayer(0);
    // Adding nothing must not bring up a display that is still hidden.
    board->AddPoints(0);
    EXPECT_FALSE(board->GetPointsDisplay()->IsShown());
    board->AddPoints(25);
    EXPECT_TRUE(board->GetPointsDisplay()->IsShown());
    // The plate moves while the digits roll: the roll's end places them again.
    board->GetBoardCanvas()->MoveTo(400, 600);
    rig_.Wait(1000);
    EXPECT_EQ(board->GetPointsDisplay()->GetValue(), 25);
    // x0 = plate left + 110 + 56 + 45.
    EXPECT_DOUBLE_EQ(board->GetPointsDisplay()->GetX(), board->GetBoardCanvas()->GetLeft() + 211);
    // Seat 0 first put the plate at y = 50 + 682 = 732. Finding 600 here shows that the digits
    // followed the move and did not keep the place where the roll began.
    EXPECT_DOUBLE_EQ(board->GetPointsDisplay()->GetY(), 600);
}

}  // namespace

// The game's card sprite in the lab rig: it draws its fields through the
// table geometry and forwards its input to "MainGame".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/SpriteObject.h"
#include "game/ui/TrvkCardSprite.h"
#include "tests/engine/tools/ZentrixLabFixture.h"
#include "tests/game/CardImages.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

// Puts one sprite into the rig's scene with an 800 by 600 table. The tests write the sprite's
// fields directly and then call Refresh, which is the step that turns them into a picture and a
// position.
class TrvkCardSpriteTest : public WidgetTest {
protected:
    TrvkCardSpriteTest() {
        game_test::AddCardImages(rig_);
        // The sprite sends its input to the object of this name, so the rig's owner has to carry
        // it for the messages to be recorded.
        rig_.owner->SetName("MainGame");
        table_.width = 800;
        table_.height = 600;
        card_ = rig_.scene->AddObject(std::make_unique<CTrvkCardSprite>());
        // The sprite is given the address of the fixture's table, not a table of its own, so
        // table_ has to stay in place while the sprite uses it.
        card_->SetTable(&table_);
    }
    // Returns a reference to the sprite's live fields, so later changes through it need no setter,
    // only another Refresh.
    TrvkCardState& Own(int code, int index, int rowCount) {
        TrvkCardState& f = card_->TrvkFields();
        f.state = SPRITE_IN_HAND;
        f.seat = 0;
        f.ownerChair = 0;
        f.faceUp = 1;
        f.code = code;
        f.index = index;
        f.rowCount = rowCount;
        return f;
    }
    std::vector<std::string> Codes() {
        std::vector<std::string> codes;
        for (const std::string& line : rig_.TakeMessages()) {
            const size_t at = line.find(" message ");
            // The marker " message " is 9 characters long and the code after it is 8 digits. The
            // helper relies on every recorded line having that shape.
            codes.push_back(line.substr(at + 9, 8));
        }
        return codes;
    }

    testing_support::ScopedGameCardCallbacks callbacks_;
    CardTableGeometry table_;
    CTrvkCardSprite* card_ = nullptr;
};

// UpdateSize has not been called yet, so these are the sizes a sprite starts with: those of class
// 1.
TEST_F(TrvkCardSpriteTest, ANewCardIsLoweredAndHiddenUntilGivenAState) {
    EXPECT_EQ(card_->Fields().selected, 0);
    EXPECT_FALSE(card_->IsShown());
    EXPECT_EQ(card_->Sizes().ownWidth, 71);
    EXPECT_EQ(card_->Sizes().otherHeight, 68);
}

TEST_F(TrvkCardSpriteTest, DrawsItsFieldsAndKeepsItsPlaceInFlight) {
    card_->UpdateSize(table_.width);
    TrvkCardState& f = Own(215, 2, 3);
    f.markFlag = 1;
    card_->Refresh();
    ASSERT_TRUE(card_->IsShown());
    EXPECT_EQ(card_->Body()->GetFrame(), 53);
    EXPECT_EQ(card_->GetWidth(), 71);
    // Class 1 at 800 x 600: the row of three centred, 40 above the bottom.
    EXPECT_EQ(card_->GetX(), 13 * 2 + 35 + 400 - (13 * 2 + 71) / 2);
    EXPECT_EQ(card_->GetY(), 600 - 48 - 40);
    EXPECT_EQ(card_->SceneObject::GetZ(), 1020);
    EXPECT_TRUE(card_->Fields().joker);
    ASSERT_TRUE(card_->Mark()->IsShown());
    EXPECT_EQ(card_->Mark()->GetX(), card_->GetX() - 35 + 9);

    f.inFlight = 1;
    // The new index would move the card, but a refresh in flight must leave it where it is. The
    // flight's end clears the flag and the mark and applies the index: two steps of 13 put the
    // card 26 further left.
    f.index = 0;
    const double x = card_->GetX();
    card_->Refresh();
    EXPECT_EQ(card_->GetX(), x);
    card_->SendEvent(EngineMessage(card_->GetId(), CARD_EVENT_FLIGHT_END, 1, 0));
    EXPECT_EQ(f.inFlight, 0);
    EXPECT_EQ(f.markFlag, 0);
    EXPECT_EQ(card_->GetX(), x - 26);
    EXPECT_FALSE(card_->Mark()->IsShown());

    f.state = SPRITE_LAST_TRICK;
    card_->Refresh();
    EXPECT_FALSE(card_->IsShown());
}

TEST_F(TrvkCardSpriteTest, ForwardsItsInputToTheTableView) {
    card_->UpdateSize(table_.width);
    Own(5, 0, 1);
    card_->Refresh();
    // Drops whatever the setup recorded, so that Codes sees only the mouse input.
    rig_.TakeMessages();
    const int x = static_cast<int>(card_->GetX()), y = static_cast<int>(card_->GetY());
    rig_.Move(x, y);
    rig_.Down(x, y);
    rig_.Up(x, y);
    // The point is well away from the card, which makes the sprite report that the mouse has left
    // it.
    rig_.Move(10, 10);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"80000142", "80000137", "80000138", "80000143"}));
}

}  // namespace

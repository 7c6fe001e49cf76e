/*
 * Builds a PopupMenu in a scene and checks its geometry, its visibility, the message a chosen item
 * sends and the look of a disabled one. Items carry a message addressed to the rig's owner object,
 * so a choice shows up among the messages the rig collects. The mouse tests show, redraw and
 * settle the menu before they aim at an item's centre.
 */
#include <gtest/gtest.h>

#include "engine/CanvasObject.h"
#include "engine/controls/MenuItem.h"
#include "engine/controls/PopupMenu.h"
#include "tests/engine/tools/ZentrixLabFixture.h"

namespace {

class PopupMenuTest : public WidgetTest {
protected:
    PopupMenuTest() {
        menu_ = rig_.scene->AddObject(std::make_unique<PopupMenu>());
        menu_->Create(80, 20, 12, 0xffffff);
        menu_->MoveTo(300, 200);
    }
    EngineMessage Message(uint32_t code) const { return EngineMessage(rig_.owner->GetId(), code, 0, 0); }

    PopupMenu* menu_ = nullptr;
};

// The menu adds 4 pixels to both sizes: 3 * 20 + 4 = 64 high and 80 + 4 = 84 wide. Item centres
// start 2 + 10 = 12 below the top and follow 20 apart.
TEST_F(PopupMenuTest, ThreeItemsOfTwentyGiveSixtyFourPixelsAndTheirCentres) {
    EXPECT_EQ(menu_->GetTypeId(), 4);
    const EngineMessage a = Message(7001), b = Message(7002);
    menu_->AddItem("one", &a, 0, 0);
    menu_->AddItem("two", &b, 0, 0);
    menu_->AddItem("two", &b, 0, 0);
    EXPECT_EQ(menu_->GetHeight(), 64.0);
    EXPECT_EQ(menu_->GetWidth(), 84.0);
    const double top = menu_->GetTop();
    const double centres[] = {12, 32, 52};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(menu_->GetItemAt(i), nullptr);
        EXPECT_EQ(menu_->GetItemAt(i)->GetY() - top, centres[i]);
    }
    EXPECT_EQ(menu_->GetItemAt(3), nullptr);
    // Two items share this text, and the search returns the earlier one.
    EXPECT_EQ(menu_->FindItemByText("two"), menu_->GetItemAt(1));
    EXPECT_EQ(menu_->FindItemByText("three"), nullptr);
}

TEST_F(PopupMenuTest, EmptyMenuIsHiddenAndLosingTheFocusHidesMenuAndItems) {
    menu_->Layout();
    EXPECT_FALSE(menu_->IsShown());
    const EngineMessage a = Message(7001);
    MenuItem* item = menu_->AddItem("one", &a, 0, 0);
    menu_->Show();
    EXPECT_TRUE(item->IsShown());
    // The menu must hold the focus first, since it is the loss of it that hides the menu.
    rig_.input->SetFocus(menu_->GetId());
    rig_.Wait(10);
    rig_.input->SetFocus(0);
    rig_.Wait(20);
    EXPECT_FALSE(menu_->IsShown());
    EXPECT_FALSE(item->IsShown());
}

TEST_F(PopupMenuTest, ChoosingAnItemSendsItsMessageInsideTheClick) {
    const EngineMessage a = Message(7001), b = Message(7002);
    menu_->AddItem("one", &a, 0, 0);
    MenuItem* second = menu_->AddItem("two", &b, 0, 0);
    menu_->Show();
    menu_->Redraw();
    Settle();
    const int x = static_cast<int>(second->GetX()), y = static_cast<int>(second->GetY());
    rig_.Move(x, y);
    rig_.Down(x, y);
    rig_.Up(x, y);
    // No wait follows the button release, so the message must have been sent while the click was
    // handled.
    const auto lines = rig_.TakeMessages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("message 7002"), std::string::npos);
}

TEST_F(PopupMenuTest, HoveredThenDisabledItemIsFadedInNormalWeight) {
    const EngineMessage a = Message(7001);
    MenuItem* item = menu_->AddItem("one", &a, 0, 0);
    menu_->Show();
    menu_->Redraw();
    Settle();
    rig_.Move(static_cast<int>(item->GetX()), static_cast<int>(item->GetY()));
    FontState font;
    item->GetCanvas()->GetFontState(font);
    EXPECT_EQ(font.weight, 700);
    // The pointer is still over the item, so disabling has to undo the bold hover weight itself.
    menu_->EnableItemsByMessage(rig_.owner->GetId(), 7001, 0);
    item->GetCanvas()->GetFontState(font);
    EXPECT_EQ(font.weight, 400);
    EXPECT_DOUBLE_EQ(item->GetCanvas()->GetAlpha(), 0.3);
    EXPECT_FALSE(item->IsInputEnabled());
}

}  // namespace

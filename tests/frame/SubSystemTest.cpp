// The side panel's scene in the lab's client on the null backend with the
// plain look of the stand-in skin: the bars' stack and the event table.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/ObjectModule.h"
#include "engine/PanelObject.h"
#include "engine/controls/ButtonControl.h"
#include "frame/ui/ChatBox.h"
#include "frame/ui/InputBar.h"
#include "frame/ui/SubSystem.h"
#include "tests/fixtures/TempDir.h"
#include "tests/frame/tools/FrameSession.h"

namespace {

// A scene whose advert and user list slots make plain panels, as the bars'
// own parts do, and which records the order of the slots it was asked for.
class StackedScene : public CSubSystem {
public:
    PanelObject* CreateAdvertBar() override { return Make("advert"); }
    PanelObject* CreateUserListBar() override { return Make("users"); }
    PanelObject* CreateMatchListBar() override { return Make("match"); }
    std::vector<std::string> made;

private:
    PanelObject* Make(const char* what) {
        made.push_back(what);
        return AddObject(std::make_unique<PanelObject>());
    }
};

Rect RectOf(SceneObject* object) {
    Rect r;
    if (auto* panel = dynamic_cast<PanelObject*>(object)) panel->GetRect(&r);
    return r;
}

class SubSystemTest : public ::testing::Test {
protected:
    std::unique_ptr<framelab::Session> Open(bool isChatPanel = false) {
        framelab::Options options;
        options.isChatPanel = isChatPanel;
        options.programDir = TRVK_PLAIN_SKIN_HOME;
        options.isNullBackend = true;
        auto session = std::make_unique<framelab::Session>(options);
        std::string error;
        EXPECT_TRUE(session->Start(error)) << error;
        return session;
    }
    testing_support::ScopedProgramDir dir_;
};

TEST_F(SubSystemTest, BarsStackFromTheTopByTheirHeightsWhetherOrNotTheyExist) {
    auto s = Open();
    auto* scene = s->Frame()->AddObject(std::make_unique<StackedScene>());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->made, (std::vector<std::string>{"advert", "users"}));
    ASSERT_NE(scene->FindBar(kAdvertBarName), nullptr);
    ASSERT_NE(scene->FindBar(kUserListBarName), nullptr);
    EXPECT_EQ(scene->FindBar(kMatchListBarName), nullptr);

    // tab 28 + header 22 + four score rows of 26 + scroll bar 16 + 1.
    EXPECT_EQ(scene->GetAdvertBarHeight(), 171);
    EXPECT_EQ(scene->GetOperateBarHeight(), 0);

    const Rect side{994, 25, 1276, 796};
    scene->SetRect(&side);
    const int users = scene->GetUserListBarHeight();
    EXPECT_EQ(RectOf(scene->FindBar(kAdvertBarName)), (Rect{994, 25, 1276, 196}));
    EXPECT_EQ(RectOf(scene->FindBar(kUserListBarName)), (Rect{994, 196, 1276, 196 + users}));
    EXPECT_EQ(scene->GetChatBoxHeight(), 771 - 171 - users - scene->GetInputBarHeight() - 1);

    const Rect chat{994, 196 + users, 1276, 196 + users + scene->GetChatBoxHeight()};
    EXPECT_EQ(RectOf(scene->FindBar(kChatBoxName)), chat);
    EXPECT_EQ(RectOf(scene->FindBar(kInputBarName)), (Rect{994, 796 - scene->GetInputBarHeight(), 1276, 796}));

    // Without the advert bar the others keep their places.
    s->Frame()->DestroyObject(scene->FindBar(kAdvertBarName), 0);
    scene->SetRect(&side);
    EXPECT_EQ(RectOf(scene->FindBar(kUserListBarName)), (Rect{994, 196, 1276, 196 + users}));
    EXPECT_EQ(RectOf(scene->FindBar(kChatBoxName)), chat);
}

// At 1280 x 800 with the stand-in's bars: the advert bar's 171 and the user
// list's 22 + 5 rows of 30 + 16 are counted before those bars exist.
TEST_F(SubSystemTest, TheFramesStackPlacesTheChatBoxAndTheInputBar) {
    auto s = Open(true);
    auto* panel = dynamic_cast<CSubSystem*>(s->Frame()->GetSubSystem());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetUserListBarHeight(), 188);
    EXPECT_EQ(RectOf(panel->GetChatBox()), (Rect{994, 384, 1276, 725}));
    CInputBar* bar = panel->GetInputBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(RectOf(bar), (Rect{994, 726, 1276, 796}));
    // Buttons centred from x = L + 20, each step the width + 10, at y = T + h / 2 + 6.
    const auto& buttons = bar->GetButtons();
    ASSERT_NE(buttons[0], nullptr);
    ASSERT_NE(buttons[1], nullptr);
    EXPECT_EQ(buttons[0]->GetX(), 1014);
    EXPECT_EQ(buttons[0]->GetY(), 726 + 12 + 6);
    EXPECT_EQ(buttons[1]->GetX(), 1014 + 24 + 10);
    EXPECT_EQ(bar->GetInputBack()->GetY(), 726 + 12 + 32);
    EXPECT_EQ(bar->GetSendButton()->GetX(), 1276 - 24 - 10);
    // Drawn where the layout put them: a press at each button's centre reaches it.
    ObjectModule* objects = panel->GetObjectModule();
    ASSERT_NE(objects, nullptr);
    for (ButtonControl* b : {buttons[0], buttons[1], bar->GetQuickChatButton(), bar->GetSendButton()}) {
        ASSERT_NE(b, nullptr);
        const SceneObject* hit = objects->HitTest(static_cast<int>(b->GetX()), static_cast<int>(b->GetY()));
        EXPECT_TRUE(hit == b || hit == b->GetBody()) << "at " << b->GetX() << ", " << b->GetY();
    }
    EXPECT_GE(objects->GetDrawIndex(bar->GetInputBack()->GetId()), 0);
}

TEST_F(SubSystemTest, ATwentyFirstSystemButtonIsRefused) {
    auto s = Open(true);
    auto* panel = dynamic_cast<CSubSystem*>(s->Frame()->GetSubSystem());
    ASSERT_NE(panel, nullptr);
    CInputBar* bar = panel->GetInputBar();
    int taken = 0;
    for (ButtonControl* b : bar->GetButtons()) taken += b != nullptr;
    for (int i = taken; i < 20; ++i) EXPECT_TRUE(bar->AddSystemButton(panel->AddObject(std::make_unique<ButtonControl>())));
    auto* extra = panel->AddObject(std::make_unique<ButtonControl>());
    EXPECT_FALSE(bar->AddSystemButton(extra));
}

TEST_F(SubSystemTest, EveryCodeIsAnsweredHandled) {
    auto s = Open();
    auto* scene = s->Frame()->AddObject(std::make_unique<StackedScene>());
    for (uint32_t code : {1u, 19840395u, 80000030u, 80000062u, 99999999u})
        EXPECT_EQ(scene->OnEvent(EngineMessage(scene->GetId(), code)), 1) << code;
}

}  // namespace

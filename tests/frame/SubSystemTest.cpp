// The side panel's scene in the lab's client on the null backend with the
// plain look of the stand-in skin: the bars' stack and the event table.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/PanelObject.h"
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
    std::unique_ptr<framelab::Session> Open() {
        framelab::Options options;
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

    // A bar that appears later takes the place the others left for it.
    s->Frame()->DestroyObject(scene->FindBar(kAdvertBarName), 0);
    auto* chat = scene->AddObject(std::make_unique<PanelObject>());
    chat->SetName(kChatBoxName);
    scene->SetRect(&side);
    EXPECT_EQ(RectOf(scene->FindBar(kUserListBarName)), (Rect{994, 196, 1276, 196 + users}));
    EXPECT_EQ(RectOf(chat), (Rect{994, 196 + users, 1276, 196 + users + scene->GetChatBoxHeight()}));
}

TEST_F(SubSystemTest, EveryCodeIsAnsweredHandled) {
    auto s = Open();
    auto* scene = s->Frame()->AddObject(std::make_unique<StackedScene>());
    for (uint32_t code : {1u, 19840395u, 80000030u, 80000062u, 99999999u})
        EXPECT_EQ(scene->OnEvent(EngineMessage(scene->GetId(), code)), 1) << code;
}

}  // namespace

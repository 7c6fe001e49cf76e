/*
 * Drives a message box through a scene and watches what reaches its owner. The fixture's Make
 * builds and shows a box, the tests let scene time pass or send mouse input, and TakeMessages then
 * yields the lines posted since it was last called. A box ends by countdown, by button or by
 * Close, fades out and is destroyed by the scene, so its raw pointer is good only until the fade
 * is over and its id is used from then on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/controls/MessageBoxObject.h"
#include "engine/controls/TextButton.h"
#include "tests/engine/tools/ZentrixLabFixture.h"

namespace {

constexpr uint32_t kOk = 7001;
constexpr uint32_t kCancel = 7002;

class MessageBoxObjectTest : public WidgetTest {
protected:
    MessageBoxObject* Make(bool ok, bool cancel, int seconds) {
        MessageBoxObject* box = rig_.scene->AddObject(std::make_unique<MessageBoxObject>());
        // Both messages are locals that die when Make returns, so the box must not hold on to the
        // pointers it is given.
        const EngineMessage okMessage(rig_.owner->GetId(), kOk, 1, 0);
        const EngineMessage cancelMessage(rig_.owner->GetId(), kCancel, 2, 0);
        box->Create(200, 100, ok ? &okMessage : nullptr, cancel ? &cancelMessage : nullptr, seconds);
        box->MoveTo(400, 300);
        box->Show();
        box->Redraw();
        return box;
    }
    // The codes that reached the owner, with the time they came.
    std::vector<std::string> Posted() {
        std::vector<std::string> out;
        for (const std::string& line : rig_.TakeMessages()) out.push_back(line.substr(0, line.find(" message ") + 13));
        return out;
    }
    // Looks the box up by id because a pointer to a destroyed box could not be tested.
    bool Alive(uint32_t id) { return rig_.scene->FindObjectById(id) != nullptr; }
};

TEST_F(MessageBoxObjectTest, CountdownShowsEachSecondThenCancelsOnceAndGoes) {
    const uint32_t start = rig_.scene->GetTime();
    MessageBoxObject* box = Make(true, true, 3);
    const uint32_t id = box->GetId();
    EXPECT_EQ(box->GetTypeId(), 4);
    EXPECT_EQ(box->GetSecondsLeft(), 3);
    std::vector<int> shown;
    std::vector<uint32_t> at;
    int last = 3;
    // Alive comes first so that a destroyed box is never read. Steps of 5 ms divide 1000 evenly,
    // which lets the times below be compared exactly.
    while (Alive(id) && box->GetSecondsLeft() > 0) {
        rig_.Wait(5);
        if (box->GetSecondsLeft() != last) {
            last = box->GetSecondsLeft();
            shown.push_back(last);
            at.push_back(rig_.scene->GetTime() - start);
        }
    }
    EXPECT_EQ(shown, (std::vector<int>{2, 1, 0}));
    ASSERT_EQ(at.size(), 3u);
    // Every second is timed from the box's start, so none drifts.
    EXPECT_EQ(at, (std::vector<uint32_t>{1000, 2000, 3000}));
    EXPECT_TRUE(rig_.TakeMessages().empty());
    // Nothing is posted when the count reaches 0; the cancel follows within the next 1100 ms.
    rig_.Wait(1100);
    const std::vector<std::string> posted = rig_.TakeMessages();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_NE(posted[0].find(" message 7002 2 0"), std::string::npos);
    // The box can still be read here because its fade has not finished.
    EXPECT_TRUE(box->IsClosing());
    rig_.Wait(400);  // ten 30 ms fade steps, then the destroy
    EXPECT_FALSE(Alive(id));
    rig_.Wait(2000);
    EXPECT_TRUE(rig_.TakeMessages().empty());
}

TEST_F(MessageBoxObjectTest, OkPostsOnceAndStopsTheCountdown) {
    MessageBoxObject* box = Make(true, true, 3);
    const uint32_t id = box->GetId();
    // The creator places the buttons; both start on the box's centre.
    box->GetCancelButton()->MoveBy(0, 40);
    // One full second has passed after 1500 ms, so the count read at the click is 2.
    rig_.Wait(1500);
    TextButton* ok = box->GetOkButton();
    ASSERT_NE(ok, nullptr);
    rig_.Move(static_cast<int>(ok->GetX()), static_cast<int>(ok->GetY()));
    rig_.Down(static_cast<int>(ok->GetX()), static_cast<int>(ok->GetY()));
    rig_.Up(static_cast<int>(ok->GetX()), static_cast<int>(ok->GetY()));
    const int left = box->GetSecondsLeft();
    // Gives the posted message time to reach the owner, yet is short enough that the box is still
    // fading and Close can be called on it.
    rig_.Wait(20);
    std::vector<std::string> posted = rig_.TakeMessages();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_NE(posted[0].find(" message 7001 1 0"), std::string::npos) << posted[0];
    box->Close();  // a second close does nothing
    rig_.Wait(400);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(left, 2);
    // Five seconds outlast the three of the original countdown, so a timer that survived the click
    // would show here.
    rig_.Wait(5000);
    EXPECT_TRUE(rig_.TakeMessages().empty()) << "no later tick, count or close";
}

TEST_F(MessageBoxObjectTest, CountdownCapsAt99AndWithoutCancelEndsSilently) {
    MessageBoxObject* capped = Make(true, true, 150);
    EXPECT_EQ(capped->GetSecondsLeft(), 99);
    capped->Close();

    MessageBoxObject* box = Make(true, false, 1);
    EXPECT_EQ(box->GetCancelButton(), nullptr);
    const uint32_t id = box->GetId();
    // One second to reach 0, up to about another before the box closes, and 300 ms of fade fit
    // into 2500 ms.
    rig_.Wait(2500);
    EXPECT_TRUE(rig_.TakeMessages().empty());
    EXPECT_FALSE(Alive(id));
}

TEST_F(MessageBoxObjectTest, LayoutAndDragMoveButtonsAndCountdownTogether) {
    MessageBoxObject* box = Make(true, false, 5);
    TextButton* ok = box->GetOkButton();
    CanvasObject* countdown = box->GetCountdownCanvas();
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ(box->GetThirdButton(), nullptr);
    EXPECT_DOUBLE_EQ(countdown->GetX() - ok->GetX(), 40 + 20 + 5);
    EXPECT_EQ(countdown->GetImageWidth(), 40);
    const double okX = ok->GetX();
    const double cdX = countdown->GetX();
    const double boxX = box->GetX();
    // Drag the face where no button is.
    rig_.Move(320, 260);
    rig_.Down(320, 260);
    rig_.Move(350, 270);
    rig_.Up(350, 270);
    EXPECT_DOUBLE_EQ(box->GetX() - boxX, 30);
    EXPECT_DOUBLE_EQ(ok->GetX() - okX, 30);
    EXPECT_DOUBLE_EQ(countdown->GetX() - cdX, 30);
}

}  // namespace

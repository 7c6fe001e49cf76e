/*
 * Drives a button in a test scene with simulated pointer and key input and checks the frame it
 * shows, the sounds it plays, the click messages it sends and the cursor form it asks for. The
 * fixture builds one shown button whose click message goes to the rig's owner object, and each
 * test then moves, presses or releases at scene coordinates. Sounds and messages collect in logs
 * in the rig, and taking a log empties it, so an assertion sees what happened since the previous
 * take. Frames run 0 at rest, 1 under the pointer, 2 pressed and 3 disabled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "platform/Cursor.h"
#include "tests/engine/tools/ZentrixLabFixture.h"

namespace {

using Lines = std::vector<std::string>;
// Clicks() searches for this number as literal text, so the two must change together.
constexpr uint32_t kClickCode = 5001;

// Draws the pointer itself: records the forms widgets ask of it.
class CursorObject : public SceneObject {
public:
    int OnEvent(const EngineMessage& m) override {
        // A code other than the two cursor events is recorded as "?", so an unexpected event
        // breaks the comparison with the expected list.
        forms.push_back(m.code == EVT_CURSOR_HAND ? "hand" : m.code == EVT_CURSOR_ARROW ? "arrow" : "?");
        return 1;
    }
    Lines forms;
};

class ButtonTest : public WidgetTest {
protected:
    ButtonTest() {
        image_ = rig_.AddImage("button", lab::MakeButtonImage(40, 30));
        // The scene takes the unique_ptr, and the test keeps only the raw pointer that AddObject
        // returns.
        button_ = rig_.scene->AddObject(std::make_unique<ButtonControl>());
        const EngineMessage click(rig_.owner->GetId(), kClickCode, 7, 0);
        button_->Create(&image_, &click, 0, OBJ_PIXEL_HIT);
        button_->SetStateSound(BTN_SOUND_LEAVE, "SndLeave");
        button_->SetStateSound(BTN_SOUND_ENTER, "SndTouchButton");
        button_->SetStateSound(BTN_SOUND_PRESS, "SndHitButton");
        // Index 3 gets a sound only so that SoundIndexThreeIsNeverPlayed can show that it stays
        // silent.
        button_->SetStateSound(3, "SndNever");
        button_->SetHandCursor(1);
        button_->MoveTo(100, 100);
        button_->Show();
        button_->Redraw();
        Settle();
    }
    size_t Clicks() {
        size_t n = 0;
        // Each matching line adds 1. The spaces around the numbers keep 15001 or 70 from matching,
        // and taking the messages empties the log, so a second call in a row returns 0.
        for (const std::string& line : rig_.TakeMessages()) n += line.find(" message 5001 7 ") != std::string::npos;
        return n;
    }
    const platform::CursorShape* Shape(platform::SystemCursor kind) {
        return win_.loop->MouseCursor().SystemShape(kind);
    }

    ImageRef image_;
    ButtonControl* button_ = nullptr;
};

TEST_F(ButtonTest, CreateDefaults) {
    EXPECT_EQ(button_->GetTypeId(), 8);
    EXPECT_EQ(button_->GetFrame(), 0);
    EXPECT_EQ(button_->GetBody(), button_->GetSprite());
    EXPECT_EQ(button_->GetWidth(), 40.0);
    // The button was created with control flags 0; the one made with BTN_ENTER_KEY in the key test
    // does report itself as a receiver.
    EXPECT_FALSE(button_->IsEventReceiver());
    EXPECT_EQ(button_->GetSprite()->GetFlags() & OBJ_PIXEL_HIT, OBJ_PIXEL_HIT);
}

// Expectations follow each input call directly, with no Settle() between, so the effects must
// happen while the event is handled. The release has no sound: the take after the final move holds
// only SndLeave.
TEST_F(ButtonTest, EnterPressReleaseWithSoundsCursorAndClickInsideTheEvent) {
    rig_.Move(100, 100);
    EXPECT_EQ(button_->GetFrame(), 1);
    EXPECT_EQ(rig_.TakeSounds(), (Lines{"play path=SndTouchButton plays=1 handle=1"}));
    EXPECT_EQ(rig_.input->GetCursor(), Shape(platform::SystemCursor::Hand));
    rig_.Down(100, 100);
    EXPECT_EQ(button_->GetFrame(), 2);
    EXPECT_EQ(rig_.TakeSounds(), (Lines{"play path=SndHitButton plays=1 handle=2"}));
    EXPECT_EQ(Clicks(), 0u);
    rig_.Up(100, 100);
    EXPECT_EQ(button_->GetFrame(), 1);
    EXPECT_EQ(Clicks(), 1u);
    rig_.Move(300, 300);
    EXPECT_EQ(button_->GetFrame(), 0);
    EXPECT_EQ(rig_.TakeSounds(), (Lines{"play path=SndLeave plays=1 handle=3"}));
    EXPECT_EQ(rig_.input->GetCursor(), Shape(platform::SystemCursor::Arrow));
}

TEST_F(ButtonTest, ObjectCursorIsToldTheFormInsteadOfTheSystemPointer) {
    CursorObject* cursor = rig_.scene->AddObject(std::make_unique<CursorObject>());
    // The cursor object is never handed to the button; the test only adds it to the scene and
    // gives it this name.
    cursor->SetName("object_cursor");
    rig_.Move(100, 100);
    rig_.Move(300, 300);
    EXPECT_EQ(cursor->forms, (Lines{"hand", "arrow"}));
}

TEST_F(ButtonTest, ReleaseOnTheTransparentCornerSendsNothing) {
    // The corner (80..83, 85..88) is transparent: press inside, release there.
    rig_.Move(100, 100);
    rig_.Down(100, 100);
    rig_.TakeMessages();
    // The 40x30 image is centred on (100, 100), so it starts at (80, 85) and this point is image
    // pixel (1, 1), inside the button's rectangle but on a transparent part. It counts as outside
    // because the button was created with OBJ_PIXEL_HIT.
    rig_.Up(81, 86);
    EXPECT_EQ(Clicks(), 0u);
}

TEST_F(ButtonTest, FireOnPressSendsAtThePressOnly) {
    button_->SetFireOnPress();
    rig_.Move(100, 100);
    rig_.Down(100, 100);
    EXPECT_EQ(Clicks(), 1u);
    // The press already sent the click and Clicks() emptied the log, so the 0 below belongs to the
    // release alone, which still returns the frame from pressed to hover.
    rig_.Up(100, 100);
    EXPECT_EQ(button_->GetFrame(), 1);
    EXPECT_EQ(Clicks(), 0u);
    button_->ClearFireOnPress();
    rig_.Down(100, 100);
    rig_.Up(100, 100);
    EXPECT_EQ(Clicks(), 1u);
}

TEST_F(ButtonTest, EnterKeyFiresOnlyWithTheFlagAndInputEnabled) {
    rig_.input->SetFocus(button_->GetId());
    rig_.Key(13);
    EXPECT_EQ(Clicks(), 0u) << "no key binding without flag 0x4";

    // This button shares the click message of the first one, so Clicks() can't tell them apart;
    // focus decides which of them gets the key.
    ButtonControl* keyed = rig_.scene->AddObject(std::make_unique<ButtonControl>());
    const EngineMessage click(rig_.owner->GetId(), kClickCode, 7, 0);
    keyed->Create(&image_, &click, BTN_ENTER_KEY, 0);
    keyed->MoveTo(300, 100);
    keyed->Show();
    EXPECT_TRUE(keyed->IsEventReceiver());
    rig_.input->SetFocus(keyed->GetId());
    Settle();
    rig_.Key(32);
    EXPECT_EQ(Clicks(), 0u);
    rig_.Key(13);
    EXPECT_EQ(Clicks(), 1u);
    keyed->SetEnabled(0);
    rig_.Key(13);
    EXPECT_EQ(Clicks(), 0u);
}

TEST_F(ButtonTest, DisabledTakesNoEventsAndEnablingUnderThePointerShowsHover) {
    rig_.Move(100, 100);
    // Drops the enter sound of the move above, so the later empty check covers only the time while
    // disabled.
    rig_.TakeSounds();
    button_->SetEnabled(0);
    EXPECT_EQ(button_->GetFrame(), 3);
    rig_.Move(300, 300);
    rig_.Move(101, 100);
    rig_.Down(101, 100);
    rig_.Up(101, 100);
    EXPECT_EQ(button_->GetFrame(), 3);
    EXPECT_EQ(Clicks(), 0u);
    EXPECT_TRUE(rig_.TakeSounds().empty());
    // The pointer must be off the button before it is enabled, otherwise the frame would be 1
    // instead of 0.
    rig_.Move(300, 300);
    button_->SetEnabled(1);
    EXPECT_EQ(button_->GetFrame(), 0);
    // Disabled and enabled again while the pointer rests on it: the hover frame at once.
    rig_.Move(100, 100);
    button_->SetEnabled(0);
    button_->SetEnabled(1);
    EXPECT_EQ(button_->GetFrame(), 1);
}

// While latched, entering shows frame 2 without the enter sound. A click still goes out, and its
// release sets frame 1, which then stays when the pointer leaves. Unlatching picks the frame from
// the pointer's place: 0 when it is away, 1 when it is over the button.
TEST_F(ButtonTest, LatchedKeepsThePressedFrameThroughEnterAndLeave) {
    button_->SetLatched(1);
    EXPECT_EQ(button_->IsLatched(), 1);
    rig_.Move(100, 100);
    EXPECT_EQ(button_->GetFrame(), 2);
    EXPECT_TRUE(rig_.TakeSounds().empty());
    rig_.Down(100, 100);
    rig_.Up(100, 100);
    EXPECT_EQ(button_->GetFrame(), 1);
    EXPECT_EQ(Clicks(), 1u);
    rig_.Move(300, 300);
    EXPECT_EQ(button_->GetFrame(), 1) << "a latched button ignores the leave";
    button_->SetLatched(0);
    EXPECT_EQ(button_->GetFrame(), 0);
    rig_.Move(100, 100);
    button_->SetLatched(1);
    button_->SetLatched(0);
    EXPECT_EQ(button_->GetFrame(), 1);
}

TEST_F(ButtonTest, WithoutAClickMessageOrCodeFramesAndSoundsButNothingSent) {
    // Two ways to have nothing to send: a default message, and one with a receiver but code 0.
    for (const EngineMessage& m : {EngineMessage(), EngineMessage(rig_.owner->GetId(), 0, 7, 0)}) {
        button_->SetClickMessage(m);
        rig_.Move(100, 100);
        rig_.Down(100, 100);
        rig_.Up(100, 100);
        EXPECT_EQ(button_->GetFrame(), 1);
        EXPECT_EQ(rig_.TakeSounds().size(), 2u);
        EXPECT_TRUE(rig_.TakeMessages().empty());
        // Leaving lets the next pass enter again, and dropping the leave sound keeps its count at
        // two, one for enter and one for press.
        rig_.Move(300, 300);
        rig_.TakeSounds();
    }
}

TEST_F(ButtonTest, SoundIndexThreeIsNeverPlayed) {
    rig_.Move(100, 100);
    rig_.Down(100, 100);
    rig_.Up(100, 100);
    button_->SetEnabled(0);
    button_->SetEnabled(1);
    rig_.Move(300, 300);
    for (const std::string& call : rig_.TakeSounds()) EXPECT_EQ(call.find("SndNever"), std::string::npos) << call;
    // The name is stored and can be read back even though no state plays it.
    EXPECT_EQ(button_->GetStateSound(3), "SndNever");
}

}  // namespace

namespace {

TEST_F(ButtonTest, CaptionCanvasCoversTheSpriteAndIsDrawnOverTheImage) {
    EXPECT_EQ(button_->GetTextCanvas(), button_->GetTextCanvas()) << "made once";
    CanvasObject* caption = button_->GetTextCanvas();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetImageWidth(), 40);
    EXPECT_EQ(caption->GetX(), button_->GetSprite()->GetX());
    // The small step in Z puts the caption just in front of the image.
    EXPECT_DOUBLE_EQ(caption->GetZ(), button_->GetSprite()->GetZ() + 0.01);
    EXPECT_EQ(caption->GetPixelAlpha(20, 15), 0u) << "transparent until a caption is drawn";
    button_->SetText("W", 0x0000ff, 14);
    bool inked = false;
    // Looks for one pixel that isn't fully transparent and stops there, so the test doesn't depend
    // on the font or on where the letter lands.
    for (int x = 0; x < 40 && !inked; ++x)
        for (int y = 0; y < 30 && !inked; ++y) inked = caption->GetPixelAlpha(x, y) != 0;
    EXPECT_TRUE(inked);
    button_->MoveTo(200, 200);
    EXPECT_EQ(caption->GetX(), 200.0) << "the caption follows the button";
    EXPECT_TRUE(caption->IsShown()) << "a caption made for a button on screen shows at once";
    button_->Hide();
    EXPECT_FALSE(caption->IsShown()) << "and hides with it";
}

}  // namespace

// The message boxes, the request boxes, the exit-reason box and the user
// popup menu, run in the lab's client on the null backend and the manual
// clock with the plain look of the stand-in skin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/InputBox.h"
#include "frame/GameApp.h"
#include "frame/GameNotifyHandler.h"
#include "frame/ui/SystemInfoBox.h"
#include "frame/ui/SystemInputBox.h"
#include "frame/ui/SystemRequestBoxes.h"
#include "frame/ui/UserPopupMenu.h"
#include "tests/fixtures/StubLinkOpener.h"
#include "tests/fixtures/TempDir.h"
#include "tests/frame/tools/FrameSession.h"

namespace {

// Boxes send these codes to the frame, where the tests find them as event lines in the trace. Two
// distinct codes tell which button a close or an expiry pressed.
constexpr uint32_t kOkCode = 81000001;
constexpr uint32_t kCancelCode = 81000002;
// Expected sizes are written as multiples of this: 17 * 14 = 238 is the message text's width, 12 *
// 14 = 168 the request text's.
constexpr int kF = 14;

// A test opens a box through the frame or adds one directly, finds it by name, presses its buttons
// and reads the outcome from the session's trace. Time moves through Wait, so countdowns and
// slides can be checked close to their limits. Reading the trace empties it, which makes the order
// of presses, waits and reads part of each test.
class SystemBoxesTest : public ::testing::Test {
protected:
    void SetUp() override {
        framelab::Options options;
        options.programDir = TRVK_PLAIN_SKIN_HOME;
        options.isNullBackend = true;
        s_ = std::make_unique<framelab::Session>(options);
        std::string error;
        ASSERT_TRUE(s_->Start(error)) << error;
        // Drops the lines written during start-up, so the tests count just what they cause
        // themselves.
        s_->TakeTrace();
    }
    // The link hooks are shared by the whole process, and some tests install lambdas that refer to
    // their own locals. Resetting them keeps a later test from calling into a finished one.
    void TearDown() override { GetSystemBoxLinks() = SystemBoxLinks{}; }

    CGameFrame& Frame() { return *s_->Frame(); }
    template <typename Box>
    Box* Find(const std::string& name) {
        // Gives null both when no object has that name and when the object is of another type.
        return dynamic_cast<Box*>(Frame().FindObjectByName(name.c_str()));
    }
    CSystemInfoBox* Newest() {
        // The frame's counter is part of the box's name, so this finds the last numbered box. Once
        // that box is destroyed the result is null, not an older box.
        return Find<CSystemInfoBox>("SystemInfoBox" + std::to_string(Frame().GetIntSetting(FRAME_PROP_BOX_COUNTER)));
    }
    // Reports 0 for an image that is missing, which callers check before they use the height in a
    // layout sum.
    int ImageHeight(const char* name) {
        ImageRef ref;
        return Frame().GetImage(&ref, name, 0)->descriptor != nullptr ? ref.height : 0;
    }
    // The trace lines that start with prefix, since the last call.
    std::vector<std::string> Lines(const std::string& prefix) {
        // The whole trace is taken, and lines with other prefixes are thrown away. To check two
        // kinds of line from one step, take the trace once and search it for both.
        std::vector<std::string> out;
        for (const std::string& line : s_->TakeTrace())
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }
    int Count(const std::vector<std::string>& lines, const std::string& line) {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    // Builds the exact trace text for a message to the frame: Event(kOkCode, 2) is "event
    // GameFrame 81000001 2 0".
    std::string Event(uint32_t code, uintptr_t p1 = 0, uintptr_t p2 = 0) {
        return "event GameFrame " + std::to_string(code) + " " + std::to_string(p1) + " " + std::to_string(p2);
    }
    EngineMessage Ok() { return EngineMessage(Frame().GetId(), kOkCode); }
    EngineMessage Cancel() { return EngineMessage(Frame().GetId(), kCancelCode); }
    // The null check returns from Press alone; the calling test carries on after the reported
    // failure.
    void Press(ButtonControl* button) {
        ASSERT_NE(button, nullptr);
        button->SendClick();
    }
    // Sets id and name and leaves the rest of the record as it was. A name too long for the field
    // is cut and still ends in a zero byte.
    void SeatUser(int chair, int userId, const char* name) {
        UserRecord& user = s_->Application().ChairUser(chair);
        user.userId = userId;
        std::snprintf(user.userName, sizeof user.userName, "%s", name);
    }

    testing_support::ScopedProgramDir dir_;
    // Declared after dir_, so the session is destroyed first if a test ends early.
    std::unique_ptr<framelab::Session> s_;
};

TEST_F(SystemBoxesTest, MessageBoxGeometryFollowsTheTextAreaAndTheTemplate) {
    const EngineMessage ok = Ok(), cancel = Cancel();
    const int before = Frame().GetIntSetting(FRAME_PROP_BOX_COUNTER);
    Frame().ShowMessageBox("一行字", &ok, &cancel, 0, BOX_TWO_BUTTONS, nullptr);
    const int n = before + 1;
    EXPECT_EQ(Frame().GetIntSetting(FRAME_PROP_BOX_COUNTER), n);
    CSystemInfoBox* box = Newest();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Count(Lines("sound "), "sound Snd_msg"), 1);

    CanvasObject* text = box->GetTextCanvas();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetWidth(), kF * 17);
    // One short line still gets an area of 4 * 14 = 56, so the box does not shrink around small
    // texts.
    EXPECT_EQ(text->GetHeight(), 4 * kF);
    const int okHeight = ImageHeight("系统信息框_确定");
    ASSERT_GT(okHeight, 0);
    const Rect client = box->GetClientRect();
    // Margins of 21 on both sides of the 238 wide text, with 0 for the absent picture, make 280.
    EXPECT_EQ(client.right - client.left, 21 + 238 + 0 + 21);
    // The height adds the button picture, 28, the 56 of the text and 14, so a skin with taller
    // buttons makes a taller box.
    EXPECT_EQ(client.bottom - client.top, okHeight + 28 + 56 + 14);
    EXPECT_EQ(box->GetX(), Frame().GetScreenWidth() / 2);
    EXPECT_EQ(box->GetY(), Frame().GetScreenHeight() / 2);
    // Each number raises the box by 2: box 3 lies at 90006, above box 2 at 90004, with room
    // between them for a box's own parts.
    EXPECT_DOUBLE_EQ(box->GetZ(), 90000 + 2 * n);

    // The text's top-left at the client area's plus (margin, spacing).
    EXPECT_EQ(text->GetLeft(), box->GetLeft() + client.left + 21);
    // The client rectangle is relative to the box, so the box's position is added to get the place
    // on the screen.
    EXPECT_EQ(text->GetTop(), box->GetTop() + client.top + kF);
    ButtonControl* okButton = box->GetOkButton();
    ButtonControl* cancelButton = box->GetCancelButton();
    ASSERT_NE(okButton, nullptr);
    ASSERT_NE(cancelButton, nullptr);
    // Buttons are placed by their centre, so half a button's height is added below the text. The
    // division drops a fraction: a height of 25 gives 12.
    const double lineY = text->GetTop() + 56 + okHeight / 2;
    // Each button starts 10 from the box's middle. With a width of 60 the OK button's centre is 30
    // + 10 = 40 to the left.
    EXPECT_EQ(okButton->GetX(), box->GetX() - int(okButton->GetWidth()) / 2 - 10);
    EXPECT_EQ(cancelButton->GetX(), box->GetX() + int(cancelButton->GetWidth()) / 2 + 10);
    EXPECT_EQ(okButton->GetY(), lineY);
    EXPECT_EQ(cancelButton->GetY(), lineY);
    ButtonControl* close = box->GetCloseButton();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetX(), box->GetRight() - 7 - int(close->GetWidth()) / 2);
    EXPECT_EQ(close->GetY(), box->GetTop() + int(close->GetHeight()) / 2 + 1);
    EXPECT_GT(okButton->GetZ(), box->GetZ());

    // Dragging the box takes its parts along.
    const double okX = okButton->GetX();
    // The client rectangle read before the move still holds afterwards, as it is relative to the
    // box; just the parts' screen positions change.
    box->MoveBy(-30, 12);
    EXPECT_EQ(okButton->GetX(), okX - 30);
    EXPECT_EQ(text->GetTop(), box->GetTop() + client.top + kF);
}

TEST_F(SystemBoxesTest, OneButtonBoxCentresOkAndItsCloseButtonSendsOk) {
    const EngineMessage ok = Ok(), cancel = Cancel();
    // A cancel message is passed although flags 0 gives no Cancel button, which lets the test see
    // that the close button does not send it.
    Frame().ShowMessageBox("x", &ok, &cancel, 0, 0, nullptr);
    CSystemInfoBox* box = Newest();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetCancelButton(), nullptr);
    ASSERT_NE(box->GetOkButton(), nullptr);
    EXPECT_EQ(box->GetOkButton()->GetX(), box->GetX());
    s_->TakeTrace();
    // The first press ends the box, but the object stays until time moves on. Its OK button can
    // therefore still be reached for the second press, and the wait removes the box.
    Press(box->GetCloseButton());
    Press(box->GetOkButton());  // after the box ended: ignored
    s_->Wait(50);
    const auto events = Lines("event GameFrame ");
    EXPECT_EQ(Count(events, Event(kOkCode)), 1);
    EXPECT_EQ(Count(events, Event(kCancelCode)), 0);
    EXPECT_EQ(Newest(), nullptr);  // destroyed
}

TEST_F(SystemBoxesTest, AnimatedFaceSitsInTheNarrowLeftMargin) {
    // Both messages are null, as this test is about the layout and presses nothing.
    Frame().ShowMessageBox("x", nullptr, nullptr, 0, BOX_PICTURE | BOX_PICTURE_ANIMATED, "zxf打牌");
    CSystemInfoBox* box = Newest();
    ASSERT_NE(box, nullptr);
    SpriteObject* face = box->GetFaceSprite();
    ASSERT_NE(face, nullptr);
    const Rect client = box->GetClientRect();
    const int pw = int(face->GetWidth()), ph = int(face->GetHeight());
    // The picture begins 10 from the client's left edge in place of the usual 21. Half its width
    // is added because the sprite is placed by its centre.
    EXPECT_EQ(face->GetX(), box->GetLeft() + client.left + 10 + pw / 2);
    EXPECT_EQ(face->GetY(), box->GetTop() + client.top + 14 + ph / 2);
    // 0.02 has no exact binary form and is added to a number near 90000, so the difference is
    // compared with a tolerance.
    EXPECT_NEAR(face->GetZ() - box->GetZ(), 0.02, 1e-9);
    EXPECT_EQ(box->GetTextCanvas()->GetLeft(), box->GetLeft() + client.left + 10 + pw);
    EXPECT_EQ(client.right - client.left, 10 + 238 + pw + 21);
    // The frame number is read before the wait, so the check needs no knowledge of how many frames
    // the picture has.
    const int frame = face->GetFrame();
    s_->Wait(250);
    EXPECT_NE(face->GetFrame(), frame);  // the picture loops its frames

    // A missing picture is laid out with width 0.
    Frame().ShowMessageBox("x", nullptr, nullptr, 0, BOX_PICTURE, "no-such-face");
    CSystemInfoBox* plain = Newest();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetFaceSprite(), nullptr);
    // The narrow margin follows from the picture flag even when nothing was found: 10 + 238 + 0 +
    // 21 = 269, against 280 for a box without the flag.
    EXPECT_EQ(plain->GetClientRect().right - plain->GetClientRect().left, 10 + 238 + 0 + 21);
}

// One run of the countdown. expected is the code that must arrive, and atMs the earliest time for
// it; the other code must stay out.
struct CountdownCase {
    const char* label;
    int flags;
    int pressAtMs;  // -1: no press
    uint32_t expected;
    int atMs;
};

TEST_F(SystemBoxesTest, CountdownPressesItsButtonOnceAndDiesWithTheBox) {
    // A box of 5 seconds ends at 6000 ms because 0 is shown for a full second too: 5, 4, 3, 2, 1,
    // 0 are six periods.
    const CountdownCase cases[] = {
        {"flags 5: expiry cancels", 5, -1, kCancelCode, 6000},
        {"flags 1: expiry presses OK", 1, -1, kOkCode, 6000},
        {"flags 0: expiry presses OK", 0, -1, kOkCode, 6000},
        {"OK at 2500 ms", 5, 2500, kOkCode, 2500},
    };
    for (const CountdownCase& c : cases) {
        SCOPED_TRACE(c.label);
        const EngineMessage ok = Ok(), cancel = Cancel();
        Frame().ShowMessageBox("x", &ok, &cancel, 5, c.flags, nullptr);
        CSystemInfoBox* box = Newest();
        ASSERT_NE(box, nullptr);
        CanvasObject* number = box->GetCountdownCanvas();
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->GetWidth(), 7);
        EXPECT_EQ(number->GetHeight(), 14);
        s_->TakeTrace();
        // Starts with the number seen before any time has passed; the loop then adds a number each
        // time it changes.
        std::vector<int> shown{box->GetSecondsLeft()};
        int elapsed = 0;
        std::vector<std::string> events;
        // Runs to 10 s, well past the expiry at 6 s, so a box that sent its message a second time
        // would be counted.
        while (elapsed < 10000) {
            s_->Wait(100);
            elapsed += 100;
            // The press comes before the trace is read, so its event belongs to the same 100 ms
            // step and falls inside the time window.
            if (c.pressAtMs == elapsed) Press(box->GetOkButton());
            for (const std::string& line : Lines("event GameFrame ")) {
                events.push_back(line);
                // An event is accepted from atMs up to 200 ms later: 6000 and 6100 pass, 5900 and
                // 6200 do not.
                if (line == Event(c.expected)) {
                    EXPECT_GE(elapsed, c.atMs);
                    EXPECT_LT(elapsed, c.atMs + 200);
                }
            }
            // The time test comes first on purpose. From atMs on the box may be destroyed, and the
            // short circuit keeps its pointer from being used.
            if (elapsed < c.atMs && box->GetSecondsLeft() != shown.back()) shown.push_back(box->GetSecondsLeft());
        }
        EXPECT_EQ(Count(events, Event(c.expected)), 1);
        EXPECT_EQ(Count(events, Event(c.expected == kOkCode ? kCancelCode : kOkCode)), 0);
        // A pressed box stops partway through the count, so the full sequence is expected just
        // where nobody presses.
        if (c.pressAtMs < 0) { EXPECT_EQ(shown, (std::vector<int>{5, 4, 3, 2, 1, 0})); }
    }
}

TEST_F(SystemBoxesTest, TwoBoxesCloseOnTheirOwnButtons) {
    // Both boxes send the same code, so the first parameter, 1 or 2, shows which box an event came
    // from.
    const EngineMessage okA(Frame().GetId(), kOkCode, 1), okB(Frame().GetId(), kOkCode, 2);
    Frame().ShowMessageBox("a", &okA, nullptr, 0, 0, nullptr);
    CSystemInfoBox* a = Newest();
    Frame().ShowMessageBox("b", &okB, nullptr, 0, 0, nullptr);
    CSystemInfoBox* b = Newest();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_GT(b->GetZ(), a->GetZ());
    s_->TakeTrace();
    Press(b->GetOkButton());
    // Comparing the whole list proves that b's press sent one event and that none came from a.
    // Taking the lines also leaves the trace empty for a's turn.
    EXPECT_EQ(Lines("event GameFrame "), std::vector<std::string>{Event(kOkCode, 2)});
    EXPECT_FALSE(a->IsFinished());
    Press(a->GetOkButton());
    EXPECT_EQ(Lines("event GameFrame "), std::vector<std::string>{Event(kOkCode, 1)});
}

TEST_F(SystemBoxesTest, TipSendsExitGameAndItsExpiryPressesOk) {
    Frame().ShowTip("银子不够", 5, 1, nullptr);
    s_->TakeTrace();
    // Stops 10 ms short of the sixth second. The next 100 ms cross it, so the exit has to fall
    // between the two checks.
    s_->Wait(5990);
    EXPECT_EQ(Count(Lines("event GameFrame "), Event(FRAME_CMD_EXIT_GAME)), 0);
    s_->Wait(100);
    EXPECT_EQ(Count(Lines("event GameFrame "), Event(FRAME_CMD_EXIT_GAME)), 1);
}

// opened is the exact address handed to the opener, signature included, or null when the link must
// not be opened.
struct LinkCase {
    const char* label;
    const char* link;
    int sign;
    const char* opened;  // null: refused
};

TEST_F(SystemBoxesTest, ChoiceBoxOpensOnlyWebAddressesAndSignsOnlyAllowedHosts) {
    testing_support::StubLinkOpener opener;
    std::vector<std::string> refusals;
    SystemBoxLinks& links = GetSystemBoxLinks();
    // The hook decides about signing, not about opening: the case with another host still opens,
    // but without the added parameters.
    links.isUrlAllowed = [](const std::string& address) {
        return address.find("//match.example/") != std::string::npos;
    };
    links.signUrl = [](const std::string& address) { return address + "&uid=1001&sign=SIG"; };
    links.logRefusal = [&refusals](const std::string& line) { refusals.push_back(line); };
    // Kept in a variable of its own because the case table stores a pointer into it.
    const std::string tempFolder = std::string(TRVK_PLAIN_SKIN_HOME) + "temp";
    const LinkCase cases[] = {
        {"allowed host, signed", "https://match.example/r?id=7", 1, "https://match.example/r?id=7&uid=1001&sign=SIG"},
        {"allowed host, sign flag 0", "https://match.example/r?id=7", 0, "https://match.example/r?id=7"},
        {"other host, unsigned", "http://other.example/p", 1, "http://other.example/p"},
        {"file address", "file:///etc/passwd", 1, nullptr},
        {"script", "javascript:x", 1, nullptr},
        {"app scheme", "vmrapp://changeclothing/", 1, nullptr},
        {"path", "/tmp/a", 1, nullptr},
        {"temp folder", tempFolder.c_str(), 1, nullptr},
        {"no host", "http:///x", 1, nullptr},
    };
    // The opener's record grows over all cases, so the expected text grows with it. A refused link
    // adds nothing, and an unexpected opening makes the comparison fail at once.
    std::string expected;
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.label);
        refusals.clear();
        Frame().ShowChoiceBox("比赛结果", c.link, c.sign, 60, 1, nullptr, "查看成绩", "退出");
        s_->TakeTrace();
        Press(Newest()->GetOkButton());
        // Leaving the game does not depend on the link: the exit command is sent for refused
        // addresses as well.
        EXPECT_EQ(Count(Lines("event GameFrame "), Event(FRAME_CMD_EXIT_GAME)), 1);
        if (c.opened != nullptr) {
            expected += opener.Path() + "|" + c.opened + "\n";
            EXPECT_TRUE(refusals.empty());
        } else {
            // A refusal is logged exactly once, which also tells it from a link that was silently
            // dropped.
            EXPECT_EQ(refusals.size(), 1u);
        }
        EXPECT_EQ(opener.Record(), expected);
    }
}

TEST_F(SystemBoxesTest, ExitRequestSlidesInAndAnswersOnce) {
    // The request carries an id, and the box opens for a user the client knows, so the user is
    // seated first.
    SeatUser(1, 1002, "abcd");
    s_->TakeTrace();
    // The body holds the id in its first four bytes and the reason from offset 20, which leaves 84
    // - 20 = 64 bytes for the reason.
    std::vector<uint8_t> body(84, 0);
    const int32_t id = 1002;
    std::memcpy(body.data(), &id, 4);
    const std::string reason = "有事先走";
    std::memcpy(body.data() + 20, reason.data(), reason.size());
    // ShowExitRequestBox takes a pointer without a length, so the body is passed inside a larger,
    // zero-filled buffer that also ends the reason.
    const std::vector<uint8_t> copy = [&] {
        std::vector<uint8_t> padded(1025, 0);
        std::copy(body.begin(), body.end(), padded.begin());
        return padded;
    }();
    // Read before the box is opened, this is the number the box will get; its height on the Z axis
    // is checked against it below.
    const int n = Frame().GetIntSetting(FRAME_PROP_BOX_COUNTER) + 1;
    Frame().ShowExitRequestBox(copy.data());
    auto* box = Find<CExitRequestBox>("ExitRequestBox1002");
    ASSERT_NE(box, nullptr);
    const auto trace = s_->TakeTrace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "sound SndHi"), 1);
    EXPECT_EQ(box->GetCountdownCanvas(), nullptr);  // no number shown
    EXPECT_EQ(box->GetCloseButton(), nullptr);
    EXPECT_EQ(box->GetTextWidth(), 12 * kF);
    EXPECT_DOUBLE_EQ(box->GetZ(), 90000 + 10 * n);
    const int w = Frame().GetScreenWidth(), h = Frame().GetScreenHeight();
    const int bw = int(box->GetWidth()), bh = int(box->GetHeight());
    EXPECT_EQ(box->GetX(), w - bw / 2 - 4);
    // At first the box's centre lies half its height below the screen, so its top edge just
    // touches the bottom and nothing shows yet.
    EXPECT_EQ(box->GetY(), h + bh / 2);
    s_->Wait(3000);
    // After the slide the bottom edge rests 4 above the screen's end, the same distance as at the
    // right.
    EXPECT_EQ(box->GetY(), h - bh / 2 - 4);
    s_->TakeTrace();
    Press(box->GetOkButton());
    Press(box->GetCancelButton());
    s_->Wait(50);
    // The answer's first parameter is the asking user, the second is 1 for agreeing and 0 for
    // refusing.
    EXPECT_EQ(Count(Lines("event GameFrame "), Event(FRAME_CMD_ANSWER_EXIT_REQUEST, 1002, 1)), 1);

    // Left alone, a second request refuses after 31 ticks.
    Frame().ShowExitRequestBox(copy.data());
    s_->TakeTrace();
    s_->Wait(30990);
    EXPECT_EQ(Count(Lines("event GameFrame "), Event(FRAME_CMD_ANSWER_EXIT_REQUEST, 1002, 0)), 0);
    // The engine steps its actions in 5 ms turns, so 31 periods end a little after 31 s.
    s_->Wait(300);
    EXPECT_EQ(Count(Lines("event GameFrame "), Event(FRAME_CMD_ANSWER_EXIT_REQUEST, 1002, 0)), 1);

    // An unknown user opens nothing.
    const int32_t stranger = 4242;
    // Just the id differs from the valid request, so the missing box must be due to the unknown
    // user.
    std::vector<uint8_t> other = copy;
    std::memcpy(other.data(), &stranger, 4);
    Frame().ShowExitRequestBox(other.data());
    EXPECT_EQ(Find<CExitRequestBox>("ExitRequestBox4242"), nullptr);
}

// The notifications that open boxes, through the frame's dispatch.
TEST_F(SystemBoxesTest, SilverShortTipNamesTheUserAndLeavesOnOkOrExpiry) {
    SeatUser(1, 1002, "abcd");
    CGameNotifyHandler handler(s_->Application());
    const int32_t id = 1002;
    s_->leaveRefusal = "stay";  // the refusal keeps the client for the second round
    for (const bool press : {true, false}) {
        SCOPED_TRACE(press ? "pressed" : "left alone");
        // This notification's body is the bare four-byte user id; the name in the text is looked
        // up from the seat.
        handler.OnNotify(211110, reinterpret_cast<const uint8_t*>(&id), sizeof id);
        CSystemInfoBox* box = Newest();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetText(), "abcd的银子不够了，这一桌游戏结束。");
        EXPECT_EQ(box->GetBoxFlags(), 1);
        EXPECT_EQ(box->GetSecondsLeft(), 5);
        s_->TakeTrace();
        if (press) {
            Press(box->GetOkButton());
        } else {
            s_->Wait(5990);
            // With 5 seconds on the box the leave request is due at 6 s, so 5990 ms must still
            // pass without one.
            EXPECT_EQ(Lines("request AskLeave").size(), 0u);
            s_->Wait(300);
        }
        // Both rounds meet here: a press and an expiry must each lead to one leave request.
        EXPECT_EQ(Lines("request AskLeave").size(), 1u);
    }
}

TEST_F(SystemBoxesTest, MatchResultOpensItsSignedLinkThenLeaves) {
    testing_support::StubLinkOpener opener;
    SystemBoxLinks& links = GetSystemBoxLinks();
    links.isUrlAllowed = [](const std::string& address) {
        return address.find("//match.example/") != std::string::npos;
    };
    links.signUrl = [](const std::string& address) { return address + "&uid=1001&sign=SIG"; };
    CGameNotifyHandler handler(s_->Application());
    // The text starts after 32 bytes, and a bar separates the shown message from the link. The
    // length passed below does not count a closing zero.
    std::string body(32, '\0');
    body += "比赛结果|https://match.example/r?id=7";
    handler.OnNotify(211410, reinterpret_cast<const uint8_t*>(body.data()), body.size());
    CSystemInfoBox* box = Newest();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetText(), "比赛结果");
    EXPECT_EQ(box->GetSecondsLeft(), 60);
    ASSERT_NE(box->GetCancelButton(), nullptr);
    s_->TakeTrace();
    Press(box->GetOkButton());
    EXPECT_EQ(Count(Lines("event GameFrame "), Event(FRAME_CMD_EXIT_GAME)), 1);
    // The recorded address has the signature added, so the link passed the allowed-host hook on
    // its way from the notification.
    EXPECT_EQ(opener.Record(), opener.Path() + "|https://match.example/r?id=7&uid=1001&sign=SIG\n");
}

TEST_F(SystemBoxesTest, ExitRequestBodiesOfAnyLengthOpenABoxOrNothing) {
    SeatUser(1, 1002, "abcd");
    CGameNotifyHandler handler(s_->Application());
    // Filled with a letter so that, apart from the id, no zero byte ends the reason; just the
    // given length can bound it.
    std::vector<uint8_t> full(84, 'r');
    const int32_t id = 1002;
    std::memcpy(full.data(), &id, 4);
    for (size_t length = 0; length <= full.size(); ++length) {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> body(full.begin(), full.begin() + long(length));
        // An empty body is passed as null, the way a notification without data can arrive.
        handler.OnNotify(201212, body.empty() ? nullptr : body.data(), length);
        auto* box = Find<CExitRequestBox>("ExitRequestBox1002");
        // Four bytes are enough for the id, so length 3 opens nothing, while length 4 opens a box
        // with an empty reason.
        EXPECT_EQ(box != nullptr, length >= 4);
        if (box != nullptr) {
            // Closing the box and letting time pass removes it. Otherwise the next length would
            // find this box under the same name.
            box->OnCancel();
            s_->Wait(50);
        }
    }
}

TEST_F(SystemBoxesTest, ViewCardsRequestWidensForLongNamesAndDrawsItsLines) {
    const EngineMessage agree = Ok(), refuse = Cancel();
    // Four characters fit the usual 12 * 14 = 168, while twenty widen the text area to 15 * 14 =
    // 210.
    const struct {
        const char* name;
        int width;
    } cases[] = {{"abcd", 12 * kF}, {"abcdefghijklmnopqrst", 15 * kF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* box = Frame().AddObject(std::make_unique<CViewCardsRequestBox>());
        ASSERT_NE(box, nullptr);
        box->SetupRequest(c.name, "zxfs打牌", &agree, &refuse);
        EXPECT_EQ(box->GetTextWidth(), c.width);
        EXPECT_EQ(box->GetTextHeight(), 2 * kF);
        // Colours have red in the low byte, so 255 draws the name in red, and 0 returns to black
        // for the words after it.
        EXPECT_EQ(box->GetText(), std::string("<c=255>") + c.name + "<c=0> 请求看牌!");
        EXPECT_EQ(box->GetCloseButton(), nullptr);
        EXPECT_EQ(box->GetCountdownCanvas(), nullptr);
        CanvasObject* text = box->GetTextCanvas();
        // Two rows under the first text line, 19 and 20, form the rule: a darker line with a
        // lighter one right below.
        EXPECT_EQ(text->GetPixel(3, kF + 5) & 0xFFFFFF, 0xBDD0B4u);
        EXPECT_EQ(text->GetPixel(3, kF + 6) & 0xFFFFFF, 0xDEEED7u);
        EXPECT_EQ(text->GetPixelAlpha(c.width - 1, kF + 5), 0u);  // width - 1 long
        SpriteObject* face = box->GetFaceSprite();
        SpriteObject* back = box->GetFaceBackground();
        ASSERT_NE(face, nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetX(), face->GetX());
        EXPECT_EQ(back->GetY(), face->GetY());
        // The background must lie above the box yet below the face, or it would be hidden or cover
        // the picture.
        EXPECT_LT(back->GetZ(), face->GetZ());
        EXPECT_GT(back->GetZ(), box->GetZ());
    }
}

// Counts a text canvas's inked pixels in rows [top, bottom) that pass `is`
// (red, green and blue of the pixel).
template <typename Test>
int CountInk(CanvasObject* canvas, int top, int bottom, Test is, int* leftmost = nullptr) {
    // The row range excludes its lower bound, so neighbouring bands share no pixel. leftmost must
    // come in negative, and it stays so when no pixel passes the test.
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < int(canvas->GetWidth()); ++x) {
            // Empty pixels are skipped before their colour is read, since one stored as zero would
            // otherwise pass as black ink.
            if (canvas->GetPixelAlpha(x, y) == 0) continue;
            const uint32_t p = canvas->GetPixel(x, y);
            if (!is(int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF))) continue;
            ++count;
            if (leftmost != nullptr && (*leftmost < 0 || x < *leftmost)) *leftmost = x;
        }
    }
    return count;
}

TEST_F(SystemBoxesTest, RequestBoxesDrawNamesAndReasonsWithMarkupAsTyped) {
    const EngineMessage agree = Ok(), refuse = Cancel();
    // Ratios are used in place of exact colours, so the softened edges of the letters count as
    // well.
    const auto red = [](int r, int g, int b) { return r > 2 * g && r > 2 * b; };
    // 65280 is 0x00FF00, pure green in this colour order. Green ink would therefore mean that a
    // tag took effect.
    const auto green = [](int r, int g, int b) { return g > 2 * r && g > 2 * b; };
    // Black ink, also at its soft edges (grey, never tinted).
    const auto dark = [](int r, int g, int b) {
        return std::max({r, g, b}) < 120 && std::max({r, g, b}) - std::min({r, g, b}) < 30;
    };
    const auto open = [&](const char* name, const char* reason) {
        auto* box = Frame().AddObject(std::make_unique<CExitRequestBox>());
        box->SetupRequest(name, reason, nullptr, &agree, &refuse, 0);
        return box->GetTextCanvas();
    };
    // A colour tag in a name: drawn as its 11 characters in the name's red,
    // the words after it where any 11-character name leaves them.
    CanvasObject* tagged = open("<c=65280>ab", "<c=65280>有事<b>");
    // The comparison name has as many characters as the tagged one: "<c=65280>" is 9 and "ab"
    // makes 11.
    CanvasObject* plain = open("abcdefghijk", "");
    ASSERT_NE(tagged, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(CountInk(tagged, 0, kF, green), 0) << "the tag was read as markup";
    // The tag's nine characters add red ink, so a name whose tag was swallowed would show no more
    // than "ab" alone.
    EXPECT_GT(CountInk(tagged, 0, kF, red), CountInk(open("ab", ""), 0, kF, red)) << "the tag's characters are missing";
    int taggedEnd = -1, plainEnd = -1;
    EXPECT_GT(CountInk(tagged, 0, kF, dark, &taggedEnd), 0);
    EXPECT_GT(CountInk(plain, 0, kF, dark, &plainEnd), 0);
    // The first dark pixel marks where the words after the red name begin. Equal positions show
    // that both names took the same width.
    EXPECT_EQ(taggedEnd, plainEnd);
    // The reason below the lines: its tag shows as text too.
    EXPECT_EQ(CountInk(tagged, 2 * kF, int(tagged->GetHeight()), green), 0);
    EXPECT_GT(CountInk(tagged, 2 * kF, int(tagged->GetHeight()), dark), 0);
}

// The parser is called directly with no client running, so each body length can be tried cheaply.
TEST(ExitRequestRecordTest, ReadsOnlyInsideTheBody) {
    std::vector<uint8_t> full(84, 'a');
    const int32_t id = 1002;
    std::memcpy(full.data(), &id, 4);
    for (size_t length = 0; length <= full.size(); ++length) {
        SCOPED_TRACE(length);
        // A copy of exactly the body's bytes, so that ASan sees any read past it.
        std::vector<uint8_t> body(full.begin(), full.begin() + long(length));
        const ExitRequestRecord record = ParseExitRequest(length > 0 ? body.data() : nullptr, length);
        EXPECT_EQ(record.hasUserId, length >= 4);
        if (length >= 4) { EXPECT_EQ(record.userId, 1002); }
        // The reason starts at offset 20 and is limited to 63 bytes: a length of 25 gives 5, and
        // the full 84 gives 63, not 64.
        EXPECT_EQ(record.reason.size(), length > 20 ? std::min<size_t>(length - 20, 63) : 0u);
    }
    // The cut keeps whole double-byte characters.
    std::vector<uint8_t> wide(20, 0);
    std::string text;
    for (int i = 0; i < 40; ++i) text += "有";
    wide.insert(wide.end(), text.begin(), text.end());
    const ExitRequestRecord record = ParseExitRequest(wide.data(), wide.size());
    // Forty characters of two bytes are 80 bytes. The limit of 63 would split the 32nd character,
    // so the text ends after 31, at 62 bytes.
    EXPECT_EQ(record.reason.size(), 62u);
}

TEST_F(SystemBoxesTest, ExitReasonBoxSendsTheTypedTextWithinItsLimit) {
    auto* box = Frame().AddObject(std::make_unique<CSystemInputBox>());
    ASSERT_NE(box, nullptr);
    const EngineMessage ok(Frame().GetId(), FRAME_CMD_EXIT_REASON_OK),
        cancel(Frame().GetId(), FRAME_CMD_EXIT_REASON_CANCEL);
    // The last argument asks for three input lines, which gives the 3 * 14 = 42 in the heights
    // below.
    box->SetupInput("请输入退出原因", &ok, &cancel, 3);
    box->SetInputLimit(60);
    box->Show();
    box->Redraw();
    InputBox* input = box->GetInputBox();
    CanvasObject* frame = box->GetInputFrame();
    ASSERT_NE(input, nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 238 + 6);
    EXPECT_EQ(frame->GetHeight(), 42 + 6);
    // The input frame sits at the bottom of the text area, with the prompt's 56 above it: 42 + 56
    // + 6 = 104 in all.
    EXPECT_EQ(frame->GetBottom(), box->GetTextCanvas()->GetBottom());
    EXPECT_EQ(box->GetTextHeight(), 42 + 56 + 6);

    input->AppendText(std::string(61, 'x'));
    EXPECT_EQ(input->GetTextLength(), 60);
    std::string chinese;
    // The limit counts bytes: 31 characters are 62 bytes, of which 60 remain, that is 30 whole
    // characters.
    for (int i = 0; i < 31; ++i) chinese += "有";
    auto* wide = Frame().AddObject(std::make_unique<CSystemInputBox>());
    ASSERT_NE(wide, nullptr);
    wide->SetupInput("x", nullptr, nullptr, 3);
    wide->SetInputLimit(60);
    wide->GetInputBox()->AppendText(chinese);
    EXPECT_EQ(wide->GetInputBox()->GetTextLength(), 60);
    s_->TakeTrace();
    // The box sends just its OK message; the typed text must then turn up in the frame's exit
    // request, cut to 60.
    box->OnOk();
    s_->Wait(50);
    EXPECT_EQ(Count(Lines("request "), "request SendExitRequest " + std::string(60, 'x')), 1);
}

TEST_F(SystemBoxesTest, EmptyReasonStillSendsOk) {
    auto* box = Frame().AddObject(std::make_unique<CSystemInputBox>());
    ASSERT_NE(box, nullptr);
    const EngineMessage ok(Frame().GetId(), FRAME_CMD_EXIT_REASON_OK);
    box->SetupInput("x", &ok, nullptr, 3);
    s_->TakeTrace();
    box->OnOk();
    // The second call finds the box already ended, so the count below stays at one request.
    box->OnOk();
    EXPECT_EQ(Count(Lines("request "), "request SendExitRequest "), 1);
}

TEST_F(SystemBoxesTest, UserPopupMenuLaysOutItsItemsAndIcons) {
    auto* menu = Frame().AddObject(std::make_unique<CUserPopupMenu>());
    ASSERT_NE(menu, nullptr);
    menu->Create(100, 30, 12, 0xFFFFFF);
    // A separator is a mark on the item before it, so an empty menu has nothing to carry one.
    EXPECT_FALSE(menu->AddSeparator());
    const EngineMessage a(Frame().GetId(), 82000001), b(Frame().GetId(), 82000002);
    menu->AddItem("abcd", &a, 0, 0, false);
    menu->AddItem("efgh", &b, 0xFF, 0, true);
    menu->AddItem("ijkl", &a, 0, 0, false);
    EXPECT_TRUE(menu->AddSeparator());
    EXPECT_TRUE(menu->GetItem(2)->HasSeparator());
    // The separator did not become an entry of its own, and an index past the last item gives
    // null.
    EXPECT_EQ(menu->GetItem(3), nullptr);
    EXPECT_EQ(menu->FindItemByText("efgh"), menu->GetItem(1));
    menu->MoveTo(300, 300);
    menu->Layout();
    // The menu adds 2 on each side of its items: 100 + 4 wide and 3 * 30 + 4 = 94 high.
    EXPECT_EQ(menu->GetWidth(), 104);
    EXPECT_EQ(menu->GetHeight(), 94);
    // Items are placed by their centre, so their offsets from the menu's top are 17, 47 and 77.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(menu->GetItem(size_t(i))->GetY(), int(menu->GetTop()) + 15 + 2 + 30 * i);

    // Items are matched by target and code, so both items that send this message are switched off
    // together.
    menu->SetEnabledByMessage(Frame().GetId(), 82000001, false);
    EXPECT_FALSE(menu->GetItem(0)->IsInputEnabled());
    EXPECT_TRUE(menu->GetItem(1)->IsInputEnabled());
    EXPECT_FALSE(menu->GetItem(2)->IsInputEnabled());

    menu->CenterTexts();
    // Four characters take 24 here, and (100 - 24) / 2 = 38.
    EXPECT_EQ(menu->GetItem(1)->GetTextX(), 38);

    CUserMenuItem* item = menu->GetItem(1);
    ImageRef icon{};
    // Icons are limited to 24: a height of 32 is reduced to that, while 20 stays as it is.
    icon.height = 32;
    item->SetIcon(icon);
    EXPECT_EQ(item->GetIconSize(), 24);
    icon.height = 20;
    item->SetIcon(icon);
    EXPECT_EQ(item->GetIconSize(), 20);
}

TEST_F(SystemBoxesTest, PressWithoutPressedBackgroundInvertsThePicture) {
    auto* menu = Frame().AddObject(std::make_unique<CUserPopupMenu>());
    ASSERT_NE(menu, nullptr);
    menu->Create(100, 30, 12, 0xFFFFFF);
    CUserMenuItem* item = menu->AddItem("ab", nullptr, 0, 0, false);
    ASSERT_NE(item, nullptr);
    item->Draw(0);
    CanvasObject* canvas = item->GetCanvas();
    // The sampled point lies at the right end of the item, clear of the two letters, so it shows
    // the background.
    const uint32_t normal = canvas->GetPixel(90, 5);
    EXPECT_EQ(normal & 0xFFFFFF, 0xF0F0F0u);
    item->Draw(2);
    // Inverting 0xF0F0F0 gives 0x0F0F0F. The mask drops the top byte, which is not part of the
    // colour.
    EXPECT_EQ(canvas->GetPixel(90, 5) & 0xFFFFFF, (~normal) & 0xFFFFFF);
    item->SetColors(0xF0F0F0, 0xCBDADC, 0x204060);
    // With colours set, the third one replaces the inversion for the same pressed state.
    item->Draw(2);
    EXPECT_EQ(canvas->GetPixel(90, 5) & 0xFFFFFF, 0x204060u);
    item->Draw(3);
    EXPECT_EQ(canvas->GetPixelAlpha(90, 5), 0u);  // cleared
}

TEST_F(SystemBoxesTest, StormOfPressesAndExpiriesSendsEachBoxMessageOnce) {
    // Ids, not pointers: a box whose countdown ends during a wait is gone after it.
    std::vector<uint32_t> boxes;
    // The number goes into the first parameter of both messages, so each event can be traced to
    // its box even though all boxes share two codes.
    for (uintptr_t i = 1; i <= 40; ++i) {
        const EngineMessage ok(Frame().GetId(), kOkCode, i), cancel(Frame().GetId(), kCancelCode, i);
        Frame().ShowMessageBox("x", &ok, &cancel, int(i % 3), 5, nullptr);
        boxes.push_back(Newest()->GetId());
    }
    s_->TakeTrace();
    std::vector<std::string> events;
    for (int round = 0; round < 250; ++round) {
        for (size_t i = 0; i < boxes.size(); ++i) {
            // The box is looked up anew in each round, and one that is gone is skipped.
            auto* box = dynamic_cast<CSystemInfoBox*>(Frame().FindObjectById(boxes[i]));
            if (box == nullptr) continue;
            // A box that has ended but is not destroyed yet still takes presses.
            if ((round + i) % 7 == 0) box->OnOk();
            // The different steps make the calls overlap: in round 0 the first box gets OK, Cancel
            // and a tick in a row, and just the first to end it may send.
            if ((round + i) % 11 == 0) box->OnCancel();
            if ((round * 3 + i) % 5 == 0) box->OnCountdownTick();
        }
        // 250 rounds of 40 ms are 10 s, long enough for the countdowns of 1 and 2 seconds to run
        // out by the clock as well.
        s_->Wait(40);
        for (const std::string& line : Lines("event GameFrame ")) events.push_back(line);
    }
    for (uintptr_t i = 1; i <= 40; ++i) {
        SCOPED_TRACE(i);
        // Either code may win, but the sum has to be 1: 0 would be a lost message, and 2 a box
        // that answered twice.
        EXPECT_EQ(Count(events, Event(kOkCode, i)) + Count(events, Event(kCancelCode, i)), 1);
    }
}

}  // namespace

// The safe-box dialogs on the wire: the lab's client with a real connection
// to the in-process table server, whose record of what it received is read
// at the offsets the dialogs fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/controls/ButtonControl.h"
#include "engine/controls/MenuItem.h"
#include "engine/controls/PostedText.h"
#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "frame/ui/AmountBox.h"
#include "frame/ui/InputBar.h"
#include "frame/ui/SafeBoxDialogs.h"
#include "frame/ui/SubSystem.h"
#include "frame/ui/UserPopupMenu.h"
#include "engine/CanvasObject.h"
#include "platform/Gbk.h"
#include "platform/ImageDecode.h"
#include "platform/WindowSurface.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "tests/frame/ConnectionFixture.h"
#include "tests/frame/FrameGolden.h"
#include "tests/frame/tools/FrameSession.h"

namespace {

// Reads four bytes of a message body at `offset` in the machine's own byte order, copied with
// memcpy because the offset need not be aligned. A body too short for the word gives 0, so a check
// for a non-zero value also proves that the body reaches that far.
int32_t WordAt(const std::string& body, size_t offset) {
    int32_t word = 0;
    if (offset + 4 <= body.size()) std::memcpy(&word, body.data() + offset, 4);
    return word;
}

// Stands in for the input bar: keeps what the pad sends it.
class RecordingInputBar : public SceneObject {
public:
    // Keeps the answers in order of arrival and ignores other codes. It returns 1 for those too,
    // so a test sees a wrong code as a missing answer.
    int OnEvent(const EngineMessage& message) override {
        if (message.code == safebox::kInputBarAnswer) answers.push_back(static_cast<int32_t>(message.param1));
        return 1;
    }
    std::vector<int32_t> answers;
};

// Sets up one session, one table server and one live connection per test. A test scripts replies
// with Answer, drives the dialogs through Send or their controls, then compares what the server
// received with the message boxes found in the session's trace.
class SafeBoxDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A program folder of this test's own, with the plain look's skins and
        // fonts linked in: the recent amounts the dialogs write into the
        // application's ini stay this test's while other tests run beside it.
        for (const char* part : {"skins", "fonts"}) {
            // The overload taking an error code reports a failed link without throwing, and the
            // assertion then names the part that could not be linked.
            std::error_code error;
            std::filesystem::create_directory_symlink(std::filesystem::path(TRVK_PLAIN_SKIN_HOME) / part,
                                                      home_.Path() + part, error);
            ASSERT_FALSE(error) << part << ": " << error.message();
        }
        framelab::Options options;
        options.programDir = home_.Path();
        options.isNullBackend = true;
        options.gameOptions = 0x1000000;  // a silver-room player
        options.roomOptions = 0x4;        // a silver room
        // The virtual call reaches the derived fixture because SetUp runs after construction. In a
        // constructor it would give this class's answer.
        options.isChatPanel = WithInputBar();
        session_ = std::make_unique<framelab::Session>(options);
        std::string error;
        ASSERT_TRUE(session_->Start(error)) << error;
        // The server has to exist before Connect below, which needs the port it listens on.
        server_ = std::make_unique<tableserver::TableServer>(conn_test::kFixtureKey, conn_test::kFixtureGreeting,
                                                             tableserver::TableScript{});
        connection_.SetSettingsPath(conn_test::WriteKplSettings(dir_));
        connection_.UseBuiltInKey();
        connection_.SetOwnerThread(&queue_);
        int proxyFailed = -1;
        ASSERT_TRUE(connection_.Connect("", "127.0.0.1", server_->Port(), proxyFailed));
        session_->realConnection = &connection_;
        // The second word of the reply is the balance, so a safe box opened without further
        // scripting shows 12345.
        Answer(REQ_SAFEBOX_OPEN, RC_OK, conn_test::Words({0, 12345}, 32));
        ClearDeposits();
    }
    // The side panel's input bar with its quick silver menu; without it a
    // test stands in for the bar.
    virtual bool WithInputBar() const { return false; }
    // GoogleTest runs this even when SetUp stopped on a failed assertion, so the session may still
    // be null here. The session outlives the connection during destruction, hence its pointer to
    // the connection is cleared first.
    void TearDown() override {
        ClearDeposits();
        if (session_ != nullptr) session_->realConnection = nullptr;
        connection_.Disconnect();
    }

    // Sets the reply for one request id. A rule serves repeated requests until another replaces
    // it: a single save rule below answers three saves.
    void Answer(int32_t id, int32_t result, const std::string& body = "") {
        server_->SetReply(id, tableserver::ReplyRule{result, body, 0});
    }
    // Filters the server's whole record, which is not emptied by reading. Counts therefore add up
    // over a test: a second take is expected as size 2, not as a new 1.
    std::vector<tableserver::RecordedMessage> Received(int32_t id) {
        std::vector<tableserver::RecordedMessage> found;
        for (const auto& m : server_->Received())
            if (m.requestId == id) found.push_back(m);
        return found;
    }
    // Returns the message boxes traced since the last read and uses the trace up, so a later call
    // reports new boxes alone. Lines are turned from UTF-8 into GBK to compare equal with the
    // Chinese literals in these tests. Call TakeTrace first to drop boxes from earlier steps.
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const std::string& line : session_->TakeTrace())
            if (line.rfind("box", 0) == 0) out.push_back(platform::Utf8ToGbk(line, platform::Unmappable::Question));
        return out;
    }
    // Gives null both when no object has the name and when the object is of another type, so one
    // null check in the test covers both.
    template <typename Dialog>
    Dialog* Find(const char* name) {
        return dynamic_cast<Dialog*>(session_->Frame()->FindObjectByName(name));
    }
    // Calls the handler directly with the object's own id, as its controls would address it, so
    // the effect is complete on return. The assertion leaves this helper alone; the calling test
    // goes on after a null object.
    void Send(SceneObject* object, uint32_t code, uintptr_t param1 = 0) {
        ASSERT_NE(object, nullptr);
        object->OnEvent(EngineMessage(object->GetId(), code, param1));
    }
    // Opens the safe box and the move dialog of `code` with `amount` typed.
    CDepositDlg* OpenMove(uint32_t code, const char* name, const std::string& amount) {
        // Opening the box sends its own REQ_SAFEBOX_OPEN, which tests that count those requests
        // must include.
        CSafeBoxDlg* box = OpenSafeBox(*session_->Frame());
        if (box == nullptr) return nullptr;
        box->OnEvent(EngineMessage(box->GetId(), code));
        auto* dialog = Find<CDepositDlg>(name);
        if (dialog == nullptr || dialog->GetInput() == nullptr) return nullptr;
        // A dialog opened before may still hold an amount, and AppendText adds to what is there:
        // without the clearing, "500" after "100" would read "100500".
        dialog->GetInput()->Clear();
        dialog->GetInput()->AppendText(amount);
        return dialog;
    }
    // Presses the keys showing the digits of `digits`.
    static void Type(CNumKeyPadDlg& pad, const std::string& digits) {
        for (const char c : digits)
            for (int position = 0; position < SafeBoxPad::kKeys; ++position)
                if (pad.GetPad().KeyDigit(position) == c - '0')
                    pad.OnEvent(EngineMessage(pad.GetId(), safebox::kPadKey, static_cast<uintptr_t>(position)));
    }
    // Each test starts and leaves without recent amounts.
    void ClearDeposits() {
        // The ini path comes from the session's application, so there is nothing to clear when
        // SetUp failed before creating the session.
        if (session_ == nullptr) return;
        const std::string ini = session_->Application().GetAppIniPath();
        for (const char* key : {"Save", "Take"})
            ASSERT_TRUE(platform::WritePrivateProfileString("DEPOSIT", key, "", ini));
    }
    // Reads the remembered amounts as stored, each followed by a bar: "100|500|" holds two. A
    // missing key reads as empty, the same as a cleared one.
    std::string Deposit(const char* key) {
        return platform::GetPrivateProfileString("DEPOSIT", key, "", session_->Application().GetAppIniPath());
    }

    testing_support::TempDir home_;  // the program folder
    // Holds the connection's settings file and is the working folder handed to the golden
    // comparison, apart from the program folder.
    testing_support::TempDir dir_;
    platform::MessageQueue queue_;
    std::unique_ptr<framelab::Session> session_;
    std::unique_ptr<tableserver::TableServer> server_;
    // Declared last so that it is destroyed first, while the queue it was given as owner, and the
    // server at its other end, still exist.
    CGameConnection connection_;
};

// Follows the balance through a good open, a good refresh and a failed refresh, then shows that
// the same failure on a fresh open yields no dialog at all.
TEST_F(SafeBoxDialogsTest, OpeningShowsTheBalanceAndAFailedOpenSaysSo) {
    CSafeBoxDlg* box = OpenSafeBox(*session_->Frame());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(session_->Frame()->FindObjectByName("SafeBoxDlg"), box);
    // SetUp connects without opening the box, so this one request comes from OpenSafeBox above.
    EXPECT_EQ(Received(REQ_SAFEBOX_OPEN).size(), 1u);
    EXPECT_EQ(box->GetBalance(), 12345);
    EXPECT_TRUE(box->IsShown());
    const Rect client = box->GetClientRect();
    EXPECT_EQ(client.right - client.left, CSafeBoxDlg::kWidth);
    EXPECT_EQ(client.bottom - client.top, CSafeBoxDlg::kHeight);
    // rfind with start position 0 can match at the beginning alone, so this checks that the text
    // starts with the balance line and leaves the rest free.
    EXPECT_EQ(box->GetBodyText().rfind("您在保险箱存有现银：12345\n", 0), 0u) << box->GetBodyText();

    // A refresh with another balance redraws; a failed refresh keeps it.
    Answer(REQ_SAFEBOX_OPEN, RC_OK, conn_test::Words({0, 777}, 32));
    Send(box, safebox::kRefresh);
    EXPECT_EQ(box->GetBalance(), 777);
    // Drops what the trace holds so far, so that the box expected below can come from the failed
    // refresh alone.
    session_->TakeTrace();
    Answer(REQ_SAFEBOX_OPEN, 60019);
    Send(box, safebox::kRefresh);
    EXPECT_EQ(box->GetBalance(), 777);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"box ShowMessageBox [保险箱打开失败。] none none 10 48 zxf打牌"});

    Send(box, safebox::kClose);
    EXPECT_FALSE(box->IsShown());
    // The failing reply is still in force, so this open is refused too. The caller gets null,
    // although the earlier dialog object exists and is hidden.
    EXPECT_EQ(OpenSafeBox(*session_->Frame()), nullptr);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"box ShowMessageBox [保险箱打开失败。] none none 10 48 zxf打牌"});
}

// The opened safe box against its goldens, written from this dialog once and
// looked at: the scenes' text of the dialog (its rectangles relative to the
// frame, its lines and buttons) and its picture cut from the frame dump.
TEST_F(SafeBoxDialogsTest, TheOpenedSafeBoxMatchesItsGoldenDump) {
    CSafeBoxDlg* box = OpenSafeBox(*session_->Frame());
    ASSERT_NE(box, nullptr);
    const CanvasObject* frame = box->GetFrameCanvas();
    ASSERT_NE(frame, nullptr);
    // The frame's corner is taken off the button positions below, so the recorded text does not
    // change when the dialog is placed elsewhere. The same four numbers cut the picture out of the
    // frame dump.
    const int left = static_cast<int>(frame->GetLeft()), top = static_cast<int>(frame->GetTop());
    const int width = static_cast<int>(frame->GetWidth()), height = static_cast<int>(frame->GetHeight());
    std::ostringstream text;
    const Rect client = box->GetClientRect();
    text << "SafeBoxDlg " << width << "x" << height << " shown " << box->IsShown() << "\n"
         << "client " << client.left << " " << client.top << " " << client.right - client.left << "x"
         << client.bottom - client.top << "\n";
    std::istringstream lines(box->GetBodyText());
    // The dialog's text is GBK while the golden text is written as UTF-8, so each line is
    // converted on the way out.
    for (std::string line; std::getline(lines, line);) text << "line " << platform::GbkToUtf8(line) << "\n";
    for (uint32_t code : {safebox::kOpenTake, safebox::kOpenSave, safebox::kClose}) {
        const ButtonControl* button = box->GetButton(code);
        ASSERT_NE(button, nullptr) << code;
        text << "button " << code << " " << static_cast<int>(button->GetLeft()) - left << " "
             << static_cast<int>(button->GetTop()) - top << " " << button->GetWidth() << "x" << button->GetHeight()
             << "\n";
    }

    frame_test::ExpectFrameGolden(*session_, dir_.Path(), "safebox-12345", text.str(), left, top, width, height);
}

TEST_F(SafeBoxDialogsTest, TakingThroughThePadSendsTheAnswerAndNeverLogsTheDigits) {
    // The second word, 123456, is the number the pad mixes into its answer. Together with the
    // typed digits it decides the sum expected below.
    Answer(REQ_SAFEBOX_KEY, RC_OK, conn_test::Words({0, 123456}, 24));
    Answer(REQ_SAFEBOX_TAKE, RC_OK);
    CDepositDlg* take = OpenMove(safebox::kOpenTake, "TakeDepositDlg", "500");
    ASSERT_NE(take, nullptr);
    ASSERT_NE(take->GetButton(safebox::kTakeOk), nullptr);
    // Clicks the real button instead of sending the code, so the button's link to the dialog is
    // tested as well. The click asks for the key, hides this dialog and brings up the pad.
    take->GetButton(safebox::kTakeOk)->SendClick();
    EXPECT_EQ(Received(REQ_SAFEBOX_KEY).size(), 1u);
    EXPECT_FALSE(take->IsShown());
    auto* pad = Find<CNumKeyPadDlg>("NumKeyPadDlg");
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(pad->IsShown());
    EXPECT_TRUE(Received(REQ_SAFEBOX_TAKE).empty()) << "nothing moves before the answer";

    Type(*pad, "12345678");
    EXPECT_EQ(pad->GetDisplay(), "********");
    // The pad's box shows the stars and takes nothing from the keyboard.
    ASSERT_NE(pad->GetDisplayBox(), nullptr);
    EXPECT_EQ(pad->GetDisplayBox()->GetText(), "********");
    InputState key;
    key.keyDown = 0x31;
    key.character[0] = '1';
    // Feeds a character straight into the edit behind the display, past any focus handling. A box
    // that accepted it would show a "1" after the stars, or a ninth star.
    pad->GetDisplayBox()->GetEdit()->InsertInputText(key);
    EXPECT_EQ(pad->GetDisplayBox()->GetText(), "********");
    Send(pad, safebox::kPadOk);
    const auto takes = Received(REQ_SAFEBOX_TAKE);
    ASSERT_EQ(takes.size(), 1u);
    // In a take or save message the amount is at offset 20, the pad's answer at 24 and the kind of
    // move at 84, where 2 is a take and 1 a save.
    EXPECT_EQ(WordAt(takes[0].body, 20), 500);
    // The typed digits are cut into groups of four, 1234 and 5678, and 123456 into 12 and 3456.
    // The sum is 6912 + 3468 = 10380, so the digits themselves are not in this word.
    EXPECT_EQ(WordAt(takes[0].body, 24), 1234 + 5678 + 12 + 3456);
    EXPECT_EQ(WordAt(takes[0].body, 84), 2);
    EXPECT_FALSE(pad->IsShown());
    EXPECT_EQ(pad->GetPad().TypedCount(), 0) << "the digits are wiped after the answer";
    EXPECT_EQ(Deposit("Take"), "500|");

    // Nothing read the trace earlier in this test, so it still covers the typing, the answer and
    // the result. Both the digits and the sum 10380 must be absent from it.
    const auto trace = session_->TakeTrace();
    bool isSuccessShown = false;
    for (const std::string& line : trace) {
        EXPECT_EQ(line.find("12345678"), std::string::npos) << line;
        EXPECT_EQ(line.find("10380"), std::string::npos) << line;
        isSuccessShown |= platform::Utf8ToGbk(line, platform::Unmappable::Question).find("银子已经成功划入") !=
                          std::string::npos;
    }
    EXPECT_TRUE(isSuccessShown);
}

// The result of the key query picks the path: kNoPassword sends the take with no pad, and another
// refusal keeps the dialog open and sends no take.
TEST_F(SafeBoxDialogsTest, WithoutAPasswordTheTakeRunsAtOnceAndOtherRefusalsKeepTheDialog) {
    Answer(REQ_SAFEBOX_KEY, CTakeDepositDlg::kNoPassword);
    Answer(REQ_SAFEBOX_TAKE, RC_OK);
    CDepositDlg* take = OpenMove(safebox::kOpenTake, "TakeDepositDlg", "300");
    ASSERT_NE(take, nullptr);
    Send(take, safebox::kTakeOk);
    const auto takes = Received(REQ_SAFEBOX_TAKE);
    ASSERT_EQ(takes.size(), 1u);
    EXPECT_EQ(WordAt(takes[0].body, 20), 300);
    EXPECT_EQ(WordAt(takes[0].body, 24), 0);
    // The pad is created when it is first needed, so finding none shows it was not opened even
    // briefly.
    EXPECT_EQ(session_->Frame()->FindObjectByName("NumKeyPadDlg"), nullptr);
    EXPECT_FALSE(take->IsShown());

    session_->TakeTrace();
    Answer(REQ_SAFEBOX_KEY, 60019);
    // The successful take hid the dialog but left 300 in its field, so this second try gets as far
    // as the key query before it is refused.
    take->Show();
    Send(take, safebox::kTakeOk);
    EXPECT_TRUE(take->IsShown());
    EXPECT_EQ(Received(REQ_SAFEBOX_TAKE).size(), 1u);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("系统正在维护中"), std::string::npos) << boxes[0];

    take->GetInput()->Clear();
    Send(take, safebox::kTakeOk);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"box ShowMessageBox [请输入银子数额。] none none 10 48 zxf打牌"});
    // One query came from the first take and one from the refused try. The press with an empty
    // field stops at its message and adds none.
    EXPECT_EQ(Received(REQ_SAFEBOX_KEY).size(), 2u) << "no query without an amount";
}

// Mode 1 gives the answer to the object named "InputBar" instead of sending a take, so the test
// puts a recorder under that name before the pad opens.
TEST_F(SafeBoxDialogsTest, ThePadInMode1AnswersTheInputBarWithinItsLimits) {
    auto* bar = session_->Frame()->AddObject(std::make_unique<RecordingInputBar>());
    ASSERT_NE(bar, nullptr);
    bar->SetName("InputBar");
    CNumKeyPadDlg* pad = OpenKeyPad(*session_->Frame(), 123456, 1);
    ASSERT_NE(pad, nullptr);

    std::vector<int> digits;
    // The order of the keys is left open. Sorting them shows that the ten keys carry 0 to 9 once
    // each, which Type relies on.
    for (int position = 0; position < SafeBoxPad::kKeys; ++position) digits.push_back(pad->GetPad().KeyDigit(position));
    std::sort(digits.begin(), digits.end());
    EXPECT_EQ(digits, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    session_->TakeTrace();
    // Seven digits are one short of the minimum of eight, so OK must show the message and neither
    // close the pad nor send an answer.
    Type(*pad, "1234567");
    Send(pad, safebox::kPadOk);
    EXPECT_TRUE(pad->IsShown());
    EXPECT_TRUE(bar->answers.empty());
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "box ShowMessageBox [保护密码至少要有8位,不能超过16位。] none none 10 48 zxf打牌"});
    EXPECT_EQ(pad->GetDisplay(), "*******") << "a refused answer keeps the digits";

    Type(*pad, "8901234567");  // 17 typed: the last is refused
    EXPECT_EQ(pad->GetDisplay(), std::string(16, '*'));
    Send(pad, safebox::kPadDelete);
    Send(pad, safebox::kPadDelete);
    Send(pad, safebox::kPadDelete);
    Send(pad, safebox::kPadDelete);
    Send(pad, safebox::kPadDelete);
    Send(pad, safebox::kPadDelete);  // "1234567890": groups 1234, 5678, 90
    Send(pad, safebox::kPadOk);
    // Ten digits remain, and the short last group counts as 90, not 9000. The answer is 1234 +
    // 5678 + 90 = 7002, plus 12 + 3456 = 3468 from the key, which makes 10470.
    EXPECT_EQ(bar->answers, std::vector<int32_t>{1234 + 5678 + 90 + 12 + 3456});
    EXPECT_FALSE(pad->IsShown());

    // Closing wipes what was typed.
    OpenKeyPad(*session_->Frame(), 1, 1);
    // Uses the pointer from the first opening, since the pad was hidden and not destroyed. Two
    // digits would be too few for OK, but closing has no minimum.
    Type(*pad, "99");
    Send(pad, safebox::kPadClose);
    EXPECT_EQ(pad->GetPad().TypedCount(), 0);
}

// A save takes two steps: kSaveOk hides the dialog and asks, and kSavePerform sends the request.
// The amount 100 is used twice to show that a repeated amount is not stored again.
TEST_F(SafeBoxDialogsTest, SavingConfirmsFirstRemembersNewAmountsAndShowsWhatMayMove) {
    Answer(REQ_SAFEBOX_SAVE, RC_OK);
    CDepositDlg* save = nullptr;
    for (const char* amount : {"100", "500", "100"}) {
        save = OpenMove(safebox::kOpenSave, "SaveDepositDlg", amount);
        ASSERT_NE(save, nullptr);
        // Over the safe box, its amount box over itself, both under the pad.
        const double boxZ = Find<CSafeBoxDlg>("SafeBoxDlg")->GetFrameCanvas()->GetZ();
        // The depths must rise from safe box to move dialog to its amount box and stay below the
        // pad. Otherwise the field would be covered by its own dialog, or would show through the
        // pad.
        const double saveZ = save->GetFrameCanvas()->GetZ(), editZ = save->GetInput()->GetZ();
        EXPECT_GT(saveZ, boxZ);
        EXPECT_GT(editZ, saveZ);
        EXPECT_LT(editZ, CNumKeyPadDlg::kZ);
        session_->TakeTrace();
        Send(save, safebox::kSaveOk);
        EXPECT_FALSE(save->IsShown());
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(std::string("划出【") + amount + "两】银子到保险箱?"), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find(" 53 "), std::string::npos) << "a confirmation: " << boxes[0];
        // Sends the confirmed step by hand, in place of an answer to the question box.
        Send(save, safebox::kSavePerform);
    }
    const auto saves = Received(REQ_SAFEBOX_SAVE);
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_EQ(WordAt(saves[1].body, 20), 500);
    EXPECT_EQ(WordAt(saves[1].body, 84), 1);
    EXPECT_EQ(Deposit("Save"), "100|500|");
    // Three opens through OpenMove and three reads after the saves make six.
    EXPECT_EQ(Received(REQ_SAFEBOX_OPEN).size(), 6u) << "each open and each saved amount reads the balance";
    // The drop-down offers the new amounts once each, oldest first.
    ASSERT_NE(save->GetCombo(), nullptr);
    CRecentValueList* list = save->GetCombo()->GetList();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->GetItemAt(1), nullptr);
    EXPECT_EQ(list->GetItemAt(0)->GetText(), "100");
    EXPECT_EQ(list->GetItemAt(1)->GetText(), "500");
    // GetItemAt gives null past the last entry, so this proves the list holds two amounts and the
    // second 100 added none.
    EXPECT_EQ(list->GetItemAt(2), nullptr);

    // The refusal carries two words, and their difference, 5000 - 1000 = 4000, is what may still
    // move. The dialog puts it in the field in place of the 9000 typed.
    Answer(REQ_SAFEBOX_SAVE, 60092, conn_test::Words({5000, 1000}));
    save->GetInput()->Clear();
    save->GetInput()->AppendText("9000");
    Send(save, safebox::kSaveOk);
    Send(save, safebox::kSavePerform);
    EXPECT_EQ(save->InputNumber(), 4000);
    // An amount the server refused is not remembered, and neither is the 4000 offered instead.
    EXPECT_EQ(Deposit("Save"), "100|500|");
}

// The recent amounts' list as the pointer works it: a press anywhere but on
// the list takes the focus from it and closes it, and the press on the
// drop-down button that closes an open list does not open it again.
TEST_F(SafeBoxDialogsTest, TheRecentAmountsListClosesOnAClickElsewhere) {
    // Written before the dialog opens, so that its list has three amounts to show without any save
    // being made.
    ASSERT_TRUE(platform::WritePrivateProfileString("DEPOSIT", "Save", "100|500|700|",
                                                    session_->Application().GetAppIniPath()));
    CDepositDlg* save = OpenMove(safebox::kOpenSave, "SaveDepositDlg", "");
    ASSERT_NE(save, nullptr);
    CRecentValueCombo* combo = save->GetCombo();
    ASSERT_NE(combo, nullptr);
    CRecentValueList* list = combo->GetList();
    ButtonControl* button = combo->GetDropButton();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(button, nullptr);
    // The pointer is moved first because Down and Up take no position: they act where the pointer
    // was left. Going through the session also exercises hit testing and focus, which a direct
    // event would skip.
    const auto click = [&](double x, double y) {
        session_->Move(static_cast<int>(x), static_cast<int>(y));
        session_->Down();
        session_->Up();
    };
    const auto clickButton = [&] { click(button->GetX(), button->GetY()); };
    CanvasObject* frame = save->GetFrameCanvas();
    ASSERT_NE(frame, nullptr);

    clickButton();
    ASSERT_TRUE(list->IsShown());
    click(frame->GetLeft() + 10, frame->GetBottom() - 5);  // the dialog's own face
    EXPECT_FALSE(list->IsShown());

    clickButton();
    ASSERT_TRUE(list->IsShown());
    click(frame->GetRight() + 40, frame->GetY());  // the table beside the dialog
    EXPECT_FALSE(list->IsShown());

    clickButton();
    ASSERT_TRUE(list->IsShown());
    clickButton();
    EXPECT_FALSE(list->IsShown());
    clickButton();  // and one press opens it again
    ASSERT_TRUE(list->IsShown());

    // A click on an amount chooses it and closes the list.
    const MenuItem* item = list->GetItemAt(1);
    ASSERT_NE(item, nullptr);
    click(item->GetX(), item->GetY());
    // Item 1 is the second stored amount, so choosing it from "100|500|700|" puts 500 in the
    // field.
    EXPECT_EQ(save->InputNumber(), 500);
    EXPECT_FALSE(list->IsShown());
}

TEST_F(SafeBoxDialogsTest, TheQuickSettingWritesSixAmountsIntoTheUsersFile) {
    testing_support::TempDir config, root;
    platform::SetConfigDirOverride(config.Path());
    // The users' file is found from the folder of ExePath in this ini, so the test points it at a
    // temporary root and writes to no real user's file.
    config.Write("wkrn.ini", "[SYSTEM]\r\nExePath=" + root.Path() + "lobby.exe\r\n");
    CSetDepositDlg* quick = OpenQuickSetting(*session_->Frame(), kDefaultQuickAmounts);
    ASSERT_NE(quick, nullptr);
    // Row 5 is the last of the six, and both rows edited below are dereferenced without another
    // check.
    ASSERT_NE(quick->GetRowInput(5), nullptr);
    quick->GetRowInput(0)->Clear();
    quick->GetRowInput(0)->AppendText("250");
    quick->GetRowInput(5)->Clear();
    quick->GetRowInput(5)->AppendText("99999999");
    Send(quick, safebox::kQuickOk);
    EXPECT_FALSE(quick->IsShown());
    // The path is spelled out here instead of asking QuickAmountsFile, so the location is tested
    // along with the content.
    const std::string file = root.Path() + "users/" + std::to_string(session_->Application().GetUserId()) + ".dat";
    EXPECT_EQ(platform::GetPrivateProfileString("FIXDEPOSIT", "Fix0", "", file), "250");
    // A row left alone is written too, with its default: the fourth preset is 1000.
    EXPECT_EQ(platform::GetPrivateProfileString("FIXDEPOSIT", "Fix3", "", file), "1000");
    EXPECT_EQ(platform::GetPrivateProfileString("FIXDEPOSIT", "Fix5", "", file), "99999999");
    // Ends the override while `config` still exists, as later tests in this process would
    // otherwise look in a folder that is gone.
    platform::SetConfigDirOverride("");
}

// The quick silver menu of the input bar, with 5000 silver at the table.
class QuickSilverTest : public SafeBoxDialogsTest {
protected:
    bool WithInputBar() const override { return true; }
    void SetUp() override {
        SafeBoxDialogsTest::SetUp();
        // A failed assertion in the base SetUp returns from that function alone, so without this
        // check the lines below would go on with a session that may be null.
        if (HasFatalFailure()) return;
        UserRecord* own = session_->Application().FindUser(session_->Application().GetUserId());
        ASSERT_NE(own, nullptr);
        own->silver = 5000;
        bar_ = dynamic_cast<CInputBar*>(session_->Frame()->FindObjectByName(kInputBarName));
        ASSERT_NE(bar_, nullptr);
        button_ = dynamic_cast<ButtonControl*>(session_->Frame()->FindObjectByName(kSilverButtonName));
        ASSERT_NE(button_, nullptr) << "a silver-room player has the safe-box button";
        side_ = session_->Frame()->FindObjectByName("SubSystem");
        ASSERT_NE(side_, nullptr);
    }
    // Sends the button's event to the side panel, which opens the menu when it is closed and
    // closes it when it is open.
    void PressSafeBoxButton() { Send(side_, BAR_EVENT_SAFE_BOX); }
    // Items 0 to 5 are the preset amounts, 6 is the quick setting and 7 the safe box. The menu has
    // to have been opened before, or the first assertion fails.
    void Choose(size_t item) {
        ASSERT_NE(bar_->GetSilverMenu(), nullptr);
        ASSERT_NE(bar_->GetSilverMenu()->GetItem(item), nullptr);
        bar_->GetSilverMenu()->GetItem(item)->OnClick();
    }

    // These three are borrowed from the frame of the session and are valid as long as `session_`
    // lives.
    CInputBar* bar_ = nullptr;
    ButtonControl* button_ = nullptr;
    SceneObject* side_ = nullptr;
};

TEST_F(QuickSilverTest, TheMenuListsTheAmountsThenTheQuickSettingAndTheSafeBoxAndTheButtonTogglesIt) {
    PressSafeBoxButton();
    CUserPopupMenu* menu = bar_->GetSilverMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->IsShown());
    EXPECT_EQ(button_->IsLatched(), 1);
    std::vector<std::string> texts;
    // GetItem gives null past the end, so the loop collects however many items there are and an
    // extra one fails the comparison below.
    for (size_t i = 0; menu->GetItem(i) != nullptr; ++i)
        texts.push_back(menu->GetItem(i)->GetText());
    EXPECT_EQ(texts, (std::vector<std::string>{"100 两", "200 两", "500 两", "1000 两", "10000 两", "30000 两",
                                               "快速设银", "保 险 箱"}));
    EXPECT_TRUE(menu->GetItem(6)->HasIcon());
    EXPECT_TRUE(menu->GetItem(7)->HasIcon());
    EXPECT_FALSE(menu->GetItem(7)->HasSeparator()) << "no line under the last item";

    PressSafeBoxButton();
    EXPECT_FALSE(menu->IsShown()) << "the second press closes the menu";
    EXPECT_EQ(button_->IsLatched(), 0);
}

// A preset is the silver to have at the table, not the amount to move. The difference from the
// present silver decides whether to save, take or do nothing.
TEST_F(QuickSilverTest, ALowerAmountIsSavedAndAnEqualOneSendsNothing) {
    Answer(REQ_SAFEBOX_SAVE, RC_OK);
    PressSafeBoxButton();
    session_->TakeTrace();
    Choose(3);  // 1000
    const auto saves = Received(REQ_SAFEBOX_SAVE);
    ASSERT_EQ(saves.size(), 1u);
    // From 5000 down to 1000 leaves 4000 to put away, sent as a save.
    EXPECT_EQ(WordAt(saves[0].body, 20), 4000);
    EXPECT_EQ(WordAt(saves[0].body, 84), 1);
    EXPECT_FALSE(bar_->GetSilverMenu()->IsShown());
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("设定成功。\r\n\r\n(已经存入保险箱 4000 两，"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("当前有银子 1000 两)] none none 10 48 zxf打牌"), std::string::npos) << boxes[0];

    // The box above worked out its 1000 for display; the client's own record still says 5000 after
    // the reply. A target of 5000 is therefore equal and nothing is sent.
    bar_->SetSilverTo(5000);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"box ShowMessageBox [当前银子等于设定值。] none none 10 48 zxf打牌"});
    EXPECT_EQ(Received(REQ_SAFEBOX_SAVE).size(), 1u);
    EXPECT_TRUE(Received(REQ_SAFEBOX_KEY).empty());
}

TEST_F(QuickSilverTest, AHigherAmountIsTakenAtOnceOrAfterTheKeyPadsAnswer) {
    Answer(REQ_SAFEBOX_TAKE, RC_OK);
    Answer(REQ_SAFEBOX_KEY, CTakeDepositDlg::kNoPassword);
    PressSafeBoxButton();
    Choose(5);  // 30000, no password asked
    auto takes = Received(REQ_SAFEBOX_TAKE);
    ASSERT_EQ(takes.size(), 1u);
    // The target 30000 less the 5000 at the table is 25000. The answer word is 0 because no
    // password was asked for.
    EXPECT_EQ(WordAt(takes[0].body, 20), 25000);
    EXPECT_EQ(WordAt(takes[0].body, 24), 0);
    EXPECT_EQ(WordAt(takes[0].body, 84), 2);

    Answer(REQ_SAFEBOX_KEY, RC_OK, conn_test::Words({0, 123456}, 24));
    PressSafeBoxButton();
    Choose(5);
    EXPECT_EQ(Received(REQ_SAFEBOX_TAKE).size(), 1u) << "nothing moves before the answer";
    // The bar keeps the target, not the difference, while the pad is open, and the take is sent
    // when the pad's answer arrives.
    EXPECT_EQ(bar_->GetPendingTarget(), 30000);
    auto* pad = Find<CNumKeyPadDlg>("NumKeyPadDlg");
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(pad->IsShown());
    Type(*pad, "12345678");
    Send(pad, safebox::kPadOk);
    takes = Received(REQ_SAFEBOX_TAKE);
    ASSERT_EQ(takes.size(), 2u);
    EXPECT_EQ(WordAt(takes[1].body, 20), 25000);
    // The digits and key are those of the safe box's own take, so the answer is again 6912 + 3468
    // = 10380.
    EXPECT_EQ(WordAt(takes[1].body, 24), 10380);

    // Only an awaited answer takes: a stray one moves nothing.
    Send(bar_, INPUTBAR_EVENT_KEYPAD_ANSWER, 10380);
    EXPECT_EQ(Received(REQ_SAFEBOX_TAKE).size(), 2u);
}

// The presets are loaded as a set. A file lacking the sixth gives all six defaults, not a mixture
// of the five stored values and one default.
TEST_F(QuickSilverTest, AUsersFileWithoutTheLastPresetGivesTheSixDefaults) {
    testing_support::TempDir config, root;
    platform::SetConfigDirOverride(config.Path());
    config.Write("wkrn.ini", "[SYSTEM]\r\nExePath=" + root.Path() + "lobby.exe\r\n");
    // Asked for after the override is set, because the path is derived from the ini written above.
    const std::string file = QuickAmountsFile(session_->Application().GetUserId());
    (void)platform::MakeDirectories(file.substr(0, file.rfind('/') + 1));
    std::string text = "[FIXDEPOSIT]\r\n";
    // Stores Fix0 to Fix4 as 7 to 11, values unlike any default, so a single one taken from the
    // file would show.
    for (int i = 0; i < 5; ++i) text += "Fix" + std::to_string(i) + "=" + std::to_string(7 + i) + "\r\n";
    {
        // The inner scope closes the stream, so the text is on disk before LoadFixedAmounts reads
        // it. Binary mode keeps the line ends as written.
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    bar_->LoadFixedAmounts();
    EXPECT_EQ(bar_->GetFixedAmounts(), kDefaultQuickAmounts);
    // Adds the missing sixth key and leaves the other five as they are, which makes the set
    // complete for the next load.
    ASSERT_TRUE(platform::WritePrivateProfileString("FIXDEPOSIT", "Fix5", "99", file));
    bar_->LoadFixedAmounts();
    EXPECT_EQ(bar_->GetFixedAmounts(), (std::array<int, 6>{7, 8, 9, 10, 11, 99}));
    PressSafeBoxButton();
    EXPECT_EQ(bar_->GetSilverMenu()->GetItem(5)->GetText(), "99 两");
    platform::SetConfigDirOverride("");
}

}  // namespace

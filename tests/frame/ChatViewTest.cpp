// The chat view's markup, its links and the escape of other users' text, and
// the side panel's chat lines, in the lab's client on the null backend with
// the plain look of the stand-in skin (which has every face image). The
// sources' literals are GBK.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/controls/HyperlinkElement.h"
#include "engine/controls/RichElement.h"
#include "frame/GameApp.h"
#include "frame/ui/ChatBox.h"
#include "frame/ui/FaceCodeTable.h"
#include "frame/ui/InputBar.h"
#include "frame/ui/MarkupEscape.h"
#include "frame/ui/RichNoticeView.h"
#include "frame/ui/SubSystem.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/Paths.h"
#include "tests/fixtures/TempDir.h"
#include "tests/frame/tools/FrameSession.h"

namespace {

// Starts a client session whose program directory is the plain skin's home. A failed start is
// recorded but doesn't stop the caller, since EXPECT_TRUE is not fatal and a helper that returns a
// value can't use ASSERT.
std::unique_ptr<framelab::Session> Open(bool isChatPanel = false, bool isOffline = false) {
    framelab::Options options;
    options.programDir = TRVK_PLAIN_SKIN_HOME;
    options.isNullBackend = true;
    options.isChatPanel = isChatPanel;
    options.isOffline = isOffline;
    auto session = std::make_unique<framelab::Session>(options);
    std::string error;
    EXPECT_TRUE(session->Start(error)) << error;
    return session;
}

// The frame takes ownership of the view and the caller gets a bare pointer, good until
// DestroyObject or the end of the session. The font size of 12 set here is the base height that
// untagged text shows in the expected run strings.
CRichNoticeView* MakeView(framelab::Session& s) {
    auto* view = s.Frame()->AddObject(std::make_unique<CRichNoticeView>());
    view->Create(300, 200, CChatBox::kViewFlags, 512);
    view->SetMaxFontSize(CChatBox::kMaxFontSize);
    view->SetFontSize(12);
    view->ResetFont();
    return view;
}

// One word a run: text (or an object's plain text in brackets), height,
// "b" when bold, colour, and "->target" on a link's first run.
std::string Runs(CRichNoticeView& view) {
    std::string out;
    for (const RichTextRun* r = view.GetFirstRun(); r != nullptr; r = r->next) {
        if (!out.empty()) out += " ";
        // An object is printed by its plain text, so a face appears as its code in brackets. An id
        // that leads to no RichElement gives "[?]", which fails the comparison instead of
        // crashing. The continue skips height and colour for objects.
        if ((r->flags & RUN_OBJECT) != 0) {
            auto* element = dynamic_cast<RichElement*>(view.FindObjectById(r->GetObjectId()));
            out += "[" + (element != nullptr ? element->GetPlainText() : std::string("?")) + "]";
            continue;
        }
        char colour[16];
        // Hex without padding: colour 0 prints as "0", 255 as "ff", and the link colour as
        // "ff0000".
        std::snprintf(colour, sizeof colour, "%x", r->colour);
        out += std::string(r->Text()) + "/" + std::to_string(r->height) + ((r->flags & RUN_BOLD) ? "b" : "") + "/" +
               colour;
        // The target is written once per link, at its first run, so a link of several characters
        // yields a single "->". A flagged run without a link element gives "->?".
        if ((r->flags & RUN_LINK_FIRST) != 0) {
            HyperlinkElement* link = view.FindLinkElement(r);
            out += "->" + (link != nullptr ? link->GetLinkText() : std::string("?"));
        }
    }
    return out;
}

// Embedded objects, or only those that are no face of the table.
int CountObjects(CRichNoticeView& view, bool isNonFaceOnly) {
    int count = 0;
    for (const RichTextRun* r = view.GetFirstRun(); r != nullptr; r = r->next) {
        if ((r->flags & RUN_OBJECT) == 0) continue;
        auto* element = dynamic_cast<RichElement*>(view.FindObjectById(r->GetObjectId()));
        // A face is told by its text being in the table. An object that can't be resolved counts
        // as no face, so a broken one still shows up in the non-face count.
        const bool isFace = element != nullptr && FaceCodeTable::Find(element->GetPlainText()) >= 0;
        if (!isNonFaceOnly || !isFace) ++count;
    }
    return count;
}

// The tests keep their session in a local variable, so it is gone before dir_ is destroyed with
// the fixture.
class ChatViewTest : public ::testing::Test {
protected:
    testing_support::ScopedProgramDir dir_;
};

TEST_F(ChatViewTest, MarkupGivesTheRunsOfTheFramesDialect) {
    auto s = Open();
    // In the expected heights an s value is divided by 15 and cut: 180 gives 12, 200 gives 13, 300
    // gives 20. Bold adds one at each tag read while it is on, so 12 becomes 13, 14 and 15 over
    // three tags, and bold 240 gives 16 + 1 = 17. "##" stands for one "#", "#<" for a plain "<",
    // "#r" turns the text red, and an unknown code such as "#q" stays as text.
    const struct {
        const char* markup;
        const char* runs;
    } cases[] = {
        {"<c=255,e=b,s=240>x<>y", "x/17b/ff y/12/0"},
        {"<s=180>a<s=200>b<s=300>c", "a/12/0 b/13/0 c/20/0"},
        {"<e=b>a<c=255>b<c=0>c", "a/13b/0 b/14b/ff c/15b/0"},
        {"<notify>", ""},
        {"##a#12", "#/12/0 a/12/0 #/12/0 1/12/0 2/12/0"},
        {"#rx#q", "x/12/ff #/12/ff q/12/ff"},
        {"#<c=255>", "</12/0 c/12/0 =/12/0 2/12/0 5/12/0 5/12/0 >/12/0"},
        {"<face=黑体;c=255>z", "z/12/ff"},
        {"<c=255>a<>b", "a/12/ff b/12/0"},
        {"<e=l>http://a.example/x<>!",
         "h/12/ff0000->http://a.example/x t/12/ff0000 t/12/ff0000 p/12/ff0000 :/12/ff0000 //12/ff0000 //12/ff0000 "
         "a/12/ff0000 ./12/ff0000 e/12/ff0000 x/12/ff0000 a/12/ff0000 m/12/ff0000 p/12/ff0000 l/12/ff0000 "
         "e/12/ff0000 //12/ff0000 x/12/ff0000 !/12/0"},
        {"<url=l>文字<>", "文/12/ff0000->文字 字/12/ff0000"},
        {"<e=l>a>b<>", "a/12/0 >/12/0 b/12/0"},  // a ">" before the "<>": no link
        {"#嗯哈<#嗯哈>", "[#嗯哈] [#嗯哈]"},
        {"#你好", "#/12/0 你/12/0 好/12/0"},  // no such face image
        {"<#a>", "</12/0 #/12/0 a/12/0 >/12/0"},
        {"#嗯", "#/12/0 嗯/12/0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::GbkToUtf8(c.markup));
        // A new view for each case, so neither runs nor style carry over from the case before.
        CRichNoticeView* view = MakeView(*s);
        view->AppendText(c.markup);
        EXPECT_EQ(Runs(*view), c.runs);
        // The style the next text starts in is the one before.
        EXPECT_EQ(view->GetStyle().fontHeight, 12);
        // Holds for markup that is left open too: "#rx#q" ends in red, yet the view's own colour
        // is back to 0 after the append.
        EXPECT_EQ(view->GetStyle().colour, 0u);
        EXPECT_EQ(view->GetStyle().styleBits, 0u);
        // The frame owns the view, so without this the views of earlier cases would stay in it
        // until the session ends.
        s->Frame()->DestroyObject(view, 0);
    }
}

TEST_F(ChatViewTest, CapsAndTheLinkFlagHoldAndANoticeLeavesThemAsItFoundThem) {
    auto s = Open();
    CRichNoticeView* view = MakeView(*s);
    view->SetMaxFontSize(12);
    // The first append meets the cap of 12, so size 20 comes out as 12. With links off, the link
    // tags of the next append are still consumed, but their text stays plain and black.
    view->AppendText("<size=20>a");
    view->EnableLinks(false);
    view->AppendText("<e=l>b<><url=l>c<>");
    EXPECT_EQ(Runs(*view), "a/12/0 b/12/0 c/12/0");

    view->Clear();
    view->SetMaxFontSize(30);
    // The cap of 3000 and the enabled links count for this one call: 2400 / 15 = 160 fits and L
    // becomes a link. The same markup in the plain append after it falls back to the view's cap of
    // 30 and to no link.
    view->AppendWithLimits("<s=2400>N<url=l>L<>", 3000, true);
    view->AppendText("<s=2400>n<url=l>l<>");
    EXPECT_EQ(Runs(*view), "N/160/0 L/160/ff0000->L n/30/0 l/30/0");
    EXPECT_EQ(view->GetMaxFontSize(), 30);
    // Links were switched off before Clear, so this also shows that Clear leaves the flag alone.
    EXPECT_EQ(view->GetBoxFlags() & RTB_LINKS, 0u);
}

TEST_F(ChatViewTest, LinksOpenOnlyWebPagesThroughTheRouteAndSignOnlyAllowedHosts) {
    auto s = Open();
    CRichNoticeView* view = MakeView(*s);
    std::vector<std::string> opened;
    // The first route opens the page and records whether it was asked to sign; the second decides
    // which addresses may be signed. Its prefix test is case-sensitive, so the address with
    // "HTTPS" in capitals opens unsigned although the host is the same.
    view->SetLinkRoutes({[&](const std::string& url, bool sign) {
                             opened.push_back(url + (sign ? " signed" : ""));
                             return true;
                         },
                         [](std::string_view url) { return url.rfind("https://pay.example/", 0) == 0; }});
    EXPECT_TRUE(view->OpenLink("http://evil.example/x"));
    EXPECT_TRUE(view->OpenLink("HTTPS://pay.example/a"));
    EXPECT_TRUE(view->OpenLink("https://pay.example/b"));
    // Local paths, other schemes, an option-like word and a bare file name. The exact list
    // compared below also proves that none of them reached the opening route.
    for (const char* refused : {"C:\\Windows\\system32\\calc.exe", "/bin", "/etc/passwd", "file:///etc", "javascript:x",
                                "-x", "calc.exe"}) {
        EXPECT_FALSE(view->OpenLink(refused)) << refused;
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"http://evil.example/x", "HTTPS://pay.example/a",
                                                "https://pay.example/b signed"}));
}

// A bar that trimming makes unneeded right after it was shown used to turn
// layout and scroll-bar updates into endless recursion.
TEST_F(ChatViewTest, AScrollBarThatComesAndGoesEndsTheLayout) {
    auto s = Open();
    auto* view = s->Frame()->AddObject(std::make_unique<CRichNoticeView>());
    // A view this small needs a scroll bar soon, while the limit of 8 lines trims text and can
    // make the bar unneeded again.
    view->Create(120, 60, CChatBox::kViewFlags, 512);
    view->SetMaxFontSize(CChatBox::kMaxFontSize);
    view->SetMaxLines(8);
    // 39 is the length of the whole literal. The bytes are malformed on purpose: 0xff starts no
    // GBK character, and 0xd6 is a lead byte followed by "<", which can't be a trail byte.
    const std::string text("<=l>http:/e01&5c<,=b,s=480Ex<\xff\xff\xff\xff\xff>y\xd6<>", 39);
    view->ResetFont();
    view->AppendText(text);
    s->Wait(20);
    // Getting here at all shows that the layout ended; the count shows that trimming left some
    // text.
    EXPECT_GT(view->GetRunCount(), 0);
}

TEST_F(ChatViewTest, AFocusLossDropsTheSelection) {
    auto s = Open();
    CRichNoticeView* view = MakeView(*s);
    view->AppendText("abc");
    view->SelectRuns(view->GetFirstRun(), nullptr);
    // Without this check the last one would also pass if nothing had ever been selected.
    ASSERT_TRUE(view->HasSelection());
    view->OnFocusLost();
    EXPECT_FALSE(view->HasSelection());
}

// Random GBK text full of markup bytes shows exactly as written once escaped,
// with no link and no object but the table's faces.
TEST_F(ChatViewTest, EscapedTextShowsAsWrittenWithOnlyFaces) {
    auto s = Open();
    CRichNoticeView* view = MakeView(*s);
    // The fixed seed gives the same texts on each run, so a round that fails can be repeated.
    std::mt19937 random(26);
    const std::vector<std::string> pieces = {"#", "<", ">", "<>", "##", "#r", "#12", "e=l", "url=l", "url=",
                                             "url_text=/tmp,x", "c=255", "s=3000", "z=vm系统通知", "m=vm会员",
                                             "notify", "\n", "a", " ", "张", "三", "#嗯", "#你好", ";", ",",
                                             "http://evil.example", FaceCodeTable::Codes()[0],
                                             FaceCodeTable::Codes()[11], FaceCodeTable::Codes()[77]};
    for (int round = 0; round < 100000; ++round) {
        std::string text;
        // Between 1 and 12 pieces, so the text is not empty.
        const int count = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
        view->Clear();
        view->AppendText(EscapeMarkup(text));
        // Faces come back as their codes here, so the shown text can be compared with the source
        // although some of it is drawn as images.
        const std::string shown = view->GetPlainText();
        if (shown != text || !view->GetLinkMap().empty() || CountObjects(*view, true) != 0) {
            ADD_FAILURE() << "round " << round << ": " << platform::GbkToUtf8(text) << " shows as "
                          << platform::GbkToUtf8(shown);
            // One failing text is enough; going on could print a report for each of the remaining
            // rounds.
            break;
        }
    }
}

// ---- the side panel's lines ----

class ChatPanelTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can use panel_ and
    // view_ without checking them again.
    void SetUp() override {
        s_ = Open(true);
        panel_ = dynamic_cast<CSubSystem*>(s_->Frame()->GetSubSystem());
        ASSERT_NE(panel_, nullptr);
        ASSERT_NE(panel_->GetChatBox(), nullptr);
        view_ = panel_->GetChatBox()->GetView();
        ASSERT_NE(view_, nullptr);
        // The user's name is itself link markup, so each line that names this user also tests the
        // escape of names.
        Seat(0, 2001, "<url=http://evil.example>张三");
    }
    // Writes straight into the application's chair record. Table numbers count from zero here, so
    // 2 appears as table 3 in the chat lines. A name longer than the field is cut and still ends
    // in a NUL.
    void Seat(int chair, int userId, const char* name, int flags = 0) {
        UserRecord& user = s_->Application().ChairUser(chair);
        user.userId = userId;
        user.flags = flags;
        user.tableNo = 2;
        std::snprintf(user.userName, sizeof user.userName, "%s", name);
    }
    // Taking the trace empties it, so a call returns the chat requests made since the previous
    // call. The 8 characters dropped are "request ".
    std::vector<std::string> Requests() {
        std::vector<std::string> out;
        for (const std::string& line : s_->TakeTrace())
            if (line.rfind("request SendInputChat", 0) == 0) out.push_back(line.substr(8));
        return out;
    }
    // Builds a record with the user id at byte 0, the kind at byte 8 and a NUL-terminated text at
    // textAt, zeros elsewhere. textAt must be at least 12, or the text would overwrite the kind.
    std::vector<uint8_t> ChatRecord(int userId, size_t textAt, const char* text, int kind = 0) {
        std::vector<uint8_t> body(textAt + std::strlen(text) + 1, 0);
        std::memcpy(body.data(), &userId, 4);
        std::memcpy(body.data() + 8, &kind, 4);
        std::memcpy(body.data() + textAt, text, std::strlen(text));
        return body;
    }
    // Expects the panel to answer 1 for whatever code it gets, known or not. The record travels as
    // a bare address, so it must stay alive during the call.
    void Send(uint32_t code, const void* record, size_t length = 0) {
        EXPECT_EQ(panel_->OnEvent(EngineMessage(panel_->GetId(), code, reinterpret_cast<uintptr_t>(record), length)), 1);
    }

    // Declared before the session, so it is destroyed after it.
    testing_support::ScopedProgramDir dir_;
    std::unique_ptr<framelab::Session> s_;
    // Borrowed from the session's frame, like view_, and not to be used once s_ is gone.
    CSubSystem* panel_ = nullptr;
    CRichNoticeView* view_ = nullptr;
};

TEST_F(ChatPanelTest, OtherUsersNamesAndTextsShowAsSentWithOnlyFacesLive) {
    const char* text = "<url_text=/etc,点我>#<c=255>##哈<m=vm会员>#嗯哈 <e=l>http://evil.example<>";
    // The text starts at byte 48 in another user's record, but at byte 36 in the echo.
    const auto other = ChatRecord(2001, 48, text);
    Send(FRAME_EVENT_CHAT_OTHER, other.data(), other.size());
    const auto echo = ChatRecord(2001, 36, text, 8);
    Send(FRAME_EVENT_CHAT_SELF, echo.data(), echo.size());
    const std::string name = "<url=http://evil.example>张三";
    // The line of another user ends in a newline and the echo's does not, so the expected text has
    // one between the two and none at the end.
    EXPECT_EQ(view_->GetPlainText(), " " + name + "说: " + text + "\n " + name + "说: " + text);
    EXPECT_TRUE(view_->GetLinkMap().empty());
    EXPECT_EQ(CountObjects(*view_, true), 0);  // no object but the faces
    // The plain text reads the same whether a face is live or not, so the runs are needed to see
    // that it became an object.
    EXPECT_NE(Runs(*view_).find("[#嗯哈]"), std::string::npos);
}

TEST_F(ChatPanelTest, ARecordsTextEndsAtTheBodysEnd) {
    std::vector<uint8_t> body(60, 'A');  // no NUL anywhere
    const int userId = 2001;
    std::memcpy(body.data(), &userId, 4);
    // The text starts at byte 48 of 60, which leaves 12 bytes. The newline expected right after
    // twelve letters shows that the passed length ended the text.
    Send(FRAME_EVENT_CHAT_OTHER, body.data(), body.size());
    EXPECT_NE(view_->GetPlainText().find("说: " + std::string(12, 'A') + "\n"), std::string::npos);
}

TEST_F(ChatPanelTest, EnterLeaveAndSeatLinesNameTheTitleEscaped) {
    UserRecord& user = s_->Application().ChairUser(0);
    Send(FRAME_EVENT_PLAYER_ENTER, &user);
    s_->Wait(10);
    EXPECT_EQ(view_->GetPlainText(), " <url=http://evil.example>张三进入第3桌 \n");
    EXPECT_TRUE(view_->GetLinkMap().empty());
    Send(FRAME_EVENT_TABLE_SEATED, nullptr);
    Send(FRAME_EVENT_PLAYER_LEAVE, &user);
    s_->Wait(10);
    EXPECT_EQ(user.userId, 0);  // the record is cleared after its line
    // Searched for, not compared whole, because the enter line is still above. Both lines in one
    // string also fix their order.
    EXPECT_NE(view_->GetPlainText().find(" 您已经被随机分配到第6桌\n <url=http://evil.example>张三离开第3桌 \n"),
              std::string::npos);
}

TEST_F(ChatPanelTest, ChatTextIsCutOnACharacterBoundaryAndThrottled) {
    const std::string sixtyOne = std::string(59, 'a') + "张";  // the 60th byte is a lead byte
    panel_->SendChatText(sixtyOne.c_str());
    // The character takes bytes 60 and 61, so a cut at 60 would leave half of it; the whole
    // character is dropped and 59 bytes go out.
    EXPECT_EQ(Requests(), std::vector<std::string>{"SendInputChat " + std::string(59, 'a')});
    s_->Wait(1500);
    // The input holds the same text, so the checks can tell a refused send, which keeps it, from a
    // successful one, which clears it.
    panel_->GetInputBar()->InsertText("second");
    panel_->SendChatText("second");
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(panel_->GetInputBar()->HasInputText());  // kept for a later try
    // 1500 ms after the first send was too early, 2000 ms is enough. The refused try in between
    // did not start the wait anew.
    s_->Wait(500);
    panel_->SendChatText("second");
    EXPECT_EQ(Requests(), std::vector<std::string>{"SendInputChat second"});
    EXPECT_FALSE(panel_->GetInputBar()->HasInputText());
}

TEST_F(ChatPanelTest, AFaceIsSentFromAnEmptyInputAndInsertedOtherwise) {
    const char* face = FaceCodeTable::Codes()[0];
    Send(FRAME_EVENT_FACE_SEND, face);
    // The trace is UTF-8 while the face code is GBK, hence the conversion.
    EXPECT_EQ(Requests(), std::vector<std::string>{"SendInputChat " + platform::GbkToUtf8(face)});
    // This code puts the face into the input and sends nothing.
    Send(FRAME_EVENT_FACE_PICKED, face);
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(panel_->GetInputBar()->HasInputText());
}

TEST_F(ChatPanelTest, AScreenshotGoesIntoTempWithALinkOrItsFailureIsSaid) {
    auto* clock = dynamic_cast<platform::ManualClock*>(&platform::CurrentClock());
    ASSERT_NE(clock, nullptr);
    clock->SetLocalTime(2024, 3, 5, 9, 7, 3);
    s_->Wait(20);  // the window has presented a frame
    testing_support::TempDir home;
    // Changed after the start, because the session needs the skin's directory to open; from here
    // on the screenshots go into the test's own folder.
    platform::SetProgramDirOverride(home.Path());
    Send(BAR_EVENT_SCREENSHOT, nullptr);
    s_->Wait(10);
    // Month and hour are not padded, the other parts have two digits: 5 March 2024, 09:07:03 gives
    // 2024305 and 90703.
    EXPECT_TRUE(home.Exists("temp/frame-lab_1001_2024305_90703.jpg"));
    EXPECT_NE(view_->GetPlainText().find("游戏截图已保存到临时目录"), std::string::npos);
    ASSERT_EQ(view_->GetLinkMap().size(), 1u);
    auto* link = dynamic_cast<HyperlinkElement*>(view_->FindObjectById(view_->GetLinkMap().begin()->second));
    ASSERT_NE(link, nullptr);
    // The link leads to the folder, not to the picture.
    EXPECT_EQ(link->GetLinkText(), home.Path() + "temp/");

    panel_->ClearChat();
    // A file already named temp keeps the folder from being created, which forces the failure
    // line.
    home.Write("a,b/temp", "a file where the folder should be");
    platform::SetProgramDirOverride(home.Path() + "a,b/");
    Send(BAR_EVENT_SCREENSHOT, nullptr);
    s_->Wait(10);
    EXPECT_NE(view_->GetPlainText().find("游戏截图保存失败"), std::string::npos);

    panel_->ClearChat();
    // A comma separates the attributes of a tag, so a path that holds one can't be a link target.
    // The picture is still saved, and the line gives the path as plain text.
    platform::SetProgramDirOverride(home.Path() + "c,d/");
    Send(BAR_EVENT_SCREENSHOT, nullptr);
    s_->Wait(10);
    EXPECT_TRUE(home.Exists("c,d/temp/frame-lab_1001_2024305_90703.jpg"));
    EXPECT_NE(view_->GetPlainText().find("游戏截图已保存到" + home.Path() + "c,d/temp/"), std::string::npos);
    EXPECT_TRUE(view_->GetLinkMap().empty());
    // The override is global, so it is set back before the temporary folder goes away.
    platform::SetProgramDirOverride(TRVK_PLAIN_SKIN_HOME);
}

TEST_F(ChatPanelTest, UnknownCodesAndHeapTextsAreTakenWithoutLeaks) {
    for (uint32_t code : {1u, 80000030u, 80000062u, 80000019u, 123456789u}) Send(code, nullptr);
    // Nothing is freed here, because the panel takes over both heap strings.
    Send(FRAME_EVENT_SEND_CHAT, strdup(""));
    Send(FRAME_EVENT_ANNOUNCEMENT, strdup("http://a.example/"));
    // Neither the unknown codes nor the empty chat text nor the announcement adds to the chat
    // view.
    EXPECT_EQ(view_->GetRunCount(), 0);
}

}  // namespace

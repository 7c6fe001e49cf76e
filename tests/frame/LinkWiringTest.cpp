// The chat view's and the system boxes' links reach the application's page
// opener and its allowed-host check, in the lab's client with a real
// allowed-host file: listed hosts open signed, others unsigned, and a refusal
// never logs the signature.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/controls/ButtonControl.h"
#include "frame/GameApp.h"
#include "frame/ui/ChatBox.h"
#include "frame/ui/GameFrame.h"
#include "frame/ui/RichNoticeView.h"
#include "frame/ui/SubSystem.h"
#include "frame/ui/SystemInfoBox.h"
#include "platform/LinkOpener.h"
#include "platform/Paths.h"
#include "tests/fixtures/StubLinkOpener.h"
#include "tests/fixtures/TempDir.h"
#include "tests/frame/tools/FrameSession.h"

namespace {

// The same digits go into kpl.ini and to the script that writes domain.dat, so the host file and
// the client's key match.
constexpr char kKeyHex[] = "00112233445566778899aabbccddeeff";

// Builds the two folders and the host file first, then starts a session on them. The tests can
// therefore drive real views and boxes and read back what the opener was given.
class LinkWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetConfigDirOverride(config_.Path());
        // ExePath names a file in root_, the folder under which Share/advert/domain.dat is written
        // below.
        config_.Write("wkrn.ini", "[SYSTEM]\r\nExePath=" + root_.Path() + "lobby.exe\r\n");
        config_.Write("kpl.ini", std::string("[WEB]\nDomainKey=") + kKeyHex + "\n");
        ::chmod((config_.Path() + "kpl.ini").c_str(), 0600);
        ::mkdir((root_.Path() + "Share").c_str(), 0700);
        ::mkdir((root_.Path() + "Share/advert").c_str(), 0700);
        // The script sits beside this source file, so its path is cut from __FILE__ at the last
        // slash.
        const std::string here = __FILE__;
        const std::string command = here.substr(0, here.rfind('/')) + "/domain_dat.sh " + kKeyHex + " " + root_.Path() +
                                    "Share/advert/domain.dat www.example.com";
        ASSERT_EQ(std::system(command.c_str()), 0);

        framelab::Options options;
        options.programDir = TRVK_PLAIN_SKIN_HOME;
        options.isNullBackend = true;
        options.isChatPanel = true;
        s_ = std::make_unique<framelab::Session>(options);
        std::string error;
        ASSERT_TRUE(s_->Start(error)) << error;
        // A fixed signature makes the signed links below exact strings ending in sign=SIG.
        s_->Application().SetSignSource([] { return std::string("SIG"); });
    }
    void TearDown() override {
        // The session goes first, while the settings it ran under still stand. The three settings
        // after it belong to the process and would otherwise leak into the next test.
        s_.reset();
        GetSystemBoxLinks() = SystemBoxLinks{};
        platform::SetLinkOpenerProgram("");
        platform::SetConfigDirOverride("");
    }

    testing_support::TempDir config_;
    testing_support::TempDir root_;
    std::unique_ptr<framelab::Session> s_;
};

struct OpenCase {
    const char* link;
    const char* opened;
};

TEST_F(LinkWiringTest, ChatLinksOpenThroughTheApplicationSignedOnlyForListedHosts) {
    testing_support::StubLinkOpener opener;
    auto* panel = dynamic_cast<CSubSystem*>(s_->Frame()->GetSubSystem());
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->GetChatBox(), nullptr);
    CRichNoticeView* view = panel->GetChatBox()->GetView();
    ASSERT_NE(view, nullptr);
    // The third host starts with the listed name but belongs to another domain, so a check by
    // prefix would wrongly sign it.
    const OpenCase cases[] = {
        {"http://www.example.com/p", "http://www.example.com/p?uid=1001&sign=SIG"},
        {"http://evil.example/p", "http://evil.example/p"},
        {"https://www.example.com.evil.example/p", "https://www.example.com.evil.example/p"},
    };
    // Grows by one line per case, because the opener's record accumulates. Comparing the whole
    // text also shows that no link was opened twice.
    std::string expected;
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_TRUE(view->OpenLink(c.link));
        // The opening runs as a job, so the record is read after the job has finished.
        ASSERT_TRUE(CGameApp::WaitForOpenUrlJobs(5000));
        expected += opener.Path() + "|" + c.opened + "\n";
        EXPECT_EQ(opener.Record(), expected);
    }
}

TEST_F(LinkWiringTest, BoxLinksUseTheApplicationsHostCheckAndSigning) {
    testing_support::StubLinkOpener opener;
    // These links already carry a query, so the signed one goes on with &uid where the chat link
    // above started with ?uid.
    const OpenCase cases[] = {
        {"http://www.example.com/r?id=7", "http://www.example.com/r?id=7&uid=1001&sign=SIG"},
        {"http://evil.example/r?id=7", "http://evil.example/r?id=7"},
    };
    std::string expected;
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.link);
        s_->Frame()->ShowChoiceBox("比赛结果", c.link, 1, 60, 1, nullptr, "查看成绩", "退出");
        // The box is found by its name, a fixed prefix plus the frame's box counter. The counter
        // is read after ShowChoiceBox, so it names the box just shown.
        CSystemInfoBox* box = dynamic_cast<CSystemInfoBox*>(s_->Frame()->FindObjectByName(
            ("SystemInfoBox" + std::to_string(s_->Frame()->GetIntSetting(FRAME_PROP_BOX_COUNTER))).c_str()));
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->GetOkButton(), nullptr);
        box->GetOkButton()->SendClick();
        expected += opener.Path() + "|" + c.opened + "\n";
        EXPECT_EQ(opener.Record(), expected);
    }
}

TEST_F(LinkWiringTest, ABoxLinkTheOpenerRefusesIsLoggedUnsigned) {
    std::vector<std::string> refusals;
    GetSystemBoxLinks().logRefusal = [&refusals](const std::string& line) { refusals.push_back(line); };
    // Nothing creates this file in the fresh folder, so the opener cannot be started and the click
    // ends in a refusal.
    platform::SetLinkOpenerProgram(root_.Path() + "no-such-opener");
    s_->Frame()->ShowChoiceBox("比赛结果", "http://www.example.com/r?id=7", 1, 60, 1, nullptr, "查看成绩", "退出");
    CSystemInfoBox* box = dynamic_cast<CSystemInfoBox*>(s_->Frame()->FindObjectByName(
        ("SystemInfoBox" + std::to_string(s_->Frame()->GetIntSetting(FRAME_PROP_BOX_COUNTER))).c_str()));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetOkButton(), nullptr);
    box->GetOkButton()->SendClick();
    ASSERT_EQ(refusals.size(), 1u);
    // The host is a listed one, whose links are signed when opened. The expected line is built
    // from the bare link, so a uid or sign in the log would break the equality.
    EXPECT_EQ(refusals[0], platform::LinkRefusalLine(platform::LinkVerdict::OpenerFailed, "http://www.example.com/r?id=7"));
}

}  // namespace

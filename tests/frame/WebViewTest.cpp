// The page views, their commands and the signing of addresses, on the null
// view, with an allowed-host file that openssl writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "frame/GameApp.h"
#include "frame/LobbyExchange.h"
#include "frame/WebView.h"
#include "kpl/KplLog.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "tests/fixtures/StubLinkOpener.h"
#include "tests/fixtures/TempDir.h"

namespace {

// 32 hex digits, so a 16-byte key. The same text goes into kpl.ini and to the script that
// enciphers the host file; if the two differed, no host would match.
constexpr char kKeyHex[] = "00112233445566778899aabbccddeeff";
constexpr uint32_t kLobbyFrameWnd = 0x5151;
constexpr uint32_t kLobbyWnd = 0x4242;

// The lobby as a frame window named "ZereZezaFrame" that records its posts.
class LobbyFrameChannel final : public LobbyChannel {
public:
    bool IsWindow(uint32_t window) override { return window == kLobbyWnd || window == kLobbyFrameWnd; }
    bool Post(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) override {
        // Recorded before the window is checked, so a post to an unknown window is visible to the
        // tests although it returns false.
        posts.push_back({window, message, wparam, lparam});
        return IsWindow(window);
    }
    bool SendCopyData(uint32_t, uint32_t, uint32_t, const uint8_t*, size_t) override { return false; }
    // Returns 0 for any other class name, so a post can reach the frame window only if the code
    // looks for the right one.
    uint32_t FindWindow(std::string_view className) override {
        return className == "ZereZezaFrame" ? kLobbyFrameWnd : 0;
    }
    std::vector<std::vector<uint32_t>> posts;
};

class WebApp final : public CGameApp {
public:
    // The fields a command line would fill are set directly; 1001 comes back as the uid in signed
    // addresses and in posted messages, 7 in the advert address.
    WebApp() : CGameApp("trvk", 31203, 21, 0) {
        userId_ = 1001;
        gameId_ = 7;
        lobbyWnd_ = kLobbyWnd;
    }
    int GetChairCount() override { return 4; }
    void SetAdvertHost(const char* host) { std::snprintf(roomInfo_.advertHost, sizeof roomInfo_.advertHost, "%s", host); }
};

class WebViewTest : public ::testing::Test {
protected:
    WebViewTest() {
        platform::SetConfigDirOverride(config_.Path());
        // ExePath places the lobby in root_, and DomainFile() lies below that same folder. This is
        // how app_ finds the host list when it signs, without being given the path as the views
        // are.
        config_.Write("wkrn.ini", "[SYSTEM]\r\nExePath=" + root_.Path() + "lobby.exe\r\n");
        config_.Write("kpl.ini", std::string("[WEB]\nDomainKey=") + kKeyHex + "\n");
        ::chmod((config_.Path() + "kpl.ini").c_str(), 0600);
        WriteHosts({"www.example.com", "example.com"});
        app_.SetLobbyChannel(&channel_);
        app_.SetSignSource([this] {
            ++signRequests_;
            return std::string("SIG");
        });
        KplLogInit(nullptr, 0);
    }
    ~WebViewTest() override {
        // Runs after each test of this fixture: whatever was signed, the signature must not have
        // reached the log. The folder can still be read here because members are destroyed after
        // the destructor's body.
        EXPECT_EQ(LogText().find("sign="), std::string::npos) << LogText();
        platform::SetConfigDirOverride("");
    }

    std::string LogText() const {
        const platform::CalendarTime t = platform::LocalNow();
        char name[32];
        std::snprintf(name, sizeof name, "KPLLog%04d%02d%02d.log", t.year, t.month, t.day);
        return program_.Dir().Read(name);
    }
    static size_t LineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

    std::string DomainFile() const { return root_.Path() + "Share/advert/domain.dat"; }
    void WriteHosts(const std::vector<std::string>& hosts) {
        ::mkdir((root_.Path() + "Share").c_str(), 0700);
        ::mkdir((root_.Path() + "Share/advert").c_str(), 0700);
        const std::string here = __FILE__;
        // The script sits beside this source file and takes the key, the output path and then the
        // hosts. The shell splits the command at blanks, so no argument may contain one.
        std::string command = here.substr(0, here.rfind('/')) + "/domain_dat.sh " + kKeyHex + " " + DomainFile();
        for (const std::string& host : hosts) command += " " + host;
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::unique_ptr<CGameWebView> MakeView() {
        auto view = std::make_unique<CGameWebView>();
        EXPECT_TRUE(view->Create({0, 0, 200, 100}));
        // Views start with the filter on; tests that look at other behaviour turn it off
        // themselves.
        view->SetFilterEnabled(1);
        view->SetAllowedHostFile(DomainFile());
        EXPECT_TRUE(app_.GetWebDomainKey().LoadEntry({}, "WEB", "DomainKey"));
        view->SetDomainKey(app_.GetWebDomainKey().Bytes());
        return view;
    }

    testing_support::ScopedProgramDir program_;
    testing_support::TempDir config_;
    testing_support::TempDir root_;
    // Declared before app_, which is given its address, so app_ is destroyed first.
    LobbyFrameChannel channel_;
    WebApp app_;
    int signRequests_ = 0;
};

TEST(UrlHostTest, HttpAndHttpsHostsOnly) {
    // Hosts come back in lower case, without user name or port, and a backslash ends the host just
    // as a slash does. Other schemes, an empty host and a host with a blank give no value.
    struct Case {
        const char* url;
        const char* host;  // null: none
    } cases[] = {
        {"http://www.example.com/p", "www.example.com"},
        {"HTTPS://X.Example.COM/", "x.example.com"},
        {"https://x", "x"},
        {"http://user@evil.example:8080/p", "evil.example"},
        {"http://a.b\\c", "a.b"},
        {"http:", nullptr},
        {"http:///x", nullptr},
        {"javascript:alert(1)", nullptr},
        {"javascript://www.example.com/", nullptr},
        {"file:///etc/passwd", nullptr},
        {"ftp://www.example.com/", nullptr},
        {"http://bad host/", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::optional<std::string> host = HttpUrlHost(c.url);
        if (c.host == nullptr) {
            EXPECT_FALSE(host.has_value());
        } else {
            // The fallback text turns a missing host into an ordinary mismatch, where reading an
            // empty optional would be undefined.
            EXPECT_EQ(host.value_or("<none>"), c.host);
        }
    }
}

TEST(UrlHostTest, ListMatchesExactParentAndLastTwoLabels) {
    const std::vector<std::string> list{"b.example.com"};
    EXPECT_TRUE(IsHostInList("b.example.com", list));
    EXPECT_TRUE(IsHostInList("a.b.example.com", list));     // without its first label
    // This five-label host is tried whole, without its first label (four labels) and as its last
    // two; the three-label entry equals none of these.
    EXPECT_FALSE(IsHostInList("z.a.b.example.com", list));  // only one label is dropped
    EXPECT_TRUE(IsHostInList("x.y.example.com", {"example.com"}));  // the last two labels
    EXPECT_TRUE(IsHostInList("example.com", {"example.com"}));
    EXPECT_FALSE(IsHostInList("example.org", {"example.com"}));
    // Labels are compared whole: the entry is the tail of this name but not a label of it.
    EXPECT_FALSE(IsHostInList("localhost", {"host"}));
}

TEST_F(WebViewTest, AllowedHostsComeFromTheEncipheredFile) {
    auto view = MakeView();
    EXPECT_TRUE(view->IsUrlAllowed("http://www.example.com/x"));
    // Allowed through the last two labels, and whatever the case of the letters.
    EXPECT_TRUE(view->IsUrlAllowed("http://A.B.EXAMPLE.COM/x"));
    EXPECT_TRUE(view->IsUrlAllowed("https://x.example.com/"));
    EXPECT_FALSE(view->IsUrlAllowed("http://evil.example/p"));
    EXPECT_FALSE(view->IsUrlAllowed("javascript:alert(1)"));
    EXPECT_FALSE(view->IsUrlAllowed("http:///x"));
    EXPECT_FALSE(view->IsUrlAllowed("file:///etc/passwd"));
    // The wrong key reads nothing that matches.
    const uint8_t wrong[16] = {1};
    view->SetDomainKey(wrong);
    EXPECT_FALSE(view->IsUrlAllowed("http://www.example.com/x"));
    view->SetDomainKey(nullptr);
    EXPECT_FALSE(view->IsUrlAllowed("http://www.example.com/x"));
    // A missing file refuses every address.
    view->SetDomainKey(app_.GetWebDomainKey().Bytes());
    // The right key is back in place, so the missing file alone accounts for the refusal.
    ASSERT_EQ(std::remove(DomainFile().c_str()), 0);
    EXPECT_FALSE(view->IsUrlAllowed("http://www.example.com/x"));
}

TEST_F(WebViewTest, RecordWithoutNulIsReadBounded) {
    // 64 characters fill the record's name to the end and leave no room for a terminator. Reading
    // on past it would run into the next record, so both names are checked.
    const std::string full(64, 'a');
    WriteHosts({full, "short.example"});
    std::vector<std::string> hosts;
    auto view = MakeView();
    // Asserted, because the next lines index both entries.
    ASSERT_EQ(view->LoadAllowedHosts(hosts), 2);
    EXPECT_EQ(hosts[0], full);
    EXPECT_EQ(hosts[1], "short.example");
}

TEST_F(WebViewTest, FilterCancelsRefusedNavigationsAndThePageStays) {
    auto view = MakeView();
    view->Navigate("http://www.example.com/a");
    EXPECT_EQ(view->View().CurrentUrl(), "http://www.example.com/a");
    EXPECT_EQ(view->IsLoaded(), 1);
    view->Navigate("http://evil.example/b");
    EXPECT_EQ(view->View().CurrentUrl(), "http://www.example.com/a");
}

TEST_F(WebViewTest, ErrorAndLoadedFlags) {
    auto view = MakeView();
    // The res address below is not http, so the filter would refuse it before the error flag could
    // be tested.
    view->SetFilterEnabled(0);
    // Completing the blank page doesn't count as a loaded page.
    view->OnDocumentComplete("about:blank");
    EXPECT_EQ(view->IsLoaded(), 0);
    view->Navigate("res://ieframe.dll/navcancl.htm");
    EXPECT_EQ(view->HasNavigateError(), 1);
    view->OnDocumentComplete("http://www.example.com/");
    EXPECT_EQ(view->IsLoaded(), 0);  // not after an error

    // A new view is needed because the first one already has its error flag set.
    auto fresh = MakeView();
    fresh->OnNavigateError("http://www.example.com/");
    EXPECT_EQ(fresh->HasNavigateError(), 1);
}

TEST_F(WebViewTest, AppCommandsReachTheLobbyFrame) {
    // The command is matched whatever its case, but the closing slash is part of it: without the
    // slash the navigation goes ahead and nothing is posted. The member-close command is cancelled
    // without a post.
    struct Case {
        const char* url;
        bool isCancelled;
        uint32_t message;  // 0: nothing posted
    } cases[] = {
        {"VMRAPP://ChangeClothing/", true, 34543},
        {"vmrapp://becomemember/", true, 34544},
        {"vmrapp://changeclothing", false, 0},
        {"vmrapp://memberclose/", true, 0},
        {"vmrapp://other/", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto view = MakeView();
        // With the filter on, a cancelled navigation could be the filter's doing and not the
        // command's.
        view->SetFilterEnabled(0);
        channel_.posts.clear();
        EXPECT_EQ(view->OnBeforeNavigate2(c.url), c.isCancelled);
        if (c.message == 0) {
            EXPECT_TRUE(channel_.posts.empty());
        } else {
            ASSERT_EQ(channel_.posts.size(), 1u);
            // The post goes to the frame window found by class name, not to kLobbyWnd, and carries
            // the user id as wparam.
            EXPECT_EQ(channel_.posts[0], (std::vector<uint32_t>{kLobbyFrameWnd, c.message, 1001, 0}));
        }
    }
}

TEST_F(WebViewTest, OldSchemeNavigatesTheViewToTheSignedAddress) {
    auto view = MakeView();
    // The scheme is replaced by http and the signature joined with & because the address already
    // has a query. The result passes the filter, as its host is listed.
    view->Navigate("vmrold://www.example.com/q?a=1");
    EXPECT_EQ(view->View().CurrentUrl(), "");  // cancelled; the command runs later
    EXPECT_EQ(view->RunPostedCommands(), 1);
    EXPECT_EQ(view->View().CurrentUrl(), "http://www.example.com/q?a=1&uid=1001&sign=SIG");
}

TEST_F(WebViewTest, NewSchemeOpensTheBrowserSignedOnlyForListedHosts) {
    testing_support::StubLinkOpener opener;
    struct Case {
        const char* url;
        const char* opened;  // null: nothing opened
        int signRequests;
    } cases[] = {
        {"vmrnew://www.example.com/p", "http://www.example.com/p?uid=1001&sign=SIG", 1},
        {"vmrnew://evil.example/p", "http://evil.example/p", 0},
        {"vmrnew:", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The opener's record grows from case to case, so only the part added after this point is
        // compared.
        const std::string before = opener.Record();
        const size_t linesBefore = LineCount(LogText());
        signRequests_ = 0;
        channel_.posts.clear();
        auto view = MakeView();
        EXPECT_TRUE(view->OnBeforeNavigate2(c.url));
        EXPECT_EQ(view->RunPostedCommands(), 1);
        // The opening runs as a job of its own; reading the record before it ends could miss the
        // entry.
        ASSERT_TRUE(CGameApp::WaitForOpenUrlJobs(5000));
        const std::string added = opener.Record().substr(before.size());
        if (c.opened == nullptr) {
            EXPECT_EQ(added, "");
            // An address with nothing after the scheme opens no browser but leaves exactly one
            // line in the log.
            EXPECT_EQ(LineCount(LogText()), linesBefore + 1);
        } else {
            EXPECT_EQ(added, opener.Path() + "|" + c.opened + "\n");
        }
        // For an unlisted host the page still opens, but no signature is even asked for.
        EXPECT_EQ(signRequests_, c.signRequests);
        EXPECT_TRUE(channel_.posts.empty());  // no sign request went to the lobby
    }
}

TEST_F(WebViewTest, SigningNeedsTheListAndAppendsTheQuery) {
    // The joining character depends on whether the address already has a question mark; an empty
    // query adds nothing.
    EXPECT_EQ(CGameApp::AppendUrlQuery("http://h/p", "a=1"), "http://h/p?a=1");
    EXPECT_EQ(CGameApp::AppendUrlQuery("http://h/p?x=2", "a=1"), "http://h/p?x=2&a=1");
    EXPECT_EQ(CGameApp::AppendUrlQuery("http://h/p", ""), "http://h/p");
    EXPECT_EQ(app_.BuildSignedUrl("http://www.example.com/p", false), "http://www.example.com/p");
    EXPECT_EQ(app_.BuildSignedUrl("http://evil.example/p", true), "http://evil.example/p");
    EXPECT_EQ(app_.BuildSignedUrl("http://www.example.com/p", true), "http://www.example.com/p?uid=1001&sign=SIG");
    // With no list to check against, even a host signed a moment ago gets its address back
    // unsigned.
    ASSERT_EQ(std::remove(DomainFile().c_str()), 0);
    EXPECT_EQ(app_.BuildSignedUrl("http://www.example.com/p", true), "http://www.example.com/p");
}

TEST_F(WebViewTest, AdvertAddressFromTheSettingsOrTheRoom) {
    app_.SetAdvertHost("ad.example");
    EXPECT_EQ(app_.GetAdvertUrl(), "http://ad.example/advert/window/7/zx.htm");
    // The settings win over the room's host, and blanks around a value are trimmed. The file is
    // written after the first call, so the second must pick it up without a restart.
    program_.Dir().Write("trvk.ini", "[ADVERT]\r\nWWW3=  http://w3.example/a  \r\nPay= http://pay.example/ \r\n");
    EXPECT_EQ(app_.GetAdvertUrl(), "http://w3.example/a");
    EXPECT_EQ(app_.GetPayUrl(), "http://pay.example/");
}

}  // namespace

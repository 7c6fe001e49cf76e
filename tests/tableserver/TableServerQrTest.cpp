// The program's --qr TEXT[,URL]: the QR-code notice right after the entry,
// in the layout the client reads, and the option's refusals.
#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/ServerProgram.h"
#include "tests/tableserver/RawTableClient.h"
#include "tools/tableserver/QrNotice.h"

namespace {

using namespace raw_table;
using namespace tableserver;

// Reads a text field of at most 256 bytes, ending at the first NUL or at the end of the body,
// whichever comes first. An offset at or past the end gives an empty string.
std::string Field(const Bytes& body, size_t offset) {
    if (offset >= body.size()) return {};
    const auto* start = reinterpret_cast<const char*>(body.data() + offset);
    return std::string(start, strnlen(start, std::min<size_t>(256, body.size() - offset)));
}

TEST(TableServerQrTest, TheNoticeFollowsTheEntryWithTheTextAndTheSite) {
    testing_support::TempDir dir;
    testing_support::ServerProgram server;
    const int port = server.Run(TRVK_TABLESERVER_PATH,
                                {"--secrets", WriteSettings(dir), "--game", "trvk", "--bots", "3", "--chair", "0",
                                 "--room", std::to_string(kRoom), "--table", std::to_string(kTable), "--qr",
                                 "A,b,https://m.example/app", "--port", "0"});
    ASSERT_GT(port, 0);
    RawClient client;
    ASSERT_TRUE(client.Connect(port));
    EXPECT_EQ(client.Ask(REQ_ENTER_GAME, EnterBody(0)).result, RC_ENTER_WAITING);
    std::optional<Note> qr;
    // Other notes before the QR notice are skipped; the loop ends at the notice or when Next has
    // nothing more to give.
    for (std::optional<Note> note; !qr && (note = client.Next());) {
        if (note->id == kQrNoticeId) qr = note;
    }
    ASSERT_TRUE(qr.has_value());
    // Two words of 4 bytes and two text fields of 256 make 4 + 256 + 4 + 256 = 520, which puts the
    // second word at 260 and the site at 264.
    ASSERT_EQ(qr->body.size(), 520u);
    EXPECT_EQ(Word(qr->body, 0), 3);
    EXPECT_EQ(Field(qr->body, 4), "A,b");
    EXPECT_EQ(Word(qr->body, 260), 1);
    EXPECT_EQ(Field(qr->body, 264), "https://m.example/app");
    client.Close();
    (void)server.Reap(10000);
}

// A comma splits the value only when a web address follows it, so "A,B" stays one text. An address
// without a comma before it is text too, and a value with no text is refused even if it has a
// site.
TEST(TableServerQrTest, TheOptionSplitsOnlyAtAWebAddressAndRefusesWhatNoFieldHolds) {
    const struct {
        const char* value;
        bool ok;
        const char* text;
        const char* site;
    } cases[] = {
        {"A", true, "A", ""},
        {"A,B", true, "A,B", ""},
        {"http://x.example/,https://y.example/", true, "http://x.example/", "https://y.example/"},
        {",https://y.example/", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto option = ParseQrOption(c.value);
        ASSERT_EQ(option.has_value(), c.ok);
        if (!option) continue;
        EXPECT_EQ(option->text, c.text);
        EXPECT_EQ(option->site, c.site);
        const Bytes body = MakeQrNotice(*option);
        // The word at 260 says whether a site is given: 1 with one, 0 when the site is empty.
        EXPECT_EQ(Word(body, 260), *c.site != '\0' ? 1 : 0);
    }
    // A 256-byte field must keep room for the closing NUL, so 255 characters are the longest text
    // accepted.
    EXPECT_FALSE(ParseQrOption(std::string(256, 'x')).has_value());
    EXPECT_TRUE(ParseQrOption(std::string(255, 'x')).has_value());
}

}  // namespace

/*
 * Checks which link targets are handed to the opener program and what is reported for the refused
 * ones. The fixture puts a stub in the opener's place and sets up a program folder of its own, so
 * a test can pass a target to OpenLinkTarget, wait for the stub to end and compare its record with
 * the expected argument. For refusals three calls must agree: CheckLinkTarget gives the verdict,
 * OpenLinkTarget reports one line, and LinkRefusalLine builds the same text. The last test needs
 * no fixture, since it checks only the text of that line.
 */
#include "platform/LinkOpener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/fixtures/StubLinkOpener.h"
#include "tests/fixtures/TempDir.h"

namespace {

using platform::LinkVerdict;

constexpr int kOpenerWaitMs = 5000;

// A stub opener for each test, and the program folder's temp/shots.
class LinkOpener : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdir makes one level at a time, so temp has to exist before temp/shots.
        ASSERT_EQ(mkdir((program_.Path() + "temp").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((program_.Path() + "temp/shots").c_str(), 0700), 0);
    }

    // The record's lines once every opener has ended.
    std::vector<std::string> Runs() {
        std::vector<std::string> lines;
        const std::string text = opener_.Record();
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    testing_support::StubLinkOpener opener_;
    // Bound to a folder that opener_ hands out, so opener_ must stay declared above it: members
    // are initialized in declaration order.
    const testing_support::TempDir& stubDir_ = opener_.Dir();
    testing_support::ScopedProgramDir program_;
    const std::string& stub_ = opener_.Path();
};

TEST_F(LinkOpener, OpensHttpUrlsAndFoldersInsideTempAsOneArgument) {
    const std::string temp = program_.Path() + "temp";
    const std::string pwned = stubDir_.Path() + "zx-pwned";
    struct Case {
        std::string target;
        std::string argument;
    };
    const std::vector<Case> cases = {
        {"https://example.org/a?b=1", "https://example.org/a?b=1"},
        {"HTTP://Example.org:8080", "HTTP://Example.org:8080"},
        {"http://user@[::1]:80/x", "http://user@[::1]:80/x"},
        {"https://example.org/$(touch " + pwned + ")", "https://example.org/$(touch " + pwned + ")"},
        {"https://example.org/\xc0\xfd\xd7\xd3?q=\xd6\xd0", "https://example.org/%E4%BE%8B%E5%AD%90?q=%E4%B8%AD"},
        {temp + "/shots", temp + "/shots"},
        {temp + "/shots/../", temp},
        {program_.Path() + "TEMP\\shots\\", temp + "/shots"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        int refusals = 0;
        EXPECT_TRUE(platform::OpenLinkTarget(c.target, [&](const std::string&) { ++refusals; }));
        EXPECT_EQ(refusals, 0);
        EXPECT_TRUE(platform::WaitForLinkOpeners(kOpenerWaitMs)) << "one stub at a time keeps the record in order";
        expected.push_back(stub_ + "|" + c.argument);
    }
    EXPECT_EQ(Runs(), expected);
    EXPECT_NE(access(pwned.c_str(), F_OK), 0) << "no shell ever read the target";
}

TEST_F(LinkOpener, RefusesEverythingElseWithOneLineAndNoRun) {
    const std::string temp = program_.Path() + "temp";
    // By its name this lies inside temp, but it leads to /etc, so a check on the path text alone
    // would let it through.
    ASSERT_EQ(symlink("/etc", (temp + "/outside").c_str()), 0);
    struct Case {
        std::string target;
        LinkVerdict verdict;
    };
    // The verdicts also fix which check wins: /etc/passwd lies outside temp but is a file, so it
    // counts as NotAFolder, while the folder /etc gets OutsideTemp. The \x01 literal is split
    // before b because a hex escape takes in all hex digits that follow and would read \x01b as
    // one byte.
    const std::vector<Case> cases = {
        {"", LinkVerdict::Empty},
        {"-x", LinkVerdict::LeadingDash},
        {"--help", LinkVerdict::LeadingDash},
        {"file:///etc/passwd", LinkVerdict::UnknownKind},
        {"javascript:alert(1)", LinkVerdict::UnknownKind},
        {"vmrapp:changeclothing", LinkVerdict::UnknownKind},
        {"temp/shots", LinkVerdict::UnknownKind},
        {"https:///path", LinkVerdict::NoHost},
        {"http://", LinkVerdict::NoHost},
        {"https://exa$mple.org/", LinkVerdict::NoHost},
        {"https://example.org:80x/", LinkVerdict::NoHost},
        {"https://example.org/a\x01"
         "b",
         LinkVerdict::ControlByte},
        {"https://example.org/\nx", LinkVerdict::ControlByte},
        {"https://example.org/\x7f", LinkVerdict::ControlByte},
        {"/etc", LinkVerdict::OutsideTemp},
        {temp + "/../../../../../../../../etc", LinkVerdict::OutsideTemp},
        {temp + "/../..", LinkVerdict::OutsideTemp},
        {temp + "/outside", LinkVerdict::OutsideTemp},
        {temp + "/outside/", LinkVerdict::OutsideTemp},
        {temp + "/missing", LinkVerdict::NotAFolder},
        {"/etc/passwd", LinkVerdict::NotAFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(platform::CheckLinkTarget(c.target).verdict, c.verdict);
        std::vector<std::string> lines;
        EXPECT_FALSE(platform::OpenLinkTarget(c.target, [&](const std::string& line) { lines.push_back(line); }));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], platform::LinkRefusalLine(c.verdict, c.target));
        EXPECT_LE(lines[0].size(), 200u);
        EXPECT_EQ(lines[0].find('\n'), std::string::npos);
    }
    EXPECT_TRUE(Runs().empty());
}

TEST_F(LinkOpener, FolderInsideTempIsRefusedWhenThereIsNoTempFolder) {
    // Takes over as the program folder while program_'s temp/shots still exists on disk, so the
    // refusal comes from the missing temp and not from a missing target.
    testing_support::ScopedProgramDir elsewhere;  // a program folder without temp/
    EXPECT_EQ(platform::CheckLinkTarget(program_.Path() + "temp/shots").verdict, LinkVerdict::OutsideTemp);
}

TEST_F(LinkOpener, AnOpenerThatCannotStartIsReported) {
    platform::SetLinkOpenerProgram(stubDir_.Path() + "no-such-opener");
    std::vector<std::string> lines;
    EXPECT_FALSE(platform::OpenLinkTarget("https://example.org/", [&](const std::string& l) { lines.push_back(l); }));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "link refused (opener failed to start): https://example.org/");
}

TEST(LinkRefusalLine, EscapesAndCutsAtAWholePieceWithin200Bytes) {
    // The backslash is escaped too, so an escape in the line can't be confused with the same
    // characters in a target. The pair d6 d0 stays whole, while the lone ff becomes \xFF.
    EXPECT_EQ(platform::LinkRefusalLine(LinkVerdict::ControlByte, "a\nb\\c\xd6\xd0\xff"),
              "link refused (control byte): a\\x0Ab\\x5Cc\xd6\xd0\\xFF");
    EXPECT_EQ(platform::LinkRefusalLine(LinkVerdict::Empty, ""), "link refused (empty): ");

    struct Case {
        const char* label;
        std::string target;
    };
    const Case cases[] = {
        {"ascii", std::string(300, 'a')},
        {"escapes", std::string(300, '\x01')},
        {"pairs",
         [] {
             std::string s;
             for (int i = 0; i < 150; ++i) s += "\xd6\xd0";
             return s;
         }()},
    };
    const size_t prefix = platform::LinkRefusalLine(LinkVerdict::UnknownKind, "").size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string line = platform::LinkRefusalLine(LinkVerdict::UnknownKind, c.target);
        EXPECT_LE(line.size(), 200u);
        // The longest piece is a four-byte escape, so a cut leaves fewer than four of the 200
        // bytes unused.
        EXPECT_GE(line.size(), 196u);
        EXPECT_EQ(line.substr(line.size() - 3), "...");
        const std::string body = line.substr(0, line.size() - 3);
        // One more byte in the target must not change the part that was kept.
        const std::string full = platform::LinkRefusalLine(LinkVerdict::UnknownKind, c.target + "x");
        EXPECT_EQ(full.compare(0, body.size(), body), 0);
        const size_t pieceBytes = c.target[0] == '\x01' ? 4 : c.target[0] == 'a' ? 1 : 2;
        EXPECT_EQ((body.size() - prefix) % pieceBytes, 0u) << "a piece was cut";
    }
    // The prefix is 22 bytes, which leaves 178 for the target and makes exactly 200, so nothing is
    // cut.
    const std::string fits = std::string(200 - std::string("link refused (empty): ").size(), 'b');
    EXPECT_EQ(platform::LinkRefusalLine(LinkVerdict::Empty, fits).size(), 200u) << "a line that fits is whole";
}

}  // namespace

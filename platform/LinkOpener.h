#pragma once
// Opens a link target in the desktop's browser or file manager, in place of
// ShellExecute. Targets come from markup, so from server and chat text: only
// two kinds are opened, and anything else is refused.
//   - http and https URLs with a host; bytes above 0x7F are turned from GBK
//     into UTF-8 and percent-encoded;
//   - existing folders whose real path (links and ".." resolved) lies inside
//     the program folder's temp/ (where screenshots are saved); the opener is
//     given that real path.
// A target starting with "-" or holding a control byte is refused first.
//
// The opener ("xdg-open" unless SetLinkOpenerProgram names another) is
// started with the argument list {opener, target}, never through a shell,
// with its standard streams on /dev/null; a thread of its own reaps it, so the
// caller never waits for the browser.
//
// The caller logs: a refusal is handed to `onRefused` as one line, escaped and
// at most 200 bytes long. Any thread may call these.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LinkVerdict {
    Accepted,
    Empty,
    LeadingDash,  // would read as an option of the opener
    ControlByte,
    UnknownKind,   // neither an http(s) URL nor an absolute folder path
    NoHost,        // an http(s) URL without a (well-formed) host
    NotAFolder,    // the path names no existing folder
    OutsideTemp,   // a folder outside the program's temp folder
    OpenerFailed,  // the opener could not be started
};

const char* LinkVerdictName(LinkVerdict verdict);

struct LinkCheck {
    LinkVerdict verdict = LinkVerdict::Empty;
    std::string argument;  // Accepted: what the opener gets (UTF-8)
};

// The validation alone (it looks at the file system for folders).
LinkCheck CheckLinkTarget(std::string_view gbkTarget);

// "link refused (<reason>): <target>", the target's control bytes, backslashes
// and bytes of no GBK pair as \xNN; cut to at most 200 bytes at a whole
// character or escape.
std::string LinkRefusalLine(LinkVerdict verdict, std::string_view gbkTarget);

using LinkRefusalSink = std::function<void(const std::string& line)>;

// Checks the target and starts the opener; false, with one line to
// `onRefused` (when set), when the target is refused or the opener cannot be
// started.
[[nodiscard]] bool OpenLinkTarget(std::string_view gbkTarget, const LinkRefusalSink& onRefused = {});

// The second and last folder root a link may open, beside temp/: the replay
// folder (empty: none). The same real-path check applies.
void SetLinkReplayRoot(const std::string& folder);
std::string LinkReplayRoot();

// The opener program (a name looked up in PATH, or a path); empty restores
// "xdg-open".
void SetLinkOpenerProgram(const std::string& program);
std::string LinkOpenerProgram();

// Waits until every opener started so far has ended and been reaped, at most
// `timeoutMs`; true when none is left. For tests and orderly shutdown.
bool WaitForLinkOpeners(int timeoutMs);

}  // namespace platform

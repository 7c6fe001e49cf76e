// frame-lab markup: the chat view's markup on the lab's client (null
// backend, the skin in DIR):
//   frame-lab markup --skin DIR [--dump-runs] FILE
// makes a CRichNoticeView 300 px wide with the chat box's settings (largest
// font 30, font 12, links on) and appends each line of FILE (GBK, without
// its line end). A line starting with "@" is a step instead:
//   @cap N        the largest font size
//   @links on|off the link flag
//   @notice TEXT  TEXT as a downloaded notice (sizes up to 3000, links on,
//                 then the cap and link flag in force before)
//   @clear        empties the view
// --dump-runs prints "> LINE" (UTF-8) for each line and then one line per run
// it added: the text (an object's plain text in brackets, "\n" for a line
// feed), height, weight, colour and style bits in hex, and a link's target
// on its first run.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "frame/ui/ChatBox.h"
#include "frame/ui/RichNoticeView.h"
#include "platform/Gbk.h"
#include "tests/frame/tools/FrameSession.h"

int RunFrameLabMarkup(int argc, const char* const* argv) {
    std::string skin, file;
    bool isDumping = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--skin" && i + 1 < argc) {
            skin = argv[++i];
        } else if (a == "--dump-runs") {
            isDumping = true;
        } else if (file.empty() && a.rfind("--", 0) != 0) {
            file = a;
        } else {
            std::fprintf(stderr, "usage: frame-lab markup --skin DIR [--dump-runs] FILE\n");
            return 2;
        }
    }
    std::ifstream in(file, std::ios::binary);
    if (skin.empty() || !in) {
        std::fprintf(stderr, "frame-lab markup: needs --skin DIR and a readable FILE\n");
        return 2;
    }
    framelab::Options options;
    options.programDir = skin;
    options.isNullBackend = true;
    framelab::Session session(options);
    std::string error;
    if (!session.Start(error)) {
        std::fprintf(stderr, "frame-lab markup: %s\n", error.c_str());
        return 1;
    }
    auto* view = session.Frame()->AddObject(std::make_unique<CRichNoticeView>());
    view->Create(300, 200, CChatBox::kViewFlags, 512);
    view->SetMaxFontSize(CChatBox::kMaxFontSize);
    view->SetFontSize(CChatBox::kFontSize);
    view->SetLineSpacing(CChatBox::kLineSpacing);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const RichTextRun* before = view->GetLastRun();
        if (line.rfind("@cap ", 0) == 0) {
            view->SetMaxFontSize(std::atoi(line.c_str() + 5));
            continue;
        }
        if (line == "@links on" || line == "@links off") {
            view->EnableLinks(line == "@links on");
            continue;
        }
        if (line == "@clear") {
            view->Clear();
            continue;
        }
        view->ResetFont();
        if (line.rfind("@notice ", 0) == 0) {
            view->AppendWithLimits(line.substr(8), CChatBox::kNoticeMaxFontSize, true);
        } else {
            view->AppendText(line);
        }
        if (!isDumping) continue;
        std::cout << "> " << platform::GbkToUtf8(line) << "\n";
        for (const RichTextRun* r = before != nullptr ? before->next : view->GetFirstRun(); r != nullptr; r = r->next)
            std::cout << platform::GbkToUtf8(view->DescribeRun(*r)) << "\n";
    }
    session.Wait(20);
    return 0;
}

#pragma once
// zentrix-lab richtext (ZentrixLabRichText.cpp): a rich text box given markup
// files, its runs listed or its frame saved.
#include <string>
#include <vector>

class RichTextBox;

namespace lab {

// One line per run: x y width height lineTop spacing flags colour content.
std::string DumpRichTextRuns(RichTextBox& box);

// The command's words after "richtext"; the process exit code.
int RunRichText(const std::vector<std::string>& args);

}  // namespace lab

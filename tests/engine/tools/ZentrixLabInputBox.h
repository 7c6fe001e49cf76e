#pragma once
// zentrix-lab inputbox [--window] [--seconds S] [--max-length N] [--password]
//
// One single-line input box with history, focused, whose submits go to a
// probe that prints them and clears the box. Printed, one line each:
//   window L T W H / ready          (with --window, once the box is shown)
//   textinput <call>                the input method calls the box made
//   text <hex bytes>                the box's plain text after each change
//   submit target=T code=C param1=<hex bytes> param2=box
//   limit                           OnLengthLimit ran
// With --window the box runs in a real window and takes the desktop's
// keyboard and input method (xdotool under Xvfb). Without it, input comes
// from stdin on the manual clock, one step per line:
//   type TEXT | key VK | ctrl 0|1 | focus | wait MS
// (TEXT is UTF-8, typed as the GBK characters the window would deliver).
#include <string>
#include <vector>

namespace lab {

int RunInputBox(const std::vector<std::string>& args);

}  // namespace lab

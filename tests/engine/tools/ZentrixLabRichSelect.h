#pragma once
// zentrix-lab richselect [--window] [--seconds S]
//
// A selectable rich text box holding two lines with a picture in the first
// ("ab<z=pic>cd\nef gh\n", 14 px text), at the window's (20, 20). Printed,
// one line each:
//   window L T W H / ready           (with --window, once the box is shown)
//   box L T                          the text's top-left in client pixels
//   selection <UTF-8 text>           the selected text after each change
//   clipboard <UTF-8 text>           the desktop clipboard's text (headless:
//                                    on the step; window: when it changes)
// (a newline in either shows as "\n").
// With --window the box runs in a real window and takes the desktop's mouse
// and keyboard (xdotool under Xvfb); Ctrl+C puts the selection on the
// desktop clipboard, which stays readable while the window lives. Without
// it, input comes from stdin on the manual clock, one step per line:
//   drag X1 Y1 X2 Y2 | dblclick X Y | ctrl 0|1 | key VK | clipboard | wait MS
#include <string>
#include <vector>

namespace lab {

int RunRichSelect(const std::vector<std::string>& args);

}  // namespace lab

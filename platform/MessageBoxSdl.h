#pragma once
// Message boxes shown by SDL, the handler the program installs once its
// windows run on SDL (platform/MessageBox.h). Texts arrive in GBK and are
// shown in UTF-8. A plain OK box is SDL's simple box; OK/Cancel and Yes/No get
// their two buttons, Enter choosing the first and Escape the second.
#include "platform/MessageBox.h"

namespace platform {

// Shows the box and returns the button pressed; 0 when SDL could not show it
// (the text then goes to stderr, so that it is not lost).
int ShowSdlMessageBox(const MessageBoxRequest& request);

void InstallSdlMessageBoxHandler();

}  // namespace platform

#pragma once
// The game's chat box: the frame's, with the text nearer the top (margins
// 0 and 1) and 10 px less of text area below.
//
// Thread rule: main thread, inside the engine lock.
#include "frame/ui/ChatBox.h"

class CTrvkChatBox : public CChatBox {
public:
    static constexpr int kMarginLeft = 0;
    static constexpr int kMarginTop = 1;
    static constexpr int kLessWidth = 12;
    static constexpr int kLessHeight = 17;

    void LayoutChatView() override;
};

#pragma once
// The table scene as text, one object a line, for the lab and the real
// client's snapshots alike: the table geometry, every card sprite, the four
// boards, the buttons and named pictures with their centres, the chat, the
// sounds requested since the last dump, the score bar and the window on the
// screen. Lines
// are "kind key=value ..."; names and texts keep the program's GBK.
//
// Thread rule: main thread, inside the engine lock.
#include <string>
#include <vector>

#include "platform/WindowGeometry.h"

class CTrvkApp;
class CTrvkTableView;

struct TrvkSceneExtras {
    std::string chat;                 // the lines the view added, as markup
    std::string chatBox;              // the side panel's chat box, plain text
    bool hasChatBox = false;
    std::string sidePanel;            // the side panel's "side ..." lines
    std::string infoBoxes;            // the root scene's message boxes, "infobox ..." lines
    std::vector<std::string> chatRuns;  // the chat box's runs, one line each (CRichNoticeView::DescribeRun)
    std::vector<std::string> sounds;  // the music module's calls since the last dump
    // The score bar's landed cards by slot and their point total.
    bool hasScoreBar = false;
    std::vector<int> scoreBarCards;
    int scoreBarTotal = 0;
    bool hasWindow = false;
    platform::IntRect window;  // the window on the screen, frame included
};

// "\r" and "\n" as the two characters each, so that a text stays on its line.
std::string EscapeDumpText(const std::string& text);

std::string DumpTrvkScene(CTrvkTableView& view, CTrvkApp& app, const TrvkSceneExtras& extras);

#pragma once
// What the root scene and the main-game scene ask of the parts of the client
// around them: the server requests, the communication thread, the game state,
// the main window's place on the screen, the wait text and the web pages.
// Each is a function the running client (or a test) sets; an unset one is
// answered as a missing connection answers: nothing sent, no refusal, 0.
//
// Thread rule: main thread.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/WindowGeometry.h"

// A request's result: the server's answer code (0 when the request could not
// be made) and its text.
struct FrameRequestResult {
    int result = 0;
    std::string text;
};

struct FrameLinks {
    // The connection's AskLeave (user, chair): true when the server refused
    // the leave, with its refusal text.
    std::function<bool(int userId, int chair, std::string& refusal)> askLeave;
    // SendExitRequest (the reason, GBK) and AnswerExitRequest (user, agree).
    std::function<void(const char* reason)> sendExitRequest;
    std::function<void(int userId, int agree)> answerExitRequest;
    // The game state's forced-exit counter + 1 and its exit-request tick.
    std::function<void(uint32_t tickMs)> countForcedExitRequest;
    // The application's StopCommThread.
    std::function<void()> stopCommThread;
    // The work area of the screen the window is on; empty: the window's
    // own client size at creation.
    std::function<platform::IntRect()> workArea;
    // The global cursor position on the screen.
    std::function<platform::IntPoint()> cursorPosition;
    // Opens an address directly (OpenUrl, address and sign flag).
    std::function<void(const std::string& url, int sign)> openUrl;
    // The main-game requests: CheckSilver, GetAllowanceConfig (a, out
    // value), TakeAllowance (a, b, out value), TakeAllowance2, and
    // TakeSilverReward (a).
    std::function<FrameRequestResult()> checkSilver;
    std::function<FrameRequestResult(int a, int& value)> getAllowanceConfig;
    std::function<FrameRequestResult(int a, int b, int& value)> takeAllowance;
    std::function<FrameRequestResult(int a, int b, int& value)> takeAllowance2;
    std::function<FrameRequestResult(int a)> takeSilverReward;
    // The application's ShowWaitText (text, shown).
    std::function<void(const char* text, int shown)> showWaitText;
    // The application's OnAllowanceConfig and OnAllowanceTaken.
    std::function<void(const FrameRequestResult& result, int a, int value)> onAllowanceConfig;
    std::function<void(const FrameRequestResult& result, int a, int b, int value)> onAllowanceTaken;
};

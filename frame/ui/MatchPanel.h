#pragma once
// The tournament's panels on the table area of the root scene: the wait
// animation and the state pictures, the countdown to the start, the sign-up
// and give-up buttons with the fee, the round and remaining-tables banners,
// and the result dialog over a dimmer. All of them are made once, in match
// mode, when the root scene is created; the operations are CGameFrame's
// (MatchPanel.cpp). Results and the match's end reach the player one at a
// time through the queue.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>
#include <functional>
#include <string>

#include "frame/MatchRecords.h"

class ButtonControl;
class CanvasObject;
class MessageQueueObject;
class NumberDisplay;
class RichTextBox;
class SpriteFontText;
class SpriteObject;
struct ActionGroup;

struct MatchPanelState {
    static constexpr int kCloseDelaySeconds = 15;
    static constexpr uint32_t kButtonRestMs = 5000;

    SpriteObject* waitAnimation = nullptr;
    SpriteObject* matchPicture = nullptr;  // made on first use
    ButtonControl* signUpButton = nullptr;
    ButtonControl* giveUpButton = nullptr;
    SpriteFontText* feeText = nullptr;
    SpriteFontText* countdownText = nullptr;
    SpriteFontText* roundText = nullptr;
    SpriteFontText* tablesLeftText = nullptr;
    CanvasObject* resultDialog = nullptr;  // made on first use, with its parts
    NumberDisplay* rankDigits = nullptr;
    RichTextBox* prizeText = nullptr;
    ButtonControl* closeButton = nullptr;
    ButtonControl* awardButton = nullptr;
    ButtonControl* exchangeButton = nullptr;
    CanvasObject* dimmer = nullptr;
    MessageQueueObject* queue = nullptr;

    // What each sprite-font text shows now (GBK), for the dumps.
    std::string countdownShown;
    std::string feeShown;
    std::string roundShown;
    std::string tablesLeftShown;

    uint64_t countdownAction = 0;
    ActionGroup* beginGroup = nullptr;  // while the start sequence runs
    bool isGiveUpBarred = false;        // the last minute before the start
    uint8_t lastResult[match::kResultKeptBytes] = {};

    // The own avatar's picture of the given type (48: 48 x 48) as an image
    // name the engine loads; the user list's. Unset or empty: no avatar.
    std::function<std::string(int userId, int type)> avatarPath;
};

// The countdown text for the seconds left: days, hours and minutes only
// from the first non-zero part on, the seconds always.
std::string MatchCountdownText(int seconds);

#pragma once
// The game's settings board: two check boxes, the sound effects and the
// refusal of other users' requests to see the own cards, with OK and
// cancel. The choices are the application's [GAMESET] SoundEffect and
// RejectKanPaiAsk: the board opens with them, OK writes both back (so the
// file keeps them at exit) and has "MainGame" apply the sound; cancel
// leaves them as they were.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>

#include "engine/ControlObject.h"

class CanvasObject;
class CheckBoxControl;
class CTrvkApp;
class SpriteObject;

inline constexpr uint32_t SETTINGS_EVENT_OK = 19840378;
inline constexpr uint32_t SETTINGS_EVENT_CANCEL = 19840379;
inline constexpr uint32_t SETTINGS_EVENT_SOUND_TEXT = 80000106;
inline constexpr uint32_t SETTINGS_EVENT_IGNORED = 80000107;
inline constexpr uint32_t SETTINGS_EVENT_CARD_VIEW_TEXT = 80000108;
// What "MainGame" gets to apply the sound choice.
inline constexpr uint32_t SETTINGS_EVENT_APPLIED = 80000085;

class CGameSettingsBoard : public ControlObject {
public:
    // The choices live in the application (not owned; may be null).
    explicit CGameSettingsBoard(CTrvkApp* app) : app_(app) {}

    // The body, the two boxes with their texts and the two buttons.
    int OnCreate() override;
    int OnEvent(const EngineMessage& message) override;

    // Both boxes from the stored choices, on top, shown.
    virtual void Open();
    // The boxes become the choices; "MainGame" applies the sound at once.
    virtual void ApplyChoices();
    // Both boxes set back from the stored choices.
    virtual void RestoreChoices();

    CheckBoxControl* SoundBox() const { return soundBox_; }
    CheckBoxControl* CardViewBox() const { return cardViewBox_; }
    CanvasObject* SoundText() const { return soundText_; }
    CanvasObject* CardViewText() const { return cardViewText_; }
    SpriteObject* Body() const { return body_; }

private:
    // The box and its clickable text at (x, y) of the board.
    CheckBoxControl* AddChoice(int x, int y, int checked, const char* text, uint32_t click, CanvasObject** canvas);
    void Close();

    CTrvkApp* app_;
    SpriteObject* body_ = nullptr;  // the engine's, as are the rest
    CheckBoxControl* soundBox_ = nullptr;
    CheckBoxControl* cardViewBox_ = nullptr;
    CanvasObject* soundText_ = nullptr;
    CanvasObject* cardViewText_ = nullptr;
};

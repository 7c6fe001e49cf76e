#pragma once
// The name board of one seat at the card table: a control the table view
// makes once per chair and binds to a chair while a player sits there. It
// declares the board's operations and implements the ones every game keeps
// (ready mark, badge, remaining-card count, character picture); the game's
// board draws and places itself.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>
#include <string>

#include "engine/ControlObject.h"

class CanvasObject;
class CGameApp;
class NumberDisplay;
class SpriteObject;

inline constexpr uint32_t BOARD_EVENT_HOVER_ON = 80000001;
inline constexpr uint32_t BOARD_EVENT_HOVER_OFF = 80000002;

class CPlayerBoard : public ControlObject {
public:
    CPlayerBoard() = default;
    ~CPlayerBoard() override;

    // Hover on and off redraw the board; the rest goes to the control.
    int OnEvent(const EngineMessage& message) override;
    virtual CGameApp* GetGameApp();
    virtual void CreateParts(int /*seat*/) {}
    virtual void ShowPlayer(int /*chair*/) {}
    virtual void ClearPlayer();
    virtual void ResetBoard() {}
    virtual void Redraw() {}
    virtual void Place() {}
    virtual void PlaceReadyMark() {}
    virtual void SetTurnFlag(int flag);
    virtual void ShowReady() { ShowAnimation("animation_Ready"); }
    virtual void HideReady() { HideAnimation(); }
    // The ready-mark sprite shows the named animation, on top at depth 10000.
    virtual void ShowAnimation(const char* imageName);
    virtual void HideAnimation();
    virtual void AddPoints(int /*points*/) {}
    // A name longer than 9 bytes becomes its first 8 and "..".
    static std::string ShortenName(const std::string& name);
    virtual void ShowBanker(int /*flag*/) {}
    virtual void ShowAutoPlay(int /*flag*/) {}
    virtual void ShowOffline(int /*flag*/) {}
    virtual void HideBadge();
    // Shown with a value above 0, else hidden.
    virtual void SetRestCount(int count);
    virtual void PlaceRestCount(int /*x*/, int /*y*/) {}
    virtual void SetSeat(int seat) { seat_ = seat; }
    virtual void DrawCharacter() {}
    virtual void HideCharacter();
    virtual bool IsCharacterShown() const;
    virtual void PlaceCharacter() {}
    virtual int GetBoardWidth() const { return 121; }
    virtual int GetBoardHeight() const { return 29; }

    int GetRestCountWidth() const;
    int GetRestCountHeight() const;
    int GetChair() const { return chair_; }
    int GetSeat() const { return seat_; }
    int GetTurnFlag() const { return turnFlag_; }
    int GetHoverFlag() const { return hoverFlag_; }
    int GetBankerFlag() const { return bankerFlag_; }
    int GetOfflineFlag() const { return offlineFlag_; }
    // The flag of the last ShowAutoPlay: the board's automatic-play mark.
    int GetAutoPlayFlag() const { return autoPlayFlag_; }
    SpriteObject* GetReadyMark() const { return readyMark_; }
    SpriteObject* GetBadge() const { return badge_; }
    CanvasObject* GetCharacterCanvas() const { return character_; }

    // The character number of the chair's user; 0 and 1 mean no picture.
    virtual int GetChairCharacter(int chair);
    // The picture of a character in a size ("32x32", "135x270"), registered
    // under "Character<n>Type<type>" on first use.
    virtual ImageRef LoadCharacterImage(int character, int type);
    // Draws the chair's 135 x 270 picture into the character canvas,
    // mirrored left to right when asked; hidden for no picture.
    void DrawCharacterPicture(bool mirrored);

protected:
    int chair_ = -1;
    int seat_ = -1;
    int turnFlag_ = 0;
    int hoverFlag_ = 0;
    int bankerFlag_ = 0;
    int offlineFlag_ = 0;
    int autoPlayFlag_ = 0;
    CanvasObject* canvas_ = nullptr;      // the board's body
    SpriteObject* readyMark_ = nullptr;   // made on first use
    SpriteObject* badge_ = nullptr;       // rank badge, auto-play and offline pictures
    NumberDisplay* restCount_ = nullptr;  // remaining cards
    CanvasObject* character_ = nullptr;   // 135 x 270
};

#pragma once
// The game's board of one seat: the name plate with the 32 x 32 character
// picture, the caught points, the banker, offline and rank marks, the
// remaining-card count, the bid label of the level bidding and the large
// character picture beside the table. Positions come from the main-game
// rectangle and the plate's height h ("PlayerBoardSmall").
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>
#include <vector>

#include "cardgame/ui/PlayerBoard.h"
#include "game/ui/TrvkStatusPicture.h"

inline constexpr uint32_t BOARD_EVENT_POINTS_ROLLED = 80000004;
inline constexpr uint32_t BOARD_EVENT_LEFT_PRESS = 80000047;
inline constexpr uint32_t BOARD_EVENT_RIGHT_PRESS = 80000048;

// The placements, relative to the main game's left top corner, in a main
// game of width w and height hGame with the plate height h.
struct TrvkBoardPlace {
    TrvkPoint centre;
    double angle = 0;
};
TrvkBoardPlace TrvkBoardPoint(int seat, int w, int hGame, int h);
// cardHeight: layout setting 50019; largePicture: the seat-0 board shows its character.
TrvkPoint TrvkReadyMarkPoint(int seat, int w, int hGame, int h, int cardHeight, bool largePicture);
TrvkPoint TrvkCharacterPoint(int seat, int w, int hGame, int h);
// backHeight: of "牌背面71x96" when the main game is wider than 1400, else
// "牌背面50x68"; labelWidth: of "文字—叫分"; boardHeight, cardHeight: 50016, 50019.
TrvkPoint TrvkBidLabelPoint(int seat, int w, int hGame, int h, int backHeight, int labelWidth, int boardHeight,
                            int cardHeight);

class CTrvkPlayerBoard : public CPlayerBoard {
public:
    CTrvkPlayerBoard() = default;
    ~CTrvkPlayerBoard() override = default;

    // 80000004 (the points roll ended) re-places the points.
    int OnEvent(const EngineMessage& message) override;
    void CreateParts(int seat) override;
    void ShowPlayer(int chair) override;
    void ClearPlayer() override;
    void ResetBoard() override;
    void Redraw() override;
    void Place() override;
    void PlaceReadyMark() override;
    void AddPoints(int points) override;
    void ShowBanker(int flag) override;
    void ShowAutoPlay(int flag) override;
    void ShowOffline(int flag) override;
    void PlaceRestCount(int x, int y) override;
    void DrawCharacter() override;
    void PlaceCharacter() override;
    virtual void PlaceScoreDigits();

    // A bid above 0 shows "叫分" and the value, else "不叫".
    void ShowBidLabel(int value);
    void HideBidLabel();

    // --- the chat bubble (TrvkChatBubble.cpp) ---
    // The line for 5 s in the seat's bubble, its face codes as animated
    // faces; a new line replaces the old one for a full 5 s.
    void ShowChatBubble(const char* text);
    // 80000205: the bubble goes with its faces.
    void HideChatBubble();
    void PlaceChatBubble();
    CanvasObject* GetBubble() const { return bubble_; }
    CanvasObject* GetBubbleText() const { return bubbleText_; }
    const std::vector<SpriteObject*>& GetBubbleFaces() const { return bubbleFaces_; }
    uint64_t GetBubbleHideId() const { return bubbleHideId_; }
    // --- end of the chat bubble ---

    // The caught points of the chair in the table record; the view tells.
    void SetCaughtPointsSource(int (*source)(int chair)) { caughtPoints_ = source; }
    NumberDisplay* GetPointsDisplay() const { return points_; }
    NumberDisplay* GetRestCountDisplay() const { return restCount_; }
    SpriteObject* GetBankerSprite() const { return banker_; }
    SpriteObject* GetBidLabel() const { return bidLabel_; }
    SpriteObject* GetPassLabel() const { return passLabel_; }
    NumberDisplay* GetBidNumber() const { return bidNumber_; }
    CanvasObject* GetBoardCanvas() const { return canvas_; }
    int GetPlateHeight() const { return plateHeight_; }

protected:
    // The main game's rectangle; the frame's by default.
    virtual Rect GetGameRect();
    // The badge's resting picture: the rank badge with the chair's match
    // seat value as its frame, hidden below 0.
    void ShowRankBadge();
    void Blink(SceneObject* object);
    int PlateFrame() const { return seat_ == 1 || seat_ == 3 ? 1 : 2; }

private:
    CanvasObject* spare_ = nullptr;  // hidden; only positioned
    NumberDisplay* points_ = nullptr;
    SpriteObject* banker_ = nullptr;
    SpriteObject* bidLabel_ = nullptr;
    NumberDisplay* bidNumber_ = nullptr;
    SpriteObject* passLabel_ = nullptr;
    int plateHeight_ = 0;
    int halfWidthPlus56_ = 0;  // kept by Redraw for the points
    int (*caughtPoints_)(int chair) = nullptr;

    // --- the chat bubble ---
    void CreateChatBubble();
    void ClearBubbleFaces();
    CanvasObject* bubble_ = nullptr;  // registered: the object module owns it
    CanvasObject* bubbleText_ = nullptr;
    std::vector<SpriteObject*> bubbleFaces_;
    uint64_t bubbleHideId_ = 0;
    // --- end of the chat bubble ---
};

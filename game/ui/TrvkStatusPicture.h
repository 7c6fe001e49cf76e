#pragma once
// The status picture in the middle of the table: what the table waits for,
// faded in while others act and faded out when trick play begins.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>
#include <string>

class EngineObject;
class SpriteObject;

struct TrvkStatusPicturePlan {
    enum class Step { None, FadeIn, ShowOnly, FadeOut, Hide };
    Step step = Step::None;
    std::string image;  // GBK; for FadeIn
};

// The plan for a table status word: trump calls (0x20) wait for a call, or a
// counter-call once one was made; the bottom phase (0x40) waits for the
// banker, who is shown nothing himself (the picture stays hidden for him);
// trick play (0x100) fades the picture out.
TrvkStatusPicturePlan PlanTrvkStatusPicture(uint32_t status, int lastCallCount, bool isSeatedBanker);

// The picture's centre in the main-game rectangle (left, top, width,
// height), with the small board height (setting 50016) and the own card
// height (50019); a small work area lifts it by half a card.
struct TrvkPoint {
    int x = 0;
    int y = 0;
    bool operator==(const TrvkPoint&) const = default;
};
TrvkPoint TrvkStatusPicturePoint(int left, int top, int width, int height, int boardHeight, int cardHeight,
                                 bool isSmallWorkArea);

// Runs the plan on the picture: its actions are cancelled first; a fade-in
// attaches the image at its own size, moves the picture to the point, starts
// at opacity 0 and rises in steps of 0.1 at the engine's minimum interval,
// then loops its frames; a fade-out falls from 1.0 and hides the picture.
void ShowTrvkStatusPicture(EngineObject& owner, SpriteObject& picture, const TrvkStatusPicturePlan& plan,
                           TrvkPoint at);

// Cancels the picture's actions and hides it.
void HideTrvkStatusPicture(EngineObject& owner, SpriteObject& picture);

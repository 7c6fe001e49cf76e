/*
 * Separates deciding what the board shows from painting it. PlanTrvkGameInfo reads only the state
 * it is given and returns images, a name and a number; DrawTrvkGameInfo clears the canvas and
 * paints such a plan, so nothing remains from the previous draw.
 */
#include "game/ui/TrvkGameInfoBoard.h"

#include <algorithm>

#include "engine/CanvasObject.h"
#include "engine/EngineObject.h"
#include "engine/ImageRef.h"
#include "engine/controls/NumberDisplay.h"
#include "game/TrvkGameData.h"

// Each suit takes thirteen frames, ace first. Suit 3 with rank 14 gives 39 + 13 % 13 = 39, as rank
// 1 does, and rank 2 gives 40. Clamping keeps the result within 0 to 51.
int TrvkCornerFrame(int suit, int rank) { return std::clamp(suit, 0, 3) * 13 + (std::clamp(rank, 1, 14) - 1) % 13; }

TrvkGameInfoPlan PlanTrvkGameInfo(const TrvkGameInfoState& s, int cornerWidth) {
    TrvkGameInfoPlan plan;
    // The default plan hides the digits and leaves just the background and the dash.
    if (!s.isRunning) return plan;
    const int value = s.isSilverRoom ? s.baseSilver : s.baseScore;
    plan.digits = value > 0 ? value : -1;
    // In the first game the banker counts as known only once trick play has begun; from the second
    // game on he counts at once.
    const bool bankerKnown = s.gameNumber > 1 || s.isPlaying;
    // Chairs 0 and 1 stand for the two sides. The own side's level is drawn at y 30, the other's
    // at y 80.
    for (int chair = 0; chair < 2; ++chair) {
        const int level = std::max(2, s.levels[chair]);
        const int y = CTrvkGameData::IsPartner(s.ownChair, chair) ? 30 : 80;
        const bool bankerSide = bankerKnown && s.bankerChair >= 0 && CTrvkGameData::IsPartner(s.bankerChair, chair);
        // Thirteen frames from the ace (level 1): the ace at the top of the levels, 14, wraps onto it.
        plan.images.push_back({bankerSide ? "bitGameInfoMain1" : "bitGameInfoMain2", (level - 1) % 13, 27, y});
    }
    if (bankerKnown) plan.bankerName = s.bankerName;
    if (s.lastCallCount > 0 && s.isPlaying) {
        const int count = std::min(s.lastCallCount, kTrvkMaxCallCorners);
        for (int i = 0; i < count; ++i)
            plan.images.push_back({"牌角", TrvkCornerFrame(s.trumpSuit, s.trumpRank), 50 + i * cornerWidth, 75});
    }
    return plan;
}

void DrawTrvkGameInfo(EngineObject& owner, CanvasObject& board, NumberDisplay* digits, const TrvkGameInfoPlan& plan) {
    board.Clear();
    ImageRef image;
    owner.GetImage(&image, "bitGameInfo", 0);
    board.DrawImage(&image, 0, 0, image.width, image.height, 0, 1.0);
    board.SetTextColor(0x4CCC9B, 1.0);
    board.SetFont(14, 400, "宋体");
    board.DrawTextCentered(65, 35, "-");
    for (const TrvkGameInfoPlan::Image& part : plan.images) {
        owner.GetImage(&image, part.name.c_str(), part.frame);
        board.DrawImage(&image, part.x, part.y, image.width, image.height, 0, 1.0);
    }
    if (!plan.bankerName.empty()) {
        board.SetTextColor(0xFFFFFF, 1.0);
        board.SetFont(14, 400, "宋体");
        board.DrawText(40, 50, plan.bankerName);
    }
    if (digits != nullptr) {
        if (plan.digits >= 0) {
            digits->SetValue(plan.digits);
            digits->Show();
        } else {
            digits->Hide();
        }
        digits->Redraw();
    }
    board.Redraw();
}

/*
 * Splits the status picture into a decision and its execution: the planning and point functions
 * are pure arithmetic on their arguments, and ShowTrvkStatusPicture carries the result out on the
 * sprite.
 */
#include "game/ui/TrvkStatusPicture.h"

#include "engine/EngineObject.h"
#include "engine/ImageRef.h"
#include "engine/SpriteObject.h"

TrvkStatusPicturePlan PlanTrvkStatusPicture(uint32_t status, int lastCallCount, bool isSeatedBanker) {
    using Step = TrvkStatusPicturePlan::Step;
    // The bits are tested in this order, so with several set the first match wins; a word with
    // none of them gives Step::None.
    if ((status & 0x20) != 0) return {Step::FadeIn, lastCallCount > 0 ? "等待玩家反主" : "等待玩家叫主"};
    if ((status & 0x40) != 0) {
        // The calling phase's picture must not stay up over his bury turn.
        if (isSeatedBanker) return {Step::Hide, {}};
        return {Step::FadeIn, "等待庄家扣底"};
    }
    if ((status & 0x100) != 0) return {Step::FadeOut, {}};
    return {};
}

TrvkPoint TrvkStatusPicturePoint(int left, int top, int width, int height, int boardHeight, int cardHeight,
                                 bool isSmallWorkArea) {
    // Halfway between the rectangle's middle and the height left above board and card, then 20 up.
    // With top 0, height 600, board 100 and card 100: (600 + 300 - 200) / 2 - 20 = 330, or 280 in
    // a small work area.
    TrvkPoint p{left + width / 2, (height + height / 2 - boardHeight - cardHeight) / 2 + top - 20};
    if (isSmallWorkArea) p.y -= cardHeight / 2;
    return p;
}

void ShowTrvkStatusPicture(EngineObject& owner, SpriteObject& picture, const TrvkStatusPicturePlan& plan,
                           TrvkPoint at) {
    using Step = TrvkStatusPicturePlan::Step;
    // Runs for every step, so even None stops a fade in progress.
    owner.CancelObjectActions(picture.GetId());
    const uint32_t interval = owner.GetMinActionInterval();
    switch (plan.step) {
        case Step::None:
            return;
        case Step::Hide:
            picture.Hide();
            picture.Redraw();
            return;
        case Step::ShowOnly:
            picture.Show();
            picture.Redraw();
            return;
        case Step::FadeIn: {
            ImageRef image;
            owner.GetImage(&image, plan.image.c_str(), 0);
            picture.AttachImage(&image, 1);
            picture.MoveTo(at.x, at.y);
            picture.Show();
            // Zeroed before the redraw, so the new image does not appear at the opacity an earlier
            // fade left.
            picture.SetAlpha(0);
            picture.Redraw();
            owner.BeginGroup();
            owner.FadeAction(&picture, 0.1, 1.0, interval, nullptr);
            owner.NextGroup();
            owner.FrameAnimAction(&picture, 0, -1, 0, interval, nullptr);
            owner.EndGroup();
            picture.Show();
            return;
        }
        case Step::FadeOut:
            picture.Show();
            picture.SetAlpha(1.0);
            picture.Redraw();
            owner.BeginGroup();
            owner.FadeAction(&picture, -0.1, 0, interval, nullptr);
            owner.NextGroup();
            // Placed in the group after the fade, because hiding at once would cut the fade off.
            owner.ShowHideAction(&picture, 0, nullptr);
            owner.EndGroup();
            return;
    }
}

void HideTrvkStatusPicture(EngineObject& owner, SpriteObject& picture) {
    owner.CancelObjectActions(picture.GetId());
    picture.Hide();
    picture.Redraw();
}

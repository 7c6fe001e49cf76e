/*
 * Applies the look from DescribeCard to the engine's sprites, rebuilding it from the card's fields
 * and the shared table at each Refresh, so event code changes the fields first and refreshes
 * afterwards.
 */
#include "game/ui/TrvkCardSprite.h"

#include "engine/SpriteObject.h"

namespace {

constexpr const char* kMarkImage = "牌_标记";

}  // namespace

int CTrvkCardSprite::OnCreate() {
    if (CCardSprite::OnCreate() == 0) return 0;
    const ImageRef mark = LoadImage(kMarkImage, 0);
    mark_ = CreateSprite(&mark);
    if (mark_ != nullptr) mark_->Hide();
    return 1;
}

int CTrvkCardSprite::OnEvent(const EngineMessage& message) {
    if (message.code != CARD_EVENT_FLIGHT_END) return CCardSprite::OnEvent(message);
    // With param1 zero the flight just ends; the raise and the mark flag stay.
    if (message.param1 != 0) {
        fields_.newCard = 0;
        fields_.markFlag = static_cast<int32_t>(message.param2);
    }
    fields_.inFlight = 0;
    Refresh();
    return 1;
}

void CTrvkCardSprite::Refresh() {
    SpriteObject* body = Body();
    if (table_ == nullptr || body == nullptr) return;
    // A copy, because the table is shared and each card fills in its own sizes.
    CardTableGeometry table = *table_;
    table.sizes = Sizes();
    table.backs = BackSizes();
    const CardLook look = DescribeCard(table, fields_);
    // Hidden first, so a card that lost its mark or is no longer drawn leaves none behind.
    if (mark_ != nullptr) mark_->Hide();
    if (!look.visible) {
        Hide();
        Redraw();
        return;
    }
    const ImageRef image = LoadImage(CardImageName(look.image), look.frame);
    if (image.descriptor != nullptr) body->AttachImage(&image, 1);
    body->SetAngle(look.angle);
    body->SetBlendColor(look.tint);
    SetAlpha(look.alpha);
    SetZ(look.z);
    fields_.joker = look.joker ? 1 : 0;
    fields_.x = look.position.x;
    fields_.y = look.position.y;
    // The fields take the new place even in flight; the refresh at flight end makes the move.
    if (look.moves) MoveTo(look.position.x, look.position.y);
    Show();
    Redraw();
    if (look.markVisible && mark_ != nullptr) {
        mark_->MoveTo(look.markPosition.x, look.markPosition.y);
        mark_->SetZ(look.markZ);
        mark_->Show();
        mark_->Redraw();
    }
}

// The bottom result pictures: "bottomLost", "bottomDbl" and the bottom-gain
// canvas with its "digit_green" points. This game deals every card and keeps
// no bottom, so nothing ever shows them; they are made and placed like the
// rest of the table so that the skin's pictures exist and every layout has
// them in one row across the table's middle.
#include <memory>

#include "engine/CanvasObject.h"
#include "engine/ImageRef.h"
#include "engine/SpriteObject.h"
#include "engine/controls/NumberDisplay.h"
#include "game/ui/TrvkTableView.h"

namespace {

constexpr double kBottomResultZ = 4000;
// The points sit just above their canvas.
constexpr double kBottomDigitsZStep = 0.000001;
constexpr uint32_t kBottomGainColourKey = 0xFF00FF;
constexpr uint32_t kBottomDigitsMode = 2;
constexpr int kBottomDigitsX = 65;
constexpr int kBottomDigitsDrop = 1;

}  // namespace

TrvkBottomResultPlaces TrvkBottomResultPoints(int left, int top, int width, int height, int lostWidth, int gainWidth,
                                              int doubleWidth) {
    const int y = top + height / 2, centre = left + width / 2;
    return {{centre - gainWidth / 2 - lostWidth / 2, y}, {centre, y}, {centre + gainWidth / 2 + doubleWidth / 2, y}};
}

void CTrvkTableView::CreateBottomResult() {
    ImageRef image;
    const auto picture = [this, &image](const char* name) {
        SpriteObject* sprite = CreateSprite(GetImage(&image, name, 0));
        if (sprite != nullptr) {
            sprite->SetName(name);
            sprite->SetZ(kBottomResultZ);
            sprite->Hide();
        }
        return sprite;
    };
    bottomLost_ = picture("bottomLost");
    bottomDouble_ = picture("bottomDbl");
    GetImage(&image, "bottomGain", 0);
    bottomGain_ = CreateCanvas(image.width, image.height, kBottomGainColourKey);
    if (bottomGain_ == nullptr) return;
    bottomGain_->SetName("bottomGain");
    bottomGain_->SetZ(kBottomResultZ);
    bottomGain_->Hide();
    bottomGainDigits_ = AddObject(std::make_unique<NumberDisplay>());
    if (bottomGainDigits_ == nullptr) return;
    bottomGainDigits_->CreateDigits("digit_green", kBottomDigitsMode);
    bottomGainDigits_->SetName("bottomGainDigits");
    bottomGainDigits_->SetZ(kBottomResultZ + kBottomDigitsZStep);
    bottomGainDigits_->Hide();
    bottomGain_->AttachChild(bottomGainDigits_, LINK_WIDGET_BODY);
}

void CTrvkTableView::PlaceBottomResult() {
    const auto width = [](const SceneObject* object) { return object != nullptr ? static_cast<int>(object->GetWidth()) : 0; };
    const TrvkBottomResultPlaces at =
        TrvkBottomResultPoints(geometry_.left, geometry_.top, geometry_.width, geometry_.height, width(bottomLost_),
                               width(bottomGain_), width(bottomDouble_));
    if (bottomLost_ != nullptr) bottomLost_->MoveTo(at.lost.x, at.lost.y);
    if (bottomDouble_ != nullptr) bottomDouble_->MoveTo(at.doubled.x, at.doubled.y);
    if (bottomGain_ == nullptr) return;
    bottomGain_->MoveTo(at.gain.x, at.gain.y);
    if (bottomGainDigits_ != nullptr) {
        bottomGainDigits_->MoveTo(static_cast<int>(bottomGain_->GetLeft()) + kBottomDigitsX,
                                  at.gain.y + kBottomDigitsDrop);
    }
}

/*
 * Builds the board once in OnCreate and leaves it hidden; after that it is only shown, hidden and
 * filled again. The boxes hold a pending choice: a click on a text flips its box and nothing else,
 * and the application's settings change only when OK runs ApplyChoices. Opening and cancelling
 * both go through RestoreChoices, so toggles that were not confirmed are dropped. The parts are
 * attached to the body sprite and placed from its top left corner.
 */
#include "game/ui/TrvkSettingsBoard.h"

#include <memory>

#include "engine/CanvasObject.h"
#include "engine/ImageRef.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/CheckBoxControl.h"
#include "frame/ui/SoundButton.h"
#include "game/TrvkApp.h"

namespace {

constexpr uint32_t kBodyLinks = LINK_WIDGET_BODY;
constexpr double kBoardZ = 80000;
// Box and button positions are offsets from the body's top left corner. The second box sits one
// kBoxStep under the first, at y 125.
constexpr int kBoxX = 40;
constexpr int kSoundBoxY = 75;
constexpr int kBoxStep = 50;
constexpr int kTextWidth = 170;
constexpr int kTextHeight = 20;
constexpr int kTextX = 15;
constexpr int kTextY = 4;
constexpr int kButtonsY = 177;
constexpr int kOkX = 84;
constexpr int kCancelX = 176;
constexpr uint32_t kTransparent = 0xFF00FF;

}  // namespace

int CGameSettingsBoard::OnCreate() {
    ControlObject::OnCreate();
    ImageRef image;
    GetImage(&image, "bit_gamesetboard", 0);
    body_ = CreateSprite(&image);
    // Without a body nothing else is made and every part stays null, which Open, RestoreChoices,
    // ApplyChoices and the text clicks check for.
    if (body_ == nullptr) return 1;
    body_->SetAlwaysOnTop();
    body_->SetDraggable(1);
    SetBody(body_, kBodyLinks);
    // With no application the boxes start from the default GameSettings.
    const CTrvkApp::GameSettings choices = app_ != nullptr ? app_->GetGameSettings() : CTrvkApp::GameSettings{};
    soundBox_ = AddChoice(kBoxX, kSoundBoxY, choices.soundEffect, "打开游戏音效", SETTINGS_EVENT_SOUND_TEXT, &soundText_);
    cardViewBox_ = AddChoice(kBoxX, kSoundBoxY + kBoxStep, choices.rejectKanPaiAsk, "不接受看牌请求",
                             SETTINGS_EVENT_CARD_VIEW_TEXT, &cardViewText_);
    const double left = body_->GetLeft(), top = body_->GetTop();
    const struct {
        const char* image;
        uint32_t click;
        int x;
    } buttons[] = {{"btn_gameset_ok", SETTINGS_EVENT_OK, kOkX}, {"btn_gameset_cancel", SETTINGS_EVENT_CANCEL, kCancelX}};
    for (const auto& b : buttons) {
        ButtonControl* button = AddSoundButton(*this, b.image, b.click);
        // A button that could not be made is skipped, and the other one is still tried.
        if (button == nullptr) continue;
        // The image name doubles as the object name, so the z loop below can find the buttons
        // again without keeping pointers to them.
        button->SetName(b.image);
        button->MoveTo(left + b.x, top + kButtonsY);
        body_->AttachChild(button, kBodyLinks);
    }
    // The body gets its z before the parts, which are then set relative to the same constant:
    // boxes and texts 0.01 above it, buttons 0.1.
    body_->SetZ(kBoardZ);
    // Every part sits just above the board and follows its z from here on.
    for (CheckBoxControl* box : {soundBox_, cardViewBox_}) {
        if (box != nullptr) box->SetZ(kBoardZ + 0.01);
    }
    for (CanvasObject* text : {soundText_, cardViewText_}) {
        if (text != nullptr) text->SetZ(kBoardZ + 0.01);
    }
    for (const auto& b : buttons) {
        if (SceneObject* button = FindObjectByName(b.image)) button->SetZ(kBoardZ + 0.1);
    }
    Hide();
    return 1;
}

// Needs body_, which is used unchecked, so OnCreate calls this only after its null test. If the
// box cannot be made, null is returned and *canvas is left as it was.
CheckBoxControl* CGameSettingsBoard::AddChoice(int x, int y, int checked, const char* text, uint32_t click,
                                               CanvasObject** canvas) {
    ImageRef image;
    GetImage(&image, "复选框", 0);
    CheckBoxControl* box = AddObject(std::make_unique<CheckBoxControl>());
    if (box == nullptr) return nullptr;
    box->Create(&image, checked != 0 ? 1 : 0);
    box->MoveTo(body_->GetLeft() + x, body_->GetTop() + y);
    body_->AttachChild(box, kBodyLinks);
    const SceneObject* boxBody = box->GetBody();
    *canvas = CreateCanvas(kTextWidth, kTextHeight, kTransparent);
    if (CanvasObject* label = *canvas) {
        label->SetName(text);  // what a script clicks
        label->SetFont(12, 400, "宋体");
        label->SetTextColor(0x000000, 1.0);
        label->DrawText(kTextX, kTextY, text);
        // MoveTo takes the centre, so half the text width is added to make the label start at the
        // box's right edge: with the edge at 60, the centre is 60 + 85 = 145.
        label->MoveTo(boxBody->GetRight() + kTextWidth / 2.0, boxBody->GetY());
        label->EnableInput(1);
        // The press is sent to this board's id with the code in click, which OnEvent turns into a
        // toggle of the matching box.
        label->BindEvent(EVT_LBUTTON_DOWN, GetId(), click);
        body_->AttachChild(label, kBodyLinks);
        label->Redraw();
    }
    return box;
}

void CGameSettingsBoard::Open() {
    RestoreChoices();
    if (body_ != nullptr) body_->SetZ(kBoardZ);
    Show();
    Redraw();
}

void CGameSettingsBoard::Close() {
    Hide();
    Redraw();
}

void CGameSettingsBoard::RestoreChoices() {
    const CTrvkApp::GameSettings choices = app_ != nullptr ? app_->GetGameSettings() : CTrvkApp::GameSettings{};
    if (soundBox_ != nullptr) soundBox_->SetChecked(choices.soundEffect != 0 ? 1 : 0);
    if (cardViewBox_ != nullptr) cardViewBox_->SetChecked(choices.rejectKanPaiAsk != 0 ? 1 : 0);
}

void CGameSettingsBoard::ApplyChoices() {
    // Both boxes are needed, since the two choices are stored in one call; if either is missing,
    // neither is written.
    if (app_ != nullptr && soundBox_ != nullptr && cardViewBox_ != nullptr) {
        app_->ApplyBoardChoices(soundBox_->IsChecked(), cardViewBox_->IsChecked());
    }
    // Sent even when nothing was stored above; without a "MainGame" object the message is dropped.
    if (SceneObject* mainGame = FindObjectByName("MainGame")) SendEvent(EngineMessage(mainGame->GetId(), SETTINGS_EVENT_APPLIED));
}

int CGameSettingsBoard::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case SETTINGS_EVENT_OK:
            ApplyChoices();
            Close();
            return 1;
        case SETTINGS_EVENT_CANCEL:
            RestoreChoices();
            Close();
            return 1;
        case SETTINGS_EVENT_SOUND_TEXT:
            // Changes the box only; the stored choice follows on OK.
            if (soundBox_ != nullptr) soundBox_->Toggle();
            return 1;
        case SETTINGS_EVENT_CARD_VIEW_TEXT:
            if (cardViewBox_ != nullptr) cardViewBox_->Toggle();
            return 1;
        case SETTINGS_EVENT_IGNORED: return 1;
        default: return ControlObject::OnEvent(message);
    }
}

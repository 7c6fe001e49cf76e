/*
 * Keeps the parts of one seat's board in step with the chair bound to it: ready mark, badge,
 * remaining-card count and character picture. The parts are pointers that may still be null, so
 * the methods test them before use and a call on an absent part does nothing. Only the ready mark
 * is made here, on its first showing. Hover and turn changes are stored as flags and then handed
 * to the virtual Redraw, which is empty in the base class, so a derived board makes them visible.
 */
#include "cardgame/ui/PlayerBoard.h"

#include <cstdio>
#include <utility>

#include "engine/CanvasObject.h"
#include "engine/EngineMessage.h"
#include "engine/ImageDescriptor.h"
#include "engine/ResourceKey.h"
#include "engine/ResourceModule.h"
#include "engine/SpriteObject.h"
#include "engine/controls/NumberDisplay.h"
#include "frame/GameApp.h"

CPlayerBoard::~CPlayerBoard() {
    // The parts are the object module's; only the board's own state goes.
    chair_ = -1;
}

int CPlayerBoard::OnEvent(const EngineMessage& message) {
    if (message.code == BOARD_EVENT_HOVER_ON || message.code == BOARD_EVENT_HOVER_OFF) {
        hoverFlag_ = message.code == BOARD_EVENT_HOVER_ON ? 1 : 0;
        Redraw();
    }
    // Hover messages come through here too, after the redraw, and the control's result is returned
    // for every message.
    return ControlObject::OnEvent(message);
}

CGameApp* CPlayerBoard::GetGameApp() { return ::GetGameApp(); }

// Turn flag and chair are reset without a Redraw; the hover, banker, offline and auto-play flags
// and the seat keep their values.
void CPlayerBoard::ClearPlayer() {
    HideReady();
    HideAnimation();
    chair_ = -1;
    turnFlag_ = 0;
}

void CPlayerBoard::SetTurnFlag(int flag) {
    turnFlag_ = flag;
    Redraw();
}

void CPlayerBoard::ShowAnimation(const char* imageName) {
    ImageRef image;
    GetImage(&image, imageName, 0);
    if (readyMark_ == nullptr) {
        readyMark_ = CreateSprite(&image);
        // The pointer stays null after a failed creation, so the next call tries again.
        if (readyMark_ == nullptr) return;
        readyMark_->SetAlwaysOnTop();
        readyMark_->SetZ(10000);
    } else {
        // An existing sprite only changes its image; the top-most setting and depth were given at
        // creation.
        readyMark_->AttachImage(&image, 1);
    }
    PlaceReadyMark();
    readyMark_->Show();
    readyMark_->Redraw();
}

void CPlayerBoard::HideAnimation() {
    if (readyMark_ == nullptr) return;
    readyMark_->Hide();
    readyMark_->Redraw();
}

std::string CPlayerBoard::ShortenName(const std::string& name) {
    if (name.size() <= 9) return name;
    // "Alexander" has 9 bytes and stays whole; "Alexandria" has 10 and becomes "Alexandr..", so no
    // result exceeds 10 bytes.
    return name.substr(0, 8) + "..";
}

void CPlayerBoard::HideBadge() {
    if (badge_ == nullptr) return;
    badge_->Hide();
    badge_->Redraw();
}

void CPlayerBoard::SetRestCount(int count) {
    if (restCount_ == nullptr) return;
    if (count > 0) {
        restCount_->SetValue(count);
        restCount_->Show();
    } else {
        restCount_->Hide();
    }
    restCount_->Redraw();
}

void CPlayerBoard::HideCharacter() {
    if (character_ == nullptr) return;
    character_->Hide();
    character_->Redraw();
}

bool CPlayerBoard::IsCharacterShown() const { return character_ != nullptr && character_->IsShown(); }

int CPlayerBoard::GetRestCountWidth() const { return restCount_ != nullptr ? int(restCount_->GetWidth()) : 0; }
int CPlayerBoard::GetRestCountHeight() const { return restCount_ != nullptr ? int(restCount_->GetHeight()) : 0; }

int CPlayerBoard::GetChairCharacter(int chair) {
    CGameApp* app = GetGameApp();
    // The 0 returned here counts as no picture in DrawCharacterPicture.
    if (app == nullptr || chair < 0 || chair >= CGameApp::kChairSlots) return 0;
    return app->GetChairUser(chair).character;
}

ImageRef CPlayerBoard::LoadCharacterImage(int character, int type) {
    char name[48];
    std::snprintf(name, sizeof name, "Character%dType%d", character, type);
    ImageRef image;
    GetImage(&image, name, 0);
    CGameApp* app = GetGameApp();
    ResourceModule* resources = GetResourceModule();
    // Only a failed lookup registers the file, after which the lookup is repeated. Character 5
    // with type 3 adds "135x270.png" from that character's directory as "Character5Type3".
    if (image.descriptor == nullptr && app != nullptr && resources != nullptr) {
        const char* file = type == 3 ? "135x270.png" : type == 2 ? "48x48.png" : "32x32.png";
        if (resources->AddFile(app->GetCharacterDir(character) + file, name) != ResourceKey{}) GetImage(&image, name, 0);
    }
    return image;
}

void CPlayerBoard::DrawCharacterPicture(bool mirrored) {
    if (character_ == nullptr) return;
    const int character = chair_ >= 0 ? GetChairCharacter(chair_) : 0;
    // Clearing comes first so that no earlier picture remains under the new one.
    character_->Clear();
    const ImageRef picture = character > 1 ? LoadCharacterImage(character, 3) : ImageRef{};
    if (picture.descriptor == nullptr) {
        character_->Hide();
        character_->Redraw();
        return;
    }
    character_->DrawImage(&picture, 0, 0, picture.width, picture.height, 0, 1.0);
    uint8_t* pixels = character_->GetPixelBuffer();
    if (mirrored && pixels != nullptr) {
        // Colour and alpha of each row swap columns j and w - 1 - j.
        const int w = character_->GetImageWidth(), h = character_->GetImageHeight();
        auto* words = reinterpret_cast<uint32_t*>(pixels);
        // Stopping at w / 2 swaps each pair once; a full pass would undo the mirroring. With w =
        // 135, x runs from 0 to 66 and column 67 stays in place.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w / 2; ++x) std::swap(words[size_t(y) * w + x], words[size_t(y) * w + (w - 1 - x)]);
    }
    character_->Show();
    character_->Redraw();
}

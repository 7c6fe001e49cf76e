/*
 * Builds the bar's canvases, input box and buttons once, then places them again from the bar's
 * rectangle on every layout. Button clicks and submitted text leave as engine messages to the
 * "SubSystem" scene, whose id is looked up when each message is made, so that scene has to be
 * registered under its name before the bar is created. The phrase menu is made later, with the
 * first phrase, and its items point into the bar's own phrase list. Layout reads image sizes
 * afresh and skips parts that do not exist.
 */
#include "frame/ui/InputBar.h"

#include <algorithm>
#include <memory>

#include "engine/CanvasObject.h"
#include "engine/DrawState.h"
#include "engine/ImageRef.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/InputBox.h"
#include "engine/controls/PopupMenu.h"
#include "frame/ui/RichNoticeView.h"
#include "frame/ui/SubSystem.h"

namespace {

constexpr uint32_t kColourKey = 0xFF00FF;
constexpr uint32_t kInputFlags = 0x42000;  // one line, with a history
constexpr uint32_t kInputTextColour = 0x414A28;
constexpr int kButtonLayer = 4;
constexpr int kFirstButtonX = 20;
constexpr int kButtonGap = 10;
constexpr int kMenuWidth = 200;
constexpr int kMenuItemHeight = 20;
constexpr uint32_t kMenuColour = 0x2E7412;
constexpr uint32_t kPhraseColour = 0xA40755;
constexpr double kMenuZ = 10000;
constexpr const char* kBarImage = "SystemInputBar";
constexpr const char* kInputBackImage = "InputBoxBkg";
constexpr const char* kQuickChatImage = "btnQuickChat";
constexpr const char* kSendImage = "btnSendChat";

// A missing image measures 0. Canvas sizes are therefore clamped to at least 1 by the callers,
// while the layout sums use the 0 as it is.
int ImageSide(EngineObject& object, const char* name, bool isWidth) {
    ImageRef image;
    object.GetImage(&image, name, 0);
    if (image.descriptor == nullptr) return 0;
    return isWidth ? image.width : image.height;
}

// A move is drawn only once the object says it changed: without it the
// bar's parts stay where the draw order last saw them (off the screen for
// the first layout).
void PlaceCentre(SceneObject* object, double x, double y) {
    if (object == nullptr) return;
    object->MoveTo(x, y);
    object->Redraw();
}

}  // namespace

// The object module takes the button and the bar keeps a plain pointer. Returns null when the
// button could not be added, which the layout checks for.
ButtonControl* CInputBar::MakeButton(const char* image, uint32_t click) {
    auto* button = AddObject(std::make_unique<ButtonControl>());
    if (button == nullptr) return nullptr;
    ImageRef ref;
    GetImage(&ref, image, 0);
    SceneObject* scene = FindObjectByName("SubSystem");
    // The receiver's id is fixed here: the scene if it is found, else the bar's owner, else 0. A
    // scene registered later does not change it.
    const EngineMessage message(scene != nullptr ? scene->GetId() : (GetOwner() != nullptr ? GetOwner()->GetId() : 0),
                                click);
    button->Create(&ref, &message, 0, OBJ_PIXEL_HIT);
    button->SetLayer(kButtonLayer);
    button->SetStateSound(BTN_SOUND_ENTER, "SndTouchButton");
    button->SetStateSound(BTN_SOUND_PRESS, "SndHitButton");
    // The bar's parts stack in steps of 0.1 from its own z: bar image, input background, input
    // box, then buttons.
    button->SetZ(GetZ() + 0.3);
    button->Show();
    return button;
}

int CInputBar::OnCreate() {
    SetName(kInputBarName);
    const int barWidth = std::max(1, ImageSide(*this, kBarImage, true));
    const int barHeight = std::max(1, ImageSide(*this, kBarImage, false));
    body_ = CreateCanvas(barWidth, barHeight, kColourKey);
    if (body_ != nullptr) {
        body_->SetColorKey(kColourKey);
        DrawStretched(body_, kBarImage, barWidth, barHeight);
        body_->SetZ(GetZ());
        body_->Show();
    }
    const int backWidth = std::max(1, ImageSide(*this, kInputBackImage, true));
    const int backHeight = std::max(1, ImageSide(*this, kInputBackImage, false));
    inputBack_ = CreateCanvas(backWidth, backHeight, kColourKey);
    if (inputBack_ != nullptr) {
        DrawStretched(inputBack_, kInputBackImage, backWidth, backHeight);
        inputBack_->SetZ(GetZ() + 0.1);
        inputBack_->Show();
    }
    input_ = AddObject(std::make_unique<InputBox>());
    if (input_ != nullptr) {
        // This width is only a start value; OnLayout fits the box to its background. The height
        // stays, 4 less than the background image's.
        input_->Create(kInputWidth, std::max(1, backHeight - 4), kInputFlags);
        input_->SetBackColor(kColourKey);
        input_->SetTextColor(kInputTextColour);
        input_->SetZ(GetZ() + 0.2);
        input_->Show();
        SceneObject* scene = FindObjectByName("SubSystem");
        input_->SetSubmitMessage(scene != nullptr ? scene->GetId() : 0, FRAME_EVENT_SEND_CHAT, false);
    }
    quickChatButton_ = MakeButton(kQuickChatImage, FRAME_EVENT_QUICK_CHAT);
    sendButton_ = MakeButton(kSendImage, FRAME_EVENT_INPUT_ENTER);
    // Comes last because it places the parts made above; run earlier, it would skip those still
    // null.
    OnLayout();
    return 1;
}

// Creates the canvas anew at the given size, keeping its text renderer, so earlier drawing has to
// be repeated. With the image missing the canvas stays without a picture. The image keeps its own
// height, and a canvas narrower than the image still gets it drawn at full image width.
void CInputBar::DrawStretched(CanvasObject* canvas, const char* image, int width, int height) {
    if (canvas == nullptr) return;
    canvas->Create(width, height, kColourKey, canvas->GetTextRenderer());
    canvas->SetSize(width, height);
    ImageRef ref;
    if (GetImage(&ref, image, 0)->descriptor == nullptr) return;
    DrawThreeSlices(*canvas, ref, 0, 0, std::max(width, ref.width), ref.height);
}

void CInputBar::OnLayout() {
    Rect r;
    GetRect(&r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    // Without a size there is nothing to fit, so the parts keep their places until a later layout.
    if (width <= 0 || height <= 0) return;
    // x counts from the bar's left edge, not from the screen's.
    int x = kFirstButtonX;
    // Empty slots take no room. Two buttons 40 wide get their centres at 20 and 20 + 40 + 10 = 70.
    for (ButtonControl* button : buttons_) {
        if (button == nullptr) continue;
        const int w = static_cast<int>(button->GetWidth()), h = static_cast<int>(button->GetHeight());
        PlaceCentre(button, r.left + x, r.top + h / 2 + 6);
        x += w + kButtonGap;
    }
    if (body_ != nullptr) {
        DrawStretched(body_, kBarImage, width, height);
        PlaceCentre(body_, r.left + width / 2.0, r.top + height / 2.0);
    }
    const int sendWidth = ImageSide(*this, kSendImage, true);
    const int quickWidth = ImageSide(*this, kQuickChatImage, true);
    // Fallback row and edges, so that the quick-chat and send buttons still get a place when there
    // is no input background.
    double inputY = r.top + 32;
    double backLeft = r.left + 10, backRight = backLeft;
    if (inputBack_ != nullptr) {
        // The 28 is 10 left of the background, 8 between it and the send button, and 10 at the
        // right. With a bar 300 wide and a send button of 50, the background is 222 wide and spans
        // 10 to 232, and the button spans 240 to 290.
        const int backWidth = std::max(1, width - sendWidth - 28);
        const int backHeight = std::max(1, ImageSide(*this, kInputBackImage, false));
        DrawStretched(inputBack_, kInputBackImage, backWidth, backHeight);
        inputY = r.top + backHeight / 2 + 32;
        PlaceCentre(inputBack_, r.left + backWidth / 2 + 10, inputY);
        backRight = backLeft + backWidth;
    }
    if (input_ != nullptr && inputBack_ != nullptr) {
        // Leaves room for the quick-chat button inside the background. With a background of 222
        // from 10 and a button of 30, the box is 184 wide, centred at 109, and spans 17 to 201;
        // the button spans 203 to 233.
        const int inputWidth = std::max(1, inputBack_->GetImageWidth() - quickWidth - 8);
        const int inputHeight = static_cast<int>(input_->GetHeight());
        // The qualified call runs RichTextBox's own version, even if InputBox overrides it; the
        // view is then laid out to the same size.
        input_->RichTextBox::SetBoxSize(inputWidth, inputHeight);
        input_->LayoutView(inputWidth, inputHeight);
        PlaceCentre(input_, inputBack_->GetX() - quickWidth / 2.0 + 3, inputY);
    }
    if (quickChatButton_ != nullptr) {
        PlaceCentre(quickChatButton_, backRight - quickChatButton_->GetWidth() / 2 + 1, inputY);
    }
    if (sendButton_ != nullptr) PlaceCentre(sendButton_, r.right - sendButton_->GetWidth() / 2 - 10, inputY);
}

// Slots fill from the front, so the order of adding is the order from left to right. A null button
// or a full row changes nothing and returns false.
bool CInputBar::AddSystemButton(ButtonControl* button) {
    if (button == nullptr) return false;
    const auto free = std::find(buttons_.begin(), buttons_.end(), nullptr);
    if (free == buttons_.end()) return false;
    *free = button;
    OnLayout();
    return true;
}

void CInputBar::InsertText(std::string_view text) {
    if (input_ == nullptr) return;
    input_->AppendText(text);
    input_->Focus();
}

void CInputBar::ClearInput() {
    if (input_ != nullptr) input_->Clear();
}

void CInputBar::SubmitInput() {
    if (input_ != nullptr) input_->OnEnter();
}

// Counts the box's runs and does not look at their characters, so nothing is trimmed here.
bool CInputBar::HasInputText() const { return input_ != nullptr && input_->GetRunCount() > 0; }

// The first phrase also creates the menu; if that fails, the phrase is not stored.
void CInputBar::AddQuickChatPhrase(std::string_view text) {
    if (quickChatMenu_ == nullptr) {
        quickChatMenu_ = AddObject(std::make_unique<PopupMenu>());
        if (quickChatMenu_ == nullptr) return;
        quickChatMenu_->Create(kMenuWidth, kMenuItemHeight, 12, kMenuColour);
        quickChatMenu_->SetAlwaysOnTop();
        quickChatMenu_->SetEventReceiver(1);
        quickChatMenu_->SetZ(kMenuZ);
    }
    // The click message carries a pointer to this stored copy. A deque keeps its elements in place
    // when one is added at the end; a vector could move them and leave older items pointing at
    // freed text.
    phrases_.emplace_back(text);
    SceneObject* scene = FindObjectByName("SubSystem");
    const EngineMessage click(scene != nullptr ? scene->GetId() : 0, FRAME_EVENT_QUICK_PHRASE,
                              reinterpret_cast<uintptr_t>(phrases_.back().c_str()),
                              reinterpret_cast<uintptr_t>(static_cast<SceneObject*>(quickChatMenu_)));
    quickChatMenu_->AddItem(phrases_.back().c_str(), &click, kPhraseColour, 0);
}

// Does nothing until a phrase has been added, as there is no menu before that.
void CInputBar::ToggleQuickChat() {
    if (quickChatMenu_ == nullptr) return;
    if (quickChatMenu_->IsShown()) {
        quickChatMenu_->Hide();
        return;
    }
    if (quickChatButton_ != nullptr) {
        SetFocus(quickChatMenu_->GetId());
        // MoveTo takes the centre, so this lines up the right edges and rests the menu on the
        // button's top: with the button's right edge at 400 and a menu 200 wide, the centre is 300
        // and the menu spans 200 to 400.
        quickChatMenu_->MoveTo(quickChatButton_->GetRight() - quickChatMenu_->GetWidth() / 2,
                               quickChatButton_->GetTop() - quickChatMenu_->GetHeight() / 2);
    }
    quickChatMenu_->Show();
    quickChatMenu_->Redraw();
}

/*
 * Lays out a message box, waits for a click or the end of a countdown, and answers with one
 * message. Setup fixes the text area first, sizes the frame from it, then places text, picture,
 * buttons and countdown by the frame. Clicks and ticks return as events addressed to the box;
 * OnEvent passes them to OnOk, OnCancel or OnCountdownTick, and an ending goes through Finish. The
 * functions behind GetSystemBoxLinks are shared by all boxes and consulted when a link is opened.
 */
#include "frame/ui/SystemInfoBox.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/CanvasObject.h"
#include "engine/EngineLog.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "frame/GameApp.h"
#include "platform/LinkOpener.h"

namespace {

constexpr double kAboveBox = 0.02;
constexpr double kAboveText = 0.01;
constexpr uint32_t kPictureKey = 0xFF00FF;
// The client area behind the text: the template's middle is transparent.
constexpr uint32_t kClientFill = 0xFFFFFF;

// The centre of a part `size` long that starts at `start`: the engine places
// an object's first pixel at centre - (size + 1) / 2.
double CentreFor(double start, int size) { return start + (size + 1) / 2; }

// Folds only the ASCII capitals of `text`, so `prefix` must be lower case. The length test comes
// first to keep text[i] in range.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != prefix[i]) return false;
    }
    return true;
}

// Only web pages open from a box: its link comes from server text, and the
// opener alone would also take folders of the program's temp/.
bool IsWebAddress(std::string_view address) {
    return StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://");
}

void LogRefusal(const std::string& line) {
    const SystemBoxLinks& links = GetSystemBoxLinks();
    if (links.logRefusal) {
        links.logRefusal(line);
    } else {
        // The line is an argument, not the format, because an address may hold percent signs such
        // as %20.
        WriteRunLog("%s\n", line.c_str());
    }
}

bool IsAllowedHost(const std::string& address) {
    const SystemBoxLinks& links = GetSystemBoxLinks();
    // An installed check replaces the application's: after its refusal the application is not
    // asked.
    if (links.isUrlAllowed) return links.isUrlAllowed(address);
    CGameApp* app = GetGameApp();
    return app != nullptr && app->IsUrlAllowed(address);
}

// Tries the installed signer, then the application, then the plain address, so the answer is empty
// only when `address` is.
std::string SignedAddress(const std::string& address) {
    const SystemBoxLinks& links = GetSystemBoxLinks();
    std::string signedUrl;
    if (links.signUrl) signedUrl = links.signUrl(address);
    if (signedUrl.empty() && GetGameApp() != nullptr) GetGameApp()->BuildSignedUrl(address.c_str(), signedUrl);
    return signedUrl.empty() ? address : signedUrl;
}

}  // namespace

SystemBoxLinks& GetSystemBoxLinks() {
    static SystemBoxLinks links;
    return links;
}

int CSystemInfoBox::GetFontSize() {
    const int size = GetIntSetting(kFontSizeSetting);
    return size > 0 ? size : kDefaultFontSize;
}

const char* CSystemInfoBox::GetTitle() {
    const CGameApp* app = GetGameApp();
    return app != nullptr ? app->GetGameTitle() : "";
}

// Measures the default OK image even when Setup was given another one. A missing image counts as
// 0.
int CSystemInfoBox::GetButtonHeight() {
    ImageRef ok;
    GetImage(&ok, "系统信息框_确定", 0);
    return ok.descriptor != nullptr ? ok.height : 0;
}

// At font size 14 the margin is 14 * 3 / 2 = 21, so this gives 21, or 10 with BOX_PICTURE. The
// flag alone decides, even if the picture was not found.
int CSystemInfoBox::TextLeft() { return (flags_ & BOX_PICTURE) != 0 ? GetMargin() / 2 : GetMargin(); }

void CSystemInfoBox::Setup(const char* text, const EngineMessage* okMessage, const EngineMessage* cancelMessage,
                           int seconds, int flags, const char* picture, const char* okImage, const char* cancelImage) {
    text_ = text != nullptr ? text : "";
    flags_ = flags;
    // Settled before the layout, since the client width and the text's position both depend on it.
    faceWidth_ = 0;
    if ((flags_ & BOX_PICTURE) != 0 && picture != nullptr && *picture != '\0') {
        ImageRef face;
        if (GetImage(&face, picture, 0)->descriptor != nullptr) faceWidth_ = face.width;
    }

    const int f = GetFontSize();
    // Measuring needs a canvas with its font and spacing set, so it starts at 1 x 1 and is resized
    // once the text area is known.
    textCanvas_ = CreateCanvas(1, 1, kPictureKey);
    if (textCanvas_ == nullptr) return;
    textCanvas_->SetAlwaysOnTop();
    textCanvas_->SetFont(f, 400, "宋体");
    textCanvas_->SetTextColor(0, 1.0);
    textCanvas_->SetTextSpacing(-1, f / 3);
    // A derived box may set its own area here. Otherwise, at font size 14, the area is 14 * 17 =
    // 238 wide and at least 4 * 14 = 56 high.
    if (!MeasureText(*textCanvas_)) {
        const int width = f * GetCharsPerLine();
        SetTextArea(width, std::max(textCanvas_->MeasureTextHeight(text_, width), GetMinLines() * f));
    }
    const int textWidth = GetTextWidth(), textHeight = GetTextHeight();
    textCanvas_->Resize(textWidth, textHeight);
    textCanvas_->SetSize(textWidth, textHeight);

    ImageRef frame;
    GetImage(&frame, GetTemplateName(), 0);
    // At font size 14 without a picture the width is 21 + 238 + 21 = 280, and the height is the
    // button height plus 28 + 56 + 14 = 98 for a short text.
    const int clientWidth = TextLeft() + textWidth + GetFaceWidth() + GetMargin();
    const int clientHeight = GetButtonHeight() + 2 * GetSpacing() + textHeight + f;
    CreateWithColor(&frame, kClientFill, clientWidth, clientHeight);
    SetTitle(GetTitle());

    // The text canvas keeps the text area's size: handed to SetContent, the
    // nine grid would stretch it over the whole client area.
    if (CanvasObject* body = GetFrameCanvas()) {
        const Rect client = GetClientRect();
        textCanvas_->MoveTo(CentreFor(body->GetLeft() + client.left + TextLeft() + GetFaceWidth(), textWidth),
                            CentreFor(body->GetTop() + client.top + GetSpacing(), textHeight));
        textCanvas_->SetZ(body->GetZ() + kAboveText);
        body->AttachChild(textCanvas_, kWidgetBodyLinks);
    }
    DrawBoxText();
    SetFace(picture);
    CreateButtons(okMessage, cancelMessage, okImage, cancelImage);
    StartCountdown(seconds);
}

void CSystemInfoBox::DrawBoxText() {
    if (textCanvas_ == nullptr) return;
    textCanvas_->Clear();
    const int measured = textCanvas_->MeasureTextHeight(text_, GetTextWidth());
    // Centres the text vertically: 42 pixels of text in a 56 pixel area start at 7. Text taller
    // than the area starts at its top edge.
    textCanvas_->DrawText(0, std::max(0, (GetTextHeight() - measured) / 2), text_);
    textCanvas_->Redraw();
}

void CSystemInfoBox::SetFace(const char* picture) {
    if ((flags_ & BOX_PICTURE) == 0 || picture == nullptr || *picture == '\0') return;
    ImageRef image;
    if (GetImage(&image, picture, 0)->descriptor == nullptr) return;
    CanvasObject* body = GetFrameCanvas();
    face_ = CreateSprite(&image);
    if (face_ == nullptr || body == nullptr) return;
    const Rect client = GetClientRect();
    face_->SetAlwaysOnTop();
    // The left edge lies half a margin into the client area, the same offset as in TextLeft, so
    // the text begins right after the picture.
    face_->MoveTo(body->GetLeft() + client.left + GetMargin() / 2 + image.width / 2,
                  body->GetTop() + client.top + GetSpacing() + image.height / 2);
    face_->SetZ(body->GetZ() + kAboveBox);
    body->AttachChild(face_, kWidgetBodyLinks);
    if ((flags_ & BOX_PICTURE_ANIMATED) != 0) FrameAnimAction(face_, 0, -1, 0, 0, nullptr);
}

ButtonControl* CSystemInfoBox::AddBoxButton(const char* image, const char* fallback, uint32_t code) {
    ButtonControl* button = AddObject(std::make_unique<ButtonControl>());
    if (button == nullptr) return nullptr;
    ImageRef ref;
    // The condition also does the loading: when the named image is found, `ref` is already filled.
    if (image == nullptr || *image == '\0' || GetImage(&ref, image, 0)->descriptor == nullptr)
        GetImage(&ref, fallback, 0);
    // Addressed to the box itself, so a click arrives in OnEvent and not directly at the caller's
    // receiver.
    const EngineMessage click(GetId(), code);
    button->Create(&ref, &click, 0, OBJ_PIXEL_HIT);
    button->SetStateSound(BTN_SOUND_ENTER, "SndTouchButton");
    button->SetStateSound(BTN_SOUND_PRESS, "SndHitButton");
    button->SetAlwaysOnTop();
    if (SceneObject* sprite = button->GetSprite(); sprite != nullptr) sprite->SetZ(GetZ() + kAboveBox);
    if (IsShown()) button->Show();
    if (CanvasObject* body = GetFrameCanvas()) body->AttachChild(button, kWidgetBodyLinks);
    return button;
}

void CSystemInfoBox::CreateOkButton(const char* image) { ok_ = AddBoxButton(image, "系统信息框_确定", BOX_EVENT_OK); }

void CSystemInfoBox::CreateCancelButton(const char* image) {
    cancel_ = AddBoxButton(image, "系统信息框_取消", BOX_EVENT_CANCEL);
}

void CSystemInfoBox::CreateButtons(const EngineMessage* okMessage, const EngineMessage* cancelMessage,
                                   const char* okImage, const char* cancelImage) {
    // Copies, so the caller's messages need not outlive the call. They are stored before the body
    // check, so OnOk and OnCancel have them even when no button is made.
    okMessage_ = okMessage != nullptr ? *okMessage : EngineMessage();
    cancelMessage_ = cancelMessage != nullptr ? *cancelMessage : EngineMessage();
    CanvasObject* body = GetFrameCanvas();
    if (body == nullptr) return;
    const int buttonHeight = GetButtonHeight();
    const double lineY = body->GetTop() + GetClientRect().top + GetSpacing() + GetTextHeight() + buttonHeight / 2;
    const double centreX = body->GetX();
    CreateOkButton(okImage);
    if ((flags_ & BOX_TWO_BUTTONS) != 0) CreateCancelButton(cancelImage);
    if (ok_ != nullptr) {
        const int half = static_cast<int>(ok_->GetWidth()) / 2;
        // OK's place depends on whether a cancel button exists, so both are created first. Two 80
        // pixel buttons get centres 50 left and 50 right of the middle, leaving a gap of 20.
        ok_->MoveTo(cancel_ != nullptr ? centreX - half - 10 : centreX, lineY);
    }
    if (cancel_ != nullptr) cancel_->MoveTo(centreX + static_cast<int>(cancel_->GetWidth()) / 2 + 10, lineY);
    if (HasCloseButton()) CreateCloseButton();
}

void CSystemInfoBox::CreateCloseButton() {
    // Closing means cancel when there is that choice; in a one-button box it counts as OK, link
    // included.
    const uint32_t code = (flags_ & BOX_TWO_BUTTONS) != 0 ? BOX_EVENT_CANCEL : BOX_EVENT_OK;
    close_ = AddBoxButton("系统信息框_关闭", "系统信息框_关闭", code);
    CanvasObject* body = GetFrameCanvas();
    if (close_ == nullptr || body == nullptr) return;
    const int w = static_cast<int>(close_->GetWidth()), h = static_cast<int>(close_->GetHeight());
    close_->MoveTo(body->GetRight() - 7 - w / 2, body->GetTop() + h / 2 + 1);
}

void CSystemInfoBox::StartCountdown(int seconds) {
    secondsLeft_ = seconds;
    if (seconds <= 0) return;
    if (IsCountdownShown() && textCanvas_ != nullptr) {
        const int f = GetFontSize();
        const int digits = static_cast<int>(std::to_string(seconds).size());
        // Half a font size per digit: 10 seconds at font size 14 give 14 * 2 / 2 = 14 pixels. The
        // starting value has the most digits, so the width suffices to the end.
        const int width = f * digits / 2;
        countdownCanvas_ = CreateCanvas(width, f, kPictureKey);
        if (countdownCanvas_ != nullptr) {
            countdownCanvas_->SetAlwaysOnTop();
            countdownCanvas_->SetFont(f, 400, "宋体");
            countdownCanvas_->SetTextColor(0, 1.0);
            countdownCanvas_->SetZ(textCanvas_->GetZ() + kAboveText);
            countdownCanvas_->MoveTo(textCanvas_->GetRight() - width,
                                     textCanvas_->GetBottom() + GetButtonHeight() / 2 + f);
            if (IsShown()) countdownCanvas_->Show();
            if (CanvasObject* body = GetFrameCanvas()) body->AttachChild(countdownCanvas_, kWidgetBodyLinks);
            DrawCountdown();
        }
    }
    const EngineMessage tick(GetId(), BOX_EVENT_COUNTDOWN_TICK);
    // Expiry takes seconds + 1 ticks, as 0 is still drawn: 3 goes to 2, 1, 0, -1. The count leaves
    // two to spare, and Finish cancels the rest.
    countdownAction_ = RepeatEventAction(1000, seconds + 3, &tick);
}

void CSystemInfoBox::DrawCountdown() {
    if (countdownCanvas_ == nullptr) return;
    countdownCanvas_->Clear();
    if (secondsLeft_ >= 0) {
        const std::string number = std::to_string(secondsLeft_);
        countdownCanvas_->DrawTextCentered(countdownCanvas_->GetImageWidth() / 2,
                                           countdownCanvas_->GetImageHeight() / 2, number);
    }
    countdownCanvas_->Redraw();
}

// Counts even when no number is drawn. Expiry calls the virtual OnOk or OnCancel, so it runs the
// same code as a click, overrides included.
void CSystemInfoBox::OnCountdownTick() {
    if (isFinished_) return;
    --secondsLeft_;
    DrawCountdown();
    if (secondsLeft_ >= 0) return;
    if ((flags_ & BOX_EXPIRY_CANCELS) != 0) {
        OnCancel();
    } else {
        OnOk();
    }
}

void CSystemInfoBox::SetLink(const char* address, int sign) {
    link_ = address != nullptr ? address : "";
    linkSign_ = sign;
}

void CSystemInfoBox::OpenLink() {
    if (!IsWebAddress(link_)) {
        LogRefusal(platform::LinkRefusalLine(platform::LinkVerdict::UnknownKind, link_));
        return;
    }
    // Decides only about signing: a web address on a host that is not allowed is still handed to
    // the opener, unsigned.
    const bool isSigned = linkSign_ != 0 && IsAllowedHost(link_);
    const std::string opened = isSigned ? SignedAddress(link_) : link_;
    // A refusal names the address as it was before signing: the signature
    // never reaches a log. The opened address passed the check when only
    // the opener failed.
    (void)platform::OpenLinkTarget(opened, [this, &opened](const std::string&) {
        // This callback refers to the local `opened`, so it must run before OpenLink returns.
        const platform::LinkVerdict verdict = platform::CheckLinkTarget(opened).verdict;
        LogRefusal(platform::LinkRefusalLine(
            verdict == platform::LinkVerdict::Accepted ? platform::LinkVerdict::OpenerFailed : verdict, link_));
    });
}

bool CSystemInfoBox::Finish(const EngineMessage& message) {
    if (isFinished_) return false;
    // Set before sending, so an event that reaches the box while the receiver runs finds it
    // already finished.
    isFinished_ = true;
    if (countdownAction_ != 0) CancelAction(countdownAction_);
    countdownAction_ = 0;
    // A copy: the receiver may destroy objects, and the box goes next.
    const EngineMessage send = message;
    if (!send.IsEmpty()) SendEvent(send);
    DestroyObject(this, 1);
    return true;
}

void CSystemInfoBox::OnOk() {
    // Finish refuses a second ending too, but by then the link would have been opened again.
    if (isFinished_) return;
    if (!link_.empty()) OpenLink();
    Finish(okMessage_);
}

void CSystemInfoBox::OnCancel() { Finish(cancelMessage_); }

int CSystemInfoBox::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case BOX_EVENT_COUNTDOWN_TICK: OnCountdownTick(); return 1;
        case BOX_EVENT_OK: OnOk(); return 1;
        case BOX_EVENT_CANCEL: OnCancel(); return 1;
        default: return NineGridFrame::OnEvent(message);
    }
}

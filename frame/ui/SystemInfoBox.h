#pragma once
// The frame's in-window message box on the skin's nine-grid template: a text
// area, one or two buttons and a close button, an optional face or character
// picture (still or animated), an optional countdown that presses a button by
// itself and an optional web link that OK opens first. The derived boxes
// (SystemRequestBoxes.h, SystemInputBox.h) change the metrics through the
// virtual getters.
//
// A box sends exactly one of its messages, whichever of its buttons, its
// close button or its countdown comes first, and is then destroyed (deferred);
// whatever arrives after that is ignored. Boxes are never reused.
//
// Construct, add to a scene (AddObject), then Setup.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/EngineMessage.h"
#include "engine/controls/NineGridFrame.h"

class ButtonControl;
class CanvasObject;
class SpriteObject;

// The flag word of a box.
inline constexpr int BOX_TWO_BUTTONS = 0x1;        // OK and cancel; without it only OK
inline constexpr int BOX_EXPIRY_CANCELS = 0x4;     // the countdown's expiry presses cancel (else OK)
inline constexpr int BOX_PICTURE = 0x10;           // a face or character picture is shown
inline constexpr int BOX_PICTURE_ANIMATED = 0x20;  // the picture loops its frames

// The box's own events (its OnEvent table).
inline constexpr uint32_t BOX_EVENT_COUNTDOWN_TICK = 80000001;
inline constexpr uint32_t BOX_EVENT_OK = 80000002;
inline constexpr uint32_t BOX_EVENT_CANCEL = 80000003;

// What the boxes need from layers outside the frame (the web layer, the
// character pictures), which tests may replace. Unset, the application's
// allowed-host check and signing apply (without an application no host
// counts as allowed), refusals go to the run log and request boxes show no
// picture.
struct SystemBoxLinks {
    // The allowed-host check of the web layer (address -> allowed); unset:
    // the application's IsUrlAllowed.
    std::function<bool(const std::string& address)> isUrlAllowed;
    // Signs an allowed address; unset (or an empty answer): the
    // application's BuildSignedUrl, and the address itself when that
    // answers nothing.
    std::function<std::string(const std::string& address)> signUrl;
    // One escaped line for a refused link.
    std::function<void(const std::string& line)> logRefusal;
    // The image name of a user's small (32 x 32) character picture.
    std::function<std::string(int userId)> characterPicture;
};
SystemBoxLinks& GetSystemBoxLinks();

class CSystemInfoBox : public NineGridFrame {
public:
    static constexpr int kDefaultFontSize = 14;
    // The engine integer setting holding the font size.
    static constexpr uint32_t kFontSizeSetting = 5;

    CSystemInfoBox() = default;
    ~CSystemInfoBox() override = default;

    int OnEvent(const EngineMessage& message) override;
    // The body's z becomes z: the control's own z is not the body's, so the
    // difference is passed on.
    void SetZ(double z) override { MoveZ(z - GetZ()); }

    // Slot order. Images and the picture may be null; a null message (or
    // one without a target) does nothing when pressed.
    virtual void Setup(const char* text, const EngineMessage* okMessage, const EngineMessage* cancelMessage,
                       int seconds, int flags, const char* picture, const char* okImage, const char* cancelImage);
    virtual void CreateButtons(const EngineMessage* okMessage, const EngineMessage* cancelMessage, const char* okImage,
                               const char* cancelImage);
    virtual void CreateOkButton(const char* image);
    virtual void CreateCancelButton(const char* image);
    virtual void CreateCloseButton();
    virtual void StartCountdown(int seconds);
    virtual void SetFace(const char* picture);
    // Sets the text area's size and answers true; the general box does not
    // measure, so the area is the characters per line wide.
    virtual bool MeasureText(CanvasObject& /*canvas*/) { return false; }
    virtual void DrawBoxText();
    virtual int GetButtonHeight();
    virtual int GetTextHeight() { return textHeight_; }
    virtual int GetTextWidth() { return textWidth_; }
    virtual int GetCharsPerLine() { return 17; }
    virtual int GetMinLines() { return 4; }
    virtual int GetFaceWidth() { return faceWidth_; }
    virtual int ReservedZero() { return 0; }
    virtual int GetFontSize();
    virtual int GetMargin() { return GetFontSize() * 3 / 2; }
    virtual int GetSpacing() { return GetFontSize(); }
    virtual const char* GetTemplateName() { return "系统信息框模板"; }
    virtual const char* GetTitle();
    virtual void OnCountdownTick();
    virtual void OnOk();
    virtual void OnCancel();
    virtual void SetLink(const char* address, int sign);

    const std::string& GetText() const { return text_; }
    int GetBoxFlags() const { return flags_; }
    int GetSecondsLeft() const { return secondsLeft_; }
    bool IsFinished() const { return isFinished_; }
    CanvasObject* GetTextCanvas() const { return textCanvas_; }
    CanvasObject* GetCountdownCanvas() const { return countdownCanvas_; }
    SpriteObject* GetFaceSprite() const { return face_; }
    ButtonControl* GetOkButton() const { return ok_; }
    ButtonControl* GetCancelButton() const { return cancel_; }
    ButtonControl* GetCloseButton() const { return close_; }

protected:
    // Whether the countdown's number is drawn (the exit-request box draws none).
    virtual bool IsCountdownShown() { return true; }
    // The close button (the request boxes have none).
    virtual bool HasCloseButton() { return true; }
    // Ends the box once: cancels its actions, sends the message and destroys
    // it. False when the box had already ended.
    bool Finish(const EngineMessage& message);
    // A button of the image (the default image when null or missing) whose
    // click sends `code` to the box, 0.02 above it and attached.
    ButtonControl* AddBoxButton(const char* image, const char* fallback, uint32_t code);
    // Opens the stored link: http and https addresses only, signed when the
    // host is allowed; anything else is refused with a log line.
    void OpenLink();
    int TextLeft();
    void SetTextArea(int width, int height) {
        textWidth_ = width;
        textHeight_ = height;
    }
    void DrawCountdown();

    std::string text_;
    int flags_ = 0;
    EngineMessage okMessage_;
    EngineMessage cancelMessage_;
    std::string link_;
    int linkSign_ = 0;
    int secondsLeft_ = 0;
    int textWidth_ = 0;
    int textHeight_ = 0;
    int faceWidth_ = 0;
    bool isFinished_ = false;
    uint64_t countdownAction_ = 0;
    // Registered children: the object module owns them.
    CanvasObject* textCanvas_ = nullptr;
    CanvasObject* countdownCanvas_ = nullptr;
    SpriteObject* face_ = nullptr;
    ButtonControl* ok_ = nullptr;
    ButtonControl* cancel_ = nullptr;
    ButtonControl* close_ = nullptr;
};

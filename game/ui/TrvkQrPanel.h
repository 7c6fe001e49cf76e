#pragma once
// The QR-code panel beside the table, "module_erweima": a server text drawn
// as a QR code (libqrencode) into an in-memory BMP, a button that pops a
// board with the code up and down, and a site button on the board that
// opens the server's web address.
//
// Thread rule: main thread, inside the engine lock.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ControlObject.h"
#include "engine/Rect.h"

class ButtonControl;
class CanvasObject;
class CGameApp;
class SpriteObject;

inline constexpr uint32_t QR_EVENT_BUTTON = 80000106;
inline constexpr uint32_t QR_EVENT_CLOSE = 80000107;
inline constexpr uint32_t QR_EVENT_SITE = 80000108;

// The 211920 body: +0 the text's length, +4 the text's field, +260 the site
// flag, +264 the site's field; both fields 256 bytes.
inline constexpr size_t kQrTextOffset = 4;
inline constexpr size_t kQrFieldBytes = 256;
inline constexpr size_t kQrSiteFlagOffset = 260;
inline constexpr size_t kQrSiteOffset = 264;

// The name the picture is registered under, and the picture's own.
inline constexpr char kQrImageFile[] = "QRCode_Image.bmp";
inline constexpr char kQrImageName[] = "QRCode_Image";
inline constexpr int kQrModulePixels = 8;
inline constexpr size_t kQrBmpHeaderBytes = 54;

// What a 211920 body holds once each field is bounded by its 256 bytes, its
// first NUL and the body's length; the text also by the server's length.
struct QrNotice {
    std::string text;  // empty: no code
    bool hasSite = false;
    std::string site;
};
QrNotice ReadQrNotice(const uint8_t* body, size_t length);

// The 24-bit top-down BMP of a code n modules wide: every module an 8 x 8
// block, black where its bit 0 is set; empty for no modules.
std::vector<uint8_t> MakeQrBitmap(const uint8_t* modules, int width);
// The code of the text (smallest version, level L, 8-bit, case-sensitive)
// as that BMP; empty when libqrencode refuses the text.
std::vector<uint8_t> MakeQrBitmap(std::string_view text);

class CQrCodePanel : public ControlObject {
public:
    // The application opens the site (not owned; may be null).
    explicit CQrCodePanel(CGameApp* app) : app_(app) {}

    int OnCreate() override;
    // The QR button toggles the board, close hides it, the site button
    // opens the site.
    int OnEvent(const EngineMessage& message) override;

    // A 211920: with a text, the button, board and picture (made once and
    // kept) show the new code; with the flag, the site is stored.
    virtual void Build(const uint8_t* body, size_t length);
    // Registers the text's BMP as "QRCode_Image.bmp", releasing the picture
    // an earlier code left in the caches; false when nothing was made.
    virtual bool MakeQrImage(std::string_view text);
    // The button at the table's right edge, the board beside it.
    virtual void Place(const Rect& table);
    // Only http and https addresses, through the application's OpenUrl,
    // which signs them only for the platform's own hosts.
    virtual void OpenSite();

    const std::string& SiteAddress() const { return site_; }
    ButtonControl* QrButton() const { return button_; }
    CanvasObject* Board() const { return board_; }
    SpriteObject* Picture() const { return picture_; }

private:
    void CreateParts();

    CGameApp* app_;
    ButtonControl* button_ = nullptr;  // the engine's, as are the rest
    CanvasObject* board_ = nullptr;
    ButtonControl* close_ = nullptr;
    ButtonControl* siteButton_ = nullptr;
    SpriteObject* picture_ = nullptr;
    std::string site_;
    Rect table_{};  // the view's, at its last layout
};

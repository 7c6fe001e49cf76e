#include "game/ui/TrvkQrPanel.h"

#include <qrencode.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/CanvasObject.h"
#include "engine/ImageRef.h"
#include "engine/ResourceKey.h"
#include "engine/ResourceModule.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "frame/GameApp.h"
#include "frame/WebView.h"
#include "frame/ui/SoundButton.h"

namespace {

constexpr int kButtonZ = 60000;
constexpr int kBoardZ = 60200;
constexpr int kSiteButtonZ = 70000;
constexpr int kBoardWidth = 190;
constexpr int kBoardHeight = 284;
constexpr int kPictureWidth = 114;
constexpr int kPictureHeight = 123;
// The picture's centre and the buttons' places on the board's backdrop.
constexpr int kPictureCentreY = 120;
constexpr int kCloseInset = 6;
constexpr int kSiteButtonFromBottom = 36;
// The button's height above the table's vertical centre.
constexpr int kButtonAboveCentre = 120;
constexpr uint32_t kTransparent = 0xFF00FF;
constexpr uint32_t kBoardLinks = LINK_WIDGET_BODY;

void PutLe16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

// The field's bytes up to its first NUL, the field's end and the body's end.
std::string ReadField(const uint8_t* body, size_t length, size_t offset, size_t limit) {
    if (body == nullptr || offset >= length) return {};
    const size_t room = std::min({kQrFieldBytes, length - offset, limit});
    const auto* start = reinterpret_cast<const char*>(body + offset);
    return std::string(start, strnlen(start, room));
}

int32_t ReadInt(const uint8_t* body, size_t length, size_t offset) {
    int32_t value = 0;
    if (body != nullptr && offset + sizeof value <= length) std::memcpy(&value, body + offset, sizeof value);
    return value;
}

}  // namespace

QrNotice ReadQrNotice(const uint8_t* body, size_t length) {
    QrNotice notice;
    const int32_t textLength = ReadInt(body, length, 0);
    if (textLength > 0) notice.text = ReadField(body, length, kQrTextOffset, static_cast<size_t>(textLength));
    notice.hasSite = ReadInt(body, length, kQrSiteFlagOffset) >= 1;
    if (notice.hasSite) notice.site = ReadField(body, length, kQrSiteOffset, kQrFieldBytes - 1);
    return notice;
}

std::vector<uint8_t> MakeQrBitmap(const uint8_t* modules, int width) {
    if (modules == nullptr || width <= 0) return {};
    const size_t side = size_t(width) * kQrModulePixels;
    const size_t rowBytes = side * 3;  // a multiple of 4: no row padding
    const size_t pixelBytes = rowBytes * side;
    std::vector<uint8_t> bmp;
    // The resources append a zero byte to what they are given: room for it
    // saves a copy of the whole picture.
    bmp.reserve(kQrBmpHeaderBytes + pixelBytes + 1);
    bmp.assign(kQrBmpHeaderBytes + pixelBytes, 0xFF);
    std::fill(bmp.begin(), bmp.begin() + kQrBmpHeaderBytes, uint8_t{0});
    bmp[0] = 'B';
    bmp[1] = 'M';
    PutLe32(bmp, 2, static_cast<uint32_t>(bmp.size()));
    PutLe32(bmp, 10, kQrBmpHeaderBytes);
    PutLe32(bmp, 14, 40);
    PutLe32(bmp, 18, static_cast<uint32_t>(side));
    PutLe32(bmp, 22, static_cast<uint32_t>(-static_cast<int32_t>(side)));  // rows run top-down
    PutLe16(bmp, 26, 1);
    PutLe16(bmp, 28, 24);
    // One row of modules is drawn once and copied into its other seven.
    uint8_t* pixels = bmp.data() + kQrBmpHeaderBytes;
    for (int my = 0; my < width; ++my) {
        uint8_t* row = pixels + size_t(my) * kQrModulePixels * rowBytes;
        for (int mx = 0; mx < width; ++mx) {
            if ((modules[size_t(my) * width + mx] & 1) == 0) continue;
            std::memset(row + size_t(mx) * kQrModulePixels * 3, 0, kQrModulePixels * 3);
        }
        for (int k = 1; k < kQrModulePixels; ++k) std::memcpy(row + k * rowBytes, row, rowBytes);
    }
    return bmp;
}

std::vector<uint8_t> MakeQrBitmap(std::string_view text) {
    // libqrencode reads up to a NUL: the text never holds one (ReadQrNotice).
    const std::string terminated(text);
    QRcode* code = QRcode_encodeString(terminated.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    if (code == nullptr) return {};
    std::vector<uint8_t> bmp = MakeQrBitmap(code->data, code->width);
    QRcode_free(code);
    return bmp;
}

int CQrCodePanel::OnCreate() {
    ControlObject::OnCreate();
    site_.clear();
    SetName("module_erweima");
    return 1;
}

void CQrCodePanel::CreateParts() {
    if (button_ == nullptr) {
        button_ = AddSoundButton(*this, "手机二维码_按钮", QR_EVENT_BUTTON);
        if (button_ != nullptr) {
            button_->SetName("手机二维码_按钮");
            button_->SetZ(kButtonZ);
            button_->SetHandCursor(1);
        }
    }
    if (board_ != nullptr) return;
    board_ = CreateCanvas(kBoardWidth, kBoardHeight, kTransparent);
    if (board_ == nullptr) return;
    board_->SetAlwaysOnTop();
    board_->SetZ(kBoardZ);
    ImageRef backdrop;
    GetImage(&backdrop, "手机二维码_背景", 0);
    board_->DrawImage(&backdrop, 0, 0, kBoardWidth, kBoardHeight, 0, 1.0);
    board_->Hide();
    close_ = AddSoundButton(*this, "手机二维码_关闭", QR_EVENT_CLOSE);
    siteButton_ = AddSoundButton(*this, "手机二维码_前去官网", QR_EVENT_SITE);
    board_->SetName("手机二维码_背景");
    if (close_ != nullptr) close_->SetName("手机二维码_关闭");
    if (siteButton_ != nullptr) siteButton_->SetName("手机二维码_前去官网");
    for (ButtonControl* part : {close_, siteButton_}) {
        if (part == nullptr) continue;
        part->SetHandCursor(1);
        board_->AttachChild(part, kBoardLinks);
        part->Hide();
    }
    if (close_ != nullptr) close_->SetZ(kBoardZ + 0.1);
    if (siteButton_ != nullptr) siteButton_->SetZ(kSiteButtonZ);
}

bool CQrCodePanel::MakeQrImage(std::string_view text) {
    std::vector<uint8_t> bmp = MakeQrBitmap(text);
    if (bmp.empty()) return false;
    ResourceModule* resources = GetResourceModule();
    if (resources == nullptr) return false;
    // A name registered again keeps its first decoded picture in the caches:
    // drop it, bytes and all, so the new code is the one decoded. The bytes
    // go by their key: ReleaseImage would decode the old picture to find it.
    resources->Remove(MakeResourceKey(LookupNameOf(kQrImageFile)));
    (void)ReleaseImage(kQrImageName, 0);
    (void)resources->AddData(kQrImageFile, std::move(bmp));
    return true;
}

void CQrCodePanel::Build(const uint8_t* body, size_t length) {
    const QrNotice notice = ReadQrNotice(body, length);
    if (!notice.text.empty()) {
        CreateParts();
        if (board_ != nullptr && MakeQrImage(notice.text)) {
            ImageRef image;
            GetImage(&image, kQrImageName, 0);
            if (picture_ == nullptr) {
                picture_ = CreateSprite(&image);
                if (picture_ != nullptr) {
                    picture_->SetName(kQrImageName);
                    board_->AttachChild(picture_, kBoardLinks);
                }
            } else {
                picture_->AttachImage(&image, 1);
            }
            if (picture_ != nullptr) {
                picture_->SetSize(kPictureWidth, kPictureHeight);
                picture_->SetZ(kBoardZ + 0.01);
                if (!board_->IsShown()) picture_->Hide();
                picture_->Redraw();
            }
        }
        if (button_ != nullptr) button_->Show();
        // Where the view's last layout put the table; none yet: its first does.
        Place(table_);
    }
    if (notice.hasSite) site_ = notice.site;
}

void CQrCodePanel::Place(const Rect& table) {
    table_ = table;
    if (button_ == nullptr || table.IsEmpty()) return;
    const double bw = button_->GetWidth();
    const double bx = table.right - bw / 2;
    const double by = (table.top + table.bottom) / 2.0 - kButtonAboveCentre;
    button_->MoveTo(bx, by);
    if (board_ == nullptr) return;
    // The board stands to the button's left, kept inside the table.
    const double cx = bx - bw / 2 - kBoardWidth / 2.0;
    const double cy = std::clamp(by, table.top + kBoardHeight / 2.0, table.bottom - kBoardHeight / 2.0);
    board_->MoveTo(cx, cy);
    const double left = cx - kBoardWidth / 2.0, top = cy - kBoardHeight / 2.0;
    if (close_ != nullptr) {
        close_->MoveTo(left + kBoardWidth - close_->GetWidth() / 2 - kCloseInset, top + close_->GetHeight() / 2 + kCloseInset);
    }
    if (siteButton_ != nullptr) siteButton_->MoveTo(cx, top + kBoardHeight - kSiteButtonFromBottom);
    if (picture_ != nullptr) picture_->MoveTo(cx, top + kPictureCentreY);
    // A shown object reaches the screen once it is redrawn.
    button_->Redraw();
    board_->Redraw();
}

void CQrCodePanel::OpenSite() {
    // The link opener would also open folders: only a web address goes on.
    if (app_ == nullptr || !HttpUrlHost(site_).has_value()) return;
    app_->OpenUrl(site_, true);
}

int CQrCodePanel::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case QR_EVENT_BUTTON:
            if (board_ == nullptr) return 1;
            if (board_->IsShown()) {
                board_->Hide();
            } else {
                board_->Show();
            }
            board_->Redraw();
            return 1;
        case QR_EVENT_CLOSE:
            if (board_ != nullptr) {
                board_->Hide();
                board_->Redraw();
            }
            return 1;
        case QR_EVENT_SITE: OpenSite(); return 1;
        default: return ControlObject::OnEvent(message);
    }
}

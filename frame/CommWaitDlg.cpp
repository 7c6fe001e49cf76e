/*
 * Composes a small dialog picture in memory and shows it in a popup, or writes it to a file when
 * there is no popup. CCommWaitDlg holds the text, the skin background and the frame; CWaitBar
 * holds a ring of colours that its timer turns by one band per tick. Changes of skin, text or bar
 * reach the screen through Present, which composes the whole frame again. Both classes set timers
 * on the queue they were given, and that queue's owner must pass timer messages to OnTimer for the
 * bar to move and the dialog to hide itself.
 */
#include "frame/CommWaitDlg.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "kpl/KplLog.h"
#include "platform/FileNames.h"
#include "platform/Font.h"
#include "platform/ImageDecode.h"
#include "platform/PopupWindow.h"
#include "platform/Profile.h"

namespace {

// Test hook: the headless frame is written to this PNG file on every change.
constexpr const char* kDumpVariable = "TRVK_WAIT_DIALOG_DUMP";

// A COLORREF keeps red in its lowest byte, so index 0 is red, 1 green and 2 blue; 0x00C86432 gives
// 50, 100 and 200.
int Channel(COLORREF colour, int index) { return static_cast<int>((colour >> (8 * index)) & 0xFF); }

COLORREF FromChannels(const int (&c)[3]) {
    return static_cast<COLORREF>(c[0]) | static_cast<COLORREF>(c[1]) << 8 | static_cast<COLORREF>(c[2]) << 16;
}

// The rectangle is clipped to the surface first, so one that reaches outside it writes no stray
// pixels. Surface pixels are stored blue first, hence the reversed channel order.
void FillRect(platform::WindowSurface& surface, const platform::IntRect& rect, COLORREF colour) {
    const platform::IntRect r = rect.Intersect({0, 0, surface.Width(), surface.Height()});
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* p = surface.Pixels() + static_cast<size_t>(y) * surface.PitchBytes() + static_cast<size_t>(r.left) * 4;
        for (int x = r.left; x < r.right; ++x, p += 4) {
            p[0] = static_cast<uint8_t>(Channel(colour, 2));
            p[1] = static_cast<uint8_t>(Channel(colour, 1));
            p[2] = static_cast<uint8_t>(Channel(colour, 0));
            p[3] = 255;
        }
    }
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file counts as unreadable, so the decoder is never given zero bytes.
    return !out.empty();
}

// A BMP file as B, G, R, A rows, or false.
bool LoadBitmap(const std::string& path, platform::WindowSurface& out) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return false;
    platform::DecodedImage image;
    if (platform::DecodeImage(platform::ImageFormat::Bmp, bytes.data(), bytes.size(), image) !=
            platform::ImageDecodeError::None ||
        image.isPaletted || image.frames.empty()) {
        return false;
    }
    out = platform::WindowSurface(image.width, image.height);
    out.Upload(image.frames[0].pixels.data(), image.frames[0].pixels.size());
    return true;
}

// The bytes of one GBK character at `at`: two for a lead byte with a trail.
size_t CharBytes(const std::string& text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // A lead byte that ends the text counts as one byte, which keeps the caller's substr and its
    // advance within the string.
    return lead >= 0x81 && lead != 0xFF && at + 1 < text.size() ? 2 : 1;
}

}  // namespace

// Band 3 gets the full foreground, and the colour fades away from it on both sides. For a channel
// of 200 over a background of 50 the step is 50: bands 0 to 5 become 50, 100, 150, 200, 150, 100.
// Calling it also undoes any turning so far.
void CWaitBar::SetColors(COLORREF foreground, COLORREF background) {
    foreground_ = foreground;
    background_ = background;
    for (int c = 0; c < 3; ++c) steps_[c] = (Channel(foreground, c) - Channel(background, c)) / 3;
    auto fade = [this](COLORREF colour) {
        int channels[3];
        for (int c = 0; c < 3; ++c) {
            const int value = Channel(colour, c) - steps_[c];
            const int floor = Channel(background_, c);
            // The step is negative where the background is the brighter one, so the test for
            // having passed it changes direction.
            const bool isPast = steps_[c] >= 0 ? value < floor : value > floor;
            channels[c] = isPast ? floor : value;
        }
        return FromChannels(channels);
    };
    foregroundBand_ = 3;
    bands_[3] = foreground;
    bands_[2] = fade(bands_[3]);
    bands_[1] = fade(bands_[2]);
    bands_[0] = fade(bands_[1]);
    bands_[4] = fade(bands_[3]);
    bands_[5] = fade(bands_[4]);
}

void CWaitBar::Start(uint32_t intervalMs) {
    queue_.SetTimer(kTimerId, intervalMs, TimerTarget());
    isRunning_ = true;
}

void CWaitBar::Stop() {
    queue_.KillTimer(kTimerId, TimerTarget());
    isRunning_ = false;
}

// Shifts the colours one band to the right and wraps the last to the front; foregroundBand_ moves
// along, from 3 to 4 on the first turn. The loop runs downwards so that a colour is copied before
// it is overwritten.
int CWaitBar::Turn() {
    const COLORREF last = bands_[kBands - 1];
    for (int i = kBands - 1; i > 0; --i) bands_[i] = bands_[i - 1];
    bands_[0] = last;
    foregroundBand_ = (foregroundBand_ + 1) % kBands;
    return ++turns_;
}

void CWaitBar::Paint(platform::WindowSurface& surface, const platform::IntRect& rect) const {
    FillRect(surface, rect, background_);
    const int band = rect.Width() / kBands;
    for (int i = 0; i < kBands; ++i) {
        const int left = rect.left + band * i;
        // The last band runs to the edge and takes up the rounding remainder: six bands over 100
        // pixels are 16 wide, and the last is 20.
        const int right = i == kBands - 1 ? rect.right : left + band;
        FillRect(surface, {left, rect.top, right, rect.bottom}, bands_[i]);
    }
}

CCommWaitDlg::CCommWaitDlg(platform::MessageQueue& queue, WaitDialogOutput output,
                           std::unique_ptr<platform::GlyphSource> glyphs)
    : queue_(queue), bar_(queue), glyphs_(std::move(glyphs)) {
    if (glyphs_ == nullptr) glyphs_ = platform::CreateFreeTypeGlyphSource();
    // The font must be selected before Compose at the end, which may already ask for glyphs.
    glyphs_->SelectFont(platform::GlyphFont{kFaceName, kFontSize});
    if (output == WaitDialogOutput::kDisplayWhenPresent) popup_ = platform::PopupWindow::Open({kWidth, kHeight});
    bar_.SetColors(CWaitBar::kDefaultForeground, CWaitBar::kDefaultBackground);
    Compose();
}

// The hide timer's target is this object's address, so it must not stay on the queue after the
// object is gone.
CCommWaitDlg::~CCommWaitDlg() {
    if (hideTimerId_ != 0) queue_.KillTimer(hideTimerId_, this);
    bar_.Stop();
}

void CCommWaitDlg::OnLoadSkin(const std::string& skinIniPath) {
    skinIniPath_ = skinIniPath;
    // Reset before anything is read, so a skin without a usable bitmap does not keep the previous
    // one's background.
    hasBitmap_ = false;
    background_ = platform::WindowSurface();
    COLORREF foreground = CWaitBar::kDefaultForeground;
    COLORREF background = CWaitBar::kDefaultBackground;
    if (!skinIniPath_.empty()) {
        const std::string name = platform::GetPrivateProfileString("BitmapResource", "CommDlgBK", "", skinIniPath_);
        if (!name.empty()) {
            // Relative to the skin file's folder; no way out of it.
            const std::string component = platform::NativePath(name);
            const size_t slash = skinIniPath_.find_last_of('/');
            // The folder keeps its slash: "skins/a/x.ini" gives "skins/a/". A path without a slash
            // gives an empty folder, so the name is then used as it stands.
            const std::string folder = slash == std::string::npos ? "" : skinIniPath_.substr(0, slash + 1);
            if (component.find("..") == std::string::npos && component.front() != '/') {
                hasBitmap_ = LoadBitmap(platform::ResolvePathCase(folder + component), background_);
            }
        }
        const std::string fg = platform::GetPrivateProfileString("CommColors", "WaitBarfg", "", skinIniPath_);
        const std::string bg = platform::GetPrivateProfileString("CommColors", "WaitBarbg", "", skinIniPath_);
        foreground = ParseRgbText(fg.c_str(), CWaitBar::kDefaultForeground);
        background = ParseRgbText(bg.c_str(), CWaitBar::kDefaultBackground);
    }
    bar_.SetColors(foreground, background);
    Present();
}

void CCommWaitDlg::ShowText(const std::string& text, uint32_t seconds) {
    text_ = text;
    const bool wasShown = isShown_;
    isShown_ = true;
    // Only a dialog that was hidden starts the bar; new text on a visible one leaves the bar's
    // rhythm alone.
    if (!wasShown) bar_.Start(kBarIntervalMs);
    if (seconds != 0) {
        // A nonzero id marks the hide timer as set, which OnTimer and the destructor test. The
        // milliseconds fit 32 bits up to 4294967 seconds.
        hideTimerId_ = kHideTimerId;
        queue_.SetTimer(hideTimerId_, seconds * 1000, this);
    }
    KplLog("wait dialog shows: %s", text_.c_str());
    Present();
}

void CCommWaitDlg::Hide() {
    if (!isShown_) return;
    isShown_ = false;
    bar_.Stop();
    if (popup_ != nullptr) popup_->Hide();
    KplLog("wait dialog hidden");
}

// Timers are told apart by target and id together; true means that the message belonged to the
// dialog or its bar.
bool CCommWaitDlg::OnTimer(const platform::Message& message) {
    if (message.target == this && message.wparam == hideTimerId_ && hideTimerId_ != 0) {
        // Killed at its first tick, so the hide happens once per request.
        queue_.KillTimer(hideTimerId_, this);
        hideTimerId_ = 0;
        Hide();
        return true;
    }
    if (message.target == bar_.TimerTarget() && message.wparam == CWaitBar::kTimerId) {
        // A tick already queued when the dialog was hidden is taken without turning the bar.
        if (!isShown_) return true;
        const int turn = bar_.Turn();
        KplLog("wait bar turn %d", turn);
        Present();
        return true;
    }
    return false;
}

void CCommWaitDlg::ProcessDisplayEvents() {
    if (popup_ != nullptr) popup_->ProcessEvents();
}

// -1 tells the caller's poll that there is no display connection to watch.
int CCommWaitDlg::DisplayFd() const { return popup_ != nullptr ? popup_->ConnectionFd() : -1; }

// The background is laid down afresh on every call because DrawText darkens the pixels it finds;
// over an old frame the glyphs would pile up. The bar comes last and covers what lies under its
// rectangle.
void CCommWaitDlg::Compose() {
    if (hasBitmap_ && background_.Width() > 0 && background_.Height() > 0) {
        // Stretched over the client area pixel for pixel, as a plain copy does.
        for (int y = 0; y < kHeight; ++y) {
            // Picks the source row by integer scaling, which stays below the bitmap's height. With
            // a bitmap half as high as the frame, rows 0 and 1 both take source row 0.
            const int sy = y * background_.Height() / kHeight;
            uint8_t* dst = frame_.Pixels() + static_cast<size_t>(y) * frame_.PitchBytes();
            const uint8_t* row = background_.Pixels() + static_cast<size_t>(sy) * background_.PitchBytes();
            for (int x = 0; x < kWidth; ++x) {
                std::memcpy(dst + x * 4, row + static_cast<size_t>(x * background_.Width() / kWidth) * 4, 4);
                dst[x * 4 + 3] = 255;
            }
        }
    } else {
        FillRect(frame_, {0, 0, kWidth, kHeight}, kButtonFace);
    }
    DrawText();
    bar_.Paint(frame_, kBarRect);
}

void CCommWaitDlg::DrawText() {
    // Left-aligned black text over the background, broken into lines at the
    // text area's width (a line feed breaks too).
    int x = kTextRect.left;
    int y = kTextRect.top;
    for (size_t at = 0; at < text_.size();) {
        const size_t bytes = CharBytes(text_, at);
        const char c = text_[at];
        if (c == '\r') {
            at += 1;
            continue;
        }
        if (c == '\n') {
            x = kTextRect.left;
            y += kFontSize;
            at += 1;
            continue;
        }
        // A two-byte character takes a square cell as wide as the font size, a single byte half of
        // that.
        const int columns = bytes == 2 ? kFontSize : kFontSize / 2;
        if (x + columns > kTextRect.right) {
            x = kTextRect.left;
            y += kFontSize;
        }
        // Stops at the first line that would not fit whole, so no glyph row is written below the
        // text area.
        if (y + kFontSize > kTextRect.bottom) break;
        const platform::GlyphCoverage glyph = glyphs_->Glyph(std::string_view(text_).substr(at, bytes), columns);
        // A character without glyph data draws nothing but still takes up its columns.
        for (int row = 0; glyph.data != nullptr && row < glyph.rows; ++row) {
            uint8_t* dst = frame_.Pixels() + static_cast<size_t>(y + row) * frame_.PitchBytes() + x * 4;
            for (int col = 0; col < glyph.columns; ++col) {
                // Coverage scales the background towards black: 255 gives 0, 0 leaves the value,
                // and 128 turns 200 into 99. The alpha byte is left alone.
                const int ink = glyph.data[row * glyph.columns + col];
                for (int ch = 0; ch < 3; ++ch)
                    dst[col * 4 + ch] = static_cast<uint8_t>(dst[col * 4 + ch] * (255 - ink) / 255);
            }
        }
        x += columns;
        at += bytes;
    }
}

void CCommWaitDlg::Present() {
    // Composed even while hidden, so the frame always matches the latest skin and text; only the
    // output below depends on being shown.
    Compose();
    if (!isShown_) return;
    if (popup_ != nullptr) {
        popup_->Show(frame_.View());
        return;
    }
    if (const char* dump = std::getenv(kDumpVariable); dump != nullptr && *dump != '\0') {
        (void)platform::SaveFramePng(frame_.View(), dump, platform::PngAlpha::Opaque);
    }
}

#include "frame/ui/SystemRequestBoxes.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "platform/Gbk.h"

namespace {

constexpr int kRequestFlags = BOX_TWO_BUTTONS | BOX_EXPIRY_CANCELS | BOX_PICTURE;
constexpr uint32_t kUpperLine = 0xBDD0B4;
constexpr uint32_t kLowerLine = 0xDEEED7;
constexpr double kBelowFace = 0.001;
constexpr uint32_t kNameColour = 255;  // red, as the line's <c=255>

// The text cut to at most maxBytes without splitting a double-byte character.
std::string CutOnCharacter(std::string_view text, size_t maxBytes) {
    size_t end = 0;
    while (end < text.size()) {
        const size_t step = platform::IsGbkLeadByte(static_cast<unsigned char>(text[end])) ? 2 : 1;
        if (end + step > maxBytes || end + step > text.size()) break;
        end += step;
    }
    return std::string(text.substr(0, end));
}

// The renderer reads a '<' up to the next '>' as a tag, and has no escape:
// text the user typed (a name, a reason) is laid out here with the
// renderer's fixed advances and handed on in runs that each end after a
// '<', so that no run holds a whole tag. Lines break at `width`. `run` gets
// each run's start, its line (from 0) and its bytes; the answer is the
// number of lines and the pen's x after the last character.
struct LiteralLayout {
    int lines = 0;
    int end = 0;
};
template <typename Run>
LiteralLayout LayOutLiteral(const FontState& font, int width, std::string_view text, Run run) {
    LiteralLayout layout{text.empty() ? 0 : 1, 0};
    int& pen = layout.end;
    int runX = 0;
    bool isLineStart = true;
    size_t runStart = 0;
    const auto endRun = [&](size_t end, int nextX) {
        if (end > runStart) run(runX, layout.lines - 1, text.substr(runStart, end - runStart));
        runStart = end;
        runX = nextX;
    };
    for (size_t i = 0; i < text.size();) {
        const bool isWide = platform::IsGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
        const int advance = isWide ? font.wideAdvance : (font.size + 1) / 2;
        const int pitch = isLineStart ? 0 : (isWide ? 2 * font.pitch : font.pitch);
        if (!isLineStart && pen + pitch + advance > width) {
            endRun(i, 0);
            ++layout.lines;
            pen = 0;
            isLineStart = true;
            continue;
        }
        pen += pitch + advance;
        isLineStart = false;
        i += isWide ? 2 : 1;
        // The next run starts where the renderer would put its first character.
        if (!isWide && text[i - 1] == '<') endRun(i, pen + font.pitch);
    }
    endRun(text.size(), pen);
    return layout;
}

// Draws text as typed from (0, y); answers the pen's x after it.
int DrawLiteral(CanvasObject& canvas, int y, int width, std::string_view text) {
    FontState font;
    canvas.GetFontState(font);
    return LayOutLiteral(font, width, text, [&](int x, int line, std::string_view part) {
               canvas.DrawText(x, y + line * (font.size + font.rowspace), part);
           }).end;
}

}  // namespace

ExitRequestRecord ParseExitRequest(const uint8_t* body, size_t length) {
    ExitRequestRecord record;
    if (body == nullptr) return record;
    if (length >= sizeof record.userId) {
        std::memcpy(&record.userId, body, sizeof record.userId);
        record.hasUserId = true;
    }
    if (length > ExitRequestRecord::kReasonOffset) {
        const char* text = reinterpret_cast<const char*>(body + ExitRequestRecord::kReasonOffset);
        const size_t room = length - ExitRequestRecord::kReasonOffset;
        record.reason = CutOnCharacter(std::string_view(text, strnlen(text, room)), ExitRequestRecord::kMaxReasonBytes);
    }
    return record;
}

void CSystemRequestBox::SetRequest(const char* name, std::string reason, const char* ending) {
    name_ = name != nullptr ? name : "";
    nameBytes_ = name_.size();
    reason_ = std::move(reason);
    ending_ = ending;
}

std::string CSystemRequestBox::RequestLine() const { return "<c=255>" + name_ + "<c=0> " + ending_; }

bool CSystemRequestBox::MeasureText(CanvasObject& canvas) {
    const int f = GetFontSize();
    const int width = f * std::max(12, static_cast<int>(nameBytes_ + 10) / 2);
    FontState font;
    canvas.GetFontState(font);
    // As the renderer measures: the lines' heights and the spaces between them.
    const int lines = LayOutLiteral(font, width, reason_, [](int, int, std::string_view) {}).lines;
    const int reasonHeight = lines > 0 ? lines * font.size + (lines - 1) * font.rowspace : 0;
    SetTextArea(width, reasonHeight + 2 * f);
    return true;
}

void CSystemRequestBox::DrawBoxText() {
    CanvasObject* canvas = GetTextCanvas();
    if (canvas == nullptr) return;
    const int f = GetFontSize();
    const int width = GetTextWidth();
    canvas->Clear();
    canvas->SetFont(f, 700, "宋体");
    // The line of GetText, with the name drawn as typed.
    canvas->SetTextColor(kNameColour, 1.0);
    const int nameEnd = DrawLiteral(*canvas, 0, width, name_);
    canvas->SetTextColor(0, 1.0);
    FontState font;
    canvas->GetFontState(font);
    canvas->DrawText(nameEnd + (name_.empty() ? 0 : font.pitch), 0, " " + ending_);
    // The pen is the text colour: borrowed for the lines (width - 1 long),
    // then given back.
    const uint32_t ink = canvas->GetTextColor();
    canvas->SetTextColor(kUpperLine, 1.0);
    canvas->DrawLine(0, f + 5, width - 2, f + 5);
    canvas->SetTextColor(kLowerLine, 1.0);
    canvas->DrawLine(0, f + 6, width - 2, f + 6);
    canvas->SetTextColor(ink, 1.0);
    canvas->SetFont(f, 400, "宋体");
    (void)DrawLiteral(*canvas, 2 * f, width, reason_);
    canvas->Redraw();
}

void CSystemRequestBox::SetFace(const char* picture) {
    CSystemInfoBox::SetFace(picture);
    SpriteObject* face = GetFaceSprite();
    ImageRef back;
    if (face == nullptr || GetImage(&back, "系统通知框_头像背景", 0)->descriptor == nullptr) return;
    faceBackground_ = CreateSprite(&back);
    if (faceBackground_ == nullptr) return;
    faceBackground_->SetAlwaysOnTop();
    faceBackground_->MoveTo(face->GetX(), face->GetY());
    faceBackground_->SetZ(face->GetZ() - kBelowFace);
    face->AttachChild(faceBackground_, LINK_WIDGET_BODY);
}

void CViewCardsRequestBox::SetupRequest(const char* name, const char* picture, const EngineMessage* agree,
                                        const EngineMessage* refuse) {
    SetRequest(name, std::string(), "请求看牌!");
    Setup(RequestLine().c_str(), agree, refuse, 0, kRequestFlags, picture, "同意", "拒绝");
}

void CExitRequestBox::SetupRequest(const char* name, const char* reason, const char* picture,
                                   const EngineMessage* agree, const EngineMessage* refuse, int seconds) {
    SetRequest(name, reason != nullptr ? reason : "", "请求退出!");
    Setup(RequestLine().c_str(), agree, refuse, seconds, kRequestFlags, picture, "同意", "拒绝");
}

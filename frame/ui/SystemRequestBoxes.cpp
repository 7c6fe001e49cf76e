#include "frame/ui/SystemRequestBoxes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "platform/Gbk.h"

namespace {

constexpr int kRequestFlags = BOX_TWO_BUTTONS | BOX_EXPIRY_CANCELS | BOX_PICTURE;
constexpr uint32_t kUpperLine = 0xBDD0B4;
constexpr uint32_t kLowerLine = 0xDEEED7;
constexpr double kBelowFace = 0.001;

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

void CSystemRequestBox::SetRequest(const char* name, std::string reason) {
    nameBytes_ = name != nullptr ? std::strlen(name) : 0;
    reason_ = std::move(reason);
}

bool CSystemRequestBox::MeasureText(CanvasObject& canvas) {
    const int f = GetFontSize();
    const int width = f * std::max(12, static_cast<int>(nameBytes_ + 10) / 2);
    const int reasonHeight = reason_.empty() ? 0 : canvas.MeasureTextHeight(reason_, width);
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
    canvas->DrawText(0, 0, GetText());
    // The pen is the text colour: borrowed for the lines (width - 1 long),
    // then given back.
    const uint32_t ink = canvas->GetTextColor();
    canvas->SetTextColor(kUpperLine, 1.0);
    canvas->DrawLine(0, f + 5, width - 2, f + 5);
    canvas->SetTextColor(kLowerLine, 1.0);
    canvas->DrawLine(0, f + 6, width - 2, f + 6);
    canvas->SetTextColor(ink, 1.0);
    canvas->SetFont(f, 400, "宋体");
    if (!reason_.empty()) canvas->DrawText(0, 2 * f, reason_);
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
    char text[128];
    std::snprintf(text, sizeof text, "<c=255>%s<c=0> 请求看牌!", name != nullptr ? name : "");
    SetRequest(name, std::string());
    Setup(text, agree, refuse, 0, kRequestFlags, picture, "同意", "拒绝");
}

void CExitRequestBox::SetupRequest(const char* name, const char* reason, const char* picture,
                                   const EngineMessage* agree, const EngineMessage* refuse, int seconds) {
    char text[128];
    std::snprintf(text, sizeof text, "<c=255>%s<c=0> 请求退出!", name != nullptr ? name : "");
    SetRequest(name, reason != nullptr ? reason : "");
    Setup(text, agree, refuse, seconds, kRequestFlags, picture, "同意", "拒绝");
}

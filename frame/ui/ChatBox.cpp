#include "frame/ui/ChatBox.h"

#include <memory>

#include "engine/ImageRef.h"
#include "frame/ui/RichNoticeView.h"
#include "frame/ui/SubSystem.h"

namespace {

constexpr uint32_t kColourKey = 0xFF00FF;
constexpr int kCreateWidth = 100;
constexpr int kCreateHeight = 50;
constexpr int kOwnerWord = 512;
constexpr const char* kHeaderImage = "SystemChatBox1";
constexpr const char* kTileImage = "SystemChatBox2";

}  // namespace

int CChatBox::OnCreate() {
    SetName(kChatBoxName);
    view_ = AddObject(std::make_unique<CRichNoticeView>());
    if (view_ == nullptr) return 1;
    view_->Create(kCreateWidth, kCreateHeight, kViewFlags, kOwnerWord);
    view_->SetBackColor(kColourKey);
    view_->Show();
    view_->SetMaxFontSize(kMaxFontSize);
    view_->SetFontSize(kFontSize);
    view_->SetTextColor(0);
    view_->SetLineSpacing(kLineSpacing);
    LayoutChatView();
    return 1;
}

void CChatBox::LayoutChatView() {
    if (view_ == nullptr) return;
    Rect r;
    GetRect(&r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return;
    view_->MoveTo(r.left + width / 2.0, r.top + height / 2.0);
    view_->RichTextBox::SetBoxSize(width, height);
    ImageRef header, tile;
    int y = 0;
    if (GetImage(&header, kHeaderImage, 0)->descriptor != nullptr) {
        view_->DrawBackgroundPicture(&header, 0, 0, width, header.height);
        y = header.height;
    }
    if (GetImage(&tile, kTileImage, 0)->descriptor != nullptr && tile.height > 0) {
        for (; y < height; y += tile.height) view_->DrawBackgroundPicture(&tile, 0, y, width, tile.height);
    }
    view_->SetTextMargins(0, 3);
    view_->LayoutView(width - 12, height - 7);
    view_->Redraw();
}

void CChatBox::ClearView() {
    if (view_ != nullptr) view_->Clear();
}

void CChatBox::AppendLine(std::string_view text) {
    if (view_ == nullptr) return;
    view_->ResetFont();
    view_->AppendText(text);
    view_->ScrollToEnd();
}

void CChatBox::AppendNotice(std::string_view text) {
    if (view_ == nullptr) return;
    view_->ResetFont();
    view_->AppendWithLimits(text, kNoticeMaxFontSize, true);
    view_->ScrollToEnd();
}

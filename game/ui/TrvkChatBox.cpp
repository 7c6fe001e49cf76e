#include "game/ui/TrvkChatBox.h"

#include "frame/ui/RichNoticeView.h"

void CTrvkChatBox::LayoutChatView() {
    CChatBox::LayoutChatView();
    CRichNoticeView* view = GetView();
    if (view == nullptr) return;
    Rect r;
    GetRect(&r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return;
    // The frame's steps placed and painted the view; only the text box differs.
    view->SetTextMargins(kMarginLeft, kMarginTop);
    view->LayoutView(width - kLessWidth, height - kLessHeight);
    view->Redraw();
}

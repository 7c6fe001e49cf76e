#pragma once
// The side panel's chat area, "ChatBox": one CRichNoticeView that shows every
// chat and system line (its skin images "SystemChatBox1", the header, and
// "SystemChatBox2", tiled below it, are the view's background).
//
// Lines are appended with the view's font reset first, so each starts black,
// 12 px, normal. A downloaded notice may ask larger sizes and always has
// links; the cap and the link flag in force before it are put back after it.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>
#include <string_view>

#include "engine/PanelObject.h"

class CRichNoticeView;

class CChatBox : public PanelObject {
public:
    // Links, selection, scroll bars and the derived box's extra object.
    static constexpr uint32_t kViewFlags = 1039;
    static constexpr int kMaxFontSize = 30;
    static constexpr int kNoticeMaxFontSize = 3000;
    static constexpr int kFontSize = 12;
    static constexpr int kLineSpacing = 5;

    CChatBox() = default;
    ~CChatBox() override = default;

    int OnCreate() override;
    void OnLayout() override { LayoutChatView(); }

    virtual void LayoutChatView();
    virtual void ClearView();
    virtual void AppendLine(std::string_view text);
    virtual void AppendNotice(std::string_view text);

    CRichNoticeView* GetView() const { return view_; }

private:
    CRichNoticeView* view_ = nullptr;
};

#pragma once
// The side panel's chat area, "ChatBox": one CRichNoticeView that shows every
// chat and system line (its skin images "SystemChatBox1", the header, and
// "SystemChatBox2", tiled below it, are the view's background).
//
// Lines are appended with the view's font reset first, so each starts black,
// 12 px, normal. A downloaded notice may ask larger sizes and always has
// links; the cap and the link flag in force before it are put back after it.
//
// The face button opens and closes the face picker above it, created on the
// first press and filled from the skin's face index; a click elsewhere closes
// it through its lost focus.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>
#include <string_view>

#include "engine/PanelObject.h"

class CFacePicker;
class CRichNoticeView;

// The picker lost the focus (to the chat box).
inline constexpr uint32_t CHATBOX_EVENT_PICKER_FOCUS_LOST = 80001000;
inline constexpr const char* kFaceButtonName = "系统栏表情按钮";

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

    // The face picker: 10 x 8 cells of 32 px with a 2 px margin.
    static constexpr int kPickerColumns = 10;
    static constexpr int kPickerRows = 8;
    static constexpr int kPickerCellSize = 32;
    static constexpr int kPickerCellMargin = 2;
    // The picker's right edge stands this far left of the scene's.
    static constexpr int kPickerRightGap = 50;
    static constexpr double kPickerZ = 10000;

    int OnEvent(const EngineMessage& message) override;
    virtual void ToggleFacePicker();
    // Entries "name=value" separated by "|": code name, text "#" + name.
    virtual void LoadFaceIndex();
    virtual void PlaceFacePicker();

    CRichNoticeView* GetView() const { return view_; }
    CFacePicker* GetFacePicker() const { return facePicker_; }

private:
    void SetFaceButtonLatched(bool latched);

    CRichNoticeView* view_ = nullptr;
    CFacePicker* facePicker_ = nullptr;
};

/*
 * Builds and lays out the chat area's text view, appends lines to it and runs the face picker.
 * OnCreate makes the view once, and each later layout resizes it and paints its skin again. The
 * first ToggleFacePicker makes the picker, fills it from the face index and opens it; later calls
 * show or hide it and set the face button's latch to match. view_ and facePicker_ are null until
 * made, so the methods that use them test them first.
 */
#include "frame/ui/ChatBox.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/ImageRef.h"
#include "engine/controls/ButtonControl.h"
#include "frame/GameApp.h"
#include "frame/ui/FacePicker.h"
#include "frame/ui/RichNoticeView.h"
#include "frame/ui/SubSystem.h"

namespace {

constexpr uint32_t kColourKey = 0xFF00FF;
// A starting size; LayoutChatView replaces it as soon as the box itself has an area.
constexpr int kCreateWidth = 100;
constexpr int kCreateHeight = 50;
constexpr int kOwnerWord = 512;
constexpr const char* kHeaderImage = "SystemChatBox1";
constexpr const char* kTileImage = "SystemChatBox2";
constexpr const char* kFaceIndex = "表情索引.text";

// Web links of the chat go to the application's page opener, which signs
// only what its allowed-host check passes; without an application the view
// hands them to the validated opener unsigned.
CRichNoticeView::LinkRoutes ApplicationLinkRoutes() {
    CRichNoticeView::LinkRoutes routes;
    if (GetGameApp() == nullptr) return routes;
    // Both routes look the application up at each call instead of capturing it, because the view
    // may keep them longer than the application lives.
    routes.openUrl = [](const std::string& url, bool sign) {
        CGameApp* app = GetGameApp();
        if (app == nullptr) return false;
        app->OpenUrl(url, sign);
        return true;
    };
    routes.isSignAllowed = [](std::string_view url) {
        CGameApp* app = GetGameApp();
        return app != nullptr && app->IsUrlAllowed(std::string(url));
    };
    return routes;
}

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
    // The routes are chosen once, here: a box created before the application exists keeps the
    // empty set.
    view_->SetLinkRoutes(ApplicationLinkRoutes());
    LayoutChatView();
    return 1;
}

void CChatBox::LayoutChatView() {
    // Placed before the tests below, so an open picker follows a layout even when the view is
    // missing or the box has no area.
    PlaceFacePicker();
    if (view_ == nullptr) return;
    Rect r;
    GetRect(&r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return;
    view_->MoveTo(r.left + width / 2.0, r.top + height / 2.0);
    // The qualified call runs RichTextBox's own version and no override; LayoutView below does the
    // derived view's part.
    view_->RichTextBox::SetBoxSize(width, height);
    ImageRef header, tile;
    int y = 0;
    if (GetImage(&header, kHeaderImage, 0)->descriptor != nullptr) {
        view_->DrawBackgroundPicture(&header, 0, 0, width, header.height);
        y = header.height;
    }
    if (GetImage(&tile, kTileImage, 0)->descriptor != nullptr && tile.height > 0) {
        // Tiles start under the header, or at 0 without one. With a 40 px header, 100 px tiles and
        // a height of 300 they go to y 40, 140 and 240, the last reaching past the bottom. A tile
        // of height 0 would never end this loop, hence the test above.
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
    // The far larger cap holds for this one text; ordinary lines keep kMaxFontSize.
    view_->AppendWithLimits(text, kNoticeMaxFontSize, true);
    view_->ScrollToEnd();
}

void CChatBox::SetFaceButtonLatched(bool latched) {
    // The button is looked up by name at each call; if it is missing or of another class, nothing
    // happens.
    if (auto* button = dynamic_cast<ButtonControl*>(FindObjectByName(kFaceButtonName)))
        button->SetLatched(latched ? 1 : 0);
}

void CChatBox::ToggleFacePicker() {
    if (facePicker_ == nullptr) {
        // The picker is added to the scene so that it can stand outside the chat area; without a
        // scene the box holds it itself.
        SceneObject* scene = GetScene() != nullptr ? GetScene() : this;
        facePicker_ = scene->AddObject(std::make_unique<CFacePicker>());
        if (facePicker_ == nullptr) return;
        facePicker_->Create(kPickerColumns, kPickerRows, kPickerCellSize, kPickerCellMargin);
        facePicker_->SetEventReceiver(1);
        facePicker_->BindEvent(EVT_FOCUS_LOST, GetId(), CHATBOX_EVENT_PICKER_FOCUS_LOST);
        // The faces come after Create, which has already counted one page for the empty grid;
        // DrawPage below counts again with the faces in.
        LoadFaceIndex();
        // A picker of no page stays hidden.
        if (facePicker_->GetPageCount() == 0) return;
        facePicker_->Show();
        PlaceFacePicker();
        facePicker_->DrawPage();
        // The picker must hold the focus, since losing it is what closes it on a click elsewhere.
        SetFocus(facePicker_->GetId());
        SetFaceButtonLatched(true);
        return;
    }
    if (facePicker_->GetPageCount() == 0) return;
    if (facePicker_->IsShown()) {
        facePicker_->Hide();
        SetFocus(0);
        SetFaceButtonLatched(false);
    } else {
        facePicker_->Show();
        PlaceFacePicker();
        SetFocus(facePicker_->GetId());
        SetFaceButtonLatched(true);
    }
    facePicker_->DrawPage();
}

// Walks the text from one "|" to the next. "a=1|b=2" gives the entries at 0 to 3 and 4 to 7, then
// start becomes 8, past the size of 7, and the loop ends. An entry without "=" is skipped, and a
// value that is no number counts as 0. Faces are appended, so a second call would list them twice.
void CChatBox::LoadFaceIndex() {
    if (facePicker_ == nullptr) return;
    const auto* data = reinterpret_cast<const char*>(GetResourceData(kFaceIndex));
    if (data == nullptr) return;
    const std::string_view index(data);
    size_t start = 0;
    while (start <= index.size()) {
        size_t end = index.find('|', start);
        if (end == std::string_view::npos) end = index.size();
        const std::string_view entry = index.substr(start, end - start);
        const size_t equals = entry.find('=');
        if (equals != std::string_view::npos) {
            const std::string name(entry.substr(0, equals));
            const std::string value(entry.substr(equals + 1));
            facePicker_->AddFace(name.c_str(), ("#" + name).c_str(), std::atoi(value.c_str()));
        }
        start = end + 1;
    }
}

void CChatBox::PlaceFacePicker() {
    if (facePicker_ == nullptr) return;
    auto* scene = dynamic_cast<CSubSystem*>(FindObjectByName("SubSystem"));
    if (scene == nullptr) return;
    Rect r;
    scene->GetRect(&r);
    const double width = facePicker_->GetWidth(), height = facePicker_->GetHeight();
    // MoveTo takes the centre. A picker 360 wide has its centre 230 left of the scene's right
    // edge, which leaves the gap of 50; its bottom rests on the input bar's top.
    facePicker_->MoveTo(r.right - width / 2 - kPickerRightGap, r.bottom - scene->GetInputBarHeight() - height / 2);
    facePicker_->SetZ(kPickerZ);
}

int CChatBox::OnEvent(const EngineMessage& message) {
    if (message.code != CHATBOX_EVENT_PICKER_FOCUS_LOST) return PanelObject::OnEvent(message);
    if (facePicker_ != nullptr && facePicker_->IsShown()) {
        // A click on the face button itself leaves the closing to the button.
        InputState input;
        GetInputState(&input);
        SceneObject* button = FindObjectByName(kFaceButtonName);
        // The press takes the focus before the button's click arrives. Hiding the picker here
        // would make that click find it hidden and open it again.
        if (button != nullptr && button->HitTest(input.x, input.y)) return 1;
        facePicker_->Hide();
    }
    SetFaceButtonLatched(false);
    return 1;
}

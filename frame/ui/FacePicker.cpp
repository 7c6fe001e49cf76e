/*
 * Draws a paged grid of faces on one canvas and turns mouse positions on it into face indexes.
 * Create makes the grid and its linked parts, AddFace fills the list, and DrawPage counts the
 * pages and paints the current one. The grid's mouse events and the page buttons' clicks all
 * arrive in OnEvent, which passes them to the hover, pick and paging steps. Drawing and FaceAt
 * share one formula, cell + faces per page * page, and must be changed together.
 */
#include "frame/ui/FacePicker.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/CanvasObject.h"
#include "engine/ImageRef.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "frame/ui/SubSystem.h"

namespace {

constexpr uint32_t kGridKey = 0xFFFFFF;
constexpr uint32_t kFrameKey = 0xFF00FF;
constexpr uint32_t kBorderColour = 0x000000;
// Heights above the grid, which fix what covers what: the raised hover frame, the page buttons,
// the preview canvas and last the sprite, which must lie over its canvas. The frame is made at
// this lowest height and raised by the first hover.
constexpr double kFrameAboveGrid = 0.001;
constexpr double kHoverAboveGrid = 0.1;
constexpr double kButtonAboveGrid = 0.2;
constexpr double kPreviewAboveGrid = 0.25;
constexpr double kSpriteAboveGrid = 0.3;
// Children that move, show and hide with the grid.
constexpr uint32_t kChildLinks = LINK_WIDGET_BODY;
// The preview's text: 12 px, normal weight, red.
constexpr int kPreviewFontSize = 12;
constexpr int kPreviewFontWeight = 400;
constexpr uint32_t kPreviewTextColour = 0xFF0000;
constexpr int kPreviewTextInset = 2;
// Two button cells and at least one face.
constexpr int kFewestCells = 3;
// The preview stands at the right when the hovered column is one of these.
constexpr int kLeftColumns = 3;
constexpr const char* kPickTarget = "SubSystem";

}  // namespace

// A grid of 10 x 8 gives 78, one of 1 x 3 gives 1; 0 tells the callers that there is no page to
// draw or hit.
int CFacePicker::GetFacesPerPage() const {
    const int cells = columns_ * rows_;
    return cells >= kFewestCells ? cells - 2 : 0;
}

void CFacePicker::CountPages() {
    const int n = GetFacesPerPage();
    if (n <= 0) {
        pageCount_ = 0;
        page_ = 0;
        return;
    }
    const int faces = static_cast<int>(faces_.size());
    // Rounds up: 79 faces at 78 a page give (79 + 77) / 78 = 2. An empty list still has one page,
    // so the grid can open without faces.
    pageCount_ = std::max(1, (faces + n - 1) / n);
    // Faces a page may have changed since page_ was set, so it is pulled back into range.
    page_ = std::clamp(page_, 0, pageCount_ - 1);
}

// Needs grid_, whose height and links it uses. The click comes back to this picker's OnEvent as
// `code`; the button stays hidden until PlaceButton gives it a cell.
ButtonControl* CFacePicker::MakePageButton(const char* image, uint32_t code) {
    auto* button = AddObject(std::make_unique<ButtonControl>());
    if (button == nullptr) return nullptr;
    ImageRef ref;
    GetImage(&ref, image, 0);
    const EngineMessage click(GetId(), code);
    button->Create(&ref, &click, 0, 0);
    // MoveZ takes a difference, so the button's own z is taken off the wanted one.
    button->MoveZ(grid_->GetZ() + kButtonAboveGrid - button->GetZ());
    grid_->AttachChild(button, kChildLinks);
    button->Hide();
    return button;
}

// Works once: with a grid present a further call returns, and Resize is the way to change the
// cells. Cells of 32 with a margin of 2 have a pitch of 36, so 10 x 8 makes a canvas of 360 x 288.
// The lower bound of 1 keeps the canvas from having no size when the pitch is 0.
void CFacePicker::Create(int columns, int rows, int cellSize, int cellMargin) {
    if (columns <= 0 || rows <= 0 || grid_ != nullptr) return;
    columns_ = columns;
    rows_ = rows;
    cellSize_ = std::max(cellSize, 0);
    cellMargin_ = std::max(cellMargin, 0);
    const int pitch = GetPitch();
    grid_ = CreateCanvas(std::max(columns * pitch, 1), std::max(rows * pitch, 1), kGridKey);
    if (grid_ == nullptr) return;
    SetBody(grid_, LINK_WIDGET_BODY);
    hoverFrame_ = CreateCanvas(std::max(pitch, 1), std::max(pitch, 1), kFrameKey);
    if (hoverFrame_ != nullptr) {
        hoverFrame_->Clear();
        hoverFrame_->DrawBorder(kHoverColour, 1);
        hoverFrame_->SetZ(grid_->GetZ() + kFrameAboveGrid);
        grid_->AttachChild(hoverFrame_, kChildLinks);
        hoverFrame_->Hide();
    }
    previousButton_ = MakePageButton("zxf向前翻页", kPreviousPage);
    nextButton_ = MakePageButton("zxf向后翻页", kNextPage);
    SetAlwaysOnTop();
    for (uint32_t input : {EVT_MOUSE_MOVE, EVT_MOUSE_ENTER, EVT_MOUSE_LEAVE, EVT_LBUTTON_DOWN, EVT_RBUTTON_DOWN})
        grid_->BindEvent(input, GetId(), input);
    CountPages();
    if (pageCount_ == 0) Hide();
}

// Null strings are stored as empty ones and duplicates are kept. The page count stays as it was
// until the next DrawPage or Resize.
void CFacePicker::AddFace(const char* code, const char* text, int value) {
    faces_.push_back({code != nullptr ? code : "", text != nullptr ? text : "", value});
}

// Unlike Create it accepts 0 or less, which leaves no page and hides the picker. Otherwise it goes
// back to the first page, since the old page number would now stand for other faces.
void CFacePicker::Resize(int columns, int rows) {
    if (grid_ == nullptr) return;
    columns_ = std::max(columns, 0);
    rows_ = std::max(rows, 0);
    const int pitch = GetPitch();
    grid_->Resize(std::max(columns_ * pitch, 1), std::max(rows_ * pitch, 1));
    CountPages();
    if (pageCount_ == 0) {
        Hide();
        return;
    }
    page_ = 0;
    DrawPage();
}

// Centres the button in its cell. With 10 columns and a pitch of 36, cell 78 is column 8, row 7,
// so its centre is 306 right of and 270 below the grid's corner. columns_ must be above 0, which
// DrawPage ensures by calling this with n above 0.
void CFacePicker::PlaceButton(ButtonControl* button, int cell, bool enabled) {
    if (button == nullptr || grid_ == nullptr) return;
    const int pitch = GetPitch();
    const int column = cell % columns_, row = cell / columns_;
    button->MoveTo(grid_->GetLeft() + column * pitch + pitch / 2.0, grid_->GetTop() + row * pitch + pitch / 2.0);
    button->Show();
    button->SetEnabled(enabled ? 1 : 0);
}

void CFacePicker::DrawPage() {
    if (grid_ == nullptr) return;
    // Faces may have been added since the last count.
    CountPages();
    grid_->Clear();
    const int pitch = GetPitch();
    const int width = columns_ * pitch, height = rows_ * pitch;
    grid_->SetTextColor(kGridLineColour, 1.0);
    // Inner lines only; the outer edge is the border, drawn last so that no picture covers it.
    for (int k = 1; k < columns_; ++k) grid_->DrawLine(k * pitch, 0, k * pitch, height - 1);
    for (int k = 1; k < rows_; ++k) grid_->DrawLine(0, k * pitch, width - 1, k * pitch);
    const int n = GetFacesPerPage();
    for (int cell = 0; cell < n; ++cell) {
        const size_t face = static_cast<size_t>(cell + n * page_);
        if (face >= faces_.size()) break;
        ImageRef image;
        // A face without a picture leaves its cell blank, yet it keeps the cell: FaceAt goes by
        // the index, so it can still be picked.
        if (GetImage(&image, ("zxfs" + faces_[face].code).c_str(), 0)->descriptor == nullptr) continue;
        // Cell 12 of a grid with 10 columns is column 2, row 1; with a pitch of 36 and a margin of
        // 2 its picture starts at (74, 38).
        grid_->DrawImage(&image, (cell % columns_) * pitch + cellMargin_, (cell / columns_) * pitch + cellMargin_,
                         cellSize_, cellSize_, 0.0, 1.0);
    }
    if (n > 0) {
        PlaceButton(previousButton_, n, page_ > 0);
        PlaceButton(nextButton_, n + 1, page_ < pageCount_ - 1);
    }
    grid_->DrawBorder(kBorderColour, 1);
    grid_->Redraw();
}

int CFacePicker::FaceAt(int x, int y) const {
    const int pitch = GetPitch();
    // Negative values must go before the division, which rounds towards 0: -5 / 36 would count as
    // column 0.
    if (pitch <= 0 || x < 0 || y < 0) return -1;
    const int column = x / pitch, row = y / pitch;
    if (column >= columns_ || row >= rows_) return -1;
    const int n = GetFacesPerPage();
    const int cell = column + columns_ * row;
    if (cell >= n) return -1;
    // At a pitch of 36 with 10 columns, the point (80, 40) is cell 12, which is face 12 on the
    // first page and 90 on the second.
    const int face = cell + n * page_;
    return face < static_cast<int>(faces_.size()) ? face : -1;
}

// The canvas and its sprite are made on the first hover and reused afterwards with a new image.
// Needs grid_, which OnHover has tested.
void CFacePicker::ShowPreview(const Face& face, int column, int row) {
    ImageRef image;
    GetImage(&image, ("zxf" + face.code).c_str(), 0);
    if (preview_ == nullptr) {
        preview_ = CreateCanvas(kPreviewSize, kPreviewSize, kGridKey);
        if (preview_ == nullptr) return;
        preview_->SetZ(grid_->GetZ() + kPreviewAboveGrid);
        grid_->AttachChild(preview_, kChildLinks);
        previewSprite_ = CreateSprite(&image);
        if (previewSprite_ != nullptr) {
            previewSprite_->SetZ(grid_->GetZ() + kSpriteAboveGrid);
            preview_->AttachChild(previewSprite_, kChildLinks);
        }
    } else if (previewSprite_ != nullptr) {
        previewSprite_->AttachImage(&image, 0);
    }
    preview_->Clear();
    preview_->SetFont(kPreviewFontSize, kPreviewFontWeight, "宋体");
    preview_->SetTextColor(kPreviewTextColour, 1.0);
    preview_->DrawText(kPreviewTextInset, kPreviewTextInset, face.text);
    preview_->DrawBorder(kBorderColour, 1);
    const double d = GetPitch();
    const double left = grid_->GetLeft(), top = grid_->GetTop();
    const double right = grid_->GetRight(), bottom = grid_->GetBottom();
    // Puts the preview's centre at the side away from the mouse. With 10 columns of 36 px, column
    // 2 sends it to 342 and column 3 to 18, where its 64 px end at 50, short of the hovered cell.
    // A grid of one or two columns has no such side, so there the row chooses between top and
    // bottom.
    double x = left + d / 2, y = top + d;
    if (columns_ > 2) {
        if (column < kLeftColumns) x = right - d / 2;
    } else if (row < 2) {
        y = bottom - d;
    }
    preview_->MoveTo(x, y);
    preview_->Show();
    preview_->Redraw();
    if (previewSprite_ != nullptr) {
        previewSprite_->MoveTo(x, y);
        previewSprite_->SetSize(kPreviewSpriteSize, kPreviewSpriteSize);
        previewSprite_->Show();
        // Ends the previous face's animation, so that two don't run on the one sprite.
        CancelObjectActions(previewSprite_->GetId());
        (void)FrameAnimAction(previewSprite_, 0, -1, 0, 0, nullptr);
    }
}

// The sprite is linked to the canvas and hides with it, but its animation has to be cancelled
// separately.
void CFacePicker::HidePreview() {
    if (previewSprite_ != nullptr) CancelObjectActions(previewSprite_->GetId());
    if (preview_ != nullptr) preview_->Hide();
}

void CFacePicker::OnHover(int x, int y) {
    if (grid_ == nullptr) return;
    const int face = FaceAt(x, y);
    const int pitch = GetPitch();
    // An empty cell, a button cell and the space outside all count as -1:
    // moving among them changes nothing either.
    if (face == hovered_) return;
    hovered_ = face;
    const int column = pitch > 0 ? std::max(x, 0) / pitch : 0, row = pitch > 0 ? std::max(y, 0) / pitch : 0;
    if (hoverFrame_ != nullptr) {
        hoverFrame_->MoveTo(grid_->GetLeft() + column * pitch + pitch / 2.0,
                            grid_->GetTop() + row * pitch + pitch / 2.0);
    }
    if (face < 0) {
        if (hoverFrame_ != nullptr) hoverFrame_->Hide();
        HidePreview();
        return;
    }
    if (hoverFrame_ != nullptr) {
        // Lifted over the grid but kept below the buttons and the preview.
        hoverFrame_->SetZ(grid_->GetZ() + kHoverAboveGrid);
        hoverFrame_->Show();
    }
    ShowPreview(faces_[static_cast<size_t>(face)], column, row);
}

// Sends the face's text to the target under `code`, then closes the picker. Without a target
// nothing is sent, but it closes all the same; a click on no face leaves it open.
void CFacePicker::Pick(int x, int y, uint32_t code) {
    const int face = FaceAt(x, y);
    if (face < 0) return;
    // A copy: the receiver may add faces or destroy the picker's children.
    const std::string text = faces_[static_cast<size_t>(face)].text;
    FacePickPlace place{face, y};
    if (SceneObject* target = FindObjectByName(kPickTarget)) {
        // Both parameters point at locals of this call, so the receiver has to copy whatever it
        // wants to keep.
        SendEvent(EngineMessage(target->GetId(), code, reinterpret_cast<uintptr_t>(text.c_str()),
                                reinterpret_cast<uintptr_t>(&place)));
    }
    if (hoverFrame_ != nullptr) hoverFrame_->Hide();
    // Otherwise the next hover over the same face would look unchanged and show neither frame nor
    // preview.
    hovered_ = -1;
    Hide();
    DrawPage();
}

void CFacePicker::OnLeftPick(int x, int y) { Pick(x, y, FRAME_EVENT_FACE_SEND); }

void CFacePicker::OnRightPick(int x, int y) { Pick(x, y, FRAME_EVENT_FACE_PICKED); }

// Stops the preview's animation first, which would otherwise go on for a sprite nobody sees.
void CFacePicker::Hide() {
    if (previewSprite_ != nullptr) CancelObjectActions(previewSprite_->GetId());
    ControlObject::Hide();
}

int CFacePicker::OnEvent(const EngineMessage& message) {
    switch (message.code) {
        case EVT_MOUSE_MOVE:
        case EVT_MOUSE_ENTER:
        case EVT_LBUTTON_DOWN:
        case EVT_RBUTTON_DOWN: {
            InputState now;
            const auto* input = reinterpret_cast<const InputState*>(message.param2);
            // The event may bring its input state along; when it doesn't, the current one is read.
            if (input == nullptr) input = GetInputState(&now);
            if (input == nullptr || grid_ == nullptr) return 1;
            // From the input's coordinates to the grid's: with the grid's left edge at 100, an x
            // of 180 becomes 80.
            const int x = input->x - static_cast<int>(grid_->GetLeft());
            const int y = input->y - static_cast<int>(grid_->GetTop());
            if (message.code == EVT_LBUTTON_DOWN) {
                OnLeftPick(x, y);
            } else if (message.code == EVT_RBUTTON_DOWN) {
                OnRightPick(x, y);
            } else {
                OnHover(x, y);
            }
            return 1;
        }
        case EVT_MOUSE_LEAVE:
            if (hoverFrame_ != nullptr) hoverFrame_->Hide();
            hovered_ = -1;
            return 1;
        case kPreviousPage:
            // The bounds are tested here too, so page_ stays in range even if the code arrives
            // while the button is disabled.
            if (page_ > 0) --page_;
            DrawPage();
            return 1;
        case kNextPage:
            if (page_ < pageCount_ - 1) ++page_;
            DrawPage();
            return 1;
        default: break;
    }
    return ControlObject::OnEvent(message);
}

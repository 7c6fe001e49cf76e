#pragma once
// The grid of chat faces the chat box opens above the face button: each cell
// a small face ("zxfs" + code), the hovered cell framed in red with a larger
// looping preview ("zxf" + code) and the face's text; a left click sends the
// face's text to "SubSystem" (FRAME_EVENT_FACE_SEND), a right click only
// inserts it (FRAME_EVENT_FACE_PICKED).
//
// Paging: every page holds columns x rows - 2 faces; its last two cells hold
// the previous-page and next-page buttons. Drawing, the page count, hover and
// both clicks use that one arrangement, so every face can be reached; pages =
// max(1, ceil(faces / n)). A grid of fewer than 3 cells has no page and stays
// hidden.
//
// Thread rule: main thread, inside the engine lock.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ControlObject.h"
#include "engine/EngineMessage.h"

class ButtonControl;
class CanvasObject;
class SpriteObject;

// The event's param2 during a pick: where the click fell.
struct FacePickPlace {
    int faceIndex = -1;
    int y = 0;  // relative to the picker's top
};

class CFacePicker : public ControlObject {
public:
    struct Face {
        std::string code;  // the image name's tail: "zxfs" + code, "zxf" + code
        std::string text;  // what a pick sends
        int value = 0;
    };

    static constexpr uint32_t kPreviousPage = 19840384;
    static constexpr uint32_t kNextPage = 19840385;
    static constexpr uint32_t kGridLineColour = 0xE1E1E1;
    static constexpr uint32_t kHoverColour = 0xFF0000;
    static constexpr int kPreviewSize = 64;
    static constexpr int kPreviewSpriteSize = 48;

    CFacePicker() = default;
    ~CFacePicker() override = default;

    void Hide() override;
    // Position and z are the grid's: the control's own are not the body's,
    // so the difference is passed on.
    void MoveTo(double x, double y) override { MoveBy(x - GetX(), y - GetY()); }
    void SetZ(double z) override { MoveZ(z - GetZ()); }
    int OnEvent(const EngineMessage& message) override;

    // Nothing unless columns and rows are both above 0.
    virtual void Create(int columns, int rows, int cellSize, int cellMargin);
    virtual void AddFace(const char* code, const char* text, int value);
    virtual void DrawPage();
    virtual void Resize(int columns, int rows);
    // x and y relative to the picker's top-left corner.
    virtual void OnHover(int x, int y);
    virtual void OnLeftPick(int x, int y);
    virtual void OnRightPick(int x, int y);

    int GetPitch() const { return cellSize_ + 2 * cellMargin_; }
    // Faces a page (0 for a grid of fewer than 3 cells).
    int GetFacesPerPage() const;
    int GetPage() const { return page_; }
    int GetPageCount() const { return pageCount_; }
    int GetHoveredIndex() const { return hovered_; }
    const std::vector<Face>& GetFaces() const { return faces_; }
    CanvasObject* GetGrid() const { return grid_; }
    CanvasObject* GetHoverFrame() const { return hoverFrame_; }
    CanvasObject* GetPreview() const { return preview_; }
    SpriteObject* GetPreviewSprite() const { return previewSprite_; }
    ButtonControl* GetPreviousButton() const { return previousButton_; }
    ButtonControl* GetNextButton() const { return nextButton_; }

private:
    // The face index under (x, y) on the current page, or -1 (outside the
    // grid, a button cell or an empty cell).
    int FaceAt(int x, int y) const;
    void CountPages();
    void Pick(int x, int y, uint32_t code);
    void ShowPreview(const Face& face, int column, int row);
    void HidePreview();
    void PlaceButton(ButtonControl* button, int cell, bool enabled);
    ButtonControl* MakePageButton(const char* image, uint32_t code);

    std::vector<Face> faces_;
    int columns_ = 0;
    int rows_ = 0;
    int cellSize_ = 0;
    int cellMargin_ = 0;
    int page_ = 0;
    int pageCount_ = 0;
    int hovered_ = -1;
    CanvasObject* grid_ = nullptr;
    CanvasObject* hoverFrame_ = nullptr;
    CanvasObject* preview_ = nullptr;
    SpriteObject* previewSprite_ = nullptr;
    ButtonControl* previousButton_ = nullptr;
    ButtonControl* nextButton_ = nullptr;
};

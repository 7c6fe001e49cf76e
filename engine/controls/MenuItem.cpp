/*
 * Paints a menu entry in one of four looks, with the caption centred on the button's canvas. Looks
 * 0, 1 and 3 clear the canvas and draw afresh, while look 2 works on the pixels the previous look
 * left. A final redraw follows whichever look was asked for.
 */
#include "engine/controls/MenuItem.h"

#include <string>

#include "engine/CanvasObject.h"

void MenuItem::Draw(int look) {
    CanvasObject* canvas = GetCanvas();
    if (canvas == nullptr) return;
    const std::string text = GetText();
    const int cx = static_cast<int>(GetWidth() * 0.5);
    const int cy = static_cast<int>(GetHeight() * 0.5);
    switch (look) {
        case 0:
            canvas->Clear();
            canvas->SetAlpha(1.0);
            canvas->SetFont(FontSize(), 400, "宋体");
            canvas->DrawTextCentered(cx, cy, text);
            break;
        case 1:
            // Stays bold until look 0 or 3 sets the normal weight again.
            canvas->SetFont(FontSize(), 700, "宋体");
            canvas->Clear();
            canvas->SetAlpha(1.0);
            canvas->DrawTextCentered(cx, cy, text);
            // Blue sits in the high byte of these colours, so 0xff0000 is the blue tint.
            canvas->Tint(0xff0000, 0.2);
            canvas->DrawBorder(0xbb5b6c, 1);
            break;
        case 2:
            canvas->SetAlpha(1.0);
            // Nothing is cleared first, so asking for this look twice inverts the pixels twice.
            canvas->InvertRect(0, 0, canvas->GetImageWidth(), canvas->GetImageHeight());
            break;
        case 3:
            canvas->Clear();
            canvas->SetFont(FontSize(), 400, "宋体");
            canvas->SetAlpha(0.3);
            canvas->DrawTextCentered(cx, cy, text);
            break;
        default: break;
    }
    canvas->Redraw();
}

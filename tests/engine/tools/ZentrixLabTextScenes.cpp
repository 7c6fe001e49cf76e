// The glyph-image text, the number display and the nine-grid frame, each as
// its own scene.
#include <memory>
#include <utility>

#include "engine/CanvasObject.h"
#include "engine/controls/NineGridFrame.h"
#include "engine/controls/NumberDisplay.h"
#include "engine/controls/SpriteFontText.h"
#include "tests/engine/tools/ZentrixLabScenes.h"

namespace lab {
namespace {

// Ten frames of w x h, frame f a bar f + 1 pixels high in a colour of its own.
ImageDescriptor DigitImage(uint16_t w, uint16_t h) {
    // The ten frames lie one below the other in a single pixel block, so frame f starts h * f rows
    // down.
    ImageDescriptor d = display_test::MakeImage(w, h, 10, 0);
    // Bars grow from the bottom row upwards: with h = 12, frame 0 fills row 11 only and frame 9
    // fills rows 2 to 11. The height has to be at least f + 1, because h - 1 - f is unsigned and
    // would wrap, leaving that frame without a bar.
    for (uint32_t f = 0; f < 10; ++f)
        for (uint32_t y = h - 1 - f; y < h; ++y)
            for (uint32_t x = 1; x + 1 < w; ++x) {
                // Four bytes per pixel. For an 8 x 12 image, frame 3 begins at x 1, y 8, which is
                // byte 4 * (1 + 8 * (8 + 36)) = 1412.
                uint8_t* p = d.pixels.get() + 4 * (x + uint32_t(w) * (y + uint32_t(h) * f));
                // The byte order is blue, green, red, alpha. Blue climbs from 40 to 220 and red
                // falls from 240 to 60 over the ten frames, so both stay within a byte.
                p[0] = uint8_t(40 + 20 * f), p[1] = 220, p[2] = uint8_t(240 - 20 * f), p[3] = 255;
            }
    return d;
}

LabScene BuildNumber(LabRig& rig) {
    // The images are registered first because the display and the lookup below find them by name.
    rig.AddImage("lab_digits", DigitImage(8, 12));
    rig.AddImage("lab_minus", display_test::MakeImage(8, 4));
    NumberDisplay* number = rig.scene->AddObject(std::make_unique<NumberDisplay>());
    number->MoveTo(400, 60);
    number->CreateDigits("lab_digits", 0);
    ImageRef minus;
    rig.scene->GetImage(&minus, "lab_minus", 0);
    number->AddGlyph("-", minus);
    // A negative start value brings both the digit image and the separately added minus glyph into
    // the first frame.
    number->SetValue(-12);
    number->Show();
    number->Redraw();
    LabScene scene;
    scene.describe = [number] {
        return "value " + std::to_string(number->GetValue()) + " width " +
               std::to_string(static_cast<int>(number->GetCanvas()->GetWidth()));
    };
    // The rig is held by reference and the display by plain pointer, so this call may run only
    // while the rig and its scene's object exist.
    scene.call = [number, &rig](const std::string& name, const std::vector<std::string>& args) {
        // Too few arguments end in the same false as an unknown name. Text that is not a number
        // makes std::stoi throw.
        if (name == "CountTo" && args.size() >= 2) {
            const EngineMessage done(rig.owner->GetId(), 8001);
            number->CountTo(std::stoi(args[0]), std::stoi(args[1]), 0, &done);
        } else if (name == "SetValue" && !args.empty()) {
            number->SetValue(std::stoi(args[0]));
        } else {
            return false;
        }
        return true;
    };
    return scene;
}

// A w x h glyph of one colour with a one-pixel transparent margin.
ImageDescriptor GlyphImage(uint16_t w, uint16_t h, uint8_t blue, uint8_t green, uint8_t red) {
    ImageDescriptor d = display_test::MakeImage(w, h, 1, 0);
    // Only the interior is painted, so a side of 2 or less leaves the glyph wholly transparent.
    // The 3 pixel wide "i" keeps a single opaque column.
    for (uint32_t y = 1; y + 1 < h; ++y)
        for (uint32_t x = 1; x + 1 < w; ++x) {
            uint8_t* p = d.pixels.get() + 4 * (x + uint32_t(w) * y);
            p[0] = blue, p[1] = green, p[2] = red, p[3] = 255;
        }
    return d;
}

// Glyph-image text anchored at (400, 300), where a cross marks the anchor:
// `call Text FLAGS TEXT` makes one with the digits, a narrow "i", a wide "W"
// and "分" (a double-byte glyph), cells of 16 x 12 and a spacing of 2.
LabScene BuildSpriteFont(LabRig& rig) {
    rig.AddImage("lab_digits", DigitImage(8, 12));
    const ImageRef narrow = rig.AddImage("lab_glyph_i", GlyphImage(3, 12, 240, 240, 240));
    const ImageRef wide = rig.AddImage("lab_glyph_w", GlyphImage(12, 12, 60, 200, 250));
    const ImageRef fen = rig.AddImage("lab_glyph_fen", GlyphImage(16, 12, 250, 120, 80));
    // Two strips, 1 x 24 and 24 x 1, share the anchor position and together form the cross.
    for (const auto& [w, h] : {std::pair{1, 24}, std::pair{24, 1}}) {
        CanvasObject* line = rig.scene->CreateCanvas(w, h, 0x0000ff);
        line->MoveTo(400, 300);
        line->SetZ(10);
        line->Show();
        line->Redraw();
    }
    // The text does not exist until the first `call Text`, and both lambdas need to see it then.
    // They share this one cell; a plain pointer captured by value would stay null in describe for
    // good.
    auto text = std::make_shared<SpriteFontText*>(nullptr);
    LabScene scene;
    scene.describe = [text] {
        if (*text == nullptr) return std::string("no text");
        const CanvasObject* canvas = (*text)->GetCanvas();
        return "left " + std::to_string(static_cast<int>(canvas->GetLeft())) + " width " +
               std::to_string(static_cast<int>(canvas->GetWidth()));
    };
    scene.call = [text, narrow, wide, fen, &rig](const std::string& name, const std::vector<std::string>& args) {
        // A scene makes one text only, so a second `call Text` returns false and leaves the first
        // in place.
        if (name != "Text" || args.size() < 2 || *text != nullptr) return false;
        SpriteFontText* t = rig.scene->AddObject(std::make_unique<SpriteFontText>());
        // The flags come straight from the script. The table's "fixed" and "proportional" shots
        // draw the same string with 1 and 17, which differ in the bit worth 16.
        t->Create(16, 12, static_cast<uint32_t>(std::stoul(args[0])));
        t->MoveTo(400, 300);
        // Ten characters for the ten frames of the image, in frame order.
        t->LoadGlyphs("0123456789", "lab_digits");
        t->AddGlyph("i", narrow);
        t->AddGlyph("W", wide);
        t->AddGlyph("分", fen);
        t->SetSpacing(2);
        // The text is set once glyphs and spacing are in place. The table's "1x2" contains an x,
        // for which no glyph is added here.
        t->SetText(args[1].c_str());
        t->Show();
        t->Redraw();
        *text = t;
        return true;
    };
    return scene;
}

LabScene BuildNineGrid(LabRig& rig) {
    const ImageRef image = rig.AddImage("lab_frame", MakeFrameTemplate());
    NineGridFrame* frame = rig.scene->AddObject(std::make_unique<NineGridFrame>());
    frame->CreateWithColor(&image, 0x604020, 200, 100);
    frame->MoveTo(560, 420);
    frame->SetTitle("Title");
    frame->Show();
    frame->Redraw();
    LabScene scene;
    // Outer size and client rectangle are read afresh each time, so a SetClientSize call shows its
    // effect on both.
    scene.describe = [frame] {
        const Rect c = frame->GetClientRect();
        return std::to_string(static_cast<int>(frame->GetWidth())) + "x" +
               std::to_string(static_cast<int>(frame->GetHeight())) + " client (" + std::to_string(c.left) + ", " +
               std::to_string(c.top) + ", " + std::to_string(c.right) + ", " + std::to_string(c.bottom) + ")";
    };
    scene.call = [frame](const std::string& name, const std::vector<std::string>& args) {
        if (name != "SetClientSize" || args.size() < 2) return false;
        frame->SetClientSize(std::stoi(args[0]), std::stoi(args[1]));
        return true;
    };
    return scene;
}

// These constructors run during static initialization and fill the scene map before main looks at
// it. Names must be unique across the scene sources, since a later registration under the same
// name replaces the earlier one.
const LabSceneRegistration kSpriteFont("spritefont", BuildSpriteFont);
const LabSceneRegistration kNumber("number", BuildNumber);
const LabSceneRegistration kNineGrid("ninegrid", BuildNineGrid);

}  // namespace
}  // namespace lab

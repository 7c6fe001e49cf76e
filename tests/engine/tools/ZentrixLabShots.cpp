// The table of widget frame dumps: each look of each widget scene and the
// steps that bring it about.
#include "tests/engine/tools/ZentrixLabShots.h"

namespace lab {

// The table is built on the first call and lives until the program ends, so references and
// pointers into it stay valid. Each row stands alone: its steps run on a freshly built scene, so a
// later look repeats what an earlier one needs. "caption2" calls Caption, moves the mouse and
// presses, although "caption1" already did the first two. Empty steps mean the look straight after
// building.
const std::vector<LabShot>& LabShots() {
    // The four strings fill LabShot by position: scene, state, golden, steps. They share one type,
    // so a swapped pair still compiles. Scene and call names must match those the scene sources
    // register and handle. In "scrollbar middle" the step passes position 150, visible 100 and
    // total 400: the position can run over 400 - 100 = 300, and 150 is half of that.
    static const std::vector<LabShot> shots = {
        // The image button's four frames, bare and with a caption.
        {"button", "0", "button_0.png", ""},
        {"button", "1", "button_1.png", "move 100 100"},
        {"button", "2", "button_2.png", "move 100 100\ndown"},
        {"button", "3", "button_3.png", "call SetEnabled 0"},
        {"button", "caption0", "button_caption_0.png", "call Caption"},
        {"button", "caption1", "button_caption_1.png", "call Caption\nmove 100 100"},
        {"button", "caption2", "button_caption_2.png", "call Caption\nmove 100 100\ndown"},
        {"button", "caption3", "button_caption_3.png", "call Caption\ncall SetEnabled 0"},
        {"checkbox", "0", "checkbox_0.png", ""},
        {"checkbox", "1", "checkbox_1.png", "move 50 50\ndown\nup"},
        // Text buttons and menu items: plain, hovered, pressed, disabled.
        {"textbutton", "0", "textbutton_0.png", ""},
        {"textbutton", "1", "textbutton_1.png", "move 200 100"},
        {"textbutton", "2", "textbutton_2.png", "move 200 100\ndown"},
        {"textbutton", "3", "textbutton_3.png", "call SetEnabled 0"},
        {"menuitem", "0", "menuitem_0.png", ""},
        {"menuitem", "1", "menuitem_1.png", "move 300 200"},
        {"menuitem", "2", "menuitem_2.png", "move 300 200\ndown"},
        {"menuitem", "3", "menuitem_3.png", "move 300 200\ncall SetEnabled 0\nmove 300 201"},
        {"popupmenu", "shown", "popupmenu.png", ""},
        {"tooltip", "shown", "tooltip.png", "move 200 200\nwait 200"},
        // Glyph-image text against a marker at its anchor (400, 300).
        {"spritefont", "fixed", "spritefont_fixed.png", "call Text 1 i20W"},
        {"spritefont", "proportional", "spritefont_proportional.png", "call Text 17 i20W"},
        {"spritefont", "anchor1", "spritefont_anchor1.png", "call Text 1 123"},
        {"spritefont", "anchor4", "spritefont_anchor4.png", "call Text 4 123"},
        {"spritefont", "centre", "spritefont_centre.png", "call Text 0 123"},
        {"spritefont", "gbk", "spritefont_gbk.png", "call Text 1 12分3"},
        {"spritefont", "gap", "spritefont_gap.png", "call Text 1 1x2"},
        {"number", "minus12", "number_minus12.png", ""},
        {"scrollbar", "top", "scrollbar_top.png", ""},
        {"scrollbar", "middle", "scrollbar_middle.png", "call SetScroll 150 100 400"},
        {"scrollbar", "full", "scrollbar_full.png", "call SetScroll 0 400 400"},
        {"scrollbar", "skinned", "scrollbar_skinned.png", "call Skin"},
        {"scrollbar", "skinned_hover", "scrollbar_skinned_hover.png", "call Skin\nmove 200 64"},
        {"scrollbar", "skinned_pressed", "scrollbar_skinned_pressed.png", "call Skin\nmove 200 64\ndown"},
        {"hscrollbar", "plain", "hscrollbar_plain.png", ""},
        {"hscrollbar", "skinned", "hscrollbar_skinned.png", "call Skin\ncall SetScroll 75 50 200"},
        {"messagebox", "3", "messagebox_3.png", ""},
        {"messagebox", "2", "messagebox_2.png", "wait 1000"},
        {"systemboxes", "message", "system_message.png", "call ShowMessageText 5\nwait 400"},
        {"systemboxes", "board", "system_board.png", "call ShowSystemBoard 2\nwait 400"},
        {"systemboxes", "details", "system_details.png", "call ShowSystemDetails\nwait 400"},
        {"systemboxes", "note", "system_note.png", "call ShowSystemNote 1\nwait 1000"},
        {"progressbar", "0", "progressbar_0.png", "call SetLabel 50%"},
        {"progressbar", "0.5", "progressbar_05.png", "call SetLabel 50%\ncall SetPosition 0.5"},
        {"progressbar", "1.5", "progressbar_15.png", "call SetLabel 50%\ncall SetPosition 1.5"},
        {"progressbar", "-0.2", "progressbar_m02.png", "call SetLabel 50%\ncall SetPosition -0.2"},
        {"ninegrid", "200x100", "ninegrid.png", ""},
    };
    return shots;
}

// Both fields have to match, since a state such as "0" occurs under several widgets. States are
// compared as text: "0.5" finds the progress bar row, "0.50" finds nothing.
const LabShot* FindLabShot(const std::string& widget, const std::string& state) {
    // The loop variable has to be a reference: its address is returned, and a copy would be gone
    // by then.
    for (const LabShot& shot : LabShots()) {
        if (shot.widget == widget && shot.state == state) return &shot;
    }
    // Null stands for an unknown pair, so the caller must test the result before using it.
    return nullptr;
}

}  // namespace lab

#pragma once
// A vertical list of menu items on a bordered canvas that hides itself (and
// its items) when it loses the keyboard focus. The owner shows it and gives
// it the focus; choosing an item sends that item's click message.
//
// Construct, add to a scene, then Create.
#include <cstddef>
#include <cstdint>

#include "engine/ControlObject.h"

class CanvasObject;
class MenuItem;

// Items follow the menu's moves, visibility, redraws and z, but are not
// destroyed with it: the menu's scene owns them.
inline constexpr uint32_t kMenuItemLinks = 0x198020;

class PopupMenu : public ControlObject {
public:
    PopupMenu() = default;
    ~PopupMenu() override = default;

    virtual void Create(int width, int itemHeight, int fontSize, uint32_t background);
    // The fourth word is accepted and ignored.
    virtual MenuItem* AddItem(const char* text, const EngineMessage* click, uint32_t textColor, uint32_t unused);
    // Enables or disables every item whose click binding has this target and code.
    virtual void EnableItemsByMessage(uint32_t target, uint32_t code, int on);
    virtual void Layout();
    virtual MenuItem* GetItemAt(size_t index) const;
    virtual MenuItem* FindItemByText(const char* text) const;

    int GetMargin() const { return margin_; }
    // Takes one of the menu's items out of its list (the caller destroys it)
    // and lays the rest out again; false for an item not in the list.
    bool UnlinkItem(MenuItem* item);

private:
    int width_ = 0;
    int itemHeight_ = 0;
    int fontSize_ = 12;
    int margin_ = 2;
    MenuItem* first_ = nullptr;       // not owned
    CanvasObject* canvas_ = nullptr;  // the body
};

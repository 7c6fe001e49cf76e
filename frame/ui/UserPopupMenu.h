#pragma once
// The frame's popup menu with richer items than the engine's: each item may
// carry an icon at its left, a two-tone line under it, its own colours for
// the normal, hover and pressed looks, a bold face and a text position. The
// user list's and the input bar's menus are built on it.
//
// Construct, add to a scene, then Create (the engine menu's), then AddItem.
//
// Thread rule: main thread, inside the engine lock.
#include <cstddef>
#include <cstdint>

#include "engine/ControlObject.h"
#include "engine/ImageRef.h"
#include "engine/controls/PopupMenu.h"
#include "engine/controls/TextButton.h"

class CanvasObject;

class CUserMenuItem : public TextButton {
public:
    static constexpr int kMaxIconSize = 24;

    // The looks: 0 normal, 1 hover, 2 pressed, 3 disabled.
    void Draw(int look) override;
    void SetTextColor(uint32_t colour) override;

    // Slot order.
    virtual void SetIcon(const ImageRef& icon) { icon_ = icon; }
    virtual void SetSeparator(bool on);
    // Taken only when positive; returns the current x.
    virtual int SetTextX(int x);
    virtual void SetBold(bool on) { isBold_ = on; }
    virtual void SetColors(uint32_t normal, uint32_t hover, uint32_t pressed);
    virtual void SetSeparatorColors(uint32_t upper, uint32_t lower);
    virtual void SetSeparatorInset(int pixels) { separatorInset_ = pixels; }
    // The icon's height from 1 to 23, else kMaxIconSize.
    virtual int GetIconSize() const;

    CUserMenuItem* GetNext() const { return next_; }
    void SetNext(CUserMenuItem* next) { next_ = next; }
    bool HasSeparator() const { return hasSeparator_; }
    bool IsBold() const { return isBold_; }
    int GetTextX() const { return textX_; }
    uint32_t GetItemTextColor() const { return textColor_; }
    bool HasIcon() const { return icon_.height > 0; }

private:
    CUserMenuItem* next_ = nullptr;  // not owned: the menu's scene owns the items
    bool hasSeparator_ = false;
    ImageRef icon_{};
    int textX_ = 40;
    int separatorInset_ = 4;
    uint32_t textColor_ = 0;
    uint32_t normalBack_ = 0xF0F0F0;
    uint32_t hoverBack_ = 0xCBDADC;
    uint32_t pressedBack_ = 0;  // 0: the pressed look inverts the picture instead
    uint32_t separatorUpper_ = 0xA0A0A0;
    uint32_t separatorLower_ = 0xFFFFFF;
    bool isBold_ = false;
};

// Built like the engine's PopupMenu (a bordered body that hides the menu when
// it loses the keyboard focus, always on top), with its own kind of items.
class CUserPopupMenu : public ControlObject {
public:
    // Slot order. The fourth word of AddItem is accepted and ignored.
    virtual void Create(int width, int itemHeight, int fontSize, uint32_t background);
    virtual CUserMenuItem* AddItem(const char* text, const EngineMessage* click, uint32_t textColor, uint32_t reserved,
                                   bool bold);
    // The last item gets a line under it; false when there is none.
    virtual bool AddSeparator();
    // Every item whose click message has this target and code.
    virtual void SetEnabledByMessage(uint32_t target, uint32_t code, bool enabled);
    virtual void Layout();
    virtual CUserMenuItem* GetItem(size_t index) const;
    virtual CUserMenuItem* FindItemByText(const char* text) const;
    virtual void SetItemColors(uint32_t normal, uint32_t hover, uint32_t pressed);
    virtual void SetBorder(uint32_t colour);
    virtual void SetSeparatorColors(uint32_t upper, uint32_t lower);
    virtual void SetSeparatorInset(int pixels);
    // Each item's text centred by its byte count at the menu's font size.
    virtual void CenterTexts();

    int GetItemWidth() const { return width_; }
    int GetItemHeight() const { return itemHeight_; }
    int GetMenuMargin() const { return margin_; }

private:
    template <typename Change>
    void ForEachItem(Change change);

    int width_ = 0;
    int itemHeight_ = 0;
    int fontSize_ = 12;
    int margin_ = 2;
    CUserMenuItem* first_ = nullptr;  // not owned
    CanvasObject* canvas_ = nullptr;  // the body
};

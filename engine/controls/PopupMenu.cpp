/*
 * Keeps menu items in a singly linked list and stacks them from top to bottom on a canvas that
 * grows with their number. AddItem and UnlinkItem change the list and then call Layout, which
 * resizes the canvas and places the items again. List order is therefore screen order. The items
 * are separate scene objects tied to the menu by links.
 */
#include "engine/controls/PopupMenu.h"

#include <cstring>

#include "engine/CanvasObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/MenuItem.h"

void PopupMenu::Create(int width, int itemHeight, int fontSize, uint32_t background) {
    width_ = width;
    itemHeight_ = itemHeight;
    fontSize_ = fontSize;
    // One item high for now; Layout sets the real size once there are items.
    canvas_ = CreateCanvas(width, itemHeight, background);
    if (canvas_ != nullptr) SetBody(canvas_, kWidgetBodyLinks);
    SetEventReceiver(1);
    // The menu sends the hide event to itself when it loses the focus.
    BindEvent(EVT_FOCUS_LOST, GetId(), EVT_HIDE);
    SetAlwaysOnTop();
}

MenuItem* PopupMenu::AddItem(const char* text, const EngineMessage* click, uint32_t textColor, uint32_t) {
    // A menu without a scene of its own serves as the scene for its items.
    SceneObject* scene = GetScene() != nullptr ? GetScene() : this;
    MenuItem* item = scene->AddObject(std::make_unique<MenuItem>());
    if (item == nullptr) return nullptr;
    item->Create(text, width_, itemHeight_, fontSize_, 0xffffff, 0, click);
    item->SetZ(GetZ() + 0.01);
    item->SetTextColor(textColor);
    AttachChild(item, kMenuItemLinks);
    if (first_ == nullptr) {
        first_ = item;
    } else {
        // Walks to the tail so that the new item appears at the bottom.
        MenuItem* last = first_;
        while (last->GetNext() != nullptr) last = last->GetNext();
        last->SetNext(item);
    }
    Layout();
    return item;
}

void PopupMenu::EnableItemsByMessage(uint32_t target, uint32_t code, int on) {
    for (MenuItem* item = first_; item != nullptr; item = item->GetNext()) {
        // A click binding on the item itself names the choice; without one, its click message does.
        const EngineMessage* binding = item->FindEventBinding(EVT_CLICK);
        if (binding == nullptr) binding = &item->GetClickMessage();
        if (binding->target == target && binding->code == code) item->SetEnabled(on);
    }
}

void PopupMenu::Layout() {
    // An empty menu hides itself, also when UnlinkItem has just taken out the last item.
    if (first_ == nullptr) {
        Hide();
        Redraw();
        return;
    }
    int count = 0;
    for (MenuItem* item = first_; item != nullptr; item = item->GetNext()) ++count;
    // Three items of 100 x 20 with a margin of 2 give a canvas of 104 x 64.
    const int height = count * itemHeight_ + 2 * margin_;
    const int width = width_ + 2 * margin_;
    if (canvas_ != nullptr) {
        canvas_->Resize(width, height);
        canvas_->SetSize(width, height);
        canvas_->Clear();
        canvas_->DrawBorder(0, 1);
    }
    SceneObject* body = GetBody();
    // Items are placed by their middle, and the + 1 rounds an odd half up. For items of 100 x 20
    // and a margin of 2 the first lies at 52, 12 from the body's corner and the next at 52, 32.
    const int x = static_cast<int>(body->GetLeft() + (width_ + 1) / 2 + margin_);
    int y = static_cast<int>(body->GetTop() + (itemHeight_ + 1) / 2 + margin_);
    for (MenuItem* item = first_; item != nullptr; item = item->GetNext()) {
        item->MoveTo(x, y);
        item->Redraw();
        y += itemHeight_;
    }
}

MenuItem* PopupMenu::GetItemAt(size_t index) const {
    MenuItem* item = first_;
    // An index past the end runs off the list and gives null.
    for (size_t i = 0; item != nullptr && i < index; ++i) item = item->GetNext();
    return item;
}

MenuItem* PopupMenu::FindItemByText(const char* text) const {
    if (text == nullptr) return nullptr;
    for (MenuItem* item = first_; item != nullptr; item = item->GetNext()) {
        if (item->GetText() == text) return item;
    }
    return nullptr;
}

bool PopupMenu::UnlinkItem(MenuItem* item) {
    if (item == nullptr || first_ == nullptr) return false;
    if (item == first_) {
        first_ = item->GetNext();
    } else {
        // Finds the item's predecessor; for a stranger the walk stops at the last item, whose next
        // is null, and the list stays unchanged.
        MenuItem* before = first_;
        while (before->GetNext() != nullptr && before->GetNext() != item) before = before->GetNext();
        if (before->GetNext() != item) return false;
        before->SetNext(item->GetNext());
    }
    // Cleared so that the removed item no longer leads into the menu's list; detaching it ends its
    // following of the menu.
    item->SetNext(nullptr);
    DetachChild(item->GetId());
    Layout();
    return true;
}

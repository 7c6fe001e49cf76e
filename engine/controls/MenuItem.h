#pragma once
// A text button drawn as an entry of a popup menu, linked to the next entry
// of its menu.
#include "engine/controls/TextButton.h"

class MenuItem : public TextButton {
public:
    MenuItem() = default;
    ~MenuItem() override = default;

    // 0 plain, 1 bold with a blue tint and a border, 2 inverted, 3 faded to 0.3.
    void Draw(int look) override;

    MenuItem* GetNext() const { return next_; }
    void SetNext(MenuItem* next) { next_ = next; }

private:
    MenuItem* next_ = nullptr;  // not owned: the menu's scene owns every item
};

#pragma once
// A rectangle-bearing container with layout hooks: the base of the scenes and
// bars of the layers above. The host window lays its root scene out at start
// and after each resize and hands it the data other programs copy to it.
#include <cstddef>
#include <cstdint>

#include "engine/EngineObject.h"
#include "engine/Rect.h"

// Data another program copied to the window.
struct CopyData {
    uintptr_t data = 0;  // the sender's word
    uint32_t size = 0;   // bytes at `bytes`
    const void* bytes = nullptr;
};

class PanelObject : public EngineObject {
public:
    PanelObject() = default;
    ~PanelObject() override = default;

    // Derived scenes place their parts for the current rect or window size.
    virtual void OnLayout() {}
    // Derived scenes act when the client is ready to enter the table.
    virtual void OnReady() {}
    virtual void OnCopyData(const CopyData* data) { (void)data; }
    // Stores the rect, then lays out.
    virtual void SetRect(const Rect* rect);
    virtual void GetRect(Rect* out) const;

private:
    Rect rect_;
};

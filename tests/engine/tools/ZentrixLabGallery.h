#pragma once
// The widget gallery: every widget of the engine in at least two states on
// one 800 x 600 frame of a lab rig, with a probe that records what they send.
// zentrix-lab shows it (`zentrix-lab gallery`), and the widget storm test
// runs random input over it.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/engine/tools/ZentrixLabRig.h"

class ControlObject;

namespace lab {

// What a gallery widget is, for code that treats kinds differently.
enum class GalleryKind {
    Button,
    TextButton,
    CheckBox,
    PopupMenu,
    Tooltip,
    SpriteText,
    Number,
    ScrollBar,
    ProgressBar,
    MessageBox,
    NineGrid,
};

struct GalleryWidget {
    GalleryKind kind;
    int serial;             // the param1 of what it sends (boxes: of OK and Cancel alike)
    ControlObject* widget;  // not owned; valid only while IsAlive says so
    uint32_t id;
};

// One message that reached a probe: the engine time, the code, the sender's
// serial and, for the bars, the value they reported.
struct GalleryRecord {
    uint32_t timeMs;
    uint32_t code;
    int serial;
    double value;
};

// Codes the gallery's widgets send to its probe.
inline constexpr uint32_t kGalleryClick = 9101;
inline constexpr uint32_t kGalleryChecked = 9102;
inline constexpr uint32_t kGalleryUnchecked = 9103;
inline constexpr uint32_t kGalleryMenuItem = 9104;
inline constexpr uint32_t kGalleryBoxOk = 9105;
inline constexpr uint32_t kGalleryBoxCancel = 9106;
inline constexpr uint32_t kGalleryCountDone = 9107;
inline constexpr uint32_t kGalleryAnimated = 9108;

class Gallery {
public:
    explicit Gallery(LabRig& rig);
    Gallery(const Gallery&) = delete;
    Gallery& operator=(const Gallery&) = delete;

    // Places one more set of the widgets (the first call also loads their
    // images) and the engine's system boxes.
    void Build();
    // A message box of the engine's own, centred, with both buttons.
    void ShowSystemMessage(int seconds);
    bool IsAlive(const GalleryWidget& w) const;

    const std::vector<GalleryWidget>& Widgets() const { return widgets_; }
    std::vector<GalleryRecord>& Records() { return records_; }
    uint32_t ProbeId() const { return probeId_; }
    int NextSerial() { return nextSerial_++; }

private:
    void LoadImages();
    GalleryWidget& Add(GalleryKind kind, ControlObject* widget, int serial);
    // A probe for one sender; bars report a value through param1.
    uint32_t NewProbe(int serial);
    EngineMessage To(uint32_t code, int serial) const;

    void AddButtons();
    void AddTextButtons();
    void AddCheckBoxes();
    void AddPopupMenu();
    void AddTooltip();
    void AddSpriteText();
    void AddScrollBars();
    void AddProgressBars();
    void AddMessageBox();
    void AddNineGrid();
    void AddSystemBoxes();

    LabRig& rig_;
    std::vector<GalleryWidget> widgets_;
    std::vector<GalleryRecord> records_;
    uint32_t probeId_ = 0;
    int nextSerial_ = 1;
    bool imagesLoaded_ = false;
};

// zentrix-lab gallery [--window] [--dump FILE.png] [--seconds S]
int RunGallery(const std::vector<std::string>& args);

}  // namespace lab

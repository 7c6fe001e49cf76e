// The widget gallery and the `zentrix-lab gallery` command. Headless, the
// gallery is built on the manual clock and its frame dumped; with --window the
// same frame is also shown in a real window, which says "ready" once the
// screen holds it and then stays until it is killed or its time is up.
#include "tests/engine/tools/ZentrixLabGallery.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/CheckBoxControl.h"
#include "engine/controls/MenuItem.h"
#include "engine/controls/MessageBoxObject.h"
#include "engine/controls/NineGridFrame.h"
#include "engine/controls/NumberDisplay.h"
#include "engine/controls/PopupMenu.h"
#include "engine/controls/ProgressBar.h"
#include "engine/controls/ScrollBarControl.h"
#include "engine/controls/SpriteFontText.h"
#include "engine/controls/TextButton.h"
#include "engine/controls/TooltipControl.h"
#include "platform/MessageBoxSdl.h"
#include "platform/WindowMessages.h"
#include "platform/WindowSurface.h"

namespace lab {
namespace {

// Records what one sender sends. Bars pass their values behind param1, valid
// only during the call; everything else names its sender in param1.
class GalleryProbe : public EngineObject {
public:
    GalleryProbe(std::vector<GalleryRecord>& records, int serial) : records_(records), serial_(serial) {}
    int OnEvent(const EngineMessage& m) override {
        GalleryRecord r{GetTime(), m.code, serial_, 0.0};
        if (m.code == EVT_SCROLL_CHANGED || m.code == EVT_VALUE_CHOSEN) {
            r.value = m.param1 != 0 ? *reinterpret_cast<const double*>(m.param1) : -1.0;
        } else if (serial_ == 0) {
            r.serial = static_cast<int>(m.param1);
        }
        records_.push_back(r);
        return 1;
    }

private:
    // The gallery's. Probes write only while the engine ticks or takes input,
    // which ends before the gallery goes, though the probes themselves live
    // on until the rig unloads its modules.
    std::vector<GalleryRecord>& records_;
    int serial_;  // 0: the sender is named by param1
};

// `frames` glyphs of w x h: glyph f has f + 1 vertical strokes, in a colour
// of its own, so that every character of a text can be told apart.
ImageDescriptor StrokeGlyphs(uint16_t w, uint16_t h, uint16_t frames) {
    ImageDescriptor d = display_test::MakeImage(w, h, frames, 0);
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t stroke = 0; stroke <= f && 2 * stroke + 1 < w; ++stroke)
            for (uint32_t y = 1; y + 1 < h; ++y) {
                uint8_t* p = d.pixels.get() + 4 * (2 * stroke + 1 + uint32_t(w) * (y + uint32_t(h) * f));
                p[0] = uint8_t(250 - 20 * f), p[1] = uint8_t(120 + 12 * f), p[2] = 230, p[3] = 255;
            }
    return d;
}

// An opaque w x h image of one colour (0xRRGGBB).
ImageDescriptor SolidImage(uint16_t w, uint16_t h, uint32_t colour) {
    ImageDescriptor d = display_test::MakeImage(w, h);
    for (uint32_t i = 0; i < uint32_t(w) * h; ++i) {
        uint8_t* p = d.pixels.get() + 4 * i;
        p[0] = uint8_t(colour), p[1] = uint8_t(colour >> 8), p[2] = uint8_t(colour >> 16);
    }
    return d;
}

constexpr uint32_t kPanelColour = 0x2a3f55;

}  // namespace

Gallery::Gallery(LabRig& rig) : rig_(rig) {}

bool Gallery::IsAlive(const GalleryWidget& w) const {
    return rig_.scene->FindObjectById(w.id) == static_cast<SceneObject*>(w.widget);
}

GalleryWidget& Gallery::Add(GalleryKind kind, ControlObject* widget, int serial) {
    widgets_.push_back(GalleryWidget{kind, serial, widget, widget->GetId()});
    return widgets_.back();
}

uint32_t Gallery::NewProbe(int serial) {
    GalleryProbe* probe = rig_.scene->AddObject(std::make_unique<GalleryProbe>(records_, serial));
    probe->EnableInput(0);
    return probe->GetId();
}

EngineMessage Gallery::To(uint32_t code, int serial) const {
    return EngineMessage(probeId_, code, static_cast<uintptr_t>(serial), 0);
}

void Gallery::LoadImages() {
    rig_.AddImage("gallery_button", MakeButtonImage(48, 30));
    rig_.AddImage("gallery_check", MakeButtonImage(16, 16, 2));
    rig_.AddImage("gallery_glyphs", StrokeGlyphs(12, 14, 5));
    rig_.AddImage("gallery_digits", StrokeGlyphs(10, 14, 10));
    rig_.AddImage("gallery_minus", SolidImage(8, 3, 0xe0f0ff));
    rig_.AddImage("gallery_pbback", MakeButtonImage(200, 16, 1));
    rig_.AddImage("gallery_pbfill", MakeButtonImage(200, 16, 3));
    rig_.AddImage("gallery_pbhead", MakeButtonImage(8, 16, 4));
    rig_.AddImage("gallery_frame", MakeFrameTemplate());
    probeId_ = NewProbe(0);
    imagesLoaded_ = true;
}

void Gallery::Build() {
    if (!imagesLoaded_) LoadImages();
    AddButtons();
    AddTextButtons();
    AddCheckBoxes();
    AddPopupMenu();
    AddTooltip();
    AddSpriteText();
    AddScrollBars();
    AddProgressBars();
    AddMessageBox();
    AddNineGrid();
    AddSystemBoxes();
}

// Normal, disabled and latched, each with a caption.
void Gallery::AddButtons() {
    ImageRef image;
    rig_.scene->GetImage(&image, "gallery_button", 0);
    const char* captions[] = {"开始", "准备", "托管"};
    for (int i = 0; i < 3; ++i) {
        ButtonControl* button = rig_.scene->AddObject(std::make_unique<ButtonControl>());
        const int serial = NextSerial();
        const EngineMessage click = To(kGalleryClick, serial);
        button->Create(&image, &click, BTN_ENTER_KEY, OBJ_PIXEL_HIT);
        button->SetStateSound(BTN_SOUND_ENTER, "SndTouchButton");
        button->SetStateSound(BTN_SOUND_PRESS, "SndHitButton");
        button->SetHandCursor(1);
        button->MoveTo(150 + 56 * i, 40);
        button->SetText(captions[i], 0xffffff, 12);
        button->Show();
        if (i == 1) button->SetEnabled(0);
        if (i == 2) button->SetLatched(1);
        button->Redraw();
        Add(GalleryKind::Button, button, serial);
    }
}

// Normal, hovered (drawn in that look) and disabled.
void Gallery::AddTextButtons() {
    const char* captions[] = {"确定", "悬停", "取消"};
    for (int i = 0; i < 3; ++i) {
        TextButton* button = rig_.scene->AddObject(std::make_unique<TextButton>());
        const int serial = NextSerial();
        const EngineMessage click = To(kGalleryClick, serial);
        button->Create(captions[i], 60, 24, 12, 0xffffff, 0x102030, &click);
        button->MoveTo(340 + 68 * i, 40);
        button->Show();
        if (i == 1) button->Draw(1);
        if (i == 2) button->SetEnabled(0);
        button->Redraw();
        Add(GalleryKind::TextButton, button, serial);
    }
}

void Gallery::AddCheckBoxes() {
    ImageRef image;
    rig_.scene->GetImage(&image, "gallery_check", 0);
    for (int state = 0; state < 2; ++state) {
        CheckBoxControl* box = rig_.scene->AddObject(std::make_unique<CheckBoxControl>());
        const int serial = NextSerial();
        box->Create(&image, state);
        box->SetCheckedMessage(To(kGalleryChecked, serial));
        box->SetUncheckedMessage(To(kGalleryUnchecked, serial));
        box->MoveTo(560 + 28 * state, 40);
        box->Show();
        box->Redraw();
        Add(GalleryKind::CheckBox, box, serial);
    }
}

// Three items, the middle one disabled.
void Gallery::AddPopupMenu() {
    PopupMenu* menu = rig_.scene->AddObject(std::make_unique<PopupMenu>());
    menu->Create(90, 20, 12, 0xffffff);
    menu->MoveTo(175, 150);
    const int serial = NextSerial();
    const char* texts[] = {"出牌", "提示", "认输"};
    for (int i = 0; i < 3; ++i) {
        const EngineMessage click(probeId_, kGalleryMenuItem + 100 * static_cast<uint32_t>(i),
                                  static_cast<uintptr_t>(serial), 0);
        menu->AddItem(texts[i], &click, 0, 0);
    }
    menu->EnableItemsByMessage(probeId_, kGalleryMenuItem + 100, 0);
    menu->Show();
    menu->Redraw();
    Add(GalleryKind::PopupMenu, menu, serial);
}

// A target with its tooltip shown (the pointer rests on it) and one whose
// tooltip is hidden.
void Gallery::AddTooltip() {
    for (int i = 0; i < 2; ++i) {
        CanvasObject* target = rig_.scene->CreateCanvas(56, 20, i == 0 ? 0x806020 : 0x208060);
        target->MoveTo(660 + 64 * i, 100);
        target->EnableInput(1);
        target->Show();
        target->Redraw();
        TooltipControl* tip = rig_.scene->AddObject(std::make_unique<TooltipControl>());
        tip->AttachTo(target, i == 0 ? "提示：出一对" : "0123456789", 120);
        tip->Hide();
        tip->Redraw();
        Add(GalleryKind::Tooltip, tip, NextSerial());
    }
}

// Glyph text in fixed cells and proportional, left- and right-anchored, and
// number displays showing -12 and a count.
void Gallery::AddSpriteText() {
    const uint32_t flags[] = {SFT_ANCHOR_LEFT, SFT_PROPORTIONAL | SFT_ANCHOR_RIGHT};
    for (int i = 0; i < 2; ++i) {
        SpriteFontText* text = rig_.scene->AddObject(std::make_unique<SpriteFontText>());
        text->MoveTo(i == 0 ? 300 : 460, 140);
        text->Create(16, 14, flags[i]);
        text->LoadGlyphs("ABCDE", "gallery_glyphs");
        text->SetText(i == 0 ? "ABCDE" : "EDCBA");
        text->Show();
        text->Redraw();
        Add(GalleryKind::SpriteText, text, NextSerial());
    }
    ImageRef minus;
    rig_.scene->GetImage(&minus, "gallery_minus", 0);
    for (int i = 0; i < 2; ++i) {
        NumberDisplay* number = rig_.scene->AddObject(std::make_unique<NumberDisplay>());
        number->MoveTo(i == 0 ? 300 : 460, 175);
        number->CreateDigits("gallery_digits", i == 0 ? SFT_ANCHOR_LEFT : SFT_ANCHOR_RIGHT);
        number->AddGlyph("-", minus);
        number->SetValue(i == 0 ? -12 : 2026);
        number->Show();
        number->Redraw();
        Add(GalleryKind::Number, number, NextSerial());
    }
}

// A vertical bar at the top and one in the middle, a horizontal one at the
// end and one showing everything.
void Gallery::AddScrollBars() {
    struct Bar {
        bool vertical;
        int x, y;
        double position, visible, total;
    };
    const Bar bars[] = {
        {true, 530, 190, 0, 100, 400},
        {true, 556, 190, 150, 100, 400},
        {false, 690, 150, 150, 50, 200},
        {false, 690, 180, 0, 200, 200},
    };
    for (const Bar& b : bars) {
        ScrollBarControl* bar = rig_.scene->AddObject(std::make_unique<ScrollBarControl>());
        const int serial = NextSerial();
        if (b.vertical) {
            bar->Create(NewProbe(serial), 16, 100, 1, 0);
        } else {
            bar->Create(NewProbe(serial), 200, 16, 0, 0);
        }
        bar->MoveTo(b.x, b.y);
        bar->Show();
        bar->SetScroll(b.position, b.visible, b.total, 10);
        Add(GalleryKind::ScrollBar, bar, serial);
    }
}

// A draggable bar with a head at 0.35 and a full one with a label.
void Gallery::AddProgressBars() {
    ImageRef back, fill, head;
    rig_.scene->GetImage(&back, "gallery_pbback", 0);
    rig_.scene->GetImage(&fill, "gallery_pbfill", 1);
    rig_.scene->GetImage(&head, "gallery_pbhead", 3);
    const double positions[] = {0.35, 1.0};
    for (int i = 0; i < 2; ++i) {
        ProgressBar* bar = rig_.scene->AddObject(std::make_unique<ProgressBar>());
        const int serial = NextSerial();
        bar->Create(back, fill, positions[i]);
        bar->MoveTo(200, 470 + 36 * i);
        bar->Show();
        if (i == 0) {
            bar->SetHead(head, NewProbe(serial));
            bar->SetDraggable(1);
        } else {
            bar->SetLabel("100%", 0xffffff, 12);
        }
        bar->SetPosition(positions[i]);
        Add(GalleryKind::ProgressBar, bar, serial);
    }
}

// OK and a countdown; the system message box beside it has both buttons.
void Gallery::AddMessageBox() {
    MessageBoxObject* box = rig_.scene->AddObject(std::make_unique<MessageBoxObject>());
    const int serial = NextSerial();
    const EngineMessage ok = To(kGalleryBoxOk, serial);
    CanvasObject* canvas = box->Create(180, 90, &ok, nullptr, 30);
    canvas->SetFillColor(kPanelColour);
    canvas->Clear();
    canvas->DrawBorder(0xc0c0c0, 1);
    canvas->SetFont(14, 400, "宋体");
    canvas->SetTextColor(0xffffff, 1.0);
    canvas->DrawTextCentered(90, 24, "时间到自动确定");
    box->MoveTo(650, 300);
    box->GetOkButton()->MoveTo(650, 325);
    box->GetCountdownCanvas()->MoveTo(720, 325);
    box->Show();
    box->Redraw();
    Add(GalleryKind::MessageBox, box, serial);
}

void Gallery::AddNineGrid() {
    ImageRef image;
    rig_.scene->GetImage(&image, "gallery_frame", 0);
    NineGridFrame* frame = rig_.scene->AddObject(std::make_unique<NineGridFrame>());
    frame->CreateWithColor(&image, 0x604020, 160, 80);
    frame->MoveTo(130, 320);
    frame->SetTitle("牌局信息");
    frame->Show();
    frame->Redraw();
    Add(GalleryKind::NineGrid, frame, NextSerial());
}

void Gallery::ShowSystemMessage(int seconds) {
    const int serial = NextSerial();
    const EngineMessage ok = To(kGalleryBoxOk, serial);
    const EngineMessage cancel = To(kGalleryBoxCancel, serial);
    rig_.scene->ShowMessageText("确定要离开游戏吗？\n离开将被扣分。", &ok, &cancel, seconds);
}

// The message box, the notice board (moved off the centre where the box
// sits) and the statistics overlay. The details box lists the pools' byte
// counts, which differ from build to build, so the frame leaves it out.
void Gallery::AddSystemBoxes() {
    ShowSystemMessage(20);
    rig_.scene->ShowSystemBoard("系统公告：服务器将于今晚维护，请提前结束牌局。", 60);
    if (SceneObject* board = rig_.scene->FindSystemBoard()) {
        board->MoveTo(580, 500);
        board->Redraw();
    }
    rig_.scene->ShowSystemNote(1);
}

namespace {

struct GalleryOptions {
    bool window = false;
    std::string dump;
    double seconds = 60;
};

// Mirrors the rig's frame in a real window: painted whole on every WM_PAINT.
class GalleryWindow {
public:
    explicit GalleryWindow(const platform::WindowSurface& frame) : frame_(frame) {}

    bool Open() {
        std::unique_ptr<platform::WindowBackend> backend = platform::CreateSdlWindowBackend();
        if (backend == nullptr) {
            std::cerr << "zentrix-lab: no window system\n";
            return false;
        }
        platform::InstallSdlMessageBoxHandler();
        loop_ = std::make_unique<platform::EventLoop>(std::move(backend), queue_);
        platform::WindowCreateInfo info;
        info.titleGbk = "Zentrix 控件一览";
        info.rect = {0, 0, LabRig::kWidth, LabRig::kHeight};
        info.style = platform::WS_POPUP | platform::WS_VISIBLE;
        window_ = loop_->CreateWindow(info, [this](platform::Window& w, platform::Message& m) {
            if (m.id == platform::WM_PAINT) w.Present(frame_);
            return platform::DefaultWindowProc(w, m);
        });
        return window_ != nullptr;
    }

    // Turns the loop until the screen shows the frame; false when it never does.
    bool WaitUntilShown(std::chrono::steady_clock::time_point deadline) {
        platform::WindowSurface shown;
        while (std::chrono::steady_clock::now() < deadline && window_->IsAlive()) {
            loop_->RunOnce(platform::EventLoop::Wait::Never);
            window_->Present(frame_);
            if (window_->ReadPresented(shown) && SameFrame(shown)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void RunUntil(std::chrono::steady_clock::time_point deadline) {
        while (std::chrono::steady_clock::now() < deadline && window_->IsAlive()) {
            if (loop_->RunOnce(platform::EventLoop::Wait::Never) == platform::EventLoop::TurnResult::Quit) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    platform::IntRect ScreenRect() const { return window_->ScreenRect(); }

private:
    bool SameFrame(const platform::WindowSurface& shown) const {
        const platform::FrameView a = shown.View();
        const platform::FrameView b = frame_.View();
        if (a.width != b.width || a.height != b.height) return false;
        for (int y = 0; y < a.height; ++y) {
            const uint8_t* pa = a.pixels + size_t(y) * a.pitchBytes;
            const uint8_t* pb = b.pixels + size_t(y) * b.pitchBytes;
            for (int x = 0; x < a.width; ++x)  // alpha is the display's own
                if (pa[4 * x] != pb[4 * x] || pa[4 * x + 1] != pb[4 * x + 1] || pa[4 * x + 2] != pb[4 * x + 2])
                    return false;
        }
        return true;
    }

    const platform::WindowSurface& frame_;  // the rig's, which outlives the window
    platform::MessageQueue queue_;
    std::unique_ptr<platform::EventLoop> loop_;
    std::unique_ptr<platform::Window> window_;
};

bool ParseOptions(const std::vector<std::string>& args, GalleryOptions& options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--window") {
            options.window = true;
        } else if (args[i] == "--dump" && hasValue) {
            options.dump = args[++i];
        } else if (args[i] == "--seconds" && hasValue) {
            options.seconds = std::stod(args[++i]);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int RunGallery(const std::vector<std::string>& args) {
    GalleryOptions options;
    if (!ParseOptions(args, options) || (!options.window && options.dump.empty())) {
        std::cerr << "usage: zentrix-lab gallery [--window] [--dump FILE.png] [--seconds S]\n";
        return 2;
    }
    testing_support::ScopedProgramDir dir;
    testing_support::ScopedManualClock clock;
    display_test::NullWindowRig win{{0, 0, LabRig::kWidth, LabRig::kHeight}};
    win.null->SetMousePosition({-50, -50});
    LabRig rig(win.window.get(), *clock);
    Gallery gallery(rig);
    gallery.Build();
    // The pointer rests on the first tooltip's target until its fade is done.
    rig.Move(660, 100);
    rig.Wait(400);
    const platform::WindowSurface& frame = rig.paint->GetBitmap();
    if (!options.dump.empty() && !platform::SaveFramePng(frame.View(), options.dump, platform::PngAlpha::Opaque)) {
        std::cerr << "zentrix-lab: cannot write " << options.dump << "\n";
        return 1;
    }
    if (!options.window) return 0;

    GalleryWindow window(frame);
    if (!window.Open()) return 1;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(static_cast<int64_t>(options.seconds * 1000));
    if (!window.WaitUntilShown(std::min(deadline, start + std::chrono::seconds(10)))) {
        std::cerr << "zentrix-lab: the window never showed the frame\n";
        return 1;
    }
    const platform::IntRect r = window.ScreenRect();
    std::printf("window %d %d %d %d\nready\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    std::fflush(stdout);
    window.RunUntil(deadline);
    return 0;
}

}  // namespace lab

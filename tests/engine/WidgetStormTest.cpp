// A seeded storm of random input over the widget gallery on the manual clock:
// pointer moves, clicks, drags, keys, the wheel, widgets enabled, disabled and
// destroyed, widget calls, the engine's boxes and clock jumps. It is meant to
// run under the sanitizers, which catch any event reaching a freed widget; the
// test itself checks what is cheap to check after every step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/CheckBoxControl.h"
#include "engine/controls/MenuItem.h"
#include "engine/controls/MessageBoxObject.h"
#include "engine/controls/NumberDisplay.h"
#include "engine/controls/PopupMenu.h"
#include "engine/controls/ProgressBar.h"
#include "engine/controls/ScrollBarControl.h"
#include "engine/controls/TooltipControl.h"
#include "tests/engine/tools/ZentrixLabFixture.h"
#include "tests/engine/tools/ZentrixLabGallery.h"

namespace {

using lab::GalleryKind;
using lab::GalleryRecord;
using lab::GalleryWidget;

constexpr int kEvents = 100000;
constexpr uint32_t kSeed = 20261221;

class WidgetStormTest : public WidgetTest {
protected:
    WidgetStormTest() : rng_(kSeed) {}

    uint32_t Pick(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
    double Uniform(double low, double high) { return low + (high - low) * (rng_() % 10001) / 10000.0; }
    uint32_t Now() { return rig_.core.GetTime(); }

    // A live widget, or null when none is left.
    const GalleryWidget* PickLive() {
        const auto& all = gallery_.Widgets();
        for (int tries = 0; tries < 8; ++tries) {
            const GalleryWidget& w = all[Pick(static_cast<uint32_t>(all.size()))];
            if (gallery_.IsAlive(w)) return &w;
        }
        return nullptr;
    }

    // Half the moves land on a widget, the rest anywhere, a little outside the window too.
    void MovePointer() {
        const GalleryWidget* w = Pick(2) == 0 ? PickLive() : nullptr;
        if (w != nullptr) {
            SceneObject* body = w->widget->GetBody();
            x_ = static_cast<int>(Uniform(body->GetLeft() - 4, body->GetRight() + 4));
            y_ = static_cast<int>(Uniform(body->GetTop() - 4, body->GetBottom() + 4));
        } else {
            x_ = static_cast<int>(Pick(840)) - 20;
            y_ = static_cast<int>(Pick(640)) - 20;
        }
        rig_.input->OnMouseMove(x_, y_, 0);
    }

    void Drag() {
        rig_.input->OnLButtonDown(x_, y_, 0);
        rig_.Wait(5);
        for (int i = 0, n = 1 + static_cast<int>(Pick(4)); i < n; ++i) {
            x_ += static_cast<int>(Pick(81)) - 40;
            y_ += static_cast<int>(Pick(81)) - 40;
            rig_.input->OnMouseMove(x_, y_, 0);
            rig_.Wait(5);
        }
        rig_.input->OnLButtonUp(x_, y_, 0);
    }

    void Key() {
        static constexpr uint32_t kKeys[] = {13, 27, 32, 9, 8, 37, 38, 39, 40, 'A', '1', 0x70};
        const uint32_t vk = kKeys[Pick(sizeof kKeys / sizeof kKeys[0])];
        if (Pick(4) == 0) {
            const GalleryWidget* w = PickLive();
            rig_.input->SetFocus(w != nullptr ? w->id : 0);
        }
        rig_.input->OnKeyDown(vk, 1, 0);
        rig_.input->OnKeyUp(vk, 1, 0);
    }

    void Destroy() {
        const GalleryWidget* w = PickLive();
        if (w == nullptr) return;
        rig_.scene->DestroyObject(w->widget, static_cast<int>(Pick(2)));
        destroyedByStorm_.insert(w->id);
    }

    // One operation of the widget's own, with degenerate values among them.
    void CallWidget() {
        const GalleryWidget* w = PickLive();
        if (w == nullptr) return;
        switch (w->kind) {
            case GalleryKind::CheckBox: static_cast<CheckBoxControl*>(w->widget)->SetChecked(Pick(2)); break;
            case GalleryKind::ScrollBar: {
                const double total = Pick(4) == 0 ? 0.0 : Uniform(0, 500);
                const double visible = Pick(3) == 0 ? total : Uniform(0, 300);
                static_cast<ScrollBarControl*>(w->widget)->SetScroll(Uniform(-50, 600), visible, total, -1.0);
                break;
            }
            case GalleryKind::ProgressBar: {
                auto* bar = static_cast<ProgressBar*>(w->widget);
                if (Pick(2) == 0) {
                    bar->SetPosition(Uniform(-0.5, 1.5));
                } else {
                    const EngineMessage done(gallery_.ProbeId(), lab::kGalleryAnimated,
                                             static_cast<uintptr_t>(w->serial));
                    bar->AnimateTo(Uniform(-0.2, 1.2), Uniform(0, 0.3), 30 + Pick(100), &done);
                }
                break;
            }
            case GalleryKind::MessageBox: static_cast<MessageBoxObject*>(w->widget)->Close(); break;
            case GalleryKind::PopupMenu:
                w->widget->Show();
                w->widget->Redraw();
                rig_.input->SetFocus(w->id);
                break;
            case GalleryKind::Number: {
                const EngineMessage done(gallery_.ProbeId(), lab::kGalleryCountDone, static_cast<uintptr_t>(w->serial));
                static_cast<NumberDisplay*>(w->widget)->CountTo(static_cast<int32_t>(Pick(200)) - 100,
                                                                static_cast<int32_t>(Pick(5)), 0, &done);
                break;
            }
            default: w->widget->MoveBy(static_cast<int>(Pick(21)) - 10, static_cast<int>(Pick(21)) - 10); break;
        }
    }

    void SystemBox() {
        switch (Pick(5)) {
            case 0: gallery_.ShowSystemMessage(static_cast<int>(Pick(6))); break;
            case 1: rig_.scene->ShowSystemBoard("系统公告：牌局即将开始。", static_cast<int>(Pick(4))); break;
            case 2: rig_.scene->CloseSystemBoard(); break;
            case 3: rig_.scene->ShowSystemDetails(); break;
            default: rig_.scene->ShowSystemNote(static_cast<int>(Pick(2))); break;
        }
    }

    void Step() {
        const uint32_t roll = Pick(100);
        if (roll < 30) {
            MovePointer();
        } else if (roll < 45) {
            rig_.input->OnLButtonDown(x_, y_, 0);
        } else if (roll < 60) {
            rig_.input->OnLButtonUp(x_, y_, 0);
        } else if (roll < 67) {
            Drag();
        } else if (roll < 74) {
            Key();
        } else if (roll < 78) {
            rig_.input->OnMouseWheel(x_, y_, 120 * (static_cast<int>(Pick(7)) - 3), 0);
        } else if (roll < 83) {
            if (const GalleryWidget* w = PickLive()) w->widget->SetEnabled(static_cast<int>(Pick(2)));
        } else if (roll < 85) {
            Destroy();
        } else if (roll < 90) {
            CallWidget();
        } else if (roll < 91) {
            SystemBox();
        } else {
            // Mostly short waits; now and then long enough for countdowns and
            // fades, run in 50 ms ticks.
            if (Pick(20) == 0) {
                rig_.Wait(500 + 50 * Pick(50), 50);
            } else {
                rig_.Wait(5 * Pick(20));
            }
        }
        // Input is delivered at once; a tick every third step runs what it
        // posted and started, and draws.
        if (++stepsSinceTick_ == 3) {
            stepsSinceTick_ = 0;
            rig_.Wait(5);
        }
    }

    // Notes when each widget is first seen gone.
    void TrackLifetimes() {
        for (const GalleryWidget& w : gallery_.Widgets()) {
            if (goneAt_.count(w.id) == 0 && !gallery_.IsAlive(w)) goneAt_[w.id] = Now();
        }
    }

    // The records since the last call: message boxes post at most one of their
    // two messages, nothing arrives from a widget after it was gone (posted
    // messages may still arrive at the next tick), and every value is a number
    // in its range.
    void CheckNewRecords() {
        std::vector<GalleryRecord>& records = gallery_.Records();
        for (; checked_ < records.size(); ++checked_) {
            const GalleryRecord& r = records[checked_];
            ++codes_[r.code];
            if (r.code == lab::kGalleryBoxOk || r.code == lab::kGalleryBoxCancel) {
                EXPECT_EQ(++boxMessages_[r.serial], 1)
                    << "message box " << r.serial << " posted again at t=" << r.timeMs;
            }
            if (r.code == EVT_SCROLL_CHANGED) {
                EXPECT_TRUE(std::isfinite(r.value)) << "scroll position at t=" << r.timeMs;
            }
            if (r.code == EVT_VALUE_CHOSEN) {
                EXPECT_TRUE(r.value >= 0.0 && r.value <= 1.0) << "chosen value " << r.value << " at t=" << r.timeMs;
            }
            const GalleryWidget* sender = SenderOf(r.serial);
            // Menu items outlive their menu: the menu's scene owns them.
            if (sender == nullptr || sender->kind == GalleryKind::PopupMenu) continue;
            const auto gone = goneAt_.find(sender->id);
            if (gone == goneAt_.end()) continue;
            const bool posted = sender->kind == GalleryKind::CheckBox || sender->kind == GalleryKind::MessageBox;
            EXPECT_LE(r.timeMs, gone->second + (posted ? 10u : 0u))
                << "code " << r.code << " from widget " << sender->serial << ", gone at t=" << gone->second;
        }
    }

    const GalleryWidget* SenderOf(int serial) {
        if (bySerial_.size() != gallery_.Widgets().size()) {
            bySerial_.clear();
            for (const GalleryWidget& w : gallery_.Widgets()) bySerial_[w.serial] = &w;
        }
        const auto it = bySerial_.find(serial);
        return it == bySerial_.end() ? nullptr : it->second;
    }

    // States every live widget must be in whatever happened before.
    void CheckLiveWidgets() {
        for (const GalleryWidget& w : gallery_.Widgets()) {
            if (!gallery_.IsAlive(w)) continue;
            SCOPED_TRACE("widget " + std::to_string(w.serial) + " at t=" + std::to_string(Now()));
            switch (w.kind) {
                case GalleryKind::ScrollBar: {
                    auto* bar = static_cast<ScrollBarControl*>(w.widget);
                    // The owner's position is kept as given; the thumb stays on the track.
                    ASSERT_TRUE(std::isfinite(bar->GetPosition()));
                    const CanvasObject* thumb = bar->GetThumb();
                    const CanvasObject* track = bar->GetTrack();
                    if (bar->GetTotal() == 0.0) break;  // ignored: the thumb keeps its last place
                    const bool vertical = bar->IsVertical();
                    const double start = vertical ? thumb->GetTop() : thumb->GetLeft();
                    const double end = vertical ? thumb->GetBottom() : thumb->GetRight();
                    EXPECT_TRUE(std::isfinite(start) && std::isfinite(end));
                    EXPECT_GE(start, (vertical ? track->GetTop() : track->GetLeft()) - 1e-6);
                    EXPECT_LE(end, (vertical ? track->GetBottom() : track->GetRight()) + 1e-6);
                    break;
                }
                case GalleryKind::ProgressBar:
                    EXPECT_TRUE(std::isfinite(static_cast<ProgressBar*>(w.widget)->GetPosition()));
                    break;
                case GalleryKind::CheckBox: {
                    auto* box = static_cast<CheckBoxControl*>(w.widget);
                    EXPECT_EQ(box->GetSprite()->GetFrame(), box->IsChecked());
                    break;
                }
                case GalleryKind::Button: {
                    const int32_t frame = static_cast<ButtonControl*>(w.widget)->GetFrame();
                    EXPECT_TRUE(frame >= 0 && frame <= 3) << frame;
                    break;
                }
                case GalleryKind::Tooltip: {
                    const double alpha = w.widget->GetAlpha();
                    EXPECT_TRUE(alpha >= 0.0 && alpha <= 1.0) << alpha;
                    break;
                }
                case GalleryKind::PopupMenu: {
                    auto* menu = static_cast<PopupMenu*>(w.widget);
                    if (menu->IsShown()) break;
                    for (size_t i = 0; MenuItem* item = menu->GetItemAt(i); ++i) EXPECT_FALSE(item->IsShown());
                    break;
                }
                default: break;
            }
        }
    }

    std::mt19937 rng_;
    lab::Gallery gallery_{rig_};
    int x_ = -50, y_ = -50;
    int stepsSinceTick_ = 0;
    std::set<uint32_t> destroyedByStorm_;
    std::map<uint32_t, uint32_t> goneAt_;  // widget id -> engine time first seen gone
    std::map<int, int> boxMessages_;       // message box serial -> OK and Cancel posts
    std::map<uint32_t, int> codes_;        // how often each code arrived
    std::map<int, const GalleryWidget*> bySerial_;
    size_t checked_ = 0;
};

TEST_F(WidgetStormTest, RandomInputOverTheGalleryKeepsEveryWidgetSound) {
    gallery_.Build();
    Settle();
    // The storm checks widget logic, not pixels: one frame in 16 is composed,
    // enough for the drawing of every state to run.
    rig_.paint->SetComposeEvery(16);
    for (int i = 0; i < kEvents && !HasFatalFailure(); ++i) {
        Step();
        TrackLifetimes();
        CheckNewRecords();
        if (i % 64 == 0) CheckLiveWidgets();
        // Refill the frame once most of it has been destroyed or closed.
        if (i % 2000 == 1999) {
            size_t alive = 0;
            for (const GalleryWidget& w : gallery_.Widgets()) alive += gallery_.IsAlive(w) ? 1 : 0;
            if (alive < 15) gallery_.Build();
        }
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "first fault at event " << i << " (seed " << kSeed << ")";
            break;
        }
    }
    rig_.Wait(5000);
    TrackLifetimes();
    CheckNewRecords();
    CheckLiveWidgets();

    // The storm reached the widgets: each kind of message arrived.
    for (uint32_t code : {lab::kGalleryClick, lab::kGalleryChecked, lab::kGalleryUnchecked, lab::kGalleryBoxOk,
                          lab::kGalleryBoxCancel, EVT_SCROLL_CHANGED, EVT_VALUE_CHOSEN}) {
        EXPECT_GT(codes_[code], 0) << "no message " << code << " in the storm";
    }
    EXPECT_GT(destroyedByStorm_.size(), 10u);
    EXPECT_GT(boxMessages_.size(), 5u);
}

}  // namespace
